// The reduction effect's parameters, programs, texts and identity answers.
#include <gtest/gtest.h>
#include <string.h>

#include <limits>
#include <string>

#include "effect/ReductionEffect.h"

namespace {

// Each test gets its own freshly constructed effect, so program edits, renames and parameter
// values never carry over between tests; the two helpers wrap the host request entry point for
// text queries.
class EffectParametersTest : public ::testing::Test {
 protected:
  // The buffer is prefilled with 79 '#' and a terminator, so a request that writes nothing returns
  // exactly std::string(79, '#'); the tests compare against that to tell "left untouched" from
  // "wrote an empty string".
  std::string display(int32_t index) {
    char text[80];
    memset(text, '#', sizeof text);
    text[sizeof text - 1] = '\0';
    // Request 7 writes the display text of parameter `index` into the buffer.
    effect.dispatch(7, index, 0, text, 0.0f);
    return text;
  }
  // Unlike display(), the buffer starts zeroed, so a request that writes nothing reads back as the
  // empty string; it serves the name (8), label (6), current program name (5) and indexed program
  // name (29) requests.
  std::string text(int32_t request, int32_t index = 0) {
    char buffer[80] = {0};
    effect.dispatch(request, index, 0, buffer, 0.0f);
    return buffer;
  }
  ReductionEffect effect{nullptr};
};

// The descriptor counts must match the five parameter and five program tables checked below, and
// the stereo buffers the processing tests pass.
TEST_F(EffectParametersTest, DescriptorAnnouncesTheEffect) {
  const PluginDescriptor& d = effect.descriptor;
  EXPECT_EQ(d.programCount, 5);
  EXPECT_EQ(d.parameterCount, 5);
  EXPECT_EQ(d.inputCount, 2);
  EXPECT_EQ(d.outputCount, 2);
  EXPECT_EQ(d.uniqueId, 0x51583432);  // 'QX42'
  // Bit 0: the editor the effect made for itself.
  EXPECT_EQ(d.flags, 1 | 8 | 16);
}

// A newly constructed effect is on program 0, so its displays are the "Default" row of the program
// table further down.
TEST_F(EffectParametersTest, NamesLabelsAndDisplaysAfterConstruction) {
  const char* names[] = {"Mode", "Bit Depth", "Sample Divider", "Mix Level", "Output Level"};
  const char* labels[] = {"", "bits", "", "%", "%"};
  const char* displays[] = {"I", "12.0", "1", "100", "100"};
  for (int32_t i = 0; i < 5; ++i) {
    EXPECT_EQ(text(8, i), names[i]);
    EXPECT_EQ(text(6, i), labels[i]);
    EXPECT_EQ(display(i), displays[i]);
  }
  EXPECT_EQ(text(5), "Default");
}

// Worked examples from the table: the divider shows trunc(d * d * 64 + 1), so 0.5 gives 0.25 * 64
// + 1 = 17 and 0.147428 gives about 2.39, shown as 2; bit depth shows value * 24 with one decimal;
// mix rounds value * 100, so 0.004 shows 0 and 0.006 shows 1. Huge values saturate at the int32
// limits, and a NaN divider shows the smallest hold length, 1.
TEST_F(EffectParametersTest, DisplayTexts) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    int32_t index;
    float value;
    const char* text;  // null: nothing written
  } cases[] = {
      {0, 0.0f, "I"},       {0, 0.25f, "I"},     {0, 0.2507f, "II"},   {0, 1.0f / 3, "II"},
      {0, 2.0f / 3, "III"}, {0, 0.75f, "III"},   {0, 1.0f, "IV"},      {0, 1.002f, "IV"},
      {0, 1.5f, nullptr},   {0, -0.26f, nullptr}, {0, -0.25f, "I"},   {0, nan, nullptr},
      {1, 0.5f, "12.0"},    {1, 1.0f / 24, "1.0"}, {1, 0.0f, "0.0"},   {1, 1.0f, "24.0"},
      {2, 0.0f, "1"},       {2, 0.5f, "17"},     {2, 1.0f, "65"},      {2, 0.147428f, "2"},
      {2, 0.734944f, "35"}, {2, 1e30f, "2147483647"}, {2, nan, "1"},
      {3, 0.004f, "0"},     {3, 0.006f, "1"},    {3, 1.0f, "100"},     {3, 0.5f, "50"},
      {4, 0.0f, "0"},       {4, 1.0f, "100"},    {4, -1e30f, "-2147483648"},
  };
  for (const auto& c : cases) {
    // The raw value is stored unclamped and only the display interprets it, so mode values outside
    // the accepted band, such as 1.5 or NaN, must write nothing.
    effect.setParameter(c.index, c.value);
    EXPECT_EQ(display(c.index), c.text ? c.text : std::string(79, '#'))
        << "parameter " << c.index << " value " << c.value;
  }
}

