/*
 * Takes the menu bar off a window and hides the taskbar, then puts both back.
 * MenuBarActivationStep chooses between the two from the window's menuBarVisible flag, and
 * MenuBarAfterWindowClosed repeats that choice for the window left in front. Hiding creates a
 * cleanup node whose destructor runs Restore, so an explicit restore and the one at exit share a
 * path. While the menu is off, the file's globals hold its handle, and MenuBarHiderWindowGone and
 * MenuBarHiderMenuReplaced keep that handle current.
 */
#include "shell/menus/menu_bar_hider.h"

#include "core/startup/exit_cleanup.h"
#include "shell/app/application.h"
#include "shell/windowing/native_peer.h"
#include "shell/windowing/window_view.h"
#include "shell/windows/user_window.h"

namespace {

class MenuBarHiderNode;

// Separate from g_active: the mark can be set while the hider is inactive, for example when
// MenuBarHide found no window.
uint8_t g_hiddenMark = 0;
uint8_t g_active = 0;
MenuBarHiderNode* g_node = nullptr;
HWND g_savedWindow = nullptr;
HMENU g_savedMenu = nullptr;

bool FullScreenWindow(HWND window) {
  WindowView* view = nullptr;
  if (!NativeWindowIsView(window, &view) || !view || !view->userWindow) return false;
  UserWindowData* d = UserWindowOf(view->userWindow);
  return d && d->fullScreen;
}

void Restore() {
  // In MDI frame mode the menu goes back to the frame, whatever window was saved.
  HWND window = MdiFrameMode ? MdiFrameWindow : g_savedWindow;
  // Given back whether or not the window is active (or shows its menu bar):
  // a menu left off its window would never be destroyed.
  if (window && IsWindow(window) && g_savedMenu) {
    SetMenu(window, g_savedMenu);
    const int height = FullScreenWindow(window) ? 0 : GetSystemMetrics(SM_CYMENU);
    RECT r;
    if (!MdiFrameMode && GetWindowRect(window, &r))
      MoveWindow(window, r.left, r.top, r.right - r.left, r.bottom - r.top + height, TRUE);
    DrawMenuBar(window);
  }
  if (HWND taskbar = FindWindowW(kTaskbarWindowClassName, nullptr))
    ShowWindow(taskbar, SW_SHOWNOACTIVATE);
  // Forgotten once given back: a later hide starts afresh for any window.
  g_savedWindow = nullptr;
  g_savedMenu = nullptr;
  g_active = 0;
}

class MenuBarHiderNode final : public ExitCleanupNode {
 public:
  ~MenuBarHiderNode() override {
    if (g_node == this) g_node = nullptr;
    Restore();
  }
};

}  // namespace

RT_ENTRY void MenuBarHide() noexcept {
  if (g_active) return;
  g_active = 1;
  // Made before anything is changed, so that the cleanup node already exists when the taskbar
  // disappears.
  MenuBarHiderNodeNew();
  if (HWND taskbar = FindWindowW(kTaskbarWindowClassName, nullptr)) ShowWindow(taskbar, SW_HIDE);

  HWND window = MdiFrameMode ? MdiFrameWindow : GetActiveWindow();
  if (!window) {
    // Nothing to take a menu from: nothing to give back either.
    g_active = 0;
    return;
  }
  if (!g_savedWindow) {
    g_savedWindow = window;
    // Read before SetMenu clears it: SetMenu does not destroy the old menu, and this handle is
    // what Restore gives back.
    g_savedMenu = GetMenu(window);
  } else if (g_savedWindow != window) {
    return;
  }
  int height = GetMenu(window) ? GetSystemMetrics(SM_CYMENU) : 0;
  SetMenu(window, nullptr);
  if (FullScreenWindow(window)) height = 0;
  RECT r;
  if (!MdiFrameMode && GetWindowRect(window, &r))
    MoveWindow(window, r.left, r.top, r.right - r.left, r.bottom - r.top + height, TRUE);
}

RT_ENTRY void MenuBarRestoreOnClose() noexcept {
  g_hiddenMark = 0;
  if (!g_active) return;
  g_active = 0;
  // Deleting the node runs Restore through its destructor; the direct call covers an active hider
  // without a node.
  if (g_node)
    MenuBarHiderRestore(g_node);
  else
    Restore();
}

RT_ENTRY ExitCleanupNode* MenuBarHiderNodeNew() noexcept {
  if (!g_node) g_node = new MenuBarHiderNode();
  return g_node;
}

RT_ENTRY void MenuBarHiderRestore(ExitCleanupNode* node) noexcept {
  if (node && node == g_node) ExitCleanupNodeDelete(node);
}

bool MenuBarHiddenMarked() noexcept { return g_hiddenMark != 0; }
void MenuBarHiddenMark() noexcept { g_hiddenMark = 1; }
bool MenuBarHiderActive() noexcept { return g_active != 0; }
HWND MenuBarHiderSavedWindow() noexcept { return g_savedWindow; }

void MenuBarActivationStep(RuntimeObject* window) noexcept {
  UserWindowData* d = UserWindowOf(window);
  if (!d || !d->view || MdiFrameMode) return;
  if (d->menuBarVisible) {
    MenuBarRestoreOnClose();
  } else {
    MenuBarHiddenMark();
    MenuBarHide();
  }
}

void MenuBarAfterWindowClosed() noexcept {
  if (MdiFrameMode) return;
  WindowView* front = FrontWindowView();
  if (front && !front->closed && front->userWindow) {
    MenuBarActivationStep(front->userWindow);
  } else if (g_active || g_hiddenMark) {
    MenuBarRestoreOnClose();
  }
}

void MenuBarHiderWindowGone(HWND window) noexcept {
  if (!window || window != g_savedWindow) return;
  // Its menu goes with it (or with the menu bar it belonged to).
  g_savedWindow = nullptr;
  g_savedMenu = nullptr;
}

void MenuBarHiderMenuReplaced(HMENU old, HMENU fresh) noexcept {
  // The null test matters: a window saved without a menu leaves g_savedMenu null, and a null `old`
  // would otherwise match it.
  if (old && g_savedMenu == old) g_savedMenu = fresh;
}
