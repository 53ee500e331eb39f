// Sorting the multi-column list by a column, with and without the compare
// event, flat and hierarchical; the selection across a sort; folders
// expanding and collapsing; handlers that reach back into the list.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "controls/listbox/list_box.h"
#include "core/strings/string_core.h"
#include "tests/controls/control_window_test.h"

namespace {

// Shared by the handlers, which are plain functions and cannot see the fixture. It is reset once
// per test, so tests that loop over a table set the fields they depend on in each pass.
struct HandlerState {
  RuntimeObject* list = nullptr;
  RuntimeObject* other = nullptr;  // a second list a handler may sort
  int32_t compareResult = 0;
  bool compareHandled = false;
  int compareDepth = 0, nestedCompares = 0, compares = 0;
  int selectionEvents = 0;
  bool sortHandled = false;
  std::string action;  // what a handler does to the lists
  std::vector<std::string> expandChildren;
};
HandlerState g;

std::string CellText(RuntimeObject* list, int32_t row, int32_t column) {
  StringRecord* out = nullptr;
  ListBoxCellGet(&out, list, row, column);
  std::string s = out ? std::string(reinterpret_cast<const char*>(StringBytes(out)), out->length) : "";
  StringRelease(out);
  return s;
}

// The compare handler gives its result for (0, 1) and the opposite for
// (1, 0), so two rows show what the list made of it.
int32_t OnCompare(RuntimeObject*, int32_t a, int32_t b, int32_t, int32_t* result) {
  ++g.compares;
  // A compare that starts while another is still in its handler means that a nested sort of the
  // same list got through. The depth is raised around the actions below to detect this.
  if (g.compareDepth > 0) ++g.nestedCompares;
  ++g.compareDepth;
  if (g.action == "sort self") ListBoxSort(g.list);
  if (g.action == "remove") ListBoxRowRemove(g.list, 0);
  if (g.action == "remove all") ListBoxRowsRemoveAll(g.list);
  if (g.action == "add") {
    Str t(NewAscii("added"));
    ListBoxRowAdd(g.list, t.get());
  }
  // The other list has no compare handler, so its sort compares texts and never comes back into
  // this function.
  if (g.action == "sort other" && g.other) ListBoxSort(g.other);
  --g.compareDepth;
  *result = a < b ? g.compareResult : -g.compareResult;
  // Zero tells the list to ignore the result and compare the cell texts itself.
  return g.compareHandled;
}
// A nonzero return means the handler did the sorting, and the list then keeps its present order.
int32_t OnSort(RuntimeObject*, int32_t) { return g.sortHandled; }
int32_t OnSelection(RuntimeObject*) { return ++g.selectionEvents, 0; }
// Appends with the ordinary public call, naming neither parent nor depth; the list itself has to
// place these rows under the folder being expanded. The children are not used up, so every
// expansion adds them again.
int32_t OnExpand(RuntimeObject* list, int32_t) {
  for (const std::string& child : g.expandChildren) {
    Str t(NewAscii(child.c_str()));
    ListBoxRowAdd(list, t.get());
  }
  return 0;
}

class ListSortTest : public ControlWindowTest {
 protected:
  void SetUp() override {
    ControlWindowTest::SetUp();
    g = HandlerState{};
  }
  // An open list; `handlers` are set before it opens (the peer caches them).
  MultiColumnListControl* MakeList(bool hierarchical, bool compare, bool sortEvent = false) {
    list_ = Insert(NewTestControl(AppControls().Of(kListBox).Build(), "List", 10, 10, 200, 140));
    ListBoxOf(list_)->selectionMode = 1;
    ListBoxOf(list_)->hierarchical = hierarchical;
    if (compare)
      SetControlHandler(list_, kListBox, kListEventRowCompare, reinterpret_cast<void*>(&OnCompare));
    if (sortEvent) SetControlHandler(list_, kListBox, kListEventSort, reinterpret_cast<void*>(&OnSort));
    SetControlHandler(list_, kListBox, kListEventSelectionChanged, reinterpret_cast<void*>(&OnSelection));
    SetControlHandler(list_, kListBox, kListEventRowExpand, reinterpret_cast<void*>(&OnExpand));
    Open();
    g.list = list_;
    auto* p = static_cast<MultiColumnListControl*>(ListBoxOf(list_)->base.peer);
    EXPECT_NE(p, nullptr);
    // The rows carry a name in column 0 and a sort key in column 1, so the second column must
    // exist before AddRows fills it.
    if (p) ListBoxColumnCountSet(list_, 0, 2);
    return p;
  }
  // Rows named by column 0, keyed by column 1 (null: no cell), at a depth
  // (folders where asked).
  struct RowRule {
    const char* name;
    const char* key;
    int16_t depth = 0;
    int16_t folder = -1;
  };
  void AddRows(MultiColumnListControl* p, const std::vector<RowRule>& rules) {
    for (const RowRule& s : rules) {
      Str name(NewAscii(s.name));
      // -1 appends, and the returned index is where the key goes. A null key leaves the cell
      // unset, which the sort tests rely on to get empty cells. An ASSERT in here ends this
      // helper, not the calling test.
      const int32_t at = p->ListRowInsertAt(-1, name.get(), s.depth, s.folder);
      ASSERT_GE(at, 0);
      if (s.key) {
        Str key(NewAscii(s.key));
        ListBoxCellSet(list_, at, 1, key.get());
      }
    }
  }
  std::string Order(MultiColumnListControl* p) {
    std::string out;
    for (int32_t r = 0; r < p->RowCount(); ++r) out += (r ? " " : "") + CellText(list_, r, 0);
    return out;
  }
  // Names and not indices, so that the same set can be expected before and after a sort has moved
  // the rows.
  std::set<std::string> SelectedNames(MultiColumnListControl* p) {
    std::set<std::string> out;
    for (int32_t r = 0; r < p->RowCount(); ++r)
      if (p->ListRowSelectedQuery(r)) out.insert(CellText(list_, r, 0));
    return out;
  }
  void SortBy(MultiColumnListControl*, int32_t column, int32_t direction) {
    // The direction must be set first, because setting the sorted column sorts at once and would
    // otherwise use the old direction.
    ListBoxColumnSortDirectionSet(list_, column, direction);
    ListBoxSortedColumnSet(list_, 0, column);  // sorts
  }

