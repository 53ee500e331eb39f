// Value-or-error records returned by locale number formatters and charset
// converters. The receiver raises the error when there is no value.
#pragma once

#include "core/objects/object.h"
#include "core/strings/text_record.h"

// {has-value byte, owned value box, owned exception object when no value}.
// The box (an RtAlloc block) holds one TextRecord reference, an int64_t or a double,
// or is null when the operation has no value to give (encoders).
struct ResultRecord {
  uint8_t hasValue;
  void* value;
  RuntimeObject* error;
};
static_assert(sizeof(ResultRecord) == 12);
static_assert(offsetof(ResultRecord, hasValue) == 0);
static_assert(offsetof(ResultRecord, value) == 4);
static_assert(offsetof(ResultRecord, error) == 8);

// The has-value field.
RT_ENTRY RtBool ResultHasValue(const ResultRecord* record) noexcept;
// The value box; a record without a value reports a failed check (null).
RT_ENTRY void* ResultValue(ResultRecord* record) noexcept;
// The address of the error field; a record with a value reports a failed
// check (the address is still returned).
RT_ENTRY RuntimeObject** ResultError(ResultRecord* record) noexcept;
// For records of a text: drops the box's text and frees the box, then
// releases the error object. Leaves the record empty (no value, no error).
RT_ENTRY void ResultDestroy(ResultRecord* record) noexcept;
// For records of an integer, a double or nothing: frees the box, then
// releases the error object. Leaves the record empty.
RT_ENTRY void ResultDestroyPlain(ResultRecord* record) noexcept;

// Makers for the formatters and converters. Each fills a record that holds
// nothing yet (zero it first). A box that cannot be allocated turns the
// record into an error carrying an OutOfMemoryException (or none when even
// that cannot be made); the text passed in is then released.
void ResultSetText(ResultRecord* record, TextRecord* text /* owned */) noexcept;
void ResultSetInt64(ResultRecord* record, int64_t value) noexcept;
void ResultSetDouble(ResultRecord* record, double value) noexcept;
void ResultSetDone(ResultRecord* record) noexcept;  // success, no box
void ResultSetError(ResultRecord* record, RuntimeObject* exception /* owned */) noexcept;

// Readers for a record known to hold a value of that kind.
inline TextRecord* ResultText(const ResultRecord* record) {
  return record->hasValue && record->value ? *static_cast<TextRecord**>(record->value) : nullptr;
}
inline int64_t ResultInt64(const ResultRecord* record) {
  return record->hasValue && record->value ? *static_cast<int64_t*>(record->value) : 0;
}
inline double ResultDouble(const ResultRecord* record) {
  return record->hasValue && record->value ? *static_cast<double*>(record->value) : 0.0;
}

// Settles a decoder's record: takes its text (the caller's reference, null
// for the empty text), or raises the exception it carries and gives null;
// destroys the record either way.
TextRecord* ResultTakeTextOrRaise(ResultRecord* record) noexcept;

// A new OutOfMemoryException (caller's reference), or null when even that
// cannot be made.
RuntimeObject* ResultOutOfMemoryError() noexcept;
