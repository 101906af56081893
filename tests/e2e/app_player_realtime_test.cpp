// The player in real time at block 64 (1.45 ms at 44.1 kHz) with a knob turned the whole
// time, on a device that plays at the pace of a card (the test clock device): no dropout,
// every change made reaches the audio thread once and comes back stamped, and the audio
// thread makes no heap call and takes no lock from its first block to its last.
//
// Heap functions and the mutex lock are counted (tests/unit/CallCounting.h) on the player's
// audio thread only. Natively and unsanitised only (a sanitizer owns these functions).
//
// BRAKKEL_PLAYER_SECONDS sets the length (default 20); scripts/player-soak runs it for 10
// minutes.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "app/AudioDevice.h"
#include "app/Player.h"
#include "app/hostlib/AudioFile.h"
#include "app/hostlib/PluginSession.h"
#include "tests/e2e/AppTestSupport.h"
#include "tests/unit/CallCounting.h"

namespace {

// The device's writes go to the test clock device, which plays at the pace of a card.
void useClockDevice(const apptest::Scratch& scratch) {
  const std::string conf = scratch.path("asound.conf");
  apptest::writeFile(conf, "pcm_type.brakkeltest { lib \"" BRAKKEL_ALSA_TEST_PLUGIN
                           "\" }\n"
                           "pcm.!default { type brakkeltest }\n");
  setenv("ALSA_CONFIG_PATH", ("/usr/share/alsa/alsa.conf:" + conf).c_str(), 1);
}

TEST(PlayerRealTimeTest, Block64WithAKnobTurnedThroughout) {
  realMutexLock();  // resolved before anything is counted
  const char* setting = getenv("BRAKKEL_PLAYER_SECONDS");
  const double seconds = setting ? atof(setting) : 20.0;
  apptest::Scratch scratch;
  useClockDevice(scratch);
  std::string error;
  std::unique_ptr<app::AudioReader> reader = app::AudioReader::open(apptest::kDemoClip, &error);
  ASSERT_TRUE(reader) << error;
  std::vector<float> samples(static_cast<size_t>(reader->frames() * 2));
  ASSERT_EQ(reader->read(samples.data(), reader->frames(), &error), reader->frames());
  std::unique_ptr<app::PluginSession> session =
      app::PluginSession::open(apptest::kProductPlugin, &error);
  ASSERT_TRUE(session) << error;
  app::DeviceRequest request;
  request.blockFrames = 64;
  std::unique_ptr<app::AudioDevice> device = app::AudioDevice::open(request, &error);
  ASSERT_TRUE(device) << error;

  int64_t handedOn = 0;
  int64_t recordedFrames = 0;
  app::PlayerSetup setup;
  setup.instance = &session->instance();
  setup.device = device.get();
  setup.input = &samples;
  setup.channels = 2;
  setup.blockFrames = 64;
  setup.loop = true;
  setup.onApplied = [&](const app::AutomationChange&) { ++handedOn; };
  setup.onPlayed = [&](const float*, int64_t frames) { recordedFrames += frames; };
  setup.onAudioThread = [](bool starting) { tCountThisThread = starting; };
  session->instance().start(44100.0f, 64);
  app::Player player(setup);
  gHeapCalls.store(0);
  gLockCalls.store(0);
  gCountMarkedThreadsOnly.store(true);
  gCounting.store(true);
  player.start();

  // A drag: the depth knob sweeps up and down, a new value every millisecond or so, as
  // pointer moves arrive.
  int64_t made = 0;
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  float value = 0.0f, step = 0.003f;
  while (std::chrono::steady_clock::now() < end && player.playing()) {
    value += step;
    if (value > 1.0f || value < 0.0f) {
      step = -step;
      value += 2 * step;
    }
    player.change(1, value);
    ++made;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  player.requestStop();
  player.finish();
  gCounting.store(false);

  EXPECT_FALSE(player.deviceFailed()) << device->failure();
  EXPECT_EQ(player.dropouts(), 0) << "the device ran dry " << player.dropouts() << " time(s)";
  EXPECT_GE(player.position(), static_cast<int64_t>(seconds * 44100 * 0.9));
  EXPECT_EQ(player.changesQueued(), made);
  EXPECT_EQ(player.changesApplied(), made);
  EXPECT_EQ(handedOn, made);
  EXPECT_EQ(recordedFrames, player.position());
  EXPECT_FALSE(player.recordingOverflowed());
  EXPECT_EQ(gHeapCalls.load(), 0) << "heap calls on the audio thread";
  EXPECT_EQ(gLockCalls.load(), 0) << "locks taken on the audio thread";
  printf("played %.1f s at block 64, %lld changes, %lld dropouts\n",
         static_cast<double>(player.position()) / 44100.0, static_cast<long long>(made),
         static_cast<long long>(player.dropouts()));
}

}  // namespace
