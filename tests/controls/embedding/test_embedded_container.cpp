// Embeddable containers: the host control takes the place and size the
// embedding gives (or the container's own), the container's controls open
// inside it offset by its place, nested containers embed while the outer
// one is walked, windows embed the containers of their table when built,
// and an embedding that refuses changes nothing, so a retry works.
#include "controls/embedding/embedded_container.h"

#include <windows.h>

#include <string>
#include <vector>

#include "controls/container/control_container.h"
#include "core/exceptions/raise.h"
#include "tests/controls/container_classes.h"
#include "tests/controls/control_classes.h"
#include "tests/support/harness.h"

namespace {

// Event handlers are plain functions without a context argument, so what they record lives in
// globals that SetUp resets.
int g_opens = 0;
std::vector<std::string> g_events;
int32_t Opened(RuntimeObject* c) {
  ++g_opens;
  g_events.push_back("open:" + BytesOf(UserControlOf(c)->name));
  return 0;
}
int32_t Entered(RuntimeObject* c) {
  g_events.push_back("enter:" + BytesOf(UserControlOf(c)->name));
  return 0;
}

// The page that PanelPage reports once it is installed as the reader of a panel's current page.
int32_t g_panelPage = 0;
int32_t PanelPage(RuntimeObject*) { return g_panelPage; }

// Rectangles as the tests state them: left, top, width, height. ShortRect stores edges instead, so
// a rectangle from (10, 20) to (130, 100) becomes {10, 20, 120, 80}.
struct Box {
  int32_t left, top, width, height;
};
Box BoxOf(const ShortRect& r) { return {r.left, r.top, r.right - r.left, r.bottom - r.top}; }
bool operator==(const Box& a, const Box& b) {
  return a.left == b.left && a.top == b.top && a.width == b.width && a.height == b.height;
}
// Lets a failed comparison print as "(10,20 120x80)" instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const Box& b) {
  return out << "(" << b.left << "," << b.top << " " << b.width << "x" << b.height << ")";
}

class EmbeddedContainerTest : public LeakCheckedTest {
 protected:
  // The class tables live as long as the process, so they are made before the base starts its leak
  // counts; made later, they would look like something the test lost.
  void SetUp() override {
    AppControls();
    AppContainers();
    LeakCheckedTest::SetUp();
    g_opens = 0;
    g_events.clear();
    g_panelPage = 0;
    window_ = NewTestWindow(true);
  }
  void TearDown() override {
    // Native windows close while the containers and the window still exist, so no view is left
    // pointing at a released object.
    NativeWindowsCloseAll();
    for (RuntimeObject* o : owned_) ObjectRelease(o);
    owned_.clear();
    ObjectRelease(window_);
    // The reader is process-wide, so it is taken out again for the tests that follow.
    PagedPanelCurrentPageReaderSet(nullptr);
    LeakCheckedTest::TearDown();
  }
  // A container of 120 x 80 holding a bounded control at (5, 5).
  RuntimeObject* NewContainer(const char* controlName = "field") {
    // The fixture keeps the creation reference in owned_ until TearDown, so tests use the result
    // without releasing it. A null name makes a container without controls.
    RuntimeObject* c = NewObject(AppContainers().container);
    UserWindowOf(c)->requested = ShortRectOfBox(0, 0, 120, 80);
    if (controlName) AddControl(c, controlName, 5, 5, 20, 10);
    owned_.push_back(c);
    return c;
  }
  // The result is borrowed: after the release only the window's table holds the control, so the
  // pointer is good only as long as that table keeps it.
  RuntimeObject* AddControl(RuntimeObject* window, const char* name, int32_t left, int32_t top,
                            int32_t width, int32_t height) {
    RuntimeObject* control = NewTestControl(AppControls().bounded, name, left, top, width, height);
    SetControlHandler(control, kControlBase, kControlEventOpen, (void*)&Opened);
    SetControlHandler(control, kBoundedControl, kBoundedEventMouseEnter, (void*)&Entered);
    WindowControlInsert(window, control);
    ObjectRelease(control);  // the table keeps it
    return control;
  }
  // The host control can be read before a successful embedding as well; its bounds are then still
  // empty.
  UserControlData* Host(RuntimeObject* container) {
    return UserControlOf(UserWindowOf(container)->hostControl);
  }
  RuntimeObject* window_ = nullptr;
  std::vector<RuntimeObject*> owned_;
};

