// Virtual windows for the frame, cursors, OLE bookkeeping, edit box colours and the virtual
// clock of the headless back-end.
#include <algorithm>
#include <atomic>
#include <mutex>
#include <set>

#include "gui/Frame.h"
#include "gui/platform/Backend.h"
#include "gui/platform/headless/Headless.h"

namespace headless {

namespace {

// What a new window shows before its first paint: the class's button-face brush.
constexpr Color kButtonFace{240, 240, 240, 0};

// Right at or left of left, or bottom at or above top, counts as empty, so the all-zero rect used
// for "nothing to paint" is empty, and so is an inverted result of intersection.
bool isEmpty(const Rect& r) { return r.right <= r.left || r.bottom <= r.top; }

// Client coordinates start at the origin and take only the size of the bounds, so where the window
// sits does not matter.
Rect clientArea(const VirtualWindow* window) {
  return Rect{0, 0, window->bounds.width(), window->bounds.height()};
}

// Disjoint rects give an inverted rect, e.g. {0,0,10,10} and {20,0,30,10} give {20,0,10,10};
// callers test the result with isEmpty.
Rect intersection(const Rect& a, const Rect& b) {
  return Rect{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
              std::min(a.bottom, b.bottom)};
}

// Names of registered window classes; the mutex guards the set because registration and lookup may
// run on different threads.
struct Classes {
  std::mutex lock;
  std::set<std::string> names;
};

// A function-local static, built on first use.
Classes& classes() {
  static Classes instance;
  return instance;
}

// Windows made on this thread: the ones whose pending paint the idle pump may dispatch.
thread_local std::vector<VirtualWindow*> threadWindows;

// Initialisations of COM on this thread not yet undone, and whether they are the
// multithreaded kind, which refuses OLE.
thread_local int32_t oleDepth = 0;
// Set by enterMultithreadedCom and cleared when the shared depth falls to zero or below; while it
// is set, initializeOle refuses.
thread_local bool multithreadedCom = false;

// Cursor handles are the addresses of these: 0 the arrow, then the six frame shapes.
const char cursorIdentities[7] = {};
// An index into cursorIdentities, or -1 for a cursor that is not one of the seven, which
// currentCursor reports as null.
std::atomic<int32_t> shownCursor{0};

// Count of live Brush objects, read through liveBrushes.
std::atomic<int32_t> brushCount{0};

// A brush handle is the address of one of these; copying is deleted so each construction and
// destruction changes brushCount exactly once.
struct Brush {
  explicit Brush(Color c) : color(c) { ++brushCount; }
  ~Brush() { --brushCount; }
  Brush(const Brush&) = delete;
  Brush& operator=(const Brush&) = delete;
  Color color;
};

// Milliseconds that move only through setClock, advanceClock and sleepMs; unsigned, so it wraps
// like a tick count. slept totals only what sleepMs was asked for.
std::atomic<uint32_t> virtualClock{0};
std::atomic<uint64_t> slept{0};

// The frame window's procedure: the same events, in the same way, as on Windows.
void frameWindowProcedure(VirtualWindow* window, const WindowEvent& event) {
  // destroyFrameWindow clears userData before destroying, so in that path the destroy event finds
  // no frame to call.
  Frame* frame = static_cast<Frame*>(window->userData);
  switch (event.kind) {
    case WindowEvent::paint: {
      // Painting, or the default when there is nothing to paint, validates the area.
      const Rect area = window->updateArea;
      // The area is cleared before the checks, so a paint with no frame or surface still validates
      // and dispatchPendingPaint does not send it again.
      window->updateArea = Rect{0, 0, 0, 0};
      if (frame == nullptr || isEmpty(area) || window->surface == nullptr) {
        return;
      }
      // Drawing is clipped to the update area, as in a paint message.
      Surface* surface = window->surface.get();
      // The whole surface is copied before painting and every pixel outside the area is restored
      // afterwards, which clips whatever the frame drew.
      const std::vector<uint32_t> before(surface->data(),
                                         surface->data() + surface->width() * surface->height());
      frame->windowPainted(surface->deviceContext(), area);
      for (int32_t y = 0; y < surface->height(); ++y) {
        for (int32_t x = 0; x < surface->width(); ++x) {
          if (x < area.left || x >= area.right || y < area.top || y >= area.bottom) {
            surface->setPixel(x, y, before[size_t(y) * size_t(surface->width()) + size_t(x)]);
          }
        }
      }
      return;
    }
    case WindowEvent::buttonDown:
      if (frame != nullptr && window->surface != nullptr) {
        frame->windowPressed(window->surface->deviceContext(), event.where, event.button);
      }
      return;
    case WindowEvent::wheel:
      if (frame != nullptr) {
        frame->windowWheel(event.distance);
      }
      return;
    case WindowEvent::press: {
      const Point origin = window->screenOrigin;
      // The drag goes from where to to, offset by the window's screen origin, with the full button
      // state and step count; the frame then sees only the left, middle and right bits.
      scriptDrag(Point{origin.x + event.where.x, origin.y + event.where.y},
                 Point{origin.x + event.to.x, origin.y + event.to.y}, event.button, event.steps);
      if (frame != nullptr && window->surface != nullptr) {
        frame->windowPressed(window->surface->deviceContext(), event.where,
                             event.button & (kMouseLeft | kMouseMiddle | kMouseRight));
      }
      // Whatever the frame did not read, the button is up when the press is over.
      setPointer(Point{origin.x + event.to.x, origin.y + event.to.y}, 0);
      return;
    }
    case WindowEvent::pointerMove:
      // A plain move: the pointer goes to the screen point with no button down.
      setPointer(
          Point{window->screenOrigin.x + event.where.x, window->screenOrigin.y + event.where.y}, 0);
      return;
    case WindowEvent::destroy:
      if (frame != nullptr) {
        frame->windowDestroyed();
      }
      return;
    case WindowEvent::colorEdit:
      if (frame != nullptr && event.brush != nullptr) {
        *event.brush = frame->colorEditBox(event.editDc);
      }
      return;
    case WindowEvent::drop: {
      const bool taken =
          frame != nullptr && frame->windowDropped(event.items, event.count, event.dropKind);
      if (event.taken != nullptr) *event.taken = taken;
      return;
    }
  }
}

}  // namespace

// destroyWindow returns at once for a destroyed window, so a window destroyed before deletion gets
// only one destroy event.
VirtualWindow::~VirtualWindow() { destroyWindow(this); }

// The new area is clipped to the client area and merged into the pending one as a bounding box:
// pending {0,0,10,10} plus {20,5,30,15} gives {0,0,30,15}. A null area means the whole client
// area.
void invalidate(VirtualWindow* window, const Rect* area) {
  if (window == nullptr || window->destroyed) {
    return;
  }
  const Rect whole = clientArea(window);
  const Rect added = area != nullptr ? intersection(*area, whole) : whole;
  if (isEmpty(added)) {
    return;
  }
  Rect& pending = window->updateArea;
  pending =
      isEmpty(pending)
          ? added
          : Rect{std::min(pending.left, added.left), std::min(pending.top, added.top),
                 std::max(pending.right, added.right), std::max(pending.bottom, added.bottom)};
}

// Without a procedure nothing can paint, so the pending area is just cleared.
void sendPaint(VirtualWindow* window) {
  if (window == nullptr || window->destroyed) {
    return;
  }
  if (window->procedure != nullptr) {
    window->procedure(window, WindowEvent{WindowEvent::paint, Point{0, 0}, 0});
  } else {
    window->updateArea = Rect{0, 0, 0, 0};
  }
}

// Returns true only when something was pending and a paint was sent.
bool updateWindow(VirtualWindow* window) {
  if (window == nullptr || window->destroyed || isEmpty(window->updateArea)) {
    return false;
  }
  sendPaint(window);
  return true;
}

void sendButtonDown(VirtualWindow* window, Point where, MouseState button) {
  if (window != nullptr && !window->destroyed && window->procedure != nullptr) {
    window->procedure(window, WindowEvent{WindowEvent::buttonDown, where, button});
  }
}

void sendPress(VirtualWindow* window, Point where, MouseState button, Point to, int32_t steps) {
  if (window != nullptr && !window->destroyed && window->procedure != nullptr) {
    WindowEvent event{WindowEvent::press, where, button};
    event.to = to;
    event.steps = steps;
    window->procedure(window, event);
  }
}

void sendWheel(VirtualWindow* window, float distance) {
  if (window != nullptr && !window->destroyed && window->procedure != nullptr) {
    WindowEvent event{WindowEvent::wheel, Point{0, 0}, 0};
    event.distance = distance;
    window->procedure(window, event);
  }
}

void sendPointerMove(VirtualWindow* window, Point where) {
  if (window != nullptr && !window->destroyed && window->procedure != nullptr) {
    window->procedure(window, WindowEvent{WindowEvent::pointerMove, where, 0});
  }
}

// Marking the window destroyed first makes any nested call for it return early. The children are
// swapped out and unlinked from their parent before each recursive call, so that call's sibling
// removal does not edit the vector being walked. Children are destroyed, not deleted, and after
// the parent's own destroy event.
void destroyWindow(VirtualWindow* window) {
  if (window == nullptr || window->destroyed) {
    return;
  }
  window->destroyed = true;
  if (window->procedure != nullptr) {
    window->procedure(window, WindowEvent{WindowEvent::destroy, Point{0, 0}, 0});
  }
  std::vector<VirtualWindow*> children;
  children.swap(window->children);
  for (VirtualWindow* child : children) {
    child->parent = nullptr;
    destroyWindow(child);
  }
  if (VirtualWindow* parent = window->parent) {
    auto& siblings = parent->children;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), window), siblings.end());
    window->parent = nullptr;
  }
}

