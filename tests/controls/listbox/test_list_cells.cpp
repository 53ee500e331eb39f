// Cells of the multi-column list: texts set and read back for cells, rows,
// columns and the whole list; borders; check-box presses; and the in-place
// edit through a real system EDIT.
// test-alone: the editor takes the keyboard focus
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/listbox/list_box.h"
#include "controls/listbox/list_cells.h"
#include "core/strings/string_core.h"
#include "tests/controls/control_window_test.h"
#include "tests/support/allocation_sweep.h"

namespace {

int32_t g_time = 0;
int32_t Now() { return g_time; }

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

class ListCellsTest : public ControlWindowTest {
 protected:
  void SetUp() override {
    ControlWindowTest::SetUp();
    oldTime_ = DoubleClickMessageTimeSet(&Now);
    g_actions.clear();
    g_editEnds = 0;
  }
  void TearDown() override {
    DoubleClickMessageTimeSet(oldTime_);
    ControlWindowTest::TearDown();
  }
  MultiColumnListControl* MakeList(int32_t rows, int32_t columns, int32_t rowHeight = 20) {
    list_ = Insert(NewTestControl(AppControls().Of(kListBox).Build(), "List", 10, 10, 240, 160));
    ListBoxOf(list_)->selectionMode = 1;
    SetControlHandler(list_, kListBox, kListEventCellAction, reinterpret_cast<void*>(&ActionSeen));
    SetControlHandler(list_, kListBox, kListEventCellEditEnd, reinterpret_cast<void*>(&EditEndSeen));
    Open();
    auto* p = static_cast<MultiColumnListControl*>(ListBoxOf(list_)->base.peer);
    EXPECT_NE(p, nullptr);
    if (!p) return nullptr;
    ListBoxColumnCountSet(list_, 0, columns);
    Str width(NewAscii("60"));
    for (int32_t c = 0; c < columns; ++c) p->ListColumnWidthSpecSet(c, width.get());
    p->ListColumnsLayout();
    ListBoxRowHeightSet(list_, 0, rowHeight);
    for (int32_t r = 0; r < rows; ++r) {
      Str text(NewAscii(("r" + std::to_string(r)).c_str()));
      ListBoxRowAdd(list_, text.get());
    }
    return p;
  }
  std::string Range(MultiColumnListControl* p, int32_t row, int32_t column, bool explicitRange = true) {
    return Take(p->ListCellRangeText(explicitRange, row, column));
  }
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
  Set(p, 0, 100, "far");
  EXPECT_EQ(Take(p->ListCellText(0, 100)), "far") << "stored past the columns";
  EXPECT_EQ(Range(p, 0, -1), "r0\t\t") << "but read only up to the column count";
  EXPECT_EQ(Range(p, 0, 100), "far") << "unless asked for by column";

  Set(p, 1, -1, "a\tb\t\t");
  EXPECT_EQ(Take(p->ListCellText(1, 3)), "") << "three tabs give four cells, the last empty";
  EXPECT_EQ(Range(p, 1, -1), "a\tb\t");

  Set(p, 2, -1, "x\ty\tz");
  p->ListSelectRow(1, false);
  p->ListRowSelectSet(2, true);
  EXPECT_EQ(Range(p, -1, -1, false), "a\tb\t\r\nx\ty\tz")
      << "a copy: the selected rows, joined, nothing after the last";

  Set(p, -1, 1, "c0\r\nc1\r\nc2\r\nc3\nc4");
  EXPECT_EQ(p->RowCount(), 5) << "the column setter adds rows; a lone LF breaks too";
  EXPECT_EQ(Range(p, -1, 1), "c0\r\nc1\r\nc2\r\nc3\r\nc4");

  Set(p, -1, -1, "H0\tH1\r\nn\tm\r\n", true);
  EXPECT_EQ(Take(p->ListColumnTextsJoined(1)), "H1") << "the first line sets the headings";
  EXPECT_EQ(Range(p, 0, -1), "n\tm\t") << "the rest fills the rows";
  EXPECT_EQ(p->RowCount(), 5) << "a final line break makes no row";

