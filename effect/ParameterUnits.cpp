/*
 * Converts each parameter between the units people set and the normalised values the effect
 * stores. normalisedFromUnit snaps mode and hold length to a whole number within rangeOf's bounds
 * before scaling, while bits and levels only scale; unitFromNormalised goes back, rounding as the
 * displays do.
 */
#include "effect/ParameterUnits.h"

#include <math.h>

#include "effect/ReductionEffect.h"
#include "effect/ReductionProcessing.h"
#include "host/Numeric.h"

namespace units {

UnitRange rangeOf(int32_t parameter) {
  switch (parameter) {
    case ReductionEffect::mode: return {1.0f, 4.0f, true};
    case ReductionEffect::bitDepth: return {0.0f, 24.0f, false};
    case ReductionEffect::sampleDivider: return {1.0f, 65.0f, true};
    default: return {0.0f, 100.0f, false};
  }
}

float modeValue(int32_t modeIndex) { return static_cast<float>(modeIndex / 3.0); }

float bitDepthValue(double bits) { return static_cast<float>(bits / 24.0); }

float sampleDividerValue(int32_t holdLength) {
  if (holdLength <= 1) return 0.0f;
  if (holdLength >= 65) return 1.0f;
  // Takes the middle of the interval for the length: for 8, 64·v² + 1 = 8.5, midway in the span
  // [8, 9) that shows 8.
  return static_cast<float>(sqrt((holdLength - 0.5) / 64.0));
}

float levelValue(double percent) { return static_cast<float>(percent / 100.0); }

namespace {

// The nearest whole number within the range; NaN gives the minimum.
int32_t nearestWhole(float value, const UnitRange& range) {
  // The negated test sends NaN, which fails every comparison, to the minimum as well.
  if (!(value > range.minimum)) return static_cast<int32_t>(range.minimum);
  if (value >= range.maximum) return static_cast<int32_t>(range.maximum);
  // Rounds halves up: 2.5 gives 3.
  return static_cast<int32_t>(floor(static_cast<double>(value) + 0.5));
}

}  // namespace

float normalisedFromUnit(int32_t parameter, float unitValue) {
  switch (parameter) {
    // Unit mode numbers start at 1, modeValue's index at 0: unit 2 becomes index 1, that is 1/3.
    case ReductionEffect::mode: return modeValue(nearestWhole(unitValue, rangeOf(parameter)) - 1);
    case ReductionEffect::bitDepth: return bitDepthValue(unitValue);
    case ReductionEffect::sampleDivider:
      return sampleDividerValue(nearestWhole(unitValue, rangeOf(parameter)));
    default: return levelValue(unitValue);
  }
}

double unitFromNormalised(int32_t parameter, float normalised) {
  const double v = normalised;
  switch (parameter) {
    case ReductionEffect::mode: return modeIndexOf(normalised) + 1;
    // Rounds 24 × v to one decimal: 0.5 gives floor(120.5) / 10 = 12.0.
    case ReductionEffect::bitDepth: return floor(v * 240.0 + 0.5) / 10.0;
    case ReductionEffect::sampleDivider: return holdLengthOf(normalised);
    default: return truncateToInt32(v * 100.0 + 0.5);
  }
}

}  // namespace units
