// The drawing context every view draws into, and the off-screen one controls compose in.
//
// A Canvas wraps one device context of the back-end (on Windows a GDI one: a window's, a paint
// message's or a memory one; headless a pixel Surface), adds `offset` to every coordinate,
// keeps the line, fill and text colours, the line style and the font, and owns the pen,
// brush and font objects it makes for them: a change always makes the new object, selects
// it, and only then deletes the old one, and the destructor puts back what it found.
// It also answers which buttons and modifier keys are down and where the pointer is.
//
// Canvases are short-lived (one per paint, press, wheel turn or idle update) and used on
// the user-interface thread only. Geometry, the same on every back-end:
// - lineTo paints from the current position up to, not including, the end point;
// - frameRect paints columns left..right and rows top..bottom, corners included;
// - fillRect paints columns left+1..right-1 and rows top+1..bottom-1;
// - drawTextLine centres one line vertically in the box and clips it to the box; left
//   alignment starts one pixel inside the box's left edge.
#pragma once

#include <stdint.h>

#include "gui/Geometry.h"

class Frame;

// Opaque handles of the back-end. Windows: GDI device context and window handles. Headless:
// headless::Surface* and headless::VirtualWindow* (gui/platform/headless/Headless.h).
using DeviceContext = void*;
using WindowHandle = void*;

// 0 solid, 1 dotted; any other value draws solid.
using LineStyle = int32_t;
enum : LineStyle { kLineSolid = 0, kLineDotted = 1 };

// Bit set of buttons and keys down at the moment of the call. Middle comes before right.
using MouseState = int32_t;
enum : MouseState {
  kMouseLeft = 1,
  kMouseMiddle = 2,
  kMouseRight = 4,
  kMouseShift = 8,
  kMouseControl = 16,
  kMouseAlt = 32,
};

// Bit set for setFont.
using FontStyle = int32_t;
enum : FontStyle { kFontBold = 1, kFontItalic = 2, kFontUnderline = 4 };

// drawTextLine alignment: 1 centred, 2 right, anything else left with a one-pixel indent.
enum : int32_t { kAlignLeft = 0, kAlignCenter = 1, kAlignRight = 2 };

// The font table: eight entries of face and character height in pixels.
inline constexpr int32_t kFontCount = 8;
extern const char* const kFontFaces[kFontCount];
extern const int32_t kFontSizes[kFontCount];

// A font as handed to the back-end, after the selection rules of setFont.
struct FontRequest {
  int32_t fontId;  // 0..7
  int32_t height;  // character height in pixels (the em size)
  int32_t weight;  // 400 or 700
  bool italic;
  bool underline;
  bool decorative;   // font 7: the symbol face, decorative family; else Swiss, variable pitch
  const char* face;  // "Arial" or "Symbol"
};

// The rules of setFont: an id outside 0..7 is 0; size 0 is the table's; style bit 1 bold,
// 2 italic, 4 underline; font 0 is always bold; font 7 is decorative.
FontRequest describeFont(int32_t fontId, int32_t size, int32_t style);

namespace backend {
struct CanvasObjects;
struct OffscreenStore;
}  // namespace backend

class Canvas {
 public:
  // deviceContext and window may be null. With a device context the canvas records the
  // objects selected in it, makes its background mode transparent and applies its line
  // colour, line style, fill colour and text colour; no font is selected until setFont.
  // With a window, windowOrigin is the window's top-left corner on the screen.
  Canvas(Frame* frame, DeviceContext deviceContext, WindowHandle window);
  // Puts back the objects found at construction and deletes the ones it made. The device
  // context itself belongs to whoever obtained it.
  virtual ~Canvas();
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  void moveTo(const Point& p);
  void lineTo(const Point& p);
  void frameRect(const Rect& r);
  // Fills the inside of frameRect's outline with the fill colour.
  void fillRect(const Rect& r);

