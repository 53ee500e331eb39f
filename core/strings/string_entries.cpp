/*
 * Exposes the string factory as flat noexcept entry points, then builds searching, replacing,
 * splitting and comparing on top of it. Functions taking StringRecordRef borrow their arguments
 * and never release them, while those taking StringByValue own one reference per argument and must
 * release it or hand it on. A borrowing function that calls an owning one therefore retains each
 * argument first, as StringFieldCountEntry and StringSplitPairs do. A null record counts as empty
 * text in the helpers, and most forwarders answer it with 0 or null without reaching the factory.
 * Fields are numbered from 1, and so are search positions, except in StringIndexOf and
 * StringIndexOfFrom, which convert to 0-based.
 */
#include "core/strings/string_entries.h"

#include <new>

#include "core/strings/byte_text.h"
#include "core/strings/string_core.h"
#include "core/strings/string_factory.h"
#include "core/strings/string_services.h"
#include "core/base/memory.h"

namespace {

StringFactory* F() { return StringFactoryGet(); }

// Null and zero-length records are treated alike. The null test must come first, since the byte
// count is asked of the record.
bool IsEmpty(StringRecord* s) { return !s || F()->ByteCount(s) == 0; }

// State carried through the factory's untyped context pointer while Split hands pieces to
// AppendSlice. The array belongs to the caller of the split.
struct SplitInto {
  DynArray* array;
  // Once false it stays false, so later pieces are ignored and StringSplitIntoArray knows to
  // discard what was gathered.
  bool complete = true;
};

// A piece that could not be made or kept ends the split as incomplete: the
// pieces after it would otherwise move up into its place.
void AppendSlice(void* context, StringRecord* slice) {
  auto* into = static_cast<SplitInto*>(context);
  if (!into->complete) return;
  // The append's outcome is read from the array itself: a count that has not moved means the piece
  // was not stored.
  const uint32_t before = into->array->count;
  if (slice) StringArrayAppend(into->array, &slice);
  if (!slice || into->array->count == before) into->complete = false;
}

// Callback for Join. It returns an extra reference, so the array slot keeps its own and the array
// can still be freed normally afterwards.
StringRecord* HolderGet(void* array, int32_t index) {
  return F()->Retain(static_cast<StringRecord**>(array)[index]);
}

// Takes over the three strings and places the factory's result (or the
// source itself for an empty find text or source) in *out.
using ReplaceOperation = StringRecord* (StringFactory::*)(StringRecord*, StringRecord*,
                                                          StringRecord*);
StringRecord** ReplaceWith(ReplaceOperation operation, StringRecord** out, StringRecord* source,
                           StringRecord* find, StringRecord* replacement) {
  // With nothing to find or nothing to search, the source's reference moves straight into the
  // output, so it must not be released on this path.
  if (IsEmpty(find) || IsEmpty(source)) {
    *out = source;
  } else {
    *out = (F()->*operation)(source, find, replacement);
    // Here the output holds the factory's result instead, so the reference to the source that was
    // taken over has to be dropped.
    StringRelease(source);
  }
  StringRelease(find);
  StringRelease(replacement);
  return out;
}

}  // namespace

// ---- Forwarding entry points -------------------------------------------------

