// BMP bytes as a bitmap resource holds them: any bytes, read with and
// without the file header. Decoding must never read past the input, and a
// decoded image must hold exactly its rows.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "graphics/pictures/bmp_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A heap block of exactly the input's size, so a read past it is caught.
  const std::vector<uint8_t> input(data, data + size);
  for (bool fileHeader : {false, true}) {
    BmpImage image;
    if (BmpDecode(input.data(), input.size(), fileHeader, &image) != BmpStatus::Ok) continue;
    if (image.width < 1 || image.height < 1 ||
        image.pixels.size() != size_t(image.width) * size_t(image.height) * 3)
      std::abort();
  }
  return 0;
}
