// The array object: creation, layout, the calling convention of the slots,
// bounds queries, byte copies and the small exported helpers.
#include <cstring>
#include <vector>

#include "values/arrays/array.h"
#include "core/exceptions/exception_classes.h"
#include "core/exceptions/raise.h"
#include "tests/support/harness.h"
#include "tests/values/arrays/array_support.h"

namespace {

// Checks array objects by three routes: raw field offsets, method table slots called through typed
// pointers, and the exported helpers. Tables list worked sizes, bounds and counts, and each row is
// compared with the fields and bytes of a real array. Refusals come in two forms that are kept
// apart: an exception, caught by a RaiseCapture that is set up before the call, and a failed
// check, which the test then accounts for with ExpectChecks. ArrayPtr or an explicit release gives
// up the references a test takes.
class ArrayObjectTest : public LeakCheckedTest {};

// ArrayNew takes its bounds as separate arguments, so a row's vector is spread by its length. The
// default branch reads and passes exactly three, so a row may list at most three bounds. dims is
// passed on as given, and the row has to keep it in step with the list.
RuntimeArray* NewWith(int32_t dims, int32_t kind, const std::vector<int32_t>& bounds) {
  switch (bounds.size()) {
    case 0:
      return ArrayNew(dims, kind);
    case 1:
      return ArrayNew(dims, kind, bounds[0]);
    case 2:
      return ArrayNew(dims, kind, bounds[0], bounds[1]);
    default:
      return ArrayNew(dims, kind, bounds[0], bounds[1], bounds[2]);
  }
}

// A bound is the highest index, so the bytes are the product of every bound + 1 times the width:
// {2, 4} strings give 3 x 5 x 4 = 60. A bound of -1 contributes a factor of 0, and zero bytes must
// go with null data.
TEST_F(ArrayObjectTest, CreationTable) {
  struct Row {
    int32_t dims, kind;
    std::vector<int32_t> bounds;
    int32_t bytes, width;
    const char* why;
  };
  const Row rows[] = {
      {1, kArrayKindInt32, {-1}, 0, 4, "empty integer array: no data"},
      {1, kArrayKindInt32, {9}, 40, 4, "ten integers"},
      {2, kArrayKindString, {2, 4}, 60, 4, "3 x 5 strings"},
      {3, kArrayKindDouble, {1, 2, 3}, 192, 8, "2 x 3 x 4 doubles"},
      {0, kArrayKindInt16, {}, 2, 2, "no dimensions: one element (the empty product)"},
      {1, kArrayKindUInt8, {0}, 1, 1, "one byte"},
      {1, kArrayKindInt64, {2}, 24, 8, "8-byte kind"},
      {2, kArrayKindUInt16, {-1, 5}, 0, 2, "one empty dimension empties the array"},
      {1, kArrayKindVariant, {3}, 16, 4, "dynamic values"},
      {1, kArrayKindText, {1}, 8, 4, "texts"},
      {1, kArrayKindBoolean, {4}, 5, 1, "booleans as bytes"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.why);
    ArrayPtr a(NewWith(r.dims, r.kind, r.bounds));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->table, ArrayMethodTableFor(r.dims, r.kind));
    EXPECT_EQ(a->allocatedBytes, r.bytes);
    EXPECT_EQ(a->data == nullptr, r.bytes == 0);
    EXPECT_EQ(a->dimensionCount, r.dims);
    EXPECT_EQ(a->growthStep, 16);
    EXPECT_EQ(a->header.count, 1);
    EXPECT_EQ(a->header.cls, &ArrayClass);
    EXPECT_EQ(a->header.registration[0], -1);
    // Dimension -1 asks for the number of dimensions; real dimensions count from 1, hence the k +
    // 1 below.
    EXPECT_EQ(a->table->ubound(a.get(), -1), r.dims);
    for (size_t k = 0; k < r.bounds.size(); ++k)
      EXPECT_EQ(ArrayUBoundOfDimension(a.get(), int32_t(k + 1)), r.bounds[k]);
    EXPECT_EQ(a->table->kind(a.get()), r.kind);
    EXPECT_EQ(a->table->elementSize(a.get()), r.width);
    EXPECT_EQ(a->table->elementSize(nullptr), r.width) << "elementSize must not read the array";
    EXPECT_EQ(a->table->elementType(a.get()), nullptr);
    // Reading bytes covers every width with one loop. At zero bytes it does not run, so the null
    // data is left alone.
    for (int32_t i = 0; i < r.bytes; ++i) EXPECT_EQ(static_cast<uint8_t*>(a->data)[i], 0);
  }
}

