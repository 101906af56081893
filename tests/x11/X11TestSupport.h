// What the in-process tests of the X11 back-end share: the private display, a host window
// of the test's own connection standing for the host's editor window, xdotool scripts played
// while the back-end's events are dispatched (a drag loop runs inside the press), and the
// pixels of a window read back from the server.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>
// X.h names a constant CursorShape, which is the toolkit's type of cursor shapes.
#undef CursorShape
#include <gtest/gtest.h>
#include <spawn.h>
#include <stdint.h>
#include <sys/wait.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "gui/platform/Backend.h"
#include "gui/platform/x11/X11.h"
#include "tests/x11/TestDisplay.h"

extern char** environ;

namespace x11test {

class HostWindow {
 public:
  // A mapped window at origin of width by height, above everything.
  HostWindow(Point origin, int32_t width, int32_t height) {
    if (!useTestDisplay()) return;
    display_ = XOpenDisplay(nullptr);
    if (display_ == nullptr) return;
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.background_pixel = 0x404040;
    attributes.event_mask = StructureNotifyMask;
    window_ = XCreateWindow(display_, DefaultRootWindow(display_), origin.x, origin.y,
                            unsigned(width), unsigned(height), 0, CopyFromParent, InputOutput,
                            CopyFromParent, CWOverrideRedirect | CWBackPixel | CWEventMask,
                            &attributes);
    XMapRaised(display_, window_);
    for (XEvent event;;) {
      XWindowEvent(display_, window_, StructureNotifyMask, &event);
      if (event.type == MapNotify) break;
    }
    XSync(display_, False);
  }
  ~HostWindow() {
    if (display_ != nullptr) XCloseDisplay(display_);
  }
  HostWindow(const HostWindow&) = delete;
  HostWindow& operator=(const HostWindow&) = delete;

  Display* display() const { return display_; }
  WindowHandle handle() const { return x11::windowHandle(window_); }
  Window id() const { return window_; }

 private:
  Display* display_ = nullptr;
  Window window_ = 0;
};

// Dispatches the back-end's events for a while: until done answers true or 5 s passed.
template <typename Done>
bool dispatchUntil(Done done) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (std::chrono::steady_clock::now() < end) {
    x11::synchronize();
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return done();
}

// Runs the shell commands (xdotool lines) in a process of their own and dispatches the
// back-end's events until it has ended; false when it failed or took more than 20 s.
inline bool play(const std::string& commands) {
  const std::string script = "set -e\n" + commands;
  const char* argv[] = {"/bin/sh", "-c", script.c_str(), nullptr};
  pid_t pid = 0;
  if (posix_spawn(&pid, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) {
    return false;
  }
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  int status = 0;
  bool ended = false;
  while (!ended && std::chrono::steady_clock::now() < end) {
    backend::dispatchWindowEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ended = waitpid(pid, &status, WNOHANG) == pid;
  }
  if (!ended) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return false;
  }
  // What the script's last actions caused.
  for (int i = 0; i < 5; ++i) {
    x11::synchronize();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// xdotool's words for a pointer move to a screen point, then a pause for the loop to see it.
inline std::string moveTo(Point screen) {
  return "xdotool mousemove " + std::to_string(screen.x) + " " + std::to_string(screen.y) +
         "\nsleep 0.1\n";
}
inline std::string act(const std::string& what) { return "xdotool " + what + "\nsleep 0.1\n"; }

// The window's pixels (with whatever its children show over it) as colour words, red lowest.
inline std::vector<uint32_t> readBack(Display* display, WindowHandle window, int32_t width,
                                      int32_t height) {
  if (Display* own = x11::connection()) XSync(own, False);
  std::vector<uint32_t> pixels;
  XImage* image = XGetImage(display, x11::windowId(window), 0, 0, unsigned(width),
                            unsigned(height), AllPlanes, ZPixmap);
  if (image == nullptr) return pixels;
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      const unsigned long p = XGetPixel(image, x, y);
      pixels.push_back(uint32_t(((p >> 16) & 0xff) | (p & 0xff00) | ((p & 0xff) << 16)));
    }
  }
  XDestroyImage(image);
  return pixels;
}

}  // namespace x11test
