// Paged panels and tab panels in a shown window: which children are shown
// as pages come and go, the current page's clamp, the captions a tab panel
// opens with (read back from the tab control), refused indexes, the focus
// of a panel that hides, and containers embedded into a page.
// test-alone: its checks follow the keyboard focus and the active window
#include <windows.h>

#include <commctrl.h>

#include <string>
#include <vector>

#include "controls/container/control_container.h"
#include "controls/embedding/embedded_container.h"
#include "controls/panels/panels.h"
#include "core/strings/string_core.h"
#include "shell/drag/drag_package.h"
#include "tests/controls/container_classes.h"
#include "tests/controls/control_window_test.h"
#include "tests/support/drag_class.h"
#include "tests/support/strings.h"

namespace {

// Handlers are installed as plain function pointers and can't carry state, so they count in
// globals that SetUp resets.
int g_changes = 0;
int32_t OnChange(RuntimeObject*) {
  ++g_changes;
  return 0;
}

int g_presses = 0;
int32_t OnPress(RuntimeObject*, int32_t, int32_t) {
  ++g_presses;
  return 1;
}

std::string g_log;
// Logs the name of the control dropped on, so one string shows which control took the drop and how
// often.
int32_t OnDrop(RuntimeObject* c, RuntimeObject*, int32_t) {
  g_log += Take(ControlNameGet(c, 0)) + ".drop ";
  return 0;
}
int32_t OnFocus(RuntimeObject*) {
  g_log += "focus ";
  return 0;
}
int32_t OnBlur(RuntimeObject*) {
  g_log += "blur ";
  return 0;
}

class PanelTest : public ControlWindowTest {
 protected:
  void SetUp() override {
    AppContainers();
    ControlWindowTest::SetUp();
    g_changes = 0;
    g_presses = 0;
    g_log.clear();
    // The flag is not part of the fixture object, so one left set by an earlier test would
    // otherwise carry over into this one.
    PanelFocusLostByHidingClear();
  }

