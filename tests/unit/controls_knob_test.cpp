// Knobs: the angle mapping and the film strip's frame choice.
#include <gtest/gtest.h>
#include <math.h>

#include <atomic>
#include <limits>
#include <thread>
#include <vector>

#include "gui/Bitmap.h"
#include "gui/controls/Knob.h"
#include "resources/resource_ids.h"
#include "tests/unit/drag_passes.h"

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kRadius = 16.0f;  // a 32-pixel knob

const KnobArc kDefaultArc = makeKnobArc(5 * kPi / 4, -3 * kPi / 2, 0.0f, 1.0f);

// The pixel at this angle (degrees), 12 pixels out from the centre of a 32-pixel knob.
Point atAngle(double degrees) {
  const double a = degrees * 3.14159265358979 / 180.0;
  return Point{int32_t(lround(16 + 12 * cos(a))), int32_t(lround(16 - 12 * sin(a)))};
}

struct AngleCase {
  double degrees;
  float clockwise;         // default arc: minimum at 225, maximum at -45, clockwise
  float counterClockwise;  // minimum at -45 (315), maximum at 225
};

TEST(KnobValueAtPoint, ArcMapsLinearlyAndTheGapSplitsAtItsMiddle) {
  const KnobArc ccw = makeKnobArc(7 * kPi / 4, 3 * kPi / 2, 0.0f, 1.0f);
  const AngleCase cases[] = {
      {180, 1.0f / 6, 5.0f / 6},  // left of the centre
      {90, 0.5f, 0.5f},           // straight up
      {0, 5.0f / 6, 1.0f / 6},    // right
      {225, 0.0f, 1.0f},          // the arc's ends
      {250, 0.0f, 1.0f},          // gap, minimum's half (clockwise arc)
      {290, 1.0f, 0.0f},          // gap, maximum's half
      {266.4, 0.0f, 1.0f},        // either side of the gap's middle
      {273.6, 1.0f, 0.0f},
  };
  for (const AngleCase& c : cases) {
    const Point p = c.degrees == 180     ? Point{0, 16}
                    : c.degrees == 90    ? Point{16, 0}
                    : c.degrees == 0     ? Point{32, 16}
                    : c.degrees == 266.4 ? Point{15, 32}
                    : c.degrees == 273.6 ? Point{17, 32}
                                         : atAngle(c.degrees);
    EXPECT_NEAR(knobValueAtPoint(kDefaultArc, kRadius, p, 0.0f, 1.0f), c.clockwise, 2e-6)
        << c.degrees;
    EXPECT_NEAR(knobValueAtPoint(ccw, kRadius, p, 0.0f, 1.0f), c.counterClockwise, 2e-6)
        << c.degrees;
  }
}

// A new knob's arc starts at the float nearest 5 pi / 4 and sweeps the float nearest
// -3 pi / 2 (float arithmetic, 5 * pi_f / 4, lands one step above the start); circular
// drags map through these, so a step off moves values at half the points of a knob.
TEST(RotaryKnob, TheDefaultArcIsTheFloatNearestEachAngle) {
  const long double pi = 3.14159265358979323846264338327950288L;
  auto* knob = new RotaryKnob(Rect{0, 0, 32, 32}, nullptr, 1, nullptr, nullptr, Point{0, 0});
  EXPECT_EQ(knob->getArcStart(), static_cast<float>(5 * pi / 4));
  EXPECT_EQ(knob->getArcSweep(), static_cast<float>(-3 * pi / 2));
  EXPECT_EQ(knob->getArcStart(), 3.92699075f);
  knob->release();
}

TEST(KnobValueAtPoint, OtherBoundsScaleTheArcAndNameTheGapEnds) {
  const KnobArc arc = makeKnobArc(5 * kPi / 4, -3 * kPi / 2, -2.0f, 4.0f);
  EXPECT_NEAR(knobValueAtPoint(arc, kRadius, Point{0, 16}, -2.0f, 4.0f), -1.0f, 1e-5);
  EXPECT_NEAR(knobValueAtPoint(arc, kRadius, Point{16, 0}, -2.0f, 4.0f), 1.0f, 1e-5);
  EXPECT_EQ(knobValueAtPoint(arc, kRadius, atAngle(250), -2.0f, 4.0f), -2.0f);
  EXPECT_EQ(knobValueAtPoint(arc, kRadius, atAngle(290), -2.0f, 4.0f), 4.0f);
  // The gap's ends are the bounds passed now; the slope is the arc's.
  EXPECT_EQ(knobValueAtPoint(arc, kRadius, atAngle(290), 0.0f, 1.0f), 1.0f);
  EXPECT_NEAR(knobValueAtPoint(arc, kRadius, Point{16, 0}, 0.0f, 1.0f), -2.0f, 1e-5);
}

