// Native peers and windowing: the window list and the class test, the
// enumeration's stop, the message map, focus, the clipboard, the menu
// builder's command ids and the drag seam. Headless under the null driver.
// test-alone: its checks follow the keyboard focus and the active window
// test-lock: clipboard
#include "shell/windowing/native_peer.h"

#include <windows.h>
#include <ole2.h>

#include <memory>
#include <string>
#include <vector>

#include "core/windows/window_services.h"
#include "shell/app/shell_install.h"
#include "shell/platform/platform_hooks.h"
#include "shell/windowing/control_peer.h"
#include "shell/windowing/drag_run.h"
#include "shell/windowing/menu_builder.h"
#include "shell/windowing/window_view.h"
#include "tests/support/harness.h"

namespace {

// Exercises the native layer against real Win32 windows: the window list, message routing, peer
// focus, the clipboard, menus, drags and modal runs. Messages go to a view's handle, and its
// overrides record what arrived in public fields that the test reads once the call has returned.
// The menu dispatch and the drag hook are shared settings reached through captureless callbacks,
// so their results travel through static variables and the previous setting is put back at the
// end. A view's C++ object outlives its native window, which lets the tests read its fields after
// a close.
class View final : public WindowView {
 public:
  explicit View(bool refuseClose = false) : refuse_(refuseClose) {
    RECT r{20, 20, 220, 120};
    EXPECT_TRUE(Open(u"test view", 0, r, nullptr, false));
  }
  // Returning true refuses the close, and the native window then stays.
  bool CancelCloseRaise(bool appQuitting) noexcept override {
    EXPECT_FALSE(appQuitting) << "a close from the title bar is not a quit";
    return refuse_;
  }
  bool MouseDown(int32_t x, int32_t y, int32_t button) noexcept override {
    // MouseDownActive is copied here, during the operation, because it has its old value again by
    // the time SendMessageW returns to the test.
    seen = {x, y, button, MouseDownActive};
    return true;
  }
  void NativeDestroyed() noexcept override { ++destroyed; }
  struct { int32_t x, y, button; uint8_t active; } seen{};
  int destroyed = 0;

