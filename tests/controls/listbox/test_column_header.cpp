// The column header: hit tests with the border band, the press and drag
// state machine, the cursor choice, and its faces painted offscreen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/listbox/column_header.h"
#include "controls/listbox/column_list_peer.h"
#include "core/objects/object.h"
#include "core/strings/string_core.h"
#include "files/system/mouse_cursor.h"
#include "files/system/system_services.h"
#include "tests/support/harness.h"
#include "tests/support/picture_pixels.h"

namespace {

// Returns a reference the caller owns. The setters below are given the record and the caller then
// releases its own reference, so a new helper that forgets StringRelease leaks one record per
// call.
StringRecord* Text(const std::string& s) {
  return StringMake(s.data(), uint32_t(s.size()), Encoding::ASCII);
}

// Three pixel columns of 100 in a 400-pixel list (a 100-pixel filler
// after them), the header in the top 20 pixels; no windows.
class HeaderList : public ColumnListPeer {
 public:
  // The packed points are given vertical first: (200, 400) is bottom 200 and right 400, which the
  // first test reads back from the header and content rectangles.
  HeaderList()
      : ColumnListPeer(nullptr, nullptr, -1, true, ShortRectPackFirst(0, 0),
                       ShortRectPackFirst(200, 400)) {
    ListColumnCountSet(3);
    for (int32_t c = 0; c < 3; ++c) {
      StringRecord* rule = Text("100");
      ListColumnWidthRuleSet(c, rule);
      StringRelease(rule);
    }
    ListColumnsResizableSet(1);
    ListHeaderEnsure();
  }
  // A fixed line height keeps the header geometry the same whatever font the machine has.
  int32_t ListFontLineHeight() noexcept override { return 15; }
  // This does not decide how the header paints: the themed test still expects theme draws from
  // this list, so the header's face follows the installed ListThemeApi table.
  bool ListThemeActive() noexcept override { return false; }
  // Records the press before forwarding it, so a handled press still shows in presses. Skipping
  // the base call is what suppresses the sort and the flip. The base must do the flip itself,
  // because ListSortByColumn below only records.
  void ListHeadingPress(int32_t column) noexcept override {
    presses.push_back(column);
    if (!handled) ColumnListPeer::ListHeadingPress(column);
  }
  void ListSortByColumn(int32_t column) noexcept override { sorts.push_back(column); }
  void ListColumnResized(int32_t column) noexcept override { resized.push_back(column); }
  void SetMin(int32_t c, const char* s) {
    StringRecord* rule = Text(s);
    ListColumnMinRuleSet(c, rule);
    StringRelease(rule);
  }
  void SetMax(int32_t c, const char* s) {
    StringRecord* rule = Text(s);
    ListColumnMaxRuleSet(c, rule);
    StringRelease(rule);
  }

  bool handled = false;
  std::vector<int32_t> presses, sorts, resized;
};

// Pins the classic face for a test (the visual style is on under Wine).
class ClassicFace {
 public:
  // The setter returns the table it replaces. Keeping that here and putting it back in the
  // destructor restores the real table even when an ASSERT leaves the test early.
  ClassicFace() : saved_(ListThemeApiSet(ListThemeApi{})) {}
  ~ClassicFace() { ListThemeApiSet(saved_); }

