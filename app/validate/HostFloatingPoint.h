// The host side of the floating-point state a plug-in must hand back untouched: the SSE
// control and status register and, on 32-bit x86, the x87 control word and exception flags.
#pragma once

#include <stdint.h>

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#define BRAKKEL_HOST_FP_STATE 1
#endif

namespace app {
namespace validation {

struct FloatingPointState {
  uint32_t mxcsr = 0;
  uint16_t x87Control = 0;
  uint16_t x87Flags = 0;  // the six sticky exception flags of the status word

  bool operator==(const FloatingPointState& o) const {
    return mxcsr == o.mxcsr && x87Control == o.x87Control && x87Flags == o.x87Flags;
  }
};

#if defined(BRAKKEL_HOST_FP_STATE)

inline FloatingPointState readFloatingPointState() {
  FloatingPointState s;
  s.mxcsr = _mm_getcsr();
#if defined(__i386__)
  uint16_t status = 0;
  __asm__ __volatile__("fnstcw %0" : "=m"(s.x87Control));
  __asm__ __volatile__("fnstsw %0" : "=m"(status));
  s.x87Flags = status & 0x3F;
#endif
  return s;
}

// Sets the state exactly. The x87 flags can only be set through the environment, so the
// environment is read, patched and loaded back.
inline void writeFloatingPointState(const FloatingPointState& s) {
  _mm_setcsr(s.mxcsr);
#if defined(__i386__)
  uint16_t environment[14];
  __asm__ __volatile__("fnstenv %0" : "=m"(environment));
  environment[0] = s.x87Control;
  environment[2] = static_cast<uint16_t>((environment[2] & ~0xBFu) | (s.x87Flags & 0x3Fu));
  __asm__ __volatile__("fldenv %0" : : "m"(environment));
#endif
}

#endif

}  // namespace validation
}  // namespace app
