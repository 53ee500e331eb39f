// Native controls of the system classes as peers: the user's actions come
// back through the parent window to the peer's events; state reads back.
#include "shell/windowing/native_controls.h"

#include <windows.h>
#include <commctrl.h>

#include <memory>

#include "shell/windowing/window_view.h"
#include "tests/support/harness.h"

namespace {

// Opens a host window, puts system controls on it through peers and checks both directions of
// traffic: a message sent to the control or its parent must raise the peer's event, and a value
// set through the peer must read back. CountingPeer turns the two events into counters, so a test
// can tell a single event from none or from two. The host is declared ahead of the peers in both
// tests, so it is destroyed after them and the parent window outlives its controls.
class Host final : public WindowView {
 public:
  Host() {
    RECT r{0, 0, 300, 200};
    EXPECT_TRUE(Open(u"host", 0, r, nullptr, false));
  }
};

class CountingPeer final : public NativeControlPeer {
 public:
  // The last two arguments pack the bounds, with the vertical value in the low word and the
  // horizontal one in the high word: top 10, left 10, bottom 40, right 110, so 100 wide and 30
  // high.
  CountingPeer(WindowView* view, int32_t kind)
      : NativeControlPeer(nullptr, view, -1, nullptr, kind, 0, true, 10 | 10 << 16,
                          40 | 110 << 16) {}
  void Clicked() noexcept override { ++clicks; }
  void SelectionChanged() noexcept override { ++selections; }
  int clicks = 0, selections = 0;
};

class NativeControlsTest : public LeakCheckedTest {};

TEST_F(NativeControlsTest, ButtonsReportClicksAndKeepTheirState) {
  Host host;
  struct { int32_t kind; int32_t checkAfterClick; const char* why; } const rows[] = {
      {kNativePushButton, 0, "a push button has no check state"},
      {kNativeCheckBox, 1, "a click checks a check box"},
      {kNativeRadioButton, 1, "a click selects a radio button"},
  };
  for (const auto& row : rows) {
    CountingPeer peer(&host, row.kind);
    ASSERT_TRUE(peer.OpenControl(u"Press")) << row.why;
    EXPECT_EQ(GetParent(peer.Control()), host.Handle()) << row.why;
    EXPECT_EQ(peer.Caption(), u"Press") << row.why;
    // BM_CLICK makes the button notify its parent before SendMessageW returns, so the counter can
    // be read on the next line without pumping messages.
    SendMessageW(peer.Control(), BM_CLICK, 0, 0);
    EXPECT_EQ(peer.clicks, 1) << row.why << ": the click came back to the peer";
    EXPECT_EQ(peer.CheckGet(), row.checkAfterClick) << row.why;
    peer.CaptionSet(u"Again");
    EXPECT_EQ(peer.Caption(), u"Again") << row.why;
    EXPECT_FALSE(peer.OpenControl(u"x")) << row.why << ": opened once";
  }
  CountingPeer box(&host, kNativeCheckBox);
  ASSERT_TRUE(box.OpenControl(nullptr));
  box.CheckSet(2);
  EXPECT_EQ(box.CheckGet(), 2) << "the mixed state";
  box.EnabledSet(false);
  EXPECT_FALSE(IsWindowEnabled(box.Control()));
  // A ShortRect runs top, left, bottom, right: left 6, top 5 and a width of 66 - 6 = 60 are what
  // the checks below expect.
  box.bounds = ShortRect{5, 6, 25, 66};
  box.BoundsChanged(false);
  RECT r;
  GetWindowRect(box.Control(), &r);
  // GetWindowRect answers in screen coordinates, while the bounds are relative to the host's
  // client area; the rectangle is converted as two points.
  MapWindowPoints(nullptr, host.Handle(), reinterpret_cast<POINT*>(&r), 2);
  EXPECT_EQ(r.left, 6);
  EXPECT_EQ(r.top, 5);
  EXPECT_EQ(r.right - r.left, 60);
}

TEST_F(NativeControlsTest, ListsAndTabsHoldItemsAndReportUserSelections) {
  Host host;
  for (int32_t kind : {kNativeListBox, kNativeComboBox, kNativeTabControl}) {
    CountingPeer peer(&host, kind);
    ASSERT_TRUE(peer.OpenControl(nullptr)) << kind;
    // Index -1 appends, so the results are 0 and then 1. The insertion at 0 moves both along,
    // leaving "two" at index 2 for the selection below.
    EXPECT_EQ(peer.ItemInsert(-1, u"one"), 0) << kind;
    EXPECT_EQ(peer.ItemInsert(-1, u"two"), 1) << kind;
    EXPECT_EQ(peer.ItemInsert(0, u"zero"), 0) << kind << ": inserted in front";
    EXPECT_EQ(peer.ItemCount(), 3) << kind;
    peer.SelectionSet(2);
    EXPECT_EQ(peer.SelectionGet(), 2) << kind;
    EXPECT_EQ(peer.selections, 0) << kind << ": a programmatic change raises nothing";
    peer.SelectionSet(7);
    EXPECT_EQ(peer.SelectionGet(), -1) << kind << ": an index past the items selects nothing";
    // What the control sends when the user changes the selection.
    if (kind == kNativeTabControl) {
      // The id fields are 0 in both messages, so the control's handle is what tells the parent
      // which peer to call.
      NMHDR header{peer.Control(), 0, UINT(TCN_SELCHANGE)};
      SendMessageW(host.Handle(), WM_NOTIFY, 0, LPARAM(&header));
    } else {
      const WORD code = kind == kNativeListBox ? LBN_SELCHANGE : CBN_SELCHANGE;
      SendMessageW(host.Handle(), WM_COMMAND, MAKEWPARAM(0, code), LPARAM(peer.Control()));
    }
    EXPECT_EQ(peer.selections, 1) << kind;
  }
  CountingPeer none(&host, 99);
  EXPECT_FALSE(none.OpenControl(nullptr)) << "not a native kind";
  CountingPeer orphan(nullptr, kNativePushButton);
  EXPECT_FALSE(orphan.OpenControl(nullptr)) << "no parent window";
}

}  // namespace
