/*
 * Sorts by index alone through the caller's callbacks: the range is first arranged as a heap with
 * its greatest element at 0, which is then exchanged to the end of an ever shorter range.
 */
#include "core/containers/generic_sort.h"

namespace {
void SiftDown(int32_t root, int32_t end, GenericSortCompare compare, GenericSortExchange exchange,
              void* context) {
  for (;;) {
    int32_t child = 2 * root + 1;
    if (child >= end) return;
    if (child + 1 < end && compare(child, child + 1, context) < 0) ++child;
    if (compare(root, child, context) >= 0) return;
    exchange(root, child, context);
    root = child;
  }
}
}  // namespace

RT_ENTRY void GenericSort(int32_t count, GenericSortCompare compare, GenericSortExchange exchange,
                          void* context) noexcept {
  if (count < 2 || !compare || !exchange) return;
  // Starts at the last element that has a child: for count 5 that is 1, with children 3 and 4.
  for (int32_t i = count / 2 - 1; i >= 0; --i) SiftDown(i, count, compare, exchange, context);
  for (int32_t end = count - 1; end > 0; --end) {
    exchange(0, end, context);
    SiftDown(0, end, compare, exchange, context);
  }
}
