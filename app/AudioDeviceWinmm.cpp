// The player's output on Windows through the system's waveOut functions: a ring of buffers
// of one block each, refilled as the device hands them back (it signals an event).
#include <windows.h>
#include <mmreg.h>
#include <stdio.h>
#include <string.h>

#include <vector>

#include "app/AudioDevice.h"

namespace app {

namespace {

// Device buffer: about this many seconds, and at least three blocks.
constexpr double kBufferSeconds = 0.05;
// Upper bound on the ring size open computes, which bounds headers_ and memory_ at high rates or
// with tiny blocks.
constexpr int32_t kMaxBuffers = 256;
// A device that hands back no buffer for this long is gone.
constexpr DWORD kStallMilliseconds = 2000;

// Sub-format GUIDs for the extensible header: waveFormat gives kSubtypeFloat to float32 and
// kSubtypePcm to s24 and s32, while s16 uses the plain header and neither.
const GUID kSubtypePcm = {0x00000001, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};
const GUID kSubtypeFloat = {0x00000003, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};

// Builds the header that both open's format query and its real open use. Example: s24 stereo at
// 48000 Hz gives 24 bits, nBlockAlign 6 and nAvgBytesPerSec 288000.
WAVEFORMATEXTENSIBLE waveFormat(DeviceSampleType type, int32_t channels, int32_t rate) {
  WAVEFORMATEXTENSIBLE f{};
  const WORD bits = static_cast<WORD>(sampleBytes(type) * 8);
  f.Format.nChannels = static_cast<WORD>(channels);
  f.Format.nSamplesPerSec = static_cast<DWORD>(rate);
  f.Format.wBitsPerSample = bits;
  f.Format.nBlockAlign = static_cast<WORD>(channels * sampleBytes(type));
  f.Format.nAvgBytesPerSec = f.Format.nSamplesPerSec * f.Format.nBlockAlign;
  if (type == DeviceSampleType::s16) {
    // The plain header every driver knows.
    f.Format.wFormatTag = WAVE_FORMAT_PCM;
    f.Format.cbSize = 0;
    return f;
  }
  f.Format.wFormatTag = WAVE_FORMAT_EXTENSIBLE;
  // In the extensible form cbSize counts the bytes that follow WAVEFORMATEX, so the driver reads
  // the Samples, mask and SubFormat fields.
  f.Format.cbSize = sizeof(WAVEFORMATEXTENSIBLE) - sizeof(WAVEFORMATEX);
  f.Samples.wValidBitsPerSample = bits;
  f.dwChannelMask = channels == 1 ? SPEAKER_FRONT_CENTER : (SPEAKER_FRONT_LEFT | SPEAKER_FRONT_RIGHT);
  f.SubFormat = type == DeviceSampleType::float32 ? kSubtypeFloat : kSubtypePcm;
  return f;
}

// The system's text for code, or "error N" when it has none; the text is copied into the returned
// string, so the local buffer may go.
std::string mmError(MMRESULT code) {
  char text[MAXERRORLENGTH] = {};
  if (waveOutGetErrorTextA(code, text, sizeof text) != MMSYSERR_NOERROR) {
    snprintf(text, sizeof text, "error %u", static_cast<unsigned>(code));
  }
  return text;
}

// A ring of headers_, each pointing at its own block_-frame slice of memory_. A header whose
// WHDR_DONE is set is free to fill. next_ walks the ring in order, written_ counts the frames
// handed over for delayFrames, and started_ records whether playback was released after the pause
// open sets.
class WinmmDevice : public AudioDevice {
 public:
  WinmmDevice(HWAVEOUT out, HANDLE event, DeviceSampleType type, int32_t channels, int32_t block,
              int32_t buffers)
      : out_(out), event_(event), type_(type), frameBytes_(sampleBytes(type) * channels),
        block_(block), headers_(static_cast<size_t>(buffers)),
        memory_(static_cast<size_t>(buffers) * static_cast<size_t>(block) *
                static_cast<size_t>(frameBytes_)) {
    for (size_t i = 0; i < headers_.size(); ++i) {
      WAVEHDR& h = headers_[i];
      // Slice i starts i * block_ * frameBytes_ bytes into memory_, so slices never overlap; a
      // block of 256 stereo s16 frames makes each slice 1024 bytes.
      h.lpData = reinterpret_cast<LPSTR>(memory_.data() + i * static_cast<size_t>(block_ * frameBytes_));
      h.dwBufferLength = static_cast<DWORD>(block_ * frameBytes_);
      // Each header is prepared once for the device's life and unprepared in the destructor.
      waveOutPrepareHeader(out_, &h, sizeof h);
      // Set by hand so that the first pass round the ring finds every slot free without waiting on
      // the event.
      h.dwFlags |= WHDR_DONE;  // free to fill
    }
  }
  ~WinmmDevice() override {
    // Reset first: it hands back every queued buffer, so none is still with the device when it is
    // unprepared; the event is closed only after the device.
    waveOutReset(out_);
    for (WAVEHDR& h : headers_) waveOutUnprepareHeader(out_, &h, sizeof h);
    waveOutClose(out_);
    CloseHandle(event_);
  }

