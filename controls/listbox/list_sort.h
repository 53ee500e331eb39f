// The list's sort routine: a stable merge sort over a small array (the
// sort blocks of one level: a row and its descendants), so that rows with
// equal keys keep their order on every re-sort.
//
// With a buffer it is the plain top-down merge sort (n log n compares,
// one pass over a run that is already in order). Without one (memory was
// short) it merges in place through rotations: the same order, no memory,
// O(n log^2 n) moves. The compare answers negative, 0 or positive and may
// be user code: the routine keeps only its own indexes, so whatever the
// compare answers (even inconsistently) every item stays in the array once.
#pragma once

#include <algorithm>
#include <cstdint>

// One level's unit of sorting: the head row and the rows it carries.
struct ListSortBlock {
  int32_t head;
  int32_t length;
};

namespace list_sort_detail {

template <class T, class Compare>
void InsertionSort(T* a, int32_t n, Compare& compare) {
  for (int32_t i = 1; i < n; ++i) {
    if (compare(a[i - 1], a[i]) <= 0) continue;
    T item = a[i];
    int32_t j = i;
    do {
      a[j] = a[j - 1];
      --j;
    } while (j > 0 && compare(a[j - 1], item) > 0);
    a[j] = item;
  }
}

// Merges a[0..m) and a[m..n) with no memory: split the longer half, find
// the other half's cut by binary search, rotate, recurse on both sides.
template <class T, class Compare>
void MergeInPlace(T* a, int32_t m, int32_t n, Compare& compare) {
  int32_t len1 = m, len2 = n - m;
  if (len1 == 0 || len2 == 0) return;
  if (len1 + len2 == 2) {
    if (compare(a[1], a[0]) < 0) std::swap(a[0], a[1]);
    return;
  }
  int32_t cut1, cut2;
  if (len1 > len2) {
    cut1 = len1 / 2;
    // First of the right half not below a[cut1]: equal items stay behind it.
    int32_t lo = m, hi = n;
    while (lo < hi) {
      const int32_t mid = lo + (hi - lo) / 2;
      if (compare(a[mid], a[cut1]) < 0) lo = mid + 1; else hi = mid;
    }
    cut2 = lo;
  } else {
    cut2 = m + len2 / 2;
    // First of the left half above a[cut2]: equal items stay in front of it.
    int32_t lo = 0, hi = m;
    while (lo < hi) {
      const int32_t mid = lo + (hi - lo) / 2;
      if (compare(a[cut2], a[mid]) < 0) hi = mid; else lo = mid + 1;
    }
    cut1 = lo;
  }
  std::rotate(a + cut1, a + m, a + cut2);
  const int32_t newMiddle = cut1 + (cut2 - m);
  MergeInPlace(a, cut1, newMiddle, compare);
  MergeInPlace(a + newMiddle, cut2 - newMiddle, n - newMiddle, compare);
}

}  // namespace list_sort_detail

// Sorts items[0..n) stably. `buffer`: room for n / 2 items, or null.
template <class T, class Compare>
void ListStableSort(T* items, int32_t n, T* buffer, Compare& compare) {
  using namespace list_sort_detail;
  if (n < 2) return;
  if (n <= 12) {
    InsertionSort(items, n, compare);
    return;
  }
  const int32_t m = n / 2;
  ListStableSort(items, m, buffer, compare);
  ListStableSort(items + m, n - m, buffer, compare);
  if (compare(items[m - 1], items[m]) <= 0) return;  // already in order
  if (!buffer) {
    MergeInPlace(items, m, n, compare);
    return;
  }
  std::copy(items, items + m, buffer);
  int32_t i = 0, j = m, k = 0;
  while (i < m && j < n) {
    // The right item goes first only when strictly smaller: stability.
    if (compare(items[j], buffer[i]) < 0)
      items[k++] = items[j++];
    else
      items[k++] = buffer[i++];
  }
  while (i < m) items[k++] = buffer[i++];
}
