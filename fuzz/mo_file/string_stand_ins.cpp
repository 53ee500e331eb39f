// The native build's stand-ins for the string services that the hash table
// and the catalogue lookups call, whose real ones sit with the Windows
// conversions. The harness makes nothing but UTF-8 records, for which these
// do what the library's do; any other record stops the run, so that a
// stand-in never quietly answers for a path the library would take
// differently.
#include <cstdlib>
#include <cstring>

#include "core/strings/string_core.h"

namespace {

const StringRecord* Utf8Only(const StringRecord* record) {
  if (record && record->encoding != Encoding::UTF8) std::abort();
  return record;
}

int32_t CompareBytes(StringRecord** a, StringRecord** b) {
  const StringRecord* left = Utf8Only(a ? *a : nullptr);
  const StringRecord* right = Utf8Only(b ? *b : nullptr);
  const uint32_t n = StringByteLength(left), m = StringByteLength(right);
  const int c = n && m ? std::memcmp(StringBytes(left), StringBytes(right), n < m ? n : m) : 0;
  if (c != 0) return c;
  return n == m ? 0 : n < m ? -1 : 1;
}

}  // namespace

RT_ENTRY StringRecord** StringToUTF8(StringRecord** holder, StringRecord** out) noexcept {
  StringRecord* record = holder ? *holder : nullptr;
  Utf8Only(record);
  if (!out) return nullptr;
  StringRetainRecord(record);
  // As the library's: the out slot is overwritten, and released only when it
  // is the holder itself.
  StringRecord* old = *out;
  *out = record;
  if (out == holder) StringRelease(old);
  return out;
}

RT_ENTRY int32_t StringCompare(StringRecord** a, StringRecord** b) noexcept {
  // Only the case-folding tables call it, and the catalogue has none.
  (void)a, (void)b;
  std::abort();
}

RT_ENTRY int32_t StringCompareCaseSensitive(StringRecord** a, StringRecord** b) noexcept {
  return CompareBytes(a, b);
}
