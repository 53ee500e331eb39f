#include <cstring>

#include "core/check.h"
#include "files/item_factories.h"

RT_ENTRY void StringArrayInsert(DynArray* array, StringRecord** holder, int32_t index) noexcept {
  if (!array || index < 0 || uint32_t(index) > array->count) {
    RT_CHECK_FAILED("string array insert outside the array");
    return;
  }
  const uint32_t before = array->count;
  StringArrayAppend(array, holder);  // grows by the array's rule and retains
  if (array->count != before + 1) return;
  // Moved references are not counted: the new last holder takes its place.
  auto* items = static_cast<StringRecord**>(array->items);
  StringRecord* inserted = items[before];
  std::memmove(items + index + 1, items + index, (before - uint32_t(index)) * sizeof *items);
  items[index] = inserted;
}
