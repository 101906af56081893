// Canvas, off-screen canvas, pointer and bitmap primitives of the headless back-end.
#include <stdlib.h>

#include <algorithm>
#include <memory>
#include <mutex>

#include "gui/PngFile.h"
#include "gui/platform/Backend.h"
#include "gui/platform/headless/Headless.h"
#include "gui/platform/headless/HeadlessText.h"
#include "host/Numeric.h"

namespace headless {

// Negative sizes clamp to zero and leave an empty pixel vector. Every pixel starts as color.rgb(),
// and the damage box starts empty.
Surface::Surface(int32_t w, int32_t h, Color color)
    : width_(std::max(w, 0)),
      height_(std::max(h, 0)),
      pixels_(size_t(width_) * size_t(height_), color.rgb()) {}

// Reads outside the surface return 0 instead of failing. This lets readPixels and copyBlock sample
// any coordinate without checking bounds first.
uint32_t Surface::pixel(int32_t x, int32_t y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) {
    return 0;
  }
  return pixels_[size_t(y) * size_t(width_) + size_t(x)];
}

// Writes outside the surface are dropped silently. Only the low 24 bits of the value are stored,
// so any high byte a caller passes is cleared.
void Surface::setPixel(int32_t x, int32_t y, uint32_t rgb) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) {
    return;
  }
  pixels_[size_t(y) * size_t(width_) + size_t(x)] = rgb & 0xffffffu;
}

// Filling repaints every pixel, so the whole surface is marked damaged.
void Surface::fill(Color color) {
  std::fill(pixels_.begin(), pixels_.end(), color.rgb());
  damage(Rect{0, 0, width_, height_});
}

// The area is first clipped to the surface, and an area that clips to nothing is ignored.
// Otherwise it is merged into one bounding box. Example: existing damage {0,0,10,10} plus
// {5,5,20,20} on a 15 by 15 surface clips to {5,5,15,15}, and the union becomes {0,0,15,15}.
void Surface::damage(const Rect& area) {
  const Rect r{std::max(area.left, 0), std::max(area.top, 0), std::min(area.right, width_),
               std::min(area.bottom, height_)};
  if (r.right <= r.left || r.bottom <= r.top) {
    return;
  }
  // An empty box, such as the {0,0,0,0} left by takeDamage, is replaced rather than merged.
  // Merging it would drag the union out to the origin.
  if (damaged_.right <= damaged_.left || damaged_.bottom <= damaged_.top) {
    damaged_ = r;
    return;
  }
  damaged_ = Rect{std::min(damaged_.left, r.left), std::min(damaged_.top, r.top),
                  std::max(damaged_.right, r.right), std::max(damaged_.bottom, r.bottom)};
}

// Returns everything damaged since the last call and resets to empty, so each damaged area is
// reported once.
Rect Surface::takeDamage() {
  const Rect taken = damaged_;
  damaged_ = Rect{0, 0, 0, 0};
  return taken;
}

// Hands the row-major pixel buffer to the PNG writer along with the clamped dimensions.
bool Surface::writePng(const char* path) const {
  return ::writePng(path, width_, height_, pixels_.data());
}

namespace {

// A single simulated pointer shared by every caller. Each accessor below takes `lock` before
// touching any field.
struct Pointer {
  std::mutex lock;
  Point position{0, 0};
  MouseState state = 0;
  // A scripted drag: reads of the state left while the button is held, of `steps`.
  int32_t readsLeft = 0;
  // Total number of interpolation steps of the current drag. Zero means no drag is running.
  int32_t steps = 0;
  // Start and end points of the drag. pointerState interpolates the position between them.
  Point from{0, 0};
  Point to{0, 0};
};

// A function-local static, built on first use, so no initialisation order between files matters.
Pointer& pointer() {
  static Pointer instance;
  return instance;
}

// Resource tables in registration order. Only the pointer and count are stored, so each table must
// outlive its lookups.
struct Registry {
  std::mutex lock;
  std::vector<std::pair<const EmbeddedResource*, int32_t>> tables;
};

Registry& registry() {
  static Registry instance;
  return instance;
}

}  // namespace