// taken is reset first, so the caller reads false when the window refuses; the result says the
// drop was delivered, taken says the frame accepted it.
bool sendDrop(VirtualWindow* window, char** items, int32_t count, int32_t kind, bool* taken) {
  if (taken != nullptr) *taken = false;
  if (window == nullptr || window->destroyed || !window->acceptsDrops ||
      window->procedure == nullptr) {
    return false;
  }
  WindowEvent event{WindowEvent::drop, Point{0, 0}, 0};
  event.items = items;
  event.count = count;
  event.dropKind = kind;
  event.taken = taken;
  window->procedure(window, event);
  return true;
}

bool isClassRegistered(const std::string& name) {
  std::lock_guard<std::mutex> guard(classes().lock);
  return classes().names.count(name) != 0;
}

int32_t shownCursorShape() { return shownCursor.load(); }

// A shape outside 0 to 6, e.g. 7, is stored as -1.
void showCursorShape(int32_t shape) { shownCursor.store(shape >= 0 && shape <= 6 ? shape : -1); }

int32_t oleInitializations() { return oleDepth; }

// Shares oleDepth with initializeOle, so both kinds of initialisation count toward one depth.
void enterMultithreadedCom() {
  multithreadedCom = true;
  ++oleDepth;
}

void leaveMultithreadedCom() {
  if (--oleDepth <= 0) multithreadedCom = false;
}

