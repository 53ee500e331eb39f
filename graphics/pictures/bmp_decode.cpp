/*
 * Turns BMP bytes into a 24-bit DIB picture by decoding them into a temporary top-down B G R
 * buffer and copying that into the new picture's bits.
 */
#include "graphics/pictures/bmp_decode.h"

#include <cstring>

#include "core/base/check.h"
#include "graphics/context/drawing_types.h"
#include "graphics/pictures/bmp_format.h"

RT_ENTRY DibPicture* BmpDecodeToRgb24(const uint8_t* bytes, uint32_t size, RtBool fileHeader) noexcept {
  BmpImage image;
  BmpStatus status;
  try {
    status = BmpDecode(bytes, size, fileHeader != 0, &image);
  } catch (...) {
    return nullptr;  // no memory for the pixels
  }
  if (status == BmpStatus::BadHeaderSize) RT_CHECK_FAILED("bitmap header of an unknown size");
  if (status != BmpStatus::Ok) return nullptr;
  DibPicture* picture = DibPictureNew(24, ShortRectPackFirst(0, 0),
                                      ShortRectPackFirst(int16_t(image.height), int16_t(image.width)));
  if (!picture) return nullptr;
  if (!picture->IsValid()) {
    PicturePortRelease(picture);
    return nullptr;
  }
  // Decoded rows are packed while DIB rows are padded to 4 bytes, so they are copied one by one: a
  // width of 3 gives 9 bytes here and a 12-byte stride there.
  const size_t rowBytes = size_t(image.width) * 3;
  for (int32_t y = 0; y < image.height; ++y)
    std::memcpy(picture->Bits() + size_t(y) * size_t(picture->RowBytes()),
                image.pixels.data() + size_t(y) * rowBytes, rowBytes);
  return picture;
}
