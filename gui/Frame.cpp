#include "gui/Frame.h"

#include <stdio.h>
#include <string.h>

#include <memory>
#include <new>

#include "gui/Bitmap.h"
#include "gui/FrameOwner.h"
#include "gui/platform/Backend.h"
#include "host/Module.h"

namespace {

// Shared by every frame of the module: the registered class and how many windows use it.
char className[16] = "";
int32_t classUseCount = 0;

constexpr int32_t kViewListGrowth = 10;

// Inclusive on all four edges, as every hit test of the toolkit; the size itself, not a
// view's own (possibly overridden) containsPoint.
bool sizeContains(const Rect& r, const Point& p) {
  return p.x >= r.left && p.x <= r.right && p.y >= r.top && p.y <= r.bottom;
}

// The window's device context and a temporary canvas on it, given back when done.
class WindowCanvas {
 public:
  WindowCanvas(Frame* frame, WindowHandle window)
      : window_(window), dc_(backend::windowDeviceContext(window)), canvas_(frame, dc_, window) {}
  ~WindowCanvas() {
    if (dc_ != nullptr) backend::releaseWindowDeviceContext(window_, dc_);
  }
  WindowCanvas(const WindowCanvas&) = delete;
  WindowCanvas& operator=(const WindowCanvas&) = delete;
  Canvas* canvas() { return &canvas_; }

 private:
  WindowHandle window_;
  DeviceContext dc_;
  Canvas canvas_;
};

}  // namespace

Frame::Frame(const Rect& bounds, WindowHandle parent, FrameOwner* owner)
    : View(bounds),
      editor(owner),
      parentWindow(parent),
      background(nullptr),
      viewCount_(0),
      viewCapacity(0),
      views(nullptr),
      modalView(nullptr),
      focusView(nullptr),
      firstDrawPending(true),
      isOpen(true),
      fileDropEnabled(false),
      window(nullptr),
      savedCursor(nullptr),
      cursorSaved(false) {
  createWindow(parent);
}

Frame::~Frame() {
  setCursorShape(kCursorSaved);
  enableFileDrop(false);
  removeAllViews(true);
  if (background != nullptr) {
    background->release();
    background = nullptr;
  }
  ole.end();
  if (window != nullptr) {
    backend::destroyFrameWindow(window);
    window = nullptr;
    if (--classUseCount == 0) {
      backend::unregisterFrameClass(className);
    }
  }
}

bool Frame::createWindow(WindowHandle parent) {
  if (parent == nullptr) {
    return false;
  }
  if (++classUseCount == 1) {
    formatWindowClassName(moduleHandle(), className);
    backend::registerFrameClass(className);
  }
  window = backend::createFrameWindow(className, parent, size.right - size.left,
                                      size.bottom - size.top, this);
  if (window == nullptr) {
    // Only frames with a window hold a use of the class, so that the last one to go
    // unregisters it.
    if (--classUseCount == 0) {
      backend::unregisterFrameClass(className);
    }
    return false;
  }
  enableFileDrop(true);
  return true;
}

const char* Frame::windowClassName() { return className; }

int32_t Frame::windowClassUseCount() { return classUseCount; }

void Frame::formatWindowClassName(void* module, char out[16]) {
  // Two modules loaded at different addresses register different classes.
  snprintf(out, 16, "Plugin%08x", static_cast<unsigned>(reinterpret_cast<uintptr_t>(module)));
}

bool Frame::enableFileDrop(bool on) {
  if (fileDropEnabled == on) {
    return true;
  }
  if (window == nullptr) {
    return false;
  }
  if (on) {
    if (!backend::registerDropTarget(window, this)) {
      return false;
    }
  } else {
    backend::revokeDropTarget(window);
  }
  fileDropEnabled = on;
  return true;
}

// ---- drawing ------------------------------------------------------------------------------

void Frame::draw(Canvas* canvas) {
  firstDrawPending = false;
  if (background != nullptr) {
    background->draw(canvas, Rect{0, 0, background->width(), background->height()}, Point{0, 0});
  }
  // The count is read on every pass: a view may change the list while it draws.
  for (int32_t i = 0; i < viewCount_; ++i) {
    views[i]->draw(canvas);
  }
  if (modalView != nullptr) {
    modalView->draw(canvas);
  }
}

void Frame::drawArea(Canvas* canvas, const Rect& area) {
  firstDrawPending = false;
  if (background != nullptr) {
    background->draw(canvas, area, Point{area.left, area.top});
  }
  for (int32_t i = 0; i < viewCount_; ++i) {
    if (views[i]->overlaps(area)) {
      views[i]->drawArea(canvas, area);
    }
  }
  if (modalView != nullptr && modalView->overlaps(area)) {
    modalView->draw(canvas);
  }
}

