// The two-state button and the popup image with its about screen.
#include <gtest/gtest.h>

#include <algorithm>

#include "gui/Bitmap.h"
#include "gui/controls/PopupImage.h"
#include "gui/controls/ToggleButton.h"
#include "resources/resource_ids.h"
#include "tests/conformance/gui_printers.h"
#include "tests/unit/control_harness.h"

using control_test::Harness;
using control_test::Log;

namespace {

constexpr Color kPaper{20, 40, 60, 0};

// The rows of the 15 x 22 mode button bitmap that a draw shows, as pixels.
std::vector<uint32_t> drawnButton(float value, bool transparent, Color seeThrough = colorWhite) {
  Bitmap* bitmap = new Bitmap(kBitmapModeButton1);
  bitmap->setTransparentColor(seeThrough);
  // The button is 15 x 11, half of the 22-row bitmap, so each draw shows only the half that its
  // value selects.
  ToggleButton button(Rect{0, 0, 15, 11}, nullptr, 0, bitmap);
  // The button holds a reference of its own, so dropping the creator's reference here leaves the
  // bitmap alive until the button goes.
  bitmap->release();
  button.setTransparent(transparent);
  button.setValue(value);
  OffscreenCanvas canvas(nullptr, 15, 11, kPaper);
  button.draw(&canvas);
  // A draw is expected to clear the redraw state, so a dirty button after drawing fails the case.
  EXPECT_FALSE(button.needsRedraw());
  std::vector<uint32_t> pixels(15 * 11);
  canvas.readPixels(Rect{0, 0, 15, 11}, pixels.data());
  return pixels;
}

// Draws the bitmap with its source shifted down by row: row 0 gives the upper 11 rows and row 11
// the lower ones, as reference pixels for drawnButton.
std::vector<uint32_t> bitmapHalf(int32_t row) {
  Bitmap* bitmap = new Bitmap(kBitmapModeButton1);
  OffscreenCanvas canvas(nullptr, 15, 11, kPaper);
  bitmap->draw(&canvas, Rect{0, 0, 15, 11}, Point{0, row});
  bitmap->release();
  std::vector<uint32_t> pixels(15 * 11);
  canvas.readPixels(Rect{0, 0, 15, 11}, pixels.data());
  return pixels;
}

TEST(ToggleButtonDraw, ZeroShowsTheUpperHalfAnythingElseTheLower) {
  const auto upper = bitmapHalf(0);
  const auto lower = bitmapHalf(11);
  // Guards the test: if both halves were equal, every value check below would pass whatever half
  // was drawn.
  ASSERT_NE(upper, lower);
  EXPECT_EQ(drawnButton(0.0f, false), upper);
  // Negative values and values above 1 also draw the lower half, not only 1.
  for (float v : {1.0f, 0.3f, -1.0f, 2.0f}) EXPECT_EQ(drawnButton(v, false), lower) << v;
  // Transparent: pixels of the see-through colour leave the paper.
  const Color corner = Color::fromWord(lower[0]);
  // The lower half's top-left pixel is taken as the see-through colour, so at least one pixel is
  // sure to match it.
  const auto see = drawnButton(1.0f, true, corner);
  int32_t paper = 0;
  for (size_t i = 0; i < see.size(); ++i) {
    if (lower[i] == corner.rgb()) {
      EXPECT_EQ(see[i], kPaper.rgb());
      ++paper;
    } else {
      EXPECT_EQ(see[i], lower[i]);
    }
  }
  // Proves the transparent path was exercised at all: without matching pixels the loop would only
  // compare unchanged ones.
  EXPECT_GT(paper, 0);
}

TEST(ToggleButtonMouse, ClicksByValueAndButton) {
  struct Case {
    float before;
    MouseState state;
    bool accepts;
    float after;
    Log expected;
  };
  // In these cases 0, 0.5, 0.99 and -0.5 become 1, while 1, 1.7 and -1 become 0. One idle pump
  // comes before the notice, and right or middle presses or a button that refuses the mouse leave
  // the log empty.
  const Case cases[] = {
      {0.0f, kMouseLeft, true, 1.0f, {"idle", "changed 1"}},
      {0.5f, kMouseLeft, true, 1.0f, {"idle", "changed 1"}},
      {0.99f, kMouseLeft, true, 1.0f, {"idle", "changed 1"}},
      {1.0f, kMouseLeft, true, 0.0f, {"idle", "changed 0"}},
      {1.7f, kMouseLeft, true, 0.0f, {"idle", "changed 0"}},
      {-0.5f, kMouseLeft, true, 1.0f, {"idle", "changed 1"}},
      {-1.0f, kMouseLeft, true, 0.0f, {"idle", "changed 0"}},
      // No reset for buttons: Control is just a modifier here.
      {1.0f, kMouseLeft | kMouseControl, true, 0.0f, {"idle", "changed 0"}},
      {0.0f, kMouseRight, true, 0.0f, {}},
      {0.0f, kMouseMiddle, true, 0.0f, {}},
      {0.0f, kMouseLeft, false, 0.0f, {}},
  };
  for (const Case& c : cases) {
    // A fresh harness for each case, so that neither the log nor the pointer state carries over.
    Harness h;
    auto* button = h.add(new ToggleButton(Rect{10, 10, 25, 21}, &h, 10000, nullptr));
    button->setAcceptsMouse(c.accepts);
    button->setValue(c.before);
    // No pointer script is given, so the one idle pump plays nothing, and press clears the pointer
    // state afterwards.
    EXPECT_EQ(h.press(button, Point{12, 12}, c.state), c.expected) << c.before << " " << c.state;
    EXPECT_EQ(button->getValue(), c.after) << c.before << " " << c.state;
  }
}

// The listener puts the value back to 1 on every notice, yet each press still toggles from 1 and
// tells "changed 0", so the button never gets stuck silent.
TEST(ToggleButtonMouse, ToldOnEveryClickEvenWhenTheListenerSetsItBack) {
  Harness h;
  auto* button = h.add(new ToggleButton(Rect{10, 10, 25, 21}, &h, 10000, nullptr));
  button->setValue(1.0f);
  // The editor keeps its active mode button lit.
  h.onChanged = [](Control* control) { control->setValue(1.0f); };
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(h.press(button, Point{12, 12}, kMouseLeft), (Log{"idle", "changed 0"}));
    EXPECT_EQ(button->getValue(), 1.0f);
  }
  // The wheel does nothing on a button: no notice, and the answer is false.
  EXPECT_TRUE(h.wheel(button, 1.0f).empty());
  EXPECT_FALSE(h.lastWheelAnswer);
}

