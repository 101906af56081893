// What the frame-window suite needs of a back-end's window system: host windows to put a
// frame in, paint and press events, the pointer and cursor, and the window's pixels. One
// driver per back-end (tests/unit for headless, tests/win32 for USER/GDI under Wine,
// tests/x11 for real X windows), so
// the rules of the frame's window are one table of tests for both.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "gui/Bitmap.h"
#include "gui/Canvas.h"
#include "gui/Frame.h"
#include "gui/Geometry.h"
#include "resources/resource_ids.h"

// The colours the frame's window procedure gave an edit box when asked.
struct EditBoxAnswer {
  void* brush = nullptr;  // what the procedure answered; null for the default
  Color text{0, 0, 0, 0};
  Color background{0, 0, 0, 0};
  Color brushColor{0, 0, 0, 0};  // of the answered brush, when there is one
};

class FrameWindowDriver {
 public:
  virtual ~FrameWindowDriver() = default;

  // A visible host window at a fixed screen position, standing for the host's editor window.
  virtual WindowHandle makeParent() = 0;
  virtual void destroyParent(WindowHandle parent) = 0;
  // Where the parent's client area starts on the screen.
  virtual Point screenOrigin(WindowHandle parent) = 0;

  virtual bool isWindow(WindowHandle window) = 0;
  virtual WindowHandle parentOf(WindowHandle window) = 0;
  virtual int32_t childCount(WindowHandle parent) = 0;
  // The window's rectangle in its parent's client coordinates.
  virtual Rect boundsInParent(WindowHandle window) = 0;
  virtual std::string className(WindowHandle window) = 0;
  virtual std::string title(WindowHandle window) = 0;
  virtual bool isClassRegistered(const std::string& name) = 0;

  // Paints the client area with a colour directly, leaving the update area alone.
  virtual void fill(WindowHandle window, Color colour) = 0;
  // Empties the update area without painting.
  virtual void validate(WindowHandle window) = 0;
  virtual bool paintPending(WindowHandle window) = 0;
  // Adds area (null: all) to the update area and has the window painted now.
  virtual void paint(WindowHandle window, const Rect* area) = 0;
  // A paint event while the update area is empty.
  virtual void paintNothing(WindowHandle window) = 0;
  virtual void press(WindowHandle window, Point where, MouseState button) = 0;
  virtual void movePointer(Point screen) = 0;
  // The client area's pixels as 0x00BBGGRR words, row by row.
  virtual std::vector<uint32_t> read(WindowHandle window, const Rect& area) = 0;

  // The cursor shown, as a CursorShape of 1 to 6, or 0 for any other cursor.
  virtual int32_t shownCursorShape() = 0;
  virtual void showCursorShape(int32_t shape) = 0;

  // Whether the window system offers drops to the frame's window at all (not on X11).
  virtual bool takesDrops() { return true; }
  // Data dropped on the frame's window from another program while the pointer is at screen
  // (kind 0: count paths; kind 1: items[0] a text block of count bytes). Answers whether
  // a view took it; false also when the window takes no drops.
  virtual bool drop(Frame* frame, Point screen, char** items, int32_t count, int32_t kind) = 0;

  // Asks the frame's window for the colours of an edit box that is its child.
  virtual EditBoxAnswer askEditBoxColours(Frame* frame) = 0;
};

// The driver of this build's back-end.
FrameWindowDriver& frameWindowDriver();

// The editor's background picture as the frame draws it, 198 x 214 pixels row by row.
inline std::vector<uint32_t> backgroundPixels() {
  const Rect all{0, 0, 198, 214};
  OffscreenCanvas canvas(nullptr, 198, 214, colorBlack);
  Bitmap* bitmap = new Bitmap(kBitmapBackground);
  bitmap->draw(&canvas, all, Point{0, 0});
  bitmap->release();
  std::vector<uint32_t> pixels(198 * 214);
  canvas.readPixels(all, pixels.data());
  return pixels;
}
