/*
 * Maps knob angles to values and back, picks film-strip rows, and implements three knobs that
 * build on one another. makeKnobArc turns an arc into a line, value = slope * angle + intercept.
 * knobValueAtPoint and knobPointForValue use that line in opposite directions, and filmstripRow
 * picks a frame's source row. RotaryKnob keeps a KnobArc, which fixArc rebuilds whenever the start
 * or the sweep changes; it draws a background and an indicator, and drags by the pointer's angle
 * or by its linear travel. FilmstripKnob draws a strip row instead of an indicator, and
 * BufferedFilmstripKnob layers underlay, strip and overlay in an off-screen canvas that exists
 * only between onAdded and onRemoved.
 */
#include "gui/controls/Knob.h"

#include <math.h>

#include <algorithm>

#include "gui/Bitmap.h"
#include "gui/Canvas.h"
#include "gui/Frame.h"
#include "host/Numeric.h"

namespace {

constexpr float kTwoPi = 6.28318530717958647692f;

// Once into [0, 2 pi]: the difference of two angles in [0, 2 pi) needs no more.
float wrapOnce(float d) {
  if (d < 0.0f) return d + kTwoPi;
  if (d > kTwoPi) return d - kTwoPi;
  return d;
}

}  // namespace

// Example with the default arc and a 0..1 range: halfGap = (2 pi - 3 pi / 2) / 2 = pi / 4, slope =
// 1 / (-3 pi / 2) ≈ -0.212, and intercept = 0 + 0.212 * 5 pi / 4 ≈ 0.833. Value 1 then lies at
// angle (1 - 0.833) / -0.212 = -pi / 4, the lower right.
KnobArc makeKnobArc(float arcStart, float arcSweep, float minValue, float maxValue) {
  KnobArc arc;
  arc.arcStart = arcStart;
  arc.arcSweep = arcSweep;
  arc.halfGap = (kTwoPi - fabsf(arcSweep)) * 0.5f;
  arc.slope = (maxValue - minValue) / arcSweep;
  arc.intercept = minValue - arc.slope * arcStart;
  return arc;
}

float knobValueAtPoint(const KnobArc& arc, float radius, Point p, float minValue, float maxValue) {
  // Taking radius - y flips screen y, so angles grow counter-clockwise about the centre; the next
  // line moves negative results into [0, 2 pi).
  float angle = atan2f(radius - float(p.y), float(p.x) - radius);
  if (angle < 0.0f) angle += kTwoPi;
  float d = angle - arc.arcStart;
  const float sweep = fabsf(arc.arcSweep);
  if (arc.arcSweep < 0.0f) {
    // Measured counter-clockwise from the maximum's position.
    d -= arc.arcSweep;
    // w runs from 0 at the maximum to |sweep| at the minimum. Past that lies the gap: its first
    // halfGap, next to the minimum, snaps to the minimum, and the rest, back round to the maximum,
    // snaps to the maximum.
    const float w = wrapOnce(d);
    const float limit = arc.halfGap + sweep;
    if (w > limit) return maxValue;  // the gap's half next to the maximum
    if (w > sweep) return minValue;  // the half next to the minimum
    // Moves d by a whole turn into the span from -halfGap to sweep + halfGap, so that it measures
    // along the arc from the maximum. Example (default arc, range 0..1, radius 20): the point (20,
    // 0) has angle pi / 2, so d = pi / 2 - 5 pi / 4 + 3 pi / 2 = 3 pi / 4, which gives 1 - 0.212 *
    // 2.356 = 0.5.
    if (d > limit) {
      d -= kTwoPi;
    } else if (d < -arc.halfGap) {
      d += kTwoPi;
    }
    return maxValue + arc.slope * d;
  }
  // Positive sweep: d counts counter-clockwise from the minimum. Past arcSweep comes the gap; its
  // first half snaps to the maximum and the half leading back to the start snaps to the minimum.
  const float w = wrapOnce(d);
  const float limit = arc.arcSweep + arc.halfGap;
  if (w > limit) return minValue;
  if (w > arc.arcSweep) return maxValue;
  if (d > limit) {
    d -= kTwoPi;
  } else if (d < -arc.halfGap) {
    d += kTwoPi;
  }
  return minValue + arc.slope * d;
}

