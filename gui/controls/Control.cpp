/*
 * Implements the shared machinery of controls. The value is a relaxed atomic, read and written
 * only through load and store. Dirtiness is derived by comparing it with drawnValue, and the same
 * comparison decides whether the listener is told. Presses start in pressPrologue and wheel turns
 * go through turnWheel; both reset or clamp the value and then notify through notifyIfChanged. The
 * background bitmap is held by a reference taken when it is set and given back when it is replaced
 * or the control is destroyed.
 */
#include "gui/controls/Control.h"

#include "gui/Bitmap.h"
#include "gui/Frame.h"

namespace {
// Left button and Control, no other button or modifier: the reset click. Ctrl+Shift+click
// (25) is an ordinary drag with Shift held.
constexpr MouseState kResetClick = kMouseLeft | kMouseControl;
}  // namespace

// drawnValue starts at 1 and value at 0, so a new control answers needsRedraw and is drawn at its
// first update.
Control::Control(const Rect& bounds, ValueListener* valueListener, int32_t controlTag,
                 Bitmap* backgroundBitmap)
    : View(bounds),
      listener(valueListener),
      tag(controlTag),
      drawnValue(1.0f),
      resetValue(0.5f),
      value(0.0f),
      minValue(0.0f),
      maxValue(1.0f),
      wheelStep(0.1f),
      background(backgroundBitmap) {
  transparent = false;
  acceptsMouseFlag = true;
  if (background != nullptr) {
    background->retain();
  }
}

Control::~Control() {
  if (background != nullptr) {
    background->release();
    background = nullptr;
  }
}

void Control::draw(Canvas*) {}

bool Control::needsRedraw() const {
  // Written so that NaN on either side counts as a change.
  const float v = value.load(std::memory_order_relaxed);
  return !(v == drawnValue) || needsRedrawFlag;
}

void Control::setNeedsRedraw(bool needed) {
  needsRedrawFlag = needed;
  const float v = value.load(std::memory_order_relaxed);
  if (!needed) {
    drawnValue = v;
  } else {
    drawnValue = v == -1.0f ? 0.0f : -1.0f;
  }
}

void Control::pumpIdle() {
  if (ownerFrame != nullptr) {
    ownerFrame->pumpIdle();
  }
}

void Control::setValue(float v) { value.store(v, std::memory_order_relaxed); }
float Control::getValue() const { return value.load(std::memory_order_relaxed); }
void Control::setMin(float v) { minValue = v; }
float Control::getMin() const { return minValue; }
void Control::setMax(float v) { maxValue = v; }
float Control::getMax() const { return maxValue; }
void Control::setDrawnValue(float v) { drawnValue = v; }
float Control::getDrawnValue() const { return drawnValue; }
void Control::setResetValue(float v) { resetValue = v; }
float Control::getResetValue() const { return resetValue; }
void Control::setTag(int32_t newTag) { tag = newTag; }

void Control::setBackground(Bitmap* bitmap) {
  if (background != nullptr) {
    background->release();
  }
  background = bitmap;
  if (background != nullptr) {
    background->retain();
  }
}

Bitmap* Control::getBackground() const { return background; }
void Control::setWheelStep(float step) { wheelStep = step; }
float Control::getWheelStep() const { return wheelStep; }

// With a NaN value neither comparison holds, so NaN stays as it is; values within the bounds are
// left untouched.
void Control::clampValue() {
  const float v = value.load(std::memory_order_relaxed);
  if (v > maxValue) {
    value.store(maxValue, std::memory_order_relaxed);
  } else if (v < minValue) {
    value.store(minValue, std::memory_order_relaxed);
  }
}

bool Control::pressPrologue(Canvas* canvas, MouseState& state) {
  if (!acceptsMouse()) {
    return false;
  }
  state = canvas->pressState();
  if ((state & kMouseLeft) == 0) {
    return false;
  }
  // Equality, not a mask test: any other button or modifier held along makes this an ordinary
  // press.
  if (state == kResetClick) {
    value.store(getResetValue(), std::memory_order_relaxed);
    // The listener hears of the reset only when the reset value differs from the value last drawn,
    // or when a redraw is already pending.
    notifyIfChanged(canvas);
    return false;
  }
  return true;
}

bool Control::turnWheel(Canvas* canvas, float distance) {
  if (!acceptsMouse()) {
    return false;
  }
  float step = distance * wheelStep;
  // Without a canvas the state is 0, so there is no fine step. For example, distance 1 and
  // wheelStep 0.1 add 0.1, or 0.01 with Shift.
  const MouseState state = canvas != nullptr ? canvas->mouseState() : 0;
  if ((state & kMouseShift) != 0) {
    step *= 0.1f;
  }
  value.store(value.load(std::memory_order_relaxed) + step, std::memory_order_relaxed);
  clampValue();
  notifyIfChanged(canvas);
  // True even when clamping left the value as it was: the turn counts as used.
  return true;
}

void Control::notifyIfChanged(Canvas* canvas) {
  // needsRedraw also answers true while the redraw flag is set, so a pending redraw on its own
  // makes the listener hear of it.
  if (needsRedraw()) {
    notify(canvas);
  }
}

void Control::notify(Canvas* canvas) {
  if (listener != nullptr) {
    listener->controlChanged(canvas, this);
  }
}

void Control::beginGesture() {
  if (ownerFrame != nullptr) {
    ownerFrame->beginGesture(tag);
  }
}

void Control::endGesture() {
  if (ownerFrame != nullptr) {
    ownerFrame->endGesture(tag);
  }
}
