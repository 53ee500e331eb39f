// BMP files and packed DIBs as files, resources and the clipboard deliver
// them: any bytes, decoded both ways. A decode must never read past the
// input, and a picture it accepts must have the size its rows say.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "graphics/bmp/bmp_decode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A heap block of exactly the input's size, so a read past it is caught.
  const std::vector<uint8_t> input(data, data + size);
  for (const bool fileHeader : {true, false}) {
    BmpImage image;
    // A short RLE stream may describe a huge picture; keep each run small.
    const BmpStatus status =
        BmpDecode(input.data(), input.size(), fileHeader, &image, uint64_t(64) << 20);
    if (status != BmpStatus::kOk) {
      if (!image.rows.empty()) std::abort();
      continue;
    }
    if (image.width < 1 || image.width > 32767 || image.height < 1 || image.height > 32767 ||
        uint64_t(image.rowBytes) != BmpRgb24RowBytes(uint64_t(image.width)) ||
        image.rows.size() != size_t(image.rowBytes) * size_t(image.height))
      std::abort();
  }
  return 0;
}
