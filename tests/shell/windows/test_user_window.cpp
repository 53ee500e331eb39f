// Top-level windows: the frame table, the fixed order of the build, closing
// with the right of refusal, the control table and views that go away
// inside their own messages.
#include "shell/windows/user_window.h"

#include <string>

#include "core/strings/string_core.h"
#include "shell/app/application.h"
#include "tests/support/application_class.h"
#include "tests/support/harness.h"
#include "tests/support/plain_class.h"
#include "tests/support/strings.h"
#include "tests/support/window_class.h"

namespace {

// Follows windows from build to close by comparing a text log that their event handlers append to.
// The handlers are plain functions installed per window with SetWindowHandler, so they share the
// variables here, which SetUp resets. WindowCreateView gives a window object a view that holds one
// reference to it; WindowClose ends the view and returns that reference unless the window refuses.
// The test's own reference is released last, and counts read around these calls show whether a
// hold was lost or given back twice.
std::string g_log;
int32_t g_refuse = 0;
int g_cancelAsked = 0;

int32_t LogFirst(RuntimeObject*) { g_log += "first,"; return 0; }
int32_t LogContainer(RuntimeObject* w, RuntimeObject* c) {
  // The window is expected to be its own container. A different object would put a question mark
  // in the log and fail the comparison.
  g_log += w == c ? "container," : "container?,";
  return 0;
}
int32_t LogOpen(RuntimeObject*) { g_log += "open,"; return 0; }
int32_t LogClose(RuntimeObject*) { g_log += "close,"; return 0; }
int32_t Cancel(RuntimeObject*, RtBool appQuitting) {
  ++g_cancelAsked;
  g_log += appQuitting ? "cancel(quit)," : "cancel,";
  // The answer is returned unmasked, so a test can set bits above the low byte and see whether the
  // caller ignores them.
  return g_refuse;
}
// Closes the window from inside its own open event, while WindowCreateView is still running
// further up the stack.
int32_t CloseWhileOpening(RuntimeObject* w) {
  g_log += "open,";
  WindowClose(w, 0);
  return 0;
}

class UserWindowTest : public LeakCheckedTest {
 protected:
  void SetUp() override {
    // The classes are set up ahead of the base SetUp, so what they allocate once and keep is not
    // counted as a leak of the test.
    AppWindowClass();
    WindowClassRef();
    LeakCheckedTest::SetUp();
    g_log.clear();
    g_refuse = 0;
    g_cancelAsked = 0;
  }
  void TearDown() override {
    // An open view holds a reference to its window, so windows that a failed test left open must
    // go before the base class checks for leaks.
    NativeWindowsCloseAll();
    LeakCheckedTest::TearDown();
  }
};

TEST_F(UserWindowTest, FrameTypesChooseStyleAndPlacement) {
  // The style and the default placement follow the frame type alone. The placement code follows
  // the placement alone: 0 and 3 give -2, 1 gives -1 and 2 gives -3.
  struct Row {
    int32_t frameType, placement;
    int32_t styleCode, defaultPlacement, placementCode;
    const char* why;
  } const rows[] = {
      {0, 0, 8, 4, -2, "document window: staggered by default"},
      {1, 0, 3, 2, -2, "movable modal: centred"},
      {2, 1, 2, 2, -1, "placement 1 gives -1"},
      {3, 0, 1, 0, -2, "floating: as requested"},
      {4, 2, 4, 2, -3, "placement 2 gives -3"},
      {5, 3, 5, 2, -2, "placement 3 gives -2"},
      {6, 0, 6, 4, -2, ""},
      {7, 0, 9, 0, -2, ""},
      {8, 0, 10, 1, -2, ""},
      {9, 0, 11, 4, -2, ""},
      {10, 0, 12, 0, -2, ""},
      {11, 0, 13, 1, -2, ""},
      {12, 0, 8, 0, -2, "unknown frame type: reported, the last row"},
  };
  for (const Row& row : rows) {
    // Frame type 12 is looked up twice, by the direct call below and again inside
    // WindowCreateView, and each lookup reports a failed check. The expectation has to be set
    // before the first of them.
    if (row.frameType > 11) ExpectChecks(2);  // the lookup and the build's own
    const WindowFrame frame = WindowFrameFor(row.frameType);
    EXPECT_EQ(frame.styleCode, row.styleCode) << row.frameType << " " << row.why;
    EXPECT_EQ(frame.defaultPlacement, row.defaultPlacement) << row.frameType << " " << row.why;
    RuntimeObject* w = NewTestWindow();
    // Frame type and placement are set before the build, because the view takes its codes from
    // them when it is created.
    WindowFrameTypeSet(w, 0, row.frameType);
    WindowPlacementSet(w, 0, row.placement);
    WindowCreateView(w);
    UserWindowView* view = WindowViewOf(w);
    ASSERT_NE(view, nullptr) << row.frameType;
    EXPECT_NE(view->Handle(), nullptr);
    EXPECT_EQ(view->styleCode, row.styleCode) << row.frameType << " " << row.why;
    EXPECT_EQ(view->placementCode, row.placementCode) << row.frameType << " " << row.why;
    EXPECT_EQ(WindowClose(w, 0), 0);
    EXPECT_EQ(WindowViewOf(w), nullptr);
    ObjectRelease(w);
  }
}

TEST_F(UserWindowTest, PlacementKeepsCentresOrStaggersOnTheWorkArea) {
  const RECT work{0, 0, 1000, 800};
  const ShortRect front{100, 100, 300, 400};
  // Rectangles run top, left, bottom, right. Centring 200 by 400 gives top (800 - 200) / 2 = 300
  // and left (1000 - 400) / 2 = 300. At a third of the height, top is (800 - 300) / 3 = 166,
  // rounded down. Staggering adds 22 to the front window's 100 in both directions. For the
  // oversized window centring would give -50 and -100, so both become 0 and the size is kept.
  struct Row {
    int32_t placement;
    ShortRect in, out;
    const char* why;
  } const rows[] = {
      {0, {50, 60, 150, 260}, {50, 60, 150, 260}, "0 keeps the request"},
      {1, {50, 60, 150, 260}, {50, 60, 150, 260}, "1 keeps the request"},
      {2, {0, 0, 200, 400}, {300, 300, 500, 700}, "2 centres"},
      {3, {0, 0, 300, 400}, {166, 300, 466, 700}, "3 centres at a third of the height"},
      {4, {0, 0, 100, 100}, {122, 122, 222, 222}, "4 staggers below the front window"},
      {2, {0, 0, 900, 1200}, {0, 0, 900, 1200}, "too big: kept on the screen's top left"},
  };
  for (const Row& row : rows) {
    // The adjustment works in place, so each row is copied first.
    ShortRect r = row.in;
    WindowPlacementAdjust(&r, row.placement, work, &front);
    EXPECT_EQ(r.top, row.out.top) << row.why;
    EXPECT_EQ(r.left, row.out.left) << row.why;
    EXPECT_EQ(r.bottom, row.out.bottom) << row.why;
    EXPECT_EQ(r.right, row.out.right) << row.why;
  }
}

TEST_F(UserWindowTest, TheBuildRaisesItsEventsInOrderAndTheFirstOnlyOnce) {
  RuntimeObject* w = NewTestWindow();
  SetWindowHandler(w, kWindowEventFirstOpen, reinterpret_cast<void*>(&LogFirst));
  SetWindowHandler(w, kWindowEventContainerOpen, reinterpret_cast<void*>(&LogContainer));
  SetWindowHandler(w, kWindowEventOpen, reinterpret_cast<void*>(&LogOpen));
  SetWindowHandler(w, kWindowEventClose, reinterpret_cast<void*>(&LogClose));
  const int32_t before = w->count;
  WindowCreateView(w);
  EXPECT_EQ(g_log, "first,container,open,");
  EXPECT_EQ(w->count, before + 1) << "the open view holds the window";
  EXPECT_EQ(WindowClose(w, 0), 0);
  EXPECT_EQ(g_log, "first,container,open,close,");
  EXPECT_EQ(w->count, before) << "closing gives the view's reference back";
  g_log.clear();
  // The same object gets a second view. The first-open event belongs to the object's life, not to
  // the view's, so only the container and open events come again.
  WindowCreateView(w);
  EXPECT_EQ(g_log, "container,open,") << "a reopened window is not built for the first time";
  WindowClose(w, 0);
  ObjectRelease(w);
}

TEST_F(UserWindowTest, CloseAsksTheWindowUnlessTheApplicationQuits) {
  struct Row {
    int32_t answer;
    RtBool appQuitting;
    RtBool cancelled;
    const char* log;
    const char* why;
  } const rows[] = {
      {1, 0, 1, "cancel,", "a refusal keeps the window open"},
      {0x100, 0, 0, "cancel,close,", "only the answer's low byte counts"},
      {0, 0, 0, "cancel,close,", "no refusal: closed"},
      {1, 1, 0, "close,", "a quitting application does not ask"},
  };
  for (const Row& row : rows) {
    g_log.clear();
    g_refuse = row.answer;
    RuntimeObject* w = NewTestWindow();
    SetWindowHandler(w, kWindowEventCancelClose, reinterpret_cast<void*>(&Cancel));
    SetWindowHandler(w, kWindowEventClose, reinterpret_cast<void*>(&LogClose));
    WindowCreateView(w);
    EXPECT_EQ(WindowClose(w, row.appQuitting), row.cancelled) << row.why;
    EXPECT_EQ(g_log, row.log) << row.why;
    EXPECT_EQ(WindowViewOf(w) != nullptr, row.cancelled != 0) << row.why;
    // Passing 1 closes the window that refused above without asking it again. For the other rows
    // the view is already gone; the log has been compared by now, so nothing added here matters.
    WindowClose(w, 1);
    ObjectRelease(w);
  }
}

TEST_F(UserWindowTest, AWindowClosedWhileItOpensEndsWithoutAView) {
  RuntimeObject* w = NewTestWindow();
  SetWindowHandler(w, kWindowEventOpen, reinterpret_cast<void*>(&CloseWhileOpening));
  // The build adds one reference and the close inside the open event takes it away. If the build
  // gave it back again on its way out, the count would end at before - 1.
  const int32_t before = w->count;
  WindowCreateView(w);
  EXPECT_EQ(g_log, "open,");
  EXPECT_EQ(WindowViewOf(w), nullptr);
  EXPECT_EQ(w->count, before) << "the build's hold is given back exactly once";
  ObjectRelease(w);
}

TEST_F(UserWindowTest, TheNativeCloseMessageClosesTheWindowInsideItsOwnMessage) {
  RuntimeObject* w = NewTestWindow(true);
  SetWindowHandler(w, kWindowEventClose, reinterpret_cast<void*>(&LogClose));
  WindowCreateView(w);
  UserWindowView* view = WindowViewOf(w);
  ASSERT_NE(view, nullptr);
  // Taken before the message, since the view may not be touched once SendMessageW has returned.
  const int32_t listed = NativeWindowListCount();
  // The view finishes inside WM_CLOSE and is deleted when the message
  // returns: the heap checks catch a view touched after that.
  SendMessageW(view->Handle(), WM_CLOSE, 0, 0);
  EXPECT_EQ(g_log, "close,");
  EXPECT_EQ(WindowViewOf(w), nullptr);
  EXPECT_EQ(NativeWindowListCount(), listed - 1) << "the view left the list at its destruction";
  ObjectRelease(w);
}

TEST_F(UserWindowTest, TheControlTableFindsNamesAndArrayMembers) {
  RuntimeObject* w = NewTestWindow();
  RuntimeObject* plain = NewObject(&g_plainClass);
  RuntimeObject* member = NewObject(&g_plainClass);
  Str name(NewAscii("OkButton"));
  WindowControlAdd(w, name.h(), plain);
  // The key combines the name with index 3, so the array member and the plain entry can share the
  // name "OkButton" without colliding. The test drops its own reference to the key straight after
  // the add, and later lookups still have to find the entry.
  StringRecord* key = ControlArrayKey(name.get(), 3);
  WindowControlAdd(w, &key, member);
  StringRelease(key);
  EXPECT_EQ(plain->count, 2) << "the table holds one reference";

  Str other(NewAscii("okbutton"));
  // This lookup returns a borrowed pointer, which must not be released. The Retained and NameIndex
  // variants add a reference, which is why their results are released below.
  EXPECT_EQ(WindowControlByName(w, other.h()), plain) << "names match without regard to case";
  RuntimeObject* retained = WindowControlByNameRetained(w, other.h());
  EXPECT_EQ(retained, plain);
  ObjectRelease(retained);
  // The name is created in the call and not released by the test, so the lookup takes over that
  // reference. The same holds for the miss with index 4.
  RuntimeObject* third = WindowControlByNameIndex(w, NewAscii("OKBUTTON"), 3);
  EXPECT_EQ(third, member);
  ObjectRelease(third);
  EXPECT_EQ(WindowControlByNameIndex(w, NewAscii("OkButton"), 4), nullptr);
  EXPECT_EQ(WindowControlByName(nullptr, name.h()), nullptr);
  UserWindowData* d = UserWindowOf(w);
  EXPECT_EQ(WindowControlNameExists(d->controls, other.h()), 1);
  Str missing(NewAscii("Cancel"));
  EXPECT_EQ(WindowControlNameExists(d->controls, missing.h()), 0);

  // Entries that are not controls go with the first close.
  WindowCreateView(w);
  WindowClose(w, 0);
  EXPECT_EQ(WindowControlByName(w, name.h()), nullptr);
  // Back from 2 to 1: the table has returned its reference, and the test's own is the one left to
  // release.
  EXPECT_EQ(plain->count, 1);
  ObjectRelease(plain);
  ObjectRelease(member);
  ObjectRelease(w);
}

TEST_F(UserWindowTest, SizeLimitsCopyHeightBeforeWidthAndKeepZeroLimitsOut) {
  RuntimeObject* w = NewTestWindow();
  UserWindowData* d = UserWindowOf(w);
  d->sizeLimits[0] = 100;  // min width
  d->sizeLimits[1] = 50;   // min height
  d->sizeLimits[3] = 600;  // max height; max width stays 0
  WindowCreateView(w);
  // The limits are stored width first but come out height first: min height, min width, max
  // height, max width. The -1 values show which slots were written; the unset max width leaves the
  // last one as it was.
  int16_t limits[4] = {-1, -1, -1, -1};
  WindowSizeLimitsGet(WindowViewOf(w), limits);
  EXPECT_EQ(limits[0], 50);
  EXPECT_EQ(limits[1], 100);
  EXPECT_EQ(limits[2], 600);
  EXPECT_EQ(limits[3], -1) << "a zero limit leaves the caller's value";
  WindowClose(w, 0);
  ObjectRelease(w);
}

}  // namespace

