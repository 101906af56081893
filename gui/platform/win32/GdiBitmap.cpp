// Bitmap primitives on GDI: resources of the module, the monochrome mask, and the three
// ways of drawing.
#include "gui/platform/Backend.h"
#include "gui/platform/win32/Win32.h"
#include "host/Module.h"

namespace backend {

// Holds a bitmap loaded from the module's resources. loadImage creates it and destroyImage frees
// both the bitmap and the holder.
struct Image {
  HBITMAP bitmap;
};

// Holds the one-bit-per-pixel bitmap made by createMask: 1 where the image has the transparent
// colour, 0 elsewhere.
struct Mask {
  HBITMAP bitmap;
};

namespace {

// A memory device context holding the image while it is copied from.
class ImageContext {
 public:
  // Selects the image into a new memory context and remembers what was selected before, so the
  // destructor can put it back before deleting the context. If the context cannot be made, dc() is
  // null and callers skip the copy.
  ImageContext(HDC compatible, HBITMAP image) : dc_(CreateCompatibleDC(compatible)) {
    if (dc_ != nullptr) previous_ = SelectObject(dc_, image);
  }
  ~ImageContext() {
    if (dc_ != nullptr) {
      SelectObject(dc_, previous_);
      DeleteDC(dc_);
    }
  }
  ImageContext(const ImageContext&) = delete;
  ImageContext& operator=(const ImageContext&) = delete;
  HDC dc() const { return dc_; }

