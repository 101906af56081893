// The effect's parameters in the units people set, and back: mode number 1..4 (I..IV), bit
// depth 0..24 bits, hold length 1..65 frames, levels 0..100 %. brakkel-host's friendly
// options and the LV2 ports both go through here, so the same settings give the same samples
// in either host.
#pragma once

#include <stdint.h>

namespace units {

// The values a parameter's unit takes; `whole` when only whole numbers mean something.
struct UnitRange {
  float minimum;
  float maximum;
  bool whole;
};
// Indexed by ReductionEffect::Parameter.
UnitRange rangeOf(int32_t parameter);

// Mode index 0..3 (I..IV) to 0, 1/3, 2/3, 1: what the editor's mode buttons send.
float modeValue(int32_t modeIndex);
// 0..24 bits to the float nearest bits / 24; the display shows 24 × value with one decimal.
float bitDepthValue(double bits);
// Hold length 1..65 to a value v with truncate(64 v² + 1) = holdLength: 0 and 1 at the ends,
// in between the middle of the interval that gives the length, so no rounding of v or of
// the derivation can move it to a neighbouring length.
float sampleDividerValue(int32_t holdLength);
// 0..100 percent to percent / 100; the display rounds 100 × value to the nearest integer.
float levelValue(double percent);

// Any value a host may put in a unit (fractions, values out of range, NaN, infinities) to
// the normalised value of `parameter`. Mode and hold length take the nearest whole number
// within their range, NaN giving the first mode and a hold length of 1, so every value
// selects a mode and the output is always written. Bits and levels only scale: the effect's
// own limits apply beyond the range (NaN as 0, depth within ±120 bits, levels within ±1e8 %).
float normalisedFromUnit(int32_t parameter, float unitValue);

// A normalised value in its unit as the parameter's display shows it: the mode number (0 when
// the value selects no mode), bits to one decimal, the hold length, whole percent.
double unitFromNormalised(int32_t parameter, float normalised);

}  // namespace units
