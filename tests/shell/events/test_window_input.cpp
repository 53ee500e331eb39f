// Real window messages sent to a framework window's view raise its events
// with the right arguments and results; handlers that close windows in the
// middle are safe.
#include <windows.h>
#include <windowsx.h>

#include <string>

#include "shell/app/shell_names.h"
#include "shell/drag/drag_package.h"
#include "shell/windows/user_window.h"
#include "tests/support/drag_class.h"
#include "tests/support/harness.h"
#include "tests/support/runtime_class_builder.h"
#include "tests/support/strings.h"
#include "tests/support/window_class.h"

namespace {

// Sends messages to the native window behind a framework window and compares what the stub
// handlers append to g_log. SendMessageW runs the window procedure before it returns on the same
// thread, so the log can be read straight after each call. The fixture attaches the handlers,
// creates the view and keeps its handle in hwnd_. Mouse, key and drag handlers return g_result,
// through which a test decides how the view goes on. The drag and drop test calls the view's
// methods directly instead of sending messages.
std::string g_log;
int32_t g_result = 0;
// A second window for DownThenClose to close; null means it closes just its own.
RuntimeObject* g_closeFromHandler = nullptr;

int32_t OnPoint(const char* name, int32_t x, int32_t y) {
  g_log += std::string(name) + "(" + std::to_string(x) + "," + std::to_string(y) + "),";
  return g_result;
}
int32_t Down(RuntimeObject*, int32_t x, int32_t y) { return OnPoint("down", x, y); }
int32_t Drag(RuntimeObject*, int32_t x, int32_t y) { return OnPoint("drag", x, y); }
int32_t Up(RuntimeObject*, int32_t x, int32_t y) { return OnPoint("up", x, y); }
int32_t Move(RuntimeObject*, int32_t x, int32_t y) { return OnPoint("move", x, y); }
int32_t Enter(RuntimeObject*) { g_log += "enter,"; return 0; }
int32_t Exit(RuntimeObject*) { g_log += "exit,"; return 0; }
int32_t Activate(RuntimeObject*) { g_log += "activate,"; return 0; }
int32_t Deactivate(RuntimeObject*) { g_log += "deactivate,"; return 0; }
int32_t Moved(RuntimeObject*) { g_log += "moved,"; return 0; }
int32_t Wheel(RuntimeObject*, int32_t x, int32_t y, int32_t dx, int32_t dy) {
  g_log += "wheel(" + std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(dx) +
           "," + std::to_string(dy) + "),";
  return g_result;
}
// Writes the bytes rather than the text, so the log shows the encoding itself: U+00E9 appears as
// C3A9.
std::string Hex(StringRecord* text) {
  std::string out;
  static const char digits[] = "0123456789ABCDEF";
  for (char c : BytesOf(text)) {
    // Without the cast a signed char above 127 would shift to a negative index.
    out += digits[uint8_t(c) >> 4];
    out += digits[uint8_t(c) & 15];
  }
  return out;
}
int32_t KeyDown(RuntimeObject*, StringRecord* text) {
  g_log += "key(" + Hex(text) + "),";
  return g_result;
}
int32_t KeyUp(RuntimeObject*, StringRecord* text) {
  g_log += "keyup(" + Hex(text) + "),";
  return g_result;
}
// Closes the window whose mouse-down event is still running and then reports the click as taken,
// so the view has to carry on after its native window is gone.
int32_t DownThenClose(RuntimeObject* w, int32_t x, int32_t y) {
  OnPoint("down", x, y);
  WindowClose(w, 0);
  if (g_closeFromHandler) WindowClose(g_closeFromHandler, 0);
  return 1;
}

class WindowInputTest : public LeakCheckedTest {
 protected:
  void SetUp() override {
    AppWindowClass();
    WindowClassRef();
    LeakCheckedTest::SetUp();
    g_log.clear();
    g_result = 0;
    g_closeFromHandler = nullptr;
    window_ = NewTestWindow(true);
    const std::pair<int, void*> handlers[] = {
        {kWindowEventMouseDown, (void*)&Down},   {kWindowEventMouseDrag, (void*)&Drag},
        {kWindowEventMouseUp, (void*)&Up},       {kWindowEventMouseMove, (void*)&Move},
        {kWindowEventMouseEnter, (void*)&Enter}, {kWindowEventMouseExit, (void*)&Exit},
        {kWindowEventMouseWheel, (void*)&Wheel}, {kWindowEventKeyDown, (void*)&KeyDown},
        {kWindowEventKeyUp, (void*)&KeyUp},      {kWindowEventActivate, (void*)&Activate},
        {kWindowEventDeactivate, (void*)&Deactivate}, {kWindowEventMoved, (void*)&Moved},
    };
    // Handlers go in before the view exists, so creating it may already raise some of these
    // events; the log is cleared again at the end of SetUp for that reason.
    for (const auto& h : handlers) SetWindowHandler(window_, h.first, h.second);
    WindowCreateView(window_);
    UserWindowView* view = WindowViewOf(window_);
    // A failed assertion here skips the test body, but TearDown still runs.
    ASSERT_NE(view, nullptr);
    hwnd_ = view->Handle();
    ASSERT_NE(hwnd_, nullptr);
    g_log.clear();
  }
  void TearDown() override {
    // Native windows close while the fixture still holds its reference to the window object, which
    // is dropped next.
    NativeWindowsCloseAll();
    ObjectRelease(window_);
    LeakCheckedTest::TearDown();
  }
  RuntimeObject* window_ = nullptr;
  HWND hwnd_ = nullptr;
};

TEST_F(WindowInputTest, MessagesRaiseTheirEvents) {
  struct Row {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    int32_t result;
    const char* log;
    const char* why;
  } rows[] = {
      {WM_MOUSEMOVE, 0, MAKELPARAM(5, 6), 0, "enter,move(5,6),", "first move enters"},
      {WM_MOUSEMOVE, 0, MAKELPARAM(7, 8), 0, "move(7,8),", "later moves only move"},
      {WM_MOUSELEAVE, 0, 0, 0, "exit,", "leaving"},
      {WM_MOUSELEAVE, 0, 0, 0, "", "a second leave without entering again is nothing"},
      {WM_LBUTTONUP, 0, MAKELPARAM(1, 2), 0, "up(1,2),", ""},
      {WM_CHAR, 'a', 0, 0, "key(61),", "below 128: the byte itself"},
      {WM_CHAR, 0xE9, 0, 0, "key(C3A9),", "above 127: UTF-8 of the code point"},
      {WM_CHAR, 0x20AC, 0, 0, "key(E282AC),", "three-byte code point"},
      {WM_KEYUP, 'A', 0, 0, "keyup(41),", "the key's character"},
      {WM_ACTIVATE, WA_ACTIVE, 0, 0, "activate,", ""},
      {WM_ACTIVATE, WA_INACTIVE, 0, 0, "deactivate,", ""},
      {WM_MOVE, 0, 0, 0, "moved,", ""},
  };
  // The rows share one window and their order matters: the first move sets the entered state that
  // rows two and three rely on, and the fourth needs it already cleared.
  for (const Row& r : rows) {
    g_log.clear();
    g_result = r.result;
    SendMessageW(hwnd_, r.message, r.wParam, r.lParam);
    EXPECT_EQ(g_log, r.log) << r.why;
  }
}

TEST_F(WindowInputTest, WheelGivesClientPointAndLines) {
  // WM_MOUSEWHEEL carries screen coordinates, unlike the other mouse messages here. Adding the
  // client area's screen origin to (10, 20) lets the expected log stay the same wherever the
  // window stands.
  POINT origin{0, 0};
  ClientToScreen(hwnd_, &origin);
  // The high word is a signed amount: two notches towards the user are -240, and the handler is
  // expected to see +2 as its vertical distance.
  SendMessageW(hwnd_, WM_MOUSEWHEEL, MAKEWPARAM(0, WORD(-2 * WHEEL_DELTA)),
               MAKELPARAM(origin.x + 10, origin.y + 20));
  EXPECT_EQ(g_log, "wheel(10,20,0,2),") << "towards the user is downward: positive";
}

TEST_F(WindowInputTest, MouseDownCapturesOnlyWhenTaken) {
  g_result = 0;
  SendMessageW(hwnd_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 4));
  EXPECT_EQ(g_log, "down(3,4),");
  EXPECT_NE(GetCapture(), hwnd_) << "a refused click leaves the capture alone";

