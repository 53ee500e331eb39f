// Element access: positions, bounds checks, reference counting, search,
// record arrays and typed views.
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "values/arrays/array.h"
#include "values/variants/variant.h"
#include "tests/support/harness.h"
#include "tests/values/arrays/array_support.h"

namespace {

// Exercises array elements through the slots of each array's method table and compares the results
// with hand-computed buffer positions, reference counts and raised exceptions. GetAt, SetAt and
// NewShape let one check run over one, two or three dimensions. For reference kinds, a get hands
// the caller a reference to release and a set makes the array take its own, so the tests still
// drop every reference they create or receive. A RaiseCapture counts raises from where it is
// declared, so its scope decides which calls a count covers. g_watch carries results from a
// finaliser back to its test.
class ArrayAccessTest : public LeakCheckedTest {};

// get and set with 1, 2 or 3 indexes through the table, as compiled code
// calls them.
template <typename T>
T GetAt(RuntimeArray* a, const std::vector<int32_t>& ix) {
  // ix needs one to three entries: the default branch reads ix[0] to ix[2] without looking at the
  // size.
  switch (ix.size()) {
    case 1:
      return SlotGet<T>(a, ix[0]);
    case 2:
      return SlotGet2<T>(a, ix[0], ix[1]);
    default:
      return ArraySlotAs<T (*)(RuntimeArray*, int32_t, int32_t, int32_t)>(a->table->get)(
          a, ix[0], ix[1], ix[2]);
  }
}

template <typename T>
void SetAt(RuntimeArray* a, T v, const std::vector<int32_t>& ix) {
  // The value goes before the indexes in the set slot, whatever the number of dimensions.
  switch (ix.size()) {
    case 1:
      return SlotSet<T>(a, v, ix[0]);
    case 2:
      return SlotSet2<T>(a, v, ix[0], ix[1]);
    default:
      return ArraySlotAs<void (*)(RuntimeArray*, T, int32_t, int32_t, int32_t)>(a->table->set)(
          a, v, ix[0], ix[1], ix[2]);
  }
}

RuntimeArray* NewShape(int32_t kind, const std::vector<int32_t>& ub) {
  // ub holds upper bounds, not sizes, and its length is the number of dimensions: {1, 2} makes 2 x
  // 3 elements.
  return ArrayNewWithBounds(int32_t(ub.size()), kind, ub.data());
}

TEST_F(ArrayAccessTest, FirstIndexVariesFastest) {
  // 2 x 3: (0,0) (1,0) (0,1) (1,1) (0,2) (1,2) at positions 0..5.
  ArrayPtr a(ArrayNew(2, kArrayKindInt32, 1, 2));
  // Each value encodes its own indexes as 10 * i + j, so swapped indexes or a wrong stride show up
  // as a wrong number. Element (1, 2) holds 12 and belongs at position 1 + 2 * 2 = 5.
  for (int32_t j = 0; j <= 2; ++j)
    for (int32_t i = 0; i <= 1; ++i) SlotSet2<uint32_t>(a.get(), uint32_t(10 * i + j), i, j);
  const int32_t expected[] = {0, 10, 1, 11, 2, 12};
  EXPECT_EQ(std::memcmp(a->data, expected, sizeof expected), 0);
  EXPECT_EQ(SlotGet2<uint32_t>(a.get(), 1, 2), 12u);

  // 2 x 3 x 4 doubles: position i + 2 j + 6 k.
  ArrayPtr c(ArrayNew(3, kArrayKindDouble, 1, 2, 3));
  for (int32_t k = 0; k <= 3; ++k)
    for (int32_t j = 0; j <= 2; ++j)
      for (int32_t i = 0; i <= 1; ++i) SetAt<double>(c.get(), 100.0 * i + 10 * j + k, {i, j, k});
  // Reading the raw buffer as well as the get slot matters: a get and a set that shared the same
  // wrong layout would still agree with each other. Element (1, 2, 3) holds 123 at position 1 + 4
  // + 18 = 23, the last of 24.
  const auto* d = static_cast<const double*>(c->data);
  for (int32_t k = 0; k <= 3; ++k)
    for (int32_t j = 0; j <= 2; ++j)
      for (int32_t i = 0; i <= 1; ++i) {
        EXPECT_EQ(d[i + 2 * j + 6 * k], 100.0 * i + 10 * j + k);
        EXPECT_EQ(GetAt<double>(c.get(), {i, j, k}), 100.0 * i + 10 * j + k);
      }
}

// Bounds checks for every non-reference kind and dimension class: each index
// below 0 and above its bound raises, get gives 0 and set writes nothing.
template <typename T>
void CheckBounds(int32_t kind, const std::vector<int32_t>& ub) {
  ArrayPtr a(NewShape(kind, ub));
  ASSERT_NE(a, nullptr);
  auto* bytes = static_cast<uint8_t*>(a->data);
  // Fills the buffer with a pattern that repeats only after 256 bytes, so a stray write or a
  // shifted element is visible. The snapshot below is what the buffer must still equal after all
  // refused calls.
  for (int32_t i = 0; i < a->allocatedBytes; ++i) bytes[i] = uint8_t(i * 7 + 3);
  const std::vector<uint8_t> before(bytes, bytes + a->allocatedBytes);
  for (size_t k = 0; k < ub.size(); ++k) {
    // The other indexes stay 0, so just dimension k is wrong. Each index needs its own check: with
    // bounds {1, 2, 1}, index (0, 3, 0) works out to position 6, which lies inside the 12-element
    // buffer, and a test of the final position alone would accept it.
    for (int32_t bad : {-1, ub[k] + 1}) {
      std::vector<int32_t> ix(ub.size(), 0);
      ix[k] = bad;
      RaiseCapture raises;
      EXPECT_EQ(GetAt<T>(a.get(), ix), T(0)) << "dimension " << k << " index " << bad;
      SetAt<T>(a.get(), T(1), ix);
      // One raise comes from the get and one from the set; the capture is new for each bad index,
      // so counts do not add up across passes.
      EXPECT_EQ(raises.count(), 2u) << "dimension " << k << " index " << bad;
      EXPECT_EQ(raises.lastClassName(), "OutOfBoundsException");
    }
  }
  EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + a->allocatedBytes), before);
  // The last element is reachable and written with exactly its width.
  const size_t width = size_t(a->table->elementSize(a.get()));
  // The bounds themselves are the indexes of the last element: with {2, 1} that is (2, 1),
  // position 2 + 3 * 1 = 5 of 6. Everything before its final width bytes must therefore still
  // match the snapshot.
  SetAt<T>(a.get(), T(1), ub);
  EXPECT_EQ(GetAt<T>(a.get(), ub), T(1));
  EXPECT_EQ(std::memcmp(bytes, before.data(), before.size() - width), 0);
}