  // A panel of three pages (captions P1, P2, P3 for a tab panel), its
  // Change counted, entered into `window` (the fixture's when null).
  RuntimeObject* NewPanel(bool tab, RuntimeObject* window = nullptr, int pages = 3) {
    RuntimeObject* panel = NewTestControl(tab ? AppControls().tabPanel.Build()
                                              : AppControls().pagedPanel.Build(),
                                          "panel", 10, 10, 300, 200);
    if (tab) {
      std::string captions;
      // Joins the captions with a line feed between them and none at the end: 3 pages give
      // "P1\nP2\nP3", and 0 pages give an empty text.
      for (int i = 1; i <= pages; ++i) captions += (i > 1 ? "\n" : "") + ("P" + std::to_string(i));
      StringRecord* text = NewAscii(captions.c_str());
      TabCaptionsSet(panel, 0, text);
      StringRelease(text);
    } else {
      PagedPanelPageCountSet(panel, 0, pages);
    }
    // Both kinds of panel take their Change handler under the paged panel's class and event, so
    // the tests can treat them alike.
    SetControlHandler(panel, kPagedPanel, kPagedPanelEventChange, reinterpret_cast<void*>(&OnChange));
    return Insert(panel, window);
  }
  // A child of `panel` on 1-based `page`.
  RuntimeObject* NewChild(RuntimeObject* panel, const char* name, int32_t page,
                          RuntimeObject* window = nullptr) {
    // The left edge depends on the page, so children of different pages don't overlap: page 1
    // starts at 60, page 2 at 100 and page 3 at 140.
    RuntimeObject* c = NewTestControl(AppControls().bounded.Build(), name, 20 + 40 * page, 60, 30, 20);
    UserControlOf(c)->page = page;
    // Page and parent are set before the insertion, so the control already knows its place in the
    // panel when its peer is made.
    UserControlOf(c)->parent = panel;
    return Insert(c, window);
  }
  // Null both for an object without control data and for a control that is not open, which is how
  // a child closed along with its page is recognised.
  static ControlPeer* PeerOf(RuntimeObject* c) {
    UserControlData* d = UserControlOf(c);
    return d ? d->peer : nullptr;
  }
  // "name:page" of every open child of the list, "+" marking the shown ones.
  static std::string Pages(const std::vector<RuntimeObject*>& children) {
    std::string out;
    for (RuntimeObject* c : children) {
      ControlPeer* p = PeerOf(c);
      // Closed children are left out altogether, so a removed page shows up as a missing name:
      // removing index 0 turns "a:1+ b:2 c:3" into a list without a.
      if (!p) continue;
      if (!out.empty()) out += " ";
      out += Take(ControlNameGet(c, 0)) + ":" + std::to_string(p->page) + (p->visible ? "+" : "");
    }
    return out;
  }
};

TEST_F(PanelTest, PagesInsertedAndRemovedKeepTheCurrentPagesControlsShown) {
  enum Op { kInsert, kRemove };
  // Indexes here count from 0, but the numbers in `pages` count from 1. Inserting at 0 while index
  // 1 is current moves b from page 2 to 3 and the current index from 1 to 2, so b stays shown and
  // no Change is due.
  struct Row {
    Op op;
    int32_t index;
    int32_t current;  // before the step
    const char* pages;
    int32_t currentAfter;
    int changes;
    const char* why;
  } const rows[] = {
      {kInsert, 0, 1, "a:2 b:3+ c:4", 2, 0, "before: the current page moves along with b"},
      {kInsert, 1, 1, "a:1 b:3+ c:4", 2, 0, "at the current page: it moves along too"},
      {kInsert, 2, 1, "a:1 b:2+ c:4", 1, 0, "after: only c moves"},
      {kInsert, 3, 1, "a:1 b:2+ c:3", 1, 0, "appended at the end"},
      {kRemove, 0, 1, "b:1+ c:2", 0, 0, "before: a closes, b stays shown on the new index"},
      {kRemove, 1, 1, "a:1 c:2+", 1, 1, "the current page: c takes its index and is shown"},
      {kRemove, 2, 1, "a:1 b:2+", 1, 0, "after: c closes, nothing else changes"},
      {kRemove, 2, 2, "a:1 b:2+", 1, 1, "the current last page: the new last one is current"},
  };
  for (bool tab : {false, true}) {
    for (const Row& r : rows) {
      const std::string why = std::string(tab ? "tab panel: " : "paged panel: ") + r.why;
      // Each row gets its own window and panel, since a step alters the page count and the
      // children's pages for good.
      RuntimeObject* window = NewTestWindow(true);
      RuntimeObject* panel = NewPanel(tab, window);
      std::vector<RuntimeObject*> children = {NewChild(panel, "a", 1, window),
                                              NewChild(panel, "b", 2, window),
                                              NewChild(panel, "c", 3, window)};
      WindowCreateView(window);
      ASSERT_NE(PeerOf(panel), nullptr) << why;
      EXPECT_EQ(Pages(children), "a:1+ b:2 c:3") << why << " (the build shows the first page)";
      PageCurrentSet(panel, 0, r.current);
      // Selecting the starting page may raise Change itself, so the count restarts here and covers
      // the insertion or removal alone.
      g_changes = 0;
      if (r.op == kInsert)
        PageInsert(panel, r.index);
      else
        PageRemove(panel, r.index);
      EXPECT_EQ(Pages(children), r.pages) << why;
      EXPECT_EQ(PageCurrentGet(panel, 0), r.currentAfter) << why;
      EXPECT_EQ(PageCount(panel), r.op == kInsert ? 4 : 2) << why;
      // Change follows the page being shown, not its number. Removing index 0 takes the current
      // index from 1 to 0 without a Change, while removing the current page raises one even where
      // the index stays 1.
      EXPECT_EQ(g_changes, r.changes) << why;
      NativeWindowsCloseAll();
      ObjectRelease(window);
    }
  }
}

TEST_F(PanelTest, TheCurrentPageIsClampedIntoThePages) {
  struct Row {
    int pages;
    int32_t set;
    int32_t current;
    int changes;
    const char* why;
  } const rows[] = {
      {3, 99, 2, 1, "past the end: the last page"},
      {3, -5, 0, 1, "negative: the first page"},
      {3, 1, 1, 1, "inside"},
      {0, 2, 0, 0, "no pages: nothing changes and no Change"},
  };
  for (bool tab : {false, true}) {
    for (const Row& r : rows) {
      const std::string why = std::string(tab ? "tab panel: " : "paged panel: ") + r.why;
      RuntimeObject* window = NewTestWindow(true);
      RuntimeObject* panel = NewPanel(tab, window, r.pages);
      // The child sits on the last page, so its visibility tells whether the last page is current.
      // With no pages it gets page 1, which does not exist then.
      RuntimeObject* last = NewChild(panel, "last", r.pages > 0 ? r.pages : 1, window);
      WindowCreateView(window);
      g_changes = 0;
      PageCurrentSet(panel, 0, r.set);
      // A tab control without tabs selects none.
      EXPECT_EQ(PageCurrentGet(panel, 0), tab && r.pages == 0 ? -1 : r.current) << why;
      // Setting -5 expects one Change although the opened panel already shows index 0: a set that
      // clamps to the current page still counts as a change. Only a panel without pages stays
      // silent.
      EXPECT_EQ(g_changes, r.changes) << why;
      if (r.pages > 0) {
        // A child on page 3 has index 2, so setting 99 shows it, while setting -5 or 1 leaves it
        // hidden.
        EXPECT_EQ(PeerOf(last)->visible != 0, r.current == r.pages - 1) << why;
      }
      NativeWindowsCloseAll();
      ObjectRelease(window);
    }
  }
}

TEST_F(PanelTest, ATabPanelOpensOneTabPerCaption) {
  struct Row {
    std::u16string captions;
    // Chooses how the caption text is made: from UTF-16 units or from single-byte text. The
    // splitting must go by whole units in the first case, since U+0A0D is stored as the bytes 0D
    // 0A and a search by bytes would cut the caption there.
    bool utf16;
    std::vector<std::u16string> tabs;
    const char* why;
  } const rows[] = {
      {u"One\rTwo", false, {u"One", u"Two"}, "CR"},
      {u"One\nTwo", false, {u"One", u"Two"}, "LF"},
      {u"One\r\nTwo", false, {u"One", u"Two"}, "CR LF is one ending"},
      {u"One\nTwo\n", false, {u"One", u"Two"}, "a trailing ending adds no tab"},
      {u"One\n\nTwo", false, {u"One", u"", u"Two"}, "a doubled ending adds an empty tab"},
      {u"\u00c9t\u00e9\r\nTwo", true,
       {u"\u00c9t\u00e9", u"Two"}, "a UTF-16 text: its units hold CR, LF and NUL bytes"},
      {u"\u4e2d\u0a0d\nx", true, {u"\u4e2d\u0a0d", u"x"}, "units whose bytes read as CR and LF"},
      {u"", false, {}, "no captions: no tabs"},
  };
  for (const Row& r : rows) {
    RuntimeObject* window = NewTestWindow(true);
    // The panel starts without captions; the row's text replaces them before the view is created,
    // so the tabs are made from it on opening.
    RuntimeObject* panel = NewPanel(true, window, 0);
    StringRecord* text = nullptr;
    if (r.utf16) {
      // The length is passed explicitly, so the text does not depend on a terminator.
      StringFromUTF16Units(&text, r.captions.data(), int32_t(r.captions.size()));
    } else {
      // Copying unit by unit into bytes loses nothing here, because the rows that take this branch
      // hold ASCII only.
      const std::string bytes(r.captions.begin(), r.captions.end());
      text = NewAscii(bytes.c_str());
    }
    TabCaptionsSet(panel, 0, text);
    StringRelease(text);
    WindowCreateView(window);
    auto* peer = dynamic_cast<TabPanelPeer*>(PeerOf(panel));
    ASSERT_NE(peer, nullptr) << r.why;
    HWND tabs = peer->Control();
    // Asserted rather than expected, because the loop below reads one tab for each expected
    // caption.
    ASSERT_EQ(SendMessageW(tabs, TCM_GETITEMCOUNT, 0, 0), LRESULT(r.tabs.size())) << r.why;
    for (size_t i = 0; i < r.tabs.size(); ++i) {
      wchar_t buffer[64] = {};
      TCITEMW item{};
      item.mask = TCIF_TEXT;
      item.pszText = buffer;
      item.cchTextMax = 64;
      ASSERT_TRUE(SendMessageW(tabs, TCM_GETITEMW, WPARAM(i), LPARAM(&item))) << r.why;
      // The control may answer with a pointer of its own, so the text is taken from item.pszText
      // and not from the buffer.
      EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(item.pszText)), r.tabs[i])
          << r.why << ", tab " << i;
    }
    // Without tabs there is no selection and the index reads -1; otherwise opening selects the
    // first tab.
    EXPECT_EQ(PageCurrentGet(panel, 0), r.tabs.empty() ? -1 : 0) << r.why;
    NativeWindowsCloseAll();
    ObjectRelease(window);
  }
}

