// The headless back-end: the toolkit drawn in software into 32-bit pixel surfaces, for the
// native build (fast tests, sanitizers, batch rendering, editor snapshots).
//
// Implements (gui/platform/Backend.h):
// - canvases on a Surface: Bresenham lines, solid and dotted (3 on, 3 off from each line's
//   start, gaps in the background colour while the background mode is opaque, as GDI's
//   cosmetic dotted pen), outline, fill, block copies;
// - text through FreeType: Liberation Sans in place of "Arial" (regular, bold, italic, bold
//   italic files), a symbol face for font 7 (Standard Symbols PS, else DejaVu Sans) with the
//   symbol encoding mapped to Unicode, sizes as character heights in pixels, cell height
//   from the face's Windows ascent and descent, grey-scale antialiasing blended in the text
//   colour, underline from the face's metrics; no kerning, as DrawText;
// - a scripted pointer (screen position, buttons, modifiers) for mouseState and
//   mouseLocation, and virtual windows that carry a screen origin;
// - bitmaps decoded from the .bmp files compiled into the binary, exact-colour masks,
//   constant-alpha blending with GDI's rounding; blocks clipped to the image and surface
//   (pixels outside either are left as they were);
// - PNG output of any surface (gui/PngFile.h);
// - virtual windows: the frame's child window of a virtual parent, with its own pixels, a
//   pending update area, paint, press and destroy events that tests and the host send, a
//   registry of window classes, and one pending paint dispatched by the idle pump;
// - cursors (the shape shown is recorded), OLE initialisation counted per thread, the edit
//   box's colours and brushes, and a virtual clock: time moves only when a test moves it or
//   something sleeps, so idle-pump and double-click timing is exact and instant.
// - the edit box model: a child window of class "EDIT" with its text, selection and font,
//   a keyboard focus that moves, typing, Return and focus loss that tests inject, and a
//   paint that asks the frame for its colours as the window system does;
// - drop targets: a window registered for drops takes data that tests and the host send
//   with sendDrop, as OLE hands a drop to the registered target.
#pragma once

#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

#include "gui/Canvas.h"
#include "gui/Geometry.h"
#include "gui/platform/Backend.h"

namespace headless {

// A 32-bit pixel surface, which is also its own device context: it carries the state a
// device context keeps between canvases (current position, background mode and colour,
// text colour).
class Surface {
 public:
  // width by height pixels of fill; sizes below 0 count as 0.
  Surface(int32_t width, int32_t height, Color fill = colorBlack);

  int32_t width() const { return width_; }
  int32_t height() const { return height_; }
  // Colour word with alpha 0; 0 outside the surface.
  uint32_t pixel(int32_t x, int32_t y) const;
  Color colorAt(int32_t x, int32_t y) const { return Color::fromWord(pixel(x, y)); }
  void setPixel(int32_t x, int32_t y, uint32_t rgb);
  void fill(Color color);
  uint32_t* data() { return pixels_.data(); }
  const uint32_t* data() const { return pixels_.data(); }
  bool writePng(const char* path) const;

  DeviceContext deviceContext() { return this; }

  // Device-context state, as GDI keeps it.
  Point position{0, 0};
  bool opaqueBackground = true;
  uint32_t backgroundColor = 0xffffff;
  uint32_t textColor = 0;

  // What reached this surface, for tests that count drawing work: block copies from another
  // surface (the last one's destination block, device coordinates) and every other drawing
  // call (lines, fills, text, bitmaps), whether or not it changed a pixel.
  int32_t blockCopiesIn = 0;
  Rect lastBlockCopy{0, 0, 0, 0};
  int32_t otherDrawingsIn = 0;

  // The rectangle holding everything the drawing calls above (and fill) may have changed
  // since the last takeDamage, clipped to the surface; empty when nothing was drawn. A
  // window system that shows the surface sends this much.
  void damage(const Rect& area);
  Rect takeDamage();

