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
// - PNG output of any surface (gui/PngFile.h).
// Does not implement (later work): frame windows with paint and press injection, the edit
// box model, the virtual clock, drop injection.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "gui/Canvas.h"
#include "gui/Geometry.h"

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

 private:
  int32_t width_;
  int32_t height_;
  std::vector<uint32_t> pixels_;
};

// A window as far as canvases need one: its top-left corner on the screen.
struct VirtualWindow {
  Point screenOrigin{0, 0};
};

inline WindowHandle windowHandle(VirtualWindow* window) { return window; }

// The scripted pointer that mouseState and mouseLocation read. Any thread.
void setPointer(Point screenPosition, MouseState state);
void setPointerPosition(Point screenPosition);
void setPointerState(MouseState state);
Point pointerPosition();
MouseState pointerState();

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