  RuntimeObject* list_ = nullptr;
};

// ---- The comparison -------------------------------------------------------------------

TEST_F(ListSortTest, CompareTable) {
  // x starts above y, so "x y" means that the sort left them alone. With r = 5 the handler calls x
  // the greater: ascending puts y first, and descending turns the sign and keeps x first. In the
  // unhandled case r is ignored, and "b" above "a" in descending order gives "y x".
  struct Row {
    const char* key0;
    const char* key1;
    bool handler, handled;
    int32_t r, direction;
    const char* order;
    const char* why;
  } table[] = {
      {"a", "b", true, true, 0, -1, "x y", "handled r = 0 descending stays equal"},
      {"a", "b", true, true, 5, 1, "y x", "ascending passes r through: x above y"},
      {"b", "a", true, true, -5, 1, "x y", "ascending, r below 0 keeps x first"},
      {"a", "b", true, true, 5, -1, "x y", "descending flips r: x comes first"},
      {"a", "b", true, false, 5, -1, "y x", "not handled: the texts decide"},
      {nullptr, nullptr, false, false, 0, 1, "x y", "null and null are equal"},
      {"a", nullptr, false, false, 0, 1, "y x", "ascending: the empty cell first"},
      {nullptr, "a", false, false, 0, 1, "x y", "ascending: the empty cell already first"},
      {nullptr, "a", false, false, 0, -1, "y x", "descending: the empty cell last"},
      {"B", "a", false, false, 0, 1, "y x", "letter case is not a difference"},
      {"a", "A", false, false, 0, 1, "x y", "equal texts keep their order"},
  };
  for (const Row& row : table) {
    SCOPED_TRACE(row.why);
    MultiColumnListControl* p = MakeList(false, row.handler);
    ASSERT_NE(p, nullptr);
    AddRows(p, {{"x", row.key0}, {"y", row.key1}});
    g.compareResult = row.r;
    g.compareHandled = row.handled;
    SortBy(p, 1, row.direction);
    EXPECT_EQ(Order(p), row.order);
    NativeWindowsCloseAll();
  }
}

// ---- Flat and hierarchical sorts ------------------------------------------------------

TEST_F(ListSortTest, FlatSortsAreStableWithEmptyCellsAtTheAscendingEnd) {
  MultiColumnListControl* p = MakeList(false, false);
  ASSERT_NE(p, nullptr);
  // Each name is the row's starting position, so stability can be read from the result. Descending
  // is not the ascending order reversed: that would give "3 0 5 2 4 1", while the expected "0 3 2
  // 5 1 4" keeps equal keys in their first order.
  AddRows(p, {{"0", "b"}, {"1", nullptr}, {"2", "a"}, {"3", "b"}, {"4", nullptr}, {"5", "a"}});
  struct Step {
    int32_t direction;
    const char* order;
    const char* why;
  } steps[] = {
      {1, "1 4 2 5 0 3", "ascending: empty cells first, equal keys in their order"},
      {-1, "0 3 2 5 1 4", "descending: equal keys still in their first order"},
      {-1, "0 3 2 5 1 4", "a second descending sort changes nothing"},
      {0, "0 3 2 5 1 4", "a column whose direction is 0 does not sort"},
      {1, "1 4 2 5 0 3", "ascending again"},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.why);
    SortBy(p, 1, s.direction);
    EXPECT_EQ(Order(p), s.order);
  }
}

