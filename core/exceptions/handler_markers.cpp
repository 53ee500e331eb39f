#include "core/exceptions/handler_markers.h"

#include <cstring>

namespace {
uint32_t Word32At(const uint8_t* p) {
  uint32_t w;
  std::memcpy(&w, p, 4);
  return w;
}
}  // namespace

bool HandlerMarkersScanIn(const uint8_t* codeAddress, const uint8_t* end, int16_t* variableOffset,
                          const uint8_t** handler) noexcept {
  int32_t depth = 0;
  const uint8_t* p = codeAddress;
  while (p < end) {
    const uint8_t byte = *p;
    uintptr_t left = uintptr_t(end - p);
    // `ret n` (C2) ends a function as surely as `ret`: scanning on would take
    // the next function's handler with this function's frame.
    if ((byte == 0xC9 || byte == 0x5D) && left >= 2 && (p[1] == 0xC3 || p[1] == 0xC2))
      return false;
    if ((byte == 0xE9 || byte == 0xEB) && left >= 9) {
      uint32_t marker = Word32At(p + 5);
      if (marker == kMarkerHandler) {
        // The handler's variable offset and at least its first byte must
        // lie within the bound.
        if (depth == 0 && left > 13) {
          int16_t offset;
          std::memcpy(&offset, p + 11, 2);
          *variableOffset = offset;
          *handler = p + 13;
          return true;
        }
      } else if (marker == kMarkerRegionOpen) {
        ++depth;
      } else if (marker == kMarkerRegionClose) {
        if (depth > 0) --depth;
      } else {
        p += byte == 0xEB ? 2 : 3;
        continue;
      }
    }
    ++p;
  }
  return false;
}
