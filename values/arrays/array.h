// Typed run-time arrays: the three array shapes as compiled code lays them
// out, the element kinds, the method table that compiled code calls through,
// and the exported array entry points.
//
// An array is a run-time object of ArrayClass. Compiled code loads the
// method table from offset 24 and calls a slot directly; every slot takes the
// array as its first argument and uses the C calling convention. Elements of
// all dimensions lie in one buffer, the first index varying fastest; one
// upper bound per dimension, -1 meaning the dimension is empty.
#pragma once

#include <cstdarg>

#include "core/objects/class_descriptor.h"
#include "core/objects/object.h"

struct ArrayMethodTable;

// Element kinds (ArrayElementKind). Kinds of one integer width share every
// operation but sort, sortWith and kind.
enum ArrayElementKind : int32_t {
  kArrayKindInt32 = 0,
  kArrayKindSingle = 1,
  kArrayKindDouble = 2,
  kArrayKindString = 3,   // StringRecord*, one reference per element
  kArrayKindObject = 4,   // RuntimeObject*, one reference per element
  kArrayKindUInt8 = 5,
  kArrayKindInt8 = 6,
  kArrayKindUInt16 = 7,
  kArrayKindInt16 = 8,
  kArrayKindUInt32 = 9,
  kArrayKindUInt64 = 10,
  kArrayKindInt64 = 11,
  kArrayKindRecord = 12,  // StructArray only
  kArrayKindPointer = 13,
  kArrayKindColour = 14,   // 32-bit, the operations of kind 13
  kArrayKindCurrency = 15,// 64-bit, the operations of kind 11
  kArrayKindBoolean = 16, // 1 byte, the operations of kind 5
  kArrayKindText = 17,    // TextRecord*, one reference per element
  kArrayKindVariant = 18, // VariantValue word, one reference per element
};
constexpr int32_t kArrayKindCount = 19;

// A generic code address of a slot; cast it to the slot's own signature
// (see the slot list below) before calling.
using ArraySlot = void (*)();

// The typed array made by ArrayNew. The object is followed by max(1,
// dimensionCount) upper-bound words (an array of 0 dimensions keeps one
// word, 0, so that operations of the first dimension stay inside it).
struct RuntimeArray {
  RuntimeObject header;             // class = ArrayClass
  const ArrayMethodTable* table;    // of (dimension class, kind)
  void* data;                       // RtAlloc, zero-filled; null when empty
  int32_t dimensionCount;
  int32_t allocatedBytes;           // byte size of data
  int32_t growthStep;               // elements added by insert's next growth
  int32_t upperBounds[1];           // one per dimension (at least one word)
};
static_assert(offsetof(RuntimeArray, header) == 0);
static_assert(offsetof(RuntimeArray, table) == 24);
static_assert(offsetof(RuntimeArray, data) == 28);
static_assert(offsetof(RuntimeArray, dimensionCount) == 32);
static_assert(offsetof(RuntimeArray, allocatedBytes) == 36);
static_assert(offsetof(RuntimeArray, growthStep) == 40);
static_assert(offsetof(RuntimeArray, upperBounds) == 44);
static_assert(sizeof(RuntimeArray) == 48);

// The record array (kind 12), made by StructArrayNew.
struct StructArray {
  RuntimeObject header;
  const ArrayMethodTable* table;    // the record-array table
  void* data;
  char* structureName;              // own copy (strdup/free), freed at destruction
  int32_t elementSize;              // bytes per record
  int32_t dimensionCount;
  int32_t allocatedBytes;
  int32_t growthStep;
  int32_t upperBounds[1];           // at least one word, as in RuntimeArray
};
static_assert(offsetof(StructArray, table) == 24);
static_assert(offsetof(StructArray, data) == 28);
static_assert(offsetof(StructArray, structureName) == 32);
static_assert(offsetof(StructArray, elementSize) == 36);
static_assert(offsetof(StructArray, dimensionCount) == 40);
static_assert(offsetof(StructArray, allocatedBytes) == 44);
static_assert(offsetof(StructArray, growthStep) == 48);
static_assert(offsetof(StructArray, upperBounds) == 52);
static_assert(sizeof(StructArray) == 56);

// The typed view of an object array (ArrayAliasNew). Every operation of
// slots 0-11 goes to the source; `data` is the source's buffer when the view
// was made and is never used.
struct ArrayAlias {
  RuntimeObject header;
  const ArrayMethodTable* table;    // the view table
  void* data;
  RuntimeArray* source;             // one reference; null after erase
  RuntimeClass* elementClass;
};
static_assert(offsetof(ArrayAlias, table) == 24);
static_assert(offsetof(ArrayAlias, data) == 28);
static_assert(offsetof(ArrayAlias, source) == 32);
static_assert(offsetof(ArrayAlias, elementClass) == 36);
static_assert(sizeof(ArrayAlias) == 40);

