// The control base: redraw rule, bounds, background references, and the shared mouse
// conventions (press prologue with the Ctrl+click reset, drag loop, wheel) through a small
// control that uses them the way knobs and faders do.
#include "gui/controls/Control.h"

#include <gtest/gtest.h>
#include <math.h>

#include <atomic>
#include <thread>

#include "gui/Bitmap.h"
#include "resources/resource_ids.h"
#include "tests/unit/control_harness.h"

using control_test::Harness;
using control_test::Log;

namespace {

// Value = pointer x / 100 on every pass, clamped; the release is looked for before a pass.
class SliderProbe : public Control {
 public:
  SliderProbe(ValueListener* valueListener, int32_t controlTag)
      : Control(Rect{0, 0, 150, 20}, valueListener, controlTag, nullptr) {}
  void onMouseDown(Canvas* canvas, Point& where) override {
    MouseState state = 0;
    if (!pressPrologue(canvas, state)) return;
    trackDrag(canvas, where, ReleaseCheck::beforePass, [this](MouseState, const Point& at) {
      setValue(float(at.x) / 100.0f);
      clampValue();
      return true;
    });
  }
  bool onMouseWheel(Canvas* canvas, const Point&, float distance) override {
    return turnWheel(canvas, distance);
  }
};

TEST(ControlRedraw, NewControlIsDirtyUntilDrawnAndAgainAfterAChange) {
  Control control(Rect{0, 0, 10, 10}, nullptr, 3, nullptr);
  EXPECT_EQ(control.getValue(), 0.0f);
  EXPECT_EQ(control.getDrawnValue(), 1.0f);
  EXPECT_TRUE(control.needsRedraw());
  EXPECT_FALSE(control.isTransparent());
  EXPECT_TRUE(control.acceptsMouse());

  control.setNeedsRedraw(false);
  EXPECT_FALSE(control.needsRedraw());
  control.setValue(0.25f);
  EXPECT_TRUE(control.needsRedraw());
  control.setNeedsRedraw(false);
  EXPECT_EQ(control.getDrawnValue(), 0.25f);
  EXPECT_FALSE(control.needsRedraw());
}

TEST(ControlRedraw, MarkingDirtyMovesTheDrawnValueAwayFromTheValue) {
  struct Case {
    float value;
    float drawnAfterMark;
  };
  for (const Case& c :
       {Case{-1.0f, 0.0f}, Case{0.0f, -1.0f}, Case{0.3f, -1.0f}, Case{1.0f, -1.0f}}) {
    Control control(Rect{0, 0, 10, 10}, nullptr, 0, nullptr);
    control.setValue(c.value);
    control.setNeedsRedraw(false);
    control.setNeedsRedraw(true);
    EXPECT_EQ(control.getDrawnValue(), c.drawnAfterMark) << c.value;
    // Clearing only the view's flag leaves it dirty: the drawn value still differs.
    control.View::setNeedsRedraw(false);
    EXPECT_TRUE(control.needsRedraw()) << c.value;
  }
}

TEST(ControlRedraw, NanIsAlwaysAChange) {
  Control control(Rect{0, 0, 10, 10}, nullptr, 0, nullptr);
  control.setValue(NAN);
  control.setNeedsRedraw(false);
  EXPECT_TRUE(control.needsRedraw());
}

TEST(ControlBounds, SetValueStoresAnythingAndClampTestsTheUpperBoundFirst) {
  struct Case {
    float min, max, value, clamped;
  };
  const Case cases[] = {
      {0.0f, 1.0f, 1.5f, 1.0f}, {0.0f, 1.0f, -0.5f, 0.0f},
      {0.0f, 1.0f, 0.5f, 0.5f}, {0.8f, 0.2f, 0.9f, 0.2f},  // above max: max, min not looked at
      {0.8f, 0.2f, 0.1f, 0.8f}, {0.8f, 0.2f, 0.5f, 0.2f},  // between the bounds: still above max
  };
  for (const Case& c : cases) {
    Control control(Rect{0, 0, 10, 10}, nullptr, 0, nullptr);
    control.setMin(c.min);
    control.setMax(c.max);
    control.setValue(c.value);
    EXPECT_EQ(control.getValue(), c.value);
    control.clampValue();
    EXPECT_EQ(control.getValue(), c.clamped) << c.min << " " << c.max << " " << c.value;
  }
}

TEST(ControlBackground, HoldsOneReferenceOfItsOwn) {
  Bitmap* first = new Bitmap(kBitmapBackground);
  Bitmap* second = new Bitmap(kBitmapBackground);
  {
    Control control(Rect{0, 0, 10, 10}, nullptr, 0, first);
    EXPECT_EQ(first->referenceCount(), 2);
    control.setNeedsRedraw(false);
    control.setBackground(second);
    EXPECT_FALSE(control.needsRedraw());
    EXPECT_EQ(first->referenceCount(), 1);
    EXPECT_EQ(second->referenceCount(), 2);
    EXPECT_EQ(control.getBackground(), second);
    control.setBackground(nullptr);
    EXPECT_EQ(second->referenceCount(), 1);
    control.setBackground(first);
  }
  EXPECT_EQ(first->referenceCount(), 1);
  first->release();
  second->release();
}

// ---- mouse ----------------------------------------------------------------------------------

TEST(ControlMouse, PressesByState) {
  struct Case {
    const char* name;
    MouseState state;
    bool accepts;
    float valueBefore;
    bool drawnBefore;
    Log expected;
  };
  // The press is at x = 20 and the pointer moves to 40 at the first pump. Each pass
  // computes with the position read at the end of the pass before, so the move shows in the
  // third; the listener hears every pass, since nothing redraws during the loop.
  const Case cases[] = {
      {"reset", kMouseLeft | kMouseControl, true, 0.0f, true, {"changed 0.5"}},
      {"reset, already there and drawn", kMouseLeft | kMouseControl, true, 0.5f, true, {}},
      {"reset, already there, not drawn",
       kMouseLeft | kMouseControl,
       true,
       0.5f,
       false,
       {"changed 0.5"}},
      {"ctrl+shift drags",
       kMouseLeft | kMouseControl | kMouseShift,
       true,
       0.0f,
       true,
       {"begin 7", "changed 0.2", "idle", "changed 0.2", "idle", "changed 0.4", "idle", "end 7"}},
      {"ctrl with middle drags",
       kMouseLeft | kMouseMiddle | kMouseControl,
       true,
       0.0f,
       true,
       {"begin 7", "changed 0.2", "idle", "changed 0.2", "idle", "changed 0.4", "idle", "end 7"}},
      {"left drags",
       kMouseLeft,
       true,
       0.0f,
       true,
       {"begin 7", "changed 0.2", "idle", "changed 0.2", "idle", "changed 0.4", "idle", "end 7"}},
      {"right", kMouseRight, true, 0.0f, true, {}},
      {"middle", kMouseMiddle, true, 0.0f, true, {}},
      {"control alone", kMouseControl, true, 0.0f, true, {}},
      {"not accepting", kMouseLeft, false, 0.0f, true, {}},
      {"reset, not accepting", kMouseLeft | kMouseControl, false, 0.0f, true, {}},
  };
  for (const Case& c : cases) {
    Harness h;
    auto* probe = h.add(new SliderProbe(&h, 7));
    probe->setAcceptsMouse(c.accepts);
    probe->setValue(c.valueBefore);
    if (c.drawnBefore) probe->setNeedsRedraw(false);
    const Log log = h.press(probe, Point{20, 5}, c.state,
                            {{Point{40, 5}, c.state}, {Point{40, 5}, c.state}, {Point{40, 5}, 0}});
    EXPECT_EQ(log, c.expected) << c.name;
  }
}

TEST(ControlMouse, ResetIsNotClamped) {
  Harness h;
  auto* probe = h.add(new SliderProbe(&h, 7));
  probe->setResetValue(1.5f);
  EXPECT_EQ(h.press(probe, Point{20, 5}, kMouseLeft | kMouseControl), Log{"changed 1.5"});
  EXPECT_EQ(probe->getValue(), 1.5f);
}

TEST(ControlMouse, EveryPassTellsTheListenerUntilTheControlIsRedrawn) {
  Harness h;
  auto* probe = h.add(new SliderProbe(&h, 2));
  probe->setNeedsRedraw(false);
  // Three passes at the same place: told each time, since nothing redraws during the loop.
  Log log = h.press(probe, Point{50, 5}, kMouseLeft,
                    {{Point{50, 5}, kMouseLeft}, {Point{50, 5}, kMouseLeft}, {Point{50, 5}, 0}});
  EXPECT_EQ(log, (Log{"begin 2", "changed 0.5", "idle", "changed 0.5", "idle", "changed 0.5",
                      "idle", "end 2"}));

  // Once drawn, an unchanged value tells nobody; a clamped move beyond the end tells once.
  probe->setNeedsRedraw(false);
  h.onChanged = [](Control* control) { control->setNeedsRedraw(false); };
  log = h.press(probe, Point{50, 5}, kMouseLeft,
                {{Point{500, 5}, kMouseLeft}, {Point{600, 5}, kMouseLeft}, {Point{0, 5}, 0}});
  EXPECT_EQ(log, (Log{"begin 2", "idle", "idle", "changed 1", "idle", "end 2"}));
  EXPECT_EQ(probe->getValue(), 1.0f);
}

TEST(ControlWheel, StepsShiftAndBounds) {
  struct Case {
    const char* name;
    float before;
    float distance;
    MouseState state;
    bool accepts;
    float after;
    bool answer;
    size_t told;
  };
  const Case cases[] = {
      {"one up", 0.5f, 1.0f, 0, true, 0.6f, true, 1},
      {"two down", 0.5f, -2.0f, 0, true, 0.3f, true, 1},
      {"shift is a tenth", 0.5f, 1.0f, kMouseShift, true, 0.51f, true, 1},
      {"clamped at the top", 0.95f, 1.0f, 0, true, 1.0f, true, 1},
      {"at the top already", 1.0f, 1.0f, 0, true, 1.0f, true, 0},
      {"clamped at the bottom", 0.05f, -1.0f, 0, true, 0.0f, true, 1},
      {"not accepting", 0.5f, 1.0f, 0, false, 0.5f, false, 0},
  };
  for (const Case& c : cases) {
    Harness h;
    auto* probe = h.add(new SliderProbe(&h, 9));
    probe->setAcceptsMouse(c.accepts);
    probe->setValue(c.before);
    probe->setNeedsRedraw(false);
    const Log log = h.wheel(probe, c.distance, c.state);
    EXPECT_FLOAT_EQ(probe->getValue(), c.after) << c.name;
    EXPECT_EQ(h.lastWheelAnswer, c.answer) << c.name;
    // No gesture and no idle pump: only notifications.
    EXPECT_EQ(log.size(), c.told) << c.name;
    for (const auto& entry : log) EXPECT_EQ(entry.rfind("changed", 0), 0u) << c.name;
  }
}

TEST(ControlWheel, SmallStepsUseTheControlsOwnStep) {
  Harness h;
  auto* probe = h.add(new SliderProbe(&h, 9));
  probe->setWheelStep(1.0f / 64.0f);
  probe->setValue(0.0f);
  h.wheel(probe, 3.0f, kMouseShift);
  EXPECT_FLOAT_EQ(probe->getValue(), 3.0f / 640.0f);
}

// The audio thread sets values while the user-interface thread checks and draws: every value
// read is one that was written, and the thread sanitizer sees no race.
TEST(ControlThreads, ValuesFromAnotherThreadArriveWhole) {
  Control control(Rect{0, 0, 10, 10}, nullptr, 0, nullptr);
  const float a = 0.1f;
  const float b = 0.987654f;
  std::atomic<bool> stop{false};
  std::thread audio([&] {
    for (int i = 0; i < 200000 && !stop.load(); ++i) control.setValue((i & 1) != 0 ? a : b);
  });
  int odd = 0;
  for (int i = 0; i < 200000; ++i) {
    if (control.needsRedraw()) control.setNeedsRedraw(false);
    const float v = control.getValue();
    if (v != a && v != b && v != 0.0f) ++odd;
    const float drawn = control.getDrawnValue();
    if (drawn != a && drawn != b && drawn != 0.0f && drawn != 1.0f) ++odd;
  }
  stop.store(true);
  audio.join();
  EXPECT_EQ(odd, 0);
}

}  // namespace
