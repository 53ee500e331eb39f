// Lack of memory while a window with a tab panel opens: the panel opens
// with every tab, its captions and its pages applied, or it does not open;
// nothing leaks, and a panel that opened still works.
#include <windows.h>

#include <commctrl.h>

#include <string>

#include "controls/panels/panels.h"
#include "shell/windows/user_window.h"
#include "tests/controls/control_classes.h"
#include "tests/support/allocation_sweep.h"
#include "tests/support/strings.h"
#include "tests/support/window_class.h"

namespace {

class PanelSweep : public AllocationSweepTest {
 protected:
  void SetUp() override {
    AppControls();
    AllocationSweepTest::SetUp();
  }
};

std::u16string TabText(HWND tabs, int i) {
  wchar_t buffer[32] = {};
  TCITEMW item{};
  item.mask = TCIF_TEXT;
  item.pszText = buffer;
  item.cchTextMax = 32;
  if (!SendMessageW(tabs, TCM_GETITEMW, WPARAM(i), LPARAM(&item))) return u"<none>";
  return reinterpret_cast<const char16_t*>(item.pszText);
}

TEST_F(PanelSweep, ATabPanelOpensWholeOrNotAtAll) {
  Sweep("opening a window with a tab panel", [&](int32_t n) {
    RuntimeObject* window = NewTestWindow(true);
    RuntimeObject* panel =
        NewTestControl(AppControls().tabPanel.Build(), "panel", 10, 10, 200, 100);
    StringRecord* captions = NewAscii("One\r\nTwo");
    TabCaptionsSet(panel, 0, captions);
    StringRelease(captions);
    RuntimeObject* child = NewTestControl(AppControls().bounded.Build(), "child", 20, 40, 30, 20);
    // Pages on a control count from 1 while the panel's current page counts from 0, so page 2 here
    // is index 1 below.
    UserControlOf(child)->page = 2;
    UserControlOf(child)->parent = panel;
    WindowControlInsert(window, panel);
    WindowControlInsert(window, child);
    {
      // Only the opening runs under the failing allocation; the scope ends before the checks, so
      // they and the cleanup allocate normally.
      FailingAllocation fail(n);
      WindowCreateView(window);
    }
    // A panel that did not open has a null peer, the cast then yields null and the checks are
    // skipped.
    if (auto* peer = dynamic_cast<TabPanelPeer*>(UserControlOf(panel)->peer)) {
      ASSERT_EQ(peer->ItemCount(), 2);
      EXPECT_EQ(TabText(peer->Control(), 0), u"One");
      EXPECT_EQ(TabText(peer->Control(), 1), u"Two");
      EXPECT_EQ(PageCurrentGet(panel, 0), 0);
      // The child may have failed to open although its panel did.
      if (ControlPeer* c = UserControlOf(child)->peer) {
        EXPECT_EQ(c->parent, peer) << "the child opened in the panel";
        EXPECT_EQ(c->visible, 0) << "page 2 is not shown";
        PageCurrentSet(panel, 0, 1);
        EXPECT_NE(c->visible, 0) << "the opened panel still works";
      }
    }
    NativeWindowsCloseAll();
    ObjectRelease(child);
    ObjectRelease(panel);
    ObjectRelease(window);
  });
}

}  // namespace
