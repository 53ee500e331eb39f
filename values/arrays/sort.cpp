// Sorting typed arrays: the sort slot of every kind with an order, sortWith
// over parallel arrays, and the exported sort helpers.
#include "values/arrays/sort.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "values/arrays/internal.h"
#include "core/base/check.h"
#include "core/containers/dyn_array.h"
#include "core/exceptions/raise.h"
#include "core/strings/byte_text.h"
#include "core/strings/string_factory.h"
#include "text/compare/text_compare.h"
#include "core/base/memory.h"

using namespace array_sort;

namespace array_impl {
namespace {

// Floating point: numeric order, NaN after every number (so that the order
// stays a strict weak order and the numbers still come out sorted).
template <typename F>
struct FloatGreater {
  // The second half is true only when x is NaN and y is a number. Two NaNs are therefore equal to
  // each other, and a number is never greater than a NaN.
  bool operator()(F x, F y) const { return x > y || (x != x && y == y); }
};

// Identical records are equal, null (empty) first, then the factory's
// comparison with the flags for sorting. Records of one 8-bit encoding are
// ordered by their bytes in line, as that comparison orders them: a sort
// makes n log n comparisons, and the factory's dispatch would be most of
// each one's cost.
struct StringGreater {
  // Fetched once when the comparator is built, so the comparisons of a sort do not look it up
  // again.
  StringFactory* factory;
  bool operator()(StringRecord* x, StringRecord* y) const {
    // A null x sorts after nothing, which also covers two nulls. From here on x is not null, so a
    // null y means that x comes later.
    if (x == y || !x) return false;
    if (!y) return true;
    int32_t order;
    // When this returns false the pair is left to the factory, and `order` is not read.
    if (StringCompareSameBytes(x, y, true, &order)) return order > 0;
    return factory->CompareWithFlags(x, y, 1, 0) > 0;
  }
};

struct TextGreater {
  bool operator()(TextRecord* x, TextRecord* y) const { return x != y && TextCompare(x, y) > 0; }
};

// Adapts a caller's three-way callback to the `greater` form of the sort templates. Negative and
// zero results both mean "not after".
struct KeyCompareGreater {
  ArrayKeyCompare compare;
  bool operator()(uint32_t x, uint32_t y) const { return compare(x, y) > 0; }
};

// Runs `fn(elements, greater)` with the element type and order of `kind`;
// false for kinds without an order.
template <typename Fn>
bool WithOrder(int32_t kind, void* elements, Fn fn) {
  // The cast picks the order as well as the width. Pointers and colours compare as unsigned words,
  // so 0x80000000 comes after 0x7FFFFFFF, while as int32 it would come first.
  switch (kind) {
    case kArrayKindInt32:
      fn(static_cast<int32_t*>(elements), NumericGreater<int32_t>());
      return true;
    case kArrayKindUInt32:
    case kArrayKindPointer:
    case kArrayKindColour:
      fn(static_cast<uint32_t*>(elements), NumericGreater<uint32_t>());
      return true;
    case kArrayKindSingle:
      fn(static_cast<float*>(elements), FloatGreater<float>());
      return true;
    case kArrayKindDouble:
      fn(static_cast<double*>(elements), FloatGreater<double>());
      return true;
    case kArrayKindString:
      fn(static_cast<StringRecord**>(elements), StringGreater{StringFactoryGet()});
      return true;
    case kArrayKindText:
      fn(static_cast<TextRecord**>(elements), TextGreater());
      return true;
    case kArrayKindUInt8:
    case kArrayKindBoolean:
      fn(static_cast<uint8_t*>(elements), NumericGreater<uint8_t>());
      return true;
    case kArrayKindInt8:
      fn(static_cast<int8_t*>(elements), NumericGreater<int8_t>());
      return true;
    case kArrayKindUInt16:
      fn(static_cast<uint16_t*>(elements), NumericGreater<uint16_t>());
      return true;
    case kArrayKindInt16:
      fn(static_cast<int16_t*>(elements), NumericGreater<int16_t>());
      return true;
    case kArrayKindUInt64:
      fn(static_cast<uint64_t*>(elements), NumericGreater<uint64_t>());
      return true;
    // Currency is compared by its signed 64-bit word, with no conversion.
    case kArrayKindInt64:
    case kArrayKindCurrency:
      fn(static_cast<int64_t*>(elements), NumericGreater<int64_t>());
      return true;
    // `fn` has not run and the elements are untouched; the caller decides how to report it.
    default:
      return false;
  }
}

// The kind is fixed at compile time, which gives each kind a plain function that fits a slot. The
// result of WithOrder is dropped because SortSlotOf hands out NoSortSlot for the kinds without an
// order.
template <int32_t Kind>
void SortKind(RuntimeArray* array) noexcept {
  // A null array, one without data and an empty one return before the dimension check, so they are
  // never reported.
  if (!array || !array->data || array->upperBounds[0] < 0) return;
  if (array->dimensionCount != 1) RT_CHECK_FAILED("sort of an array that is not 1-dimensional");
  const int32_t high = array->upperBounds[0];
  // The upper bound is the index of the last element, which is what QuickSort3 takes: five
  // elements have bound 4 and are sorted as e[0..4].
  WithOrder(Kind, array->data, [high](auto* e, auto greater) { QuickSort3(e, high, greater); });
}

// Entry K of the table is SortKind<K>, so a kind number can be used directly as the index.
template <size_t... K>
constexpr auto MakeSortSlots(std::index_sequence<K...>) {
  return std::array<ArraySortSlot, sizeof...(K)>{&SortKind<int32_t(K)>...};
}

// Applies a permutation without checking it (the caller made it).
bool ApplyUnchecked(void* elements, const int32_t* perm, int32_t n, int32_t width) {
  if (n <= 1) return true;
  // The map must start zeroed: ApplyPermutation skips each position whose byte is set, and sets
  // bytes as it follows a cycle so that no element moves twice.
  auto* placed = static_cast<uint8_t*>(RtCalloc(size_t(n), 1));
  if (!placed) {
    RaiseOutOfMemory();
    return false;
  }
  // Elements move as unsigned words of their width, so references change place without their
  // counts changing. Another width moves nothing and still returns true, so callers check the
  // width of foreign arrays first.
  switch (width) {
    case 1:
      ApplyPermutation(static_cast<uint8_t*>(elements), perm, n, placed);
      break;
    case 2:
      ApplyPermutation(static_cast<uint16_t*>(elements), perm, n, placed);
      break;
    case 4:
      ApplyPermutation(static_cast<uint32_t*>(elements), perm, n, placed);
      break;
    case 8:
      ApplyPermutation(static_cast<uint64_t*>(elements), perm, n, placed);
      break;
    default:
      break;
  }
  RtFree(placed);
  return true;
}

// Compares array pointers, not contents. The scan is linear for each argument of sortWith.
bool Contains(const DynArray& list, RuntimeArray* array) {
  auto* items = static_cast<RuntimeArray**>(list.items);
  for (uint32_t i = 0; i < list.count; ++i)
    if (items[i] == array) return true;
  return false;
}

}  // namespace

ArraySortSlot SortSlotOf(int32_t kind) noexcept {
  // The table also has entries for objects, variants and records, but their SortKind would
  // silently do nothing. The switch replaces them with the slot that reports the misuse.
  static constexpr auto slots = MakeSortSlots(std::make_index_sequence<kArrayKindCount>());
  switch (kind) {
    case kArrayKindObject:
    case kArrayKindVariant:
    case kArrayKindRecord:
      return &NoSortSlot;
    default:
      // As an unsigned number a negative kind becomes very large, so one comparison rejects both
      // ends of the range.
      return uint32_t(kind) < uint32_t(kArrayKindCount) ? slots[size_t(kind)] : &NoSortSlot;
  }
}

void NoSortSlot(RuntimeArray*) noexcept {
  RT_CHECK_FAILED("sort of an array whose elements have no order");
}

// The arguments after `array` must all be array pointers and must end with a null pointer, which
// is the only thing that stops the reading in SortWithV.
void SortWithSlot(RuntimeArray* array, ...) noexcept {
  va_list ap;
  va_start(ap, array);
  SortWithV(array, ap);
  va_end(ap);
}

// Collects and checks all the listed arrays before anything moves, so a mismatch leaves the key
// and every listed array as they were.
void SortWithV(RuntimeArray* keyArray, va_list ap) noexcept {
  RuntimeArray* key = Resolve(keyArray);
  Fields kf = FieldsOf(key);
  if (!kf.valid()) return;
  // Only string and text keys leave here when empty. An empty key of another kind goes on, and the
  // listed arrays' bounds are still compared with its own.
  if (kf.kind == kArrayKindString || kf.kind == kArrayKindText) {
    if (!*kf.data || kf.upperBounds[0] < 0) return;
    if (kf.dims() != 1) RT_CHECK_FAILED("sortWith of an array that is not 1-dimensional");
  }
  const int32_t ub = kf.upperBounds[0];
  DynArray list = {};
  uint32_t capacity = 0;
  bool refused = false;
  for (;;) {
    RuntimeArray* listed = va_arg(ap, RuntimeArray*);
    if (!listed) break;
    // A view is permuted through its source, whose buffer is the live one.
    RuntimeArray* target = Resolve(listed);
    Fields lf = FieldsOf(target);
    if (!lf.valid() || lf.dims() != 1 || lf.upperBounds[0] != ub) {
      refused = true;
      break;
    }
    // The key and arrays listed twice are permuted once.
    if (target == key || Contains(list, target)) continue;
    // The list grows to 8, 16, 32 and so on. It holds borrowed pointers, so only its own storage
    // is freed on the ways out.
    if (list.count == capacity) {
      capacity = capacity ? capacity * 2 : 8;
      // The result is kept apart from list.items, because after a failed reallocation the old
      // block still exists and has to be freed.
      void* grown = RtRealloc(list.items, capacity * sizeof(RuntimeArray*));
      if (!grown) {
        RtFree(list.items);
        RaiseOutOfMemory();
        return;
      }
      list.items = grown;
      list.capacity = capacity;
    }
    static_cast<RuntimeArray**>(list.items)[list.count++] = target;
  }
  if (refused) {
    RtFree(list.items);
    RaiseOutOfBounds();
    return;
  }
  // The null comparison makes the key sort by the order of its own kind.
  ArraySortWithApply(&list, key, nullptr);
  RtFree(list.items);
}

}  // namespace array_impl

