/*
 * Steps through UTF-16 units one code point at a time, with no state beyond an offset, the width
 * of the code point there and a limit. Init and Advance both decode through
 * CodePointIteratorDecodeAt, and the stored width is what the next Advance adds to the offset. A
 * walk ends when its offset reaches the limit, which is where CodePointIteratorEnd starts.
 */
#include "text/iterators/code_point_iterator.h"

#include <unicode/utf16.h>

#include "core/base/check.h"

CodePointIterator::CodePointIterator(const CodePointIterator& other) noexcept
    : text(TextRetain(other.text)),
      current(other.current),
      offset(other.offset),
      width(other.width),
      limit(other.limit) {}

CodePointIterator& CodePointIterator::operator=(const CodePointIterator& other) noexcept {
  TextRecord* previous = text;
  // The new text is retained before the old one is released, so assigning an iterator to itself
  // cannot free the text in between.
  text = TextRetain(other.text);
  TextRelease(previous);
  current = other.current;
  offset = other.offset;
  width = other.width;
  limit = other.limit;
  return *this;
}

CodePointIterator::~CodePointIterator() { TextRelease(text); }

RT_ENTRY void CodePointIteratorInit(CodePointIterator* iterator, TextRecord** text,
                                    RtBool atEnd) noexcept {
  if (!iterator) return;
  TextRecord* source = text ? *text : nullptr;
  TextRecord* previous = iterator->text;
  iterator->text = TextRetain(source);
  TextRelease(previous);
  iterator->current = 0;
  iterator->offset = 0;
  iterator->width = 0;
  // A limit of 0 also stands for a missing record or missing units, so the begin and end of such a
  // text both have offset 0.
  iterator->limit = source && source->units && source->length > 0 ? source->length : 0;
  if (atEnd) {
    iterator->offset = uint32_t(iterator->limit);
  } else if (iterator->limit > 0) {
    iterator->width = CodePointIteratorDecodeAt(iterator, 0, &iterator->current);
  }
}

RT_ENTRY void CodePointIteratorBegin(TextRecord** text, CodePointIterator* out) noexcept {
  CodePointIteratorInit(out, text, 0);
}

RT_ENTRY void CodePointIteratorEnd(TextRecord** text, CodePointIterator* out) noexcept {
  CodePointIteratorInit(out, text, 1);
}

RT_ENTRY int32_t CodePointIteratorDecodeAt(CodePointIterator* iterator, uint32_t offset,
                                           uint32_t* code) noexcept {
  // This test also guards the text pointer: a null text has limit 0, so no offset gets through to
  // the read of its units.
  if (!iterator || offset >= uint32_t(iterator->limit)) {
    RT_CHECK_FAILED("code point read past the end of the text");
    if (code) *code = 0;
    return 1;
  }
  const char16_t* units = iterator->text->units;
  int32_t at = int32_t(offset);
  UChar32 decoded;
  // U16_NEXT reads no unit at or past the limit and gives a lone surrogate
  // as itself.
  U16_NEXT(units, at, iterator->limit, decoded);
  if (code) *code = uint32_t(decoded);
  // U16_NEXT has moved the position past what it read: from offset 4, the pair D83D DE00 leaves it
  // at 6, a width of 2.
  return at - int32_t(offset);
}

RT_ENTRY void CodePointIteratorAdvance(CodePointIterator* iterator) noexcept {
  if (!iterator || iterator->atEnd()) {
    RT_CHECK_FAILED("code point iterator stepped past the end");
    return;
  }
  iterator->offset += uint32_t(iterator->width);
  // The offset must stop exactly at the limit, because the loop test against an end iterator
  // compares offsets for equality.
  if (iterator->offset > uint32_t(iterator->limit)) iterator->offset = uint32_t(iterator->limit);
  if (!iterator->atEnd())
    iterator->width = CodePointIteratorDecodeAt(iterator, iterator->offset, &iterator->current);
  else
    iterator->current = 0;
}

RT_ENTRY RtBool CodePointIteratorDiffers(const CodePointIterator* a,
                                         const CodePointIterator* b) noexcept {
  // With a null on either side only the addresses are compared, so two nulls do not differ.
  if (!a || !b) return RtBoolOf(a != b);
  // Texts are compared by record address, so equal contents in two records still count as
  // different.
  return RtBoolOf(a->text != b->text || a->offset != b->offset);
}
