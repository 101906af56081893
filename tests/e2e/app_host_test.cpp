// brakkel-host run as a program on real files, with the framework's test plug-in (both of
// its outputs are input 0 times parameter 0): file formats, mono, and every error path
// leaving no output behind.
#include <gtest/gtest.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "tests/e2e/AppTestSupport.h"

#if !defined(_WIN32)
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
extern char** environ;
#endif

namespace {

using apptest::readWav;
using apptest::runHost;
using apptest::Scratch;
using apptest::Wav;

// Gain 1 on the test plug-in: the output should be the input, sample for sample.
const std::vector<std::string> kUnityGain = {"--param", "0=1"};

std::vector<std::string> processArgs(const std::string& plugin, const std::string& in,
                                     const std::string& out,
                                     const std::vector<std::string>& extra = kUnityGain) {
  std::vector<std::string> args = {"process", plugin, in, out};
  args.insert(args.end(), extra.begin(), extra.end());
  return args;
}

struct RoundTripCase {
  const char* name;
  int bits;
  bool isFloat;
  // Both ends of the integer range and the smallest step a float carries exactly.
  std::vector<int32_t> extremes;
};

TEST(HostProgramTest, MonoRoundTripKeepsFormatRateAndSamples) {
  const RoundTripCase cases[] = {
      {"pcm16", 16, false, {-32768, 32767, 1, 0}},
      {"pcm24", 24, false, {-8388608, 8388607, 256, 0}},
      {"pcm32", 32, false, {INT32_MIN, 2147483392, 65536, 0}},
      {"float", 32, true, {}},
  };
  Scratch scratch;
  const std::vector<int32_t> noise = apptest::noise16(3001, 7);
  for (const RoundTripCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string in = scratch.path(std::string(c.name) + "-in.wav");
    const std::string out = scratch.path(std::string(c.name) + "-out.wav");
    std::vector<int32_t> ints;
    std::vector<float> floats;
    if (c.isFloat) {
      for (int32_t v : noise) floats.push_back(static_cast<float>(v) / 32768.0f * 1.3f);
      floats.insert(floats.end(), {-1.0f, 1.0f, 1.5f, -2.25f, 3.0e-8f});
      apptest::writeFloatWav(in, 1, 48000, floats);
    } else {
      for (int32_t v : noise) {
        ints.push_back(static_cast<int32_t>(static_cast<uint32_t>(v) << (c.bits - 16)));
      }
      ints.insert(ints.end(), c.extremes.begin(), c.extremes.end());
      apptest::writePcmWav(in, 1, 48000, c.bits, ints);
    }
    const apptest::RunResult run = runHost(processArgs(apptest::kFrameworkPlugin, in, out));
    ASSERT_EQ(run.status, 0) << run.err;
    const Wav wav = readWav(out);
    EXPECT_EQ(wav.channels, 1);
    EXPECT_EQ(wav.sampleRate, 48000);
    EXPECT_EQ(wav.bits, c.bits);
    EXPECT_EQ(wav.formatTag, c.isFloat ? 3 : 1);
    if (c.isFloat) {
      EXPECT_EQ(wav.samples, floats);
    } else {
      EXPECT_EQ(wav.integers, ints);
    }
  }
}

TEST(HostProgramTest, EncodingOptionConvertsExactlyAndClipsToPcm) {
  Scratch scratch;
  // 16-bit to float: s / 32768, exactly.
  const std::vector<int32_t> pcm = {-32768, -1, 0, 1, 12345, 32767};
  apptest::writePcmWav(scratch.path("pcm.wav"), 2, 44100, 16, pcm);
  apptest::RunResult run =
      runHost(processArgs(apptest::kFrameworkPlugin, scratch.path("pcm.wav"),
                          scratch.path("float.wav"), {"--param", "0=1", "--encoding", "float"}));
  ASSERT_EQ(run.status, 0) << run.err;
  Wav wav = readWav(scratch.path("float.wav"));
  EXPECT_EQ(wav.formatTag, 3);
  // The test plug-in copies input 0 to both outputs: left samples, each twice.
  EXPECT_EQ(wav.samples,
            (std::vector<float>{-1.0f, -1.0f, 0.0f, 0.0f, 12345 / 32768.0f, 12345 / 32768.0f}));

  // Float to 16-bit: nearest step, halves upwards, clipped at both ends.
  const std::vector<float> floats = {1.5f,           -1.5f,         1.0f,
                                     -1.0f,          0.25f / 32768, 0.75f / 32768,
                                     -0.75f / 32768, -0.5f / 32768, 0.5f / 32768};
  apptest::writeFloatWav(scratch.path("floats.wav"), 1, 44100, floats);
  run = runHost(processArgs(apptest::kFrameworkPlugin, scratch.path("floats.wav"),
                            scratch.path("pcm16.wav"), {"--param", "0=1", "--encoding", "pcm16"}));
  ASSERT_EQ(run.status, 0) << run.err;
  wav = readWav(scratch.path("pcm16.wav"));
  EXPECT_EQ(wav.bits, 16);
  EXPECT_EQ(wav.integers, (std::vector<int32_t>{32767, -32768, 32767, -32768, 0, 1, -1, 0, 1}));
}

TEST(HostProgramTest, SummaryLineTellsFramesSecondsAndRealtimeFactor) {
  Scratch scratch;
  apptest::writePcmWav(scratch.path("in.wav"), 2, 8000, 16, apptest::noise16(2 * 12000, 3));
  const apptest::RunResult run = runHost(
      processArgs(apptest::kFrameworkPlugin, scratch.path("in.wav"), scratch.path("out.wav")));
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out.find('\n'), run.out.size() - 1) << run.out;
  EXPECT_NE(run.out.find("12000 frames, 1.500 s"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("x realtime)"), std::string::npos) << run.out;
  EXPECT_EQ(readWav(scratch.path("out.wav")).frames(), 12000);
}

#if !defined(_WIN32)
TEST(HostProgramTest, ExtensionPicksTheFileTypeAndReadsBack) {
  Scratch scratch;
  const std::vector<int32_t> samples = apptest::noise16(2 * 4000, 11);
  apptest::writePcmWav(scratch.path("in.wav"), 2, 44100, 16, samples);
  for (const char* type : {"flac", "aiff"}) {
    SCOPED_TRACE(type);
    const std::string coded = scratch.path(std::string("coded.") + type);
    const std::string back = scratch.path(std::string("back-") + type + ".wav");
    // The test plug-in copies the left channel to both: (L, L) there and back again.
    apptest::RunResult run =
        runHost(processArgs(apptest::kFrameworkPlugin, scratch.path("in.wav"), coded));
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string bytes = apptest::readFile(coded);
    EXPECT_EQ(bytes.substr(0, 4), std::string(type) == "flac" ? "fLaC" : "FORM");
    run = runHost(processArgs(apptest::kFrameworkPlugin, coded, back));
    ASSERT_EQ(run.status, 0) << run.err;
    const Wav wav = readWav(back);
    ASSERT_EQ(wav.bits, 16);
    std::vector<int32_t> expected;
    for (size_t i = 0; i < samples.size(); i += 2) expected.insert(expected.end(), 2, samples[i]);
    EXPECT_EQ(wav.integers, expected);
  }
}
#endif

TEST(HostProgramTest, HelpAndUsage) {
  apptest::RunResult run = runHost({"--help"});
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.out.find("process PLUGIN IN OUT"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("--divider 1..65"), std::string::npos) << run.out;
  run = runHost({"process", "--help"});
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.out.find("--block N"), std::string::npos) << run.out;
  // The file types as the audio library reports them, each type's default encoding starred.
#if defined(_WIN32)
  EXPECT_NE(run.out.find("WAV (.wav) only"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("16-bit PCM, 24-bit PCM, 32-bit PCM, 32-bit float"), std::string::npos)
      << run.out;
#else
  for (const char* line : {"\n  .wav  WAV (Microsoft): Signed 16 bit PCM, Signed 24 bit PCM*,",
                           "\n  .flac  FLAC (Free Lossless Audio Codec): ",
                           "\n  .oga .ogg .opus  OGG (OGG Container format): Vorbis*",
                           "\n  .m1a .mp3  MPEG-1/2 Audio: MPEG Layer III*\n"}) {
    EXPECT_NE(run.out.find(line), std::string::npos) << line << "\n" << run.out;
  }
  EXPECT_NE(run.out.find(std::string("as ") + "libsndfile-"), std::string::npos) << run.out;
#endif
  run = runHost({});
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("usage: brakkel-host"), std::string::npos) << run.err;
  run = runHost({"render"});
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("unknown command \"render\""), std::string::npos) << run.err;
}

