// The multi-column list in a shown window: its object model, presses, keys,
// the bracket around selection changes, scroll bars and its picture.
// test-alone: presses take the keyboard focus and the mouse capture
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "controls/listbox/column_list_peer.h"
#include "controls/listbox/list_box.h"
#include "core/strings/string_core.h"
#include "tests/controls/control_window_test.h"

namespace {

// The list reads the mouse buttons and the message time through replaceable functions. These
// globals feed them, so a test decides whether the button counts as held and how far apart two
// presses are, with no real mouse or waiting.
bool g_held = false;
bool Held() { return g_held; }
int32_t g_time = 1000;
int32_t Now() { return g_time; }

constexpr uint32_t kShift = 512, kControl = 4096;

// Records the bracket ends and double clicks the list reports.
struct Recorder final : SelectionListener {
  // One letter per call in the order received: a complete change reads "BE", one still open "B",
  // and a double click adds "D".
  std::string log;
  void SelectionDoubleClick(SelectableRowList*) noexcept override { log += "D"; }
  void SelectionChangeBegin(SelectableRowList*) noexcept override { log += "B"; }
  void SelectionChangeEnd(SelectableRowList*) noexcept override { log += "E"; }
  void SelectionScrolled(SelectableRowList*, int32_t) noexcept override {}
  bool SelectionRowsDropped(SelectableRowList*, int32_t, int32_t) noexcept override {
    return false;
  }
};

// Expands the runs into single rows, so a run with first 1 and count 4 becomes {1, 2, 3, 4}.
// Comparing sets keeps the tests independent of how the list splits or orders its runs.
std::set<int32_t> Selected(const SelectableRowList* p) {
  std::set<int32_t> out;
  for (int32_t i = 0; i < p->Runs().RunCount(); ++i)
    for (int32_t r = 0; r < p->Runs().Run(i).count; ++r) out.insert(p->Runs().Run(i).first + r);
  return out;
}

class ListBoxTest : public ControlWindowTest {
 protected:
  void SetUp() override {
    ControlWindowTest::SetUp();
    // Each setter returns the reader it replaces, which TearDown puts back. g_held is reset for
    // every test, but g_time only moves forward, so tests add to it and never assign it.
    oldHeld_ = ListButtonsHeldReaderSet(&Held);
    oldTime_ = DoubleClickMessageTimeSet(&Now);
    g_held = false;
  }
  void TearDown() override {
    ListButtonsHeldReaderSet(oldHeld_);
    DoubleClickMessageTimeSet(oldTime_);
    ControlWindowTest::TearDown();
  }

  // An open list of `rows` rows ("row 0", ...) whose area shows ten rows.
  MultiColumnListControl* MakeList(int32_t rows, int32_t mode = 1, int32_t height = 140) {
    list_ = Insert(NewTestControl(AppControls().Of(kListBox).Build(), "List", 10, 10, 200, height));
    // As the tables below show, mode 0 holds one row, 1 holds any set of rows and 2 holds one
    // unbroken range.
    ListBoxOf(list_)->selectionMode = mode;
    Open();
    // The peer is fetched after Open and belongs to the open window. Once NativeWindowsCloseAll
    // has run, the pointer must not be used.
    auto* p = static_cast<MultiColumnListControl*>(ListBoxOf(list_)->base.peer);
    // ASSERT cannot be used in a function that returns a value, so this reports the failure and
    // returns null. Each caller repeats the check with ASSERT_NE.
    EXPECT_NE(p, nullptr);
    if (!p) return nullptr;
    ShortRect area;
    p->ListRowsArea(&area);
    // The page of ten rows is what the navigation numbers rest on. The division drops at most 9
    // pixels, which is less than one row as soon as rows are 10 pixels or taller, so the page does
    // not grow to eleven.
    ListBoxRowHeightSet(list_, 0, (area.bottom - area.top) / 10);
    for (int32_t i = 0; i < rows; ++i) {
      Str text(NewAscii(("row " + std::to_string(i)).c_str()));
      ListBoxRowAdd(list_, text.get());
    }
    return p;
  }
  // The centre of a row on screen, window coordinates.
  POINT RowPoint(SelectableRowList* p, int32_t row) {
    ShortRect area;
    p->ListRowsArea(&area);
    const int32_t h = p->ListRowHeight();
    // The row may lie past the last one. With top row 0 and a height of 13, row 9 gives area.top +
    // 117 + 6, which in an 8-row list is visible empty space.
    return POINT{area.left + 20, area.top + (row - p->topRow) * h + h / 2};
  }
  void Select(SelectableRowList* p, std::initializer_list<int32_t> rows) {
    // The rows go straight into the run list, so no key or press logic runs. A test that depends
    // on focusRow, anchorRow or shiftAnchor has to set them itself.
    p->ListSelectionClear();
    for (int32_t r : rows) p->runs.Add(r, 1);
  }

