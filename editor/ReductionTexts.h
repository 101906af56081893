// The texts the effect's editor shows in its four value entries, and the reading of values
// typed into them. Texts carry their unit ("12.0 bits", "100%"); typed values may omit it
// and may use a decimal comma. Locale-independent; any thread; no allocation.
#pragma once

#include <stdint.h>

// Every text here is shorter than 32 bytes, terminator included, whatever the value.
struct ValueText {
  char text[32];
};

// "%.1f bits" of v x 24 ("12.0 bits" for 0.5).
ValueText formatBits(float v);
// "%d" of holdLengthOf(v), the hold length the processing uses ("1" for 0, "65" for 1, "1"
// for NaN).
ValueText formatDivider(float v);
// "%d%%" of truncate(v x 100 + 0.5) ("100%" for 1).
ValueText formatPercent(float v);

// Typed values. Each replaces the first comma of text with a point, reads a number from its
// start (leading blanks skipped, anything after the number ignored: "50%" reads 50) and
// stores the normalised value, clamped to 0..1, in value. False, leaving value alone, when
// the text begins with no number.
//
// Bits: n / 24.
bool parseBits(char* text, float& value);
// Divider: the value whose hold length is the whole part of n (0 below 1, 1 from 65 on),
// which the formatter shows again as that whole number.
bool parseDivider(char* text, float& value);
// Percent: n / 100.
bool parsePercent(char* text, float& value);
