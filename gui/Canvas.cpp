/*
 * Draws on a device context through backend drawing objects. Every point or rectangle passed in is
 * moved by offset before it reaches the backend. Pen, fill and text settings are kept in fields
 * and pushed to the backend by each setter. OffscreenCanvas builds the base with no context, then
 * creates its own memory context, attaches it and paints it with the background colour.
 * describeFont turns a font number, size and style bits into the request the backend takes.
 */
#include "gui/Canvas.h"

#include "gui/platform/Backend.h"

const char* const kFontFaces[kFontCount] = {"Arial", "Arial", "Arial", "Arial",
                                            "Arial", "Arial", "Arial", "Symbol"};
const int32_t kFontSizes[kFontCount] = {12, 18, 14, 12, 11, 10, 9, 13};

FontRequest describeFont(int32_t fontId, int32_t size, int32_t style) {
  FontRequest font{};
  // Any number outside the table falls back to font 0.
  font.fontId = (fontId < 0 || fontId >= kFontCount) ? 0 : fontId;
  // Size 0 takes the table's size; font 2 at size 0 gives height 14.
  font.height = size == 0 ? kFontSizes[font.fontId] : size;
  font.weight = (style & kFontBold) != 0 ? 700 : 400;
  font.italic = (style & kFontItalic) != 0;
  font.underline = (style & kFontUnderline) != 0;
  font.face = kFontFaces[font.fontId];
  font.decorative = font.fontId == 7;
  // Font 0 is bold whatever the style bits say.
  if (font.fontId == 0) {
    font.weight = 700;
  }
  return font;
}

Canvas::Canvas(Frame* owner, DeviceContext context, WindowHandle windowHandle)
    : offset{0, 0},
      windowOrigin{0, 0},
      deviceContext(context),
      window(windowHandle),
      frame(owner),
      fontSize(0),
      fontId(0),
      textColor(colorWhite),
      lineWidth(1),
      lineColor(colorWhite),
      fillColor(colorBlack),
      lineStyle(kLineSolid),
      pressedButton(0),
      objects(backend::createCanvasObjects()) {
  // The objects are adopted first so that the setters below act on them; these setters run only
  // when a context was given, which is why the offscreen canvas sets its own colours after
  // attaching.
  if (deviceContext != nullptr) {
    backend::adoptDeviceContext(deviceContext, objects);
  }
  if (window != nullptr) {
    windowOrigin = backend::windowScreenOrigin(window);
  }
  if (deviceContext != nullptr) {
    setLineColor(lineColor);
    setLineStyle(lineStyle);
    setFillColor(fillColor);
    setTextColor(textColor);
  }
}

Canvas::~Canvas() { backend::destroyCanvasObjects(deviceContext, objects); }

void Canvas::attachDeviceContext(DeviceContext context) { deviceContext = context; }

void Canvas::moveTo(const Point& p) {
  backend::moveTo(deviceContext, objects, Point{p.x + offset.x, p.y + offset.y});
}

void Canvas::lineTo(const Point& p) {
  backend::lineTo(deviceContext, objects, Point{p.x + offset.x, p.y + offset.y});
}

void Canvas::frameRect(const Rect& r) {
  // Through the four corners; with a one-pixel pen every border pixel is painted once the
  // path returns to its start, corners included.
  moveTo(Point{r.left, r.top});
  lineTo(Point{r.right, r.top});
  lineTo(Point{r.right, r.bottom});
  lineTo(Point{r.left, r.bottom});
  lineTo(Point{r.left, r.top});
}

void Canvas::fillRect(const Rect& r) {
  // The filled area starts one pixel inside the left and top edges: {0, 0, 10, 10} at offset {5,
  // 5} reaches the backend as {6, 6, 15, 15}.
  backend::fillRect(
      deviceContext, objects,
      Rect{r.left + offset.x + 1, r.top + offset.y + 1, r.right + offset.x, r.bottom + offset.y});
}

