// The connection, the frame's window, events, the transfer of pixels, the pointer, cursors
// and the clock of the X11 back-end.
#include <X11/cursorfont.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <time.h>

#include <algorithm>
#include <vector>

#include "gui/Frame.h"
#include "gui/platform/x11/X11Internal.h"

namespace x11::detail {

namespace {

// What a new window shows before its first paint: the button face, as on Windows.
constexpr Color kButtonFace{240, 240, 240, 0};

// The module's one connection. It is null before the first window and again after the last one is
// gone.
std::unique_ptr<Connection> connectionState;
// The handler found when the connection opened; errors of other displays are passed on to it.
XErrorHandler previousHandler = nullptr;
int errorsSeen = 0;
// Stays true after the connection closes, so isActive keeps answering true and the clock offset is
// computed only once.
bool madeWindows = false;
int64_t transferCount = 0;
int64_t buttonPresses = 0;

// The event being handled whose own state the first pointer read answers.
bool eventStateFresh = false;
MouseState eventState = 0;
// Presses being handled (a drag loop runs inside one).
int32_t pressDepth = 0;

// The clock: milliseconds of CLOCK_MONOTONIC plus what makes it continue the virtual one.
uint32_t clockOffset = 0;

// The cast keeps the low 32 bits, so the value wraps about every 49.7 days. tickCount adds its
// offset in the same wrapping arithmetic.
uint32_t monotonicMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<uint32_t>(static_cast<uint64_t>(now.tv_sec) * 1000u +
                               static_cast<uint64_t>(now.tv_nsec) / 1000000u);
}

// Returning 0 ignores the error; it is only counted for takeErrors.
int onError(Display* display, XErrorEvent* error) {
  if (connectionState != nullptr && display == connectionState->display) {
    ++errorsSeen;
    return 0;
  }
  return previousHandler != nullptr ? previousHandler(display, error) : 0;
}

MouseState buttonsAndKeys(unsigned int mask) {
  MouseState state = 0;
  if (mask & Button1Mask) state |= kMouseLeft;
  if (mask & Button2Mask) state |= kMouseMiddle;
  if (mask & Button3Mask) state |= kMouseRight;
  if (mask & ShiftMask) state |= kMouseShift;
  if (mask & ControlMask) state |= kMouseControl;
  if (mask & Mod1Mask) state |= kMouseAlt;
  return state;
}

// Cursor handles are the addresses of these: 0 none of ours, then the six frame shapes.
const char cursorIdentities[7] = {};
// Index into cursorIdentities and kCursorGlyphs: 0 for none of ours, 1 to 6 for the frame shapes.
int32_t shownCursor = 0;
constexpr unsigned int kCursorGlyphs[7] = {0,
                                           XC_watch,
                                           XC_sb_h_double_arrow,
                                           XC_sb_v_double_arrow,
                                           XC_fleur,
                                           XC_bottom_left_corner,
                                           XC_bottom_right_corner};

// Edit boxes and destroyed windows are left alone. Each glyph's cursor is created on first use,
// kept in the connection, and freed in closeIfUnused.
void defineCursor(Connection* c, Win* win) {
  if (win->frame == nullptr || win->destroyed) return;
  if (shownCursor <= 0) {
    XUndefineCursor(c->display, win->id);
    return;
  }
  if (c->cursors[shownCursor] == 0) {
    c->cursors[shownCursor] = XCreateFontCursor(c->display, kCursorGlyphs[shownCursor]);
  }
  XDefineCursor(c->display, win->id, c->cursors[shownCursor]);
}

// Converts a rectangle of the surface (red lowest) into the image in the server's format.
void convert(Win* win, const Rect& r) {
  XImage* image = win->image;
  const uint32_t* pixels = win->surface.data();
  const int32_t width = win->surface.width();
  // Fast path: 32-bit little-endian pixels with red in bits 16 to 23. Red and blue only swap
  // places: surface pixel 0x00332211 (red 0x11, blue 0x33) becomes 0x00112233. The surface's top
  // byte is not carried over.
  const bool fast = image->bits_per_pixel == 32 && image->red_mask == 0xff0000 &&
                    image->green_mask == 0xff00 && image->blue_mask == 0xff &&
                    image->byte_order == LSBFirst;
  for (int32_t y = r.top; y < r.bottom; ++y) {
    const uint32_t* from = pixels + size_t(y) * size_t(width);
    if (fast) {
      auto* to = reinterpret_cast<uint32_t*>(image->data + size_t(y) * size_t(image->bytes_per_line));
      for (int32_t x = r.left; x < r.right; ++x) {
        const uint32_t p = from[x];
        to[x] = ((p & 0xff) << 16) | (p & 0xff00) | ((p >> 16) & 0xff);
      }
      continue;
    }
    // Any other true-colour layout: each channel scaled into its mask.
    for (int32_t x = r.left; x < r.right; ++x) {
      const uint32_t p = from[x];
      // Shifts down to the mask's lowest set bit and scales 0–255 to the mask's width, rounding.
      // For a 0xf800 red mask: shift 11, top 31, and 255 gives 31, 128 gives (3968 + 127) / 255 =
      // 16, which is then shifted back up by 11.
      const auto channel = [](uint32_t value, unsigned long mask) -> unsigned long {
        if (mask == 0) return 0;
        int shift = 0;
        while (((mask >> shift) & 1) == 0) ++shift;
        const unsigned long top = mask >> shift;
        return ((value * top + 127) / 255) << shift;
      };
      XPutPixel(image, x, y,
                channel(p & 0xff, image->red_mask) | channel((p >> 8) & 0xff, image->green_mask) |
                    channel((p >> 16) & 0xff, image->blue_mask));
    }
  }
}

// Waits for the server to have read the shared image of the last transfer. Its completion
// event is looked for without blocking, then once more after a round trip: a transfer to a
// window that went meanwhile (with its parent) fails and completes nothing.
void awaitTransfer(Connection* c, Win* win) {
  if (!win->transferInFlight) return;
  struct Match {
    Window window;
    int type;
  } match{win->id, c->shmCompletion};
  const auto completes = [](Display*, XEvent* e, XPointer arg) -> Bool {
    const auto* m = reinterpret_cast<const Match*>(arg);
    return e->type == m->type && reinterpret_cast<XShmCompletionEvent*>(e)->drawable == m->window;
  };
  XEvent event;
  if (!XCheckIfEvent(c->display, &event, completes, reinterpret_cast<XPointer>(&match))) {
    XSync(c->display, False);
    XCheckIfEvent(c->display, &event, completes, reinterpret_cast<XPointer>(&match));
  }
  // Cleared whether or not the completion was found, so a transfer that never completes does not
  // hold up later ones. A completion taken here never reaches handleEvent.
  win->transferInFlight = false;
}

// Emulates a paint clipped to the update region. The surface is snapshotted, the frame paints
// freely, and every pixel outside the exposed area is put back. Then only the area is sent.
// exposed is emptied first, so Exposes arriving meanwhile start a new series.
void paintFrame(Connection* c, Win* win) {
  const Rect area = win->exposed;
  win->exposed = Rect{0, 0, 0, 0};
  if (win->frame == nullptr || win->destroyed || isEmpty(area)) {
    return;
  }
  // Whatever was drawn before goes first; the paint itself reaches only the area, as
  // drawing in a paint message is clipped to the update region.
  present(win, win->surface.takeDamage());
  headless::Surface& surface = win->surface;
  const std::vector<uint32_t> before(surface.data(),
                                     surface.data() + size_t(surface.width()) * surface.height());
  const Window id = win->id;
  win->frame->windowPainted(surface.deviceContext(), area);
  // The frame's paint may have destroyed the window. surface refers into it, so nothing is touched
  // once the lookup fails.
  win = find(id);
  if (win == nullptr) return;
  for (int32_t y = 0; y < surface.height(); ++y) {
    for (int32_t x = 0; x < surface.width(); ++x) {
      if (x < area.left || x >= area.right || y < area.top || y >= area.bottom) {
        surface.setPixel(x, y, before[size_t(y) * size_t(surface.width()) + size_t(x)]);
      }
    }
  }
  surface.takeDamage();
  present(win, area);
  (void)c;
}

// The state of an X button event is the one from just before the press, so the pressed button is
// added to it. pressDepth marks that a press is being handled, so dispatchWindowEvents run from
// inside it only paints.
void press(Win* win, const XButtonEvent& event) {
  const Window id = win->id;
  const Point where{event.x, event.y};
  MouseState button = 0;
  switch (event.button) {
    case Button1: button = kMouseLeft; break;
    case Button2: button = kMouseMiddle; break;
    case Button3: button = kMouseRight; break;
    case Button4:
    case Button5: {
      eventState = buttonsAndKeys(event.state);
      eventStateFresh = true;
      ++pressDepth;
      // Button 4 is one notch up (+1) and button 5 one notch down (−1). The wheel reports no
      // position and needs no device context.
      win->frame->windowWheel(event.button == Button4 ? 1.0f : -1.0f);
      --pressDepth;
      eventStateFresh = false;
      presentAll();
      return;
    }
    // Any other button, such as 6 and 7, is ignored.
    default: return;
  }
  eventState = buttonsAndKeys(event.state) | button;
  eventStateFresh = true;
  ++pressDepth;
  win->frame->windowPressed(win->surface.deviceContext(), where, button);
  --pressDepth;
  eventStateFresh = false;
  // The press may have destroyed the window; what it drew is sent only while the window still
  // exists.
  if (find(id) != nullptr) presentAll();
}

Bool isPaint(Display*, XEvent* event, XPointer) { return event->type == Expose ? True : False; }

}  // namespace

