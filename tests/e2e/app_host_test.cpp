// brakkel-host run as a program on real files, with the framework's test plug-in (both of
// its outputs are input 0 times parameter 0): file formats, mono, and every error path
// leaving no output behind.
#include <gtest/gtest.h>
#include <stdint.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/e2e/AppTestSupport.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sndfile.h>
#include <string.h>
#include <sys/sysmacros.h>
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
  EXPECT_EQ(run.err.find(".partial-"), std::string::npos) << "names the temporary file: " << run.err;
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
        // OUT is looked at before the plug-in is even loaded, let alone run.
        ErrorCase{"OutputIsADirectoryFoundFirst",
                  {"process", "@absent-plugin", "@in.wav", "@."},
                  1,
                  "is a directory"},
        // Numbers are decimal: strtod alone would take hex, "inf" and leading spaces.
        ErrorCase{"ProgramNumberInHex",
                  {"process", fw, "@in.wav", "@out.wav", "--program", "0x1"},
                  2,
                  "no program \"0x1\""},
        ErrorCase{"ParameterNumberInHex",
                  {"process", fw, "@in.wav", "@out.wav", "--param", "0x0=1"},
                  2,
                  "no parameter \"0x0\""},
        ErrorCase{"ValueInHex",
                  {"process", fw, "@in.wav", "@out.wav", "--param", "0=0x1"},
                  2,
                  "not \"0x1\""},
        ErrorCase{"ValueWithLeadingSpace",
                  {"process", fw, "@in.wav", "@out.wav", "--param", "0= 1"},
                  2,
                  "not \" 1\""},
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
// An interrupt in the middle of a render: Ctrl+C, kill, a closed terminal. The input is a
// pipe the test feeds, so the host is certainly mid-file when the signal comes: it must stop,
// remove its temporary file, leave the earlier OUT alone and end with the status a shell
// shows for that signal.
struct InterruptCase {
  const char* name;
  int signal;
  int status;
};

class InterruptTest : public ::testing::TestWithParam<InterruptCase> {};

TEST_P(InterruptTest, RenderLeavesNoPartialFile) {
  const InterruptCase& c = GetParam();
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
  kill(pid, c.signal);
  fwrite(file.data() + file.size() / 2, 1, file.size() - file.size() / 2, feed);
  fclose(feed);
  sigaction(SIGPIPE, &previous, nullptr);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), c.status);
  EXPECT_TRUE(apptest::readFile(scratch.path("out.wav")) == "the previous render")
      << "OUT was replaced";
  EXPECT_EQ(scratch.entries(), (std::vector<std::string>{"in.wav", "out.wav"}));
}

INSTANTIATE_TEST_SUITE_P(EachSignal, InterruptTest,
                         ::testing::Values(InterruptCase{"SIGINT", SIGINT, 130},
                                           InterruptCase{"SIGTERM", SIGTERM, 143},
                                           InterruptCase{"SIGHUP", SIGHUP, 129}),
                         [](const ::testing::TestParamInfo<InterruptCase>& p) {
                           return std::string(p.param.name);
                         });
#endif


// A file cut short (a download that stopped, a recorder that crashed): processed as far as it
// goes, with a note on stderr that says so.
TEST(HostProgramTest, TruncatedInputIsProcessedWithANote) {
  Scratch scratch;
  apptest::writePcmWav(scratch.path("whole.wav"), 2, 44100, 16, apptest::noise16(2 * 1000, 4));
  const std::string whole = apptest::readFile(scratch.path("whole.wav"));
  // The header still announces 1000 frames; 400 are there.
  apptest::writeFile(scratch.path("in.wav"), whole.substr(0, whole.size() - 600 * 4));
  const apptest::RunResult run =
      runHost(processArgs(apptest::kFrameworkPlugin, scratch.path("in.wav"), scratch.path("out.wav")));
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err.rfind("brakkel-host: note: " + scratch.path("in.wav") +
                              " is cut short: its header announces ",
                          0),
            0u)
      << run.err;
  EXPECT_NE(run.err.find("; processed what is there\n"), std::string::npos) << run.err;
  const Wav in = readWav(scratch.path("whole.wav"));
  const Wav out = readWav(scratch.path("out.wav"));
  ASSERT_EQ(out.frames(), 400);
  // The test plug-in's outputs are both its left input: the first 400 frames' left samples.
  for (size_t i = 0; i < 400; ++i) {
    ASSERT_EQ(out.integers[2 * i], in.integers[2 * i]) << i;
    ASSERT_EQ(out.integers[2 * i + 1], in.integers[2 * i]) << i;
  }
  // A whole file gets no note.
  const apptest::RunResult again =
      runHost(processArgs(apptest::kFrameworkPlugin, scratch.path("whole.wav"), scratch.path("out.wav")));
  EXPECT_EQ(again.status, 0);
  EXPECT_EQ(again.err, "");
}