  RuntimeObject* list_ = nullptr;
  ListButtonsHeldReader oldHeld_ = nullptr;
  MessageTimeReader oldTime_ = nullptr;
};

// ---- Object model ---------------------------------------------------------------------

int32_t Marker(RuntimeObject*) { return 0; }
// The bodies do not matter. The test compares only the addresses, to see which slot each handler
// ended up in.
int32_t Marker2(RuntimeObject*) { return 0; }
int32_t KeyMarker(RuntimeObject*) { return 0; }

TEST_F(ListBoxTest, ANewListHasOneFullWidthColumnAndItsHandlersInSlotOrder) {
  list_ = Insert(NewTestControl(AppControls().Of(kListBox).Build(), "List", 10, 10, 200, 100));
  SetControlHandler(list_, kListBox, kListEventSelectionChanged, reinterpret_cast<void*>(&Marker));
  SetControlHandler(list_, kListBox, kListEventRowCompare, reinterpret_cast<void*>(&Marker2));
  // The key-down event is declared by the bounded control, not by the list, yet it must land among
  // the list's own events in slot 2.
  SetControlHandler(list_, kBoundedControl, kBoundedEventKeyDown,
                    reinterpret_cast<void*>(&KeyMarker));
  Open();
  auto* p = static_cast<MultiColumnListControl*>(ListBoxOf(list_)->base.peer);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->ColumnCount(), 1);
  ShortRect content{};
  p->ListContentRect(&content);
  EXPECT_EQ(p->columns[0].right - p->columns[0].left, content.right - content.left)
      << "as wide as the control inside its border";
  // The control is 200 wide, so this allows a border of at most 2 pixels on each side.
  EXPECT_GE(content.right - content.left, 196);
  EXPECT_EQ(p->sortedColumn, -1);
  StringRecord* heading = p->ListColumnTextsJoined(0);
  EXPECT_TRUE(StringEqualsCString(&heading, "0"));
  StringRelease(heading);
  EXPECT_EQ(p->Handler(0), reinterpret_cast<void*>(&Marker)) << "selection changed is first";
  EXPECT_EQ(p->Handler(2), reinterpret_cast<void*>(&KeyMarker)) << "the key-down event is third";
  EXPECT_EQ(p->Handler(23), reinterpret_cast<void*>(&Marker2)) << "row compare is last";
  // The remaining slots must be null, which catches a handler that is stored twice or shifted by
  // one.
  for (int i = 1; i < 23; ++i) {
    if (i == 2) continue;
    EXPECT_EQ(p->Handler(i), nullptr) << i;
  }
}