TEST(KnobPointForValue, EndsSitInsideTheRadiusAtTheArcsEnds) {
  // 13 pixels out at 225 and -45 degrees: 16 -+ 9.19 + 0.5, truncated.
  EXPECT_EQ(knobPointForValue(kDefaultArc, kRadius, 3, 0.0f), (Point{7, 25}));
  EXPECT_EQ(knobPointForValue(kDefaultArc, kRadius, 3, 1.0f), (Point{25, 25}));
  EXPECT_EQ(knobPointForValue(kDefaultArc, kRadius, 3, 0.5f), (Point{16, 3}));
  EXPECT_EQ(knobPointForValue(kDefaultArc, kRadius, 0, 0.5f), (Point{16, 0}));
  for (float v = 0.0f; v <= 1.0f; v += 0.125f) {
    const Point p = knobPointForValue(kDefaultArc, kRadius, 3, v);
    EXPECT_NEAR(knobValueAtPoint(kDefaultArc, kRadius, p, 0.0f, 1.0f), v, 0.02) << v;
  }
}

TEST(KnobPointForValue, DegenerateArcsAndValuesSaturate) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Zero sweep: infinite slope; equal bounds: zero slope, so 0/0 for every value.
  const KnobArc flat = makeKnobArc(kPi, 0.0f, 0.0f, 1.0f);
  const KnobArc empty = makeKnobArc(5 * kPi / 4, -3 * kPi / 2, 0.5f, 0.5f);
  EXPECT_EQ(knobPointForValue(kDefaultArc, kRadius, 3, nan), (Point{0, 0}));
  EXPECT_EQ(knobPointForValue(empty, kRadius, 3, 0.5f), (Point{0, 0}));
  EXPECT_EQ(knobPointForValue(kDefaultArc, 1e30f, 3, 0.0f), (Point{INT32_MAX, INT32_MAX}));
  const Point p = knobPointForValue(flat, kRadius, 3, 0.25f);
  EXPECT_TRUE(p.x >= 0 && p.x <= 32 && p.y >= 0 && p.y <= 32) << p.x << "," << p.y;
  // A zero sweep leaves no arc: every point lies in the gap, here the minimum's half.
  EXPECT_EQ(knobValueAtPoint(flat, kRadius, Point{16, 0}, 0.0f, 1.0f), 0.0f);
}

struct StripCase {
  const char* name;
  float value;
  bool inverted;
  int32_t frame;
};

TEST(FilmstripRow, FrameChoiceForEveryKindOfValue) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const StripCase cases[] = {
      {"zero", 0.0f, false, 0},
      {"half", 0.5f, false, 31},
      {"0.99", 0.99f, false, 61},
      {"just below one", 0.9999f, false, 61},
      {"one", 1.0f, false, 62},
      {"negative", -0.5f, false, 0},
      {"above one", 1.5f, false, 62},
      {"infinity", inf, false, 62},
      {"minus infinity", -inf, false, 0},
      {"NaN", nan, false, 0},
      {"inverted one", 1.0f, true, 0},
      {"inverted zero", 0.0f, true, 62},
      {"inverted half", 0.5f, true, 31},
      {"inverted 0.01", 0.01f, true, 61},
      {"inverted negative", -0.5f, true, 62},
      {"inverted above one", 1.5f, true, 0},
      {"inverted NaN", nan, true, 0},
  };
  for (const StripCase& c : cases) {
    EXPECT_EQ(filmstripRow(c.value, 63, 32, c.inverted, 2016 - 32), c.frame * 32) << c.name;
  }
}

