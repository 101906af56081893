// One table of drawing cases, run on whichever back-end this build has: natively on the
// headless one, under Wine on GDI (pixels read back from a memory device context).
//
// Every case draws into an off-screen canvas and is written as PNG to
// gui-conformance/<back-end>/<case>.png in the build tree. Cases whose result is exact on
// every back-end (lines, outlines, fills, copies, bitmaps) are also compared with
// tests/conformance/gui_expected/<case>.png, the same file for both back-ends; a mismatch
// writes <case>.diff.png (differing pixels red) beside the dump. After a deliberate change,
// refresh the expected pictures with
//   BRAKKEL_UPDATE_EXPECTED=1 ctest -R gui_drawing_test   (native tree)
// and look at them. Text differs between rasterisers, so text cases check the geometry
// both must keep: cell position, vertical centring, indent, clipping.
#include <gtest/gtest.h>
#include <stdint.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "gui/Bitmap.h"
#include "gui/Canvas.h"
#include "gui/PngFile.h"
#include "resources/resource_ids.h"
#include "tests/conformance/golden_pictures.h"
#include "tests/conformance/gui_printers.h"

namespace {

constexpr int32_t kTestPattern = 4001;  // tests/conformance/gui_test_pictures.rc

constexpr Color kPaper{20, 40, 60, 0};
constexpr Color kBoxBlue{0, 15, 67, 0};
constexpr Color kNearWhite{255, 255, 254, 0};

// ---- the table ------------------------------------------------------------------------

struct DrawingCase {
  const char* name;
  int32_t width;
  int32_t height;
  Color background;
  void (*draw)(OffscreenCanvas& canvas);
  // Rules the result must keep on every back-end; may be null.
  void (*check)(const Picture& result);
  // Compared with the expected picture, each channel within tolerance (-1: not compared).
  int tolerance;
};

void PrintTo(const DrawingCase& c, std::ostream* os) { *os << c.name; }

const DrawingCase kCases[] = {
    {"frame_rect", 32, 32, kPaper,
     [](OffscreenCanvas& c) {
       c.setLineColor(colorYellow);
       c.frameRect(Rect{10, 10, 20, 20});
     },
     [](const Picture& p) {
       // Columns 10 to 20 and rows 10 to 20, corners included: an 11 by 11 outline.
       for (int32_t y = 0; y < 32; ++y) {
         for (int32_t x = 0; x < 32; ++x) {
           const bool inside = x >= 10 && x <= 20 && y >= 10 && y <= 20;
           const bool border = inside && (x == 10 || x == 20 || y == 10 || y == 20);
           EXPECT_EQ(p.colorAt(x, y), border ? colorYellow : kPaper) << x << "," << y;
         }
       }
     },
     0},
    {"fill_rect", 32, 32, kPaper,
     [](OffscreenCanvas& c) {
       c.setFillColor(colorRed);
       c.fillRect(Rect{10, 10, 20, 20});
     },
     [](const Picture& p) {
       // The inside of the outline only: columns and rows 11 to 19.
       EXPECT_EQ(p.count(colorRed), 81);
       EXPECT_EQ(p.boundsOfOther(kPaper), (Rect{11, 11, 19, 19}));
     },
     0},
    {"fill_then_frame", 32, 32, kPaper,
     [](OffscreenCanvas& c) {
       c.setFillColor(kBoxBlue);
       c.setLineColor(colorWhite);
       c.fillRect(Rect{4, 6, 27, 17});
       c.frameRect(Rect{4, 6, 27, 17});
     },
     [](const Picture& p) {
       EXPECT_EQ(p.count(kBoxBlue), 22 * 10);
       EXPECT_EQ(p.count(colorWhite), 2 * 24 + 2 * 10);
       EXPECT_EQ(p.boundsOfOther(kPaper), (Rect{4, 6, 27, 17}));
     },
     0},
    {"line_with_offset", 32, 16, kPaper,
     [](OffscreenCanvas& c) {
       c.setLineColor(colorGreen);
       c.offset = Point{5, 7};
       c.moveTo(Point{0, 0});
       c.lineTo(Point{10, 0});
     },
     [](const Picture& p) {
       // From (5, 7) up to, not including, (15, 7).
       EXPECT_EQ(p.count(colorGreen), 10);
       EXPECT_EQ(p.boundsOfOther(kPaper), (Rect{5, 7, 14, 7}));
     },
     0},
    {"line_octants", 65, 65, kPaper,
     [](OffscreenCanvas& c) {
       // A star through every octant, with slopes that tie (1:2, 1:1) and that do not, in
       // both directions: where GDI steps on a tie is part of the picture.
       const Point ends[] = {{62, 32}, {62, 40}, {62, 47}, {62, 62}, {55, 62}, {40, 62},
                             {32, 62}, {24, 62}, {3, 62},  {2, 47},  {2, 40},  {2, 32},
                             {2, 24},  {2, 2},   {9, 2},   {24, 2},  {32, 2},  {40, 2},
                             {62, 2},  {62, 17}, {62, 24}, {47, 2},  {17, 62}, {62, 55}};
       const Color colors[] = {colorWhite, colorYellow, colorCyan, colorMagenta, colorGreen};
       int i = 0;
       for (const Point& end : ends) {
         c.setLineColor(colors[i++ % 5]);
         c.moveTo(Point{32, 32});
         c.lineTo(end);
       }
       c.setLineColor(colorRed);
       for (const Point& end : ends) {
         c.moveTo(end);
         c.lineTo(Point{end.x + (32 - end.x) / 4, end.y + (32 - end.y) / 4});
       }
     },
     nullptr, 0},
    {"dotted_lines_opaque_gaps", 40, 40, kPaper,
     [](OffscreenCanvas& c) {
       // An off-screen canvas keeps the device context's opaque background mode, so the gaps
       // of a dotted line take the fill colour.
       c.setFillColor(colorBlue);
       c.setLineColor(colorWhite);
       c.setLineStyle(kLineDotted);
       c.moveTo(Point{2, 2});
       c.lineTo(Point{37, 2});
       c.moveTo(Point{2, 5});
       c.lineTo(Point{2, 37});
       c.moveTo(Point{6, 6});
       c.lineTo(Point{37, 30});
       c.frameRect(Rect{10, 12, 30, 37});
     },
     [](const Picture& p) {
       // Three on, three off, from the start of the line.
       for (int32_t x = 2; x < 37; ++x) {
         EXPECT_EQ(p.colorAt(x, 2), (x - 2) % 6 < 3 ? colorWhite : colorBlue) << x;
       }
       EXPECT_EQ(p.colorAt(37, 2), kPaper);
     },
     0},
    {"dotted_lines_after_text", 40, 40, kPaper,
     [](OffscreenCanvas& c) {
       // Drawing a text leaves the background mode transparent: gaps keep what was there.
       c.drawTextLine("", Rect{0, 0, 10, 10}, false, kAlignLeft);
       c.setFillColor(colorBlue);
       c.setLineColor(colorWhite);
       c.setLineStyle(kLineDotted);
       c.moveTo(Point{2, 2});
       c.lineTo(Point{37, 2});
       c.setLineStyle(kLineSolid);
       c.moveTo(Point{2, 6});
       c.lineTo(Point{37, 6});
       c.setLineStyle(7);  // not a style: solid
       c.moveTo(Point{2, 10});
       c.lineTo(Point{37, 10});
     },
     [](const Picture& p) {
       EXPECT_EQ(p.count(colorBlue), 0);
       for (int32_t x = 2; x < 37; ++x) {
         EXPECT_EQ(p.colorAt(x, 2), (x - 2) % 6 < 3 ? colorWhite : kPaper) << x;
         EXPECT_EQ(p.colorAt(x, 6), colorWhite) << x;
         EXPECT_EQ(p.colorAt(x, 10), colorWhite) << x;
       }
     },
     0},
    {"offscreen_clear", 30, 40, kBoxBlue, [](OffscreenCanvas&) {},
     [](const Picture& p) { EXPECT_EQ(p.count(kBoxBlue), 30 * 40); }, -1},
    {"copy_to", 160, 110, colorGrey,
     [](OffscreenCanvas& c) {
       OffscreenCanvas source(nullptr, 60, 60, colorRed);
       source.setLineColor(colorYellow);
       for (int32_t i = 0; i < 60; i += 4) {
         source.moveTo(Point{i, 0});
         source.lineTo(Point{0, i});
       }
       source.setFillColor(colorBlue);
       source.fillRect(Rect{20, 20, 40, 50});
       c.offset = Point{3, 4};
       source.copyTo(&c, Rect{100, 50, 130, 90}, Point{5, 5});
     },
     [](const Picture& p) {
       // A block of 30 by 40 at the area moved by the destination's offset.
       EXPECT_EQ(p.boundsOfOther(colorGrey), (Rect{103, 54, 132, 93}));
       EXPECT_EQ(p.colorAt(103 + 6 - 5, 54 + 7 - 5), colorRed);     // source (6, 7)
       EXPECT_EQ(p.colorAt(103 + 8 - 5, 54 + 8 - 5), colorYellow);  // source (8, 8): a line
       EXPECT_EQ(p.colorAt(103 + 21 - 5, 54 + 21 - 5), colorBlue);  // source (21, 21): fill
     },
     0},
    {"bitmap_strip_frame", 32, 32, kPaper,
     [](OffscreenCanvas& c) {
       Bitmap* strip = new Bitmap(kBitmapKnobStrip);
       strip->draw(&c, Rect{0, 0, 32, 32}, Point{0, 64});
       strip->release();
     },
     [](const Picture& p) {
       // The third 32-pixel frame of the vertical strip.
       const Picture strip = plainBitmap(kBitmapKnobStrip);
       ASSERT_EQ(strip.height, 2016);
       for (int32_t y = 0; y < 32; ++y) {
         for (int32_t x = 0; x < 32; ++x) {
           ASSERT_EQ(p.at(x, y), strip.at(x, 64 + y)) << x << "," << y;
         }
       }
     },
     0},
    {"bitmap_with_offset", 40, 40, kPaper,
     [](OffscreenCanvas& c) {
       Bitmap* handle = new Bitmap(kBitmapFaderHandle);
       c.offset = Point{11, 6};
       handle->draw(&c, Rect{0, 0, 14, 27}, Point{0, 0});
       handle->release();
     },
     [](const Picture& p) {
       EXPECT_EQ(p.boundsOfOther(kPaper), (Rect{11, 6, 24, 32}));
     },
     0},
    {"transparent_exact_colour", 24, 12, kPaper,
     [](OffscreenCanvas& c) {
       Bitmap* pattern = new Bitmap(kTestPattern);
       pattern->drawTransparent(&c, Rect{4, 2, 20, 10}, Point{0, 0});
       pattern->release();
     },
     [](const Picture& p) {
       const Picture pattern = plainBitmap(kTestPattern);
       ASSERT_EQ(pattern.width, 16);
       // The fixture holds white and its near neighbours.
       ASSERT_EQ(pattern.colorAt(0, 0), colorWhite);
       ASSERT_EQ(pattern.colorAt(4, 0), kNearWhite);
       for (int32_t y = 0; y < 8; ++y) {
         for (int32_t x = 0; x < 16; ++x) {
           const Color image = pattern.colorAt(x, y);
           EXPECT_EQ(p.colorAt(4 + x, 2 + y), image == colorWhite ? kPaper : image)
               << x << "," << y;
         }
       }
     },
     0},
    {"transparent_knob_frame", 40, 40, colorMagenta,
     [](OffscreenCanvas& c) {
       Bitmap* strip = new Bitmap(kBitmapKnobStrip);
       strip->drawTransparent(&c, Rect{4, 4, 36, 36}, Point{0, 32 * 40});
       strip->release();
     },
     [](const Picture& p) {
       const Picture strip = plainBitmap(kBitmapKnobStrip);
       int32_t kept = 0;
       for (int32_t y = 0; y < 32; ++y) {
         for (int32_t x = 0; x < 32; ++x) {
           const Color image = strip.colorAt(x, 32 * 40 + y);
           kept += image == colorWhite ? 1 : 0;
           EXPECT_EQ(p.colorAt(4 + x, 4 + y), image == colorWhite ? colorMagenta : image);
         }
       }
       EXPECT_GT(kept, 0);
     },
     0},
    {"mask_not_rebuilt", 24, 24, kPaper,
     [](OffscreenCanvas& c) {
       Bitmap* pattern = new Bitmap(kTestPattern);
       pattern->drawTransparent(&c, Rect{4, 2, 20, 10}, Point{0, 0});
       // Changes the field, not the mask built at the first transparent draw.
       pattern->setTransparentColor(kNearWhite);
       EXPECT_EQ(pattern->getTransparentColor(), kNearWhite);
       pattern->drawTransparent(&c, Rect{4, 13, 20, 21}, Point{0, 0});
       pattern->release();
     },
     [](const Picture& p) {
       for (int32_t y = 0; y < 8; ++y) {
         for (int32_t x = 0; x < 16; ++x) {
           EXPECT_EQ(p.at(4 + x, 2 + y), p.at(4 + x, 13 + y)) << x << "," << y;
         }
       }
       EXPECT_EQ(p.colorAt(4 + 4, 13), kNearWhite);
       EXPECT_EQ(p.colorAt(4 + 0, 13), kPaper);
     },
     0},
    {"transparent_colour_set_first", 24, 12, kPaper,
     [](OffscreenCanvas& c) {
       Bitmap* pattern = new Bitmap(kTestPattern);
       pattern->setTransparentColor(kNearWhite);
       pattern->drawTransparent(&c, Rect{4, 2, 20, 10}, Point{0, 0});
       pattern->release();
     },
     [](const Picture& p) {
       EXPECT_EQ(p.colorAt(4 + 0, 2), colorWhite);
       EXPECT_EQ(p.colorAt(4 + 4, 2), kPaper);
       EXPECT_EQ(p.colorAt(4 + 8, 2), (Color{254, 255, 255, 0}));
     },
     0},
    {"blend_alpha_0", 40, 40, kPaper,
     [](OffscreenCanvas& c) {
       Bitmap* strip = new Bitmap(kBitmapKnobStrip);
       strip->drawBlended(&c, Rect{4, 4, 36, 36}, Point{0, 0}, 0);
       strip->release();
     },
     [](const Picture& p) { EXPECT_EQ(p.count(kPaper), 40 * 40); }, -1},
    {"blend_alpha_255", 40, 40, kPaper,
     [](OffscreenCanvas& c) {
       Bitmap* strip = new Bitmap(kBitmapKnobStrip);
       strip->drawBlended(&c, Rect{4, 4, 36, 36}, Point{0, 320}, 255);
       strip->release();
     },
     [](const Picture& p) {
       const Picture plain = render(40, 40, kPaper, [](Canvas& c) {
         Bitmap* strip = new Bitmap(kBitmapKnobStrip);
         strip->draw(&c, Rect{4, 4, 36, 36}, Point{0, 320});
         strip->release();
       });
       EXPECT_EQ(p.pixels, plain.pixels);
     },
     -1},
    {"blend_alpha_190", 198, 40, kPaper,
     [](OffscreenCanvas& c) {
       Bitmap* panel = new Bitmap(kBitmapBackground);
       panel->draw(&c, Rect{0, 0, 198, 40}, Point{0, 80});
       Bitmap* strip = new Bitmap(kBitmapKnobStrip);
       strip->drawBlended(&c, Rect{29, 4, 61, 36}, Point{0, 32 * 31}, 190);
       strip->drawBlended(&c, Rect{120, 4, 152, 36}, Point{0, 32 * 62}, 190);
       strip->release();
       panel->release();
     },
     [](const Picture& p) {
       const Picture panel = plainBitmap(kBitmapBackground);
       const Picture strip = plainBitmap(kBitmapKnobStrip);
       for (int32_t y = 0; y < 32; ++y) {
         for (int32_t x = 0; x < 32; ++x) {
           const Color s = strip.colorAt(x, 32 * 31 + y);
           const Color d = panel.colorAt(29 + x, 80 + 4 + y);
           const Color r = p.colorAt(29 + x, 4 + y);
           // source * 190/255 + destination * 65/255, within rounding.
           EXPECT_NEAR(r.red, (s.red * 190 + d.red * 65) / 255.0, 1.0) << x << "," << y;
           EXPECT_NEAR(r.green, (s.green * 190 + d.green * 65) / 255.0, 1.0) << x << "," << y;
           EXPECT_NEAR(r.blue, (s.blue * 190 + d.blue * 65) / 255.0, 1.0) << x << "," << y;
         }
       }
     },
     1},
    {"blocks_beyond_the_image", 48, 40, kPaper,
     [](OffscreenCanvas& c) {
       Bitmap* pattern = new Bitmap(kTestPattern);
       // Half of each block lies outside the 16 by 8 image.
       pattern->draw(&c, Rect{2, 2, 18, 10}, Point{8, 0});
       pattern->drawTransparent(&c, Rect{2, 14, 18, 22}, Point{8, 0});
       // A blend whose source is not wholly inside the image draws nothing.
       pattern->drawBlended(&c, Rect{2, 26, 18, 34}, Point{8, 0}, 255);
       // Destination partly outside the canvas.
       pattern->draw(&c, Rect{40, 30, 56, 38}, Point{0, 0});
       pattern->release();
     },
     [](const Picture& p) {
       const Picture pattern = plainBitmap(kTestPattern);
       for (int32_t y = 0; y < 8; ++y) {
         for (int32_t x = 0; x < 16; ++x) {
           const Color inside = x < 8 ? pattern.colorAt(8 + x, y) : kPaper;
           EXPECT_EQ(p.colorAt(2 + x, 2 + y), inside) << x << "," << y;
           EXPECT_EQ(p.colorAt(2 + x, 26 + y), kPaper) << x << "," << y;
         }
       }
       EXPECT_EQ(p.colorAt(47, 30), pattern.colorAt(7, 0));
     },
     0},
    {"text_fonts_and_alignments", 300, 8 * 22 + 4, kPaper,
     [](OffscreenCanvas& c) {
       // Not compared pixel for pixel (rasterisers differ); dumped to be looked at side by
       // side, and held to the rule that text stays inside its box.
       c.setTextColor(colorWhite);
       c.setFillColor(kBoxBlue);
       for (int32_t font = 0; font < kFontCount; ++font) {
         c.setFont(font);
         for (int32_t alignment = 0; alignment < 3; ++alignment) {
           const Rect box{2 + alignment * 99, 2 + font * 22, 99 + alignment * 99, 22 + font * 22};
           c.drawTextLine(font == 7 ? "abgdp" : "Bit Depth 12.0", box, alignment == 1, alignment);
         }
       }
     },
     [](const Picture& p) {
       for (int32_t font = 0; font < kFontCount; ++font) {
         for (int32_t alignment = 0; alignment < 3; ++alignment) {
           const Rect box{2 + alignment * 99, 2 + font * 22, 99 + alignment * 99, 22 + font * 22};
           int32_t inked = 0;
           for (int32_t y = box.top - 1; y <= box.bottom; ++y) {
             for (int32_t x = box.left - 1; x <= box.right; ++x) {
               const bool inside = x >= box.left && x < box.right && y >= box.top && y < box.bottom;
               if (p.colorAt(x, y) != kPaper) {
                 EXPECT_TRUE(inside) << font << " " << alignment << " at " << x << "," << y;
                 ++inked;
               }
             }
           }
           EXPECT_GT(inked, 10) << font << " " << alignment;
         }
       }
     },
     -1},
};

class DrawingTable : public ::testing::TestWithParam<DrawingCase> {};

TEST_P(DrawingTable, Draws) {
  const DrawingCase& c = GetParam();
  OffscreenCanvas canvas(nullptr, c.width, c.height, c.background);
  c.draw(canvas);
  const Picture result = snapshot(canvas, c.width, c.height);
  const std::string dump = outputDir() + "/" + c.name + ".png";
  EXPECT_TRUE(writePng(dump.c_str(), result.width, result.height, result.pixels.data()));
  if (c.check != nullptr) {
    c.check(result);
  }
  if (c.tolerance >= 0) {
    compareWithExpected(c.name, result, c.tolerance);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, DrawingTable, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<DrawingCase>& param) {
                           return std::string(param.param.name);
                         });

// ---- bitmaps: loading and life ---------------------------------------------------------

TEST(BitmapResources, EveryPictureLoadsWithItsSize) {
  const struct {
    int32_t id;
    int32_t width;
    int32_t height;
  } pictures[] = {{kBitmapBackground, 198, 214}, {kBitmapFaderHandle, 14, 27},
                  {kBitmapAbout, 198, 214},      {kBitmapModeButton1, 15, 22},
                  {kBitmapModeButton2, 15, 22},  {kBitmapModeButton3, 15, 22},
                  {kBitmapModeButton4, 15, 22},  {kBitmapKnobStrip, 32, 2016}};
  for (const auto& picture : pictures) {
    Bitmap* bitmap = new Bitmap(picture.id);
    EXPECT_TRUE(bitmap->hasImage()) << picture.id;
    EXPECT_EQ(bitmap->width(), picture.width) << picture.id;
    EXPECT_EQ(bitmap->height(), picture.height) << picture.id;
    EXPECT_EQ(bitmap->getTransparentColor(), defaultTransparentColor);
    bitmap->release();
  }
  // Only the low 16 bits of the number choose the resource.
  Bitmap* high = new Bitmap(0x10000 + kBitmapFaderHandle);
  EXPECT_EQ(high->width(), 14);
  high->release();
}

TEST(BitmapResources, MissingResourceIsZeroBySizeAndDrawsNothing) {
  Bitmap* missing = new Bitmap(4242);
  EXPECT_FALSE(missing->hasImage());
  EXPECT_EQ(missing->width(), 0);
  EXPECT_EQ(missing->height(), 0);
  const Picture p = render(20, 20, kPaper, [&](Canvas& c) {
    missing->draw(&c, Rect{0, 0, 20, 20}, Point{0, 0});
    missing->drawTransparent(&c, Rect{0, 0, 20, 20}, Point{0, 0});
    missing->drawBlended(&c, Rect{0, 0, 20, 20}, Point{0, 0}, 255);
  });
  EXPECT_EQ(p.count(kPaper), 400);
  missing->release();
}

TEST(BitmapResources, ReferenceCounting) {
  Bitmap* bitmap = new Bitmap(kBitmapFaderHandle);
  EXPECT_EQ(bitmap->referenceCount(), 1);
  bitmap->retain();
  bitmap->retain();
  EXPECT_EQ(bitmap->referenceCount(), 3);
  bitmap->release();
  EXPECT_EQ(bitmap->referenceCount(), 2);
  // A holder that keeps it draws with it after the creator let go.
  bitmap->release();
  const Picture p = render(14, 27, kPaper, [&](Canvas& c) {
    bitmap->draw(&c, Rect{0, 0, 14, 27}, Point{0, 0});
  });
  EXPECT_LT(p.count(kPaper), 14 * 27);
  bitmap->release();  // the last reference: deleted (leak and sanitizer checks see the rest)
}

TEST(BitmapResources, DrawingOnACanvasWithoutDeviceContextDoesNothing) {
  Bitmap* pattern = new Bitmap(kTestPattern);
  Canvas detached(nullptr, nullptr, nullptr);
  pattern->draw(&detached, Rect{0, 0, 16, 8}, Point{0, 0});
  pattern->drawTransparent(&detached, Rect{0, 0, 16, 8}, Point{0, 0});
  pattern->drawBlended(&detached, Rect{0, 0, 16, 8}, Point{0, 0}, 128);
  pattern->draw(nullptr, Rect{0, 0, 16, 8}, Point{0, 0});
  // The mask is made at the first transparent draw that reaches a device context, from the
  // colour in force then.
  pattern->setTransparentColor(kNearWhite);
  const Picture p = render(16, 8, kPaper, [&](Canvas& c) {
    pattern->drawTransparent(&c, Rect{0, 0, 16, 8}, Point{0, 0});
  });
  EXPECT_EQ(p.colorAt(0, 0), colorWhite);
  EXPECT_EQ(p.colorAt(4, 0), kPaper);
  pattern->release();
}

// ---- off-screen canvases ---------------------------------------------------------------

TEST(OffscreenCanvas, StartsInItsBackgroundColour) {
  for (const Color background : {colorBlack, colorWhite, colorGrey, kBoxBlue}) {
    OffscreenCanvas canvas(nullptr, 30, 40, background);
    EXPECT_EQ(canvas.getWidth(), 30);
    EXPECT_EQ(canvas.getHeight(), 40);
    EXPECT_EQ(canvas.getFillColor(), background);
    EXPECT_EQ(canvas.getLineColor(), background);
    EXPECT_EQ(snapshot(canvas, 30, 40).count(background), 30 * 40);
  }
}

TEST(OffscreenCanvas, EmptyAndNegativeSizesAreHarmless) {
  OffscreenCanvas empty(nullptr, 0, 0, colorRed);
  OffscreenCanvas negative(nullptr, -5, 10, colorRed);
  EXPECT_EQ(negative.getWidth(), 0);
  empty.frameRect(Rect{0, 0, 10, 10});
  negative.drawTextLine("text", Rect{0, 0, 10, 10}, true, kAlignCenter);
  OffscreenCanvas target(nullptr, 10, 10, colorBlack);
  empty.copyTo(&target, Rect{0, 0, 10, 10}, Point{0, 0});
  empty.copyTo(nullptr, Rect{0, 0, 10, 10}, Point{0, 0});
}

// ---- text geometry ---------------------------------------------------------------------

// Opaque text fills its cell with the fill colour, so the bounds of everything drawn are the
// cell: where the text starts, where it ends, how high it is.
Rect textCell(const char* text, const Rect& box, int32_t alignment, int32_t fontId = 3) {
  const Picture p = render(200, 80, kPaper, [&](Canvas& c) {
    c.setFont(fontId);
    c.setTextColor(colorWhite);
    c.setFillColor(kBoxBlue);
    c.drawTextLine(text, box, true, alignment);
  });
  return p.boundsOfOther(kPaper);
}

TEST(TextGeometry, AlignmentsAndTheLeftIndent) {
  const Rect box{10, 10, 150, 40};
  const Rect left = textCell("Mix 50%", box, kAlignLeft);
  const Rect centre = textCell("Mix 50%", box, kAlignCenter);
  const Rect right = textCell("Mix 50%", box, kAlignRight);
  // Left: one pixel inside the box; right: ends on the box's last column, no indent.
  EXPECT_EQ(left.left, box.left + 1);
  EXPECT_EQ(right.right, box.right - 1);
  // Centred: equal margins within a pixel.
  EXPECT_LE(abs((centre.left - box.left) - (box.right - 1 - centre.right)), 1);
  // The same cell wherever it goes.
  EXPECT_EQ(left.width(), right.width());
  EXPECT_EQ(left.width(), centre.width());
  EXPECT_GT(left.width(), 20);
  // 3 and any other value are left alignment, with the indent.
  EXPECT_EQ(textCell("Mix 50%", box, 3), left);
  EXPECT_EQ(textCell("Mix 50%", box, -1), left);
}

TEST(TextGeometry, CentredVerticallyInEveryBoxHeight) {
  const Rect tall = textCell("Hg", Rect{10, 0, 100, 80}, kAlignLeft);
  const int32_t cellHeight = tall.height() + 1;
  // A 12-pixel face has a cell taller than its character height.
  EXPECT_GT(cellHeight, 12);
  EXPECT_LT(cellHeight, 20);
  for (int32_t height = cellHeight; height <= cellHeight + 13; ++height) {
    const Rect box{10, 20, 100, 20 + height};
    const Rect cell = textCell("Hg", box, kAlignLeft);
    EXPECT_EQ(cell.height() + 1, cellHeight) << height;
    const int32_t above = cell.top - box.top;
    const int32_t below = box.bottom - 1 - cell.bottom;
    EXPECT_LE(abs(above - below), 1) << height;
  }
}

TEST(TextGeometry, ClippedToTheBox) {
  const char* text = "Sample Divider 65 and a great deal more";
  for (const bool opaque : {false, true}) {
    for (const int32_t alignment : {kAlignLeft, kAlignCenter, kAlignRight}) {
      const Rect box{40, 30, 90, 38};  // narrower and lower than the text
      const Picture p = render(200, 80, kPaper, [&](Canvas& c) {
        c.setFont(2);
        c.setTextColor(colorYellow);
        c.setFillColor(colorBlue);
        c.drawTextLine(text, box, opaque, alignment);
      });
      const Rect ink = p.boundsOfOther(kPaper);
      ASSERT_LE(ink.left, ink.right) << "nothing drawn";
      EXPECT_GE(ink.left, box.left);
      EXPECT_LE(ink.right, box.right - 1);
      EXPECT_GE(ink.top, box.top);
      EXPECT_LE(ink.bottom, box.bottom - 1);
      if (opaque) {
        // The cell overflows the box on both sides, so the box is filled edge to edge.
        EXPECT_EQ(ink, (Rect{alignment == kAlignLeft ? box.left + 1 : box.left, box.top,
                             box.right - 1, box.bottom - 1}));
      }
    }
  }
}

TEST(TextGeometry, TransparentTextInksInsideItsCell) {
  const Rect box{10, 10, 150, 40};
  const Rect cell = textCell("Hello", box, kAlignLeft);
  const Picture p = render(200, 80, kPaper, [&](Canvas& c) {
    c.setFont(3);
    c.setTextColor(colorWhite);
    c.setFillColor(kBoxBlue);
    c.drawTextLine("Hello", box, false, kAlignLeft);
  });
  EXPECT_EQ(p.count(kBoxBlue), 0);
  const Rect ink = p.boundsOfOther(kPaper);
  // The first inked column is at or just right of the indented start; "H" has a small left
  // bearing on every rasteriser.
  EXPECT_GE(ink.left, box.left + 1);
  EXPECT_LE(ink.left, box.left + 3);
  EXPECT_GE(ink.top, cell.top);
  EXPECT_LE(ink.bottom, cell.bottom);
  EXPECT_LE(ink.right, cell.right + 1);
  EXPECT_GT(p.count(colorWhite), 10);
}

TEST(TextGeometry, OffsetMovesTextAndAmpersandIsDrawn) {
  const Rect box{10, 10, 150, 40};
  const Picture plain = render(200, 80, kPaper, [&](Canvas& c) {
    c.setFont(2);
    c.drawTextLine("R&D", box, false, kAlignCenter);
  });
  const Picture moved = render(200, 80, kPaper, [&](Canvas& c) {
    c.setFont(2);
    c.offset = Point{7, 5};
    c.drawTextLine("R&D", box, false, kAlignCenter);
  });
  for (int32_t y = 0; y < 70; ++y) {
    for (int32_t x = 0; x < 190; ++x) {
      ASSERT_EQ(plain.at(x, y), moved.at(x + 7, y + 5)) << x << "," << y;
    }
  }
  // No prefix processing: "&" takes room of its own.
  EXPECT_GT(textCell("R&D", box, kAlignLeft, 2).width(),
            textCell("RD", box, kAlignLeft, 2).width() + 3);
}

TEST(TextGeometry, EveryFontDrawsAndSizesGrowWithTheTable) {
  int32_t previousHeight = 0;
  // Ordered by table size: 6 (9), 5 (10), 4 (11), 3 (12), 2 (14), 1 (18).
  for (const int32_t fontId : {6, 5, 4, 3, 2, 1}) {
    const Rect cell = textCell("Ag", Rect{10, 0, 190, 80}, kAlignLeft, fontId);
    EXPECT_GE(cell.height() + 1, previousHeight) << fontId;
    EXPECT_GE(cell.height() + 1, kFontSizes[fontId]) << fontId;
    previousHeight = cell.height() + 1;
  }
  for (const int32_t fontId : {0, 7}) {
    const Picture p = render(200, 40, kPaper, [&](Canvas& c) {
      c.setFont(fontId);
      // An off-screen canvas keeps the device context's black text until it is set.
      c.setTextColor(colorWhite);
      c.drawTextLine("abc", Rect{0, 0, 200, 40}, false, kAlignLeft);
    });
    EXPECT_GT(40 * 200 - p.count(kPaper), 20) << fontId;
  }
}

TEST(TextGeometry, NullTextDrawsNothing) {
  const Picture p = render(40, 20, kPaper, [](Canvas& c) {
    c.drawTextLine(nullptr, Rect{0, 0, 40, 20}, true, kAlignLeft);
  });
  EXPECT_EQ(p.count(kPaper), 40 * 20);
}

}  // namespace