Win::~Win() = default;

// Right and bottom edges are exclusive, so the zero rectangle and any inverted one count as empty.
bool isEmpty(const Rect& r) { return r.right <= r.left || r.bottom <= r.top; }

// Empty rectangles do not widen the result: {0,0,10,10} with {5,5,20,8} gives {0,0,20,10}, and
// with {0,0,0,0} it stays {0,0,10,10}.
Rect unite(const Rect& a, const Rect& b) {
  if (isEmpty(a)) return b;
  if (isEmpty(b)) return a;
  return Rect{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
              std::max(a.bottom, b.bottom)};
}

Connection* current() { return connectionState.get(); }

// XOpenDisplay(nullptr) takes the server from the DISPLAY environment variable. The shared-memory
// completion event's type is recorded so that handleEvent and awaitTransfer can recognise it.
Connection* openConnection() {
  if (connectionState != nullptr) return connectionState.get();
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return nullptr;
  auto c = std::make_unique<Connection>();
  c->display = display;
  c->root = DefaultRootWindow(display);
  int major = 0, minor = 0;
  Bool pixmaps = False;
  c->shmAvailable = XShmQueryVersion(display, &major, &minor, &pixmaps) == True;
  c->shmCompletion = c->shmAvailable ? XShmGetEventBase(display) + ShmCompletion : -1;
  connectionState = std::move(c);
  previousHandler = XSetErrorHandler(onError);
  if (!madeWindows) {
    madeWindows = true;
    // Makes tickCount continue the headless clock in wrapping 32-bit arithmetic. With the virtual
    // clock at 5000 and the monotonic one at 1000000, the offset is 5000 − 1000000 mod 2³². After
    // 250 ms, tickCount gives 5250.
    clockOffset = headless::clock() - monotonicMs();
  }
  return connectionState.get();
}

