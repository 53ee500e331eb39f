// PointerList: checked indexing, insertion anywhere, growth, run swaps.
#include <algorithm>
#include <string>
#include <vector>

#include "core/containers/pointer_list.h"
#include "tests/support/harness.h"

namespace {

void* P(intptr_t v) { return reinterpret_cast<void*>(v); }

class PointerListTest : public LeakCheckedTest {
 protected:
  void SetUp() override {
    LeakCheckedTest::SetUp();
    PointerListConstruct(&list);
  }
  void TearDown() override {
    PointerListFree(&list);
    LeakCheckedTest::TearDown();
  }
  void Fill(int n) {
    for (int i = 0; i < n; ++i) PointerListInsert(&list, list.count, P(i + 1));
  }
  std::vector<intptr_t> Contents() const {
    std::vector<intptr_t> out;
    for (int i = 0; i < list.count; ++i) out.push_back(reinterpret_cast<intptr_t>(list.items[i]));
    return out;
  }
  PointerList list;
};

TEST_F(PointerListTest, ConstructAndFree) {
  EXPECT_EQ(list.items, nullptr);
  EXPECT_EQ(list.count, 0);
  EXPECT_EQ(list.capacity, 0);
  EXPECT_EQ(list.elementSize, 4);
  EXPECT_EQ(list.growStep, 16);
  Fill(3);
  PointerListFree(&list);
  EXPECT_EQ(list.items, nullptr) << "no dangling storage after Free";
  EXPECT_EQ(list.count, 0);
}

TEST_F(PointerListTest, IndexTable) {
  Fill(3);  // 1 2 3
  struct Row {
    int32_t index;
    bool getSet, insert, remove;
    const char* why;
  } rows[] = {
      {-1, false, false, false, "negative"},
      {0, true, true, true, "first"},
      {3, false, true, false, "count: only insertion (appends)"},
      {4, false, false, false, "count + 1"},
  };
  for (const Row& row : rows) {
    const std::vector<intptr_t> before = Contents();
    size_t checks = 0;
    void* got = PointerListGet(&list, row.index);
    if (row.getSet) EXPECT_EQ(got, list.items[row.index]) << row.why;
    else EXPECT_EQ(got, nullptr) << row.why;
    checks += !row.getSet;
    PointerListSet(&list, row.index, P(99));
    if (row.getSet) {
      EXPECT_EQ(list.items[row.index], P(99)) << row.why;
      list.items[row.index] = P(before[size_t(row.index)]);
    }
    checks += !row.getSet;
    EXPECT_EQ(Contents(), before) << row.why;

    void* inserted = PointerListInsert(&list, row.index, P(77));
    EXPECT_EQ(inserted, row.insert ? P(77) : nullptr) << row.why;
    checks += !row.insert;
    if (row.insert) {
      EXPECT_EQ(list.items[row.index], P(77)) << row.why;
      PointerListRemove(&list, row.index);
    }
    EXPECT_EQ(Contents(), before) << row.why;

    if (row.remove) {
      PointerListRemove(&list, row.index);
      EXPECT_EQ(list.count, 2) << row.why;
      PointerListInsert(&list, row.index, P(before[size_t(row.index)]));
    } else {
      PointerListRemove(&list, row.index);
      ++checks;
    }
    EXPECT_EQ(Contents(), before) << row.why;
    ExpectChecks(checks);
  }
}

TEST_F(PointerListTest, GrowthDoublesTheStepAndARemovalResetsIt) {
  std::vector<int32_t> capacities;
  for (int i = 0; i < 240; ++i) {
    PointerListInsert(&list, 0, P(i));  // insertion at the front moves everything
    if (capacities.empty() || capacities.back() != list.capacity)
      capacities.push_back(list.capacity);
  }
  EXPECT_EQ(capacities, (std::vector<int32_t>{16, 48, 112, 240}));
  EXPECT_EQ(list.growStep, 256);
  EXPECT_EQ(list.items[0], P(239));
  EXPECT_EQ(list.items[239], P(0));
  PointerListRemove(&list, 5);
  EXPECT_EQ(list.growStep, 16);
  EXPECT_EQ(list.capacity, 240) << "storage never shrinks";
  Fill(2);
  EXPECT_EQ(list.capacity, 256) << "+16 after a removal";
}

TEST_F(PointerListTest, StepStopsAt4096) {
  for (int i = 0; i < 10000; ++i) PointerListInsert(&list, list.count, P(i));
  EXPECT_EQ(list.growStep, 4096);
  const int32_t capacity = list.capacity;
  while (list.count < capacity) PointerListInsert(&list, list.count, nullptr);
  PointerListInsert(&list, list.count, nullptr);
  EXPECT_EQ(list.capacity, capacity + 4096);
}

TEST_F(PointerListTest, SwapBlocksMatchesRotation) {
  struct Row {
    int32_t a, lengthA, b, lengthB;
    const char* why;
  } rows[] = {
      {0, 2, 5, 1, "A B C D E F G -> F C D E A B G"},
      {1, 2, 4, 2, "equal lengths"},
      {0, 1, 3, 3, "shorter run first"},
      {0, 3, 4, 1, "longer run first"},
      {1, 2, 3, 3, "adjacent runs"},
      {2, 1, 5, 1, "single elements"},
      {5, 1, 0, 2, "runs given later one first"},
      {2, 0, 4, 2, "an empty run moves the other"},
  };
  for (const Row& row : rows) {
    PointerListFree(&list);
    Fill(7);
    std::vector<intptr_t> expected = Contents();
    int32_t a = row.a, la = row.lengthA, b = row.b, lb = row.lengthB;
    if (b < a) {
      std::swap(a, b);
      std::swap(la, lb);
    }
    // Exchanging two runs = rotating the span [a, b + lb) twice around them.
    auto first = expected.begin() + a, last = expected.begin() + b + lb;
    std::rotate(first, expected.begin() + b, last);  // later run to the front
    std::rotate(first + lb, first + lb + la, last);  // middle before the earlier run
    PointerListSwapBlocks(&list, row.a, row.lengthA, row.b, row.lengthB);
    EXPECT_EQ(Contents(), expected) << row.why;
  }
  PointerListFree(&list);
  Fill(7);
  PointerListSwapBlocks(&list, 0, 2, 5, 1);
  EXPECT_EQ(Contents(), (std::vector<intptr_t>{6, 3, 4, 5, 1, 2, 7}));
}

TEST_F(PointerListTest, SwapBlocksRefusesRunsOutsideOrOverlapping) {
  Fill(7);
  const std::vector<intptr_t> before = Contents();
  struct Row {
    int32_t a, lengthA, b, lengthB;
    const char* why;
  } rows[] = {
      {-1, 2, 4, 1, "negative start"},
      {0, 3, 2, 2, "overlapping"},
      {0, 2, 6, 2, "past the count"},
      {0, -1, 4, 1, "negative length"},
      {0, 2, 0x7FFFFFFF, 1, "overflowing end"},
  };
  for (const Row& row : rows) {
    PointerListSwapBlocks(&list, row.a, row.lengthA, row.b, row.lengthB);
    EXPECT_EQ(Contents(), before) << row.why;
  }
  ExpectChecks(std::size(rows));
}

}  // namespace