TEST_F(ArrayAccessTest, BoundsOfEveryKindAndDimensionClass) {
  // Bounds, not sizes: 4 elements, 3 x 2 and 2 x 3 x 2.
  const std::vector<std::vector<int32_t>> shapes = {{3}, {2, 1}, {1, 2, 1}};
  for (const auto& ub : shapes) {
    SCOPED_TRACE(ub.size());
    // The template argument is the type passed through the slot, not the stored element: 8-bit and
    // 16-bit kinds travel as uint32_t, and so do pointers. A new kind must be listed with its slot
    // type, or the call would use the wrong signature.
    for (int32_t kind : {kArrayKindUInt8, kArrayKindInt8, kArrayKindBoolean})
      CheckBounds<uint32_t>(kind, ub);
    for (int32_t kind : {kArrayKindUInt16, kArrayKindInt16}) CheckBounds<uint32_t>(kind, ub);
    for (int32_t kind : {kArrayKindInt32, kArrayKindUInt32, kArrayKindPointer, kArrayKindColour})
      CheckBounds<uint32_t>(kind, ub);
    for (int32_t kind : {kArrayKindUInt64, kArrayKindInt64, kArrayKindCurrency})
      CheckBounds<uint64_t>(kind, ub);
    CheckBounds<float>(kArrayKindSingle, ub);
    CheckBounds<double>(kArrayKindDouble, ub);
  }
}

