/*
 * Splits database records into views of the caller's bytes and tells movie kinds apart by their
 * leading bytes, keeping no state of its own.
 */
#include "files/resources/resource_formats.h"

#include <cstring>

#include "core/base/blob.h"

bool DatabaseResourceParse(const uint8_t* bytes, uint32_t size, DatabaseResourceView* view) noexcept {
  if (!bytes || !view) return false;
  BlobReader reader(reinterpret_cast<const char*>(bytes), size);
  uint32_t nameLength = 0, payloadSize = 0;
  std::string_view name, payload;
  // With L = 3 and P = 2 the record needs 4 + 3 + 4 + 2 = 13 bytes; at 12 the last read fails
  // before the view is written.
  if (!reader.U32LE(&nameLength) || !reader.Bytes(nameLength, &name) ||
      !reader.U32LE(&payloadSize) || !reader.Bytes(payloadSize, &payload))
    return false;
  view->engine = name;
  view->payload = reinterpret_cast<const uint8_t*>(payload.data());
  view->payloadSize = payloadSize;
  return true;
}

const char* MovieExtensionSniff(const uint8_t* bytes, uint32_t size) noexcept {
  if (bytes && size >= 11 && std::memcmp(bytes, "RIFF", 4) == 0 &&
      std::memcmp(bytes + 8, "AVI", 3) == 0)
    return ".avi";
  if (bytes && size >= 4) {
    // Built byte by byte, so neither alignment nor host byte order matters.
    const uint32_t first = uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 |
                           uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
    if (first == 0x75B22630u) return ".asf";
  }
  return ".mov";
}