TEST_F(EmbeddedContainerTest, TheHostTakesThePlaceAndSizeAndTheControlsOpenInsideIt) {
  // The target window must be open first, since embedding into a window without a view raises
  // InvalidArgumentException.
  WindowCreateView(window_);
  struct Row {
    int32_t width, height;
    Box host;
    const char* why;
  } rows[] = {
      {-1, -1, {10, 20, 120, 80}, "-1: the container's own size"},
      {60, -1, {10, 20, 60, 80}, "an explicit width"},
      {-1, 30, {10, 20, 120, 30}, "an explicit height"},
  };
  // Each pass adds another container at the same place and leaves it there; the mouse move after
  // the loop relies on all three still being embedded.
  for (const Row& r : rows) {
    RuntimeObject* c = NewContainer();
    ContainerEmbedInWindow(c, window_, 10, 20, r.width, r.height);
    UserControlData* host = Host(c);
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(BoxOf(host->bounds), r.host) << r.why;
    ASSERT_NE(host->peer, nullptr) << r.why << ": the host shows in the window";
    EXPECT_EQ(UserWindowOf(c)->embeddedInto, window_);
    EXPECT_EQ(UserWindowOf(c)->created, 1);
    EXPECT_EQ(host->window, window_);
    StringRecord* field = NewAscii("field");
    // The lookup goes through the container's own table: embedding does not move its controls into
    // the outer window's table.
    UserControlData* f = UserControlOf(WindowControlByName(c, &field));
    StringRelease(field);
    // The field was made at (5, 5) and the host sits at (10, 20), so its bounds in the outer
    // window become (15, 25). The size is untouched, even where the host is narrower or lower than
    // the container.
    EXPECT_EQ(BoxOf(f->bounds), (Box{15, 25, 20, 10})) << r.why << ": offset by the host's place";
    ASSERT_NE(f->peer, nullptr);
    EXPECT_EQ(f->peer->ParentPeerGet(), host->peer) << "inside the host";
    RECT native;
    GetWindowRect(f->peer->Handle(), &native);
    // GetWindowRect answers in screen coordinates. Mapping both corners into the host's window
    // leaves the native offset, which is (5, 5) again because the host's place is already in its
    // own window.
    MapWindowPoints(HWND_DESKTOP, host->peer->Handle(), reinterpret_cast<POINT*>(&native), 2);
    EXPECT_EQ(native.left, 5) << "its own window sits inside the host's at its place";
    EXPECT_EQ(native.top, 5);
    EXPECT_EQ(f->window, c) << "the container stays its window";
    // An embedded container has no view of its own and shares that of the window it is embedded
    // into.
    EXPECT_EQ(WindowViewOf(c), WindowViewOf(window_));
  }
  EXPECT_EQ(g_opens, 3);
  // The window's tracked move reaches controls inside the container.
  g_events.clear();
  // The point (16, 26) lies in all three fields, which span 15 to 35 across and 25 to 35 down. The
  // message goes to the outer window's view, so the view itself has to find controls that belong
  // to the containers.
  SendMessageW(WindowViewOf(window_)->Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(16, 26));
  EXPECT_EQ(g_events.size(), 3u) << "each container's field is under the point";
  for (const std::string& e : g_events) EXPECT_EQ(e, "enter:field");
}

TEST_F(EmbeddedContainerTest, ANestedContainerEmbedsDuringTheWalkAndEveryControlOpensOnce) {
  WindowCreateView(window_);
  RuntimeObject* outer = NewContainer("a");
  AddControl(outer, "b", 40, 5, 10, 10);
  RuntimeObject* inner = NewContainer("c");
  // The requested place (50, 30) differs from where the host ends up, which shows that only the 40
  // x 40 size is taken from this rectangle.
  UserWindowOf(inner)->requested = ShortRectOfBox(50, 30, 40, 40);
  StringRecord* key = NewAscii("inner");
  // Being in the outer container's table is enough: no separate embedding call is made for the
  // inner one.
  WindowControlAdd(outer, &key, inner);
  StringRelease(key);
  ContainerEmbedInWindow(outer, window_, 100, 0, -1, -1);
  EXPECT_EQ(g_opens, 3) << "a, b and the nested container's c, once each";
  EXPECT_EQ(UserWindowOf(inner)->embeddedInto, outer);
  UserControlData* innerHost = Host(inner);
  EXPECT_EQ(BoxOf(innerHost->bounds), (Box{100, 0, 40, 40}))
      << "placed by the outer host; its own size";
  StringRecord* name = NewAscii("c");
  UserControlData* c = UserControlOf(WindowControlByName(inner, &name));
  StringRelease(name);
  // The offsets add up through both levels: the inner host is at (100, 0), so the control at (5,
  // 5) lands at (105, 5).
  EXPECT_EQ(BoxOf(c->bounds), (Box{105, 5, 20, 10}));
  ASSERT_NE(c->peer, nullptr);
}