// Inverts the line to get an angle, then steps reach pixels out from the centre, subtracting for y
// because screen y grows downward. Adding 0.5 before truncating rounds non-negative coordinates.
// Example: default arc, range 0..1, value 0.5, radius 20 and inset 3 give angle pi / 2 and the
// point (20, 3).
Point knobPointForValue(const KnobArc& arc, float radius, int32_t inset, float value) {
  const float angle = (value - arc.intercept) / arc.slope;
  const float reach = radius - float(inset);
  return Point{truncateToInt32(radius + cosf(angle) * reach + 0.5f),
               truncateToInt32(radius - sinf(angle) * reach + 0.5f)};
}

int32_t filmstripRow(float value, int32_t frameCount, int32_t frameHeight, bool inverted,
                     int32_t maxRow) {
  // Fewer than two frames, or no frame height, leave nothing to choose; value == value is false
  // only for NaN.
  if (frameCount < 2 || frameHeight <= 0 || !(value == value)) return 0;
  const float v = std::min(std::max(value, 0.0f), 1.0f);
  // This is the top of the last frame. It is multiplied in 64 bits, so a tall strip cannot
  // overflow int32 before the conversion to float.
  const float lastOffset = float(int64_t(frameHeight) * (frameCount - 1));
  const int32_t y = truncateToInt32((inverted ? 1.0f - v : v) * lastOffset);
  // Down to the top of the frame the row falls in, and to the last frame the strip holds.
  const int32_t row = std::min(y, maxRow) / frameHeight * frameHeight;
  // Example: 31 frames 30 high at value 0.51 give lastOffset 900, y 459 and row 450, which is
  // frame 15. A strip shorter than the knob gives a negative maxRow, and this line lifts the row
  // back to 0.
  return std::max(0, row);
}

// ---- RotaryKnob ------------------------------------------------------------------------------

namespace {

// The default arc, each the float nearest its angle: worked out in double and rounded once
// (5 * pi / 4 in float arithmetic lands one step above 5 pi / 4's nearest float).
constexpr double kPiExact = 3.14159265358979323846;
constexpr float kDefaultArcStart = float(5 * kPiExact / 4);
constexpr float kDefaultArcSweep = float(-3 * kPiExact / 2);
// Pixels of pointer travel for the whole range in a linear drag, before Shift widens it.
constexpr float kLinearSpan = 200.0f;
// The blend level handed to drawBlended for the overlay in BufferedFilmstripKnob::draw.
constexpr uint8_t kOverlayAlpha = 190;

// Half the bitmap's width plus 2.5, truncated: a 10-pixel bitmap gets inset 7 and an 11-pixel one
// gets 8.
int32_t insetFor(const Bitmap* bitmap) {
  return truncateToInt32(double(bitmap->width()) * 0.5 + 2.5);
}

void drawBitmap(Bitmap* bitmap, Canvas* canvas, const Rect& r, const Point& source,
                bool transparent) {
  if (transparent) {
    bitmap->drawTransparent(canvas, r, source);
  } else {
    bitmap->draw(canvas, r, source);
  }
}

}  // namespace