TEST_F(ListBoxTest, ColumnCountsKeepThePerColumnObjects) {
  MultiColumnListControl* p = MakeList(0);
  ASSERT_NE(p, nullptr);
  p->ListColumnCountSet(0);
  EXPECT_EQ(p->ColumnCount(), 1) << "0 becomes 1";
  p->ListColumnCountSet(5);
  std::vector<RuntimeObject*> objects;
  for (int32_t c = 0; c < 5; ++c) {
    RuntimeObject* o = NewObject(AppControls().control.Build());
    // NewObject's reference stays with the test and the retained one passes to the list, so each
    // count is 2. After shrinking to two columns, objects 0 and 1 are still at 2, while 2, 3 and 4
    // are down to the test's single reference.
    ObjectRetain(o);  // the list takes one reference
    ASSERT_TRUE(p->ListColumnObjectSet(c, o));
    objects.push_back(o);
  }
  p->ListColumnCountSet(2);
  EXPECT_EQ(p->ColumnCount(), 2);
  for (int32_t c = 0; c < 5; ++c)
    EXPECT_EQ(objects[c]->count, c < 2 ? 2 : 1) << "column " << c << (c < 2 ? " kept" : " released");
  // Reading past the count gives null, whereas setting past it raises an exception and returns
  // false.
  EXPECT_EQ(p->ListColumnObject(3), nullptr);
  RaiseCapture raises;
  EXPECT_FALSE(p->ListColumnObjectSet(2, nullptr)) << "past the count";
  EXPECT_EQ(raises.lastClassName(), "OutOfBoundsException");
  for (RuntimeObject* o : objects) ObjectRelease(o);
}

TEST_F(ListBoxTest, RowHeightTable) {
  MultiColumnListControl* p = MakeList(0);
  ASSERT_NE(p, nullptr);
  // Taken from the list at run time, so the expectations hold with whatever font the machine
  // supplies. With a font height of 15, for example, the hierarchical row expects 18, and with 22
  // it expects 22.
  const int32_t font = p->ListFontLineHeight();
  struct Row {
    int32_t asked;
    bool hierarchical;
    int32_t expected;
    const char* why;
  } rows[] = {
      {30, false, 30, "the framework's height"},
      {-1, false, font, "negative: the font's height"},
      {-1, true, std::max(font, 18), "hierarchical rows are at least 18"},
      {0, false, font, "0 reads as the default, never a divisor of 0"},
  };
  for (const Row& r : rows) {
    ListBoxOf(list_)->rowHeight = r.asked;
    p->hierarchical = r.hierarchical;
    // The fields are written directly, so this call is what makes the list work out its row height
    // again.
    p->ListFontChanged();
    EXPECT_EQ(p->ListRowHeight(), r.expected) << r.why;
    EXPECT_GE(p->RowsPerPage(), 0) << r.why;
  }
}

TEST_F(ListBoxTest, ClosingReleasesEveryRowTagOnce) {
  MultiColumnListControl* p = MakeList(3);
  ASSERT_NE(p, nullptr);
  RuntimeObject* tag = NewObject(AppControls().control.Build());
  for (int32_t r = 0; r < 3; ++r) {
    // One reference per row brings the count to 4. Closing must give back exactly three: a count
    // above 1 afterwards means a row kept its tag, and one below means a double release.
    ObjectRetain(tag);
    p->ListRowGet(r)->tag = tag;
  }
  // The flag hides the rows from ListRowGet, so teardown must not depend on that accessor to reach
  // the tags.
  ListBoxOf(list_)->rowsUnavailable = 1;
  EXPECT_EQ(p->ListRowGet(0), nullptr) << "no row while rows are unavailable";
  NativeWindowsCloseAll();
  EXPECT_EQ(tag->count, 1) << "the rows went with the peer, flag or not";
  ObjectRelease(tag);
}

TEST_F(ListBoxTest, CellsReadBackAndRowsGoAway) {
  MultiColumnListControl* p = MakeList(2);
  ASSERT_NE(p, nullptr);
  Str text(NewAscii("third"));
  // Column 2 is outside the single column the list shows. Cell text is stored all the same and
  // moves with its row when row 0 is removed.
  ListBoxCellSet(list_, 1, 2, text.get());
  StringRecord* out = nullptr;
  ListBoxCellGet(&out, list_, 1, 2);
  EXPECT_TRUE(StringEqualsCString(&out, "third"));
  ListBoxCellGet(&out, list_, 0, 0);
  EXPECT_TRUE(StringEqualsCString(&out, "row 0"));
  ListBoxCellGet(&out, list_, 0, 2);
  EXPECT_EQ(out, nullptr) << "an empty cell";
  ListBoxRowRemove(list_, 0);
  ListBoxCellGet(&out, list_, 0, 2);
  EXPECT_TRUE(StringEqualsCString(&out, "third")) << "row 1 moved up";
  StringRelease(out);
  EXPECT_EQ(ListBoxListCountGet(list_, 0), 1);
  RaiseCapture raises;
  // One row is left by now, so index 5 is outside. Exactly one exception is expected.
  ListBoxRowRemove(list_, 5);
  EXPECT_EQ(raises.count(), 1u);
  EXPECT_EQ(raises.lastClassName(), "OutOfBoundsException") << "a row outside raises";
}