TEST_F(ArrayAccessTest, NarrowElementsKeepTheirWidth) {
  for (int32_t kind : {kArrayKindUInt8, kArrayKindInt8, kArrayKindBoolean}) {
    // Three elements give index 1 a neighbour on each side, so a store wider than one byte
    // disturbs an element that must stay 0.
    ArrayPtr a(ArrayNew(1, kind, 2));
    SlotSet<uint32_t>(a.get(), 0xFFFFFFC8u, 1);  // only the low byte is stored
    EXPECT_EQ(SlotGet<uint32_t>(a.get(), 1), 0xC8u) << kind << ": zero-extended, not sign-extended";
    EXPECT_EQ(static_cast<uint8_t*>(a->data)[0], 0);
    EXPECT_EQ(static_cast<uint8_t*>(a->data)[2], 0);
  }
  for (int32_t kind : {kArrayKindUInt16, kArrayKindInt16}) {
    ArrayPtr a(ArrayNew(1, kind, 1));
    // The low half, 0xFFFE, is kept and 0x1234 is dropped. A 32-bit store would leave 0x1234 in
    // element 1, which is checked to be 0.
    SlotSet<uint32_t>(a.get(), 0x1234FFFEu, 0);
    EXPECT_EQ(SlotGet<uint32_t>(a.get(), 0), 0xFFFEu) << kind;
    EXPECT_EQ(static_cast<uint16_t*>(a->data)[1], 0);
  }
}

// One row per reference kind: how to make a value, read its count, and drop
// the test's own reference.
struct RefKind {
  int32_t kind;
  const char* name;
  // Returns a value whose one reference belongs to the caller, who gives it back through drop.
  uint32_t (*make)();
  // Reads the count out of the record itself, so the value must still hold at least one reference
  // when this is called.
  int32_t (*count)(uint32_t);
  void (*drop)(uint32_t);
};

// Has no descriptor, so its objects run no finaliser. It is global because the table below and
// several tests make objects of it.
RuntimeClass g_thing = MakeTestClass("Thing", nullptr);

// All reference kinds are passed as uint32_t so that one test body can drive them; the pointer
// casts rely on pointers fitting in 32 bits.
const RefKind kRefKinds[] = {
    {kArrayKindString, "string", [] { return uint32_t(uintptr_t(NewAscii("abc"))); },
     [](uint32_t v) { return reinterpret_cast<StringRecord*>(uintptr_t(v))->count; },
     [](uint32_t v) { StringRelease(reinterpret_cast<StringRecord*>(uintptr_t(v))); }},
    {kArrayKindText, "text", [] { return uint32_t(uintptr_t(NewText("abc"))); },
     [](uint32_t v) { return reinterpret_cast<TextRecord*>(uintptr_t(v))->count; },
     [](uint32_t v) { TextRelease(reinterpret_cast<TextRecord*>(uintptr_t(v))); }},
    {kArrayKindObject, "object", [] { return uint32_t(uintptr_t(NewObject(&g_thing))); },
     [](uint32_t v) { return reinterpret_cast<RuntimeObject*>(uintptr_t(v))->count; },
     [](uint32_t v) { ObjectRelease(reinterpret_cast<RuntimeObject*>(uintptr_t(v))); }},
    // A dynamic value holding an object: its count is the object's.
    {kArrayKindVariant, "value",
     [] {
       RuntimeObject* o = NewObject(&g_thing);
       const uint32_t v = VariantFromObject(o);
       // The dynamic value holds its own reference, so dropping the creator's leaves a count of 1,
       // the same starting point as the other rows.
       ObjectRelease(o);
       return v;
     },
     [](uint32_t v) { return reinterpret_cast<RuntimeObject*>(uintptr_t(v))->count; },
     [](uint32_t v) { VariantRelease(v); }},
};

