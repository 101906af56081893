// Faders: a handle bitmap sliding along one axis over a background, set by dragging it.
// The picture is composed off screen and reaches the window in one block copy.
#pragma once

#include <stdint.h>

#include "gui/Geometry.h"
#include "gui/controls/Control.h"

class Bitmap;
class Canvas;
class Frame;
class OffscreenCanvas;

// Style bits of a fader (the value displays use other bits of the same integer).
enum : int32_t {
  styleHorizontal = 1,     // the handle moves along x; otherwise along y
  styleVertical = 2,       // set by VerticalFader; a fader without styleHorizontal is vertical
  styleOriginLeft = 8,     // value 0 at the left end
  styleOriginRight = 16,   // value 0 at the right end
  styleOriginTop = 32,     // value 0 at the top end
  styleOriginBottom = 64,  // value 0 at the bottom end
};

// Whether value 0 sits at the near end of the travel (left or top). The picture decides:
// styleOriginLeft or styleOriginTop puts 0 there, anything else (a far-end bit, no origin
// bit) at the far end, and dragging follows the same rule so that the handle always stays
// under the pointer, whatever mixture of origin bits a style holds.
constexpr bool faderOriginAtNearEnd(int32_t style) {
  return (style & (styleOriginLeft | styleOriginTop)) != 0;
}

// The share of the travel at which the handle of this value is drawn.
constexpr float faderFraction(int32_t style, float value) {
  return faderOriginAtNearEnd(style) ? value : 1.0f - value;
}

// The value of a pointer at this share of the travel (its own inverse).
constexpr float faderValueAt(int32_t style, float share) { return faderFraction(style, share); }

// Pixels along the travel for a share of it, truncated toward zero and saturated.
int32_t faderPixels(int32_t travel, float share);

// The handle's view-local rectangle when drawn pix pixels along the axis from origin: its
// near edge raised to minBound, its far edge lowered to maxBound (either may cut it).
Rect faderHandleRect(bool horizontal, Point origin, int32_t pix, int32_t handleWidth,
                     int32_t handleHeight, int32_t minBound, int32_t maxBound);

// A handle bitmap over a piece of the background, dragged along one axis. A press anywhere
// moves the handle's centre to the pointer (jumpToClick), or, when that is off, a press on
// the handle grabs it where it was hit; Shift moves it fineFactor times slower.
class Fader : public Control {
 public:
  // firstPosition and lastPosition: frame coordinates along the axis of the handle's near
  // edge at the two ends of its travel.
  Fader(const Rect& size, ValueListener* listener, int32_t tag, int32_t firstPosition,
        int32_t lastPosition, Bitmap* handleBitmap, Bitmap* background,
        const Point& backgroundOffset, int32_t style);
  ~Fader() override;

  void draw(Canvas* canvas) override;
  void onMouseDown(Canvas* canvas, Point& where) override;
  bool onMouseWheel(Canvas* canvas, const Point& where, float distance) override;
  // The off-screen canvas lives from here to onRemoved.
  bool onAdded(Frame* frame) override;
  bool onRemoved(Frame* frame) override;

  virtual void setHandleTransparent(bool transparent);
  virtual void setJumpToClick(bool jump);
  virtual bool getJumpToClick() const;
  // View-local; moves the bounds of the handle's rectangle with it.
  virtual void setHandleOrigin(const Point& origin);
  // Takes the new handle's size; the bounds stay where they were.
  virtual void setHandleBitmap(Bitmap* bitmap);
  virtual Bitmap* getHandleBitmap() const;
  virtual void setFineFactor(float factor);
  virtual float getFineFactor() const;

  int32_t getStyle() const { return style; }
  int32_t getTravel() const { return travel; }
  int32_t getMinBound() const { return minBound; }
  int32_t getMaxBound() const { return maxBound; }
  Point getHandleOrigin() const { return handleOrigin; }

 protected:
  bool isHorizontal() const { return (style & styleHorizontal) != 0; }

  Point backgroundOffset;
  Point handleOrigin;
  Bitmap* handleBitmap;
  OffscreenCanvas* offscreen;
  int32_t handleWidth;
  int32_t handleHeight;
  int32_t travel;
  int32_t style;
  int32_t minBound;
  int32_t maxBound;
  int32_t startOffset;
  int32_t width;
  int32_t height;
  // Divides the pointer's effect while Shift is held.
  float fineFactor;
  bool handleTransparent;
  bool jumpToClick;
};

// A fader with styleVertical added to its style.
class VerticalFader : public Fader {
 public:
  VerticalFader(const Rect& size, ValueListener* listener, int32_t tag, int32_t firstPosition,
                int32_t lastPosition, Bitmap* handleBitmap, Bitmap* background,
                const Point& backgroundOffset, int32_t style);
};
