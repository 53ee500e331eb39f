// Changing an array's shape: growth by insert, redim in one and several
// dimensions, remove and erase, with the references they hold.
#include <cstring>
#include <vector>

#include "values/arrays/array.h"
#include "values/variants/variant.h"
#include "tests/support/harness.h"
#include "tests/values/arrays/array_support.h"

namespace {

// Drives inserts, redim, remove and erase through the slots and the exported helpers, then
// compares elements, reference counts and the bookkeeping of bytes and growth step. Inserts that
// outgrow the buffer leave spare room and raise the step, while a successful remove or a redim to
// a new bound fits the buffer exactly and puts the step back to 16. Refused operations are
// expected to leave the elements as they were. Towards the end, a class whose finaliser reads the
// array shows that dropped elements are released only once the array is consistent again.
class ArrayResizeTest : public LeakCheckedTest {};

// The length comes from the bound, since allocatedBytes may include spare room. An empty array has
// bound -1 and null data, which gives an empty range.
std::vector<int32_t> Ints(RuntimeArray* a) {
  const int32_t n = ArrayUBound(a) + 1;
  const auto* e = static_cast<const int32_t*>(a->data);
  return std::vector<int32_t>(e, e + n);
}

// Created at its final bound, so it has no spare room and its step is still 16, unlike an array
// filled by appends. An empty list leaves data null, hence the test before memcpy.
RuntimeArray* IntArray(std::vector<int32_t> values) {
  RuntimeArray* a = ArrayNew(1, kArrayKindInt32, int32_t(values.size()) - 1);
  if (!values.empty()) std::memcpy(a->data, values.data(), values.size() * 4);
  return a;
}

// A full buffer grows by the current step and then the step doubles: 0 + 16 = 16, 16 + 32 = 48, 48
// + 64 = 112. growthStep thus names the next increase, not the last one. It counts elements, so
// both widths share the rows and only the bytes scale.
TEST_F(ArrayResizeTest, GrowthSequenceOfAppends) {
  struct Row {
    int32_t appends, allocatedElements, growthStep;
    const char* why;
  } rows[] = {
      {1, 16, 32, "the first append makes room for 16"},
      {16, 16, 32, "16 fit"},
      {17, 48, 64, "the 17th adds 32 more"},
      {48, 48, 64, "48 fit"},
      {49, 112, 128, "the 49th adds 64 more"},
  };
  for (int32_t kind : {kArrayKindInt32, kArrayKindDouble}) {
    const int32_t width = kind == kArrayKindDouble ? 8 : 4;
    for (const Row& r : rows) {
      ArrayPtr a(ArrayNew(1, kind, -1));
      for (int32_t k = 0; k < r.appends; ++k) {
        if (kind == kArrayKindDouble)
          SlotInsert<double>(a.get(), k, double(k));
        else
          SlotInsert<uint32_t>(a.get(), k, uint32_t(k));
      }
      EXPECT_EQ(a->allocatedBytes, r.allocatedElements * width) << r.why;
      EXPECT_EQ(a->growthStep, r.growthStep) << r.why;
      EXPECT_EQ(ArrayUBound(a.get()), r.appends - 1);
      for (int32_t k = 0; k < r.appends; ++k) {
        if (kind == kArrayKindDouble)
          ASSERT_EQ(SlotGet<double>(a.get(), k), double(k));
        else
          ASSERT_EQ(SlotGet<uint32_t>(a.get(), k), uint32_t(k));
      }
    }
  }
  // The step doubles up to 131072 elements and stays there.
  ArrayPtr big(ArrayNew(1, kArrayKindUInt8, -1));
  // The buffer holds 131056 elements when the step reaches 131072, and 262128 after the next
  // growth. Append number 262129 is therefore the first to add the capped step a second time.
  for (int32_t k = 0; k < 262129; ++k) SlotInsert<uint32_t>(big.get(), k, 1);
  EXPECT_EQ(big->growthStep, 131072);
  EXPECT_EQ(big->allocatedBytes, 262128 + 131072);
}

// Inserts into the room appends left store in place: the block stays, the
// elements after the index move up, and each reference is held once.
TEST_F(ArrayResizeTest, InsertsWithinTheSpareRoomKeepTheBlock) {
  struct Row {
    int32_t index;
    const char* why;
  } rows[] = {
      {17, "an append into the spare room"},
      {5, "an insert in the middle"},
      {0, "an insert at the front"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.why);
    std::vector<StringRecord*> made;
    ArrayPtr a(ArrayNew(1, kArrayKindString, -1));
    for (int32_t k = 0; k < 17; ++k) {
      made.push_back(NewAscii(std::to_string(k).c_str()));
      SlotInsert<StringRecord*>(a.get(), k, made.back());
    }
    ASSERT_EQ(a->allocatedBytes, 48 * 4) << "17 appends leave room for 48";
    void* const block = a->data;
    StringRecord* x = NewAscii("x");
    SlotInsert<StringRecord*>(a.get(), r.index, x);
    EXPECT_EQ(a->data, block);
    EXPECT_EQ(a->allocatedBytes, 48 * 4);
    EXPECT_EQ(a->growthStep, 64);
    ASSERT_EQ(ArrayUBound(a.get()), 17);
    auto* e = static_cast<StringRecord**>(a->data);
    for (int32_t k = 0; k <= 17; ++k) {
      // For index 5, place 4 still holds made[4], place 5 holds x and place 6 holds made[5].
      StringRecord* expected = k == r.index ? x : made[size_t(k < r.index ? k : k - 1)];
      EXPECT_EQ(e[k], expected) << k;
    }
    EXPECT_EQ(x->count, 2);
    // Destroying the array has to give back exactly one reference per string, which leaves the
    // test's own.
    a.reset();
    EXPECT_EQ(x->count, 1);
    StringRelease(x);
    for (StringRecord* m : made) {
      EXPECT_EQ(m->count, 1);
      StringRelease(m);
    }
  }
}

// The valid ranges differ by one: insert takes 0 to ub + 1, remove takes 0 to ub. With ub at -1,
// an empty array accepts an insert at 0 and no remove at all. Inserts store 9, which is in none of
// the starting lists.
TEST_F(ArrayResizeTest, InsertAndRemoveTable) {
  struct Row {
    std::vector<int32_t> start;
    bool insert;
    int32_t index;
    std::vector<int32_t> expected;
    const char* raised;
    const char* why;
  } rows[] = {
      {{1, 2, 3}, true, 0, {9, 1, 2, 3}, "", "insert at 0"},
      {{1, 2, 3}, true, 2, {1, 2, 9, 3}, "", "insert in the middle"},
      {{1, 2, 3}, true, 3, {1, 2, 3, 9}, "", "insert at ub + 1 appends"},
      {{1, 2, 3}, true, 4, {1, 2, 3}, "OutOfBoundsException", "insert past ub + 1"},
      {{1, 2, 3}, true, -1, {1, 2, 3}, "OutOfBoundsException", "insert below 0"},
      {{}, true, 0, {9}, "", "insert into an empty array"},
      {{}, true, 1, {}, "OutOfBoundsException", "only index 0 on an empty array"},
      {{1, 2, 3}, false, 0, {2, 3}, "", "remove at 0"},
      {{1, 2, 3}, false, 1, {1, 3}, "", "remove in the middle"},
      {{1, 2, 3}, false, 2, {1, 2}, "", "remove the last"},
      {{1, 2, 3}, false, 3, {1, 2, 3}, "OutOfBoundsException", "remove past ub"},
      {{7}, false, 0, {}, "", "remove the only element"},
      {{}, false, 0, {}, "OutOfBoundsException", "remove from an empty array"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.why);
    ArrayPtr a(IntArray(r.start));
    RaiseCapture raises;
    if (r.insert)
      SlotInsert<uint32_t>(a.get(), r.index, 9);
    else
      a->table->remove(a.get(), r.index);
    EXPECT_EQ(Ints(a.get()), r.expected);
    EXPECT_EQ(raises.lastClassName(), r.raised);
    if (!r.insert && !*r.raised) {
      EXPECT_EQ(a->allocatedBytes, int32_t(r.expected.size() * 4)) << "remove keeps no spare room";
      EXPECT_EQ(a->growthStep, 16);
    }
  }
  RaiseCapture raises;
  // The slot is looked up by kind because a null array has no table to read. The slots answer null
  // differently: insert raises NilObjectException, remove raises OutOfBoundsException.
  ArraySlotAs<ArrayInsertSlot<uint32_t>>(ArrayMethodTableFor(1, kArrayKindInt32)->insert)(nullptr, 0,
                                                                                       1);
  EXPECT_EQ(raises.lastClassName(), "NilObjectException");
  raises.clear();
  ArrayMethodTableFor(1, kArrayKindInt32)->remove(nullptr, 0);
  EXPECT_EQ(raises.lastClassName(), "OutOfBoundsException");
}

TEST_F(ArrayResizeTest, InsertAndRemoveNeedOneDimension) {
  // Growing only the first dimension of a grid would leave the others
  // reaching past the buffer: refused with a failed check.
  ArrayPtr grid(ArrayNew(2, kArrayKindInt32, 1, 1));
  SlotInsert<uint32_t>(grid.get(), 0, 5);
  grid->table->remove(grid.get(), 0);
  ExpectChecks(2);
  EXPECT_EQ(UB(grid.get(), 1), 1);
  EXPECT_EQ(grid->allocatedBytes, 16);
}

// Four appends give each row an array with room for 16 and a step of 32. The outcomes are then
// easy to tell apart: a new bound cuts the block to size and resets the step to 16, while the same
// bound or a refusal keeps the step.
TEST_F(ArrayResizeTest, Redim1Table) {
  struct Row {
    int32_t bound;
    std::vector<const char*> expected;  // nullptr = null element
    const char* raised;
    const char* why;
  } rows[] = {
      {5, {"a", "b", "c", "d", nullptr, nullptr}, "", "grow: new elements null"},
      {1, {"a", "b"}, "", "shrink releases exactly the dropped strings"},
      {3, {"a", "b", "c", "d"}, "", "same bound: nothing"},
      {-1, {}, "", "-1 empties"},
      {-2, {"a", "b", "c", "d"}, "OutOfBoundsException", "below -1 refused"},
      {0x7FFFFFFF, {"a", "b", "c", "d"}, "OutOfMemoryException",
       "too large: refused, not emptied"},
      {0x20000000, {"a", "b", "c", "d"}, "OutOfMemoryException", "4 x 2^29 bytes passes 2^31-1"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.why);
    StringRecord* s[4] = {NewAscii("a"), NewAscii("b"), NewAscii("c"), NewAscii("d")};
    ArrayPtr a(ArrayNew(1, kArrayKindString, -1));
    for (int32_t k = 0; k < 4; ++k) SlotInsert<StringRecord*>(a.get(), k, s[k]);
    const int32_t stepBefore = a->growthStep;
    RaiseCapture raises;
    SlotRedim1(a.get(), r.bound);
    EXPECT_EQ(raises.lastClassName(), r.raised);
    ASSERT_EQ(ArrayUBound(a.get()), int32_t(r.expected.size()) - 1);
    for (size_t k = 0; k < r.expected.size(); ++k) {
      StringRecord* e = static_cast<StringRecord**>(a->data)[k];
      if (r.expected[k])
        EXPECT_EQ(BytesOf(e), r.expected[k]);
      else
        EXPECT_EQ(e, nullptr);
    }
    // A count of 2 is the test's reference plus the array's. At bound 1, a and b stay at 2 while c
    // and d drop to 1; a refused row lists all four strings, so all must still be at 2.
    for (int32_t k = 0; k < 4; ++k)
      EXPECT_EQ(s[k]->count, size_t(k) < r.expected.size() ? 2 : 1) << k;
    if (r.bound == 3 || *r.raised) {
      EXPECT_EQ(a->growthStep, stepBefore) << "an unchanged array keeps its growth step";
    } else {
      EXPECT_EQ(a->growthStep, 16);
      EXPECT_EQ(a->allocatedBytes, int32_t(r.expected.size() * 4));
      EXPECT_EQ(a->data == nullptr, r.expected.empty());
    }
    for (StringRecord* x : s) StringRelease(x);
  }
}

TEST_F(ArrayResizeTest, RedimMultiKeepsIndexes) {
  // 2 x 3 (ub 1, 2) with e(i, j) = 10 i + j, redimmed to (2, 1).
  ArrayPtr a(ArrayNew(2, kArrayKindInt32, 1, 2));
  // An element's position is i + (first bound + 1) x j, so widening the first dimension moves
  // elements whose indexes stay the same: e(0, 1) goes from position 2 to position 3.
  for (int32_t j = 0; j <= 2; ++j)
    for (int32_t i = 0; i <= 1; ++i) SlotSet2<uint32_t>(a.get(), uint32_t(10 * i + j), i, j);
  ArraySlotAs<void (*)(RuntimeArray*, int32_t, int32_t)>(a->table->redim)(a.get(), 2, 1);
  EXPECT_EQ(UB(a.get(), 1), 2);
  EXPECT_EQ(UB(a.get(), 2), 1);
  EXPECT_EQ(a->allocatedBytes, 24);
  const std::vector<int32_t> expected = {0, 10, 0, 1, 11, 0};  // e(2,0), e(2,1) are new
  EXPECT_EQ(std::vector<int32_t>(static_cast<int32_t*>(a->data), static_cast<int32_t*>(a->data) + 6),
            expected);

  // The same with strings: e(0,2) and e(1,2) are released, the rest kept.
  ArrayPtr s(ArrayNew(2, kArrayKindString, 1, 2));
  std::vector<StringRecord*> made;
  for (int32_t j = 0; j <= 2; ++j)
    for (int32_t i = 0; i <= 1; ++i) {
      made.push_back(NewAscii(std::to_string(10 * i + j).c_str()));
      SlotSet2<StringRecord*>(s.get(), made.back(), i, j);
    }
  ArrayRedimMulti(s.get(), 2, 1);
  const int32_t counts[] = {2, 2, 2, 2, 1, 1};  // made in order (0,0) (1,0) (0,1) (1,1) (0,2) (1,2)
  for (size_t k = 0; k < made.size(); ++k) EXPECT_EQ(made[k]->count, counts[k]) << k;
  // The get slot hands out a reference of its own, so this release comes on top of the one for
  // made[3].
  StringRecord* moved = SlotGet2<StringRecord*>(s.get(), 1, 1);
  EXPECT_EQ(BytesOf(moved), "11");
  StringRelease(moved);
  for (StringRecord* x : made) StringRelease(x);

  // Refusals leave the array as it was.
  RaiseCapture raises;
  ArrayRedimMulti(a.get(), -2, 1);
  EXPECT_EQ(raises.lastClassName(), "OutOfBoundsException");
  ArrayRedimMulti(a.get(), 0xFFFF, 0xFFFF);
  EXPECT_EQ(raises.lastClassName(), "OutOfMemoryException");
  EXPECT_EQ(UB(a.get(), 1), 2);
  EXPECT_EQ(a->allocatedBytes, 24);
  // To an empty shape and back.
  ArrayRedimMulti(a.get(), -1, 3);
  EXPECT_EQ(a->data, nullptr);
  // With null data there is nothing to carry over, so the one new element must be zero.
  ArrayRedimMulti(a.get(), 0, 0);
  EXPECT_EQ(SlotGet2<uint32_t>(a.get(), 0, 0), 0u);
}

TEST_F(ArrayResizeTest, EraseReleasesEveryReferenceKind) {
  RuntimeClass cls = MakeTestClass("Thing", nullptr);
  StringRecord* s = NewAscii("s");
  TextRecord* t = NewText("t");
  RuntimeObject* o = NewObject(&cls);
  const uint32_t v = VariantFromString(s);  // holds one more reference on s
  struct Row {
    int32_t kind;
    uint32_t value;
  } rows[] = {{kArrayKindString, uint32_t(uintptr_t(s))},
              {kArrayKindText, uint32_t(uintptr_t(t))},
              {kArrayKindObject, uint32_t(uintptr_t(o))},
              {kArrayKindVariant, v}};
  for (const Row& r : rows) {
    ArrayPtr a(ArrayNew(2, r.kind, 1, 2));
    // All four kinds fit in a 4-byte word, so one setter type serves the table. Three places
    // receive the value and the three with first index 0 stay null, so erase meets both.
    for (int32_t j = 0; j <= 2; ++j) SlotSet2<uint32_t>(a.get(), r.value, 1, j);
    ArrayErase(a.get());
    EXPECT_EQ(a->data, nullptr);
    EXPECT_EQ(a->allocatedBytes, 0);
    EXPECT_EQ(UB(a.get(), 1), -1);
    EXPECT_EQ(UB(a.get(), 2), -1);
    ArrayErase(a.get());  // null data: nothing
  }
  // s keeps two references, the test's and the one inside v; the others keep only the test's. A
  // release missed by erase would leave a higher count.
  EXPECT_EQ(s->count, 2);
  EXPECT_EQ(t->count, 1);
  EXPECT_EQ(o->count, 1);
  VariantRelease(v);
  StringRelease(s);
  TextRelease(t);
  ObjectRelease(o);

  // Erase, then insert works; a record array keeps its name.
  ArrayPtr ints(IntArray({1, 2}));
  ArrayErase(ints.get());
  SlotInsert<uint32_t>(ints.get(), 0, 42);
  EXPECT_EQ(Ints(ints.get()), std::vector<int32_t>{42});
  // Name and record size belong to the array and not to its buffer, so an insert after the erase
  // still knows to copy 8 bytes from the pointer it is given.
  ArrayPtr records(StructArrayNew("Point", 1, 8, 2));
  ArrayErase(records.get());
  EXPECT_STREQ(static_cast<const char*>(records->table->elementType(records.get())), "Point");
  const uint8_t point[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  SlotInsert<const void*>(records.get(), 0, point);
  EXPECT_EQ(std::memcmp(records->data, point, 8), 0);
}

// A finaliser that reads the array while remove or redim drops its element.
struct Probe {
  RuntimeArray* array = nullptr;
  // No bound can be -9, so a finaliser that did not run cannot be mistaken for one that saw an
  // empty array.
  int32_t ubSeen = -9;
  int destroyed = 0;
};
Probe g_probe;
// Runs when an element's last reference goes. The get slot retains what it returns and the loop
// gives that back, so survivors end with their counts unchanged. If the dying object were still in
// the array, it would be retained and released again in the middle of its own destruction.
void ProbeDestruct(void*, RuntimeObject*) {
  ++g_probe.destroyed;
  g_probe.ubSeen = ArrayUBound(g_probe.array);
  // Reading every element must be safe: none of them is the dying one.
  for (int32_t k = 0; k <= g_probe.ubSeen; ++k)
    ObjectRelease(SlotGet<RuntimeObject*>(g_probe.array, k));
}
const ClassDescriptorOperations kProbeOps = {nullptr, &ProbeDestruct};
RuntimeClass g_probed = MakeTestClass("Probed", nullptr);
// Class and descriptor refer to each other, so one link is closed at run time:
// ReleasesComeAfterTheRestructure sets g_probed.descriptor before it creates objects.
ClassDescriptor g_probedDescriptor = {&kProbeOps, nullptr, 0, 4, "Probed", nullptr, 0,
                                      &g_probed, nullptr};

// Bound lists longer than the ones kept on the stack (16 at creation, 8 in
// redim) take the heap path; positions must come out as with short lists.
TEST_F(ArrayResizeTest, LongBoundListsKeepIndexes) {
  // Sixteen dimensions of one element and a last one of four: the count is 4 only if the 17th
  // bound was read.
  ArrayPtr deep(ArrayNew(17, kArrayKindUInt8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3));
  ASSERT_NE(deep, nullptr);
  EXPECT_EQ(ArrayElementCount(deep.get()), 4);
  EXPECT_EQ(UB(deep.get(), 17), 3);
  ArrayPtr records(StructArrayNew("Deep", 17, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2));
  ASSERT_NE(records, nullptr);
  EXPECT_EQ(UB(records.get(), 17), 2);
  // The cast is needed because a record array keeps allocatedBytes at another offset than a plain
  // one. Three records of 3 bytes make 9.
  EXPECT_EQ(reinterpret_cast<StructArray*>(records.get())->allocatedBytes, 9);

  // Ten dimensions of two: element p holds p; each row drops one dimension's
  // upper half, which keeps the positions whose bit for it is clear.
  struct Row {
    int32_t lastBound, firstBound;
    int32_t count, at1, value1;
    const char* why;
  } rows[] = {
      {1, 1, 1024, 1023, 1023, "same bounds: every element in place"},
      {0, 1, 512, 511, 511, "last dimension halved: the first 512 stay"},
      {0, 0, 256, 1, 2, "first dimension halved too: position 1 is old position 2"},
  };
  for (const Row& r : rows) {
    ArrayPtr a(ArrayNew(10, kArrayKindInt32, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1));
    // With every bound at 1, each bit of a position is the index in one dimension, the first
    // dimension being the lowest bit. Storing p at p shows where an element came from.
    for (int32_t p = 0; p < 1024; ++p) static_cast<int32_t*>(a->data)[p] = p;
    ArrayRedimMulti(a.get(), r.firstBound, 1, 1, 1, 1, 1, 1, 1, 1, r.lastBound);
    EXPECT_EQ(ArrayElementCount(a.get()), r.count) << r.why;
    EXPECT_EQ(static_cast<int32_t*>(a->data)[r.at1], r.value1) << r.why;
    EXPECT_EQ(UB(a.get(), 10), r.lastBound) << r.why;
  }
}

// Record arrays of three dimensions: set places records first index fastest
// and the general redim moves them to the same indexes.
TEST_F(ArrayResizeTest, RecordGridRedimKeepsRecords) {
  using Set3 = void (*)(RuntimeArray*, const void*, int32_t, int32_t, int32_t);
  using Redim3 = void (*)(RuntimeArray*, int32_t, int32_t, int32_t);
  ArrayPtr r(StructArrayNew("Cell", 3, 4, 1, 2, 1));
  for (int32_t k = 0; k <= 1; ++k)
    for (int32_t j = 0; j <= 2; ++j)
      for (int32_t i = 0; i <= 1; ++i) {
        const int32_t v = 100 * i + 10 * j + k;
        // v is gone after each round, so the slot has to copy the record from the pointer.
        ArraySlotAs<Set3>(r->table->set)(r.get(), &v, i, j, k);
      }
  const auto* before = static_cast<const int32_t*>(r->data);
  // Here the position is i + 2j + 6k, so (1, 2, 1) is 11. After the redim to 3 x 2 x 2 it is i +
  // 3j + 6k, which takes (1, 1, 1) from 9 to 10.
  EXPECT_EQ(before[1 + 2 * 2 + 6 * 1], 121);
  ArraySlotAs<Redim3>(r->table->redim)(r.get(), 2, 1, 1);
  // data is fetched again because the redim may have replaced the buffer that before points into.
  const auto* after = static_cast<const int32_t*>(r->data);
  EXPECT_EQ(after[1 + 3 * 1 + 6 * 1], 111) << "(1, 1, 1) keeps its record";
  EXPECT_EQ(after[2 + 3 * 1 + 6 * 0], 0) << "(2, 1, 0) is new and zero";
  EXPECT_EQ(reinterpret_cast<StructArray*>(r.get())->allocatedBytes, 3 * 2 * 2 * 4);
}

TEST_F(ArrayResizeTest, ReleasesComeAfterTheRestructure) {
  g_probed.descriptor = &g_probedDescriptor;
  for (int variant = 0; variant < 3; ++variant) {
    ArrayPtr a(ArrayNew(1, kArrayKindObject, 2));
    for (int32_t k = 0; k <= 2; ++k) {
      RuntimeObject* o = NewObject(&g_probed);
      SlotSet<RuntimeObject*>(a.get(), o, k);
      // Leaves the array as sole owner, so dropping an element destroys its object at once.
      ObjectRelease(o);
    }
    // Starts the count afresh, since the survivors of the round before were destroyed with their
    // array and counted too.
    g_probe = Probe{a.get()};
    if (variant == 0) a->table->remove(a.get(), 1);
    if (variant == 1) SlotRedim1(a.get(), 1);
    if (variant == 2) ArrayRedimMulti(a.get(), 0);  // the 1-D array through the general form
    // The general redim to bound 0 drops two of the three objects; the other ways drop one and
    // leave bound 1. ubSeen keeps what the last finaliser saw, and the old bound of 2 there would
    // mean that the release came before the restructure.
    EXPECT_EQ(g_probe.destroyed, variant == 2 ? 2 : 1) << variant;
    EXPECT_EQ(g_probe.ubSeen, variant == 2 ? 0 : 1) << variant;
    g_probe.array = a.get();
  }
}

}  // namespace
