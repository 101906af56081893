// The frame's window on this build's back-end, driven through one small driver per
// back-end (tests/conformance/frame_window_driver.h): its class and place in the host's
// window, paint and press events, idle updates after the first paint, redraws, the parent
// going first, cursors and the edit box's colours.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "gui/Bitmap.h"
#include "gui/Canvas.h"
#include "gui/Frame.h"
#include "gui/platform/Backend.h"
#include "host/Module.h"
#include "resources/resource_ids.h"
#include "tests/conformance/frame_probes.h"
#include "tests/conformance/frame_window_fixture.h"
#include "tests/conformance/gui_printers.h"

namespace {

using Calls = std::vector<std::string>;

// Reads one pixel from a row-major buffer 198 pixels wide, as read from kEditorSize; for example
// (20, 20) is index 20 * 198 + 20 = 3980, so x must stay below 198 and y below 214.
uint32_t at(const std::vector<uint32_t>& pixels, int32_t x, int32_t y) {
  return pixels[size_t(y) * 198 + size_t(x)];
}

// The expected class name comes from the same formatter applied to this module's handle, so the
// test holds wherever the module is loaded. The use count is 1 because the fixture holds one frame
// with a window.
TEST_F(FrameWindow, IsAVisibleChildAtTheParentsOriginOfTheModulesClass) {
  char expected[16];
  Frame::formatWindowClassName(moduleHandle(), expected);
  EXPECT_STREQ(Frame::windowClassName(), expected);
  EXPECT_EQ(driver.className(window), expected);
  EXPECT_TRUE(driver.isClassRegistered(expected));
  EXPECT_EQ(Frame::windowClassUseCount(), 1);
  EXPECT_EQ(driver.title(window), "Window");
  EXPECT_EQ(driver.parentOf(window), parent);
  EXPECT_EQ(frame->getParentWindow(), parent);
  EXPECT_EQ(driver.childCount(parent), 1);
  // The window sits at the parent's origin with the editor's size, so frame coordinates and parent
  // coordinates are the same here.
  EXPECT_EQ(driver.boundsInParent(window), kEditorSize);
  // Views may ask where the pointer is relative to the window.
  const Point origin = driver.screenOrigin(parent);
  // Because the window starts at the parent's origin, a pointer 10 right and 30 down from that
  // origin should read back as (10, 30) in frame coordinates.
  driver.movePointer(Point{origin.x + 10, origin.y + 30});
  Point where{};
  EXPECT_TRUE(frame->mouseLocation(where));
  EXPECT_EQ(where, (Point{10, 30}));
}

// The use count counts frames that own a window. The class is unregistered only when that count
// reaches zero, and a frame without a parent neither raises nor lowers it.
TEST_F(FrameWindow, FramesShareTheClassWhichGoesWithTheLastOne) {
  const std::string name = Frame::windowClassName();
  {
    Frame second(kEditorSize, parent, nullptr);
    EXPECT_EQ(Frame::windowClassUseCount(), 2);
    EXPECT_EQ(driver.className(second.getWindow()), name);
    Frame windowless(kEditorSize, nullptr, nullptr);  // takes no part
    EXPECT_EQ(windowless.getWindow(), nullptr);
    EXPECT_EQ(Frame::windowClassUseCount(), 2);
  }
  EXPECT_EQ(Frame::windowClassUseCount(), 1);
  EXPECT_TRUE(driver.isClassRegistered(name));
  // Resetting destroys the fixture's frame, which is the class's last user, so the class is
  // unregistered and the frame's window leaves the parent.
  frame.reset();
  EXPECT_EQ(Frame::windowClassUseCount(), 0);
  EXPECT_FALSE(driver.isClassRegistered(name));
  EXPECT_EQ(driver.childCount(parent), 0);
  // And the next frame registers it again.
  Frame again(kEditorSize, parent, nullptr);
  EXPECT_TRUE(driver.isClassRegistered(name));
}

TEST_F(FrameWindow, APaintWithAnEmptyUpdateAreaDrawsNothing) {
  // A freshly created window still waits for its first paint. Validating it below clears that, so
  // only the explicit paint calls in this test reach the frame.
  EXPECT_TRUE(driver.paintPending(window));     // a new window waits for its first paint
  add("corner", Rect{0, 0, 5, 5}, colorGreen);  // would overlap an empty area at (0, 0)
  log.take();
  driver.validate(window);
  driver.fill(window, colorBlack);
  // With an empty update area, no view is asked to draw and the first draw stays pending. The
  // black fill is still there and reads back as 0 at every pixel.
  driver.paintNothing(window);
  EXPECT_EQ(log.take(), Calls{});
  EXPECT_TRUE(frame->isFirstDrawPending());
  for (uint32_t pixel : driver.read(window, kEditorSize)) {
    ASSERT_EQ(pixel, 0u);
  }
}

TEST_F(FrameWindow, APaintDrawsTheBackgroundAndViewsOfTheUpdateAreaOnly) {
  driver.validate(window);
  driver.fill(window, colorMagenta);
  const Rect area{40, 40, 120, 110};
  // The area 40..120 by 40..110 overlaps "left" (10..60) and "right" (100..150), so both get
  // drawArea, and they are called in list order.
  driver.paint(window, &area);
  EXPECT_FALSE(driver.paintPending(window));
  EXPECT_FALSE(frame->isFirstDrawPending());
  EXPECT_EQ(log.take(), (Calls{"left.drawArea(40,40,120,110)", "right.drawArea(40,40,120,110)"}));
  const std::vector<uint32_t> shown = driver.read(window, kEditorSize);
  const std::vector<uint32_t> background = backgroundPixels();
  for (int32_t y = 0; y < 214; ++y) {
    for (int32_t x = 0; x < 198; ++x) {
      const bool inArea = x >= 40 && x < 120 && y >= 40 && y < 110;
      const bool inLeft = x >= 10 && x < 60 && y >= 10 && y < 60;
      const bool inRight = x >= 100 && x < 150 && y >= 100 && y < 150;
      // Views draw whole, but nothing reaches the window outside the area.
      const uint32_t expected = !inArea   ? colorMagenta.rgb()
                                : inLeft  ? colorRed.rgb()
                                : inRight ? colorBlue.rgb()
                                          : at(background, x, y);
      ASSERT_EQ(at(shown, x, y), expected) << x << "," << y;
    }
  }
}

TEST_F(FrameWindow, IdleUpdatesWaitForTheFirstPaintThenDrawStraightToTheWindow) {
  driver.validate(window);
  driver.fill(window, colorMagenta);
  left->setNeedsRedraw(true);
  right->setNeedsRedraw(true);
  frame->setNeedsRedraw(true);
  frame->updateDirtyViews();
  // Before the first paint, updateDirtyViews draws nothing even though the frame and both views
  // are dirty.
  EXPECT_EQ(log.take(), Calls{});
  EXPECT_EQ(at(driver.read(window, kEditorSize), 20, 20), colorMagenta.rgb());

  driver.paint(window, nullptr);
  log.take();
  // Clearing the frame's own flag leaves only the views' flags to decide what the idle update
  // draws.
  frame->setNeedsRedraw(false);
  driver.fill(window, colorMagenta);
  frame->updateDirtyViews();
  EXPECT_EQ(log.take(), (Calls{"left.draw", "right.draw"}));
  EXPECT_FALSE(frame->hasDirtyViews());
  const std::vector<uint32_t> shown = driver.read(window, kEditorSize);
  EXPECT_EQ(at(shown, 20, 20), colorRed.rgb());
  EXPECT_EQ(at(shown, 120, 120), colorBlue.rgb());
  // (80, 70) lies in neither view, so it keeps the magenta fill and no background is copied.
  EXPECT_EQ(at(shown, 80, 70), colorMagenta.rgb());  // the background was not dirty
  left->setNeedsRedraw(true);
  frame->updateDirtyViews();
  // Each idle update clears the flags of the views it draws. A second update with nothing newly
  // dirty therefore draws nothing.
  EXPECT_EQ(log.take(), (Calls{"left.draw"}));
  frame->updateDirtyViews();
  EXPECT_EQ(log.take(), Calls{});
}

TEST_F(FrameWindow, PressesOfEveryButtonReachTheFrameWithACanvas) {
  for (const MouseState button : {kMouseLeft, kMouseRight, kMouseMiddle}) {
    // Every button reaches the frame as the same press at the same frame point.
    driver.press(window, Point{25, 35}, button);
    EXPECT_EQ(log.take(), (Calls{"left.press(25,35) focus=none"})) << button;
  }
  // (80, 80) lies outside both views, so no view gets the press.
  driver.press(window, Point{80, 80}, kMouseLeft);
  EXPECT_EQ(log.take(), Calls{});
}

TEST_F(FrameWindow, RedrawDrawsOneViewOfTheListOrTheWholeFrame) {
  driver.paint(window, nullptr);
  log.take();
  driver.fill(window, colorMagenta);
  frame->redraw(right);
  EXPECT_EQ(log.take(), (Calls{"right.draw"}));
  std::vector<uint32_t> shown = driver.read(window, kEditorSize);
  EXPECT_EQ(at(shown, 120, 120), colorBlue.rgb());
  EXPECT_EQ(at(shown, 20, 20), colorMagenta.rgb());
  ProbeView stranger("stranger", Rect{0, 0, 5, 5}, &log);
  // A view that is not in the frame's list makes redraw fall back to a whole draw, which is the
  // same result as passing null.
  frame->redraw(&stranger);
  EXPECT_EQ(log.take(), (Calls{"left.draw", "right.draw"}));
  frame->redraw(nullptr);
  EXPECT_EQ(log.take(), (Calls{"left.draw", "right.draw"}));
  shown = driver.read(window, kEditorSize);
  // The whole draw copies the background back over the magenta fill between the views.
  EXPECT_EQ(at(shown, 80, 70), at(backgroundPixels(), 80, 70));
  EXPECT_EQ(at(shown, 20, 20), colorRed.rgb());
}

TEST_F(FrameWindow, AParentDestroyedFirstClosesTheFrameWhichStillAnswers) {
  driver.paint(window, nullptr);
  log.take();
  const std::string name = Frame::windowClassName();
  // Destroying the parent also closes the frame's window. Afterwards the frame keeps its views but
  // draws nothing on idle updates.
  driver.destroyParent(parent);
  parent = nullptr;
  EXPECT_FALSE(frame->isWindowOpen());
  EXPECT_EQ(frame->getParentWindow(), nullptr);
  EXPECT_FALSE(driver.isWindow(window));
  left->setNeedsRedraw(true);
  frame->updateDirtyViews();
  EXPECT_EQ(log.take(), Calls{});
  EXPECT_EQ(frame->viewCount(), 2);
  // Tearing down the closed frame still removes and deletes its views in list order and gives up
  // its share of the window class.
  frame.reset();  // still answers, and goes quietly
  EXPECT_EQ(log.take(), (Calls{"left.removed", "left.deleted", "right.removed", "right.deleted"}));
  EXPECT_EQ(Frame::windowClassUseCount(), 0);
  EXPECT_FALSE(driver.isClassRegistered(name));
}

TEST_F(FrameWindow, TheCursorFoundFirstIsShownAgainWhenTheFrameGoes) {
  // The shape shown before the frame first changes the cursor is what kCursorSaved restores, and
  // it is shown again when the frame is destroyed.
  driver.showCursorShape(kCursorSizeNS);
  frame->setCursorShape(kCursorWait);
  EXPECT_EQ(driver.shownCursorShape(), kCursorWait);
  const CursorShape shapes[] = {kCursorSizeWE, kCursorSizeNS, kCursorSizeAll, kCursorSizeNESW,
                                kCursorSizeNWSE};
  for (const CursorShape shape : shapes) {
    frame->setCursorShape(shape);
    EXPECT_EQ(driver.shownCursorShape(), shape);
  }
  // 7 is not a known shape, so the cursor keeps the last shape set.
  frame->setCursorShape(7);  // not a shape: nothing changes
  EXPECT_EQ(driver.shownCursorShape(), kCursorSizeNWSE);
  frame->setCursorShape(kCursorSaved);
  EXPECT_EQ(driver.shownCursorShape(), kCursorSizeNS);
  frame->setCursorShape(kCursorSizeWE);
  frame.reset();
  EXPECT_EQ(driver.shownCursorShape(), kCursorSizeNS);
  // A frame that never changed the cursor leaves whatever is shown.
  driver.showCursorShape(kCursorSizeAll);
  { Frame quiet(kEditorSize, parent, nullptr); }
  EXPECT_EQ(driver.shownCursorShape(), kCursorSizeAll);
}

TEST_F(FrameWindow, DropsReachTheViewsUnderThePointerInFrameCoordinates) {
  // On a back-end whose driver cannot deliver drops, file drop is expected to be off and the rest
  // is skipped.
  if (!driver.takesDrops()) {
    EXPECT_FALSE(frame->isFileDropEnabled());
    return;
  }
  EXPECT_TRUE(frame->isFileDropEnabled());
  const Point origin = driver.screenOrigin(parent);
  // Drop points are given in screen coordinates; since the window sits at the parent's origin,
  // screen(120, 130) reaches the frame as (120, 130).
  const auto screen = [&](int32_t x, int32_t y) { return Point{origin.x + x, origin.y + y}; };
  char text[] = "hello";
  char* block[] = {text};
  char first[] = "C:\\one.wav";
  char second[] = "C:\\two.wav";
  char* files[] = {first, second};

  // A text block: its size, not the text's length, comes as the count.
  right->takesDrops = true;
  // The count is the block's size, 8, not the length of "hello". "right" takes the drop, so the
  // answer is true.
  EXPECT_TRUE(driver.drop(frame.get(), screen(120, 130), block, 8, 1));
  EXPECT_EQ(log.take(), (Calls{"right.drop(120,130) 8/1"}));
  EXPECT_EQ(right->dropped, (std::vector<std::string>{"hello"}));
  // Files in the drop's order; no view takes them.
  EXPECT_FALSE(driver.drop(frame.get(), screen(20, 20), files, 2, 0));
  EXPECT_EQ(log.take(), (Calls{"left.drop(20,20) 2/0"}));
  EXPECT_EQ(left->dropped, (std::vector<std::string>{"C:\\one.wav", "C:\\two.wav"}));
  // Nothing reaches a view while a text entry is open or a popup is modal.
  frame->setFocusView(right);
  log.take();
  EXPECT_FALSE(driver.drop(frame.get(), screen(120, 130), block, 8, 1));
  EXPECT_EQ(log.take(), Calls{});
  frame->setFocusView(nullptr);
  frame->setModalView(right);
  log.take();
  EXPECT_FALSE(driver.drop(frame.get(), screen(120, 130), block, 8, 1));
  EXPECT_EQ(log.take(), Calls{});
  frame->setModalView(nullptr);
  // A frame whose window goes with its parent stops taking drops.
  driver.destroyParent(parent);
  parent = nullptr;
  EXPECT_FALSE(frame->isFileDropEnabled());
}

// A focus view with an edit box open.
class EntryProbe : public ProbeView, public EditBoxColoring {
 public:
  explicit EntryProbe(CallLog* log) : ProbeView("entry", Rect{0, 0, 20, 10}, log) {}
  // Frees the brush the frame last created for this view.
  ~EntryProbe() override { backend::destroyBrush(brush); }
  Color editBoxTextColor() const override { return colorYellow; }
  Color editBoxFillColor() const override { return fillColour; }
  void** editBoxBrush() override { return &brush; }
  // Read at each colour request, so changing it changes the colour of the next brush.
  Color fillColour{10, 20, 30, 0};
  void* brush = nullptr;
};

TEST_F(FrameWindow, TheFocusViewsEditBoxIsColouredWithANewBrushEachTime) {
  // Without a focus view, or with a focus view that does not colour an edit box, no brush is made.
  EXPECT_EQ(driver.askEditBoxColours(frame.get()).brush, nullptr);  // no focus view
  frame->setFocusView(left);
  EXPECT_EQ(driver.askEditBoxColours(frame.get()).brush, nullptr);  // not an edit box owner
  auto* entry = new EntryProbe(&log);
  frame->addView(entry);
  frame->setFocusView(entry);
  const EditBoxAnswer first = driver.askEditBoxColours(frame.get());
  ASSERT_NE(first.brush, nullptr);
  EXPECT_EQ(first.brush, entry->brush);
  EXPECT_EQ(first.text, colorYellow);
  EXPECT_EQ(first.background, (Color{10, 20, 30, 0}));
  EXPECT_EQ(first.brushColor, (Color{10, 20, 30, 0}));
  // Each request replaces the brush (the one before is deleted) with the colour of the time.
  entry->fillColour = colorGreen;
  // Each request stores a new brush through editBoxBrush, so the answer's brush always matches the
  // view's field and its colour follows the current fillColour.
  const EditBoxAnswer next = driver.askEditBoxColours(frame.get());
  EXPECT_EQ(next.brush, entry->brush);
  EXPECT_EQ(next.background, colorGreen);
  EXPECT_EQ(next.brushColor, colorGreen);
  frame->setFocusView(nullptr);
}

}  // namespace
