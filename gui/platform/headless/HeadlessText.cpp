// Text of the headless back-end: FreeType faces standing in for the Windows fonts.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <string>

#include "gui/platform/headless/Headless.h"
#include "gui/platform/headless/HeadlessText.h"

#ifndef BRAKKEL_SANS_FONT_DIR
#define BRAKKEL_SANS_FONT_DIR ""
#endif
#ifndef BRAKKEL_SYMBOL_FONT
#define BRAKKEL_SYMBOL_FONT ""
#endif

namespace headless {
namespace {

bool fileExists(const std::string& path) {
  struct stat info;
  return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Where Debian puts the faces, after the places found when the build was configured.
const char* const kSansDirs[] = {BRAKKEL_SANS_FONT_DIR, "/usr/share/fonts/truetype/liberation",
                                 "/usr/share/fonts/truetype/liberation2"};
const char* const kSymbolFiles[] = {BRAKKEL_SYMBOL_FONT,
                                    "/usr/share/fonts/opentype/urw-base35/StandardSymbolsPS.otf",
                                    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"};

std::string findSans(const char* style) {
  for (const char* dir : kSansDirs) {
    const std::string path = std::string(dir) + "/LiberationSans-" + style + ".ttf";
    if (dir[0] != '\0' && fileExists(path)) {
      return path;
    }
  }
  return std::string();
}

std::string findSymbol() {
  for (const char* file : kSymbolFiles) {
    if (fileExists(file)) {
      return file;
    }
  }
  return std::string();
}

// Windows-1252 bytes 0x80 to 0x9f; the rest of the code page is Latin-1.
const uint16_t kCp1252High[32] = {0x20ac, 0,      0x201a, 0x0192, 0x201e, 0x2026, 0x2020, 0x2021,
                                  0x02c6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017d, 0,
                                  0,      0x2018, 0x2019, 0x201c, 0x201d, 0x2022, 0x2013, 0x2014,
                                  0x02dc, 0x2122, 0x0161, 0x203a, 0x0153, 0,      0x017e, 0x0178};

// The symbol encoding, 0x20 to 0xff, in Unicode (0: no character).
const uint16_t kSymbolToUnicode[224] = {
    // 0x20
    0x0020, 0x0021, 0x2200, 0x0023, 0x2203, 0x0025, 0x0026, 0x220b, 0x0028, 0x0029, 0x2217, 0x002b,
    0x002c, 0x2212, 0x002e, 0x002f,
    // 0x30
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037, 0x0038, 0x0039, 0x003a, 0x003b,
    0x003c, 0x003d, 0x003e, 0x003f,
    // 0x40
    0x2245, 0x0391, 0x0392, 0x03a7, 0x0394, 0x0395, 0x03a6, 0x0393, 0x0397, 0x0399, 0x03d1, 0x039a,
    0x039b, 0x039c, 0x039d, 0x039f,
    // 0x50
    0x03a0, 0x0398, 0x03a1, 0x03a3, 0x03a4, 0x03a5, 0x03c2, 0x03a9, 0x039e, 0x03a8, 0x0396, 0x005b,
    0x2234, 0x005d, 0x22a5, 0x005f,
    // 0x60
    0x203e, 0x03b1, 0x03b2, 0x03c7, 0x03b4, 0x03b5, 0x03c6, 0x03b3, 0x03b7, 0x03b9, 0x03d5, 0x03ba,
    0x03bb, 0x03bc, 0x03bd, 0x03bf,
    // 0x70
    0x03c0, 0x03b8, 0x03c1, 0x03c3, 0x03c4, 0x03c5, 0x03d6, 0x03c9, 0x03be, 0x03c8, 0x03b6, 0x007b,
    0x007c, 0x007d, 0x223c, 0,
    // 0x80, 0x90: unused
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    // 0xa0
    0x20ac, 0x03d2, 0x2032, 0x2264, 0x2044, 0x221e, 0x0192, 0x2663, 0x2666, 0x2665, 0x2660, 0x2194,
    0x2190, 0x2191, 0x2192, 0x2193,
    // 0xb0
    0x00b0, 0x00b1, 0x2033, 0x2265, 0x00d7, 0x221d, 0x2202, 0x2022, 0x00f7, 0x2260, 0x2261, 0x2248,
    0x2026, 0x23d0, 0x23af, 0x21b5,
    // 0xc0
    0x2135, 0x2111, 0x211c, 0x2118, 0x2297, 0x2295, 0x2205, 0x2229, 0x222a, 0x2283, 0x2287, 0x2284,
    0x2282, 0x2286, 0x2208, 0x2209,
    // 0xd0
    0x2220, 0x2207, 0x00ae, 0x00a9, 0x2122, 0x220f, 0x221a, 0x22c5, 0x00ac, 0x2227, 0x2228, 0x21d4,
    0x21d0, 0x21d1, 0x21d2, 0x21d3,
    // 0xe0
    0x25ca, 0x2329, 0x00ae, 0x00a9, 0x2122, 0x2211, 0x239b, 0x239c, 0x239d, 0x23a1, 0x23a2, 0x23a3,
    0x23a7, 0x23a8, 0x23a9, 0x23aa,
    // 0xf0
    0, 0x232a, 0x222b, 0x2320, 0x23ae, 0x2321, 0x239e, 0x239f, 0x23a0, 0x23a4, 0x23a5, 0x23a6,
    0x23ab, 0x23ac, 0x23ad, 0};

// A byte of text in the Windows code page as a glyph of a Latin face.
FT_UInt latinGlyph(FT_Face face, unsigned char c) {
  const uint32_t code = (c >= 0x80 && c < 0xa0) ? kCp1252High[c - 0x80] : c;
  return code != 0 ? FT_Get_Char_Index(face, code) : 0;
}

// A byte of text in the symbol encoding as a glyph of the symbol face. A face with a
// Windows symbol table answers 0xf000 + byte; one with its symbols at the byte's own
// position in a Unicode table (no Greek where Unicode has it) answers the byte; a Unicode
// face answers the character the byte stands for.
FT_UInt symbolGlyph(FT_Face face, unsigned char c) {
  if (FT_Select_Charmap(face, FT_ENCODING_MS_SYMBOL) == 0) {
    if (const FT_UInt index = FT_Get_Char_Index(face, 0xf000u + c)) {
      return index;
    }
  }
  FT_Select_Charmap(face, FT_ENCODING_UNICODE);
  if (FT_Get_Char_Index(face, 0x03b1) == 0) {
    return FT_Get_Char_Index(face, c);
  }
  const uint32_t code = c >= 0x20 ? kSymbolToUnicode[c - 0x20] : 0;
  return code != 0 ? FT_Get_Char_Index(face, code) : 0;
}

// FreeType and the opened faces, kept for the life of the process as the window system
// keeps its fonts; drawing takes the lock, since a face is not safe to share.
class FontCache {
 public:
  ~FontCache() {
    for (auto& entry : faces_) {
      if (entry.second != nullptr) {
        FT_Done_Face(entry.second);
      }
    }
    if (library_ != nullptr) {
      FT_Done_FreeType(library_);
    }
  }

  std::mutex lock;

  FT_Face face(const std::string& path) {
    if (path.empty()) {
      return nullptr;
    }
    if (library_ == nullptr && FT_Init_FreeType(&library_) != 0) {
      library_ = nullptr;
      return nullptr;
    }
    auto found = faces_.find(path);
    if (found != faces_.end()) {
      return found->second;
    }
    FT_Face face = nullptr;
    if (FT_New_Face(library_, path.c_str(), 0, &face) != 0) {
      face = nullptr;
    }
    faces_[path] = face;
    return face;
  }

 private:
  FT_Library library_ = nullptr;
  std::map<std::string, FT_Face> faces_;
};

FontCache& cache() {
  static FontCache instance;
  return instance;
}

int32_t scaled(int32_t fontUnits, int32_t ppem, int32_t unitsPerEm) {
  // Rounded to the nearest pixel, as the window system scales a face's metrics.
  const int64_t v = int64_t(fontUnits) * ppem;
  return int32_t(v >= 0 ? (v + unitsPerEm / 2) / unitsPerEm
                        : -((-v + unitsPerEm / 2) / unitsPerEm));
}

struct Glyph {
  FT_UInt index;
  int32_t advance;
};

}  // namespace

FontRequest defaultFont() { return describeFont(0, 0, 0); }

std::string fontFileFor(const FontRequest& font) {
  if (font.decorative) {
    return findSymbol();
  }
  const bool bold = font.weight >= 600;
  return findSans(bold ? (font.italic ? "BoldItalic" : "Bold")
                       : (font.italic ? "Italic" : "Regular"));
}

void renderTextLine(Surface* s, const FontRequest& font, const char* text, const Rect& box,
                    bool opaque, int32_t alignment) {
  FontCache& fonts = cache();
  std::lock_guard<std::mutex> guard(fonts.lock);
  const std::string path = fontFileFor(font);
  FT_Face face = fonts.face(path);
  if (face == nullptr || face->units_per_EM == 0) {
    return;
  }
  // A negative size asks the window system for a cell height; take its size instead.
  const int32_t ppem = std::max(1, std::min(font.height < 0 ? -font.height : font.height, 1000));
  if (FT_Set_Pixel_Sizes(face, 0, FT_UInt(ppem)) != 0) {
    return;
  }
  const bool isSymbolFace = font.decorative;
  // The regular face stands in for weights and slants the symbol face does not have.
  const bool emboldenSymbol = isSymbolFace && font.weight >= 600;
  const bool slantSymbol = isSymbolFace && font.italic;

  int32_t ascent;
  int32_t descent;
  const TT_OS2* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  if (os2 != nullptr && os2->usWinAscent + os2->usWinDescent > 0) {
    ascent = scaled(os2->usWinAscent, ppem, face->units_per_EM);
    descent = scaled(os2->usWinDescent, ppem, face->units_per_EM);
  } else {
    ascent = scaled(face->ascender, ppem, face->units_per_EM);
    descent = scaled(-face->descender, ppem, face->units_per_EM);
  }

  const FT_Int32 loadFlags = FT_LOAD_DEFAULT;
  const auto loadGlyph = [&](FT_UInt index) {
    if (FT_Load_Glyph(face, index, loadFlags) != 0) {
      return false;
    }
    if (emboldenSymbol) {
      FT_GlyphSlot_Embolden(face->glyph);
    }
    if (slantSymbol) {
      FT_GlyphSlot_Oblique(face->glyph);
    }
    return true;
  };

  std::vector<Glyph> glyphs;
  int32_t width = 0;
  for (const unsigned char* c = reinterpret_cast<const unsigned char*>(text); *c != 0; ++c) {
    const FT_UInt index = isSymbolFace ? symbolGlyph(face, *c) : latinGlyph(face, *c);
    if (!loadGlyph(index)) {
      continue;
    }
    const int32_t advance = int32_t((face->glyph->advance.x + 32) >> 6);
    glyphs.push_back(Glyph{index, advance});
    width += advance;
  }
  const int32_t height = ascent + descent;

  int32_t x;
  if (alignment == kAlignCenter) {
    x = (box.left + box.right - width) / 2;
  } else if (alignment == kAlignRight) {
    x = box.right - width;
  } else {
    x = box.left;
  }
  // DrawText's vertical centring, halves truncated separately.
  const int32_t y = box.top + (box.bottom - box.top) / 2 - height / 2;

  const int32_t clipLeft = std::max(box.left, 0);
  const int32_t clipTop = std::max(box.top, 0);
  const int32_t clipRight = std::min(box.right, s->width());
  const int32_t clipBottom = std::min(box.bottom, s->height());
  const auto inClip = [&](int32_t px, int32_t py) {
    return px >= clipLeft && px < clipRight && py >= clipTop && py < clipBottom;
  };

  if (opaque) {
    for (int32_t py = y; py < y + height; ++py) {
      for (int32_t px = x; px < x + width; ++px) {
        if (inClip(px, py)) {
          s->setPixel(px, py, s->backgroundColor);
        }
      }
    }
  }

  const uint32_t color = s->textColor;
  const int32_t baseline = y + ascent;
  int32_t pen = x;
  for (const Glyph& glyph : glyphs) {
    if (loadGlyph(glyph.index) && FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) == 0) {
      const FT_Bitmap& bitmap = face->glyph->bitmap;
      const int32_t left = pen + face->glyph->bitmap_left;
      const int32_t top = baseline - face->glyph->bitmap_top;
      for (unsigned row = 0; row < bitmap.rows; ++row) {
        const unsigned char* line = bitmap.buffer + int64_t(row) * bitmap.pitch;
        for (unsigned column = 0; column < bitmap.width; ++column) {
          const int32_t px = left + int32_t(column);
          const int32_t py = top + int32_t(row);
          const uint32_t coverage = line[column];
          if (coverage != 0 && inClip(px, py)) {
            s->setPixel(px, py, blend(color, s->pixel(px, py), coverage));
          }
        }
      }
    }
    pen += glyph.advance;
  }

  if (font.underline && width > 0) {
    const int32_t thickness =
        std::max(1, scaled(face->underline_thickness, ppem, face->units_per_EM));
    const int32_t top = baseline - scaled(face->underline_position, ppem, face->units_per_EM);
    for (int32_t py = top; py < top + thickness; ++py) {
      for (int32_t px = x; px < x + width; ++px) {
        if (inClip(px, py)) {
          s->setPixel(px, py, color);
        }
      }
    }
  }
}

}  // namespace headless
