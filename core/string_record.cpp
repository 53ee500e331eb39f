/*
 * Creates and releases counted string records, each a single heap block with the header in front
 * and its text behind, and keeps a running total of live ones.
 */
#include "core/string_record.h"

#include <cstdlib>
#include <cstring>

#include "core/check.h"

namespace {
int32_t g_liveRecords = 0;
}

int32_t StringLiveRecordCount() noexcept { return g_liveRecords; }

RT_ENTRY StringRecord* StringRecordAllocate(uint32_t length) noexcept {
  // Header, length byte, text, terminating zero; sizes past 4 GB cannot exist.
  const uint64_t size = uint64_t(sizeof(StringRecord)) + 2 + length;
  if (size > 0x7FFFFFF0u) return nullptr;
  auto* record = static_cast<StringRecord*>(std::malloc(size_t(size)));
  if (!record) return nullptr;
  record->count = 1;
  record->buffer = reinterpret_cast<uint8_t*>(record + 1);
  record->unused = 0;
  record->length = length;
  record->encoding = Encoding::ASCII;
  // Holds only the low 8 bits: a length of 300 stores 44 here, while the length field keeps the
  // full value.
  record->buffer[0] = uint8_t(length);
  record->buffer[1 + length] = 0;
  ++g_liveRecords;
  return record;
}

RT_ENTRY void StringRelease(StringRecord* record) noexcept {
  if (!record) return;
  if (record->count == 0) {
    CheckFailed(__FILE__, __LINE__, "release of a string record whose count is 0", "", "");
  }
  if (--record->count == 0) {
    --g_liveRecords;
    // The buffer points into this same block, so one free ends both.
    std::free(record);
  }
}