TEST_F(PanelTest, TabsAreInsertedRenamedAndReadBack) {
  RuntimeObject* panel = NewPanel(true);
  Open();
  StringRecord* x = NewAscii("X");
  // These two bytes are the UTF-8 form of U+00FF, a caption outside ASCII that must survive being
  // set and read back.
  StringRecord* y = NewUtf8("\xc3\xbf");
  // From P1 P2 P3, inserting at 1 gives P1 X P2 P3, appending puts y at the end, and renaming
  // index 0 replaces P1. That leaves five captions, with y both first and last.
  TabInsert(panel, 1, x);
  TabAppend(panel, y);
  TabCaptionSet(panel, 0, y);
  std::string got;
  for (int32_t i = 0; i < PageCount(panel); ++i) got += Take(TabCaptionGet(panel, i)) + "|";
  EXPECT_EQ(got, "\xc3\xbf|X|P2|P3|\xc3\xbf|");
  StringRelease(x);
  StringRelease(y);
}

TEST_F(PanelTest, AnIndexOutOfRangeRaisesAndChangesNothing) {
  RuntimeObject* panel = NewPanel(true);
  RuntimeObject* paged = NewTestControl(AppControls().pagedPanel.Build(), "paged", 10, 300, 100, 50);
  PagedPanelPageCountSet(paged, 0, 3);
  Insert(paged);
  RuntimeObject* child = NewChild(panel, "child", 2);
  Open();
  // Both panels stand on the middle page, so a refused call that still moved the selection either
  // way would be noticed.
  PageCurrentSet(panel, 0, 1);
  PageCurrentSet(paged, 0, 1);
  // The selection above raised a Change of its own, which must not count against the rows.
  g_changes = 0;
  StringRecord* text = NewAscii("Z");
  struct Row {
    // The lambdas capture nothing, so they convert to plain function pointers and receive the
    // panel and the text as arguments.
    void (*call)(RuntimeObject* panel, StringRecord* text);
    bool onTab;
    const char* why;
  } const rows[] = {
      {[](RuntimeObject* p, StringRecord*) { PageInsert(p, -1); }, true, "insert before 0"},
      {[](RuntimeObject* p, StringRecord*) { PageInsert(p, 4); }, true, "insert past count"},
      {[](RuntimeObject* p, StringRecord*) { PageRemove(p, 3); }, true, "remove at count"},
      {[](RuntimeObject* p, StringRecord*) { PageRemove(p, -1); }, true, "remove before 0"},
      {[](RuntimeObject* p, StringRecord*) { TabCurrentSet(p, 0, 3); }, true,
       "select at count (the platform would refuse it)"},
      {[](RuntimeObject* p, StringRecord*) { TabCurrentSet(p, 0, -1); }, true, "select -1"},
      {[](RuntimeObject* p, StringRecord* t) { TabCaptionSet(p, 3, t); }, true, "rename at count"},
      {[](RuntimeObject* p, StringRecord*) { StringRelease(TabCaptionGet(p, -1)); }, true,
       "read before 0"},
      {[](RuntimeObject* p, StringRecord* t) { TabInsert(p, 4, t); }, true, "tab past count"},
      {[](RuntimeObject* p, StringRecord*) { TabRemove(p, 3); }, true, "tab at count"},
      {[](RuntimeObject* p, StringRecord*) { PageInsert(p, 4); }, false, "paged: past count"},
      {[](RuntimeObject* p, StringRecord*) { PageRemove(p, 3); }, false, "paged: at count"},
  };
  for (const Row& r : rows) {
    // A new capture for each row makes the count that of a single call.
    RaiseCapture raises;
    RuntimeObject* target = r.onTab ? panel : paged;
    r.call(target, text);
    EXPECT_EQ(raises.count(), 1u) << r.why;
    EXPECT_EQ(raises.lastClassName(), "OutOfBoundsException") << r.why;
    // The panels are shared by the rows, so a call that changed one would also spoil the rows
    // after it.
    EXPECT_EQ(PageCount(target), 3) << r.why;
    EXPECT_EQ(PageCurrentGet(target, 0), 1) << r.why;
    EXPECT_EQ(g_changes, 0) << r.why;
  }
  // The refused renames and insertions left the last caption alone, and the child on page 2 is
  // still shown because index 1 is still current.
  EXPECT_EQ(Take(TabCaptionGet(panel, 2)), "P3");
  EXPECT_EQ(PeerOf(child)->page, 2);
  EXPECT_NE(PeerOf(child)->visible, 0);
  StringRelease(text);
}