RotaryKnob::RotaryKnob(const Rect& bounds, ValueListener* valueListener, int32_t controlTag,
                       Bitmap* backgroundBitmap, Bitmap* indicator, const Point& offset)
    : Control(bounds, valueListener, controlTag, backgroundBitmap),
      backgroundOffset(offset),
      indicatorColor(colorWhite),
      indicatorShadowColor(colorGrey),
      indicatorBitmap(indicator),
      indicatorInset(3),
      arc{},
      radius(float(bounds.width()) * 0.5f),
      fineDragFactor(1.5f) {
  // The knob holds a reference on its indicator bitmap, released in the destructor or when
  // setIndicatorBitmap replaces it.
  if (indicatorBitmap != nullptr) {
    indicatorBitmap->retain();
    indicatorInset = insetFor(indicatorBitmap);
  }
  // Both fields are set before either setter runs because each setter rebuilds the arc from both;
  // otherwise setArcStart would divide by the zero sweep left by arc{}. The range used is minValue
  // and maxValue as they stand at construction.
  arc.arcStart = kDefaultArcStart;
  arc.arcSweep = kDefaultArcSweep;
  setArcStart(kDefaultArcStart);
  setArcSweep(kDefaultArcSweep);
}

RotaryKnob::~RotaryKnob() {
  if (indicatorBitmap != nullptr) indicatorBitmap->release();
}

// This is where halfGap, slope and intercept change; each setter stores its own field first and
// then calls this.
void RotaryKnob::fixArc() {
  arc = makeKnobArc(arc.arcStart, arc.arcSweep, minValue, maxValue);
  setNeedsRedraw(true);
}

void RotaryKnob::setArcStart(float radians) {
  arc.arcStart = radians;
  fixArc();
}

float RotaryKnob::getArcStart() const { return arc.arcStart; }

void RotaryKnob::setArcSweep(float radians) {
  arc.arcSweep = radians;
  fixArc();
}

float RotaryKnob::getArcSweep() const { return arc.arcSweep; }

void RotaryKnob::pointForValue(Point& out) const {
  out = knobPointForValue(arc, radius, indicatorInset, getValue());
}

float RotaryKnob::valueAtPoint(const Point& p) const {
  return knobValueAtPoint(arc, radius, p, minValue, maxValue);
}

void RotaryKnob::setIndicatorInset(int32_t inset) { indicatorInset = inset; }

void RotaryKnob::setIndicatorShadowColor(Color color) {
  indicatorShadowColor = color;
  setNeedsRedraw(true);
}

void RotaryKnob::setIndicatorColor(Color color) {
  indicatorColor = color;
  setNeedsRedraw(true);
}

// The old bitmap is released before the new one is retained, and the inset is recomputed from the
// new bitmap's width.
void RotaryKnob::setIndicatorBitmap(Bitmap* bitmap) {
  if (indicatorBitmap != nullptr) indicatorBitmap->release();
  indicatorBitmap = nullptr;
  if (bitmap != nullptr) {
    indicatorBitmap = bitmap;
    bitmap->retain();
    indicatorInset = insetFor(bitmap);
  }
}

void RotaryKnob::setFineDragFactor(float factor) { fineDragFactor = factor; }

float RotaryKnob::getFineDragFactor() const { return fineDragFactor; }

void RotaryKnob::draw(Canvas* canvas) {
  if (background != nullptr) {
    drawBitmap(background, canvas, size, backgroundOffset, transparent);
  }
  drawIndicator(canvas);
  setNeedsRedraw(false);
}

void RotaryKnob::drawIndicator(Canvas* canvas) {
  Point p;
  pointForValue(p);
  // pointForValue gives view-local coordinates; adding the view's corner turns them into canvas
  // coordinates.
  const int32_t x = addSaturated(size.left, p.x);
  const int32_t y = addSaturated(size.top, p.y);
  // A bitmap indicator is drawn w by h pixels, starting w / 2 and h / 2 pixels left of and above
  // the point, always through its transparent colour.
  if (indicatorBitmap != nullptr) {
    const int32_t w = indicatorBitmap->width();
    const int32_t h = indicatorBitmap->height();
    const int32_t left = addSaturated(x, -(w / 2));
    const int32_t top = addSaturated(y, -(h / 2));
    indicatorBitmap->drawTransparent(
        canvas, Rect{left, top, addSaturated(left, w), addSaturated(top, h)}, Point{0, 0});
    return;
  }
  // Without a bitmap, the shadow runs from one pixel left of the point to one pixel left of the
  // view's centre.
  Point tip{addSaturated(x, -1), y};
  Point centre{size.left + size.width() / 2 - 1, size.top + size.height() / 2};
  canvas->setLineColor(indicatorShadowColor);
  canvas->moveTo(tip);
  canvas->lineTo(centre);
  // The line itself one pixel up and right of its shadow.
  tip = Point{addSaturated(tip.x, 1), addSaturated(tip.y, -1)};
  centre = Point{centre.x + 1, centre.y - 1};
  canvas->setLineColor(indicatorColor);
  canvas->moveTo(tip);
  canvas->lineTo(centre);
}

