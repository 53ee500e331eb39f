// Rows entering and leaving the multi-column list, removals re-entered
// from handlers, and rows dragged within the list through a drag loop that
// runs the window's drag over and drop at once.
#include <gtest/gtest.h>

#include <ole2.h>

#include <set>
#include <string>
#include <vector>

#include "controls/listbox/list_box.h"
#include "controls/listbox/list_row_edit.h"
#include "core/strings/string_core.h"
#include "files/system/mouse_cursor.h"
#include "shell/drag/drag_data.h"
#include "shell/platform/platform_hooks.h"
#include "tests/controls/control_window_test.h"

namespace {

// The handlers and the drag loop are plain functions passed as pointers, so they cannot reach the
// fixture; this struct carries their instructions in and their observations out. SetUp resets it
// once per test, not per table row, so a test that loops over a table must itself reset what it
// counts.
struct State {
  RuntimeObject* list = nullptr;
  std::string onSelection;  // what the selection handler does
  int32_t row = 0;
  int selectionEvents = 0;
  int droppedCalls = 0;
  // -9 is no value the tests expect, while -1 is a real parent result, so a handler that never ran
  // cannot pass for one that reported no parent.
  int32_t droppedIndex = -9, droppedParent = -9;
  std::string onDropped;
  bool droppedHandled = false;
  // The drag loop: where it moves the pointer before it drops.
  UserWindowView* view = nullptr;
  POINT dropAt{};
  int dragRuns = 0;
  bool rowDragAnswer = false;
};
State g;

int32_t OnSelection(RuntimeObject* list) {
  ++g.selectionEvents;
  // The action is copied and cleared before it runs, because removing rows here can change the
  // selection and raise this event again. The inner call then finds an empty string and does
  // nothing, so the re-entry stays one level deep.
  std::string action = g.onSelection;
  g.onSelection.clear();  // once
  if (action == "remove row") ListBoxRowRemove(list, g.row);
  if (action == "remove all") ListBoxRowsRemoveAll(list);
  if (action == "add two")
    for (const char* t : {"new a", "new b"}) {
      Str s(NewAscii(t));
      ListBoxRowAdd(list, s.get());
    }
  return 0;
}

// A nonzero return tells the list that the drop is dealt with, and the list then leaves its rows
// where they are. "remove two" takes row 4 before row 3 so that the first removal does not shift
// the second; from five rows it leaves "0 1 2".
int32_t OnDropped(RuntimeObject* list, int32_t index, int32_t parent) {
  ++g.droppedCalls;
  g.droppedIndex = index;
  g.droppedParent = parent;
  if (g.onDropped == "remove two") {
    ListBoxRowRemove(list, 4);
    ListBoxRowRemove(list, 3);
  }
  return g.droppedHandled;
}

// Replaces the list's drag start test, so ListRowDrag goes ahead without any real pointer
// movement.
bool AlwaysDrags(HWND, POINT) { return true; }
// Installed by the one test that needs a refusal; TearDown sets the operation back to null for the
// others.
bool RowDragAnswer(MultiColumnListControl*, RuntimeObject*, int32_t) { return g.rowDragAnswer; }

// The platform's drag loop, run at once: the drag enters the window, moves
// to the drop point and drops there when the window accepts it.
int32_t DragLoop(void* dataObject, void*, uint32_t, uint32_t* effect) {
  // Counted before the early return, so a run that cancels for lack of a package or view still
  // shows up as a run.
  ++g.dragRuns;
  *effect = DROPEFFECT_NONE;
  // The package belongs to this function and is released once at the end, after the view has seen
  // either the drop or the exit.
  RuntimeObject* package = DragPackageFromDataObject(dataObject, DROPEFFECT_MOVE);
  if (!package || !g.view) return DRAGDROP_S_CANCEL;
  g.view->DragEntered(package);
  if (g.view->DragOverAt(g.dropAt.x, g.dropAt.y, package)) {
    g.view->Dropped(package);
    *effect = DROPEFFECT_MOVE;
  } else {
    // A refused drag must still leave the window, so that the enter above is paired with an exit.
    // The effect stays DROPEFFECT_NONE, and since the return value is the same on both paths, the
    // effect alone tells them apart.
    g.view->DragExited(package);
  }
  ObjectRelease(package);
  return DRAGDROP_S_DROP;
}

// The text is copied by its length before the string is released. A null result reads as "", so a
// missing cell and an empty one look the same here.
std::string CellText(RuntimeObject* list, int32_t row) {
  StringRecord* out = nullptr;
  ListBoxCellGet(&out, list, row, 0);
  std::string s = out ? std::string(reinterpret_cast<const char*>(StringBytes(out)), out->length) : "";
  StringRelease(out);
  return s;
}

class ListRowEditTest : public ControlWindowTest {
 protected:
  void SetUp() override {
    // Made once per process, before the counts start.
    DragPackageClassRef();
    MouseCursorClassRef();
    ControlWindowTest::SetUp();
    g = State{};
    // Starts from the hooks in place and replaces just the drag entry, so the remaining platform
    // hooks keep working as they were.
    PlatformHooks hooks = PlatformHooksCurrent();
    hooks.doDragDrop = &DragLoop;
    savedHooks_ = PlatformHooksSet(hooks);
    savedTest_ = ListDragStartTestSet(&AlwaysDrags);
  }
  void TearDown() override {
    // These settings live outside the fixture and would leak into later tests, so they are put
    // back before the base class tears the windows down.
    ListDragStartTestSet(savedTest_);
    ListRowDragOperationSet(nullptr);
    PlatformHooksSet(savedHooks_);
    ControlWindowTest::TearDown();
  }
  // An open list of rows "0".."rows-1" whose area shows ten rows.
  MultiColumnListControl* MakeList(int32_t rows, bool hierarchical = false) {
    list_ = Insert(NewTestControl(AppControls().Of(kListBox).Build(), "List", 10, 10, 200, 140));
    ListBoxOf(list_)->selectionMode = 1;
    ListBoxOf(list_)->hierarchical = hierarchical;
    // The handlers go in before Open, because the peer picks them up when it is made.
    SetControlHandler(list_, kListBox, kListEventSelectionChanged,
                      reinterpret_cast<void*>(&OnSelection));
    SetControlHandler(list_, kListBox, kListEventRowsDropped, reinterpret_cast<void*>(&OnDropped));
    Open();
    g.list = list_;
    g.view = WindowViewOf(window_);
    // The peer is read after Open. A null one is reported here and passed on, and the caller's
    // ASSERT then ends the test.
    auto* p = static_cast<MultiColumnListControl*>(ListBoxOf(list_)->base.peer);
    EXPECT_NE(p, nullptr);
    if (!p) return nullptr;
    ShortRect area;
    p->ListRowsArea(&area);
    // A whole-number tenth of the area: 124 pixels would give rows of 12 with 4 left over. Five
    // rows then fill about half the area, which leaves room for a drop below the last one.
    ListBoxRowHeightSet(list_, 0, (area.bottom - area.top) / 10);
    for (int32_t i = 0; i < rows; ++i) {
      // Each row's text is its starting index, so a later order such as "1 3 0 2 4" shows directly
      // where every row came from.
      Str text(NewAscii(std::to_string(i).c_str()));
      ListBoxRowAdd(list_, text.get());
    }
    return p;
  }
  std::string Order(MultiColumnListControl* p) {
    std::string out;
    for (int32_t r = 0; r < p->RowCount(); ++r) out += (r ? " " : "") + CellText(list_, r);
    return out;
  }
  static std::set<int32_t> Selected(MultiColumnListControl* p) {
    std::set<int32_t> out;
    for (int32_t r = 0; r < p->RowCount(); ++r)
      if (p->ListRowSelectedQuery(r)) out.insert(r);
    return out;
  }
  // Writes the selection runs directly instead of going through the list's selecting call. The set
  // iterates in ascending order, so the single-row runs are added in row order.
  static void Select(MultiColumnListControl* p, const std::set<int32_t>& rows) {
    p->runs.Clear();
    for (int32_t r : rows) p->runs.Add(r, 1);
  }
  // A point (window coordinates) in the upper half of `row`, or below the
  // rows for the row count.
  static POINT DropPoint(MultiColumnListControl* p, int32_t row) {
    ShortRect area;
    p->ListRowsArea(&area);
    const int32_t h = p->ListRowHeight();
    // A quarter of a row down is in the upper half, so the drop lands before `row` and not after
    // it. With rows 12 high and the top row 0, row 3 gives 36 + 3 = 39 pixels below the area's
    // top.
    return POINT{area.left + 40, area.top + (row - p->topRow) * h + h / 4};
  }

