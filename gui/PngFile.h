// PNG files of pixel blocks: snapshots of surfaces, test cards, expected pictures of tests.
// Pixels are colour words (red lowest); alpha is not stored, files are RGB.
#pragma once

#include <stdint.h>

#include <vector>

// Writes width by height pixels, row by row. False if the file cannot be written whole
// (every write and the close are checked).
bool writePng(const char* path, int32_t width, int32_t height, const uint32_t* pixels);

// The same PNG file's bytes, in memory. False for an empty or missing picture.
bool encodePng(int32_t width, int32_t height, const uint32_t* pixels,
               std::vector<unsigned char>* bytes);

// Reads an image file (PNG or BMP) into colour words with alpha 0. False if it cannot.
bool readImageFile(const char* path, int32_t* width, int32_t* height,
                   std::vector<uint32_t>* pixels);

// Decodes an image held in memory (PNG or BMP) the same way.
bool decodeImage(const unsigned char* data, int32_t size, int32_t* width, int32_t* height,
                 std::vector<uint32_t>* pixels);