TEST_F(EmbeddedContainerTest, ARefusedEmbeddingChangesNothingSoARetryWorks) {
  RuntimeObject* c = NewContainer();
  // A copy, because a successful embedding rewrites the requested rectangle with the host's place.
  const ShortRect before = UserWindowOf(c)->requested;
  {
    RaiseCapture raises;
    ContainerEmbedInWindow(c, window_, 10, 20, -1, -1);  // the window is not open
    EXPECT_EQ(raises.lastClassName(), "InvalidArgumentException");
  }
  EXPECT_EQ(UserWindowOf(c)->embeddedInto, nullptr);
  EXPECT_EQ(BoxOf(UserWindowOf(c)->requested), BoxOf(before));
  EXPECT_EQ(BoxOf(Host(c)->bounds), (Box{0, 0, 0, 0}));
  EXPECT_EQ(g_opens, 0);

  WindowCreateView(window_);
  ContainerEmbedInWindow(c, window_, 10, 20, -1, -1);
  // Had the refused call already applied its offset, the second one would start from (10, 20)
  // instead of (0, 0) and could end at (20, 40).
  EXPECT_EQ(BoxOf(Host(c)->bounds), (Box{10, 20, 120, 80})) << "moved once, not twice";
  EXPECT_EQ(BoxOf(UserWindowOf(c)->requested), (Box{10, 20, 120, 80}));
  EXPECT_EQ(g_opens, 1);
}

// One container serves all rows, which works because every refused call must leave it unembedded
// and on page 0. A nil container is reported as a failed check, the other cases as exceptions.
TEST_F(EmbeddedContainerTest, BadArguments) {
  WindowCreateView(window_);
  RuntimeObject* c = NewContainer();
  // This control is never inserted into a window, which makes it the invalid target; the test
  // keeps its only reference.
  RuntimeObject* loose = NewTestControl(AppControls().bounded, "loose", 0, 0, 5, 5);
  struct Row {
    void (*call)(RuntimeObject* container, RuntimeObject* target, RuntimeObject* window);
    const char* raised;
    size_t checks;
    const char* why;
  } rows[] = {
      {[](RuntimeObject*, RuntimeObject*, RuntimeObject* w) { ContainerEmbedInWindow(nullptr, w, 0, 0, -1, -1); },
       "", 1, "a nil container is a failed check"},
      {[](RuntimeObject* c, RuntimeObject*, RuntimeObject*) { ContainerEmbedInWindow(c, nullptr, 0, 0, -1, -1); },
       "NilObjectException", 0, "a nil window"},
      {[](RuntimeObject* c, RuntimeObject*, RuntimeObject*) { ContainerEmbedInControl(c, nullptr, 0, 0, -1, -1); },
       "NilObjectException", 0, "a nil target"},
      {[](RuntimeObject* c, RuntimeObject* t, RuntimeObject*) { ContainerEmbedInControl(c, t, 0, 0, -1, -1); },
       "InvalidArgumentException", 0, "a target in no window"},
      {[](RuntimeObject*, RuntimeObject* t, RuntimeObject*) { ContainerEmbedOnPage(nullptr, t, 0, 0, 0, -1, -1); },
       "", 1, "a nil container on a page"},
  };
  for (const Row& r : rows) {
    RaiseCapture raises;
    // The counter runs on over the whole test, so each row compares the difference. ExpectChecks
    // announces the failed checks the row causes on purpose.
    const size_t checks = ChecksSinceStart();
    ExpectChecks(r.checks);
    r.call(c, loose, window_);
    EXPECT_EQ(raises.lastClassName(), r.raised) << r.why;
    EXPECT_EQ(ChecksSinceStart() - checks, r.checks) << r.why;
    EXPECT_EQ(UserWindowOf(c)->embeddedInto, nullptr) << r.why;
    EXPECT_EQ(Host(c)->page, 0) << r.why;
  }
  ObjectRelease(loose);
}

