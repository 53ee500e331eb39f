// The icon and cursor file directory (pure code: no Windows header, so it
// is built natively and fuzzed). Every field comes from outside and is
// checked against the bytes that are really there before anything uses it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Why a directory was refused or an image left out.
enum class IconStatus : int32_t {
  kOk = 0,
  kTruncatedHeader,     // fewer than 6 bytes
  kBadReserved,         // reserved word not 0
  kBadType,             // not the type asked for (1 icon, 2 cursor)
  kTruncatedDirectory,  // count x 16 bytes not all there
  kImageOutsideFile,    // an entry's offset + size runs past the end
  // Reasons an image is left out (the directory stays usable).
  kImageTooSmall,       // bytesInRes below a 40-byte header
  kBadImageHeader,      // header size, planes, depth, compression or sides
  kImageBitsTruncated,  // palette, colour or AND bits past bytesInRes
  kBadPng,              // a PNG image without a readable IHDR
};

// One image of the directory. Offsets count from the start of the file;
// `headerOffset` is the image's own first byte (its BITMAPINFOHEADER or
// PNG signature).
struct IconDirectoryImage {
  uint32_t offset = 0;       // imageOffset
  uint32_t size = 0;         // bytesInRes
  IconStatus status = IconStatus::kOk;
  bool png = false;
  int32_t width = 0;         // biWidth, or the PNG's width
  int32_t height = 0;        // biHeight / 2 (colour + AND), or the PNG's height
  int32_t depth = 0;         // biPlanes x biBitCount; 32 for PNG
  uint32_t headerSize = 0;   // biSize (0 for PNG)
  uint32_t xorOffset = 0;    // from `offset`: header + palette
  uint32_t andOffset = 0;    // from `offset`: colour bits + their size
  uint32_t andBytes = 0;     // size of the AND bits
  uint16_t hotspotX = 0, hotspotY = 0;  // cursors: planes and bit count of the entry
};

// Parses the directory of an icon (`type` 1) or cursor (`type` 2) file of
// `size` bytes. kOk fills `images` (one row per entry, in file order; rows
// whose status is not kOk are images to leave out). Any other status is a
// refusal of the whole file and leaves `images` empty. A count of 0 is a
// valid, empty directory.
IconStatus IconDirectoryParse(const void* data, size_t size, uint16_t type,
                              std::vector<IconDirectoryImage>* images);

// Bytes of a row of `width` pixels at `bits` per pixel, padded to 32 bits
// (0 when it would not fit 32 bits).
uint32_t IconRowBytes(int64_t width, int64_t bits);
