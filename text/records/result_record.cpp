/*
 * Fills, reads and clears records that carry either a boxed value or an exception. A maker copies
 * the value into a heap box, or stores an error, in a zeroed record; the receiver reads the record
 * and then destroys it. The record does not say what kind of value its box holds, so the receiver
 * must pick ResultDestroy for a text and ResultDestroyPlain for the rest.
 */
#include "text/records/result_record.h"

#include <cstdlib>
#include <cstring>
#include <utility>

#include "core/base/check.h"
#include "core/exceptions/raise.h"
#include "core/base/memory.h"

RT_ENTRY RtBool ResultHasValue(const ResultRecord* record) noexcept {
  return RtBoolOf(record && record->hasValue);
}

RT_ENTRY void* ResultValue(ResultRecord* record) noexcept {
  if (!record || !record->hasValue) {
    RT_CHECK_FAILED("value asked of a result without a value");
    return nullptr;
  }
  return record->value;
}

RT_ENTRY RuntimeObject** ResultError(ResultRecord* record) noexcept {
  if (!record) {
    RT_CHECK_FAILED("error asked of a null result");
    return nullptr;
  }
  if (record->hasValue) RT_CHECK_FAILED("error asked of a result with a value");
  return &record->error;
}

namespace {
void ReleaseError(ResultRecord* record) {
  RuntimeObject* error = record->error;
  // Cleared first, so the record does not point at a released object.
  record->error = nullptr;
  ObjectRelease(error);
}
}  // namespace

RT_ENTRY void ResultDestroy(ResultRecord* record) noexcept {
  if (!record) return;
  if (record->hasValue && record->value) {
    TextRelease(*static_cast<TextRecord**>(record->value));
    RtFree(record->value);
  }
  record->value = nullptr;
  record->hasValue = 0;
  ReleaseError(record);
}

RT_ENTRY void ResultDestroyPlain(ResultRecord* record) noexcept {
  if (!record) return;
  // Frees the box without looking inside, so a text's reference would leak here.
  if (record->hasValue) RtFree(record->value);
  record->value = nullptr;
  record->hasValue = 0;
  ReleaseError(record);
}

namespace {
// A box of `size` bytes holding a copy of `value`, or, when memory is short,
// the record becomes an error record.
bool SetBox(ResultRecord* record, const void* value, size_t size) {
  void* box = RtAlloc(size);
  if (!box) {
    ResultSetError(record, ResultOutOfMemoryError());
    return false;
  }
  std::memcpy(box, value, size);
  record->hasValue = 1;
  record->value = box;
  record->error = nullptr;
  return true;
}
}  // namespace

void ResultSetText(ResultRecord* record, TextRecord* text) noexcept {
  // The box holds the pointer, and with it the caller's reference; without a box nothing else
  // would release the text.
  if (!SetBox(record, &text, sizeof text)) TextRelease(text);
}

void ResultSetInt64(ResultRecord* record, int64_t value) noexcept {
  SetBox(record, &value, sizeof value);
}

void ResultSetDouble(ResultRecord* record, double value) noexcept {
  SetBox(record, &value, sizeof value);
}

void ResultSetDone(ResultRecord* record) noexcept {
  record->hasValue = 1;
  record->value = nullptr;
  record->error = nullptr;
}

void ResultSetError(ResultRecord* record, RuntimeObject* exception) noexcept {
  record->hasValue = 0;
  record->value = nullptr;
  record->error = exception;
}

TextRecord* ResultTakeTextOrRaise(ResultRecord* record) noexcept {
  TextRecord* text = nullptr;
  if (record->hasValue) {
    // The swap leaves null in the box, so ResultDestroy frees the box without dropping the
    // reference now handed to the caller.
    if (record->value) std::swap(text, *static_cast<TextRecord**>(record->value));
  } else {
    // Raised while the record still owns the exception; ResultDestroy below releases that
    // reference.
    RtRaiseException(record->error);
  }
  ResultDestroy(record);
  return text;
}