// Each row must give null and exactly one complaint: an unusable kind fails a check, a bad or
// oversized bound raises. The size rows use products that 32-bit arithmetic gets wrong: 65536 x
// 65536 elements is 2^32, which wraps to 0 and would pass for an empty array.
TEST_F(ArrayObjectTest, RefusedCreation) {
  struct Row {
    int32_t dims, kind;
    std::vector<int32_t> bounds;
    const char* raised;  // "" = a failed check instead
    const char* why;
  };
  const Row rows[] = {
      {1, kArrayKindRecord, {3}, "", "kind 12 only through StructArrayNew"},
      {1, 19, {3}, "", "no kind 19"},
      {1, -1, {3}, "", "negative kinds compare unsigned"},
      {1, kArrayKindInt32, {-2}, "OutOfBoundsException", "bound below -1"},
      {2, kArrayKindInt32, {-2, -2}, "OutOfBoundsException", "(-1) x (-1) must not make one"},
      {1, kArrayKindInt32, {0x40000000}, "OutOfMemoryException",
       "4 x 0x40000001 wraps to 4 in 32 bits"},
      {2, kArrayKindDouble, {0xFFFF, 0xFFFF}, "OutOfMemoryException", "product passes 2^31"},
      {3, kArrayKindUInt8, {0x7FFFFFFF, 1, 1}, "OutOfMemoryException", "ub + 1 passes 2^31"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.why);
    RaiseCapture raises;
    const size_t checks = CheckCount();
    RuntimeArray* a = NewWith(r.dims, r.kind, r.bounds);
    EXPECT_EQ(a, nullptr);
    if (*r.raised) {
      EXPECT_EQ(raises.count(), 1u);
      EXPECT_EQ(raises.lastClassName(), r.raised);
    } else {
      EXPECT_EQ(raises.count(), 0u);
      EXPECT_EQ(CheckCount(), checks + 1);
      ExpectChecks(1);
    }
    ArrayRelease(a);
  }
}

// Reads by byte offset instead of by member, so that moving a struct member makes the layout test
// fail instead of following along. memcpy avoids the aliasing rules a cast pointer would break.
template <typename T>
T At(const void* base, size_t offset) {
  T v;
  std::memcpy(&v, static_cast<const uint8_t*>(base) + offset, sizeof v);
  return v;
}