TEST(FilmstripRow, NeverPastTheStripItHas) {
  // A strip holding 5 of the 63 frames it claims: the rows stop at its last whole frame.
  EXPECT_EQ(filmstripRow(1.0f, 63, 32, false, 5 * 32 - 32), 4 * 32);
  EXPECT_EQ(filmstripRow(0.05f, 63, 32, false, 5 * 32 - 32), 3 * 32);
  // Shorter than one block, or no frames to choose from: the top.
  EXPECT_EQ(filmstripRow(1.0f, 63, 32, false, -10), 0);
  EXPECT_EQ(filmstripRow(0.7f, 1, 32, false, 1984), 0);
  EXPECT_EQ(filmstripRow(0.7f, 0, 32, false, 1984), 0);
  EXPECT_EQ(filmstripRow(0.7f, -5, 32, false, 1984), 0);
  EXPECT_EQ(filmstripRow(0.7f, 63, 0, false, 1984), 0);
  // Frames so tall that the last offset passes the int32 range.
  EXPECT_EQ(filmstripRow(1.0f, 3, 1 << 30, false, INT32_MAX), 1 << 30);
}

// ---- the knob in a frame ----------------------------------------------------------------

constexpr Rect kKnob{29, 90, 61, 122};  // the editor's depth knob: centre (45, 106)
constexpr Point kCentre{45, 106};
constexpr MouseState L = kMouseLeft;
constexpr MouseState kShiftL = kMouseLeft | kMouseShift;

Point onKnob(double degrees) {
  const Point p = atAngle(degrees);
  return Point{kKnob.left + p.x, kKnob.top + p.y};
}

class KnobDrag : public ::testing::Test {
 protected:
  KnobDrag() {
    Bitmap* strip = new Bitmap(kBitmapKnobStrip);
    Bitmap* panel = new Bitmap(kBitmapBackground);
    knob = h.add(new BufferedFilmstripKnob(kKnob, &h, 1, 63, 32, strip, Point{0, 0}, panel));
    strip->release();
    panel->release();
  }

  // Sets the value as drawn, so that only changes are told.
  void start(float value) {
    knob->setValue(value);
    knob->setNeedsRedraw(false);
  }
  // Plays the passes; keeps what the listener heard and the gestures.
  void drag(const std::vector<Pass>& passes) {
    const control_test::Log log = h.press(knob, passes[0].where, passes[0].state, stepsFor(passes));
    values = changedValues(log);
    gestureLog = gestures(log);
  }

  control_test::Harness h;
  BufferedFilmstripKnob* knob;
  std::vector<float> values;
  std::vector<std::string> gestureLog;
};

const std::vector<std::string> kOneGesture{"begin 1", "end 1"};

TEST_F(KnobDrag, PressesJumpToTheAngle) {
  struct Press {
    Point where;
    float value;
  };
  const Press presses[] = {
      {Point{29, 106}, 1.0f / 6},  // 180 degrees, left of the centre
      {Point{45, 90}, 0.5f},       // 90, straight above
      {onKnob(250), 0.0f},         // the gap next to the minimum
      {onKnob(290), 1.0f},         // the gap next to the maximum
  };
  for (const Press& p : presses) {
    start(0.3f);
    drag({{p.where, L}});
    EXPECT_NEAR(knob->getValue(), p.value, 2e-6) << p.where.x << "," << p.where.y;
    // One pass with the press position, then the release pass without a move: one word.
    EXPECT_EQ(values.size(), 1u);
    EXPECT_EQ(gestureLog, kOneGesture);
  }
}

TEST_F(KnobDrag, SweepAcrossTheGapStaysAtTheMaximumUntilTheWayBack) {
  start(0.3f);
  drag({{onKnob(0), L},
        {onKnob(0), L},
        {onKnob(-30), L},
        {onKnob(300), L},  // gap, maximum's half
        {onKnob(260), L},  // gap, minimum's half: a jump of the whole range
        {onKnob(220), L},  // on the arc near the minimum
        {onKnob(180), L},
        {onKnob(260), L},
        {onKnob(300), L},  // back within half the range of the last accepted reading
        {onKnob(-30), L}});
  const float tilted = knobValueAtPoint(kDefaultArc, kRadius, atAngle(-30), 0.0f, 1.0f);
  ASSERT_GT(tilted, 0.9f);
  expectValues(values, {5.0f / 6, tilted, 1, 1, 1, 1, 1, 1, tilted});
  EXPECT_EQ(gestureLog, kOneGesture);
}

