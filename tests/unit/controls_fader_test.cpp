// Faders: where the handle is drawn for a value, and the value of a pointer position.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "gui/Bitmap.h"
#include "gui/controls/Fader.h"
#include "resources/resource_ids.h"
#include "tests/unit/drag_passes.h"

namespace {

struct OriginCase {
  int32_t style;
  bool nearEnd;
};

TEST(FaderOrigin, DrawingAndDraggingAgreeForEveryMixOfOriginBits) {
  const OriginCase cases[] = {
      {styleOriginLeft, true},
      {styleOriginTop, true},
      {styleOriginRight, false},
      {styleOriginBottom, false},
      {styleOriginBottom | styleVertical, false},  // the editor's faders
      {styleOriginLeft | styleHorizontal, true},
      {0, false},  // neither group
      {styleHorizontal, false},
      {styleOriginTop | styleOriginBottom, true},  // both groups: the near-end bit wins
      {styleOriginLeft | styleOriginRight, true},
  };
  for (const OriginCase& c : cases) {
    EXPECT_EQ(faderOriginAtNearEnd(c.style), c.nearEnd) << c.style;
    for (const float v : {0.0f, 0.25f, 1.0f}) {
      const float share = faderFraction(c.style, v);
      EXPECT_EQ(share, c.nearEnd ? v : 1.0f - v) << c.style;
      // A press where the handle of v is drawn gives v back.
      EXPECT_EQ(faderValueAt(c.style, share), v) << c.style;
    }
  }
}

TEST(FaderPixels, TruncatesTowardZeroAndSaturates) {
  const float inf = std::numeric_limits<float>::infinity();
  EXPECT_EQ(faderPixels(120, 0.5f), 60);
  EXPECT_EQ(faderPixels(120, 0.999f), 119);
  EXPECT_EQ(faderPixels(120, -0.999f), -119);
  EXPECT_EQ(faderPixels(120, std::numeric_limits<float>::quiet_NaN()), 0);
  EXPECT_EQ(faderPixels(120, inf), INT32_MAX);
  EXPECT_EQ(faderPixels(120, -inf), INT32_MIN);
  EXPECT_EQ(faderPixels(120, 1e30f), INT32_MAX);
}

TEST(FaderHandleRect, HeldBetweenTheBoundsOnEitherAxis) {
  // The editor's fader: 147 high, handle 14 x 27, travel 120, bounds 0 and 147.
  const Point origin{0, 0};
  EXPECT_EQ(faderHandleRect(false, origin, 0, 14, 27, 0, 147), (Rect{0, 0, 14, 27}));
  EXPECT_EQ(faderHandleRect(false, origin, 120, 14, 27, 0, 147), (Rect{0, 120, 14, 147}));
  EXPECT_EQ(faderHandleRect(false, origin, 60, 14, 27, 0, 147), (Rect{0, 60, 14, 87}));
  // Short of minBound: drawn at it, whole; past maxBound: cut there.
  EXPECT_EQ(faderHandleRect(false, origin, -30, 14, 27, 0, 147), (Rect{0, 0, 14, 27}));
  EXPECT_EQ(faderHandleRect(false, origin, 130, 14, 27, 0, 147), (Rect{0, 130, 14, 147}));
  EXPECT_EQ(faderHandleRect(false, Point{3, 5}, 10, 14, 27, 8, 155), (Rect{3, 15, 17, 42}));
  EXPECT_EQ(faderHandleRect(false, Point{3, 5}, 0, 14, 27, 8, 155), (Rect{3, 8, 17, 35}));
  // Horizontal: the same along x.
  EXPECT_EQ(faderHandleRect(true, Point{2, 4}, 50, 27, 14, 2, 149), (Rect{52, 4, 79, 18}));
  EXPECT_EQ(faderHandleRect(true, Point{2, 4}, 130, 27, 14, 2, 149), (Rect{132, 4, 149, 18}));
  // Saturated pixels stay in range instead of overflowing: past the end, nothing is left.
  const Rect far = faderHandleRect(false, origin, INT32_MAX, 14, 27, 0, 147);
  EXPECT_LE(far.bottom, far.top);
  EXPECT_EQ(faderHandleRect(false, origin, INT32_MIN, 14, 27, 0, 147), (Rect{0, 0, 14, 27}));
}

// ---- the fader in a frame ---------------------------------------------------------------

constexpr Rect kFader{157, 45, 183, 192};  // the editor's mix fader
constexpr MouseState L = kMouseLeft;
constexpr MouseState kShiftL = kMouseLeft | kMouseShift;
const std::vector<std::string> kOneGesture{"begin 3", "end 3"};

Point at(int32_t y) { return Point{165, y}; }

class FaderDrag : public ::testing::Test {
 protected:
  FaderDrag() {
    Bitmap* handle = new Bitmap(kBitmapFaderHandle);
    Bitmap* panel = new Bitmap(kBitmapBackground);
    fader = h.add(new VerticalFader(kFader, &h, 3, 45, 192 - 27, handle, panel, Point{157, 45},
                                    styleOriginBottom));
    handle->release();
    panel->release();
    fader->setResetValue(1.0f);
  }
  // Sets the value as drawn, so that only changes are told.
  void start(float value) {
    fader->setValue(value);
    fader->setNeedsRedraw(false);
  }
  void drag(const std::vector<Pass>& passes, Control* control = nullptr) {
    const control_test::Log log = h.press(control != nullptr ? control : fader, passes[0].where,
                                          passes[0].state, stepsFor(passes));
    values = changedValues(log);
    gestureLog = gestures(log);
  }