using namespace array_impl;

// ---- Exported helpers ----------------------------------------------------------------

RT_ENTRY void StringArrayQuickSort(StringRecord** elements, int32_t high) noexcept {
  QuickSort3(elements, high, StringGreater{StringFactoryGet()});
}

RT_ENTRY void TextArrayQuickSort(TextRecord** elements, int32_t high) noexcept {
  QuickSort3(elements, high, TextGreater());
}

RT_ENTRY void Int8ArrayQuickSort(int8_t* elements, int32_t high) noexcept {
  QuickSort3(elements, high, NumericGreater<int8_t>());
}

// The keys are only read. The entries of `permutation` are used as indexes into them without a
// check, so they must be valid on entry. Keys {30, 10, 20} with {0, 1, 2} give {1, 2, 0}.
RT_ENTRY void IndexQuickSort(const uint32_t* keys, int32_t* permutation, int32_t high,
                             ArrayKeyCompare compare) noexcept {
  if (!keys || !permutation) return;
  if (compare)
    IndexSort(keys, permutation, high, KeyCompareGreater{compare});
  else
    IndexSort(keys, permutation, high, NumericGreater<uint32_t>());
}

RT_ENTRY void DynArrayAssign(DynArray* destination, const DynArray* source) noexcept {
  // Assigning a list to itself must stop here, since the next step frees the items that would be
  // copied.
  if (!destination || !source || destination == source) return;
  RtFree(destination->items);
  destination->items = nullptr;
  destination->growStep = source->growStep;
  destination->count = destination->capacity = 0;
  if (source->capacity == 0) return;
  // A count above the capacity is cut down to it, so the copy stays within the new block: count 5
  // with capacity 4 copies 4 words.
  const uint32_t count = source->count < source->capacity ? source->count : source->capacity;
  // Zeroed storage leaves the words between count and capacity at 0.
  void* items = RtCalloc(source->capacity, sizeof(uint32_t));
  if (!items) {
    RT_CHECK_FAILED("DynArrayAssign: no memory for the copy");
    return;
  }
  if (count && source->items) std::memcpy(items, source->items, size_t(count) * sizeof(uint32_t));
  destination->items = items;
  destination->count = count;
  destination->capacity = source->capacity;
}