void closeIfUnused() {
  Connection* c = connectionState.get();
  if (c == nullptr || !c->windows.empty()) return;
  for (Cursor cursor : c->cursors) {
    if (cursor != 0) XFreeCursor(c->display, cursor);
  }
  // Lets the server handle the cursor frees, with errors still going to our handler, before the
  // connection closes.
  XSync(c->display, False);
  XCloseDisplay(c->display);
  connectionState.reset();
  // Put back the handler found, unless another one was installed over ours since.
  const XErrorHandler ours = XSetErrorHandler(previousHandler);
  if (ours != onError) XSetErrorHandler(ours);
  previousHandler = nullptr;
}

Win* find(Window id) {
  Connection* c = connectionState.get();
  if (c == nullptr) return nullptr;
  auto it = c->windows.find(id);
  return it != c->windows.end() ? it->second.get() : nullptr;
}

int takeErrors() {
  const int seen = errorsSeen;
  errorsSeen = 0;
  return seen;
}

// Tries shared memory first: an image without data, a private segment of bytes_per_line × height,
// and an attach followed by a sync so that its errors are counted. If any step fails, shared
// memory is switched off for the whole connection, and this and later windows use plain images.
bool prepareTransfer(Connection* c, Win* win) {
  const int32_t width = std::max(win->surface.width(), 1);
  const int32_t height = std::max(win->surface.height(), 1);
  if (c->shmAvailable) {
    XImage* image = XShmCreateImage(c->display, win->visual, unsigned(win->depth), ZPixmap,
                                    nullptr, &win->shm, unsigned(width), unsigned(height));
    if (image != nullptr) {
      win->shm.shmid = shmget(IPC_PRIVATE, size_t(image->bytes_per_line) * size_t(height),
                              IPC_CREAT | 0600);
      void* memory = win->shm.shmid >= 0 ? shmat(win->shm.shmid, nullptr, 0) : nullptr;
      if (memory != nullptr && memory != reinterpret_cast<void*>(-1)) {
        win->shm.shmaddr = image->data = static_cast<char*>(memory);
        win->shm.readOnly = False;
        takeErrors();
        XShmAttach(c->display, &win->shm);
        XSync(c->display, False);
        // Marked for removal now: it goes when both sides have detached, even after a crash.
        shmctl(win->shm.shmid, IPC_RMID, nullptr);
        if (takeErrors() == 0) {
          win->image = image;
          win->shared = true;
          return true;
        }
        // A server that cannot reach our memory (another machine): plain transfers.
        shmdt(memory);
      } else if (win->shm.shmid >= 0) {
        shmctl(win->shm.shmid, IPC_RMID, nullptr);
      }
      // The image no longer owns the segment's memory, so its data is cleared before
      // XDestroyImage, which would otherwise free it.
      image->data = nullptr;
      XDestroyImage(image);
    }
    c->shmAvailable = false;
  }
  XImage* image = XCreateImage(c->display, win->visual, unsigned(win->depth), ZPixmap, 0, nullptr,
                               unsigned(width), unsigned(height), 32, 0);
  if (image == nullptr) return false;
  // Zeroed memory from calloc, which XDestroyImage frees with the image.
  image->data = static_cast<char*>(calloc(size_t(image->bytes_per_line) * size_t(height), 1));
  if (image->data == nullptr) {
    XDestroyImage(image);
    return false;
  }
  win->image = image;
  win->shared = false;
  return true;
}