TEST_F(ArrayAccessTest, ReferenceCountsOfEveryReferenceKind) {
  for (const RefKind& k : kRefKinds) {
    SCOPED_TRACE(k.name);
    for (const std::vector<int32_t>& ub :
         std::vector<std::vector<int32_t>>{{2}, {1, 1}, {1, 1, 0}}) {
      ArrayPtr a(NewShape(k.kind, ub));
      const uint32_t x = k.make(), y = k.make();
      // Index 1 everywhere except the last dimension, where it is 0. For bounds {2}, {1, 1} and
      // {1, 1, 0} this gives (0), (1, 0) and (1, 1, 0), all in range even where the last bound is
      // 0.
      std::vector<int32_t> at(ub.size(), 1);
      at.back() = 0;
      SetAt<uint32_t>(a.get(), x, at);
      EXPECT_EQ(k.count(x), 2) << "set takes the array's own reference";
      // Storing the held value again must not release it before keeping it, and must not count it
      // twice.
      SetAt<uint32_t>(a.get(), x, at);
      EXPECT_EQ(k.count(x), 2) << "setting the value already held changes nothing";
      const uint32_t got = GetAt<uint32_t>(a.get(), at);
      EXPECT_EQ(got, x);
      EXPECT_EQ(k.count(x), 3) << "get adds the caller's reference";
      // Gives back the reference from the get, so x is at 2 again: the test's and the array's. The
      // next set then takes it to 1.
      k.drop(got);
      SetAt<uint32_t>(a.get(), y, at);
      EXPECT_EQ(k.count(x), 1) << "the old element is released";
      EXPECT_EQ(k.count(y), 2);
      SetAt<uint32_t>(a.get(), 0, at);
      EXPECT_EQ(k.count(y), 1) << "null releases and stores null";
      EXPECT_EQ(GetAt<uint32_t>(a.get(), at), 0u);
      // Puts y back so that the array dies holding a live element, which covers the release done
      // by the array itself.
      SetAt<uint32_t>(a.get(), y, at);
      RaiseCapture raises;
      std::vector<int32_t> bad(ub.size(), 0);
      // Just the first index is out of range. x is no longer in the array here, so its count of 1
      // is the test's own reference.
      bad[0] = -1;
      SetAt<uint32_t>(a.get(), x, bad);
      EXPECT_EQ(k.count(x), 1) << "a refused set takes no reference";
      k.drop(x);
      k.drop(y);
      // The array's reference to y goes when the array does.
    }
  }
}

// A finaliser that reads the array holding its object while the object's
// last reference is being dropped by a set.
struct Watch {
  RuntimeArray* array = nullptr;
  // Starts as an address that is neither null nor a real object, so a finaliser that did not run
  // can be told from one that read null.
  RuntimeObject* seen = reinterpret_cast<RuntimeObject*>(1);
  int destroyed = 0;
};
Watch g_watch;

void WatchDestruct(void*, RuntimeObject*) {
  ++g_watch.destroyed;
  // The get adds a reference, which is released below. seen keeps the bare address for comparison
  // and owns nothing.
  RuntimeObject* e = SlotGet<RuntimeObject*>(g_watch.array, 0);
  g_watch.seen = e;
  ObjectRelease(e);
}
const ClassDescriptorOperations kWatchOps = {nullptr, &WatchDestruct};
RuntimeClass g_watched = MakeTestClass("Watched", nullptr);
ClassDescriptor g_watchedDescriptor = {&kWatchOps, nullptr, 0, 4, "Watched", nullptr, 0,
                                       &g_watched, nullptr};

TEST_F(ArrayAccessTest, FinaliserSeesTheArrayAfterTheStore) {
  // The descriptor already points at the class; this closes the link in the other direction. It
  // must be in place before the object dies, or the release would not find WatchDestruct.
  g_watched.descriptor = &g_watchedDescriptor;
  ArrayPtr a(ArrayNew(1, kArrayKindObject, 0));
  RuntimeObject* dying = NewObject(&g_watched);
  RuntimeObject* next = NewObject(&g_thing);
  SlotSet<RuntimeObject*>(a.get(), dying, 0);
  // Leaves the array with the last reference, so the set below is what destroys the object.
  ObjectRelease(dying);
  // Resets all the results and lends the array to the finaliser. The pointer is not owned and
  // outlives the test, so no object of this class may die once the array is gone.
  g_watch = Watch{a.get()};
  SlotSet<RuntimeObject*>(a.get(), next, 0);
  EXPECT_EQ(g_watch.destroyed, 1);
  EXPECT_EQ(g_watch.seen, next) << "the new element is stored before the old one dies";
  // The test and the array hold it; the finaliser has already returned the reference it got.
  EXPECT_EQ(next->count, 2);
  ObjectRelease(next);
}