bool inMultithreadedCom() { return multithreadedCom; }

// A null brush reads as black.
Color brushColor(void* brush) {
  return brush != nullptr ? static_cast<Brush*>(brush)->color : colorBlack;
}

int32_t liveBrushes() { return brushCount.load(); }

uint32_t clock() { return virtualClock.load(); }

void setClock(uint32_t milliseconds) { virtualClock.store(milliseconds); }

void advanceClock(uint32_t milliseconds) { virtualClock.fetch_add(milliseconds); }

uint64_t sleptMilliseconds() { return slept.load(); }

}  // namespace headless

using headless::VirtualWindow;

namespace backend {

// A set, so registering a name twice is harmless and a single unregister removes it.
void registerFrameClass(const char* name) {
  std::lock_guard<std::mutex> guard(headless::classes().lock);
  headless::classes().names.insert(name);
}

void unregisterFrameClass(const char* name) {
  std::lock_guard<std::mutex> guard(headless::classes().lock);
  headless::classes().names.erase(name);
}

}  // namespace backend

namespace headless::windows {

// The parent must be live and the class registered. The window starts at the parent's screen
// origin, is filled with the button face and goes on the creating thread's list, which is the one
// dispatchPendingPaint walks.
WindowHandle createFrameWindow(const char* className, WindowHandle parentHandle, int32_t width,
                               int32_t height, Frame* frame) {
  VirtualWindow* parent = headless::virtualWindow(parentHandle);
  // As the window system: no window of an unknown class, nor in a destroyed parent.
  if (parent == nullptr || parent->destroyed || !headless::isClassRegistered(className)) {
    return nullptr;
  }
  auto* window = new VirtualWindow();
  window->parent = parent;
  window->bounds = Rect{0, 0, std::max(width, 0), std::max(height, 0)};
  window->screenOrigin = parent->screenOrigin;
  window->className = className;
  window->title = "Window";
  window->procedure = headless::frameWindowProcedure;
  window->surface = std::make_unique<headless::Surface>(width, height, headless::kButtonFace);
  // A new visible window waits for its first paint.
  window->updateArea = headless::clientArea(window);
  window->userData = frame;
  parent->children.push_back(window);
  headless::threadWindows.push_back(window);
  return headless::windowHandle(window);
}

// Clears the frame link, destroys, removes the window from the calling thread's list and then
// frees it, so nothing walks a deleted pointer.
void destroyFrameWindow(WindowHandle handle) {
  VirtualWindow* window = headless::virtualWindow(handle);
  if (window == nullptr) {
    return;
  }
  window->userData = nullptr;
  headless::destroyWindow(window);
  auto& mine = headless::threadWindows;
  mine.erase(std::remove(mine.begin(), mine.end(), window), mine.end());
  delete window;
}

// The surface's own device context; releasing it does nothing because nothing was acquired.
DeviceContext windowDeviceContext(WindowHandle handle) {
  VirtualWindow* window = headless::virtualWindow(handle);
  if (window == nullptr || window->destroyed || window->surface == nullptr) {
    return nullptr;
  }
  return window->surface->deviceContext();
}

void releaseWindowDeviceContext(WindowHandle, DeviceContext) {}

// Sends at most one paint per call, to the first window in creation order with a pending area;
// true tells the caller to call again.
bool dispatchPendingPaint() {
  for (VirtualWindow* window : headless::threadWindows) {
    if (!window->destroyed && !headless::isEmpty(window->updateArea)) {
      headless::sendPaint(window);
      return true;
    }
  }
  return false;
}

void dispatchWindowEvents() {}

}  // namespace headless::windows

