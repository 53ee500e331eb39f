// The multi-column list's input beyond the selection: where presses go,
// keys below and above 128, the edit menu and the clipboard, observers,
// help tags, pages in a tab panel and the navigator binding.
// test-alone: presses take the keyboard focus and the mouse capture
// test-lock: clipboard
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "controls/listbox/column_header.h"
#include "controls/listbox/list_box.h"
#include "controls/listbox/list_input.h"
#include "controls/panels/panels.h"
#include "core/strings/string_core.h"
#include "shell/app/app_listeners.h"
#include "shell/clipboard/clipboard_object.h"
#include "shell/menus/menu_dispatch.h"
#include "tests/controls/control_window_test.h"
#include "tests/shell/menus/menu_classes.h"
#include "tests/support/runtime_class_builder.h"
#include "tests/support/strings.h"

namespace {

// Bits of the modifiers argument of a press. Either one keeps a press on a row from starting a
// drag, as the routing table below checks.
constexpr uint32_t kShift = 512, kControl = 4096;

// The handlers are registered by address as plain functions and have no state of their own, so
// they all write into this one log. The order of its entries is what most tests compare.
std::vector<std::string> g_log;
// What OnMouseDown returns: 1 claims the press for the user's handlers, 0 leaves it to the list.
int32_t g_takePress = 0;

int32_t OnMouseDown(RuntimeObject*, int32_t x, int32_t y) {
  g_log.push_back("down " + std::to_string(x) + "," + std::to_string(y));
  return g_takePress;
}
int32_t OnMouseDrag(RuntimeObject*, int32_t x, int32_t y) {
  g_log.push_back("drag " + std::to_string(x) + "," + std::to_string(y));
  return 0;
}
int32_t OnMouseUp(RuntimeObject*, int32_t x, int32_t y) {
  g_log.push_back("up " + std::to_string(x) + "," + std::to_string(y));
  return 0;
}
int32_t OnSelectionChanged(RuntimeObject*) {
  g_log.push_back("changed");
  return 0;
}
// What OnKeyDown returns: 1 keeps the key from the list's own handling, 0 lets it pass on.
int32_t g_keyTaken = 0;
int32_t OnKeyDown(RuntimeObject*, StringRecord* text) {
  g_log.push_back("key " + BytesOf(text));
  return g_keyTaken;
}

// A peer standing for the in-place editor: it records the presses it gets.
class FakeEditor final : public ControlPeer {
 public:
  // Starts with empty bounds; the routing test places it around each press point.
  FakeEditor()
      : ControlPeer(nullptr, nullptr, -1, nullptr, 0, 0, true, ShortRectPackFirst(0, 0),
                    ShortRectPackFirst(0, 0)) {}
  // Returning true claims the press, so no cell, drag or selection may follow it in the log.
  bool MouseDownAt(int32_t x, int32_t y, uint32_t) noexcept override {
    g_log.push_back("editor " + std::to_string(x) + "," + std::to_string(y));
    return true;
  }
};

// Records what the press routing hands on.
struct RecordingTargets final : ListPressTargets {
  // Null means that no editor exists; the test that needs one fills this in.
  ControlPeer* editor = nullptr;
  ControlPeer* ListEditorPeer() noexcept override { return editor; }
  // Returns false, so the cell records the press without taking it and the routing continues to
  // the drag and the selection.
  bool ListCellPress(int32_t row, int32_t column, int32_t x, int32_t, const ShortRect&) noexcept
      override {
    g_log.push_back("cell " + std::to_string(row) + "," + std::to_string(column) + " at " +
                    std::to_string(x));
    return false;
  }
  // Returns true, so a drag that has begun takes the press and the row must stay unselected.
  bool ListRowPressDrag(int32_t row) noexcept override {
    g_log.push_back("drag row " + std::to_string(row));
    return true;
  }
};

// The navigator's stand-in class (defined with the binding tests).
ClassRef* FakeNavigatorClass();

// Presses far apart in time: no two make a double click.
int32_t g_time = 0;
// Each reading lies 10000 ms after the one before, well beyond any double-click time Windows
// accepts. The counter is not reset between tests, so time does not run backwards; a signed 32-bit
// value has room for about 214000 readings.
int32_t Later() { return g_time += 10000; }

class ListInputTest : public ControlWindowTest {
 protected:
  void SetUp() override {
    // Class references keep their names for the process: made before the
    // leak count starts.
    AppMenus();
    ListObserverInterfaceRef();
    InterfaceClassRefB();
    ClipboardClassRef();
    FakeNavigatorClass();
    ControlWindowTest::SetUp();
    g_log.clear();
    g_takePress = 0;
    g_keyTaken = 0;
    // The time source is global to the process, so the old one is kept and TearDown puts it back
    // for tests that need real message times.
    oldTime_ = DoubleClickMessageTimeSet(&Later);
  }
  void TearDown() override {
    DoubleClickMessageTimeSet(oldTime_);
    ControlWindowTest::TearDown();
  }
  MessageTimeReader oldTime_ = nullptr;