// Sets position and button state together under one lock, so a reader never sees one without the
// other.
void setPointer(Point screenPosition, MouseState state) {
  std::lock_guard<std::mutex> guard(pointer().lock);
  pointer().position = screenPosition;
  pointer().state = state;
}

void setPointerPosition(Point screenPosition) {
  std::lock_guard<std::mutex> guard(pointer().lock);
  pointer().position = screenPosition;
}

void setPointerState(MouseState state) {
  std::lock_guard<std::mutex> guard(pointer().lock);
  pointer().state = state;
}

Point pointerPosition() {
  std::lock_guard<std::mutex> guard(pointer().lock);
  return pointer().position;
}

// Each call during a scripted drag advances it by one step. Example: a drag from (0,0) to (10,0)
// with 2 steps reads as x=5 held, then x=10 held, then x=10 released. The button therefore reads
// as held for exactly `steps` calls.
MouseState pointerState() {
  std::lock_guard<std::mutex> guard(pointer().lock);
  Pointer& p = pointer();
  if (p.steps > 0) {
    if (p.readsLeft == 0) {
      p.steps = 0;
      p.state = 0;
      p.position = p.to;
    } else {
      const int32_t done = p.steps - --p.readsLeft;
      // The pre-decrement makes the first read step 1, not step 0. Integer division truncates, so
      // intermediate points round toward `from`.
      p.position = Point{p.from.x + (p.to.x - p.from.x) * done / p.steps,
                         p.from.y + (p.to.y - p.from.y) * done / p.steps};
    }
  }
  return p.state;
}

// A steps value of zero or less becomes 1. The position jumps to `from` immediately, and the
// button reads as held starting with the next pointerState call.
void scriptDrag(Point from, Point to, MouseState button, int32_t steps) {
  std::lock_guard<std::mutex> guard(pointer().lock);
  Pointer& p = pointer();
  p.position = from;
  p.from = from;
  p.to = to;
  p.steps = steps > 0 ? steps : 1;
  p.readsLeft = p.steps;
  p.state = button;
}

void registerResources(const EmbeddedResource* resources, int32_t count) {
  std::lock_guard<std::mutex> guard(registry().lock);
  registry().tables.emplace_back(resources, count);
}

// Only the low 16 bits of the id are compared. Ids that differ only above bit 15 match the same
// entry, and the first match in registration order wins.
const EmbeddedResource* findResource(int32_t resourceId) {
  const int32_t wanted = resourceId & 0xffff;
  std::lock_guard<std::mutex> guard(registry().lock);
  for (const auto& table : registry().tables) {
    for (int32_t i = 0; i < table.second; ++i) {
      if ((table.first[i].id & 0xffff) == wanted) {
        return &table.first[i];
      }
    }
  }
  return nullptr;
}

}  // namespace headless

using headless::Surface;

namespace backend {

// Pen, brush and font chosen on one canvas. A false has* flag makes the drawing calls fall back to
// kDefaultPen, kDefaultBrush or the default font.
struct CanvasObjects {
  bool hasPen = false;
  uint32_t penColor = 0;
  bool dottedPen = false;
  bool hasBrush = false;
  uint32_t brushColor = 0;
  bool hasFont = false;
  FontRequest font{};
};

// Owns the surface. The DeviceContext handed out by createOffscreen is this surface's address.
struct OffscreenStore {
  explicit OffscreenStore(int32_t w, int32_t h) : surface(w, h, colorBlack) {}
  Surface surface;
};

// Pixels are row-major. `at` does no bounds check, so callers clip with clipBlock first.
struct Image {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint32_t> pixels;