TEST_F(ArrayAccessTest, IndexOfTable) {
  ArrayPtr ints(ArrayNew(1, kArrayKindInt32, 2));
  const int32_t values[] = {3, 5, 3};
  // Written straight into the buffer, so the search is tested without depending on the set slot.
  std::memcpy(ints->data, values, sizeof values);
  struct Row {
    int32_t value, start, expected;
    bool raises;
    const char* why;
  } rows[] = {
      {3, -1, 0, false, "start -1 searches from 0"},
      {3, 0, 0, false, "start 0"},
      {3, 1, 2, false, "from 1 the next 3 is at 2"},
      {3, 2, 2, false, "start at ub"},
      {3, 3, -1, true, "start ub + 1 is out of bounds"},
      {3, -2, -1, true, "start below -1"},
      {7, -1, -1, false, "absent"},
  };
  for (const Row& r : rows) {
    RaiseCapture raises;
    EXPECT_EQ(SlotIndexOf<uint32_t>(ints.get(), uint32_t(r.value), r.start), r.expected) << r.why;
    EXPECT_EQ(raises.count(), r.raises ? 1u : 0u) << r.why;
  }

  // Other families.
  ArrayPtr d(ArrayNew(1, kArrayKindDouble, 2));
  // A comparison of raw bits would miss -0.0 when looking for +0.0 and could match the NaN, so
  // both values show that elements are compared as numbers.
  const double dv[] = {1.0, -0.0, std::numeric_limits<double>::quiet_NaN()};
  std::memcpy(d->data, dv, sizeof dv);
  EXPECT_EQ(SlotIndexOf<double>(d.get(), 0.0, -1), 1) << "+0 equals -0";
  EXPECT_EQ(SlotIndexOf<double>(d.get(), std::nan(""), -1), -1) << "NaN matches nothing";
  ArrayPtr f(ArrayNew(1, kArrayKindSingle, 1));
  static_cast<float*>(f->data)[1] = -0.0f;
  // Starts at 1 so that the match must be the -0.0 stored there and not the element before it.
  EXPECT_EQ(SlotIndexOf<float>(f.get(), 0.0f, 1), 1);
  ArrayPtr q(ArrayNew(1, kArrayKindInt64, 1));
  // The low 32 bits of this element are 0, so a search for 0 that compared half the value would
  // stop at position 0 instead of 1.
  static_cast<uint64_t*>(q->data)[0] = 0x100000000ull;
  EXPECT_EQ(SlotIndexOf<uint64_t>(q.get(), 0, -1), 1) << "all 64 bits compared";
  ArrayPtr b(ArrayNew(1, kArrayKindInt8, 1));
  // The element must be widened with zeros before it is compared: a sign-extended 0xC8 becomes
  // 0xFFFFFFC8 and would not match.
  static_cast<uint8_t*>(b->data)[1] = 0xC8;
  EXPECT_EQ(SlotIndexOf<uint32_t>(b.get(), 0xC8, -1), 1);

  ArrayPtr s(ArrayNew(1, kArrayKindString, 2));
  StringRecord* upper = NewAscii("ABC");
  // Stored at 1, with null left at 0 and 2, so the search for text has to step over a null element
  // first.
  SlotSet<StringRecord*>(s.get(), upper, 1);
  StringRecord* lower = NewAscii("abc");
  EXPECT_EQ(SlotIndexOf<StringRecord*>(s.get(), lower, -1), 1) << "letter case ignored";
  EXPECT_EQ(lower->count, 1) << "the value searched for is borrowed";
  EXPECT_EQ(SlotIndexOf<StringRecord*>(s.get(), nullptr, -1), 0) << "null finds a null element";
  StringRelease(lower);
  StringRelease(upper);

  ArrayPtr t(ArrayNew(1, kArrayKindText, 1));
  TextRecord* word = NewText("Word");
  SlotSet<TextRecord*>(t.get(), word, 1);
  TextRecord* other = NewText("wORD");
  EXPECT_EQ(SlotIndexOf<TextRecord*>(t.get(), other, 0), 1);
  TextRelease(other);
  TextRelease(word);

  ArrayPtr objects(ArrayNew(1, kArrayKindObject, 1));
  RuntimeObject* o = NewObject(&g_thing);
  SlotSet<RuntimeObject*>(objects.get(), o, 1);
  EXPECT_EQ(SlotIndexOf<RuntimeObject*>(objects.get(), o, -1), 1) << "objects by identity";
  ObjectRelease(o);

  ArrayPtr dyn(ArrayNew(1, kArrayKindVariant, 2));
  StringRecord* upperText = NewAscii("ABC");
  const uint32_t stored = VariantFromString(upperText);
  // The string goes in last place and the number 7 first, with an unset element between them, so
  // each search has one position that can be right.
  SlotSet<uint32_t>(dyn.get(), stored, 2);
  SlotSet<uint32_t>(dyn.get(), VariantFromInt32(7), 0);
  StringRecord* lowerText = NewAscii("abc");
  const uint32_t wanted = VariantFromString(lowerText);
  EXPECT_EQ(SlotIndexOf<uint32_t>(dyn.get(), wanted, -1), 2) << "values as the value map finds keys";
  // Looks for a double 7 where an int32 7 is stored: the match is by numeric value across types.
  const uint32_t seven = VariantFromDouble(7.0);
  EXPECT_EQ(SlotIndexOf<uint32_t>(dyn.get(), seven, -1), 0) << "numbers by value";
  VariantRelease(seven);
  VariantRelease(wanted);
  VariantRelease(stored);
  StringRelease(lowerText);
  StringRelease(upperText);

  // Empty and nil arrays never raise.
  RaiseCapture raises;
  // An upper bound of -1 means no elements. The start of 5 would be out of bounds in a filled
  // array, yet here the answer is -1 without a raise.
  ArrayPtr empty(ArrayNew(1, kArrayKindInt32, -1));
  EXPECT_EQ(SlotIndexOf<uint32_t>(empty.get(), 0, 5), -1);
  // A nil array has no table pointer to follow, so the slot is taken from the table for its
  // dimension count and kind.
  EXPECT_EQ(ArraySlotAs<ArrayIndexOfSlot<uint32_t>>(ArrayMethodTableFor(1, kArrayKindInt32)->indexOf)(
                nullptr, 0, 0),
            -1);
  EXPECT_EQ(raises.count(), 0u);
}