// The offsets hold only with 4-byte pointers. A plain array keeps dimensions, bytes and growth
// step at 32, 36 and 40 and its bounds from 44 on; bounds 3 and 1 give 4 x 2 x 4 = 32 bytes.
TEST_F(ArrayObjectTest, LayoutAsCompiledCodeReadsIt) {
  ArrayPtr a(ArrayNew(2, kArrayKindInt32, 3, 1));
  const void* p = a.get();
  EXPECT_EQ(At<const void*>(p, 24), ArrayMethodTableFor(2, kArrayKindInt32));
  EXPECT_EQ(At<void*>(p, 28), a->data);
  EXPECT_EQ(At<int32_t>(p, 32), 2);
  EXPECT_EQ(At<int32_t>(p, 36), 32);
  EXPECT_EQ(At<int32_t>(p, 40), 16);
  EXPECT_EQ(At<int32_t>(p, 44), 3);
  EXPECT_EQ(At<int32_t>(p, 48), 1);

  // A record array puts its name and record size first, which moves dimensions, bytes, growth step
  // and bounds to 40, 44, 48 and 52. Plain array members would read the wrong fields here. Five
  // records of 12 bytes make 60.
  ArrayPtr r(StructArrayNew("Point", 1, 12, 4));
  ASSERT_NE(r, nullptr);
  p = r.get();
  EXPECT_NE(At<void*>(p, 28), nullptr);
  EXPECT_STREQ(At<const char*>(p, 32), "Point");
  EXPECT_EQ(At<int32_t>(p, 36), 12);
  EXPECT_EQ(At<int32_t>(p, 40), 1);
  EXPECT_EQ(At<int32_t>(p, 44), 60);
  EXPECT_EQ(At<int32_t>(p, 48), 16);
  EXPECT_EQ(At<int32_t>(p, 52), 4);
  EXPECT_EQ(r->table->kind(r.get()), kArrayKindRecord);
  EXPECT_STREQ(static_cast<const char*>(r->table->elementType(r.get())), "Point");

  // A view has no buffer of its own: it repeats the source's data pointer and adds the source and
  // the element class. The class is a local declared before the view, so it outlives the view that
  // points at it.
  RuntimeClass element = MakeTestClass("Element", nullptr);
  ArrayPtr objects(ArrayNew(1, kArrayKindObject, 2));
  ArrayPtr view(ArrayAliasNew(objects.get(), &element));
  p = view.get();
  EXPECT_EQ(At<void*>(p, 28), objects->data);
  EXPECT_EQ(At<RuntimeArray*>(p, 32), objects.get());
  EXPECT_EQ(At<RuntimeClass*>(p, 36), &element);
  EXPECT_EQ(view->table->kind(view.get()), kArrayKindObject);
  EXPECT_EQ(view->table->elementSize(view.get()), 4);
  EXPECT_EQ(view->table->elementType(view.get()), &element);
}

TEST_F(ArrayObjectTest, SlotsReturnInTheirOwnRegisters) {
  // Through typed cdecl pointers: doubles come back in ST(0), 64-bit values
  // in EDX:EAX, floats as 4-byte values pushed unpromoted.
  ArrayPtr d(ArrayNew(1, kArrayKindDouble, 2));
  SlotSet<double>(d.get(), 2.75, 1);
  EXPECT_EQ(SlotGet<double>(d.get(), 1), 2.75);
  ArrayPtr q(ArrayNew(1, kArrayKindInt64, 2));
  // The two 32-bit halves differ, so a lost or swapped register shows up.
  SlotSet<uint64_t>(q.get(), 0x123456789ABCDEF0ull, 2);
  EXPECT_EQ(SlotGet<uint64_t>(q.get(), 2), 0x123456789ABCDEF0ull);
  ArrayPtr f(ArrayNew(1, kArrayKindSingle, 0));
  SlotSet<float>(f.get(), -1.5f, 0);
  EXPECT_EQ(SlotGet<float>(f.get(), 0), -1.5f);

  // ArrayGetValue passes whatever register the slot uses, for any index count.
  EXPECT_EQ(CallAs<double (*)(RuntimeArray*, int32_t)>(&ArrayGetValue)(d.get(), 1), 2.75);
  EXPECT_EQ(CallAs<uint64_t (*)(RuntimeArray*, int32_t)>(&ArrayGetValue)(q.get(), 2),
            0x123456789ABCDEF0ull);
  ArrayPtr cube(ArrayNew(3, kArrayKindInt32, 1, 1, 1));
  // The first index varies fastest, so (1, 1, 1) in a 2 x 2 x 2 cube is position 1 + 2 + 4 = 7.
  static_cast<int32_t*>(cube->data)[7] = 77;
  EXPECT_EQ(CallAs<int32_t (*)(RuntimeArray*, int32_t, int32_t, int32_t)>(&ArrayGetValue)(
                cube.get(), 1, 1, 1),
            77);
  RaiseCapture raises;
  // Read as 64 bits so that 0 proves both EDX and EAX were cleared.
  EXPECT_EQ(CallAs<int64_t (*)(RuntimeArray*, int32_t)>(&ArrayGetValue)(nullptr, 0), 0);
  EXPECT_EQ(raises.lastClassName(), "NilObjectException");
  // Only the second index is out of range. Its position, 2 x 2 = 4, still lies within the eight
  // elements, so only a check of each dimension by itself catches it.
  CallAs<int32_t (*)(RuntimeArray*, int32_t, int32_t, int32_t)>(&ArrayGetValue)(
      cube.get(), 0, 2, 0);
  EXPECT_EQ(raises.lastClassName(), "OutOfBoundsException");
}