// ---- Navigation -----------------------------------------------------------------------

TEST_F(ListBoxTest, NavigationKeyTable) {
  // before, focus and top are the state set up ahead of the key, and the fields ending in After
  // are the state expected once it has been handled.
  struct Row {
    int32_t rows, mode;
    std::set<int32_t> before;
    int32_t focus, top;
    uint32_t key, modifiers;
    std::set<int32_t> after;
    int32_t focusAfter, topAfter;
    const char* why;
  } table[] = {
      {0, 1, {}, 0, 0, kListKeyHome, 0, {}, 0, 0, "Home on an empty list"},
      {0, 1, {}, 0, 0, kListKeyEnd, 0, {}, 0, 0, "End on an empty list"},
      {0, 1, {}, 0, 0, kListKeyPageDown, 0, {}, 0, 0, "Page Down on an empty list"},
      {0, 1, {}, 0, 0, kListKeyPageUp, 0, {}, 0, 0, "Page Up on an empty list"},
      {0, 1, {}, 0, 0, kListKeyDown, 0, {}, 0, 0, "Down on an empty list"},
      {1, 1, {}, 0, 0, kListKeyDown, 0, {0}, 0, 0, "Down with nothing selected takes row 0"},
      {1, 1, {0}, 0, 0, kListKeyDown, 0, {0}, 0, 0, "Down on the last row stays"},
      {1, 1, {0}, 0, 0, kListKeyUp, 0, {0}, 0, 0, "Up on the first row stays"},
      {1, 0, {0}, 0, 0, kListKeyPageDown, 0, {0}, 0, 0, "Page Down with one row"},
      {3, 1, {0, 1, 2}, 2, 0, kListKeyUp, 0, {0}, 0, 0, "Up collapses to the topmost"},
      {3, 1, {0, 1, 2}, 0, 0, kListKeyDown, 0, {2}, 2, 0, "Down collapses to the lowest"},
      {3, 1, {0}, 0, 0, kListKeyDown, kShift, {0, 1}, 1, 0, "Shift Down grows downward"},
      {3, 1, {1}, 1, 0, kListKeyUp, kShift, {0, 1}, 0, 0, "Shift Up grows upward"},
      {3, 0, {1}, 1, 0, kListKeyUp, kShift, {0}, 0, 0, "one-row mode ignores Shift"},
      {3, 1, {1}, 1, 0, kListKeyDown, 256, {1}, 1, 0, "Command keys are not the list's"},
      {1000, 1, {0}, 0, 0, kListKeyPageDown, 0, {9}, 9, 0, "Page Down to the page's end"},
      {1000, 1, {9}, 9, 0, kListKeyPageDown, 0, {18}, 18, 9, "then a page on"},
      {1000, 1, {5}, 5, 0, kListKeyEnd, 0, {999}, 999, 990, "End"},
      {1000, 1, {999}, 999, 990, kListKeyPageUp, 0, {990}, 990, 990, "Page Up to the page's top"},
      {1000, 1, {990}, 990, 990, kListKeyPageUp, 0, {981}, 981, 981, "then a page back"},
      {1000, 1, {500}, 500, 495, kListKeyHome, 0, {0}, 0, 0, "Home"},
      {1000, 1, {0}, 0, 0, kListKeyUp, 0, {0}, 0, 0, "Up at the top"},
  };
  // A page step keeps one row in view. From row 0 Page Down first goes to 9, the last row shown.
  // From 9 it goes to 18 with top row 9, so old row 9 becomes the first. End gives top row 990,
  // which is 1000 rows less a page of 10.
  for (const Row& r : table) {
    SCOPED_TRACE(r.why);
    MultiColumnListControl* p = MakeList(r.rows, r.mode);
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->RowsPerPage(), 10);
    // Select takes an initializer list and the table holds sets, so this call only clears and the
    // loop adds the rows.
    Select(p, {});
    for (int32_t s : r.before) p->runs.Add(s, 1);
    p->focusRow = r.focus;
    p->ListFirstVisibleRowSet(r.top);
    // If the list had clamped the requested top row, the expected values would describe another
    // starting point, so the row stops here.
    ASSERT_EQ(p->topRow, r.top);
    const bool handled = p->ListKeyDown(r.key, 0, r.modifiers);
    // Only the Command key is declined. A key that changes nothing, even on an empty list, still
    // counts as handled.
    EXPECT_EQ(handled, r.modifiers != 256);
    EXPECT_EQ(Selected(p), r.after);
    EXPECT_EQ(p->focusRow, r.focusAfter);
    EXPECT_EQ(p->topRow, r.topAfter);
    NativeWindowsCloseAll();
  }
}