TEST_F(ArrayAccessTest, RecordArrayElements) {
  // One dimension of 12-byte records with upper bound 3. Record 2 starts at byte 2 * 12 = 24, and
  // get returns that address inside the buffer, not a copy.
  ArrayPtr r(StructArrayNew("Triple", 1, 12, 3));
  auto* base = static_cast<uint8_t*>(r->data);
  EXPECT_EQ(SlotGet<uint8_t*>(r.get(), 2), base + 24);
  const uint8_t record[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  ArraySlotAs<void (*)(RuntimeArray*, const void*, int32_t)>(r->table->set)(r.get(), record, 2);
  EXPECT_EQ(std::memcmp(base + 24, record, 12), 0);
  // Bytes 23 and 36 sit just before and just after record 2, so they catch a copy that starts
  // early or runs past 12 bytes.
  EXPECT_EQ(base[23], 0);
  EXPECT_EQ(base[36], 0);
  ArrayPtr grid(StructArrayNew("Pair", 2, 8, 1, 2));
  // Position 1 + 2 * 2 = 5 in a 2 x 3 grid of 8-byte records, which is byte 40.
  EXPECT_EQ(SlotGet2<uint8_t*>(grid.get(), 1, 2), static_cast<uint8_t*>(grid->data) + 8 * 5);
  RaiseCapture raises;
  EXPECT_EQ(SlotGet2<uint8_t*>(grid.get(), 2, 0), nullptr);
  EXPECT_EQ(raises.lastClassName(), "OutOfBoundsException");
  // With no dimensions there is a single record, and get takes no index.
  ArrayPtr none(StructArrayNew("One", 0, 4));
  EXPECT_EQ(ArraySlotAs<void* (*)(RuntimeArray*)>(none->table->get)(none.get()), none->data);
}

TEST_F(ArrayAccessTest, TypedViewChecksClasses) {
  // These local classes are declared before the arrays, so they are still there when the arrays
  // release their last objects at the end of the test.
  RuntimeClass base = MakeTestClass("Base", nullptr);
  RuntimeClass derived = MakeTestClass("Derived", &base);
  RuntimeClass unrelated = MakeTestClass("Unrelated", nullptr);
  RuntimeObject* b = NewObject(&base);
  RuntimeObject* d = NewObject(&derived);
  RuntimeObject* u = NewObject(&unrelated);
  ArrayPtr source(ArrayNew(1, kArrayKindObject, 1));
  ArrayPtr view(ArrayAliasNew(source.get(), &base));
  struct Row {
    RuntimeObject* value;
    bool accepted;
    const char* why;
  } rows[] = {
      {b, true, "the class itself"},
      {d, true, "a subclass"},
      {u, false, "an unrelated class"},
      {nullptr, true, "nil passes"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.why);
    RaiseCapture raises;
    // Each row starts from the same state, with slot 1 null, so a refused store can be told from
    // an accepted one by reading the source.
    SlotSet<RuntimeObject*>(source.get(), b, 0);
    SlotSet<RuntimeObject*>(source.get(), nullptr, 1);
    SlotSet<RuntimeObject*>(view.get(), r.value, 1);
    RuntimeObject* stored = SlotGet<RuntimeObject*>(source.get(), 1);
    EXPECT_EQ(stored, r.accepted ? r.value : nullptr);
    ObjectRelease(stored);
    // The search checks the class of the value too, so the unrelated object raises twice: once for
    // the set and once here. The nil row finds the null just stored in slot 1.
    EXPECT_EQ(SlotIndexOf<RuntimeObject*>(view.get(), r.value, 1), r.accepted ? 1 : -1);
    EXPECT_EQ(raises.count(), r.accepted ? 0u : 2u);
    if (!r.accepted) {
      EXPECT_EQ(raises.lastClassName(), "TypeMismatchException");
    }
  }
  // A 2-D view forwards both indexes and the bounds of its source.
  ArrayPtr grid(ArrayNew(2, kArrayKindObject, 1, 2));
  ArrayPtr gridView(ArrayAliasNew(grid.get(), &base));
  SlotSet2<RuntimeObject*>(gridView.get(), d, 0, 2);
  RuntimeObject* got = SlotGet2<RuntimeObject*>(grid.get(), 0, 2);
  EXPECT_EQ(got, d);
  ObjectRelease(got);
  got = SlotGet2<RuntimeObject*>(gridView.get(), 0, 2);
  EXPECT_EQ(got, d);
  ObjectRelease(got);
  EXPECT_EQ(UB(gridView.get(), 2), 2);
  // Dimension -1 gives the same bound as dimension 2, the last one.
  EXPECT_EQ(UB(gridView.get(), -1), 2);
  {
    RaiseCapture raises;
    SlotSet2<RuntimeObject*>(gridView.get(), u, 0, 0);
    EXPECT_EQ(raises.lastClassName(), "TypeMismatchException");
  }

  // insert through a 1-D view is checked the same way.
  ArrayPtr list(ArrayNew(1, kArrayKindObject, -1));
  ArrayPtr listView(ArrayAliasNew(list.get(), &base));
  RaiseCapture raises;
  SlotInsert<RuntimeObject*>(listView.get(), 0, d);
  SlotInsert<RuntimeObject*>(listView.get(), 0, u);
  EXPECT_EQ(raises.lastClassName(), "TypeMismatchException");
  // An upper bound of 0 means one element: the derived object went in and the unrelated one was
  // refused.
  EXPECT_EQ(ArrayUBound(list.get()), 0);
  EXPECT_EQ(d->count, 3) << "the test, the grid and the list hold it";
  ObjectRelease(b);
  ObjectRelease(d);
  ObjectRelease(u);
}

// Shape changes made through a view reach the source, and later element
// access through the view follows the source's new buffer.
TEST_F(ArrayAccessTest, ViewForwardsShapeChanges) {
  RuntimeObject* o[3] = {NewObject(&g_thing), NewObject(&g_thing), NewObject(&g_thing)};
  ArrayPtr list(ArrayNew(1, kArrayKindObject, 0));
  ArrayPtr view(ArrayAliasNew(list.get(), &g_thing));
  SlotRedim1(view.get(), 1);
  EXPECT_EQ(ArrayUBound(list.get()), 1);
  SlotSet<RuntimeObject*>(view.get(), o[0], 0);
  SlotSet<RuntimeObject*>(view.get(), o[1], 1);
  // Inserting at 1 moves o[1] up, so the order becomes o[0], o[2], o[1]. The reads below depend on
  // that order.
  SlotInsert<RuntimeObject*>(view.get(), 1, o[2]);
  EXPECT_EQ(ArrayUBound(view.get()), 2);
  RuntimeObject* got = SlotGet<RuntimeObject*>(view.get(), 2);
  EXPECT_EQ(got, o[1]) << "read from the source's current buffer";
  ObjectRelease(got);
  EXPECT_EQ(SlotIndexOf<RuntimeObject*>(view.get(), o[2], -1), 1);
  // Leaves o[2], o[1] in the list and just the test's own reference on o[0].
  view->table->remove(view.get(), 0);
  EXPECT_EQ(o[0]->count, 1) << "the removed element is released";
  EXPECT_EQ(ArrayUBound(list.get()), 1);

  ArrayPtr grid(ArrayNew(2, kArrayKindObject, 1, 2));
  ArrayPtr gridView(ArrayAliasNew(grid.get(), &g_thing));
  SlotSet2<RuntimeObject*>(gridView.get(), o[0], 1, 2);
  // In a 2 x 3 grid, (1, 2) is at position 1 + 2 * 2 = 5.
  EXPECT_EQ(static_cast<RuntimeObject**>(grid->data)[5], o[0]);
  using Redim2 = void (*)(RuntimeArray*, int32_t, int32_t);
  // Growing the first dimension to 3 changes the stride, so the same element has to move from
  // position 5 to 1 + 3 * 2 = 7; keeping the old bytes in place would not be enough.
  ArraySlotAs<Redim2>(gridView->table->redim)(gridView.get(), 2, 2);
  EXPECT_EQ(static_cast<RuntimeObject**>(grid->data)[1 + 3 * 2], o[0]) << "(1, 2) kept";
  // Leaves (0, 0) alone, so the element at (1, 2) falls outside and must be released.
  ArraySlotAs<Redim2>(gridView->table->redim)(gridView.get(), 0, 0);
  EXPECT_EQ(o[0]->count, 1) << "dropped by the shrinking redim";
  for (RuntimeObject* x : o) ObjectRelease(x);
}

TEST_F(ArrayAccessTest, ViewAfterEraseActsAsNil) {
  ArrayPtr source(ArrayNew(1, kArrayKindObject, 1));
  // A plain pointer, because the test releases the view itself below and then checks the source's
  // count.
  RuntimeArray* view = ArrayAliasNew(source.get(), &g_thing);
  EXPECT_EQ(source->header.count, 2);
  // The view stays allocated but loses its source, so it can still be called and must behave like
  // a nil array until it is released.
  ArrayErase(view);
  EXPECT_EQ(source->header.count, 1) << "erase drops the source";
  ArrayErase(view);
  EXPECT_EQ(source->header.count, 1) << "and only once";
  RaiseCapture raises;
  EXPECT_EQ(SlotGet<RuntimeObject*>(view, 0), nullptr);
  EXPECT_EQ(raises.lastClassName(), "NilObjectException");
  EXPECT_EQ(SlotIndexOf<RuntimeObject*>(view, nullptr, -1), -1);
  // The source was already given up by the erase, so freeing the view must not drop it a second
  // time.
  ArrayRelease(view);
  EXPECT_EQ(source->header.count, 1);
  // A view over an empty source (null data) still drops it when it dies.
  ArrayPtr empty(ArrayNew(1, kArrayKindObject, -1));
  ArrayRelease(ArrayAliasNew(empty.get(), &g_thing));
  EXPECT_EQ(empty->header.count, 1);
}

}  // namespace
