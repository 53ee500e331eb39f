// The BMP and packed-DIB decoder: bytes from files, resources, the
// clipboard and plug-ins turned into top-down 24-bit rows. Pure code with
// no platform header (it parses outside input and is fuzzed natively).
//
// Every field is read through one bounds-checked reader over the bytes
// given, so nothing past `size` is ever read: sizes and offsets are checked
// before use, in 64 bits, and sides against the 16-bit picture bounds
// before anything is allocated.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Why a decode was refused; kOk when it was not.
enum class BmpStatus : int32_t {
  kOk = 0,
  kNoData,           // null data or a size of 0
  kTruncated,        // a header, palette, mask or row reaches past the data
  kBadSignature,     // a file header whose first bytes are not "BM"
  kBadHeader,        // a header size no decoder knows
  kBadSize,          // a side outside 1..32767, or too many pixels
  kBadDepth,         // a bit count that is not 1, 4, 8, 16, 24 or 32
  kBadCompression,   // a compression the bit count cannot have
  kBadOffset,        // the pixel data offset lies inside the headers or past the end
  kBadRle,           // an RLE stream that runs past its data
};

// The decoded picture: `height` top-down rows of `rowBytes` bytes, each
// `width` pixels of blue, green, red, padded to 4 bytes.
struct BmpImage {
  int32_t width = 0;
  int32_t height = 0;
  int32_t rowBytes = 0;
  std::vector<uint8_t> rows;
};

// The most bytes the 24-bit rows of a decode may take by default: the
// 32-bit picture they become must stay below 2^31 bytes.
constexpr uint64_t kBmpDefaultMaxRowBytes = uint64_t(0x7FFFFFFF) / 4 * 3;

// Bytes of a padded 24-bit row of `width` pixels, in 64 bits.
constexpr uint64_t BmpRgb24RowBytes(uint64_t width) { return (3 * width + 3) / 4 * 4; }

// Decodes `size` bytes at `data`: a BMP file when `hasFileHeader` (a
// 14-byte file header whose data offset locates the pixels), else a packed
// DIB (header, bit-field masks, palette of biClrUsed or 2^bits entries,
// then the pixels). Headers of 12 (core), 40, 52, 56, 64, 108 and 124
// bytes; 1, 4, 8, 16, 24 and 32 bits; uncompressed, RLE8, RLE4 and bit
// fields; top-down or bottom-up rows; palettes shorter than 2^bits (the
// missing entries are black). Palette indexes mean what the palette says
// at every depth. The fourth byte of 32-bit pixels is dropped.
// On success fills *out and answers kOk; otherwise *out is left empty.
// `maxRowBytes` bounds the decoded rows' size (a short RLE stream can
// describe a huge picture).
BmpStatus BmpDecode(const uint8_t* data, size_t size, bool hasFileHeader, BmpImage* out,
                    uint64_t maxRowBytes = kBmpDefaultMaxRowBytes) noexcept;

// Bytes of the palette after a DIB header: `headerSize` 12 (core: 3-byte
// entries) or more (4-byte entries, `coloursUsed` taken as 16 bits when not
// 0, else 2^bits); 0 above 8 bits. Unknown bit counts give 0.
int32_t BmpPaletteBytes(uint32_t headerSize, uint16_t bitCount, uint32_t coloursUsed) noexcept;