TEST_F(PanelTest, HidingTakesTheFocusAlong) {
  RuntimeObject* panel = NewPanel(true);
  RuntimeObject* child = NewChild(panel, "child", 1);
  Open();
  struct Row {
    bool focusChild;
    void (*hide)(RuntimeObject* panel);
    const char* why;
  } const rows[] = {
      {false, [](RuntimeObject* p) { ControlVisibleSet(p, 0, 0); }, "the panel itself hides"},
      {true, [](RuntimeObject* p) { ControlVisibleSet(p, 0, 0); }, "a control inside it"},
      {true, [](RuntimeObject* p) { PageCurrentSet(p, 0, 1); }, "its page is no longer shown"},
  };
  for (const Row& r : rows) {
    // The previous row left the panel hidden or on another page and the flag set. The panel is
    // shown on its first page and the flag cleared before the focus is given, so what the row
    // observes comes from its own hiding.
    ControlVisibleSet(panel, 0, 1);
    PageCurrentSet(panel, 0, 0);
    PanelFocusLostByHidingClear();
    ControlPeer* focus = r.focusChild ? PeerOf(child) : PeerOf(panel);
    ControlPeerTakeFocus(focus);
    // Without the focus in place first, the null check after hiding would prove nothing.
    ASSERT_EQ(FocusedPeer(), focus) << r.why;
    r.hide(panel);
    // The focus goes to no control at all rather than moving on to another one, and the flag
    // records that hiding was the cause.
    EXPECT_EQ(FocusedPeer(), nullptr) << r.why;
    EXPECT_TRUE(PanelFocusLostByHiding()) << r.why;
  }
  // Shown again, a panel shows only its current page.
  PageCurrentSet(panel, 0, 1);
  ControlVisibleSet(panel, 0, 0);
  ControlVisibleSet(panel, 0, 1);
  // The child is on page 1, index 0, while index 1 is current, so showing the panel must not show
  // every child again.
  EXPECT_EQ(PeerOf(child)->visible, 0) << "page 1 is not the current one";
}

