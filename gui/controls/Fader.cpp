#include "gui/controls/Fader.h"

#include <algorithm>

#include "gui/Bitmap.h"
#include "gui/Canvas.h"
#include "host/Numeric.h"

int32_t faderPixels(int32_t travel, float share) {
  // An int times a float is a float product: rounded to single precision before it is
  // truncated, so 120 x 0.95f is 114, where the exact product (113.99999...) would give 113.
  return truncateToInt32(float(travel) * share);
}

Rect faderHandleRect(bool horizontal, Point origin, int32_t pix, int32_t handleWidth,
                     int32_t handleHeight, int32_t minBound, int32_t maxBound) {
  Rect r;
  if (horizontal) {
    r.top = origin.y;
    r.bottom = addSaturated(r.top, handleHeight);
    r.left = std::max(addSaturated(pix, origin.x), minBound);
    r.right = addSaturated(r.left, handleWidth);
    if (r.right > maxBound) r.right = maxBound;
  } else {
    r.left = origin.x;
    r.right = addSaturated(r.left, handleWidth);
    r.top = std::max(addSaturated(pix, origin.y), minBound);
    r.bottom = addSaturated(r.top, handleHeight);
    if (r.bottom > maxBound) r.bottom = maxBound;
  }
  return r;
}

// ---- Fader ---------------------------------------------------------------------------------

Fader::Fader(const Rect& bounds, ValueListener* valueListener, int32_t controlTag,
             int32_t firstPosition, int32_t lastPosition, Bitmap* handle, Bitmap* backgroundBitmap,
             const Point& offset, int32_t styleBits)
    : Control(bounds, valueListener, controlTag, backgroundBitmap),
      backgroundOffset(offset),
      handleOrigin{0, 0},
      handleBitmap(handle),
      offscreen(nullptr),
      handleWidth(handle != nullptr ? handle->width() : 1),
      handleHeight(handle != nullptr ? handle->height() : 1),
      travel(addSaturated(lastPosition, -int64_t(firstPosition))),
      style(styleBits),
      minBound(0),
      maxBound(0),
      startOffset(addSaturated(
          firstPosition, -int64_t((styleBits & styleHorizontal) != 0 ? bounds.left : bounds.top))),
      width(bounds.width()),
      height(bounds.height()),
      fineFactor(10.0f),
      handleTransparent(true),
      jumpToClick(true) {
  if (handleBitmap != nullptr) handleBitmap->retain();
  setHandleOrigin(Point{0, 0});
}

Fader::~Fader() {
  delete offscreen;
  if (handleBitmap != nullptr) handleBitmap->release();
}

void Fader::setHandleTransparent(bool on) { handleTransparent = on; }

void Fader::setJumpToClick(bool jump) { jumpToClick = jump; }

bool Fader::getJumpToClick() const { return jumpToClick; }

void Fader::setHandleOrigin(const Point& origin) {
  handleOrigin = origin;
  minBound = addSaturated(isHorizontal() ? origin.x : origin.y, startOffset);
  maxBound =
      addSaturated(addSaturated(minBound, travel), isHorizontal() ? handleWidth : handleHeight);
}

void Fader::setHandleBitmap(Bitmap* bitmap) {
  if (handleBitmap != nullptr) handleBitmap->release();
  handleBitmap = bitmap;
  if (bitmap != nullptr) {
    bitmap->retain();
    handleWidth = bitmap->width();
    handleHeight = bitmap->height();
  }
}

Bitmap* Fader::getHandleBitmap() const { return handleBitmap; }

void Fader::setFineFactor(float factor) { fineFactor = factor; }

float Fader::getFineFactor() const { return fineFactor; }

bool Fader::onAdded(Frame* frame) {
  delete offscreen;
  offscreen = new OffscreenCanvas(frame, width, height, colorBlack);
  return true;
}

