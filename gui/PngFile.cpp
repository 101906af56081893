/*
 * Converts between the toolkit's colour words and PNG or BMP data through stb. Writing packs each
 * word's low three bytes into an RGB byte row, encodes the whole picture in memory, and only then
 * opens the file. Reading asks stb for three channels whatever the file holds and unpacks them
 * into words with alpha 0. The width, height and pixel out-parameters are written only on success.
 */
#include "gui/PngFile.h"

#include <stddef.h>
#include <stdio.h>

extern "C" {
#include <stb_image.h>
#include <stb_image_write.h>
}

namespace {
// Fills the vector with w times h words from packed RGB triples; for the bytes 0x11, 0x22, 0x33
// the word is 0x00332211. The vector is resized, so any earlier content is replaced.
void toWords(const unsigned char* rgb, int w, int h, std::vector<uint32_t>* pixels) {
  pixels->resize(size_t(w) * size_t(h));
  for (size_t i = 0; i < pixels->size(); ++i) {
    const unsigned char* p = rgb + 3 * i;
    (*pixels)[i] = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
  }
}
}  // namespace

bool encodePng(int32_t width, int32_t height, const uint32_t* pixels,
               std::vector<unsigned char>* bytes) {
  if (pixels == nullptr || width <= 0 || height <= 0) {
    return false;
  }
  // Three bytes per pixel, row after row, which is why the stride handed to stb below is width *
  // 3; the alpha byte of each word is dropped here.
  std::vector<unsigned char> rgb(size_t(width) * size_t(height) * 3);
  for (size_t i = 0; i < size_t(width) * size_t(height); ++i) {
    rgb[3 * i] = uint8_t(pixels[i]);
    rgb[3 * i + 1] = uint8_t(pixels[i] >> 8);
    rgb[3 * i + 2] = uint8_t(pixels[i] >> 16);
  }
  // Cleared first because the callback only appends what stb hands it.
  bytes->clear();
  auto append = [](void* context, void* data, int size) {
    auto* out = static_cast<std::vector<unsigned char>*>(context);
    const auto* p = static_cast<const unsigned char*>(data);
    out->insert(out->end(), p, p + size);
  };
  return stbi_write_png_to_func(append, bytes, width, height, 3, rgb.data(), width * 3) != 0 &&
         !bytes->empty();
}

bool writePng(const char* path, int32_t width, int32_t height, const uint32_t* pixels) {
  std::vector<unsigned char> bytes;
  if (path == nullptr || !encodePng(width, height, pixels, &bytes)) {
    return false;
  }
  FILE* file = fopen(path, "wb");
  if (file == nullptr) {
    return false;
  }
  // A short write and a failed close both count as failure; the partly written file is left where
  // it is.
  const bool written = fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  const bool closed = fclose(file) == 0;
  return written && closed;
}

bool readImageFile(const char* path, int32_t* width, int32_t* height,
                   std::vector<uint32_t>* pixels) {
  int w = 0;
  int h = 0;
  int channels = 0;
  // The last argument forces three channels, so grey or alpha images arrive as RGB too.
  unsigned char* rgb = stbi_load(path, &w, &h, &channels, 3);
  if (rgb == nullptr) {
    return false;
  }
  toWords(rgb, w, h, pixels);
  stbi_image_free(rgb);
  *width = w;
  *height = h;
  return true;
}

bool decodeImage(const unsigned char* data, int32_t size, int32_t* width, int32_t* height,
                 std::vector<uint32_t>* pixels) {
  int w = 0;
  int h = 0;
  int channels = 0;
  unsigned char* rgb = stbi_load_from_memory(data, size, &w, &h, &channels, 3);
  if (rgb == nullptr) {
    return false;
  }
  toWords(rgb, w, h, pixels);
  stbi_image_free(rgb);
  *width = w;
  *height = h;
  return true;
}
