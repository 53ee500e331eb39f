// Cells of the multi-column list: texts set and read back for cells, rows,
// columns and the whole list; borders; check-box presses; and the in-place
// edit through a text field's peer.
// test-alone: the editor takes the keyboard focus
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/container/control_container.h"
#include "controls/listbox/list_box.h"
#include "controls/listbox/list_cells.h"
#include "core/strings/string_core.h"
#include "tests/controls/control_window_test.h"
#include "tests/support/allocation_sweep.h"

namespace {

// Milliseconds, moved by hand: the fixture installs Now as the clock for double clicks, so a press
// is quick or slow by arithmetic on this value and not by how fast the machine runs.
int32_t g_time = 0;
int32_t Now() { return g_time; }

// One pair of row and column for each cell action, in the order they came. Tests clear it just
// before the step they count, because earlier steps may add to it.
std::vector<std::pair<int32_t, int32_t>> g_actions;
int32_t ActionSeen(RuntimeObject*, int32_t row, int32_t column) {
  g_actions.push_back({row, column});
  return 0;
}
int32_t g_editEnds = 0;
int32_t EditEndSeen(RuntimeObject*, int32_t, int32_t) {
  ++g_editEnds;
  return 0;
}

// The editor's events; the key handler takes "q". Either may close the
// list from inside the editor's message.
enum class CloseIn { kNowhere, kKey, kTextChange };
CloseIn g_closeIn = CloseIn::kNowhere;
int32_t g_textChanges = 0;
// Counts first and closes second. ControlPeerClose takes the list's peer away while the editor's
// message is still on the stack, so nothing after it may use the list.
int32_t TextChangedSeen(RuntimeObject* list, int32_t, int32_t) {
  ++g_textChanges;
  if (g_closeIn == CloseIn::kTextChange) ControlPeerClose(list);
  return 0;
}
std::vector<std::string> g_keys;
// The bytes of the key are copied into g_keys before the list may be closed, and the answer is
// worked out from that copy, so key is not read after the close. A nonzero answer means the key is
// used up and the editor must not insert it.
int32_t CellKeySeen(RuntimeObject* list, int32_t, int32_t, StringRecord* key) {
  g_keys.push_back(BytesOf(key));
  if (g_closeIn == CloseIn::kKey) ControlPeerClose(list);
  return g_keys.back() == "q";
}

class ListCellsTest : public ControlWindowTest {
 protected:
  void SetUp() override {
    ControlWindowTest::SetUp();
    // The setter hands back the reader it replaces. TearDown must put that one back, or later
    // tests would go on reading g_time.
    oldTime_ = DoubleClickMessageTimeSet(&Now);
    g_actions.clear();
    g_editEnds = 0;
    g_closeIn = CloseIn::kNowhere;
  }
  void TearDown() override {
    DoubleClickMessageTimeSet(oldTime_);
    ControlWindowTest::TearDown();
  }
  // Builds an open list whose column 0 reads "r0", "r1" and so on, with the other columns empty.
  // The peer is read from the control after Open and is null if none was made, so callers assert
  // on the result before using it.
  MultiColumnListControl* MakeList(int32_t rows, int32_t columns, int32_t rowHeight = 20) {
    list_ = Insert(NewTestControl(AppControls().Of(kListBox).Build(), "List", 10, 10, 240, 160));
    ListBoxOf(list_)->selectionMode = 1;
    SetControlHandler(list_, kListBox, kListEventCellAction, reinterpret_cast<void*>(&ActionSeen));
    SetControlHandler(list_, kListBox, kListEventCellEditEnd, reinterpret_cast<void*>(&EditEndSeen));
    SetControlHandler(list_, kListBox, kListEventCellTextChanged,
                      reinterpret_cast<void*>(&TextChangedSeen));
    SetControlHandler(list_, kListBox, kListEventCellKey, reinterpret_cast<void*>(&CellKeySeen));
    Open();
    auto* p = static_cast<MultiColumnListControl*>(ListBoxOf(list_)->base.peer);
    EXPECT_NE(p, nullptr);
    if (!p) return nullptr;
    ListBoxColumnCountSet(list_, 0, columns);
    // The same width rule goes to each column, and the layout runs once after the loop, when all
    // the rules are in place.
    Str width(NewAscii("60"));
    for (int32_t c = 0; c < columns; ++c) p->ListColumnWidthRuleSet(c, width.get());
    p->ListColumnsLayout();
    ListBoxRowHeightSet(list_, 0, rowHeight);
    for (int32_t r = 0; r < rows; ++r) {
      Str text(NewAscii(("r" + std::to_string(r)).c_str()));
      ListBoxRowAdd(list_, text.get());
    }
    return p;
  }
  // A row or column of -1 stands for all of them. With explicitRange false and both at -1, the
  // selected rows are read instead. Take turns the returned record into a std::string for
  // comparing.
  std::string Range(MultiColumnListControl* p, int32_t row, int32_t column, bool explicitRange = true) {
    return Take(p->ListCellRangeText(explicitRange, row, column));
  }
  // A row of -1 spreads the lines of the text over the rows, and a column of -1 spreads the
  // tab-separated pieces over the columns. With headings set, the first line goes to the column
  // headings and row 0 starts at the second line.
  void Set(MultiColumnListControl* p, int32_t row, int32_t column, const char* text,
           bool headings = false) {
    Str t(NewUtf8(text));
    p->ListCellTextSet(row, column, t.get(), headings);
  }

