// A picture from the module's bitmap resources, shared by reference count, drawn onto a
// Canvas plainly, through an exact transparent colour, or blended at constant opacity.
//
// Resources come from the module that moduleHandle() names (Windows: RT_BITMAP resources;
// headless: the same .bmp files compiled into the binary by brakkel_attach_resources).
// A number that does not load gives a bitmap of 0 by 0 that draws nothing. Blocks are never
// scaled and never compared with the image's size. User-interface thread only.
#pragma once

#include <stdint.h>

#include "gui/Geometry.h"

class Canvas;

namespace backend {
struct Image;
struct Mask;
}  // namespace backend

class Bitmap {
 public:
  // Loads the resource (low 16 bits of the number); one reference, held by the creator.
  explicit Bitmap(int32_t resourceId);
  Bitmap(const Bitmap&) = delete;
  Bitmap& operator=(const Bitmap&) = delete;

  int32_t width() const { return width_; }
  int32_t height() const { return height_; }
  int32_t resourceId() const { return resourceId_; }
  bool hasImage() const { return image != nullptr; }

  void retain();
  // Deletes the bitmap, its image and its mask when the count reaches 0; at 0 or below does
  // nothing.
  void release();
  int32_t referenceCount() const { return refCount; }

  // Takes effect at the first transparent draw only: the mask is built then and kept.
  void setTransparentColor(Color color);
  Color getTransparentColor() const { return transparentColor; }

  // The block of destination's size (right - left by bottom - top) from source in the image
  // to destination's top-left corner moved by the canvas's offset, unchanged.
  void draw(Canvas* canvas, const Rect& destination, const Point& source);
  // The same block, leaving destination pixels alone where the image has exactly the
  // red, green and blue of the transparent colour in force at the first transparent draw.
  void drawTransparent(Canvas* canvas, const Rect& destination, const Point& source);
  // The same block over the destination at opacity alpha / 255.
  void drawBlended(Canvas* canvas, const Rect& destination, const Point& source, uint8_t alpha);

 private:
  ~Bitmap();

  int32_t resourceId_;
  int32_t refCount;
  int32_t width_;
  int32_t height_;
  Color transparentColor;
  backend::Image* image;
  // Built at the first transparent draw, never rebuilt.
  backend::Mask* mask;
};
