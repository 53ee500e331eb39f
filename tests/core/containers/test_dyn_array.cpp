// DynArray, its 8-byte variant, StringArray and the word stack.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/base/memory.h"
#include "core/containers/dyn_array.h"
#include "core/strings/string_core.h"
#include "tests/support/harness.h"
#include "tests/support/strings.h"

namespace {

class DynArrayTest : public LeakCheckedTest {
 protected:
  void TearDown() override {
    for (DynArray* a : arrays_) {
      RtFree(a->items);
      *a = {};
    }
    LeakCheckedTest::TearDown();
  }
  DynArray* Make(uint32_t step) {
    auto* a = new DynArray{step, nullptr, 0, 0};
    owned_.emplace_back(a);
    arrays_.push_back(a);
    return a;
  }
  void Append(DynArray* a, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i) {
      const uint32_t v = a->count + 100;
      EXPECT_EQ(DynArrayAppend(a, &v), v);
    }
  }

 private:
  std::vector<DynArray*> arrays_;
  std::vector<std::unique_ptr<DynArray>> owned_;
};

TEST_F(DynArrayTest, GrowthTable) {
  struct Row {
    uint32_t step;
    uint32_t appends;
    uint32_t capacity;
    const char* why;
  } rows[] = {
      {0, 1, 16, "a fresh array grows to at least 16"},
      {0, 16, 16, "16 fit"},
      {0, 17, 32, "step 0 doubles"},
      {0, 33, 64, "and doubles again"},
      {10, 1, 16, "a step below 16 is raised to 16"},
      {10, 17, 32, "the next growth adds 16 again"},
      {20, 1, 20, "a step of 20"},
      {20, 21, 40, "adds 20"},
  };
  for (const Row& row : rows) {
    DynArray* a = Make(row.step);
    Append(a, row.appends);
    EXPECT_EQ(a->capacity, row.capacity) << row.why;
    EXPECT_EQ(a->count, row.appends) << row.why;
    auto* items = static_cast<uint32_t*>(a->items);
    for (uint32_t i = 0; i < row.appends; ++i) ASSERT_EQ(items[i], i + 100) << row.why;
  }
}

TEST_F(DynArrayTest, AppendingAnElementOfTheFullArrayItself) {
  // The growth frees the storage the value is read from.
  DynArray* a = Make(0);
  Append(a, 16);
  DynArrayAppend(a, static_cast<uint32_t*>(a->items) + 3);
  EXPECT_EQ(static_cast<uint32_t*>(a->items)[16], 103u);
  DynArray* wide = Make(0);
  for (uint64_t i = 0; i < 16; ++i) DynArrayAppendCopy(wide, &i);
  DynArrayAppendCopy(wide, static_cast<uint64_t*>(wide->items) + 5);
  EXPECT_EQ(static_cast<uint64_t*>(wide->items)[16], 5u);
}

TEST_F(DynArrayTest, ShrinkAfterRemoveTable) {
  struct Row {
    uint32_t step, capacity, count;
    uint32_t capacityAfter;
    const char* why;
  } rows[] = {
      {0, 64, 1, 16, "step 0: last element out of 64 slots leaves 16"},
      {0, 32, 10, 16, "step 0: free 23 > 2 x 9"},
      {0, 32, 12, 32, "step 0: free 21 <= 2 x 11 keeps the storage"},
      {20, 100, 41, 60, "step 20: free 60 > 40 gives (40 / 20 + 1) x 20"},
      {20, 60, 21, 60, "step 20: free 40 is not more than 40"},
      {16, 64, 17, 32, "step 16: free 48 > 32 gives 32"},
  };
  for (const Row& row : rows) {
    DynArray* a = Make(row.step);
    DynArrayResize(a, row.capacity);
    ASSERT_EQ(a->capacity, row.capacity);
    Append(a, row.count);
    DynArrayRemoveAt(a, 0);
    EXPECT_EQ(a->count, row.count - 1) << row.why;
    EXPECT_EQ(a->capacity, row.capacityAfter) << row.why;
    auto* items = static_cast<uint32_t*>(a->items);
    for (uint32_t i = 0; i < a->count; ++i) ASSERT_EQ(items[i], i + 101) << row.why;
  }
}