  RuntimeObject* list_ = nullptr;
  MessageTimeReader oldTime_ = nullptr;
};

// ---- Texts ----------------------------------------------------------------------------

TEST_F(ListCellsTest, TextsSetAndReadBackTable) {
  MultiColumnListControl* p = MakeList(3, 3);
  ASSERT_NE(p, nullptr);
  // The list has three columns, so column 100 is inside the storable range but outside what a
  // whole-row read joins: three cells give two tabs.
  Set(p, 0, 100, "far");
  EXPECT_EQ(Take(p->ListCellText(0, 100)), "far") << "stored past the columns";
  EXPECT_EQ(Range(p, 0, -1), "r0\t\t") << "but read only up to the column count";
  EXPECT_EQ(Range(p, 0, 100), "far") << "unless asked for by column";

  // The pieces are "a", "b", "" and "". Only the first three belong to visible columns, which is
  // why the whole-row read ends after the second tab.
  Set(p, 1, -1, "a\tb\t\t");
  EXPECT_EQ(Take(p->ListCellText(1, 3)), "") << "three tabs give four cells, the last empty";
  EXPECT_EQ(Range(p, 1, -1), "a\tb\t");

  Set(p, 2, -1, "x\ty\tz");
  // Rows 1 and 2 end up selected and row 0 does not, so "r0" must be missing from the copy.
  p->ListSelectRow(1, false);
  p->ListRowSelectSet(2, true);
  EXPECT_EQ(Range(p, -1, -1, false), "a\tb\t\r\nx\ty\tz")
      << "a copy: the selected rows, joined, nothing after the last";

  // Four breaks, three CR LF and one lone LF, make five lines for a list of three rows, so rows 3
  // and 4 are added. Reading back joins with CR LF whatever the breaks were.
  Set(p, -1, 1, "c0\r\nc1\r\nc2\r\nc3\nc4");
  EXPECT_EQ(p->RowCount(), 5) << "the column setter adds rows; a lone LF breaks too";
  EXPECT_EQ(Range(p, -1, 1), "c0\r\nc1\r\nc2\r\nc3\r\nc4");

  // After the heading line only "n\tm" is left, and it lands in row 0. The break behind it would
  // otherwise open an empty second line and wipe row 1.
  Set(p, -1, -1, "H0\tH1\r\nn\tm\r\n", true);
  EXPECT_EQ(Take(p->ListColumnTextsJoined(1)), "H1") << "the first line sets the headings";
  EXPECT_EQ(Range(p, 0, -1), "n\tm\t") << "the rest fills the rows";
  EXPECT_EQ(p->RowCount(), 5) << "a final line break makes no row";

  std::string wide;
  // Piece n holds the number n, so a shifted or lost piece would show at once. The pieces from 256
  // to 299 have no column to go to and are dropped.
  for (int32_t c = 0; c < 300; ++c) wide += std::to_string(c) + "\t";
  Set(p, 4, -1, wide.c_str());
  EXPECT_EQ(Take(p->ListCellText(4, 255)), "255") << "columns 0..255 all take a piece";
  EXPECT_EQ(Take(p->ListCellText(4, 256)), "");
}

TEST_F(ListCellsTest, OutOfRangeIndexesRaiseAndAddNothing) {
  MultiColumnListControl* p = MakeList(2, 2);
  ASSERT_NE(p, nullptr);
  struct Case {
    const char* why;
    int32_t row, column;
    bool raises;
    int32_t rows;  // afterwards
  };
  // The cases share one list and run in this order. The first grows it from two rows to three, and
  // the later counts rest on that. Row 3 is then the row just past the end, yet it raises with
  // column 0: only a write of a whole row, column -1, may append.
  const Case cases[] = {
      {"a row just past the end is appended", 2, -1, false, 3},
      {"a row far past the end is refused, not grown to", 0x7FFFFFFF, -1, true, 3},
      {"a cell of a missing row", 3, 0, true, 3},
      {"a row below -1", -2, 0, true, 3},
      {"a column past 255", 0, 256, true, 3},
      {"column 255 is a column", 0, 255, false, 3},
  };
  for (const Case& c : cases) {
    // A new capture for each case starts the count at zero, so a raise from one case cannot hide a
    // missing one in the next.
    RaiseCapture raises;
    Set(p, c.row, c.column, "t");
    EXPECT_EQ(raises.count(), c.raises ? 1u : 0u) << c.why;
    if (c.raises) {
      EXPECT_EQ(raises.lastClassName(), "OutOfBoundsException") << c.why;
    }
    EXPECT_EQ(p->RowCount(), c.rows) << c.why;
  }
  RaiseCapture raises;
  // Three rows exist, so row 3 is the index where a whole-row write would append. A read there
  // gets no such allowance: it raises and returns null.
  EXPECT_EQ(p->ListCellRangeText(true, 3, -1), nullptr);
  EXPECT_EQ(raises.count(), 1u) << "a range read of a missing row";
}

// ---- Borders --------------------------------------------------------------------------

TEST(ListBorderTest, InnerRectangleTable) {
  // The arguments run top, left, bottom, right, the same order as the styles below, so this cell
  // is 20 high and 40 wide.
  const ShortRect cell = ShortRectMake(10, 20, 30, 60);
  struct Case {
    const char* why;
    int32_t styles[4];  // top, left, bottom, right
    ShortRect inner;
  };
  // Styles 0, 1 and 9 all take nothing. In the last case top 10 + 2 = 12, left 20 + 3 = 23, bottom
  // 30 - 3 = 27 and right 60 - 2 = 58: top and left move in by adding, bottom and right by
  // subtracting.
  const Case cases[] = {
      {"no borders keep the whole cell: a side without a line takes no pixel",
       {0, 1, 0, 9}, ShortRectMake(10, 20, 30, 60)},
      {"styles 2 and 3 take 1 pixel", {2, 3, 2, 3}, ShortRectMake(11, 21, 29, 59)},
      {"style 4 takes 2, style 5 takes 3", {4, 5, 5, 4}, ShortRectMake(12, 23, 27, 58)},
  };
  for (const Case& c : cases) {
    const ShortRect r = ListInnerRectOf(cell, c.styles);
    EXPECT_EQ(r.top, c.inner.top) << c.why;
    EXPECT_EQ(r.left, c.inner.left) << c.why;
    EXPECT_EQ(r.bottom, c.inner.bottom) << c.why;
    EXPECT_EQ(r.right, c.inner.right) << c.why;
  }
}

TEST_F(ListCellsTest, NeighbouringBordersCombineAndDrawOnBothCells) {
  MultiColumnListControl* p = MakeList(2, 2);
  ASSERT_NE(p, nullptr);
  // These two settings describe the same edge from its two sides. The last argument of
  // ListCellBorderGet chooses between the cell's own style (false) and the style in effect (true),
  // which weighs in the neighbour and the list's default.
  p->ListCellBorderSet(kListBorderRight, 0, 0, 4);
  p->ListCellBorderSet(kListBorderLeft, 0, 1, 2);
  EXPECT_EQ(p->ListCellBorderGet(kListBorderRight, 0, 0, false), 4);
  EXPECT_EQ(p->ListCellBorderGet(kListBorderLeft, 0, 1, false), 2);
  EXPECT_EQ(p->ListCellBorderGet(kListBorderLeft, 0, 1, true), 4) << "the heavier neighbour";
  EXPECT_EQ(p->ListCellBorderGet(kListBorderBottom, 1, 1, true), 0) << "no default set";
  p->defaultHorizontalBorder = 3;
  EXPECT_EQ(p->ListCellBorderGet(kListBorderBottom, 1, 1, true), 3) << "the list's default";
  EXPECT_EQ(p->ListCellBorderGet(kListBorderRight, 1, 1, true), 0) << "vertical keeps its own";
  // Back to no default, so the painting below shows only the vertical edge under test.
  p->defaultHorizontalBorder = 0;

  ASSERT_TRUE(p->PaintOffscreen());
  ShortRect a, b;
  p->ListCellRect(&a, 0, 0);
  p->ListCellRect(&b, 0, 1);
  int32_t cookie = 0;
  // The cookie from the lock has to go back to the unlock, and the DC is good for GetPixel only
  // between the two.
  HDC dc = p->Offscreen()->PictureDcLock(&cookie);
  // Ten pixels down is the middle of a 20-pixel row, away from its top and bottom edges. Cell
  // rectangles are in window coordinates, while the offscreen picture starts at the list's own
  // corner, hence the subtraction of bounds.
  const int32_t y = a.top + 10 - p->bounds.top;
  const auto black = [&](int32_t x) { return GetPixel(dc, x - p->bounds.left, y) == RGB(0, 0, 0); };
  // Style 4 is 2 pixels wide. The right cell asked only for style 2, a single pixel, so two black
  // pixels on its side show that the combined style is drawn in both cells.
  EXPECT_TRUE(black(a.right - 1) && black(a.right - 2)) << "the left cell's 2-pixel line";
  EXPECT_FALSE(black(a.right - 3));
  EXPECT_TRUE(black(b.left) && black(b.left + 1)) << "the right cell's 2-pixel line";
  EXPECT_FALSE(black(b.left + 2));
  p->Offscreen()->PictureDcUnlock(cookie);
}

// ---- Check boxes ----------------------------------------------------------------------

TEST_F(ListCellsTest, CheckBoxPressesInAndOutOfTheBox) {
  MultiColumnListControl* p = MakeList(2, 2, 30);
  ASSERT_NE(p, nullptr);
  ListBoxOf(list_)->columnTypes[1] = kListCellCheckBox;
  ShortRect box;
  p->ListCheckBoxRect(&box, 0, 1);
  EXPECT_EQ(box.bottom - box.top, 18) << "a row taller than 20 keeps an 18-pixel box";
  struct Case {
    const char* why;
    int32_t dx, dy;
    bool toggles;
  };
  // The order matters because the check state carries over: it runs 1, 0, 0, 0, 0, 1. The box is
  // 18 wide, so an offset of 18 is the first pixel to its right. Downwards the reach is shorter
  // than the drawn box: 15 counts and 16 does not.
  const Case cases[] = {
      {"inside", 3, 3, true},
      {"inside again: back off", 3, 3, true},
      {"left of the box", -1, 3, false},
      {"right of the box", 18, 3, false},
      {"16 below the top is past the box's reach", 3, 16, false},
      {"15 below still counts", 3, 15, true},
  };
  int32_t expected = 0;
  for (const Case& c : cases) {
    g_actions.clear();
    const bool taken = p->ListCellPress(0, 1, box.left + c.dx, box.top + c.dy, 0);
    // Flips between 0 and 1. A refused press leaves the expected state as it was, so the check
    // below also catches a toggle that should not have happened.
    if (c.toggles) expected = 1 - expected;
    EXPECT_EQ(taken, c.toggles) << c.why;
    EXPECT_EQ(p->ListCellNodeFind(0, 1, false)->checkState, expected) << c.why;
    EXPECT_EQ(g_actions.size(), c.toggles ? 1u : 0u) << c.why << ": the action, once";
  }
  EXPECT_FALSE(p->ListCellPress(0, 0, box.left + 3, box.top + 3, 0)) << "a text cell";
  // The list's own press reaches the box the same way.
  g_actions.clear();
  // The table leaves the box checked, so this press, which goes through the list's general mouse
  // entry and not ListCellPress, must bring it back to 0.
  p->MouseDownAt(box.left + 3, box.top + 3, 0);
  EXPECT_EQ(p->ListCellNodeFind(0, 1, false)->checkState, 1 - expected) << "a real press";
  EXPECT_EQ(g_actions.size(), 1u);
  EXPECT_FALSE(p->ListRowSelectedQuery(0)) << "a press the box took selects nothing";
}

// ---- In-place editing -----------------------------------------------------------------

// The editor is the text field's plain peer in the list's window; every
// step below is a real message to the list's window or the editor's.
// A press and release of the list's window at a point of window coordinates.
void PressList(MultiColumnListControl* p, int32_t x, int32_t y) {
  // Mouse messages carry client coordinates of the window they go to, so the list's corner is
  // taken off first. SendMessageW returns only after the message has been handled, so callers can
  // check the outcome at once.
  const LPARAM at = MAKELPARAM(x - p->bounds.left, y - p->bounds.top);
  SendMessageW(p->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, at);
  SendMessageW(p->Handle(), WM_LBUTTONUP, 0, at);
}

std::wstring WindowText(HWND window) {
  // Room for 63 characters and the terminator; longer text is cut. The zeroed buffer makes a
  // failed read come back as an empty string.
  wchar_t units[64] = {};
  GetWindowTextW(window, units, 64);
  return units;
}

TEST_F(ListCellsTest, EditingThroughTheSystemEdit) {
  MultiColumnListControl* p = MakeList(4, 2);
  ASSERT_NE(p, nullptr);
  struct Case {
    const char* why;
    int32_t column;
    uint8_t type;
    const wchar_t* typed;
    const char* stored;  // the field's text: CR line ends
  };
  // The first case checks the conversion from UTF-16 to UTF-8: U+00E8 becomes the bytes C3 A8. The
  // second checks line ends: the edit window holds CR LF and the cell gets a lone CR.
  const Case cases[] = {
      {"single line", 0, kListCellEditable, L"apr\u00E8s", "apr\xC3\xA8s"},
      {"multi-line", 1, kListCellEditableMultiLine, L"two\r\nlines", "two\rlines"},
  };
  const int32_t ticks = DoubleClickTicks();
  g_time = 100000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    ListBoxOf(list_)->columnTypes[c.column] = c.type;
    Set(p, 1, c.column, "before");
    // Row 2 is the row removed in the middle of an edit at the end of the pass.
    Set(p, 2, c.column, "doomed");
    // Puts the selection elsewhere, so the first press on row 1 can only select it.
    p->ListSelectRow(0, false);
    g_actions.clear();
    g_keys.clear();
    g_editEnds = g_textChanges = 0;
    ShortRect cell;
    p->ListCellRect(&cell, 1, c.column);
    const int32_t x = cell.left + 30, y = cell.top + 5;

    // The double-click time is in sixtieths of a second and the clock in milliseconds. With 30
    // ticks the limit is 500 ms, so this step is 1000 ms and the halved one below is 250 ms. Each
    // step counts from the press before it.
    g_time += ticks * 1000 / 60 * 2;
    PressList(p, x, y);
    EXPECT_EQ(p->editRow, -1) << "a press on a row that is not selected yet never edits";
    ASSERT_TRUE(p->ListRowSelectedQuery(1));
    g_time += ticks * 1000 / 60 / 2;
    PressList(p, x, y);
    EXPECT_EQ(p->editRow, -1) << "a quick second press is a double click";
    g_time += ticks * 1000 / 60 * 2;
    PressList(p, x, y);
    ASSERT_EQ(p->editRow, 1) << "a slow second press edits";
    EXPECT_EQ(p->editColumn, c.column);
    ASSERT_NE(p->Editor(), nullptr);
    HWND edit = p->Editor()->Handle();
    ASSERT_NE(edit, nullptr);
    wchar_t kind[16] = {};
    // The class name is compared without regard to case, as Windows treats class names that way.
    GetClassNameW(edit, kind, 16);
    EXPECT_EQ(lstrcmpiW(kind, L"Edit"), 0);
    EXPECT_EQ(GetParent(edit), p->Handle()) << "it lives in the list's window";
    EXPECT_EQ((GetWindowLongW(edit, GWL_STYLE) & ES_MULTILINE) != 0,
              c.type == kListCellEditableMultiLine);
    EXPECT_TRUE(IsWindowVisible(edit));
    EXPECT_EQ(GetFocus(), edit);
    // Starting from 1 makes the 0 below a real answer and not a leftover. The end of 6 is the
    // length of "before".
    DWORD from = 1, to = 0;
    SendMessageW(edit, EM_GETSEL, WPARAM(&from), LPARAM(&to));
    EXPECT_EQ(from, 0u);
    EXPECT_EQ(to, 6u) << "all of the text is selected";
    RECT placed{};
    // GetWindowRect answers in screen coordinates. A null source window tells MapWindowPoints so,
    // and the rectangle is converted as two points into the list's client area, where the cell can
    // be compared with it.
    GetWindowRect(edit, &placed);
    MapWindowPoints(nullptr, p->Handle(), reinterpret_cast<POINT*>(&placed), 2);
    EXPECT_GT(placed.right, placed.left);
    EXPECT_GE(placed.left, cell.left - p->bounds.left) << "the editor sits over its cell";
    EXPECT_LE(placed.right, cell.right - p->bounds.left);
    EXPECT_EQ(g_textChanges, 0) << "the cell's text going in is no change";

    SendMessageW(edit, WM_CHAR, 'q', 1);
    EXPECT_EQ(WindowText(edit), L"before") << "a key the list's handler takes never lands";
    // The whole text is still selected, so the typed character replaces "before" and does not join
    // it. That is one text change, and the refused "q" made none.
    SendMessageW(edit, WM_CHAR, 'x', 1);
    EXPECT_EQ(WindowText(edit), L"x");
    EXPECT_EQ(g_keys, (std::vector<std::string>{"q", "x"}));
    EXPECT_EQ(g_textChanges, 1);
    // The cell itself still holds "before" at this point, as the read after Escape shows, so the
    // range read must look at the open editor first.
    EXPECT_EQ(Range(p, 1, c.column), "x") << "a read of the edited cell is the editor's text";
    SendMessageW(edit, WM_CHAR, 27, 1);
    EXPECT_EQ(p->editRow, -1) << "Escape ends the edit";
    EXPECT_EQ(Take(p->ListCellText(1, c.column)), "before") << "and keeps the cell's text";
    EXPECT_TRUE(g_actions.empty());
    EXPECT_EQ(g_editEnds, 1);
    EXPECT_FALSE(IsWindowVisible(edit));

    p->ListEditBegin(1, c.column);
    ASSERT_NE(p->Editor(), nullptr);
    SetWindowTextW(p->Editor()->Handle(), L"left");
    // Moving the focus makes Windows tell the editor within this call, so the edit is over when
    // SetFocus returns.
    SetFocus(p->Handle());
    EXPECT_EQ(p->editRow, -1) << "the focus leaving the editor ends the edit";
    EXPECT_EQ(Take(p->ListCellText(1, c.column)), "left") << "and stores its text";
    // Starts the count afresh, so the single action expected below belongs to Return alone.
    g_actions.clear();

    p->ListEditBegin(1, c.column);
    ASSERT_NE(p->Editor(), nullptr);
    SetWindowTextW(p->Editor()->Handle(), c.typed);
    SendMessageW(p->Editor()->Handle(), WM_CHAR, 13, 1);
    EXPECT_EQ(p->editRow, -1) << "Return ends the edit";
    EXPECT_EQ(Take(p->ListCellText(1, c.column)), c.stored) << "and stores the text in UTF-8";
    ASSERT_EQ(g_actions.size(), 1u);
    EXPECT_EQ(g_actions[0], std::make_pair(1, c.column));
    EXPECT_TRUE(p->ListRowSelectedQuery(1)) << "the row stays selected";

    g_actions.clear();
    p->ListEditBegin(2, c.column);
    ASSERT_NE(p->Editor(), nullptr);
    SetWindowTextW(p->Editor()->Handle(), L"lost");
    // The old row 3 moves up to index 2, the very index being edited. Ending the edit by storing
    // its text would write "lost" into that innocent row, which the last check of the pass rules
    // out.
    ListBoxRowRemove(list_, 2);
    EXPECT_EQ(p->editRow, -1) << "removing the edited row drops the edit";
    EXPECT_TRUE(g_actions.empty()) << "nothing is committed";
    ASSERT_EQ(p->RowCount(), 3);
    EXPECT_EQ(Take(p->ListCellText(1, c.column)), c.stored);
    EXPECT_NE(Take(p->ListCellText(2, c.column)), "lost");
    // Brings the list back to four rows, so the second case starts from the same shape as the
    // first.
    Str again(NewAscii("r"));
    ListBoxRowAdd(list_, again.get());
  }
}

