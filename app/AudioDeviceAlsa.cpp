// The player's output through ALSA: the "default" device or --device's name, opened
// non-blocking so that a device that stops taking samples is noticed instead of waited on
// for ever.
#include <alsa/asoundlib.h>
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>

#include "app/AudioDevice.h"

namespace app {

namespace {

// Device buffer: about this many seconds, and at least four blocks.
constexpr double kBufferSeconds = 0.04;
// A device that takes nothing for this long is gone.
constexpr int kStallMilliseconds = 2000;
constexpr int kWaitMilliseconds = 100;

snd_pcm_format_t alsaFormat(DeviceSampleType type) {
  switch (type) {
    case DeviceSampleType::s16: return SND_PCM_FORMAT_S16_LE;
    case DeviceSampleType::s24: return SND_PCM_FORMAT_S24_3LE;
    case DeviceSampleType::s32: return SND_PCM_FORMAT_S32_LE;
    case DeviceSampleType::float32: return SND_PCM_FORMAT_FLOAT_LE;
  }
  return SND_PCM_FORMAT_S16_LE;
}

std::string noDevice(const std::string& name, int code) {
  return "cannot open the sound device \"" + name + "\" (" + snd_strerror(code) +
         "): choose another with --device NAME; --list-devices lists them";
}

class AlsaDevice : public AudioDevice {
 public:
  AlsaDevice(snd_pcm_t* pcm, DeviceSampleType type, int32_t channels, int32_t buffer)
      : pcm_(pcm), type_(type), frameBytes_(sampleBytes(type) * channels), buffer_(buffer) {}
  ~AlsaDevice() override {
    snd_pcm_drop(pcm_);
    snd_pcm_close(pcm_);
  }

  DeviceSampleType type() const override { return type_; }
  int32_t bufferFrames() const override { return buffer_; }

  bool write(const void* samples, int32_t frames) override {
    const char* at = static_cast<const char*>(samples);
    int waited = 0;
    while (frames > 0) {
      const snd_pcm_sframes_t done = snd_pcm_writei(pcm_, at, static_cast<snd_pcm_uframes_t>(frames));
      if (done > 0) {
        at += done * frameBytes_;
        frames -= static_cast<int32_t>(done);
        waited = 0;
        continue;
      }
      if (done == -EAGAIN || done == 0) {
        // Full: wait for room; a device that takes nothing for long is gone.
        const int ready = snd_pcm_wait(pcm_, kWaitMilliseconds);
        if (ready < 0 && recover(ready)) continue;
        if (ready < 0) return fail(ready);
        if (ready == 0) {
          waited += kWaitMilliseconds;
          if (waited >= kStallMilliseconds) {
            snprintf(failure_, sizeof failure_, "the sound device took no samples for %d s",
                     kStallMilliseconds / 1000);
            return false;
          }
        }
        continue;
      }
      if (!recover(static_cast<int>(done))) return fail(static_cast<int>(done));
    }
    return true;
  }

  int64_t delayFrames() override {
    snd_pcm_sframes_t delay = 0;
    if (snd_pcm_delay(pcm_, &delay) < 0) return -1;
    return delay < 0 ? 0 : delay;
  }

  void drain() override {
    // Blocking for the drain, which ALSA bounds by the buffer's length.
    snd_pcm_nonblock(pcm_, 0);
    snd_pcm_drain(pcm_);
  }

 private:
  // Ran dry (a dropout) or suspended: start again. False for anything else.
  bool recover(int code) {
    if (code == -EPIPE) {
      dropouts_.fetch_add(1, std::memory_order_relaxed);
      return snd_pcm_prepare(pcm_) == 0;
    }
    if (code == -ESTRPIPE) {
      if (snd_pcm_resume(pcm_) == 0) return true;
      return snd_pcm_prepare(pcm_) == 0;
    }
    return false;
  }

  bool fail(int code) {
    snprintf(failure_, sizeof failure_, "the sound device went away (%s)", snd_strerror(code));
    return false;
  }

