// Walking a text grapheme cluster by grapheme cluster.
#pragma once

#include <unicode/ubrk.h>

#include "core/strings/text_record.h"

// {text (one reference), current character (the whole current cluster as a
// text with cache 1, one reference; null at the end), index (clusters
// stepped over from the start), break iterator (owned; null for the empty
// text)}. While not at the end, the break iterator stands at the end of the
// current cluster. Two iterators are at the same place when their texts and
// indexes are equal. Destruction is CharacterIteratorDestroy.
struct CharacterIterator {
  TextRecord* text = nullptr;
  TextRecord* current = nullptr;
  int32_t index = 0;
  UBreakIterator* breaks = nullptr;

  CharacterIterator() noexcept = default;
  CharacterIterator(const CharacterIterator&) = delete;
  CharacterIterator& operator=(const CharacterIterator&) = delete;
  ~CharacterIterator();
};
static_assert(sizeof(CharacterIterator) == 16);
static_assert(offsetof(CharacterIterator, current) == 4);
static_assert(offsetof(CharacterIterator, index) == 8);
static_assert(offsetof(CharacterIterator, breaks) == 12);

// (Re)starts the iterator over *text (borrowed; the iterator takes its own
// reference and drops what it held): at the first cluster, or at the end
// (index = the cluster count) when atEnd is set. The empty text gets no
// break iterator; its begin and end are the same place. When the break
// iterator cannot be opened, the text is walked as if it were empty.
RT_ENTRY void CharacterIteratorInit(CharacterIterator* iterator, TextRecord** text,
                                    RtBool atEnd) noexcept;
RT_ENTRY void CharacterIteratorBegin(TextRecord** text, CharacterIterator* out) noexcept;
RT_ENTRY void CharacterIteratorEnd(TextRecord** text, CharacterIterator* out) noexcept;
// Steps to the next cluster: the index grows by one and current becomes
// that cluster, or null past the last one. At the end nothing moves.
RT_ENTRY void CharacterIteratorNext(CharacterIterator* iterator) noexcept;
// Makes the destination a walk at the source's place (texts and current
// shared with retain and release, break iterator cloned).
RT_ENTRY void CharacterIteratorAssign(CharacterIterator* destination,
                                      const CharacterIterator* source) noexcept;
// Closes the break iterator and drops both references; the iterator is then
// the empty walk. A null iterator does nothing.
RT_ENTRY void CharacterIteratorDestroy(CharacterIterator* iterator) noexcept;
// The code point at the unit offset of the iterator's text (a lone
// surrogate as itself); 0 for an offset outside the text.
RT_ENTRY uint32_t CharacterIteratorCurrent(const CharacterIterator* iterator,
                                           uint32_t offset) noexcept;

// True when the two iterators are not at the same place.
inline bool CharacterIteratorDiffers(const CharacterIterator& a, const CharacterIterator& b) {
  return a.text != b.text || a.index != b.index;
}