 private:
  HDC dc_;
  HGDIOBJ previous_ = nullptr;
};

}  // namespace

Image* loadImage(int32_t resourceId, int32_t* width, int32_t* height) {
  HINSTANCE module = static_cast<HINSTANCE>(moduleHandle());
  // Only the low 16 bits are a resource number; for example 0x10065 loads resource 0x65 (101).
  HBITMAP bitmap = LoadBitmapA(module, MAKEINTRESOURCEA(resourceId & 0xffff));
  if (bitmap == nullptr) {
    return nullptr;
  }
  BITMAP description{};
  // If the bitmap cannot be described, it is freed, null is returned, and width and height are
  // left untouched.
  if (GetObjectA(bitmap, sizeof(description), &description) == 0) {
    DeleteObject(bitmap);
    return nullptr;
  }
  *width = description.bmWidth;
  *height = description.bmHeight;
  // Width and height are written without a check, so both must point somewhere.
  return new Image{bitmap};
}

void destroyImage(Image* image) {
  DeleteObject(image->bitmap);
  delete image;
}

Mask* createMask(DeviceContext context, Image* image, Color transparent) {
  HDC dc = toHdc(context);
  if (dc == nullptr) {
    return nullptr;
  }
  // A null source context is tested further down, together with the mask's own allocations, so one
  // exit frees whatever was made.
  ImageContext source(dc, image->bitmap);
  BITMAP description{};
  GetObjectA(image->bitmap, sizeof(description), &description);
  POINT size{description.bmWidth, description.bmHeight};
  DPtoLP(source.dc(), &size, 1);

  HDC maskDc = CreateCompatibleDC(dc);
  HBITMAP mask = CreateBitmap(size.x, size.y, 1, 1, nullptr);
  if (source.dc() == nullptr || maskDc == nullptr || mask == nullptr) {
    if (maskDc != nullptr) DeleteDC(maskDc);
    if (mask != nullptr) DeleteObject(mask);
    return nullptr;
  }
  HGDIOBJ previous = SelectObject(maskDc, mask);
  // The image context takes the target's mapping mode before the copy.
  SetMapMode(source.dc(), GetMapMode(dc));
  // In a colour-to-monochrome BitBlt, source pixels equal to the source context's background
  // colour come out 1 and all others 0. The old background colour is put back right after.
  const COLORREF background = SetBkColor(source.dc(), transparent.rgb());
  // Colour to monochrome: pixels of the background colour become 1, all others 0.
  BitBlt(maskDc, 0, 0, size.x, size.y, source.dc(), 0, 0, SRCCOPY);
  SetBkColor(source.dc(), background);
  // The mask is deselected before its context is deleted, so it survives as the Mask's bitmap.
  SelectObject(maskDc, previous);
  DeleteDC(maskDc);
  return new Mask{mask};
}

void destroyMask(Mask* mask) {
  DeleteObject(mask->bitmap);
  delete mask;
}

void drawImage(DeviceContext context, Image* image, Point to, int32_t w, int32_t h, Point from) {
  HDC dc = toHdc(context);
  if (dc == nullptr) {
    return;
  }
  ImageContext source(dc, image->bitmap);
  if (source.dc() != nullptr) {
    BitBlt(dc, to.x, to.y, w, h, source.dc(), from.x, from.y, SRCCOPY);
  }
}

void drawImageTransparent(DeviceContext context, Image* image, Mask* mask, Point to, int32_t w,
                          int32_t h, Point from) {
  HDC dc = toHdc(context);
  // Sizes of zero or less and a missing mask draw nothing.
  if (dc == nullptr || mask == nullptr || w <= 0 || h <= 0) {
    return;
  }
  // The mask is read at the same sx, sy as the image, so it must cover the image's area. The
  // image's own bitmap is blackened in place and then copied back from saved, so it must stay
  // selected nowhere else while this runs.
  ImageContext s(dc, image->bitmap);
  HDC inverse = CreateCompatibleDC(dc);
  HDC maskDc = CreateCompatibleDC(dc);
  HDC work = CreateCompatibleDC(dc);
  HDC saved = CreateCompatibleDC(dc);
  HBITMAP inverseBitmap = CreateBitmap(w, h, 1, 1, nullptr);
  HBITMAP workBitmap = CreateCompatibleBitmap(dc, w, h);
  HBITMAP savedBitmap = CreateCompatibleBitmap(dc, w, h);
  if (s.dc() != nullptr && inverse != nullptr && maskDc != nullptr && work != nullptr &&
      saved != nullptr && inverseBitmap != nullptr && workBitmap != nullptr &&
      savedBitmap != nullptr) {
    HGDIOBJ oldInverse = SelectObject(inverse, inverseBitmap);
    HGDIOBJ oldMask = SelectObject(maskDc, mask->bitmap);
    HGDIOBJ oldWork = SelectObject(work, workBitmap);
    HGDIOBJ oldSaved = SelectObject(saved, savedBitmap);
    const int sx = from.x;
    const int sy = from.y;
    BitBlt(saved, 0, 0, w, h, s.dc(), sx, sy, SRCCOPY);       // keep the image block
    BitBlt(inverse, 0, 0, w, h, maskDc, sx, sy, NOTSRCCOPY);  // 1 where the image is opaque
    BitBlt(work, 0, 0, w, h, dc, to.x, to.y, SRCCOPY);        // what is there now
    BitBlt(work, 0, 0, w, h, maskDc, sx, sy, SRCAND);         // kept where transparent
    BitBlt(s.dc(), sx, sy, w, h, inverse, 0, 0, SRCAND);      // image black where transparent
    BitBlt(work, 0, 0, w, h, s.dc(), sx, sy, SRCPAINT);       // image over what is kept
    BitBlt(dc, to.x, to.y, w, h, work, 0, 0, SRCCOPY);        // one write to the destination
    BitBlt(s.dc(), sx, sy, w, h, saved, 0, 0, SRCCOPY);       // the image whole again
    SelectObject(saved, oldSaved);
    SelectObject(work, oldWork);
    SelectObject(maskDc, oldMask);
    SelectObject(inverse, oldInverse);
  }
  // Every object is freed here on its own test, whichever allocation failed.
  if (savedBitmap != nullptr) DeleteObject(savedBitmap);
  if (workBitmap != nullptr) DeleteObject(workBitmap);
  if (inverseBitmap != nullptr) DeleteObject(inverseBitmap);
  if (saved != nullptr) DeleteDC(saved);
  if (work != nullptr) DeleteDC(work);
  if (maskDc != nullptr) DeleteDC(maskDc);
  if (inverse != nullptr) DeleteDC(inverse);
}

void drawImageBlended(DeviceContext context, Image* image, Point to, int32_t w, int32_t h,
                      Point from, uint8_t alpha) {
  HDC dc = toHdc(context);
  if (dc == nullptr) {
    return;
  }
  ImageContext source(dc, image->bitmap);
  if (source.dc() != nullptr) {
    // The constant alpha applies to every pixel, and AlphaFormat 0 ignores any per-pixel alpha:
    // 255 copies the image, 0 leaves the destination, and 128 mixes them about half and half.
    const BLENDFUNCTION blend{AC_SRC_OVER, 0, alpha, 0};
    AlphaBlend(dc, to.x, to.y, w, h, source.dc(), from.x, from.y, w, h, blend);
  }
}

}  // namespace backend
