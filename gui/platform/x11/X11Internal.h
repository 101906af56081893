// What the X11 back-end's sources share: the connection, its windows and the transfer of
// their surfaces to the server.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
// X.h names a constant CursorShape, which is the toolkit's type of cursor shapes.
#undef CursorShape

#include <map>
#include <memory>
#include <string>

#include "gui/platform/headless/Headless.h"
#include "gui/platform/x11/X11.h"

class Frame;

namespace x11::detail {

// An edit box's text, caret and whole-text selection, as the Windows box keeps them.
struct EditState {
  std::string text;
  size_t caret = 0;
  bool allSelected = true;
  int32_t alignment = 1;
  FontRequest font{};
  std::string face;
  void* owner = nullptr;
  bool closing = false;
};


// A window of this module: the frame's window or an edit box.
struct Win {
  Win(int32_t width, int32_t height, Color fill) : surface(width, height, fill) {}
  ~Win();
  Win(const Win&) = delete;
  Win& operator=(const Win&) = delete;

  Window id = 0;
  Window parent = 0;
  Frame* frame = nullptr;       // frame windows: the frame, cleared when it lets go
  std::unique_ptr<EditState> box;  // edit boxes
  headless::Surface surface;
  // Exposed rectangles gathered until the last of a series: their bounding rectangle.
  Rect exposed{0, 0, 0, 0};
  bool destroyed = false;

  // The image the surface is converted into for the server, shared with it or not.
  Visual* visual = nullptr;
  int depth = 0;
  GC gc = nullptr;
  XImage* image = nullptr;
  XShmSegmentInfo shm{};
  bool shared = false;
  bool transferInFlight = false;
};

struct Connection {
  Display* display = nullptr;
  Window root = 0;
  bool shmAvailable = false;
  int shmCompletion = -1;
  Cursor cursors[7] = {};
  std::map<Window, std::unique_ptr<Win>> windows;
};

// The open connection, or null; openConnection opens it when needed (null without a
// server), closeIfUnused closes it once no window is left.
Connection* current();
Connection* openConnection();
void closeIfUnused();
Win* find(Window id);
// X errors on this connection since the counter was last read (ignored otherwise).
int takeErrors();

// Makes the window's image (shared memory when the server allows, plain otherwise).
bool prepareTransfer(Connection* c, Win* win);
void releaseTransfer(Connection* c, Win* win);
// Sends area of the surface to the window (clipped to it; nothing when empty).
void present(Win* win, const Rect& area);
// Sends every window's damage.
void presentAll();

// Handles one event of the connection.
void handleEvent(XEvent& event);
// The edit box's part of event handling; true when the event was the box's.
bool handleBoxEvent(Win* win, XEvent& event);
// Paints an edit box's surface (after asking its parent's frame for colours) and sends it.
void paintBox(Win* win);

Rect unite(const Rect& a, const Rect& b);
bool isEmpty(const Rect& r);

}  // namespace x11::detail
