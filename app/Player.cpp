/*
 * Runs Player's three-thread pipeline. change() stamps a parameter change and pushes it into
 * changes_. At each block start runAudio pops and applies those changes, then processes the block,
 * converts it and writes it to the device, and pushes both the applied changes and the processed
 * samples into appliedRing_ and played_. runWriter drains those two rings into onApplied and
 * onPlayed every 10 ms. finish joins the audio thread before it sets writerStop_, so the writer's
 * last drain sees everything the audio thread pushed.
 */
#include "app/Player.h"

#include <string.h>

#include <algorithm>
#include <chrono>

#if defined(_WIN32)
#include <windows.h>
#else
#include <pthread.h>
#include <sched.h>
#endif

namespace app {

namespace {

// Room for changes in flight: a drag makes one per pointer move, far fewer than this per
// block.
constexpr size_t kChangeRing = 8192;
// Seconds of played sound the writer thread may lag behind.
constexpr size_t kPlayedRingFloats = size_t(1) << 21;
constexpr std::chrono::milliseconds kWriterPause{10};

// Best effort: a real-time priority where the system grants it.
void raisePriority() {
#if defined(_WIN32)
  SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL);
#else
  sched_param param{};
  // Ten steps above the lowest FIFO priority. A refusal (for example, lacking privilege) is
  // ignored and the thread keeps its normal priority.
  param.sched_priority = sched_get_priority_min(SCHED_FIFO) + 10;
  pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);
#endif
}

}  // namespace

// played_ gets its large size only when a recording callback exists. appliedRing_ is twice the
// change ring, and writerBuffer_ takes up to 16 blocks per pop.
Player::Player(const PlayerSetup& setup)
    : setup_(setup),
      device_(setup.device),
      processor_(*setup.instance, setup.channels, setup.blockFrames, false),
      block_(static_cast<size_t>(setup.blockFrames) * static_cast<size_t>(setup.channels)),
      deviceBlock_(block_.size() * static_cast<size_t>(sampleBytes(setup.device->type()))),
      changes_(kChangeRing),
      appliedRing_(kChangeRing * 2),
      played_(setup.onPlayed ? kPlayedRingFloats : 1),
      writerBuffer_(static_cast<size_t>(setup.blockFrames) * static_cast<size_t>(setup.channels) *
                    16) {}

Player::~Player() {
  requestStop();
  finish();
}

void Player::start() {
  playing_.store(true, std::memory_order_release);
  audio_ = std::thread([this] { runAudio(); });
  writer_ = std::thread([this] { runWriter(); });
}

void Player::finish() {
  // Guards against a second run, since the destructor calls finish again after an explicit finish.
  // The flag is a plain bool, so finish belongs to one thread.
  if (finished_) return;
  finished_ = true;
  if (audio_.joinable()) audio_.join();
  writerStop_.store(true);
  if (writer_.joinable()) writer_.join();
  // A device that failed a write is not drained.
  if (!deviceFailed()) device_->drain();
}

void Player::change(int32_t parameter, float value) {
  const Stamped stamped{position(), parameter, value};
  // Waits by yielding while the ring is full. If the audio thread has stopped, the change is
  // dropped and never counted in queued_.
  while (!changes_.push(stamped)) {
    // Full only when the audio thread stalls; once it has stopped nothing will take it.
    if (!playing()) return;
    std::this_thread::yield();
  }
  queued_.fetch_add(1);
}

