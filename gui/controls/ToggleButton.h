// A bitmap button that flips its value between 0 and 1 on each left click. Its bitmap holds
// two pictures stacked vertically: the upper half shows while the value is 0, the lower half
// otherwise. The size rectangle is one picture high.
#pragma once

#include "gui/controls/Control.h"

class ToggleButton : public Control {
 public:
  ToggleButton(const Rect& size, ValueListener* listener, int32_t tag, Bitmap* background);

  // /* N */: the slot of the overridden view operation (gui/View.h).
  /* 1 */ void draw(Canvas* canvas) override;
  // Left button only: a value that truncates to 0 becomes 1, any other 0; then the idle pump
  // and the listener, told on every accepted click. No reset, no drag, no wheel.
  /* 4 */ void onMouseDown(Canvas* canvas, Point& where) override;
};
