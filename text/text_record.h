// Immutable reference-counted UTF-16 text.
#pragma once

#include "core/api.h"

// One zero-filled heap block; the empty text is a null pointer and no record
// of zero units is ever made.
struct TextRecord {
  int32_t count;         // 1 at creation
  char16_t* units;       // length + 1 units, the last one 0; array new
  int32_t length;        // UTF-16 units, at least 1
  int32_t graphemes;     // cached cluster count; below 1 = not counted
  void* auxiliary;       // freed with the record; stays null here
};
static_assert(sizeof(TextRecord) == 20);
static_assert(offsetof(TextRecord, units) == 4);
static_assert(offsetof(TextRecord, length) == 8);
static_assert(offsetof(TextRecord, graphemes) == 12);
static_assert(offsetof(TextRecord, auxiliary) == 16);

// Wraps `units` (array new, length + 1 units, the last 0; owned from now on)
// in a new record with count 1 and the given grapheme cache. A null buffer
// or a length below 1 gives null (and frees the buffer); so does memory
// running out.
TextRecord* TextRecordNew(char16_t* units, int32_t length, int32_t graphemes) noexcept;

// The same record with one more reference; null passes through.
RT_ENTRY TextRecord* TextRetain(TextRecord* record) noexcept;
// Drops one reference; frees units, auxiliary buffer and record at zero.
RT_ENTRY void TextRelease(TextRecord* record) noexcept;

// Number of text records alive (tests).
int32_t TextLiveRecordCount() noexcept;