#if defined(_WIN32)
// A 16-bit stereo WAV of 600 million frames (its samples a hole: no disk used) asked for as
// 32-bit float: 4.8 GB of samples, more than a WAV holds, and this build writes no RF64. The
// refusal comes before anything is rendered.
TEST(HostProgramTest, WavOutputPast4GiBIsRefusedBeforeRendering) {
  Scratch scratch;
  const int64_t frames = 600000000;
  apptest::writePcmWav(scratch.path("in.wav"), 2, 44100, 16, {});
  std::string header = apptest::readFile(scratch.path("in.wav"));
  const uint32_t data = static_cast<uint32_t>(frames * 4);
  for (int i = 0; i < 4; ++i) {
    header[header.size() - 4 + i] = static_cast<char>(data >> (8 * i));
    header[4 + i] = static_cast<char>((data + 36) >> (8 * i));
  }
  apptest::writeFile(scratch.path("in.wav"), header);
  HANDLE file = CreateFileA(scratch.path("in.wav").c_str(), GENERIC_WRITE, 0, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  LARGE_INTEGER end;
  end.QuadPart = static_cast<LONGLONG>(header.size()) + frames * 4;
  ASSERT_TRUE(SetFilePointerEx(file, end, nullptr, FILE_BEGIN));
  ASSERT_TRUE(SetEndOfFile(file));
  CloseHandle(file);
  const apptest::RunResult run = runHost({"process", apptest::kFrameworkPlugin,
                                          scratch.path("in.wav"), scratch.path("out.wav"),
                                          "--encoding", "float"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("the samples would take 4.5 GiB, more than the 4 GiB a WAV file holds"),
            std::string::npos)
      << run.err;
  EXPECT_EQ(run.err.find(".partial-"), std::string::npos) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(scratch.entries(), (std::vector<std::string>{"in.wav"}));
  remove(scratch.path("in.wav").c_str());
}
#else
// Writes a Sun/NeXT audio file of `frames` frames of stereo doubles whose samples are a hole
// (zeros that take no disk): 24 bytes of header, the length left open (read to the end).
void writeSparseDoubles(const std::string& path, int64_t frames) {
  const uint32_t fields[6] = {0x2e736e64, 24, 0xFFFFFFFFu, 7 /* 64-bit float */, 44100, 2};
  std::string header;
  for (uint32_t f : fields) {
    for (int shift = 24; shift >= 0; shift -= 8) header.push_back(static_cast<char>(f >> shift));
  }
  apptest::writeFile(path, header);
  ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(24 + frames * 16)), 0);
}

uint64_t readLe64(const std::string& bytes, size_t at) {
  uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(bytes[at + i]);
  return v;
}