  bool inside(int32_t x, int32_t y) const { return x >= 0 && y >= 0 && x < width && y < height; }
  uint32_t at(int32_t x, int32_t y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

// One byte per image pixel, in the same row-major order as Image::pixels.
struct Mask {
  int32_t width = 0;
  int32_t height = 0;
  // 1 where the image is transparent.
  std::vector<uint8_t> bits;
};

namespace {

// A headless DeviceContext is simply a Surface pointer. A null context gives a null surface, which
// the callers test for.
Surface* surfaceOf(DeviceContext dc) { return static_cast<Surface*>(dc); }

// A device context's objects when a canvas made none: GDI's black pen and white brush.
constexpr uint32_t kDefaultPen = 0x000000;
constexpr uint32_t kDefaultBrush = 0xffffff;

// Lines longer than this are cut there: far beyond any surface, and it bounds the loop.
constexpr int64_t kLongestLine = 1 << 20;
// GDI's cosmetic dotted pen: 3 pixels on, 3 off, from the start of each line.
constexpr int64_t kDotOn = 3;
constexpr int64_t kDotPeriod = 6;

// Bresenham with GDI's tie-breaking: octants are numbered counter-clockwise from +x with y
// down; on an exact tie the minor coordinate steps late in octants 3, 5, 6 and 8 (the bias).
// A line whose |dx| equals |dy| is y-major.
void bresenham(Surface* s, Point a, Point b, uint32_t color, bool dotted, bool opaqueGaps,
               uint32_t gapColor) {
  // Differences are taken in 64 bits, so end points at opposite int32 extremes cannot overflow.
  const int64_t dx = int64_t(b.x) - a.x;
  const int64_t dy = int64_t(b.y) - a.y;
  const int64_t adx = std::llabs(dx);
  const int64_t ady = std::llabs(dy);
  int octant;
  if (dy > 0) {
    // Example: dx=3, dy=1 gives octant 1. dx=-2, dy=2 gives octant 3, because a tie goes to the
    // y-major octant.
    octant = dx > 0 ? (dx > dy ? 1 : 2) : (-dx > dy ? 4 : 3);
  } else {
    octant = dx < 0 ? (-dx > -dy ? 5 : 6) : (dx > -dy ? 8 : 7);
  }
  const bool xMajor = octant == 1 || octant == 4 || octant == 5 || octant == 8;
  // In these octants an error of exactly zero already moves the minor coordinate. Elsewhere the
  // error must be strictly positive.
  const int64_t bias = (octant == 3 || octant == 5 || octant == 6 || octant == 8) ? 1 : 0;
  const int64_t major = xMajor ? adx : ady;
  const int64_t minor = xMajor ? ady : adx;
  const int32_t xStep = dx < 0 ? -1 : 1;
  const int32_t yStep = dy < 0 ? -1 : 1;
  int64_t err = 2 * minor - major;
  const int64_t errStep = 2 * minor - 2 * major;
  const int64_t errStay = 2 * minor;
  int64_t x = a.x;
  int64_t y = a.y;
  // The loop runs `major` times, so the end point itself is not plotted, and a zero-length line
  // plots nothing. Example: (0,0) to (4,2) plots (0,0), (1,0), (2,1) and (3,1).
  const int64_t length = std::min(major, kLongestLine);
  for (int64_t i = 0; i < length; ++i) {
    // The dot pattern counts from this line's own first pixel, so it restarts with every lineTo.
    const bool on = !dotted || (i % kDotPeriod) < kDotOn;
    if (on) {
      s->setPixel(int32_t(x), int32_t(y), color);
    } else if (opaqueGaps) {
      s->setPixel(int32_t(x), int32_t(y), gapColor);
    }
    if (err + bias > 0) {
      if (xMajor) {
        y += yStep;
      } else {
        x += xStep;
      }
      err += errStep;
    } else {
      err += errStay;
    }
    if (xMajor) {
      x += xStep;
    } else {
      y += yStep;
    }
  }
}

// Clips [to, to + size) against a surface and [from, from + size) against a source of
// sourceWidth by sourceHeight; false when nothing is left.
struct Block {
  int32_t toX, toY, fromX, fromY, w, h;
};
bool clipBlock(Point to, Point from, int32_t w, int32_t h, int32_t destWidth, int32_t destHeight,
               int32_t sourceWidth, int32_t sourceHeight, Block* out) {
  // Widened to 64 bits so adding the skip to extreme offsets cannot overflow.
  int64_t tx = to.x, ty = to.y, fx = from.x, fy = from.y, bw = w, bh = h;
  if (bw <= 0 || bh <= 0) {
    return false;
  }
  // The skip moves both starts forward until neither is negative, then the length is cut to fit
  // both extents. Example: t=-3, f=2, len=10, limits 5 and 8 gives skip 3, so t=0, f=5, and
  // len=min(7,5,3)=3.
  const auto clipAxis = [](int64_t& t, int64_t& f, int64_t& len, int64_t tLimit, int64_t fLimit) {
    const int64_t skip = std::max({int64_t(0), -t, -f});
    t += skip;
    f += skip;
    len -= skip;
    len = std::min({len, tLimit - t, fLimit - f});
    return len > 0;
  };
  // Both axes must keep a positive length. Otherwise `out` is left untouched.
  if (!clipAxis(tx, fx, bw, destWidth, sourceWidth) ||
      !clipAxis(ty, fy, bh, destHeight, sourceHeight)) {
    return false;
  }
  *out = Block{int32_t(tx), int32_t(ty), int32_t(fx), int32_t(fy), int32_t(bw), int32_t(bh)};
  return true;
}

}  // namespace

CanvasObjects* createCanvasObjects() { return new CanvasObjects(); }

void adoptDeviceContext(DeviceContext dc, CanvasObjects*) {
  // Nothing to record: a headless canvas's pen, brush and font live in the canvas itself.
  if (Surface* s = surfaceOf(dc)) {
    // A newly adopted surface starts with a transparent background for dotted-pen gaps.
    s->opaqueBackground = false;
  }
}

void destroyCanvasObjects(DeviceContext, CanvasObjects* objects) { delete objects; }


// The width argument is ignored, and every style except kLineDotted draws solid. A null context
// leaves `objects` unchanged.
void setPen(DeviceContext dc, CanvasObjects* objects, LineStyle style, int32_t, Color color) {
  if (dc == nullptr) {
    return;
  }
  objects->hasPen = true;
  objects->penColor = color.rgb();
  objects->dottedPen = style == kLineDotted;
}

bool setFill(DeviceContext dc, CanvasObjects* objects, Color color) {
  Surface* s = surfaceOf(dc);
  if (s == nullptr) {
    return false;
  }
  // Also stored on the surface as its background colour, which lineTo uses for opaque dot gaps.
  s->backgroundColor = color.rgb();
  objects->hasBrush = true;
  objects->brushColor = color.rgb();
  return true;
}

void setTextColor(DeviceContext dc, CanvasObjects*, Color color) {
  if (Surface* s = surfaceOf(dc)) {
    // Text colour lives on the surface rather than in `objects`, where renderTextLine reads it.
    s->textColor = color.rgb();
  }
}

void setFont(DeviceContext dc, CanvasObjects* objects, const FontRequest& font) {
  if (dc == nullptr) {
    return;
  }
  objects->hasFont = true;
  objects->font = font;
}

void moveTo(DeviceContext dc, CanvasObjects*, Point p) {
  if (Surface* s = surfaceOf(dc)) {
    s->position = p;
  }
}

// Draws from the current position to `p`, then moves the current position to `p`, so successive
// calls chain into a polyline.
void lineTo(DeviceContext dc, CanvasObjects* objects, Point p) {
  Surface* s = surfaceOf(dc);
  if (s == nullptr) {
    return;
  }
  ++s->otherDrawingsIn;
  const uint32_t color = objects->hasPen ? objects->penColor : kDefaultPen;
  const bool dotted = objects->hasPen && objects->dottedPen;
  bresenham(s, s->position, p, color, dotted, s->opaqueBackground, s->backgroundColor);
  // The damage box includes both end points, even though the end point is not plotted. Saturating
  // addition keeps the +1 from overflowing at INT32_MAX.
  s->damage(Rect{std::min(s->position.x, p.x), std::min(s->position.y, p.y),
                 addSaturated(std::max(s->position.x, p.x), 1),
                 addSaturated(std::max(s->position.y, p.y), 1)});
  s->position = p;
}

void fillRect(DeviceContext dc, CanvasObjects* objects, const Rect& r) {
  Surface* s = surfaceOf(dc);
  if (s == nullptr) {
    return;
  }
  ++s->otherDrawingsIn;
  // Right and bottom edges are exclusive. The unclipped rectangle goes to damage, which does its
  // own clipping.
  const uint32_t color = objects->hasBrush ? objects->brushColor : kDefaultBrush;
  const int32_t left = std::max(r.left, 0);
  const int32_t top = std::max(r.top, 0);
  const int32_t right = std::min(r.right, s->width());
  const int32_t bottom = std::min(r.bottom, s->height());
  s->damage(r);
  for (int32_t y = top; y < bottom; ++y) {
    for (int32_t x = left; x < right; ++x) {
      s->setPixel(x, y, color);
    }
  }
}

void drawText(DeviceContext dc, CanvasObjects* objects, const char* text, const Rect& box,
              bool opaque, int32_t alignment) {
  Surface* s = surfaceOf(dc);
  if (s == nullptr) {
    return;
  }
  ++s->otherDrawingsIn;
  // The default font is used until setFont has been called on these canvas objects.
  const FontRequest font = objects->hasFont ? objects->font : headless::defaultFont();
  headless::renderTextLine(s, font, text, box, opaque, alignment);
  s->damage(box);
  // Drawing text ends any opaque-background mode for later dotted lines.
  s->opaqueBackground = false;
}


// `out` must hold (right-left) times (bottom-top) values in row-major order. Points outside the
// surface read as 0, and an inverted area writes nothing.
bool readPixels(DeviceContext dc, const Rect& area, uint32_t* out) {
  const Surface* s = surfaceOf(dc);
  if (s == nullptr) {
    return false;
  }
  size_t i = 0;
  for (int32_t y = area.top; y < area.bottom; ++y) {
    for (int32_t x = area.left; x < area.right; ++x) {
      out[i++] = s->pixel(x, y);
    }
  }
  return true;
}

// The surface starts black and stays valid until destroyOffscreen deletes the store.
OffscreenStore* createOffscreen(int32_t width, int32_t height, DeviceContext* dc) {
  auto* store = new OffscreenStore(width, height);
  *dc = &store->surface;
  return store;
}

void destroyOffscreen(OffscreenStore* store, bool) { delete store; }

void copyBlock(DeviceContext destination, Point to, DeviceContext source, Point from, int32_t w,
               int32_t h) {
  Surface* d = surfaceOf(destination);
  const Surface* s = surfaceOf(source);
  if (d == nullptr || s == nullptr) {
    return;
  }
  ++d->blockCopiesIn;
  // The counter and lastBlockCopy record the request as given, even when clipping then leaves
  // nothing to copy.
  d->lastBlockCopy = Rect{to.x, to.y, addSaturated(to.x, w), addSaturated(to.y, h)};
  d->damage(d->lastBlockCopy);
  Block b;
  if (!clipBlock(to, from, w, h, d->width(), d->height(), s->width(), s->height(), &b)) {
    return;
  }
  // Through a copy, so that overlapping blocks of one surface copy as GDI does.
  std::vector<uint32_t> block(size_t(b.w) * size_t(b.h));
  for (int32_t y = 0; y < b.h; ++y) {
    for (int32_t x = 0; x < b.w; ++x) {
      block[size_t(y) * size_t(b.w) + size_t(x)] = s->pixel(b.fromX + x, b.fromY + y);
    }
  }
  for (int32_t y = 0; y < b.h; ++y) {
    for (int32_t x = 0; x < b.w; ++x) {
      d->setPixel(b.toX + x, b.toY + y, block[size_t(y) * size_t(b.w) + size_t(x)]);
    }
  }
}

// Returns null if the resource is missing or will not decode. The unique_ptr frees the partial
// image in that case, and the width and height outputs are written only on success.
Image* loadImage(int32_t resourceId, int32_t* width, int32_t* height) {
  const headless::EmbeddedResource* resource = headless::findResource(resourceId);
  if (resource == nullptr) {
    return nullptr;
  }
  auto image = std::make_unique<Image>();
  if (!decodeImage(resource->data, resource->size, &image->width, &image->height, &image->pixels)) {
    return nullptr;
  }
  *width = image->width;
  *height = image->height;
  return image.release();
}

void destroyImage(Image* image) { delete image; }

// A pixel is marked transparent only on an exact 24-bit match with `transparent`.
Mask* createMask(DeviceContext, Image* image, Color transparent) {
  auto* mask = new Mask();
  mask->width = image->width;
  mask->height = image->height;
  mask->bits.resize(image->pixels.size());
  for (size_t i = 0; i < image->pixels.size(); ++i) {
    mask->bits[i] = image->pixels[i] == transparent.rgb() ? 1 : 0;
  }
  return mask;
}

void destroyMask(Mask* mask) { delete mask; }

void drawImage(DeviceContext dc, Image* image, Point to, int32_t w, int32_t h, Point from) {
  Surface* s = surfaceOf(dc);
  if (s != nullptr) {
    ++s->otherDrawingsIn;
    // Damage and the counter are recorded before clipping, so they change even when nothing is
    // drawn.
    s->damage(Rect{to.x, to.y, addSaturated(to.x, w), addSaturated(to.y, h)});
  }
  Block b;
  if (s == nullptr ||
      !clipBlock(to, from, w, h, s->width(), s->height(), image->width, image->height, &b)) {
    return;
  }
  for (int32_t y = 0; y < b.h; ++y) {
    for (int32_t x = 0; x < b.w; ++x) {
      s->setPixel(b.toX + x, b.toY + y, image->at(b.fromX + x, b.fromY + y));
    }
  }
}

void drawImageTransparent(DeviceContext dc, Image* image, Mask* mask, Point to, int32_t w,
                          int32_t h, Point from) {
  Surface* s = surfaceOf(dc);
  if (s != nullptr) {
    ++s->otherDrawingsIn;
    s->damage(Rect{to.x, to.y, addSaturated(to.x, w), addSaturated(to.y, h)});
  }
  Block b;
  // A null mask still counts as a drawing and leaves damage, but copies nothing.
  if (s == nullptr || mask == nullptr ||
      !clipBlock(to, from, w, h, s->width(), s->height(), image->width, image->height, &b)) {
    return;
  }
  for (int32_t y = 0; y < b.h; ++y) {
    for (int32_t x = 0; x < b.w; ++x) {
      const int32_t sx = b.fromX + x;
      const int32_t sy = b.fromY + y;
      // The mask is indexed with its own width, so it must come from this same image.
      if (mask->bits[size_t(sy) * size_t(mask->width) + size_t(sx)] == 0) {
        s->setPixel(b.toX + x, b.toY + y, image->at(sx, sy));
      }
    }
  }
}

void drawImageBlended(DeviceContext dc, Image* image, Point to, int32_t w, int32_t h, Point from,
                      uint8_t alpha) {
  Surface* s = surfaceOf(dc);
  if (s != nullptr) {
    ++s->otherDrawingsIn;
    s->damage(Rect{to.x, to.y, addSaturated(to.x, w), addSaturated(to.y, h)});
  }
  // As AlphaBlend: a source block that does not lie wholly inside the image draws nothing.
  if (w <= 0 || h <= 0 || from.x < 0 || from.y < 0 || int64_t(from.x) + w > image->width ||
      int64_t(from.y) + h > image->height) {
    return;
  }
  Block b;
  if (s == nullptr ||
      !clipBlock(to, from, w, h, s->width(), s->height(), image->width, image->height, &b)) {
    return;
  }
  for (int32_t y = 0; y < b.h; ++y) {
    for (int32_t x = 0; x < b.w; ++x) {
      // Each destination pixel is read before it is overwritten, so it serves as the `under`
      // colour of the blend.
      const uint32_t under = s->pixel(b.toX + x, b.toY + y);
      const uint32_t over = image->at(b.fromX + x, b.fromY + y);
      s->setPixel(b.toX + x, b.toY + y, headless::blend(over, under, alpha));
    }
  }
}

}  // namespace backend

namespace headless::windows {

// A null window is treated as sitting at the screen origin.
Point windowScreenOrigin(WindowHandle window) {
  if (window == nullptr) {
    return Point{0, 0};
  }
  return static_cast<headless::VirtualWindow*>(window)->screenOrigin;
}

// Reading the mouse state advances any scripted drag by one step.
MouseState mouseState() { return headless::pointerState(); }

Point cursorScreenPosition() { return headless::pointerPosition(); }

}  // namespace headless::windows
