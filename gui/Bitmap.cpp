/*
 * Loads one image at construction and keeps it, plus a transparency mask made the first time it is
 * needed, until release drops the reference count to zero and the private destructor frees both.
 * Each draw method returns early when the image, canvas or device context is missing. Otherwise it
 * moves destination's top-left corner by the canvas offset and hands the block to the backend.
 */
#include "gui/Bitmap.h"

#include "gui/Canvas.h"
#include "gui/platform/Backend.h"

Bitmap::Bitmap(int32_t id)
    : resourceId_(id),
      refCount(1),
      width_(0),
      height_(0),
      transparentColor(defaultTransparentColor),
      image(nullptr),
      mask(nullptr) {
  int32_t w = 0;
  int32_t h = 0;
  image = backend::loadImage(resourceId_, &w, &h);
  // The size is recorded only on a successful load, so a failed load leaves a 0 by 0 bitmap with a
  // null image that every draw skips.
  if (image != nullptr) {
    width_ = w;
    height_ = h;
  }
  setTransparentColor(defaultTransparentColor);
}

Bitmap::~Bitmap() {
  if (mask != nullptr) {
    backend::destroyMask(mask);
  }
  if (image != nullptr) {
    backend::destroyImage(image);
  }
}

void Bitmap::retain() { ++refCount; }

// The destructor is private, so this is the only path that frees a bitmap; the early return keeps
// a count already at zero from going negative or freeing twice.
void Bitmap::release() {
  if (refCount <= 0) {
    return;
  }
  if (--refCount == 0) {
    delete this;
  }
}

void Bitmap::setTransparentColor(Color color) { transparentColor = color; }

void Bitmap::draw(Canvas* canvas, const Rect& destination, const Point& source) {
  if (image == nullptr || canvas == nullptr || canvas->getDeviceContext() == nullptr) {
    return;
  }
  const Point to{destination.left + canvas->offset.x, destination.top + canvas->offset.y};
  backend::drawImage(canvas->getDeviceContext(), image, to, destination.width(),
                     destination.height(), source);
}

void Bitmap::drawTransparent(Canvas* canvas, const Rect& destination, const Point& source) {
  // Without an image there is nothing to leave out or to draw: nothing happens, as in draw,
  // and no mask is made.
  if (image == nullptr || canvas == nullptr || canvas->getDeviceContext() == nullptr) {
    return;
  }
  // Built from the device context of the first transparent draw and the colour set at that moment;
  // later colour changes leave this mask as it is.
  if (mask == nullptr) {
    mask = backend::createMask(canvas->getDeviceContext(), image, transparentColor);
  }
  const Point to{destination.left + canvas->offset.x, destination.top + canvas->offset.y};
  backend::drawImageTransparent(canvas->getDeviceContext(), image, mask, to, destination.width(),
                                destination.height(), source);
}

void Bitmap::drawBlended(Canvas* canvas, const Rect& destination, const Point& source,
                         uint8_t alpha) {
  if (image == nullptr || canvas == nullptr || canvas->getDeviceContext() == nullptr) {
    return;
  }
  const Point to{destination.left + canvas->offset.x, destination.top + canvas->offset.y};
  backend::drawImageBlended(canvas->getDeviceContext(), image, to, destination.width(),
                            destination.height(), source, alpha);
}
