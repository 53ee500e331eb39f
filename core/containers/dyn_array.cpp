/*
 * Grows and shrinks zero-filled storage behind a four-word record, for words, 8-byte elements and
 * counted string holders. An append compares count with capacity, lets the growth rule pick a new
 * capacity and moves the elements to new storage before writing. The old storage is freed only
 * once its replacement exists, so a lack of memory leaves the array as it was. The record does not
 * say how wide its elements are, so one array must stay with the functions of one element kind.
 * The word stack is an ordinary word array shared by the whole process.
 */
#include "core/containers/dyn_array.h"

#include <cstdlib>
#include <cstring>

#include "core/base/check.h"
#include "core/base/memory.h"

namespace {
// Capacity after the growth rule has run until `count` fits.
bool GrownCapacity(const DynArray* array, uint32_t& capacity) {
  capacity = array->capacity;
  while (array->count >= capacity) {
    // The step is worked out again on each pass: with grow step 0 a full array of 32 goes to 64. A
    // step below 16 counts as 16, so an empty array goes to 16 and a grow step of 5 still adds 16.
    uint32_t step = array->growStep ? array->growStep : capacity;
    if (step < 16) step = 16;
    // Tested before the addition, because a wrapped capacity would look small and the loop would
    // go on from it.
    if (capacity > 0xFFFFFFFFu - step) return false;
    capacity += step;
  }
  return true;
}

// New zeroed storage of `capacity` elements of `width` bytes with the kept
// elements copied in; the old storage is freed. False (unchanged) when
// memory is short.
bool Reallocate(DynArray* array, uint32_t capacity, uint32_t width) {
  if (capacity == array->capacity) return true;
  void* items = nullptr;
  if (capacity > 0) {
    // The product is taken in 64 bits, so a large capacity is refused here instead of wrapping to
    // a small block.
    if (uint64_t(capacity) * width > 0x7FFFFFF0u) return false;
    items = RtCalloc(capacity, width);
    if (!items) return false;
  }
  // For capacity 0 nothing is kept: the old storage is freed and items becomes null.
  const uint32_t kept = array->count < capacity ? array->count : capacity;
  if (kept && array->items) std::memcpy(items, array->items, size_t(kept) * width);
  RtFree(array->items);
  array->items = items;
  array->capacity = capacity;
  if (array->count > capacity) array->count = capacity;
  return true;
}

// True means that slot `count` exists and may be written; the caller raises the count itself.
bool Grow(DynArray* array, uint32_t width) {
  if (array->count < array->capacity) return true;
  uint32_t capacity;
  if (!GrownCapacity(array, capacity) || !Reallocate(array, capacity, width)) {
    RT_CHECK_FAILED("no memory to grow an array");
    return false;
  }
  return true;
}

// Asking for a slot can change the array even if the caller only reads it: with count 2 and
// capacity 16, index 5 raises the count to 6. The address holds only until the storage is next
// replaced.
template <typename Element>
Element* SlotAt(DynArray* array, uint32_t index) {
  if (!array) {
    RT_CHECK_FAILED("element of a null array");
    return nullptr;
  }
  if (index >= array->capacity || !array->items) {
    RT_CHECK_FAILED("array index at or past the capacity");
    return nullptr;
  }
  if (index >= array->count) array->count = index + 1;
  return static_cast<Element*>(array->items) + index;
}

// The test of count against capacity keeps a damaged record from being read past its storage.
bool HasLast(const DynArray* array) {
  if (!array || array->count == 0 || array->count > array->capacity || !array->items) {
    RT_CHECK_FAILED("last element of an empty array");
    return false;
  }
  return true;
}

// Grow step 0 and no storage: the first push allocates 16 words, and later growth doubles the
// capacity.
DynArray g_wordStack = {0, nullptr, 0, 0};
}  // namespace

RT_ENTRY uint32_t DynArrayAppend(DynArray* array, const uint32_t* value) noexcept {
  if (!array || !value) {
    RT_CHECK_FAILED("DynArrayAppend without an array or value");
    return 0;
  }
  const uint32_t word = *value;  // the value may lie inside the storage
  if (!Grow(array, 4)) return 0;
  static_cast<uint32_t*>(array->items)[array->count++] = word;
  return word;
}