  // The list before it opens (handlers are read when the peer is made).
  RuntimeObject* NewList(int32_t mode = 1, const char* name = "List") {
    list_ = Insert(NewTestControl(AppControls().Of(kListBox).Build(), name, 10, 10, 200, 140));
    // Written to the control's data before the window opens, so that the peer starts with this
    // mode.
    ListBoxOf(list_)->selectionMode = mode;
    return list_;
  }
  // Opens the window and fills the list with `rows` rows ("row 0", ...).
  MultiColumnListControl* OpenList(int32_t rows) {
    Open();
    // The peer comes into being when the window opens, so this must follow Open.
    auto* p = static_cast<MultiColumnListControl*>(ListBoxOf(list_)->base.peer);
    // An ASSERT cannot stand in a function that returns a value. The failure is recorded here and
    // the null result makes the callers stop.
    EXPECT_NE(p, nullptr);
    if (!p) return nullptr;
    // A fixed row height makes the points computed by RowPoint predictable and independent of the
    // font.
    ListBoxRowHeightSet(list_, 0, 12);
    for (int32_t i = 0; i < rows; ++i)
      ListBoxRowAdd(list_, Str(NewAscii(("row " + std::to_string(i)).c_str())).get());
    return p;
  }
  // Gives a point three pixels below the row's top edge, in the window's coordinates and not the
  // list's. Subtracting topRow keeps it right for a scrolled list, as long as the row is in view.
  POINT RowPoint(SelectableRowList* p, int32_t row, int32_t x = 20) {
    ShortRect area;
    p->ListRowsArea(&area);
    return POINT{area.left + x, area.top + (row - p->topRow) * p->ListRowHeight() + 3};
  }