  DeviceSampleType type() const override { return type_; }
  int32_t bufferFrames() const override {
    // One buffer is the block being written, so only the others count: 9 buffers of 256 frames
    // report 2048.
    return static_cast<int32_t>(headers_.size() - 1) * block_;
  }

  // frames must not exceed the block open was given, since the slice holds block_ frames. Only a
  // 100 ms wait that times out adds to waited, so the 2 s limit counts time with no buffer handed
  // back at all.
  bool write(const void* samples, int32_t frames) override {
    WAVEHDR& h = headers_[next_];
    DWORD waited = 0;
    while ((h.dwFlags & WHDR_DONE) == 0) {
      if (WaitForSingleObject(event_, 100) == WAIT_TIMEOUT) {
        waited += 100;
        if (waited >= kStallMilliseconds) {
          snprintf(failure_, sizeof failure_, "the sound device took no samples for %u s",
                   static_cast<unsigned>(kStallMilliseconds / 1000));
          return false;
        }
      }
    }
    // Every buffer back means the device played them all and had nothing left: a dropout.
    if (started_ && allDone()) dropouts_.fetch_add(1, std::memory_order_relaxed);
    memcpy(h.lpData, samples, static_cast<size_t>(frames) * static_cast<size_t>(frameBytes_));
    // The length is what this call wrote, so a short final block plays only its own frames.
    h.dwBufferLength = static_cast<DWORD>(frames * frameBytes_);
    // Cleared before the write; the device sets the flag again once the buffer has played. If the
    // write fails, the flag is restored so the slot counts as free.
    h.dwFlags &= ~static_cast<DWORD>(WHDR_DONE);
    const MMRESULT result = waveOutWrite(out_, &h, sizeof h);
    if (result != MMSYSERR_NOERROR) {
      h.dwFlags |= WHDR_DONE;
      snprintf(failure_, sizeof failure_, "the sound device went away (waveOut error %u)",
               static_cast<unsigned>(result));
      return false;
    }
    written_ += frames;
    // When next_ first wraps to 0, every buffer has been queued while paused, and restarting then
    // starts playback with a full ring.
    next_ = (next_ + 1) % headers_.size();
    // The device holds back until the ring is full once, so the first blocks play unbroken.
    if (!started_ && next_ == 0) {
      started_ = true;
      waveOutRestart(out_);
    }
    return true;
  }

  // Frames handed over minus the device's position in samples. Example: written_ 10240 and
  // position 9728 give 512. The answer is -1 when the device reports another time format, and 0
  // when the position runs ahead.
  int64_t delayFrames() override {
    MMTIME time{};
    time.wType = TIME_SAMPLES;
    if (waveOutGetPosition(out_, &time, sizeof time) != MMSYSERR_NOERROR || time.wType != TIME_SAMPLES) {
      return -1;
    }
    const int64_t delay = written_ - static_cast<int64_t>(time.u.sample);
    return delay < 0 ? 0 : delay;
  }

  // A ring that never filled, as with input shorter than the ring, is released here first. Both
  // signalled and timed-out waits count as 100 ms, so this returns after about 5 s at most.
  void drain() override {
    if (!started_) {
      started_ = true;
      waveOutRestart(out_);
    }
    DWORD waited = 0;
    while (!allDone() && waited < 5000) {
      WaitForSingleObject(event_, 100);
      waited += 100;
    }
  }

  // Called before the first write: the device waits for the ring to fill.
  void pause() { waveOutPause(out_); }

 private:
  // True when the device holds no buffer.
  bool allDone() const {
    for (const WAVEHDR& h : headers_) {
      if ((h.dwFlags & WHDR_DONE) == 0) return false;
    }
    return true;
  }