void Canvas::setTextColor(Color color) {
  textColor = color;
  backend::setTextColor(deviceContext, objects, color);
}

void Canvas::setLineColor(Color color) {
  lineColor = color;
  // The pen is rebuilt from style, width and colour together, so changing either field keeps the
  // other.
  backend::setPen(deviceContext, objects, lineStyle, lineWidth, lineColor);
}

void Canvas::setLineStyle(LineStyle style) {
  lineStyle = style;
  backend::setPen(deviceContext, objects, lineStyle, lineWidth, lineColor);
}

void Canvas::setFillColor(Color color) {
  fillColor = color;
  backend::setFill(deviceContext, objects, color);
}

void Canvas::setFont(int32_t id, int32_t size, FontStyle style) {
  const FontRequest font = describeFont(id, size, style);
  fontId = font.fontId;
  fontSize = font.height;
  backend::setFont(deviceContext, objects, font);
}

void Canvas::drawTextLine(const char* text, const Rect& box, bool opaque, int32_t alignment) {
  if (text == nullptr) {
    return;
  }
  Rect moved{box.left + offset.x, box.top + offset.y, box.right + offset.x, box.bottom + offset.y};
  // Any alignment other than centre or right is treated as left, and left-aligned text is inset by
  // one pixel.
  if (alignment != kAlignCenter && alignment != kAlignRight) {
    alignment = kAlignLeft;
    moved.left += 1;
  }
  backend::drawText(deviceContext, objects, text, moved, opaque, alignment);
}

MouseState Canvas::mouseState() const { return backend::mouseState(); }

void Canvas::mouseLocation(Point& out) const {
  const Point cursor = backend::cursorScreenPosition();
  // Screen coordinates become window coordinates by subtracting the window origin taken when the
  // canvas was built.
  out = Point{cursor.x - windowOrigin.x, cursor.y - windowOrigin.y};
}

bool Canvas::readPixels(const Rect& area, uint32_t* out) const {
  // A null buffer or an empty or inverted area fails without calling the backend.
  if (out == nullptr || area.width() <= 0 || area.height() <= 0) {
    return false;
  }
  return backend::readPixels(deviceContext,
                             Rect{area.left + offset.x, area.top + offset.y, area.right + offset.x,
                                  area.bottom + offset.y},
                             out);
}

OffscreenCanvas::OffscreenCanvas(Frame* owner, int32_t w, int32_t h, Color background)
    : Canvas(owner, nullptr, nullptr),
      ownsBitmap(true),
      height(h < 0 ? 0 : h),
      width(w < 0 ? 0 : w),
      backgroundColor(background),
      store(nullptr) {
  DeviceContext context = nullptr;
  // The backend returns the memory context through the out-parameter, and it must be attached
  // before the setters below so they reach it.
  store = backend::createOffscreen(width, height, &context);
  attachDeviceContext(context);
  setFillColor(backgroundColor);
  setLineColor(backgroundColor);
  const Rect whole{0, 0, width, height};
  // Filling alone would leave the top and left edges unpainted because of fillRect's inset;
  // framing with the same colour covers the border.
  fillRect(whole);
  frameRect(whole);
}

OffscreenCanvas::~OffscreenCanvas() {
  // The memory device context goes first; the pen and brush still selected in it are then
  // deleted by the Canvas destructor, which finds nothing to put back.
  backend::destroyOffscreen(store, ownsBitmap);
  attachDeviceContext(nullptr);
}

void OffscreenCanvas::copyTo(Canvas* destination, Rect area, Point source) {
  if (destination == nullptr) {
    return;
  }
  // Only the destination's offset is applied; source is used as given, in this canvas's own
  // coordinates.
  const Point to{area.left + destination->offset.x, area.top + destination->offset.y};
  backend::copyBlock(destination->getDeviceContext(), to, getDeviceContext(), source, area.width(),
                     area.height());
}