void RotaryKnob::onMouseDown(Canvas* canvas, Point& where) {
  MouseState lastState = 0;
  // lastState, filled through pressPrologue, is the state the drag starts from.
  if (!pressPrologue(canvas, lastState)) return;
  // Converts frame coordinates to view-local ones, subtracting in 64 bits with saturation.
  const auto local = [this](const Point& p) {
    return Point{addSaturated(p.x, -int64_t(size.left)), addSaturated(p.y, -int64_t(size.top))};
  };
  // Shift widens the span by fineDragFactor. A 0..1 range over 200 pixels moves 0.005 per pixel;
  // with Shift and factor 1.5 it spans 300 pixels, about 0.0033 per pixel.
  const auto spanFor = [this](MouseState state) {
    return (state & kMouseShift) != 0 ? kLinearSpan * fineDragFactor : kLinearSpan;
  };
  float startValue = getValue();
  const float halfRange = (maxValue - minValue) * 0.5f;
  const bool modeTwo = ownerFrame != nullptr && ownerFrame->knobMode() == 2;
  // The drag is circular unless exactly one of knob mode 2 and Alt holds: mode 2 without Alt, or
  // Alt in any other mode, drags linearly.
  const bool circular = modeTwo == ((lastState & kMouseAlt) != 0);
  float prevPointValue = circular ? valueAtPoint(local(where)) : 0.0f;
  float step = (maxValue - minValue) / spanFor(lastState);
  // Linear travel is measured from the press point, not from the previous position.
  const Point anchor = where;
  Point lastPoint{-1, -1};

  trackDrag(canvas, where, ReleaseCheck::afterPass, [&](MouseState state, const Point& at) {
    // A pointer that has not moved reports no change.
    if (at == lastPoint) return false;
    lastPoint = at;
    if (!circular) {
      // Right or up raises the value.
      const float delta = (float(at.x) - float(anchor.x)) - (float(at.y) - float(anchor.y));
      if (state != lastState) {
        // Any change of buttons or keys re-anchors at the old rate, so the value does not
        // jump; only Shift changes the rate.
        const float newStep = (maxValue - minValue) / spanFor(state);
        // Keeps startValue + delta * step unchanged. Example: start 0.2, delta 40 and step 0.005
        // give 0.4; Shift with factor 1.5 makes newStep 0.00333 and startValue 0.2667, which still
        // gives 0.4.
        startValue += (step - newStep) * delta;
        step = newStep;
        lastState = state;
      }
      // clampValue acts only on the stored value, not on startValue. After dragging past an end,
      // the pointer must come back the whole overshoot before the value moves again.
      value.store(startValue + delta * step, std::memory_order_relaxed);
      clampValue();
      return true;
    }
    const float v = valueAtPoint(local(at));
    value.store(v, std::memory_order_relaxed);
    // Readings more than half the range apart crossed the gap: stay pinned at the end the
    // knob came from until the pointer is back within reach of the last accepted reading.
    if (prevPointValue - v > halfRange) {
      // Example, range 0..1: a last accepted reading of 0.95 followed by 0.02 differs by 0.93, so
      // the value stays at 1 and 0.95 remains the reference.
      value.store(maxValue, std::memory_order_relaxed);
    } else if (v - prevPointValue > halfRange) {
      value.store(minValue, std::memory_order_relaxed);
    } else {
      prevPointValue = v;
    }
    return true;
  });
}