TEST_F(DynArrayTest, RemoveAtChecksTheIndex) {
  DynArray* a = Make(0);
  ExpectChecks(3);
  DynArrayRemoveAt(a, 0);  // count 0: would wrap the count
  EXPECT_EQ(a->count, 0u);
  Append(a, 2);
  DynArrayRemoveAt(a, 2);
  DynArrayRemoveAt(a, 0xFFFFFFFFu);
  EXPECT_EQ(a->count, 2u);
  DynArrayRemoveAt(a, 1);
  EXPECT_EQ(a->count, 1u);
  EXPECT_EQ(static_cast<uint32_t*>(a->items)[0], 100u);
}

TEST_F(DynArrayTest, AtRaisesTheCountAndNeverExposesOldValues) {
  DynArray* a = Make(0);
  Append(a, 16);
  for (int i = 0; i < 14; ++i) DynArrayPop(a);  // slots 2..15 held values once
  ASSERT_EQ(a->count, 2u);
  uint32_t* slot = DynArrayAt(a, 5);
  ASSERT_NE(slot, nullptr);
  EXPECT_EQ(a->count, 6u);
  auto* items = static_cast<uint32_t*>(a->items);
  EXPECT_EQ(slot, items + 5);
  for (uint32_t i = 2; i < 6; ++i) EXPECT_EQ(items[i], 0u) << "slot " << i;
  EXPECT_EQ(DynArrayAt(a, 1), items + 1) << "inside the count: no change";
  EXPECT_EQ(a->count, 6u);

  ExpectChecks(2);
  EXPECT_EQ(DynArrayAt(a, a->capacity), nullptr) << "no slot at the capacity";
  EXPECT_EQ(a->count, 6u);
  DynArray* empty = Make(0);
  EXPECT_EQ(DynArrayAt(empty, 0), nullptr);
}

TEST_F(DynArrayTest, ResizeKeepsAndCuts) {
  DynArray* a = Make(0);
  Append(a, 10);
  DynArrayResize(a, 4);
  EXPECT_EQ(a->capacity, 4u);
  EXPECT_EQ(a->count, 4u);
  EXPECT_EQ(static_cast<uint32_t*>(a->items)[3], 103u);
  void* items = a->items;
  DynArrayResize(a, 4);
  EXPECT_EQ(a->items, items) << "the same capacity does nothing";
  DynArrayResize(a, 0);
  EXPECT_EQ(a->items, nullptr);
  EXPECT_EQ(a->count, 0u);
}

TEST_F(DynArrayTest, EightByteElements) {
  DynArray* a = Make(0);
  for (uint64_t i = 0; i < 17; ++i) {
    const uint64_t v = 0x100000000ull * i + i;
    EXPECT_EQ(DynArrayAppendCopy(a, &v), v);
    EXPECT_EQ(static_cast<uint64_t*>(a->items)[i], v);
  }
  EXPECT_EQ(a->capacity, 32u);
  EXPECT_EQ(*DynArrayAtCopy(a, 16), 0x1000000010ull);
  EXPECT_EQ(*DynArrayAtCopy(a, 20), 0u) << "grown storage is cleared";
  EXPECT_EQ(a->count, 21u);
}

TEST_F(DynArrayTest, PopAndWordStack) {
  ExpectChecks(3);
  DynArray* a = Make(0);
  EXPECT_EQ(DynArrayPop(a), 0u);
  Append(a, 2);
  EXPECT_EQ(DynArrayPop(a), 101u);
  EXPECT_EQ(a->count, 1u);

  EXPECT_EQ(WordStackPeek(), 0u);
  EXPECT_EQ(WordStackPop(), 0u);
  const uint32_t values[] = {7, 9};
  for (uint32_t v : values) DynArrayAppend(WordStack(), &v);
  EXPECT_EQ(WordStackPeek(), 9u);
  EXPECT_EQ(WordStackPop(), 9u);
  EXPECT_EQ(WordStackPop(), 7u);
  RtFree(WordStack()->items);
  *WordStack() = {};
}

