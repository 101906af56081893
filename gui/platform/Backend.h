// The platform seam under Canvas, OffscreenCanvas, Bitmap, Frame and the editor's idle pump:
// the handful of functions each back-end implements (gui/platform/win32/ with GDI and USER,
// gui/platform/headless/ in software). The toolkit logic above it (offsets, font rules,
// alignment, indent, reference counts, the lazily built mask, missing images, the frame's
// routing and drawing rules, the idle pump's throttling) is written once, in gui/ and editor/.
//
// Coordinates here are device coordinates: the canvas has already added its offset. Rects
// handed to fillRect, drawText and the block operations have exclusive right and bottom.
// Every function accepts a null device context and then does nothing.
#pragma once

#include <stdint.h>

#include "gui/Canvas.h"
#include "gui/Geometry.h"

namespace backend {

// ---- canvas ---------------------------------------------------------------------------

// The drawing objects of one canvas: pen, brush and font it made, and what it found.
CanvasObjects* createCanvasObjects();
// Records the objects selected in the device context (to put back later) and sets its
// background mode to transparent.
void adoptDeviceContext(DeviceContext dc, CanvasObjects* objects);
// Puts back the recorded objects, if any, deletes the ones made, frees objects.
void destroyCanvasObjects(DeviceContext dc, CanvasObjects* objects);

// Top-left corner of the window on the screen; (0, 0) for a null window.
Point windowScreenOrigin(WindowHandle window);

// Makes and selects a pen; the old pen of this canvas is deleted after the new one is in.
void setPen(DeviceContext dc, CanvasObjects* objects, LineStyle style, int32_t width, Color color);
// Sets the background colour (behind opaque text and in the gaps of dotted lines while the
// background mode is opaque), then makes and selects a solid brush. False, with the
// previous brush still selected, when the brush cannot be made.
bool setFill(DeviceContext dc, CanvasObjects* objects, Color color);
void setTextColor(DeviceContext dc, CanvasObjects* objects, Color color);
void setFont(DeviceContext dc, CanvasObjects* objects, const FontRequest& font);

void moveTo(DeviceContext dc, CanvasObjects* objects, Point p);
// Current pen, end point excluded; the end becomes the current position.
void lineTo(DeviceContext dc, CanvasObjects* objects, Point p);
// The window-system rectangle [l, r) x [t, b) with the current brush, the null pen
// selected around it.
void fillRect(DeviceContext dc, CanvasObjects* objects, const Rect& r);
// One line, vertically centred in box and clipped to it; alignment 0 left (no indent here),
// 1 centred, 2 right; no prefix processing. opaque fills the text cell with the background
// colour. Leaves the background mode transparent.
void drawText(DeviceContext dc, CanvasObjects* objects, const char* text, const Rect& box,
              bool opaque, int32_t alignment);

MouseState mouseState();
Point cursorScreenPosition();

// Copies colours (red lowest, alpha 0) of area into out; outside the surface reads 0.
bool readPixels(DeviceContext dc, const Rect& area, uint32_t* out);

// ---- off-screen canvas ----------------------------------------------------------------

// A memory device context holding a bitmap of width by height in the display's format.
// Null when it cannot be made; *dc is its device context.
OffscreenStore* createOffscreen(int32_t width, int32_t height, DeviceContext* dc);
// Deselects the bitmap, deletes the device context, and the bitmap when owned.
void destroyOffscreen(OffscreenStore* store, bool ownsBitmap);
// Plain block copy of w by h pixels.
void copyBlock(DeviceContext destination, Point to, DeviceContext source, Point from, int32_t w,
               int32_t h);

// ---- bitmaps --------------------------------------------------------------------------

struct Image;
struct Mask;

// The bitmap resource numbered resourceId (low 16 bits) of this module, or null.
Image* loadImage(int32_t resourceId, int32_t* width, int32_t* height);
void destroyImage(Image* image);
// 1 where the image has exactly the red, green and blue of transparent.
Mask* createMask(DeviceContext dc, Image* image, Color transparent);
void destroyMask(Mask* mask);

// Blocks of w by h from the image at from to the device context at to, unscaled.
void drawImage(DeviceContext dc, Image* image, Point to, int32_t w, int32_t h, Point from);
// Destination pixels whose mask bit is 1 keep what they had; the destination is written once.
void drawImageTransparent(DeviceContext dc, Image* image, Mask* mask, Point to, int32_t w,
                          int32_t h, Point from);
// Each channel: (source * alpha + destination * (255 - alpha)) / 255, rounded.
void drawImageBlended(DeviceContext dc, Image* image, Point to, int32_t w, int32_t h, Point from,
                      uint8_t alpha);

// ---- frame window ---------------------------------------------------------------------
//
// A native build has two window systems (gui/platform/WindowSystem.cpp chooses for each
// call): virtual windows (gui/platform/headless/) and X11 (gui/platform/x11/). A parent
// handle below 2^32 is an X window id, anything else a virtual window.
//
// The frame's child window. Its procedure hands the window system's events to the Frame
// found in the window's user data: a paint with a non-empty update area to windowPainted,
// presses of the left, right and middle buttons to windowPressed with the button the event
// names (not the state polled then: a tap may be released already), wheel turns over the
// window to windowWheel in notches (and not on to the parent window), destruction to
// windowDestroyed, and, on Windows, the edit box's colour request to colorEditBox. Any other
// event, or one arriving while no frame is attached, gets the window system's default.
// User-interface thread only.

// Registers the frame windows' class under name. Nothing is reported.
void registerFrameClass(const char* name);
void unregisterFrameClass(const char* name);
// A visible child window of parent at (0, 0), width by height, of the registered class
// className, named "Window", with frame as its user data. Null when it cannot be made.
WindowHandle createFrameWindow(const char* className, WindowHandle parent, int32_t width,
                               int32_t height, Frame* frame);
// Clears the user data first, so that nothing sent while the window goes reaches the frame,
// then destroys the window. A window the window system already destroyed (with its
// parent) is only forgotten.
void destroyFrameWindow(WindowHandle window);

// The window's device context for drawing outside paint events (idle updates, drag loops),
// null for a null or destroyed window; give it back with releaseWindowDeviceContext.
DeviceContext windowDeviceContext(WindowHandle window);
void releaseWindowDeviceContext(WindowHandle window, DeviceContext dc);

// Removes one pending paint event of the calling thread's windows, if there is one, and
// hands it to its window's procedure. No other kind of event is touched.
bool dispatchPendingPaint();
// Hands every pending event of this module's windows to their procedures, where no host's
// event loop reaches them: on X11 each module talks to the server over a connection of its
// own, so the editor's idle work dispatches its events. Inside a press (a drag loop) only
// paints are dispatched, as with dispatchPendingPaint. Nothing on Windows, where the host's
// message loop dispatches, nor for virtual windows, whose events are sent directly. Cheap
// when nothing is pending: nothing reaches the server then.
void dispatchWindowEvents();

// An open edit box's colours: text and background colour in its device context, and a new
// solid brush of fill, which replaces (and deletes) the one in *brush and is answered.
void* colorEditBox(DeviceContext editDc, Color text, Color fill, void** brush);
// Deletes a brush colorEditBox made; null does nothing.
void destroyBrush(void* brush);

// ---- edit box ---------------------------------------------------------------------------
//
// The text entry's one-line edit box: a child of the frame window over the entry. Return
// and any loss of the keyboard focus call the module's one commit function with the box's
// owner, before the box's own handling of that event; destroying the box while it has the
// focus is such a loss. No key cancels. User-interface thread only.

// Called with the owner given at openEditBox; one for the whole module.
using EditBoxCommit = void (*)(void* owner);

struct EditBox {
  WindowHandle window;
  // The box's font, owned by the caller (destroyFont); null when none was made.
  void* font;
};

// A visible edit box in parent over box (client coordinates; right and bottom inclusive, as
// a view's size), scrolling sideways, holding text with all of it selected, aligned left for
// alignment 0, right for 2, centred otherwise, in font.face at font.height pixels (weight
// 400, no other style, whatever the request says), with no margins and the keyboard focus.
// Both handles null when the box cannot be made (no font is left behind then).
EditBox openEditBox(WindowHandle parent, const Rect& box, const char* text, int32_t alignment,
                    const FontRequest& font, void* owner, EditBoxCommit commit);
// The box's text, at most capacity - 1 bytes and a terminator.
void editBoxText(WindowHandle box, char* out, int32_t capacity);
// Destroys the box; a box that has the focus loses it first (and so commits).
void destroyEditBox(WindowHandle box);
void destroyFont(void* font);
// The system's double-click time in milliseconds.
uint32_t doubleClickTime();

// ---- cursors ------------------------------------------------------------------------------

using CursorHandle = void*;
// The cursor shown now.
CursorHandle currentCursor();
// The system cursor of a Frame cursor shape from 1 to 6, null for any other.
CursorHandle systemCursor(int32_t shape);
void showCursor(CursorHandle cursor);

// ---- OLE ----------------------------------------------------------------------------------

// Initialises the calling thread for OLE (drag and drop). True when that took (OLE started,
// or counted up where it runs already): undo it with one uninitializeOle on the same
// thread. False where it was refused, as on a thread the host put into multithreaded COM;
// nothing may be undone then. Use OleUse (gui/OleUse.h) rather than these two.
bool initializeOle();
void uninitializeOle();

// ---- dropped data -------------------------------------------------------------------------

// Makes the window take files and text dragged onto it from other programs: each drop is
// handed to the frame's windowDropped while the registration lasts. False, with nothing
// registered, when the window system refuses.
bool registerDropTarget(WindowHandle window, Frame* frame);
void revokeDropTarget(WindowHandle window);

// ---- time ---------------------------------------------------------------------------------

// Milliseconds since an arbitrary start, wrapping around after 2^32.
uint32_t tickCount();
void sleepMs(uint32_t milliseconds);

}  // namespace backend
