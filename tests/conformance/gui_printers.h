// Readable gtest failures for the toolkit's value types.
#pragma once

#include <ostream>

#include "gui/Geometry.h"

// Prints the fields in the order left, top, right, bottom. For example, Rect{0, 0, 198, 214} shows
// as (0, 0, 198, 214).
inline void PrintTo(const Rect& r, std::ostream* os) {
  *os << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}
inline void PrintTo(const Point& p, std::ostream* os) { *os << "(" << p.x << ", " << p.y << ")"; }
// The int() casts make every channel print as a number, even when its field is a character-sized
// type.
inline void PrintTo(const Color& c, std::ostream* os) {
  *os << "(" << int(c.red) << ", " << int(c.green) << ", " << int(c.blue) << ", " << int(c.alpha)
      << ")";
}