TEST_F(PanelTest, ControlsOnAnotherPageTakeNoPress) {
  // Windowless ovals on both pages, one over the other.
  RuntimeObject* panel = NewPanel(false, nullptr, 2);
  RuntimeObject* first = NewTestControl(AppControls().oval.Build(), "first", 50, 50, 40, 40);
  RuntimeObject* second = NewTestControl(AppControls().oval.Build(), "second", 50, 50, 40, 40);
  // Both ovals fill the same box from 50 to 90, so only their pages tell them apart.
  for (auto [c, page] : {std::pair{first, 1}, std::pair{second, 2}}) {
    UserControlOf(c)->page = page;
    UserControlOf(c)->parent = panel;
    Insert(c);
  }
  SetControlHandler(first, kOvalShape, kMouseEventDown, reinterpret_cast<void*>(&OnPress));
  HWND view = Open();
  ASSERT_NE(view, nullptr);
  // The second lies over the first: a press reaching it would be taken.
  SetControlHandler(second, kOvalShape, kMouseEventDown, reinterpret_cast<void*>(&OnPress));
  struct Row {
    // Brings the panel into the state the row checks; the rows build on each other, and the last
    // one switches to the second page.
    void (*before)(RuntimeObject* panel);
    const char* pressed;
    const char* why;
  } const rows[] = {
      {[](RuntimeObject*) {}, "first", "the build shows page 1 only"},
      {[](RuntimeObject* p) { ControlVisibleSet(p, 0, 0), ControlVisibleSet(p, 0, 1); }, "first",
       "showing the panel again shows its page only"},
      {[](RuntimeObject* p) { PageCurrentSet(p, 0, 1); }, "second", "page 2"},
  };
  for (const Row& r : rows) {
    r.before(panel);
    g_presses = 0;
    UserWindowView* v = WindowViewOf(window_);
    ASSERT_NE(v, nullptr);
    // The point (60, 60) lies inside both ovals: their centre is (70, 70) with a radius of 20, and
    // the distance is about 14. The release ends the press before the next row starts one.
    v->WindowlessMouseDown(60, 60, 0);
    v->PressRelease(60, 60);
    // Both ovals count into the same variable, so 1 means that a single oval took the press; the
    // visibility checks below tell which one is on show.
    EXPECT_EQ(g_presses, 1) << r.why;
    ControlPeer* shown = PeerOf(std::string(r.pressed) == "first" ? first : second);
    ControlPeer* hidden = PeerOf(std::string(r.pressed) == "first" ? second : first);
    EXPECT_NE(shown->visible, 0) << r.why;
    EXPECT_EQ(hidden->visible, 0) << r.why;
  }
}

