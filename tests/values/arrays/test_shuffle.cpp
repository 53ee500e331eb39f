// Shuffling: repeatable from a seed, exactly n - 1 draws, every element of
// every dimension, references and records moved whole.
#include <algorithm>
#include <cstring>
#include <vector>

#include "values/arrays/array.h"
#include "tests/support/harness.h"
#include "tests/values/arrays/array_support.h"
#include "tests/values/numeric/seeded_test.h"
#include "values/numeric/seeded_random.h"

namespace {

// Fills arrays with known values, shuffles them through their method table and checks the order,
// the draw count and the contents. The tests share one random generator, so they call
// SeededRandomSeedSet right before a shuffle whose outcome or draw count they compare. Counting
// builds an array whose values equal their storage positions, and Contents copies it out, so a
// sorted copy of a shuffled array must read 0, 1, 2 and so on. Upper bounds are inclusive: a bound
// of 99 means 100 elements and -1 means none.
class ArrayShuffleTest : public SeededTest {};

RuntimeArray* Counting(int32_t dims, int32_t ub1, int32_t ub2 = 0) {
  RuntimeArray* a = dims == 1 ? ArrayNew(1, kArrayKindInt32, ub1)
                              : ArrayNew(2, kArrayKindInt32, ub1, ub2);
  // The count covers both dimensions, so a grid is filled in storage order: bounds 2 and 3 give 3
  // * 4 = 12 values, 0 to 11.
  const int64_t n = ArrayElementCount(a);
  for (int64_t k = 0; k < n; ++k) static_cast<int32_t*>(a->data)[k] = int32_t(k);
  return a;
}

std::vector<int32_t> Contents(RuntimeArray* a) {
  const auto* e = static_cast<const int32_t*>(a->data);
  return std::vector<int32_t>(e, e + ArrayElementCount(a));
}

TEST_F(ArrayShuffleTest, SameSeedSameOrder) {
  ArrayPtr a(Counting(1, 99)), b(Counting(1, 99));
  SeededRandomSeedSet(42);
  a->table->shuffle(a.get());
  SeededRandomSeedSet(42);
  b->table->shuffle(b.get());
  EXPECT_EQ(Contents(a.get()), Contents(b.get()));
  std::vector<int32_t> sorted = Contents(a.get());
  // With a fixed seed this is a repeatable fact, not a matter of luck.
  EXPECT_NE(sorted, Contents(ArrayPtr(Counting(1, 99)).get())) << "the order changed";
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, Contents(ArrayPtr(Counting(1, 99)).get())) << "the same elements";
  // Without re-seeding the next shuffle continues the sequence.
  b->table->shuffle(b.get());
  EXPECT_NE(Contents(a.get()), Contents(b.get()));
}

TEST_F(ArrayShuffleTest, DrawsExactlyNMinusOne) {
  struct Row {
    int32_t dims, ub1, ub2, draws;
    const char* why;
  } rows[] = {
      {1, 9, 0, 9, "ten elements"},
      {1, 1, 0, 1, "two elements"},
      {1, 0, 0, 0, "one element draws nothing"},
      {1, -1, 0, 0, "empty draws nothing"},
      {2, 2, 3, 11, "3 x 4: all twelve elements"},
      {2, 0, 3, 0, "1 x 4: one row leaves the array alone"},
      {2, 3, 0, 3, "4 x 1: four rows of one, all four shuffled"},
  };
  for (const Row& r : rows) {
    ArrayPtr a(Counting(r.dims, r.ub1, r.ub2));
    // The shuffle's draws can't be counted directly, so the generator's position is compared.
    // After the same seed, r.draws values are thrown away and the next one must equal the one that
    // followed the shuffle. For ten elements nine are discarded and the tenth is compared.
    SeededRandomSeedSet(777);
    a->table->shuffle(a.get());
    const double next = SeededRandomNext();
    SeededRandomSeedSet(777);
    for (int32_t k = 0; k < r.draws; ++k) SeededRandomNext();
    EXPECT_EQ(next, SeededRandomNext()) << r.why;
  }
  const int32_t before = SeededRandomState();
  // There is no array to take the table from, so it is looked up by dimension and kind.
  ArrayMethodTableFor(1, kArrayKindInt32)->shuffle(nullptr);
  EXPECT_EQ(SeededRandomState(), before) << "nil draws nothing";
}