// Each bad input: one error line, a failing status, and the folder exactly as before.
struct ErrorCase {
  const char* name;
  std::vector<std::string> args;  // "@x" is the scratch path of x
  int status;
  const char* message;
};

void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.name; }

class HostErrorTest : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(HostErrorTest, OneLineNonZeroStatusAndNoOutputFile) {
  const ErrorCase& c = GetParam();
  Scratch scratch;
  apptest::writePcmWav(scratch.path("in.wav"), 2, 44100, 16, apptest::noise16(2 * 1500, 5));
  apptest::writePcmWav(scratch.path("three.wav"), 3, 44100, 16, apptest::noise16(3 * 100, 6));
  apptest::writeFile(scratch.path("text.wav"), "these are not the samples you are looking for\n");
  const std::vector<std::string> before = scratch.entries();

  std::vector<std::string> args;
  for (const std::string& a : c.args) args.push_back(a[0] == '@' ? scratch.path(a.substr(1)) : a);
  const apptest::RunResult run = runHost(args);

  EXPECT_EQ(run.status, c.status);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err.rfind("brakkel-host: error: ", 0), 0u) << run.err;
  EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "not one line: " << run.err;
  EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
  EXPECT_EQ(scratch.entries(), before);
}

const char* const fw = apptest::kFrameworkPlugin;

