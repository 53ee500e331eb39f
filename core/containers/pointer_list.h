// PointerList: growable list of pointers with checked indexing and
// insertion anywhere. The list does not own what the elements point to.
#pragma once

#include "core/base/api.h"

struct PointerList {
  void** items;       // RtAlloc/RtRealloc storage, null while empty
  int32_t count;
  int32_t capacity;
  int32_t elementSize;  // 4
  int32_t growStep;     // slots added at the next growth; 16 at construction
};
static_assert(sizeof(PointerList) == 20);
static_assert(offsetof(PointerList, items) == 0);
static_assert(offsetof(PointerList, count) == 4);
static_assert(offsetof(PointerList, capacity) == 8);
static_assert(offsetof(PointerList, elementSize) == 12);
static_assert(offsetof(PointerList, growStep) == 16);

// Items null, count 0, capacity 0, element size 4, grow step 16.
RT_ENTRY void PointerListConstruct(PointerList* list) noexcept;
// Frees the storage and resets the list to its constructed state.
RT_ENTRY void PointerListFree(PointerList* list) noexcept;
// Element at index; outside [0, count): failed check, null.
RT_ENTRY void* PointerListGet(PointerList* list, int32_t index) noexcept;
// Stores at index; outside [0, count): failed check, no change.
RT_ENTRY void PointerListSet(PointerList* list, int32_t index, void* value) noexcept;
// Inserts at index 0..count (count appends); returns value. Outside that
// range, or no memory (the old storage is kept): failed check, no change,
// null.
RT_ENTRY void* PointerListInsert(PointerList* list, int32_t index, void* value) noexcept;
// Removes at index in [0, count); the grow step returns to 16; the storage
// never shrinks. Outside the range: failed check, no change.
RT_ENTRY void PointerListRemove(PointerList* list, int32_t index) noexcept;
// Exchanges the runs [a, a+lengthA) and [b, b+lengthB), keeping the elements
// between them in order. The runs may be given in either order; they must
// not overlap and must lie inside [0, count) with lengths >= 0; otherwise a
// failed check and no change. No memory for the temporaries: failed check,
// no change.
RT_ENTRY void PointerListSwapBlocks(PointerList* list, int32_t a, int32_t lengthA, int32_t b,
                                    int32_t lengthB) noexcept;