  RuntimeObject* list_ = nullptr;
  PlatformHooks savedHooks_{};
  ListDragStartTest savedTest_ = nullptr;
};

// ---- Insertion and removal ------------------------------------------------------------

TEST_F(ListRowEditTest, InsertAndRemoveTable) {
  // `after` holds indices in the changed list. Inserting at 2 turns {2, 3, 4} into {3, 4, 5}: the
  // row that was at the insertion point moves down with its selection, and the new row is not
  // selected.
  struct Row {
    int32_t rows;
    std::set<int32_t> selected;
    char op;  // 'i' insert, 'r' remove
    int32_t at;
    int32_t result;  // the new index, or 1/0 for a removal
    int32_t count;
    std::set<int32_t> after;
    const char* why;
  } table[] = {
      {0, {}, 'i', -1, 0, 1, {}, "appending to an empty list gives row 0"},
      {5, {2, 3, 4}, 'i', 2, 2, 6, {3, 4, 5}, "inserting at 2 moves the selected rows down"},
      {5, {1}, 'i', 5, 5, 6, {1}, "inserting at the count appends"},
      {5, {1}, 'i', 6, -1, 5, {1}, "past the end: no row, no shift"},
      {5, {1}, 'i', -2, -1, 5, {1}, "a negative index other than -1"},
      {5, {2, 3}, 'r', 1, 1, 4, {1, 2}, "removing above the selection moves it up"},
      {5, {2, 3}, 'r', 2, 1, 4, {2}, "removing a selected row"},
      {5, {1}, 'r', 5, 0, 5, {1}, "removing past the end leaves the rows"},
  };
  for (const Row& r : table) {
    SCOPED_TRACE(r.why);
    MultiColumnListControl* p = MakeList(r.rows);
    ASSERT_NE(p, nullptr);
    Select(p, r.selected);
    Str text(NewAscii("new"));
    // Depth 0 and folder -1 make a plain top-level row. The removal's bool is widened so that both
    // operations compare against the same result column.
    const int32_t got = r.op == 'i' ? p->ListRowInsertAt(r.at, text.get(), 0, -1)
                                    : int32_t(p->ListRowRemoveAt(r.at));
    EXPECT_EQ(got, r.result);
    // The list's row count and its row storage are checked separately, since a refused or
    // half-done change could update one without the other.
    EXPECT_EQ(p->RowCount(), r.count);
    EXPECT_EQ(p->rows.Count(), r.count);
    EXPECT_EQ(Selected(p), r.after);
    NativeWindowsCloseAll();
  }
  RaiseCapture raises;
  MultiColumnListControl* p = MakeList(2);
  ASSERT_NE(p, nullptr);
  Str text(NewAscii("x"));
  // The peer's method answers a bad index with -1, but the public call raises. Two rows allow 0 to
  // 2, so 3 is the first index refused.
  ListBoxRowInsert(list_, 3, text.get());
  EXPECT_EQ(raises.lastClassName(), "OutOfBoundsException");
  EXPECT_EQ(p->RowCount(), 2);
}

// Removing a selected row raises the selection event, and the handler changes the list while that
// removal is still under way. With "remove row" 0 the later rows shift up by one, so taking index
// 2 again afterwards would lose "3"; the expected "1 3 4" rules that out.
TEST_F(ListRowEditTest, RemovalsFromHandlersDestroyEachRowOnce) {
  struct Row {
    const char* action;
    int32_t row;
    const char* order;
    const char* why;
  } table[] = {
      {"remove row", 2, "0 1 3 4", "the same row again: ignored"},
      {"remove row", 0, "1 3 4", "another row: both go, each once"},
      {"remove all", 0, "", "every row, the one being removed destroyed once"},
      {"add two", 0, "0 1 3 4 new a new b", "rows added meanwhile stay"},
  };
  for (const Row& r : table) {
    SCOPED_TRACE(r.why);
    MultiColumnListControl* p = MakeList(5);
    ASSERT_NE(p, nullptr);
    // The row's tag counts its destructions: one release per row record.
    RuntimeObject* tag = NewObject(AppControls().control.Build());
    // The row takes over one reference without retaining it, so the tag stands at 2 while the row
    // lives. One release brings it to 1; a row destroyed twice would bring it lower, and a leaked
    // row would leave 2.
    ObjectRetain(tag);
    p->ListRowGet(2)->tag = tag;
    // Row 2 has to be selected, or its removal changes no selection and the handler never runs.
    // The action is set afterwards, so that it is still unused when the removal starts.
    Select(p, {2});
    g.onSelection = r.action;
    g.row = r.row;
    ListBoxRowRemove(list_, 2);
    EXPECT_EQ(Order(p), r.order);
    EXPECT_EQ(p->RowCount(), p->rows.Count());
    EXPECT_EQ(tag->count, 1) << "the removed row released its tag exactly once";
    // The mark that guards against re-entry must be gone once the outermost removal returns, or
    // later removals would be taken for nested ones.
    EXPECT_FALSE(ListRowRemovalRunning(p->ListRowGet(0)));
    ObjectRelease(tag);
    NativeWindowsCloseAll();
  }
}

// Differs from the single removal above: rows a handler adds during a remove-all must go too, so
// the list has to end empty whatever the handler did.
TEST_F(ListRowEditTest, RemoveAllTakesWhatTheHandlersLeft) {
  for (const char* action : {"add two", "remove row"}) {
    SCOPED_TRACE(action);
    MultiColumnListControl* p = MakeList(4);
    ASSERT_NE(p, nullptr);
    Select(p, {1});
    g.onSelection = action;
    g.row = 3;
    ListBoxRowsRemoveAll(list_);
    EXPECT_EQ(p->RowCount(), 0);
    EXPECT_EQ(p->rows.Count(), 0);
    EXPECT_EQ(p->ListSelectionCount(), 0);
    NativeWindowsCloseAll();  // the leak check sees any row left behind
  }
}

// ---- Reordering by a drag -------------------------------------------------------------

TEST_F(ListRowEditTest, DroppingDraggedRowsReordersTheList) {
  // `eventIndex` is the drop row less the dragged rows above it, as if they had already been taken
  // out. Dragging {1, 3} to 5 gives 5 - 2 = 3: "0 2 4" remains, and "1 3" goes in at 3, which
  // leaves {3, 4} selected. A focus of -1 means the focus is not checked.
  struct Row {
    std::set<int32_t> selected;
    int32_t drop;  // the drop row (5: below the last row)
    const char* onDropped;
    bool handled;
    const char* order;
    std::set<int32_t> after;
    int32_t focus, eventIndex;
    const char* why;
  } table[] = {
      {{1, 3}, 0, "", false, "1 3 0 2 4", {0, 1}, 0, 0, "to the top, in their order"},
      {{1, 3}, 5, "", false, "0 2 4 1 3", {3, 4}, 3, 3, "to the end"},
      {{0}, 3, "", false, "1 2 0 3 4", {2}, 2, 2, "down: the target moves up past it"},
      {{1, 3}, 4, "", true, "0 1 2 3 4", {1, 3}, -1, 2, "a handled drop leaves the rows"},
      {{1, 3}, 0, "remove two", false, "0 1 2", {1}, -1, 0,
       "dragged rows the handler removed: no reorder"},
  };
  for (const Row& r : table) {
    SCOPED_TRACE(r.why);
    MultiColumnListControl* p = MakeList(5);
    ASSERT_NE(p, nullptr);
    p->reorderRows = 1;
    Select(p, r.selected);
    // With "remove two" the handler deletes row 3, one of the dragged rows. Row 1 still exists,
    // yet it is not moved either: a drag that has lost a row reorders nothing.
    g.onDropped = r.onDropped;
    g.droppedHandled = r.handled;
    g.dropAt = DropPoint(p, r.drop);
    g.droppedCalls = 0;
    // The press is on the first selected row, and the whole selection travels with it.
    EXPECT_TRUE(p->ListRowDrag(*r.selected.begin()));
    EXPECT_EQ(g.dragRuns, 1);
    EXPECT_EQ(g.droppedCalls, 1) << "the list's own rows reached its drop";
    EXPECT_EQ(g.droppedIndex, r.eventIndex);
    EXPECT_EQ(g.droppedParent, -1);
    EXPECT_EQ(Order(p), r.order);
    EXPECT_EQ(Selected(p), r.after);
    if (r.focus >= 0) {
      EXPECT_EQ(p->focusRow, r.focus);
    }
    // While its own rows are dragged, the list accepts a drop whatever the package holds. That
    // state must end with the drag, or later drags from elsewhere would be accepted too.
    EXPECT_EQ(p->ownRowsDrag, 0);
    EXPECT_EQ(p->draggedRows, nullptr);
    EXPECT_FALSE(p->DragTakes(5, 5, nullptr)) << "after the drag the list takes only its types";
    g.dragRuns = 0;
    NativeWindowsCloseAll();
  }
}

TEST_F(ListRowEditTest, ARowDragRunsWhenAllowedOrWhenItReorders) {
  struct Row {
    uint8_t dragRows, reorderRows;
    bool answer;
    int runs;
    const char* why;
  } table[] = {
      {1, 0, true, 1, "allowed"},
      {1, 0, false, 0, "refused with only the row-drag option: no drag"},
      {0, 1, false, 1, "refused but reordering: the drag runs with the arrow"},
  };
  ListRowDragOperationSet(&RowDragAnswer);
  for (const Row& r : table) {
    SCOPED_TRACE(r.why);
    MultiColumnListControl* p = MakeList(3);
    ASSERT_NE(p, nullptr);
    p->dragRows = r.dragRows;
    p->reorderRows = r.reorderRows;
    g.rowDragAnswer = r.answer;
    // The loop still counts this run before it finds no place to drop, so `runs` tells whether a
    // drag started, not whether it succeeded.
    g.dropAt = POINT{-100, -100};  // nowhere: nothing is dropped
    g.dragRuns = 0;
    EXPECT_TRUE(p->ListRowDrag(1)) << "the press is taken either way";
    EXPECT_EQ(g.dragRuns, r.runs);
    // Expected in the refused case too, where no drag loop ran at all.
    EXPECT_EQ(p->moved, 1);
    EXPECT_EQ(Order(p), "0 1 2");
    NativeWindowsCloseAll();
  }
}

// Fifty rows against ten visible ones are needed for the scroll bar and for room to move both
// ways. The steps build on one another: the top row goes 10, 9, 8, stays at 8, then returns to 9.
TEST_F(ListRowEditTest, AnOwnDragNearAnEdgeScrollsOneRowPerMove) {
  MultiColumnListControl* p = MakeList(50);
  ASSERT_NE(p, nullptr);
  ASSERT_TRUE(p->vertical.Shown());
  p->ListFirstVisibleRowSet(10);
  const int32_t height = p->bounds.bottom - p->bounds.top;
  struct Step {
    int32_t y, top;
    const char* why;
  } steps[] = {
      {2, 9, "the top 5 pixels of a list without header: up one"},
      {2, 8, "and one more per move"},
      {height / 2, 8, "the middle does not scroll"},
      {height - 2, 9, "the bottom 5 pixels: down one"},
  };
  // The flag is set by hand in place of a running drag, so single moves can be sent without the
  // drag loop.
  p->ownRowsDrag = 1;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.why);
    bool accepted = false;
    p->DragOverPeer(40, s.y, nullptr, &accepted);
    EXPECT_EQ(p->topRow, s.top);
  }
  p->ownRowsDrag = 0;
  // The steps ended at row 9, so the list is put back to 10. The same y of 2 that scrolled before
  // must now leave it alone.
  p->ListFirstVisibleRowSet(10);
  bool accepted = false;
  p->DragOverPeer(40, 2, nullptr, &accepted);
  EXPECT_EQ(p->topRow, 10) << "only the list's own drag scrolls it";
}

