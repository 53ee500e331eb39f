/*
 * Bridges text operations and runtime Text arrays. Splitting and listing characters build a new
 * array through its table's set or insert slot, while joining reads an array through its get slot
 * into a vector for TextJoin. The slots are cast to typed function pointers, so an array's kind
 * and dimension count must match the cast before a call.
 */
#include "values/text/text_array_entries.h"

#include "core/base/check.h"
#include "text/edit/text_split.h"
#include "text/entries/text_entries.h"
#include "text/iterators/character_iterator.h"

RT_ENTRY RuntimeArray* TextSplitEntry(TextRecord* text, TextRecord* separator,
                                      RtBool caseSensitive, RuntimeObject* locale) noexcept {
  HeldText source(text), between(separator);
  HeldObject held(locale);
  if (TextRaiseIfEmpty(between.get(), "Split needs a separator that is not empty."))
    return nullptr;
  const TextCompareOptions options{held.get(), uint8_t(caseSensitive & 1)};
  TextSubstringVector pieces;
  TextSplit(&pieces, source.address(), between.address(), &options);
  // Arrays are sized by upper bound: three pieces give 2, no pieces give -1.
  RuntimeArray* array = ArrayNew1(kArrayKindText, pieces.size() - 1);
  if (!array) return nullptr;
  auto set = ArraySlotAs<ArraySet1Slot<TextRecord*>>(array->table->set);
  // This slot takes the value before the index; the insert slot in TextCharacters takes the index
  // first.
  for (int32_t i = 0; i < pieces.size(); ++i) set(array, pieces[i], i);
  return array;
}

RT_ENTRY RuntimeArray* TextCharacters(TextRecord* text) noexcept {
  HeldText source(text);
  // Starts empty because the number of clusters is not known before the walk; each insert appends
  // at index i.
  RuntimeArray* array = ArrayNew1(kArrayKindText, -1);
  if (!array) return nullptr;
  auto insert = ArraySlotAs<ArrayInsertSlot<TextRecord*>>(array->table->insert);
  CharacterIterator walk, end;
  CharacterIteratorBegin(source.address(), &walk);
  CharacterIteratorEnd(source.address(), &end);
  for (int32_t i = 0; CharacterIteratorDiffers(walk, end) && walk.current; ++i) {
    insert(array, i, walk.current);
    CharacterIteratorNext(&walk);
  }
  return array;
}

RT_ENTRY TextRecord* TextJoinEntry(RuntimeArray* array, TextRecord* separator) noexcept {
  if (!array) {
    RT_CHECK_FAILED("TextJoinEntry of a nil array");
    return nullptr;
  }
  // The getter is called with one index and its result read as a text
  // record: anything but a 1-dimensional Text array would be misread.
  if (ArrayKindOf(array) != kArrayKindText || ArrayDimensionCount(array) != 1) {
    RT_CHECK_FAILED("TextJoinEntry of an array that is not a 1-dimensional Text array");
    return nullptr;
  }
  HeldText between(separator);
  // Keeps the array alive while its slots are called.
  ObjectRetain(&array->header);
  const int32_t ub = array->table->ubound(array, 1);
  auto get = ArraySlotAs<ArrayGet1Slot<TextRecord*>>(array->table->get);
  TextSubstringVector elements;
  // With upper bound -1 the loop does not run, and TextJoin gets an empty vector.
  for (int32_t i = 0; i <= ub; ++i) elements.AppendAdopted(get(array, i));
  ObjectRelease(&array->header);
  TextRecord* result = nullptr;
  TextJoin(&result, &elements, between.address());
  return result;
}
