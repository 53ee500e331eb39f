#include "core/strings/string_record.h"

#include <cstdlib>
#include <cstring>

#include "core/base/check.h"
#include "core/base/memory.h"

namespace {
int32_t g_liveRecords = 0;

// Released short records wait here for the next record of their size
// class: a program that reads a file line by line makes and drops a record
// per line, and the C run time's malloc and free cost several times the
// copy. The blocks stay the C run time's own (code that frees a record
// with free still may), a short record's block is made at its class's
// full size so any record of the class fits in it, and the lists are
// short, so little memory waits here.
constexpr uint32_t kSpareStep = 16;
constexpr uint32_t kSpareLargest = 256;
constexpr uint32_t kSpareClasses = kSpareLargest / kSpareStep;
constexpr uint32_t kSparePerClass = 8;

struct SpareList {
  uint32_t count;
  void* blocks[kSparePerClass];
};
SpareList g_spare[kSpareClasses];

// Header, length byte, text, then four zero bytes: one terminates 8-bit
// text, all four a 16-bit or 32-bit one.
constexpr uint64_t RecordBlockSize(uint32_t length) {
  return uint64_t(sizeof(StringRecord)) + 1 + uint64_t(length) + 4;
}

// The size class of a block of `size` bytes (at most kSpareLargest).
constexpr uint32_t SpareClass(uint64_t size) { return uint32_t(size - 1) / kSpareStep; }
}  // namespace

int32_t StringLiveRecordCount() noexcept { return g_liveRecords; }

RT_ENTRY StringRecord* StringRecordAllocate(uint32_t length) noexcept {
  // Sizes near 2 GB are refused.
  uint64_t size = RecordBlockSize(length);
  if (size > 0x7FFFFFF0u) return nullptr;
  StringRecord* record = nullptr;
  if (size <= kSpareLargest) {
    SpareList& spare = g_spare[SpareClass(size)];
    if (spare.count) {
      // An injected failure leaves the block where it was.
      record = static_cast<StringRecord*>(RtBlockReuse(spare.blocks[spare.count - 1]));
      if (!record) return nullptr;
      --spare.count;
    }
    size = (uint64_t(SpareClass(size)) + 1) * kSpareStep;
  }
  if (!record) record = static_cast<StringRecord*>(RtAlloc(size_t(size)));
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
    // The length can only have shrunk since the record was made, so its
    // block is at least as large as the class says.
    const uint64_t size = RecordBlockSize(record->length);
    if (size <= kSpareLargest && record->buffer == reinterpret_cast<uint8_t*>(record + 1)) {
      SpareList& spare = g_spare[SpareClass(size)];
      if (spare.count < kSparePerClass) {
        // A record used after its release then fails at once, as a freed
        // block would: it has no bytes.
        record->buffer = nullptr;
        RtBlockKeep(record);
        spare.blocks[spare.count++] = record;
        return;
      }
    }
    RtFree(record);
  }
}