  std::string wide;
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
  const Case cases[] = {
      {"a row just past the end is appended", 2, -1, false, 3},
      {"a row far past the end is refused, not grown to", 0x7FFFFFFF, -1, true, 3},
      {"a cell of a missing row", 3, 0, true, 3},
      {"a row below -1", -2, 0, true, 3},
      {"a column past 255", 0, 256, true, 3},
      {"column 255 is a column", 0, 255, false, 3},
  };
  for (const Case& c : cases) {
    RaiseCapture raises;
    Set(p, c.row, c.column, "t");
    EXPECT_EQ(raises.count(), c.raises ? 1u : 0u) << c.why;
    if (c.raises) {
      EXPECT_EQ(raises.lastClassName(), "OutOfBoundsException") << c.why;
    }
    EXPECT_EQ(p->RowCount(), c.rows) << c.why;
  }
  RaiseCapture raises;
  EXPECT_EQ(p->ListCellRangeText(true, 3, -1), nullptr);
  EXPECT_EQ(raises.count(), 1u) << "a range read of a missing row";
}

// ---- Borders --------------------------------------------------------------------------

TEST(ListBorderTest, InnerRectangleTable) {
  const ShortRect cell = ShortRectMake(10, 20, 30, 60);
  struct Case {
    const char* why;
    int32_t styles[4];  // top, left, bottom, right
    ShortRect inner;
  };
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
  p->ListCellBorderSet(kListBorderRight, 0, 0, 4);
  p->ListCellBorderSet(kListBorderLeft, 0, 1, 2);
  EXPECT_EQ(p->ListCellBorderGet(kListBorderRight, 0, 0, false), 4);
  EXPECT_EQ(p->ListCellBorderGet(kListBorderLeft, 0, 1, false), 2);
  EXPECT_EQ(p->ListCellBorderGet(kListBorderLeft, 0, 1, true), 4) << "the heavier neighbour";
  EXPECT_EQ(p->ListCellBorderGet(kListBorderBottom, 1, 1, true), 0) << "no default set";
  p->defaultHorizontalBorder = 3;
  EXPECT_EQ(p->ListCellBorderGet(kListBorderBottom, 1, 1, true), 3) << "the list's default";
  EXPECT_EQ(p->ListCellBorderGet(kListBorderRight, 1, 1, true), 0) << "vertical keeps its own";
  p->defaultHorizontalBorder = 0;

  ASSERT_TRUE(p->PaintOffscreen());
  ShortRect a, b;
  p->ListCellRect(&a, 0, 0);
  p->ListCellRect(&b, 0, 1);
  int32_t cookie = 0;
  HDC dc = p->Offscreen()->PictureDcLock(&cookie);
  const int32_t y = a.top + 10 - p->bounds.top;
  const auto black = [&](int32_t x) { return GetPixel(dc, x - p->bounds.left, y) == RGB(0, 0, 0); };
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
    if (c.toggles) expected = 1 - expected;
    EXPECT_EQ(taken, c.toggles) << c.why;
    EXPECT_EQ(p->ListCellNodeFind(0, 1, false)->checkState, expected) << c.why;
    EXPECT_EQ(g_actions.size(), c.toggles ? 1u : 0u) << c.why << ": the action, once";
  }
  EXPECT_FALSE(p->ListCellPress(0, 0, box.left + 3, box.top + 3, 0)) << "a text cell";
  // The list's own press reaches the box the same way.
  g_actions.clear();
  p->MouseDownAt(box.left + 3, box.top + 3, 0);
  EXPECT_EQ(p->ListCellNodeFind(0, 1, false)->checkState, 1 - expected) << "a real press";
  EXPECT_EQ(g_actions.size(), 1u);
  EXPECT_FALSE(p->ListRowSelectedQuery(0)) << "a press the box took selects nothing";
}

// ---- In-place editing -----------------------------------------------------------------