RT_ENTRY void DynArrayResize(DynArray* array, uint32_t capacity) noexcept {
  if (!array) {
    RT_CHECK_FAILED("DynArrayResize without an array");
    return;
  }
  // The width is fixed at 4 bytes, so this suits word arrays only. Addresses taken from DynArrayAt
  // before a change of capacity are stale after it.
  if (!Reallocate(array, capacity, 4)) RT_CHECK_FAILED("no memory to resize an array");
}

RT_ENTRY void DynArrayRemoveAt(DynArray* array, uint32_t index) noexcept {
  if (!array || index >= array->count || array->count > array->capacity) {
    RT_CHECK_FAILED("DynArrayRemoveAt index not below the count");
    return;
  }
  auto* items = static_cast<uint32_t*>(array->items);
  std::memmove(items + index, items + index + 1, size_t(array->count - index - 1) * 4);
  --array->count;
  // The vacated slot is cleared so that it reads 0 if DynArrayAt exposes it again.
  items[array->count] = 0;
  const uint32_t free = array->capacity - array->count;
  const uint32_t g = array->growStep;
  // The target is the next multiple of the step above the count, so no element is cut off. With
  // grow step 0, capacity 64 and 21 elements left, 43 slots are free, more than 42, and the target
  // is (21 / 16 + 1) * 16 = 32.
  uint32_t target = array->capacity;
  if (g > 0) {
    if (free > 2 * uint64_t(g)) target = (array->count / g + 1) * g;
  } else if (free > 2 * uint64_t(array->count)) {
    target = (array->count / 16 + 1) * 16;
  }
  // Shrinking that finds no memory keeps the larger storage.
  if (target != array->capacity) Reallocate(array, target, 4);
}

RT_ENTRY uint32_t* DynArrayAt(DynArray* array, uint32_t index) noexcept {
  return SlotAt<uint32_t>(array, index);
}

RT_ENTRY uint32_t DynArrayPop(DynArray* array) noexcept {
  if (!HasLast(array)) return 0;
  uint32_t* slot = static_cast<uint32_t*>(array->items) + --array->count;
  const uint32_t value = *slot;
  *slot = 0;  // slots past the count read 0 when DynArrayAt exposes them again
  return value;
}

// Despite its name this gives the address of the slot inside the storage, and raises the count as
// DynArrayAt does.
RT_ENTRY uint64_t* DynArrayAtCopy(DynArray* array, uint32_t index) noexcept {
  return SlotAt<uint64_t>(array, index);
}

RT_ENTRY uint64_t DynArrayAppendCopy(DynArray* array, const uint64_t* element) noexcept {
  if (!array || !element) {
    RT_CHECK_FAILED("DynArrayAppendCopy without an array or element");
    return 0;
  }
  const uint64_t value = *element;  // the element may lie inside the storage
  if (!Grow(array, 8)) return 0;
  static_cast<uint64_t*>(array->items)[array->count++] = value;
  return value;
}

DynArray* WordStack() noexcept { return &g_wordStack; }

RT_ENTRY uint32_t WordStackPop() noexcept { return DynArrayPop(&g_wordStack); }

RT_ENTRY uint32_t WordStackPeek() noexcept {
  if (!HasLast(&g_wordStack)) return 0;
  return static_cast<uint32_t*>(g_wordStack.items)[g_wordStack.count - 1];
}

// ---- String arrays ------------------------------------------------------------------
// Storage: one word with the number of holders constructed, then the
// holders; `items` points at the first holder.