// ---- Hierarchical drops ---------------------------------------------------------------

class HierarchicalDropTest : public ListRowEditTest {
 protected:
  // A (expanded) > A1 (expanded) > A1a; B (collapsed); C.
  MultiColumnListControl* MakeTree() {
    // The rows come out as A 0, A1 1, A1a 2, B 3 and C 4, and the tests below use these indices.
    // Folder 1 is expanded, 0 is collapsed and -1 is no folder.
    MultiColumnListControl* p = MakeList(0, true);
    if (!p) return nullptr;
    const struct {
      const char* name;
      int16_t depth, folder;
    } rows[] = {{"A", 0, 1}, {"A1", 1, 1}, {"A1a", 2, -1}, {"B", 0, 0}, {"C", 0, -1}};
    for (const auto& r : rows) {
      Str text(NewAscii(r.name));
      p->ListRowInsertAt(-1, text.get(), r.depth, r.folder);
    }
    return p;
  }
};

// The rows on both sides of the drop limit its depth, and the pointer chooses within that range.
// Between B and C it may be 0 or 1, and the change comes at c0 + 26. Between A and A1 the range is
// just 1, so even the far left gives 1. Below C, which is no folder, it is just 0.
TEST_F(HierarchicalDropTest, DropDepthFollowsThePointerBelowFolders) {
  MultiColumnListControl* p = MakeTree();
  ASSERT_NE(p, nullptr);
  ShortRect area;
  p->ListRowsArea(&area);
  const int32_t c0 = p->columns[0].left - area.left;
  struct Row {
    int32_t drop, xr, depth;
    const char* why;
  } table[] = {
      {4, c0 + 20 + 5, 0, "below collapsed B: short of its text start + 6"},
      {4, c0 + 20 + 6, 1, "below collapsed B: from its text start + 6, into it"},
      {4, 0, 0, "far left: the shallow end"},
      {4, 150, 1, "far right: no deeper than B's child"},
      {1, 0, 1, "below expanded A, above its child: always A's child"},
      {5, 300, 0, "below the last row"},
  };
  p->ownRowsDrag = 1;
  for (const Row& r : table) {
    SCOPED_TRACE(r.why);
    const POINT at = DropPoint(p, r.drop);
    bool accepted = false;
    // `xr` counts from the left of the rows area and DropPoint answers in window coordinates,
    // while the peer expects offsets from its own bounds, so both are converted.
    p->DragOverPeer(r.xr + area.left - p->bounds.left, at.y - p->bounds.top, nullptr, &accepted);
    EXPECT_EQ(p->dropRow, r.drop);
    EXPECT_EQ(p->dropDepth, r.depth);
  }
  p->ownRowsDrag = 0;
}

