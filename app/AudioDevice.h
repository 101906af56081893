// The sound card the player writes to: ALSA on Linux (app/AudioDeviceAlsa.cpp), the
// system's waveOut functions on Windows (app/AudioDeviceWinmm.cpp).
//
// Opening and closing happen on the thread that starts the player; write() and delayFrames()
// are called by the audio thread only, and neither allocates. write() waits for the device
// to take the samples: that wait is what paces the audio thread.
#pragma once

#include <stdint.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace app {

// How samples are laid out for the device, little-endian and interleaved.
enum class DeviceSampleType { s16, s24, s32, float32 };

inline int32_t sampleBytes(DeviceSampleType type) {
  return type == DeviceSampleType::s16 ? 2 : type == DeviceSampleType::s24 ? 3 : 4;
}

// "16-bit", "24-bit", "32-bit", "32-bit float".
const char* sampleTypeText(DeviceSampleType type);

// Floats to the device's samples, as the audio file writers convert them (so a 16-bit
// device gets the integers a 16-bit file holds).
void convertSamples(const float* in, size_t count, DeviceSampleType type, void* out);

struct DeviceRequest {
  std::string name;  // empty: the system's default output
  int32_t channels = 2;
  int32_t sampleRate = 44100;
  DeviceSampleType type = DeviceSampleType::s16;  // tried first; others if refused
  int32_t blockFrames = 256;                      // frames per write
};

class AudioDevice {
 public:
  // Null with a one-line reason: no such device, no sound card at all (naming --device and
  // --list-devices), or a rate it cannot play where nothing on the way converts it.
  static std::unique_ptr<AudioDevice> open(const DeviceRequest& request, std::string* error);
  // The output devices --device takes, with a description each. False with a reason.
  static bool list(std::vector<std::string>* lines, std::string* error);

  virtual ~AudioDevice() = default;

  virtual DeviceSampleType type() const = 0;
  // The device's buffer in frames: what it holds beyond the block being written.
  virtual int32_t bufferFrames() const = 0;

  // Audio thread: writes `frames` frames of type() and waits until the device has taken
  // them. A device that ran dry meanwhile counts a dropout and plays on. False when the
  // device is gone (unplugged, stopped taking samples); failure() then says why.
  virtual bool write(const void* samples, int32_t frames) = 0;
  // Audio thread: frames written but not yet heard, or -1 when the device does not say.
  virtual int64_t delayFrames() = 0;
  // After the last write: waits (a few seconds at most) until everything was heard.
  virtual void drain() = 0;

  int64_t dropouts() const { return dropouts_.load(std::memory_order_relaxed); }
  // Read after the audio thread has stopped.
  std::string failure() const { return failure_; }

 protected:
  std::atomic<int64_t> dropouts_{0};
  // Set by the audio thread before write answers false; a fixed buffer, so that the audio
  // thread does not allocate even then.
  char failure_[256] = {};
};

}  // namespace app
