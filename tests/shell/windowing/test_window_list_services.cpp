// The window count, the n-th open window front to back, and the focus and
// native handle of window and control objects. Headless under the null
// driver; the views are hidden top-level windows in a Z order the test sets.
#include "shell/windowing/window_list_services.h"

#include <windows.h>

#include <memory>

#include "shell/windowing/control_peer.h"
#include "shell/windowing/native_controls.h"
#include "shell/windowing/window_view.h"
#include "tests/support/harness.h"
#include "tests/support/plain_class.h"

namespace {

class View final : public WindowView {
 public:
  explicit View(RuntimeObject* window) {
    RECT r{10, 10, 110, 60};
    EXPECT_TRUE(Open(u"listed", 0, r, nullptr, false));
    userWindow = window;
  }
};

class WindowListTest : public LeakCheckedTest {
 protected:
  void TearDown() override {
    for (RuntimeObject* o : objects_) ObjectRelease(o);
    LeakCheckedTest::TearDown();
  }
  RuntimeObject* Object() {
    objects_.push_back(NewObject(&g_plainClass));
    return objects_.back();
  }
  static void ToFront(HWND window) {
    SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  }
  std::vector<RuntimeObject*> objects_;
};

TEST_F(WindowListTest, OpenWindowsFrontToBack) {
  const int32_t before = NativeWindowCountOpen();
  auto a = std::make_unique<View>(Object());
  auto b = std::make_unique<View>(Object());
  auto c = std::make_unique<View>(Object());
  // A window of this process that is no view, in front of them all.
  HWND stranger = CreateWindowExW(0, L"STATIC", L"not a view", WS_POPUP, 0, 0, 10, 10, nullptr,
                                  nullptr, nullptr, nullptr);
  ASSERT_NE(stranger, nullptr);
  for (HWND w : {a->Handle(), c->Handle(), b->Handle(), stranger}) ToFront(w);
  EXPECT_EQ(NativeWindowCountOpen(), before + 3);

  struct Row {
    int32_t index;
    RuntimeObject* expected;
    const char* why;
  } rows[] = {
      {0, b->userWindow, "the frontmost view; the stranger is skipped"},
      {1, c->userWindow, "then c"},
      {2, a->userWindow, "a at the back"},
      {before + 3, nullptr, "beyond the open windows"},
      {-1, nullptr, "negative"},
  };
  for (const Row& row : rows) {
    RuntimeObject* got = NativeWindowNth(row.index);
    EXPECT_EQ(got, row.expected) << row.why;
    if (got) {
      EXPECT_EQ(got->count, 2) << "one new reference";
      ObjectRelease(got);
    }
  }

  c->Finish();
  EXPECT_EQ(NativeWindowCountOpen(), before + 2) << "a closed window does not count";
  RuntimeObject* second = NativeWindowNth(1);
  EXPECT_EQ(second, a->userWindow) << "the closed one is skipped";
  ObjectRelease(second);
  DestroyWindow(stranger);
}

TEST_F(WindowListTest, HandlesAndFocusOfWindowsAndControls) {
  View view(Object());
  RuntimeObject* control = Object();
  auto* peer = new ControlPeer(nullptr, &view, -1, nullptr, 0, 0, true, 5 | 5 << 16,
                               25 | 85 << 16);
  ASSERT_TRUE(peer->Open());
  peer->control = control;

  EXPECT_EQ(WindowHandleGet(view.userWindow), view.Handle());
  EXPECT_EQ(WindowHandleGet(control), peer->Handle());
  EXPECT_EQ(WindowHandleGet(Object()), nullptr) << "an object with no native side";
  // A system control has no window of the library's own: the control itself
  // is the handle, found through the control rather than through a peer window.
  RuntimeObject* button = Object();
  NativeControlPeer native(nullptr, &view, -1, nullptr, kNativePushButton, 0, true,
                           30 | 5 << 16, 50 | 85 << 16);
  ASSERT_TRUE(native.OpenControl(u"Go"));
  native.control = button;
  ASSERT_NE(native.Control(), nullptr);
  EXPECT_EQ(WindowHandleGet(button), native.Control());
  EXPECT_EQ(WindowHandleGet(nullptr), nullptr);

  // An object that is no control is not given the focus through a peer
  // that happens to show it: only a control's own setter decides.
  WindowFocusSet(control);
  EXPECT_EQ(FocusedPeer(), nullptr);
  ControlPeerTakeFocus(peer);
  FocusWasTakenConsume();
  FocusClear();
  EXPECT_EQ(FocusedPeer(), nullptr);
  EXPECT_TRUE(FocusWasTakenConsume()) << "the focus was taken from a control";
  FocusClear();
  EXPECT_FALSE(FocusWasTakenConsume()) << "no control held it";
  WindowFocusSet(nullptr);
  delete peer;
}

}  // namespace