namespace array_sort {
// n entries that are all in range and all different must cover 0..n-1, so no second pass is
// needed. In {0, 2, 2} the third entry finds seen[2] already set.
bool PermutationIsValid(const int32_t* perm, int32_t n, uint8_t* seen) noexcept {
  bool valid = true;
  for (int32_t i = 0; i < n && valid; ++i) {
    const int32_t p = perm[i];
    if (p < 0 || p >= n || seen[p])
      valid = false;
    else
      seen[p] = 1;
  }
  // Clears the whole map, also after an early stop, so that the caller can use it again.
  std::memset(seen, 0, size_t(n));
  return valid;
}
}  // namespace array_sort

RT_ENTRY void PermutationApply(void* elements, const int32_t* permutation, int32_t n,
                               int32_t elementSize) noexcept {
  if (!elements || !permutation || n <= 1) return;
  if (elementSize != 1 && elementSize != 2 && elementSize != 4 && elementSize != 8) {
    RT_CHECK_FAILED("PermutationApply with an element size other than 1, 2, 4 or 8");
    return;
  }
  auto* seen = static_cast<uint8_t*>(RtCalloc(size_t(n), 1));
  if (!seen) {
    RaiseOutOfMemory();
    return;
  }
  // The check has to come before the move, because ApplyPermutation follows a cycle until it is
  // back at its start. With {1, 2, 1} it would go from 0 to 1 and 2, then circle between those two
  // for ever.
  const bool valid = PermutationIsValid(permutation, n, seen);
  RtFree(seen);
  if (!valid) {
    RT_CHECK_FAILED("PermutationApply with an index list that is not a permutation");
    return;
  }
  ApplyUnchecked(elements, permutation, n, elementSize);
}

