// The controls drawn on whichever back-end this build has, compared with the same expected
// pictures (tests/conformance/controls_expected/) on both. Rasterised text differs between
// back-ends, so each case names the boxes its text may ink: those pixels are not compared,
// and everything around them (fills, frames, edges, bitmaps) must match exactly. Refresh with
//   BRAKKEL_UPDATE_EXPECTED=1 ctest -R controls_drawing_test   (native tree)
// and look at the pictures.
#include <gtest/gtest.h>

#include <initializer_list>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "gui/Bitmap.h"
#include "gui/controls/Fader.h"
#include "gui/controls/Knob.h"
#include "gui/controls/PopupImage.h"
#include "gui/controls/ToggleButton.h"
#include "gui/controls/ValueDisplay.h"
#include "resources/resource_ids.h"
#include "tests/conformance/golden_pictures.h"
#include "tests/conformance/gui_printers.h"

namespace {

constexpr Color kPaper{20, 40, 60, 0};
constexpr Color kBoxBlue{0, 15, 67, 0};
constexpr Color kLight{200, 200, 210, 0};
constexpr int32_t kTestPattern = 4001;  // tests/conformance/gui_test_pictures.rc

// Draws the view, then releases the creator's reference.
void drawOnce(Control* control, Canvas& canvas) {
  control->draw(&canvas);
  EXPECT_FALSE(control->needsRedraw());
  control->release();
}

ValueDisplay* display(const Rect& r, int32_t style, float value) {
  auto* d = new ValueDisplay(r, nullptr, style);
  d->setValue(value);
  d->setFillColor(kBoxBlue);
  d->setBorderColor(kLight);
  return d;
}

// Where a display's text may ink: the box inside its outline, and for shadow text one pixel
// further right and down (the shadow may cover the outline's right and bottom lines).
Rect textBox(const Rect& r, bool shadow = false) {
  const int32_t more = shadow ? 1 : 0;
  return Rect{r.left + 1, r.top + 1, r.right + more, r.bottom + more};
}

struct ControlCase {
  const char* name;
  int32_t width;
  int32_t height;
  void (*draw)(OffscreenCanvas& canvas);
  std::vector<Rect> text;
  // Rules the result must keep besides matching its picture; may be null.
  void (*check)(const Picture& result) = nullptr;
};

void PrintTo(const ControlCase& c, std::ostream* os) { *os << c.name; }

const Rect kPlain{4, 4, 64, 20};
const Rect kInset{70, 4, 130, 20};
const Rect kOutset{136, 4, 196, 20};
const Rect kShadow{4, 26, 64, 42};
const Rect kEdgesOnly{70, 26, 130, 42};
const Rect kOverPanel{136, 26, 196, 42};

constexpr Rect kDepthKnob{29, 90, 61, 122};  // where the editor puts its first knob

// The editor's knob (strip 1020 over the panel 1001) at value, on a canvas showing only the
// knob's rectangle.
void drawEditorKnob(OffscreenCanvas& c, float value, Bitmap* overlay = nullptr) {
  Bitmap* strip = new Bitmap(kBitmapKnobStrip);
  Bitmap* panel = new Bitmap(kBitmapBackground);
  auto* knob = new BufferedFilmstripKnob(kDepthKnob, nullptr, 1, 63, 32, strip, Point{0, 0}, panel);
  strip->release();
  panel->release();
  if (overlay != nullptr) {
    knob->setOverlay(overlay);
    knob->setOverlayEnabled(true);
  }
  knob->onAdded(nullptr);
  knob->setValue(value);
  c.offset = Point{-kDepthKnob.left, -kDepthKnob.top};
  knob->draw(&c);
  knob->onRemoved(nullptr);
  knob->release();
}

// Frame f of the strip over the panel's piece under the knob, white left out.
template <int32_t f>
void checkEditorKnob(const Picture& p) {
  const Picture strip = plainBitmap(kBitmapKnobStrip);
  const Picture panel = plainBitmap(kBitmapBackground);
  for (int32_t y = 0; y < 32; ++y) {
    for (int32_t x = 0; x < 32; ++x) {
      const Color s = strip.colorAt(x, 32 * f + y);
      const Color under = panel.colorAt(kDepthKnob.left + x, kDepthKnob.top + y);
      ASSERT_EQ(p.colorAt(x, y), s == colorWhite ? under : s) << f << ": " << x << "," << y;
    }
  }
}

// Three knobs side by side at 0, 0.5 and 1 over pieces of the panel.
void drawRotaryKnobs(OffscreenCanvas& c, int32_t width, Bitmap* indicator) {
  Bitmap* panel = new Bitmap(kBitmapBackground);
  const float values[] = {0.0f, 0.5f, 1.0f};
  for (int32_t i = 0; i < 3; ++i) {
    auto* knob = new RotaryKnob(Rect{i * width, 0, (i + 1) * width, width}, nullptr, 1, panel,
                                indicator, Point{20, 80});
    knob->setValue(values[i]);
    knob->draw(&c);
    knob->release();
  }
  panel->release();
}

// Faders of the editor's kind (handle 1003 over the panel's fader track at (157, 45)) side
// by side, one per value, 26 by 147 each.
void drawFaders(OffscreenCanvas& c, std::initializer_list<float> values) {
  Bitmap* panel = new Bitmap(kBitmapBackground);
  Bitmap* handle = new Bitmap(kBitmapFaderHandle);
  int32_t left = 0;
  for (const float value : values) {
    auto* fader = new VerticalFader(Rect{left, 0, left + 26, 147}, nullptr, 3, 0, 120, handle,
                                    panel, Point{157, 45}, styleOriginBottom);
    fader->onAdded(nullptr);
    fader->setValue(value);
    fader->draw(&c);
    fader->onRemoved(nullptr);
    fader->release();
    left += 26;
  }
  handle->release();
  panel->release();
}

// The top row of the handle of a fader drawn at the canvas's column left, found as the first
// row that differs from the panel's piece at (157, 45) less the handle's white rows above its
// first opaque one; -1 when the fader shows only the panel.
int32_t handleTop(const Picture& p, int32_t left) {
  const Picture panel = plainBitmap(kBitmapBackground);
  const Picture handle = plainBitmap(kBitmapFaderHandle);
  const int32_t surround = handle.boundsOfOther(colorWhite).top;
  for (int32_t y = 0; y < 147; ++y) {
    for (int32_t x = 0; x < 26; ++x) {
      if (p.at(left + x, y) != panel.at(157 + x, 45 + y)) return y - surround;
    }
  }
  return -1;
}

const ControlCase kCases[] = {
    {"toggle_buttons",
     80,
     16,
     [](OffscreenCanvas& c) {
       Bitmap* panel = new Bitmap(kBitmapBackground);
       panel->draw(&c, Rect{0, 0, 80, 16}, Point{20, 150});
       panel->release();
       const float values[] = {0.0f, 1.0f, 0.3f, -1.0f};
       for (int i = 0; i < 4; ++i) {
         Bitmap* b = new Bitmap(kBitmapModeButton1 + i);
         auto* button = new ToggleButton(Rect{2 + 19 * i, 2, 17 + 19 * i, 13}, nullptr, 0, b);
         b->release();
         button->setValue(values[i]);
         // The last one through the bitmap's corner colour, which leaves the panel.
         if (i == 3) {
           b->setTransparentColor(makeColor(0, 0, 0));
           button->setTransparent(true);
         }
         drawOnce(button, c);
       }
     },
     {}},
    {"value_display_styles",
     200,
     48,
     [](OffscreenCanvas& c) {
       drawOnce(display(kPlain, 0, 0.5f), c);
       drawOnce(display(kInset, styleInset, 0.25f), c);
       drawOnce(display(kOutset, styleOutset, 1.0f), c);
       ValueDisplay* shadow = display(kShadow, styleShadowText, 0.75f);
       shadow->setShadowColor(colorRed);
       shadow->setTextColor(colorYellow);
       drawOnce(shadow, c);
       // Both edge bits: inset decides. No text.
       drawOnce(display(kEdgesOnly, styleInset | styleOutset | styleNoText, 0.0f), c);
       // Over a piece of the panel, transparent: no fill, no frame.
       Bitmap* panel = new Bitmap(kBitmapBackground);
       ValueDisplay* over = display(kOverPanel, styleNoText, 0.0f);
       over->setBackground(panel);
       over->setBackgroundOffset(Point{kOverPanel.left, 140});
       panel->release();
       drawOnce(over, c);
     },
     {textBox(kPlain), textBox(kInset), textBox(kOutset), textBox(kShadow, true)}},
    {"value_display_hidden_parts",
     200,
     24,
     [](OffscreenCanvas& c) {
       // No draw at all, then a transparent display: only its text would show.
       drawOnce(display(Rect{4, 4, 64, 20}, styleNoDraw, 0.5f), c);
       ValueDisplay* see = display(Rect{70, 4, 130, 20}, styleNoText, 0.5f);
       see->setTransparent(true);
       drawOnce(see, c);
       drawOnce(display(Rect{136, 4, 196, 20}, styleNoText | styleOutset, 0.5f), c);
     },
     {}},
    {"text_entry",
     200,
     24,
     [](OffscreenCanvas& c) {
       auto* entry =
           new TextEntry(Rect{4, 4, 96, 20}, nullptr, 101, "12.0 bits", nullptr, styleInset);
       entry->setFillColor(kBoxBlue);
       entry->setBorderColor(kLight);
       drawOnce(entry, c);
       Bitmap* panel = new Bitmap(kBitmapBackground);
       auto* over = new TextEntry(Rect{104, 4, 196, 20}, nullptr, 102, "50%", panel, 0);
       panel->release();
       over->setBackgroundOffset(Point{60, 22});
       over->setAlignment(kAlignRight);
       drawOnce(over, c);
     },
     {textBox(Rect{4, 4, 96, 20}), Rect{104, 4, 196, 20}}},
    {"popup_closed_and_open",
     198,
     214,
     [](OffscreenCanvas& c) {
       Bitmap* about = new Bitmap(kBitmapAbout);
       auto* closed =
           new PopupImage(Rect{0, 0, 10, 10}, nullptr, 1, about, Rect{0, 0, 198, 107}, Point{0, 0});
       drawOnce(closed, c);
       auto* open = new PopupImage(Rect{0, 0, 10, 10}, nullptr, 1, about, Rect{0, 107, 198, 214},
                                   Point{0, 107});
       open->setValue(1.0f);
       drawOnce(open, c);
       about->release();
     },
     {}},
    {"about_screen_open",
     198,
     214,
     [](OffscreenCanvas& c) {
       Bitmap* about = new Bitmap(kBitmapAbout);
       auto* screen =
           new AboutScreen(Rect{0, 0, 198, 214}, nullptr, 9999, about, Rect{0, 0, 198, 214},
                           Point{0, 0}, Point{0, 172}, "Version 1.0");
       about->release();
       screen->setTextColor(colorWhite);
       screen->setValue(1.0f);
       drawOnce(screen, c);
     },
     {Rect{0, 172, 198, 187}}},
    // Knobs and faders at a few values, over the editor's pictures.
    {"knob_buffered_0",
     32,
     32,
     [](OffscreenCanvas& c) { drawEditorKnob(c, 0.0f); },
     {},
     checkEditorKnob<0>},
    {"knob_buffered_half",
     32,
     32,
     [](OffscreenCanvas& c) { drawEditorKnob(c, 0.5f); },
     {},
     checkEditorKnob<31>},
    {"knob_buffered_1",
     32,
     32,
     [](OffscreenCanvas& c) { drawEditorKnob(c, 1.0f); },
     {},
     checkEditorKnob<62>},
    // Out of range: the last frame above 1, the first for NaN, never a row past the strip.
    {"knob_buffered_above_1",
     32,
     32,
     [](OffscreenCanvas& c) { drawEditorKnob(c, 7.5f); },
     {},
     checkEditorKnob<62>},
    {"knob_buffered_infinity",
     32,
     32,
     [](OffscreenCanvas& c) { drawEditorKnob(c, std::numeric_limits<float>::infinity()); },
     {},
     checkEditorKnob<62>},
    {"knob_buffered_nan",
     32,
     32,
     [](OffscreenCanvas& c) { drawEditorKnob(c, std::numeric_limits<float>::quiet_NaN()); },
     {},
     checkEditorKnob<0>},
    {"knob_buffered_overlay",
     32,
     32,
     [](OffscreenCanvas& c) {
       Bitmap* overlay = new Bitmap(kBitmapAbout);
       drawEditorKnob(c, 0.5f, overlay);
       overlay->release();
     },
     {}},
    {"knob_strip_inverted",
     40,
     40,
     [](OffscreenCanvas& c) {
       Bitmap* strip = new Bitmap(kBitmapKnobStrip);
       auto* knob = new FilmstripKnob(Rect{4, 4, 36, 36}, nullptr, 1, 63, 32, strip, Point{0, 0});
       strip->release();
       knob->setInvertedStrip(true);
       knob->setTransparent(true);
       knob->setValue(0.25f);  // frame floor(0.75 * 62) = 46
       knob->draw(&c);
       knob->release();
     },
     {},
     [](const Picture& p) {
       const Picture strip = plainBitmap(kBitmapKnobStrip);
       for (int32_t y = 0; y < 32; ++y) {
         for (int32_t x = 0; x < 32; ++x) {
           const Color image = strip.colorAt(x, 32 * 46 + y);
           ASSERT_EQ(p.colorAt(4 + x, 4 + y), image == colorWhite ? kPaper : image);
         }
       }
     }},
    {"knob_rotary_lines",
     96,
     32,
     [](OffscreenCanvas& c) { drawRotaryKnobs(c, 32, nullptr); },
     {},
     [](const Picture& p) {
       // Tips three pixels inside the radius at the lower left, the top and the lower
       // right: the grey shadow starts one pixel left of the tip, the white line one pixel
       // up and right of the shadow.
       const Point tips[] = {{7, 25}, {32 + 16, 3}, {64 + 25, 25}};
       for (const Point& t : tips) {
         EXPECT_EQ(p.colorAt(t.x - 1, t.y), colorGrey) << t.x;
         EXPECT_EQ(p.colorAt(t.x, t.y - 1), colorWhite) << t.x;
       }
     }},
    {"knob_rotary_bitmap",
     144,
     48,
     [](OffscreenCanvas& c) {
       Bitmap* indicator = new Bitmap(kTestPattern);
       drawRotaryKnobs(c, 48, indicator);
       indicator->release();
     },
     {}},
    {"fader_values",
     26 * 8,
     147,
     [](OffscreenCanvas& c) {
       drawFaders(c, {1.0f, 0.5f, 0.0f, 0.25f, 0.05f, 0.1f, 0.35f, 0.55f});
     },
     {},
     [](const Picture& p) {
       // Value 1 at the top, 0 with its bottom at the fader's bottom, 0.5 at 60 of 120.
       // The travel times 1 - value is a single-precision product, truncated: 120 x 0.95f
       // rounds to 114 (its exact value, 113.99999857, would truncate to 113), and so on.
       const int32_t tops[] = {0, 60, 120, 90, 114, 108, 78, 54};
       for (int32_t i = 0; i < 8; ++i) EXPECT_EQ(handleTop(p, 26 * i), tops[i]) << i;
     }},
    {"fader_out_of_range",
     26 * 4,
     147,
     [](OffscreenCanvas& c) {
       drawFaders(c, {1.5f, -0.5f, std::numeric_limits<float>::quiet_NaN(),
                      -std::numeric_limits<float>::infinity()});
     },
     {},
     [](const Picture& p) {
       EXPECT_EQ(handleTop(p, 0), 0);    // above the range: held at the top bound
       EXPECT_EQ(handleTop(p, 26), -1);  // below it: pushed past the bottom bound, not drawn
       EXPECT_EQ(handleTop(p, 52), 0);   // NaN: no pixels, the travel's start
       EXPECT_EQ(handleTop(p, 78), -1);
     }},
    {"fader_horizontal_origins",
     160,
     3 * 14,
     [](OffscreenCanvas& c) {
       Bitmap* handle = new Bitmap(kTestPattern);  // 16 x 8
       const int32_t styles[] = {styleHorizontal | styleOriginLeft,
                                 styleHorizontal | styleOriginRight, styleHorizontal};
       for (int32_t i = 0; i < 3; ++i) {
         auto* fader = new Fader(Rect{0, 14 * i, 160, 14 * i + 14}, nullptr, 1, 0, 144, handle,
                                 nullptr, Point{0, 0}, styles[i]);
         fader->setHandleOrigin(Point{0, 3});
         fader->setHandleTransparent(false);
         fader->onAdded(nullptr);
         fader->setValue(0.25f);
         fader->draw(&c);
         fader->onRemoved(nullptr);
         fader->release();
       }
       handle->release();
     },
     {},
     [](const Picture& p) {
       // Without a background the off-screen canvas's black shows around the handle: 36
       // pixels from the left for origin left, 108 for origin right and for no origin bit.
       EXPECT_EQ(p.boundsOfOther(colorBlack).top, 3);
       EXPECT_NE(p.at(36, 3), colorBlack.rgb());
       EXPECT_EQ(p.at(35, 3), colorBlack.rgb());
       EXPECT_NE(p.at(108, 17), colorBlack.rgb());
       EXPECT_EQ(p.at(107, 17), colorBlack.rgb());
       EXPECT_NE(p.at(108, 31), colorBlack.rgb());
       EXPECT_EQ(p.at(107, 31), colorBlack.rgb());
     }},
};

class ControlDrawing : public ::testing::TestWithParam<ControlCase> {};

TEST_P(ControlDrawing, Draws) {
  const ControlCase& c = GetParam();
  OffscreenCanvas canvas(nullptr, c.width, c.height, kPaper);
  c.draw(canvas);
  const Picture result = snapshot(canvas, c.width, c.height);
  const std::string name = std::string("controls_") + c.name;
  const std::string dump = outputDir() + "/" + name + ".png";
  EXPECT_TRUE(writePng(dump.c_str(), result.width, result.height, result.pixels.data()));
  // Text stays in its boxes and inks each of them.
  for (const Rect& box : c.text) {
    int32_t inked = 0;
    for (int32_t y = box.top; y < box.bottom; ++y) {
      for (int32_t x = box.left; x < box.right; ++x) {
        const Color p = result.colorAt(x, y);
        inked += p != kBoxBlue && p != kPaper && p != kLight ? 1 : 0;
      }
    }
    EXPECT_GT(inked, 10) << c.name << " text at " << box.left << "," << box.top;
  }
  if (c.check != nullptr) c.check(result);
  compareWithExpected(name, result, 0, c.text);
}

INSTANTIATE_TEST_SUITE_P(Cases, ControlDrawing, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ControlCase>& param) {
                           return std::string(param.param.name);
                         });

}  // namespace