namespace {
// Steps back over the count word; valid only for a pointer made by StringStorageNew.
uint32_t* StringBlockOf(StringRecord** items) { return reinterpret_cast<uint32_t*>(items) - 1; }

StringRecord** StringStorageNew(uint32_t capacity) {
  if (uint64_t(capacity) * sizeof(StringRecord*) + 4 > 0x7FFFFFF0u) return nullptr;
  auto* block = static_cast<uint32_t*>(RtCalloc(1, 4 + size_t(capacity) * sizeof(StringRecord*)));
  if (!block) return nullptr;
  // The whole capacity counts as constructed, since the zero-filled holders are valid empty ones.
  block[0] = capacity;
  return reinterpret_cast<StringRecord**>(block + 1);
}

void StringStorageFree(StringRecord** items) {
  if (!items) return;
  uint32_t* block = StringBlockOf(items);
  // Runs over the stored number and not over the array's count, so records held in slots past the
  // count are released too.
  const uint32_t constructed = block[0];
  for (uint32_t i = 0; i < constructed; ++i) StringRelease(items[i]);
  RtFree(block);
}

// Moves min(count, capacity) holders into new storage; the others are
// released with the old storage. The array is consistent before any
// release runs.
bool StringReallocate(DynArray* array, uint32_t capacity) {
  StringRecord** items = nullptr;
  if (capacity > 0) {
    items = StringStorageNew(capacity);
    if (!items) return false;
  }
  auto* old = static_cast<StringRecord**>(array->items);
  // Holders past `kept` stay in the old block, where StringStorageFree finds and releases them;
  // the moved ones were set to null and are not released twice.
  const uint32_t kept = array->count < capacity ? array->count : capacity;
  for (uint32_t i = 0; i < kept; ++i) {
    items[i] = old[i];  // moved: the old holder gives up its reference
    old[i] = nullptr;
  }
  array->items = items;
  array->capacity = capacity;
  if (array->count > capacity) array->count = capacity;
  StringStorageFree(old);
  return true;
}
}  // namespace

RT_ENTRY void StringArrayAppend(DynArray* array, StringRecord** holder) noexcept {
  if (!array) {
    RT_CHECK_FAILED("StringArrayAppend without an array");
    return;
  }
  // Read before any growth, because `holder` may point into the storage that growth frees.
  StringRecord* record = holder ? *holder : nullptr;
  if (array->count >= array->capacity) {
    uint32_t capacity;
    if (!GrownCapacity(array, capacity) || !StringReallocate(array, capacity)) {
      RT_CHECK_FAILED("no memory to grow a string array");
      return;
    }
  }
  // Retained only after growth has succeeded, so a failure has no reference to undo, and before
  // the old record is released, in case both are the same record.
  StringRetainRecord(record);
  auto* items = static_cast<StringRecord**>(array->items);
  StringRecord* old = items[array->count];
  items[array->count++] = record;
  StringRelease(old);  // a slot past the count may still hold a record
}

RT_ENTRY void StringArrayResize(DynArray* array, uint32_t capacity) noexcept {
  if (!array) {
    RT_CHECK_FAILED("StringArrayResize without an array");
    return;
  }
  // StringReallocate has no such test of its own and would move everything into a new block of
  // equal size.
  if (capacity == array->capacity) return;
  if (!StringReallocate(array, capacity)) RT_CHECK_FAILED("no memory to resize a string array");
}

RT_ENTRY void StringArrayFree(DynArray* array) noexcept {
  if (!array) return;
  auto* items = static_cast<StringRecord**>(array->items);
  // The fields are reset before the releases, so the array already reads as empty while they run.
  array->items = nullptr;
  array->count = 0;
  array->capacity = 0;
  StringStorageFree(items);
}

RT_ENTRY void StringArrayInsert(DynArray* array, StringRecord** holder, int32_t index) noexcept {
  if (!array || index < 0 || uint32_t(index) > array->count) {
    RT_CHECK_FAILED("string array insert outside the array");
    return;
  }
  const uint32_t before = array->count;
  StringArrayAppend(array, holder);  // grows by the array's rule and retains
  // A count that did not rise means the append failed, and there is no new holder to move.
  if (array->count != before + 1) return;
  // Moved references are not counted: the new last holder takes its place.
  auto* items = static_cast<StringRecord**>(array->items);
  StringRecord* inserted = items[before];
  // Inserting X at 1 into A B C: the append gives A B C X, the move gives A B B C, and storing X
  // at 1 gives A X B C.
  std::memmove(items + index + 1, items + index, (before - uint32_t(index)) * sizeof *items);
  items[index] = inserted;
}
