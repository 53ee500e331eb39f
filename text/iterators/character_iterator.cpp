/*
 * Walks a text by keeping an ICU break iterator over its units and copying each cluster out as a
 * small text of its own. Init places the walk and Next moves it, both through TakeCluster, which
 * leaves current null once the boundaries run out. The break iterator reads the units in place, so
 * the walk's text reference has to last as long as the break iterator does.
 */
#include "text/iterators/character_iterator.h"

#include <unicode/utf16.h>

#include "text/records/text_length.h"

CharacterIterator::~CharacterIterator() { CharacterIteratorDestroy(this); }

namespace {

bool HasUnits(const TextRecord* text) { return text && text->units && text->length > 0; }

// Takes the cluster from the break iterator's place to the next boundary as
// the current character; at the end of the text, current becomes null.
void TakeCluster(CharacterIterator* iterator) {
  TextRelease(iterator->current);
  iterator->current = nullptr;
  // The start must be read before ubrk_next moves the place. For e, U+0301, x the boundaries are
  // 0, 2 and 3: the first call copies units 0 to 2, the second unit 2, and the third finds
  // UBRK_DONE.
  const int32_t from = ubrk_current(iterator->breaks);
  const int32_t to = ubrk_next(iterator->breaks);
  if (to == UBRK_DONE || to <= from) return;
  TextFromUTF16Copy(&iterator->current, iterator->text->units + from, to - from);
  if (iterator->current) iterator->current->graphemes = 1;
}

}  // namespace

RT_ENTRY void CharacterIteratorInit(CharacterIterator* iterator, TextRecord** text,
                                    RtBool atEnd) noexcept {
  if (!iterator) return;
  TextRecord* source = text ? *text : nullptr;
  // Retained before the old state is dropped, because the iterator may hold the last reference to
  // this same text.
  TextRetain(source);
  CharacterIteratorDestroy(iterator);
  iterator->text = source;
  if (!HasUnits(source)) return;
  UErrorCode status = U_ZERO_ERROR;
  // A walk may outlive any one call, so it owns its iterator rather than
  // borrowing a cached one. The default locale, as the system's own
  // character walks do.
  iterator->breaks = ubrk_open(UBRK_CHARACTER, nullptr, source->units, source->length, &status);
  if (U_FAILURE(status) && iterator->breaks) {
    ubrk_close(iterator->breaks);
    iterator->breaks = nullptr;
  }
  if (!iterator->breaks) return;
  if (atEnd) {
    ubrk_last(iterator->breaks);
    // The index has to equal what a walk from the start reaches, since CharacterIteratorDiffers
    // compares it; current stays null from the Destroy above.
    iterator->index = TextLength(source);
  } else {
    ubrk_first(iterator->breaks);
    TakeCluster(iterator);
  }
}

RT_ENTRY void CharacterIteratorBegin(TextRecord** text, CharacterIterator* out) noexcept {
  CharacterIteratorInit(out, text, 0);
}

RT_ENTRY void CharacterIteratorEnd(TextRecord** text, CharacterIterator* out) noexcept {
  CharacterIteratorInit(out, text, 1);
}

RT_ENTRY void CharacterIteratorNext(CharacterIterator* iterator) noexcept {
  if (!iterator || !iterator->breaks || !iterator->current) return;
  // The step off the last cluster counts too, so three clusters end at index 3, the index that an
  // atEnd start gives.
  ++iterator->index;
  TakeCluster(iterator);
}

RT_ENTRY void CharacterIteratorAssign(CharacterIterator* destination,
                                      const CharacterIterator* source) noexcept {
  if (!destination || !source || destination == source) return;
  // Both references are taken before the destination is cleared, as the two walks may share their
  // records.
  TextRecord* text = TextRetain(source->text);
  TextRecord* current = TextRetain(source->current);
  UBreakIterator* breaks = nullptr;
  if (source->breaks) {
    UErrorCode status = U_ZERO_ERROR;
    breaks = ubrk_clone(source->breaks, &status);
    if (U_FAILURE(status) && breaks) {
      ubrk_close(breaks);
      breaks = nullptr;
    }
  }
  CharacterIteratorDestroy(destination);
  destination->text = text;
  destination->current = current;
  destination->index = source->index;
  destination->breaks = breaks;
  if (source->breaks && !breaks) {
    // No clone: walk a fresh iterator to the source's place.
    TextRecord* holder = text;
    // Init reads the text through a local holder and retains it before it destroys the
    // destination's state, so the reference stored above is dropped and replaced by a new one.
    CharacterIteratorInit(destination, &holder, 0);
    while (destination->index < source->index && destination->current)
      CharacterIteratorNext(destination);
  }
}

RT_ENTRY void CharacterIteratorDestroy(CharacterIterator* iterator) noexcept {
  if (!iterator) return;
  // Closed before the text is released, because it still points into the text's units.
  if (iterator->breaks) ubrk_close(iterator->breaks);
  iterator->breaks = nullptr;
  TextRecord* text = iterator->text;
  TextRecord* current = iterator->current;
  iterator->text = iterator->current = nullptr;
  iterator->index = 0;
  TextRelease(current);
  TextRelease(text);
}

RT_ENTRY uint32_t CharacterIteratorCurrent(const CharacterIterator* iterator,
                                           uint32_t offset) noexcept {
  const TextRecord* text = iterator ? iterator->text : nullptr;
  // The offset counts units, not clusters, and the walk's own place plays no part. With the units
  // 0061 D83D DE00, offset 1 gives U+1F600, offset 2 gives the lone U+DE00 and offset 3 gives 0.
  if (!HasUnits(text) || offset >= uint32_t(text->length)) return 0;
  int32_t at = int32_t(offset);
  UChar32 code;
  U16_NEXT(text->units, at, text->length, code);
  return uint32_t(code);
}
