/*
 * Gives every view its default behaviour: hooks that do nothing or refuse (drop, wheel), plain
 * flag and rectangle accessors, inclusive hit tests, and an intrusive reference count that starts
 * at one. redrawIfDirty goes through the virtual needsRedraw and setNeedsRedraw, so a subclass
 * that redefines dirtiness, such as Control, changes when it draws.
 */
#include "gui/View.h"

#include "gui/Frame.h"

View::View(const Rect& bounds)
    : refCount(1),
      size(bounds),
      mouseArea(bounds),
      ownerFrame(nullptr),
      container(nullptr),
      needsRedrawFlag(false),
      acceptsMouseFlag(true),
      transparent(false) {}

View::~View() = default;

void View::draw(Canvas*) {}

void View::drawArea(Canvas* canvas, const Rect&) { draw(canvas); }

// For size {0,0,10,10} and r {10,5,20,8}, r.left 10 <= size.right 10, so the two overlap although
// they share no column of width().
bool View::overlaps(const Rect& r) const {
  return r.right >= size.left && r.left <= size.right && r.bottom >= size.top &&
         r.top <= size.bottom;
}

void View::onMouseDown(Canvas*, Point&) {}

void View::redrawIfDirty(Canvas* canvas) {
  if (needsRedraw()) {
    draw(canvas);
    setNeedsRedraw(false);
  }
}

void View::onMessage(View*, const char*) {}

bool View::acceptDrop(char**, int32_t, int32_t, const Point&) { return false; }

bool View::onMouseWheel(Canvas*, const Point&, float) { return false; }

void View::loseFocus(Canvas*) {}

void View::gainFocus(Canvas*) {}

bool View::needsRedraw() const { return needsRedrawFlag; }

void View::setNeedsRedraw(bool needed) { needsRedrawFlag = needed; }

void View::setAcceptsMouse(bool accepts) { acceptsMouseFlag = accepts; }

bool View::acceptsMouse() const { return acceptsMouseFlag; }

void View::setMouseArea(const Rect& area) { mouseArea = area; }

Rect& View::getMouseArea(Rect& out) const {
  out = mouseArea;
  return out;
}

// For size {0,0,10,10} the point (10,10) is inside, so eleven columns hit although width() is 10.
bool View::containsPoint(const Point& p) const {
  return p.x >= size.left && p.x <= size.right && p.y >= size.top && p.y <= size.bottom;
}

void View::setTransparent(bool value) { transparent = value; }

bool View::isTransparent() const { return transparent; }

void View::setBounds(const Rect& bounds) {
  size = bounds;
  setNeedsRedraw(true);
}

void View::setOwnerFrame(Frame* frame) { ownerFrame = frame; }

void View::setContainer(View* view) { container = view; }

FrameOwner* View::owningEditor() const {
  return ownerFrame != nullptr ? ownerFrame->owningEditor() : nullptr;
}

bool View::onRemoved(Frame*) { return true; }

bool View::onAdded(Frame*) { return true; }

void View::release() {
  if (refCount <= 0) {
    return;
  }
  // Nothing of the object may be touched after delete this, so the method ends right there.
  if (--refCount == 0) {
    delete this;
  }
}

void View::retain() { ++refCount; }

int32_t View::referenceCount() const { return refCount; }