 private:
  ListThemeApi saved_;
};

class ColumnHeaderTest : public LeakCheckedTest {};

TEST_F(ColumnHeaderTest, TheHeaderSitsAboveTheRows) {
  HeaderList list;
  ASSERT_NE(list.Header(), nullptr);
  EXPECT_EQ(list.Header()->bounds.bottom, 20);
  EXPECT_EQ(list.Header()->bounds.right, 400);
  ShortRect content{};
  list.ListContentRect(&content);
  EXPECT_EQ(content.top, 20);
  EXPECT_EQ(content.bottom, 200);
}

TEST_F(ColumnHeaderTest, HitTestFindsHeadingsAndBorderBands) {
  // The two outputs are independent. column is the heading under x, and border is the column whose
  // right edge is near x. At x 101 that gives column 1 but border 0, and over the filler at 301
  // the result is false while border is still 2, so a caller must not skip border when nothing was
  // found.
  struct Row {
    int32_t x, y;
    bool resizable, enabled;
    bool found;
    int32_t column, border;
    const char* why;
  };
  // The borders lie at 100, 200 and 300, and a band covers the 3 pixels before its border and the
  // 3 from it on: for border 0 that is x 97 to 102, so 96 and 103 both miss.
  const Row rows[] = {
      {50, 10, true, true, true, 0, -1, "inside a heading"},
      {97, 10, true, true, true, 0, 0, "3 pixels left of the border is in the band"},
      {96, 10, true, true, true, 0, -1, "4 pixels left is not"},
      {101, 10, true, true, true, 1, 0, "right of the border: the right heading, the left border"},
      {103, 10, true, true, true, 1, -1, "the band ends 3 pixels right of the border"},
      {101, 10, false, true, true, 1, -1, "a column that cannot resize has no band"},
      {350, 10, true, true, false, -1, -1, "the filler is no heading"},
      {301, 10, true, true, false, -1, 2, "the last border's band reaches into the filler"},
      {50, 25, true, true, false, -1, -1, "below the header"},
      {101, 10, true, false, false, -1, -1, "a disabled header finds nothing"},
  };
  for (const Row& row : rows) {
    HeaderList list;
    list.ListColumnsResizableSet(row.resizable ? 1 : 0);
    list.Header()->enabled = row.enabled ? 1 : 0;
    // 7 is neither a valid column here nor the -1 for none, so an output that HitTest leaves
    // unwritten fails the comparison even when it returns false.
    int32_t column = 7, border = 7;
    EXPECT_EQ(list.Header()->HitTest(row.x, row.y, &column, &border), row.found) << row.why;
    EXPECT_EQ(column, row.column) << row.why;
    EXPECT_EQ(border, row.border) << row.why;
  }
}

TEST_F(ColumnHeaderTest, HeadingRectanglesFollowTheScrollOffsetButTheFillerDoesNot) {
  HeaderList list;
  list.horizontalOffset = 30;
  // The offset is written straight into the field, so the column positions have to be recomputed
  // before ColumnRect is asked. Column 1 then moves from 100..200 to 70..170.
  list.ListColumnPositionsUpdate();
  ShortRect r{}, filler{};
  list.Header()->ColumnRect(1, &r);
  // An index equal to the column count names the filler. It stays at 300..400 even with the offset
  // at 30.
  list.Header()->ColumnRect(3, &filler);
  EXPECT_EQ(r.left, 70);
  EXPECT_EQ(r.right, 170);
  EXPECT_EQ(filler.left, 300);
  EXPECT_EQ(filler.right, 400);
}

TEST_F(ColumnHeaderTest, PressesOnHeadingsReportOnlyWhenReleasedOnTheSameHeading) {
  struct Step {
    char action;  // d down, m drag, u up, c capture lost
    int32_t x;
  };
  struct Row {
    std::vector<Step> steps;
    bool handled;
    int32_t headingMode;  // of column 1
    std::vector<int32_t> presses, sorts;
    int32_t direction;  // of column 1 after
    const char* why;
  };
  // Direction starts at 1. The first press on column 1 only makes it the sorted column, the second
  // turns the direction to -1 and the third back to 1. The handled row leaves it at 1 after two
  // presses because the base never ran.
  const Row rows[] = {
      {{{'d', 150}, {'u', 150}}, false, 0, {1}, {1}, 1, "a press sorts, keeping the direction"},
      {{{'d', 150}, {'u', 150}, {'d', 150}, {'u', 150}}, false, 0, {1, 1}, {1, 1}, -1,
       "pressing the sorted heading again flips it"},
      {{{'d', 150}, {'u', 150}, {'d', 150}, {'u', 150}, {'d', 150}, {'u', 150}}, false, 0,
       {1, 1, 1}, {1, 1, 1}, 1, "and back"},
      {{{'d', 150}, {'u', 250}}, false, 0, {}, {}, 1, "released on another heading"},
      {{{'d', 150}, {'m', 250}, {'m', 160}, {'u', 160}}, false, 0, {1}, {1}, 1,
       "dragged out and back in"},
      {{{'d', 150}, {'c', 0}, {'u', 150}}, false, 0, {}, {}, 1,
       "the capture went elsewhere: the press is over"},
      {{{'d', 150}, {'u', 150}, {'d', 150}, {'u', 150}}, true, 0, {1, 1}, {}, 1,
       "a handled press neither sorts nor flips"},
      {{{'d', 150}, {'u', 150}}, false, 1, {}, {}, 1, "a heading mode other than 0 ignores presses"},
  };
  for (const Row& row : rows) {
    HeaderList list;
    list.handled = row.handled;
    // With mode 1 the expected presses list is empty too, so the header itself drops the press
    // before ListHeadingPress is reached.
    list.columns[1].headingMode = row.headingMode;
    ColumnHeader* header = list.Header();
    for (const Step& s : row.steps) {
      switch (s.action) {
        case 'd': header->MouseDownAt(s.x, 10, 0); break;
        case 'm': header->MouseDragAt(s.x, 10); break;
        case 'u': header->MouseUpAt(s.x, 10); break;
        default:  // another window took the capture
          // For this message lParam is the window that gains the capture. The desktop window
          // serves as some window other than the header's, and the later 'u' step must then find
          // no press to finish.
          header->OnMessage(WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(GetDesktopWindow()));
          break;
      }
    }
    EXPECT_EQ(list.presses, row.presses) << row.why;
    EXPECT_EQ(list.sorts, row.sorts) << row.why;
    EXPECT_EQ(list.sortDirections[1], row.direction) << row.why;
    // Whatever way a script ends, the header must be idle again. A pressedColumn left set would
    // let a later release count as a press.
    EXPECT_EQ(header->pressedColumn, -1) << row.why;
    EXPECT_EQ(header->pressing, 0) << row.why;
  }
}

TEST_F(ColumnHeaderTest, PressingAndDraggingTheBandResizesTheColumn) {
  struct Row {
    const char* minimum;  // of column 0; null: none
    int32_t headingMode;
    int32_t dragTo;
    int32_t width;
    const char* why;
  };
  // The new width comes from the mouse position itself, not from the distance moved: pressing at
  // 99 and dragging to 130 gives 130, not 131. Column 0 starts at 0, so x and width are the same
  // number here.
  const Row rows[] = {
      {nullptr, 0, 130, 130, "the border follows the mouse"},
      {"80", 0, 50, 80, "held at the minimum"},
      {nullptr, 1, 60, 60, "a heading that ignores presses keeps its band"},
  };
  for (const Row& row : rows) {
    HeaderList list;
    if (row.minimum) list.SetMin(0, row.minimum);
    list.columns[0].headingMode = row.headingMode;
    ColumnHeader* header = list.Header();
    // x 99 is inside the band of border 0, so this press starts a resize and not a heading press.
    // pressedColumn then names the column left of the border, the one whose width changes.
    ASSERT_TRUE(header->MouseDownAt(99, 10, 0)) << row.why;
    EXPECT_EQ(header->resizing, 1) << row.why;
    EXPECT_EQ(header->pressedColumn, 0) << row.why;
    header->MouseDragAt(row.dragTo, 10);
    EXPECT_EQ(list.columns[0].width, row.width) << row.why;
    EXPECT_EQ(list.columns[1].left, row.width) << row.why;
    // One drag step reports the column exactly once, and the release after it is not allowed to
    // turn into a sort.
    EXPECT_EQ(list.resized, std::vector<int32_t>{0}) << row.why;
    header->MouseUpAt(row.dragTo, 10);
    EXPECT_EQ(header->resizing, 0) << row.why;
    EXPECT_TRUE(list.sorts.empty()) << "a resize is no press: " << row.why;
  }
}

TEST_F(ColumnHeaderTest, TheCursorSaysWhichWayTheBorderCanMove) {
  struct Row {
    const char *minimum, *maximum;  // of column 0
    bool resizable;
    int32_t x;
    int32_t resource;
    const char* why;
  };
  // Every column is 100 wide, so a minimum of "100" leaves only growing and a maximum of "100"
  // only shrinking. Resource 0 means the header has no cursor of its own to offer at that point.
  const Row rows[] = {
      {nullptr, nullptr, true, 100, kColumnCursorResize, "free"},
      {"100", nullptr, true, 100, kColumnCursorGrowOnly, "at its minimum"},
      {nullptr, "100", true, 100, kColumnCursorShrinkOnly, "at its maximum"},
      {nullptr, nullptr, true, 50, 0, "inside a heading: the list's cursor"},
      {nullptr, nullptr, false, 100, 0, "no band without resizing"},
  };
  for (const Row& row : rows) {
    HeaderList list;
    list.ListColumnsResizableSet(row.resizable ? 1 : 0);
    if (row.minimum) list.SetMin(0, row.minimum);
    if (row.maximum) list.SetMax(0, row.maximum);
    EXPECT_EQ(list.Header()->CursorResourceFor(row.x, 10), row.resource) << row.why;
  }
  // The table compares only resource numbers. This loop proves that each number also loads as a
  // real cursor.
  for (int32_t id : {kColumnCursorResize, kColumnCursorShrinkOnly, kColumnCursorGrowOnly}) {
    RuntimeObject* cursor = CursorFromResource(id);
    EXPECT_NE(MouseCursorNativeHandle(cursor), nullptr) << "cursor resource " << id;
    ObjectRelease(cursor);
  }
}

TEST_F(ColumnHeaderTest, TheClassicFaceSinksTheSortedHeadingAndDrawsItsArrowWhenItFits) {
  struct Row {
    const char* heading;  // of column 1, the sorted one
    int32_t direction;
    bool arrow;
    const char* why;
  };
  const Row rows[] = {
      {"Size", 1, true, "room for the arrow"},
      {"Size", -1, true, "the arrow turned down"},
      {"A heading far too long to leave room", 1, false, "no arrow over the text"},
  };
  ClassicFace classic;
  // GetSysColor puts red in the low byte while the picture's pixels have blue there, so the
  // colours are swapped before they are compared.
  const uint32_t face = ColourSwapRedBlue(GetSysColor(COLOR_BTNFACE));
  const uint32_t shadow = ColourSwapRedBlue(GetSysColor(COLOR_BTNSHADOW));
  for (const Row& row : rows) {
    HeaderList list;
    StringRecord* heading = Text(row.heading);
    list.ListHeadingSet(1, heading);
    StringRelease(heading);
    list.sortDirections[1] = row.direction;
    list.ListSortColumnSet(1);
    PicturePtr picture = MakePicture(400, 20);
    ContextPtr context(DrawingContextCreate(picture.get()));
    list.Header()->PaintInto(context.get());
    EXPECT_EQ(PixelAt(picture.get(), 50, 15), face) << row.why;
    // x 180 is in the sorted heading, 100 to 199, but left of the arrow, so it shows the plain
    // sunken background with or without an arrow.
    EXPECT_EQ(PixelAt(picture.get(), 180, 15), shadow) << "the sorted heading is sunken: " << row.why;
    // The triangle spans x 185..193 at y 8..12, its point at (189, 8) up
    // or (189, 12) down.
    const uint32_t tipUp = PixelAt(picture.get(), 189, 9);
    const uint32_t tipDown = PixelAt(picture.get(), 189, 11);
    // The base is the triangle's wide end, opposite its point: y 8 when it points down, y 12 when
    // it points up.
    const uint32_t base = PixelAt(picture.get(), 189, row.direction == -1 ? 8 : 12);
    if (!row.arrow) {
      EXPECT_EQ(tipUp, shadow) << row.why;
      EXPECT_EQ(tipDown, shadow) << row.why;
    } else {
      EXPECT_NE(base, shadow) << row.why;
      // This is the row next to the base, y 9 for a down arrow and y 11 for an up arrow, where the
      // fill must be black.
      EXPECT_EQ(row.direction == -1 ? tipUp : tipDown, 0u) << row.why;
      // Three pixels left of the centre and one row from the point the triangle is already
      // narrower than that, so the background must show. A filled rectangle would fail here.
      const uint32_t besideTip = PixelAt(picture.get(), 186, row.direction == -1 ? 11 : 9);
      EXPECT_EQ(besideTip, shadow) << "a triangle, not a box: " << row.why;
    }
  }
}

// The rectangle is copied because the pointer handed to the draw function need not outlive the
// call.
struct ThemeCall {
  int part, state;
  RECT rect;
};
// The theme table holds plain function pointers, which carry no state, so the fakes report through
// globals.
std::vector<ThemeCall> g_themeCalls;
int g_themeOpen = 0;

BOOL WINAPI FakeThemeActive() { return TRUE; }
HANDLE WINAPI FakeThemeOpen(HWND, LPCWSTR name) {
  ++g_themeOpen;
  // The handle only has to be non-null, since the draw and close functions that receive it are
  // fakes as well.
  return std::wstring(name) == L"HEADER" ? reinterpret_cast<HANDLE>(0x1234) : nullptr;
}
HRESULT WINAPI FakeThemeDraw(HANDLE, HDC, int part, int state, const RECT* r, const RECT*) {
  g_themeCalls.push_back({part, state, *r});
  return S_OK;
}
HRESULT WINAPI FakeThemeClose(HANDLE) {
  --g_themeOpen;
  return S_OK;
}

TEST_F(ColumnHeaderTest, TheThemedFacePicksEachHeadingsState) {
  ListThemeApi fake;
  fake.isThemeActive = FakeThemeActive;
  fake.openThemeData = FakeThemeOpen;
  fake.drawThemeBackground = FakeThemeDraw;
  fake.closeThemeData = FakeThemeClose;
  const ListThemeApi saved = ListThemeApiSet(fake);
  g_themeCalls.clear();
  {
    // The inner scope destroys the list, picture and context while the fake table is still
    // installed, so a close made during destruction is counted by FakeThemeClose and never reaches
    // the real function with the made-up handle.
    HeaderList list;
    list.ListSortColumnSet(1);
    list.Header()->hotColumn = 2;
    PicturePtr picture = MakePicture(400, 20);
    ContextPtr context(DrawingContextCreate(picture.get()));
    list.Header()->PaintInto(context.get());
  }
  // Restored before the ASSERT below, which would otherwise leave the test with the fakes still
  // installed.
  ListThemeApiSet(saved);
  ASSERT_EQ(g_themeCalls.size(), 4u) << "three headings and the filler";
  // In order: column 0 is plain (1), column 1 is sorted (3), column 2 is hot (2), and the filler
  // is drawn as a plain heading (1) starting at x 300.
  const int states[] = {1, 3, 2, 1};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(g_themeCalls[i].part, 1);
    EXPECT_EQ(g_themeCalls[i].state, states[i]) << "heading " << i;
    EXPECT_EQ(g_themeCalls[i].rect.left, LONG(100 * i));
  }
  EXPECT_EQ(g_themeOpen, 0) << "every theme handle opened is closed";
}

TEST_F(ColumnHeaderTest, TheVisualStyleIsOnAndTheHeaderThemeOpens) {
  const ListThemeApi& api = ListThemeApiCurrent();
  // An ASSERT, because the pointer is called a few lines further on.
  ASSERT_NE(api.openThemeData, nullptr);
  EXPECT_TRUE(api.Active());
  HANDLE theme = api.openThemeData(nullptr, L"HEADER");
  EXPECT_NE(theme, nullptr);
  if (theme) api.closeThemeData(theme);
}

}  // namespace
