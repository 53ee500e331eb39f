// The method tables: one per (element kind, dimension class), the record
// array's and the view's. Slot order is fixed by ArrayMethodTable.
#include <array>
#include <utility>

#include "values/arrays/internal.h"
#include "core/base/check.h"
#include "core/exceptions/raise.h"

namespace array_impl {

// Static storage leaves each slot null until EnsureTables fills it. TableOf returns null for the
// record kind and does not deal in views, so code that uses this table or kViewTable directly must
// have run EnsureTables first.
ArrayMethodTable kRecordArrayTable;
ArrayMethodTable kViewTable;

namespace {

// The second index is the dimension class: 1 and 2 for those exact counts, 0 for every other
// count. The kArrayKindRecord row stays unfilled.
ArrayMethodTable g_kindTables[kArrayKindCount][3];
bool g_tablesReady = false;

// A slot is a plain function pointer with no room for data, so the kind is compiled in. The array
// is not read and may be null.
template <int32_t K>
int32_t KindSlot(RuntimeArray*) noexcept {
  return K;
}

template <int32_t Width>
int32_t WidthSlot(RuntimeArray*) noexcept {
  return Width;
}

using KindFn = int32_t (*)(RuntimeArray*) noexcept;
// Element K of the result points to KindSlot<K>. This lets a kind known only at run time pick a
// function whose template argument has to be a constant.
template <size_t... K>
constexpr auto MakeKindSlots(std::index_sequence<K...>) {
  return std::array<KindFn, sizeof...(K)>{&KindSlot<int32_t(K)>...};
}

// Record sizes differ from array to array, so the size comes from the array itself and not from a
// constant as in WidthSlot.
int32_t RecordElementSize(RuntimeArray* array) noexcept {
  return array ? reinterpret_cast<StructArray*>(array)->elementSize : 0;
}

void* RecordElementType(RuntimeArray* array) noexcept {
  return array ? reinterpret_cast<StructArray*>(array)->structureName : nullptr;
}

// ---- The view's forwarding slots ------------------------------------------------

RuntimeArray* SourceOf(RuntimeArray* view) {
  // Null stands both for a null view and for a view whose source was dropped, so callers test once
  // for the two cases.
  return view ? reinterpret_cast<ArrayAlias*>(view)->source : nullptr;
}

// The source's dimension count decides how many arguments are read: one int32_t for one dimension,
// otherwise whatever RedimV takes from the list. The caller must pass bounds to match the source.
void ViewRedim(RuntimeArray* view, ...) noexcept {
  RuntimeArray* source = SourceOf(view);
  if (!source) {
    RaiseNilObject();
    return;
  }
  va_list ap;
  va_start(ap, view);
  if (source->dimensionCount == 1)
    Redim1(source, va_arg(ap, int32_t));
  else
    RedimV(source, ap);
  va_end(ap);
}

void ViewRemove(RuntimeArray* view, int32_t index) noexcept {
  RuntimeArray* source = SourceOf(view);
  if (!source) {
    RaiseOutOfBounds();
    return;
  }
  Remove(source, index);
}

// Sorting depends on the source's element kind, so it goes through the source's own table. Without
// a source it does nothing.
void ViewSort(RuntimeArray* view) noexcept {
  RuntimeArray* source = SourceOf(view);
  if (source) source->table->sort(source);
}

void ViewSortWith(RuntimeArray* view, ...) noexcept {
  RuntimeArray* source = SourceOf(view);
  if (!source) return;
  va_list ap;
  va_start(ap, view);
  SortWithV(source, ap);
  va_end(ap);
}

void ViewShuffle(RuntimeArray* view) noexcept { Shuffle(SourceOf(view)); }

int32_t ViewUBound(RuntimeArray* view, int32_t dimension) noexcept {
  return UBoundSlot(SourceOf(view), dimension);
}

// Erasing a view only gives up its reference to the source; it does not call the source's erase
// slot.
void ViewErase(RuntimeArray* view) noexcept {
  if (!view) {
    RT_CHECK_FAILED("erase of a nil array");
    return;
  }
  ViewDropSource(view);
}

// A view reports the object kind, whose elements are 4-byte pointers on this 32-bit target.
int32_t ViewElementSize(RuntimeArray*) noexcept { return 4; }

void* ViewElementType(RuntimeArray* view) noexcept {
  return view ? reinterpret_cast<ArrayAlias*>(view)->elementClass : nullptr;
}

// Stores functions of differing signatures in one slot type. A caller must cast the slot back to
// the function's real signature before calling it.
template <typename Fn>
ArraySlot Generic(Fn fn) {
  return reinterpret_cast<ArraySlot>(fn);
}

}  // namespace

// The view must not be null. The field is cleared before the release, so code that the release may
// run cannot reach the source through this view.
void ViewDropSource(RuntimeArray* view) noexcept {
  auto* alias = reinterpret_cast<ArrayAlias*>(view);
  RuntimeArray* source = alias->source;
  alias->source = nullptr;
  ObjectRelease(reinterpret_cast<RuntimeObject*>(source));
}

void EnsureTables() noexcept {
  if (g_tablesReady) return;
  static constexpr auto kinds = MakeKindSlots(std::make_index_sequence<kArrayKindCount>());
  // Indexed by element width in bytes: only 1, 2, 4 and 8 have a function, and KindWidth must stay
  // within 0 to 8.
  static const ArrayElementSizeSlot widths[9] = {nullptr,          &WidthSlot<1>, &WidthSlot<2>,
                                                 nullptr,          &WidthSlot<4>, nullptr,
                                                 nullptr,          nullptr,       &WidthSlot<8>};
  for (int32_t kind = 0; kind < kArrayKindCount; ++kind) {
    if (kind == kArrayKindRecord) continue;
    for (int32_t dimClass = 0; dimClass < 3; ++dimClass) {
      ArrayMethodTable& t = g_kindTables[kind][dimClass];
      const AccessSlots access = AccessSlotsOf(kind, dimClass);
      t.get = access.get;
      t.set = access.set;
      // Only dimension class 1 has the single-bound form; classes 0 and 2 share the variadic one.
      t.redim = dimClass == 1 ? Generic(&Redim1Slot) : Generic(&ArrayRedimMulti);
      t.indexOf = access.indexOf;
      t.remove = &RemoveSlot;
      t.insert = access.insert;
      t.sort = SortSlotOf(kind);
      t.sortWith = &SortWithSlot;
      t.shuffle = &ShuffleSlot;
      t.unused9 = &UnusedSlot;
      t.unused10 = &UnusedSlot;
      t.ubound = &UBoundSlot;
      t.erase = &EraseSlot;
      t.elementSize = widths[KindWidth(kind)];
      t.kind = kinds[size_t(kind)];
      t.elementType = &NoElementTypeSlot;
    }
  }
  ArrayMethodTable& r = kRecordArrayTable;
  r.get = Generic(&RecordGet);
  r.set = Generic(&RecordSet);
  r.redim = Generic(&ArrayRedimMulti);
  r.indexOf = Generic(&RecordIndexOf);
  r.remove = &RemoveSlot;
  r.insert = Generic(&RecordInsert);
  r.sort = &NoSortSlot;
  r.sortWith = &SortWithSlot;
  r.shuffle = &ShuffleSlot;
  r.unused9 = &UnusedSlot;
  r.unused10 = &UnusedSlot;
  r.ubound = &UBoundSlot;
  r.erase = &EraseSlot;
  r.elementSize = &RecordElementSize;
  r.kind = &KindSlot<kArrayKindRecord>;
  r.elementType = &RecordElementType;

  ArrayMethodTable& v = kViewTable;
  v.get = Generic(&ViewGet);
  v.set = Generic(&ViewSet);
  v.redim = Generic(&ViewRedim);
  v.indexOf = Generic(&ViewIndexOf);
  v.remove = &ViewRemove;
  v.insert = Generic(&ViewInsert);
  v.sort = &ViewSort;
  v.sortWith = &ViewSortWith;
  v.shuffle = &ViewShuffle;
  v.unused9 = &UnusedSlot;
  v.unused10 = &UnusedSlot;
  v.ubound = &ViewUBound;
  v.erase = &ViewErase;
  v.elementSize = &ViewElementSize;
  v.kind = &KindSlot<kArrayKindObject>;
  v.elementType = &ViewElementType;
  g_tablesReady = true;
}

const ArrayMethodTable* TableOf(int32_t dimensionCount, int32_t kind) noexcept {
  // The unsigned cast catches negative kinds with the same comparison: -1 becomes 4294967295 and
  // is rejected.
  if (uint32_t(kind) >= uint32_t(kArrayKindCount) || kind == kArrayKindRecord) return nullptr;
  EnsureTables();
  // A count of 3 gives class 0, and so does a count of 0.
  const int32_t dimClass = dimensionCount == 1 ? 1 : dimensionCount == 2 ? 2 : 0;
  return &g_kindTables[kind][dimClass];
}

}  // namespace array_impl