// A handler that closes the list inside the editor's own message takes the
// editor with it; neither is touched after it went.
TEST_F(ListCellsTest, AHandlerMayCloseTheListInsideTheEditorsMessage) {
  for (CloseIn where : {CloseIn::kKey, CloseIn::kTextChange}) {
    SCOPED_TRACE(where == CloseIn::kKey ? "cell key" : "text changed");
    MultiColumnListControl* p = MakeList(2, 1);
    ASSERT_NE(p, nullptr);
    ListBoxOf(list_)->columnTypes[0] = kListCellEditable;
    p->ListEditBegin(0, 0);
    ASSERT_NE(p->Editor(), nullptr);
    // The handle is taken beforehand because neither p nor its editor may be used once the message
    // has closed the list. The checks afterwards go through list_ and the bare handle only.
    HWND edit = p->Editor()->Handle();
    g_closeIn = where;
    // The key handler does not claim "y", so in the text-change case the character goes on into
    // the editor and causes the change that closes the list.
    SendMessageW(edit, WM_CHAR, 'y', 1);
    g_closeIn = CloseIn::kNowhere;
    EXPECT_EQ(ListBoxOf(list_)->base.peer, nullptr);
    EXPECT_FALSE(IsWindow(edit));
    // A new window for the next case: the list's name is taken in this one.
    NativeWindowsCloseAll();
    ObjectRelease(window_);
    window_ = NewTestWindow(true);
  }
}

