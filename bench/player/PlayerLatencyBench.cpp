// bench-player: how long a change in the panel takes to reach the sound card, for blocks of
// 64, 256 and 1024 frames. A change is made as the editor's window thread makes one; the
// player reports when the block that applied it was handed to the device and how many frames
// the device then held before it. The latency is the wait for that block plus the frames
// ahead of it. Expected: at most one block plus the device's buffer.
//
//   bench-player [DEVICE]   (default: the test clock device, which plays at a card's pace)
#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <thread>
#include <vector>

#include "app/AudioDevice.h"
#include "app/Player.h"
#include "app/hostlib/AudioFile.h"
#include "app/hostlib/PluginSession.h"

namespace {

int64_t nowNanoseconds() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

int main(int argc, char** argv) {
  std::string deviceName;
  if (argc > 1) {
    deviceName = argv[1];
  } else {
    const std::string conf = BRAKKEL_BUILD_DIR "/bench-player-asound.conf";
    FILE* f = fopen(conf.c_str(), "w");
    if (!f) return 1;
    fprintf(f, "pcm_type.brakkeltest { lib \"%s/libasound_module_pcm_brakkeltest.so\" }\n"
               "pcm.benchclock { type brakkeltest }\n", BRAKKEL_BUILD_DIR);
    fclose(f);
    setenv("ALSA_CONFIG_PATH", ("/usr/share/alsa/alsa.conf:" + conf).c_str(), 1);
    deviceName = "benchclock";
  }
  std::string error;
  std::unique_ptr<app::AudioReader> reader =
      app::AudioReader::open(BRAKKEL_BUILD_DIR "/test-data/demo-clip.wav", &error);
  if (!reader) {
    fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  std::vector<float> samples(static_cast<size_t>(reader->frames() * 2));
  reader->read(samples.data(), reader->frames(), &error);
  printf("latency from a change to its first sample at the device (%s), 200 changes each\n",
         deviceName.c_str());
  printf("%6s %8s %10s %10s %10s %10s %12s\n", "block", "buffer", "median ms", "p99 ms",
         "max ms", "bound ms", "over bound");
  for (int32_t block : {64, 256, 1024}) {
    std::unique_ptr<app::PluginSession> session =
        app::PluginSession::open(BRAKKEL_BUILD_DIR "/brakkel.so", &error);
    if (!session) {
      fprintf(stderr, "%s\n", error.c_str());
      return 1;
    }
    app::DeviceRequest request;
    request.name = deviceName;
    request.blockFrames = block;
    std::unique_ptr<app::AudioDevice> device = app::AudioDevice::open(request, &error);
    if (!device) {
      fprintf(stderr, "%s\n", error.c_str());
      return 1;
    }
    app::PlayerSetup setup;
    setup.instance = &session->instance();
    setup.device = device.get();
    setup.input = &samples;
    setup.blockFrames = block;
    setup.loop = true;
    session->instance().start(44100.0f, block);
    app::Player player(setup);
    player.start();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    std::mt19937 random(3);
    std::vector<double> latencies;
    for (int i = 0; i < 200; ++i) {
      std::this_thread::sleep_for(std::chrono::microseconds(2000 + random() % 20000));
      const int64_t before = player.lastChangeProbe().count;
      const int64_t made = nowNanoseconds();
      player.change(1, static_cast<float>(random() % 1000) / 1000.0f);
      app::Player::ChangeProbe probe = player.lastChangeProbe();
      while (probe.count == before) {
        std::this_thread::yield();
        probe = player.lastChangeProbe();
      }
      const double ahead = probe.framesAhead < 0 ? 0.0 : static_cast<double>(probe.framesAhead);
      latencies.push_back(static_cast<double>(probe.writtenNanoseconds - made) * 1e-6 +
                          ahead * 1000.0 / 44100.0);
    }
    player.requestStop();
    player.finish();
    std::sort(latencies.begin(), latencies.end());
    const double bound = static_cast<double>(block + device->bufferFrames()) * 1000.0 / 44100.0;
    const auto over = std::count_if(latencies.begin(), latencies.end(),
                                    [bound](double l) { return l > bound; });
    printf("%6d %8d %10.2f %10.2f %10.2f %10.2f %12ld\n", block, device->bufferFrames(),
           latencies[latencies.size() / 2], latencies[latencies.size() * 99 / 100],
           latencies.back(), bound, static_cast<long>(over));
  }
  return 0;
}