  snd_pcm_t* pcm_;
  DeviceSampleType type_;
  int32_t frameBytes_;
  int32_t buffer_;
};

}  // namespace

std::unique_ptr<AudioDevice> AudioDevice::open(const DeviceRequest& request, std::string* error) {
  // The player uses each device from one thread at a time: ALSA's own locking is not needed,
  // and left on it would take a lock on the audio thread at every write.
  setenv("LIBASOUND_THREAD_SAFE", "0", 0);
  const std::string name = request.name.empty() ? "default" : request.name;
  snd_pcm_t* pcm = nullptr;
  int code = snd_pcm_open(&pcm, name.c_str(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
  if (code < 0) {
    *error = noDevice(name, code);
    return nullptr;
  }
  snd_pcm_hw_params_t* hw = nullptr;
  snd_pcm_hw_params_alloca(&hw);
  snd_pcm_hw_params_any(pcm, hw);
  auto give = [&](const std::string& reason) {
    snd_pcm_close(pcm);
    *error = "the sound device \"" + name + "\" " + reason;
    return nullptr;
  };
  if (snd_pcm_hw_params_set_access(pcm, hw, SND_PCM_ACCESS_RW_INTERLEAVED) < 0) {
    return give("cannot take interleaved samples");
  }
  // The file's own sample type first, so that the device gets the very samples a recording
  // holds; then the others, finest first.
  const DeviceSampleType order[] = {request.type, DeviceSampleType::float32, DeviceSampleType::s32,
                                    DeviceSampleType::s24, DeviceSampleType::s16};
  bool typed = false;
  DeviceSampleType type = request.type;
  for (DeviceSampleType t : order) {
    if (snd_pcm_hw_params_test_format(pcm, hw, alsaFormat(t)) == 0 &&
        snd_pcm_hw_params_set_format(pcm, hw, alsaFormat(t)) == 0) {
      type = t;
      typed = true;
      break;
    }
  }
  if (!typed) return give("takes none of 16-, 24-, 32-bit or float samples");
  if (snd_pcm_hw_params_set_channels(pcm, hw, static_cast<unsigned>(request.channels)) < 0) {
    return give("cannot play " + std::to_string(request.channels) + " channel(s)");
  }
  // The rate exactly: a device that would play it at another rate is refused (ALSA's plug
  // devices, the default among them, convert and accept any).
  unsigned rate = static_cast<unsigned>(request.sampleRate);
  if (snd_pcm_hw_params_set_rate(pcm, hw, rate, 0) < 0) {
    unsigned low = 0, high = 0;
    int dir = 0;
    snd_pcm_hw_params_get_rate_min(hw, &low, &dir);
    snd_pcm_hw_params_get_rate_max(hw, &high, &dir);
    return give("cannot play " + std::to_string(request.sampleRate) + " Hz (it takes " +
                std::to_string(low) + (low == high ? "" : ".." + std::to_string(high)) +
                " Hz) and nothing on the way converts it: try --device with a device that "
                "converts, such as \"default\" or \"plughw:...\"");
  }
  snd_pcm_uframes_t period = static_cast<snd_pcm_uframes_t>(request.blockFrames);
  int dir = 0;
  snd_pcm_hw_params_set_period_size_near(pcm, hw, &period, &dir);
  snd_pcm_uframes_t buffer = static_cast<snd_pcm_uframes_t>(request.sampleRate * kBufferSeconds);
  if (buffer < period * 4) buffer = period * 4;
  snd_pcm_hw_params_set_buffer_size_near(pcm, hw, &buffer);
  code = snd_pcm_hw_params(pcm, hw);
  if (code < 0) return give(std::string("refused the settings (") + snd_strerror(code) + ")");
  snd_pcm_hw_params_get_buffer_size(hw, &buffer);

  snd_pcm_sw_params_t* sw = nullptr;
  snd_pcm_sw_params_alloca(&sw);
  snd_pcm_sw_params_current(pcm, sw);
  // Start once the buffer is full: what is written first plays without a gap.
  snd_pcm_sw_params_set_start_threshold(pcm, sw, buffer);
  snd_pcm_sw_params_set_avail_min(pcm, sw, static_cast<snd_pcm_uframes_t>(request.blockFrames));
  snd_pcm_sw_params(pcm, sw);
  snd_pcm_prepare(pcm);
  return std::unique_ptr<AudioDevice>(
      new AlsaDevice(pcm, type, request.channels, static_cast<int32_t>(buffer)));
}

bool AudioDevice::list(std::vector<std::string>* lines, std::string* error) {
  void** hints = nullptr;
  if (snd_device_name_hint(-1, "pcm", &hints) < 0) {
    *error = "ALSA lists no devices";
    return false;
  }
  for (void** h = hints; *h != nullptr; ++h) {
    char* name = snd_device_name_get_hint(*h, "NAME");
    char* description = snd_device_name_get_hint(*h, "DESC");
    char* direction = snd_device_name_get_hint(*h, "IOID");
    if (name != nullptr && (direction == nullptr || std::string(direction) == "Output")) {
      std::string line = name;
      if (description != nullptr) {
        std::string text = description;
        for (char& c : text) {
          if (c == '\n') c = ' ';
        }
        line += "  (" + text + ")";
      }
      lines->push_back(line);
    }
    free(name);
    free(description);
    free(direction);
  }
  snd_device_name_free_hint(hints);
  return true;
}

}  // namespace app