TEST_F(KnobDrag, LinearDragCoversTheRangeIn200PixelsOr300WithShift) {
  h.owner.mode = 2;
  struct Move {
    int32_t dx;
    int32_t dy;
    MouseState state;
    float value;
  };
  const Move moves[] = {
      {100, 0, L, 0.5f},       {200, 0, L, 1.0f},
      {0, -200, L, 1.0f},      {60, -40, L, 0.5f},
      {250, 0, L, 1.0f},       {-30, 0, L, 0.0f},
      {0, 40, L, 0.0f},        {150, 0, kShiftL, 0.5f},
      {300, 0, kShiftL, 1.0f}, {200, 0, kShiftL, 2.0f / 3},
  };
  for (const Move& m : moves) {
    start(0.0f);
    drag({{kCentre, m.state},
          {kCentre, m.state},
          {Point{kCentre.x + m.dx, kCentre.y + m.dy}, m.state}});
    EXPECT_NEAR(knob->getValue(), m.value, 1e-5) << m.dx << "," << m.dy << " " << m.state;
    // The press pass leaves the value where it was.
    EXPECT_EQ(values.size(), m.value == 0.0f ? 0u : 1u) << m.dx << "," << m.dy;
    EXPECT_EQ(gestureLog, kOneGesture);
  }
}

TEST_F(KnobDrag, ShiftPressedAndReleasedMidDragChangesTheRateWithoutAJump) {
  h.owner.mode = 2;
  start(0.0f);
  const Point c = kCentre;
  drag({{c, L},
        {c, L},
        {Point{c.x + 100, c.y}, L},        // 0.5
        {Point{c.x + 100, c.y}, kShiftL},  // no move: nothing happens yet
        {Point{c.x + 101, c.y}, kShiftL},  // the switch: still the old rate up to here
        {Point{c.x + 131, c.y}, kShiftL},  // then 30 pixels at a third of the rate
        {Point{c.x + 131, c.y}, L},
        {Point{c.x + 132, c.y}, L},  // and back, again at the old rate up to here
        {Point{c.x + 152, c.y}, L}});
  expectValues(values, {0.5f, 0.505f, 0.605f, 0.605f + 1.0f / 300, 0.705f + 1.0f / 300}, 1e-5);
}

TEST_F(KnobDrag, KnobModeAndAltChooseTheWayOfDragging) {
  struct Row {
    int32_t mode;
    bool alt;
    bool circular;
  };
  const Row rows[] = {
      {0, false, true}, {0, true, false}, {2, false, false},
      {2, true, true},  {1, false, true}, {1, true, false},
  };
  for (const Row& r : rows) {
    h.owner.mode = r.mode;
    start(0.0f);
    // Circular dragging jumps to the press's angle at once; linear leaves the value be.
    drag({{Point{29, 106}, r.alt ? kMouseLeft | kMouseAlt : L}});
    EXPECT_NEAR(knob->getValue(), r.circular ? 1.0f / 6 : 0.0f, 2e-6)
        << "mode " << r.mode << (r.alt ? " with Alt" : "");
  }
}

TEST_F(KnobDrag, ControlClickResetsOnlyWithNothingElseHeld) {
  start(0.2f);
  drag({{Point{29, 106}, kMouseLeft | kMouseControl}});
  EXPECT_EQ(knob->getValue(), 0.5f);
  EXPECT_EQ(values, std::vector<float>{0.5f});
  EXPECT_TRUE(gestureLog.empty());
  // Already at the reset value and drawn: nobody is told.
  knob->setNeedsRedraw(false);
  drag({{Point{29, 106}, kMouseLeft | kMouseControl}});
  EXPECT_TRUE(values.empty());
  // With Shift too (25) it is an ordinary drag.
  drag({{Point{29, 106}, kMouseLeft | kMouseControl | kMouseShift}});
  EXPECT_NEAR(knob->getValue(), 1.0f / 6, 2e-6);
  EXPECT_EQ(gestureLog, kOneGesture);
  // Other buttons alone do nothing.
  start(0.2f);
  drag({{Point{29, 106}, kMouseRight}});
  drag({{Point{29, 106}, kMouseMiddle}});
  EXPECT_EQ(knob->getValue(), 0.2f);
  EXPECT_TRUE(values.empty());
  EXPECT_TRUE(gestureLog.empty());
}