// Extreme floats must either write nothing or a text of at most 64 characters, which fits a
// 65-byte host buffer such as the one the units test uses.
TEST_F(EffectParametersTest, DisplayTextsFitTheHostBuffer) {
  const float inf = std::numeric_limits<float>::infinity();
  for (float v : {std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(), inf,
                  -inf, std::numeric_limits<float>::denorm_min()}) {
    for (int32_t i = 0; i < 5; ++i) {
      effect.setParameter(i, v);
      std::string t = display(i);
      if (t != std::string(79, '#')) {
        EXPECT_LT(t.size(), 65u) << i << " " << v;
      }
    }
  }
}

// Indices outside 0..4 are ignored by every call: setting does nothing, getting yields 0, and
// name, label and display requests write nothing.
TEST_F(EffectParametersTest, OtherIndicesHaveNoTextsAndNoValues) {
  for (int32_t index : {-1, 5, 7, INT32_MAX}) {
    effect.setParameter(index, 0.3f);
    EXPECT_EQ(effect.getParameter(index), 0.0f);
    EXPECT_EQ(text(8, index), "");
    EXPECT_EQ(text(6, index), "");
    EXPECT_EQ(display(index), std::string(79, '#'));
  }
  // Checks that the 0.3 sent to an invalid index did not land in any real parameter slot.
  for (int32_t i = 0; i < 5; ++i) EXPECT_NE(effect.getParameter(i), 0.3f);
}

// Values must match bit for bit, so the table holds the exact floats the programs store, not
// rounded decimals.
TEST_F(EffectParametersTest, BuiltInProgramsHoldTheirExactValues) {
  const struct {
    const char* name;
    float values[5];
    const char* displays[5];
  } programs[] = {
      {"Default", {0.0f, 0.5f, 0.0f, 1.0f, 1.0f}, {"I", "12.0", "1", "100", "100"}},
      {"80s Atmo", {0.666667f, 0.3333333f, 0.147428f, 1.0f, 1.0f}, {"III", "8.0", "2", "100", "100"}},
      {"LoFi", {0.0f, 0.3333333f, 0.30322f, 1.0f, 1.0f}, {"I", "8.0", "6", "100", "100"}},
      {"Artefacts", {0.3333333f, 0.16667f, 0.30525f, 1.0f, 1.0f}, {"II", "4.0", "6", "100", "100"}},
      {"Imperial Code", {0.0f, 0.5f, 0.734944f, 1.0f, 1.0f}, {"I", "12.0", "35", "100", "100"}},
  };
  // The float just below 1/3, not the nearest.
  EXPECT_LT(0.3333333f, 1.0f / 3.0f);
  for (int32_t p = 0; p < 5; ++p) {
    // Request 2 selects the program given in the value argument; request 3 returns the current
    // program's index.
    effect.dispatch(2, 0, p, nullptr, 0.0f);
    EXPECT_EQ(effect.dispatch(3, 0, 0, nullptr, 0.0f), p);
    EXPECT_EQ(text(5), programs[p].name);
    for (int32_t i = 0; i < 5; ++i) {
      EXPECT_EQ(effect.getParameter(i), programs[p].values[i]) << p << "/" << i;
      EXPECT_EQ(display(i), programs[p].displays[i]) << p << "/" << i;
    }
  }
}

// Values live per program: the mix of 0.5 set on program 1 is not visible on program 0, which
// keeps its 1.0, and comes back on returning to program 1.
TEST_F(EffectParametersTest, EachProgramKeepsItsOwnEditedValues) {
  effect.dispatch(2, 0, 1, nullptr, 0.0f);
  effect.setParameter(3, 0.5f);
  effect.dispatch(2, 0, 0, nullptr, 0.0f);
  EXPECT_EQ(effect.getParameter(3), 1.0f);
  effect.dispatch(2, 0, 1, nullptr, 0.0f);
  EXPECT_EQ(effect.getParameter(3), 0.5f);
  // Values are stored as sent, without clamping.
  effect.setParameter(1, 7.5f);
  EXPECT_EQ(effect.getParameter(1), 7.5f);
}