  void setTextColor(Color color);
  void setLineColor(Color color);
  void setLineStyle(LineStyle style);
  // Also the background of opaque text. If the back-end cannot make the brush, the previous
  // one stays in use (the field still takes the new colour).
  void setFillColor(Color color);
  void setFont(int32_t fontId, int32_t size = 0, FontStyle style = 0);
  // One line of text in the box: alignment 1 centred, 2 right, anything else left one
  // pixel inside the box. opaque fills the text's cell with the fill colour. "&" is drawn
  // as itself. A null text draws nothing.
  void drawTextLine(const char* text, const Rect& box, bool opaque, int32_t alignment);

  // Buttons and modifier keys down right now (physical state, not the message's).
  MouseState mouseState() const;
  // For a canvas made for a button press: the button the window delivered (kMouseLeft,
  // kMouseMiddle or kMouseRight). A tap whose release came before the press was handled
  // (touchpad, tablet, remote desktop, a busy host) finds that button up in mouseState.
  void setPressedButton(MouseState button) { pressedButton = button; }
  // What a press handler reads where the press begins, and a drag loop in its first pass:
  // mouseState with the delivered button held. Everything later polls mouseState, so a drag
  // whose button is already up ends after its first pass.
  MouseState pressState() const { return mouseState() | pressedButton; }
  // The pointer relative to windowOrigin: frame coordinates for a canvas on the frame's
  // window, even while the pointer is outside it.
  void mouseLocation(Point& out) const;

  // Reads the colours (red lowest, alpha byte 0) of the area, moved by offset, row by row
  // into out (area.width() * area.height() words). Pixels outside the drawing surface read
  // as 0. False when there is nothing to read from.
  bool readPixels(const Rect& area, uint32_t* out) const;

  Color getTextColor() const { return textColor; }
  Color getLineColor() const { return lineColor; }
  Color getFillColor() const { return fillColor; }
  LineStyle getLineStyle() const { return lineStyle; }
  int32_t getLineWidth() const { return lineWidth; }
  int32_t getFontId() const { return fontId; }
  int32_t getFontSize() const { return fontSize; }
  Point getWindowOrigin() const { return windowOrigin; }
  DeviceContext getDeviceContext() const { return deviceContext; }
  Frame* getFrame() const { return frame; }

  // Added to every coordinate of every drawing operation.
  Point offset;

 protected:
  // Takes a device context for a canvas made without one (the off-screen canvas).
  void attachDeviceContext(DeviceContext context);

  Point windowOrigin;
  DeviceContext deviceContext;
  WindowHandle window;
  Frame* frame;
  int32_t fontSize;
  int32_t fontId;
  Color textColor;
  int32_t lineWidth;
  Color lineColor;
  Color fillColor;
  LineStyle lineStyle;
  MouseState pressedButton;
  // The back-end's pen, brush and font of this canvas and the ones it found.
  backend::CanvasObjects* objects;
};

// A canvas over a memory bitmap of its own, width by height, that starts filled with the
// background colour. Only the fill and line colours are applied at construction: the text
// colour, background mode and font stay the device context's defaults until set: text is
// black until setTextColor, and the gaps of dotted lines show the fill colour until a text
// has been drawn (which leaves the background mode transparent).
class OffscreenCanvas : public Canvas {
 public:
  // The bitmap matches the display's format. A width or height below 0 counts as 0.
  OffscreenCanvas(Frame* frame, int32_t width, int32_t height, Color background);
  ~OffscreenCanvas() override;

  // Copies the block of the area's size from source in this canvas to the area, moved by
  // the destination's offset, in destination. Sizes are right - left by bottom - top.
  void copyTo(Canvas* destination, Rect area, Point source);

  int32_t getWidth() const { return width; }
  int32_t getHeight() const { return height; }
  Color getBackgroundColor() const { return backgroundColor; }

 private:
  bool ownsBitmap;
  int32_t height;
  int32_t width;
  Color backgroundColor;
  // The memory bitmap and what was selected before it.
  backend::OffscreenStore* store;
};