  g_log.clear();
  // A non-zero result takes the click, and the view then captures the mouse. The points that
  // follow lie outside the window on purpose; -40 also shows that the packed 16-bit coordinates
  // are read as signed, since unsigned reading would give 65496.
  g_result = 1;
  SendMessageW(hwnd_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 4));
  EXPECT_EQ(GetCapture(), hwnd_);
  SendMessageW(hwnd_, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(-40, 500));
  SendMessageW(hwnd_, WM_LBUTTONUP, 0, MAKELPARAM(-41, 501));
  EXPECT_EQ(g_log, "down(3,4),drag(-40,500),up(-41,501),") << "moves while captured are drags";
  EXPECT_NE(GetCapture(), hwnd_) << "mouse up releases the capture";
}

TEST_F(WindowInputTest, AHandlerClosingItsOwnAndAnotherWindowIsSafe) {
  RuntimeObject* other = NewTestWindow(false);
  WindowCreateView(other);
  ASSERT_NE(WindowViewOf(other), nullptr);
  g_closeFromHandler = other;
  // Replaces the Down handler set by the fixture.
  SetWindowHandler(window_, kWindowEventMouseDown, (void*)&DownThenClose);
  SendMessageW(hwnd_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(9, 9));
  EXPECT_EQ(g_log, "down(9,9),");
  // The objects themselves are still alive, held by the fixture and by this test, so asking them
  // for their view is valid and must give null.
  EXPECT_EQ(WindowViewOf(window_), nullptr);
  EXPECT_EQ(WindowViewOf(other), nullptr);
  EXPECT_FALSE(IsWindow(hwnd_));
  // The handler returned 1, yet the capture must not go to the window it destroyed.
  EXPECT_NE(GetCapture(), hwnd_);
  ObjectRelease(other);
}