// The factory seam: a replaced factory gets the edit; the list's text
// comes back through it.
struct FakeEditor final : ListCellEditor {
  std::string text;
  int32_t alignment = 0;
  bool selected = false;
  StringRecord* TextGet() noexcept override { return NewUtf8(text); }
  void TextSet(StringRecord* t) noexcept override { text = BytesOf(t); }
  void SelectAll() noexcept override { selected = true; }
  void AlignmentSet(int32_t a) noexcept override { alignment = a; }
  void StyleSet(StringRecord*, float, int32_t) noexcept override {}
  void Place(const ShortRect&) noexcept override {}
  void Show(bool) noexcept override {}
  bool Focus() noexcept override { return true; }
  HWND Handle() const noexcept override { return nullptr; }
};
// The list owns the editor and gives it up through FakeDestroy. That clears this pointer, so a
// null here after a test has made an editor means it was destroyed.
FakeEditor* g_fake = nullptr;
ListCellEditorSink* g_fakeSink = nullptr;
bool g_fakeMultiLine = false;
// Keeps the sink, so the test can play the editor's part and report events to the list without a
// real window.
ListCellEditor* FakeMake(ControlPeer*, bool multiLine, ListCellEditorSink* sink) {
  g_fakeMultiLine = multiLine;
  g_fakeSink = sink;
  return g_fake = new FakeEditor;
}
void FakeDestroy(ListCellEditor* e) {
  // Deletes by the concrete type that FakeMake created, so the two must stay a pair.
  delete static_cast<FakeEditor*>(e);
  g_fake = nullptr;
}