std::vector<ErrorCase> errorCases() {
  return {
    ErrorCase{"MissingInput", {"process", fw, "@absent.wav", "@out.wav"}, 1, "no such file"},
        ErrorCase{"InputIsNoAudio", {"process", fw, "@text.wav", "@out.wav"}, 1, "cannot read"},
        ErrorCase{
            "ThreeChannels", {"process", fw, "@three.wav", "@out.wav"}, 1, "only mono and stereo"},
        ErrorCase{"UnknownParameter",
                  {"process", fw, "@in.wav", "@out.wav", "--param", "Nope=0.5"},
                  2,
                  "no parameter \"Nope\""},
        ErrorCase{"ParameterNumberTooHigh",
                  {"process", fw, "@in.wav", "@out.wav", "--param", "4=0.5"},
                  2,
                  "no parameter \"4\""},
        ErrorCase{"NormalisedValueAboveOne",
                  {"process", fw, "@in.wav", "@out.wav", "--param", "0=1.5"},
                  2,
                  "normalised value 0..1, not \"1.5\""},
        ErrorCase{"ValueNotANumber",
                  {"process", fw, "@in.wav", "@out.wav", "--param", "0=loud"},
                  2,
                  "not \"loud\""},
        ErrorCase{"ParamWithoutValue",
                  {"process", fw, "@in.wav", "@out.wav", "--param", "0"},
                  2,
                  "--param takes NAME=VALUE"},
        ErrorCase{"UnknownProgram",
                  {"process", fw, "@in.wav", "@out.wav", "--program", "Nope"},
                  2,
                  "no program \"Nope\""},
        ErrorCase{"ProgramNumberTooHigh",
                  {"process", fw, "@in.wav", "@out.wav", "--program", "3"},
                  2,
                  "no program \"3\""},
        ErrorCase{"SetterWithoutItsParameter",
                  {"process", fw, "@in.wav", "@out.wav", "--bits", "8"},
                  2,
                  "needs a parameter named \"Bit Depth\""},
        ErrorCase{"BlockOfZero",
                  {"process", fw, "@in.wav", "@out.wav", "--block", "0"},
                  2,
                  "--block takes"},
        ErrorCase{"UnknownEncoding",
                  {"process", fw, "@in.wav", "@out.wav", "--encoding", "pcm12"},
                  2,
                  "--encoding takes"},
        ErrorCase{"UnknownOption",
                  {"process", fw, "@in.wav", "@out.wav", "--louder"},
                  2,
                  "does not take --louder"},
        ErrorCase{"MissingOut", {"process", fw, "@in.wav"}, 2, "process takes PLUGIN IN OUT"},
        ErrorCase{"PluginMissing",
                  {"process", "@absent-plugin", "@in.wav", "@out.wav"},
                  1,
                  "no such plug-in file"},
        ErrorCase{
            "PluginIsNoLibrary", {"process", "@in.wav", "@in.wav", "@out.wav"}, 1, "cannot load"},
        ErrorCase{"PluginMainAnswersNull",
                  {"process", apptest::kDecliningPlugin, "@in.wav", "@out.wav"},
                  1,
                  "main answered null"},
        ErrorCase{"InfoOnPluginMainAnsweringNull",
                  {"info", apptest::kDecliningPlugin},
                  1,
                  "main answered null"},
        ErrorCase{"OutputFolderMissing",
                  {"process", fw, "@in.wav", "@absent/out.wav"},
                  1,
                  "cannot create"},
#if defined(_WIN32)
        ErrorCase{"OutputTypeNotWav",
                  {"process", fw, "@in.wav", "@out.flac"},
                  1,
                  "writes only WAV files"},
#else
        ErrorCase{"OutputTypeUnknown",
                  {"process", fw, "@in.wav", "@out.xyz"},
                  1,
                  "cannot tell which audio file type \".xyz\""},
        ErrorCase{"OutputTypeCannotHoldFloat",
                  {"process", fw, "@in.wav", "@out.flac", "--encoding", "float"},
                  1,
                  "cannot hold 32-bit float samples; --encoding pcm16, pcm24 can be written"},
        ErrorCase{"UnknownTypeNamesTheWritableOnes",
                  {"process", fw, "@in.wav", "@out.mp2"},
                  1,
                  "\".mp2\" means; this build writes .aiff .aif .aifc, "},
        ErrorCase{"Mp3CannotHoldPcm",
                  {"process", fw, "@in.wav", "@out.mp3", "--encoding", "pcm16"},
                  1,
                  "cannot hold 16-bit PCM samples; without --encoding it gets MPEG Layer III"},
        ErrorCase{"OpusOnlyAtItsRates",
                  {"process", fw, "@in.wav", "@out.opus"},
                  1,
                  "Opus in OGG (OGG Container format) files cannot hold 2 channels at 44100 Hz"},
#endif
  };
}

