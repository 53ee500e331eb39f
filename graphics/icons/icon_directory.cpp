/*
 * Turns the bytes of an icon or cursor file into one checked row per image. The 6-byte header and
 * the whole directory are checked first, and a fault there refuses the file; then each image is
 * parsed as PNG or DIB on its own, so a bad image costs just its own row. Readers are cut to an
 * image's bytes, and the offsets stored in a row have been proved to lie inside them, so later
 * code can add them to the file pointer without checking again.
 */
#include "graphics/icons/icon_directory.h"

#include "core/base/blob.h"

namespace {

constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
// Larger sides than a picture's 16-bit bounds hold are refused.
constexpr int32_t kMaxSide = 32767;

// Expects the caller to have matched the signature, which it skips unchecked. Only the leading
// IHDR fields are read; the pixel data is not looked at.
IconStatus ParsePng(BlobReader image, IconDirectoryImage* out) {
  // Signature, IHDR length, "IHDR", width, height (big-endian).
  uint32_t length = 0, tag = 0, width = 0, height = 0;
  image.Skip(8);
  image.U32BE(&length);
  image.U32BE(&tag);
  image.U32BE(&width);
  image.U32BE(&height);
  if (image.failed() || tag != 0x49484452u || length < 13) return IconStatus::kBadPng;
  // The sides are unsigned here, so a value with its top bit set counts as too large rather than
  // negative.
  if (width < 1 || width > kMaxSide || height < 1 || height > kMaxSide) return IconStatus::kBadPng;
  out->png = true;
  out->width = int32_t(width);
  out->height = int32_t(height);
  out->depth = 32;
  return IconStatus::kOk;
}

// Example: 32 x 32 at 4 bits with a 40-byte header. 16 palette entries put the colour bits at 40 +
// 64 = 104; they take 16 x 32 = 512 bytes, so the AND bits start at 616 and their 128 bytes end at
// 744.
IconStatus ParseDib(BlobReader image, IconDirectoryImage* out) {
  uint32_t headerSize = 0, compression = 0, colourCount = 0;
  int32_t width = 0, height = 0;
  uint16_t planes = 0, bitCount = 0;
  if (image.size() < 40) return IconStatus::kImageTooSmall;
  image.U32LE(&headerSize);
  image.U32LE(reinterpret_cast<uint32_t*>(&width));
  image.U32LE(reinterpret_cast<uint32_t*>(&height));
  image.U16LE(&planes);
  image.U16LE(&bitCount);
  image.U32LE(&compression);
  image.Skip(12);  // image size, resolutions
  image.U32LE(&colourCount);
  if (image.failed()) return IconStatus::kImageTooSmall;
  if (headerSize < 40 || headerSize > image.size()) return IconStatus::kBadImageHeader;
  const int64_t depth = int64_t(planes) * bitCount;
  if (planes != 1 || compression != 0) return IconStatus::kBadImageHeader;
  if (depth != 1 && depth != 4 && depth != 8 && depth != 16 && depth != 24 && depth != 32)
    return IconStatus::kBadImageHeader;
  // The height covers the colour bits and the AND bits.
  if (width < 1 || width > kMaxSide || height < 2 || height / 2 > kMaxSide)
    return IconStatus::kBadImageHeader;
  const int64_t rows = height / 2;
  uint64_t paletteEntries = 0;
  if (depth <= 8) {
    // A count of 0 stands for the full palette, 256 entries at 8 bits. Above 8 bits the count is
    // ignored and no palette is added.
    paletteEntries = colourCount ? colourCount : (1u << depth);
    if (paletteEntries > (1u << depth)) return IconStatus::kBadImageHeader;
  }
  const uint64_t xorOffset = uint64_t(headerSize) + paletteEntries * 4;
  const uint64_t xorBytes = uint64_t(IconRowBytes(width, depth)) * uint64_t(rows);
  const uint64_t andBytes = uint64_t(IconRowBytes(width, 1)) * uint64_t(rows);
  // Summed in 64 bits, so huge fields cannot wrap past the test. Once it passes, every offset is
  // at most the image's 32-bit size and the narrowing below loses nothing.
  if (xorOffset + xorBytes + andBytes > image.size()) return IconStatus::kImageBitsTruncated;
  out->width = width;
  out->height = int32_t(rows);
  out->depth = int32_t(depth);
  out->headerSize = headerSize;
  out->xorOffset = uint32_t(xorOffset);
  out->andOffset = uint32_t(xorOffset + xorBytes);
  out->andBytes = uint32_t(andBytes);
  return IconStatus::kOk;
}

}  // namespace

// Example: 33 pixels at 1 bit give (33 + 31) / 32 * 4 = 8 bytes.
uint32_t IconRowBytes(int64_t width, int64_t bits) {
  const int64_t bytes = (width * bits + 31) / 32 * 4;
  return bytes < 0 || bytes > int64_t(UINT32_MAX) ? 0 : uint32_t(bytes);
}

IconStatus IconDirectoryParse(const void* data, size_t size, uint16_t type,
                              std::vector<IconDirectoryImage>* images) {
  images->clear();
  BlobReader reader(data, size);
  uint16_t reserved = 0, fileType = 0, count = 0;
  reader.U16LE(&reserved);
  reader.U16LE(&fileType);
  reader.U16LE(&count);
  if (reader.failed()) return IconStatus::kTruncatedHeader;
  if (reserved != 0) return IconStatus::kBadReserved;
  if (fileType != type) return IconStatus::kBadType;
  // `remaining` no longer counts the 6 header bytes: with two entries, 38 bytes pass (32 / 16 = 2)
  // and 37 are refused.
  if (reader.remaining() / 16 < count) return IconStatus::kTruncatedDirectory;
  std::vector<IconDirectoryImage> rows(count);
  for (IconDirectoryImage& row : rows) {
    reader.Skip(4);  // width, height, colour count, reserved: the image's own header rules
    reader.U16LE(&row.hotspotX);
    reader.U16LE(&row.hotspotY);
    reader.U32LE(&row.size);
    reader.U32LE(&row.offset);
    // Subtracting after the first test avoids `offset + size`, which could wrap in 32 bits.
    if (row.offset > size || row.size > size - row.offset) return IconStatus::kImageOutsideFile;
  }
  for (IconDirectoryImage& row : rows) {
    BlobReader image(static_cast<const uint8_t*>(data) + row.offset, row.size);
    if (image.size() >= 8 && image.Expect(std::string_view(
                                 reinterpret_cast<const char*>(kPngSignature), 8))) {
      row.status = ParsePng(BlobReader(static_cast<const uint8_t*>(data) + row.offset, row.size),
                            &row);
    } else {
      row.status = ParseDib(BlobReader(static_cast<const uint8_t*>(data) + row.offset, row.size),
                            &row);
    }
  }
  *images = std::move(rows);
  return IconStatus::kOk;
}