TEST_F(EmbeddedContainerTest, InAControlAtItsPlaceOnItsPage) {
  WindowCreateView(window_);
  RuntimeObject* panel = NewTestControl(AppContainers().pagePanel, "panel", 30, 40, 200, 100);
  WindowControlInsert(window_, panel);
  ObjectRelease(panel);
  struct Row {
    int32_t currentPage;
    // Pages count from 0 here and from 1 on the host, so page 4 becomes host page 5.
    int32_t onPage;  // -1: ContainerEmbedInControl
    int32_t hostPage;
    const char* why;
  } rows[] = {
      {0, -1, 1, "a paged panel: its current page + 1"},
      {2, -1, 3, ""},
      {2, 4, 5, "an explicit page wins"},
  };
  for (const Row& r : rows) {
    g_panelPage = r.currentPage;
    // The panel is a bare test control, so its current page comes from this reader and not from
    // the panel itself.
    PagedPanelCurrentPageReaderSet(&PanelPage);
    RuntimeObject* c = NewContainer(nullptr);
    if (r.onPage < 0)
      ContainerEmbedInControl(c, panel, 5, 6, 50, 40);
    else
      ContainerEmbedOnPage(c, panel, r.onPage, 5, 6, 50, 40);
    UserControlData* host = Host(c);
    EXPECT_EQ(host->page, r.hostPage) << r.why;
    // The panel is at (30, 40) and the container is asked for at (5, 6) inside it, which gives
    // (35, 46) in the window.
    EXPECT_EQ(BoxOf(host->bounds), (Box{35, 46, 50, 40})) << "relative to the target";
    EXPECT_EQ(host->parent, panel) << "the target is the host's parent";
  }
}

TEST_F(EmbeddedContainerTest, AWindowEmbedsTheContainersOfItsTableWhenBuilt) {
  RuntimeObject* c = NewContainer();
  StringRecord* key = NewAscii("container");
  // The container enters the table while the window is still closed; building the view then embeds
  // it without a call from the test.
  WindowControlAdd(window_, &key, c);
  StringRelease(key);
  WindowCreateView(window_);
  EXPECT_EQ(UserWindowOf(c)->embeddedInto, window_);
  EXPECT_EQ(g_opens, 1);
  EXPECT_NE(Host(c)->peer, nullptr);

  // Closed and opened again: shown again, in the same place.
  WindowClose(window_, 0);
  // Closing takes away only the host's peer; its bounds stay, and opening again must not add an
  // offset to them.
  EXPECT_EQ(Host(c)->peer, nullptr);
  WindowCreateView(window_);
  EXPECT_NE(Host(c)->peer, nullptr);
  EXPECT_EQ(BoxOf(Host(c)->bounds), (Box{0, 0, 120, 80}));
}

TEST_F(EmbeddedContainerTest, ControlsTheApplicationHoldsOutliveTheirWindow) {
  struct Row {
    bool container;
    const char* why;
  } const rows[] = {
      {false, "a window"},
      {true, "an embedded container, freed before the control inside it"},
  };
  for (const Row& r : rows) {
    // This window is released inside the loop, so it stays out of owned_; TearDown would release
    // it a second time.
    RuntimeObject* window = r.container ? NewObject(AppContainers().container) : NewTestWindow();
    RuntimeObject* outer = NewTestControl(AppControls().bounded, "outer", 0, 0, 50, 50);
    RuntimeObject* inner = NewTestControl(AppControls().bounded, "inner", 5, 5, 10, 10);
    // The parent is a plain pointer here, so the teardown of the window has to clear it. The test
    // still holds outer at that point, yet the link must be gone.
    UserControlOf(inner)->parent = outer;
    WindowControlInsert(window, outer);
    WindowControlInsert(window, inner);
    // Both controls survive this, since each still has the reference it was created with besides
    // the one the table held.
    ObjectRelease(window);  // the last reference: the window goes first
    EXPECT_EQ(UserControlOf(inner)->window, nullptr) << r.why;
    EXPECT_EQ(UserControlOf(inner)->parent, nullptr) << r.why << ": its parent went with the table";
    ObjectRelease(outer);
    ObjectRelease(inner);  // reads nothing of the freed window
  }
}

}  // namespace
