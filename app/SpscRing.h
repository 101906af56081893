// A lock-free ring for one producer thread and one consumer thread: the player's parameter
// changes (window thread to audio thread), the changes it applied and the samples it played
// (audio thread to the writer thread). The storage is made once; pushing and popping never
// allocate, lock or wait, so the audio thread may do either side.
#pragma once

#include <stddef.h>

#include <atomic>
#include <vector>

namespace app {

template <typename T>
class SpscRing {
 public:
  // Holds at least `capacity` items (rounded up to a power of two).
  explicit SpscRing(size_t capacity) {
    size_t size = 1;
    while (size < capacity) size <<= 1;
    items_.resize(size);
    mask_ = size - 1;
  }
  SpscRing(const SpscRing&) = delete;
  SpscRing& operator=(const SpscRing&) = delete;

  size_t capacity() const { return items_.size(); }

  // Producer: room for this many more items.
  size_t space() const {
    return items_.size() - (tail_.load(std::memory_order_relaxed) -
                            head_.load(std::memory_order_acquire));
  }
  // Consumer: items waiting.
  size_t available() const {
    return tail_.load(std::memory_order_acquire) - head_.load(std::memory_order_relaxed);
  }

  // Producer: all `count` items, or none (false) when they do not fit.
  bool push(const T* items, size_t count) {
    const size_t tail = tail_.load(std::memory_order_relaxed);
    if (items_.size() - (tail - head_.load(std::memory_order_acquire)) < count) return false;
    for (size_t i = 0; i < count; ++i) items_[(tail + i) & mask_] = items[i];
    tail_.store(tail + count, std::memory_order_release);
    return true;
  }
  bool push(const T& item) { return push(&item, 1); }

  // Consumer: up to `count` items; answers how many.
  size_t pop(T* out, size_t count) {
    const size_t head = head_.load(std::memory_order_relaxed);
    const size_t waiting = tail_.load(std::memory_order_acquire) - head;
    const size_t n = waiting < count ? waiting : count;
    for (size_t i = 0; i < n; ++i) out[i] = items_[(head + i) & mask_];
    head_.store(head + n, std::memory_order_release);
    return n;
  }
  bool pop(T* out) { return pop(out, 1) == 1; }

 private:
  std::vector<T> items_;
  size_t mask_ = 0;
  // Counters that only grow (wrapping is harmless: only differences are used), each on a
  // cache line of its own so the two threads do not fight over one.
  alignas(64) std::atomic<size_t> head_{0};
  alignas(64) std::atomic<size_t> tail_{0};
};

}  // namespace app
