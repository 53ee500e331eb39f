// The array object: the class, making the three shapes, the bound queries,
// byte copies and the small exported helpers.
#include <cstdlib>
#include <cstring>
#include <new>

#include "values/arrays/array.h"
#include "values/arrays/internal.h"
#include "core/base/check.h"
#include "core/exceptions/raise.h"
#include "core/base/memory.h"

using namespace array_impl;

namespace {

// A dying array gives up what it holds. The object's count is already 0, so
// finalisers of its elements that reach the array again cannot revive it.
void ArrayObjectDestruct(void*, RuntimeObject* object) noexcept {
  // The view is told apart first because it owns no element buffer and no name, only one reference
  // to its source.
  auto* array = reinterpret_cast<RuntimeArray*>(object);
  if (array->table == &kViewTable) {
    auto* view = reinterpret_cast<ArrayAlias*>(array);
    RuntimeArray* source = view->source;
    // The field is cleared before the release: that release can destroy the source and run
    // finalisers, and one that reaches this view then finds no source instead of a dying one.
    view->source = nullptr;
    ObjectRelease(reinterpret_cast<RuntimeObject*>(source));
    return;
  }
  // The table pointer and, for records, the element size stay in place through this call, since
  // the buffer is found and measured through them. The name is a separate block that only record
  // arrays own, so it goes afterwards.
  Erase(array);
  if (array->table == &kRecordArrayTable) {
    auto* records = reinterpret_cast<StructArray*>(array);
    RtFree(records->structureName);
    records->structureName = nullptr;
  }
}

const ClassDescriptorOperations kArrayOperations = {nullptr, &ArrayObjectDestruct};

// Header as every object has it at creation.
void FillHeader(RuntimeObject* object) {
  // The count of 1 is the reference handed to the caller. The fields after the header are left to
  // each maker, which must fill them before it registers the object.
  object->reserved = 0;
  object->cls = &ArrayClass;
  object->eventSlots = nullptr;
  object->count = 1;
  object->registration[0] = object->registration[1] = -1;
}

// Object bytes of a shape whose bounds start at `boundsOffset`.
uint32_t ObjectBytes(uint32_t boundsOffset, int32_t dimensionCount) {
  // With bounds at offset 44, three dimensions need 44 + 12 = 56 bytes, and none or one need 48.
  // The sum is 32-bit and wraps for a huge count; MakeStoring refuses such counts before it uses
  // the size.
  const int32_t words = dimensionCount > 1 ? dimensionCount : 1;
  return boundsOffset + 4u * uint32_t(words);
}

// Shared tail of ArrayNew and StructArrayNew: validates the bounds and
// makes the object of `objectBytes` and its buffer. Null after a raise.
RuntimeObject* MakeStoring(uint32_t objectBytes, const int32_t* upperBounds,
                           int32_t dimensionCount, int32_t elementSize, void** buffer,
                           int32_t* bytes) {
  // This must precede any use of objectBytes, which can have wrapped: 2^30 dimensions times 4 is 0
  // in 32 bits. BoundList has the same limit, but ArrayNewWithBounds can be called without one.
  if (dimensionCount > (1 << 20)) {
    RaiseOutOfMemory();
    return nullptr;
  }
  const int64_t count = CheckedElementCount(upperBounds, dimensionCount, elementSize);
  if (count < 0) {
    RaiseForBadCount(count);
    return nullptr;
  }
  // The count was checked against this element size, so the product fits in 31 bits and the
  // narrowing to *bytes below loses nothing.
  const int64_t total = count * elementSize;
  uint8_t* data = nullptr;
  // An empty array keeps a null buffer. Calling BufferNew for 0 bytes would also give null, which
  // the next test would take for a lack of memory.
  if (total > 0) {
    data = BufferNew(total);
    if (!data) return nullptr;
  }
  // The object comes after the buffer, so a failure at either step leaves at most a plain block to
  // free and never a half-made object to destroy.
  auto* object = static_cast<RuntimeObject*>(ObjectAllocateRaw(&ArrayClass, objectBytes));
  if (!object) {
    BufferFree(data);
    return nullptr;
  }
  FillHeader(object);
  *buffer = data;
  *bytes = int32_t(total);
  return object;
}

}  // namespace

