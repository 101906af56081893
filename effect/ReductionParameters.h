// The effect's five parameters and what their values select. The processing, the texts the
// host shows, the LV2 ports and the panel all read a value through these two functions, so
// the panel shows what sounds. Nothing here but host/Numeric.h: the editor reads this header
// while the rest of effect/ stays above it.
#pragma once

#include <stdint.h>

#include "host/Numeric.h"

struct ReductionParameters {
  // In the effect's order.
  enum Parameter : int32_t { mode = 0, bitDepth, sampleDivider, mixLevel, outputLevel };
  static constexpr int32_t kParameterCount = 5;
  static constexpr int32_t kModeCount = 4;
};

// The index of the mode a normalised value selects: trunc(value * 3.99) in double, or -1 when
// it selects none (outside 0..3, NaN).
inline int32_t modeIndexOf(float modeValue) {
  const double scaled = static_cast<double>(modeValue) * 3.99;
  // Truncation toward zero: anything above -1 and below 4 is one of the four modes.
  if (!(scaled > -1.0 && scaled < 4.0)) return -1;
  return static_cast<int32_t>(scaled);
}

// The hold length a "Sample Divider" value gives: trunc(value^2 * 64 + 1) in double, at least
// 1 (NaN), saturating at INT32_MAX.
inline int32_t holdLengthOf(float dividerValue) {
  const double d = dividerValue;
  const int32_t length = truncateToInt32(d * d * 64.0 + 1.0);
  return length < 1 ? 1 : length;
}
