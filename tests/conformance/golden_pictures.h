// Drawing cases compared with expected pictures, the same files for every back-end: read a
// canvas back, dump it as PNG to gui-conformance/<back-end>/ in the build tree, compare it
// with BRAKKEL_EXPECTED_DIR/<case>.png and, on a mismatch, write <case>.diff.png (differing
// pixels red) beside the dump. BRAKKEL_UPDATE_EXPECTED=1 rewrites the expected pictures
// instead (then look at them).
#pragma once

#include <gtest/gtest.h>
#include <stdint.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "gui/Bitmap.h"
#include "gui/Canvas.h"
#include "gui/PngFile.h"

#ifdef _WIN32
inline constexpr char kBackend[] = "win32";
#else
inline constexpr char kBackend[] = "headless";
#endif

struct Picture {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint32_t> pixels;

  uint32_t at(int32_t x, int32_t y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
  Color colorAt(int32_t x, int32_t y) const { return Color::fromWord(at(x, y)); }
  int32_t count(Color c) const {
    int32_t n = 0;
    for (uint32_t p : pixels) n += p == c.rgb() ? 1 : 0;
    return n;
  }
  // Inclusive bounds of the pixels that differ from c; left > right when there are none.
  Rect boundsOfOther(Color c) const {
    Rect r{width, height, -1, -1};
    for (int32_t y = 0; y < height; ++y) {
      for (int32_t x = 0; x < width; ++x) {
        if (at(x, y) != c.rgb()) {
          r.left = std::min(r.left, x);
          r.top = std::min(r.top, y);
          r.right = std::max(r.right, x);
          r.bottom = std::max(r.bottom, y);
        }
      }
    }
    return r;
  }
};

inline Picture snapshot(Canvas& canvas, int32_t width, int32_t height) {
  Picture p;
  p.width = width;
  p.height = height;
  p.pixels.assign(size_t(width) * size_t(height), 0xdeadbeef);
  const Point offset = canvas.offset;
  canvas.offset = Point{0, 0};
  EXPECT_TRUE(canvas.readPixels(Rect{0, 0, width, height}, p.pixels.data()));
  canvas.offset = offset;
  return p;
}

// A canvas of its own, drawn by fn, read back.
template <typename Fn>
Picture render(int32_t width, int32_t height, Color background, Fn fn) {
  OffscreenCanvas canvas(nullptr, width, height, background);
  fn(canvas);
  return snapshot(canvas, width, height);
}

inline std::string outputDir() {
  const std::string dir = std::string("gui-conformance/") + kBackend;
  std::filesystem::create_directories(dir);
  return dir;
}

inline std::string expectedPath(const std::string& name) {
  return std::string(BRAKKEL_EXPECTED_DIR) + "/" + name + ".png";
}

// ignore: rectangles (right and bottom exclusive) whose pixels are not compared, for the
// rasterised text that differs between back-ends.
inline void compareWithExpected(const std::string& name, const Picture& actual, int tolerance,
                                const std::vector<Rect>& ignore = {}) {
  const std::string path = expectedPath(name);
  const char* update = getenv("BRAKKEL_UPDATE_EXPECTED");
  if (update != nullptr && update[0] != '\0') {
    ASSERT_TRUE(writePng(path.c_str(), actual.width, actual.height, actual.pixels.data()));
    return;
  }
  int32_t w = 0;
  int32_t h = 0;
  std::vector<uint32_t> expected;
  ASSERT_TRUE(readImageFile(path.c_str(), &w, &h, &expected))
      << path << " is missing: make it with BRAKKEL_UPDATE_EXPECTED=1 and look at it";
  ASSERT_EQ(w, actual.width);
  ASSERT_EQ(h, actual.height);
  std::vector<uint32_t> diff(expected.size());
  int32_t mismatches = 0;
  std::string first;
  for (size_t i = 0; i < expected.size(); ++i) {
    const Color a = Color::fromWord(actual.pixels[i]);
    const Color e = Color::fromWord(expected[i]);
    const Point at{int32_t(i % size_t(w)), int32_t(i / size_t(w))};
    const bool ignored = std::any_of(ignore.begin(), ignore.end(), [&](const Rect& r) {
      return at.x >= r.left && at.x < r.right && at.y >= r.top && at.y < r.bottom;
    });
    const bool same =
        ignored || (abs(a.red - e.red) <= tolerance && abs(a.green - e.green) <= tolerance &&
                    abs(a.blue - e.blue) <= tolerance);
    diff[i] = same ? (actual.pixels[i] >> 2) & 0x3f3f3f : colorRed.rgb();
    if (!same && mismatches++ == 0) {
      first = "first at (" + std::to_string(i % size_t(w)) + ", " + std::to_string(i / size_t(w)) +
              "): actual " + std::to_string(a.red) + "," + std::to_string(a.green) + "," +
              std::to_string(a.blue) + ", expected " + std::to_string(e.red) + "," +
              std::to_string(e.green) + "," + std::to_string(e.blue);
    }
  }
  if (mismatches > 0) {
    const std::string diffPath = outputDir() + "/" + name + ".diff.png";
    writePng(diffPath.c_str(), w, h, diff.data());
    ADD_FAILURE() << name << ": " << mismatches << " pixels differ from " << path << ", " << first
                  << " (see " << diffPath << ")";
  }
}

// The reference picture of a bitmap: drawn plainly, whole, on its own canvas.
inline Picture plainBitmap(int32_t resourceId) {
  Bitmap* bitmap = new Bitmap(resourceId);
  const int32_t w = bitmap->width();
  const int32_t h = bitmap->height();
  Picture p = render(w, h, colorBlack, [&](Canvas& c) {
    bitmap->draw(&c, Rect{0, 0, w, h}, Point{0, 0});
  });
  bitmap->release();
  return p;
}
