// The multi-column list's painter: the clean-block bookkeeping and text
// placement as pure code, then pixels of lists painted into their
// offscreen picture, themed and classic, and what a scroll repaints.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "controls/listbox/column_header.h"
#include "controls/listbox/list_box.h"
#include "controls/listbox/list_paint.h"
#include "core/strings/string_core.h"
#include "graphics/objects/graphics_object.h"
#include "tests/controls/control_window_test.h"

namespace {

// ---- The clean block (no window) ------------------------------------------------------

ListCleanRange Block(int32_t r0, int32_t r1, int32_t c0, int32_t c1) {
  // Both ends are inclusive: Block(4, 4, 0, 3) is one row of four columns, and dropping that row
  // leaves nothing.
  ListCleanRange b;
  b.firstRow = r0, b.lastRow = r1, b.firstColumn = c0, b.lastColumn = c1;
  return b;
}

// The block stays one rectangle, so a hole in it costs the smaller side. Row 2 of 0..9 leaves two
// rows above and seven below, hence 3..9; row 5 leaves five above and four below, hence 0..4. For
// a single cell the cheaper direction wins: cell (0, 1) of a 10 x 4 block keeps 9 x 4 = 36 cells
// by rows but at best 10 x 2 = 20 by columns, while cell (4, 9) of a 10 x 10 block keeps 90 by
// columns against 50 by rows.
TEST(ListCleanRangeTest, InvalidationTable) {
  struct Case {
    const char* why;
    ListCleanRange before;
    // -1 stands for all rows or all columns, so (2, -1) is the whole of row 2 and (-1, -1) is
    // everything.
    int32_t row, column;
    ListCleanRange after;  // firstRow -1: nothing clean
  };
  const Case cases[] = {
      {"everything", Block(0, 9, 0, 3), -1, -1, Block(-1, -1, -1, -1)},
      {"a row above the centre cuts the top", Block(0, 9, 0, 3), 2, -1, Block(3, 9, 0, 3)},
      {"a row at the centre cuts the bottom", Block(0, 9, 0, 3), 5, -1, Block(0, 4, 0, 3)},
      {"a row outside changes nothing", Block(0, 9, 0, 3), 12, -1, Block(0, 9, 0, 3)},
      {"a column cuts like a row", Block(0, 9, 0, 3), -1, 0, Block(0, 9, 1, 3)},
      {"a cell near the top loses rows, not half the columns", Block(0, 9, 0, 3), 0, 1,
       Block(1, 9, 0, 3)},
      {"a cell at the last column of a wide block loses that column", Block(0, 9, 0, 9), 4, 9,
       Block(0, 9, 0, 8)},
      {"a cell outside the block changes nothing", Block(0, 9, 0, 3), 10, 1, Block(0, 9, 0, 3)},
      {"the last row of a one-row block leaves nothing", Block(4, 4, 0, 3), 4, -1,
       Block(-1, -1, -1, -1)},
  };
  for (const Case& c : cases) {
    ListCleanRange b = c.before;
    // True means the indices were accepted, not that the block shrank: a row outside the block
    // returns true as well.
    EXPECT_TRUE(b.CellsInvalidate(c.row, c.column)) << c.why;
    // For an empty result only Empty() is asked, so the table does not pin which values an empty
    // block holds in its fields.
    if (c.after.firstRow < 0) {
      EXPECT_TRUE(b.Empty()) << c.why;
      continue;
    }
    EXPECT_EQ(b.firstRow, c.after.firstRow) << c.why;
    EXPECT_EQ(b.lastRow, c.after.lastRow) << c.why;
    EXPECT_EQ(b.firstColumn, c.after.firstColumn) << c.why;
    EXPECT_EQ(b.lastColumn, c.after.lastColumn) << c.why;
  }
  ListCleanRange b = Block(0, 9, 0, 3);
  EXPECT_FALSE(b.CellsInvalidate(-2, 0)) << "an index below -1 is refused";
  EXPECT_EQ(b.lastRow, 9);
}

// RowsCut takes an inclusive run that may reach past the block on either side and keeps the larger
// remainder: cutting 6..7 from 0..9 leaves 0..5 (six rows) over 8..9 (two). RowsChangedFrom has no
// such choice, as everything from the given row down is stale.
TEST(ListCleanRangeTest, RowRunsAndChangesFromARow) {
  struct Case {
    const char* why;
    int32_t first, last;
    int32_t keptFirst, keptLast;  // -1: nothing clean
  };
  const Case cases[] = {
      {"over the top edge", -3, 2, 3, 9},
      {"over the bottom edge", 7, 20, 0, 6},
      {"inside, nearer the bottom: the top part stays", 6, 7, 0, 5},
      {"inside, nearer the top: the bottom part stays", 1, 2, 3, 9},
      {"all of it", 0, 9, -1, -1},
  };
  for (const Case& c : cases) {
    ListCleanRange b = Block(0, 9, 0, 3);
    b.RowsCut(c.first, c.last);
    // An empty block is read as -1, so the table can state it without relying on the fields'
    // values.
    EXPECT_EQ(b.Empty() ? -1 : b.firstRow, c.keptFirst) << c.why;
    EXPECT_EQ(b.Empty() ? -1 : b.lastRow, c.keptLast) << c.why;
  }
  ListCleanRange b = Block(2, 9, 0, 3);
  // 2..9 changed from row 5 keeps 2..4. Changed from row 2, its own first row, it has nothing left
  // above and becomes empty.
  b.RowsChangedFrom(5);
  EXPECT_EQ(b.lastRow, 4);
  b.RowsChangedFrom(2);
  EXPECT_TRUE(b.Empty());
}

// ---- Text placement (no window) -------------------------------------------------------

int32_t SixPixelsAByte(void*, const uint8_t*, int32_t length) { return 6 * length; }

// The expected x is worked out from the fixed six pixels a byte, so no font is involved. Decimal
// alignment puts the end of the integer part at the right limit: "12" is 12 pixels, 95 - 12 = 83.
// In the 20-pixel rectangle 15 are left for the 54 pixels of "123456789"; 15 - 54 = -39 is raised
// to -4.
TEST(ListCellTextOffsetTest, AlignmentTable) {
  struct Case {
    const char* why;
    // Alignment runs 0 default, 1 left, 2 centre, 3 right, 4 decimal. A non-zero offset is tried
    // with the default alignment alone.
    int32_t alignment, offset, width;
    const char* text;
    const char* decimal;
    int32_t x;
    // Expected false just where a separator was found and the text was placed by it without
    // clamping.
    bool suffix;
  };
  // A 100-pixel rectangle leaves 95 for text; "12.50" is 30 pixels, "12" 12.
  const Case cases[] = {
      {"left", 1, 0, 100, "12.50", ".", 0, true},
      {"default is left, with the offset", 0, 7, 100, "12.50", ".", 7, true},
      {"centre", 2, 0, 100, "12.50", ".", (95 - 30) / 2, true},
      {"right", 3, 0, 100, "12.50", ".", 95 - 30, true},
      {"decimal: the separator 5 from the right", 4, 0, 100, "12.50", ".", 95 - 12, false},
      {"decimal with the locale's comma", 4, 0, 100, "12,50", ",", 95 - 12, false},
      {"decimal without a separator is right-aligned", 4, 0, 100, "1250", ".", 95 - 24, true},
      {"decimal with no separator known", 4, 0, 100, "12.50", "", 95 - 30, true},
      {"a wide integer part clamps at -4 and keeps the suffix", 4, 0, 20, "123456789.5", ".",
       -4, true},
      {"right never goes past -4", 3, 0, 10, "12.50", ".", -4, true},
  };
  for (const Case& c : cases) {
    ListTextPlacement placement;
    placement.alignment = c.alignment;
    placement.offset = c.offset;
    placement.width = c.width;
    // Starts out true, so a row that expects false shows that the call itself cleared it.
    bool suffix = true;
    const auto* text = reinterpret_cast<const uint8_t*>(c.text);
    const auto* decimal = reinterpret_cast<const uint8_t*>(c.decimal);
    const int32_t x = ListCellTextOffsetCompute(placement, text, int32_t(std::strlen(c.text)),
                                                decimal, int32_t(std::strlen(c.decimal)),
                                                &SixPixelsAByte, nullptr, &suffix);
    EXPECT_EQ(x, c.x) << c.why;
    EXPECT_EQ(suffix, c.suffix) << c.why;
  }
}

// ---- Pixels ---------------------------------------------------------------------------

struct CellCall {
  int32_t row, column;
  // std::set needs an order: by row first, then by column. Two calls for the same cell compare
  // equal and collapse into one entry.
  bool operator<(const CellCall& o) const {
    return std::make_pair(row, column) < std::make_pair(o.row, o.column);
  }
};
// Global because the paint watcher is a plain function with no context argument. Repeats are kept,
// so the size also shows a cell painted twice.
std::vector<CellCall> g_painted;
void CountCell(int32_t row, int32_t column) { g_painted.push_back({row, column}); }

std::vector<CellCall> g_backgrounds;
// MakeList installs this through a cast to void*, so the compiler cannot check the signature
// against the event; a change in the event's arguments must be made here by hand.
int32_t BackgroundSeen(RuntimeObject*, RuntimeObject* graphics, int32_t row, int32_t column) {
  EXPECT_NE(graphics, nullptr);
  g_backgrounds.push_back({row, column});
  return 0;
}

// WINAPI has to stay: the function takes the place of a system call in ListThemeApi and must share
// its calling convention.
BOOL WINAPI NoTheme() { return FALSE; }

// Builds an open list, paints it into its offscreen picture and reads the pixels back from there,
// not from the screen. The theme table and the cell watcher are process-wide, so both are put back
// after each test.
class ListPaintTest : public ControlWindowTest {
 protected:
  void SetUp() override {
    GraphicsClassRefGet();  // made once per process: not a leak of a test
    ControlWindowTest::SetUp();
    // The two records outlive a test, so they are emptied before the next one starts.
    g_painted.clear();
    g_backgrounds.clear();
    previousTheme_ = ListThemeApiCurrent();
  }
  void TearDown() override {
    // Without this, paints in later tests would go on being recorded through the watcher.
    ListCellPaintWatcherSet(nullptr);
    ListThemeApiSet(previousTheme_);
    ControlWindowTest::TearDown();
  }
  // Switches the drawing mode for the paints that follow; it does not mark the list's cells stale,
  // so callers invalidate them afterwards.
  void Classic(bool classic) {
    ListThemeApi api = previousTheme_;
    if (classic) {
      // Classic mode starts from a fresh table with just isThemeActive filled in, which answers
      // FALSE. Themed mode is the table that was in force at SetUp.
      api = ListThemeApi{};
      api.isThemeActive = &NoTheme;
    }
    ListThemeApiSet(api);
  }
  // An open list of `rows` rows of `columns` cells ("r0c0", ...), rows
  // `rowHeight` high.
  MultiColumnListControl* MakeList(int32_t rows, int32_t columns, int32_t rowHeight = 16,
                                   int32_t height = 120) {
    list_ = Insert(NewTestControl(AppControls().Of(kListBox).Build(), "List", 10, 10, 160, height));
    ListBoxOf(list_)->selectionMode = 1;
    ListBoxOf(list_)->fillEmptyArea = fillEmpty_;
    // Installed while the list is being built, so a test must set backgroundHandler_ before it
    // calls MakeList.
    if (backgroundHandler_)
      SetControlHandler(list_, kListBox, kListEventCellBackgroundDraw,
                        reinterpret_cast<void*>(backgroundHandler_));
    Open();
    auto* p = static_cast<MultiColumnListControl*>(ListBoxOf(list_)->base.peer);
    // ASSERT_NE cannot be used in a function that returns a value, so a failure is recorded here,
    // null is returned and the caller's own ASSERT_NE ends the test.
    EXPECT_NE(p, nullptr);
    if (!p) return nullptr;
    ListBoxColumnCountSet(list_, 0, columns);
    // Three columns of 45 take 135 of the control's 160, so the lists of two or three columns used
    // here leave some width over.
    Str width(NewAscii("45"));
    for (int32_t c = 0; c < columns; ++c) p->ListColumnWidthRuleSet(c, width.get());
    p->ListColumnsLayout();
    ListBoxRowHeightSet(list_, 0, rowHeight);
    // Rows are written in ascending order and no call adds them beforehand. Column -1 sets the
    // whole row from one string with tabs between cells: "r0c0", tab, "r0c1" for two columns.
    for (int32_t r = 0; r < rows; ++r) {
      std::string line;
      for (int32_t c = 0; c < columns; ++c)
        line += (c ? "\t" : "") + std::string("r") + std::to_string(r) + "c" + std::to_string(c);
      Str text(NewAscii(line.c_str()));
      EXPECT_EQ(p->ListCellTextSet(r, -1, text.get(), false), true);
    }
    return p;
  }
  // The picture's pixel at window coordinates (x, y).
  COLORREF Pixel(MultiColumnListControl* p, int32_t x, int32_t y) {
    int32_t cookie = 0;
    HDC dc = p->Offscreen()->PictureDcLock(&cookie);
    // The picture begins at the control's corner, so the bounds' origin is subtracted: with bounds
    // at (10, 10), window point (12, 40) is picture pixel (2, 30).
    const COLORREF c = GetPixel(dc, x - p->bounds.left, y - p->bounds.top);
    p->Offscreen()->PictureDcUnlock(cookie);
    return c;
  }
  // Whether any pixel of the rectangle (window coordinates) has `colour`.
  int32_t CountColour(MultiColumnListControl* p, const ShortRect& r, COLORREF colour) {
    int32_t cookie = 0;
    HDC dc = p->Offscreen()->PictureDcLock(&cookie);
    // The full count is returned, not just a yes or no, because some callers compare it with the
    // rectangle's area. The right and bottom edges are outside the rectangle.
    int32_t n = 0;
    for (int32_t y = r.top; y < r.bottom; ++y)
      for (int32_t x = r.left; x < r.right; ++x)
        n += GetPixel(dc, x - p->bounds.left, y - p->bounds.top) == colour;
    p->Offscreen()->PictureDcUnlock(cookie);
    return n;
  }
  // Pixels darker than mid grey.
  int32_t CountDark(MultiColumnListControl* p, const ShortRect& r) {
    int32_t cookie = 0;
    HDC dc = p->Offscreen()->PictureDcLock(&cookie);
    int32_t n = 0;
    for (int32_t y = r.top; y < r.bottom; ++y)
      for (int32_t x = r.left; x < r.right; ++x) {
        const COLORREF c = GetPixel(dc, x - p->bounds.left, y - p->bounds.top);
        // The three channels are summed and compared with 384, so a strong single colour counts as
        // dark too: pure red gives 255, whereas the grey 212, 208, 200 gives 620 and does not.
        n += GetRValue(c) + GetGValue(c) + GetBValue(c) < 3 * 128;
      }
    p->Offscreen()->PictureDcUnlock(cookie);
    return n;
  }
  std::vector<uint8_t> Bits(MultiColumnListControl* p) {
    DibPicture* d = p->Offscreen();
    // A copy, so that it can still be compared after a later paint has written to the picture.
    return std::vector<uint8_t>(d->Bits(), d->Bits() + size_t(d->RowBytes()) * d->Height());
  }