TEST_F(ListSortTest, ManyEqualKeysKeepTheirOrderWithAndWithoutTheCompareEvent) {
  for (const bool compare : {false, true}) {
    SCOPED_TRACE(compare ? "compare event, not handled" : "texts");
    MultiColumnListControl* p = MakeList(false, compare);
    ASSERT_NE(p, nullptr);
    // 300 rows, keys from a set of 7 in a scattered order: the merges run,
    // not only the short runs' insertion sort.
    std::vector<RowRule> rules;
    // The rules hold pointers into these strings. Both vectors are filled completely before the
    // first c_str() is taken, because a growing vector moves its strings and would leave those
    // pointers dangling.
    std::vector<std::string> names, keys;
    for (int i = 0; i < 300; ++i) {
      names.push_back(std::to_string(i));
      // The first keys are a, f, d, b, g, e, c, and then the cycle repeats. Each letter comes up
      // 42 or 43 times in 300 rows, so there are many ties far apart.
      keys.push_back(std::string(1, char('a' + (i * 5) % 7)));
    }
    for (int i = 0; i < 300; ++i) rules.push_back({names[i].c_str(), keys[i].c_str()});
    AddRows(p, rules);
    SortBy(p, 1, -1);
    // Checking neighbours is enough to prove the whole order. Names are compared as numbers, since
    // as text "10" would come before "9".
    for (int32_t r = 1; r < p->RowCount(); ++r) {
      const std::string k0 = CellText(list_, r - 1, 1), k1 = CellText(list_, r, 1);
      ASSERT_GE(k0, k1) << "descending at row " << r;
      if (k0 == k1) {
        ASSERT_LT(std::stoi(CellText(list_, r - 1, 0)), std::stoi(CellText(list_, r, 0)))
            << "equal keys out of their order at row " << r;
      }
    }
    NativeWindowsCloseAll();
  }
}

TEST_F(ListSortTest, FoldersSortAsBlocksAndTheirChildrenUnderThem) {
  MultiColumnListControl* p = MakeList(true, false);
  ASSERT_NE(p, nullptr);
  // Blocks of different lengths, in the wrong order at both levels.
  AddRows(p, {{"B", "B", 0, 1}, {"B1", "B1", 1}, {"A", "A", 0, 1}, {"A2", "A2", 1}, {"A1", "A1", 1}});
  p->ListRowSelectSet(4, true);  // A1
  p->ListRowSelectSet(0, true);  // B
  // Selecting the two rows may itself raise events, so the count starts again here and covers the
  // sort alone.
  g.selectionEvents = 0;
  SortBy(p, 1, 1);
  EXPECT_EQ(Order(p), "A A1 A2 B B1");
  EXPECT_EQ(SelectedNames(p), (std::set<std::string>{"A1", "B"}));
  EXPECT_EQ(g.selectionEvents, 1) << "the selection restored inside one bracket";
  // One-letter names are the top-level folders and the longer ones their children, so each row
  // must have kept its depth when it moved.
  for (int32_t r = 0; r < 5; ++r)
    EXPECT_EQ(p->ListRowDepth(r), CellText(list_, r, 0).size() == 1 ? 0 : 1) << r;
  SortBy(p, 1, -1);
  // A child never leaves its folder: the blocks change places, and within A the children turn
  // round as well.
  EXPECT_EQ(Order(p), "B B1 A A2 A1");
  EXPECT_EQ(SelectedNames(p), (std::set<std::string>{"A1", "B"}));
}

