// The native build's stand-ins for the parts of the library that need
// Windows: the failed-check reporters (counted, not printed: the fuzzer
// feeds malformed input on purpose) and the string maker used by the
// integer writers (records from the pure allocator).
#include "fuzz/support/fuzz_support.h"

#include <cstring>

#include "core/base/check.h"
#include "core/strings/string_core.h"

namespace {
size_t g_checks = 0;
}

size_t FuzzChecksReported() { return g_checks; }

RT_ENTRY void CheckFailed(const char*, int32_t, const char*, const char*, const char*) noexcept {
  ++g_checks;
}

RT_ENTRY void CheckFailedFormat(const char*, int32_t, const char*, const char*, const char*,
                                ...) noexcept {
  ++g_checks;
}

StringRecord* StringMake(const void* bytes, uint32_t length, TextEncoding encoding) noexcept {
  if (length == 0) return nullptr;
  StringRecord* record = StringRecordAllocate(length);
  if (!record) return nullptr;
  if (bytes) std::memcpy(record->buffer + 1, bytes, length);
  record->encoding = encoding;
  return record;
}