TEST_F(ListBoxTest, PagingWithRowsTallerThanTheAreaStillMovesTheRightWay) {
  MultiColumnListControl* p = MakeList(5);
  ASSERT_NE(p, nullptr);
  ListBoxRowHeightSet(list_, 0, 1000);
  // With no whole row fitting, a step of page size less one would be -1 and Page Down would go up.
  // The step must therefore be at least one row, taking 0 to 1 and back.
  ASSERT_EQ(p->RowsPerPage(), 0);
  p->ListSelectRow(0, false);
  p->focusRow = 0;
  p->ListKeyDown(kListKeyPageDown, 0, 0);
  EXPECT_EQ(Selected(p), (std::set<int32_t>{1})) << "down, never up";
  EXPECT_EQ(p->topRow, 1);
  p->ListKeyDown(kListKeyPageUp, 0, 0);
  EXPECT_EQ(Selected(p), (std::set<int32_t>{0}));
  EXPECT_EQ(p->topRow, 0);
  EXPECT_TRUE(p->ListWheel(0, 3));
  EXPECT_EQ(p->topRow, 3);
  // Three rows down and then ten up would be row -7, which is clamped to 0.
  EXPECT_TRUE(p->ListWheel(0, -10));
  EXPECT_EQ(p->topRow, 0) << "the wheel never goes above the first row";
}

TEST_F(ListBoxTest, RealKeysReachTheList) {
  MultiColumnListControl* p = MakeList(3);
  ASSERT_NE(p, nullptr);
  // SendMessageW returns only after the message has been handled, so the index can be read at
  // once. The first Down takes row 0 and the second row 1.
  SendMessageW(p->Handle(), WM_KEYDOWN, VK_DOWN, 0);
  SendMessageW(p->Handle(), WM_KEYDOWN, VK_DOWN, 0);
  EXPECT_EQ(ListBoxListIndexGet(list_, 0), 1);
  SendMessageW(p->Handle(), WM_KEYDOWN, VK_END, 0);
  EXPECT_EQ(ListBoxListIndexGet(list_, 0), 2);
}

// ---- Presses --------------------------------------------------------------------------