// For a shared image, waits for the server's last read, detaches, and syncs before unmapping, so
// the server no longer uses the memory when it goes.
void releaseTransfer(Connection* c, Win* win) {
  if (win->image == nullptr) return;
  if (win->shared) {
    awaitTransfer(c, win);
    XShmDetach(c->display, &win->shm);
    XSync(c->display, False);
    shmdt(win->shm.shmaddr);
    win->image->data = nullptr;
  }
  XDestroyImage(win->image);  // frees plain data too
  win->image = nullptr;
}

// Clips the area to the surface. It then waits for the previous shared transfer, because convert
// writes into the very image the server may still be reading. The last argument of XShmPutImage
// asks for the completion event that awaitTransfer and handleEvent look for.
void present(Win* win, const Rect& area) {
  Connection* c = connectionState.get();
  if (c == nullptr || win == nullptr || win->destroyed || win->image == nullptr) return;
  const Rect r{std::max(area.left, 0), std::max(area.top, 0),
               std::min(area.right, win->surface.width()),
               std::min(area.bottom, win->surface.height())};
  if (isEmpty(r)) return;
  awaitTransfer(c, win);
  convert(win, r);
  const unsigned w = unsigned(r.right - r.left);
  const unsigned h = unsigned(r.bottom - r.top);
  if (win->shared) {
    XShmPutImage(c->display, win->id, win->gc, win->image, r.left, r.top, r.left, r.top, w, h,
                 True);
    win->transferInFlight = true;
  } else {
    XPutImage(c->display, win->id, win->gc, win->image, r.left, r.top, r.left, r.top, w, h);
  }
  ++transferCount;
  XFlush(c->display);
}

// Only windows with damage are sent; takeDamage empties each surface's damage as it goes.
void presentAll() {
  Connection* c = connectionState.get();
  if (c == nullptr) return;
  for (auto& entry : c->windows) {
    Win* win = entry.second.get();
    const Rect damage = win->surface.takeDamage();
    if (!isEmpty(damage)) present(win, damage);
  }
}

