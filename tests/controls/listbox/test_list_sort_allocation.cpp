// Lack of memory while the list sorts and drops folders: a sort leaves the
// rows sorted or as they were (with the selection on the same records
// either way), collapsing removes the whole subtree or the list stays
// usable, and nothing leaks.
#include <string>

#include "controls/listbox/list_box.h"
#include "core/strings/string_core.h"
#include "shell/windows/user_window.h"
#include "tests/controls/control_classes.h"
#include "tests/support/allocation_sweep.h"
#include "tests/support/window_class.h"

namespace {

class ListSortSweep : public AllocationSweepTest {
 protected:
  void SetUp() override {
    AppControls();
    AllocationSweepTest::SetUp();
  }
  // A shown window with a hierarchical list of two-column rows.
  MultiColumnListControl* Open() {
    window_ = NewTestWindow(true);
    list_ = NewTestControl(AppControls().Of(kListBox).Build(), "List", 10, 10, 200, 140);
    ListBoxOf(list_)->selectionMode = 1;
    ListBoxOf(list_)->hierarchical = 1;
    WindowControlInsert(window_, list_);
    WindowCreateView(window_);
    auto* p = static_cast<MultiColumnListControl*>(ListBoxOf(list_)->base.peer);
    if (p) ListBoxColumnCountSet(list_, 0, 2);
    return p;
  }
  void Close() {
    NativeWindowsCloseAll();
    ObjectRelease(list_);
    ObjectRelease(window_);
  }
  std::string Names(MultiColumnListControl* p) {
    std::string out;
    for (int32_t r = 0; r < p->RowCount(); ++r) {
      StringRecord* t = nullptr;
      ListBoxCellGet(&t, list_, r, 0);
      out += std::string(reinterpret_cast<const char*>(StringBytes(t)), t->length) +
             (p->ListRowSelectedQuery(r) ? "*" : "") + " ";
      StringRelease(t);
    }
    return out;
  }

  RuntimeObject* window_ = nullptr;
  RuntimeObject* list_ = nullptr;
};

TEST_F(ListSortSweep, ASortIsWholeOrNotAtAll) {
  // 40 rows: enough for the merges, which ask for their buffer.
  std::string before, after;
  Sweep("a hierarchical sort", [&](int32_t n) {
    MultiColumnListControl* p = Open();
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 40; ++i) {
      const std::string name = std::to_string(i);
      StringRecord* text = NewAscii(name.c_str());
      p->ListRowInsertAt(-1, text, int16_t(i % 4 == 0 ? 0 : 1), int16_t(i % 4 == 0 ? 1 : -1));
      StringRelease(text);
      StringRecord* key = NewAscii(std::string(1, char('a' + (i * 7) % 13)).c_str());
      ListBoxCellSet(list_, i, 1, key);
      StringRelease(key);
    }
    p->ListRowSelectSet(3, true);
    p->ListRowSelectSet(20, true);
    p->sortDirections[1] = 1;
    before = Names(p);
    {
      FailingAllocation fail(n);
      p->ListSortByColumn(1);
    }
    const std::string got = Names(p);
    EXPECT_EQ(p->RowCount(), 40);
    EXPECT_EQ(p->ListSelectionCount(), 2);
    // Sorting again with memory to spare gives the one sorted order.
    p->ListSortByColumn(1);
    if (got != before) {
      EXPECT_EQ(got, Names(p)) << "a partial sort";
    }
    after = Names(p);
    Close();
  });
  EXPECT_NE(before, after) << "the rows needed sorting";
}

TEST_F(ListSortSweep, CollapsingAFolderRemovesItsRowsOnce) {
  Sweep("collapsing a folder", [&](int32_t n) {
    MultiColumnListControl* p = Open();
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 30; ++i) {
      StringRecord* text = NewAscii("r");
      p->ListRowInsertAt(-1, text, int16_t(i == 0 || i == 29 ? 0 : 1), int16_t(i == 0 ? 1 : -1));
      StringRelease(text);
    }
    {
      FailingAllocation fail(n);
      EXPECT_TRUE(p->ListRowCollapse(0));
    }
    EXPECT_EQ(p->RowCount(), 2) << "the block at once, or row by row";
    EXPECT_EQ(p->rows.Count(), 2);
    EXPECT_FALSE(p->ListRowExpandedQuery(0));
    Close();
  });
}

}  // namespace