// ---- popup and about screen -------------------------------------------------------------

constexpr Rect kHot{100, 7, 195, 27};
// The same rectangle as the harness frame, so the open popup covers the whole display.
constexpr Rect kWhole{0, 0, 198, 214};

struct PopupFixture {
  // The harness gets a window here, so that clicks arrive as window events and the window's pixels
  // can be read.
  PopupFixture() : h(true) {
    Bitmap* panel = new Bitmap(kBitmapBackground);
    h.frame.setBackground(panel);
    panel->release();
    Bitmap* about = new Bitmap(kBitmapAbout);
    screen = h.add(
        new AboutScreen(kHot, &h, 9999, about, kWhole, Point{0, 0}, Point{0, 172}, "Version 1.0"));
    about->release();
    screen->setTextColor(colorYellow);
    // The first paint, so that the window shows the panel.
    headless::sendPaint(h.frameWindow());
  }
  Color at(int32_t x, int32_t y) { return h.pixels()->colorAt(x, y); }
  Harness h;
  AboutScreen* screen;
};

// Draws a single pixel of the bitmap, at source offset (x, y), on a 1 x 1 canvas, giving the
// colour expected at that point of the window.
Color bitmapPixel(int32_t id, int32_t x, int32_t y) {
  Bitmap* bitmap = new Bitmap(id);
  OffscreenCanvas canvas(nullptr, 1, 1, kPaper);
  bitmap->draw(&canvas, Rect{0, 0, 1, 1}, Point{x, y});
  bitmap->release();
  uint32_t pixel = 0;
  canvas.readPixels(Rect{0, 0, 1, 1}, &pixel);
  return Color::fromWord(pixel);
}

TEST(PopupImage, OpensOnALeftClickAndClosesOnTheNextAnywhereInTheDisplay) {
  PopupFixture f;
  // The two pictures must differ at (20, 100), or opening and closing could not be seen in the
  // pixels.
  ASSERT_NE(bitmapPixel(kBitmapAbout, 20, 100), bitmapPixel(kBitmapBackground, 20, 100));
  EXPECT_EQ(f.at(20, 100), bitmapPixel(kBitmapBackground, 20, 100));

  EXPECT_TRUE(f.h.click(Point{150, 15}, kMouseRight, kMouseRight).empty());
  EXPECT_TRUE(f.h.click(Point{150, 15}, kMouseMiddle, kMouseMiddle).empty());
  EXPECT_EQ(f.screen->getValue(), 0.0f);

  // Open: drawn at once, modal, told once.
  EXPECT_EQ(f.h.click(Point{150, 15}, kMouseLeft), Log{"changed 1"});
  EXPECT_EQ(f.screen->getValue(), 1.0f);
  // While open, the size is the whole display and the saved rect keeps the hot area for closing.
  EXPECT_EQ(f.screen->getSize(), kWhole);
  EXPECT_EQ(f.screen->getSavedRect(), kHot);
  EXPECT_EQ(f.h.frame.getModalView(), f.screen);
  EXPECT_EQ(f.at(20, 100), bitmapPixel(kBitmapAbout, 20, 100));
  EXPECT_TRUE(f.screen->needsRedraw());

  // Far outside the hot area, inside the picture: closes, and the whole frame is drawn again.
  EXPECT_EQ(f.h.click(Point{5, 200}, kMouseLeft), Log{"changed 0"});
  EXPECT_EQ(f.screen->getValue(), 0.0f);
  EXPECT_EQ(f.screen->getSize(), kHot);
  EXPECT_EQ(f.h.frame.getModalView(), nullptr);
  EXPECT_EQ(f.at(20, 100), bitmapPixel(kBitmapBackground, 20, 100));
  Rect area{};
  // While closed, the mouse area is only the hot rectangle, which is why the next click at (5,
  // 200) reaches nothing.
  EXPECT_EQ(f.screen->getMouseArea(area), kHot);

  // A press outside the hot area no longer reaches it.
  EXPECT_TRUE(f.h.click(Point{5, 200}, kMouseLeft).empty());
}