INSTANTIATE_TEST_SUITE_P(Errors, HostErrorTest, ::testing::ValuesIn(errorCases()),
                         [](const ::testing::TestParamInfo<ErrorCase>& p) {
                           return std::string(p.param.name);
                         });

TEST(HostProgramTest, FailureLeavesAnExistingOutputAsItWas) {
  Scratch scratch;
  apptest::writePcmWav(scratch.path("in.wav"), 2, 44100, 16, apptest::noise16(2 * 1500, 5));
  apptest::writeFile(scratch.path("out.wav"), "the previous render");
  for (const std::vector<std::string>& extra :
       {std::vector<std::string>{"--param", "Nope=1"}, std::vector<std::string>{"--block", "-4"}}) {
    const apptest::RunResult run = runHost(processArgs(
        apptest::kFrameworkPlugin, scratch.path("in.wav"), scratch.path("out.wav"), extra));
    EXPECT_NE(run.status, 0);
  }
  const apptest::RunResult declined = runHost(
      processArgs(apptest::kDecliningPlugin, scratch.path("in.wav"), scratch.path("out.wav")));
  EXPECT_NE(declined.status, 0);
  EXPECT_TRUE(apptest::readFile(scratch.path("out.wav")) == "the previous render")
      << "OUT was replaced";
  EXPECT_EQ(scratch.entries(), (std::vector<std::string>{"in.wav", "out.wav"}));
}

#if !defined(_WIN32)
// An interrupt in the middle of a render. The input is a pipe the test feeds, so the host is
// certainly mid-file when the signal comes: it must stop, remove its temporary file and
// leave the earlier OUT alone.
TEST(HostProgramTest, InterruptedRenderLeavesNoPartialFile) {
  Scratch scratch;
  const std::string fifo = scratch.path("in.wav");
  // A second of audio, fed in two halves around the interrupt.
  apptest::writePcmWav(scratch.path("whole.wav"), 1, 44100, 16, apptest::noise16(44100, 9));
  const std::string file = apptest::readFile(scratch.path("whole.wav"));
  remove(scratch.path("whole.wav").c_str());
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  apptest::writeFile(scratch.path("out.wav"), "the previous render");

  std::vector<std::string> argv = {"./brakkel-host",
                                   "process",
                                   apptest::kFrameworkPlugin,
                                   fifo,
                                   scratch.path("out.wav"),
                                   "--param",
                                   "0=1",
                                   "--block",
                                   "64"};
  std::vector<char*> pointers;
  for (std::string& a : argv) pointers.push_back(&a[0]);
  pointers.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid;
  ASSERT_EQ(posix_spawn(&pid, pointers[0], &actions, nullptr, pointers.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);

  // The host closes its end when it stops: what is written after that must fail with
  // EPIPE here rather than end this program.
  struct sigaction ignore = {}, previous = {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, &previous);
  FILE* feed = fopen(fifo.c_str(), "wb");
  ASSERT_NE(feed, nullptr);
  fwrite(file.data(), 1, file.size() / 2, feed);
  fflush(feed);
  // The temporary output exists once the host has started rendering.
  bool started = false;
  for (int i = 0; i < 1000 && !started; ++i) {
    for (const std::string& e : scratch.entries())
      started |= e.find(".partial-") != std::string::npos;
    if (!started) usleep(10000);
  }
  EXPECT_TRUE(started);
  kill(pid, SIGINT);
  fwrite(file.data() + file.size() / 2, 1, file.size() - file.size() / 2, feed);
  fclose(feed);
  sigaction(SIGPIPE, &previous, nullptr);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 130);
  EXPECT_TRUE(apptest::readFile(scratch.path("out.wav")) == "the previous render")
      << "OUT was replaced";
  EXPECT_EQ(scratch.entries(), (std::vector<std::string>{"in.wav", "out.wav"}));
}
#endif

}  // namespace