// One exported entry serves every element width, so each call is cast to the signature for its
// kind: 4 bytes are pushed for a float or a reference, 8 for a double or a 64-bit integer. The
// arrays start at bound -1, so the first append makes element 0.
TEST_F(ArrayObjectTest, AppendAndSetValueReadTheKindsWidth) {
  ArrayPtr d(ArrayNew(1, kArrayKindDouble, -1));
  CallAs<void (*)(RuntimeArray*, double)>(&ArrayAppend)(d.get(), 0.5);
  CallAs<void (*)(RuntimeArray*, double)>(&ArrayAppend)(d.get(), 1.5);
  CallAs<void (*)(RuntimeArray*, int32_t, double)>(&ArraySetValue)(d.get(), 0, 9.25);
  EXPECT_EQ(ArrayUBound(d.get()), 1);
  EXPECT_EQ(SlotGet<double>(d.get(), 0), 9.25);
  EXPECT_EQ(SlotGet<double>(d.get(), 1), 1.5);

  ArrayPtr f(ArrayNew(1, kArrayKindSingle, -1));
  CallAs<void (*)(RuntimeArray*, float)>(&ArrayAppend)(f.get(), 3.25f);
  CallAs<void (*)(RuntimeArray*, int32_t, float)>(&ArraySetValue)(f.get(), 0, -2.5f);
  EXPECT_EQ(SlotGet<float>(f.get(), 0), -2.5f);

  ArrayPtr q(ArrayNew(1, kArrayKindUInt64, -1));
  CallAs<void (*)(RuntimeArray*, uint64_t)>(&ArrayAppend)(q.get(), 0xFFFFFFFF00000001ull);
  EXPECT_EQ(SlotGet<uint64_t>(q.get(), 0), 0xFFFFFFFF00000001ull);

  ArrayPtr s(ArrayNew(1, kArrayKindString, -1));
  StringRecord* x = NewAscii("x");
  CallAs<void (*)(RuntimeArray*, StringRecord*)>(&ArrayAppend)(s.get(), x);
  EXPECT_EQ(x->count, 2) << "the array holds its own reference";
  StringRelease(x);

  RaiseCapture raises;
  CallAs<void (*)(RuntimeArray*, int32_t)>(&ArrayAppend)(nullptr, 1);
  EXPECT_EQ(raises.lastClassName(), "NilObjectException");
  CallAs<void (*)(RuntimeArray*, int32_t, double)>(&ArraySetValue)(d.get(), 5, 1.0);
  EXPECT_EQ(raises.lastClassName(), "OutOfBoundsException");
  ArrayPtr grid(ArrayNew(2, kArrayKindInt32, 1, 1));
  // There is room for only one index in this call, so a grid is refused with a failed check and
  // element 0 stays 0.
  CallAs<void (*)(RuntimeArray*, int32_t, int32_t)>(&ArraySetValue)(grid.get(), 0, 5);
  ExpectChecks(1);
  EXPECT_EQ(static_cast<int32_t*>(grid->data)[0], 0);
}

TEST_F(ArrayObjectTest, BoundQueries) {
  ArrayPtr a(ArrayNew(2, kArrayKindString, 2, 4));
  RaiseCapture raises;
  // Dimension -1 gives the dimension count, which here happens to equal the first bound, 2; the
  // array without dimensions at the end tells the two apart by answering 0. The null answers
  // differ as well: 0 from ArrayUBound, -1 from ArrayUBoundOfDimension.
  struct Row {
    int32_t dimension, expected;
    bool raises;
  } rows[] = {{1, 2, false}, {2, 4, false}, {-1, 2, false},
              {0, -1, true}, {3, -1, true}, {-2, -1, true}};
  for (const Row& r : rows) {
    raises.clear();
    EXPECT_EQ(ArrayUBoundOfDimension(a.get(), r.dimension), r.expected) << r.dimension;
    EXPECT_EQ(raises.count(), r.raises ? 1u : 0u) << r.dimension;
  }
  raises.clear();
  EXPECT_EQ(ArrayUBound(nullptr), 0);
  EXPECT_EQ(ArrayUBoundOfDimension(nullptr, 1), -1);
  EXPECT_EQ(raises.count(), 2u);
  EXPECT_EQ(raises.lastClassName(), "NilObjectException");
  ArrayPtr none(ArrayNew(0, kArrayKindInt32));
  EXPECT_EQ(ArrayUBoundOfDimension(none.get(), -1), 0);
}

