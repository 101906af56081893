// Reads typed values off the front of a fuzzer's input; zeros once it runs out.
#pragma once

#include <stdint.h>
#include <string.h>

class FuzzInput {
 public:
  FuzzInput(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  bool empty() const { return pos_ >= size_; }

  template <typename T>
  T take() {
    T value{};
    const size_t n = size_ - pos_ < sizeof(T) ? size_ - pos_ : sizeof(T);
    memcpy(&value, data_ + pos_, n);
    pos_ += n;
    return value;
  }

  // Up to `count` raw bytes into `out`; answers how many were copied.
  size_t takeBytes(void* out, size_t count) {
    const size_t n = size_ - pos_ < count ? size_ - pos_ : count;
    memcpy(out, data_ + pos_, n);
    pos_ += n;
    return n;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};
