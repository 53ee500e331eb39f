// Reading BMP bytes into 24-bit pixels: pure code (no platform header),
// fuzzable. Every offset and row is checked against the byte count.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

enum class BmpStatus {
  Ok,
  Truncated,        // a header, palette, mask or row lies past the bytes
  BadHeaderSize,    // neither the 12-byte core header nor 40 bytes or more
  Unsupported,      // depth, compression or size this reader does not take
};

struct BmpImage {
  int32_t width = 0, height = 0;
  std::vector<uint8_t> pixels;  // top-down rows of width * 3 bytes, B G R
};

// Decodes `size` bytes: with `fileHeader` they start with the 14-byte file
// header (whose pixel offset is used), else with the bitmap header itself
// (pixels after the header, masks and palette). Takes 1, 4, 8, 16, 24 and
// 32 bits per pixel uncompressed (16 and 32 also with bit-field masks),
// bottom-up and top-down, sides 1..32767.
BmpStatus BmpDecode(const uint8_t* bytes, size_t size, bool fileHeader, BmpImage* out);