namespace {

TEST_F(UserWindowTest, TheApplicationsCloseAllAsksEveryWindowFirst) {
  // Ends the leak-checked span that the fixture opened, so the application class and what its
  // first instance sets up for good are created outside it. SetUp then opens a new span, which the
  // framework's own TearDown closes.
  TearDown();
  AppApplicationClass();
  ApplicationClassRef();
  ObjectRelease(NewObject(AppApplicationClass()));
  SetUp();
  struct Row {
    int32_t refuse;
    RtBool closedAll;
    const char* why;
  } const rows[] = {
      {1, 0, "one refusal keeps every window open"},
      {0, 1, "no refusal: every window closes"},
  };
  for (const Row& row : rows) {
    g_log.clear();
    g_refuse = row.refuse;
    RuntimeObject* app = NewObject(AppApplicationClass());
    RuntimeObject* a = NewTestWindow();
    RuntimeObject* b = NewTestWindow();
    // Only a can refuse and only b logs its close. With a refusal b has to stay open too, although
    // it did not object, so the asking must be finished before the first window is closed.
    SetWindowHandler(a, kWindowEventCancelClose, reinterpret_cast<void*>(&Cancel));
    SetWindowHandler(b, kWindowEventClose, reinterpret_cast<void*>(&LogClose));
    WindowCreateView(a);
    WindowCreateView(b);
    EXPECT_EQ(AppCloseAllWindows(), row.closedAll) << row.why;
    EXPECT_NE(g_log.find("cancel(quit),"), std::string::npos) << "asked with appQuitting";
    EXPECT_EQ(WindowViewOf(a) == nullptr, row.closedAll != 0) << row.why;
    EXPECT_EQ(WindowViewOf(b) == nullptr, row.closedAll != 0) << row.why;
    // Closes what the refusal left open. The flag of 1 keeps the refusing handler from being
    // asked, and the view's reference must be gone before the window is released.
    WindowClose(a, 1);
    WindowClose(b, 1);
    ObjectRelease(a);
    ObjectRelease(b);
    ObjectRelease(app);
  }
}

}  // namespace