void Frame::redrawIfDirty(Canvas* canvas) {
  if (!isOpen) {
    return;
  }
  if (modalView != nullptr) {
    modalView->redrawIfDirty(canvas);
    return;
  }
  if (needsRedraw()) {
    draw(canvas);
    setNeedsRedraw(false);
    return;
  }
  for (int32_t i = 0; i < viewCount_; ++i) {
    views[i]->redrawIfDirty(canvas);
  }
}

bool Frame::hasDirtyViews() {
  if (modalView != nullptr || needsRedraw()) {
    return true;
  }
  for (int32_t i = 0; i < viewCount_; ++i) {
    if (views[i]->needsRedraw()) {
      return true;
    }
  }
  return false;
}

void Frame::updateDirtyViews() {
  // Nothing is drawn at idle time before the window system has painted the window once,
  // and checking first keeps an idle call with nothing to do away from the device context.
  if (!isOpen || firstDrawPending || window == nullptr || !hasDirtyViews()) {
    return;
  }
  WindowCanvas target(this, window);
  redrawIfDirty(target.canvas());
}

void Frame::redraw(View* view) {
  if (window == nullptr) {
    return;
  }
  WindowCanvas target(this, window);
  if (view != nullptr && containsView(view)) {
    view->draw(target.canvas());
  } else {
    draw(target.canvas());
  }
}

// ---- input ------------------------------------------------------------------------------

void Frame::onMouseDown(Canvas* canvas, Point& where) {
  // A press anywhere commits and closes an open text entry, before anything else.
  if (focusView != nullptr) {
    focusView->loseFocus(nullptr);
    focusView = nullptr;
  }
  if (modalView != nullptr) {
    if (modalView->containsPoint(where)) {
      modalView->onMouseDown(canvas, where);
    }
    return;
  }
  for (int32_t i = viewCount_ - 1; i >= 0; --i) {
    View* view = views[i];
    if (view->acceptsMouse() && view->containsPoint(where)) {
      view->onMouseDown(canvas, where);
      return;
    }
  }
}

bool Frame::onMouseWheel(Canvas* canvas, const Point&, float distance) {
  View* view = viewUnderMouse();
  if (view == nullptr) {
    return false;
  }
  std::unique_ptr<WindowCanvas> temporary;
  if (canvas == nullptr) {
    // Without a window there is nothing to draw into.
    if (window == nullptr) {
      return false;
    }
    temporary = std::make_unique<WindowCanvas>(this, window);
    canvas = temporary->canvas();
  }
  Point at{0, 0};
  mouseLocation(at);
  return view->onMouseWheel(canvas, at, distance);
}

bool Frame::acceptDrop(char** items, int32_t count, int32_t kind, const Point& where) {
  if (modalView != nullptr || focusView != nullptr) {
    return false;
  }
  // A view that declines lets the views below it try.
  for (int32_t i = viewCount_ - 1; i >= 0; --i) {
    View* view = views[i];
    if (view->acceptsMouse() && sizeContains(view->getSize(), where) &&
        view->acceptDrop(items, count, kind, where)) {
      return true;
    }
  }
  return false;
}

View* Frame::viewUnderMouse() {
  Point where{0, 0};
  mouseLocation(where);
  for (int32_t i = viewCount_ - 1; i >= 0; --i) {
    if (views[i] != nullptr && sizeContains(views[i]->getSize(), where)) {
      return views[i];
    }
  }
  return nullptr;
}

bool Frame::mouseLocation(Point& out) {
  Point cursor = backend::cursorScreenPosition();
  if (window != nullptr) {
    const Point origin = backend::windowScreenOrigin(window);
    cursor.x -= origin.x;
    cursor.y -= origin.y;
  }
  out = cursor;
  return true;
}

FrameOwner* Frame::owningEditor() const { return editor; }

// ---- the view list ------------------------------------------------------------------------

bool Frame::addView(View* view) {
  if (view == nullptr) {
    return false;
  }
  if (viewCount_ == viewCapacity) {
    // Views already in the list stay where they are when the larger array cannot be had.
    View** larger = new (std::nothrow) View*[size_t(viewCapacity) + kViewListGrowth];
    if (larger == nullptr) {
      return false;
    }
    if (viewCount_ > 0) {
      memcpy(larger, views, sizeof(View*) * size_t(viewCount_));
    }
    delete[] views;
    views = larger;
    viewCapacity += kViewListGrowth;
  }
  views[viewCount_++] = view;
  view->ownerFrame = this;
  view->onAdded(this);
  return true;
}

