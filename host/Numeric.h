// Float-to-integer conversion used everywhere a value crosses into int32.
#pragma once

#include <stdint.h>

// Truncates toward zero like a C cast, but defined for every input: values beyond the int32
// range saturate to INT32_MIN / INT32_MAX and NaN gives 0 (a plain cast is undefined there).
inline int32_t truncateToInt32(double v) {
  if (v != v) return 0;
  if (v >= 2147483647.0) return INT32_MAX;
  if (v <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(v);
}

// a + b held to the int32 range, for coordinates that come from saturated conversions.
inline int32_t addSaturated(int64_t a, int64_t b) {
  const int64_t sum = a + b;
  return sum > INT32_MAX ? INT32_MAX : sum < INT32_MIN ? INT32_MIN : static_cast<int32_t>(sum);
}
