/*
 * Runs the popup's open and close cycle. A left click while closed claims the frame's modal slot,
 * saves the hot rectangle and swaps in the display rectangle before drawing. A click while open
 * restores the hot rectangle, gives up the modal slot and redraws the whole frame. Each change
 * reaches the listener through notify. AboutScreen draws a line of text, kept in a fixed buffer,
 * over the same picture.
 */
#include "gui/controls/PopupImage.h"

#include <string.h>

#include "gui/Bitmap.h"
#include "gui/Frame.h"

PopupImage::PopupImage(const Rect& bounds, ValueListener* valueListener, int32_t controlTag,
                       Bitmap* backgroundBitmap, const Rect& display, const Point& offset)
    : Control(bounds, valueListener, controlTag, backgroundBitmap),
      displayRect(display),
      savedRect{0, 0, 0, 0},
      backgroundOffset(offset) {}

void PopupImage::draw(Canvas* canvas) {
  // Any nonzero value counts as open.
  if (getValue() != 0.0f && background != nullptr) {
    if (transparent) {
      background->drawTransparent(canvas, displayRect, backgroundOffset);
    } else {
      background->draw(canvas, displayRect, backgroundOffset);
    }
  }
  setNeedsRedraw(false);
}

void PopupImage::onMouseDown(Canvas* canvas, Point&) {
  if (!acceptsMouse() || (canvas->pressState() & kMouseLeft) == 0) {
    return;
  }
  if (getValue() == 0.0f) {
    // Opening needs the frame's modal slot; without it the popup would keep a value of 1
    // and a saved rectangle that holds nothing, so the click is dropped instead.
    if (ownerFrame == nullptr || !ownerFrame->setModalView(this)) {
      return;
    }
    setValue(1.0f);
    savedRect = size;
    size = displayRect;
    // Drawing right after the swap shows the picture at once in the display rectangle.
    draw(canvas);
    notify(canvas);
    setNeedsRedraw(true);
    return;
  }
  setValue(0.0f);
  // The hot rectangle comes back before the frame redraws, so that redraw sees the popup already
  // closed.
  size = savedRect;
  if (ownerFrame != nullptr) {
    ownerFrame->setModalView(nullptr);
    // The whole frame: the popup itself now draws nothing over what it covered.
    ownerFrame->draw(canvas);
  }
  notify(canvas);
  setNeedsRedraw(true);
}

AboutScreen::AboutScreen(const Rect& bounds, ValueListener* valueListener, int32_t controlTag,
                         Bitmap* backgroundBitmap, const Rect& display, const Point& offset,
                         const Point& position, const char* line)
    : PopupImage(bounds, valueListener, controlTag, backgroundBitmap, display, offset),
      textPosition(position),
      text{},
      textColor(colorBlack) {
  // text{} zeroes the buffer and strncpy writes at most 255 bytes, so the last byte stays a
  // terminator.
  if (line != nullptr) {
    strncpy(text, line, sizeof text - 1);
  }
}

void AboutScreen::draw(Canvas* canvas) {
  if (getValue() == 0.0f) {
    return;
  }
  PopupImage::draw(canvas);
  const int32_t left = displayRect.left + textPosition.x;
  const int32_t top = displayRect.top + textPosition.y;
  const Rect band{left, top, left + size.width(), top + 15};
  canvas->setFont(4, 0, 0);
  canvas->setTextColor(textColor);
  canvas->drawTextLine(text, band, false, kAlignCenter);
}