TEST_F(PanelTest, AContainerEmbeddedIntoAPageShowsWithItsPage) {
  RuntimeObject* panel = NewPanel(false, nullptr, 2);
  Open();
  struct Row {
    int32_t page;  // -1: the panel's current page
    int32_t current;
    bool shown;
    const char* why;
  } const rows[] = {
      {-1, 1, true, "into the current page"},
      {0, 1, false, "into another page: hidden"},
      {1, 1, true, "into the current page by number"},
  };
  for (const Row& r : rows) {
    PageCurrentSet(panel, 0, r.current);
    RuntimeObject* c = NewObject(AppContainers().container);
    // The size wanted is set before the embedding and matches the 60 by 40 box passed to it.
    UserWindowOf(c)->requested = ShortRectOfBox(0, 0, 60, 40);
    controls_.push_back(c);
    if (r.page < 0)
      ContainerEmbedInControl(c, panel, 5, 5, 60, 40);
    else
      ContainerEmbedOnPage(c, panel, r.page, 5, 5, 60, 40);
    // The container is carried by a host control inside the panel, and it is this host's peer that
    // has a page and is shown or hidden.
    RuntimeObject* host = UserWindowOf(c)->hostControl;
    ASSERT_NE(PeerOf(host), nullptr) << r.why;
    // The embedding calls count pages from 0 and the peer from 1: with index 1 current, -1 gives
    // page 2, and an explicit 0 gives page 1.
    EXPECT_EQ(PeerOf(host)->page, r.page < 0 ? r.current + 1 : r.page + 1) << r.why;
    EXPECT_EQ(PeerOf(host)->visible != 0, r.shown) << r.why;
    // Switching pages moves it with its page.
    PageCurrentSet(panel, 0, 1 - r.current);
    EXPECT_EQ(PeerOf(host)->visible != 0, !r.shown) << r.why << ", after switching";
  }
}