TEST_F(ArrayShuffleTest, TwoElementRule) {
  // Seeds whose first draw is below and at or above one half, found with
  // the generator itself.
  double seeds[2] = {0, 0};
  // Zero marks a side not yet found, which is why seeds start at 1. A later seed may replace an
  // earlier one on the same side until both are filled.
  for (int32_t s = 1; s < 1000 && (!seeds[0] || !seeds[1]); ++s) {
    SeededRandomSeedSet(s);
    const double r = SeededRandomNext();
    seeds[r < 0.5 ? 0 : 1] = s;
  }
  ASSERT_TRUE(seeds[0] && seeds[1]);
  for (int which = 0; which < 2; ++which) {
    ArrayPtr a(Counting(1, 1));
    SeededRandomSeedSet(seeds[which]);
    a->table->shuffle(a.get());
    EXPECT_EQ(Contents(a.get()), which == 0 ? (std::vector<int32_t>{1, 0}) : (std::vector<int32_t>{0, 1}))
        << (which == 0 ? "r < 0.5: j = 0, exchanged" : "r >= 0.5: j = 1, kept");
  }
}

TEST_F(ArrayShuffleTest, GridShufflesAcrossRowsAndColumns) {
  ArrayPtr a(Counting(2, 2, 3));
  SeededRandomSeedSet(5);
  a->table->shuffle(a.get());
  const std::vector<int32_t> after = Contents(a.get());
  int moved = 0;
  // The first dimension runs fastest in storage and has three elements, so k / 3 is the column.
  // Value 7 started in column 2; finding it at position 1, column 0, counts as moved.
  for (int32_t k = 0; k < 12; ++k) moved += after[size_t(k)] / 3 != k / 3;  // column changed
  EXPECT_GT(moved, 0);
  std::vector<int32_t> sorted = after;
  std::sort(sorted.begin(), sorted.end());
  for (int32_t k = 0; k < 12; ++k) EXPECT_EQ(sorted[size_t(k)], k);
}

TEST_F(ArrayShuffleTest, RecordsAndReferencesStayWhole) {
  ArrayPtr r(StructArrayNew("Triple", 1, 12, 19));
  auto* bytes = static_cast<uint8_t*>(r->data);
  // All 12 bytes of a record carry its index, so a record split by the shuffle would show two
  // different values.
  for (int i = 0; i < 240; ++i) bytes[i] = uint8_t(i / 12);
  SeededRandomSeedSet(3);
  r->table->shuffle(r.get());
  std::vector<int> seen(20, 0);
  for (int k = 0; k < 20; ++k) {
    for (int b = 1; b < 12; ++b) ASSERT_EQ(bytes[k * 12 + b], bytes[k * 12]) << "record " << k;
    ++seen[bytes[k * 12]];
  }
  // Each of the 20 indexes must turn up exactly once, which rules out a record copied over
  // another.
  EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), 20);

  std::vector<StringRecord*> made;
  ArrayPtr s(ArrayNew(1, kArrayKindString, 9));
  for (int32_t k = 0; k < 10; ++k) {
    made.push_back(NewAscii(std::string(1, char('a' + k)).c_str()));
    SlotSet<StringRecord*>(s.get(), made.back(), k);
  }
  s->table->shuffle(s.get());
  for (StringRecord* x : made) {
    // One reference belongs to the test and one to the array; a shuffle that retained or released
    // while moving would change the count.
    EXPECT_EQ(x->count, 2);
    StringRelease(x);
  }
  // Through a view, the source is shuffled.
  RuntimeClass cls = MakeTestClass("Item", nullptr);
  ArrayPtr objects(ArrayNew(1, kArrayKindObject, 1));
  RuntimeObject* o = NewObject(&cls);
  // Slot 0 stays null, so one exchange is visible as the object arriving there.
  SlotSet<RuntimeObject*>(objects.get(), o, 1);
  ArrayPtr view(ArrayAliasNew(objects.get(), &cls));
  SeededRandomSeedSet(1);  // first draw 16807 / 2^20 < 0.5: exchanged
  view->table->shuffle(view.get());
  EXPECT_EQ(static_cast<RuntimeObject**>(objects->data)[0], o);
  ObjectRelease(o);
}

}  // namespace