// The size given here is only that of the common header. The real size differs by shape and
// dimension count and is passed to ObjectAllocateRaw for each array.
RT_DEFINE_BUILTIN_CLASS(Array, nullptr, nullptr, sizeof(RuntimeObject), EmptyPrivateData,
                        &kArrayOperations);

// ---- Making arrays ----------------------------------------------------------------

RuntimeArray* ArrayNewWithBounds(int32_t dimensionCount, int32_t kind,
                                 const int32_t* upperBounds) noexcept {
  const ArrayMethodTable* table = ArrayMethodTableFor(dimensionCount, kind);
  if (!table) return nullptr;
  // A negative dimension count is treated as 0, which gives an array of one element.
  const int32_t dims = dimensionCount > 0 ? dimensionCount : 0;
  void* data = nullptr;
  int32_t bytes = 0;
  RuntimeObject* object = MakeStoring(ObjectBytes(offsetof(RuntimeArray, upperBounds), dims),
                                      upperBounds, dims, KindWidth(kind), &data, &bytes);
  if (!object) return nullptr;
  auto* array = reinterpret_cast<RuntimeArray*>(object);
  array->table = table;
  array->data = data;
  array->dimensionCount = dims;
  array->allocatedBytes = bytes;
  array->growthStep = 16;
  // Written first for the array of no dimensions, whose loop below does not run; ArrayElementCount
  // reads this 0 as one element. With one or more dimensions the loop overwrites it.
  array->upperBounds[0] = 0;
  for (int32_t k = 0; k < dims; ++k) array->upperBounds[k] = upperBounds[k];
  // Registration is the last step, when table, buffer and bounds are all set, so the object is
  // complete by the time it is registered.
  ObjectRegister(object);
  return array;
}

namespace {

// Reads `dims` bounds from a va_list into a buffer (stack for common
// counts). Returns null (out-of-memory raised) when it cannot.
class BoundList {
 public:
  // Every early return below leaves ok_ false, and ok() excuses only the case of no dimensions.
  // The va_list is used up here, so the caller may do nothing more with its own than va_end.
  BoundList(int32_t dims, va_list ap) {
    if (dims <= 0) return;
    // Up to 16 bounds stay inside the object; 17 would take a heap block of 68 bytes, which the
    // destructor frees.
    if (dims > kInline) {
      if (dims > (1 << 20)) return;
      heap_ = RtAllocArray<int32_t>(size_t(dims));
      if (!heap_) return;
    }
    int32_t* bounds = heap_ ? heap_ : inline_;
    for (int32_t k = 0; k < dims; ++k) bounds[k] = va_arg(ap, int32_t);
    ok_ = true;
  }
  ~BoundList() { RtFree(heap_); }
  bool ok(int32_t dims) const { return dims <= 0 || ok_; }
  const int32_t* get() const { return heap_ ? heap_ : inline_; }

 private:
  static constexpr int32_t kInline = 16;
  int32_t inline_[kInline] = {};
  int32_t* heap_ = nullptr;
  bool ok_ = false;
};

}  // namespace

RT_ENTRY RuntimeArray* ArrayNew(int32_t dimensionCount, int32_t kind, ...) noexcept {
  // The kind is tested before the bounds are read, so an unknown one is reported once and ends
  // here. ArrayNewWithBounds looks the table up again for its other callers.
  if (!ArrayMethodTableFor(dimensionCount, kind)) return nullptr;
  va_list ap;
  va_start(ap, kind);
  BoundList bounds(dimensionCount, ap);
  va_end(ap);
  if (!bounds.ok(dimensionCount)) {
    RaiseOutOfMemory();
    return nullptr;
  }
  return ArrayNewWithBounds(dimensionCount, kind, bounds.get());
}

RT_ENTRY RuntimeArray* ArrayNew1(int32_t kind, int32_t upperBound) noexcept {
  // The parameter itself serves as the bounds array of one word; the bound is copied into the
  // object before this call returns.
  return ArrayNewWithBounds(1, kind, &upperBound);
}

