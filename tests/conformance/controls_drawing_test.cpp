// The controls drawn on whichever back-end this build has, compared with the same expected
// pictures (tests/conformance/controls_expected/) on both. Rasterised text differs between
// back-ends, so each case names the boxes its text may ink: those pixels are not compared,
// and everything around them (fills, frames, edges, bitmaps) must match exactly. Refresh with
//   BRAKKEL_UPDATE_EXPECTED=1 ctest -R controls_drawing_test   (native tree)
// and look at the pictures.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "gui/Bitmap.h"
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
};

void PrintTo(const ControlCase& c, std::ostream* os) { *os << c.name; }

const Rect kPlain{4, 4, 64, 20};
const Rect kInset{70, 4, 130, 20};
const Rect kOutset{136, 4, 196, 20};
const Rect kShadow{4, 26, 64, 42};
const Rect kEdgesOnly{70, 26, 130, 42};
const Rect kOverPanel{136, 26, 196, 42};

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
  compareWithExpected(name, result, 0, c.text);
}

INSTANTIATE_TEST_SUITE_P(Cases, ControlDrawing, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ControlCase>& param) {
                           return std::string(param.param.name);
                         });

}  // namespace