TEST_F(PanelTest, ControlsOnAnotherPageTakeNoDrop) {
  RuntimeObject* panel = NewPanel(false, nullptr, 2);
  std::vector<RuntimeObject*> both;
  // Both controls share one rectangle and one handler, so the name in the log is what shows where
  // the drop landed.
  for (auto [name, page] : {std::pair{"first", 1}, std::pair{"second", 2}}) {
    RuntimeObject* c = NewTestControl(AppControls().bounded.Build(), name, 50, 50, 40, 40);
    UserControlOf(c)->page = page;
    UserControlOf(c)->parent = panel;
    SetControlHandler(c, kBoundedControl, kBoundedEventDropObject, reinterpret_cast<void*>(&OnDrop));
    both.push_back(Insert(c));
  }
  Open();
  for (RuntimeObject* c : both) ControlAcceptTextDrop(c);
  RuntimeObject* package = NewObject(AppDragClass());
  StringRecord* text = NewAscii("hi");
  DragTextSet(package, 0, text);
  StringRelease(text);
  UserWindowView* view = WindowViewOf(window_);
  ASSERT_NE(view, nullptr);
  // Returning to the first page shows that a control can take drops again after having been
  // hidden.
  for (int32_t current : {0, 1, 0}) {
    PageCurrentSet(panel, 0, current);
    g_log.clear();
    bool accepted = false;
    // The drop is given no position, so the drag over the controls has to come first to settle the
    // target under (60, 60).
    view->DragOverControls(60, 60, package, &accepted);
    view->DropOnControl(package);
    EXPECT_EQ(g_log, current == 0 ? "first.drop " : "second.drop ") << "page " << current;
  }
  ObjectRelease(package);
}

TEST_F(PanelTest, AChosenTabShowsItsPageAndRaisesChange) {
  RuntimeObject* panel = NewPanel(true);
  std::vector<RuntimeObject*> children = {NewChild(panel, "a", 1), NewChild(panel, "b", 2),
                                          NewChild(panel, "c", 3)};
  HWND view = Open();
  auto* peer = dynamic_cast<TabPanelPeer*>(PeerOf(panel));
  ASSERT_NE(peer, nullptr);
  // As a click does: the control selects, then tells its parent.
  SendMessageW(peer->Control(), TCM_SETCURSEL, 2, 0);
  // The fields are the sending window, its identifier and the code. TCN_SELCHANGE is negative, so
  // it needs the cast to the unsigned code field.
  NMHDR header{peer->Control(), UINT_PTR(GetDlgCtrlID(peer->Control())), UINT(TCN_SELCHANGE)};
  SendMessageW(view, WM_NOTIFY, header.idFrom, LPARAM(&header));
  EXPECT_EQ(g_changes, 1);
  EXPECT_EQ(Pages(children), "a:1 b:2 c:3+");
  // Index 2 is page 3, matching c being shown, and the paged and the tab getter must agree on it.
  EXPECT_EQ(PageCurrentGet(panel, 0), 2);
  EXPECT_EQ(TabCurrentGet(panel, 0), 2);
}