TEST_F(ListBoxTest, PressTableByModifiersModeAndKeepASelection) {
  // The two anchors serve different presses. Shift alone runs from shiftAnchor: with 2, a press on
  // 5 gives 2 to 5 and replaces the rest. Control with Shift runs from anchorRow: with 7, a press
  // on 5 adds 5 to 7 and keeps row 2.
  struct Row {
    int32_t mode;
    uint8_t keep;
    std::set<int32_t> before;
    int32_t anchor, shiftAnchor, row;  // row -1: below the last row
    uint32_t modifiers;
    std::set<int32_t> after;
    const char* why;
  } table[] = {
      {1, 0, {2, 4}, 4, 2, 3, 0, {3}, "a plain press selects the one row"},
      {1, 0, {2, 4}, 4, 2, 3, kControl, {2, 3, 4}, "Control adds the row"},
      {1, 0, {2, 3, 4}, 4, 2, 3, kControl, {2, 4}, "Control takes it off again"},
      {1, 0, {2, 4}, 4, 2, 5, kShift, {2, 3, 4, 5}, "Shift runs from the shift anchor"},
      {1, 0, {2, 7}, 7, 2, 5, kControl | kShift, {2, 5, 6, 7}, "Control Shift adds from the anchor"},
      {1, 1, {3}, 3, 3, 3, kControl, {3}, "keep-a-selection keeps the only row"},
      {1, 1, {3, 4}, 3, 3, 3, kControl, {4}, "but not one of two"},
      {0, 0, {2}, 2, 2, 3, kControl, {3}, "one-row mode replaces"},
      {0, 0, {2}, 2, 2, 5, kShift, {5}, "one-row mode has no ranges"},
      {2, 0, {4}, 4, 4, 3, kControl, {3, 4}, "range mode: a touching row extends"},
      {2, 0, {4}, 4, 4, 7, kControl, {7}, "range mode: another row replaces"},
      {2, 0, {4, 5}, 4, 2, 7, kShift, {2, 3, 4, 5, 6, 7}, "range mode: Shift makes one range"},
      {1, 0, {2, 4}, 4, 2, -1, 0, {}, "empty space clears"},
      {1, 1, {2, 4}, 4, 2, -1, 0, {2, 4}, "unless keep-a-selection"},
  };
  for (const Row& r : table) {
    SCOPED_TRACE(r.why);
    MultiColumnListControl* p = MakeList(8, r.mode);
    ASSERT_NE(p, nullptr);
    Recorder rec;
    p->selectionListener = &rec;
    p->keepSelection = r.keep;
    Select(p, {});
    for (int32_t s : r.before) p->runs.Add(s, 1);
    p->anchorRow = r.anchor;
    p->shiftAnchor = r.shiftAnchor;
    // The list has 8 rows on a page of ten, so slot 9 is still inside the control but below the
    // last row.
    const POINT at = RowPoint(p, r.row < 0 ? 9 : r.row);
    g_time += 10000;  // never a double click
    EXPECT_TRUE(p->MouseDownAt(at.x, at.y, r.modifiers));
    EXPECT_EQ(Selected(p), r.after);
    // Held() is false here, so the press opens and closes its change inside MouseDownAt. Even a
    // press that leaves the selection as it was logs "BE"; only empty space with keepSelection set
    // logs nothing.
    EXPECT_EQ(rec.log, r.row < 0 && r.keep ? "" : "BE") << "one bracket per press";
    NativeWindowsCloseAll();
  }
}

TEST_F(ListBoxTest, BracketsPairAcrossPressDragAndEveryWayAPressEnds) {
  MultiColumnListControl* p = MakeList(8);
  ASSERT_NE(p, nullptr);
  Recorder rec;
  p->selectionListener = &rec;
  const HWND w = p->Handle();
  const auto client = [&](int32_t row) {
    const POINT at = RowPoint(p, row);
    // RowPoint answers in window coordinates, while mouse messages carry positions relative to the
    // peer's own window, so the peer's origin is subtracted.
    return MAKELPARAM(at.x - p->bounds.left, at.y - p->bounds.top);
  };
  struct Ending {
    const char* why;
    void (*end)(HWND w, LPARAM at);
  } endings[] = {
      {"the release", [](HWND w, LPARAM at) { SendMessageW(w, WM_LBUTTONUP, 0, at); }},
      {"capture lost", [](HWND, LPARAM) { ReleaseCapture(); }},
      {"focus lost", [](HWND, LPARAM) { SetFocus(nullptr); }},
  };
  for (const Ending& e : endings) {
    SCOPED_TRACE(e.why);
    rec.log.clear();
    g_time += 10000;
    // Must be set before the press. With the button reported as held, the list goes on tracking
    // after MouseDown and leaves the change open for the drag.
    g_held = true;
    SendMessageW(w, WM_LBUTTONDOWN, MK_LBUTTON, client(1));
    EXPECT_EQ(rec.log, "B") << "the press keeps its change open";
    SendMessageW(w, WM_MOUSEMOVE, MK_LBUTTON, client(4));
    // Removing a row outside the selection while the change is open must neither end it nor start
    // a second one.
    p->ListRowRemove(7);
    EXPECT_EQ(Selected(p), (std::set<int32_t>{1, 2, 3, 4})) << "dragged over";
    EXPECT_EQ(rec.log, "B") << "nothing more while it is open";
    g_held = false;
    e.end(w, client(4));
    EXPECT_EQ(rec.log, "BE");
    // The nesting count has to be back at 0 for each ending, or the next change would count as an
    // inner one and go unreported.
    EXPECT_EQ(p->changeNesting, 0);
    // Replaces the removed row, so the next ending again starts with 8 rows and has a row 7 to
    // remove.
    Str text(NewAscii("again"));
    ListBoxRowAdd(list_, text.get());
  }
  rec.log.clear();
  p->keepSelection = 1;
  const POINT below = RowPoint(p, 9);
  p->MouseDownAt(below.x, below.y, 0);
  EXPECT_EQ(rec.log, "") << "a press that changes nothing opens and ends nothing";
  p->ListKeyDown(kListKeyDown, 0, 0);
  // Expected to add nothing to the log, so the single "BE" belongs to the Down key before it.
  p->ListRowsRemoved(0, 0);
  EXPECT_EQ(rec.log, "BE");
}

