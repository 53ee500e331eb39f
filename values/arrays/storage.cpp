// Storage of typed arrays: checked sizes and positions, releasing element
// references, and the operations that change an array's shape (redim,
// insert, remove, erase). Every change leaves the array consistent before
// any element reference is released, since a release may run a finaliser
// that reads or changes the same array.
#include <cstring>
#include <new>

#include "values/arrays/internal.h"
#include "core/base/check.h"
#include "core/exceptions/raise.h"
#include "core/strings/string_record.h"
#include "core/strings/text_record.h"
#include "core/base/memory.h"

namespace array_impl {

// References are 4 bytes wide, the word that ReleaseElement turns back into a pointer. Records and
// unknown kinds give 0, since the kind alone does not tell their size.
int32_t KindWidth(int32_t kind) noexcept {
  switch (kind) {
    case kArrayKindUInt8:
    case kArrayKindInt8:
    case kArrayKindBoolean:
      return 1;
    case kArrayKindUInt16:
    case kArrayKindInt16:
      return 2;
    case kArrayKindDouble:
    case kArrayKindUInt64:
    case kArrayKindInt64:
    case kArrayKindCurrency:
      return 8;
    case kArrayKindInt32:
    case kArrayKindSingle:
    case kArrayKindString:
    case kArrayKindObject:
    case kArrayKindUInt32:
    case kArrayKindPointer:
    case kArrayKindColour:
    case kArrayKindText:
    case kArrayKindVariant:
      return 4;
    default:
      return 0;
  }
}

// Plain pointers are not counted references, and neither are records, so the functions here
// release nothing for those kinds.
bool KindHoldsReferences(int32_t kind) noexcept {
  return kind == kArrayKindString || kind == kArrayKindObject || kind == kArrayKindText ||
         kind == kArrayKindVariant;
}

// Zero means that no reference is held. Remove relies on this: it passes 0 for kinds that hold
// none.
void ReleaseElement(int32_t kind, uint32_t element) noexcept {
  if (!element) return;
  switch (kind) {
    case kArrayKindString:
      StringRelease(reinterpret_cast<StringRecord*>(uintptr_t(element)));
      break;
    case kArrayKindObject:
      ObjectRelease(reinterpret_cast<RuntimeObject*>(uintptr_t(element)));
      break;
    case kArrayKindText:
      TextRelease(reinterpret_cast<TextRecord*>(uintptr_t(element)));
      break;
    case kArrayKindVariant:
      VariantElementRelease(element);
      break;
    default:
      break;
  }
}

void ReleaseElements(int32_t kind, const void* elements, int64_t count) noexcept {
  if (!KindHoldsReferences(kind) || !elements) return;
  const auto* words = static_cast<const uint32_t*>(elements);
  for (int64_t i = 0; i < count; ++i) ReleaseElement(kind, words[i]);
}

// Returns the element count, 0 if a dimension is empty, -1 for a bound below -1 and -2 for a size
// over the limit. The first pass looks at every bound before anything is multiplied, so
// {2000000000, -1} is an empty array and not one that is too large.
int64_t CheckedElementCount(const int32_t* upperBounds, int32_t dimensionCount,
                            int32_t elementSize) noexcept {
  int64_t count = 1;
  bool empty = false;
  for (int32_t k = 0; k < dimensionCount; ++k) {
    const int32_t ub = upperBounds[k];
    if (ub < -1) return -1;
    if (ub == -1) empty = true;
  }
  if (empty) return 0;
  // The byte limit is turned into an element limit by division, so the count never has to be
  // multiplied by the element size to be tested.
  const int64_t limit = elementSize > 0 ? kMaxArrayBytes / elementSize : kMaxArrayBytes;
  for (int32_t k = 0; k < dimensionCount; ++k) {
    count *= int64_t(upperBounds[k]) + 1;
    // Testing after each factor stops the product at the first one that passes the limit, before
    // further factors can make it overflow.
    if (count > limit) return -2;
  }
  return count;
}

// Takes only the negative results of CheckedElementCount: -1 is a bad bound, anything else is
// reported as lack of memory.
void RaiseForBadCount(int64_t count) noexcept {
  if (count == -1)
    RaiseOutOfBounds();
  else
    RaiseOutOfMemory();
}

// Null has two meanings: no bytes were asked for, with nothing raised, or the allocation failed,
// with the error already raised. A caller that must tell them apart tests the size first, as
// RedimBounds does.
uint8_t* BufferNew(int64_t bytes) noexcept {
  if (bytes <= 0) return nullptr;
  if (bytes > kMaxArrayBytes) {
    RaiseOutOfMemory();
    return nullptr;
  }
  auto* buffer = RtAllocArray<uint8_t>(size_t(bytes));
  if (!buffer) RaiseOutOfMemory();
  return buffer;
}

void BufferFree(void* buffer) noexcept { RtFree(static_cast<uint8_t*>(buffer)); }

// The first index varies fastest. With bounds {2, 3} the strides are 1 and 3, so the indexes (1,
// 2) give 1 + 3 * 2 = 7. With no dimensions the position is 0.
int64_t PositionV(const int32_t* upperBounds, int32_t dimensionCount, va_list indexes) noexcept {
  int64_t position = 0, stride = 1;
  for (int32_t k = 0; k < dimensionCount; ++k) {
    const int32_t i = va_arg(indexes, int32_t);
    // Each index is checked against its own bound, because a bad one can still land inside the
    // buffer: with bounds {2, 3}, (3, 0) would give position 3, which belongs to (0, 1).
    if (i < 0 || i > upperBounds[k]) {
      RaiseOutOfBounds();
      return -1;
    }
    position += stride * i;
    stride *= int64_t(upperBounds[k]) + 1;
  }
  return position;
}

// ---- redim -------------------------------------------------------------------------

void Redim1(RuntimeArray* array, int32_t upperBound) noexcept {
  Fields f = FieldsOf(array);
  if (!f.valid()) {
    RT_CHECK_FAILED("redim of a nil array");
    return;
  }
  if (f.dims() != 1) {
    // Going on with the first dimension alone would break the layout of
    // the others; the multi-dimensional form keeps it.
    RT_CHECK_FAILED("1-dimensional redim of an array that is not 1-dimensional");
    return;
  }
  const int32_t old = f.upperBounds[0];
  // An unchanged bound keeps the buffer, and the spare room and growth step of earlier inserts
  // with it.
  if (upperBound == old) return;
  if (upperBound < -1) {
    RaiseOutOfBounds();
    return;
  }
  const int32_t size = f.elementSize;
  // Computed in 64 bits so that a large bound cannot wrap before the limit test. Bound -1 gives 0
  // bytes, which leaves `fresh` null and the array empty.
  const int64_t bytes = (int64_t(upperBound) + 1) * size;
  if (bytes > kMaxArrayBytes) {
    RaiseOutOfMemory();
    return;
  }
  // The new buffer is obtained before any field changes, so a failure leaves the array as it was.
  uint8_t* fresh = nullptr;
  if (bytes > 0) {
    fresh = RtAllocArray<uint8_t>(size_t(bytes));
    if (!fresh) {
      RaiseOutOfMemory();
      return;
    }
  }
  auto* oldData = static_cast<uint8_t*>(*f.data);
  const int64_t oldCount = old < 0 ? 0 : int64_t(old) + 1;
  const int64_t newCount = int64_t(upperBound) + 1;
  // Going from bound 4 to bound 2 gives 5 old and 3 new elements; 3 are kept, and the last 2 are
  // released if they are references.
  const int64_t kept = oldCount < newCount ? oldCount : newCount;
  if (fresh) {
    if (kept > 0 && oldData) std::memcpy(fresh, oldData, size_t(kept * size));
    // The added elements must be zero, since a reference kind would later release whatever word
    // stands there.
    if (bytes > kept * size) std::memset(fresh + kept * size, 0, size_t(bytes - kept * size));
  }
  *f.data = fresh;
  *f.allocatedBytes = int32_t(bytes);
  *f.growthStep = 16;
  f.upperBounds[0] = upperBound;
  // The array is consistent; now the dropped elements go.
  if (oldData && KindHoldsReferences(f.kind) && oldCount > kept)
    ReleaseElements(f.kind, oldData + kept * size, oldCount - kept);
  // Freed last, because the dropped elements are read from it. The kept ones were moved as bytes,
  // so their references now belong to the new buffer and are not released.
  BufferFree(oldData);
}

// Changing any dimension but the last changes the strides, so a block copy would put elements in
// the wrong place. Each old element is therefore moved by its index tuple.
void RedimBounds(RuntimeArray* array, const int32_t* bounds, int32_t count) noexcept {
  Fields f = FieldsOf(array);
  if (!f.valid()) {
    RT_CHECK_FAILED("redim of a nil array");
    return;
  }
  const int32_t dims = f.dims();
  if (count != dims) {
    RT_CHECK_FAILED("redim with a bound count other than the dimension count");
    return;
  }
  const int32_t size = f.elementSize;
  if (size <= 0) {
    RT_CHECK_FAILED("redim of an array without an element size");
    return;
  }
  const int64_t newCount = CheckedElementCount(bounds, dims, size);
  if (newCount < 0) {
    RaiseForBadCount(newCount);
    return;
  }
  uint8_t* fresh = nullptr;
  if (newCount > 0) {
    fresh = BufferNew(newCount * size);
    if (!fresh) return;
  }
  auto* oldData = static_cast<uint8_t*>(*f.data);
  // Must be read before the bounds are overwritten, since it describes the old shape.
  const int64_t oldCount = ArrayElementCount(array);
  // Elements outside the new bounds are collected and released at the end.
  uint32_t* dropped = nullptr;
  int64_t droppedCount = 0;
  const bool counted = KindHoldsReferences(f.kind);
  if (oldData && oldCount > 0) {
    if (counted) {
      // Sized for the case that every element is dropped, so nothing has to be allocated once the
      // elements are being moved.
      dropped = RtAllocArray<uint32_t>(size_t(oldCount));
      if (!dropped) {
        BufferFree(fresh);
        RaiseOutOfMemory();
        return;
      }
    }
    int32_t inlineIndex[8] = {};
    int32_t* index = dims <= 8 ? inlineIndex : RtAllocArray<int32_t>(size_t(dims));
    if (!index) {
      BufferFree(fresh);
      RtFree(dropped);
      RaiseOutOfMemory();
      return;
    }
    // `old` runs through the old buffer in storage order while `index` holds the matching tuple,
    // and `position` is that tuple under the new strides. From bounds {1, 1} to {2, 1}, old
    // element 2 is (0, 1) and moves to 0 + 3 * 1 = 3.
    for (int64_t old = 0; old < oldCount; ++old) {
      bool inside = true;
      int64_t position = 0, stride = 1;
      for (int32_t k = 0; k < dims; ++k) {
        if (index[k] > bounds[k]) inside = false;
        position += stride * index[k];
        stride *= int64_t(bounds[k]) + 1;
      }
      const uint8_t* from = oldData + old * size;
      if (inside)
        std::memcpy(fresh + position * size, from, size_t(size));
      else if (counted)
        std::memcpy(&dropped[droppedCount++], from, 4);
      // Next tuple, first index fastest.
      for (int32_t k = 0; k < dims; ++k) {
        // Counts like an odometer: an index past its old bound goes back to 0 and carries into the
        // next one. Bounds {1, 1} give (0,0), (1,0), (0,1), (1,1).
        if (++index[k] <= f.upperBounds[k]) break;
        index[k] = 0;
      }
    }
    if (index != inlineIndex) RtFree(index);
  }
  *f.data = fresh;
  *f.allocatedBytes = int32_t(newCount * size);
  *f.growthStep = 16;
  // The new bounds are stored only now, because the carry above needs the old ones.
  for (int32_t k = 0; k < dims; ++k) f.upperBounds[k] = bounds[k];
  // Without dimensions CheckedElementCount multiplies nothing and returns 1, so the first bound is
  // set to 0, for one element.
  if (dims == 0) f.upperBounds[0] = newCount > 0 ? 0 : -1;
  // The words are a private copy, so a finaliser that changes the array cannot disturb this loop.
  for (int64_t i = 0; i < droppedCount; ++i) ReleaseElement(f.kind, dropped[i]);
  RtFree(dropped);
  BufferFree(oldData);
}

// Reads exactly as many int32 bounds as the array has dimensions. Nothing marks their end, so the
// caller must pass that number.
void RedimV(RuntimeArray* array, va_list ap) noexcept {
  Fields f = FieldsOf(array);
  if (!f.valid()) {
    RT_CHECK_FAILED("redim of a nil array");
    return;
  }
  const int32_t dims = f.dims();
  int32_t inlineBounds[8] = {};
  int32_t* bounds = dims <= 8 ? inlineBounds : RtAllocArray<int32_t>(size_t(dims));
  if (!bounds) {
    RaiseOutOfMemory();
    return;
  }
  for (int32_t k = 0; k < dims; ++k) bounds[k] = va_arg(ap, int32_t);
  RedimBounds(array, bounds, dims);
  if (bounds != inlineBounds) RtFree(bounds);
}

// ---- insert and remove --------------------------------------------------------------

uint8_t* InsertGap(RuntimeArray* array, int32_t index) noexcept {
  Fields f = FieldsOf(array);
  if (!f.valid()) {
    RaiseNilObject();
    return nullptr;
  }
  if (f.dims() != 1) {
    // Growing the first dimension alone would leave the other dimensions
    // pointing past the buffer.
    RT_CHECK_FAILED("insert into an array that is not 1-dimensional");
    return nullptr;
  }
  const int32_t ub = f.upperBounds[0];
  // An index one past the last element is allowed and appends. The sum is made in 64 bits so that
  // the largest bound cannot overflow.
  if (index < 0 || int64_t(index) > int64_t(ub) + 1) {
    RaiseOutOfBounds();
    return nullptr;
  }
  const int64_t size = f.elementSize;
  if (size <= 0) {
    RT_CHECK_FAILED("insert into an array without an element size");
    return nullptr;
  }
  const int64_t count = int64_t(ub) + 1;  // elements before the insert
  const int64_t needed = size * (count + 1);
  if (needed > kMaxArrayBytes) {
    RaiseOutOfMemory();
    return nullptr;
  }
  auto* data = static_cast<uint8_t*>(*f.data);
  const int64_t allocated = data ? *f.allocatedBytes : 0;
  if (allocated < needed) {
    // The step counts elements, not bytes. An empty array of 4-byte elements with step 16 gets 64
    // bytes; the step then doubles, and the 17th element grows the buffer to 64 + 4 * 32 = 192.
    int64_t grown = allocated + size * int64_t(*f.growthStep > 0 ? *f.growthStep : 16);
    if (grown < needed) {
      RT_CHECK_FAILED("insert: growth below the needed bytes");
      grown = needed;
    }
    // If the spare room would pass the limit, only the needed bytes are taken, which were tested
    // against it above.
    if (grown > kMaxArrayBytes) grown = needed;
    // The room past the elements is never read before it is written, so the
    // new buffer is not cleared.
    auto* fresh = static_cast<uint8_t*>(RtAlloc(size_t(grown)));
    if (!fresh) {
      RaiseOutOfMemory();
      return nullptr;
    }
    if (data) {
      // The two copies leave the gap open at once, so the tail is not moved a second time.
      std::memcpy(fresh, data, size_t(index * size));
      std::memcpy(fresh + (index + 1) * size, data + index * size, size_t((count - index) * size));
    }
    BufferFree(data);
    *f.data = data = fresh;
    *f.allocatedBytes = int32_t(grown);
    // Doubling makes repeated appends copy less often. It ends once the step has reached 0x20000
    // elements, which bounds the spare room added at a time.
    if (*f.growthStep < 0x20000) *f.growthStep *= 2;
  } else {
    // The ranges overlap by all but one element, so this must be memmove.
    std::memmove(data + (index + 1) * size, data + index * size, size_t((count - index) * size));
  }
  f.upperBounds[0] = ub + 1;
  // After the shift the gap still holds the bytes of the element that moved up. For a reference
  // kind that would be a second, uncounted reference, so it is cleared before the caller sees it.
  std::memset(data + index * size, 0, size_t(size));
  return data + index * size;
}

void Remove(RuntimeArray* array, int32_t index) noexcept {
  Fields f = FieldsOf(array);
  if (!f.valid()) {
    RaiseOutOfBounds();
    return;
  }
  if (f.dims() != 1) {
    RT_CHECK_FAILED("remove from an array that is not 1-dimensional");
    return;
  }
  const int32_t ub = f.upperBounds[0];
  if (index < 0 || index > ub) {
    RaiseOutOfBounds();
    return;
  }
  const int64_t size = f.elementSize;
  if (size <= 0) {
    RT_CHECK_FAILED("remove from an array without an element size");
    return;
  }
  auto* data = static_cast<uint8_t*>(*f.data);
  if (!data) {
    RT_CHECK_FAILED("remove from an array without data");
    return;
  }
  // The old upper bound is also the number of elements that remain: bound 4 means five elements
  // now and four afterwards.
  const int64_t newBytes = size * ub;
  uint32_t removed = 0;
  // The reference is saved before the move below overwrites it. For other kinds `removed` stays 0
  // and the release at the end does nothing.
  if (KindHoldsReferences(f.kind)) std::memcpy(&removed, data + index * size, 4);
  // The gap closes in place and the heap takes the freed tail back where the
  // block lies, instead of a new buffer and a copy of every element.
  std::memmove(data + index * size, data + (index + 1) * size, size_t((ub - index) * size));
  // The block keeps at least one byte (a zero-length buffer for the last
  // element, as the array always had). A shrink refused for lack of memory
  // leaves the block as it was, which still holds every element.
  if (void* shrunk = RtRealloc(data, size_t(newBytes))) *f.data = shrunk;
  *f.allocatedBytes = int32_t(newBytes);
  *f.growthStep = 16;
  f.upperBounds[0] = ub - 1;
  // Comes last, when bound and buffer already describe the shorter array that a finaliser may look
  // at.
  ReleaseElement(f.kind, removed);
}

void Erase(RuntimeArray* array) noexcept {
  Fields f = FieldsOf(array);
  if (!f.valid()) return;
  auto* data = static_cast<uint8_t*>(*f.data);
  if (!data) return;
  // Counted before the bounds are reset, since they are what tells how many elements to release.
  const int64_t count = ArrayElementCount(array);
  *f.data = nullptr;
  *f.allocatedBytes = 0;
  // An array without dimensions still has its first bound in use, so at least that one is set to
  // -1.
  const int32_t dims = f.dims() > 0 ? f.dims() : 1;
  for (int32_t k = 0; k < dims; ++k) f.upperBounds[k] = -1;
  ReleaseElements(f.kind, data, count);
  BufferFree(data);
}

// ---- Slots shared by the kind tables --------------------------------------------------

int32_t UBoundSlot(RuntimeArray* array, int32_t dimension) noexcept {
  Fields f = FieldsOf(array);
  if (!f.valid()) {
    RaiseNilObject();
    return -1;
  }
  // Dimensions are numbered from 1, and -1 asks for their number instead. A 10 x 4 array gives 2
  // for -1 and 3 for dimension 2. A result of -1 is also the normal bound of an empty dimension.
  if (dimension == -1) return f.dims();
  if (dimension < 1 || dimension > f.dims()) {
    RaiseOutOfBounds();
    return -1;
  }
  return f.upperBounds[dimension - 1];
}

// Unlike Erase, which quietly ignores a nil array, the slot reports it.
void EraseSlot(RuntimeArray* array) noexcept {
  if (!array) {
    RT_CHECK_FAILED("erase of a nil array");
    return;
  }
  Erase(array);
}

void RemoveSlot(RuntimeArray* array, int32_t index) noexcept { Remove(array, index); }

void Redim1Slot(RuntimeArray* array, int32_t upperBound) noexcept { Redim1(array, upperBound); }

void UnusedSlot(RuntimeArray*) noexcept { RT_CHECK_FAILED("array slot that is never used"); }

void* NoElementTypeSlot(RuntimeArray*) noexcept { return nullptr; }

}  // namespace array_impl

// Expects one int32 upper bound for each dimension of the array, in order from the first.
RT_ENTRY void ArrayRedimMulti(RuntimeArray* array, ...) noexcept {
  va_list ap;
  va_start(ap, array);
  array_impl::RedimV(array, ap);
  va_end(ap);
}