// ---- The selection and the sort event -------------------------------------------------

TEST_F(ListSortTest, TheSelectionFollowsItsRowsAndAHandledSortKeepsTheOrder) {
  struct Row {
    bool handled;
    const char* order;
    int events;
    const char* why;
  } table[] = {
      {false, "0 1 2 3 4 5 6 7", 1, "sorted: the selected rows are elsewhere now"},
      {true, "7 6 5 4 3 2 1 0", 0, "handled: no order change, no selection change"},
  };
  for (const Row& row : table) {
    SCOPED_TRACE(row.why);
    MultiColumnListControl* p = MakeList(false, false, true);
    ASSERT_NE(p, nullptr);
    // The rows are added from "7" down to "0", the exact reverse of the sorted order, so index 1
    // is "6" and index 5 is "2".
    for (int i = 7; i >= 0; --i) {
      const std::string n = std::to_string(i);
      AddRows(p, {{n.c_str(), n.c_str()}});
    }
    p->ListRowSelectSet(1, true);  // "6"
    p->ListRowSelectSet(5, true);  // "2"
    g.sortHandled = row.handled;
    g.selectionEvents = 0;
    // Clears any painting still pending from the set-up, so the update region found below can come
    // only from the sort. It is expected even when the handler took over the sort.
    ValidateRect(p->Handle(), nullptr);
    SortBy(p, 1, 1);
    EXPECT_EQ(Order(p), row.order);
    EXPECT_EQ(SelectedNames(p), (std::set<std::string>{"2", "6"}));
    EXPECT_EQ(p->ListSelectionCount(), 2);
    EXPECT_EQ(g.selectionEvents, row.events);
    RECT dirty{};
    EXPECT_TRUE(GetUpdateRect(p->Handle(), &dirty, FALSE)) << "the cells are invalidated";
    NativeWindowsCloseAll();
  }
}

// ---- Handlers reaching back into the list ---------------------------------------------

TEST_F(ListSortTest, CompareHandlersCannotChangeTheRowsBeingSorted) {
  struct Row {
    const char* action;
    const char* why;
  } table[] = {
      {"sort self", "a nested sort of the same list is refused"},
      {"remove", "a removal is refused while rows are compared"},
      {"remove all", "so is removing every row"},
      {"add", "and an insertion"},
  };
  for (const Row& row : table) {
    SCOPED_TRACE(row.why);
    MultiColumnListControl* p = MakeList(false, true);
    ASSERT_NE(p, nullptr);
    AddRows(p, {{"d", "d"}, {"b", "b"}, {"c", "c"}, {"a", "a"}});
    g.action = row.action;
    // The texts decide the order, so the refused actions must not disturb the sort: all four rows
    // have to be there and in order.
    g.compareHandled = false;
    SortBy(p, 1, 1);
    // Shows that the handler was reached; without a compare the checks below would say nothing
    // about refusals.
    EXPECT_GT(g.compares, 0);
    EXPECT_EQ(g.nestedCompares, 0);
    EXPECT_EQ(p->RowCount(), 4);
    EXPECT_EQ(p->rows.Count(), p->RowCount());
    EXPECT_EQ(Order(p), "a b c d");
    NativeWindowsCloseAll();
  }
}

TEST_F(ListSortTest, ACompareHandlerMaySortAnotherList) {
  // Inserted before MakeList opens the window, so this list gets its peer at the same time as the
  // main one.
  RuntimeObject* other =
      Insert(NewTestControl(AppControls().Of(kListBox).Build(), "Other", 220, 10, 80, 100));
  MultiColumnListControl* p = MakeList(false, true);
  ASSERT_NE(p, nullptr);
  ASSERT_NE(ListBoxOf(other)->base.peer, nullptr);
  AddRows(p, {{"z", "z"}, {"y", "y"}, {"x", "x"}});
  for (const char* t : {"3", "1", "2"}) {
    Str s(NewAscii(t));
    ListBoxRowAdd(other, s.get());
  }
  // SortBy works on `list_`, so the other list is set up with the direct calls. Its sorted column
  // has to be in place first, because the handler just asks it to sort again by that column.
  ListBoxColumnSortDirectionSet(other, 0, 1);
  ListBoxSortedColumnSet(other, 0, 0);
  g.other = other;
  g.action = "sort other";
  SortBy(p, 1, 1);
  EXPECT_EQ(Order(p), "x y z");
  EXPECT_EQ(CellText(other, 0, 0) + CellText(other, 1, 0) + CellText(other, 2, 0), "123")
      << "each sort keeps its own state";
}

