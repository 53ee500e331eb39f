/*
 * Decodes BMP bytes into top-down B G R pixels: the headers give size, depth and compression, then
 * the masks or palette are located, and the row loop converts the pixels. A running offset moves
 * past each part it meets and ends at the pixel data. Parts are checked against the byte count
 * before they are read, and the output is not touched until the checks have passed, so a refusal
 * leaves it as it was.
 */
#include "graphics/pictures/bmp_format.h"

namespace {

uint32_t U16(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
uint32_t U32(const uint8_t* p) { return U16(p) | U16(p + 2) << 16; }

// The value of a masked field scaled to 8 bits.
uint8_t Channel(uint32_t pixel, uint32_t mask) {
  // Besides giving 0 for an absent field, this keeps the loop below from searching for a set bit
  // that does not exist.
  if (!mask) return 0;
  int shift = 0;
  while (!(mask >> shift & 1)) ++shift;
  const uint32_t field = mask >> shift;
  int bits = 0;
  while (bits < 32 && (field >> bits & 1)) ++bits;
  const uint32_t value = (pixel & mask) >> shift;
  if (bits >= 8) return uint8_t(value >> (bits - 8));
  // Spread the field over 8 bits (a 5-bit 31 becomes 255).
  uint32_t wide = 0;
  // The field is repeated until at least 8 bits are filled, and the top 8 are kept: a 5-bit 16
  // becomes 16 << 5 | 16 = 528 in 10 bits, and 528 >> 2 = 132.
  for (int filled = 0; filled < 8; filled += bits) wide = wide << bits | value;
  return uint8_t(wide >> (((8 + bits - 1) / bits) * bits - 8));
}

}  // namespace

BmpStatus BmpDecode(const uint8_t* bytes, size_t size, bool fileHeader, BmpImage* out) {
  if (!bytes || !out) return BmpStatus::Truncated;
  size_t start = 0;
  uint64_t pixelOffset = 0;
  if (fileHeader) {
    if (size < 14) return BmpStatus::Truncated;
    if (bytes[0] != 'B' || bytes[1] != 'M') return BmpStatus::Unsupported;
    pixelOffset = U32(bytes + 10);
    start = 14;
  }
  if (size - start < 4) return BmpStatus::Truncated;
  const uint8_t* h = bytes + start;
  const uint32_t headerSize = U32(h);
  if (headerSize != 12 && headerSize < 40) return BmpStatus::BadHeaderSize;
  if (headerSize > size - start) return BmpStatus::Truncated;
  int64_t width, height;
  uint32_t depth, compression = 0, colours = 0;
  if (headerSize == 12) {
    width = U16(h + 4);
    height = int16_t(U16(h + 6));
    depth = U16(h + 10);
  } else {
    width = int32_t(U32(h + 4));
    height = int32_t(U32(h + 8));
    depth = U16(h + 14);
    compression = U32(h + 16);
    colours = U32(h + 32);
  }
  // The sides are 64-bit, so negating the lowest 32-bit height cannot overflow; the range check
  // then refuses it.
  const bool topDown = height < 0;
  if (topDown) height = -height;
  if (width < 1 || width > 32767 || height < 1 || height > 32767) return BmpStatus::Unsupported;
  uint64_t at = start + headerSize;

  uint32_t masks[3] = {0, 0, 0};
  if (compression == 3) {  // bit fields
    if (depth != 16 && depth != 32) return BmpStatus::Unsupported;
    if (headerSize == 40) {
      if (at + 12 > size) return BmpStatus::Truncated;
      for (int i = 0; i < 3; ++i) masks[i] = U32(bytes + at + 4 * i);
      at += 12;
    } else if (headerSize >= 52) {  // the masks are part of the longer headers
      for (int i = 0; i < 3; ++i) masks[i] = U32(h + 40 + 4 * i);
    } else {
      return BmpStatus::Unsupported;
    }
  } else if (compression != 0) {
    return BmpStatus::Unsupported;
  } else if (depth == 16) {
    masks[0] = 0x7C00, masks[1] = 0x03E0, masks[2] = 0x001F;
  }

  const uint8_t* palette = nullptr;
  uint32_t paletteEntries = 0;
  const uint32_t entrySize = headerSize == 12 ? 3 : 4;
  if (depth == 1 || depth == 4 || depth == 8) {
    // A count of 0, or one too large for the depth, means the full table: 0 at 8 bits gives 256
    // entries.
    paletteEntries = colours && colours < (1u << depth) ? colours : (1u << depth);
    if (at + uint64_t(paletteEntries) * entrySize > size) return BmpStatus::Truncated;
    palette = bytes + at;
    at += uint64_t(paletteEntries) * entrySize;
  } else if (depth != 16 && depth != 24 && depth != 32) {
    return BmpStatus::Unsupported;
  }
  // The file header's offset wins over the computed one, since a file may leave a gap before its
  // pixels; 0 keeps the computed one.
  if (fileHeader && pixelOffset) at = pixelOffset;

  const uint64_t rowBytes = ((uint64_t(width) * depth + 31) / 32) * 4;
  // The order of the tests matters: with an offset past the end, size - at would wrap to a huge
  // number.
  if (at > size || rowBytes * uint64_t(height) > size - at) return BmpStatus::Truncated;

  out->width = int32_t(width);
  out->height = int32_t(height);
  out->pixels.assign(size_t(width) * size_t(height) * 3, 0);
  for (int64_t y = 0; y < height; ++y) {
    // Bottom-up files store the last row first, so with a height of 4, output row 0 reads stored
    // row 3.
    const uint8_t* row = bytes + at + rowBytes * uint64_t(topDown ? y : height - 1 - y);
    uint8_t* target = out->pixels.data() + size_t(y) * size_t(width) * 3;
    for (int64_t x = 0; x < width; ++x, target += 3) {
      uint32_t value = 0;
      switch (depth) {
        case 1: value = row[x >> 3] >> (7 - (x & 7)) & 1; break;
        case 4: value = row[x >> 1] >> ((x & 1) ? 0 : 4) & 15; break;
        case 8: value = row[x]; break;
        case 16: value = U16(row + 2 * x); break;
        case 24:
          target[0] = row[3 * x], target[1] = row[3 * x + 1], target[2] = row[3 * x + 2];
          continue;
        case 32:
          value = U32(row + 4 * x);
          if (!masks[0]) {
            target[0] = uint8_t(value), target[1] = uint8_t(value >> 8), target[2] = uint8_t(value >> 16);
            continue;
          }
          break;
      }
      if (palette) {
        // An index past the palette reads as black.
        if (value < paletteEntries) {
          const uint8_t* entry = palette + size_t(value) * entrySize;
          target[0] = entry[0], target[1] = entry[1], target[2] = entry[2];
        }
      } else {
        target[0] = Channel(value, masks[2]);
        target[1] = Channel(value, masks[1]);
        target[2] = Channel(value, masks[0]);
      }
    }
  }
  return BmpStatus::Ok;
}