TEST_F(ListCellsTest, AReplacedFactoryMakesTheEditor) {
  // Set before the list is made and put back only after the windows are closed, so the editor is
  // destroyed by the same factory that made it.
  const ListCellEditorFactory previous = ListCellEditorFactorySet({&FakeMake, &FakeDestroy});
  MultiColumnListControl* p = MakeList(2, 2);
  ASSERT_NE(p, nullptr);
  ListBoxOf(list_)->columnTypes[0] = kListCellEditableMultiLine;
  p->columns[0].alignment = 4;
  p->ListEditBegin(0, 0);
  ASSERT_NE(g_fake, nullptr);
  EXPECT_TRUE(g_fakeMultiLine) << "cell type 4";
  EXPECT_EQ(g_fake->text, "r0");
  EXPECT_TRUE(g_fake->selected);
  EXPECT_EQ(g_fake->alignment, 3) << "decimal columns edit right-aligned";
  // The list stores this with CR LF untouched, while the system edit's text arrived with a lone
  // CR. The change of line ends is therefore the real editor's work and not the list's.
  g_fake->text = "two\r\nlines";
  g_fakeSink->ListEditorFocusLost();
  EXPECT_EQ(p->editRow, -1) << "losing the focus commits";
  EXPECT_EQ(Take(p->ListCellText(0, 0)), "two\r\nlines");
  NativeWindowsCloseAll();
  EXPECT_EQ(g_fake, nullptr) << "closing the list destroys its editor";
  ListCellEditorFactorySet(previous);
}

