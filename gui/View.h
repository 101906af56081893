// The base of everything drawn in the editor: a rectangle that draws itself into a Canvas,
// takes presses, wheel turns and dropped data, and is held by a Frame.
//
// The virtual operations are declared in their table order (slot 0 first); Frame and Control
// continue the table at slot 29. Views live on the user-interface thread only; the
// reference count is a plain integer.
#pragma once

#include <stdint.h>

#include "gui/Geometry.h"

class Canvas;
class Frame;
class FrameOwner;

class View {
 public:
  // Copies size into size and mouseArea; one reference, held by the creator.
  explicit View(const Rect& size);
  View(const View&) = delete;
  View& operator=(const View&) = delete;

  // /* N */ is the slot: the operation's place in the order of the view's virtual operations.
  /* 0 */ virtual ~View();
  /* 1 */ virtual void draw(Canvas* canvas);
  // The area is for views that can draw a part of themselves; the base draws all of itself.
  /* 2 */ virtual void drawArea(Canvas* canvas, const Rect& area);
  // Inclusive: a rectangle that only touches an edge overlaps.
  /* 3 */ virtual bool overlaps(const Rect& r) const;
  // where: the press in frame coordinates; a control that tracks a drag overwrites it with
  // the current pointer position.
  /* 4 */ virtual void onMouseDown(Canvas* canvas, Point& where);
  // draw, then clear the flag, when needsRedraw() answers true.
  /* 5 */ virtual void redrawIfDirty(Canvas* canvas);
  /* 6 */ virtual void onMessage(View* sender, const char* message);
  // kind 0: items holds count file paths; kind 1: items[0] is a block of count bytes of
  // text. Answers whether the view took the data.
  /* 7 */ virtual bool acceptDrop(char** items, int32_t count, int32_t kind, const Point& where);
  // Answers whether the view used the turn.
  /* 8 */ virtual bool onMouseWheel(Canvas* canvas, const Point& where, float distance);
  // canvas may be null.
  /* 9 */ virtual void loseFocus(Canvas* canvas);
  /* 10 */ virtual void gainFocus(Canvas* canvas);
  /* 11 */ virtual bool needsRedraw() const;
  /* 12 */ virtual void setNeedsRedraw(bool needed);
  /* 13 */ virtual void setAcceptsMouse(bool accepts);
  /* 14 */ virtual bool acceptsMouse() const;
  /* 15 */ virtual void setMouseArea(const Rect& area);
  /* 16 */ virtual Rect& getMouseArea(Rect& out) const;
  // Inclusive on all four edges.
  /* 17 */ virtual bool containsPoint(const Point& p) const;
  /* 18 */ virtual void setTransparent(bool transparent);
  /* 19 */ virtual bool isTransparent() const;
  // Moves size and marks the view for redraw; mouseArea stays where it was.
  /* 20 */ virtual void setBounds(const Rect& bounds);
  /* 21 */ virtual void setOwnerFrame(Frame* frame);
  /* 22 */ virtual void setContainer(View* view);
  // Null without an owner frame, else the owner frame's answer.
  /* 23 */ virtual FrameOwner* owningEditor() const;
  // The frame calls these when the view leaves or joins it; views that keep per-frame
  // resources free or make them here.
  /* 24 */ virtual bool onRemoved(Frame* frame);
  /* 25 */ virtual bool onAdded(Frame* frame);
  // Deletes the view when the count reaches 0; at 0 or below does nothing.
  /* 26 */ virtual void release();
  /* 27 */ virtual void retain();
  /* 28 */ virtual int32_t referenceCount() const;

  const Rect& getSize() const { return size; }
  Frame* getOwnerFrame() const { return ownerFrame; }
  View* getContainer() const { return container; }

 protected:
  // The frame sets ownerFrame directly when it adds a view.
  friend class Frame;

  int32_t refCount;
  Rect size;
  Rect mouseArea;
  Frame* ownerFrame;
  // An enclosing view: a canvas a view makes for itself takes this view's top-left corner
  // as its drawing offset.
  View* container;
  bool needsRedrawFlag;
  bool acceptsMouseFlag;
  bool transparent;
};