RT_ENTRY RuntimeArray* StructArrayNew(const char* structureName, int32_t dimensionCount,
                                      int32_t elementSize, ...) noexcept {
  if (elementSize < 1) {
    CheckFailedFormat(__FILE__, __LINE__, "record array with an element size below 1", "",
                      "%d", elementSize);
    return nullptr;
  }
  const int32_t dims = dimensionCount > 0 ? dimensionCount : 0;
  va_list ap;
  va_start(ap, elementSize);
  BoundList bounds(dims, ap);
  va_end(ap);
  if (!bounds.ok(dims)) {
    RaiseOutOfMemory();
    return nullptr;
  }
  // This path does not look up a table by kind, so it has to make sure itself that the record
  // table, whose address is stored below, has been filled.
  EnsureTables();
  // The copy is made before the object, so the array never exists without its name. Until it is
  // stored in the array, each failure has to free it here; afterwards ArrayObjectDestruct does.
  char* name = RtStrDup(structureName);
  if (!name) {
    RaiseOutOfMemory();
    return nullptr;
  }
  void* data = nullptr;
  int32_t bytes = 0;
  RuntimeObject* object = MakeStoring(ObjectBytes(offsetof(StructArray, upperBounds), dims),
                                      bounds.get(), dims, elementSize, &data, &bytes);
  if (!object) {
    RtFree(name);
    return nullptr;
  }
  auto* array = reinterpret_cast<StructArray*>(object);
  array->table = &kRecordArrayTable;
  array->data = data;
  array->structureName = name;
  array->elementSize = elementSize;
  array->dimensionCount = dims;
  array->allocatedBytes = bytes;
  array->growthStep = 16;
  array->upperBounds[0] = 0;
  for (int32_t k = 0; k < dims; ++k) array->upperBounds[k] = bounds.get()[k];
  ObjectRegister(object);
  return reinterpret_cast<RuntimeArray*>(array);
}

RT_ENTRY RuntimeArray* ArrayAliasNew(RuntimeArray* source, RuntimeClass* elementClass) noexcept {
  if (!source) return nullptr;
  if (ArrayKindOf(source) != kArrayKindObject) {
    RaiseTypeMismatch();
    return nullptr;
  }
  EnsureTables();
  // This one reference serves both outcomes: it is the caller's when the source itself is
  // returned, and the view's own when a view is made. Only the failed allocation has to give it
  // back.
  ObjectRetain(&source->header);
  // Returning an existing view unchanged means that a view never has another view as its source,
  // so Resolve needs just one step. The existing view also keeps its own element class.
  if (!elementClass || ArrayIsView(source)) return source;
  auto* view = static_cast<ArrayAlias*>(ObjectAllocateRaw(&ArrayClass, sizeof(ArrayAlias)));
  if (!view) {
    ObjectRelease(&source->header);
    return nullptr;
  }
  FillHeader(&view->header);
  view->table = &kViewTable;
  view->data = source->data;
  view->source = source;
  view->elementClass = elementClass;
  ObjectRegister(&view->header);
  return reinterpret_cast<RuntimeArray*>(view);
}

RT_ENTRY const ArrayMethodTable* ArrayMethodTableFor(int32_t dimensionCount, int32_t kind) noexcept {
  // TableOf is silent about an unknown kind; the report is added here for the exported callers.
  const ArrayMethodTable* table = TableOf(dimensionCount, kind);
  if (!table)
    CheckFailedFormat(__FILE__, __LINE__, "no array table for this element kind", "", "%d",
                      kind);
  return table;
}

RT_ENTRY RtBool ArrayIsArray(RuntimeObject* object) noexcept {
  return RtBoolOf(object && object->cls == &ArrayClass);
}

// ---- Shapes ------------------------------------------------------------------------

bool ArrayIsRecordArray(const RuntimeArray* array) noexcept {
  // The table's address is the mark of the shape. It lies at offset 24 in all three shapes, so it
  // can be read through RuntimeArray before the real shape is known.
  return array && array->table == &kRecordArrayTable;
}

bool ArrayIsView(const RuntimeArray* array) noexcept {
  return array && array->table == &kViewTable;
}