// Completion events name the drawable instead of a window, so they are matched before the window
// lookup. Events of windows not in the map are dropped, and every event of a box goes to
// handleBoxEvent.
void handleEvent(XEvent& event) {
  Connection* c = connectionState.get();
  if (c == nullptr) return;
  if (event.type == c->shmCompletion) {
    if (Win* win = find(reinterpret_cast<XShmCompletionEvent&>(event).drawable)) {
      win->transferInFlight = false;
    }
    return;
  }
  Win* win = find(event.xany.window);
  if (win == nullptr) return;
  if (win->box != nullptr) {
    handleBoxEvent(win, event);
    return;
  }
  switch (event.type) {
    case Expose:
      // Gathers the series into one bounding rectangle. count 0 marks the last Expose of the
      // series, and only then is the frame painted.
      win->exposed = unite(win->exposed, Rect{event.xexpose.x, event.xexpose.y,
                                              event.xexpose.x + event.xexpose.width,
                                              event.xexpose.y + event.xexpose.height});
      if (event.xexpose.count == 0) paintFrame(c, win);
      break;
    case ButtonPress:
      ++buttonPresses;
      if (win->frame != nullptr && !win->destroyed) press(win, event.xbutton);
      break;
    case DestroyNotify:
      // windowDestroyed is called once, even if more DestroyNotify events for the window arrive.
      if (event.xdestroywindow.window == win->id && !win->destroyed) {
        win->destroyed = true;
        if (win->frame != nullptr) win->frame->windowDestroyed();
      }
      break;
    default: break;
  }
}

}  // namespace x11::detail

