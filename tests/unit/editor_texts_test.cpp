// The editor's value texts and typed values: formats, parsers with the decimal comma and
// clamping, their round trips, hostile values, and independence from the C locale.
#include <gtest/gtest.h>
#include <locale.h>
#include <stdio.h>
#include <string.h>

#include <cmath>
#include <limits>
#include <string>

#include "editor/ReductionTexts.h"
#include "host/DecimalText.h"

namespace {

// Tests the editor's value texts for three parameters (bits, divider and percent) and the decimal
// helpers beneath them. Format cases pair a float with the exact text expected, including NaN,
// infinities and values too long for the fixed form. Parse cases copy each typed text into a
// writable buffer, because a parser rewrites the first comma in place; they then check the stored
// value and the text it formats back to. Round-trip loops check that every shown text reads back
// unchanged. A fixture switches LC_NUMERIC to a comma-decimal locale and restores it afterwards,
// showing that texts and parsing ignore the C locale.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kMax = std::numeric_limits<float>::max();

using Format = ValueText (*)(float);
using Parse = bool (*)(char*, float&);

TEST(EditorTextsTest, FormatsIncludingHostileValues) {
  const struct {
    Format format;
    float value;
    const char* text;
  } cases[] = {
      {formatBits, 0.5f, "12.0 bits"},
      {formatBits, 0.0f, "0.0 bits"},
      {formatBits, 1.0f, "24.0 bits"},
      {formatBits, 1.0f / 24, "1.0 bits"},
      {formatBits, 0.3333333f, "8.0 bits"},
      {formatBits, -0.5f, "-12.0 bits"},
      // Too long for the fixed form within 32 bytes: exponent form.
      {formatBits, 1e30f, "2.4e+31 bits"},
      {formatBits, -kMax, "-inf bits"},
      {formatBits, kNaN, "nan bits"},
      {formatBits, kInf, "inf bits"},
      {formatBits, -kInf, "-inf bits"},
      {formatDivider, 0.0f, "1"},
      {formatDivider, 1.0f, "65"},
      {formatDivider, 0.5f, "17"},
      {formatDivider, 0.25f, "5"},
      {formatDivider, 0.147428f, "2"},
      {formatDivider, 0.734944f, "35"},
      {formatDivider, -1.0f, "65"},
      {formatDivider, 1e30f, "2147483647"},
      {formatDivider, kInf, "2147483647"},
      {formatDivider, -kInf, "2147483647"},
      {formatDivider, kNaN, "1"},
      {formatPercent, 1.0f, "100%"},
      {formatPercent, 0.0f, "0%"},
      {formatPercent, 0.004f, "0%"},
      {formatPercent, 0.006f, "1%"},
      {formatPercent, 0.5f, "50%"},
      {formatPercent, -0.5f, "-49%"},
      {formatPercent, 1e30f, "2147483647%"},
      {formatPercent, kInf, "2147483647%"},
      {formatPercent, -kInf, "-2147483648%"},
      {formatPercent, kNaN, "0%"},
  };
  // Bits are the value times 24, so 0.5 shows 12.0. The divider is the value squared times 64 plus
  // one, so 0.25 gives 0.0625 * 64 + 1 = 5. Percent cases match value * 100 plus a half, cut
  // toward zero, so -0.5 gives -49.5 and shows -49%.
  for (const auto& c : cases) {
    const ValueText t = c.format(c.value);
    EXPECT_STREQ(t.text, c.text) << "value " << c.value;
  }
  // Whatever the value, the text and its terminator fit the 32 bytes.
  for (float v : {kMax, -kMax, 1e38f, -1e38f, 1e-38f, 3e9f, -3e9f}) {
    for (Format f : {formatBits, formatDivider, formatPercent}) {
      // strnlen stops at 32, so a text with no terminator inside the buffer shows up as a failure
      // instead of a read past its end.
      EXPECT_LT(strnlen(f(v).text, 32), 32u) << v;
    }
  }
}

// Typed texts: the value stored and the text the formatter then shows instead.
TEST(EditorTextsTest, ParsesTypedTextsWithCommaAndClamping) {
  // Each case names a parser, the formatter that shows its value, the typed text, the float stored
  // and the resulting text.
  const struct {
    Parse parse;
    Format format;
    const char* typed;
    float value;
    const char* shown;
  } cases[] = {
      {parseBits, formatBits, "7", 0.29166669f, "7.0 bits"},
      {parseBits, formatBits, "3,5", 3.5f * 0.041666668f, "3.5 bits"},
      {parseBits, formatBits, "3.5", 3.5f * 0.041666668f, "3.5 bits"},
      {parseBits, formatBits, "30", 1.0f, "24.0 bits"},
      {parseBits, formatBits, "-5", 0.0f, "0.0 bits"},
      {parseBits, formatBits, "12 bits", 0.5f, "12.0 bits"},
      {parseBits, formatBits, "  +6", 0.25f, "6.0 bits"},
      {parseBits, formatBits, "1e1", 10 * 0.041666668f, "10.0 bits"},
      {parseBits, formatBits, "1e40", 1.0f, "24.0 bits"},
      {parseBits, formatBits, "-1e40", 0.0f, "0.0 bits"},
      {parseBits, formatBits, "1e-50", 0.0f, "0.0 bits"},
      {parseBits, formatBits, "2e", 2 * 0.041666668f, "2.0 bits"},
      {parseBits, formatBits, ".5", 0.5f * 0.041666668f, "0.5 bits"},
      {parseDivider, formatDivider, "17", 0.5f, "17"},
      {parseDivider, formatDivider, "100", 1.0f, "65"},
      {parseDivider, formatDivider, "65", 1.0f, "65"},
      {parseDivider, formatDivider, "0", 0.0f, "1"},
      {parseDivider, formatDivider, "0.5", 0.0f, "1"},
      {parseDivider, formatDivider, "1", 0.0f, "1"},
      {parseDivider, formatDivider, "5", 0.25f, "5"},
      {parseDivider, formatDivider, "-7", 0.0f, "1"},
      {parseDivider, formatDivider, "1e40", 1.0f, "65"},
      {parsePercent, formatPercent, "50%", 0.5f, "50%"},
      {parsePercent, formatPercent, "150", 1.0f, "100%"},
      {parsePercent, formatPercent, "-3", 0.0f, "0%"},
      {parsePercent, formatPercent, "100", 1.0f, "100%"},
      {parsePercent, formatPercent, "12,5 %", 0.125f, "13%"},
  };
  // "7" bits stores 7/24 = 0.29166669. "30" clamps to 1.0. "12 bits" and "2e" stop at the first
  // character that cannot continue the number. Divider "17" stores sqrt(16/64) = 0.5. "0.5" is
  // below a length of one and stores 0.
  for (const auto& c : cases) {
    char text[128];
    // String literals are read-only, and the parser may turn a comma into a point, so each case
    // gets its own buffer.
    snprintf(text, sizeof text, "%s", c.typed);
    // This is a sentinel no case expects, so a parse that reports success without storing anything
    // fails the equality check.
    float value = -99.0f;
    ASSERT_TRUE(c.parse(text, value)) << c.typed;
    EXPECT_EQ(value, c.value) << c.typed;
    EXPECT_STREQ(c.format(value).text, c.shown) << c.typed;
  }
}

TEST(EditorTextsTest, OnlyTheFirstCommaBecomesAPoint) {
  char text[] = "1,5,25";
  float value = 0.0f;
  // Only the first comma becomes a point, so the number ends at the second comma and reads 1.5
  // percent, stored as 0.015.
  ASSERT_TRUE(parsePercent(text, value));
  EXPECT_STREQ(text, "1.5,25");
  EXPECT_EQ(value, 1.5f * 0.01f);
}

TEST(EditorTextsTest, TextsThatBeginWithNoNumberLeaveTheValueAlone) {
  // Leading blanks, signs, points or letters with no digit after them are all rejected, as are
  // "inf" and "nan".
  for (const char* typed :
       {"", " ", "-", "+", ".", ",", "bits 7", "x12", "inf", "nan", "- 3", "e5", "\t"}) {
    for (Parse parse : {parseBits, parseDivider, parsePercent}) {
      char text[32];
      snprintf(text, sizeof text, "%s", typed);
      float value = 0.75f;
      EXPECT_FALSE(parse(text, value)) << '"' << typed << '"';
      // A failed parse must leave the caller's previous value untouched.
      EXPECT_EQ(value, 0.75f);
    }
  }
  float value = 0.75f;
  // A null text is rejected without touching the value.
  EXPECT_FALSE(parseBits(nullptr, value));
}

// Every text a formatter makes reads back as a value that shows the same text: whole hold
// lengths (the plain square root reads "8" back as 7), tenths of bits, whole percent.
TEST(EditorTextsTest, TypingAShownTextShowsItAgain) {
  // The loop covers every divider from 1 to 65, the whole clamped range.
  for (int n = 1; n <= 65; ++n) {
    char text[16];
    snprintf(text, sizeof text, "%d", n);
    float value;
    ASSERT_TRUE(parseDivider(text, value));
    EXPECT_EQ(std::string(formatDivider(value).text), text);
    // The processing derives the same length, in double precision.
    const double d = value;
    // With n = 17 the stored value is 0.5, and 0.25 * 64 + 1 = 17 exactly.
    EXPECT_EQ(static_cast<int>(d * d * 64.0 + 1.0), n);
  }
  for (int tenths = 0; tenths <= 240; ++tenths) {
    char text[16];
    // Tenths 35 become "3.5", so the loop walks 0.0 to 24.0 bits in steps of a tenth.
    snprintf(text, sizeof text, "%d.%d", tenths / 10, tenths % 10);
    float value;
    ASSERT_TRUE(parseBits(text, value));
    EXPECT_EQ(std::string(formatBits(value).text), std::string(text) + " bits");
  }
  for (int percent = 0; percent <= 100; ++percent) {
    char text[16];
    snprintf(text, sizeof text, "%d%%", percent);
    float value;
    ASSERT_TRUE(parsePercent(text, value));
    EXPECT_STREQ(formatPercent(value).text, text);
  }
}

TEST(EditorTextsTest, LongTypedTextsAreReadWhole) {
  // 200 characters: zeros, then the digit that matters.
  std::string zeros(199, '0');
  // The text is 199 zeros followed by 7. It must read as 7, which means the parser does not cut
  // the text at a fixed length.
  std::string text = zeros + "7";
  float value;
  ASSERT_TRUE(parseBits(&text[0], value));
  EXPECT_EQ(value, 0.29166669f);
  // A 300-digit number is far beyond the float range.
  std::string huge = "9" + std::string(299, '9');
  // This value overflows the float range, and percent clamps it to 1.0.
  ASSERT_TRUE(parsePercent(&huge[0], value));
  EXPECT_EQ(value, 1.0f);
  std::string tiny = "0." + std::string(300, '0') + "1";
  value = 0.5f;
  // Underflow reads as zero, which replaces the 0.5 set just before.
  ASSERT_TRUE(parsePercent(&tiny[0], value));
  EXPECT_EQ(value, 0.0f);
}

TEST(EditorTextsTest, DecimalTextHelpers) {
  char out[8];
  // The return value is the length written. In binary, 12.05 lies slightly above itself and rounds
  // up. The value 0.25 is exact, so it sits on the tie and rounds to "0.2".
  EXPECT_EQ(formatDecimal(out, sizeof out, 12.05, 1), 4);
  EXPECT_STREQ(out, "12.1");
  EXPECT_EQ(formatDecimal(out, sizeof out, 0.25, 1), 3);
  EXPECT_STREQ(out, "0.2");
  // Neither form fits: nothing but the terminator.
  EXPECT_EQ(formatDecimal(out, 4, 123456.0, 1), 0);
  EXPECT_STREQ(out, "");
  EXPECT_EQ(formatDecimal(out, 0, 1.0, 1), 0);

  float f = 0.0f;
  // Exponents beyond any integer range still resolve: a huge positive one gives infinity, and a
  // huge negative one gives zero with the sign kept.
  EXPECT_TRUE(readDecimal("1e99999999999999999999", f));
  EXPECT_EQ(f, kInf);
  EXPECT_TRUE(readDecimal("-0.00001e-99999999999999999999", f));
  EXPECT_EQ(f, 0.0f);
  EXPECT_TRUE(std::signbit(f));
  // 3.4028236e38 is past the halfway point above the largest float, so it rounds to infinity.
  // 3.4028234e38 rounds down to the maximum.
  EXPECT_TRUE(readDecimal("3.4028236e38", f));
  EXPECT_EQ(f, kInf);
  EXPECT_TRUE(readDecimal("3.4028234e38", f));
  EXPECT_EQ(f, kMax);
  EXPECT_TRUE(readDecimal("0.1", f));
  EXPECT_EQ(f, 0.1f);
}

// A host may run with a comma-decimal locale (LC_NUMERIC natively, the C run-time's locale
// on Windows); the editor's texts and its reading of typed values do not follow it.
class CommaLocaleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The locale name is copied into a std::string because a later setlocale call may overwrite
    // the buffer it returns.
    saved = setlocale(LC_NUMERIC, nullptr);
#ifdef _WIN32
    const char* name = setlocale(LC_NUMERIC, "German_Germany.1252");
#else
    // The tests' own locale directory (built by the test tree), then the system's.
    setenv("LOCPATH", BRAKKEL_LOCALE_DIR, 1);
    // LOCPATH makes glibc look in the test tree's locale directory before the system's.
    const char* name = setlocale(LC_NUMERIC, "de_DE.UTF-8");
#endif
    // An assertion in SetUp ends the test at once, so no case runs under the wrong locale.
    ASSERT_NE(name, nullptr) << "no comma-decimal locale";
    char probe[16];
    // The probe confirms that printf in this locale really writes a comma.
    snprintf(probe, sizeof probe, "%.1f", 3.5);
    ASSERT_STREQ(probe, "3,5") << "the locale does not use a decimal comma";
  }
  // The saved name restores the host's LC_NUMERIC for the tests that follow.
  void TearDown() override { setlocale(LC_NUMERIC, saved.c_str()); }
  std::string saved;
};

TEST_F(CommaLocaleTest, TypedValuesAndTextsAreAsInTheCLocale) {
  // Under a comma locale, both separators must still read as the same value, and the shown text
  // must still use a point.
  for (const char* typed : {"3.5", "3,5"}) {
    char text[16];
    snprintf(text, sizeof text, "%s", typed);
    float value;
    ASSERT_TRUE(parseBits(text, value));
    EXPECT_EQ(value, 3.5f * 0.041666668f) << typed;
    EXPECT_STREQ(formatBits(value).text, "3.5 bits");
  }
  EXPECT_STREQ(formatBits(0.5f).text, "12.0 bits");
  EXPECT_STREQ(formatDivider(0.5f).text, "17");
  EXPECT_STREQ(formatPercent(0.125f).text, "13%");
  float value;
  char text[] = "12.5%";
  ASSERT_TRUE(parsePercent(text, value));
  EXPECT_EQ(value, 0.125f);
}

}  // namespace