// The sixteen slots. T is the element as passed and returned: uint32_t for
// the 1-, 2- and 4-byte integer kinds (1- and 2-byte elements zero-extended
// on return, the low bits stored on set), uint64_t for the 8-byte kinds,
// float, double, StringRecord*, TextRecord*, RuntimeObject*, the variant
// word (uint32_t), or the record's address (void*) for record arrays.
//
//  0 get       T (a, i)  |  (a, i, j)  |  (a, i1, ..., in)   references +1
//  1 set       void (a, T value, i)  |  (a, T, i, j)  |  (a, T, i1, ..., in)
//  2 redim     void (a, ub)  (1-D tables)  |  (a, ub1, ..., ubn)  (others)
//  3 indexOf   int32_t (a, T value, int32_t start)
//  4 remove    void (a, int32_t index)
//  5 insert    void (a, int32_t index, T value)
//  6 sort      void (a)
//  7 sortWith  void (a, RuntimeArray* a1, ..., nullptr)
//  8 shuffle   void (a)
//  9, 10       void (a): never called by the library; report a failed check
// 11 ubound    int32_t (a, int32_t dimension)   1-based; -1 = dimension count
// 12 erase     void (a)
// 13 elementSize int32_t (a)                    a may be null
// 14 kind      int32_t (a)
// 15 elementType void* (a)  element class (view), structure name (records),
//                            null otherwise
// remove, insert and the 1-D redim work on 1-dimensional arrays only: on
// any other shape they report a failed check and change nothing. indexOf
// and sort see positions 0..ub1 of the data. Out-of-range indexes raise
// out-of-bounds; references are released only once the array is consistent
// again (a finaliser may read it).
enum ArraySlotIndex : int32_t {
  kArraySlotGet = 0,
  kArraySlotSet = 1,
  kArraySlotRedim = 2,
  kArraySlotIndexOf = 3,
  kArraySlotRemove = 4,
  kArraySlotInsert = 5,
  kArraySlotSort = 6,
  kArraySlotSortWith = 7,
  kArraySlotShuffle = 8,
  kArraySlotUnused9 = 9,
  kArraySlotUnused10 = 10,
  kArraySlotUBound = 11,
  kArraySlotErase = 12,
  kArraySlotElementSize = 13,
  kArraySlotKind = 14,
  kArraySlotElementType = 15,
};

using ArrayRemoveSlot = void (*)(RuntimeArray* array, int32_t index);
using ArraySortSlot = void (*)(RuntimeArray* array);
using ArraySortWithSlot = void (*)(RuntimeArray* array, ...);
using ArrayShuffleSlot = void (*)(RuntimeArray* array);
using ArrayUnusedSlot = void (*)(RuntimeArray* array);
using ArrayUBoundSlot = int32_t (*)(RuntimeArray* array, int32_t dimension);
using ArrayEraseSlot = void (*)(RuntimeArray* array);
using ArrayElementSizeSlot = int32_t (*)(RuntimeArray* array);
using ArrayKindSlot = int32_t (*)(RuntimeArray* array);
using ArrayElementTypeSlot = void* (*)(RuntimeArray* array);

// Typed forms of the kind-dependent slots, T as above; cast a slot with
// ArraySlotAs<...>(table->get) before calling it.
template <typename T> using ArrayGet1Slot = T (*)(RuntimeArray* array, int32_t i);
template <typename T> using ArrayGet2Slot = T (*)(RuntimeArray* array, int32_t i, int32_t j);
template <typename T> using ArrayGetNSlot = T (*)(RuntimeArray* array, ...);
template <typename T> using ArraySet1Slot = void (*)(RuntimeArray* array, T value, int32_t i);
template <typename T>
using ArraySet2Slot = void (*)(RuntimeArray* array, T value, int32_t i, int32_t j);
template <typename T> using ArraySetNSlot = void (*)(RuntimeArray* array, T value, ...);
template <typename T>
using ArrayIndexOfSlot = int32_t (*)(RuntimeArray* array, T value, int32_t start);
template <typename T>
using ArrayInsertSlot = void (*)(RuntimeArray* array, int32_t index, T value);
using ArrayRedim1Slot = void (*)(RuntimeArray* array, int32_t upperBound);
using ArrayRedimNSlot = void (*)(RuntimeArray* array, ...);
template <typename Fn> inline Fn ArraySlotAs(ArraySlot slot) { return reinterpret_cast<Fn>(slot); }