 private:
  bool refuse_;
};

class WindowingTest : public LeakCheckedTest {};

TEST_F(WindowingTest, ViewsJoinTheListAndPassTheClassTest) {
  const int32_t before = NativeWindowListCount();
  auto view = std::make_unique<View>();
  EXPECT_EQ(NativeWindowListCount(), before + 1);
  // A new view goes in at the head of the list, not at its end.
  EXPECT_EQ(NativeWindowListHead(), view.get());
  HWND foreign = CreateWindowExW(0, L"STATIC", L"x", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                 nullptr, nullptr);
  ASSERT_NE(foreign, nullptr);
  struct { HWND window; bool isView; const char* why; } const rows[] = {
      {view->Handle(), true, "our own view"},
      {foreign, false, "a window of another class"},
      {nullptr, false, "no window"},
  };
  for (const auto& row : rows) {
    // The non-null start value shows that the class test writes the result on failure too: a
    // foreign or null window must turn it into null, not leave it alone.
    WindowView* found = reinterpret_cast<WindowView*>(1);
    EXPECT_EQ(NativeWindowIsView(row.window, &found), row.isView) << row.why;
    EXPECT_EQ(found, row.isView ? view.get() : nullptr) << row.why;
  }
  EXPECT_EQ(NativePeer::FromHandle(view->Handle()), view.get());
  EXPECT_EQ(NativePeer::FromHandle(foreign), nullptr);
  DestroyWindow(foreign);
  view.reset();
  EXPECT_EQ(NativeWindowListCount(), before);
}

TEST_F(WindowingTest, EnumerationReportsAStop) {
  View a, b;
  struct Count { int views = 0; int stopAfter = 0; };
  // The view argument can be null for a window that is not a view, so only non-null ones are
  // counted. A stopAfter of 0 means no stop; with 1, the first view makes 1 >= 1 true and the
  // callback returns false.
  auto visit = [](HWND, WindowView* view, void* context) {
    auto* c = static_cast<Count*>(context);
    if (view) ++c->views;
    return !(c->stopAfter && c->views >= c->stopAfter);
  };
  Count all;
  EXPECT_TRUE(NativeWindowEnumerate(visit, &all)) << "every callback returned true";
  // The exact count relies on no other view being open, so a view left over from another test
  // would break it.
  EXPECT_EQ(all.views, 2);
  Count stopped{0, 1};
  EXPECT_FALSE(NativeWindowEnumerate(visit, &stopped)) << "a callback returned false";
  EXPECT_EQ(stopped.views, 1) << "nothing is visited after the stop";
}

TEST_F(WindowingTest, TheMessageMapReachesTheOperations) {
  View refusing(true);
  SendMessageW(refusing.Handle(), WM_CLOSE, 0, 0);
  EXPECT_NE(refusing.Handle(), nullptr) << "a refused close keeps the window";
  EXPECT_EQ(refusing.closed, 0);

  View view;
  MouseDownActive = 0;
  // The low word of the parameter is x and the high word is y; the left button arrives as button
  // 1.
  SendMessageW(view.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(7, 9));
  EXPECT_EQ(view.seen.x, 7);
  EXPECT_EQ(view.seen.y, 9);
  EXPECT_EQ(view.seen.button, 1);
  EXPECT_EQ(view.seen.active, 1) << "set around the mouse-down operation";
  EXPECT_EQ(MouseDownActive, 0) << "and restored afterwards";

  SendMessageW(view.Handle(), WM_CLOSE, 0, 0);
  // The view is a local, so only its native window is gone here; the counters below are still
  // valid to read.
  EXPECT_EQ(view.Handle(), nullptr) << "an accepted close destroys the native window";
  EXPECT_EQ(view.closed, 1);
  EXPECT_EQ(view.destroyed, 1);
}

TEST_F(WindowingTest, FocusedPeer) {
  View view;
  StringRecord* name = nullptr;
  // The corners are packed with the vertical value in the low word: 10 | 10 << 16 is top 10, left
  // 10, and 30 | 60 << 16 is bottom 30, right 60.
  auto* peer = new ControlPeer(nullptr, &view, -1, name, 0, 0, true, 10 | 10 << 16, 30 | 60 << 16);
  EXPECT_EQ(peer->bounds.top, 10);
  EXPECT_EQ(peer->bounds.left, 10);
  EXPECT_EQ(peer->bounds.bottom, 30);
  EXPECT_EQ(peer->bounds.right, 60);
  ASSERT_TRUE(peer->Open());
  // The child is given a parent peer and no view, so its window has to be found by way of the
  // parent, and the parent lists it in children.
  auto* child = new ControlPeer(peer, nullptr, 0, nullptr, 0, 0, true, 0, 5 | 5 << 16);
  EXPECT_EQ(ControlPeerWindowGet(child), &view) << "through the parent";
  EXPECT_EQ(peer->children.size(), 1u);
  PeerFocusSet(peer);
  EXPECT_EQ(FocusedPeer(), peer);
  EXPECT_EQ(view.focusedPeer, peer);
  ControlPeerTakeFocus(child);
  EXPECT_EQ(FocusedPeer(), child);
  // The child goes while it holds the focus. Its destruction has to clear the global focus and the
  // view's focusedPeer and take it out of the parent's children, or each would keep a dangling
  // pointer.
  delete child;
  EXPECT_EQ(FocusedPeer(), nullptr) << "a peer that goes leaves the focus";
  EXPECT_EQ(view.focusedPeer, nullptr);
  EXPECT_TRUE(peer->children.empty());
  delete peer;
}

TEST_F(WindowingTest, FrontWindowAndFocusServices) {
  ShellInstall();
  View back, front;
  // Only this view is shown, and SW_SHOWNORMAL also activates it, which makes it the front window
  // although both views are open.
  ShowWindow(front.Handle(), SW_SHOWNORMAL);
  EXPECT_EQ(FrontWindowHandleGet(), front.Handle());
  NativeFocusSet(front.Handle());
  EXPECT_EQ(GetFocus(), front.Handle());
  NativeFocusSet(nullptr);
  EXPECT_EQ(GetFocus(), nullptr);
  EXPECT_EQ(ComInitialise(), 1);
  EXPECT_EQ(ComInitialise(), 1) << "a second call on the thread is fine";
}

TEST_F(WindowingTest, ClipboardRoundTrip) {
  const std::u16string text = u"clip \u00e9 board";
  ASSERT_TRUE(ClipboardTextSet(text.data(), int32_t(text.size())));
  EXPECT_TRUE(ClipboardHasText());
  // The text is read back through Win32 directly, so the check does not depend on the library's
  // own reader. The handle belongs to the clipboard: it is locked and unlocked but not freed.
  ASSERT_TRUE(OpenClipboard(nullptr));
  HANDLE data = GetClipboardData(CF_UNICODETEXT);
  ASSERT_NE(data, nullptr);
  // This constructor reads up to a terminating zero. ClipboardTextSet was given only a count, so
  // it has to add the terminator itself.
  EXPECT_EQ(std::u16string(static_cast<const char16_t*>(GlobalLock(data))), text);
  GlobalUnlock(data);
  CloseClipboard();
  EXPECT_FALSE(ClipboardTextSet(nullptr, 3)) << "no units for a count";
  EXPECT_FALSE(ClipboardTextSet(u"x", -1));
}

// A menu tree held in memory. Children are raw pointers that the node does not own, and the
// builder's id table hands back node pointers, so the nodes must live until MenuCommandsForget has
// run.
class Node final : public NativeMenuNode {
 public:
  Node(std::u16string caption, std::vector<Node*> children = {})
      : caption_(std::move(caption)), children_(std::move(children)) {}
  int32_t ChildCount() noexcept override { return int32_t(children_.size()); }
  // There is no range check: the index must lie between 0 and ChildCount() - 1.
  NativeMenuNode* ChildAt(int32_t i) noexcept override { return children_[size_t(i)]; }
  std::u16string Caption() noexcept override { return caption_; }
  bool Enabled() noexcept override { return enabled; }
  bool Checked() noexcept override { return checked; }
  bool enabled = true, checked = false;