 private:
  int32_t width_;
  int32_t height_;
  std::vector<uint32_t> pixels_;
  Rect damaged_{0, 0, 0, 0};
};

struct VirtualWindow;

// What the window system tells a window's procedure.
//
// The pointer a press reads belongs to the back-end of the module that handles the press.
// A host outside the plug-in's module cannot script that pointer, so it sends `press` and
// `pointerMove`, which the frame's procedure turns into the module's own pointer state:
// - press: the button (with modifier bits) goes down at `where`, the frame gets buttonDown
//   there, and for `steps` reads of the button state the pointer moves evenly to `to` with
//   the button held; from the next read on it is up. A drag loop thus ends by itself.
// - pointerMove: the pointer is over `where`, no button down (a wheel turn's target).
struct WindowEvent {
  enum Kind { paint, buttonDown, destroy, colorEdit, drop, press, pointerMove, wheel };
  Kind kind;
  Point where;        // buttonDown, press, pointerMove: client coordinates
  MouseState button;  // buttonDown: kMouseLeft, kMouseMiddle or kMouseRight; press: also modifiers
  // colorEdit: an edit box child asks for its colours; editDc is its device context, and the
  // procedure puts the brush to paint with (or null for the default) into *brush.
  DeviceContext editDc = nullptr;
  void** brush = nullptr;
  // drop: what was dropped (as the frame's acceptDrop takes it) and where to say whether
  // a view took it.
  char** items = nullptr;
  int32_t count = 0;
  int32_t dropKind = 0;
  bool* taken = nullptr;
  Point to{0, 0};     // press: where the drag ends
  int32_t steps = 0;  // press: reads of the button state while it is held
  float distance = 0;  // wheel: notches, positive away from the user
};
using WindowProcedure = void (*)(VirtualWindow* window, const WindowEvent& event);

// A window. Canvases need only its top-left corner on the screen, which is all a window
// made by a test to stand for the host's window has to set. Windows the back-end makes (the
// frame's) are children of such a window and carry the rest.
struct VirtualWindow {
  VirtualWindow() = default;
  // A window that goes away destroys its children first, as the window system does.
  ~VirtualWindow();
  VirtualWindow(const VirtualWindow&) = delete;
  VirtualWindow& operator=(const VirtualWindow&) = delete;