  control_test::Harness h;
  VerticalFader* fader;
  std::vector<float> values;
  std::vector<std::string> gestureLog;
};

TEST_F(FaderDrag, TheEditorsFaderIsBuiltAsItsLayoutSays) {
  EXPECT_EQ(fader->getStyle(), styleOriginBottom | styleVertical);
  EXPECT_EQ(fader->getTravel(), 120);
  EXPECT_EQ(fader->getMinBound(), 0);
  EXPECT_EQ(fader->getMaxBound(), 147);
}

TEST_F(FaderDrag, PressesMoveTheHandlesCentreToThePointer) {
  struct Press {
    int32_t y;
    float value;
  };
  const Press presses[] = {{57, 1.0f}, {117, 0.5f}, {177, 0.0f}, {147, 0.25f},
                           {40, 1.0f}, {20, 1.0f},  {190, 0.0f}, {250, 0.0f}};
  for (const Press& p : presses) {
    start(0.7f);
    drag({{at(p.y), L}});
    EXPECT_FLOAT_EQ(fader->getValue(), p.value) << p.y;
    EXPECT_EQ(values.size(), 1u) << p.y;
    EXPECT_EQ(gestureLog, kOneGesture);
  }
}

TEST_F(FaderDrag, EveryPassTellsUntilTheFaderIsRedrawn) {
  start(0.7f);
  // Nothing redraws during this drag (the frame has no window), so each pass tells again,
  // moved or not.
  drag({{at(117), L}, {at(117), L}, {at(87), L}, {at(87), L}});
  expectValues(values, {0.5f, 0.5f, 0.75f, 0.75f});
  EXPECT_EQ(gestureLog, kOneGesture);
}

TEST_F(FaderDrag, GrabbingTheHandleKeepsItsOffset) {
  fader->setJumpToClick(false);
  start(0.25f);  // handle from 90 to 117 in the fader, 135 to 162 in the frame
  drag({{at(100), L}, {at(100), L}, {at(80), L}});
  EXPECT_EQ(fader->getValue(), 0.25f);  // beside the handle: nothing at all
  EXPECT_TRUE(values.empty());
  EXPECT_TRUE(gestureLog.empty());

  // On the handle, edges included, and no movement: the value stays, nobody is told.
  for (const int32_t y : {135, 150, 162}) {
    drag({{at(y), L}, {at(y), L}, {at(y), L}});
    EXPECT_EQ(fader->getValue(), 0.25f) << y;
    EXPECT_TRUE(values.empty()) << y;
    EXPECT_EQ(gestureLog, kOneGesture);
  }
  // Then it follows the pointer from where it was grabbed.
  drag({{at(150), L}, {at(150), L}, {at(120), L}});
  EXPECT_FLOAT_EQ(fader->getValue(), 0.5f);
  const Point beside{kFader.left + 15, 120};
  drag({{beside, L}, {beside, L}, {Point{beside.x, 100}, L}});
  EXPECT_EQ(fader->getValue(), 0.5f);  // right of the 14-pixel handle's right edge
}

TEST_F(FaderDrag, ShiftMovesATenthAsFastFromWhereItWasPressed) {
  // Shift held from the press: anchored at the value before the press.
  start(0.5f);
  drag({{at(117), kShiftL}, {at(117), kShiftL}, {at(57), kShiftL}});
  EXPECT_FLOAT_EQ(fader->getValue(), 0.55f);
  // Pressed mid-drag: anchored at the value then, without a jump.
  start(0.7f);
  drag({{at(117), L}, {at(117), kShiftL}, {at(57), kShiftL}});
  expectValues(values, {0.5f, 0.5f, 0.55f});
}

TEST_F(FaderDrag, ShiftPressedAgainKeepsTheAnchorOfTheLastPassWithoutIt) {
  start(0.7f);
  drag({{at(117), L},
        {at(117), kShiftL},  // anchor 0.5
        {at(57), kShiftL},   // 0.55
        {at(57), L},         // 1.0: without Shift the pointer rules again
        {at(87), L},         // the last pass without Shift starts at 1.0 and ends at 0.75
        {at(87), kShiftL},   // the same state as the first Shift: not seen as new
        {at(87), kShiftL}});
  expectValues(values, {0.5f, 0.5f, 0.55f, 1.0f, 0.75f, 0.975f, 0.975f});
}

TEST_F(FaderDrag, ControlClickResetsToItsResetValue) {
  start(0.2f);
  drag({{at(150), kMouseLeft | kMouseControl}});
  EXPECT_EQ(fader->getValue(), 1.0f);
  EXPECT_EQ(values.size(), 1u);
  EXPECT_TRUE(gestureLog.empty());
}

TEST_F(FaderDrag, WheelStepsAndShiftTenths) {
  start(0.5f);
  EXPECT_EQ(changedValues(h.wheel(fader, 1.0f)), std::vector<float>{0.6f});
  EXPECT_FLOAT_EQ(fader->getValue(), 0.6f);
  const control_test::Log log = h.wheel(fader, -2.0f, kMouseShift);
  EXPECT_EQ(log.size(), 1u);  // told, no gesture
  EXPECT_FLOAT_EQ(fader->getValue(), 0.58f);
}

TEST_F(FaderDrag, OriginsAgreeBetweenDrawingAndDragging) {
  // For every style, a press where the handle of a value is drawn (its centre) gives that
  // value back.
  const int32_t styles[] = {0, styleOriginTop, styleOriginBottom,
                            styleOriginTop | styleOriginBottom};
  for (const int32_t style : styles) {
    Bitmap* handle = new Bitmap(kBitmapFaderHandle);
    auto* f = h.add(
        new Fader(Rect{10, 45, 36, 192}, &h, 5, 45, 165, handle, nullptr, Point{0, 0}, style));
    handle->release();
    for (const float v : {0.25f, 0.75f}) {
      const int32_t top = 45 + faderPixels(120, faderFraction(style, v));
      f->setValue(0.5f);
      drag({{Point{20, top + 27 / 2 - 1}, L}}, f);
      EXPECT_FLOAT_EQ(f->getValue(), v) << style;
    }
    h.frame.removeView(f, true);
  }
}

TEST_F(FaderDrag, NoTravelGivesAnEndInsteadOfNaN) {
  // First and last position alike; no handle bitmap, so a 1 by 1 handle and base 44.
  auto* f = h.add(new Fader(Rect{10, 45, 36, 192}, &h, 6, 45, 45, nullptr, nullptr, Point{0, 0},
                            styleOriginBottom));
  const struct {
    int32_t y;
    float value;
  } presses[] = {{100, 0.0f}, {40, 1.0f}, {44, 1.0f}};
  for (const auto& p : presses) {
    drag({{Point{20, p.y}, L}}, f);
    EXPECT_EQ(f->getValue(), p.value) << p.y;
  }
}

TEST(Fader, ReachesTheWindowInOneBlockCopyPerUpdate) {
  control_test::Harness w(true);
  Bitmap* handle = new Bitmap(kBitmapFaderHandle);
  Bitmap* panel = new Bitmap(kBitmapBackground);
  w.frame.setBackground(panel);
  auto* fader = w.add(new VerticalFader(kFader, &w, 3, 45, 192 - 27, handle, panel, Point{157, 45},
                                        styleOriginBottom));
  handle->release();
  panel->release();
  headless::sendPaint(w.frameWindow());
  headless::Surface* window = w.pixels();
  window->blockCopiesIn = 0;
  window->otherDrawingsIn = 0;
  // Each change, and only a change, is drawn at the next update.
  for (const float v : {0.25f, 0.5f, 0.5f, 1.0f}) {
    fader->setValue(v);
    w.frame.updateDirtyViews();
  }
  EXPECT_EQ(window->blockCopiesIn, 3);
  EXPECT_EQ(window->lastBlockCopy, kFader);
  EXPECT_EQ(window->otherDrawingsIn, 0);
  EXPECT_FALSE(fader->needsRedraw());
}

}  // namespace