 private:
  std::u16string caption_;
  std::vector<Node*> children_;
};

// Receives the dispatched item; the dispatch callback is a plain function pointer and cannot
// capture a local.
NativeMenuNode* g_dispatched = nullptr;

TEST_F(WindowingTest, MenuBuilderAndCommands) {
  // A caption of "-" becomes a separator. It still takes a position, so in the File menu Quit is
  // at index 2, not 1.
  Node open(u"&Open"), sep(u"-"), quit(u"&Quit"), undo(u"Undo");
  Node file(u"&File", {&open, &sep, &quit}), edit(u"&Edit", {&undo});
  // The root gets no entry of its own: its two children are the bar's entries.
  Node bar(u"", {&file, &edit});
  quit.checked = true;
  undo.enabled = false;
  HMENU menu = NativeMenuBarBuild(&bar);
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(GetMenuItemCount(menu), 2);
  HMENU fileMenu = GetSubMenu(menu, 0);
  ASSERT_NE(fileMenu, nullptr);
  EXPECT_EQ(GetMenuItemCount(fileMenu), 3);
  wchar_t caption[32];
  GetMenuStringW(fileMenu, 2, caption, 32, MF_BYPOSITION);
  EXPECT_EQ(std::wstring(caption), L"&Quit");
  EXPECT_EQ(GetMenuState(fileMenu, 1, MF_BYPOSITION) & MF_SEPARATOR, UINT(MF_SEPARATOR));
  EXPECT_EQ(GetMenuState(fileMenu, 2, MF_BYPOSITION) & MF_CHECKED, UINT(MF_CHECKED));
  EXPECT_EQ(GetMenuState(GetSubMenu(menu, 1), 0, MF_BYPOSITION) & MF_GRAYED, UINT(MF_GRAYED));

  const UINT quitId = GetMenuItemID(fileMenu, 2);
  EXPECT_EQ(MenuCommandNode(quitId), &quit);
  EXPECT_NE(GetMenuItemID(fileMenu, 0), quitId) << "every item has its own id";

  // The state refresh reads the nodes again.
  undo.enabled = true;
  quit.checked = false;
  // The menu still shows the states from its build at this point: Undo grayed and Quit checked.
  // Changing a node does nothing to the native menu until this call.
  MenuStatesSync(true, menu);
  EXPECT_EQ(GetMenuState(GetSubMenu(menu, 1), 0, MF_BYPOSITION) & MF_GRAYED, 0u);
  EXPECT_EQ(GetMenuState(fileMenu, 2, MF_BYPOSITION) & MF_CHECKED, 0u);

  // WM_COMMAND with the item's id reaches the dispatch with that item.
  View view;
  SetMenu(view.Handle(), menu);
  MenuActionDispatchFn previous = MenuActionDispatchSet([](NativeMenuNode* node, HWND) {
    g_dispatched = node;
    return true;
  });
  SendMessageW(view.Handle(), WM_COMMAND, MAKEWPARAM(quitId, 0), 0);
  EXPECT_EQ(g_dispatched, &quit);
  g_dispatched = nullptr;
  // The variable was cleared just before, so a null afterwards proves that the dispatch did not
  // run for this id.
  SendMessageW(view.Handle(), WM_COMMAND, MAKEWPARAM(0x0FFF, 0), 0);
  EXPECT_EQ(g_dispatched, nullptr) << "an id the builder did not give";
  MenuActionDispatchSet(previous);

  // This must come before the nodes go out of scope, or the id table would keep pointers to dead
  // locals.
  MenuCommandsForget(&bar);
  EXPECT_EQ(MenuCommandNode(quitId), nullptr) << "ids are freed with their menu";
  // Destroying a window also destroys the menu attached to it. The menu is detached first so that
  // DestroyMenu is the only call to free it.
  SetMenu(view.Handle(), nullptr);
  DestroyMenu(menu);
}

TEST_F(WindowingTest, DragGoesThroughThePlatformHooks) {
  PlatformHooks hooks = PlatformHooksCurrent();
  // Static, because a lambda that becomes a function pointer cannot capture a local.
  static uint32_t asked;
  hooks.doDragDrop = [](void*, void*, uint32_t ok, uint32_t* effect) -> int32_t {
    asked = ok;
    *effect = DROPEFFECT_COPY;
    return DRAGDROP_S_DROP;
  };
  const PlatformHooks previous = PlatformHooksSet(hooks);
  int fakeData = 0, fakeSource = 0;
  EXPECT_EQ(DragRun(&fakeData, &fakeSource, DROPEFFECT_COPY | DROPEFFECT_MOVE),
            uint32_t(DROPEFFECT_COPY));
  EXPECT_EQ(asked, uint32_t(DROPEFFECT_COPY | DROPEFFECT_MOVE));
  // The hook installed here would report a copy, so a result of none shows that a null data object
  // ends the run without the hook's answer being used.
  EXPECT_EQ(DragRun(nullptr, &fakeSource, DROPEFFECT_COPY), uint32_t(DROPEFFECT_NONE));
  // This hook reports a copy and a cancel together: the return code has to win over the effect it
  // wrote.
  hooks.doDragDrop = [](void*, void*, uint32_t, uint32_t* effect) -> int32_t {
    *effect = DROPEFFECT_COPY;
    return DRAGDROP_S_CANCEL;
  };
  PlatformHooksSet(hooks);
  EXPECT_EQ(DragRun(&fakeData, &fakeSource, DROPEFFECT_COPY), uint32_t(DROPEFFECT_NONE))
      << "a cancelled drag drops nothing";
  PlatformHooksSet(previous);
}

}  // namespace

