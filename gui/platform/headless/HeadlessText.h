// Text and blending helpers shared by the headless back-end's sources.
#pragma once

#include <stdint.h>

#include "gui/Canvas.h"
#include "gui/Geometry.h"

namespace headless {

class Surface;

// What a device context shows before any setFont: the table's font 0.
FontRequest defaultFont();

// One line in the box (device coordinates, right and bottom exclusive) with GDI's DrawText
// placement: vertically box height / 2 - cell height / 2 below the top, horizontally at the
// left edge, centred at (left + right - width) / 2, or ending at the right edge; clipped to
// the box. Opaque fills the text cell with the surface's background colour.
void renderTextLine(Surface* surface, const FontRequest& font, const char* text, const Rect& box,
                    bool opaque, int32_t alignment);

// Each channel (source * alpha + destination * (255 - alpha)) / 255, rounded as GDI does.
inline uint32_t blend(uint32_t source, uint32_t destination, uint32_t alpha) {
  uint32_t out = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    const uint32_t s = (source >> shift) & 0xff;
    const uint32_t d = (destination >> shift) & 0xff;
    out |= ((s * alpha + d * (255 - alpha) + 127) / 255) << shift;
  }
  return out;
}

}  // namespace headless