// A's subtree is rows 0 to 2. Dropping at 2 with depth 2 would make A a child of A1, and at 1 with
// depth 1 a child of itself, so both are refused. At 4 with depth 1 the parent is B, which lies
// outside A1a's subtree.
TEST_F(HierarchicalDropTest, DropAllowedTable) {
  MultiColumnListControl* p = MakeTree();
  ASSERT_NE(p, nullptr);
  struct Row {
    std::vector<int32_t> dragged;
    int32_t drop, depth;
    bool allowed;
    const char* why;
  } table[] = {
      {{0}, 2, 2, false, "A into A1, its own subtree"},
      {{0}, 1, 1, false, "A under itself"},
      {{2}, 4, 1, true, "A1a into B"},
      {{0}, 5, 0, true, "A to the end"},
      {{1}, 6, 0, false, "a drop row past the end"},
      {{7}, 5, 0, false, "a dragged index that is gone"},
  };
  for (const Row& r : table) {
    SCOPED_TRACE(r.why);
    // The list gets a bare pointer into this vector, which is gone at the end of the pass. The
    // pointer is therefore set anew on each pass and cleared after the loop, before the window
    // closes.
    std::vector<int32_t> dragged = r.dragged;
    p->draggedRows = dragged.data();
    p->draggedCount = int32_t(dragged.size());
    p->dropRow = r.drop;
    p->dropDepth = r.depth;
    EXPECT_EQ(p->ListDropAllowed(), r.allowed);
  }
  p->draggedRows = nullptr;
  p->draggedCount = 0;
}

}  // namespace