namespace array_impl {

// The pointers lead into the array itself, so a write through them changes it, while elementSize
// and kind are copies. The result must not outlive the array.
Fields FieldsOf(RuntimeArray* array) noexcept {
  Fields f;
  if (!array || array->table == &kViewTable) return f;
  if (array->table == &kRecordArrayTable) {
    auto* records = reinterpret_cast<StructArray*>(array);
    f.data = &records->data;
    f.dimensionCount = &records->dimensionCount;
    f.allocatedBytes = &records->allocatedBytes;
    f.growthStep = &records->growthStep;
    f.upperBounds = records->upperBounds;
    f.elementSize = records->elementSize;
    f.kind = kArrayKindRecord;
    return f;
  }
  f.data = &array->data;
  f.dimensionCount = &array->dimensionCount;
  f.allocatedBytes = &array->allocatedBytes;
  f.growthStep = &array->growthStep;
  f.upperBounds = array->upperBounds;
  // A typed array stores no kind of its own; its table answers. Without a table the kind is -1 and
  // the element size 0, yet the record still counts as valid.
  f.kind = array->table ? array->table->kind(array) : -1;
  f.elementSize = KindWidth(f.kind);
  return f;
}

RuntimeArray* Resolve(RuntimeArray* array) noexcept {
  // The source is returned without a new reference, so it is good only as long as the view holds
  // it.
  if (array && array->table == &kViewTable) return reinterpret_cast<ArrayAlias*>(array)->source;
  return array;
}

}  // namespace array_impl

int32_t ArrayDimensionCount(const RuntimeArray* array) noexcept {
  Fields f = FieldsOf(Resolve(const_cast<RuntimeArray*>(array)));
  if (f.valid()) return f.dims();
  // The fields are missing for null and for a view whose source is gone; only the second still
  // counts as 1-dimensional.
  return ArrayIsView(array) ? 1 : 0;
}

int32_t* ArrayUpperBounds(RuntimeArray* array) noexcept {
  static int32_t emptyBound = -1;
  Fields f = FieldsOf(Resolve(array));
  if (f.valid()) return f.upperBounds;
  if (ArrayIsView(array)) {
    // All views without a source share this one word, and callers get a writable pointer to it, so
    // it is set again on each call.
    emptyBound = -1;
    return &emptyBound;
  }
  return nullptr;
}

int32_t ArrayElementSize(const RuntimeArray* array) noexcept {
  // A view's elements are object references of 4 bytes whatever its source, so the answer also
  // holds after an erase.
  if (ArrayIsView(array)) return 4;
  return FieldsOf(const_cast<RuntimeArray*>(array)).elementSize;
}

int32_t ArrayKindOf(const RuntimeArray* array) noexcept {
  if (!array || !array->table) return -1;
  return array->table->kind(const_cast<RuntimeArray*>(array));
}

int64_t ArrayElementCount(const RuntimeArray* array) noexcept {
  Fields f = FieldsOf(Resolve(const_cast<RuntimeArray*>(array)));
  if (!f.valid()) return 0;
  // An array of no dimensions keeps its one element while its hidden bound
  // word is 0 (erase sets it to -1).
  if (f.dims() <= 0) return f.upperBounds[0] < 0 ? 0 : 1;
  int64_t count = 1;
  for (int32_t k = 0; k < f.dims(); ++k) {
    // One empty dimension empties the whole array: bounds 2 and 3 give 3 * 4 = 12 elements, bounds
    // 2 and -1 give 0.
    if (f.upperBounds[k] < 0) return 0;
    // The bound is widened before 1 is added, since a bound of 2^31-1 would overflow in 32 bits.
    count *= int64_t(f.upperBounds[k]) + 1;
  }
  return count;
}

// ---- Bounds and bytes -------------------------------------------------------------

RT_ENTRY int32_t ArrayUBound(RuntimeArray* array) noexcept {
  if (!array) {
    RaiseNilObject();
    return 0;
  }
  if (!array->table || !array->table->ubound) {
    RT_CHECK_FAILED("array table without ubound");
    return 0;
  }
  // Going through the slot lets a view answer for its source without a test of the shape here.
  return array->table->ubound(array, 1);
}

RT_ENTRY int32_t ArrayUBoundOfDimension(RuntimeArray* array, int32_t dimension) noexcept {
  if (!array) {
    RaiseNilObject();
    return -1;
  }
  if (!array->table || !array->table->ubound) {
    RT_CHECK_FAILED("array table without ubound");
    return -1;
  }
  return array->table->ubound(array, dimension);
}

