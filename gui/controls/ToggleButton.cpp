/*
 * Draws the half of its two-picture bitmap that the value selects. Each accepted left click flips
 * the value between 0 and 1, then calls the idle pump and the listener.
 */
#include "gui/controls/ToggleButton.h"

#include "gui/Bitmap.h"
#include "host/Numeric.h"

ToggleButton::ToggleButton(const Rect& bounds, ValueListener* valueListener, int32_t controlTag,
                           Bitmap* backgroundBitmap)
    : Control(bounds, valueListener, controlTag, backgroundBitmap) {}

void ToggleButton::draw(Canvas* canvas) {
  if (background != nullptr) {
    // Any value but exactly 0 (NaN included) shows the lower picture.
    const int32_t row = getValue() == 0.0f ? 0 : background->height() / 2;
    if (transparent) {
      background->drawTransparent(canvas, size, Point{0, row});
    } else {
      background->draw(canvas, size, Point{0, row});
    }
  }
  setNeedsRedraw(false);
}

void ToggleButton::onMouseDown(Canvas* canvas, Point&) {
  if (!acceptsMouse() || (canvas->pressState() & kMouseLeft) == 0) {
    return;
  }
  // This test and draw's test differ: 0.7 truncates to 0, so a click sets 1, while draw already
  // shows 0.7 as the lower picture.
  setValue(truncateToInt32(getValue()) != 0 ? 0.0f : 1.0f);
  pumpIdle();
  notify(canvas);
}
