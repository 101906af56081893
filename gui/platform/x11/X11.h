// The X11 back-end: real windows of an X server for the native build. Every pixel is drawn
// by the headless rasteriser (gui/platform/headless/) into a surface per window, which is
// then sent to the server, so the windows show exactly the headless pictures.
//
// Implements (gui/platform/Backend.h, through gui/platform/WindowSystem.cpp, which hands
// it the calls concerning X window ids):
// - the frame's window: an X child window of the parent id it is given (a window of any
//   client), at (0, 0), named "Window", with the frame class as its WM_CLASS, mapped at
//   once; its surface is the device context of every paint, press and drawing outside
//   paint;
// - events: Expose (the exposed rectangles, gathered, painted once the last of a series
//   arrives and clipped to their bounding rectangle as a paint message is); ButtonPress of
//   buttons 1, 2 and 3 as presses of the left, middle and right button (windowPressed with
//   that button); buttons 4 and 5 as wheel turns of one notch up and down (windowWheel:
//   hosts of X11 panels forward no wheel, and the press is the frame window's, so the
//   parent never sees it); DestroyNotify as the window's destruction (a window going with
//   its parent);
// - sending pixels: what drawing changed (the surface's damage) goes to the server when a
//   window's device context is given back, after every event, whenever the pointer is read
//   (a drag loop reads it between drawings) and before sleeping; through MIT-SHM shared
//   memory where the server offers it on this connection, XPutImage otherwise;
// - pointer polling: XQueryPointer for buttons 1 to 3, Shift, Control and Mod1 (Alt). The
//   first read while a press or wheel event is handled answers that event's own state (the
//   keys held at the press, and the pressed button): a quick Control-click whose key and
//   button are up before the press is handled still resets; the frame also counts the
//   delivered button as held where the press begins (a tap);
// - the idle pump: one gathered paint at a time (dispatchPendingPaint); every pending event
//   at the editor's idle (dispatchWindowEvents), only paints while a press is handled;
// - cursors: the X font cursors watch, sb_h_double_arrow, sb_v_double_arrow, fleur,
//   bottom_left_corner and bottom_right_corner, defined on every frame window; the cursor
//   "shown" is the one last defined (0: none of ours, the parent's);
// - the clock: CLOCK_MONOTONIC in milliseconds (continuing from the virtual clock's value
//   when this module made its first X window), nanosleep;
// - the text entry's edit box: an X child window of the frame window with its own surface,
//   drawn as the headless box (the parent's colours, then the text), with the keyboard
//   focus (XSetInputFocus); keys through XLookupString (Latin-1 bytes, as the entry's text
//   is single-byte; control characters are not typed), Backspace, Delete, Left, Right,
//   Home and End; the whole text selected on opening and replaced by the first key; Return
//   and the loss of the focus (also by destroying the box while it has it) commit; no key
//   cancels.
//
// Not offered: drops (registerDropTarget answers false: X11 has no drop protocol of its own,
// and no view of the product takes drops on Linux) and OLE.
//
// One connection per module, opened with its first window and closed with its last. While
// it is open, X errors on it are ignored (a window its host destroyed first); errors of
// other connections go to the handler that was installed before. User-interface thread.
#pragma once

#include <stdint.h>

#include "gui/Canvas.h"
#include "gui/Geometry.h"
#include "gui/platform/Backend.h"

typedef struct _XDisplay Display;

namespace headless {
class Surface;
}

namespace x11 {

// X window ids have 29 bits; the handle of window id w is (void*) w.
inline bool isWindowId(WindowHandle window) {
  const uintptr_t value = reinterpret_cast<uintptr_t>(window);
  return value != 0 && value <= 0xffffffffu;
}
inline WindowHandle windowHandle(unsigned long id) { return reinterpret_cast<WindowHandle>(id); }
inline unsigned long windowId(WindowHandle window) {
  return static_cast<unsigned long>(reinterpret_cast<uintptr_t>(window));
}

// Whether this module has made an X window: from then on pointer, cursors and clock are
// X's and the real clock's.
bool isActive();

#include "gui/platform/WindowSystemFunctions.inc"

// For hosts, tests and benchmarks.
// This module's connection; null while it has no window.
Display* connection();
// Waits until the server has handled everything sent, then dispatches every event.
void synchronize();
// Pixel transfers to the server so far (each one rectangle), and whether they use shared
// memory.
int64_t transfers();
bool sharesMemory();
// The surface behind a window of this module (frame window or edit box), or null.
headless::Surface* surfaceOf(WindowHandle window);
// The edit box that has the keyboard focus, or null.
WindowHandle focusedEditBox();
// Button presses (wheel included) and key presses handled so far.
int64_t buttonPressesHandled();
int64_t keyPressesHandled();
// Handles one pending button press of this module's windows, leaving every other event
// queued; false when none is there.
bool dispatchPendingPress();
// Whether a paint of the window waits (gathered, or an Expose in the queue after a sync).
bool paintPending(WindowHandle window);
// Forgets whatever waits to be painted in the window, after a sync.
void discardPaints(WindowHandle window);

}  // namespace x11
