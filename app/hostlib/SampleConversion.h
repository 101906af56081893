// Integer PCM samples to float and back, shared by both audio file back-ends so that the
// native and the Windows host read and write identical values.
//
// Full scale is 2^(bits−1): a 16-bit sample s reads as s / 32768, exactly, and writing that
// float gives s back. Writing rounds to the nearest step (halves upwards) and clips to the
// integer range, so +1.0 becomes the largest positive sample.
#pragma once

#include <math.h>
#include <stdint.h>

namespace app {

inline float pcmToFloat(int32_t sample, int bits) {
  return static_cast<float>(static_cast<double>(sample) / ldexp(1.0, bits - 1));
}

inline int32_t floatToPcm(float value, int bits) {
  const double fullScale = ldexp(1.0, bits - 1);
  const double scaled = floor(static_cast<double>(value) * fullScale + 0.5);
  if (scaled != scaled) return 0;  // NaN
  if (scaled >= fullScale) return static_cast<int32_t>(fullScale - 1.0);
  if (scaled < -fullScale) return static_cast<int32_t>(-fullScale);
  return static_cast<int32_t>(scaled);
}

}  // namespace app