RT_ENTRY int32_t StringCharCountEntry(StringRecordRef s) noexcept {
  return s ? F()->CharCount(s) : 0;
}
RT_ENTRY int32_t StringByteCountEntry(StringRecordRef s) noexcept {
  return s ? F()->ByteCount(s) : 0;
}
RT_ENTRY StringRecord* StringLeftCharsEntry(StringRecordRef s, int32_t n) noexcept {
  return s ? F()->LeftChars(s, n) : nullptr;
}
RT_ENTRY StringRecord* StringLeftBytesEntry(StringRecordRef s, int32_t n) noexcept {
  return s ? F()->LeftBytes(s, n) : nullptr;
}
RT_ENTRY StringRecord* StringRightCharsEntry(StringRecordRef s, int32_t n) noexcept {
  return s ? F()->RightChars(s, n) : nullptr;
}
RT_ENTRY StringRecord* StringRightBytesEntry(StringRecordRef s, int32_t n) noexcept {
  return s ? F()->RightBytes(s, n) : nullptr;
}
RT_ENTRY StringRecord* StringCharsFromEntry(StringRecordRef s, int32_t start) noexcept {
  return s ? F()->CharsFrom(s, start) : nullptr;
}
RT_ENTRY StringRecord* StringBytesFromEntry(StringRecordRef s, int32_t start) noexcept {
  return s ? F()->BytesFrom(s, start) : nullptr;
}
// A length below 1 yields null without asking the factory; the start position is passed on
// unchecked.
RT_ENTRY StringRecord* StringCharsMidEntry(StringRecordRef s, int32_t start, int32_t n) noexcept {
  return s && n >= 1 ? F()->CharsMid(s, start, n) : nullptr;
}
RT_ENTRY StringRecord* StringBytesMidEntry(StringRecordRef s, int32_t start, int32_t n) noexcept {
  return s && n >= 1 ? F()->BytesMid(s, start, n) : nullptr;
}
RT_ENTRY StringRecord* StringCaseMapAEntry(StringRecordRef s) noexcept {
  return s ? F()->CaseMapUpper(s) : nullptr;
}
RT_ENTRY StringRecord* StringCaseMapBEntry(StringRecordRef s) noexcept {
  return s ? F()->CaseMapLower(s) : nullptr;
}
RT_ENTRY uint32_t StringFirstCharCodeEntry(StringRecordRef s) noexcept {
  return s ? F()->FirstCharCode(s) : 0;
}
RT_ENTRY int32_t StringIntegerQueryEntry(StringRecordRef s) noexcept {
  return s ? F()->IntegerQuery(s) : 0;
}
// Reduces the factory's answer to exactly 1 or 0, with null giving 0.
RT_ENTRY RtBool StringBooleanQueryEntry(StringRecordRef s) noexcept {
  return s && F()->BooleanQuery(s) ? 1 : 0;
}
RT_ENTRY int32_t StringFindCharsEntry(int32_t start, StringRecordRef source,
                                      StringRecordRef pattern) noexcept {
  return source ? F()->FindChars(source, pattern, start) : 0;
}
// Same search as StringFindCharsEntry with the first two parameters swapped. A null source is
// passed on to the factory here instead of being answered with 0.
RT_ENTRY int32_t StringFindCharsSourceFirst(StringRecordRef source, int32_t start,
                                            StringRecordRef pattern) noexcept {
  return F()->FindChars(source, pattern, start);
}
RT_ENTRY int32_t StringFindBytesEntry(int32_t start, StringRecordRef source,
                                      StringRecordRef pattern) noexcept {
  return F()->FindBytes(source, pattern, start);
}
RT_ENTRY int32_t StringFindBytesSourceFirst(StringRecordRef source, int32_t start,
                                            StringRecordRef pattern) noexcept {
  return F()->FindBytes(source, pattern, start);
}
RT_ENTRY StringRecord* StringReplaceFirstEntry(StringRecordRef s, StringRecordRef find,
                                               StringRecordRef replacement) noexcept {
  return s ? F()->ReplaceFirst(s, find, replacement) : nullptr;
}
RT_ENTRY StringRecord* StringReplaceAllEntry(StringRecordRef s, StringRecordRef find,
                                             StringRecordRef replacement) noexcept {
  return s ? F()->ReplaceAll(s, find, replacement) : nullptr;
}
RT_ENTRY StringRecord* StringReplaceFirstBytesEntry(StringRecordRef s, StringRecordRef find,
                                                    StringRecordRef replacement) noexcept {
  return s ? F()->ReplaceFirstBytes(s, find, replacement) : nullptr;
}
RT_ENTRY StringRecord* StringReplaceAllBytesEntry(StringRecordRef s, StringRecordRef find,
                                                  StringRecordRef replacement) noexcept {
  return s ? F()->ReplaceAllBytes(s, find, replacement) : nullptr;
}
// A null separator or a field number below 1 gives null, whereas StringNthField stores an empty
// string for such input.
RT_ENTRY StringRecord* StringNthFieldEntry(StringRecordRef s, StringRecordRef separator,
                                           int32_t n) noexcept {
  return s && separator && n >= 1 ? F()->NthField(s, separator, n) : nullptr;
}
RT_ENTRY StringRecord* StringNthFieldBytesEntry(StringRecordRef s, StringRecordRef separator,
                                                int32_t n) noexcept {
  return s && separator && n >= 1 ? F()->NthFieldBytes(s, separator, n) : nullptr;
}
// StringFieldCount releases both of its arguments, so each is retained first to leave the caller's
// references intact.
RT_ENTRY int32_t StringFieldCountEntry(StringRecordRef s, StringRecordRef separator) noexcept {
  return StringFieldCount(F()->Retain(s), F()->Retain(separator));
}
RT_ENTRY int32_t StringFieldCountBytesEntry(StringRecordRef s, StringRecordRef separator) noexcept {
  return StringFieldCountBytes(F()->Retain(s), F()->Retain(separator));
}
RT_ENTRY StringRecord* StringTrimLeftEntry(StringRecordRef s) noexcept {
  return s ? F()->Trim(s, true, false) : nullptr;
}
RT_ENTRY StringRecord* StringTrimRightEntry(StringRecordRef s) noexcept {
  return s ? F()->Trim(s, false, true) : nullptr;
}
RT_ENTRY StringRecord* StringTrimEntry(StringRecordRef s) noexcept {
  return s ? F()->Trim(s, true, true) : nullptr;
}
RT_ENTRY StringRecord* StringFromValueEntry(int32_t value) noexcept {
  return F()->FromValue(value);
}
RT_ENTRY StringRecord* StringFromByteCodeEntry(uint32_t code) noexcept {
  return F()->CharFromCode(code, Encoding::Unknown);
}
RT_ENTRY intptr_t StringValueQueryEntry(intptr_t value) noexcept { return F()->ValueQuery(value); }

