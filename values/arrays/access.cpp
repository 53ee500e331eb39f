// Element access of typed arrays: get, set, indexOf and insert for every
// width family and dimension class, the record array's element access, and
// the typed view's checks and forwarding.
#include <cstring>
#include <new>

#include "values/arrays/internal.h"
#include "core/base/check.h"
#include "core/exceptions/raise.h"
#include "core/strings/string_core.h"
#include "text/compare/text_compare.h"
#include "core/strings/text_record.h"
#include "core/base/memory.h"

namespace array_impl {
namespace {

// A width family: S is the stored element, P the element as it crosses the
// boundary. Retain/Release count the references a stored element holds.
template <typename S, typename P = S>
struct Plain {
  using Stored = S;
  using Passed = P;
  // Conversions between the passed and the stored width. With uint8_t stored and uint32_t passed,
  // In cuts 0xFFFFFFFF to 0xFF and Out gives back 0x000000FF, so a negative 8-bit value comes out
  // without its sign extension.
  static Passed Out(S s) { return Passed(s); }
  static S In(P p) { return S(p); }
  // Empty here so that StoreAt, LoadAt and the inserts can call them for every family. A counted
  // family hides them with its own statics, which F:: picks at compile time.
  static void Retain(S) {}
  static void Release(S) {}
  static bool Equal(S a, S b) { return a == b; }
  // Separate from Retain and Release because a search need not count references even where a
  // stored element does: ObjectFamily keeps these two empty.
  static void Hold(S) {}
  static void Drop(S) {}
};

// Floating point compares numerically: +0 equals -0, NaN matches nothing.
template <typename F>
struct Floating : Plain<F> {};

struct StringFamily : Plain<StringRecord*> {
  static void Retain(StringRecord* s) { StringRetainRecord(s); }
  static void Release(StringRecord* s) { StringRelease(s); }
  // StringCompare takes addresses of record pointers, so the by-value parameters serve as the two
  // variables.
  static bool Equal(StringRecord* a, StringRecord* b) { return StringCompare(&a, &b) == 0; }
  // The value searched for is held for the search.
  static void Hold(StringRecord* s) { StringRetainRecord(s); }
  static void Drop(StringRecord* s) { StringRelease(s); }
};

struct TextFamily : Plain<TextRecord*> {
  static void Retain(TextRecord* t) { TextRetain(t); }
  static void Release(TextRecord* t) { TextRelease(t); }
  // The identity test comes first, so two null texts or the same record match without a call to
  // TextEquals.
  static bool Equal(TextRecord* a, TextRecord* b) { return a == b || TextEquals(a, b); }
  static void Hold(TextRecord* t) { TextRetain(t); }
  static void Drop(TextRecord* t) { TextRelease(t); }
};

// Objects are equal when they are the same object.
struct ObjectFamily : Plain<RuntimeObject*> {
  // Hold and Drop stay the inherited empty ones: IndexOf compares object pointers only and runs no
  // code of the objects while it searches.
  static void Retain(RuntimeObject* o) { ObjectRetain(o); }
  static void Release(RuntimeObject* o) { ObjectRelease(o); }
};

struct VariantFamily : Plain<uint32_t> {
  static void Retain(uint32_t v) { VariantElementRetain(v); }
  static void Release(uint32_t v) { VariantElementRelease(v); }
  // Variant elements are stored as 32-bit words, but equality is left to VariantElementEquals
  // instead of comparing the words themselves.
  static bool Equal(uint32_t a, uint32_t b) { return VariantElementEquals(a, b); }
  static void Hold(uint32_t v) { VariantElementRetain(v); }
  static void Drop(uint32_t v) { VariantElementRelease(v); }
};

template <typename F>
using S = typename F::Stored;
template <typename F>
using P = typename F::Passed;

// Checks nothing: the caller has already dealt with a nil array, a missing buffer and the bounds.
template <typename F>
S<F>* Elements(RuntimeArray* a) {
  return static_cast<S<F>*>(a->data);
}

// Stores at a position already checked: the new reference is taken and
// stored before the old one is dropped.
template <typename F>
void StoreAt(RuntimeArray* a, int64_t position, P<F> value) {
  // The order matters when an element is set to itself: a count of 1 goes to 2 and back to 1,
  // where releasing first could free the record about to be stored. The slot also holds the new
  // value by the time Release runs, and is not touched afterwards.
  S<F> fresh = F::In(value);
  S<F>& slot = Elements<F>(a)[position];
  S<F> old = slot;
  F::Retain(fresh);
  slot = fresh;
  F::Release(old);
}

template <typename F>
P<F> LoadAt(RuntimeArray* a, int64_t position) {
  // The caller receives a reference of its own and must release it; the array keeps the one it
  // had.
  S<F> s = Elements<F>(a)[position];
  F::Retain(s);
  return F::Out(s);
}

template <typename F>
P<F> Get1(RuntimeArray* a, int32_t i) {
  if (!a) {
    RaiseNilObject();
    return P<F>();
  }
  // An empty array has upper bound -1, so even index 0 fails here. After a raise the getters
  // return a zero value, which carries no reference.
  if (i < 0 || i > a->upperBounds[0]) {
    RaiseOutOfBounds();
    return P<F>();
  }
  return LoadAt<F>(a, i);
}

template <typename F>
P<F> Get2(RuntimeArray* a, int32_t i, int32_t j) {
  if (!a) {
    RaiseNilObject();
    return P<F>();
  }
  if (i < 0 || i > a->upperBounds[0] || j < 0 || j > a->upperBounds[1]) {
    RaiseOutOfBounds();
    return P<F>();
  }
  // The first index varies fastest. With upper bounds (2, 3), element (1, 2) is at 1 + 2 * 3 = 7.
  // The 64-bit operands keep the product from overflowing 32 bits.
  return LoadAt<F>(a, i + int64_t(j) * (int64_t(a->upperBounds[0]) + 1));
}

template <typename F>
P<F> GetN(RuntimeArray* a, ...) {
  if (!a) {
    RaiseNilObject();
    return P<F>();
  }
  va_list ap;
  va_start(ap, a);
  const int64_t position = PositionV(a->upperBounds, a->dimensionCount, ap);
  va_end(ap);
  // A negative position means PositionV has already raised, so nothing more is raised here.
  if (position < 0) return P<F>();
  if (!a->data) {
    RaiseOutOfBounds();
    return P<F>();
  }
  return LoadAt<F>(a, position);
}

// The setters take the value before the indexes, which lets SetN read a variable number of indexes
// after it.
template <typename F>
void Set1(RuntimeArray* a, P<F> value, int32_t i) {
  if (!a) {
    RaiseNilObject();
    return;
  }
  if (i < 0 || i > a->upperBounds[0]) {
    RaiseOutOfBounds();
    return;
  }
  StoreAt<F>(a, i, value);
}

template <typename F>
void Set2(RuntimeArray* a, P<F> value, int32_t i, int32_t j) {
  if (!a) {
    RaiseNilObject();
    return;
  }
  if (i < 0 || i > a->upperBounds[0] || j < 0 || j > a->upperBounds[1]) {
    RaiseOutOfBounds();
    return;
  }
  StoreAt<F>(a, i + int64_t(j) * (int64_t(a->upperBounds[0]) + 1), value);
}

template <typename F>
void SetN(RuntimeArray* a, P<F> value, ...) {
  if (!a) {
    RaiseNilObject();
    return;
  }
  va_list ap;
  va_start(ap, value);
  const int64_t position = PositionV(a->upperBounds, a->dimensionCount, ap);
  va_end(ap);
  if (position < 0) return;
  if (!a->data) {
    RaiseOutOfBounds();
    return;
  }
  StoreAt<F>(a, position, value);
}

template <typename F>
int32_t IndexOf(RuntimeArray* a, P<F> value, int32_t start) {
  // Unlike get and set, a search in a nil array raises nothing and finds nothing.
  if (!a || !a->data) return -1;
  const int32_t ub = a->upperBounds[0];
  // Tested before the start position, so an empty array answers -1 for whatever start is given.
  if (ub < 0) return -1;
  // A start of -1 is accepted and means the beginning. With upper bound 4, starts -1 to 4 are
  // valid and 5 raises.
  if (start < -1 || start > ub) {
    RaiseOutOfBounds();
    return -1;
  }
  // The comparison is made in the stored width: searching an 8-bit array for -1, passed as
  // 0xFFFFFFFF, looks for the byte 0xFF.
  const S<F> wanted = F::In(value);
  F::Hold(wanted);
  int32_t found = -1;
  const S<F>* e = Elements<F>(a);
  for (int32_t i = start < 0 ? 0 : start; i <= ub; ++i) {
    if (F::Equal(e[i], wanted)) {
      found = i;
      break;
    }
  }
  // The loop leaves by break, not by return, so that each Hold meets its Drop.
  F::Drop(wanted);
  return found;
}

// Inserts that move elements or grow the buffer, kept out of line so that
// an append into spare room is a few compares and a store.
template <typename F>
[[gnu::noinline]] void InsertMoving(RuntimeArray* a, int32_t index, P<F> value) {
  // The reference is taken only once the gap exists, so a failed insert leaves the value's count
  // unchanged. A nil array also arrives here from Insert and is left to InsertGap.
  uint8_t* gap = InsertGap(a, index);
  if (!gap) return;
  S<F> fresh = F::In(value);
  F::Retain(fresh);
  std::memcpy(gap, &fresh, sizeof(fresh));
}

template <typename F>
void Insert(RuntimeArray* a, int32_t index, P<F> value) {
  // Appending into spare room needs no move and no allocation. Unsigned
  // words: an index of ub + 1 below the allocated element count is also at
  // least 0.
  if (a && a->data && a->dimensionCount == 1 &&
      uint32_t(index) == uint32_t(a->upperBounds[0]) + 1u &&
      uint32_t(index) < uint32_t(a->allocatedBytes) / uint32_t(sizeof(S<F>))) {
    // Nothing is released, because the slot past the upper bound holds no live element. With
    // 4-byte elements, upper bound 2 and 20 allocated bytes, index 3 is below 5 and is stored
    // here; once the upper bound is 4, index 5 goes to InsertMoving.
    S<F> fresh = F::In(value);
    F::Retain(fresh);
    Elements<F>(a)[index] = fresh;
    a->upperBounds[0] = index;
    return;
  }
  InsertMoving<F>(a, index, value);
}

// Only get and set depend on the dimension class; all classes other than 1 and 2 share the
// variadic pair. The casts erase the signatures, so a caller must cast each slot back to its exact
// type before calling it.
template <typename F>
AccessSlots SlotsFor(int32_t dimensionClass) {
  AccessSlots s;
  switch (dimensionClass) {
    case 1:
      s.get = reinterpret_cast<ArraySlot>(&Get1<F>);
      s.set = reinterpret_cast<ArraySlot>(&Set1<F>);
      break;
    case 2:
      s.get = reinterpret_cast<ArraySlot>(&Get2<F>);
      s.set = reinterpret_cast<ArraySlot>(&Set2<F>);
      break;
    default:
      s.get = reinterpret_cast<ArraySlot>(&GetN<F>);
      s.set = reinterpret_cast<ArraySlot>(&SetN<F>);
      break;
  }
  s.indexOf = reinterpret_cast<ArraySlot>(&IndexOf<F>);
  s.insert = reinterpret_cast<ArraySlot>(&Insert<F>);
  return s;
}

// 1- and 2-byte elements cross as zero-extended words.
using Byte = Plain<uint8_t, uint32_t>;
using Word = Plain<uint16_t, uint32_t>;
using Dword = Plain<uint32_t>;
using Qword = Plain<uint64_t>;

}  // namespace

// Signed and unsigned kinds of one width share a family, since their elements are only moved and
// tested for equality. Single and double need their own, to be passed and compared as floating
// point. An unknown kind gives four null slots.
AccessSlots AccessSlotsOf(int32_t kind, int32_t dimensionClass) noexcept {
  switch (kind) {
    case kArrayKindUInt8:
    case kArrayKindInt8:
    case kArrayKindBoolean:
      return SlotsFor<Byte>(dimensionClass);
    case kArrayKindUInt16:
    case kArrayKindInt16:
      return SlotsFor<Word>(dimensionClass);
    case kArrayKindInt32:
    case kArrayKindUInt32:
    case kArrayKindPointer:
    case kArrayKindColour:
      return SlotsFor<Dword>(dimensionClass);
    case kArrayKindUInt64:
    case kArrayKindInt64:
    case kArrayKindCurrency:
      return SlotsFor<Qword>(dimensionClass);
    case kArrayKindSingle:
      return SlotsFor<Floating<float>>(dimensionClass);
    case kArrayKindDouble:
      return SlotsFor<Floating<double>>(dimensionClass);
    case kArrayKindString:
      return SlotsFor<StringFamily>(dimensionClass);
    case kArrayKindText:
      return SlotsFor<TextFamily>(dimensionClass);
    case kArrayKindObject:
      return SlotsFor<ObjectFamily>(dimensionClass);
    case kArrayKindVariant:
      return SlotsFor<VariantFamily>(dimensionClass);
    default:
      return AccessSlots{nullptr, nullptr, nullptr, nullptr};
  }
}

// ---- Record arrays -------------------------------------------------------------------

namespace {
StructArray* Records(RuntimeArray* a) { return reinterpret_cast<StructArray*>(a); }

// Address of the record at the indexes in `ap`, or null after a raise.
uint8_t* RecordAtV(RuntimeArray* a, va_list ap) {
  StructArray* r = Records(a);
  // Without dimensions the indexes are not read: the buffer itself is the record, and only a
  // missing buffer raises.
  if (r->dimensionCount < 1) {
    if (!r->data) RaiseOutOfBounds();
    return static_cast<uint8_t*>(r->data);
  }
  const int64_t position = PositionV(r->upperBounds, r->dimensionCount, ap);
  if (position < 0) return nullptr;
  // The position counts records, so it is scaled to bytes: record 3 of 12-byte records starts at
  // byte 36.
  return static_cast<uint8_t*>(r->data) + position * r->elementSize;
}
}  // namespace

// Returns the address inside the array's buffer, not a copy. An insert may move the records, so
// the address must not be kept across one.
void* RecordGet(RuntimeArray* array, ...) noexcept {
  if (!array) {
    RaiseNilObject();
    return nullptr;
  }
  va_list ap;
  va_start(ap, array);
  uint8_t* record = RecordAtV(array, ap);
  va_end(ap);
  return record;
}

void RecordSet(RuntimeArray* array, const void* record, ...) noexcept {
  if (!array) {
    RaiseNilObject();
    return;
  }
  va_list ap;
  va_start(ap, record);
  uint8_t* at = RecordAtV(array, ap);
  va_end(ap);
  if (!at) return;
  if (!record) {
    RT_CHECK_FAILED("record array set without a record");
    return;
  }
  // The source may be a record of this same array, as RecordGet hands out, so the two ranges may
  // overlap; memcpy would not allow that.
  std::memmove(at, record, size_t(Records(array)->elementSize));
}

void RecordInsert(RuntimeArray* array, int32_t index, const void* record) noexcept {
  if (!record) {
    RT_CHECK_FAILED("record array insert without a record");
    return;
  }
  const int32_t size = array ? Records(array)->elementSize : 0;
  // The record may lie inside the array's own buffer, which the insert moves.
  uint8_t inlineCopy[64];
  // Records of up to 64 bytes are copied on the stack and larger ones on the heap. A nil array
  // counts as size 0, so it passes through to InsertGap.
  uint8_t* copy = size <= 64 ? inlineCopy : RtAllocArray<uint8_t>(size_t(size));
  if (!copy) {
    RaiseOutOfMemory();
    return;
  }
  std::memcpy(copy, record, size_t(size));
  uint8_t* gap = InsertGap(array, index);
  if (gap) std::memcpy(gap, copy, size_t(size));
  // Reached whether or not a gap was made, so that a heap copy is also freed after a failed
  // insert.
  if (copy != inlineCopy) RtFree(copy);
}

// Records are not compared: the answer is -1 for every argument.
int32_t RecordIndexOf(RuntimeArray*, const void*, int32_t) noexcept { return -1; }

// ---- Typed views ------------------------------------------------------------------------

namespace {
ArrayAlias* View(RuntimeArray* a) { return reinterpret_cast<ArrayAlias*>(a); }

// The source, or null after raising nil-object (a view after its erase
// behaves as a nil array).
RuntimeArray* SourceOrRaise(RuntimeArray* view) {
  RuntimeArray* source = view ? View(view)->source : nullptr;
  if (!source) RaiseNilObject();
  return source;
}

// Objects stored through the view must be of its class; nil passes.
bool Admits(RuntimeArray* view, RuntimeObject* value) {
  // Reads the class from the view, so callers first make sure that the view is not null by
  // obtaining its source.
  if (!value || ObjectIsA(value, View(view)->elementClass)) return true;
  RaiseTypeMismatch();
  return false;
}
}  // namespace

RuntimeObject* ViewGet(RuntimeArray* view, ...) noexcept {
  RuntimeArray* source = SourceOrRaise(view);
  if (!source) return nullptr;
  va_list ap;
  va_start(ap, view);
  // The bounds are those of the source, so the view follows its size as it changes.
  const int64_t position = PositionV(source->upperBounds, source->dimensionCount, ap);
  va_end(ap);
  if (position < 0) return nullptr;
  if (!source->data) {
    RaiseOutOfBounds();
    return nullptr;
  }
  return LoadAt<ObjectFamily>(source, position);
}

void ViewSet(RuntimeArray* view, RuntimeObject* value, ...) noexcept {
  RuntimeArray* source = SourceOrRaise(view);
  // The class is checked before the indexes: a wrong object at a bad index raises type mismatch,
  // not out of bounds.
  if (!source || !Admits(view, value)) return;
  va_list ap;
  va_start(ap, value);
  const int64_t position = PositionV(source->upperBounds, source->dimensionCount, ap);
  va_end(ap);
  if (position < 0) return;
  if (!source->data) {
    RaiseOutOfBounds();
    return;
  }
  StoreAt<ObjectFamily>(source, position, value);
}

int32_t ViewIndexOf(RuntimeArray* view, RuntimeObject* value, int32_t start) noexcept {
  RuntimeArray* source = view ? View(view)->source : nullptr;
  // A nil or erased view finds nothing and raises nothing, as in IndexOf, but a value of the wrong
  // class still raises.
  if (!source || !Admits(view, value)) return -1;
  return IndexOf<ObjectFamily>(source, value, start);
}

void ViewInsert(RuntimeArray* view, int32_t index, RuntimeObject* value) noexcept {
  RuntimeArray* source = SourceOrRaise(view);
  if (!source || !Admits(view, value)) return;
  // The source itself grows, so the new element also shows through the array behind the view.
  Insert<ObjectFamily>(source, index, value);
}

}  // namespace array_impl
