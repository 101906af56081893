// The frame-window suite's driver on the X11 back-end: host windows of a connection of the
// test's own on the private Xvfb, real input through xdotool, and the window's pixels read
// back from the server.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
// X.h names a constant CursorShape, which is the toolkit's type of cursor shapes.
#undef CursorShape
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "gui/platform/Backend.h"
#include "gui/platform/headless/Headless.h"
#include "gui/platform/x11/X11.h"
#include "tests/conformance/frame_window_driver.h"
#include "tests/x11/TestDisplay.h"

namespace {

// Reset to zero by isWindow just before its query, then raised by onDriverError for each X error
// that arrives before the following XSync.
int driverErrors = 0;
// Counts the error and carries on; with this handler installed, a BadWindow from a query on a
// destroyed window no longer ends the process as Xlib's default handler would.
int onDriverError(Display*, XErrorEvent*) {
  ++driverErrors;
  return 0;
}

// Waits for everything the back-end sent to be handled by the server.
void syncBackend() {
  // The back-end and the driver hold separate connections, so the back-end's queued requests are
  // flushed and processed before the driver's own connection queries or reads what they made.
  if (Display* d = x11::connection()) XSync(d, False);
}

class X11Driver : public FrameWindowDriver {
 public:
  // Aborts rather than fall back to another display when the private Xvfb cannot be prepared or
  // opened. XSetErrorHandler is process-wide in Xlib, so errors on the back-end's connection are
  // counted too.
  X11Driver() {
    if (!useTestDisplay()) {
      fprintf(stderr, "no private X display (scripts/x-display)\n");
      abort();
    }
    display_ = XOpenDisplay(nullptr);
    if (display_ == nullptr) abort();
    XSetErrorHandler(onDriverError);
  }

  // Override-redirect keeps any window manager from moving or decorating the 240 by 260 parent at
  // (300, 200); the loop blocks until MapNotify so the parent is viewable before a frame is made
  // inside it.
  WindowHandle makeParent() override {
    const int screen = DefaultScreen(display_);
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.background_pixel = 0x808080;
    attributes.event_mask = StructureNotifyMask;
    const Window w = XCreateWindow(display_, RootWindow(display_, screen), 300, 200, 240, 260, 0,
                                   CopyFromParent, InputOutput, CopyFromParent,
                                   CWOverrideRedirect | CWBackPixel | CWEventMask, &attributes);
    XMapRaised(display_, w);
    for (XEvent event;;) {
      XWindowEvent(display_, w, StructureNotifyMask, &event);
      if (event.type == MapNotify) break;
    }
    XSync(display_, False);
    return x11::windowHandle(w);
  }
  // The server has destroyed the parent and its children after the XSync; x11::synchronize then
  // runs the back-end's side so it can take in those destructions.
  void destroyParent(WindowHandle parent) override {
    XDestroyWindow(display_, x11::windowId(parent));
    XSync(display_, False);
    x11::synchronize();
  }
  // Translates the parent's (0, 0) to root coordinates; a parent from makeParent gives (300, 200).
  Point screenOrigin(WindowHandle parent) override {
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates(display_, x11::windowId(parent), DefaultRootWindow(display_), 0, 0, &x,
                          &y, &child);
    return Point{x, y};
  }

  // The XSync makes any BadWindow from the query arrive and be counted before the check, so a
  // destroyed window answers false even where the status alone would not show it.
  bool isWindow(WindowHandle window) override {
    syncBackend();
    XWindowAttributes attributes;
    driverErrors = 0;
    const Status ok = XGetWindowAttributes(display_, x11::windowId(window), &attributes);
    XSync(display_, False);
    return ok != 0 && driverErrors == 0;
  }
  // nullptr only when the query fails; the child list is fetched only to be freed.
  WindowHandle parentOf(WindowHandle window) override {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    syncBackend();
    if (!XQueryTree(display_, x11::windowId(window), &root, &parent, &children, &count)) {
      return nullptr;
    }
    if (children != nullptr) XFree(children);
    return x11::windowHandle(parent);
  }
  // -1 marks a failed query, so it cannot be mistaken for a window with no children.
  int32_t childCount(WindowHandle parent) override {
    Window root = 0, up = 0, *children = nullptr;
    unsigned int count = 0;
    syncBackend();
    if (!XQueryTree(display_, x11::windowId(parent), &root, &up, &children, &count)) return -1;
    if (children != nullptr) XFree(children);
    return int32_t(count);
  }
  // Position relative to the parent plus size: a window at (10, 20) of 198 by 214 gives {10, 20,
  // 208, 234}. The zeroed attributes give an empty rect at (0, 0) if the query fails.
  Rect boundsInParent(WindowHandle window) override {
    syncBackend();
    XWindowAttributes a{};
    XGetWindowAttributes(display_, x11::windowId(window), &a);
    return Rect{a.x, a.y, a.x + a.width, a.y + a.height};
  }
  // res_class is copied before both Xlib strings are freed; a window without a class hint answers
  // "".
  std::string className(WindowHandle window) override {
    syncBackend();
    XClassHint hint{};
    if (!XGetClassHint(display_, x11::windowId(window), &hint)) return "";
    const std::string name = hint.res_class != nullptr ? hint.res_class : "";
    if (hint.res_name != nullptr) XFree(hint.res_name);
    if (hint.res_class != nullptr) XFree(hint.res_class);
    return name;
  }
  std::string title(WindowHandle window) override {
    syncBackend();
    char* name = nullptr;
    if (!XFetchName(display_, x11::windowId(window), &name) || name == nullptr) return "";
    const std::string title = name;
    XFree(name);
    return title;
  }
  bool isClassRegistered(const std::string& name) override {
    return headless::isClassRegistered(name);
  }