bool Frame::removeView(View* view, const bool& release) {
  for (int32_t i = 0; i < viewCount_; ++i) {
    if (views[i] != view) {
      continue;
    }
    // The frame keeps no pointer to a view that has left it.
    if (view == focusView) {
      view->loseFocus(nullptr);
      focusView = nullptr;
    }
    if (view == modalView) {
      modalView = nullptr;
    }
    memmove(views + i, views + i + 1, sizeof(View*) * size_t(viewCount_ - i - 1));
    --viewCount_;
    view->onRemoved(this);
    if (release) {
      view->release();
    }
    break;
  }
  return true;
}

bool Frame::removeAllViews(const bool& release) {
  if (focusView != nullptr) {
    focusView->loseFocus(nullptr);
    focusView = nullptr;
  }
  if (views != nullptr) {
    if (containsView(modalView)) {
      modalView = nullptr;
    }
    // Detached first, so that a view that looks at the frame while it goes sees an empty
    // list rather than itself half removed.
    View** list = views;
    const int32_t count = viewCount_;
    views = nullptr;
    viewCount_ = 0;
    viewCapacity = 0;
    for (int32_t i = 0; i < count; ++i) {
      list[i]->onRemoved(this);
      if (release) {
        list[i]->release();
      }
    }
    delete[] list;
  }
  return true;
}

bool Frame::containsView(View* view) {
  for (int32_t i = 0; i < viewCount_; ++i) {
    if (views[i] == view) {
      return true;
    }
  }
  return false;
}

int32_t Frame::viewCount() { return viewCount_; }

View* Frame::viewAt(int32_t index) {
  return index >= 0 && index < viewCount_ ? views[index] : nullptr;
}

// ---- background, modal and focus views ------------------------------------------------------

void Frame::setBackground(Bitmap* bitmap) {
  if (background != nullptr) {
    background->release();
  }
  background = bitmap;
  if (background != nullptr) {
    background->retain();
  }
}

bool Frame::setModalView(View* view) {
  if (view != nullptr && modalView != nullptr) {
    return false;
  }
  if (modalView != nullptr) {
    modalView->onRemoved(this);
  }
  modalView = view;
  if (modalView != nullptr) {
    modalView->onAdded(this);
  }
  return true;
}

void Frame::setFocusView(View* view) {
  // Stored first: the old view already sees that it lost the focus when told so, which is
  // how a text entry that clears the focus itself avoids committing twice.
  View* previous = focusView;
  focusView = view;
  if (previous != nullptr) {
    previous->loseFocus(nullptr);
  }
}

// ---- the editor's services ------------------------------------------------------------------

void Frame::pumpIdle() {
  if (editor != nullptr) {
    editor->pumpIdle();
  }
}

uint32_t Frame::tickCount() const { return editor != nullptr ? editor->tickCount() : 0; }

int32_t Frame::knobMode() const { return editor != nullptr ? editor->knobMode() : 0; }

void Frame::beginGesture(int32_t tag) {
  if (editor != nullptr) {
    editor->beginGesture(tag);
  }
}

void Frame::endGesture(int32_t tag) {
  if (editor != nullptr) {
    editor->endGesture(tag);
  }
}

void Frame::setCursorShape(CursorShape shape) {
  if (!cursorSaved) {
    savedCursor = backend::currentCursor();
    cursorSaved = true;
  }
  if (shape == kCursorSaved) {
    backend::showCursor(savedCursor);
  } else if (shape >= kCursorWait && shape <= kCursorSizeNWSE) {
    backend::showCursor(backend::systemCursor(shape));
  }
}

// ---- the window's events --------------------------------------------------------------------

void Frame::windowPainted(DeviceContext dc, const Rect& updateArea) {
  Canvas canvas(this, dc, window);
  drawArea(&canvas, updateArea);
}

void Frame::windowPressed(DeviceContext dc, Point where, MouseState button) {
  Canvas canvas(this, dc, window);
  canvas.setPressedButton(button & (kMouseLeft | kMouseMiddle | kMouseRight));
  onMouseDown(&canvas, where);
}

bool Frame::windowWheel(float distance) {
  return onMouseWheel(nullptr, Point{0, 0}, distance);
}

void Frame::windowDestroyed() {
  // The window goes with its parent, before the frame: its drop target must be revoked
  // while the window still exists, or the registration would keep the target forever.
  enableFileDrop(false);
  isOpen = false;
  parentWindow = nullptr;
}

bool Frame::windowDropped(char** items, int32_t count, int32_t kind) {
  Point where;
  mouseLocation(where);
  return acceptDrop(items, count, kind, where);
}

void* Frame::colorEditBox(DeviceContext editDc) {
  auto* box = dynamic_cast<EditBoxColoring*>(focusView);
  if (box == nullptr) {
    return nullptr;
  }
  return backend::colorEditBox(editDc, box->editBoxTextColor(), box->editBoxFillColor(),
                               box->editBoxBrush());
}