namespace backend {

// Sets the edit context's text and background colours, then deletes the brush held in *brush and
// stores a new one of the fill colour, which is also returned.
void* colorEditBox(DeviceContext editDc, Color text, Color fill, void** brush) {
  if (brush == nullptr) {
    return nullptr;
  }
  if (auto* surface = static_cast<headless::Surface*>(editDc)) {
    surface->textColor = text.rgb();
    surface->backgroundColor = fill.rgb();
  }
  delete static_cast<headless::Brush*>(*brush);
  *brush = new headless::Brush(fill);
  return *brush;
}

void destroyBrush(void* brush) { delete static_cast<headless::Brush*>(brush); }

}  // namespace backend

namespace headless::windows {

using backend::CursorHandle;

// -1 maps to a null handle.
CursorHandle currentCursor() {
  const int32_t shape = headless::shownCursor.load();
  return shape < 0 ? nullptr : const_cast<char*>(&headless::cursorIdentities[shape]);
}

// Only the six frame shapes; the arrow, shape 0, is not handed out here.
CursorHandle systemCursor(int32_t shape) {
  if (shape < 1 || shape > 6) {
    return nullptr;
  }
  return const_cast<char*>(&headless::cursorIdentities[shape]);
}

// A handle that matches none of the seven identities stores -1, so currentCursor then returns
// null.
void showCursor(CursorHandle cursor) {
  int32_t shape = -1;
  for (int32_t i = 0; i < 7; ++i) {
    if (cursor == &headless::cursorIdentities[i]) shape = i;
  }
  headless::shownCursor.store(shape);
}

// A second registration on the same window fails until revokeDropTarget clears the flag.
bool registerDropTarget(WindowHandle handle, Frame*) {
  VirtualWindow* window = headless::virtualWindow(handle);
  // As OLE: one target per window, and none for a window that is gone.
  if (window == nullptr || window->destroyed || window->acceptsDrops) {
    return false;
  }
  window->acceptsDrops = true;
  return true;
}

void revokeDropTarget(WindowHandle handle) {
  if (VirtualWindow* window = headless::virtualWindow(handle)) {
    window->acceptsDrops = false;
  }
}

}  // namespace headless::windows

namespace backend {

// Refused without counting while multithreaded COM is active; otherwise one more level to undo.
bool initializeOle() {
  if (headless::multithreadedCom) return false;
  ++headless::oleDepth;
  return true;
}

// As the system's: one more undo than there were initialisations shows as a negative
// count; the last undo of a multithreaded thread's COM shuts it down.
void uninitializeOle() {
  if (--headless::oleDepth <= 0) headless::multithreadedCom = false;
}

}  // namespace backend

namespace headless::windows {

// Reads the virtual clock, so time moves only when code advances it.
uint32_t tickCount() { return headless::virtualClock.load(); }

// Advances the clock instead of waiting and adds to the sleep total.
void sleepMs(uint32_t milliseconds) {
  headless::virtualClock.fetch_add(milliseconds);
  headless::slept.fetch_add(milliseconds);
}

}  // namespace headless::windows
