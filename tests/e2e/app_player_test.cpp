// The player and automation with the product plug-in: `process --automation` applies each
// change at its frame; the player's recording, with changes arriving from another thread
// while it plays, is what `process --automation` renders from the changes it reports and
// what reached the sound device; `editor --play` and its errors through the real executable.
//
// Natively the sound device is ALSA through a private configuration written per test (the
// file device over the null device, and the test clock device of tests/tools for a fixed
// rate and a device that goes away). Under Wine the configuration comes from CTest's
// environment (tests/app.cmake): Wine's ALSA driver over the same file and null devices.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <random>
#include <thread>

#include "app/AudioDevice.h"
#include "app/Automation.h"
#include "app/Player.h"
#include "app/hostlib/AudioFile.h"
#include "app/hostlib/PluginSession.h"
#include "tests/e2e/AppTestSupport.h"

namespace {

using apptest::readFile;
using apptest::readWav;
using apptest::runHost;
using apptest::Scratch;
using apptest::Wav;

#if defined(_WIN32)
// Written by tests/app.cmake; the file device's output, relative to the build tree.
const char* const kDeviceFile = "test-data/alsa-wine/device.raw";
#endif

// Natively: a private ALSA configuration whose default device writes what it is sent to
// `device.raw` in the scratch folder and plays it at the pace of a real card (the test clock
// device). Answers that file's path.
std::string useTapDevice(const Scratch& scratch) {
#if defined(_WIN32)
  (void)scratch;
  remove(kDeviceFile);
  return kDeviceFile;
#else
  const std::string raw = scratch.path("device.raw");
  const std::string conf = scratch.path("asound.conf");
  apptest::writeFile(conf, "pcm_type.brakkeltest { lib \"" BRAKKEL_ALSA_TEST_PLUGIN "\" }\n"
                           "pcm.fixed { type brakkeltest; rate 48000 }\n"
                           "pcm.dying { type brakkeltest; fail_after 50000 }\n"
                           "pcm.clock { type brakkeltest }\n"
                           "pcm.!default { type file; slave.pcm \"clock\"; file \"" +
                               raw + "\"; format \"raw\" }\n");
  setenv("ALSA_CONFIG_PATH", ("/usr/share/alsa/alsa.conf:" + conf).c_str(), 1);
  return raw;
#endif
}

// The bytes of a PCM WAV file's data chunk.
std::string wavData(const std::string& path) {
  const std::string bytes = readFile(path);
  const size_t at = bytes.find("data");
  if (at == std::string::npos || at + 8 > bytes.size()) return std::string();
  return bytes.substr(at + 8);
}

std::string automationText(hostlib::PluginInstance& plugin, const std::vector<float>& start,
                           const std::vector<app::AutomationChange>& changes, int64_t end) {
  std::string text = "# written by the test\n";
  for (int32_t i = 0; i < static_cast<int32_t>(start.size()); ++i) {
    text += app::automationLine(app::automationName(plugin, i), 0, start[size_t(i)]);
  }
  for (const app::AutomationChange& c : changes) {
    text += app::automationLine(app::automationName(plugin, c.parameter), c.frame, c.value);
  }
  return text + "end " + std::to_string(end) + "\n";
}

struct PlayCase {
  const char* name;
  int32_t block;
  bool mono;
};

void PrintTo(const PlayCase& c, std::ostream* os) { *os << c.name; }

class PlayerRecordingTest : public ::testing::TestWithParam<PlayCase> {};

// Another thread turns the knobs the whole time the clip plays; every change it makes comes
// back once, stamped with the frame of the block it reached, and replaying those changes
// gives the recording bit for bit, which is also what the device received.
TEST_P(PlayerRecordingTest, RecordingIsTheReplayedAutomationAndWhatTheDeviceGot) {
  const PlayCase& c = GetParam();
  Scratch scratch;
  const std::string deviceFile = useTapDevice(scratch);
  std::string input = apptest::kDemoClip;
  if (c.mono) {
    const Wav clip = readWav(apptest::kDemoClip);
    std::vector<int32_t> left;
    for (size_t i = 0; i < clip.integers.size(); i += 2) left.push_back(clip.integers[i]);
    input = scratch.path("mono.wav");
    apptest::writePcmWav(input, 1, 44100, 16, left);
  }
  std::string error;
  std::unique_ptr<app::AudioReader> reader = app::AudioReader::open(input, &error);
  ASSERT_TRUE(reader) << error;
  const app::AudioFormat format = reader->format();
  std::vector<float> samples(static_cast<size_t>(reader->frames() * format.channels));
  ASSERT_EQ(reader->read(samples.data(), reader->frames(), &error), reader->frames());

  std::unique_ptr<app::PluginSession> session =
      app::PluginSession::open(apptest::kProductPlugin, &error);
  ASSERT_TRUE(session) << error;
  hostlib::PluginInstance& plugin = session->instance();
  plugin.setProgram(2);
  std::vector<float> start;
  for (int32_t i = 0; i < session->descriptor().parameterCount; ++i) {
    start.push_back(plugin.getParameter(i));
  }
  app::DeviceRequest request;
  request.channels = format.channels;
  request.sampleRate = format.sampleRate;
  request.type = app::DeviceSampleType::s16;
  request.blockFrames = c.block;
  std::unique_ptr<app::AudioDevice> device = app::AudioDevice::open(request, &error);
  ASSERT_TRUE(device) << error;
  ASSERT_EQ(device->type(), app::DeviceSampleType::s16);

  app::AudioFormat recordFormat;
  ASSERT_TRUE(app::chooseOutputFormat(format, scratch.path("record.wav"), nullptr, &recordFormat,
                                      &error));
  std::unique_ptr<app::AudioWriter> writer =
      app::AudioWriter::create(scratch.path("record.wav"), recordFormat, reader->frames(),
                               nullptr, &error);
  ASSERT_TRUE(writer) << error;
  std::vector<app::AutomationChange> applied;
  app::PlayerSetup setup;
  setup.instance = &plugin;
  setup.device = device.get();
  setup.input = &samples;
  setup.channels = format.channels;
  setup.blockFrames = c.block;
  setup.onPlayed = [&](const float* s, int64_t frames) {
    std::string reason;
    EXPECT_TRUE(writer->write(s, frames, &reason)) << reason;
  };
  setup.onApplied = [&](const app::AutomationChange& change) { applied.push_back(change); };
  plugin.start(44100.0f, c.block);
  int64_t made = 0;
  {
    app::Player player(setup);
    player.start();
    // The knobs: depth, divider, mix and the mode, new values in bursts with pauses, until
    // the clip has played.
    std::mt19937 random(7);
    while (player.playing()) {
      const int burst = static_cast<int>(random() % 5);
      for (int i = 0; i < burst; ++i) {
        player.change(static_cast<int32_t>(random() % 4), static_cast<float>(random() % 1001) / 1000.0f);
        ++made;
      }
      std::this_thread::sleep_for(std::chrono::microseconds(200 + random() % 800));
    }
    player.finish();
    EXPECT_EQ(player.changesQueued(), made);
    EXPECT_EQ(player.changesApplied(), made);
    EXPECT_EQ(player.changesHandedOn(), made);
    EXPECT_FALSE(player.deviceFailed());
    EXPECT_EQ(player.position(), reader->frames());
  }
  ASSERT_TRUE(writer->finish(&error)) << error;
  device.reset();  // closes the device's file
  // Changes made after the last block was played are counted but never reached audio.
  EXPECT_EQ(static_cast<int64_t>(applied.size()), made);
  EXPECT_GT(made, 5) << "the changing thread hardly ran";
  for (size_t i = 1; i < applied.size(); ++i) {
    ASSERT_LE(applied[i - 1].frame, applied[i].frame);
    // On a block's first frame, or after the last block (where they change nothing).
    ASSERT_TRUE(applied[i].frame % c.block == 0 || applied[i].frame == reader->frames())
        << "a change landed inside a block, at " << applied[i].frame;
  }

  apptest::writeFile(scratch.path("automation.txt"),
                     automationText(plugin, start, applied, reader->frames()));
  const apptest::RunResult run = runHost({"process", apptest::kProductPlugin, input,
                                          scratch.path("render.wav"), "--automation",
                                          scratch.path("automation.txt")});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(readFile(scratch.path("render.wav")) == readFile(scratch.path("record.wav")))
      << "process --automation differs from the recording";
  const std::string recorded = wavData(scratch.path("record.wav"));
  const std::string sent = readFile(deviceFile);
  ASSERT_EQ(recorded.size(), static_cast<size_t>(reader->frames() * format.channels * 2));
  ASSERT_GE(sent.size(), recorded.size());
  EXPECT_TRUE(sent.compare(0, recorded.size(), recorded) == 0)
      << "the device got other samples than the recording holds";
}

INSTANTIATE_TEST_SUITE_P(Blocks, PlayerRecordingTest,
                         ::testing::Values(PlayCase{"stereo_block_64", 64, false},
                                           PlayCase{"stereo_block_1000", 1000, false},
                                           PlayCase{"mono_block_256", 256, true}),
                         [](const ::testing::TestParamInfo<PlayCase>& param) {
                           return std::string(param.param.name);
                         });

// The command itself: what it recorded is what `process --automation` makes of what it
// wrote, and what the device got; the automation starts with the settings given.
TEST(PlayerCommandTest, RecordAndAutomationOfAPlayRenderTheSame) {
  Scratch scratch;
  const std::string deviceFile = useTapDevice(scratch);
  const apptest::RunResult play =
      runHost({"editor", apptest::kProductPlugin, "--play", apptest::kDemoClip, "--record",
               scratch.path("record.wav"), "--automation", scratch.path("automation.txt"),
               "--block", "100", "--bits", "6", "--mode", "III"});
  ASSERT_EQ(play.status, 0) << play.err;
  EXPECT_NE(play.out.find("--mode III --bits 6 "), std::string::npos) << play.out;
  const std::string automation = readFile(scratch.path("automation.txt"));
  EXPECT_NE(automation.find("\n0 Mode 0.666666687\n0 Bit Depth 0.25\n"), std::string::npos)
      << automation;
  EXPECT_NE(automation.find("\nend 176400\n"), std::string::npos) << automation;
  const apptest::RunResult render =
      runHost({"process", apptest::kProductPlugin, apptest::kDemoClip, scratch.path("render.wav"),
               "--automation", scratch.path("automation.txt")});
  ASSERT_EQ(render.status, 0) << render.err;
  EXPECT_TRUE(readFile(scratch.path("render.wav")) == readFile(scratch.path("record.wav")));
  const std::string recorded = wavData(scratch.path("record.wav"));
  ASSERT_EQ(recorded.size(), 176400u * 4u);
  EXPECT_EQ(readFile(deviceFile).compare(0, recorded.size(), recorded), 0);
  // Only complete files are left behind.
  for (const std::string& name : scratch.entries()) {
    EXPECT_EQ(name.find(".partial"), std::string::npos) << name;
  }
}

struct BadPlay {
  const char* name;
  std::vector<std::string> args;  // after "editor PLUGIN"
  const char* message;            // in the error line
  bool native;                    // the test devices exist only natively
};

void PrintTo(const BadPlay& c, std::ostream* os) { *os << c.name; }

class PlayerErrorTest : public ::testing::TestWithParam<BadPlay> {};

TEST_P(PlayerErrorTest, FailsWithAClearMessageAndWritesNothing) {
  const BadPlay& c = GetParam();
#if defined(_WIN32)
  if (c.native) GTEST_SKIP() << "uses the test devices of the native ALSA configuration";
#endif
  Scratch scratch;
  useTapDevice(scratch);
  apptest::writeFile(scratch.path("text.wav"), "this is not audio\n");
  std::vector<std::string> args = {"editor", apptest::kProductPlugin};
  for (const std::string& a : c.args) {
    args.push_back(a.rfind("@", 0) == 0 ? scratch.path(a.substr(1)) : a);
  }
  args.push_back("--record");
  args.push_back(scratch.path("record.wav"));
  const apptest::RunResult run = runHost(args);
  EXPECT_NE(run.status, 0);
  EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
  EXPECT_FALSE(apptest::fileExists(scratch.path("record.wav")));
  for (const std::string& name : scratch.entries()) {
    EXPECT_EQ(name.find(".partial"), std::string::npos) << name;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlayerErrorTest,
    ::testing::Values(
        BadPlay{"missing_input", {"--play", "@nothing.wav"}, "nothing.wav", false},
        BadPlay{"unreadable_input", {"--play", "@text.wav"}, "text.wav", false},
        BadPlay{"no_such_device",
                {"--play", apptest::kDemoClip, "--device", "no-such-card"},
                "--device NAME; --list-devices lists them",
                true},
        BadPlay{"rate_the_device_cannot_take",
                {"--play", apptest::kDemoClip, "--device", "fixed"},
                "cannot play 44100 Hz (it takes 48000 Hz)",
                true},
        BadPlay{"block_out_of_range", {"--play", apptest::kDemoClip, "--block", "0"}, "--block", false},
        BadPlay{"loop_without_play", {"--loop"}, "go with --play", false}),
    [](const ::testing::TestParamInfo<BadPlay>& param) { return std::string(param.param.name); });

#if !defined(_WIN32)
// A device that goes away mid-play: a message naming the moment, exit status 1, and the
// recording up to there as a whole file that the automation replays.
TEST(PlayerCommandTest, DeviceThatGoesAwayKeepsTheRecordingWhole) {
  Scratch scratch;
  useTapDevice(scratch);
  const apptest::RunResult run =
      runHost({"editor", apptest::kProductPlugin, "--play", apptest::kDemoClip, "--device",
               "dying", "--record", scratch.path("record.wav"), "--automation",
               scratch.path("automation.txt"), "--block", "512"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("the sound device went away"), std::string::npos) << run.err;
  const Wav record = readWav(scratch.path("record.wav"));
  EXPECT_GE(record.frames(), 50000 - 1024);
  EXPECT_LT(record.frames(), 176400);
  const std::string automation = readFile(scratch.path("automation.txt"));
  EXPECT_NE(automation.find("\nend " + std::to_string(record.frames()) + "\n"), std::string::npos)
      << automation;
  const apptest::RunResult render =
      runHost({"process", apptest::kProductPlugin, apptest::kDemoClip, scratch.path("render.wav"),
               "--automation", scratch.path("automation.txt")});
  ASSERT_EQ(render.status, 0) << render.err;
  EXPECT_TRUE(readFile(scratch.path("render.wav")) == readFile(scratch.path("record.wav")));
}
#endif

// ---- process --automation -------------------------------------------------------------

// Changes inside blocks land on their frames: the render equals processing the stretches
// between them directly, whatever the block size.
TEST(AutomationRenderTest, ChangesLandOnTheirFramesWhateverTheBlock) {
  Scratch scratch;
  const Wav clip = readWav(apptest::kDemoClip);
  struct Change {
    int64_t frame;
    int32_t parameter;
    float value;
  };
  // A ramp of the depth over a few hundred frames, a mode switch inside a block, and a
  // hold length changed twice at the same frame (the later line wins).
  std::vector<Change> changes;
  for (int i = 0; i <= 40; ++i) changes.push_back({1000 + 7 * i, 1, 0.2f + 0.01f * i});
  changes.push_back({3333, 0, 1.0f});
  changes.push_back({5000, 2, 0.5f});
  changes.push_back({5000, 2, 0.125f});
  std::string text = "# a hand-written ramp\n\n0 Mix Level 0.75   # comment\n";
  for (const Change& c : changes) {
    const char* names[] = {"Mode", "bit-depth", "2"};
    char value[32];
    snprintf(value, sizeof value, "%.9g", static_cast<double>(c.value));
    text += std::to_string(c.frame) + "\t" + names[c.parameter] + "  " + value + "\n";
  }
  apptest::writeFile(scratch.path("ramp.txt"), text);

  // The reference: stretches between change frames, straight through the host library.
  hostlib::PluginLibrary library;
  hostlib::Host host;
  std::string error;
  ASSERT_TRUE(library.load(apptest::kProductPlugin, &error)) << error;
  std::unique_ptr<hostlib::PluginInstance> instance = hostlib::PluginInstance::create(library, host);
  ASSERT_TRUE(instance);
  instance->setParameter(3, 0.75f);
  instance->start(44100.0f, 8192);
  const int64_t frames = clip.frames();
  std::vector<float> expected(clip.samples.size());
  std::vector<float> inL(8192), inR(8192), outL(8192), outR(8192);
  size_t next = 0;
  for (int64_t at = 0; at < frames;) {
    while (next < changes.size() && changes[next].frame <= at) {
      instance->setParameter(changes[next].parameter, changes[next].value);
      ++next;
    }
    int64_t n = std::min<int64_t>(8192, frames - at);
    if (next < changes.size()) n = std::min<int64_t>(n, changes[next].frame - at);
    for (int64_t i = 0; i < n; ++i) {
      inL[size_t(i)] = clip.samples[size_t(2 * (at + i))];
      inR[size_t(i)] = clip.samples[size_t(2 * (at + i) + 1)];
    }
    float* in[2] = {inL.data(), inR.data()};
    float* out[2] = {outL.data(), outR.data()};
    instance->processReplace(in, out, static_cast<int32_t>(n));
    for (int64_t i = 0; i < n; ++i) {
      expected[size_t(2 * (at + i))] = outL[size_t(i)];
      expected[size_t(2 * (at + i) + 1)] = outR[size_t(i)];
    }
    at += n;
  }
  for (const char* block : {"512", "7", "4096"}) {
    const std::string out = scratch.path(std::string("out-") + block + ".wav");
    const apptest::RunResult run =
        runHost({"process", apptest::kProductPlugin, apptest::kDemoClip, out, "--encoding",
                 "float", "--block", block, "--automation", scratch.path("ramp.txt")});
    ASSERT_EQ(run.status, 0) << run.err;
    const Wav rendered = readWav(out);
    ASSERT_EQ(rendered.samples.size(), expected.size());
    size_t differing = 0;
    for (size_t i = 0; i < expected.size(); ++i) differing += rendered.samples[i] != expected[i];
    EXPECT_EQ(differing, 0u) << "block " << block;
  }
}

// `loop` and `end`: the input repeats and the render stops exactly at the end frame.
TEST(AutomationRenderTest, LoopRepeatsTheInputUntilTheEnd) {
  Scratch scratch;
  const std::vector<int32_t> noise = apptest::noise16(2 * 3000, 11);
  apptest::writePcmWav(scratch.path("short.wav"), 2, 44100, 16, noise);
  apptest::writeFile(scratch.path("loop.txt"), "0 Bit Depth 0.25\n4500 Mode 1\nloop\nend 7777\n");
  const apptest::RunResult run =
      runHost({"process", apptest::kProductPlugin, scratch.path("short.wav"),
               scratch.path("out.wav"), "--encoding", "float", "--automation",
               scratch.path("loop.txt")});
  ASSERT_EQ(run.status, 0) << run.err;
  const Wav out = readWav(scratch.path("out.wav"));
  std::vector<float> looped;
  const Wav in = readWav(scratch.path("short.wav"));
  while (looped.size() < 2u * 7777u) looped.insert(looped.end(), in.samples.begin(), in.samples.end());
  looped.resize(2u * 7777u);
  // Reference in two calls around the mode change at 4500.
  const std::vector<float> first(looped.begin(), looped.begin() + 2 * 4500);
  const std::vector<float> expected = apptest::processDirect(
      apptest::kProductPlugin, looped, 2, 4500, false,
      [](hostlib::PluginInstance& p) { p.setParameter(1, 0.25f); });
  ASSERT_EQ(out.frames(), 7777);
  // The first 4500 frames match a render with no mode change ...
  for (size_t i = 0; i < first.size(); ++i) ASSERT_EQ(out.samples[i], expected[i]) << i;
  // ... and after it the mode changed the sound.
  size_t differing = 0;
  for (size_t i = first.size(); i < expected.size(); ++i) differing += out.samples[i] != expected[i];
  EXPECT_GT(differing, 0u);
}

struct BadAutomation {
  const char* name;
  const char* text;
  const char* message;  // after "FILE:"
};

void PrintTo(const BadAutomation& c, std::ostream* os) { *os << c.name; }

class AutomationErrorTest : public ::testing::TestWithParam<BadAutomation> {};

TEST_P(AutomationErrorTest, NamesTheLineAndWritesNothing) {
  const BadAutomation& c = GetParam();
  Scratch scratch;
  apptest::writeFile(scratch.path("a.txt"), c.text);
  const apptest::RunResult run =
      runHost({"process", apptest::kProductPlugin, apptest::kDemoClip, scratch.path("out.wav"),
               "--automation", scratch.path("a.txt")});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find(std::string("a.txt:") + c.message), std::string::npos) << run.err;
  EXPECT_FALSE(apptest::fileExists(scratch.path("out.wav")));
  EXPECT_EQ(scratch.entries(), std::vector<std::string>{"a.txt"});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AutomationErrorTest,
    ::testing::Values(
        BadAutomation{"unknown_parameter", "0 Mode 0\n\n10 Bits 0.5\n", "3: no parameter \"Bits\""},
        BadAutomation{"value_above_one", "# c\n5 Mix Level 1.5\n", "2: \"1.5\" is no normalised"},
        BadAutomation{"value_nan", "5 Mix Level nan\n", "1: \"nan\" is no normalised"},
        BadAutomation{"negative_frame", "-5 Mode 0\n", "1: expected FRAME"},
        BadAutomation{"frame_with_fraction", "0 Mode 0\n1.5 Mode 1\n", "2: expected FRAME"},
        BadAutomation{"frames_backwards", "100 Mode 0\n99 Mode 1\n", "2: frame 99 comes before"},
        BadAutomation{"missing_value", "100 Mode\n", "1: expected FRAME PARAMETER VALUE, found 2"},
        BadAutomation{"parameter_number_out_of_range", "0 5 0.5\n", "1: no parameter \"5\""},
        BadAutomation{"loop_without_end", "loop\n0 Mode 0\n", " 'loop' needs an 'end'"},
        BadAutomation{"end_zero", "end 0\n", "1: 'end' takes"}),
    [](const ::testing::TestParamInfo<BadAutomation>& param) {
      return std::string(param.param.name);
    });

}  // namespace
