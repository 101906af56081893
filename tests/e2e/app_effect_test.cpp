// brakkel-host with the product plug-in: renders equal to processing the same samples
// through the host library, mono in and out, the friendly settings landing exactly on the
// value they name (in the displays and in the audio), and what info shows.
#include <gtest/gtest.h>
#include <math.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/ParameterSettings.h"
#include "tests/e2e/AppTestSupport.h"

namespace {

using apptest::readWav;
using apptest::runHost;
using apptest::Scratch;
using apptest::Wav;
using hostlib::PluginInstance;

// Index of the first sample that differs, or -1.
long firstDifference(const std::vector<float>& a, const std::vector<float>& b) {
  // With sizes that differ, the shorter length is returned, so a missing or extra tail is reported
  // at the first index past the common part; sizes 10 and 12 give 10.
  if (a.size() != b.size()) return static_cast<long>(std::min(a.size(), b.size()));
  for (size_t i = 0; i < a.size(); ++i) {
    // Written as !(a == b) so that a NaN on either side counts as a difference, since NaN equals
    // nothing, itself included.
    if (!(a[i] == b[i])) return static_cast<long>(i);
  }
  return -1;
}

// One render: the brakkel-host arguments, and the block size, adding flag and setup that
// processDirect needs to reproduce the same processing in-process.
struct RenderCase {
  const char* name;
  std::vector<std::string> args;
  int block;
  bool adding;
  // The same settings made directly. Processing depends on the divider and the mode only
  // through the hold length and the mode number, so any value with the same display does.
  std::function<void(PluginInstance&)> setup;
};

// Lets gtest print a case by its name, not by its bytes.
void PrintTo(const RenderCase& c, std::ostream* os) { *os << c.name; }

class EffectRenderTest : public ::testing::TestWithParam<RenderCase> {};

// Both sides use the same block size and adding flag, so any difference between the render and
// processDirect fails the test; equality is exact, not within a tolerance.
TEST_P(EffectRenderTest, DemoClipRendersAsTheHostLibraryProcessesIt) {
  const RenderCase& c = GetParam();
  Scratch scratch;
  const Wav clip = readWav(apptest::kDemoClip);
  ASSERT_EQ(clip.channels, 2);
  std::vector<std::string> args = {"process",          apptest::kProductPlugin,
                                   apptest::kDemoClip, scratch.path("out.wav"),
                                   "--encoding",       "float"};
  args.insert(args.end(), c.args.begin(), c.args.end());
  const apptest::RunResult run = runHost(args);
  ASSERT_EQ(run.status, 0) << run.err;

  const Wav out = readWav(scratch.path("out.wav"));
  EXPECT_EQ(out.channels, 2);
  EXPECT_EQ(out.sampleRate, 44100);
  const std::vector<float> expected =
      apptest::processDirect(apptest::kProductPlugin, clip.samples, 2, c.block, c.adding, c.setup);
  EXPECT_EQ(firstDifference(out.samples, expected), -1);
  // Keeps the comparison from passing trivially: if the host and the library both passed the clip
  // through untouched, the outputs would still match.
  EXPECT_NE(firstDifference(out.samples, clip.samples), -1) << "the effect changed nothing";
}

// Each test's name is taken from RenderCase::name, so every name must be unique and usable as a
// gtest identifier.
INSTANTIATE_TEST_SUITE_P(
    Renders, EffectRenderTest,
    ::testing::Values(RenderCase{"LoFiInBlocksOf100",
                                 {"--program", "LoFi", "--block", "100"},
                                 100,
                                 false,
                                 [](PluginInstance& p) { p.setProgram(2); }},
                      RenderCase{"EightiesAtmoAddingInBlocksOf333",
                                 {"--program", "80s-atmo", "--adding", "--block", "333"},
                                 333,
                                 true,
                                 [](PluginInstance& p) { p.setProgram(1); }},
                      RenderCase{"FriendlySettingsOverAProgram",
                                 {"--program", "Imperial Code", "--mode", "IV", "--bits", "6",
                                  "--divider", "7", "--mix", "50", "--output", "80"},
                                 512,
                                 false,
                                 [](PluginInstance& p) {
                                   // Program 4 is Imperial Code in the program list that info
                                   // shows; the friendly settings given after --program override
                                   // its values.
                                   p.setProgram(4);
                                   p.setParameter(0, 0.9f);   // IV
                                   p.setParameter(1, 0.25f);  // 6 bits
                                   p.setParameter(2, 0.33f);  // hold length 7
                                   // Mix 50 and output 80 are the percentages divided by 100.
                                   p.setParameter(3, 0.5f);
                                   p.setParameter(4, 0.8f);
                                 }},
                      RenderCase{"ParametersByNameAndNumber",
                                 {"--param", "Bit Depth=0.25", "--param", "sample-divider=0.5",
                                  "--param", "3=0.75"},
                                 512,
                                 false,
                                 [](PluginInstance& p) {
                                   // The three --param forms (display name, lower-case hyphenated
                                   // name, number) are expected to reach indices 1, 2 and 3 in
                                   // turn.
                                   p.setParameter(1, 0.25f);
                                   p.setParameter(2, 0.5f);
                                   p.setParameter(3, 0.75f);
                                 }}),
    [](const ::testing::TestParamInfo<RenderCase>& p) { return std::string(p.param.name); });

TEST(EffectHostTest, MonoIsProcessedAsTwoEqualChannelsAndWrittenBackMono) {
  Scratch scratch;
  const Wav clip = readWav(apptest::kDemoClip);
  std::vector<int32_t> left;
  // Every second integer sample of the interleaved stereo clip is its left channel; the loop takes
  // the first 30000 frames, so the clip must have at least that many.
  for (size_t i = 0; i < 2 * 30000; i += 2) left.push_back(clip.integers[i]);
  apptest::writePcmWav(scratch.path("mono.wav"), 1, 44100, 16, left);
  const apptest::RunResult run =
      runHost({"process", apptest::kProductPlugin, scratch.path("mono.wav"),
               scratch.path("out.wav"), "--program", "Artefacts", "--encoding", "float"});
  ASSERT_EQ(run.status, 0) << run.err;
  const Wav out = readWav(scratch.path("out.wav"));
  EXPECT_EQ(out.channels, 1);
  EXPECT_EQ(out.frames(), 30000);
  const Wav in = readWav(scratch.path("mono.wav"));
  // Program 3 is Artefacts, matching --program Artefacts; one channel here means the library gets
  // the mono samples, which the host is expected to duplicate and fold back.
  const std::vector<float> expected =
      apptest::processDirect(apptest::kProductPlugin, in.samples, 1, 512, false,
                             [](PluginInstance& p) { p.setProgram(3); });
  EXPECT_EQ(firstDifference(out.samples, expected), -1);
}

// The friendly settings through the program, checked against the processing's definition:
// hold mode quantises each held capture to truncate(2^bits x) / 2^bits, mix and output
// weigh wet and dry, and mode II delays by one frame at hold length 1.
struct ExactCase {
  // Maps one channel's input samples and a frame index to the output sample expected at that
  // frame.
  const char* name;
  std::vector<std::string> args;
  // Receives the whole channel, not one sample, because hold and delay cases read earlier frames.
  std::function<float(const std::vector<float>& x, size_t n)> expected;
};

TEST(EffectHostTest, BitsDividerMixAndModeLandExactlyInTheAudio) {
  const ExactCase cases[] = {
      {"12 bits",
       {"--bits", "12", "--divider", "1"},
       [](const std::vector<float>& x, size_t n) {
         // 2^12 = 4096, and trunc rounds toward zero: x = 0.3001 gives 1229.25, truncated to 1229,
         // then 1229/4096.
         return static_cast<float>(trunc(4096.0 * x[n]) / 4096.0);
       }},
      {"3 bits",
       {"--bits", "3", "--divider", "1"},
       [](const std::vector<float>& x, size_t n) {
         return static_cast<float>(trunc(8.0 * x[n]) / 8.0);
       }},
      {"0 bits",
       {"--bits", "0", "--divider", "1"},
       [](const std::vector<float>&, size_t) { return 0.0f; }},
      {"hold 2",
       {"--bits", "24", "--divider", "2"},
       [](const std::vector<float>& x, size_t n) { return x[n - n % 2]; }},
      {"hold 35",
       {"--bits", "24", "--divider", "35"},
       [](const std::vector<float>& x, size_t n) { return x[n - n % 35]; }},
      {"hold 65",
       {"--bits", "24", "--divider", "65"},
       [](const std::vector<float>& x, size_t n) { return x[n - n % 65]; }},
      {"dry half",
       {"--mix", "0", "--output", "50"},
       [](const std::vector<float>& x, size_t n) { return x[n] * 0.5f; }},
      {"mode II delays one frame",
       {"--mode", "II", "--bits", "24", "--divider", "1"},
       [](const std::vector<float>& x, size_t n) { return n == 0 ? 0.0f : x[n - 1]; }},
  };
  Scratch scratch;
  // 2 x 5000 interleaved values make 5000 stereo frames.
  const std::vector<int32_t> noise = apptest::noise16(2 * 5000, 21);
  apptest::writePcmWav(scratch.path("in.wav"), 2, 44100, 16, noise);
  const Wav in = readWav(scratch.path("in.wav"));
  std::vector<float> left, right;
  for (size_t i = 0; i < in.samples.size(); i += 2) {
    left.push_back(in.samples[i]);
    right.push_back(in.samples[i + 1]);
  }
  for (const ExactCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The base arguments fix mode I, mix 100 and output 100 so that only the case's own settings
    // change the result; the case arguments come after them, and dry half's --mix 0 must win over
    // --mix 100 for x times 0.5 to hold.
    std::vector<std::string> args = {"process",
                                     apptest::kProductPlugin,
                                     scratch.path("in.wav"),
                                     scratch.path("out.wav"),
                                     "--encoding",
                                     "float",
                                     "--mode",
                                     "I",
                                     "--mix",
                                     "100",
                                     "--output",
                                     "100"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const apptest::RunResult run = runHost(args);
    ASSERT_EQ(run.status, 0) << run.err;
    const Wav out = readWav(scratch.path("out.wav"));
    ASSERT_EQ(out.samples.size(), in.samples.size());
    std::vector<float> expected;
    // For the hold cases n - n % k is the first frame of the hold group; with k = 35, frames 70 to
    // 104 all expect x[70].
    for (size_t n = 0; n < left.size(); ++n) {
      expected.push_back(c.expected(left, n));
      expected.push_back(c.expected(right, n));
    }
    EXPECT_EQ(firstDifference(out.samples, expected), -1);
  }
}

// --program LoFi selects index 2, which the programs line must report as current; the friendly
// settings then change parameters 1 to 3 on top of it.
TEST(EffectHostTest, InfoShowsTheProductAndWhereSettingsLand) {
  const apptest::RunResult run = runHost({"info", apptest::kProductPlugin, "--program", "LoFi",
                                          "--divider", "35", "--bits", "7", "--mix", "25"});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string& out = run.out;
  // Flags 25 is 1 + 8 + 16, that is bits 0, 3 and 4.
  for (const char* text :
       {"product          Brakkel\n", "vendor           Corvalent - Quillwork\n",
        "unique id        'QX42' (0x51583432)\n", "channels         2 in, 2 out\n",
        "flags            25 (editor, bit 3, replacing)\n", "parameters       5\n",
        "programs         5, current 2\n",
        "   0  Default\n   1  80s Atmo\n   2  LoFi\n   3  Artefacts\n   4  Imperial Code\n"}) {
    EXPECT_NE(out.find(text), std::string::npos) << "missing: " << text << "\nin:\n" << out;
  }
  // The descriptor's first word as found: the tree's own ('QorP' unless built with another).
  EXPECT_NE(out.find("magic            " + hostlib::fourCharText(kDescriptorMagic) + "\n"),
            std::string::npos)
      << out;
  // Parameter lines: number, name, display with label, normalised value.
  for (const char* text :
       {"   0  Mode            I ", "   1  Bit Depth       7.0 bits ", "   2  Sample Divider  35 ",
        "   3  Mix Level       25 % ", "   4  Output Level    100 % "}) {
    // Each expected line ends in a space, so only the number, name and display are pinned, not the
    // normalised value that follows.
    EXPECT_NE(out.find(text), std::string::npos) << "missing: " << text << "\nin:\n" << out;
  }
}

// The friendly settings in-process, over every value they take.
class FriendlySettingsTest : public ::testing::Test {
 protected:
  // Loads the product plug-in into this process and creates one instance per test; if either
  // fails, the test stops before using instance.
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(library.load(apptest::kProductPlugin, &error)) << error;
    instance = PluginInstance::create(library, host);
    ASSERT_NE(instance, nullptr);
  }
  // Wraps a single friendly change in a Settings and applies it; on refusal applySettings returns
  // false and fills error.
  bool apply(const std::string& option, const std::string& text, std::string* error) {
    app::Settings settings;
    settings.changes.push_back({app::findFriendlySetter(option), "", text});
    return app::applySettings(*instance, settings, error);
  }
  // A failed apply is reported, but the display is still read, so one bad value does not hide the
  // display checks.
  std::string displayAfter(const std::string& option, const std::string& text, int32_t index) {
    std::string error;
    EXPECT_TRUE(apply(option, text, &error)) << option << " " << text << ": " << error;
    return instance->parameterDisplay(index);
  }
  // Members are destroyed in reverse order, so instance goes before host and library.
  hostlib::PluginLibrary library;
  hostlib::Host host;
  std::unique_ptr<PluginInstance> instance;
};

TEST_F(FriendlySettingsTest, EveryValueLandsOnTheDisplayItNames) {
  // Each divider 1 to 65 must show exactly its own number on parameter 2.
  for (int n = 1; n <= 65; ++n) {
    EXPECT_EQ(displayAfter("--divider", std::to_string(n), 2), std::to_string(n));
  }
  for (int bits = 0; bits <= 24; ++bits) {
    // Whole bit depths show with one decimal, and 7.5 shows that fractional depths are accepted.
    EXPECT_EQ(displayAfter("--bits", std::to_string(bits), 1), std::to_string(bits) + ".0");
  }
  EXPECT_EQ(displayAfter("--bits", "7.5", 1), "7.5");
  for (int percent = 0; percent <= 100; ++percent) {
    EXPECT_EQ(displayAfter("--mix", std::to_string(percent), 3), std::to_string(percent));
    EXPECT_EQ(displayAfter("--output", std::to_string(percent), 4), std::to_string(percent));
  }
  const char* const numerals[] = {"I", "II", "III", "IV"};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(displayAfter("--mode", numerals[i], 0), numerals[i]);
    EXPECT_EQ(displayAfter("--mode", std::to_string(i + 1), 0), numerals[i]);
  }
  EXPECT_EQ(displayAfter("--mode", "iii", 0), "III");
}