// ---- Memory running out -------------------------------------------------------------

class ListCellsSweep : public AllocationSweepTest {
 protected:
  void SetUp() override {
    AppControls();
    window_ = NewTestWindow(true);
    list_ = NewTestControl(AppControls().Of(kListBox).Build(), "List", 10, 10, 200, 100);
    WindowControlInsert(window_, list_);
    WindowCreateView(window_);
    p_ = static_cast<MultiColumnListControl*>(ListBoxOf(list_)->base.peer);
    ASSERT_NE(p_, nullptr);
    ListBoxColumnCountSet(list_, 0, 3);
    // The list is still empty here, so writing row 0 appends it. In later rounds the same call
    // overwrites it.
    Restore();
    // Once through everything first: what is made once per process is
    // made before the counts start.
    {
      Str row(NewAscii("a\tb\tc"));
      p_->ListCellTextSet(1, -1, row.get(), false);
      p_->ListRowRemove(1);
      StringRelease(p_->ListCellRangeText(true, -1, -1));
    }
    // The base class comes last here and first in TearDown, so the building and releasing of the
    // controls stay outside what it counts.
    AllocationSweepTest::SetUp();
  }
  void TearDown() override {
    AllocationSweepTest::TearDown();
    NativeWindowsCloseAll();
    ObjectRelease(list_);
    ObjectRelease(window_);
  }
  void Restore() {
    Str texts(NewAscii("x\ty\tz"));
    p_->ListCellTextSet(0, -1, texts.get(), false);
  }
  std::string Row(int32_t row) { return Take(p_->ListCellRangeText(true, row, -1)); }