TEST_F(ListBoxTest, ADoubleClickReportsItselfAndLeavesTheSelection) {
  MultiColumnListControl* p = MakeList(4);
  ASSERT_NE(p, nullptr);
  Recorder rec;
  p->selectionListener = &rec;
  const POINT at = RowPoint(p, 2);
  g_time += 10000;
  p->MouseDownAt(at.x, at.y, 0);
  // The same point only 50 later makes the second press a double click. It logs "D" alone, with no
  // second bracket, so the selection is not touched again.
  g_time += 50;
  p->MouseDownAt(at.x, at.y, 0);
  EXPECT_EQ(rec.log, "BED");
  EXPECT_EQ(Selected(p), (std::set<int32_t>{2}));
}

// ---- Scroll bars and painting ---------------------------------------------------------

TEST_F(ListBoxTest, ScrollBarChangesReachThePlatformOncePerBatch) {
  MultiColumnListControl* p = MakeList(0);
  ASSERT_NE(p, nullptr);
  // Clears what opening the window left pending, so the style check below sees only the effect of
  // the fifty adds.
  MessageLoopProcessPending();
  for (int32_t i = 0; i < 50; ++i) {
    Str text(NewAscii("r"));
    ListBoxRowAdd(list_, text.get());
  }
  EXPECT_TRUE(p->vertical.Shown());
  // The maximum is the highest possible top row: 50 rows less the 10 on a page.
  EXPECT_EQ(p->vertical.Maximum(), 40);
  // The list's own scroll state is already up to date, but the window style changes only when the
  // message loop runs, so fifty adds cost one update of the real bar.
  EXPECT_EQ(GetWindowLongW(p->Handle(), GWL_STYLE) & WS_VSCROLL, 0) << "not yet told";
  MessageLoopProcessPending();
  EXPECT_NE(GetWindowLongW(p->Handle(), GWL_STYLE) & WS_VSCROLL, 0);
  SCROLLINFO info{sizeof info, SIF_ALL, 0, 0, 0, 0, 0};
  ASSERT_TRUE(GetScrollInfo(p->Handle(), SB_VERT, &info));
  // In Win32 a bar with a page size can scroll no further than nMax - nPage + 1, and that has to
  // equal the list's own maximum.
  EXPECT_EQ(info.nMax - int(info.nPage) + 1, 40);
  // The bar's requests arrive as messages of the list's own window.
  SendMessageW(p->Handle(), WM_VSCROLL, SB_LINEDOWN, 0);
  EXPECT_EQ(p->topRow, 1);
  SendMessageW(p->Handle(), WM_VSCROLL, SB_PAGEDOWN, 0);
  EXPECT_EQ(p->topRow, 1 + p->vertical.PageStep());
  SendMessageW(p->Handle(), WM_VSCROLL, SB_BOTTOM, 0);
  EXPECT_EQ(p->topRow, 40);
  ListBoxRowsRemoveAll(list_);
  // With no rows left the top row must drop from 40 to 0 at once, without waiting for the message
  // loop.
  EXPECT_EQ(p->topRow, 0);
  EXPECT_FALSE(p->vertical.Shown()) << "hidden when every row fits";
}