  Point screenOrigin{0, 0};
  VirtualWindow* parent = nullptr;
  std::vector<VirtualWindow*> children;
  // Position and size in the parent's client area.
  Rect bounds{0, 0, 0, 0};
  std::string className;
  std::string title;
  void* userData = nullptr;
  WindowProcedure procedure = nullptr;
  // The client area's pixels; null for a window that only stands for a parent.
  std::unique_ptr<Surface> surface;
  // What waits to be painted, client coordinates, right and bottom exclusive; empty when
  // nothing does. Several invalidations add up to the rectangle holding them all.
  Rect updateArea{0, 0, 0, 0};
  bool destroyed = false;
  // A drop target is registered: drops sent to the window reach its procedure.
  bool acceptsDrops = false;
};

inline WindowHandle windowHandle(VirtualWindow* window) { return window; }
inline VirtualWindow* virtualWindow(WindowHandle window) {
  return static_cast<VirtualWindow*>(window);
}

// The window system's side, for tests and the native host. User-interface thread.
// Adds area (the whole client area for null) to the update area.
void invalidate(VirtualWindow* window, const Rect* area = nullptr);
// A paint event now, whatever the update area holds (it may be empty). The procedure gets
// the update area and validates it; what it draws reaches only that area.
void sendPaint(VirtualWindow* window);
// A paint event only when something waits to be painted; true if one was sent.
bool updateWindow(VirtualWindow* window);
// A press of button (kMouseLeft, kMouseMiddle or kMouseRight) at where, client
// coordinates; the pointer's scripted state is left as it is, so a test chooses whether the
// button is still down when the press is handled.
void sendButtonDown(VirtualWindow* window, Point where, MouseState button);
// A wheel turn over the window, as the window system sends it to the window itself.
void sendWheel(VirtualWindow* window, float distance);
// A press scripted through the window (see WindowEvent::press), and a pointer move.
void sendPress(VirtualWindow* window, Point where, MouseState button, Point to, int32_t steps);
void sendPointerMove(VirtualWindow* window, Point where);
// The destroy event to the window, then to its children, which are detached from it. A
// destroyed window gets no more events; its memory stays with whoever made it.
void destroyWindow(VirtualWindow* window);
bool isClassRegistered(const std::string& name);
// Data dropped on the window from another program, the pointer being where it is now:
// kind 0, count file paths; kind 1, items[0] a text block of count bytes. False when the
// window has no drop target; taken then says whether a view took the data.
bool sendDrop(VirtualWindow* window, char** items, int32_t count, int32_t kind,
              bool* taken = nullptr);

// The cursor shown: 0 the arrow (what a window shows to begin with), 1 to 6 the frame's
// cursor shapes, -1 none.
int32_t shownCursorShape();
void showCursorShape(int32_t shape);

// Initialisations of the calling thread's COM (OLE's and a host's own) not yet undone;
// below 0 after an undo that nothing initialised.
int32_t oleInitializations();
// A host that puts the calling thread into multithreaded COM (counted above), where OLE's
// initialisation is refused, and takes it out again.
void enterMultithreadedCom();
void leaveMultithreadedCom();
bool inMultithreadedCom();

// The colour of a brush made for an edit box.
Color brushColor(void* brush);

// The edit box model. An open box is a child window of class "EDIT" whose title is its
// text; it has its own pixels, repainted (after asking its parent for colours) when it opens
// and when its text changes. User-interface thread.
struct EditBoxState {
  int32_t alignment;  // 0 left, 1 centred, 2 right
  FontRequest font;
  std::string face;
  bool allSelected;
  // Colour requests the box has made of its parent.
  int32_t colorRequests;
};
// The open edit box among window's children, or null.
VirtualWindow* findEditBox(VirtualWindow* window);
// Null for a window that is not an open edit box.
const EditBoxState* editBoxState(VirtualWindow* box);
// The window with the keyboard focus (only edit boxes take it here), or null.
VirtualWindow* focusWindow();
// Typing: replaces the selection (everything, as the box opens) or adds at the end.
void typeInto(VirtualWindow* box, const std::string& text);
// Return in the box: commits, and the box stays until its owner closes it.
void pressReturn(VirtualWindow* box);
// The focus goes elsewhere (to no window): the box that had it commits.
void takeFocusAway();
// A font object for an edit box (as openEditBox answers it), freed with destroyFont.
void* createEditBoxFont(const FontRequest& font);
// Edit boxes and fonts made by the back-end and not yet destroyed.
int32_t liveEditBoxes();
int32_t liveFonts();
// Brushes made for edit boxes and not yet deleted.
int32_t liveBrushes();
// What doubleClickTime answers; 500 until set.
void setDoubleClickTime(uint32_t milliseconds);

// The virtual clock behind the back-end's tick count and sleep. Any thread.
uint32_t clock();
void setClock(uint32_t milliseconds);
void advanceClock(uint32_t milliseconds);
// Everything slept so far, in milliseconds; sleeping moves the clock by as much.
uint64_t sleptMilliseconds();

// The scripted pointer that mouseState and mouseLocation read. Any thread.
void setPointer(Point screenPosition, MouseState state);
void setPointerPosition(Point screenPosition);
void setPointerState(MouseState state);
Point pointerPosition();
MouseState pointerState();
// A scripted drag: `button` held from `from` for `steps` reads of the state, moving evenly
// to `to`, then up (screen coordinates).
void scriptDrag(Point from, Point to, MouseState button, int32_t steps);

// The font file a request renders with ("" when none was found).
std::string fontFileFor(const FontRequest& font);

// The bitmaps of this module, by resource number; added by the code that
// brakkel_attach_resources generates, before main.
struct EmbeddedResource {
  int32_t id;
  const unsigned char* data;
  int32_t size;
};
void registerResources(const EmbeddedResource* resources, int32_t count);
// The registered file of that number (low 16 bits), or null.
const EmbeddedResource* findResource(int32_t resourceId);

}  // namespace headless

// The seam's window-system functions for virtual windows (gui/platform/WindowSystem.cpp
// hands them the calls that concern virtual windows).
namespace headless::windows {
#include "gui/platform/WindowSystemFunctions.inc"
}  // namespace headless::windows
