// Splitting strings into String arrays and joining them.
#include "values/arrays/string_entries.h"

#include "core/base/check.h"
#include "core/exceptions/raise.h"
#include "core/strings/string_factory.h"

namespace {

// Appends each piece (lent by the factory) at the array's ub + 1; the
// array takes its own reference.
void AppendPiece(void* context, StringRecord* piece) {
  auto* array = static_cast<RuntimeArray*>(context);
  if (!piece) {
    RaiseOutOfMemory();
    return;
  }
  const int32_t ub = array->table->ubound(array, 1);
  ArraySlotAs<ArrayInsertSlot<StringRecord*>>(array->table->insert)(array, ub + 1, piece);
}

RuntimeArray* Split(StringRecord* s, StringRecord* separator, bool bytes) {
  RuntimeArray* array = ArrayNew(1, kArrayKindString, -1);
  if (!array || !s) return array;
  StringFactory* factory = StringFactoryGet();
  const uint32_t mark = RaiseMark();
  if (bytes)
    factory->SplitBytes(s, separator, &AppendPiece, array);
  else
    factory->Split(s, separator, &AppendPiece, array);
  // A growth or a piece that ran out of memory raised: the neutral result.
  if (RaisedSince(mark)) {
    ObjectRelease(&array->header);
    return nullptr;
  }
  return array;
}

}  // namespace

RT_ENTRY RuntimeArray* StringSplitToArrayEntry(StringRecordRef s,
                                               StringRecordRef separator) noexcept {
  return Split(s, separator, false);
}

RT_ENTRY RuntimeArray* StringSplitBytesToArrayEntry(StringRecordRef s,
                                                    StringRecordRef separator) noexcept {
  return Split(s, separator, true);
}

RT_ENTRY StringRecord* StringJoinEntry(RuntimeArray* array, StringRecordRef separator) noexcept {
  if (!array) return nullptr;
  // The getter is called with one index and its result read as a string
  // record: anything but a 1-dimensional String array would be misread.
  if (ArrayKindOf(array) != kArrayKindString || ArrayDimensionCount(array) != 1) {
    RT_CHECK_FAILED("StringJoinEntry of an array that is not a 1-dimensional String array");
    return nullptr;
  }
  const int32_t ub = array->table->ubound(array, 1);
  if (ub < 0) return nullptr;
  return StringFactoryGet()->Join(ArraySlotAs<StringJoinGetter>(array->table->get), array, ub,
                                  separator);
}