TEST_F(ArrayObjectTest, BytesInAndOut) {
  const uint8_t abc[3] = {'a', 'b', 'c'};
  struct Row {
    int32_t length;
    std::vector<uint8_t> expected;
    const char* why;
  } rows[] = {
      {5, {'a', 'b', 'c', 0, 0}, "longer buffer: rest zero-filled"},
      {2, {'a', 'b'}, "shorter buffer: cut"},
      {3, {'a', 'b', 'c'}, "exact"},
      {0, {}, "no bytes: nothing written"},
  };
  ArrayPtr a(ArrayFromBytes(abc, 3));
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->table->kind(a.get()), kArrayKindUInt8);
  EXPECT_EQ(ArrayUBound(a.get()), 2);
  for (const Row& r : rows) {
    // The 0xEE filling reveals an overrun: for length 5, three bytes are copied, two are zeroed
    // and out[5] must still be 0xEE.
    std::vector<uint8_t> out(8, 0xEE);
    ArrayCopyToBytes(out.data(), r.length, a.get());
    for (size_t i = 0; i < r.expected.size(); ++i) EXPECT_EQ(out[i], r.expected[i]) << r.why;
    EXPECT_EQ(out[r.expected.size()], 0xEE) << r.why << ": wrote past the length";
  }
  for (int32_t n : {0, -5}) {
    ArrayPtr empty(ArrayFromBytes(abc, n));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(ArrayUBound(empty.get()), -1);
    EXPECT_EQ(empty->data, nullptr);
  }
  // A 2-D byte array is read as 1-D after a failed check, within its bytes.
  ArrayPtr grid(ArrayNew(2, kArrayKindUInt8, 1, 1));
  std::memcpy(grid->data, "wxyz", 4);
  uint8_t out[4] = {9, 9, 9, 9};
  // Only the first bound, 1, counts here, so two bytes are copied and the rest of the buffer is
  // zeroed.
  ArrayCopyToBytes(out, 4, grid.get());
  ExpectChecks(1);
  EXPECT_EQ(std::memcmp(out, "wx\0\0", 4), 0);
  RaiseCapture raises;
  ArrayCopyToBytes(out, 4, nullptr);
  EXPECT_EQ(raises.lastClassName(), "NilObjectException");
}

// The rows run in order on the same objects and each count builds on the row before: a goes 1, 2,
// 1, 2, 2. A row added or moved changes the numbers after it.
TEST_F(ArrayObjectTest, AssignReferenceCounts) {
  RuntimeClass cls = MakeTestClass("Counted", nullptr);
  RuntimeObject* a = NewObject(&cls);
  RuntimeObject* b = NewObject(&cls);
  // The empty initialiser leaves the count at 0, which marks an object that retain and release
  // leave alone, so it can live on the stack.
  RuntimeObject immortal{};
  immortal.cls = &cls;
  // Taken once a and b exist, so the last row's -1 is the death of b, which must not be touched
  // afterwards.
  const int32_t live = ObjectLiveCount();
  struct Row {
    RuntimeObject *fresh, *old;
    int32_t aCount, immortalCount, liveChange;
    const char* why;
  } rows[] = {
      {a, a, 1, 0, 0, "same object: nothing"},
      {a, nullptr, 2, 0, 0, "null old: new retained"},
      {nullptr, a, 1, 0, 0, "null new: old released"},
      {a, &immortal, 2, 0, 0, "immortal old: left alone"},
      {&immortal, b, 2, 0, -1, "immortal new: left alone; b reaches 0 and dies"},
  };
  for (const Row& r : rows) {
    ObjectAssignReference(r.fresh, r.old);
    EXPECT_EQ(a->count, r.aCount) << r.why;
    EXPECT_EQ(immortal.count, r.immortalCount) << r.why;
    EXPECT_EQ(ObjectLiveCount() - live, r.liveChange) << r.why;
  }
  ObjectRelease(a);
  ObjectRelease(a);
}