  RuntimeObject* window_ = nullptr;
  RuntimeObject* list_ = nullptr;
  MultiColumnListControl* p_ = nullptr;
};

TEST_F(ListCellsSweep, ARowIsSetWholeOrNotAtAll) {
  // Made outside the sweep, so the failing allocation always falls inside the setter and not in
  // the making of its input.
  Str texts(NewAscii("a\tb\tc"));
  Sweep("a row's texts", [&](int32_t n) {
    bool ok;
    {
      // The failure is limited to this scope. Reading the row back and restoring it need memory
      // too and must run after it has ended.
      FailingAllocation fail(n);
      ok = p_->ListCellTextSet(0, -1, texts.get(), false);
    }
    // A failure between two cells must not leave a mixture such as "a\ty\tz": the row reads as all
    // new on success and all old otherwise.
    EXPECT_EQ(Row(0), ok ? "a\tb\tc" : "x\ty\tz");
    Restore();
  });
}

TEST_F(ListCellsSweep, AnAppendedRowIsMadeWholeOrNotAtAll) {
  Str texts(NewAscii("a\tb\tc"));
  Sweep("a row appended", [&](int32_t n) {
    bool ok;
    {
      FailingAllocation fail(n);
      // Row 1 is just past the only row, so this write has to make the row and fill its cells. A
      // failure while filling must take the new row away again.
      ok = p_->ListCellTextSet(1, -1, texts.get(), false);
    }
    EXPECT_EQ(p_->RowCount(), ok ? 2 : 1) << "no half-made row stays";
    if (ok) {
      EXPECT_EQ(Row(1), "a\tb\tc");
    }
    // Runs after failed rounds as well, when there is no row 1, so that each round starts with one
    // row.
    p_->ListRowRemove(1);
  });
}

TEST_F(ListCellsSweep, ARangeIsReadWholeOrNotAtAll) {
  Sweep("a range read", [&](int32_t n) {
    StringRecord* text;
    {
      FailingAllocation fail(n);
      text = p_->ListCellRangeText(true, -1, -1);
    }
    // A failed read gives null and not a shortened text, so whatever does come back has to be
    // complete.
    if (text) {
      EXPECT_EQ(BytesOf(text), "x\ty\tz");
    }
    StringRelease(text);
  });
}

}  // namespace