// Program 3 is selected first so that an out-of-range switch by either path would visibly change
// the current program away from 3.
TEST_F(EffectParametersTest, ProgramsOutsideTheTableAreIgnored) {
  effect.dispatch(2, 0, 3, nullptr, 0.0f);
  for (int32_t program : {-1, 5, INT32_MAX, INT32_MIN}) {
    effect.dispatch(2, 0, program, nullptr, 0.0f);
    effect.setProgram(program);
    EXPECT_EQ(effect.getProgram(), 3) << program;
  }
}

// The 70 characters cycle through the alphabet so the cut position is visible; request 4 renames
// the current program and keeps the first 64.
TEST_F(EffectParametersTest, RenamingCutsAt64Characters) {
  std::string longName(70, 'a');
  for (int i = 0; i < 70; ++i) longName[i] = static_cast<char>('A' + i % 26);
  effect.dispatch(4, 0, 0, &longName[0], 0.0f);
  EXPECT_EQ(text(5), longName.substr(0, 64));
  // Only the current program is renamed.
  EXPECT_EQ(text(29, 1), "80s Atmo");
  char exact[] = "Exactly sixty-four characters long, padded with dots ..........";
  // The assertion pins the length at 63, so the whole string fits under the 64-character cut and
  // must come back unchanged.
  ASSERT_EQ(strlen(exact), 63u);
  effect.dispatch(4, 0, 0, exact, 0.0f);
  EXPECT_EQ(text(5), exact);
}

// Program 2 is renamed exactly "Init" and program 4 "Init2"; the indexed request 29 lists program
// 2 as "Init 3" (its index plus one), while request 5 for the current program still returns the
// stored "Init", and "Init2" is listed as stored.
TEST_F(EffectParametersTest, InitProgramsAreNumbered) {
  char init[] = "Init";
  char init2[] = "Init2";
  effect.dispatch(2, 0, 2, nullptr, 0.0f);
  effect.dispatch(4, 0, 0, init, 0.0f);
  effect.dispatch(2, 0, 4, nullptr, 0.0f);
  effect.dispatch(4, 0, 0, init2, 0.0f);
  effect.dispatch(2, 0, 2, nullptr, 0.0f);
  EXPECT_EQ(text(29, 2), "Init 3");
  EXPECT_EQ(text(5), "Init");
  EXPECT_EQ(text(29, 4), "Init2");
  EXPECT_EQ(text(29, 0), "Default");
  for (int32_t index : {-1, 5}) {
    char buffer[16];
    memset(buffer, '#', sizeof buffer);
    // An index outside 0..4 makes request 29 return 0 and leave the buffer unwritten.
    EXPECT_EQ(effect.dispatch(29, index, 0, buffer, 0.0f), 0);
    EXPECT_EQ(buffer[0], '#');
  }
}

// Request 47 returns 0 when handed no buffer and 1 after writing its string into one; requests 48
// and 49 likewise return 1.
TEST_F(EffectParametersTest, IdentityAnswers) {
  EXPECT_EQ(effect.dispatch(47, 0, 0, nullptr, 0.0f), 0);
  char buffer[80] = {0};
  EXPECT_EQ(effect.dispatch(47, 0, 0, buffer, 0.0f), 1);
  EXPECT_STREQ(buffer, "Corvalent - Quillwork");
  EXPECT_EQ(effect.dispatch(48, 0, 0, buffer, 0.0f), 1);
  EXPECT_STREQ(buffer, "Brakkel");
  EXPECT_EQ(effect.dispatch(49, 0, 0, nullptr, 0.0f), 1);
  effect.setFlagBit8(true);
  EXPECT_EQ(effect.dispatch(35, 0, 0, nullptr, 0.0f), 1);
  // The wheel request reaches the editor, which takes no turn while it is closed.
  EXPECT_EQ(effect.dispatch(50, kWheelRequestIndex, kWheelRequestValue,
                            nullptr, 1.0f),
            0);
}

}  // namespace