TEST(PopupImage, RefusedAsModalStaysClosedAndOpensLater) {
  PopupFixture f;
  View* other = new View(Rect{0, 0, 5, 5});
  f.h.frame.addView(other);
  ASSERT_TRUE(f.h.frame.setModalView(other));
  Point where{150, 15};
  // Called directly rather than through the window, so the refusal comes from the popup's own
  // modal check.
  f.screen->onMouseDown(&f.h.canvas, where);
  EXPECT_EQ(f.screen->getValue(), 0.0f);
  EXPECT_EQ(f.screen->getSize(), kHot);
  EXPECT_TRUE(f.h.take().empty());

  // Once the other modal view is cleared, the same press opens the popup.
  f.h.frame.setModalView(nullptr);
  EXPECT_EQ(f.h.click(where, kMouseLeft), Log{"changed 1"});
  EXPECT_EQ(f.screen->getSize(), kWhole);

  // Outside any frame nothing opens either.
  PopupImage loose(kHot, nullptr, 1, nullptr, kWhole, Point{0, 0});
  // No window event sets the pointer here, so the pressed state is set by hand around the direct
  // call.
  headless::setPointerState(kMouseLeft);
  loose.onMouseDown(&f.h.canvas, where);
  headless::setPointerState(0);
  EXPECT_EQ(loose.getValue(), 0.0f);
  EXPECT_EQ(loose.getSize(), kHot);
}

TEST(AboutScreen, ClosedDrawsNothingOpenWritesItsLineCentredInTheBand) {
  AboutScreen screen(kHot, nullptr, 9999, nullptr, Rect{10, 20, 190, 200}, Point{0, 0},
                     Point{0, 150}, "Version 1.0");
  EXPECT_EQ(screen.getTextColor(), colorBlack);
  screen.setTextColor(colorYellow);
  OffscreenCanvas canvas(nullptr, 198, 214, kPaper);
  screen.draw(&canvas);
  // Closed, the screen paints nothing and stays dirty; the count below proves every pixel is still
  // paper.
  EXPECT_TRUE(screen.needsRedraw());
  std::vector<uint32_t> pixels(198 * 214);
  canvas.readPixels(Rect{0, 0, 198, 214}, pixels.data());
  EXPECT_EQ(std::count(pixels.begin(), pixels.end(), kPaper.rgb()), 198 * 214);

  // Opened by hand, as the click would: value 1 and the display rectangle as size.
  screen.setValue(1.0f);
  // Setting the value alone does not open it; the click would also set the display rectangle as
  // bounds.
  screen.setBounds(Rect{10, 20, 190, 200});
  screen.draw(&canvas);
  EXPECT_FALSE(screen.needsRedraw());
  canvas.readPixels(Rect{0, 0, 198, 214}, pixels.data());
  // Starts inverted so the first inked pixel sets all four edges; after the loop it is the
  // inclusive bounding box of everything drawn.
  Rect ink{198, 214, -1, -1};
  for (int32_t y = 0; y < 214; ++y) {
    for (int32_t x = 0; x < 198; ++x) {
      if (pixels[size_t(y) * 198 + size_t(x)] != kPaper.rgb()) {
        ink = Rect{std::min(ink.left, x), std::min(ink.top, y), std::max(ink.right, x),
                   std::max(ink.bottom, y)};
      }
    }
  }
  // The band: 180 wide from x = 10, rows 170 to 184.
  EXPECT_GE(ink.top, 170);
  EXPECT_LE(ink.bottom, 184);
  // The ink's midpoint must lie within 2 pixels of x = 100, the middle of the 180-wide band.
  EXPECT_NEAR((ink.left + ink.right) / 2.0, 10 + 180 / 2.0, 2.0);
}

}  // namespace