TEST_F(ListCellsTest, EditingThroughTheSystemEdit) {
  MultiColumnListControl* p = MakeList(4, 2);
  ASSERT_NE(p, nullptr);
  ListBoxOf(list_)->columnTypes[1] = kListCellEditable;
  Set(p, 1, 1, "before");
  Set(p, 2, 1, "doomed");
  ShortRect cell;
  p->ListCellRect(&cell, 1, 1);
  const int32_t x = cell.left + 30, y = cell.top + 5;
  const int32_t ticks = DoubleClickTicks();
  g_time = 100000;

  // A press on a row that is not selected yet never edits.
  EXPECT_FALSE(p->ListCellPress(1, 1, x, y, 0));
  p->ListSelectRow(1, false);
  g_time += ticks * 1000 / 60 / 2;
  EXPECT_FALSE(p->ListCellPress(1, 1, x, y, 0)) << "a quick second press is a double click";
  EXPECT_EQ(p->Editor(), nullptr);
  g_time += ticks * 1000 / 60 * 2;
  ASSERT_TRUE(p->ListCellPress(1, 1, x, y, 0)) << "a slow second press edits";
  ASSERT_NE(p->Editor(), nullptr);
  HWND edit = p->Editor()->Handle();
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(p->editRow, 1);
  EXPECT_EQ(p->editColumn, 1);
  DWORD from = 1, to = 0;
  SendMessageW(edit, EM_GETSEL, WPARAM(&from), LPARAM(&to));
  EXPECT_EQ(from, 0u);
  EXPECT_EQ(to, 6u) << "all of the text is selected";
  RECT placed{};
  GetWindowRect(edit, &placed);
  EXPECT_GT(placed.right - placed.left, 0) << "the editor sits over its cell";

  SetWindowTextW(edit, L"typed");
  EXPECT_EQ(Range(p, 1, 1), "typed") << "a read of the edited cell is the editor's text";
  SendMessageW(edit, WM_CHAR, 27, 0);
  EXPECT_EQ(p->editRow, -1) << "Escape ends the edit";
  EXPECT_EQ(Take(p->ListCellText(1, 1)), "before") << "and keeps the cell's text";
  EXPECT_TRUE(g_actions.empty());
  EXPECT_EQ(g_editEnds, 1);

  p->ListEditBegin(1, 1);
  ASSERT_NE(p->Editor(), nullptr);
  SetWindowTextW(p->Editor()->Handle(), L"après");
  SendMessageW(p->Editor()->Handle(), WM_CHAR, 13, 0);
  EXPECT_EQ(p->editRow, -1) << "Return ends the edit";
  EXPECT_EQ(Take(p->ListCellText(1, 1)), "apr\xC3\xA8s") << "and stores the text in UTF-8";
  ASSERT_EQ(g_actions.size(), 1u);
  EXPECT_EQ(g_actions[0], std::make_pair(1, 1));
  EXPECT_TRUE(p->ListRowSelectedQuery(1)) << "the row stays selected";

  g_actions.clear();
  p->ListEditBegin(2, 1);
  ASSERT_NE(p->Editor(), nullptr);
  SetWindowTextW(p->Editor()->Handle(), L"lost");
  ListBoxRowRemove(list_, 2);
  EXPECT_EQ(p->editRow, -1) << "removing the edited row drops the edit";
  EXPECT_TRUE(g_actions.empty()) << "nothing is committed";
  EXPECT_EQ(p->RowCount(), 3);
  EXPECT_EQ(Range(p, -1, 1), "\r\napr\xC3\xA8s\r\n");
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
FakeEditor* g_fake = nullptr;
ListCellEditorSink* g_fakeSink = nullptr;
bool g_fakeMultiLine = false;
ListCellEditor* FakeMake(ControlPeer*, bool multiLine, ListCellEditorSink* sink) {
  g_fakeMultiLine = multiLine;
  g_fakeSink = sink;
  return g_fake = new FakeEditor;
}
void FakeDestroy(ListCellEditor* e) {
  delete static_cast<FakeEditor*>(e);
  g_fake = nullptr;
}

TEST_F(ListCellsTest, AReplacedFactoryMakesTheEditor) {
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
    Restore();
    // Once through everything first: what is made once per process is
    // made before the counts start.
    {
      Str row(NewAscii("a\tb\tc"));
      p_->ListCellTextSet(1, -1, row.get(), false);
      p_->ListRowRemove(1);
      StringRelease(p_->ListCellRangeText(true, -1, -1));
    }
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
  Str texts(NewAscii("a\tb\tc"));
  Sweep("a row's texts", [&](int32_t n) {
    bool ok;
    {
      FailingAllocation fail(n);
      ok = p_->ListCellTextSet(0, -1, texts.get(), false);
    }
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
      ok = p_->ListCellTextSet(1, -1, texts.get(), false);
    }
    EXPECT_EQ(p_->RowCount(), ok ? 2 : 1) << "no half-made row stays";
    if (ok) {
      EXPECT_EQ(Row(1), "a\tb\tc");
    }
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
    if (text) {
      EXPECT_EQ(BytesOf(text), "x\ty\tz");
    }
    StringRelease(text);
  });
}

}  // namespace
