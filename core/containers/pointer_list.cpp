/*
 * Keeps a contiguous run of pointers in one block that insertion enlarges and removal only closes
 * up. Indexes are checked before the storage is touched, and a failed check leaves the list
 * unchanged. Growth speeds up while insertions go on, and a removal sets it back to the initial
 * step. Addresses into the storage go stale when an insertion grows it.
 */
#include "core/containers/pointer_list.h"

#include <cstdlib>
#include <cstring>
#include <utility>

#include "core/base/check.h"
#include "core/base/memory.h"

namespace {
constexpr int32_t kInitialStep = 16;
constexpr int32_t kMaxStep = 4096;

bool Valid(const PointerList* list) {
  if (!list) {
    RT_CHECK_FAILED("null pointer list");
    return false;
  }
  return true;
}

bool Inside(const PointerList* list, int32_t index) {
  if (index < 0 || index >= list->count) {
    RT_CHECK_FAILED("pointer list index out of range");
    return false;
  }
  return true;
}
}  // namespace

RT_ENTRY void PointerListConstruct(PointerList* list) noexcept {
  if (!Valid(list)) return;
  list->items = nullptr;
  list->count = 0;
  list->capacity = 0;
  list->elementSize = 4;
  list->growStep = kInitialStep;
}

RT_ENTRY void PointerListFree(PointerList* list) noexcept {
  if (!list) return;
  RtFree(list->items);
  // Leaves the list ready for use, with the grow step back at its initial value.
  PointerListConstruct(list);
}

RT_ENTRY void* PointerListGet(PointerList* list, int32_t index) noexcept {
  if (!Valid(list) || !Inside(list, index)) return nullptr;
  return list->items[index];
}

RT_ENTRY void PointerListSet(PointerList* list, int32_t index, void* value) noexcept {
  if (!Valid(list) || !Inside(list, index)) return;
  list->items[index] = value;
}

RT_ENTRY void* PointerListInsert(PointerList* list, int32_t index, void* value) noexcept {
  if (!Valid(list)) return nullptr;
  if (index < 0 || index > list->count) {
    RT_CHECK_FAILED("pointer list insertion index out of range");
    return nullptr;
  }
  if (list->count >= list->capacity) {
    // The step doubles with each growth up to kMaxStep, so a new list has capacities 16, 48, 112
    // and so on. A step of 0 or less is replaced by the initial one.
    const int32_t step = list->growStep > 0 ? list->growStep : kInitialStep;
    // Summed in 64 bits so that the size limit is tested before anything can overflow.
    const int64_t capacity = int64_t(list->capacity) + step;
    if (capacity * 4 > 0x7FFFFFF0) {
      RT_CHECK_FAILED("pointer list too large");
      return nullptr;
    }
    // realloc keeps the old block when it fails.
    void* grown = RtRealloc(list->items, size_t(capacity) * 4);
    if (!grown) {
      RT_CHECK_FAILED("no memory to grow a pointer list");
      return nullptr;
    }
    // The fields change only after the reallocation has succeeded.
    list->items = static_cast<void**>(grown);
    list->capacity = int32_t(capacity);
    list->growStep = step * 2 > kMaxStep ? kMaxStep : step * 2;
  }
  std::memmove(list->items + index + 1, list->items + index,
               size_t(list->count - index) * sizeof(void*));
  list->items[index] = value;
  ++list->count;
  return value;
}

RT_ENTRY void PointerListRemove(PointerList* list, int32_t index) noexcept {
  if (!Valid(list) || !Inside(list, index)) return;
  std::memmove(list->items + index, list->items + index + 1,
               size_t(list->count - index - 1) * sizeof(void*));
  --list->count;
  list->growStep = kInitialStep;
}

RT_ENTRY void PointerListSwapBlocks(PointerList* list, int32_t a, int32_t lengthA, int32_t b,
                                    int32_t lengthB) noexcept {
  if (!Valid(list)) return;
  // Putting the lower run first lets one comparison below detect an overlap.
  if (b < a) {
    std::swap(a, b);
    std::swap(lengthA, lengthB);
  }
  if (a < 0 || lengthA < 0 || lengthB < 0 || int64_t(a) + lengthA > b ||
      int64_t(b) + lengthB > list->count) {
    RT_CHECK_FAILED("pointer list runs out of range or overlapping");
    return;
  }
  void** items = list->items;
  // Runs of equal length leave the elements between them in place, so they need no temporaries.
  if (lengthA == lengthB) {
    for (int32_t i = 0; i < lengthA; ++i) std::swap(items[a + i], items[b + i]);
    return;
  }
  const size_t bytesA = size_t(lengthA) * sizeof(void*), bytesB = size_t(lengthB) * sizeof(void*);
  auto* copyA = static_cast<void**>(RtAlloc(bytesA ? bytesA : 1));
  auto* copyB = static_cast<void**>(RtAlloc(bytesB ? bytesB : 1));
  if (!copyA || !copyB) {
    RtFree(copyA);
    RtFree(copyB);
    RT_CHECK_FAILED("no memory to swap pointer list runs");
    return;
  }
  // Both runs are saved first, since moving the middle part can overwrite either of them. For P Q
  // R S T with a = 1, lengthA = 1, b = 3, lengthB = 2: R moves to 3, S T go to 1 and Q goes to 3 +
  // 2 - 1 = 4, giving P S T R Q.
  std::memcpy(copyA, items + a, bytesA);
  std::memcpy(copyB, items + b, bytesB);
  // The elements between the runs move by the difference of the lengths.
  const int32_t between = b - (a + lengthA);
  std::memmove(items + a + lengthB, items + a + lengthA, size_t(between) * sizeof(void*));
  std::memcpy(items + a, copyB, bytesB);
  std::memcpy(items + b + lengthB - lengthA, copyA, bytesA);
  RtFree(copyA);
  RtFree(copyB);
}