TEST_F(FriendlySettingsTest, ValuesOutsideTheRangeAreRefusedAndChangeNothing) {
  // The cases cover each bound, non-integer dividers, words, the empty string, NaN, infinity and a
  // numeral split by a space.
  const std::pair<const char*, const char*> cases[] = {
      {"--bits", "-1"},   {"--bits", "24.01"}, {"--bits", "twelve"}, {"--bits", ""},
      {"--divider", "0"}, {"--divider", "66"}, {"--divider", "2.5"}, {"--mix", "100.5"},
      {"--mix", "-1"},    {"--output", "101"}, {"--mode", "V"},      {"--mode", "0"},
      {"--mode", "I I"},  {"--bits", "nan"},   {"--mix", "inf"},
  };
  std::vector<float> before;
  for (int32_t i = 0; i < 5; ++i) before.push_back(instance->getParameter(i));
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(apply(c.first, c.second, &error)) << c.first << " " << c.second;
    // rfind with position 0 only matches at the start, so the error must begin with the option's
    // name.
    EXPECT_EQ(error.rfind(c.first, 0), 0u) << error;
    // The error must also quote the setter's range text.
    EXPECT_NE(error.find(app::findFriendlySetter(c.first)->range), std::string::npos) << error;
  }
  for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(instance->getParameter(i), before[i]) << i;
}

}  // namespace
