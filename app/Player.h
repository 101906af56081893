// Plays an input through a plug-in instance to a sound device in real time, taking parameter
// changes from another thread, and hands what it played and the changes it applied to a
// writer thread.
//
// Three threads:
// - the caller's (the editor's window thread): change() stamps each change with the frame
//   at which it takes effect and puts it into a lock-free ring;
// - the audio thread: at each block applies the changes that arrived (setParameter on the
//   instance, which only this thread touches), processes the block, converts it for the
//   device and waits for the device to take it. It allocates nothing, takes no lock and does
//   no file work: the played samples and the applied changes go out through two more rings;
// - the writer thread: drains those rings into the callbacks (the recording and the
//   automation file), so that a slow disk never holds up the sound.
#pragma once

#include <stdint.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "app/AudioDevice.h"
#include "app/Automation.h"
#include "app/Render.h"
#include "app/SpscRing.h"
#include "app/hostlib/HostLibrary.h"

namespace app {

struct PlayerSetup {
  // Started (rate, block, processing on); after start() only the audio thread touches it.
  hostlib::PluginInstance* instance = nullptr;
  AudioDevice* device = nullptr;
  // The whole input, interleaved.
  const std::vector<float>* input = nullptr;
  int32_t channels = 2;
  int32_t blockFrames = 256;
  bool loop = false;
  // Writer thread: every block played, in order (frames x channels floats) ...
  std::function<void(const float* samples, int64_t frames)> onPlayed;
  // ... and every change, with the frame at which it took effect.
  std::function<void(const AutomationChange& change)> onApplied;
  // On the audio thread, before its first block (true) and after its last (false): lets a
  // test tell that thread's calls from the others'.
  std::function<void(bool starting)> onAudioThread;
};

class Player {
 public:
  explicit Player(const PlayerSetup& setup);
  // Stops and joins both threads.
  ~Player();
  Player(const Player&) = delete;
  Player& operator=(const Player&) = delete;

  void start();
  // Asks the audio thread to stop after its current block; returns at once.
  void requestStop() { stop_.store(true, std::memory_order_relaxed); }
  // Waits until the audio thread has stopped (end of the input, requestStop, or the device
  // gone) and the writer thread has handed on everything; then drains the device unless it
  // failed.
  void finish();
  // False once the audio thread has stopped.
  bool playing() const { return playing_.load(std::memory_order_acquire); }

  // Caller's thread: the change takes effect at the next block the audio thread starts.
  // Never lost: when the ring is full it waits for room.
  void change(int32_t parameter, float value);

  // Frames played so far (handed to the device).
  int64_t position() const { return position_.load(std::memory_order_acquire); }
  int64_t dropouts() const { return device_->dropouts(); }
  bool deviceFailed() const { return deviceFailed_.load(std::memory_order_acquire); }
  // Changes taken by change(), applied by the audio thread, handed to onApplied.
  int64_t changesQueued() const { return queued_.load(); }
  int64_t changesApplied() const { return applied_.load(); }
  int64_t changesHandedOn() const { return handedOn_.load(); }
  // The writer thread fell so far behind that played samples found no room: the recording
  // misses some. (The ring holds seconds of sound; this means a stalled disk.)
  bool recordingOverflowed() const { return overflowed_.load(); }

  // The last block that applied changes: when its write to the device returned, and the
  // frames the device then held before that block's first frame (-1: it does not say).
  // `count` grows with each such block. For measuring the latency of a change.
  struct ChangeProbe {
    int64_t count;
    int64_t writtenNanoseconds;  // steady clock
    int64_t framesAhead;
  };
  ChangeProbe lastChangeProbe() const;

 private:
  struct Stamped {
    int64_t frame;
    int32_t parameter;
    float value;
  };
  void runAudio();
  void runWriter();
  void drainWriter();

  PlayerSetup setup_;
  AudioDevice* device_;
  BlockProcessor processor_;
  std::vector<float> block_;
  std::vector<unsigned char> deviceBlock_;
  SpscRing<Stamped> changes_;
  SpscRing<AutomationChange> appliedRing_;
  SpscRing<float> played_;
  std::vector<float> writerBuffer_;

  std::thread audio_, writer_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> playing_{false};
  std::atomic<bool> writerStop_{false};
  std::atomic<bool> deviceFailed_{false};
  std::atomic<bool> overflowed_{false};
  std::atomic<int64_t> position_{0};
  std::atomic<int64_t> queued_{0}, applied_{0}, handedOn_{0};
  std::atomic<int64_t> probeCount_{0}, probeNanoseconds_{0}, probeAhead_{0};
  bool finished_ = false;
};

}  // namespace app