// The one table layout compiled code calls through. The slots whose
// signature depends on the element kind are generic code addresses.
struct ArrayMethodTable {
  ArraySlot get;
  ArraySlot set;
  ArraySlot redim;
  ArraySlot indexOf;
  ArrayRemoveSlot remove;
  ArraySlot insert;
  ArraySortSlot sort;
  ArraySortWithSlot sortWith;
  ArrayShuffleSlot shuffle;
  ArrayUnusedSlot unused9;
  ArrayUnusedSlot unused10;
  ArrayUBoundSlot ubound;
  ArrayEraseSlot erase;
  ArrayElementSizeSlot elementSize;
  ArrayKindSlot kind;
  ArrayElementTypeSlot elementType;
};
static_assert(sizeof(ArrayMethodTable) == 16 * 4);
static_assert(offsetof(ArrayMethodTable, get) == 4 * kArraySlotGet);
static_assert(offsetof(ArrayMethodTable, set) == 4 * kArraySlotSet);
static_assert(offsetof(ArrayMethodTable, redim) == 4 * kArraySlotRedim);
static_assert(offsetof(ArrayMethodTable, indexOf) == 4 * kArraySlotIndexOf);
static_assert(offsetof(ArrayMethodTable, remove) == 4 * kArraySlotRemove);
static_assert(offsetof(ArrayMethodTable, insert) == 4 * kArraySlotInsert);
static_assert(offsetof(ArrayMethodTable, sort) == 4 * kArraySlotSort);
static_assert(offsetof(ArrayMethodTable, sortWith) == 4 * kArraySlotSortWith);
static_assert(offsetof(ArrayMethodTable, shuffle) == 4 * kArraySlotShuffle);
static_assert(offsetof(ArrayMethodTable, unused9) == 4 * kArraySlotUnused9);
static_assert(offsetof(ArrayMethodTable, unused10) == 4 * kArraySlotUnused10);
static_assert(offsetof(ArrayMethodTable, ubound) == 4 * kArraySlotUBound);
static_assert(offsetof(ArrayMethodTable, erase) == 4 * kArraySlotErase);
static_assert(offsetof(ArrayMethodTable, elementSize) == 4 * kArraySlotElementSize);
static_assert(offsetof(ArrayMethodTable, kind) == 4 * kArraySlotKind);
static_assert(offsetof(ArrayMethodTable, elementType) == 4 * kArraySlotElementType);

// The one class of every array shape: declares ArrayClass (the class record
// "Array") and ArrayDescriptor, whose clean-up erases a dying array.
RT_DECLARE_BUILTIN_CLASS(Array);

// ---- Making arrays ---------------------------------------------------------------

// A new array of `dimensionCount` dimensions of `kind`, followed by exactly
// one upper bound (int32_t) per dimension; zero-filled elements, one
// reference for the caller. 0 dimensions give one element. Unknown kinds
// (12, below 0, above 18): failed check, nil. An upper bound below -1 raises
// out-of-bounds, a byte size above 2^31-1 or no memory raises out-of-memory;
// both give nil.
RT_ENTRY RuntimeArray* ArrayNew(int32_t dimensionCount, int32_t kind, ...) noexcept;
// ArrayNew with one dimension.
RT_ENTRY RuntimeArray* ArrayNew1(int32_t kind, int32_t upperBound) noexcept;
// A new record array of records of `elementSize` bytes (at least 1) named
// `structureName` (copied; null is read as ""), followed by one upper bound
// per dimension. Failures as ArrayNew (an element size below 1 is a failed
// check and nil).
RT_ENTRY RuntimeArray* StructArrayNew(const char* structureName, int32_t dimensionCount,
                                      int32_t elementSize, ...) noexcept;
// A typed view of the object array `source` whose set, insert and indexOf
// refuse objects not of `elementClass`, with one reference for the caller.
// Nil source: nil. A null class or a source that is itself a view: the
// source with one reference more. A source that does not hold objects
// raises type-mismatch and gives nil.
RT_ENTRY RuntimeArray* ArrayAliasNew(RuntimeArray* source, RuntimeClass* elementClass) noexcept;
// The table of (dimension class of `dimensionCount`, kind): 1 and 2 give
// their own tables, any other count the n-dimensional one. Unknown kind:
// failed check, null.
RT_ENTRY const ArrayMethodTable* ArrayMethodTableFor(int32_t dimensionCount, int32_t kind) noexcept;
// True for a non-null object of ArrayClass (any shape).
RT_ENTRY RtBool ArrayIsArray(RuntimeObject* object) noexcept;

// ---- Bounds and bytes ------------------------------------------------------------

