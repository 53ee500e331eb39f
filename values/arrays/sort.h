// The one sorting algorithm of typed arrays: a non-recursive three-way
// quicksort with median-of-three pivots and insertion sort for short ranges,
// its index-permutation form for sorting parallel arrays, and the in-place
// application of a permutation. Plain algorithm code, no platform header.
#pragma once

#include <cstdint>
#include <cstring>
#include <new>

#include "core/base/api.h"

struct StringRecord;
struct TextRecord;
struct RuntimeArray;
struct DynArray;

// Three-way comparison of two 32-bit key words (negative, 0, positive);
// callers test only for > 0.
using ArrayKeyCompare = int32_t (*)(uint32_t a, uint32_t b);

// Ascending sorts of positions 0..high of a buffer; high below 1 does
// nothing. Strings: identical records are equal, null (empty) first, then
// the string comparison with the flags for sorting (letter case ignored).
// Texts: the text comparison with letter case ignored. Bytes: signed order.
// References are moved, never counted.
RT_ENTRY void StringArrayQuickSort(StringRecord** elements, int32_t high) noexcept;
RT_ENTRY void TextArrayQuickSort(TextRecord** elements, int32_t high) noexcept;
RT_ENTRY void Int8ArrayQuickSort(int8_t* elements, int32_t high) noexcept;
// Sorts permutation[0..high] so that keys[permutation[k]] ascend: by
// `compare` on the two key words, or as unsigned words when it is null.
RT_ENTRY void IndexQuickSort(const uint32_t* keys, int32_t* permutation, int32_t high,
                             ArrayKeyCompare compare) noexcept;
// Reorders `n` elements of `elementSize` bytes (1, 2, 4 or 8; others are a
// failed check) in place so that the new element k is the old element
// permutation[k], moving each element once. The permutation must hold each
// of 0..n-1 once (else: failed check, unchanged). No memory for the
// position map: out-of-memory raised, unchanged.
RT_ENTRY void PermutationApply(void* elements, const int32_t* permutation, int32_t n,
                               int32_t elementSize) noexcept;
// Sorts `key` (a 1-dimensional array) and reorders every array of `list`
// (a DynArray of RuntimeArray* words, borrowed) the same way. `compare` as
// for IndexQuickSort, used for 4-byte keys; other key kinds use their own
// order. The key's and listed arrays' bounds must already agree.
RT_ENTRY void ArraySortWithApply(DynArray* list, RuntimeArray* key,
                                 ArrayKeyCompare compare) noexcept;

// Makes `destination` (a word DynArray) a copy of `source`: frees its items,
// takes the grow step, count and capacity, and copies the count words into
// new storage of that capacity. No memory: failed check, destination left
// empty (null items, count and capacity 0). The same array: nothing.
RT_ENTRY void DynArrayAssign(DynArray* destination, const DynArray* source) noexcept;

namespace array_sort {

// Ranges of at most this many elements minus one (hi - lo < 16) are
// finished by insertion.
constexpr int32_t kInsertionLimit = 16;

// Insertion sort of e[lo..hi]; `greater(x, y)` is true when x sorts after y.
template <typename T, typename Greater>
inline void InsertionSort(T* e, int32_t lo, int32_t hi, Greater greater) {
  for (int32_t i = lo + 1; i <= hi; ++i) {
    T v = e[i];
    int32_t k = i;
    while (k > lo && greater(e[k - 1], v)) {
      e[k] = e[k - 1];
      --k;
    }
    e[k] = v;
  }
}

// The three-way quicksort of e[0..high]. The pending ranges live on a fixed
// stack: the larger part of each partition is pushed and the smaller one
// taken next, so at most log2(n) ranges are ever pending and the sort needs
// no allocation (the order in which disjoint ranges are finished does not
// change the result).
template <typename T, typename Greater>
void QuickSort3(T* e, int32_t high, Greater greater) {
  if (!e || high < 1) return;
  struct Range {
    int32_t lo, hi;
  };
  Range stack[64];
  int32_t depth = 0;
  int32_t lo = 0, hi = high;
  for (;;) {
    while (lo < hi) {
      if (hi - lo < kInsertionLimit) {
        InsertionSort(e, lo, hi, greater);
        break;
      }
      // Median of e[lo], e[mid], e[hi].
      const int32_t mid = lo + (hi - lo) / 2;
      int32_t a = lo, b = mid;
      if (greater(e[lo], e[mid])) {
        a = mid;
        b = lo;
      }
      const int32_t c = greater(e[a], e[hi]) ? a : hi;
      const T pivot = greater(e[b], e[c]) ? e[c] : e[b];
      // Three-way partition: lo..lt-1 below, lt..j equal, j+1..hi above.
      int32_t lt = lo, k = lo, j = hi;
      while (k <= j) {
        if (greater(e[j], pivot)) {
          --j;
          continue;
        }
        T x = e[j];
        e[j] = e[k];
        e[k] = x;
        if (greater(pivot, x)) {
          e[k] = e[lt];
          e[lt] = x;
          ++lt;
        }
        ++k;
      }
      // Push the larger part, go on with the smaller one.
      int32_t lowLo = lo, lowHi = lt - 1, upLo = j + 1, upHi = hi;
      if (lowHi - lowLo > upHi - upLo) {
        stack[depth++] = {lowLo, lowHi};
        lo = upLo;
        hi = upHi;
      } else {
        stack[depth++] = {upLo, upHi};
        lo = lowLo;
        hi = lowHi;
      }
    }
    if (depth == 0) return;
    --depth;
    lo = stack[depth].lo;
    hi = stack[depth].hi;
  }
}

// Sorts perm[0..high] so that keys[perm[k]] ascend under `greater`.
template <typename K, typename Greater>
void IndexSort(const K* keys, int32_t* perm, int32_t high, Greater greater) {
  QuickSort3(perm, high,
             [keys, &greater](int32_t x, int32_t y) { return greater(keys[x], keys[y]); });
}

// Applies a permutation to n elements of type T; `placed` is a zeroed map of
// n bytes (the caller's). new[k] = old[perm[k]].
template <typename T>
void ApplyPermutation(T* e, const int32_t* perm, int32_t n, uint8_t* placed) {
  for (int32_t i = 0; i < n; ++i) {
    if (placed[i]) continue;
    placed[i] = 1;
    if (perm[i] == i) continue;
    T saved = e[i];
    int32_t at = i;
    for (;;) {
      const int32_t next = perm[at];
      if (next == i) break;
      e[at] = e[next];
      placed[next] = 1;
      at = next;
    }
    e[at] = saved;
  }
}

// True when perm holds each of 0..n-1 exactly once (uses `seen`, n zeroed
// bytes, which it leaves zeroed again).
bool PermutationIsValid(const int32_t* perm, int32_t n, uint8_t* seen) noexcept;

// Orders of the element kinds: x sorts after y.
template <typename T>
struct NumericGreater {
  bool operator()(T x, T y) const { return x > y; }
};

}  // namespace array_sort
