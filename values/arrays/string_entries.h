// The string entry points that produce or read String arrays: splitting a
// string into a new array and joining an array's strings. String arguments
// are record pointers, borrowed (null is the empty string); a string result
// carries one reference that the caller owns. Nothing here raises.
#pragma once

#include "values/arrays/array.h"
#include "core/strings/string_record.h"

// A new 1-dimensional String array of the pieces of `s` between the
// separators (character positions; an empty separator gives one piece per
// character). A null or empty `s` gives an empty array; null when the
// array cannot be made, and (after OutOfMemoryException) when a piece or the
// array's growth ran out of memory: never an array short of pieces.
RT_ENTRY RuntimeArray* StringSplitToArrayEntry(StringRecordRef s,
                                               StringRecordRef separator) noexcept;
// The same counting bytes.
RT_ENTRY RuntimeArray* StringSplitBytesToArrayEntry(StringRecordRef s,
                                                    StringRecordRef separator) noexcept;
// The strings of a 1-dimensional String array joined by the separator
// (null: none). A nil or empty array gives null; an array that does not
// hold strings in one dimension is a failed check and gives null.
RT_ENTRY StringRecord* StringJoinEntry(RuntimeArray* array, StringRecordRef separator) noexcept;