bool Fader::onRemoved(Frame*) {
  delete offscreen;
  offscreen = nullptr;
  return true;
}

void Fader::draw(Canvas* canvas) {
  if (offscreen == nullptr) return;
  const Rect local{0, 0, width, height};
  if (background != nullptr) {
    if (transparent) {
      background->drawTransparent(offscreen, local, backgroundOffset);
    } else {
      background->draw(offscreen, local, backgroundOffset);
    }
  }
  const int32_t pix = faderPixels(travel, faderFraction(style, getValue()));
  const Rect handle = faderHandleRect(isHorizontal(), handleOrigin, pix, handleWidth, handleHeight,
                                      minBound, maxBound);
  // A handle pushed wholly past maxBound by an out-of-range value leaves nothing to draw.
  if (handleBitmap != nullptr && handle.right > handle.left && handle.bottom > handle.top) {
    if (handleTransparent) {
      handleBitmap->drawTransparent(offscreen, handle, Point{0, 0});
    } else {
      handleBitmap->draw(offscreen, handle, Point{0, 0});
    }
  }
  offscreen->copyTo(canvas, size, Point{0, 0});
  setNeedsRedraw(false);
}

void Fader::onMouseDown(Canvas* canvas, Point& where) {
  MouseState lastState = 0;
  if (!pressPrologue(canvas, lastState)) return;
  const bool horizontal = isHorizontal();
  const int32_t extent = horizontal ? handleWidth : handleHeight;
  int64_t base =
      horizontal ? int64_t(size.left) + handleOrigin.x : int64_t(size.top) + handleOrigin.y;
  if (jumpToClick) {
    // The handle's centre follows the pointer.
    base += extent / 2 - 1;
  } else {
    const int64_t pix = faderPixels(travel, faderFraction(style, getValue()));
    const int64_t left = int64_t(size.left) + handleOrigin.x + (horizontal ? pix : 0);
    const int64_t top = int64_t(size.top) + handleOrigin.y + (horizontal ? 0 : pix);
    // Only a press on the handle (right and bottom edges included) grabs it.
    if (where.x < left || where.x > left + handleWidth || where.y < top ||
        where.y > top + handleHeight) {
      return;
    }
    // Keep the offset at which it was grabbed.
    base += horizontal ? where.x - left : where.y - top;
  }

  float anchor = getValue();
  trackDrag(canvas, where, ReleaseCheck::beforePass, [&](MouseState state, const Point& at) {
    // Shift anchors at the value it finds when it is pressed; while Shift is up the anchor
    // follows the value. lastState changes only when a new Shift state is seen, so Shift
    // released and pressed again keeps the anchor of the last pass without it.
    if (state != lastState && (state & kMouseShift) != 0) {
      lastState = state;
      anchor = getValue();
    } else if ((state & kMouseShift) == 0) {
      anchor = getValue();
    }
    const double along = double(horizontal ? at.x : at.y) - double(base);
    // A fader without travel reads any pointer past its handle as the far end.
    const float share = travel != 0 ? float(along / travel) : (along > 0 ? 1.0f : 0.0f);
    float v = faderValueAt(style, share);
    if ((state & kMouseShift) != 0) v = anchor + (v - anchor) / fineFactor;
    value.store(v, std::memory_order_relaxed);
    clampValue();
    return true;
  });
}

bool Fader::onMouseWheel(Canvas* canvas, const Point&, float distance) {
  return turnWheel(canvas, distance);
}

// ---- VerticalFader -------------------------------------------------------------------------

VerticalFader::VerticalFader(const Rect& bounds, ValueListener* valueListener, int32_t controlTag,
                             int32_t firstPosition, int32_t lastPosition, Bitmap* handle,
                             Bitmap* backgroundBitmap, const Point& offset, int32_t styleBits)
    : Fader(bounds, valueListener, controlTag, firstPosition, lastPosition, handle,
            backgroundBitmap, offset, styleBits | styleVertical) {}