namespace {
// A modal view that, once its run serves the probe message, records whether
// the other window was disabled and closes itself.
class ModalView final : public WindowView {
 public:
  // The other window's handle is kept, not its view, because IsWindowEnabled is asked about the
  // native window.
  explicit ModalView(HWND other) : other_(other) {
    RECT r{40, 40, 140, 90};
    EXPECT_TRUE(Open(u"modal", 2, r, nullptr, false));
  }
  LRESULT OnMessage(UINT message, WPARAM w, LPARAM l) noexcept override {
    if (message == WM_USER + 1) {
      otherDisabledDuringRun = !IsWindowEnabled(other_);
      // The close is posted, not sent, so it is served after this handler has returned and the
      // modal loop takes its next message.
      PostMessageW(Handle(), WM_CLOSE, 0, 0);
      return 0;
    }
    return WindowView::OnMessage(message, w, l);
  }
  bool otherDisabledDuringRun = false;

 private:
  HWND other_;
};

TEST_F(WindowingTest, ModalRunDisablesTheOthersUntilItCloses) {
  View other;
  ModalView modal(other.Handle());
  // The probe waits in the thread's queue until the modal loop fetches it. Sent instead of posted,
  // it would be handled at once, before RunModal had disabled the other window.
  PostMessageW(modal.Handle(), WM_USER + 1, 0, 0);
  ASSERT_TRUE(modal.RunModal());
  EXPECT_TRUE(modal.otherDisabledDuringRun);
  EXPECT_EQ(modal.closed, 1) << "the run ends when the window closes";
  EXPECT_TRUE(IsWindowEnabled(other.Handle())) << "the other window is enabled again";
  RECT r;
  EXPECT_FALSE(modal.BoundsRead(&r)) << "no native window any more";
  ASSERT_TRUE(other.BoundsRead(&r));
  // The view was opened with left 20, right 220, top 20 and bottom 120, which makes 200 by 100.
  EXPECT_EQ(r.right - r.left, 200) << "the client area the view was opened with";
  EXPECT_EQ(r.bottom - r.top, 100);
}
}  // namespace