bool RotaryKnob::onMouseWheel(Canvas* canvas, const Point&, float distance) {
  return turnWheel(canvas, distance);
}
// ---- FilmstripKnob ---------------------------------------------------------------------------

FilmstripKnob::FilmstripKnob(const Rect& bounds, ValueListener* valueListener, int32_t controlTag,
                             int32_t frames, int32_t framePixels, Bitmap* strip,
                             const Point& offset)
    : RotaryKnob(bounds, valueListener, controlTag, strip, nullptr, offset),
      frameCount(frames),
      frameHeight(framePixels),
      invertedStrip(false) {
  // With no indicator bitmap the base constructor left the default inset of 3; 0 puts
  // pointForValue on the rim itself.
  indicatorInset = 0;
}

int32_t FilmstripKnob::stripRow() const {
  // The strip's height less the knob's height: the lowest top row at which a whole knob-high block
  // still fits.
  const int32_t lastRow = background != nullptr ? background->height() - size.height() : 0;
  return filmstripRow(getValue(), frameCount, frameHeight, invertedStrip, lastRow);
}

void FilmstripKnob::draw(Canvas* canvas) {
  if (background != nullptr) {
    // The source x is always 0, so backgroundOffset does not shift this picture.
    drawBitmap(background, canvas, size, Point{0, stripRow()}, transparent);
  }
  setNeedsRedraw(false);
}

// ---- BufferedFilmstripKnob -------------------------------------------------------------------

BufferedFilmstripKnob::BufferedFilmstripKnob(const Rect& bounds, ValueListener* valueListener,
                                             int32_t controlTag, int32_t frames,
                                             int32_t framePixels, Bitmap* strip,
                                             const Point& offset, Bitmap* under)
    : FilmstripKnob(bounds, valueListener, controlTag, frames, framePixels, strip, offset),
      underlay(under),
      offscreen(nullptr),
      overlay(nullptr),
      overlayEnabled(false) {
  // The knob holds a reference on the underlay. Setting the transparent flag makes the strip draw
  // through its transparent colour, so the underlay shows where the strip is transparent.
  if (underlay != nullptr) underlay->retain();
  setTransparent(true);
}

BufferedFilmstripKnob::~BufferedFilmstripKnob() {
  delete offscreen;
  if (underlay != nullptr) underlay->release();
  if (overlay != nullptr) overlay->release();
}

void BufferedFilmstripKnob::setOverlay(Bitmap* bitmap) {
  // The overlay is retained and the previous one released; null clears it.
  if (overlay != nullptr) overlay->release();
  overlay = bitmap;
  if (overlay != nullptr) overlay->retain();
}

bool BufferedFilmstripKnob::onAdded(Frame* frame) {
  // A second onAdded replaces the existing canvas rather than adding another; the canvas is the
  // knob's size.
  delete offscreen;
  offscreen = new OffscreenCanvas(frame, size.width(), size.height(), colorBlack);
  return true;
}

bool BufferedFilmstripKnob::onRemoved(Frame*) {
  delete offscreen;
  offscreen = nullptr;
  return true;
}

void BufferedFilmstripKnob::draw(Canvas* canvas) {
  // Without a canvas, the knob is outside a frame and draws nothing.
  if (offscreen == nullptr) return;
  const Rect local{0, 0, size.width(), size.height()};
  // The underlay is read at the knob's frame position (size.left, size.top). The layers go in the
  // order underlay, strip, overlay, each drawn over the last, before the single copy.
  if (underlay != nullptr) underlay->draw(offscreen, local, Point{size.left, size.top});
  if (background != nullptr)
    drawBitmap(background, offscreen, local, Point{0, stripRow()}, transparent);
  if (overlayEnabled && overlay != nullptr) {
    overlay->drawBlended(offscreen, local, Point{0, 0}, kOverlayAlpha);
  }
  offscreen->copyTo(canvas, size, Point{0, 0});
  setNeedsRedraw(false);
}