// ---- Folders --------------------------------------------------------------------------

TEST_F(ListSortTest, CollapseRemovesExactlyTheDeeperRowsAndExpandAddsChildren) {
  MultiColumnListControl* p = MakeList(true, false);
  ASSERT_NE(p, nullptr);
  AddRows(p, {{"A", nullptr, 0, 1}, {"A1", nullptr, 1, 1}, {"A1a", nullptr, 2}, {"A2", nullptr, 1},
              {"B", nullptr, 0, 0}, {"C", nullptr, 0}});
  p->ListRowSelectSet(5, true);
  // The end is the first row past the subtree: A covers rows 0 to 3 and B follows at 4, while A1
  // covers 1 and 2 and its sibling A2 follows at 3.
  EXPECT_EQ(p->ListSubtreeEnd(0), 4);
  EXPECT_EQ(p->ListSubtreeEnd(1), 3);
  // Removes the three rows below A at both depths. C moves from index 5 to 2, and its selection
  // must move with it.
  EXPECT_TRUE(p->ListRowCollapse(0));
  EXPECT_EQ(Order(p), "A B C");
  EXPECT_FALSE(p->ListRowExpandedQuery(0));
  EXPECT_EQ(SelectedNames(p), (std::set<std::string>{"C"})) << "the selection moved up";
  EXPECT_FALSE(p->ListRowCollapse(0)) << "already collapsed";

  g.expandChildren = {};
  // B is row 1 now that A is collapsed. With no children to add, the folder still has to change to
  // expanded.
  EXPECT_TRUE(p->ListRowExpand(1));
  EXPECT_EQ(Order(p), "A B C") << "a handler that adds nothing changes only the state";
  EXPECT_TRUE(p->ListRowExpandedQuery(1));

  g.expandChildren = {"x", "y"};
  EXPECT_TRUE(p->ListRowExpand(0));
  // The handler appended at the end of the list, yet the rows belong directly below A at depth 1,
  // ahead of B.
  EXPECT_EQ(Order(p), "A x y B C") << "rows the handler appends are the folder's children";
  EXPECT_EQ(p->ListRowDepth(1), 1);
  EXPECT_EQ(p->ListRowDepth(2), 1);
  EXPECT_EQ(p->ListRowDepth(3), 0);
  // The list holds five rows at this point, so 5 is the first index outside it.
  EXPECT_FALSE(p->ListRowExpand(5)) << "a row outside";
}

TEST_F(ListSortTest, LeftAndRightAndTheDisclosureTriangleToggleFolders) {
  MultiColumnListControl* p = MakeList(true, false);
  ASSERT_NE(p, nullptr);
  AddRows(p, {{"A", nullptr, 0, 0}, {"B", nullptr, 0}});
  g.expandChildren = {"a1"};
  EXPECT_FALSE(p->ListHierarchyKey(kListKeyRight)) << "nothing selected";
  p->ListRowSelectSet(0, true);
  // Right expands the selected folder and Left collapses it. Collapsing removes "a1", so the next
  // expansion adds it afresh and not a second time.
  EXPECT_TRUE(p->ListHierarchyKey(kListKeyRight));
  EXPECT_EQ(Order(p), "A a1 B");
  EXPECT_TRUE(p->ListHierarchyKey(kListKeyLeft));
  EXPECT_EQ(Order(p), "A B");
  ShortRect area;
  p->ListRowsArea(&area);
  // Counted from the left of the rows area, as the press expects. Five pixels into the column hits
  // the triangle of a row at depth 0, and 30 further on misses it.
  const int32_t triangle = p->columns[0].left - area.left + 5;
  EXPECT_FALSE(p->ListDisclosurePress(0, triangle + 30, 3)) << "beside the triangle";
  EXPECT_TRUE(p->ListDisclosurePress(0, triangle, 3));
  EXPECT_EQ(Order(p), "A a1 B");
  // After the expansion above, row 2 is B, so the same position that toggled A does nothing here.
  EXPECT_FALSE(p->ListDisclosurePress(2, triangle, 3)) << "not a folder";
}

}  // namespace