  // Draws through the back-end's own surface for the window, then releases its device context and
  // syncs so a following read sees the colour.
  void fill(WindowHandle window, Color colour) override {
    x11::surfaceOf(window)->fill(colour);
    backend::releaseWindowDeviceContext(window, nullptr);
    syncBackend();
  }
  void validate(WindowHandle window) override { x11::discardPaints(window); }
  bool paintPending(WindowHandle window) override { return x11::paintPending(window); }
  // Without an area the editor's full 198 by 214 is cleared; exposures=True makes the server send
  // the back-end an Expose. The loop waits up to 200 times 5 ms for it to be pending, then every
  // pending paint is dispatched.
  void paint(WindowHandle window, const Rect* area) override {
    const Rect r = area != nullptr ? *area : Rect{0, 0, 198, 214};
    XClearArea(display_, x11::windowId(window), r.left, r.top, unsigned(r.right - r.left),
               unsigned(r.bottom - r.top), True);
    XSync(display_, False);
    // The Expose reaches the back-end's connection: wait for it, then have it painted.
    for (int i = 0; i < 200 && !x11::paintPending(window); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    while (backend::dispatchPendingPaint()) {
    }
    syncBackend();
  }
  // A synthetic Expose of zero width and height at (0, 0), sent to the back-end's window and then
  // dispatched like a real one.
  void paintNothing(WindowHandle window) override {
    XEvent event{};
    event.xexpose.type = Expose;
    event.xexpose.window = x11::windowId(window);
    event.xexpose.width = 0;
    event.xexpose.height = 0;
    XSendEvent(display_, x11::windowId(window), False, ExposureMask, &event);
    XSync(display_, False);
    for (int i = 0; i < 200 && !x11::paintPending(window); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    while (backend::dispatchPendingPaint()) {
    }
  }
  // Left maps to button 1, middle to 2 and any other state to 3; the window point becomes a screen
  // point for the warp before xdotool clicks there.
  void press(WindowHandle window, Point where, MouseState button) override {
    const int number = button == kMouseLeft ? 1 : button == kMouseMiddle ? 2 : 3;
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates(display_, x11::windowId(window), DefaultRootWindow(display_), where.x,
                          where.y, &x, &y, &child);
    movePointer(Point{x, y});
    const int64_t before = x11::buttonPressesHandled();
    xdotool("click " + std::to_string(number));
    waitForPress(before);
  }
  // With a source of None the warp is absolute, to the screen point on the root.
  void movePointer(Point screen) override {
    XWarpPointer(display_, None, DefaultRootWindow(display_), 0, 0, 0, 0, screen.x, screen.y);
    XSync(display_, False);
  }
  // Each pixel 0x00RRGGBB becomes the word 0x00BBGGRR, red lowest: 0x123456 reads as 0x563412.
  std::vector<uint32_t> read(WindowHandle window, const Rect& area) override {
    syncBackend();
    std::vector<uint32_t> pixels;
    XImage* image = XGetImage(display_, x11::windowId(window), area.left, area.top,
                              unsigned(area.right - area.left), unsigned(area.bottom - area.top),
                              AllPlanes, ZPixmap);
    if (image == nullptr) return pixels;
    for (int32_t y = 0; y < area.bottom - area.top; ++y) {
      for (int32_t x = 0; x < area.right - area.left; ++x) {
        const unsigned long p = XGetPixel(image, x, y);
        pixels.push_back(uint32_t(((p >> 16) & 0xff) | (p & 0xff00) | ((p & 0xff) << 16)));
      }
    }
    XDestroyImage(image);
    return pixels;
  }

  // Shapes 1 to 6 are matched against the back-end's current cursor; 0 when none matches.
  int32_t shownCursorShape() override {
    const backend::CursorHandle shown = backend::currentCursor();
    for (int32_t shape = 1; shape <= 6; ++shape) {
      if (shown == backend::systemCursor(shape)) return shape;
    }
    return 0;
  }
  void showCursorShape(int32_t shape) override {
    backend::showCursor(backend::systemCursor(shape));
  }

  // This driver offers no drop path: drop always answers false.
  bool takesDrops() override { return false; }
  bool drop(Frame*, Point, char**, int32_t, int32_t) override { return false; }

  // The 20 by 10 surface stands for the open box's own, so the frame answers as it would when that
  // box paints.
  EditBoxAnswer askEditBoxColours(Frame* frame) override {
    // What an open box does when it paints: it asks its frame with its own surface.
    headless::Surface box(20, 10);
    EditBoxAnswer answer;
    answer.brush = frame->colorEditBox(box.deviceContext());
    answer.text = Color::fromWord(box.textColor);
    answer.background = Color::fromWord(box.backgroundColor);
    if (answer.brush != nullptr) answer.brushColor = headless::brushColor(answer.brush);
    return answer;
  }

  // Handles the press xdotool made once it arrives; nothing else (a first paint may wait).
  static void waitForPress(int64_t before) {
    for (int i = 0; i < 1000 && x11::buttonPressesHandled() == before; ++i) {
      syncBackend();
      if (!x11::dispatchPendingPress()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }

 private:
  Display* display_ = nullptr;
};

}  // namespace

// Made on the first call only, so the private display is prepared once the suite first asks for
// the driver, and every caller shares this one instance.
FrameWindowDriver& frameWindowDriver() {
  static X11Driver driver;
  return driver;
}