// ---- Entry points with their own logic ----------------------------------------

RT_ENTRY int32_t StringCompareEntry(StringRecordRef a, StringRecordRef b, int32_t mode) noexcept {
  if (a == b) return 0;
  if (!a) return -1;
  if (!b) return 1;
  // Mode 0 ignores letter case (Compare); the others compare exactly.
  int32_t order;
  if (StringCompareSameBytes(a, b, mode == 0, &order)) return order;
  if (mode == 0) return F()->Compare(a, b);
  return F()->CompareWithFlags(a, b, 0, mode == 1 ? 0 : 1);
}

// Orders null exactly as StringCompareEntry does, but has no mode: the shortcut gets true as its
// third argument, and the fallback has fixed flags 1 and 0.
RT_ENTRY int32_t StringCompareForSort(StringRecordRef a, StringRecordRef b) noexcept {
  if (a == b) return 0;
  if (!a) return -1;
  if (!b) return 1;
  int32_t order;
  if (StringCompareSameBytes(a, b, true, &order)) return order;
  return F()->CompareWithFlags(a, b, 1, 0);
}

// Releases the first count strings, then the block itself. For arrays from StringSplitPairs, count
// must be the returned pair count, because later slots are never filled there. A count of 0 still
// frees the block.
void StringHolderArrayFree(StringRecord** holders, int32_t count) noexcept {
  if (!holders) return;
  for (int32_t i = 0; i < count; ++i) StringRelease(holders[i]);
  RtFree(holders);
}

