// The frame's window on the headless back-end: a virtual child window of a virtual parent,
// its class, paint and press events, idle updates after the first paint, the parent going
// first, cursors, OLE and the edit box's colours.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "gui/Bitmap.h"
#include "gui/Frame.h"
#include "gui/platform/Backend.h"
#include "gui/platform/headless/Headless.h"
#include "host/Module.h"
#include "resources/resource_ids.h"
#include "tests/conformance/frame_probes.h"
#include "tests/conformance/gui_printers.h"

namespace {

using Calls = std::vector<std::string>;
using headless::VirtualWindow;

// Both the window and the surfaces backgroundAt draws on are 198 wide and 214 high.
constexpr Rect kEditorSize{0, 0, 198, 214};
// The colour a window surface holds where nothing has been painted; the tests use it to show that
// a pixel was left alone.
constexpr Color kButtonFace{240, 240, 240, 0};

// Only an update area with positive width and positive height counts as waiting to paint. A
// zero-size rect means nothing to do.
bool pending(const VirtualWindow* w) {
  return w->updateArea.right > w->updateArea.left && w->updateArea.bottom > w->updateArea.top;
}

// A frame in a virtual host window, with a background and two views.
class HeadlessFrameWindow : public ::testing::Test {
 protected:
  HeadlessFrameWindow() {
    // Set before the frame is created so the child window gets the same screen origin.
    parent.screenOrigin = Point{300, 200};
    frame = std::make_unique<Frame>(kEditorSize, &parent, nullptr);
    window = headless::virtualWindow(frame->getWindow());
    Bitmap* bitmap = new Bitmap(kBitmapBackground);
    frame->setBackground(bitmap);
    // The fixture gives up its own reference right after handing the bitmap to the frame, leaving
    // only the frame's reference.
    bitmap->release();
    left = add("left", Rect{10, 10, 60, 60}, colorRed);
    right = add("right", Rect{100, 100, 150, 150}, colorBlue);
    // Drops the calls logged while the views were added, so every test starts with an empty log.
    log.take();
  }
  ProbeView* add(const char* name, const Rect& r, Color fill) {
    auto* view = new ProbeView(name, r, &log);
    view->filled = true;
    view->fill = fill;
    // The frame takes the view over; destroying the frame logs "removed" and "deleted" for it.
    frame->addView(view);
    return view;
  }
  Color backgroundAt(int32_t x, int32_t y) {
    // Draws the background alone, with no frame or views, on a separate surface. That gives the
    // expected colour of any pixel where only the background should show.
    headless::Surface plain(198, 214);
    Canvas canvas(nullptr, plain.deviceContext(), nullptr);
    frame->getBackground()->draw(&canvas, kEditorSize, Point{0, 0});
    return plain.colorAt(x, y);
  }