  RuntimeObject* list_ = nullptr;
};


// ---- Presses --------------------------------------------------------------------------

TEST_F(ListInputTest, ATakenPressSendsDragsAndTheReleaseToTheUserEventsAlone) {
  NewList();
  SetControlHandler(list_, kListBox, kListEventMouseDown, reinterpret_cast<void*>(&OnMouseDown));
  SetControlHandler(list_, kListBox, kListEventMouseDrag, reinterpret_cast<void*>(&OnMouseDrag));
  SetControlHandler(list_, kListBox, kListEventMouseUp, reinterpret_cast<void*>(&OnMouseUp));
  SetControlHandler(list_, kListBox, kListEventSelectionChanged,
                    reinterpret_cast<void*>(&OnSelectionChanged));
  MultiColumnListControl* p = OpenList(5);
  ASSERT_NE(p, nullptr);
  const POINT at = RowPoint(p, 2);
  // The press is claimed, so userMouse is set and steers the drag and the release to the handlers
  // until the button comes up.
  g_takePress = 1;
  EXPECT_TRUE(p->ListPeerMouseDown(at.x, at.y, 0));
  EXPECT_EQ(p->userMouse, 1);
  p->ListPeerMouseDrag(at.x + 5, at.y + 12);
  p->ListPeerMouseUp(at.x + 6, at.y + 13);
  // The handlers get points measured from the list's corner, while the peer is called with window
  // points.
  const int32_t lx = at.x - 10, ly = at.y - 10;  // the list's left and top are 10
  EXPECT_EQ(g_log, (std::vector<std::string>{
                       "down " + std::to_string(lx) + "," + std::to_string(ly),
                       "drag " + std::to_string(lx + 5) + "," + std::to_string(ly + 12),
                       "up " + std::to_string(lx + 6) + "," + std::to_string(ly + 13)}))
      << "list-relative points, no selection change";
  // The press hit row 2, yet a claimed press must not touch the selection.
  EXPECT_EQ(p->ListSelectionCount(), 0);
  EXPECT_EQ(p->userMouse, 0);

  g_log.clear();
  // The same handlers are still installed, but the press is now refused. The log may therefore
  // hold just the press and the change, although a release follows.
  g_takePress = 0;
  p->ListPeerMouseDown(at.x, at.y, 0);
  p->ListPeerMouseUp(at.x, at.y);
  EXPECT_EQ(p->ListFirstSelected(), 2) << "a press not taken selects";
  ASSERT_GE(g_log.size(), 2u);
  EXPECT_EQ(g_log.back(), "changed");
  EXPECT_EQ(g_log.size(), 2u) << "no user drag or release events: " << g_log.back();
}

TEST_F(ListInputTest, RowPressesGoToTheEditorTheCellsOrARowDrag) {
  NewList();
  MultiColumnListControl* p = OpenList(5);
  ASSERT_NE(p, nullptr);
  p->ListColumnCountSet(2);
  // Column 0 covers the pixels 0 to 49 and column 1 those from 50 to 109. A press at 150 lies 40
  // past the end and is reported as column 2, one more than the last valid index.
  p->ListColumnWidthRuleSet(0, Str(NewAscii("50")).get());
  p->ListColumnWidthRuleSet(1, Str(NewAscii("60")).get());
  p->ListColumnsLayout();
  RecordingTargets targets;
  FakeEditor editor;
  p->pressTargets = &targets;
  struct Row {
    bool dragRows, editing;
    uint32_t modifiers;
    int32_t x;  // within the row
    std::vector<std::string> log;
    int32_t selected;
    const char* why;
  } const rows[] = {
      {false, false, 0, 20, {"cell 1,0 at 20"}, 1, "no dragging: the selection takes it"},
      {true, false, 0, 20, {"cell 1,0 at 20", "drag row 1"}, -1, "a drag takes the press"},
      {true, false, kShift, 20, {"cell 1,0 at 20"}, 1, "Shift never drags"},
      {true, false, kControl, 20, {"cell 1,0 at 20"}, 1, "Control never drags"},
      {false, false, 0, 50, {"cell 1,1 at 0"}, 1, "a column's first pixel is its own"},
      {false, false, 0, 49, {"cell 1,0 at 49"}, 1, "the last pixel of column 0"},
      {false, false, 0, 150, {"cell 1,2 at 40"}, 1, "past the last column"},
      {false, true, 0, 20, {"editor"}, -1, "inside the open editor: the editor"},
  };
  for (const Row& r : rows) {
    p->ListSelectionClear();
    p->dragRows = r.dragRows;
    const POINT at = RowPoint(p, 1, r.x);
    // The editor surrounds the press point in each round, even when no edit is running. What
    // decides whether it gets the press is editRow, set just below.
    editor.bounds = ShortRectMake(at.y - 2, at.x - 2, at.y + 2, at.x + 2);
    targets.editor = &editor;
    p->editRow = r.editing ? 1 : -1;
    g_log.clear();
    EXPECT_TRUE(p->ListPeerMouseDown(at.x, at.y, r.modifiers)) << r.why;
    p->ListPeerMouseUp(at.x, at.y);
    std::vector<std::string> want = r.log;
    // The editor sees the window point as it came in, unlike the cells, whose x counts from the
    // column's left edge.
    if (r.editing) want[0] = "editor " + std::to_string(at.x) + "," + std::to_string(at.y);
    EXPECT_EQ(g_log, want) << r.why;
    EXPECT_EQ(p->ListFirstSelected(), r.selected) << r.why;
  }
  p->editRow = -1;
  // The targets and the editor live on this function's stack, while the peer lives until the
  // window closes, so its pointer must be turned away before returning.
  p->pressTargets = ListPressTargetsNeutral();
}

TEST_F(ListInputTest, AHeaderPressThroughTheListTracksTheHeaderUntilTheRelease) {
  NewList();
  MultiColumnListControl* p = OpenList(3);
  ASSERT_NE(p, nullptr);
  p->headerShown = 1;
  // The header has to exist before the layout runs, since the layout is what makes room for it
  // above the rows.
  p->ListHeaderEnsure();
  p->ListLayout();
  ColumnHeader* h = p->Header();
  ASSERT_NE(h, nullptr);
  ShortRect content;
  p->ListContentRect(&content);
  ASSERT_GT(content.top, h->bounds.top) << "the header stands above the rows";
  // Twenty pixels in from the left and two below the top, so the press hits the heading of column
  // 0 and not a row.
  const int32_t x = h->bounds.left + 20, y = h->bounds.top + 2;
  EXPECT_TRUE(p->ListPeerMouseDown(x, y, 0));
  // While this is set the list passes the mouse on to the header. The release has to clear it on
  // both sides, or later mouse moves would still count as part of the press.
  EXPECT_EQ(p->headerTracking, 1);
  EXPECT_EQ(h->pressedColumn, 0);
  EXPECT_EQ(p->ListSelectionCount(), 0);
  p->ListPeerMouseUp(x, y);
  EXPECT_EQ(p->headerTracking, 0);
  EXPECT_EQ(h->pressing, 0) << "the header's press ended with the list's release";
}

// ---- Keys -----------------------------------------------------------------------------

TEST_F(ListInputTest, KeyCodesBelowAndFrom128ReachTheKeyDownHandlerAsTheirText) {
  NewList();
  SetControlHandler(list_, kBoundedControl, kBoundedEventKeyDown,
                    reinterpret_cast<void*>(&OnKeyDown));
  MultiColumnListControl* p = OpenList(4);
  ASSERT_NE(p, nullptr);
  // The rounds below build on each other: the first key moves the selection from row 0 to row 1,
  // and it stays there for the rest of the table.
  p->ListSelectRow(0, false);
  struct Row {
    uint32_t code;
    int32_t taken;
    std::string text;
    bool handled;
    int32_t selected;
    const char* why;
  } const rows[] = {
      {kListKeyDown, 0, "\x1f", true, 1, "not taken: the list moves down"},
      {kListKeyDown, 1, "\x1f", true, 1, "taken: the list stays"},
      {'a', 0, "a", false, 1, "a letter the list ignores"},
      {0xE9, 0, "\xc3\xa9", false, 1, "from 128: its UTF-8 text, then the base keys"},
      {0xE9, 1, "\xc3\xa9", true, 1, "from 128, taken"},
      {0x4E2D, 0, "\xe4\xb8\xad", false, 1, "a wide character"},
  };
  for (const Row& r : rows) {
    g_log.clear();
    g_keyTaken = r.taken;
    EXPECT_EQ(p->ListKeyCodeHandle(r.code, 0, 0), r.handled) << r.why;
    EXPECT_EQ(g_log, (std::vector<std::string>{"key " + r.text})) << r.why;
    EXPECT_EQ(p->ListFirstSelected(), r.selected) << r.why;
  }
}

// ---- Edit menu ------------------------------------------------------------------------

TEST_F(ListInputTest, TheEditMenuIsEnabledAndServedByModeAndSelection) {
  NewList();
  RuntimeObject* bar = NewMenuItem("bar");
  RuntimeObject* edit = NewMenuItem("Edit");
  // The three action names differ in their letter case, so the list has to match them without
  // regard to it.
  RuntimeObject* copy = NewMenuItem("Copy", "editcopy");
  RuntimeObject* all = NewMenuItem("Select All", "EDITSELECTALL");
  RuntimeObject* other = NewMenuItem("Paste", "EditPaste");
  for (RuntimeObject* i : {copy, all, other}) MenuItemAppend(edit, i);
  MenuItemAppend(bar, edit);
  WindowMenuBarSet(window_, 0, bar);
  MultiColumnListControl* p = OpenList(3);
  ASSERT_NE(p, nullptr);
  for (int32_t mode : {0, 1}) {
    for (int32_t selected : {0, 1, 2}) {
      const std::string why = "mode " + std::to_string(mode) + ", " + std::to_string(selected) +
                              " selected";
      // Mode 0 refuses to select all rows, but copying depends only on whether anything is
      // selected.
      p->selectionMode = mode;
      auto select = [&] {
        p->ListSelectionClear();
        // Filled directly, past the rules of the mode, so that two rows can be selected even in
        // mode 0.
        for (int32_t r = 0; r < selected; ++r) p->runs.Add(r, 1);
      };
      select();
      // Both items start disabled in each round, so an enabled one must come from the call that
      // follows.
      for (RuntimeObject* i : {copy, all}) MenuItemStateSet(i, 0, 0);
      static_cast<ControlPeer*>(p)->MenuItemsEnable();  // as the menus' state update asks
      EXPECT_EQ(MenuItemStateGet(all, 0) != 0, mode != 0) << why;
      EXPECT_EQ(MenuItemStateGet(copy, 0) != 0, selected > 0) << why;

      EXPECT_EQ(p->MenuAction(all), mode != 0) << why << ": select all";
      EXPECT_EQ(p->ListSelectionCount(), mode != 0 ? 3 : selected) << why;
      // Select all may have just changed the selection to three rows, so the round's own selection
      // is restored before copying.
      select();
      RuntimeObject* board = ClassRefNewInstance(ClipboardClassRef());
      // Puts a known text on the clipboard first. With nothing selected it has to survive, which
      // shows that a refused copy does not empty the clipboard.
      ClipboardSetText(board, 0, Str(NewAscii("before")).get());
      EXPECT_EQ(p->MenuAction(copy), selected > 0) << why << ": copy";
      Str back(ClipboardTextGet(board, 0));
      // The clipboard is shared by the whole system, so each round closes it before the next one
      // opens it again.
      ClipboardClose(board);
      ObjectRelease(board);
      // The line break stands between rows and not after the last, so a single row comes without
      // one.
      const char* want = selected == 0 ? "before" : selected == 1 ? "row 0" : "row 0\r\nrow 1";
      EXPECT_EQ(BytesOf(back.get()), want) << why;
      EXPECT_FALSE(p->MenuAction(other)) << why << ": no parent takes it";
    }
  }
  for (RuntimeObject* i : {bar, edit, copy, all, other}) ObjectRelease(i);
}

TEST_F(ListInputTest, CopyJoinsTheCellsOfEachSelectedRowWithTabs) {
  NewList();
  MultiColumnListControl* p = OpenList(3);
  ASSERT_NE(p, nullptr);
  p->ListColumnCountSet(3);
  p->ListCellTextSet(0, 2, Str(NewUtf8("\xc3\xa9t\xc3\xa9")).get());
  p->ListCellTextSet(2, 1, Str(NewAscii("b")).get());
  // Two separate runs with row 1 left out: the copy has to walk the runs and not the span from the
  // first to the last row. Row 2 ends in a tab because its third cell is empty.
  p->runs.Add(0, 1);
  p->runs.Add(2, 1);
  Str text(p->ListSelectedRowsText());
  EXPECT_EQ(BytesOf(text.get()), "row 0\t\t\xc3\xa9t\xc3\xa9\r\nrow 2\tb\t")
      << "an empty cell keeps its tab";
}

// ---- Observers and the change bracket ---------------------------------------------------

struct ObserverClasses {
  RuntimeClassBuilder iface{kListObserverInterfaceName};
  RuntimeClassBuilder watcher{"ListWatcher"};
  // Has the same after method as the real watcher but does not implement the interface, so it
  // shows that the list goes by the interface and not by the method's name.
  RuntimeClassBuilder impostor{"NotAWatcher"};
  static void Before(RuntimeObject*) { g_log.push_back("before"); }
  static void After(RuntimeObject*) { g_log.push_back("after"); }
  ObserverClasses() {
    watcher.Method(kListObserverBeforeMethod, reinterpret_cast<void*>(&Before))
        .Method(kListObserverAfterMethod, reinterpret_cast<void*>(&After))
        .Implements(iface);
    impostor.Method(kListObserverAfterMethod, reinterpret_cast<void*>(&After));
    // Registered by name, so that the list's reference to the interface can find this class at run
    // time.
    ClassRegister(iface.Build());
  }
};

int32_t g_reselect = -1;
MultiColumnListControl* g_peer = nullptr;
int32_t ChangedAndReselect(RuntimeObject*) {
  g_log.push_back("changed");
  if (g_reselect >= 0) {
    const int32_t row = g_reselect;
    // Reset before the nested selection, so that the handler reselects once and cannot call itself
    // without end.
    g_reselect = -1;
    g_peer->ListSelectRow(row, false);
  }
  return 0;
}

TEST_F(ListInputTest, ObserversHearEachChangeOnceAroundTheChangedEvent) {
  // Made once and not deleted: the registered class must outlast this test, and a repeated run in
  // the same process must not register it a second time.
  static ObserverClasses* classes = new ObserverClasses();
  NewList();
  SetControlHandler(list_, kListBox, kListEventSelectionChanged,
                    reinterpret_cast<void*>(&ChangedAndReselect));
  MultiColumnListControl* p = OpenList(4);
  ASSERT_NE(p, nullptr);
  RuntimeObject* watcher = NewObject(classes->watcher);
  RuntimeObject* impostor = NewObject(classes->impostor);
  ListBoxObserverAdd(list_, watcher);
  // The list accepts and holds this object too, but the logs below must show no call to it.
  ListBoxObserverAdd(list_, impostor);
  EXPECT_EQ(watcher->count, 2) << "the list holds one reference";
  g_log.clear();
  p->ListSelectRow(1, false);
  EXPECT_EQ(g_log, (std::vector<std::string>{"before", "changed", "after"}));

  g_log.clear();
  g_peer = p;
  g_reselect = 3;
  p->ListSelectRow(2, false);
  // The handler's own selection of row 3 announces itself with a second "before". Its changed
  // event is held back because the first is still running, and a single "after" closes both
  // changes.
  EXPECT_EQ(g_log, (std::vector<std::string>{"before", "changed", "before", "after"}))
      << "the handler's own change raises no second changed event inside the first";
  EXPECT_EQ(p->ListFirstSelected(), 3);

  ListBoxObserverRemove(list_, watcher);
  ListBoxObserverRemove(list_, watcher);
  EXPECT_EQ(watcher->count, 1) << "removed once; a second removal does nothing";
  g_log.clear();
  p->ListSelectRow(0, false);
  // The impostor is still attached here, so the missing "before" and "after" also confirm that it
  // gets no calls.
  EXPECT_EQ(g_log, (std::vector<std::string>{"changed"}));
  // Has to come before the count is read, since closing is what drops the list's reference. The
  // test then gives back its own two.
  NativeWindowsCloseAll();
  EXPECT_EQ(impostor->count, 1) << "closing releases the observers";
  ObjectRelease(watcher);
  ObjectRelease(impostor);
}

int32_t g_twoValueDepth = 0;
MultiColumnListControl* g_twoValuePeer = nullptr;
int32_t OnTwoValue(RuntimeObject*, int32_t a, int32_t b) {
  g_log.push_back("two " + std::to_string(a) + "," + std::to_string(b));
  // The depth limits the handler to one nested raise. If the guard in the list failed, the log
  // would show "two 2,3" instead of recursing without end.
  if (++g_twoValueDepth == 1) g_twoValuePeer->ListTwoValueRaise(a + 1, b + 1);
  return 0;
}

TEST_F(ListInputTest, TheTwoValueEventDropsANestedRaise) {
  NewList();
  SetControlHandler(list_, kListBox, kListEventTwoValue, reinterpret_cast<void*>(&OnTwoValue));
  MultiColumnListControl* p = OpenList(0);
  ASSERT_NE(p, nullptr);
  g_twoValuePeer = p;
  g_twoValueDepth = 0;
  p->ListTwoValueRaise(1, 2);
  // Lets the handler try its nested raise again in the second round. That "two 3,4" arrives at all
  // shows that the guard is lifted once an event is done.
  g_twoValueDepth = 0;
  p->ListTwoValueRaise(3, 4);
  EXPECT_EQ(g_log, (std::vector<std::string>{"two 1,2", "two 3,4"}));
}

// ---- Help tags ------------------------------------------------------------------------

TEST_F(ListInputTest, AHelpTagShowsForACellWithHelpTextAndHidesOtherwise) {
  NewList();
  MultiColumnListControl* p = OpenList(3);
  ASSERT_NE(p, nullptr);
  // Set by hand, because a list that is not active shows no tag at all, as the last check
  // confirms.
  p->active = 1;
  ListRow* row1 = p->ListRowGet(1);
  ASSERT_NE(row1, nullptr);
  row1->firstCell->helpText = NewAscii("help one");
  // Index 1 is the left edge, in window coordinates. The tag is placed relative to the list, hence
  // 14 - 10 = 4.
  row1->firstCell->textRect[1] = 14;
  p->ListRowGet(2)->firstCell->helpText = NewAscii("");
  // The tag update takes points measured from the list's corner, so the list's position of 10, 10
  // is taken off.
  auto local = [&](int32_t row) {
    const POINT at = RowPoint(p, row);
    return POINT{at.x - 10, at.y - 10};
  };
  const POINT one = local(1);
  p->ListHelpTagUpdate(one.x, one.y);
  ASSERT_TRUE(p->HelpTag().Shown());
  EXPECT_EQ(BytesOf(p->HelpTag().Text()), "help one");
  EXPECT_EQ(p->HelpTag().X(), 4) << "the text's left, relative to the list";
  // A probe: if the move inside the same cell set the tag again, its x would jump to 30 - 10 = 20.
  row1->firstCell->textRect[1] = 30;
  p->ListHelpTagUpdate(one.x + 3, one.y + 1);
  EXPECT_EQ(p->HelpTag().X(), 4) << "moving within the same cell does not set it again";

  const POINT two = local(2);
  p->ListHelpTagUpdate(two.x, two.y);
  EXPECT_FALSE(p->HelpTag().Shown()) << "an empty help text hides the tag";
  p->ListHelpTagUpdate(one.x, one.y);
  EXPECT_TRUE(p->HelpTag().Shown());
  // Besides hiding the tag this makes the list inactive, so the same point that showed it a moment
  // ago no longer does.
  p->FocusLost();
  EXPECT_FALSE(p->HelpTag().Shown()) << "losing the focus hides it";
  p->ListHelpTagUpdate(one.x, one.y);
  EXPECT_FALSE(p->HelpTag().Shown()) << "an inactive list shows none";
}

// ---- Pages ----------------------------------------------------------------------------

TEST_F(ListInputTest, AListOnPageTwoOfATabPanelShowsOnlyWhileTheSecondTabIsSelected) {
  RuntimeObject* panel = Insert(NewTestControl(AppControls().tabPanel.Build(), "panel", 5, 5,
                                               300, 220));
  TabCaptionsSet(panel, 0, Str(NewAscii("P1\nP2\nP3")).get());
  NewList();
  // Parent and page are written before the window opens, because the peer is tied to the tab
  // panel's peer when it is made.
  UserControlOf(list_)->parent = panel;
  UserControlOf(list_)->page = 1;
  MultiColumnListControl* p = OpenList(0);
  ASSERT_NE(p, nullptr);
  auto* tabs = dynamic_cast<TabPanelPeer*>(UserControlOf(panel)->peer);
  ASSERT_NE(tabs, nullptr);
  ASSERT_EQ(p->parent, tabs);
  struct Row {
    int32_t tab, page;
    // The tab index counts from 0 and the page from 1, so the list shows where page equals tab +
    // 1. Each row names a different page than the row before it, as an unchanged one would be
    // ignored.
    bool shown;
  } const rows[] = {{0, 2, false}, {1, 3, false}, {1, 2, true},
                    {2, 1, false}, {2, 3, true},  {0, 1, true}};
  for (const Row& r : rows) {
    // This message selects the tab without the notification that a user's click sends, so the
    // visibility is settled by the PageSet that follows.
    SendMessageW(tabs->Control(), TCM_SETCURSEL, WPARAM(r.tab), 0);
    p->PageSet(r.page);
    EXPECT_EQ(p->VisibleQuery(), r.shown) << "tab " << r.tab << ", page " << r.page;
  }
  SendMessageW(tabs->Control(), TCM_SETCURSEL, 1, 0);
  // The last row left page 1 showing on tab 0. Tab 1 is selected now, but setting page 1 again is
  // no change, so the list stays visible although the tab no longer matches.
  p->PageSet(1);
  EXPECT_TRUE(p->VisibleQuery()) << "an unchanged page decides nothing";
}

// ---- Navigator binding ----------------------------------------------------------------

std::vector<std::string> g_calls;
std::string NameOf(RuntimeObject* control) {
  UserControlData* d = UserControlOf(control);
  return d ? BytesOf(d->name) : "?";
}
// The binding hooks write their arguments down instead of binding anything, so a missing, doubled
// or wrongly ordered call shows up in g_calls.
void BindCall(RuntimeObject* n, RuntimeObject* c, int32_t kind) {
  g_calls.push_back("bind " + NameOf(n) + " " + NameOf(c) + " " + std::to_string(kind));
}
void UnbindCall(RuntimeObject* n, RuntimeObject* c, int32_t kind) {
  g_calls.push_back("unbind " + NameOf(n) + " " + NameOf(c) + " " + std::to_string(kind));
}
void RowCall(RuntimeObject* n) { g_calls.push_back("row " + NameOf(n)); }
// Takes the bounded control class for the navigator's. A control of that class can be bound, while
// one of the plain control class cannot.
ClassRef* FakeNavigatorClass() {
  static ClassRefStatic s;
  return ClassRefGetterEnsure(&s.ref, "BoundedControl", nullptr, 0);
}

TEST_F(ListInputTest, TheListBindsOnceToTheNavigatorItNamesAndUnbindsOnClose) {
  // Static, so that the table stays valid for as long as its address is installed.
  static const NavigatorBindingHooks hooks = {FakeNavigatorClass(), &BindCall, &UnbindCall,
                                              &RowCall};
  NavigatorBindingHooksSet(&hooks);
  g_calls.clear();
  // Same name, not a navigator (the plain control class): never bound.
  Insert(NewTestControl(AppControls().control.Build(), "Nav", 0, 0, 0, 0));
  NewList();
  ListBoxDataSourceSet(list_, 0, Str(NewAscii("nav")).get());
  EXPECT_EQ(g_calls, std::vector<std::string>{}) << "a closed list binds when it opens";
  MultiColumnListControl* p = OpenList(3);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->BoundNavigator(), nullptr) << "a control of another class is no navigator";
  RuntimeObject* nav = Insert(NewTestControl(AppControls().bounded, "NAV2", 250, 10, 80, 20));
  WindowCreateView(window_);
  ListBoxDataSourceSet(list_, 0, Str(NewAscii("nav2")).get());
  EXPECT_EQ(p->BoundNavigator(), nav) << "letter case ignored";
  // The same navigator under another spelling: the stored text changes, as the getter shows below,
  // but the binding must stay as it is.
  ListBoxDataSourceSet(list_, 0, Str(NewAscii("Nav2")).get());
  EXPECT_TRUE(p->ListDataBindingConnect());
  EXPECT_EQ(g_calls, (std::vector<std::string>{"bind NAV2 List 2"}))
      << "connecting again adds no second binding";
  Str back(ListBoxDataSourceGet(list_, 0));
  EXPECT_EQ(BytesOf(back.get()), "Nav2");

