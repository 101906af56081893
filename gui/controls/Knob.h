// Knobs: controls turned by dragging, drawn as a bitmap with an indicator (RotaryKnob), as one
// frame of a vertical film strip (FilmstripKnob), or as that frame composed off screen over
// an underlay and copied to the window in one block (BufferedFilmstripKnob).
//
// Angles: 0 points right and angles grow counter-clockwise, with screen y growing downward.
// The arc runs from arcStart (the minimum) through arcSweep (signed, negative clockwise);
// the default puts the minimum at the lower left, the maximum at the lower right and a
// 90-degree gap at the bottom.
#pragma once

#include <stdint.h>

#include "gui/Geometry.h"
#include "gui/controls/Control.h"

class Bitmap;
class Canvas;
class Frame;
class OffscreenCanvas;

// The angle mapping's terms, fixed with the bounds in force when the arc was last set.
struct KnobArc {
  float arcStart;   // radians where the value is the minimum
  float arcSweep;   // radians from the minimum to the maximum, signed
  float halfGap;    // half of the angle the sweep leaves uncovered
  float slope;      // value per radian
  float intercept;  // value at angle 0 on the mapping's line
};

// halfGap = (2 pi - |sweep|) / 2, slope = (max - min) / sweep, intercept = min - slope * start.
KnobArc makeKnobArc(float arcStart, float arcSweep, float minValue, float maxValue);

// The value under a view-local point of a knob of this radius (centre at radius, radius).
// Points on the arc map linearly; points in the gap snap to the nearer end, the gap being
// split at its middle. The ends are today's bounds, the slope the arc's.
float knobValueAtPoint(const KnobArc& arc, float radius, Point p, float minValue, float maxValue);

// The view-local point at the value's angle, inset pixels inside the radius. Conversions
// saturate, so a degenerate arc (zero sweep or range) or a NaN value gives no undefined
// behaviour, only a meaningless point.
Point knobPointForValue(const KnobArc& arc, float radius, int32_t inset, float value);

// Source row in a strip of frameCount frames, frameHeight high, for value: frame
// floor(value * (frameCount - 1)), the last one only at 1.0, counted from the bottom when
// inverted. Values below 0 show the frame of 0 and values above 1 the frame of 1 (infinities
// included); NaN shows the top frame. The row is always a frame's top, at most maxRow (the
// last row at which a whole block still lies inside the strip) and at least 0.
int32_t filmstripRow(float value, int32_t frameCount, int32_t frameHeight, bool inverted,
                     int32_t maxRow);

// A knob drawn as its background bitmap with an indicator at the value's angle: a white
// line with a grey shadow from the centre, or a small bitmap centred on the indicator point.
// Dragging is circular (the knob follows the pointer's angle) unless the knob mode is 2,
// which makes it linear (right or up raises the value); Alt swaps the two.
class RotaryKnob : public Control {
 public:
  // The arc is 5 pi / 4 through -3 pi / 2, fixed with the bounds of this moment.
  RotaryKnob(const Rect& size, ValueListener* listener, int32_t tag, Bitmap* background,
             Bitmap* indicatorBitmap, const Point& backgroundOffset);
  ~RotaryKnob() override;

  void draw(Canvas* canvas) override;
  void onMouseDown(Canvas* canvas, Point& where) override;
  bool onMouseWheel(Canvas* canvas, const Point& where, float distance) override;

  virtual void drawIndicator(Canvas* canvas);
  // Both setters fix the mapping with today's bounds; changing the bounds later does not
  // reach it until one of them is called again.
  virtual void setArcStart(float radians);
  virtual float getArcStart() const;
  virtual void setArcSweep(float radians);
  virtual float getArcSweep() const;
  // View-local.
  virtual void pointForValue(Point& out) const;
  virtual float valueAtPoint(const Point& p) const;
  virtual void setIndicatorInset(int32_t inset);
  virtual void setIndicatorShadowColor(Color color);
  virtual void setIndicatorColor(Color color);
  // Null keeps the inset as it was.
  virtual void setIndicatorBitmap(Bitmap* bitmap);
  virtual void setFineDragFactor(float factor);
  virtual float getFineDragFactor() const;

  const KnobArc& getArc() const { return arc; }
  int32_t getIndicatorInset() const { return indicatorInset; }

 protected:
  void fixArc();

  Point backgroundOffset;
  Color indicatorColor;
  Color indicatorShadowColor;
  Bitmap* indicatorBitmap;
  int32_t indicatorInset;
  KnobArc arc;
  float radius;
  // How much wider the linear drag's span is while Shift is held.
  float fineDragFactor;
};

// One frame of a vertical strip of frameCount frames, frameHeight high, as wide as the
// knob, frame 0 at the top; the background bitmap is the strip.
class FilmstripKnob : public RotaryKnob {
 public:
  FilmstripKnob(const Rect& size, ValueListener* listener, int32_t tag, int32_t frameCount,
                int32_t frameHeight, Bitmap* strip, const Point& backgroundOffset);

  void draw(Canvas* canvas) override;

  void setInvertedStrip(bool inverted) { invertedStrip = inverted; }
  bool isInvertedStrip() const { return invertedStrip; }

 protected:
  // The strip's row for the current value; never a block outside the strip.
  int32_t stripRow() const;

  int32_t frameCount;
  int32_t frameHeight;
  bool invertedStrip;
};

// The strip's frame composed off screen over the piece of the underlay under the knob, with
// an optional blended overlay, and copied to the window in one block. The strip is drawn
// through its transparent colour. Draws nothing until added to a frame.
class BufferedFilmstripKnob : public FilmstripKnob {
 public:
  BufferedFilmstripKnob(const Rect& size, ValueListener* listener, int32_t tag, int32_t frameCount,
                        int32_t frameHeight, Bitmap* strip, const Point& backgroundOffset,
                        Bitmap* underlay);
  ~BufferedFilmstripKnob() override;

  void draw(Canvas* canvas) override;
  // The off-screen canvas lives from here to onRemoved.
  bool onAdded(Frame* frame) override;
  bool onRemoved(Frame* frame) override;

  void setOverlay(Bitmap* bitmap);
  void setOverlayEnabled(bool enabled) { overlayEnabled = enabled; }

 protected:
  Bitmap* underlay;
  OffscreenCanvas* offscreen;
  Bitmap* overlay;
  bool overlayEnabled;
};
