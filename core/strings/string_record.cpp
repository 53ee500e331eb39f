#include "core/strings/string_record.h"

#include <cstdlib>
#include <cstring>

#include "core/base/check.h"
#include "core/base/memory.h"

namespace {
int32_t g_liveRecords = 0;
}

int32_t StringLiveRecordCount() noexcept { return g_liveRecords; }

RT_ENTRY StringRecord* StringRecordAllocate(uint32_t length) noexcept {
  // Header, length byte, text, then four zero bytes: one terminates 8-bit
  // text, all four a 16-bit or 32-bit one. Sizes near 2 GB are refused.
  const uint64_t size = uint64_t(sizeof(StringRecord)) + 1 + uint64_t(length) + 4;
  if (size > 0x7FFFFFF0u) return nullptr;
  auto* record = static_cast<StringRecord*>(RtAlloc(size_t(size)));
  if (!record) return nullptr;
  record->count = 1;
  record->buffer = reinterpret_cast<uint8_t*>(record + 1);
  record->unused = 0;
  record->length = length;
  record->encoding = Encoding::ASCII;
  record->buffer[0] = uint8_t(length);
  std::memset(record->buffer + 1 + length, 0, 4);
  ++g_liveRecords;
  return record;
}

RT_ENTRY void StringRelease(StringByValue record) noexcept {
  if (!record) return;
  if (record->count == 0) {
    CheckFailed(__FILE__, __LINE__, "release of a string record whose count is 0", "", "");
  }
  if (--record->count == 0) {
    --g_liveRecords;
    RtFree(record);
  }
}
