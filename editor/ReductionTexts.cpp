#include "editor/ReductionTexts.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

#include "effect/ReductionParameters.h"
#include "host/DecimalText.h"
#include "host/Numeric.h"

namespace {

constexpr char kBitsUnit[] = " bits";
// The steps between typed numbers and values, as single-precision constants: 1/24, 1/64 and
// 1/100.
constexpr float kBitStep = 0.041666668f;
constexpr float kDividerStep = 0.015625f;
constexpr float kPercentStep = 0.01f;
constexpr int32_t kLongestHold = 65;

float clampUnit(float v) { return v > 1.0f ? 1.0f : (v < 0.0f ? 0.0f : v); }

// The number at the start of a typed text, with its first comma read as a decimal point.
bool readTyped(char* text, float& n) {
  if (text == nullptr) return false;
  char* comma = strchr(text, ',');
  if (comma != nullptr) *comma = '.';
  return readDecimal(text, n);
}

}  // namespace

ValueText formatBits(float v) {
  ValueText t;
  const int32_t length =
      formatDecimal(t.text, sizeof t.text - (sizeof kBitsUnit - 1), v * 24.0f, 1);
  memcpy(t.text + length, kBitsUnit, sizeof kBitsUnit);
  return t;
}

ValueText formatDivider(float v) {
  ValueText t;
  snprintf(t.text, sizeof t.text, "%d", holdLengthOf(v));
  return t;
}

ValueText formatPercent(float v) {
  ValueText t;
  snprintf(t.text, sizeof t.text, "%d%%", truncateToInt32(v * 100.0f + 0.5f));
  return t;
}

bool parseBits(char* text, float& value) {
  float n;
  if (!readTyped(text, n)) return false;
  value = clampUnit(n * kBitStep);
  return true;
}

bool parseDivider(char* text, float& value) {
  float n;
  if (!readTyped(text, n)) return false;
  if (!(n >= 1.0f)) {
    value = 0.0f;
    return true;
  }
  float v = static_cast<float>(sqrt(static_cast<double>((n - 1.0f) * kDividerStep)));
  // The square root of a square rounds just below some whole hold lengths ("8" would read
  // back as 7): step up to the first value that gives the typed length.
  if (v < 1.0f) {
    const int32_t wanted = n < float(kLongestHold) ? static_cast<int32_t>(n) : kLongestHold;
    while (v < 1.0f && holdLengthOf(v) < wanted) {
      v = nextafterf(v, 2.0f);
    }
  }
  value = v > 1.0f ? 1.0f : v;
  return true;
}

bool parsePercent(char* text, float& value) {
  float n;
  if (!readTyped(text, n)) return false;
  value = n > 100.0f ? 1.0f : (n < 0.0f ? 0.0f : n * kPercentStep);
  return true;
}
