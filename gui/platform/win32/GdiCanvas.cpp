// Canvas and off-screen canvas primitives on GDI.
#include "gui/platform/Backend.h"
#include "gui/platform/win32/Win32.h"

namespace backend {

// Pen, brush and font that the canvas made itself; each new one replaces and deletes the last. The
// found fields keep what the context had selected, so it can be restored.
struct CanvasObjects {
  HPEN pen = nullptr;
  HBRUSH brush = nullptr;
  HFONT font = nullptr;
  // Selected in the device context when the canvas took it; put back at the end.
  HGDIOBJ foundPen = nullptr;
  HGDIOBJ foundBrush = nullptr;
  HGDIOBJ foundFont = nullptr;
};

struct OffscreenStore {
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ previous = nullptr;
};

CanvasObjects* createCanvasObjects() { return new CanvasObjects(); }

// Must run before setPen, setFill or setFont, so the found objects are the context's originals and
// not the canvas's own. Transparent background mode keeps text from filling its box.
void adoptDeviceContext(DeviceContext context, CanvasObjects* objects) {
  HDC dc = toHdc(context);
  if (dc == nullptr) {
    return;
  }
  objects->foundBrush = GetCurrentObject(dc, OBJ_BRUSH);
  objects->foundPen = GetCurrentObject(dc, OBJ_PEN);
  objects->foundFont = GetCurrentObject(dc, OBJ_FONT);
  SetBkMode(dc, TRANSPARENT);
}

// Originals are selected back first, so the canvas's own objects are no longer in the context when
// they are deleted.
void destroyCanvasObjects(DeviceContext context, CanvasObjects* objects) {
  HDC dc = toHdc(context);
  if (dc != nullptr) {
    if (objects->foundBrush != nullptr) SelectObject(dc, objects->foundBrush);
    if (objects->foundPen != nullptr) SelectObject(dc, objects->foundPen);
    if (objects->foundFont != nullptr) SelectObject(dc, objects->foundFont);
  }
  if (objects->brush != nullptr) DeleteObject(objects->brush);
  if (objects->pen != nullptr) DeleteObject(objects->pen);
  if (objects->font != nullptr) DeleteObject(objects->font);
  delete objects;
}

// Gives (0, 0) for a null window or when the rectangle cannot be read.
Point windowScreenOrigin(WindowHandle window) {
  RECT r{};
  if (window == nullptr || !GetWindowRect(toHwnd(window), &r)) {
    return Point{0, 0};
  }
  return Point{r.left, r.top};
}

void setPen(DeviceContext context, CanvasObjects* objects, LineStyle style, int32_t width,
            Color color) {
  HDC dc = toHdc(context);
  if (dc == nullptr) {
    return;
  }
  // kLineDotted gives a dotted pen; every other style draws solid.
  HPEN pen = CreatePen(style == kLineDotted ? PS_DOT : PS_SOLID, width, color.rgb());
  if (pen == nullptr) {
    return;
  }
  // The new pen is selected before the old one is deleted, so the context never holds a deleted
  // pen. If creation fails, the previous pen stays.
  SelectObject(dc, pen);
  if (objects->pen != nullptr) {
    DeleteObject(objects->pen);
  }
  objects->pen = pen;
}

bool setFill(DeviceContext context, CanvasObjects* objects, Color color) {
  HDC dc = toHdc(context);
  if (dc == nullptr) {
    return false;
  }
  // The background colour changes even if the brush cannot be made; drawText's opaque mode paints
  // with it.
  SetBkColor(dc, color.rgb());
  HBRUSH brush = CreateSolidBrush(color.rgb());
  if (brush == nullptr) {
    return false;
  }
  SelectObject(dc, brush);
  if (objects->brush != nullptr) {
    DeleteObject(objects->brush);
  }
  objects->brush = brush;
  return true;
}

void setTextColor(DeviceContext context, CanvasObjects*, Color color) {
  if (HDC dc = toHdc(context)) {
    SetTextColor(dc, color.rgb());
  }
}

void setFont(DeviceContext context, CanvasObjects* objects, const FontRequest& request) {
  HDC dc = toHdc(context);
  if (dc == nullptr) {
    return;
  }
  LOGFONTA description{};
  // A negative height asks for character height rather than cell height: a height of 12 becomes
  // -12.
  description.lfHeight = -request.height;
  description.lfWeight = request.weight;
  description.lfItalic = request.italic ? 1 : 0;
  description.lfUnderline = request.underline ? 1 : 0;
  // Decorative requests get FF_DECORATIVE; all others get a Swiss family with variable pitch.
  description.lfPitchAndFamily =
      request.decorative ? BYTE(FF_DECORATIVE) : BYTE(FF_SWISS | VARIABLE_PITCH);
  description.lfClipPrecision = CLIP_STROKE_PRECIS;
  description.lfOutPrecision = OUT_STRING_PRECIS;
  description.lfQuality = DEFAULT_QUALITY;
  description.lfCharSet = ANSI_CHARSET;
  // Face names longer than LF_FACESIZE - 1 characters are cut, and the result is always
  // terminated.
  lstrcpynA(description.lfFaceName, request.face, LF_FACESIZE);
  HFONT font = CreateFontIndirectA(&description);
  if (font == nullptr) {
    return;
  }
  SelectObject(dc, font);
  if (objects->font != nullptr) {
    DeleteObject(objects->font);
  }
  objects->font = font;
}

void moveTo(DeviceContext context, CanvasObjects*, Point p) {
  if (HDC dc = toHdc(context)) {
    MoveToEx(dc, p.x, p.y, nullptr);
  }
}

void lineTo(DeviceContext context, CanvasObjects*, Point p) {
  if (HDC dc = toHdc(context)) {
    LineTo(dc, p.x, p.y);
  }
}

void fillRect(DeviceContext context, CanvasObjects* objects, const Rect& r) {
  HDC dc = toHdc(context);
  if (dc == nullptr) {
    return;
  }
  const RECT area{r.left, r.top, r.right, r.bottom};
  // Before any setFill, whatever brush the context already holds does the fill.
  HBRUSH brush = objects->brush != nullptr ? objects->brush
                                           : static_cast<HBRUSH>(GetCurrentObject(dc, OBJ_BRUSH));
  // The current pen is swapped for the null pen during the fill and put back afterwards.
  HGDIOBJ pen = SelectObject(dc, GetStockObject(NULL_PEN));
  FillRect(dc, &area, brush);
  SelectObject(dc, pen);
}

void drawText(DeviceContext context, CanvasObjects*, const char* text, const Rect& box, bool opaque,
              int32_t alignment) {
  HDC dc = toHdc(context);
  if (dc == nullptr) {
    return;
  }
  // Opaque text fills its background with the colour from the last setFill. The mode goes back to
  // transparent afterwards, as adoptDeviceContext left it.
  SetBkMode(dc, opaque ? OPAQUE : TRANSPARENT);
  // Text is one line, centred vertically, and '&' is shown as itself. Alignments other than centre
  // and right are left-aligned.
  UINT format = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX;
  if (alignment == kAlignCenter) {
    format |= DT_CENTER;
  } else if (alignment == kAlignRight) {
    format |= DT_RIGHT;
  }
  RECT area{box.left, box.top, box.right, box.bottom};
  DrawTextA(dc, text, -1, &area, format);
  SetBkMode(dc, TRANSPARENT);
}

MouseState mouseState() {
  const struct {
    int key;
    MouseState bit;
  } keys[] = {{VK_LBUTTON, kMouseLeft}, {VK_MBUTTON, kMouseMiddle},  {VK_RBUTTON, kMouseRight},
              {VK_SHIFT, kMouseShift},  {VK_CONTROL, kMouseControl}, {VK_MENU, kMouseAlt}};
  MouseState state = 0;
  for (const auto& k : keys) {
    // The high bit means the key is down at this moment; each held key adds its bit. For example,
    // left button plus Shift gives kMouseLeft | kMouseShift.
    if ((GetAsyncKeyState(k.key) & 0x8000) != 0) {
      state |= k.bit;
    }
  }
  return state;
}

Point cursorScreenPosition() {
  POINT p{};
  GetCursorPos(&p);
  return Point{p.x, p.y};
}

// out must hold width × height words, stored row by row from the top row.
bool readPixels(DeviceContext context, const Rect& area, uint32_t* out) {
  HDC dc = toHdc(context);
  if (dc == nullptr) {
    return false;
  }
  const int w = area.width();
  const int h = area.height();
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = w;
  info.bmiHeader.biHeight = -h;  // top-down rows
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP section = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HDC copy = CreateCompatibleDC(dc);
  bool done = false;
  if (section != nullptr && copy != nullptr) {
    HGDIOBJ previous = SelectObject(copy, section);
    done = BitBlt(copy, 0, 0, w, h, dc, area.left, area.top, SRCCOPY) != 0;
    // Pending GDI drawing into the section is finished before its bits are read.
    GdiFlush();
    const uint32_t* rows = static_cast<const uint32_t*>(bits);
    // DIB words are blue lowest; colour words are red lowest.
    for (size_t i = 0; i < size_t(w) * size_t(h); ++i) {
      const uint32_t v = rows[i];
      // Swaps the blue and red bytes and drops the top byte: 0xAA112233 becomes 0x00332211.
      out[i] = ((v >> 16) & 0xff) | (v & 0xff00) | ((v & 0xff) << 16);
    }
    SelectObject(copy, previous);
  }
  if (copy != nullptr) DeleteDC(copy);
  if (section != nullptr) DeleteObject(section);
  return done;
}

// The context is cleared first, so a failed call leaves it null. The screen's context only serves
// as the format template and is released at once.
OffscreenStore* createOffscreen(int32_t width, int32_t height, DeviceContext* context) {
  *context = nullptr;
  HDC screen = GetDC(nullptr);
  auto* store = new OffscreenStore();
  store->dc = CreateCompatibleDC(screen);
  // A bitmap of 0 pixels would be GDI's 1 by 1 monochrome stand-in; keep the display's
  // format with one pixel instead.
  store->bitmap = CreateCompatibleBitmap(screen, width > 0 ? width : 1, height > 0 ? height : 1);
  ReleaseDC(nullptr, screen);
  if (store->dc == nullptr || store->bitmap == nullptr) {
    if (store->dc != nullptr) DeleteDC(store->dc);
    if (store->bitmap != nullptr) DeleteObject(store->bitmap);
    delete store;
    return nullptr;
  }
  store->previous = SelectObject(store->dc, store->bitmap);
  *context = toDeviceContext(store->dc);
  return store;
}

// With ownsBitmap false the bitmap outlives the store. The previous object goes back in first, so
// the bitmap is deselected before the context is deleted.
void destroyOffscreen(OffscreenStore* store, bool ownsBitmap) {
  if (store == nullptr) {
    return;
  }
  SelectObject(store->dc, store->previous);
  DeleteDC(store->dc);
  if (ownsBitmap) {
    DeleteObject(store->bitmap);
  }
  delete store;
}

void copyBlock(DeviceContext destination, Point to, DeviceContext source, Point from, int32_t w,
               int32_t h) {
  // A null context on either side copies nothing.
  if (destination == nullptr || source == nullptr) {
    return;
  }
  BitBlt(toHdc(destination), to.x, to.y, w, h, toHdc(source), from.x, from.y, SRCCOPY);
}

}  // namespace backend