void Player::runAudio() {
  raisePriority();
  if (setup_.onAudioThread) setup_.onAudioThread(true);
  const std::vector<float>& input = *setup_.input;
  const size_t channels = static_cast<size_t>(setup_.channels);
  // Integer division ignores a trailing partial frame.
  const int64_t total = static_cast<int64_t>(input.size() / channels);
  const int32_t blockFrames = setup_.blockFrames;
  const DeviceSampleType type = device_->type();
  const bool recording = static_cast<bool>(setup_.onPlayed);
  int64_t cursor = 0;  // in the input
  int64_t done = 0;    // frames played
  while (!stop_.load(std::memory_order_relaxed)) {
    // Changes that arrived take effect at this block's first frame. One is taken only when
    // its report has room, so none is lost even if the writer lags.
    Stamped stamped;
    bool changed = false;
    // Room in appliedRing_ is checked before popping, so a change without room for its report
    // stays in changes_ for a later block. The reported frame is done, the block's first frame.
    while (appliedRing_.space() > 0 && changes_.pop(&stamped)) {
      changed = true;
      setup_.instance->setParameter(stamped.parameter, stamped.value);
      appliedRing_.push(AutomationChange{done, stamped.parameter, stamped.value});
      applied_.fetch_add(1, std::memory_order_relaxed);
    }
    int32_t frames = 0;
    while (frames < blockFrames) {
      if (cursor == total) {
        // When total is 0, the loop would spin forever without this break; otherwise playback ends
        // on the input's last frame.
        if (!setup_.loop || total == 0) break;
        cursor = 0;
      }
      // Fills the block across the loop point. For example, with total 1000, blockFrames 256 and
      // cursor 900: take 100, wrap to 0, then take 156.
      const int64_t take = std::min<int64_t>(blockFrames - frames, total - cursor);
      memcpy(block_.data() + static_cast<size_t>(frames) * channels,
             input.data() + static_cast<size_t>(cursor) * channels,
             static_cast<size_t>(take) * channels * sizeof(float));
      frames += static_cast<int32_t>(take);
      cursor += take;
    }
    // Without looping, the last block may be short; the next pass gets 0 frames and ends.
    if (frames == 0) break;
    // Processes in place.
    processor_.process(block_.data(), block_.data(), frames);
    const size_t samples = static_cast<size_t>(frames) * channels;
    convertSamples(block_.data(), samples, type, deviceBlock_.data());
    if (!device_->write(deviceBlock_.data(), frames)) {
      deviceFailed_.store(true, std::memory_order_release);
      break;
    }
    if (changed) {
      const int64_t held = device_->delayFrames();
      probeNanoseconds_.store(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                  std::chrono::steady_clock::now().time_since_epoch())
                                  .count(),
                              std::memory_order_relaxed);
      // The frames still queued ahead of this block's first frame. For example, held 1024 and
      // frames 256 give 768. A negative delay means the device does not report it, so -1 is
      // stored.
      probeAhead_.store(held < 0 ? -1 : std::max<int64_t>(0, held - frames),
                        std::memory_order_relaxed);
      // The count is bumped last with release, after the two relaxed stores.
      probeCount_.fetch_add(1, std::memory_order_release);
    }
    // If the writer lags and the ring is full, this block's samples are dropped from the recording
    // and only the flag records it.
    if (recording && !played_.push(block_.data(), samples)) {
      overflowed_.store(true, std::memory_order_relaxed);
    }
    done += frames;
    position_.store(done, std::memory_order_release);
  }
  // Changes still waiting take effect where the play ended (nothing follows them), so that
  // every change made while playing is reported once.
  Stamped late;
  // Changes still queued are stamped with the final position, so each is reported even though no
  // block follows.
  while (appliedRing_.space() > 0 && changes_.pop(&late)) {
    setup_.instance->setParameter(late.parameter, late.value);
    appliedRing_.push(AutomationChange{position_.load(std::memory_order_relaxed), late.parameter,
                                       late.value});
    applied_.fetch_add(1, std::memory_order_relaxed);
  }
  if (setup_.onAudioThread) setup_.onAudioThread(false);
  // Cleared last; change() stops waiting for ring room once it sees this.
  playing_.store(false, std::memory_order_release);
}

Player::ChangeProbe Player::lastChangeProbe() const {
  ChangeProbe probe;
  probe.count = probeCount_.load(std::memory_order_acquire);
  probe.writtenNanoseconds = probeNanoseconds_.load(std::memory_order_relaxed);
  probe.framesAhead = probeAhead_.load(std::memory_order_relaxed);
  return probe;
}

void Player::drainWriter() {
  AutomationChange change;
  while (appliedRing_.pop(&change)) {
    if (setup_.onApplied) setup_.onApplied(change);
    // Incremented per change handed to the callback, or per pop when no onApplied is set.
    handedOn_.fetch_add(1);
  }
  if (!setup_.onPlayed) return;
  const size_t channels = static_cast<size_t>(setup_.channels);
  for (;;) {
    // Pops at most writerBuffer_'s size per call and loops until the ring is empty.
    const size_t got = played_.pop(writerBuffer_.data(), writerBuffer_.size());
    if (got == 0) break;
    setup_.onPlayed(writerBuffer_.data(), static_cast<int64_t>(got / channels));
  }
}

void Player::runWriter() {
  while (!writerStop_.load()) {
    drainWriter();
    std::this_thread::sleep_for(kWriterPause);
  }
  // One more drain after the stop flag, so the rings end empty.
  drainWriter();
}

}  // namespace app
