// Growable arrays of words (DynArray), of 8-byte elements, and of string
// holders (StringArray), and the process-wide word stack.
#pragma once

#include "core/strings/string_record.h"

// Four words. Arithmetic is unsigned. Storage from RtAlloc/RtFree; new storage
// is zero-filled, so slots past the count read 0 when first exposed.
// A zeroed record is an empty array with grow step 0.
struct DynArray {
  uint32_t growStep;  // 0 = grow by the current capacity (at least 16)
  void* items;        // null while the capacity is 0
  uint32_t count;
  uint32_t capacity;
};
static_assert(sizeof(DynArray) == 16);
static_assert(offsetof(DynArray, growStep) == 0);
static_assert(offsetof(DynArray, items) == 4);
static_assert(offsetof(DynArray, count) == 8);
static_assert(offsetof(DynArray, capacity) == 12);

// Word arrays. Appends the word at *value, growing first when full; returns
// the stored value (0 when memory ran out: nothing is appended, failed check).
RT_ENTRY uint32_t DynArrayAppend(DynArray* array, const uint32_t* value) noexcept;
// New storage of exactly `capacity` words keeping min(count, capacity)
// elements; count is cut to the capacity. The same capacity does nothing.
// No memory: failed check, unchanged.
RT_ENTRY void DynArrayResize(DynArray* array, uint32_t capacity) noexcept;
// Moves the elements after `index` down one place, decrements count, then
// shrinks when more than twice the step is free. index >= count: failed
// check, no change.
RT_ENTRY void DynArrayRemoveAt(DynArray* array, uint32_t index) noexcept;
// Address of slot `index`; an index at or past the count (below the
// capacity) raises the count to index + 1 (the slots in between read 0 the
// first time). At or past the capacity: failed check, null.
RT_ENTRY uint32_t* DynArrayAt(DynArray* array, uint32_t index) noexcept;
// The last element, decrementing count. Empty (or count above capacity):
// failed check, 0, no change.
RT_ENTRY uint32_t DynArrayPop(DynArray* array) noexcept;

// 8-byte element arrays (same growth rule; items hold 8-byte elements).
RT_ENTRY uint64_t* DynArrayAtCopy(DynArray* array, uint32_t index) noexcept;
// Appends the 8-byte element at *element; returns the element (0 when
// memory ran out: nothing is appended, failed check).
RT_ENTRY uint64_t DynArrayAppendCopy(DynArray* array, const uint64_t* element) noexcept;

// The process-wide word stack: pop / read the last element. Empty: failed
// check, 0.
RT_ENTRY uint32_t WordStackPop() noexcept;
RT_ENTRY uint32_t WordStackPeek() noexcept;
// The word stack itself (for its users to push with DynArrayAppend).
DynArray* WordStack() noexcept;

// String arrays: the items are StringHolders (StringRecord*, one reference
// each), preceded in the storage block by one word holding the number of
// holders constructed in it. Element i is ((StringRecord**)items)[i].
// Appends a copy of the holder's record (one more reference). A null holder
// address appends an empty holder. No memory: failed check, unchanged.
RT_ENTRY void StringArrayAppend(DynArray* array, StringRecord** holder) noexcept;
// New storage of `capacity` holders; min(count, capacity) elements move over,
// the others are released; count is cut to the capacity.
RT_ENTRY void StringArrayResize(DynArray* array, uint32_t capacity) noexcept;
// Releases every constructed holder, frees the storage and resets the four
// fields to 0 (the grow step is kept).
RT_ENTRY void StringArrayFree(DynArray* array) noexcept;
// Inserts a copy of the holder's record (one more reference) at a zero-based
// index of a string array, moving the entries from there up by one; the
// array grows as StringArrayAppend grows it. An index below 0 or above the
// count is a failed check and changes nothing.
RT_ENTRY void StringArrayInsert(DynArray* array, StringRecord** holder, int32_t index) noexcept;
// Element i of a string array (borrowed), null when out of range.
inline StringRecord* StringArrayGet(const DynArray* array, uint32_t index) {
  return index < array->count ? static_cast<StringRecord**>(array->items)[index] : nullptr;
}
