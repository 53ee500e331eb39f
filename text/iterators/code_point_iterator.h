// Walking a text code point by code point.
#pragma once

#include "core/strings/text_record.h"

// {text (one reference owned by the iterator), current code point, offset
// in units, width of the current code point in units (1 or 2), limit (the
// text's length in units, 0 for the empty text)}. At its end when offset
// equals limit. Copying moves the text reference with retain and release;
// destruction drops it.
struct CodePointIterator {
  TextRecord* text = nullptr;
  uint32_t current = 0;
  uint32_t offset = 0;
  int32_t width = 0;
  int32_t limit = 0;

  CodePointIterator() noexcept = default;
  CodePointIterator(const CodePointIterator& other) noexcept;
  CodePointIterator& operator=(const CodePointIterator& other) noexcept;
  ~CodePointIterator();
  bool atEnd() const noexcept { return offset >= uint32_t(limit); }
};
static_assert(sizeof(CodePointIterator) == 20);
static_assert(offsetof(CodePointIterator, current) == 4);
static_assert(offsetof(CodePointIterator, offset) == 8);
static_assert(offsetof(CodePointIterator, width) == 12);
static_assert(offsetof(CodePointIterator, limit) == 16);

// (Re)starts the iterator over *text (borrowed; the iterator takes a
// reference of its own and drops the one it held): at the first code point,
// or at the end when atEnd is set. The empty text is at its end either way.
RT_ENTRY void CodePointIteratorInit(CodePointIterator* iterator, TextRecord** text,
                                    RtBool atEnd) noexcept;
// The two forms of Init into *out.
RT_ENTRY void CodePointIteratorBegin(TextRecord** text, CodePointIterator* out) noexcept;
RT_ENTRY void CodePointIteratorEnd(TextRecord** text, CodePointIterator* out) noexcept;
// Steps over the current code point and decodes the next one. At the end:
// failed check, no move.
RT_ENTRY void CodePointIteratorAdvance(CodePointIterator* iterator) noexcept;
// *code = the code point at the unit offset, returning its width: 2 for a
// lead surrogate followed by a trail surrogate, otherwise 1 (a lone
// surrogate is its own code point). An offset at or past the limit: failed
// check, *code = 0, width 1.
RT_ENTRY int32_t CodePointIteratorDecodeAt(CodePointIterator* iterator, uint32_t offset,
                                           uint32_t* code) noexcept;
// True when the two iterators are over different texts or at different
// offsets (the loop test of a walk from begin to end).
RT_ENTRY RtBool CodePointIteratorDiffers(const CodePointIterator* a,
                                         const CodePointIterator* b) noexcept;
