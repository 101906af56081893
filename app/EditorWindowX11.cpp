// The editor natively in a real window: a top-level X window whose size is the editor's,
// the editor opened in it (its id as the parent), idle requests every 50 ms, wheel turns over
// the window handed on as the custom request, and the editor closed before the window goes:
// on the window manager's close (WM_DELETE_WINDOW), Ctrl+C or a termination signal.
//
// The plug-in talks to the server over a connection of its own; its events reach it through
// the idle requests, so one goes out at once after opening for the first paint.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
// X.h names a constant CursorShape, which is the toolkit's type of cursor shapes.
#undef CursorShape
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include "app/EditorWindow.h"

namespace app {

namespace {

constexpr int kIdleMilliseconds = 50;

// Ctrl+C and termination requests reach the loop through this pipe.
int signalPipe[2] = {-1, -1};

void onSignal(int) {
  const int saved = errno;
  const char byte = 1;
  if (signalPipe[1] >= 0) {
    ssize_t written = write(signalPipe[1], &byte, 1);
    (void)written;
  }
  errno = saved;
}

int64_t nowMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

}  // namespace

bool runEditorWindowX11(hostlib::PluginInstance& plugin, const EditorWindowOptions& options,
                        std::string* error) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    const char* name = getenv("DISPLAY");
    *error = std::string("cannot open the X display \"") + (name != nullptr ? name : "") +
             "\": give --snapshot FILE.png to write the editor's picture instead";
    return false;
  }
  const int screen = DefaultScreen(display);
  const Window window = XCreateSimpleWindow(
      display, RootWindow(display, screen), 0, 0, unsigned(options.width),
      unsigned(options.height), 0, BlackPixel(display, screen), 0xf0f0f0);
  XSelectInput(display, window, StructureNotifyMask | ButtonPressMask);

  XStoreName(display, window, options.title.c_str());
  XChangeProperty(display, window, XInternAtom(display, "_NET_WM_NAME", False),
                  XInternAtom(display, "UTF8_STRING", False), 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(options.title.data()),
                  int(options.title.size()));
  XClassHint hint{};
  char name[] = "brakkel-host";
  char className[] = "BrakkelHostEditor";
  hint.res_name = name;
  hint.res_class = className;
  XSetClassHint(display, window, &hint);
  // The editor has one size.
  XSizeHints* size = XAllocSizeHints();
  size->flags = PMinSize | PMaxSize;
  size->min_width = size->max_width = options.width;
  size->min_height = size->max_height = options.height;
  XSetWMNormalHints(display, window, size);
  XFree(size);
  Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
  XSetWMProtocols(display, window, &deleteWindow, 1);

  XMapWindow(display, window);
  // The editor's window is made visible in a visible parent.
  for (XEvent event;;) {
    XWindowEvent(display, window, StructureNotifyMask, &event);
    if (event.type == MapNotify) break;
  }

  if (options.knobMode >= 0) plugin.dispatch(HostRequest::editorSetKnobMode, 0, options.knobMode);
  plugin.dispatch(HostRequest::editorOpen, 0, 0,
                  reinterpret_cast<void*>(static_cast<uintptr_t>(window)));
  plugin.dispatch(HostRequest::editorIdle);

  bool pipeMade = pipe(signalPipe) == 0;
  if (pipeMade) {
    fcntl(signalPipe[0], F_SETFL, O_NONBLOCK);
    fcntl(signalPipe[1], F_SETFL, O_NONBLOCK);
  }
  struct sigaction action {};
  action.sa_handler = onSignal;
  sigemptyset(&action.sa_mask);
  struct sigaction oldInterrupt {}, oldTerminate {};
  sigaction(SIGINT, &action, &oldInterrupt);
  sigaction(SIGTERM, &action, &oldTerminate);

  bool open = true;
  bool windowGone = false;
  int64_t nextIdle = nowMs() + kIdleMilliseconds;
  while (open) {
    while (open && XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
      switch (event.type) {
        case ClientMessage:
          if (static_cast<Atom>(event.xclient.data.l[0]) == deleteWindow) open = false;
          break;
        case ButtonPress:
          // Only turns with the pointer over this window's own area come here: the editor's
          // window takes the presses and turns over itself.
          if (options.forwardWheel &&
              (event.xbutton.button == Button4 || event.xbutton.button == Button5)) {
            plugin.dispatch(HostRequest::customRequest, kWheelRequestIndex, kWheelRequestValue, nullptr,
                            event.xbutton.button == Button4 ? 1.0f : -1.0f);
          }
          break;
        case DestroyNotify:
          if (event.xdestroywindow.window == window) {
            windowGone = true;
            open = false;
          }
          break;
        default: break;
      }
    }
    if (!open) break;
    const int64_t now = nowMs();
    if (now >= nextIdle) {
      plugin.dispatch(HostRequest::editorIdle);
      nextIdle = now + kIdleMilliseconds;
      // The player's status and its end (the input played through) ride on the idle tick.
      if (options.onTick && !options.onTick()) break;
    }
    pollfd waits[2] = {{ConnectionNumber(display), POLLIN, 0}, {signalPipe[0], POLLIN, 0}};
    const int64_t wait = nextIdle - nowMs();
    if (poll(waits, pipeMade ? 2 : 1, wait > 0 ? int(wait) : 0) > 0 && pipeMade &&
        (waits[1].revents & POLLIN) != 0) {
      open = false;
    }
  }

  sigaction(SIGINT, &oldInterrupt, nullptr);
  sigaction(SIGTERM, &oldTerminate, nullptr);
  if (pipeMade) {
    close(signalPipe[0]);
    close(signalPipe[1]);
    signalPipe[0] = signalPipe[1] = -1;
  }
  // The editor goes while its parent window still exists.
  plugin.dispatch(HostRequest::editorClose);
  if (!windowGone) XDestroyWindow(display, window);
  XCloseDisplay(display);
  return true;
}

}  // namespace app
