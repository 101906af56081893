// The frame's rules, the same on every back-end: routing of presses, wheel turns and drops,
// modal and focus views, drawing order, the view list, and what it does for controls
// (gestures, knob mode, clock). Frames here have no window (a null parent), so the suite runs
// natively and under Wine alike; the window itself has suites of its own.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <new>
#include <string>
#include <vector>

#include "editor/FrameEditor.h"
#include "gui/Bitmap.h"
#include "gui/Canvas.h"
#include "gui/Frame.h"
#include "host/ExtendedEffect.h"
#include "resources/resource_ids.h"
#include "tests/conformance/frame_probes.h"
#include "tests/conformance/gui_printers.h"

#ifdef _WIN32
#include <windows.h>
#else
#include "gui/platform/headless/Headless.h"
#endif

// The frame's view list comes from the nothrow array new; a test makes the next one fail.
// The other array forms are replaced too, so that every array of the program comes from and
// goes back to the same heap.
namespace {
bool failNextArray = false;
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept {
  if (failNextArray) {
    failNextArray = false;
    return nullptr;
  }
  return malloc(size != 0 ? size : 1);
}
void* operator new[](size_t size) {
  if (void* p = malloc(size != 0 ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete[](void* p) noexcept { free(p); }
void operator delete[](void* p, size_t) noexcept { free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { free(p); }

namespace {

using Calls = std::vector<std::string>;

constexpr Rect kEditorSize{0, 0, 198, 214};

void movePointer(Point screen) {
#ifdef _WIN32
  SetCursorPos(screen.x, screen.y);
#else
  headless::setPointerPosition(screen);
#endif
}

// A frame without a window and three views: "low" and "high" overlap and accept the mouse;
// "deaf", added last and overlapping "high", does not.
class FrameRouting : public ::testing::Test {
 protected:
  FrameRouting() : frame(kEditorSize, nullptr, nullptr), canvas(&frame, nullptr, nullptr) {
    low = add("low", Rect{10, 10, 60, 60});
    high = add("high", Rect{40, 40, 100, 100});
    deaf = add("deaf", Rect{80, 80, 150, 150});
    deaf->setAcceptsMouse(false);
    log.take();
  }
  ProbeView* add(const char* name, const Rect& r) {
    auto* view = new ProbeView(name, r, &log);
    EXPECT_TRUE(frame.addView(view));
    return view;
  }
  Calls press(Point where) {
    frame.onMouseDown(&canvas, where);
    return log.take();
  }
  Calls drop(Point where) {
    char text[] = "text";
    char* items[] = {text};
    last = frame.acceptDrop(items, 4, 1, where);
    return log.take();
  }

  CallLog log;
  Frame frame;
  Canvas canvas;
  ProbeView* low;
  ProbeView* high;
  ProbeView* deaf;
  bool last = false;
};

TEST_F(FrameRouting, APressGoesToTheLastAddedViewThatAcceptsItOnly) {
  const struct {
    Point where;
    Calls calls;
  } cases[] = {
      {{45, 45}, {"high.press(45,45) focus=none"}},  // overlap: the later view only
      {{20, 20}, {"low.press(20,20) focus=none"}},
      {{10, 10}, {"low.press(10,10) focus=none"}},  // edges are inside
      {{60, 60}, {"high.press(60,60) focus=none"}},
      {{90, 90}, {"high.press(90,90) focus=none"}},  // "deaf" is skipped, the view below gets it
      {{120, 120}, {}},                              // only "deaf" there: nobody
      {{5, 5}, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(press(c.where), c.calls) << ProbeView::text(c.where);
  }
}

TEST_F(FrameRouting, PressesAskTheViewsHitTestWheelTurnsAndDropsItsSize) {
  // "high" answers hits only in its lower right corner; its size still spans 40..100.
  high->narrowHits = true;
  high->hitArea = Rect{70, 70, 100, 100};
  high->takesDrops = true;
  EXPECT_EQ(press(Point{45, 45}), (Calls{"low.press(45,45) focus=none"}));
  EXPECT_EQ(press(Point{75, 75}), (Calls{"high.press(75,75) focus=none"}));
  movePointer(Point{45, 45});
  EXPECT_TRUE(frame.onMouseWheel(&canvas, Point{0, 0}, 1.0f));
  EXPECT_EQ(log.take(), (Calls{"high.wheel(45,45) 1"}));
  EXPECT_EQ(drop(Point{45, 45}), (Calls{"high.drop(45,45) 4/1"}));
  EXPECT_TRUE(last);
}

TEST_F(FrameRouting, WithAModalViewPressesOutsideItAreDroppedAfterTheFocusIsLost) {
  ProbeView* popup = add("popup", Rect{30, 30, 70, 70});
  ProbeView* cover = add("cover", Rect{30, 30, 70, 70});  // on top of the popup in the list
  ASSERT_TRUE(frame.setModalView(popup));
  frame.setFocusView(low);
  log.take();

  // Outside the popup, over "low": the entry loses the focus, and nothing else happens.
  EXPECT_EQ(press(Point{15, 15}), (Calls{"low.loseFocus focus=low"}));
  EXPECT_EQ(frame.getFocusView(), nullptr);
  // Inside it: the popup, not the view above it in the list.
  EXPECT_EQ(press(Point{50, 50}), (Calls{"popup.press(50,50) focus=none"}));
  (void)cover;
}

TEST_F(FrameRouting, APressOnTheFocusedEntryClosesItThenReachesIt) {
  frame.setFocusView(high);
  EXPECT_EQ(press(Point{50, 50}),
            (Calls{"high.loseFocus focus=high", "high.press(50,50) focus=none"}));
}

TEST_F(FrameRouting, FocusChangesTellTheOldViewAfterStoringTheNewOne) {
  frame.setFocusView(low);
  EXPECT_EQ(log.take(), Calls{});
  frame.setFocusView(high);
  EXPECT_EQ(log.take(), (Calls{"low.loseFocus focus=high"}));
  frame.setFocusView(nullptr);
  EXPECT_EQ(log.take(), (Calls{"high.loseFocus focus=none"}));
}

TEST_F(FrameRouting, TheWheelGoesToTheTopmostViewUnderThePointerWhateverElseHolds) {
  frame.setModalView(low);
  log.take();
  const struct {
    Point pointer;
    bool answer;
    Calls calls;
  } cases[] = {
      // "deaf" does not accept the mouse and "low" is modal: "deaf" still gets the turn.
      {{90, 90}, true, {"deaf.wheel(90,90) 3"}},
      {{45, 45}, true, {"high.wheel(45,45) 3"}},
      {{60, 60}, true, {"high.wheel(60,60) 3"}},
      {{20, 20}, true, {"low.wheel(20,20) 3"}},
      {{170, 170}, false, {}},
  };
  for (const auto& c : cases) {
    movePointer(c.pointer);
    // The point passed in is not used: the pointer is read.
    EXPECT_EQ(frame.onMouseWheel(&canvas, Point{1, 1}, 3.0f), c.answer);
    EXPECT_EQ(log.take(), c.calls) << ProbeView::text(c.pointer);
  }
  // The view's answer is the frame's.
  high->usesWheel = false;
  movePointer(Point{45, 45});
  EXPECT_FALSE(frame.onMouseWheel(&canvas, Point{0, 0}, 1.0f));
  EXPECT_EQ(frame.viewUnderMouse(), high);
}

TEST_F(FrameRouting, DropsAreOfferedFromTheTopDownToViewsThatAcceptTheMouse) {
  low->takesDrops = true;
  deaf->takesDrops = true;
  // "deaf" is skipped although it would take them; "high" declines and "low" below gets a turn.
  EXPECT_EQ(drop(Point{55, 55}), (Calls{"high.drop(55,55) 4/1", "low.drop(55,55) 4/1"}));
  EXPECT_TRUE(last);
  EXPECT_EQ(drop(Point{90, 90}), (Calls{"high.drop(90,90) 4/1"}));
  EXPECT_FALSE(last);
  EXPECT_EQ(drop(Point{10, 60}), (Calls{"low.drop(10,60) 4/1"}));  // edges are inside
  EXPECT_TRUE(last);
  EXPECT_EQ(drop(Point{170, 10}), Calls{});
  EXPECT_FALSE(last);
}

TEST_F(FrameRouting, DropsAreRefusedWhileAModalOrFocusViewIsSet) {
  low->takesDrops = true;
  frame.setFocusView(low);
  log.take();
  EXPECT_EQ(drop(Point{20, 20}), Calls{});
  EXPECT_FALSE(last);
  frame.setFocusView(nullptr);
  frame.setModalView(high);
  log.take();
  EXPECT_EQ(drop(Point{20, 20}), Calls{});
  EXPECT_FALSE(last);
  frame.setModalView(nullptr);
  log.take();
  EXPECT_EQ(drop(Point{20, 20}), (Calls{"low.drop(20,20) 4/1"}));
  EXPECT_TRUE(last);
}

TEST_F(FrameRouting, OneModalViewAtATime) {
  EXPECT_TRUE(frame.setModalView(low));
  EXPECT_EQ(log.take(), (Calls{"low.added"}));
  EXPECT_FALSE(frame.setModalView(high));
  EXPECT_EQ(frame.getModalView(), low);
  EXPECT_EQ(log.take(), Calls{});
  EXPECT_TRUE(frame.setModalView(nullptr));
  EXPECT_EQ(log.take(), (Calls{"low.removed"}));
  EXPECT_TRUE(frame.setModalView(high));
  EXPECT_EQ(log.take(), (Calls{"high.added"}));
  // Setting and clearing neither retains nor releases.
  EXPECT_EQ(high->referenceCount(), 1);
}

TEST_F(FrameRouting, WithoutAWindowUpdatesRedrawsAndUnaimedWheelTurnsDoNothing) {
  frame.draw(&canvas);  // the first draw has happened
  log.take();
  low->setNeedsRedraw(true);
  frame.setNeedsRedraw(true);
  EXPECT_TRUE(frame.hasDirtyViews());
  frame.updateDirtyViews();
  frame.redraw(nullptr);
  frame.redraw(low);
  movePointer(Point{20, 20});
  EXPECT_FALSE(frame.onMouseWheel(nullptr, Point{0, 0}, 1.0f));
  EXPECT_EQ(log.take(), Calls{});
  EXPECT_TRUE(low->needsRedraw());
  EXPECT_FALSE(frame.enableFileDrop(true));
  EXPECT_TRUE(frame.enableFileDrop(false));
}

// ---- drawing -----------------------------------------------------------------------------

struct Pixels {
  explicit Pixels(const Canvas& canvas) : data(198 * 214) {
    EXPECT_TRUE(canvas.readPixels(kEditorSize, data.data()));
  }
  Color at(int32_t x, int32_t y) const {
    return Color::fromWord(data[size_t(y) * 198 + size_t(x)]);
  }
  std::vector<uint32_t> data;
};

class FrameDrawing : public FrameRouting {
 protected:
  FrameDrawing() {
    Bitmap* bitmap = new Bitmap(kBitmapBackground);
    frame.setBackground(bitmap);
    EXPECT_EQ(bitmap->referenceCount(), 2);
    bitmap->release();
    OffscreenCanvas plain(nullptr, 198, 214, colorBlack);
    bitmap->draw(&plain, kEditorSize, Point{0, 0});
    background = std::make_unique<Pixels>(plain);
    for (ProbeView* v : {low, high, deaf}) v->filled = true;
    low->fill = colorRed;
    high->fill = colorGreen;
    deaf->fill = colorBlue;
  }
  std::unique_ptr<Pixels> background;
};

TEST_F(FrameDrawing, AFullDrawPaintsTheBackgroundEveryViewInOrderThenTheModalViewAgain) {
  ASSERT_TRUE(frame.getBackground()->hasImage());
  frame.setModalView(low);
  log.take();
  EXPECT_TRUE(frame.isFirstDrawPending());
  OffscreenCanvas target(&frame, 198, 214, colorMagenta);
  frame.draw(&target);
  EXPECT_FALSE(frame.isFirstDrawPending());
  // Every view, whether or not it accepts the mouse or needs a redraw.
  EXPECT_EQ(log.take(), (Calls{"low.draw", "high.draw", "deaf.draw", "low.draw"}));
  const Pixels shown(target);
  EXPECT_EQ(shown.at(170, 200), background->at(170, 200));
  EXPECT_EQ(shown.at(0, 0), background->at(0, 0));
  EXPECT_EQ(shown.at(197, 213), background->at(197, 213));
  EXPECT_EQ(shown.at(45, 45), colorRed);  // the modal view, drawn last, is on top
  EXPECT_EQ(shown.at(90, 90), colorBlue);
  EXPECT_EQ(shown.at(70, 45), colorGreen);
}

TEST_F(FrameDrawing, AnAreaDrawCopiesTheBackgroundUnderTheAreaAndDrawsTheViewsOverlappingIt) {
  frame.setModalView(high);
  log.take();
  OffscreenCanvas target(&frame, 198, 214, colorMagenta);
  const Rect area{100, 120, 160, 170};
  frame.drawArea(&target, area);
  EXPECT_FALSE(frame.isFirstDrawPending());
  // "deaf" overlaps the area, "low" and the modal "high" do not.
  EXPECT_EQ(log.take(), (Calls{"deaf.drawArea(100,120,160,170)"}));
  const Pixels shown(target);
  for (int32_t y = 0; y < 214; y += 3) {
    for (int32_t x = 0; x < 198; x += 3) {
      const bool inArea = x >= area.left && x < area.right && y >= area.top && y < area.bottom;
      const bool inDeaf = x >= 80 && x < 150 && y >= 80 && y < 150;
      const Color expected = inDeaf ? colorBlue : inArea ? background->at(x, y) : colorMagenta;
      ASSERT_EQ(shown.at(x, y), expected) << x << "," << y;
    }
  }
  // A modal view touching the area is drawn whole on top.
  frame.drawArea(&target, Rect{90, 90, 95, 95});
  EXPECT_EQ(log.take(),
            (Calls{"high.drawArea(90,90,95,95)", "deaf.drawArea(90,90,95,95)", "high.draw"}));
}

TEST_F(FrameDrawing, RedrawIfDirtyDrawsOnlyWhatNeedsItOrAllWhenTheFrameDoes) {
  OffscreenCanvas target(&frame, 198, 214, colorMagenta);
  EXPECT_FALSE(frame.hasDirtyViews());
  high->setNeedsRedraw(true);
  EXPECT_TRUE(frame.hasDirtyViews());
  frame.redrawIfDirty(&target);
  EXPECT_EQ(log.take(), (Calls{"high.draw"}));
  EXPECT_FALSE(frame.hasDirtyViews());

  frame.setNeedsRedraw(true);
  low->setNeedsRedraw(true);
  frame.redrawIfDirty(&target);
  EXPECT_EQ(log.take(), (Calls{"low.draw", "high.draw", "deaf.draw"}));
  EXPECT_FALSE(frame.needsRedraw());
  EXPECT_TRUE(low->needsRedraw());  // a whole draw does not clear the views' own flags

  // A modal view alone is updated, and counts as dirty while it is set.
  frame.setModalView(deaf);
  log.take();
  frame.redrawIfDirty(&target);
  EXPECT_EQ(log.take(), Calls{});
  deaf->setNeedsRedraw(true);
  EXPECT_TRUE(frame.hasDirtyViews());
  frame.redrawIfDirty(&target);
  EXPECT_EQ(log.take(), (Calls{"deaf.draw"}));
  EXPECT_TRUE(frame.hasDirtyViews());
}

// ---- the view list -------------------------------------------------------------------------

class FrameList : public ::testing::Test {
 protected:
  FrameList() : frame(kEditorSize, nullptr, nullptr) {}
  ProbeView* make(const std::string& name) { return new ProbeView(name, Rect{0, 0, 10, 10}, &log); }
  std::vector<std::string> names() {
    std::vector<std::string> out;
    for (int32_t i = 0; i < frame.viewCount(); ++i) {
      out.push_back(static_cast<ProbeView*>(frame.viewAt(i))->name());
    }
    return out;
  }
  CallLog log;
  Frame frame;
};

TEST_F(FrameList, GrowsByTenAndKeepsTheOrder) {
  std::vector<std::string> expected;
  for (int i = 0; i < 11; ++i) {
    const std::string name = "v" + std::to_string(i);
    ProbeView* view = make(name);
    ASSERT_TRUE(frame.addView(view));
    expected.push_back(name);
    EXPECT_EQ(frame.getViewCapacity(), i < 10 ? 10 : 20);
    EXPECT_EQ(log.take(), (Calls{name + ".added"}));
    EXPECT_EQ(view->getOwnerFrame(), &frame);
    EXPECT_EQ(view->referenceCount(), 1);  // the creator's reference became the frame's
  }
  EXPECT_EQ(names(), expected);
  EXPECT_EQ(frame.viewCount(), 11);
  EXPECT_EQ(frame.viewAt(-1), nullptr);
  EXPECT_EQ(frame.viewAt(11), nullptr);
  EXPECT_FALSE(frame.addView(nullptr));
  EXPECT_EQ(frame.viewCount(), 11);
}

TEST_F(FrameList, AListThatCannotGrowRefusesTheViewAndKeepsWhatItHas) {
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(frame.addView(make("v" + std::to_string(i))));
  const std::vector<std::string> before = names();
  log.take();
  ProbeView* extra = make("extra");
  failNextArray = true;
  EXPECT_FALSE(frame.addView(extra));
  EXPECT_FALSE(failNextArray);
  EXPECT_EQ(log.take(), Calls{});  // not told anything
  EXPECT_EQ(extra->getOwnerFrame(), nullptr);
  EXPECT_EQ(names(), before);
  EXPECT_EQ(frame.getViewCapacity(), 10);
  EXPECT_FALSE(frame.containsView(extra));
  // The caller still owns it, and the list grows on the next try.
  EXPECT_EQ(extra->referenceCount(), 1);
  EXPECT_TRUE(frame.addView(extra));
  EXPECT_EQ(frame.getViewCapacity(), 20);
}

TEST_F(FrameList, RemovingTheThirdOfFiveWithAndWithoutRelease) {
  for (const bool release : {false, true}) {
    SCOPED_TRACE(release);
    frame.removeAllViews(true);
    ProbeView* views[5];
    for (int i = 0; i < 5; ++i) {
      views[i] = make(std::string(1, char('a' + i)));
      frame.addView(views[i]);
    }
    views[2]->retain();
    log.take();
    EXPECT_TRUE(frame.removeView(views[2], release));
    EXPECT_EQ(log.take(), (Calls{"c.removed"}));
    EXPECT_EQ(names(), (std::vector<std::string>{"a", "b", "d", "e"}));
    EXPECT_FALSE(frame.containsView(views[2]));
    EXPECT_EQ(views[2]->referenceCount(), release ? 1 : 2);
    // A view not in the list: nothing changes, and the answer is still true.
    EXPECT_TRUE(frame.removeView(views[2], true));
    EXPECT_EQ(log.take(), Calls{});
    EXPECT_EQ(frame.viewCount(), 4);
    views[2]->release();
    if (!release) views[2]->release();
    EXPECT_EQ(log.take(), (Calls{"c.deleted"}));
  }
}

TEST_F(FrameList, RemovingAllTellsTheFocusViewFirstThenEveryViewInOrder) {
  ProbeView* a = make("a");
  ProbeView* b = make("b");
  frame.addView(a);
  frame.addView(b);
  frame.setFocusView(b);
  log.take();
  EXPECT_TRUE(frame.removeAllViews(true));
  EXPECT_EQ(log.take(),
            (Calls{"b.loseFocus focus=b", "a.removed", "a.deleted", "b.removed", "b.deleted"}));
  EXPECT_EQ(frame.viewCount(), 0);
  EXPECT_EQ(frame.getViewCapacity(), 0);
  EXPECT_EQ(frame.getFocusView(), nullptr);
  EXPECT_TRUE(frame.removeAllViews(false));  // an empty frame
}

TEST_F(FrameList, AViewThatLeavesIsNoLongerModalOrFocused) {
  ProbeView* a = make("a");
  ProbeView* b = make("b");
  frame.addView(a);
  frame.addView(b);
  frame.setModalView(a);
  frame.setFocusView(b);
  log.take();
  frame.removeView(b, true);
  EXPECT_EQ(log.take(), (Calls{"b.loseFocus focus=b", "b.removed", "b.deleted"}));
  EXPECT_EQ(frame.getFocusView(), nullptr);
  frame.removeView(a, true);
  EXPECT_EQ(log.take(), (Calls{"a.removed", "a.deleted"}));
  EXPECT_EQ(frame.getModalView(), nullptr);
}

TEST_F(FrameList, DeletingTheFrameReleasesItsViewsAndBackground) {
  auto* owned = new Frame(kEditorSize, nullptr, nullptr);
  Bitmap* bitmap = new Bitmap(kBitmapBackground);
  owned->setBackground(bitmap);
  ProbeView* kept = make("kept");
  kept->retain();
  owned->addView(kept);
  owned->addView(make("gone"));
  log.take();
  delete owned;
  EXPECT_EQ(log.take(), (Calls{"kept.removed", "gone.removed", "gone.deleted"}));
  EXPECT_EQ(kept->referenceCount(), 1);
  EXPECT_EQ(bitmap->referenceCount(), 1);
  kept->release();
  bitmap->release();
}

TEST(FrameWindowClass, IsNamedAfterTheModuleHandleInEightLowercaseHexDigits) {
  const struct {
    uintptr_t module;
    const char* name;
  } cases[] = {{0xff, "Plugin000000ff"},
               {0x10000000, "Plugin10000000"},
               {0xabcdef12, "Pluginabcdef12"},
               {0, "Plugin00000000"}};
  for (const auto& c : cases) {
    char name[16];
    Frame::formatWindowClassName(reinterpret_cast<void*>(c.module), name);
    EXPECT_STREQ(name, c.name);
  }
}

// ---- services for controls ------------------------------------------------------------------

std::vector<std::pair<int32_t, int32_t>> queries;

int32_t BRAKKEL_CDECL recordQuery(PluginDescriptor*, int32_t code, int32_t index, int32_t, void*,
                                  float) {
  queries.emplace_back(code, index);
  return 0;
}

class QuietEffect : public ExtendedEffect {
 public:
  QuietEffect() : ExtendedEffect(recordQuery, 1, 1) {}
  void processAdd(float**, float**, int32_t) override {}
};

TEST(FrameServices, GesturesKnobModeClockAndEditorGoThroughTheEditor) {
#ifndef _WIN32
  headless::setClock(5000);
#endif
  QuietEffect effect;
  auto* editor = new FrameEditor(&effect);
  Frame frame(kEditorSize, nullptr, editor);
  View* view = new View(Rect{0, 0, 5, 5});
  frame.addView(view);
  EXPECT_EQ(view->owningEditor(), editor);
  EXPECT_EQ(frame.owningEditor(), editor);

  queries.clear();
  frame.beginGesture(7);
  frame.endGesture(7);
  EXPECT_EQ(queries, (std::vector<std::pair<int32_t, int32_t>>{{43, 7}, {44, 7}}));

  const int32_t before = KnobMode;
  EXPECT_EQ(editor->setKnobMode(2), 1);
  EXPECT_EQ(frame.knobMode(), 2);
  EditorBase plain(&effect);
  EXPECT_EQ(plain.setKnobMode(5), 0);
  EXPECT_EQ(frame.knobMode(), 2);
  KnobMode = before;

  // The system clock, as the text entry's double-click test reads it.
  const uint32_t tick = frame.tickCount();
  EXPECT_NE(tick, 0u);
  EXPECT_LE(tick - editor->nextIdleTick, 60000u);

  // Without an editor: no gestures, clock 0, no editor for the views either.
  Frame alone(kEditorSize, nullptr, nullptr);
  View* orphan = new View(Rect{0, 0, 5, 5});
  alone.addView(orphan);
  queries.clear();
  alone.beginGesture(1);
  alone.endGesture(1);
  alone.pumpIdle();
  EXPECT_TRUE(queries.empty());
  EXPECT_EQ(alone.tickCount(), 0u);
  EXPECT_EQ(orphan->owningEditor(), nullptr);
}

}  // namespace