namespace x11 {

using namespace detail;
using backend::CursorHandle;

bool isActive() { return madeWindows; }

Display* connection() {
  Connection* c = current();
  return c != nullptr ? c->display : nullptr;
}

void synchronize() {
  if (Connection* c = current()) {
    XSync(c->display, False);
    dispatchWindowEvents();
  }
}

int64_t transfers() { return transferCount; }

int64_t buttonPressesHandled() { return buttonPresses; }

// Takes the first ButtonPress of any window; handleEvent ignores those of windows not in the map.
bool dispatchPendingPress() {
  Connection* c = current();
  if (c == nullptr) return false;
  XEvent event;
  if (!XCheckTypedEvent(c->display, ButtonPress, &event)) return false;
  handleEvent(event);
  return true;
}

// A gathered area counts at once. Otherwise the sync brings in everything the server has sent, and
// the queue is searched for an Expose of this window.
bool paintPending(WindowHandle window) {
  Connection* c = current();
  Win* win = isWindowId(window) ? find(windowId(window)) : nullptr;
  if (c == nullptr || win == nullptr) return false;
  if (!isEmpty(win->exposed)) return true;
  XSync(c->display, False);
  // A predicate that never matches looks at every queued event and takes none.
  struct Search {
    Window id;
    bool found;
  } search{win->id, false};
  XEvent event;
  XCheckIfEvent(
      c->display, &event,
      [](Display*, XEvent* e, XPointer arg) -> Bool {
        auto* s = reinterpret_cast<Search*>(arg);
        if (e->type == Expose && e->xexpose.window == s->id) s->found = true;
        return False;
      },
      reinterpret_cast<XPointer>(&search));
  return search.found;
}

void discardPaints(WindowHandle window) {
  Connection* c = current();
  Win* win = isWindowId(window) ? find(windowId(window)) : nullptr;
  if (c == nullptr || win == nullptr) return;
  XSync(c->display, False);
  XEvent event;
  // Takes out every queued Expose of this window and drops it.
  while (XCheckTypedWindowEvent(c->display, win->id, Expose, &event)) {
  }
  win->exposed = Rect{0, 0, 0, 0};
}

// Turns false once an attach has failed on this connection.
bool sharesMemory() {
  Connection* c = current();
  return c != nullptr && c->shmAvailable;
}

headless::Surface* surfaceOf(WindowHandle window) {
  Win* win = isWindowId(window) ? find(windowId(window)) : nullptr;
  return win != nullptr ? &win->surface : nullptr;
}

// The window's (0, 0) in root coordinates. Without a connection, or when the translation fails,
// the answer is (0, 0).
Point windowScreenOrigin(WindowHandle window) {
  Connection* c = current();
  if (c == nullptr || window == nullptr) return Point{0, 0};
  int x = 0, y = 0;
  Window child = 0;
  if (!XTranslateCoordinates(c->display, windowId(window), c->root, 0, 0, &x, &y, &child)) {
    return Point{0, 0};
  }
  return Point{x, y};
}

// Sends pending damage first, since a drag loop reads the pointer between drawings. The state
// stored for the event being handled is answered only once; later reads ask the server.
MouseState mouseState() {
  presentAll();
  if (eventStateFresh) {
    eventStateFresh = false;
    return eventState;
  }
  Connection* c = current();
  if (c == nullptr) return 0;
  Window root = 0, child = 0;
  int rootX = 0, rootY = 0, x = 0, y = 0;
  unsigned int mask = 0;
  XQueryPointer(c->display, c->root, &root, &child, &rootX, &rootY, &x, &y, &mask);
  return buttonsAndKeys(mask);
}

Point cursorScreenPosition() {
  Connection* c = current();
  if (c == nullptr) return Point{0, 0};
  Window root = 0, child = 0;
  int rootX = 0, rootY = 0, x = 0, y = 0;
  unsigned int mask = 0;
  XQueryPointer(c->display, c->root, &root, &child, &rootX, &rootY, &x, &y, &mask);
  return Point{rootX, rootY};
}

// The parent may be any client's window, so its attributes are read and errors checked through the
// counter. On any failure closeIfUnused runs, so a failed first window leaves no connection open.
WindowHandle createFrameWindow(const char* className, WindowHandle parent, int32_t width,
                               int32_t height, Frame* frame) {
  // As the other window systems: no window of an unknown class.
  if (!headless::isClassRegistered(className)) return nullptr;
  Connection* c = openConnection();
  if (c == nullptr) return nullptr;
  takeErrors();
  XWindowAttributes parentAttributes{};
  if (!XGetWindowAttributes(c->display, windowId(parent), &parentAttributes) ||
      takeErrors() != 0) {
    closeIfUnused();
    return nullptr;
  }
  auto win = std::make_unique<Win>(width, height, kButtonFace);
  win->parent = windowId(parent);
  win->frame = frame;
  win->visual = parentAttributes.visual;
  win->depth = parentAttributes.depth;
  XSetWindowAttributes attributes{};
  // The pixel value is given only when the parent uses the screen's default visual; with another
  // visual the background is left unset.
  attributes.background_pixel = 0xf0f0f0;
  attributes.event_mask = ExposureMask | ButtonPressMask | StructureNotifyMask;
  attributes.colormap = parentAttributes.colormap;
  const unsigned long valueMask = CWEventMask | CWColormap |
                                  (parentAttributes.visual == DefaultVisual(c->display,
                                                                            DefaultScreen(c->display))
                                       ? CWBackPixel
                                       : 0);
  win->id = XCreateWindow(c->display, win->parent, 0, 0, unsigned(std::max(width, 1)),
                          unsigned(std::max(height, 1)), 0, parentAttributes.depth, InputOutput,
                          parentAttributes.visual, valueMask, &attributes);
  // The sync makes errors from creating the window show up in takeErrors before it is checked.
  XSync(c->display, False);
  if (win->id == 0 || takeErrors() != 0) {
    closeIfUnused();
    return nullptr;
  }
  XStoreName(c->display, win->id, "Window");
  std::string name = className;
  XClassHint hint{};
  hint.res_name = name.data();
  hint.res_class = name.data();
  XSetClassHint(c->display, win->id, &hint);
  win->gc = XCreateGC(c->display, win->id, 0, nullptr);
  if (!prepareTransfer(c, win.get())) {
    XFreeGC(c->display, win->gc);
    XDestroyWindow(c->display, win->id);
    closeIfUnused();
    return nullptr;
  }
  const Window id = win->id;
  Win* made = win.get();
  c->windows[id] = std::move(win);
  // Applies the cursor currently shown to the new window.
  defineCursor(c, made);
  XMapWindow(c->display, id);
  XFlush(c->display);
  return windowHandle(id);
}

// The frame is cleared first, so nothing done here calls back into it. The flush runs only when
// the connection is still open, because closeIfUnused may just have closed it.
void destroyFrameWindow(WindowHandle window) {
  Connection* c = current();
  Win* win = isWindowId(window) ? find(windowId(window)) : nullptr;
  if (c == nullptr || win == nullptr) return;
  win->frame = nullptr;
  releaseTransfer(c, win);
  if (!win->destroyed) XDestroyWindow(c->display, win->id);
  if (win->gc != nullptr) XFreeGC(c->display, win->gc);
  c->windows.erase(win->id);
  closeIfUnused();
  if (Connection* still = current()) XFlush(still->display);
}

DeviceContext windowDeviceContext(WindowHandle window) {
  Win* win = isWindowId(window) ? find(windowId(window)) : nullptr;
  if (win == nullptr || win->destroyed) return nullptr;
  return win->surface.deviceContext();
}

// Sends whatever drawing outside a paint changed, the counterpart of windowDeviceContext.
void releaseWindowDeviceContext(WindowHandle window, DeviceContext) {
  Win* win = isWindowId(window) ? find(windowId(window)) : nullptr;
  if (win != nullptr) present(win, win->surface.takeDamage());
}

// Takes the first Expose of any window, then the rest of that window's series while its gathered
// area is non-empty. Gathering is complete once paintFrame has emptied the area at the last
// Expose. For boxes the area stays empty, so only the first event is taken.
bool dispatchPendingPaint() {
  Connection* c = current();
  if (c == nullptr) return false;
  XEvent event;
  if (!XCheckIfEvent(c->display, &event, isPaint, nullptr)) return false;
  // The rest of the series, so that one paint covers it.
  const Window id = event.xexpose.window;
  handleEvent(event);
  while (find(id) != nullptr && !isEmpty(find(id)->exposed) &&
         XCheckTypedWindowEvent(c->display, id, Expose, &event)) {
    handleEvent(event);
  }
  return true;
}

// While a press is being handled, only paints are dispatched, so a press queued during a drag loop
// waits instead of re-entering windowPressed. current() is checked on every turn because an event
// may close the connection.
void dispatchWindowEvents() {
  Connection* c = current();
  if (c == nullptr) return;
  if (pressDepth > 0) {
    while (current() != nullptr && dispatchPendingPaint()) {
    }
    return;
  }
  while (current() != nullptr && XPending(current()->display) > 0) {
    XEvent event;
    XNextEvent(current()->display, &event);
    handleEvent(event);
  }
}

// Handles are addresses in cursorIdentities, so equal shapes give equal handles.
CursorHandle currentCursor() { return const_cast<char*>(&cursorIdentities[shownCursor]); }

// Shapes 1 to 6 are the frame shapes; anything else answers null.
CursorHandle systemCursor(int32_t shape) {
  if (shape < 1 || shape > 6) return nullptr;
  return const_cast<char*>(&cursorIdentities[shape]);
}

// A handle that is not one of cursorIdentities' addresses selects 0, which leaves the parent's
// cursor. The new cursor is applied to every frame window at once.
void showCursor(CursorHandle cursor) {
  int32_t shape = 0;
  for (int32_t i = 0; i < 7; ++i) {
    if (cursor == &cursorIdentities[i]) shape = i;
  }
  shownCursor = shape;
  if (Connection* c = current()) {
    for (auto& entry : c->windows) defineCursor(c, entry.second.get());
    XFlush(c->display);
  }
}

// There is no drop protocol here, so registration always fails and revoking has nothing to undo.
bool registerDropTarget(WindowHandle, Frame*) { return false; }

void revokeDropTarget(WindowHandle) {}

uint32_t tickCount() { return monotonicMs() + clockOffset; }

// Pending damage goes out before the thread sleeps. If nanosleep is interrupted, it leaves the
// remaining time in duration, and the loop sleeps for that remainder.
void sleepMs(uint32_t milliseconds) {
  presentAll();
  timespec duration{static_cast<time_t>(milliseconds / 1000),
                    static_cast<long>(milliseconds % 1000) * 1000000L};
  while (nanosleep(&duration, &duration) != 0) {
  }
}

}  // namespace x11
