// The selection's runs: merged and sorted whatever order the changes come
// in, so the runs read back as the fewest runs that cover the rows.
#include <gtest/gtest.h>

#include <initializer_list>
#include <set>
#include <vector>

#include "controls/listbox/selection_runs.h"
#include "tests/support/allocation_sweep.h"

namespace {

using Runs = std::vector<std::pair<int32_t, int32_t>>;

// Drives SelectionRuns through short edit scripts and checks it in two ways: the exact runs,
// copied out by RunsOf, and the selected rows, collected by RowsOf and compared with a plain
// std::set that went through the same edits. The set knows nothing of runs, so it shows wrong
// rows, while the run list shows runs left unmerged or out of order. Later tests cover what
// RowsRemoved returns, thousands of single-row runs, and edits made while memory runs out.
Runs RunsOf(const SelectionRuns& s) {
  Runs out;
  for (int32_t i = 0; i < s.RunCount(); ++i) out.push_back({s.Run(i).first, s.Run(i).count});
  return out;
}

// Probing starts at -2 so that a negative row wrongly held would show up. The default limit of 40
// lies well past row 10, the highest row the table selects.
std::set<int32_t> RowsOf(const SelectionRuns& s, int32_t upTo = 40) {
  std::set<int32_t> out;
  for (int32_t r = -2; r < upTo; ++r)
    if (s.Contains(r)) out.insert(r);
  return out;
}

// kRemove deselects rows that stay in the list, while kRemoveRows takes the rows themselves out,
// so later rows move up. kInsert uses only `first`; its count is 0 in the table.
enum Op { kAdd, kRemove, kInsert, kRemoveRows, kSet };
struct Step {
  Op op;
  int32_t first, count;
};

struct Case {
  const char* why;
  std::vector<Step> steps;
  Runs runs;
};

// Worked row: with 0..2 and 5..7 selected, kRemove of 2,4 takes rows 2..5 and leaves 0..1 and
// 6..7, that is {0, 2} and {6, 2}.
TEST(SelectionRuns, MaintenanceTable) {
  const Case cases[] = {
      {"rows added one by one grow one run", {{kAdd, 3, 1}, {kAdd, 4, 1}, {kAdd, 2, 1}}, {{2, 3}}},
      {"a row between two runs joins them", {{kAdd, 2, 1}, {kAdd, 4, 1}, {kAdd, 3, 1}}, {{2, 3}}},
      {"runs added out of order come back sorted", {{kAdd, 9, 2}, {kAdd, 1, 1}, {kAdd, 5, 1}},
       {{1, 1}, {5, 1}, {9, 2}}},
      {"a range over several runs swallows them", {{kAdd, 1, 1}, {kAdd, 4, 1}, {kAdd, 8, 1}, {kAdd, 0, 6}},
       {{0, 6}, {8, 1}}},
      {"taking the middle row splits the run", {{kAdd, 2, 3}, {kRemove, 3, 1}}, {{2, 1}, {4, 1}}},
      {"taking an end trims it", {{kAdd, 2, 3}, {kRemove, 2, 1}, {kRemove, 4, 1}}, {{3, 1}}},
      {"taking the only row leaves nothing", {{kAdd, 5, 1}, {kRemove, 5, 1}}, {}},
      {"taking rows across runs trims both", {{kAdd, 0, 3}, {kAdd, 5, 3}, {kRemove, 2, 4}},
       {{0, 2}, {6, 2}}},
      {"removing 3..4 from 1..6 closes the gap", {{kAdd, 1, 6}, {kRemoveRows, 3, 2}}, {{1, 4}}},
      {"removing the rows between two runs merges them", {{kAdd, 1, 2}, {kAdd, 6, 2}, {kRemoveRows, 3, 3}},
       {{1, 4}}},
      {"removing a whole run and moving the later ones up", {{kAdd, 2, 2}, {kAdd, 9, 1}, {kRemoveRows, 1, 4}},
       {{5, 1}}},
      {"inserting inside a run splits it around the new row", {{kAdd, 1, 5}, {kInsert, 3, 0}},
       {{1, 2}, {4, 3}}},
      {"inserting at a run's start moves it whole", {{kAdd, 3, 2}, {kInsert, 3, 0}}, {{4, 2}}},
      {"inserting after a run leaves it", {{kAdd, 3, 2}, {kInsert, 5, 0}}, {{3, 2}}},
      {"set replaces everything", {{kAdd, 1, 1}, {kAdd, 5, 5}, {kSet, 2, 2}}, {{2, 2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    SelectionRuns s;
    std::set<int32_t> model;
    for (const Step& step : c.steps) {
      switch (step.op) {
        case kAdd:
          ASSERT_TRUE(s.Add(step.first, step.count));
          for (int32_t r = step.first; r < step.first + step.count; ++r) model.insert(r);
          break;
        case kRemove:
          ASSERT_TRUE(s.Remove(step.first, step.count));
          for (int32_t r = step.first; r < step.first + step.count; ++r) model.erase(r);
          break;
        // The new row is not selected, and rows from it on move down by one. With 1..5 selected,
        // inserting at 3 gives 1, 2, 4, 5, 6.
        case kInsert: {
          ASSERT_TRUE(s.RowInserted(step.first));
          std::set<int32_t> moved;
          for (int32_t r : model) moved.insert(r >= step.first ? r + 1 : r);
          model = moved;
          break;
        }
        // Rows in front stay, rows inside vanish and rows behind drop by the count. Removing 3..5
        // from {1, 2, 6, 7} gives {1, 2, 3, 4}, which must read back as one run.
        case kRemoveRows: {
          s.RowsRemoved(step.first, step.count);
          std::set<int32_t> moved;
          for (int32_t r : model)
            if (r < step.first) moved.insert(r);
            else if (r >= step.first + step.count) moved.insert(r - step.count);
          model = moved;
          break;
        }
        case kSet:
          ASSERT_TRUE(s.Set(step.first, step.count));
          model.clear();
          for (int32_t r = step.first; r < step.first + step.count; ++r) model.insert(r);
          break;
      }
    }
    // The set alone would accept {2, 1}, {3, 1} in place of {2, 2}, as both hold the same rows.
    // Comparing the runs catches that.
    EXPECT_EQ(RunsOf(s), c.runs);
    EXPECT_EQ(RowsOf(s), model) << "the rows as a set";
    EXPECT_EQ(s.Count(), int32_t(model.size()));
    EXPECT_EQ(s.First(), model.empty() ? -1 : *model.begin());
    EXPECT_EQ(s.Last(), model.empty() ? -1 : *model.rbegin());
  }
}

// The result is true only if a selected row was among those removed; moving a run is not enough.
// Run 4..5 becomes 2..3 after the first call, is untouched by the second, and loses row 3 to the
// third.
TEST(SelectionRuns, RemovalReportsWhetherASelectedRowWent) {
  SelectionRuns s;
  s.Add(4, 2);
  EXPECT_FALSE(s.RowsRemoved(0, 2)) << "rows before the run";
  EXPECT_EQ(RunsOf(s), (Runs{{2, 2}}));
  EXPECT_FALSE(s.RowsRemoved(4, 3)) << "rows after the run";
  EXPECT_TRUE(s.RowsRemoved(3, 1));
  EXPECT_EQ(RunsOf(s), (Runs{{2, 1}}));
}

TEST(SelectionRuns, AlternateClicksKeepTheQueriesShort) {
  // Every other row of 10,000, then the gaps: one run at the end.
  SelectionRuns s;
  for (int32_t r = 0; r < 10000; r += 2) ASSERT_TRUE(s.Add(r, 1));
  EXPECT_EQ(s.RunCount(), 5000);
  // Each odd row joins the run before it to the one after: row 1 turns {0, 1} and {2, 1} into {0,
  // 3}. The last, 9999, has no run behind it and just extends the end.
  for (int32_t r = 1; r < 10000; r += 2) ASSERT_TRUE(s.Add(r, 1));
  EXPECT_EQ(RunsOf(s), (Runs{{0, 10000}}));
}

class SelectionRunsAllocation : public AllocationSweepTest {};

TEST_F(SelectionRunsAllocation, AFailedGrowthLeavesTheRunsAsTheyWere) {
  Sweep("split and add", [](int32_t n) {
    SelectionRuns s;
    ASSERT_TRUE(s.Add(0, 3));
    ASSERT_TRUE(s.Add(10, 3));
    ASSERT_TRUE(s.Add(20, 3));
    ASSERT_TRUE(s.Add(30, 3));
    const Runs before = RunsOf(s);
    bool split = false, added = false;
    {
      // Only the two edits run under the failure; the four runs before it must succeed. Taking row
      // 11 out of 10..12 leaves two runs where there was one, and row 40 touches no run, so both
      // edits raise the run count.
      FailingAllocation fail(n);
      split = s.Remove(11, 1);
      added = s.Add(40, 1);
    }
    // After a failed split the count may differ only by the added run, giving 4 or 5, and row 11
    // must still be selected.
    if (!split) {
      EXPECT_EQ(RunsOf(s).size(), before.size() + (added ? 1 : 0));
      EXPECT_TRUE(s.Contains(11));
    }
    EXPECT_TRUE(s.Add(50, 1)) << "usable afterwards";
    EXPECT_TRUE(s.Contains(50));
  });
}

}  // namespace