// A render whose WAV samples pass 4 GiB: 2^28 + 4096 stereo frames of 64-bit float. Written
// as RF64, whose 64-bit sizes count them all (a plain WAV header's would wrap around and
// read back as a few seconds). The input and the output are silence, which takes no disk.
TEST(HostProgramTest, WavOutputPast4GiBIsWrittenAsRf64) {
#if defined(__SANITIZE_THREAD__)
  // 268 million frames through one thread: minutes under ThreadSanitizer, nothing to find.
  GTEST_SKIP() << "single-threaded and too long under ThreadSanitizer";
#endif
  Scratch scratch;
  const int64_t frames = (int64_t{1} << 28) + 4096;
  writeSparseDoubles(scratch.path("in.au"), frames);
  const apptest::RunResult run =
      runHost(processArgs(apptest::kFrameworkPlugin, scratch.path("in.au"), scratch.path("out.wav"),
                          {"--param", "0=1", "--block", "65536"}));
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "brakkel-host: note: " + scratch.path("out.wav") +
                         ": the samples take more than the 4 GiB a WAV file holds: written as "
                         "RF64 (WAV with 64-bit sizes)\n");
  struct stat st;
  ASSERT_EQ(stat(scratch.path("out.wav").c_str(), &st), 0);
  const std::string head = apptest::readFile(scratch.path("out.wav")).substr(0, 4096);
  ASSERT_EQ(head.compare(0, 4, "RF64"), 0) << head.substr(0, 4);
  ASSERT_EQ(head.compare(8, 8, "WAVEds64"), 0);
  // ds64: RIFF size, data size, sample count (frames), each 64-bit.
  const uint64_t riffSize = readLe64(head, 20), dataSize = readLe64(head, 28);
  EXPECT_EQ(dataSize, static_cast<uint64_t>(frames) * 16);
  EXPECT_EQ(riffSize + 8, static_cast<uint64_t>(st.st_size));
  const size_t data = head.find("data");
  ASSERT_NE(data, std::string::npos);
  EXPECT_EQ(static_cast<uint64_t>(st.st_size), data + 8 + dataSize);
  // Silence stays a hole: the 4 GiB take next to no blocks.
  EXPECT_LT(static_cast<int64_t>(st.st_blocks) * 512, 1 << 20);
  SF_INFO info = {};
  SNDFILE* file = sf_open(scratch.path("out.wav").c_str(), SFM_READ, &info);
  ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
  EXPECT_EQ(info.frames, frames);
  EXPECT_EQ(info.format, SF_FORMAT_RF64 | SF_FORMAT_DOUBLE);
  sf_close(file);
  remove(scratch.path("in.au").c_str());
  remove(scratch.path("out.wav").c_str());
}

// What sits at OUT decides what process does there. Absent, or a regular file we may write:
// written, through symbolic links (the link stays), keeping the file's mode. Anything else:
// refused in one line that names OUT, before any work, and left as it was. Running as root,
// the rows about permissions run brakkel-host as "nobody" (setpriv), since root may write
// anything; root's own row checks that a read-only file it rewrites stays read-only.
enum class OutKind {
  absent,
  regular,
  readOnly,
  readOnlyAsRoot,
  link,
  danglingLink,
  fifo,
  directory,
  device,
  lockedFolder
};

struct OutCase {
  const char* name;
  OutKind kind;
  const char* out;      // OUT, in the row's folder
  int status;
  // The error line after "brakkel-host: error: ", OUT and DIR (the locked folder) standing
  // for their paths; "" for a success.
  const char* message;
};

void PrintTo(const OutCase& c, std::ostream* os) { *os << c.name; }

class OutKindTest : public ::testing::TestWithParam<OutCase> {};

void removeTree(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return;
  if (S_ISDIR(st.st_mode)) {
    chmod(path.c_str(), 0755);
    if (DIR* dir = opendir(path.c_str())) {
      while (dirent* e = readdir(dir)) {
        const std::string name = e->d_name;
        if (name != "." && name != "..") removeTree(path + "/" + name);
      }
      closedir(dir);
    }
    rmdir(path.c_str());
  } else {
    unlink(path.c_str());
  }
}