// Splits text into records and stores the first two fields of each record that has at least two.
// With separators "=" and ";", the text "a=1;b;c=2=3" has three records but returns 2: keys "a"
// and "c", values "1" and "2". The caller owns both arrays and their strings. A return of 0 can
// still come with allocated arrays, as for the text "b", so they need freeing whenever they are
// non-null.
RT_ENTRY int32_t StringSplitPairs(StringRecord*** keys, StringRecord*** values,
                                  StringRecordRef text,
                                  StringRecordRef pairSeparator,
                                  StringRecordRef recordSeparator) noexcept {
  // Clearing the outputs first means every early return leaves null in them instead of stale
  // pointers.
  if (keys) *keys = nullptr;
  if (values) *values = nullptr;
  if (!keys || !values) return 0;
  // Only the empty text has no pair: a single record without a trailing
  // record separator is a pair like any other.
  const int32_t records = StringFieldCount(F()->Retain(text), F()->Retain(recordSeparator));
  if (records < 1) return 0;
  // Sized for the worst case, where every record is a pair, so the writes at index count cannot
  // run past the end.
  StringRecord** keyHolders = RtAllocArray<StringRecord*>(size_t(records));
  StringRecord** valueHolders = RtAllocArray<StringRecord*>(size_t(records));
  // Either allocation may have failed alone, so both are given back, and the outputs stay null.
  if (!keyHolders || !valueHolders) {
    RtFree(keyHolders);
    RtFree(valueHolders);
    return 0;
  }
  *keys = keyHolders;
  *values = valueHolders;
  // Counts stored pairs, not records. It advances only after both key and value are written, which
  // keeps the two arrays parallel and without gaps when a record is skipped.
  int32_t count = 0;
  for (int32_t c = 1; c <= records; ++c) {
    StringRecord* field = nullptr;
    StringNthField(&field, c, F()->Retain(text), F()->Retain(recordSeparator));
    if (!IsEmpty(field) && !IsEmpty(pairSeparator) &&
        StringFieldCount(F()->Retain(field), F()->Retain(pairSeparator)) > 1) {
      // StringNthField overwrites its output without releasing what was there, so these slots need
      // no prior value. Each call consumes two references, hence the fresh retains.
      StringNthField(&keyHolders[count], 1, F()->Retain(field), F()->Retain(pairSeparator));
      StringNthField(&valueHolders[count], 2, F()->Retain(field), F()->Retain(pairSeparator));
      ++count;
    }
    StringRelease(field);
  }
  return count;
}

// ---- Holder helpers ---------------------------------------------------------------

RT_ENTRY int32_t StringIndexOf(uint8_t flag, StringByValue source, StringByValue pattern) noexcept {
  const int32_t position = StringFind(1, source, pattern, flag);
  StringRelease(source);
  StringRelease(pattern);
  return position - 1;
}

// The start is 0-based and converted both ways: a start of 2 searches from position 3, and a match
// at position 5 returns 4.
RT_ENTRY int32_t StringIndexOfFrom(int32_t start, StringByValue source,
                                   StringByValue pattern) noexcept {
  const int32_t position = F()->FindChars(source, pattern, start + 1);
  StringRelease(source);
  StringRelease(pattern);
  return position - 1;
}

RT_ENTRY RtBool StringContains(StringByValue source, StringByValue pattern) noexcept {
  // An empty source contains only an empty pattern; this case is decided here without a search.
  const bool found = IsEmpty(source) ? IsEmpty(pattern) : StringFind(1, source, pattern, 1) > 0;
  StringRelease(source);
  StringRelease(pattern);
  return found ? 1 : 0;
}

RT_ENTRY StringRecord** StringReplaceFirst(StringRecord** out, StringByValue source,
                                           StringByValue find, StringByValue replacement) noexcept {
  return ReplaceWith(&StringFactory::ReplaceFirst, out, source, find, replacement);
}
RT_ENTRY StringRecord** StringReplaceAll(StringRecord** out, StringByValue source,
                                         StringByValue find, StringByValue replacement) noexcept {
  return ReplaceWith(&StringFactory::ReplaceAll, out, source, find, replacement);
}
RT_ENTRY StringRecord** StringReplaceAllBytes(StringRecord** out, StringByValue source,
                                              StringByValue find,
                                              StringByValue replacement) noexcept {
  return ReplaceWith(&StringFactory::ReplaceAllBytes, out, source, find, replacement);
}

