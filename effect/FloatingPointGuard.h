// Puts the processor's floating-point unit into the state the processing is defined for, and
// gives the caller its own state back, bit for bit, when the guard goes out of scope.
//
// SSE: round to nearest, every exception masked, flush-to-zero and denormals-are-zero, so
// subnormal values neither slow the processing down nor appear in its output (a subnormal
// input counts as zero; a subnormal result becomes zero). The caller's MXCSR, sticky
// exception flags included, is restored afterwards.
// x87 (32-bit x86 only, where the C library's pow may use it): extended precision, round to
// nearest, all masked; restored afterwards. Hosts that lower the x87 precision would
// otherwise change our results.
#pragma once

#include <stdint.h>

#if defined(__SSE__) || defined(__x86_64__) || defined(_M_X64)
#include <xmmintrin.h>
#define BRAKKEL_HAS_MXCSR 1
#endif

class FloatingPointGuard {
 public:
  static constexpr uint32_t kProcessingMxcsr = 0x1F80u | 0x8000u | 0x0040u;  // masks, FTZ, DAZ
  static constexpr uint16_t kProcessingX87 = 0x037F;

  FloatingPointGuard() {
#if defined(BRAKKEL_HAS_MXCSR)
    savedMxcsr_ = _mm_getcsr();
    _mm_setcsr(kProcessingMxcsr);
#endif
#if defined(__i386__)
    __asm__ __volatile__("fnstcw %0" : "=m"(savedX87_));
    const uint16_t control = kProcessingX87;
    __asm__ __volatile__("fldcw %0" : : "m"(control));
#endif
  }

  ~FloatingPointGuard() {
#if defined(BRAKKEL_HAS_MXCSR)
    _mm_setcsr(savedMxcsr_);
#endif
#if defined(__i386__)
    __asm__ __volatile__("fldcw %0" : : "m"(savedX87_));
#endif
  }

  FloatingPointGuard(const FloatingPointGuard&) = delete;
  FloatingPointGuard& operator=(const FloatingPointGuard&) = delete;

 private:
#if defined(BRAKKEL_HAS_MXCSR)
  uint32_t savedMxcsr_ = 0;
#endif
#if defined(__i386__)
  uint16_t savedX87_ = 0;
#endif
};