// Sorts a list of positions instead of the elements, then applies that one permutation to the key
// and to each listed array. This keeps the rows together whatever the element widths are.
RT_ENTRY void ArraySortWithApply(DynArray* list, RuntimeArray* keyArray,
                                 ArrayKeyCompare compare) noexcept {
  RuntimeArray* key = Resolve(keyArray);
  Fields kf = FieldsOf(key);
  // With one element or none there is no order to change, so the listed arrays are not looked at
  // either.
  if (!kf.valid() || !*kf.data || kf.upperBounds[0] < 1) return;
  const int32_t n = kf.upperBounds[0] + 1;
  auto* perm = RtAllocArray<int32_t>(size_t(n));
  if (!perm) {
    RaiseOutOfMemory();
    return;
  }
  for (int32_t k = 0; k < n; ++k) perm[k] = k;
  bool sorted;
  // The callback takes two 32-bit words, so it fits only 4-byte keys. Singles are excluded and
  // keep their numeric order with NaN last.
  if (compare && kf.elementSize == 4 && kf.kind != kArrayKindSingle) {
    IndexSort(static_cast<const uint32_t*>(*kf.data), perm, n - 1, KeyCompareGreater{compare});
    sorted = true;
  } else {
    // The key buffer must stay unchanged during the sort, because the entries of `perm` refer to
    // the original positions.
    sorted = WithOrder(kf.kind, *kf.data, [perm, n](auto* keys, auto greater) {
      IndexSort(keys, perm, n - 1, greater);
    });
  }
  if (!sorted) {
    RT_CHECK_FAILED("sortWith of an array whose elements have no order");
    RtFree(perm);
    return;
  }
  // The key moves first. Keys {3, 1, 2} give perm {1, 2, 0}, and a listed {c, a, b} then becomes
  // {a, b, c}.
  if (ApplyUnchecked(*kf.data, perm, n, kf.elementSize) && list) {
    auto* items = static_cast<RuntimeArray**>(list->items);
    for (uint32_t i = 0; i < list->count; ++i) {
      Fields lf = FieldsOf(Resolve(items[i]));
      if (!lf.valid() || lf.dims() != 1 || lf.upperBounds[0] != n - 1 || !*lf.data) {
        RT_CHECK_FAILED("sortWith: a listed array does not match the key");
        // Only this array is skipped; the ones after it are still reordered.
        continue;
      }
      const int32_t width = lf.elementSize;
      if (width != 1 && width != 2 && width != 4 && width != 8) {
        RT_CHECK_FAILED("sortWith: a listed array's element size is not 1, 2, 4 or 8");
        continue;
      }
      if (!ApplyUnchecked(*lf.data, perm, n, width)) break;
    }
  }
  RtFree(perm);
}