  HWAVEOUT out_;
  HANDLE event_;
  DeviceSampleType type_;
  int32_t frameBytes_;
  int32_t block_;
  std::vector<WAVEHDR> headers_;
  std::vector<unsigned char> memory_;
  // Index into headers_ of the next slot to fill, always below headers_.size().
  size_t next_ = 0;
  // Running total of frames passed to waveOutWrite; delayFrames subtracts the device position from
  // it.
  int64_t written_ = 0;
  bool started_ = false;
};

// --device takes a device's name as the system lists it, or its number.
bool findDevice(const std::string& name, UINT* id, std::string* error) {
  // Empty name: WAVE_MAPPER lets the system pick the device.
  if (name.empty()) {
    *id = WAVE_MAPPER;
    return true;
  }
  const UINT count = waveOutGetNumDevs();
  for (UINT i = 0; i < count; ++i) {
    WAVEOUTCAPSA caps{};
    if (waveOutGetDevCapsA(i, &caps, sizeof caps) != MMSYSERR_NOERROR) continue;
    // Matches the listed name exactly or the index as decimal text, such as "0"; the lowest
    // matching index wins, and devices whose caps cannot be read are skipped.
    if (name == caps.szPname || name == std::to_string(i)) {
      *id = i;
      return true;
    }
  }
  *error = "no sound device \"" + name + "\": --list-devices lists them";
  return false;
}

}  // namespace

// Asks waveOutOpen with WAVE_FORMAT_QUERY for each sample type in order, and the first accepted
// wins; then it opens for real with an event that the device signals as it hands buffers back.
std::unique_ptr<AudioDevice> AudioDevice::open(const DeviceRequest& request, std::string* error) {
  const std::string shown = request.name.empty() ? "the default sound device" : "\"" + request.name + "\"";
  if (waveOutGetNumDevs() == 0) {
    *error = "there is no sound device: choose one with --device NAME; --list-devices lists them";
    return nullptr;
  }
  UINT id = WAVE_MAPPER;
  if (!findDevice(request.name, &id, error)) return nullptr;
  // The file's own sample type first, then the others, finest first.
  const DeviceSampleType order[] = {request.type, DeviceSampleType::float32, DeviceSampleType::s32,
                                    DeviceSampleType::s24, DeviceSampleType::s16};
  MMRESULT result = MMSYSERR_ERROR;
  DeviceSampleType type = request.type;
  for (DeviceSampleType t : order) {
    WAVEFORMATEXTENSIBLE format = waveFormat(t, request.channels, request.sampleRate);
    result = waveOutOpen(nullptr, id, &format.Format, 0, 0, WAVE_FORMAT_QUERY);
    if (result == MMSYSERR_NOERROR) {
      type = t;
      break;
    }
  }
  // After the loop, result is the last type tried (s16), so a format refusal there means no sample
  // type was accepted at this rate and channel count.
  if (result == WAVERR_BADFORMAT) {
    *error = shown + " cannot play " + std::to_string(request.channels) + " channel(s) at " +
             std::to_string(request.sampleRate) +
             " Hz and nothing on the way converts it: choose another with --device NAME";
    return nullptr;
  }
  if (result != MMSYSERR_NOERROR) {
    *error = "cannot open " + shown + " (" + mmError(result) +
             "): choose another with --device NAME; --list-devices lists them";
    return nullptr;
  }
  // Auto-reset, initially unset: each signal wakes one wait in write or drain.
  HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  WAVEFORMATEXTENSIBLE format = waveFormat(type, request.channels, request.sampleRate);
  HWAVEOUT out = nullptr;
  result = waveOutOpen(&out, id, &format.Format, reinterpret_cast<DWORD_PTR>(event), 0, CALLBACK_EVENT);
  if (result != MMSYSERR_NOERROR) {
    CloseHandle(event);
    *error = "cannot open " + shown + " (" + mmError(result) +
             "): choose another with --device NAME; --list-devices lists them";
    return nullptr;
  }
  // Example: 0.05 * 44100 / 256 = 8.6, truncated to 8, plus 1 gives 9 buffers; the result is then
  // held between 3 and kMaxBuffers.
  int32_t buffers = static_cast<int32_t>(kBufferSeconds * request.sampleRate / request.blockFrames) + 1;
  if (buffers < 3) buffers = 3;
  if (buffers > kMaxBuffers) buffers = kMaxBuffers;
  auto* device = new WinmmDevice(out, event, type, request.channels, request.blockFrames, buffers);
  // Paused before the first write, so queued blocks wait until write restarts the device once the
  // ring is full.
  device->pause();
  return std::unique_ptr<AudioDevice>(device);
}

// Lists names in index order, the same names findDevice matches; devices whose caps cannot be read
// are left out, and it never fails, so error is left alone.
bool AudioDevice::list(std::vector<std::string>* lines, std::string* error) {
  const UINT count = waveOutGetNumDevs();
  for (UINT i = 0; i < count; ++i) {
    WAVEOUTCAPSA caps{};
    if (waveOutGetDevCapsA(i, &caps, sizeof caps) != MMSYSERR_NOERROR) continue;
    lines->push_back(caps.szPname);
  }
  (void)error;
  return true;
}

}  // namespace app
