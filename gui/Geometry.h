// The value types the whole toolkit passes around: rectangles, points and colours, and the
// standard colours. Coordinates are pixels of the frame window's client area.
#pragma once

#include <stdint.h>

// left, top, right, bottom. Hit tests (View) treat all four edges as inside; copies and
// blends treat right and bottom as exclusive (width() by height()); the canvas's outline and
// fill have rules of their own (Canvas). Nothing checks that left <= right or top <= bottom.
struct Rect {
  int32_t left;
  int32_t top;
  int32_t right;
  int32_t bottom;

  constexpr int32_t width() const { return right - left; }
  constexpr int32_t height() const { return bottom - top; }
};

constexpr bool operator==(const Rect& a, const Rect& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
constexpr bool operator!=(const Rect& a, const Rect& b) { return !(a == b); }

struct Point {
  int32_t x;
  int32_t y;
};

constexpr bool operator==(const Point& a, const Point& b) { return a.x == b.x && a.y == b.y; }
constexpr bool operator!=(const Point& a, const Point& b) { return !(a == b); }

// Four bytes in memory order red, green, blue, alpha; passed by value as one 32-bit word
// with red in the lowest byte. Drawing uses red, green and blue only (the word without its
// top byte, which is also GDI's colour value); alpha is carried along and ignored.
struct Color {
  uint8_t red;
  uint8_t green;
  uint8_t blue;
  uint8_t alpha;

  constexpr uint32_t word() const {
    return uint32_t(red) | uint32_t(green) << 8 | uint32_t(blue) << 16 | uint32_t(alpha) << 24;
  }
  // The colour a pixel shows: the word without alpha.
  constexpr uint32_t rgb() const { return word() & 0xffffffu; }
  static constexpr Color fromWord(uint32_t w) {
    return Color{uint8_t(w), uint8_t(w >> 8), uint8_t(w >> 16), uint8_t(w >> 24)};
  }
};
static_assert(sizeof(Color) == 4, "a colour is one 32-bit word");

constexpr bool operator==(const Color& a, const Color& b) { return a.word() == b.word(); }
constexpr bool operator!=(const Color& a, const Color& b) { return !(a == b); }

constexpr Color makeColor(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha = 0) {
  return Color{red, green, blue, alpha};
}

// The standard colours. Grey is 127, not 128.
inline constexpr Color colorBlack{0, 0, 0, 0};
inline constexpr Color colorWhite{255, 255, 255, 0};
inline constexpr Color colorGrey{127, 127, 127, 0};
inline constexpr Color colorRed{255, 0, 0, 0};
inline constexpr Color colorGreen{0, 255, 0, 0};
inline constexpr Color colorBlue{0, 0, 255, 0};
inline constexpr Color colorYellow{255, 255, 0, 0};
inline constexpr Color colorCyan{0, 255, 255, 0};
inline constexpr Color colorMagenta{255, 0, 255, 0};
// What every new Bitmap leaves out in a transparent draw; equal to white, but its own name.
inline constexpr Color defaultTransparentColor{255, 255, 255, 0};