namespace {
// Shared by the character and byte counts. Empty text has 0 fields, and text with an empty
// separator is one whole field. Both references are released on every path, after the count has
// been taken.
int32_t FieldCountWith(bool bytes, StringRecord* source, StringRecord* separator) {
  int32_t count = 0;
  if (IsEmpty(source))
    count = 0;
  else if (IsEmpty(separator))
    count = 1;
  else
    count = bytes ? F()->FieldCountBytes(source, separator) : F()->FieldCount(source, separator);
  StringRelease(source);
  StringRelease(separator);
  return count;
}
}  // namespace

RT_ENTRY int32_t StringFieldCount(StringByValue source, StringByValue separator) noexcept {
  return FieldCountWith(false, source, separator);
}
RT_ENTRY int32_t StringFieldCountBytes(StringByValue source, StringByValue separator) noexcept {
  return FieldCountWith(true, source, separator);
}

// The output always receives a reference of its own, and its old content is overwritten, not
// released. Bad input, meaning an empty source, an empty separator or n below 1, stores the result
// of StringMakeEmpty.
RT_ENTRY StringRecord** StringNthField(StringRecord** out, int32_t n, StringByValue source,
                                       StringByValue separator) noexcept {
  if (IsEmpty(source) || IsEmpty(separator) || n < 1)
    *out = StringMakeEmpty();
  else
    *out = F()->NthField(source, separator, n);
  StringRelease(source);
  StringRelease(separator);
  return out;
}

RT_ENTRY void StringSplitIntoArray(DynArray* array, StringByValue source,
                                   StringByValue separator) noexcept {
  // Old contents go first, so the array ends up holding only the new pieces. The source survives
  // this even if it was also an element of the array, because this function holds its own
  // reference.
  StringArrayFree(array);
  SplitInto into{array};
  F()->Split(source, separator, AppendSlice, &into);
  // Without memory for every piece the array is left empty, not short.
  if (!into.complete) StringArrayFree(array);
  StringRelease(source);
  StringRelease(separator);
}

// Removes single markers from the held text and reports the character code that follows one.
// Writing the marker as M, "MFile" splits into "" and "File", giving the code of F and the text
// "File"; "AMMB" splits into "A", "" and "B", giving "AMB" and code 0. With several single
// markers, the last one sets the code.
RT_ENTRY void StringSplitRejoin(StringRecord** holder, int32_t* code) noexcept {
  // Set before the early return, so a null or empty holder also reports 0.
  if (code) *code = 0;
  if (!holder || IsEmpty(*holder)) return;
  StringRecord* marker = StringMake(&kAcceleratorMarker, 1, Encoding::ASCII);
  DynArray pieces{};
  StringSplitIntoArray(&pieces, F()->Retain(*holder), F()->Retain(marker));
  auto** items = static_cast<StringRecord**>(pieces.items);
  // Piece 0 lies before the first marker and is never examined. The step varies, so the index is
  // advanced inside the loop.
  for (uint32_t i = 1; i < pieces.count;) {
    if (IsEmpty(items[i])) {
      // Two markers in a row: one literal marker, and the piece after it
      // is plain text.
      StringRelease(items[i]);
      // Each slot owns one reference, so the empty piece is released before being replaced and the
      // marker is retained for the slot. The array and the local variable can then each release
      // theirs.
      items[i] = F()->Retain(marker);
      i += 2;
    } else {
      // The piece stays whole: its first character is only read, and the marker vanishes because
      // the join puts no separator back.
      if (code) *code = int32_t(F()->FirstCharCode(items[i]));
      i += 1;
    }
  }
  StringRecord* joined = pieces.count
                             ? F()->Join(HolderGet, items, int32_t(pieces.count) - 1, nullptr)
                             : StringMakeEmpty();
  // The old text is let go only after the new one is built, and the holder then takes over the
  // joined string's reference.
  StringRelease(*holder);
  *holder = joined;
  StringArrayFree(&pieces);
  StringRelease(marker);
}

// Variant for a caller that passes the text by value and wants the result in a separate holder.
// Whatever the holder had before is overwritten without a release.
RT_ENTRY StringRecord** StringSplitRejoinToHolder(StringRecord** out, int32_t* code,
                                                  StringByValue source) noexcept {
  *out = source;  // the reference passes to the holder
  StringSplitRejoin(out, code);
  return out;
}