RT_ENTRY RuntimeArray* ArrayFromBytes(const void* bytes, int32_t count) noexcept {
  // A count of 0 becomes the upper bound -1, the empty array, and 5 bytes become the bound 4. An
  // empty array has no buffer, so the copy below is skipped for it.
  if (count < 0 || !bytes) count = 0;
  RuntimeArray* array = ArrayNew1(kArrayKindUInt8, count - 1);
  if (array && count > 0) std::memcpy(array->data, bytes, size_t(count));
  return array;
}

RT_ENTRY void ArrayCopyToBytes(void* destination, int32_t length, RuntimeArray* array) noexcept {
  if (!array) {
    RaiseNilObject();
    return;
  }
  if (!destination || length <= 0) return;
  // The view is not resolved to its source: it has no fields of its own and is turned away below.
  Fields f = FieldsOf(array);
  if (!f.valid()) {
    RT_CHECK_FAILED("ArrayCopyToBytes of an array that stores no bytes");
    return;
  }
  // This only reports; the copy goes on with the first dimension's bound alone.
  if (f.dims() != 1) RT_CHECK_FAILED("ArrayCopyToBytes of an array that is not 1-dimensional");
  int64_t m = int64_t(f.upperBounds[0]) + 1;
  if (m < 0) m = 0;
  int64_t available = *f.data ? *f.allocatedBytes : 0;
  if (available < m) {
    RT_CHECK_FAILED("ArrayCopyToBytes: fewer bytes allocated than elements");
    m = available;
  }
  auto* out = static_cast<uint8_t*>(destination);
  // With upper bound 4 there are 5 bytes: a length of 8 copies 5 and clears 3, a length of 3
  // copies 3 and clears none.
  const int64_t copied = m < length ? m : length;
  if (copied > 0) std::memcpy(out, *f.data, size_t(copied));
  if (copied < length) std::memset(out + copied, 0, size_t(length - copied));
}

// ---- Lifetime ------------------------------------------------------------------------

RT_ENTRY void ArrayErase(RuntimeArray* array) noexcept {
  if (!array) {
    RT_CHECK_FAILED("ArrayErase of a nil array");
    return;
  }
  if (array->table && array->table->erase) array->table->erase(array);
}

RT_ENTRY void ArrayRelease(RuntimeArray* array) noexcept {
  ObjectRelease(array ? &array->header : nullptr);
}

RT_ENTRY void ObjectAssignReference(RuntimeObject* newObject, RuntimeObject* oldObject) noexcept {
  if (newObject == oldObject) return;
  // Retaining comes first because the old object may hold the last reference to the new one, as a
  // view does to its source; releasing first could destroy the object being assigned.
  ObjectRetain(newObject);
  ObjectRelease(oldObject);
}

// ---- Helpers for generated code ---------------------------------------------------------

namespace {
// Null has two meanings here: a nil array, which has raised, and an array without a table, which
// has not.
const ArrayMethodTable* TableOrRaise(RuntimeArray* array) {
  if (!array) {
    RaiseNilObject();
    return nullptr;
  }
  return array->table;
}
}  // namespace

RT_ENTRY ArraySlot ArrayGetEntry(RuntimeArray* array) noexcept {
  const ArrayMethodTable* t = TableOrRaise(array);
  return t ? t->get : nullptr;
}

RT_ENTRY ArraySlot ArraySetEntry(RuntimeArray* array) noexcept {
  const ArrayMethodTable* t = TableOrRaise(array);
  return t ? t->set : nullptr;
}

RT_ENTRY ArraySlot ArrayInsertEntry(RuntimeArray* array) noexcept {
  const ArrayMethodTable* t = TableOrRaise(array);
  return t ? t->insert : nullptr;
}

