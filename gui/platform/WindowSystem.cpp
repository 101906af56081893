// The one place where a native build chooses a window system for each call of the seam's
// window half: X11 (gui/platform/x11/) or virtual windows (gui/platform/headless/). Both
// draw with the headless rasteriser, so the choice concerns only windows, events, the
// pointer, cursors and the clock.
//
// A call about a window goes where the window belongs: X window ids are below 2^32 (29
// bits), while virtual windows are objects in memory, above 4 GiB in a 64-bit position-
// independent program (heap, stack and mappings all are). So a host picks real or virtual
// windows by the parent it hands the editor, and a plug-in follows without being told.
// Calls about no window in particular (pointer, cursor, clock) go to X11 once this module
// has made an X11 window, and to the virtual windows' scripted pointer and clock before.
#include "gui/platform/Backend.h"
#include "gui/platform/headless/Headless.h"
#if BRAKKEL_X11
#include "gui/platform/x11/X11.h"
#define BRAKKEL_BY_WINDOW(window, call) \
  (x11::isWindowId(window) ? x11::call : headless::windows::call)
#define BRAKKEL_BY_MODULE(call) (x11::isActive() ? x11::call : headless::windows::call)
#else
#define BRAKKEL_BY_WINDOW(window, call) headless::windows::call
#define BRAKKEL_BY_MODULE(call) headless::windows::call
#endif

namespace backend {

Point windowScreenOrigin(WindowHandle window) {
  return BRAKKEL_BY_WINDOW(window, windowScreenOrigin(window));
}

MouseState mouseState() { return BRAKKEL_BY_MODULE(mouseState()); }

Point cursorScreenPosition() { return BRAKKEL_BY_MODULE(cursorScreenPosition()); }

WindowHandle createFrameWindow(const char* className, WindowHandle parent, int32_t width,
                               int32_t height, Frame* frame) {
  return BRAKKEL_BY_WINDOW(parent, createFrameWindow(className, parent, width, height, frame));
}

void destroyFrameWindow(WindowHandle window) {
  BRAKKEL_BY_WINDOW(window, destroyFrameWindow(window));
}

DeviceContext windowDeviceContext(WindowHandle window) {
  return BRAKKEL_BY_WINDOW(window, windowDeviceContext(window));
}

void releaseWindowDeviceContext(WindowHandle window, DeviceContext dc) {
  BRAKKEL_BY_WINDOW(window, releaseWindowDeviceContext(window, dc));
}

bool dispatchPendingPaint() {
#if BRAKKEL_X11
  if (x11::isActive() && x11::dispatchPendingPaint()) return true;
#endif
  return headless::windows::dispatchPendingPaint();
}

void dispatchWindowEvents() {
#if BRAKKEL_X11
  if (x11::isActive()) x11::dispatchWindowEvents();
#endif
}

EditBox openEditBox(WindowHandle parent, const Rect& box, const char* text, int32_t alignment,
                    const FontRequest& font, void* owner, EditBoxCommit commit) {
  return BRAKKEL_BY_WINDOW(parent,
                           openEditBox(parent, box, text, alignment, font, owner, commit));
}

void editBoxText(WindowHandle box, char* out, int32_t capacity) {
  BRAKKEL_BY_WINDOW(box, editBoxText(box, out, capacity));
}

void destroyEditBox(WindowHandle box) { BRAKKEL_BY_WINDOW(box, destroyEditBox(box)); }

CursorHandle currentCursor() { return BRAKKEL_BY_MODULE(currentCursor()); }

CursorHandle systemCursor(int32_t shape) { return BRAKKEL_BY_MODULE(systemCursor(shape)); }

void showCursor(CursorHandle cursor) { BRAKKEL_BY_MODULE(showCursor(cursor)); }

bool registerDropTarget(WindowHandle window, Frame* frame) {
  return BRAKKEL_BY_WINDOW(window, registerDropTarget(window, frame));
}

void revokeDropTarget(WindowHandle window) {
  BRAKKEL_BY_WINDOW(window, revokeDropTarget(window));
}

uint32_t tickCount() { return BRAKKEL_BY_MODULE(tickCount()); }

void sleepMs(uint32_t milliseconds) { BRAKKEL_BY_MODULE(sleepMs(milliseconds)); }

}  // namespace backend