TEST_F(DynArrayTest, StringArrayReleasesEveryRecordExactlyOnce) {
  StringRecord* records[3];
  for (int i = 0; i < 3; ++i) records[i] = StringMake("abc", 3, Encoding::ASCII);
  DynArray strings = {0, nullptr, 0, 0};
  for (StringRecord*& r : records) StringArrayAppend(&strings, &r);
  StringArrayAppend(&strings, nullptr);  // an empty holder
  EXPECT_EQ(strings.count, 4u);
  EXPECT_EQ(strings.capacity, 16u);
  EXPECT_EQ(reinterpret_cast<uint32_t*>(strings.items)[-1], 16u) << "holders constructed";
  for (StringRecord* r : records) EXPECT_EQ(r->count, 2);
  EXPECT_EQ(StringArrayGet(&strings, 1), records[1]);
  EXPECT_EQ(StringArrayGet(&strings, 3), nullptr);

  StringArrayResize(&strings, 2);
  EXPECT_EQ(strings.count, 2u);
  EXPECT_EQ(records[0]->count, 2);
  EXPECT_EQ(records[1]->count, 2);
  EXPECT_EQ(records[2]->count, 1) << "the dropped element released once";

  for (int i = 0; i < 20; ++i) StringArrayAppend(&strings, &records[2]);
  EXPECT_EQ(records[2]->count, 21);
  EXPECT_EQ(strings.capacity, 36u) << "2, then +16 (raised from 2), then +18";

  StringArrayFree(&strings);
  EXPECT_EQ(strings.items, nullptr);
  EXPECT_EQ(strings.count, 0u);
  EXPECT_EQ(strings.capacity, 0u);
  for (StringRecord* r : records) EXPECT_EQ(r->count, 1);
  for (StringRecord* r : records) StringRelease(r);
  StringArrayFree(&strings);  // freeing twice is harmless
}

}  // namespace

namespace {
class StringArrayInsertTest : public LeakCheckedTest {};

TEST_F(StringArrayInsertTest, InsertsRetainedAndKeepsOrder) {
  DynArray array = {0, nullptr, 0, 0};
  StringRecord* a = NewUtf8("a");
  StringRecord* b = NewUtf8("b");
  StringRecord* c = NewUtf8("c");
  struct { StringRecord** holder; int32_t index; const char* after; } const steps[] = {
      {&a, 0, "a"}, {&b, 0, "ba"}, {&c, 1, "bca"}, {&a, 3, "bcaa"},
  };
  for (const auto& s : steps) {
    StringArrayInsert(&array, s.holder, s.index);
    std::string order;
    for (uint32_t i = 0; i < array.count; ++i) order += BytesOf(StringArrayGet(&array, i));
    EXPECT_EQ(order, s.after);
  }
  EXPECT_EQ(a->count, 3) << "one reference per element plus ours";
  ExpectChecks(2);
  StringArrayInsert(&array, &b, 5);
  StringArrayInsert(&array, &b, -1);
  EXPECT_EQ(array.count, 4u);
  // Past 16 entries the storage grows and every entry survives.
  for (int i = 0; i < 20; ++i) StringArrayInsert(&array, &c, 0);
  EXPECT_EQ(array.count, 24u);
  EXPECT_EQ(BytesOf(StringArrayGet(&array, 23)), "a");
  StringArrayFree(&array);
  for (StringRecord* r : {a, b, c}) {
    EXPECT_EQ(r->count, 1);
    StringRelease(r);
  }
}
}  // namespace