namespace {

// Passes a value read from `ap` in the width of the array's kind to a slot
// whose value sits after `lead` (an index for insert, none for set).
enum class ValueCall { Insert, Set };

// Insert slots take the index before the value and set slots after it, so the two calls in each
// case differ in order. The cast must match the kind exactly, because the value's width decides
// where the callee finds the arguments after it.
void CallWithValue(RuntimeArray* array, int32_t index, va_list ap, ValueCall call) {
  const ArrayMethodTable* t = array->table;
  const int32_t kind = t->kind(array);
  switch (kind) {
    case kArrayKindDouble: {
      const double v = va_arg(ap, double);
      if (call == ValueCall::Insert)
        ArraySlotAs<ArrayInsertSlot<double>>(t->insert)(array, index, v);
      else
        ArraySlotAs<ArraySet1Slot<double>>(t->set)(array, v, index);
      return;
    }
    case kArrayKindSingle: {
      // Compiled code pushes the 4-byte float itself, unpromoted.
      const uint32_t bits = va_arg(ap, uint32_t);
      float v;
      std::memcpy(&v, &bits, 4);
      if (call == ValueCall::Insert)
        ArraySlotAs<ArrayInsertSlot<float>>(t->insert)(array, index, v);
      else
        ArraySlotAs<ArraySet1Slot<float>>(t->set)(array, v, index);
      return;
    }
    case kArrayKindUInt64:
    case kArrayKindInt64:
    case kArrayKindCurrency: {
      const uint64_t v = va_arg(ap, uint64_t);
      if (call == ValueCall::Insert)
        ArraySlotAs<ArrayInsertSlot<uint64_t>>(t->insert)(array, index, v);
      else
        ArraySlotAs<ArraySet1Slot<uint64_t>>(t->set)(array, v, index);
      return;
    }
    default: {
      // All remaining kinds pass one 4-byte word: the integers of up to 32 bits, booleans, and
      // references or record addresses, which are 32-bit pointers.
      const uint32_t v = va_arg(ap, uint32_t);
      if (call == ValueCall::Insert)
        ArraySlotAs<ArrayInsertSlot<uint32_t>>(t->insert)(array, index, v);
      else
        ArraySlotAs<ArraySet1Slot<uint32_t>>(t->set)(array, v, index);
      return;
    }
  }
}

}  // namespace

RT_ENTRY void ArrayAppend(RuntimeArray* array, ...) noexcept {
  if (!array) {
    RaiseNilObject();
    return;
  }
  // ArrayUBound gives 0 after a raise, which is also a valid bound, so only the mark tells a
  // failure from an array of one element.
  const uint32_t mark = RaiseMark();
  const int32_t ub = ArrayUBound(array);
  if (RaisedSince(mark)) return;
  va_list ap;
  va_start(ap, array);
  // An empty array has the bound -1, so its first element goes in at index 0.
  CallWithValue(array, ub + 1, ap, ValueCall::Insert);
  va_end(ap);
}

RT_ENTRY void ArraySetValue(RuntimeArray* array, int32_t index, ...) noexcept {
  if (!array) {
    RaiseNilObject();
    return;
  }
  // The set slot of another dimension class would read indexes that were
  // never passed.
  if (ArrayDimensionCount(array) != 1) {
    RT_CHECK_FAILED("ArraySetValue of an array that is not 1-dimensional");
    return;
  }
  va_list ap;
  va_start(ap, index);
  CallWithValue(array, index, ap, ValueCall::Set);
  va_end(ap);
}

RT_ENTRY void ArrayElementCopyOut(RuntimeArray* array, int32_t index, void* destination) noexcept {
  if (!array) {
    RaiseNilObject();
    return;
  }
  if (!ArrayIsRecordArray(array)) {
    RT_CHECK_FAILED("ArrayElementCopyOut of an array that is not a record array");
    return;
  }
  if (!destination) {
    RT_CHECK_FAILED("ArrayElementCopyOut without a destination");
    return;
  }
  auto* records = reinterpret_cast<StructArray*>(array);
  // RecordGet reads one index per dimension from its variable arguments, and only one is passed
  // below; more dimensions would make it read arguments that are not there.
  if (records->dimensionCount != 1) {
    RT_CHECK_FAILED("ArrayElementCopyOut of a record array that is not 1-dimensional");
    return;
  }
  const void* record = RecordGet(array, index);
  // When no record is found the destination keeps its old contents.
  if (record) std::memcpy(destination, record, size_t(records->elementSize));
}