// Upper bound of the first dimension. Nil: raises nil-object, 0.
RT_ENTRY int32_t ArrayUBound(RuntimeArray* array) noexcept;
// Upper bound of the 1-based dimension; -1 gives the dimension count; any
// other dimension raises out-of-bounds and gives -1. Nil: raises
// nil-object, -1.
RT_ENTRY int32_t ArrayUBoundOfDimension(RuntimeArray* array, int32_t dimension) noexcept;
// A new 1-dimensional kind-5 array holding a copy of `count` bytes; count
// of 0 or less (or a null buffer) gives an empty array. Nil only when the
// array cannot be made (out-of-memory raised).
RT_ENTRY RuntimeArray* ArrayFromBytes(const void* bytes, int32_t count) noexcept;
// Copies min(length, ub + 1) bytes of a 1-dimensional byte array into the
// destination and zero-fills the rest of its `length` bytes. Nil array:
// raises nil-object. Another dimension count: failed check, read as 1-D.
// Never reads past the array's allocated bytes (failed check).
RT_ENTRY void ArrayCopyToBytes(void* destination, int32_t length, RuntimeArray* array) noexcept;

// ---- Lifetime ----------------------------------------------------------------------

// Empties the array: every element's reference released, data freed, every
// upper bound -1. A view drops its source. Nil: failed check.
RT_ENTRY void ArrayErase(RuntimeArray* array) noexcept;
// ObjectRelease of the array.
RT_ENTRY void ArrayRelease(RuntimeArray* array) noexcept;
// Assignment of an object or array reference: nothing when both are the
// same; otherwise the new one is retained and the old one released
// (destroyed at zero). Either may be null.
RT_ENTRY void ObjectAssignReference(RuntimeObject* newObject, RuntimeObject* oldObject) noexcept;

// ---- Helpers for generated code ------------------------------------------------------

// The array's get, set and insert slots themselves (null for nil, which
// raises nil-object).
RT_ENTRY ArraySlot ArrayGetEntry(RuntimeArray* array) noexcept;
RT_ENTRY ArraySlot ArraySetEntry(RuntimeArray* array) noexcept;
RT_ENTRY ArraySlot ArrayInsertEntry(RuntimeArray* array) noexcept;
// Forwards to the array's get with the same arguments; the result comes
// back in whatever register the element kind uses. A nil array raises
// nil-object and gives 0 in EDX:EAX (the x87 stack is left alone).
RT_ENTRY void ArrayGetValue(RuntimeArray* array, ...) noexcept;
// insert (array, ArrayUBound (array) + 1, value): the value in its own width
// (4 or 8 bytes; a Single as an unpromoted 4-byte float). Nil: nil-object.
RT_ENTRY void ArrayAppend(RuntimeArray* array, ...) noexcept;
// set (array, value, index), the value as for ArrayAppend. An array that is
// not 1-dimensional: failed check, nothing stored.
RT_ENTRY void ArraySetValue(RuntimeArray* array, int32_t index, ...) noexcept;
// Copies record `index` of a record array into the destination
// (elementSize bytes). A null destination or an array that is not a record
// array: failed check, nothing copied. Index out of range: out-of-bounds.
RT_ENTRY void ArrayElementCopyOut(RuntimeArray* array, int32_t index, void* destination) noexcept;

// The multi-dimensional redim (the redim slot of the 2-D, n-D and
// record-array tables): exactly one new upper bound per dimension follows.
// Elements whose indexes lie inside the new bounds keep them; the others
// are released. A bound below -1 raises out-of-bounds, a byte size above
// 2^31-1 or no memory raises out-of-memory; the array is then unchanged.
RT_ENTRY void ArrayRedimMulti(RuntimeArray* array, ...) noexcept;

// ---- Internal helpers ------------------------------------------------------------------

// ArrayNew with the upper bounds in an array of `dimensionCount` words.
RuntimeArray* ArrayNewWithBounds(int32_t dimensionCount, int32_t kind,
                                 const int32_t* upperBounds) noexcept;

// The shape of an array, by its table.
bool ArrayIsRecordArray(const RuntimeArray* array) noexcept;
bool ArrayIsView(const RuntimeArray* array) noexcept;
// Dimension count, bounds and element size of any shape (a view answers
// its source's; a view without source has 1 dimension, ub -1). Null: 0,
// null, 0.
int32_t ArrayDimensionCount(const RuntimeArray* array) noexcept;
int32_t* ArrayUpperBounds(RuntimeArray* array) noexcept;
int32_t ArrayElementSize(const RuntimeArray* array) noexcept;
int32_t ArrayKindOf(const RuntimeArray* array) noexcept;
// Number of elements over all dimensions (64-bit: product of ub + 1).
int64_t ArrayElementCount(const RuntimeArray* array) noexcept;