  CallLog log;
  VirtualWindow parent;
  std::unique_ptr<Frame> frame;
  VirtualWindow* window;
  ProbeView* left;
  ProbeView* right;
};

TEST_F(HeadlessFrameWindow, IsAVisibleChildAtTheParentsOriginOfTheModulesClass) {
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(parent.children, std::vector<VirtualWindow*>{window});
  EXPECT_EQ(window->parent, &parent);
  EXPECT_EQ(window->bounds, kEditorSize);
  EXPECT_EQ(window->screenOrigin, (Point{300, 200}));
  EXPECT_EQ(window->title, "Window");
  EXPECT_EQ(frame->getParentWindow(), &parent);
  char expected[16];
  Frame::formatWindowClassName(moduleHandle(), expected);
  EXPECT_STREQ(Frame::windowClassName(), expected);
  EXPECT_EQ(window->className, expected);
  EXPECT_TRUE(headless::isClassRegistered(expected));
  EXPECT_EQ(Frame::windowClassUseCount(), 1);
  // Views may ask where the pointer is relative to the window.
  headless::setPointerPosition(Point{310, 230});
  Point where{};
  EXPECT_TRUE(frame->mouseLocation(where));
  EXPECT_EQ(where, (Point{10, 30}));
}

TEST_F(HeadlessFrameWindow, FramesShareTheClassWhichGoesWithTheLastOne) {
  const std::string name = Frame::windowClassName();
  {
    Frame second(kEditorSize, &parent, nullptr);
    EXPECT_EQ(Frame::windowClassUseCount(), 2);
    EXPECT_EQ(headless::virtualWindow(second.getWindow())->className, name);
    // A frame without a parent creates no window, so it does not count toward the class's use
    // count.
    Frame windowless(kEditorSize, nullptr, nullptr);  // takes no part
    EXPECT_EQ(windowless.getWindow(), nullptr);
    EXPECT_EQ(Frame::windowClassUseCount(), 2);
  }
  EXPECT_EQ(Frame::windowClassUseCount(), 1);
  EXPECT_TRUE(headless::isClassRegistered(name));
  frame.reset();
  // The class is unregistered when the last frame with a window is destroyed, and the frame's
  // window leaves the parent.
  EXPECT_EQ(Frame::windowClassUseCount(), 0);
  EXPECT_FALSE(headless::isClassRegistered(name));
  EXPECT_TRUE(parent.children.empty());
  // And the next frame registers it again.
  Frame again(kEditorSize, &parent, nullptr);
  EXPECT_TRUE(headless::isClassRegistered(name));
}

TEST_F(HeadlessFrameWindow, PaintsOnlyWithANonEmptyUpdateAreaAndOnlyInsideIt) {
  ASSERT_TRUE(pending(window));  // a new window waits for its first paint
  // Emptying the update area first shows that a paint event with nothing to update draws nothing
  // and does not count as the first paint.
  window->updateArea = Rect{0, 0, 0, 0};
  headless::sendPaint(window);
  EXPECT_EQ(log.take(), Calls{});
  EXPECT_TRUE(frame->isFirstDrawPending());
  EXPECT_EQ(window->surface->colorAt(20, 20), kButtonFace);

  const Rect area{40, 40, 120, 110};
  headless::invalidate(window, &area);
  // The first update paints and empties the area, so the second one finds nothing to do.
  EXPECT_TRUE(headless::updateWindow(window));
  EXPECT_FALSE(pending(window));
  EXPECT_FALSE(headless::updateWindow(window));
  EXPECT_FALSE(frame->isFirstDrawPending());
  // Every view is asked to draw the area, even one that only partly overlaps it, and drawing is
  // clipped to the area.
  EXPECT_EQ(log.take(), (Calls{"left.drawArea(40,40,120,110)", "right.drawArea(40,40,120,110)"}));
  const struct {
    Point p;
    Color expected;
  } samples[] = {
      {{45, 45}, colorRed},     // a view inside the area
      {{20, 20}, kButtonFace},  // the same view outside it
      {{110, 105}, colorBlue},
      {{110, 120}, kButtonFace},  // nothing outside the area is touched, not even the view
      {{80, 70}, colorBlack},     // background below the views, from the same place
      {{150, 50}, kButtonFace},
  };
  for (const auto& s : samples) {
    // colorBlack is only a marker: at those points the expected colour is whatever the background
    // bitmap has there.
    const Color expected = s.expected == colorBlack ? backgroundAt(s.p.x, s.p.y) : s.expected;
    EXPECT_EQ(window->surface->colorAt(s.p.x, s.p.y), expected) << s.p.x << "," << s.p.y;
  }
}

TEST_F(HeadlessFrameWindow, IdleUpdatesWaitForTheFirstPaint) {
  left->setNeedsRedraw(true);
  right->setNeedsRedraw(true);
  frame->setNeedsRedraw(true);
  // Before the first paint, nothing is drawn, even with the frame and both views marked dirty.
  frame->updateDirtyViews();
  EXPECT_EQ(log.take(), Calls{});
  EXPECT_EQ(window->surface->colorAt(20, 20), kButtonFace);

  headless::invalidate(window, nullptr);
  headless::updateWindow(window);
  log.take();
  // After the first paint, with the frame's own flag cleared, only the dirty views are drawn, in
  // list order, and each flag is cleared, so a repeat call draws nothing.
  frame->setNeedsRedraw(false);
  frame->updateDirtyViews();
  // Outside paint events the drawing goes straight to the window.
  EXPECT_EQ(log.take(), (Calls{"left.draw", "right.draw"}));
  EXPECT_FALSE(frame->hasDirtyViews());
  left->setNeedsRedraw(true);
  frame->updateDirtyViews();
  EXPECT_EQ(log.take(), (Calls{"left.draw"}));
  frame->updateDirtyViews();
  EXPECT_EQ(log.take(), Calls{});
}

TEST_F(HeadlessFrameWindow, PressesOfEveryButtonReachTheFrameWithACanvas) {
  for (const MouseState button : {kMouseLeft, kMouseRight, kMouseMiddle}) {
    // Every button is delivered as a press on the view under (25, 35), which lies inside left's
    // rect (10 to 60).
    headless::sendButtonDown(window, Point{25, 35}, button);
    EXPECT_EQ(log.take(), (Calls{"left.press(25,35) focus=none"}));
  }
  // (80, 80) lies inside no view, so the press reaches no view and nothing is logged.
  headless::sendButtonDown(window, Point{80, 80}, kMouseLeft);
  EXPECT_EQ(log.take(), Calls{});
}

TEST_F(HeadlessFrameWindow, RedrawDrawsOneViewOfTheListOrTheWholeFrame) {
  frame->redraw(right);
  EXPECT_EQ(log.take(), (Calls{"right.draw"}));
  EXPECT_EQ(window->surface->colorAt(120, 120), colorBlue);
  ProbeView stranger("stranger", Rect{0, 0, 5, 5}, &log);
  // A view that is not in the frame's list, like a null view, makes the whole frame redraw.
  frame->redraw(&stranger);
  EXPECT_EQ(log.take(), (Calls{"left.draw", "right.draw"}));
  frame->redraw(nullptr);
  EXPECT_EQ(log.take(), (Calls{"left.draw", "right.draw"}));
  EXPECT_EQ(window->surface->colorAt(80, 70), backgroundAt(80, 70));
}

TEST_F(HeadlessFrameWindow, AParentDestroyedFirstClosesTheFrameWhichStillAnswers) {
  headless::updateWindow(window);  // first paint
  log.take();
  const std::string name = Frame::windowClassName();
  // Destroying the parent first closes the frame's window and detaches it, but the frame object
  // lives on.
  headless::destroyWindow(&parent);
  EXPECT_FALSE(frame->isWindowOpen());
  EXPECT_EQ(frame->getParentWindow(), nullptr);
  EXPECT_TRUE(parent.children.empty());
  left->setNeedsRedraw(true);
  frame->updateDirtyViews();
  headless::Surface scratch(198, 214);
  Canvas canvas(frame.get(), scratch.deviceContext(), nullptr);
  // With no window, neither the idle update nor redrawIfDirty draws anything; the views stay in
  // the list until the frame is destroyed.
  frame->redrawIfDirty(&canvas);
  EXPECT_EQ(log.take(), Calls{});
  EXPECT_EQ(frame->viewCount(), 2);
  frame.reset();
  // Views are removed and deleted one by one, in list order.
  EXPECT_EQ(log.take(), (Calls{"left.removed", "left.deleted", "right.removed", "right.deleted"}));
  EXPECT_FALSE(headless::isClassRegistered(name));
}

TEST_F(HeadlessFrameWindow, TheCursorFoundFirstIsShownAgainWhenTheFrameGoes) {
  headless::showCursorShape(3);
  // The first change remembers the shape shown at that moment (3). kCursorSaved and the frame's
  // destruction both restore it.
  frame->setCursorShape(kCursorWait);
  EXPECT_EQ(headless::shownCursorShape(), 1);
  frame->setCursorShape(kCursorSizeNWSE);
  EXPECT_EQ(headless::shownCursorShape(), 6);
  // 7 leaves the shown shape as it was.
  frame->setCursorShape(7);
  EXPECT_EQ(headless::shownCursorShape(), 6);
  frame->setCursorShape(kCursorSaved);
  EXPECT_EQ(headless::shownCursorShape(), 3);
  frame->setCursorShape(kCursorSizeWE);
  EXPECT_EQ(headless::shownCursorShape(), 2);
  frame.reset();
  EXPECT_EQ(headless::shownCursorShape(), 3);
  // A frame that never changed the cursor leaves whatever is shown.
  headless::showCursorShape(0);
  { Frame quiet(kEditorSize, &parent, nullptr); }
  EXPECT_EQ(headless::shownCursorShape(), 0);
}

TEST_F(HeadlessFrameWindow, OleIsInitialisedForTheFramesLifeWithOrWithoutAWindow) {
  const int32_t before = headless::oleInitializations();
  auto windowless = std::make_unique<Frame>(kEditorSize, nullptr, nullptr);
  // A frame initialises OLE once whether or not it has a window.
  EXPECT_EQ(headless::oleInitializations(), before + 1);
  windowless.reset();
  frame.reset();
  // before already includes the fixture's frame, so destroying both frames leaves one fewer than
  // before.
  EXPECT_EQ(headless::oleInitializations(), before - 1);
}

// A focus view with an edit box open.
class EntryProbe : public ProbeView, public EditBoxColoring {
 public:
  explicit EntryProbe(CallLog* log) : ProbeView("entry", Rect{0, 0, 20, 10}, log) {}
  // The frame stores the brush it creates in this slot. This view, not the frame, destroys the
  // last one.
  ~EntryProbe() override { backend::destroyBrush(brush); }
  Color editBoxTextColor() const override { return colorYellow; }
  Color editBoxFillColor() const override { return fillColour; }
  void** editBoxBrush() override { return &brush; }
  Color fillColour = colorBlue;
  void* brush = nullptr;
};

TEST_F(HeadlessFrameWindow, TheFocusViewsEditBoxIsColouredWithANewBrushEachTime) {
  headless::Surface box(20, 10);
  // Without a focus view, and with a focus view that has no edit box colours, no brush is
  // returned.
  EXPECT_EQ(frame->colorEditBox(box.deviceContext()), nullptr);  // no focus view
  frame->setFocusView(left);
  EXPECT_EQ(frame->colorEditBox(box.deviceContext()), nullptr);  // not an edit box owner
  auto* entry = new EntryProbe(&log);
  frame->addView(entry);
  frame->setFocusView(entry);
  // Sets the text and background colours on the device context, creates a brush in the fill colour
  // and stores it through editBoxBrush.
  void* brush = frame->colorEditBox(box.deviceContext());
  ASSERT_NE(brush, nullptr);
  EXPECT_EQ(brush, entry->brush);
  EXPECT_EQ(headless::brushColor(brush), colorBlue);
  EXPECT_EQ(box.textColor, colorYellow.rgb());
  EXPECT_EQ(box.backgroundColor, colorBlue.rgb());
  entry->fillColour = colorGreen;
  // The next call makes a new brush from the current fill colour rather than reusing the first
  // one.
  void* next = frame->colorEditBox(box.deviceContext());
  EXPECT_EQ(next, entry->brush);
  EXPECT_EQ(headless::brushColor(next), colorGreen);
  EXPECT_EQ(box.backgroundColor, colorGreen.rgb());
}

}  // namespace