  RuntimeObject* list_ = nullptr;
  int32_t fillEmpty_ = 0;
  // Read once by MakeList; setting it later has no effect on a list already built.
  int32_t (*backgroundHandler_)(RuntimeObject*, RuntimeObject*, int32_t, int32_t) = nullptr;
  ListThemeApi previousTheme_;
};

// One list goes through all four cases, with row 1 selected. Without the focus the selection turns
// light grey with black text, whether themed or classic.
TEST_F(ListPaintTest, SelectedRowColoursByFocusThemedAndClassic) {
  MultiColumnListControl* p = MakeList(3, 2);
  ASSERT_NE(p, nullptr);
  p->ListSelectRow(1, false);
  const COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
  struct Case {
    bool classic, focused;
    COLORREF background, text;
  };
  const Case cases[] = {
      {false, true, highlight, GetSysColor(COLOR_HIGHLIGHTTEXT)},
      {false, false, RGB(212, 208, 200), RGB(0, 0, 0)},
      {true, true, highlight, GetSysColor(COLOR_HIGHLIGHTTEXT)},
      {true, false, RGB(212, 208, 200), RGB(0, 0, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.classic ? "classic" : "themed") +
                 (c.focused ? ", focused" : ", not focused"));
    Classic(c.classic);
    p->hasFocus = c.focused ? 1 : 0;
    // Makes every cell stale, so no pixel checked below can be left over from the previous case.
    p->ListCellsInvalidate(-1, -1);
    ASSERT_TRUE(p->PaintOffscreen());
    ShortRect cell;
    p->ListCellRect(&cell, 1, 1);
    // Three pixels in from the right and one down is clear of the short left-aligned text, so the
    // pixel shows the background.
    EXPECT_EQ(Pixel(p, cell.right - 3, cell.top + 1), c.background) << "column 1 too";
    // Row 0 is not selected and must keep the window colour, which shows that the highlight stops
    // at row 1.
    p->ListCellRect(&cell, 0, 1);
    EXPECT_EQ(Pixel(p, cell.right - 3, cell.top + 1), GetSysColor(COLOR_WINDOW));
    p->ListCellRect(&cell, 1, 0);
    EXPECT_GT(CountColour(p, cell, c.text), 0) << "the text's colour";
    // Not checked without the focus: the text is then black, which is commonly the window text
    // colour too.
    if (c.focused) {
      EXPECT_EQ(CountColour(p, cell, GetSysColor(COLOR_WINDOWTEXT)), 0);
    }
    // The frame is probed 30 pixels below the top, away from the corners where the edges meet.
    if (c.classic) {
      // The sunken frame: shadow outside, dark shadow inside, light below right.
      const int32_t y = p->bounds.top + 30;
      EXPECT_EQ(Pixel(p, p->bounds.left, y), GetSysColor(COLOR_BTNSHADOW));
      EXPECT_EQ(Pixel(p, p->bounds.left + 1, y), GetSysColor(COLOR_3DDKSHADOW));
      EXPECT_EQ(Pixel(p, p->bounds.right - 1, y), GetSysColor(COLOR_BTNHIGHLIGHT));
    } else {
      // The visual style's frame, not the classic one.
      const COLORREF edge = Pixel(p, p->bounds.left, p->bounds.top + 30);
      // The visual style's edge colour varies, so the test rules out the plain background and the
      // classic shadow instead of naming a colour.
      EXPECT_NE(edge, GetSysColor(COLOR_WINDOW));
      EXPECT_NE(edge, GetSysColor(COLOR_BTNSHADOW));
    }
  }
}

TEST_F(ListPaintTest, HierarchicalRowsHighlightOnlyColumnZerosText) {
  MultiColumnListControl* p = MakeList(3, 2, 18);
  ASSERT_NE(p, nullptr);
  p->hierarchical = 1;
  // Row 0 is the open folder whose triangle is checked below; row 1, one level deeper, is the
  // selected row.
  p->ListRowGet(0)->folderState = 1;
  p->ListRowGet(1)->depth = 1;
  p->ListSelectRow(1, false);
  p->hasFocus = 1;
  for (const bool classic : {false, true}) {
    SCOPED_TRACE(classic ? "classic" : "themed");
    Classic(classic);
    p->ListCellsInvalidate(-1, -1);
    ASSERT_TRUE(p->PaintOffscreen());
    ShortRect cell;
    p->ListCellRect(&cell, 1, 1);
    EXPECT_EQ(Pixel(p, cell.right - 3, cell.top + 1), GetSysColor(COLOR_WINDOW))
        << "the row itself is not highlighted";
    EXPECT_EQ(CountColour(p, cell, GetSysColor(COLOR_HIGHLIGHT)), 0) << "nor column 1's text";
    p->ListCellRect(&cell, 1, 0);
    // The text of depth 1 starts at 1 x 12 + 20; its band 3 pixels before.
    const int32_t textLeft = cell.left + 12 + 20;
    // The text starts at 32 and its band at 29 from the cell's left. The probe at 30 is inside the
    // band, the next one at 26 is outside. Nine down is the middle of the 18-pixel row.
    EXPECT_EQ(Pixel(p, textLeft - 2, cell.top + 9), GetSysColor(COLOR_HIGHLIGHT));
    EXPECT_EQ(Pixel(p, textLeft - 6, cell.top + 9), GetSysColor(COLOR_WINDOW));
    ShortRect triangle;
    p->ListDisclosureRect(&triangle, 0);
    // Fewer window-coloured pixels than the rectangle's area means that something was drawn in it,
    // whatever its colour.
    EXPECT_LT(CountColour(p, triangle, GetSysColor(COLOR_WINDOW)),
              (triangle.right - triangle.left) * (triangle.bottom - triangle.top))
        << "the open folder shows its triangle";
  }
}

TEST_F(ListPaintTest, CheckedBoxesShowTheirMarkThemedAndClassic) {
  MultiColumnListControl* p = MakeList(2, 2, 20);
  ASSERT_NE(p, nullptr);
  // Column 1 becomes check boxes: row 0 is ticked, row 1 stays empty for comparison.
  ListBoxOf(list_)->columnTypes[1] = kListCellCheckBox;
  p->ListCellCheckSet(0, 1, 1);
  for (const bool classic : {false, true}) {
    SCOPED_TRACE(classic ? "classic" : "themed");
    Classic(classic);
    p->ListCellsInvalidate(-1, -1);
    ASSERT_TRUE(p->PaintOffscreen());
    ShortRect checked, unchecked;
    p->ListCheckBoxRect(&checked, 0, 1);
    p->ListCheckBoxRect(&unchecked, 1, 1);
    EXPECT_EQ(checked.right - checked.left, 18) << "a 20-pixel row gives an 18-pixel box";
    EXPECT_LT(CountColour(p, unchecked, GetSysColor(COLOR_WINDOW)),
              (unchecked.right - unchecked.left) * (unchecked.bottom - unchecked.top))
        << "the empty box is drawn";
    // Both boxes have the same size and style, so the extra dark pixels come from the mark. The
    // margin of 4 keeps a stray pixel or two from passing as one.
    EXPECT_GT(CountDark(p, checked), CountDark(p, unchecked) + 4) << "the mark";
  }
}

TEST_F(ListPaintTest, AOneRowScrollRepaintsOneRowAndMatchesAFreshPaint) {
  // Rows that fill the area exactly (112 pixels inside the frame): a
  // part-shown last row is never clean.
  MultiColumnListControl* p = MakeList(50, 3, 16, 114);
  ASSERT_NE(p, nullptr);
  ShortRect area;
  p->ListRowsArea(&area);
  const int32_t height = area.bottom - area.top;
  ASSERT_EQ(height % 16, 0);
  // 112 / 16 gives 7 rows, so the first paint has 7 x 3 = 21 cells.
  const int32_t rows = height / 16;
  // A highlighted row in the image lets the comparison below catch a copy that shifts the
  // selection wrongly.
  p->ListSelectRow(3, false);
  ListCellPaintWatcherSet(&CountCell);
  ASSERT_TRUE(p->PaintOffscreen());
  EXPECT_EQ(int32_t(g_painted.size()), rows * 3) << "the first paint paints every cell";

  struct Step {
    const char* why;
    int32_t topRow;
    // An empty set stands for a full repaint of the page, not for no repaint.
    std::set<int32_t> repainted;
  };
  // The steps build on each other. From top row 0 rows 0..6 are visible; at 2 they are 2..8, so
  // rows 7 and 8 are new. Moving from 2 to 9 shows 9..15, with no row in common.
  const Step steps[] = {
      {"one row down", 1, {rows}},
      {"one row back up", 0, {0}},
      {"two rows down", 2, {rows, rows + 1}},
      {"a page: nothing to copy", 2 + rows, {}},
  };
  for (const Step& s : steps) {
    g_painted.clear();
    p->ListFirstVisibleRowSet(s.topRow);
    ASSERT_EQ(p->topRow, s.topRow);
    ASSERT_TRUE(p->PaintOffscreen());
    std::set<int32_t> seen;
    for (const CellCall& c : g_painted) seen.insert(c.row);
    if (!s.repainted.empty()) {
      EXPECT_EQ(seen, s.repainted) << s.why;
      // The set hides repeats, so the raw count is checked as well: three cells for each new row,
      // none painted twice.
      EXPECT_EQ(g_painted.size(), s.repainted.size() * 3) << s.why;
    } else {
      EXPECT_EQ(int32_t(seen.size()), rows) << s.why;
    }
    // What the copy gives is what a paint from scratch gives.
    const std::vector<uint8_t> copied = Bits(p);
    // Turned off, the list paints straight to the picture with no copying, which gives the
    // reference for the scrolled result.
    p->scrollImageWanted = 0;
    ASSERT_TRUE(p->PaintOffscreen());
    EXPECT_TRUE(Bits(p) == copied) << s.why;
    // The direct paint bypassed the image: fill it again for the next step.
    p->scrollImageWanted = 1;
    ASSERT_TRUE(p->PaintOffscreen());
  }

  // One cell's text repaints that cell alone.
  ASSERT_TRUE(p->PaintOffscreen());
  g_painted.clear();
  Str text(NewAscii("changed"));
  ASSERT_TRUE(p->ListCellTextSet(p->topRow + 1, 1, text.get(), false));
  ASSERT_TRUE(p->PaintOffscreen());
  const std::set<CellCall> seen(g_painted.begin(), g_painted.end());
  EXPECT_EQ(seen.count({p->topRow + 1, 1}), 1u);
  // The clean block must stay a rectangle, so neighbours of the changed cell may be repainted too.
  // Here the second of 7 visible rows changes: keeping the 5 rows below it leaves 6 of 21 cells to
  // paint, within the limit of 10.
  EXPECT_LE(int32_t(seen.size()), rows * 3 / 2) << "the clean block keeps the larger part";
}

TEST_F(ListPaintTest, FillingTheEmptyAreaRaisesTheBackgroundEventPastTheRowsAndColumns) {
  backgroundHandler_ = &BackgroundSeen;
  MultiColumnListControl* p = MakeList(2, 2);
  ASSERT_NE(p, nullptr);
  // Two columns of 40 leave a remainder right of them.
  Str w(NewAscii("40"));
  ASSERT_TRUE(p->ListColumnWidthRuleSet(0, w.get()));
  ASSERT_TRUE(p->ListColumnWidthRuleSet(1, w.get()));
  p->ListColumnsLayout();
  // Filled comes first, so the second pass also shows that turning the option off stops the extra
  // events.
  for (const int32_t fill : {1, 0}) {
    SCOPED_TRACE(fill ? "filled" : "not filled");
    g_backgrounds.clear();
    ListBoxOf(list_)->fillEmptyArea = fill;
    p->ListCellsInvalidate(-1, -1);
    ASSERT_TRUE(p->PaintOffscreen());
    const std::set<CellCall> seen(g_backgrounds.begin(), g_backgrounds.end());
    EXPECT_EQ(seen.count({0, 0}), 1u) << "real cells always raise it";
    EXPECT_EQ(seen.count({1, 1}), 1u);
    // A set counts a cell as 0 or 1, so the fill flag itself is the expected count.
    EXPECT_EQ(seen.count({0, 2}), size_t(fill)) << "the slot right of the last column";
    EXPECT_EQ(seen.count({2, 0}), size_t(fill)) << "the first slot below the rows";
    EXPECT_EQ(seen.count({3, 2}), size_t(fill)) << "and further down, to the right";
    // The width left over is one slot, column 2, however wide it is.
    for (const CellCall& c : seen) EXPECT_LE(c.column, 2);
  }
}

TEST_F(ListPaintTest, FocusRectangleAndDropLineAreDrawnOverTheImage) {
  MultiColumnListControl* p = MakeList(4, 2);
  ASSERT_NE(p, nullptr);
  ShortRect focusRow, dropRow;
  p->ListRowRect(1, &focusRow, nullptr);
  p->ListRowRect(2, &dropRow, nullptr);
  // ShortRectMake takes top, left, bottom, right. This is a strip one pixel high along the top
  // edge of row 1.
  const ShortRect focusEdge = ShortRectMake(focusRow.top, focusRow.left, focusRow.top + 1, focusRow.right);
  const int32_t dropX = dropRow.left + 4 + 10;
  struct Case {
    const char* why;
    bool focused, dragging, allowed;
    bool focusDrawn;
    COLORREF drop;
  };
  const Case cases[] = {
      {"focused: the dotted rectangle", true, false, true, true, GetSysColor(COLOR_WINDOW)},
      {"the focus goes: so does the rectangle", false, false, true, false, GetSysColor(COLOR_WINDOW)},
      {"an allowed drop: black", false, true, true, false, RGB(0, 0, 0)},
      {"a refused drop: grey", false, true, false, false, RGB(136, 136, 136)},
      {"the drag ends: no line", false, false, false, false, GetSysColor(COLOR_WINDOW)},
  };
  // The order matters: a case without the rectangle or line follows one that drew it, and nothing
  // is invalidated in between. A mark that had got into the image would still show.
  for (const Case& c : cases) {
    p->hasFocus = c.focused ? 1 : 0;
    // The focus and drop rows are the same in every case; the flags alone decide whether anything
    // is drawn.
    p->focusRow = 1;
    p->ownRowsDrag = c.dragging ? 1 : 0;
    p->dropRow = 2;
    p->dropAllowed = c.allowed ? 1 : 0;
    // Neither is in the image: no cell is repainted for them.
    ASSERT_TRUE(p->PaintOffscreen());
    // The rectangle is dotted, so some black pixels along the edge are enough.
    EXPECT_EQ(CountColour(p, focusEdge, RGB(0, 0, 0)) > 0, c.focusDrawn) << c.why;
    EXPECT_EQ(Pixel(p, dropX, dropRow.top), c.drop) << c.why;
  }
}

// The height of 0 goes through the same build and paint as any other. The selected, focused row 0
// must then show its highlight one pixel below its top, which needs a row with real height.
TEST_F(ListPaintTest, AZeroRowHeightStillPaints) {
  MultiColumnListControl* p = MakeList(3, 1, 0);
  ASSERT_NE(p, nullptr);
  EXPECT_GT(p->ListRowHeight(), 0) << "0 reads as the default";
  p->ListSelectRow(0, false);
  p->hasFocus = 1;
  ASSERT_TRUE(p->PaintOffscreen());
  ShortRect cell;
  p->ListCellRect(&cell, 0, 0);
  EXPECT_EQ(Pixel(p, cell.right - 3, cell.top + 1), GetSysColor(COLOR_HIGHLIGHT));
}

}  // namespace