// A scroll-bar control inside a peer reports to its own target, not to the
// peer's bars.
struct ScrollTarget final : NativeChildTarget {
  std::string log;
  bool ChildCommand(uint32_t) noexcept override { return false; }
  bool ChildNotify(const NMHDR*, LRESULT*) noexcept override { return false; }
  bool ChildScroll(bool vertical, uint32_t code) noexcept override {
    // The letter gives the direction and the number the request code. SB_LINEDOWN is 1 and
    // SB_PAGEUP is 2, so the two messages below read "h1v2".
    log += (vertical ? "v" : "h") + std::to_string(code);
    return true;
  }
};

TEST_F(ListBoxTest, AScrollBarControlsRequestsReachItsTarget) {
  MultiColumnListControl* p = MakeList(50);
  ASSERT_NE(p, nullptr);
  HWND bar = CreateWindowExW(0, L"SCROLLBAR", L"", WS_CHILD | SBS_HORZ, 0, 0, 50, 10, p->Handle(),
                             nullptr, nullptr, nullptr);
  ASSERT_NE(bar, nullptr);
  ScrollTarget target;
  NativeChildTargetSet(bar, &target);
  // A scroll message from a control carries its handle in lParam, while one from the window's own
  // bar carries 0. That is what lets the list pass this one on to the target.
  SendMessageW(p->Handle(), WM_HSCROLL, SB_LINEDOWN, reinterpret_cast<LPARAM>(bar));
  SendMessageW(p->Handle(), WM_VSCROLL, SB_PAGEUP, reinterpret_cast<LPARAM>(bar));
  EXPECT_EQ(target.log, "h1v2");
  EXPECT_EQ(p->topRow, 0) << "the list's own bar did not move";
  // The target lives on the stack, so it is detached before the bar is destroyed and the test
  // returns.
  NativeChildTargetSet(bar, nullptr);
  DestroyWindow(bar);
}

TEST_F(ListBoxTest, ThePictureShowsTheSelectedRow) {
  MultiColumnListControl* p = MakeList(3);
  ASSERT_NE(p, nullptr);
  ListBoxListIndexSet(list_, 0, 1);
  // Without the focus the selection shows in the inactive colour.
  p->ListFocusGained();
  // RDW_UPDATENOW paints before the call returns, so the offscreen picture is current when it is
  // read.
  RedrawWindow(p->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  DibPicture* picture = p->Offscreen();
  ASSERT_NE(picture, nullptr);
  int32_t cookie = 0;
  // The DC is borrowed. The cookie filled in here has to go back to PictureDcUnlock once the last
  // pixel has been read.
  HDC dc = picture->PictureDcLock(&cookie);
  ASSERT_NE(dc, nullptr);
  const auto pixel = [&](int32_t row) {
    const POINT at = RowPoint(p, row);
    // Sampled 30 pixels in from the right edge, clear of the short texts at the left, so the
    // colour is the row's background. The picture starts at the peer's corner, so bounds is
    // subtracted from the window coordinates.
    return GetPixel(dc, p->bounds.right - p->bounds.left - 30, at.y - p->bounds.top);
  };
  EXPECT_EQ(pixel(1), GetSysColor(COLOR_HIGHLIGHT));
  EXPECT_EQ(pixel(0), GetSysColor(COLOR_WINDOW));
  EXPECT_EQ(pixel(2), GetSysColor(COLOR_WINDOW));
  // The first cell's text is drawn near the row's left edge.
  const POINT text = RowPoint(p, 0);
  // The exact glyph pixels depend on the font, so the scan covers 60 columns and the 13 lines
  // around the middle of row 0 and stops at the first pixel that is not the background colour.
  bool inked = false;
  for (int32_t x = 0; x < 60 && !inked; ++x)
    for (int32_t dy = -6; dy <= 6 && !inked; ++dy)
      inked = GetPixel(dc, x, text.y - p->bounds.top + dy) != GetSysColor(COLOR_WINDOW);
  EXPECT_TRUE(inked);
  picture->PictureDcUnlock(cookie);
}

}  // namespace