TEST_F(PanelTest, ATabPanelRaisesItsFocusEventsAndTakesItsTextStyle) {
  RuntimeObject* panel = NewPanel(true);
  SetControlHandler(panel, kTabPanel, kTabPanelEventGotFocus, reinterpret_cast<void*>(&OnFocus));
  SetControlHandler(panel, kTabPanel, kTabPanelEventLostFocus, reinterpret_cast<void*>(&OnBlur));
  RuntimeObject* other = NewChild(panel, "other", 1);
  Open();
  auto* peer = dynamic_cast<TabPanelPeer*>(PeerOf(panel));
  ASSERT_NE(peer, nullptr);
  (void)other;
  // The tab control's own focus, as a click or Tab gives and takes it.
  HWND window = GetAncestor(peer->Control(), GA_ROOT);
  // The keyboard focus starts on the top-level window, so giving it to the tab control and taking
  // it back are two real changes, one event each.
  SetActiveWindow(window);
  SetFocus(window);
  SetFocus(peer->Control());
  SetFocus(window);
  EXPECT_EQ(g_log, "focus blur ");
  // The font is read before the style changes, so the check below compares two handles from the
  // same open control.
  const LRESULT before = SendMessageW(peer->Control(), WM_GETFONT, 0, 0);
  TabPanelBoldSet(panel, 0, 1);
  EXPECT_EQ(TabPanelBoldGet(panel, 0), 1);
  const LRESULT after = SendMessageW(peer->Control(), WM_GETFONT, 0, 0);
  EXPECT_NE(after, before) << "the open tab control takes the new style";
  LOGFONTW lf{};
  // GetObjectW returns 0 for a handle that is not a valid object, so this also proves that the new
  // font exists before its weight is read.
  ASSERT_GT(GetObjectW(HFONT(after), sizeof lf, &lf), 0);
  EXPECT_EQ(lf.lfWeight, FW_BOLD);
}

TEST_F(PanelTest, APagedPanelRepaintsWhatItsNewBoundsUncover) {
  RuntimeObject* panel = NewPanel(false);
  HWND view = Open();
  struct Row {
    int32_t width, height;
    // The strip is the difference between the old and the new bounds. At 200 by 100 the panel
    // covers 10 to 210 across and 10 to 110 down; narrowed to 150 it ends at 160, which leaves 160
    // to 210 to repaint.
    RECT strip;  // in the view's coordinates; empty for none
    const char* why;
  } const rows[] = {
      {150, 100, {160, 10, 210, 110}, "narrower: the strip it left on the right"},
      {200, 100, {160, 10, 210, 110}, "wider again: the strip it covers anew"},
      {200, 60, {10, 70, 210, 110}, "shorter: the strip below"},
      {200, 60, {0, 0, 0, 0}, "unchanged: nothing"},
  };
  // Gives the first row its starting bounds; each later row starts from the bounds the row before
  // it set, so their order matters.
  ControlBoundsSet(panel, 10, 10, 200, 100);
  for (const Row& r : rows) {
    // Pending painting is carried out and the rest of the view marked valid, so the update
    // rectangle read below comes from the change of bounds alone.
    UpdateWindow(view);
    ValidateRect(view, nullptr);
    ControlBoundsSet(panel, 10, 10, r.width, r.height);
    RECT dirty{};
    // FALSE keeps the call from erasing the background. With nothing to repaint the rectangle
    // comes back empty, as the unchanged row expects.
    GetUpdateRect(view, &dirty, FALSE);
    EXPECT_EQ(dirty.left, r.strip.left) << r.why;
    EXPECT_EQ(dirty.top, r.strip.top) << r.why;
    EXPECT_EQ(dirty.right, r.strip.right) << r.why;
    EXPECT_EQ(dirty.bottom, r.strip.bottom) << r.why;
  }
}

TEST_F(PanelTest, AControlMovedToAnotherPageFollowsIt) {
  for (bool tab : {false, true}) {
    RuntimeObject* window = NewTestWindow(true);
    RuntimeObject* panel = NewPanel(tab, window);
    RuntimeObject* child = NewChild(panel, "child", 1, window);
    WindowCreateView(window);
    // The index set here counts from 0, so 1 moves the child from page 1 to page 2. The panel
    // still shows index 0, so the open child must hide at once, without a page switch.
    ControlPanelIndexSet(child, 0, 1);
    EXPECT_EQ(PeerOf(child)->visible, 0) << (tab ? "tab" : "paged") << ": page 2 is not shown";
    PageCurrentSet(panel, 0, 1);
    EXPECT_NE(PeerOf(child)->visible, 0) << (tab ? "tab" : "paged") << ": now it is";
    NativeWindowsCloseAll();
    ObjectRelease(window);
  }
}

}  // namespace