TEST_F(KnobDrag, WheelStepsAndShiftTenths) {
  struct Turn {
    float from;
    float distance;
    MouseState state;
    float to;
  };
  const Turn turns[] = {
      {0.3f, 2.0f, 0, 0.5f},  {0.3f, 2.0f, kMouseShift, 0.32f}, {0.3f, -1.0f, 0, 0.2f},
      {0.95f, 2.0f, 0, 1.0f}, {0.05f, -3.0f, 0, 0.0f},
  };
  for (const Turn& t : turns) {
    start(t.from);
    const control_test::Log log = h.wheel(knob, t.distance, t.state);
    EXPECT_TRUE(h.lastWheelAnswer);
    EXPECT_NEAR(knob->getValue(), t.to, 1e-6) << t.from << " " << t.distance;
    // Told once; no gesture.
    EXPECT_EQ(log.size(), 1u);
    EXPECT_EQ(changedValues(log).size(), 1u);
  }
  knob->setAcceptsMouse(false);
  start(0.3f);
  EXPECT_TRUE(h.wheel(knob, 2.0f).empty());
  EXPECT_FALSE(h.lastWheelAnswer);
  EXPECT_EQ(knob->getValue(), 0.3f);
}

TEST_F(KnobDrag, BoundsReachTheMappingOnlyThroughTheArcSetters) {
  const Point top{16, 0};
  EXPECT_NEAR(knob->valueAtPoint(top), 0.5f, 1e-6);
  knob->setMax(2.0f);
  // The gap's ends follow at once; the slope waits for the next arc setter.
  EXPECT_NEAR(knob->valueAtPoint(top), 1.5f, 1e-6);
  EXPECT_EQ(knob->valueAtPoint(Point{13, 32}), 0.0f);
  knob->setArcStart(knob->getArcStart());
  EXPECT_NEAR(knob->valueAtPoint(top), 1.0f, 1e-6);
  Point p;
  knob->setValue(2.0f);
  knob->pointForValue(p);
  EXPECT_EQ(p, (Point{27, 27}));  // the new maximum at -45 degrees, inset 0 on a film strip
}

TEST(BufferedKnob, ReachesTheWindowInOneBlockCopyPerUpdate) {
  control_test::Harness w(true);
  Bitmap* strip = new Bitmap(kBitmapKnobStrip);
  Bitmap* panel = new Bitmap(kBitmapBackground);
  w.frame.setBackground(panel);
  auto* knob = w.add(new BufferedFilmstripKnob(kKnob, &w, 1, 63, 32, strip, Point{0, 0}, panel));
  strip->release();
  panel->release();
  headless::sendPaint(w.frameWindow());
  headless::Surface* window = w.pixels();
  window->blockCopiesIn = 0;
  window->otherDrawingsIn = 0;
  // Each change, and only a change, is drawn at the next update.
  for (const float v : {0.25f, 0.5f, 0.5f, 1.0f}) {
    knob->setValue(v);
    w.frame.updateDirtyViews();
  }
  EXPECT_EQ(window->blockCopiesIn, 3);
  EXPECT_EQ(window->lastBlockCopy, kKnob);
  EXPECT_EQ(window->otherDrawingsIn, 0);
  EXPECT_FALSE(knob->needsRedraw());
  // Out of its frame it has nothing to compose in, and draws nothing.
  Canvas canvas(&w.frame, window->deviceContext(), nullptr);
  knob->onRemoved(&w.frame);
  knob->draw(&canvas);
  EXPECT_EQ(window->blockCopiesIn, 3);
  knob->onAdded(&w.frame);
}

// Values set on another thread while the knob draws: every picture is one of the two
// values' frames, never a mixture (and the thread tree finds no race).
TEST_F(KnobDrag, ValuesFromAnotherThreadDrawWhole) {
  headless::Surface window(198, 214);
  Canvas canvas(&h.frame, window.deviceContext(), nullptr);
  const auto picture = [&] {
    std::vector<uint32_t> pixels(32 * 32);
    canvas.readPixels(kKnob, pixels.data());
    return pixels;
  };
  knob->setValue(0.25f);
  knob->draw(&canvas);
  const std::vector<uint32_t> quarter = picture();
  knob->setValue(0.75f);
  knob->draw(&canvas);
  const std::vector<uint32_t> threeQuarters = picture();
  ASSERT_NE(quarter, threeQuarters);

  std::atomic<bool> stop{false};
  std::thread audio([&] {
    for (int i = 0; !stop.load(); ++i) knob->setValue(i % 2 == 0 ? 0.25f : 0.75f);
  });
  for (int i = 0; i < 200; ++i) {
    knob->draw(&canvas);
    const std::vector<uint32_t> drawn = picture();
    ASSERT_TRUE(drawn == quarter || drawn == threeQuarters) << i;
  }
  stop = true;
  audio.join();
}

}  // namespace
