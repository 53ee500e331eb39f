// Shared by the array sources only: the element families, the fields of the
// two storing shapes seen through one record, and the helpers that keep an
// array consistent (checked sizes, positions, releasing elements).
#pragma once

#include <cstdarg>
#include <cstdint>

#include "values/arrays/array.h"

namespace array_impl {

// The fields that RuntimeArray and StructArray both have, at their own
// offsets. Views have none (see Resolve).
struct Fields {
  void** data = nullptr;
  int32_t* dimensionCount = nullptr;
  int32_t* allocatedBytes = nullptr;
  int32_t* growthStep = nullptr;
  int32_t* upperBounds = nullptr;  // at least one word
  int32_t elementSize = 0;
  int32_t kind = -1;
  bool valid() const { return data != nullptr; }
  int32_t dims() const { return *dimensionCount; }
};

// The fields of a RuntimeArray or StructArray; an empty record for null and
// for views.
Fields FieldsOf(RuntimeArray* array) noexcept;

// The tables of the two special shapes (filled by EnsureTables; their
// addresses tell the shapes apart).
extern ArrayMethodTable kRecordArrayTable;
extern ArrayMethodTable kViewTable;
// Fills every table on first use (tables are zero until then, so no static
// initialiser order matters).
void EnsureTables() noexcept;
// The table of (dimension class, kind) for a known kind; null otherwise (no
// report).
const ArrayMethodTable* TableOf(int32_t dimensionCount, int32_t kind) noexcept;

// Bytes per element of a kind (0 for the record kind and unknown kinds).
int32_t KindWidth(int32_t kind) noexcept;
// True for the kinds whose elements hold references (3, 4, 17, 18).
bool KindHoldsReferences(int32_t kind) noexcept;
// Releases the reference held by one element of a reference kind (null
// elements and other kinds do nothing).
void ReleaseElement(int32_t kind, uint32_t element) noexcept;
// Dynamic-value elements (one VariantValue word each).
void VariantElementRetain(uint32_t element) noexcept;
void VariantElementRelease(uint32_t element) noexcept;
bool VariantElementEquals(uint32_t a, uint32_t b) noexcept;
// Releases `count` elements of a reference kind lying at `elements`.
void ReleaseElements(int32_t kind, const void* elements, int64_t count) noexcept;

// The largest byte size of an element buffer.
constexpr int64_t kMaxArrayBytes = 0x7FFFFFFF;
// Element count of bounds (product of ub + 1; 1 for no dimensions), or -1
// when a bound is below -1, or -2 when the count times `elementSize` passes
// kMaxArrayBytes.
int64_t CheckedElementCount(const int32_t* upperBounds, int32_t dimensionCount,
                            int32_t elementSize) noexcept;
// Raises what CheckedElementCount's negative result stands for.
void RaiseForBadCount(int64_t count) noexcept;
// Zero-filled buffer of `bytes` (an RtAlloc block); null for 0 bytes or
// when memory is short (out-of-memory raised then).
uint8_t* BufferNew(int64_t bytes) noexcept;
void BufferFree(void* buffer) noexcept;

// Linear position of the indexes (one int32 per dimension, read from the
// va_list) against the bounds, first index fastest; -1 after raising
// out-of-bounds.
int64_t PositionV(const int32_t* upperBounds, int32_t dimensionCount, va_list indexes) noexcept;

// The array that holds the elements: the source of a view (null once the
// view was erased), the array itself otherwise.
RuntimeArray* Resolve(RuntimeArray* array) noexcept;

// The storage-changing operations of any storing shape (Fields); references
// of a reference kind are released after the array is consistent again.
void Redim1(RuntimeArray* array, int32_t upperBound) noexcept;
void RedimBounds(RuntimeArray* array, const int32_t* upperBounds, int32_t count) noexcept;
void RedimV(RuntimeArray* array, va_list bounds) noexcept;
// Opens a gap at `index` (0..ub1 + 1) and returns its address, or null after
// a raise or failed check (nothing changed).
uint8_t* InsertGap(RuntimeArray* array, int32_t index) noexcept;
void Remove(RuntimeArray* array, int32_t index) noexcept;
void Erase(RuntimeArray* array) noexcept;
void Shuffle(RuntimeArray* array) noexcept;
void SortWithV(RuntimeArray* key, va_list arrays) noexcept;
// Releases a view's source and clears it.
void ViewDropSource(RuntimeArray* view) noexcept;

// Slots shared by every kind table.
int32_t UBoundSlot(RuntimeArray* array, int32_t dimension) noexcept;
void EraseSlot(RuntimeArray* array) noexcept;
void ShuffleSlot(RuntimeArray* array) noexcept;
void RemoveSlot(RuntimeArray* array, int32_t index) noexcept;
void Redim1Slot(RuntimeArray* array, int32_t upperBound) noexcept;
void SortWithSlot(RuntimeArray* array, ...) noexcept;
void UnusedSlot(RuntimeArray* array) noexcept;
void* NoElementTypeSlot(RuntimeArray* array) noexcept;
// The sort slot of kinds without an order (objects, dynamic values).
void NoSortSlot(RuntimeArray* array) noexcept;
// The sort slot of a kind.
ArraySortSlot SortSlotOf(int32_t kind) noexcept;

// The get/set/indexOf/insert slots of a kind for a dimension class (1, 2,
// 0 = any other).
struct AccessSlots {
  ArraySlot get, set, indexOf, insert;
};
AccessSlots AccessSlotsOf(int32_t kind, int32_t dimensionClass) noexcept;

// The record array's and the view's element slots.
void* RecordGet(RuntimeArray* array, ...) noexcept;
void RecordSet(RuntimeArray* array, const void* record, ...) noexcept;
void RecordInsert(RuntimeArray* array, int32_t index, const void* record) noexcept;
int32_t RecordIndexOf(RuntimeArray* array, const void* record, int32_t start) noexcept;
RuntimeObject* ViewGet(RuntimeArray* view, ...) noexcept;
void ViewSet(RuntimeArray* view, RuntimeObject* value, ...) noexcept;
int32_t ViewIndexOf(RuntimeArray* view, RuntimeObject* value, int32_t start) noexcept;
void ViewInsert(RuntimeArray* view, int32_t index, RuntimeObject* value) noexcept;

}  // namespace array_impl
