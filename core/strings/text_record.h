// Immutable reference-counted UTF-16 text.
#pragma once

#include "core/base/api.h"

// One zero-filled heap block (calloc/free); the empty text is a null pointer
// and no record of zero units is ever made. Records are at least 4-byte
// aligned: dynamic values tag their pointers in the low two bits.
struct TextRecord {
  int32_t count;         // 1 at creation; plain integer
  char16_t* units;       // length + 1 units, the last one 0; RtAlloc (TextBufferAlloc)
  int32_t length;        // UTF-16 units, at least 1
  int32_t graphemes;     // cached cluster count; below 1 = not counted
  void* auxiliary;       // an RtAlloc block freed with the record; stays null here
};
static_assert(sizeof(TextRecord) == 20);
static_assert(alignof(TextRecord) >= 4);
static_assert(offsetof(TextRecord, count) == 0);
static_assert(offsetof(TextRecord, units) == 4);
static_assert(offsetof(TextRecord, length) == 8);
static_assert(offsetof(TextRecord, graphemes) == 12);
static_assert(offsetof(TextRecord, auxiliary) == 16);

// Wraps `units` (an RtAlloc block, length + 1 units, the last 0; owned from now on)
// in a new record with count 1 and the given grapheme cache. A null buffer
// or a length below 1 gives null (and frees the buffer); so does memory
// running out.
TextRecord* TextRecordNew(char16_t* units, int32_t length, int32_t graphemes) noexcept;

// A zero-filled array of n units (an RtAlloc block); pass length + 1 for
// room for the terminating unit. A negative n or no memory gives null.
RT_ENTRY char16_t* TextBufferAlloc(int32_t n) noexcept;

// Takes over `buffer` (from TextBufferAlloc: length + 1 units, last one 0)
// and stores a new record {count 1, cache = graphemes} in *out (which must
// not hold a reference). A null buffer or a length of 0 or less stores null;
// a non-null buffer is then freed. Returns out.
RT_ENTRY TextRecord** TextWrapBuffer(TextRecord** out, char16_t* buffer, int32_t length,
                                     int32_t graphemes) noexcept;

// Copies `length` units into a new record stored in *out (cache 0). Null
// units or a length of 0 or less store null. Returns out.
RT_ENTRY TextRecord** TextFromUTF16Copy(TextRecord** out, const char16_t* units,
                                        int32_t length) noexcept;

// The same record with one more reference; null passes through.
RT_ENTRY TextRecord* TextRetain(TextRecord* record) noexcept;
// Drops one reference; frees units, auxiliary buffer and record at zero.
// Null does nothing.
RT_ENTRY void TextRelease(TextRecord* record) noexcept;
// Adds a reference to a, then drops one from b (an assignment b -> a).
RT_ENTRY void TextRetainAndRelease(TextRecord* a, TextRecord* b) noexcept;

// Number of text records alive (tests).
int32_t TextLiveRecordCount() noexcept;
