// Input a window hands to its controls, through real messages to the
// window procedure: the tracked move with control enter, move and exit
// (nested controls both see the mouse), the wheel offered to the control
// under the point before the window, characters walked over the windows a
// window hosts, the close events, the focus kept across deactivation, and
// the generic sink's bounded-control events.
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "controls/container/control_container.h"
#include "controls/pattern/control_event_sink.h"
#include "core/base/memory.h"
#include "shell/drag/drag_package.h"
#include "tests/controls/control_classes.h"
#include "tests/controls/control_window_test.h"
#include "tests/support/drag_class.h"
#include "tests/support/harness.h"

namespace {

// The shared log: handlers append one entry per call, so its order is the order of the calls.
// Tests clear it before the step they measure and compare the text exactly, so changing a
// handler's format means changing the expected strings too.
std::vector<std::string> g_events;
// The answer that Wheel, Key, HostedKey, DragEvent and DragOverEvent return; the other handlers
// return constants. For wheel and key events 1 means taken and 0 passes the event on; HostedKey
// gives 2 a meaning of its own.
int32_t g_result = 0;
// A handler's victim: the window or control it closes.
RuntimeObject* g_closeWindow = nullptr;
// Works once: CloseVictims clears it when it acts, so only the first enter after it is set closes
// anything.
RuntimeObject* g_closeControl = nullptr;

std::string NameOf(RuntimeObject* control) { return BytesOf(UserControlOf(control)->name); }

void Log(std::string event) { g_events.push_back(std::move(event)); }
std::string Point(int32_t x, int32_t y) {
  return "(" + std::to_string(x) + "," + std::to_string(y) + ")";
}

// Runs from Enter, and so in the middle of the view's walk over its controls. Each pointer is
// cleared before its close starts, because closing raises further events and a nested call must
// not close the same victim again. The control goes before the window, since closing the window
// closes its controls as well.
void CloseVictims() {
  if (RuntimeObject* c = g_closeControl) {
    g_closeControl = nullptr;
    WindowChildControlsClose(c);
  }
  if (RuntimeObject* w = g_closeWindow) {
    g_closeWindow = nullptr;
    WindowClose(w, 0);
  }
}

int32_t Enter(RuntimeObject* c) {
  Log("enter:" + NameOf(c));
  CloseVictims();
  return 0;
}
int32_t Move(RuntimeObject* c, int32_t x, int32_t y) {
  Log("move:" + NameOf(c) + Point(x, y));
  return 0;
}
int32_t Exit(RuntimeObject* c) {
  Log("exit:" + NameOf(c));
  return 0;
}
// Logs two pairs: the point relative to the control, then the scroll amounts. One notch at window
// point (20,30) over a control at (10,10) gives "(10,20)(0,1)".
int32_t Wheel(RuntimeObject* c, int32_t x, int32_t y, int32_t dx, int32_t dy) {
  Log("wheel:" + NameOf(c) + Point(x, y) + Point(dx, dy));
  return g_result;
}
int32_t Key(RuntimeObject* c, StringRecord* text) {
  Log("key:" + NameOf(c) + "=" + BytesOf(text));
  return g_result;
}
// Answers 1, unlike WindowKeyUp, to show that the answer is ignored: the window must still get its
// key up after a control claims to have taken it.
int32_t KeyUp(RuntimeObject* c, StringRecord* text) {
  Log("keyup:" + NameOf(c) + "=" + BytesOf(text));
  return 1;
}
int32_t WindowKeyUp(RuntimeObject*, StringRecord* text) {
  Log("window-keyup=" + BytesOf(text));
  return 0;
}
// The "+focus" mark tells whether any peer at all holds the focus at this moment, not whether this
// control does. The close-order test relies on that to see when the focus is dropped.
int32_t Closed(RuntimeObject* c) {
  Log("close:" + NameOf(c) + (FocusedPeer() ? "+focus" : ""));
  return 0;
}

int32_t WindowMove(RuntimeObject*, int32_t x, int32_t y) {
  Log("window-move" + Point(x, y));
  return 0;
}
int32_t WindowExit(RuntimeObject*) {
  Log("window-exit");
  return 0;
}
int32_t WindowWheel(RuntimeObject*, int32_t x, int32_t y, int32_t dx, int32_t dy) {
  Log("window-wheel" + Point(x, y) + Point(dx, dy));
  return 0;
}
int32_t WindowKey(RuntimeObject*, StringRecord* text) {
  Log("window-key=" + BytesOf(text));
  return 0;
}
int32_t WindowClosed(RuntimeObject*) {
  Log("window-close");
  return 0;
}

// Wires the window and its bounded controls to the one log. The message tests add their controls,
// call Open to get the window handle, and only then read peers and send messages. SendMessageW
// returns after the window procedure has run, so the log is complete at the next line.
class ControlInputTest : public ControlWindowTest {
 protected:
  void SetUp() override {
    // The globals outlive a test, so they are reset here, before the base set-up runs; a victim
    // left from an earlier test would otherwise be closed by the first enter of this one.
    g_events.clear();
    g_result = 0;
    g_closeWindow = g_closeControl = nullptr;
    ControlWindowTest::SetUp();
    SetWindowHandler(window_, kWindowEventMouseMove, (void*)&WindowMove);
    SetWindowHandler(window_, kWindowEventMouseExit, (void*)&WindowExit);
    SetWindowHandler(window_, kWindowEventMouseWheel, (void*)&WindowWheel);
    SetWindowHandler(window_, kWindowEventKeyDown, (void*)&WindowKey);
    SetWindowHandler(window_, kWindowEventKeyUp, (void*)&WindowKeyUp);
    SetWindowHandler(window_, kWindowEventClose, (void*)&WindowClosed);
  }
  // A bounded control with every handler of the tests, entered in `window`.
  RuntimeObject* Add(const char* name, int32_t left, int32_t top, int32_t width, int32_t height,
                     RuntimeObject* parent = nullptr, RuntimeObject* window = nullptr) {
    // The box is in window coordinates even for a nested control: "inner" at (30,30) inside
    // "outer" at (10,10) sees window point (35,36) as (5,6), not (-5,-4).
    RuntimeObject* c = NewTestControl(AppControls().bounded, name, left, top, width, height);
    // Set before Insert, so the control already has its container when it is entered in the
    // window.
    UserControlOf(c)->parent = parent;
    SetControlHandler(c, kBoundedControl, kBoundedEventMouseEnter, (void*)&Enter);
    SetControlHandler(c, kBoundedControl, kBoundedEventMouseMove, (void*)&Move);
    SetControlHandler(c, kBoundedControl, kBoundedEventMouseExit, (void*)&Exit);
    SetControlHandler(c, kBoundedControl, kBoundedEventKeyDown, (void*)&Key);
    SetControlHandler(c, kBoundedControl, kBoundedEventKeyUp, (void*)&KeyUp);
    SetControlHandler(c, kBoundedControl, kBoundedEventMouseWheel, (void*)&Wheel);
    // Close is named by the control base, the other events by the bounded class: an event number
    // means something only together with the class it is counted from.
    SetControlHandler(c, kControlBase, kControlEventClose, (void*)&Closed);
    return Insert(c, window);
  }
};

// The events of one step in the order they came, with the events of
// controls under the same pass sorted (the walk's order among controls
// follows the control table, which the tests do not fix).
std::string Sorted(std::vector<std::string> events) {
  // Sorts the by-value copy, so the caller's log keeps its real order and can still be checked for
  // it afterwards.
  std::sort(events.begin(), events.end());
  std::string out;
  for (const std::string& e : events) out += e + " ";
  return out;
}

TEST_F(ControlInputTest, NestedControlsBothTrackThePointerAndLeavingTheInnerExitsOnlyIt) {
  RuntimeObject* outer = Add("outer", 10, 10, 100, 100);
  Add("inner", 30, 30, 20, 20, outer);
  HWND hwnd = Open();
  ASSERT_NE(hwnd, nullptr);
  // The rows form one path of the pointer and depend on their order: what enters or exits follows
  // from where the row before left it. "outer" covers 10 to 110 and "inner" 30 to 50 on both axes,
  // so (36,36) is in both and (60,70) only in the outer one.
  struct Row {
    int32_t x, y;
    const char* controlEvents;  // sorted
    const char* why;
  } rows[] = {
      {5, 5, "", "outside both"},
      {15, 16, "enter:outer move:outer(5,6) ", "into the outer one"},
      {35, 36, "enter:inner move:inner(5,6) move:outer(25,26) ",
       "into the inner: both get move, only the inner enters"},
      {36, 36, "move:inner(6,6) move:outer(26,26) ", "inside both: no second enter"},
      {15, 15, "exit:inner move:outer(5,5) ", "leaving the inner exits only it"},
      {60, 70, "move:outer(50,60) ", ""},
      {200, 150, "exit:outer ", "out of both"},
  };
  for (const Row& r : rows) {
    g_events.clear();
    SendMessageW(hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(r.x, r.y));
    ASSERT_FALSE(g_events.empty());
    const std::string last = g_events.back();
    EXPECT_EQ(last, "window-move" + Point(r.x, r.y)) << r.why << ": the window's move comes last";
    // The window's move is taken off after its place at the end was checked, which leaves only
    // control events for the sorted comparison.
    g_events.pop_back();
    EXPECT_EQ(Sorted(g_events), r.controlEvents) << r.why;
    // Every exit of a step comes before its first enter or move.
    bool seenOther = false;
    // Reads the unsorted log, because sorting would hide a wrong order: once an enter or move was
    // seen, a later exit fails the row.
    for (const std::string& e : g_events) {
      if (e.rfind("exit:", 0) == 0) EXPECT_FALSE(seenOther) << r.why;
      else seenOther = true;
    }
  }
  g_events.clear();
  // Puts the pointer back inside both controls, since the last row left it outside. Its own enters
  // and moves are then cleared, so the count of three below covers the leave alone: two control
  // exits and the window's.
  SendMessageW(hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(40, 40));
  g_events.clear();
  SendMessageW(hwnd, WM_MOUSELEAVE, 0, 0);
  ASSERT_EQ(g_events.size(), 3u);
  EXPECT_EQ(g_events.back(), "window-exit") << "after every control it was in";
  g_events.pop_back();
  EXPECT_EQ(Sorted(g_events), "exit:inner exit:outer ");
}

TEST_F(ControlInputTest, MovesOverAControlsOwnWindowReachTheViewsTracking) {
  RuntimeObject* c = Add("field", 10, 10, 50, 20);
  Open();
  HWND child = UserControlOf(c)->peer->Handle();
  ASSERT_NE(child, nullptr);
  // The point is relative to the control's own window. With the control at (10,10), (3,4) there is
  // (13,14) in the view, while the control's event gets (3,4) again.
  SendMessageW(child, WM_MOUSEMOVE, 0, MAKELPARAM(3, 4));
  std::string got;
  for (const std::string& e : g_events) got += e + " ";
  EXPECT_EQ(got, "enter:field move:field(3,4) window-move(13,14) ")
      << "in the view's coordinates, as if the view had the move";
  g_events.clear();
  SendMessageW(child, WM_MOUSELEAVE, 0, 0);  // the pointer is outside every window
  got.clear();
  for (const std::string& e : g_events) got += e + " ";
  EXPECT_EQ(got, "exit:field window-exit ");

  // An enter handler that closes the window, reached through the control's
  // own window: the view goes away safely under the walk.
  g_closeWindow = window_;
  // The message goes to the child's window procedure, and the enter handler destroys both the
  // child and the view before that procedure returns. The leave above is needed first, as without
  // it the control would already be entered and the handler would not run.
  SendMessageW(child, WM_MOUSEMOVE, 0, MAKELPARAM(3, 4));
  EXPECT_EQ(WindowViewOf(window_), nullptr);
  EXPECT_FALSE(IsWindow(child));
}

TEST_F(ControlInputTest, HiddenAndDisabledControls) {
  RuntimeObject* hidden = Add("hidden", 10, 10, 50, 50);
  // The flags are written to the control's data before Open, so the window is created with them
  // already in place.
  UserControlOf(hidden)->visible = 0;
  RuntimeObject* off = Add("off", 100, 10, 50, 50);
  UserControlOf(off)->enabled = 0;
  HWND hwnd = Open();
  SendMessageW(hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(20, 20));
  SendMessageW(hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(110, 20));
  // One sorted string covers both moves, so (110,20) stands before (20,20): the text compares '1'
  // with '2'. The hidden control adds nothing, though (20,20) lies in its box.
  EXPECT_EQ(Sorted(g_events),
            "enter:off move:off(10,10) window-move(110,20) window-move(20,20) ")
      << "a hidden control is not under the pointer; a disabled one still is";
}

TEST_F(ControlInputTest, AHandlerClosingItsWindowOrAnotherControlMidWalkIsSafe) {
  // Three overlapping controls (none inside another, so closing one closes
  // only it): whichever enters first closes.
  Add("a", 10, 10, 50, 50);
  Add("b", 15, 15, 50, 50);
  Add("c", 5, 12, 50, 50);
  HWND hwnd = Open();
  // Another control of the walk goes first: the walk skips it.
  g_closeControl = controls_[1];
  SendMessageW(hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(20, 20));
  EXPECT_EQ(UserControlOf(controls_[1])->peer, nullptr);
  int entered = 0;
  for (const std::string& e : g_events) entered += e.rfind("enter:", 0) == 0;
  // A range, because the walk order is not fixed: "b" logs its enter before closing itself when it
  // comes first, and is skipped when another control closes it before its turn.
  EXPECT_GE(entered, 1);
  EXPECT_LE(entered, 3);
  EXPECT_EQ(g_events.back(), "window-move(20,20)");

  // Then the window itself: nothing after the closing handler.
  SendMessageW(hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(200, 150));
  g_events.clear();
  g_closeWindow = window_;
  SendMessageW(hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(20, 20));
  ASSERT_FALSE(g_events.empty());
  EXPECT_EQ(g_events[0].rfind("enter:", 0), 0u);
  EXPECT_EQ(g_events.back(), "window-close");
  // Starts at 1, past the enter that closed the window. A move or a second enter here would mean
  // that the walk went on over a closed window.
  for (size_t i = 1; i < g_events.size(); ++i)
    EXPECT_EQ(g_events[i].rfind("close:", 0) == 0 || g_events[i] == "window-close", true)
        << g_events[i] << ": after the closing handler only the close events run";
  EXPECT_EQ(WindowViewOf(window_), nullptr);
  EXPECT_FALSE(IsWindow(hwnd));
}

TEST_F(ControlInputTest, TheWheelGoesToTheControlUnderThePointBeforeTheWindow) {
  Add("left", 10, 10, 50, 50);
  HWND hwnd = Open();
  // WM_MOUSEWHEEL carries screen coordinates, unlike WM_MOUSEMOVE, so the client origin is turned
  // into a screen point and added to each row's position.
  POINT origin{0, 0};
  ClientToScreen(hwnd, &origin);
  struct Row {
    int32_t x, y, result;
    const char* events;
    const char* why;
  } rows[] = {
      {20, 30, 1, "wheel:left(10,20)(0,1) ", "taken by the control: the window hears nothing"},
      {20, 30, 0, "wheel:left(10,20)(0,1) window-wheel(20,30)(0,1) ", "refused: the window's turn"},
      {100, 30, 1, "window-wheel(100,30)(0,1) ", "over no control"},
  };
  for (const Row& r : rows) {
    g_events.clear();
    g_result = r.result;
    // The high word holds the signed wheel distance: -120, one notch towards the user, is stored
    // as 65416. The handlers get it as +1 vertically, so the sign is reversed and the unit is
    // notches.
    SendMessageW(hwnd, WM_MOUSEWHEEL, MAKEWPARAM(0, WORD(-WHEEL_DELTA)),
                 MAKELPARAM(origin.x + r.x, origin.y + r.y));
    std::string got;
    for (const std::string& e : g_events) got += e + " ";
    EXPECT_EQ(got, r.events) << r.why;
  }
}

TEST_F(ControlInputTest, ACharacterTypedInAControlReachesItThenItsWindow) {
  RuntimeObject* c = Add("field", 10, 10, 50, 20);
  Open();
  HWND child = UserControlOf(c)->peer->Handle();
  ASSERT_NE(child, nullptr);
  // With 1 the control takes 'q', so no window-key follows it in the expected text. The later
  // characters are refused with 0 and go on to the window.
  g_result = 1;
  SendMessageW(child, WM_CHAR, 'q', 0);
  g_result = 0;
  SendMessageW(child, WM_CHAR, 'r', 0);
  // One UTF-16 unit reaches the handlers as the two UTF-8 bytes C3 A9, so a handler must not take
  // one byte for one character.
  SendMessageW(child, WM_CHAR, 0xE9, 0);
  SendMessageW(child, WM_KEYUP, 'K', 0);
  std::string got;
  for (const std::string& e : g_events) got += e + " ";
  EXPECT_EQ(got,
            "key:field=q key:field=r window-key=r key:field=\xC3\xA9 window-key=\xC3\xA9 "
            "keyup:field=K window-keyup=K ")
      << "key up reaches the control, which never takes it, then the window";
}

// ---- Characters over hosted windows ------------------------------------------------

// Stands in for the window-hosting control: a control that shows `g_hosted`.
RuntimeObject* g_hostControl = nullptr;
RuntimeObject* g_hosted = nullptr;
// Answers for one control only; the others get null, which means that they host no window.
RuntimeObject* HostedOf(RuntimeObject* control) {
  return control == g_hostControl ? g_hosted : nullptr;
}
RuntimeObject* g_outer = nullptr;
// A g_result of 2 closes the outer window from inside the walk and then returns 0, "not taken".
// The walk would normally offer the character to the outer window next, so a missing window-key
// proves that it noticed the close.
int32_t HostedKey(RuntimeObject*, StringRecord* text) {
  Log("hosted-key=" + BytesOf(text));
  if (g_result == 2) {
    WindowClose(g_outer, 0);
    return 0;
  }
  return g_result;
}

TEST_F(ControlInputTest, CharactersGoToTheInnermostHostedWindowFirst) {
  RuntimeObject* host = Add("host", 10, 10, 100, 100);
  HWND hwnd = Open();
  RuntimeObject* hosted = NewTestWindow(true);
  SetWindowHandler(hosted, kWindowEventKeyDown, (void*)&HostedKey);
  UserWindowData* hd = UserWindowOf(hosted);
  // The hosted window's link back to its host is set by hand here and cleared by hand at the end,
  // before the window is released.
  hd->hostControl = host;
  // The services are shared beyond this test, so the whole set is saved, one entry of a copy is
  // replaced, and the saved set is put back at the end. Leaving early in between would leave the
  // replacement installed for later tests.
  const WindowControlServices saved = WindowControlServicesGet();
  WindowControlServices services = saved;
  services.hostedWindow = &HostedOf;
  WindowControlServicesSet(&services);
  g_hostControl = host;
  g_hosted = hosted;
  g_outer = window_;
  struct Row {
    uint8_t created, hostEnabled;
    int32_t result;
    const char* events;
    const char* why;
  } rows[] = {
      {1, 1, 1, "hosted-key=x ", "the hosted window took it"},
      {1, 1, 0, "hosted-key=x window-key=x ", "refused: on to the outer window"},
      {1, 0, 1, "window-key=x ", "a disabled host skips its window"},
      {0, 1, 1, "window-key=x ", "a hosted window not yet created is skipped"},
      {1, 1, 2, "hosted-key=x close:host window-close ",
       "the hosted handler closed the outer window: its close events, then the walk ends"},
  };
  // The row that closes the outer window has to stay last, as no message can be sent to it
  // afterwards.
  for (const Row& r : rows) {
    hd->created = r.created;
    // Code 5 goes with an enabled host and 6 with a disabled one. It is applied for each row,
    // because the state stays on the peer until it is changed.
    UserControlOf(host)->peer->StateApply(r.hostEnabled ? 5 : 6);
    g_events.clear();
    g_result = r.result;
    // Stops if a row closed the window too early, rather than sending to a dead handle.
    if (!IsWindow(hwnd)) break;
    SendMessageW(hwnd, WM_CHAR, 'x', 0);
    std::string got;
    for (const std::string& e : g_events) got += e + " ";
    EXPECT_EQ(got, r.events) << r.why;
  }
  EXPECT_FALSE(IsWindow(hwnd)) << "the last row closed it";
  WindowControlServicesSet(&saved);
  // HostedOf compares against these pointers, so they must not outlive the objects of this test.
  g_hostControl = g_hosted = g_outer = nullptr;
  hd->hostControl = nullptr;
  ObjectRelease(hosted);
}

// ---- Close events and focus -------------------------------------------------------

TEST_F(ControlInputTest, CloseEventsRunLastToFirstWithTheFocusGoneThenTheWindows) {
  RuntimeObject* a = Add("a", 10, 10, 20, 20);
  Add("b", 40, 10, 20, 20);
  Open();
  PeerFocusSet(UserControlOf(a)->peer);
  ASSERT_EQ(FocusedPeer(), UserControlOf(a)->peer);
  // The expected order is read from the control tree before the close, while the controls are
  // still listed, so the test does not depend on how the table orders them.
  DynArray order{};
  ControlTreeCollectControls(window_, &order);
  std::vector<std::string> expected;
  bool focusHeld = true;  // until the walk reaches the focused control
  // Walks backwards; testing before the decrement lets the unsigned index stop at 0 without
  // wrapping. If the list were a, b, the result would be "close:b+focus", "close:a",
  // "window-close".
  for (uint32_t i = order.count; i-- > 0;) {
    // The items are 32-bit values holding addresses, so they are widened through uintptr_t before
    // becoming pointers.
    auto* c = reinterpret_cast<RuntimeObject*>(uintptr_t(static_cast<uint32_t*>(order.items)[i]));
    // Cleared before the entry is built: the focus must be gone in the focused control's own close
    // event, not just after it.
    if (c == a) focusHeld = false;
    expected.push_back("close:" + NameOf(c) + (focusHeld ? "+focus" : ""));
  }
  // The collected array belongs to the caller; the controls in it are not released here.
  RtFree(order.items);
  expected.push_back("window-close");
  WindowClose(window_, 0);
  EXPECT_EQ(g_events, expected) << "no control keeps the focus into its close event";
  EXPECT_EQ(FocusedPeer(), nullptr);
}

TEST_F(ControlInputTest, DeactivationKeepsTheFocusedControlForActivation) {
  RuntimeObject* a = Add("a", 10, 10, 20, 20);
  HWND hwnd = Open();
  UserWindowView* view = WindowViewOf(window_);
  ControlPeer* peer = UserControlOf(a)->peer;
  struct Row {
    int32_t styleCode;
    bool restored;
    const char* why;
  } rows[] = {{8, true, "a document window gives the focus back"},
              {1, false, "style code 1 does not"},
              {7, false, "nor style code 7"}};
  for (const Row& r : rows) {
    // Written straight to the live view, so a single window and control serve all three rows.
    view->styleCode = r.styleCode;
    PeerFocusSet(peer);
    ASSERT_EQ(FocusedPeer(), peer);
    SendMessageW(hwnd, WM_ACTIVATE, WA_INACTIVE, 0);
    EXPECT_EQ(FocusedPeer(), nullptr) << r.why << ": deactivation takes the focus";
    EXPECT_EQ(view->focusedPeer, peer) << r.why << ": and keeps it";
    SendMessageW(hwnd, WM_ACTIVATE, WA_ACTIVE, 0);
    EXPECT_EQ(FocusedPeer() == peer, r.restored) << r.why;
    // A restored focus is dropped again, so the next row begins with none, as after a row that
    // restores nothing.
    PeerFocusSet(nullptr);
  }
}

// ---- The generic sink ---------------------------------------------------------------

int32_t g_sinkAction = -1;
// Stands in for enter, exit and drop, which share this signature. It keeps the last action it was
// given; the test resets that to -1 so a call can be told from no call.
int32_t DragEvent(RuntimeObject*, RuntimeObject*, int32_t action) {
  g_sinkAction = action;
  Log("drag");
  return g_result;
}
int32_t DragOverEvent(RuntimeObject*, int32_t x, int32_t y, RuntimeObject*, int32_t) {
  Log("over" + Point(x, y));
  return g_result;
}
int32_t KeyUpEvent(RuntimeObject*, StringRecord* text) {
  Log("up=" + BytesOf(text));
  return 1;
}

TEST_F(ControlInputTest, GenericSinkDragResultsCountOnlyExactlyOne) {
  AppDragClass();
  RuntimeObject* c = NewTestControl(AppControls().bounded, "target", 0, 0, 10, 10);
  SetControlHandler(c, kBoundedControl, kBoundedEventDragEnter, (void*)&DragEvent);
  SetControlHandler(c, kBoundedControl, kBoundedEventDragOver, (void*)&DragOverEvent);
  SetControlHandler(c, kBoundedControl, kBoundedEventDropObject, (void*)&DragEvent);
  SetControlHandler(c, kBoundedControl, kBoundedEventDragExit, (void*)&DragEvent);
  SetControlHandler(c, kBoundedControl, kBoundedEventKeyUp, (void*)&KeyUpEvent);
  RuntimeObject* package = NewObject(AppDragClass());
  // Differs from the 7, 8 and 9 passed to DropObject below, so a 3 in the handler can only have
  // come from the package.
  DragPackageOf(package)->action = 3;
  GenericControlEventSink sink(c);
  struct Row {
    int32_t result;
    bool yes;
    const char* why;
  } rows[] = {{1, true, "exactly 1"},
              {0, false, ""},
              {0x101, false, "true by its low byte is not 1"},
              {2, false, ""},
              {-1, false, ""}};
  for (const Row& r : rows) {
    // One answer feeds both drag events. 0x101 has the low byte 1 and would pass a byte-wide test,
    // so false for it shows that the full value is compared with 1.
    g_result = r.result;
    EXPECT_EQ(sink.DragEnter(nullptr, package), r.yes) << r.result << " " << r.why;
    EXPECT_EQ(sink.DragOver(nullptr, 4, 5, package), r.yes) << r.result << " " << r.why;
  }
  // Not zero, but its low byte is 0: a test of the whole value would call it true, so false shows
  // that exit looks at the low byte, unlike enter and over.
  g_result = 0x100;
  EXPECT_FALSE(sink.DragExit(nullptr, package)) << "exit counts by the low byte";
  g_events.clear();
  g_sinkAction = -1;
  sink.DropObject(nullptr, 7, 8, 9, nullptr);
  EXPECT_TRUE(g_events.empty()) << "no drop without a package";
  sink.DropObject(nullptr, 7, 8, 9, package);
  EXPECT_EQ(g_sinkAction, 3) << "the package's action word";
  // The handler returns 1 and the sink still says false. The string is made for this call and not
  // released here, as the sink releases the text it is handed.
  EXPECT_FALSE(sink.KeyUp(nullptr, NewAscii("k"))) << "key up is never handled";
  EXPECT_EQ(g_events.back(), "up=k");

  // Without handlers: drag over accepts (false: not refused).
  RuntimeObject* bare = NewTestControl(AppControls().bounded, "bare", 0, 0, 10, 10);
  GenericControlEventSink plain(bare);
  EXPECT_FALSE(plain.DragOver(nullptr, 1, 1, package));
  EXPECT_FALSE(plain.DragEnter(nullptr, package));
  EXPECT_FALSE(plain.KeyDown(nullptr, NewAscii("k"))) << "the text is released all the same";
  ObjectRelease(bare);
  ObjectRelease(package);
  ObjectRelease(c);
}

TEST_F(ControlInputTest, BoundedEventsNeverReachAControlOfAnotherBranch) {
  // A push button is no bounded control: the bounded slot numbers name its
  // own events (its Action among them), which must not run.
  RuntimeObject* button = NewTestControl(AppControls().pushButton, "button", 0, 0, 10, 10);
  // Slot numbers start at 1, so 0 or less is no slot and the array index is the number minus one.
  // The two checks below keep the direct write inside the button's own slots.
  const int32_t slot = ControlEventSlot(kBoundedControl, kBoundedEventKeyDown);
  ASSERT_GT(slot, 0);
  ASSERT_LE(uint32_t(slot), button->cls->eventSlotCount);
  // Puts a handler where a class-blind lookup would find it. Key would then log and return 1, so a
  // misrouted event would show both in the result and in the log.
  button->eventSlots[slot - 1].handler = (void*)&Key;
  GenericControlEventSink sink(button);
  g_result = 1;
  g_events.clear();
  EXPECT_FALSE(sink.KeyDown(nullptr, NewAscii("k")));
  EXPECT_TRUE(g_events.empty());
  ObjectRelease(button);
  // The wheel is a bounded control's event too, not the control base's: on
  // a canvas its slot number names one of the canvas's own events.
  RuntimeObject* canvas = NewTestControl(AppControls().canvas, "canvas", 0, 0, 10, 10);
  const int32_t wheel = ControlEventSlot(kBoundedControl, kBoundedEventMouseWheel);
  ASSERT_GT(wheel, 0);
  ASSERT_LE(uint32_t(wheel), canvas->cls->eventSlotCount);
  canvas->eventSlots[wheel - 1].handler = (void*)&Wheel;
  GenericControlEventSink canvasSink(canvas);
  EXPECT_FALSE(canvasSink.MouseWheel(nullptr, 1, 1, 0, 1));
  // The wheel has a second way in besides the sink, and that one has to check the control's class
  // as well.
  EXPECT_FALSE(ControlMouseWheelRaise(1, canvas, 1, 0, 1));
  EXPECT_TRUE(g_events.empty());
  ObjectRelease(canvas);
}

TEST_F(ControlInputTest, DetachingASinkChecksThePeerHoldsIt) {
  RuntimeObject* c = NewTestControl(AppControls().bounded, "c", 0, 0, 10, 10);
  ControlPeer peer(nullptr, nullptr, 0, nullptr, 0, 0, true, 0, 0);
  // Made with new and not deleted here: once attached, it is let go through the detach, and the
  // pointer is not used after that.
  auto* sink = new GenericControlEventSink(c);
  PeerPointerSetOnce(&peer, sink, 1);
  GenericControlEventSink stranger(c);
  ExpectChecks(1);
  PeerSinkDetach(&peer, &stranger);
  EXPECT_EQ(peer.sink, sink) << "a sink the peer does not hold changes nothing";
  PeerSinkDetach(&peer, sink);
  EXPECT_EQ(peer.sink, nullptr);
  // The creator and the two sinks hold one reference each, three in all. Detaching drops one,
  // which leaves the creator's and the stranger's.
  EXPECT_EQ(c->count, 2) << "the detached sink gave its reference back";
  ObjectRelease(c);
}

// ---- Drag bounds of a control ------------------------------------------------------

TEST_F(ControlInputTest, DragBoundsOfAControlStartAtItAndClimbItsContainers) {
  AppDragClass();
  // The control's window is embedded at (100, 50) in the outer window; a
  // control's bounds are kept in the outer window's coordinates.
  RuntimeObject* inner = NewTestWindow(false);
  UserWindowData* id = UserWindowOf(inner);
  id->embeddedInto = window_;
  // Gives the inner window its place in the outer one. The control at (130,90) is therefore at
  // (30,40) within its own window.
  id->requested = ShortRectOfBox(100, 50, 200, 100);
  RuntimeObject* c = Add("c", 130, 90, 40, 20, nullptr, inner);
  RuntimeObject* package = NewObject(AppDragClass());
  // The box is 10 by 20 at (5,6) from the control: left 130+5=135, top 90+6=96, right 135+10=145,
  // bottom 96+20=116. The window's (100,50) must not be added again, as the control's bounds
  // already include it; left would be 235.
  DragPackageSetBoundsForControl(package, c, 5, 6, 10, 20, c);
  DragPackageData* d = DragPackageOf(package);
  // Kept across the second call below, to show that the refused call leaves this same item as it
  // was.
  const DragPackageItem* item = d->current;
  EXPECT_EQ(item->left, 135) << "the box, relative to the control, in the outer window";
  EXPECT_EQ(item->top, 96);
  EXPECT_EQ(item->right, 145);
  EXPECT_EQ(item->bottom, 116);
  EXPECT_EQ(d->itemOffsetX, 130) << "added items start where the control is";
  EXPECT_EQ(d->itemOffsetY, 90);
  EXPECT_EQ(d->source, c);

  ExpectChecks(1);
  DragPackageSetBoundsForControl(package, window_, 1, 1, 1, 1, nullptr);
  EXPECT_EQ(item->left, 135) << "a window is no control: nothing changes";
  EXPECT_EQ(d->itemOffsetX, 130);
  ObjectRelease(package);
  // The control goes with the window whose table lists it.
  controls_.pop_back();
  ObjectRelease(c);
  id->embeddedInto = nullptr;
  ObjectRelease(inner);
}

}  // namespace