// Every name under `dir`, "sub/name" for those in sub-folders.
std::vector<std::string> allEntries(const std::string& dir, const std::string& prefix = "") {
  std::vector<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      const std::string name = e->d_name;
      if (name == "." || name == "..") continue;
      names.push_back(prefix + name);
      struct stat st;
      if (lstat((dir + "/" + name).c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        for (const std::string& inner : allEntries(dir + "/" + name, prefix + name + "/")) {
          names.push_back(inner);
        }
      }
    }
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST_P(OutKindTest, WritesOnlyWhatItShould) {
  const OutCase& c = GetParam();
  const bool root = geteuid() == 0;
  if (c.kind == OutKind::readOnlyAsRoot && !root) GTEST_SKIP() << "only root may write there";
  Scratch scratch;
  const std::string dir = scratch.path("row");
  removeTree(dir);
  ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
  const std::string in = dir + "/in.wav", out = dir + "/" + c.out;
  apptest::writePcmWav(in, 2, 44100, 16, apptest::noise16(2 * 300, 8));
  chmod(in.c_str(), 0644);
  const std::string earlier = "an earlier file";
  std::vector<std::string> wrapper;
  switch (c.kind) {
    case OutKind::absent: break;
    case OutKind::regular:
      apptest::writeFile(out, earlier);
      chmod(out.c_str(), 0640);
      break;
    case OutKind::readOnly:
    case OutKind::readOnlyAsRoot:
      apptest::writeFile(out, earlier);
      chmod(out.c_str(), 0444);
      break;
    case OutKind::link:
      mkdir((dir + "/sub").c_str(), 0755);
      apptest::writeFile(dir + "/sub/target.wav", earlier);
      chmod((dir + "/sub/target.wav").c_str(), 0600);
      ASSERT_EQ(symlink("sub/target.wav", out.c_str()), 0);
      break;
    case OutKind::danglingLink:
      mkdir((dir + "/sub").c_str(), 0755);
      ASSERT_EQ(symlink("sub/new.wav", out.c_str()), 0);
      break;
    case OutKind::fifo: ASSERT_EQ(mkfifo(out.c_str(), 0644), 0); break;
    case OutKind::directory: ASSERT_EQ(mkdir(out.c_str(), 0755), 0); break;
    case OutKind::device:
      // A node of the null device of our own, so that no fault can harm the system's.
      if (mknod(out.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
        GTEST_SKIP() << "cannot make a device node here: " << strerror(errno);
      }
      break;
    case OutKind::lockedFolder:
      mkdir((dir + "/locked").c_str(), 0555);
      chmod((dir + "/locked").c_str(), 0555);
      break;
  }
  if (root && (c.kind == OutKind::readOnly || c.kind == OutKind::lockedFolder)) {
    wrapper = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
    if (runHost({"--help"}, wrapper).status != 0) GTEST_SKIP() << "cannot run as nobody here";
  }
  const std::vector<std::string> before = allEntries(dir);

  const apptest::RunResult run =
      runHost(processArgs(apptest::kFrameworkPlugin, in, out), wrapper);
  EXPECT_EQ(run.status, c.status) << run.err;
  EXPECT_EQ(run.err.find(".partial-"), std::string::npos) << "names the temporary file: " << run.err;
  struct stat st;
  if (c.status != 0) {
    std::string message = c.message;
    message.replace(message.find("OUT"), 3, out);
    if (message.find("DIR") != std::string::npos) message.replace(message.find("DIR"), 3, dir + "/locked");
    EXPECT_EQ(run.err, "brakkel-host: error: " + message + "\n");
    EXPECT_EQ(allEntries(dir), before) << "something was left behind or removed";
    ASSERT_EQ(lstat(out.c_str(), &st), c.kind == OutKind::lockedFolder ? -1 : 0);
    switch (c.kind) {
      case OutKind::fifo: EXPECT_TRUE(S_ISFIFO(st.st_mode)); break;
      case OutKind::directory: EXPECT_TRUE(S_ISDIR(st.st_mode)); break;
      case OutKind::device: EXPECT_TRUE(S_ISCHR(st.st_mode)); break;
      case OutKind::readOnly: EXPECT_EQ(apptest::readFile(out), earlier); break;
      default: break;
    }
    return;
  }
  // Written: the render, in the file OUT names, with nothing else left behind.
  std::string written = out;
  if (c.kind == OutKind::link) written = dir + "/sub/target.wav";
  if (c.kind == OutKind::danglingLink) written = dir + "/sub/new.wav";
  const Wav result = readWav(written);
  EXPECT_EQ(result.frames(), 300);
  std::vector<std::string> after = before;
  if (c.kind == OutKind::absent) after.push_back(c.out);
  if (c.kind == OutKind::danglingLink) after.push_back("sub/new.wav");
  std::sort(after.begin(), after.end());
  EXPECT_EQ(allEntries(dir), after);
  ASSERT_EQ(lstat(out.c_str(), &st), 0);
  if (c.kind == OutKind::link || c.kind == OutKind::danglingLink) {
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link was replaced";
  }
  ASSERT_EQ(stat(out.c_str(), &st), 0);
  const mode_t kept = c.kind == OutKind::regular ? 0640
                      : c.kind == OutKind::readOnlyAsRoot ? 0444
                      : c.kind == OutKind::link ? 0600
                      : 0;
  if (kept != 0) {
    EXPECT_EQ(st.st_mode & 07777, kept) << std::oct << (st.st_mode & 07777);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, OutKindTest,
    ::testing::Values(
        OutCase{"Absent", OutKind::absent, "out.wav", 0, ""},
        OutCase{"Regular", OutKind::regular, "out.wav", 0, ""},
        OutCase{"ReadOnly", OutKind::readOnly, "out.wav", 1,
                "cannot write OUT: it is read-only for us"},
        OutCase{"ReadOnlyAsRoot", OutKind::readOnlyAsRoot, "out.wav", 0, ""},
        OutCase{"Link", OutKind::link, "out.wav", 0, ""},
        OutCase{"DanglingLink", OutKind::danglingLink, "out.wav", 0, ""},
        OutCase{"Fifo", OutKind::fifo, "out.wav", 1,
                "OUT is a FIFO (named pipe); brakkel-host writes regular files only"},
        OutCase{"Directory", OutKind::directory, "out.wav", 1,
                "OUT is a directory; brakkel-host writes regular files only"},
        OutCase{"Device", OutKind::device, "out.wav", 1,
                "OUT is a character device; brakkel-host writes regular files only"},
        OutCase{"FolderWithoutWritePermission", OutKind::lockedFolder, "locked/out.wav", 1,
                "cannot create OUT: no permission to create files in DIR"}),
    [](const ::testing::TestParamInfo<OutCase>& p) { return std::string(p.param.name); });
#endif

#if defined(_WIN32)
// Windows looks for a relative library name in the program's own folder before the current
// one. The host loads the file the name finds from the current folder: here a copy of the
// declining plug-in under the name of the framework plug-in that lies beside brakkel-host.
TEST(HostProgramTest, RelativePluginNameLoadsTheFileInTheCurrentFolder) {
  apptest::Scratch scratch;
  const std::string copy = scratch.path(apptest::kFrameworkPlugin);
  ASSERT_TRUE(CopyFileA(apptest::kDecliningPlugin, copy.c_str(), FALSE));
  char previous[MAX_PATH];
  ASSERT_GT(GetCurrentDirectoryA(sizeof previous, previous), 0u);
  ASSERT_TRUE(SetCurrentDirectoryA(scratch.path(".").c_str()));
  const std::string name = apptest::kFrameworkPlugin;
  std::vector<apptest::RunResult> runs;
  for (const std::string& given : {name, "./" + name, ".\\" + name}) {
    runs.push_back(apptest::runHost({"info", given}));
  }
  ASSERT_TRUE(SetCurrentDirectoryA(previous));
  for (const apptest::RunResult& run : runs) {
    EXPECT_EQ(run.status, 1) << run.out;
    EXPECT_NE(run.err.find("main answered null"), std::string::npos) << run.err;
  }
  // Beside brakkel-host the same name is still the framework plug-in.
  EXPECT_EQ(apptest::runHost({"info", name}).status, 0);
}
#endif

}  // namespace