// -1 is neither the 7 put into the package nor the 0 read once the drop is over, so a handler that
// never ran can be told apart.
int32_t g_dragLeft = -1;
// Reads the package inside the handler, because its contents may be unreadable again by the time
// the view's method returns.
int32_t OnDrag(const char* name, RuntimeObject* package, int32_t action) {
  g_log += std::string(name) + "(" + std::to_string(action) + "),";
  g_dragLeft = DragItemLeft(package);
  return g_result;
}
int32_t DragEnter(RuntimeObject*, RuntimeObject* p, int32_t a) { return OnDrag("enter", p, a); }
int32_t DragExit(RuntimeObject*, RuntimeObject* p, int32_t a) { return OnDrag("exit", p, a); }
int32_t Drop(RuntimeObject*, RuntimeObject* p, int32_t a) { return OnDrag("drop", p, a); }
int32_t DragOver(RuntimeObject*, int32_t x, int32_t y, RuntimeObject* p, int32_t a) {
  g_log += "over(" + std::to_string(x) + "," + std::to_string(y) + "),";
  return OnDrag("", p, a);
}

TEST_F(WindowInputTest, DropTargetEvents) {
  AppDragClass();
  RuntimeObject* package = NewObject(AppDragClass());
  DragPackageData* d = DragPackageOf(package);
  ASSERT_NE(d, nullptr);
  d->action = 2;
  d->current->left = 7;
  UserWindowView* view = WindowViewOf(window_);

  EXPECT_TRUE(view->DragOverAt(1, 2, package)) << "no handler: accept";
  SetWindowHandler(window_, kWindowEventDragEnter, (void*)&DragEnter);
  SetWindowHandler(window_, kWindowEventDragExit, (void*)&DragExit);
  SetWindowHandler(window_, kWindowEventDragOver, (void*)&DragOver);
  SetWindowHandler(window_, kWindowEventDropObject, (void*)&Drop);
  // The handler's result counts by its low byte: 0x101 behaves like 1 and 0x100 like 0. For each
  // result the two methods give opposite answers.
  struct Row { int32_t result; bool enter, over; } rows[] = {
      {0, false, true}, {1, true, false}, {0x101, true, false}, {0x100, false, true},
  };
  for (const Row& r : rows) {
    g_result = r.result;
    EXPECT_EQ(view->DragEntered(package), r.enter) << r.result;
    EXPECT_EQ(view->DragOverAt(4, 5, package), r.over) << r.result << ": true refuses";
  }
  g_log.clear();
  g_dragLeft = -1;
  view->Dropped(package);
  EXPECT_EQ(g_dragLeft, 7) << "readable while the handler runs";
  EXPECT_EQ(DragItemLeft(package), 0) << "and not after";
  // Raises no event: the log below holds a single drop.
  view->Dropped(nullptr);
  view->DragExited(package);
  EXPECT_EQ(g_log, "drop(2),exit(2),");
  ObjectRelease(package);
}

}  // namespace

namespace {

int g_resized = 0;
int32_t Resized(RuntimeObject*) { ++g_resized; return 0; }

TEST_F(WindowInputTest, MovesAndResizesKeepTheBoundsToRestore) {
  SetWindowHandler(window_, kWindowEventResized, (void*)&Resized);
  g_resized = 0;
  // SWP_NOMOVE makes the zero position ignored. 300 x 150 is the outer size, borders and menu
  // included, so the checks compare with the client rectangle read back instead of these numbers.
  ASSERT_TRUE(SetWindowPos(hwnd_, nullptr, 0, 0, 300, 150, SWP_NOMOVE | SWP_NOZORDER));
  RECT client;
  ASSERT_TRUE(WindowViewOf(window_)->BoundsRead(&client));
  // A reference into the window's data, so later reads through it see the current bounds; `before`
  // further down is a copy for comparison.
  const ShortRect& requested = UserWindowOf(window_)->requested;
  EXPECT_EQ(requested.right - requested.left, client.right - client.left);
  EXPECT_EQ(requested.bottom - requested.top, client.bottom - client.top);
  EXPECT_GE(g_resized, 1) << "opened once: the resized event fires";

  const ShortRect before = requested;
  ShowWindow(hwnd_, SW_MINIMIZE);
  // Where the window did not end up minimised there is nothing to compare. Windows moves a
  // minimised window far off the screen, and storing that place would lose the one to return to.
  if (IsIconic(hwnd_)) {
    EXPECT_EQ(requested.left, before.left) << "a minimised window keeps the bounds to restore";
    EXPECT_EQ(requested.right, before.right);
  }
}

}  // namespace