  EXPECT_TRUE(ListBoxNavigatorSelect(list_, Str(NewAscii("ROW 2")).get()));
  EXPECT_EQ(p->ListFirstSelected(), 2) << "the first cell, letter case ignored";
  // A failed search clears the selection made just before, so row 2 must not remain selected.
  EXPECT_FALSE(ListBoxNavigatorSelect(list_, Str(NewAscii("row 9")).get()));
  EXPECT_EQ(p->ListSelectionCount(), 0) << "no match: nothing selected";

  g_calls.clear();
  ListBoxDataSourceSet(list_, 0, Str(NewAscii("")).get());
  EXPECT_EQ(g_calls, (std::vector<std::string>{"unbind NAV2 List 2"}));
  ListBoxDataSourceSet(list_, 0, Str(NewAscii("nav2")).get());
  // Drops the record of binding again, so that what remains comes from closing the window.
  g_calls.clear();
  WindowClose(window_, 1);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"unbind NAV2 List 2"}))
      << "the closing list unbinds once";
  // The hooks are global, so they are withdrawn here and later tests run without them.
  NavigatorBindingHooksSet(nullptr);
}

TEST_F(ListInputTest, TheNavigatorShowsReadsLocksAndClearsTheListThroughItsKind) {
  // The navigator reaches the list through this table of functions alone, so the test calls its
  // entries as a navigator would.
  const NavigatorBoundKind* kind = NavigatorBoundKindOf(kBindingListBox);
  ASSERT_NE(kind, nullptr) << "the list box registers its kind";
  NewList();
  ListBoxDataFieldSet(list_, 0, Str(NewAscii("name")).get());
  MultiColumnListControl* p = OpenList(3);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(BytesOf(kind->field(list_)), "name");
  struct Row {
    const char* value;  // null: the row has no such column
    int32_t selected;
  } const rows[] = {{"Row 1", 1}, {"row 9", -1}, {"row 0", 0}, {nullptr, -1}, {"ROW 2", 2}};
  for (const Row& r : rows) {
    // The temporary text lives until the end of the whole statement, so the pointer stays valid
    // during the call. The null case follows a round that selected row 0, so -1 shows that a
    // missing column clears the selection.
    kind->show(list_, r.value ? Str(NewAscii(r.value)).get() : nullptr);
    EXPECT_EQ(p->ListFirstSelected(), r.selected) << (r.value ? r.value : "(missing)");
  }
  // The text comes from the cell, "row 2", and not from the "ROW 2" that was used to find it.
  EXPECT_EQ(Take(kind->read(list_)), "row 2") << "the selected row's first cell";
  kind->clear(list_);
  EXPECT_EQ(p->ListSelectionCount(), 0);
  EXPECT_EQ(kind->read(list_), nullptr) << "nothing selected: the empty text";
  kind->lock(list_, true);
  // Locking is checked on the window itself, as a disabled window gets no mouse or keyboard input
  // from the user.
  EXPECT_FALSE(IsWindowEnabled(p->Handle()));
  kind->lock(list_, false);
  EXPECT_TRUE(IsWindowEnabled(p->Handle()));
}

}  // namespace