// A non-null result is a reference the caller must release, even when it is the array that was
// passed in. That happens without an element class and when a view is asked for its own class
// again: the count goes up by one and no new view is made.
TEST_F(ArrayObjectTest, AliasNewShortcutsAndRefusals) {
  RuntimeClass element = MakeTestClass("Element", nullptr);
  ArrayPtr objects(ArrayNew(1, kArrayKindObject, 1));
  RuntimeArray* same = ArrayAliasNew(objects.get(), nullptr);
  EXPECT_EQ(same, objects.get());
  EXPECT_EQ(objects->header.count, 2);
  ArrayRelease(same);
  ArrayPtr view(ArrayAliasNew(objects.get(), &element));
  EXPECT_EQ(objects->header.count, 2) << "the view holds its source";
  RuntimeArray* again = ArrayAliasNew(view.get(), &element);
  EXPECT_EQ(again, view.get()) << "a view of a view is the view";
  EXPECT_EQ(view->header.count, 2);
  ArrayRelease(again);
  EXPECT_EQ(ArrayAliasNew(nullptr, &element), nullptr);
  EXPECT_TRUE(ArrayIsArray(&view->header));
  EXPECT_TRUE(ArrayIsArray(&objects->header));
  EXPECT_FALSE(ArrayIsArray(nullptr));
  RuntimeObject* plain = NewObject(&element);
  EXPECT_FALSE(ArrayIsArray(plain));
  ObjectRelease(plain);

  RaiseCapture raises;
  ArrayPtr ints(ArrayNew(1, kArrayKindInt32, 1));
  EXPECT_EQ(ArrayAliasNew(ints.get(), &element), nullptr);
  EXPECT_EQ(raises.lastClassName(), "TypeMismatchException");
  EXPECT_EQ(ints->header.count, 1);
}

TEST_F(ArrayObjectTest, EntriesAndRecordCopyOut) {
  ArrayPtr ints(ArrayNew(1, kArrayKindInt32, 3));
  EXPECT_EQ(ArrayGetEntry(ints.get()), ints->table->get);
  EXPECT_EQ(ArraySetEntry(ints.get()), ints->table->set);
  EXPECT_EQ(ArrayInsertEntry(ints.get()), ints->table->insert);
  ArrayPtr one(ArrayNew1(kArrayKindInt16, 4));
  EXPECT_EQ(one->table, ArrayMethodTableFor(1, kArrayKindInt16));
  EXPECT_EQ(ArrayUBound(one.get()), 4);

  ArrayPtr records(StructArrayNew("Triple", 1, 12, 3));
  uint8_t* base = static_cast<uint8_t*>(records->data);
  // Each byte holds its own offset, so record 2 must come out as bytes 24 to 35 of the 48.
  for (int i = 0; i < 48; ++i) base[i] = uint8_t(i);
  uint8_t out[12] = {};
  ArrayElementCopyOut(records.get(), 2, out);
  EXPECT_EQ(std::memcmp(out, base + 24, 12), 0);
  // A null destination and an array without records fail one check each, two in all; an index past
  // the bound raises instead.
  ArrayElementCopyOut(records.get(), 1, nullptr);
  ArrayElementCopyOut(ints.get(), 1, out);
  ExpectChecks(2);
  RaiseCapture raises;
  ArrayElementCopyOut(records.get(), 4, out);
  EXPECT_EQ(raises.lastClassName(), "OutOfBoundsException");
  EXPECT_EQ(ArrayGetEntry(nullptr), nullptr);
  EXPECT_EQ(raises.lastClassName(), "NilObjectException");
}

}  // namespace
