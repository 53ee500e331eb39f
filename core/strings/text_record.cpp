/*
 * Creates, shares and frees reference-counted UTF-16 text records. Every creation path ends in
 * TextRecordNew, which takes the unit buffer over whether or not it succeeds, so a caller must not
 * free it afterwards. The live count rises there and falls in TextRelease when the last reference
 * goes; both it and the reference counts are plain integers changed without a lock.
 */
#include "core/strings/text_record.h"
#include "core/base/memory.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace {
int32_t g_liveTexts = 0;
}

int32_t TextLiveRecordCount() noexcept { return g_liveTexts; }

TextRecord* TextRecordNew(char16_t* units, int32_t length, int32_t graphemes) noexcept {
  if (!units || length < 1) {
    RtFree(units);
    return nullptr;
  }
  auto* record = static_cast<TextRecord*>(RtCalloc(1, sizeof(TextRecord)));
  if (!record) {
    RtFree(units);
    return nullptr;
  }
  record->count = 1;
  record->units = units;
  record->length = length;
  record->graphemes = graphemes;
  ++g_liveTexts;
  return record;
}

RT_ENTRY char16_t* TextBufferAlloc(int32_t n) noexcept {
  if (n < 0) return nullptr;
  // Value-initialised: every unit zero, so the terminating unit is in place.
  return RtAllocArray<char16_t>(size_t(n));
}

RT_ENTRY TextRecord** TextWrapBuffer(TextRecord** out, char16_t* buffer, int32_t length,
                                     int32_t graphemes) noexcept {
  // TextRecordNew frees a buffer it does not wrap, so a non-null buffer with
  // no units does not leak.
  *out = TextRecordNew(buffer, length, graphemes);
  return out;
}

RT_ENTRY TextRecord** TextFromUTF16Copy(TextRecord** out, const char16_t* units,
                                        int32_t length) noexcept {
  *out = nullptr;
  // INT32_MAX is refused because length + 1 would overflow. A length of 3 allocates 4 zeroed units
  // and copies 6 bytes, leaving the last unit as the terminator.
  if (!units || length < 1 || length == INT32_MAX) return out;
  char16_t* buffer = TextBufferAlloc(length + 1);
  if (!buffer) return out;
  std::memcpy(buffer, units, size_t(length) * sizeof(char16_t));
  return TextWrapBuffer(out, buffer, length, 0);
}

RT_ENTRY TextRecord* TextRetain(TextRecord* record) noexcept {
  if (record) ++record->count;
  return record;
}

RT_ENTRY void TextRelease(TextRecord* record) noexcept {
  if (!record) return;
  if (--record->count != 0) return;
  RtFree(record->units);
  record->units = nullptr;
  RtFree(record->auxiliary);
  record->auxiliary = nullptr;
  --g_liveTexts;
  RtFree(record);
}

RT_ENTRY void TextRetainAndRelease(TextRecord* a, TextRecord* b) noexcept {
  // Retaining first matters when a and b are the same record: a count of 1 goes to 2 and back to 1
  // instead of reaching zero and freeing it.
  TextRetain(a);
  TextRelease(b);
}
