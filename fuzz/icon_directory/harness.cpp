// Icon and cursor directories as files deliver them: any bytes, parsed as
// both types. Every accepted image must lie inside the input with its
// palette, colour and AND bits inside its own bytes.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "graphics/icons/icon_directory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A heap block of exactly the input's size, so a read past it is caught.
  const std::vector<uint8_t> input(data, data + size);
  for (const uint16_t type : {uint16_t(1), uint16_t(2)}) {
    std::vector<IconDirectoryImage> images;
    const IconStatus status = IconDirectoryParse(input.data(), input.size(), type, &images);
    if (status != IconStatus::kOk) {
      if (!images.empty()) std::abort();
      continue;
    }
    for (const IconDirectoryImage& image : images) {
      if (uint64_t(image.offset) + image.size > size) std::abort();
      if (image.status != IconStatus::kOk) continue;
      if (image.width < 1 || image.width > 32767 || image.height < 1 || image.height > 32767)
        std::abort();
      if (!image.png && uint64_t(image.andOffset) + image.andBytes > image.size) std::abort();
    }
  }
  return 0;
}
