// The container's control operations over controls whose peers log what
// they are told: control-array renumbering, state propagation, bounds that
// travel down the subtree, re-parenting across windows, refresh rectangles
// and properties stored before the peer exists.
#include "controls/container/control_container.h"

#include <string>
#include <vector>

#include "core/base/memory.h"
#include "core/exceptions/raise.h"
#include "tests/controls/control_classes.h"
#include "tests/support/harness.h"
#include "tests/support/plain_class.h"

namespace {

// Opens radio buttons with a recording peer, runs container operations on them and compares what
// the peers were told with what the control data holds. The fixture registers OpenLogging as the
// opener, so controls are added first and WindowCreateView then builds their peers. Moves,
// resizes, invalidations, updates and integer properties go into this one log in call order,
// whichever peer got them, while state codes stay with the peer that received them. SetUp empties
// the log, and tests clear it again before an operation whose calls they compare.
std::string g_log;

// StateApply, MoveTo and BoundsSet record and then forward, so the base peer's own handling still
// runs. InvalidateArea, UpdateArea and IntegerPropertySet only record and stop there.
class LoggingPeer final : public ControlPeer {
 public:
  // Each corner is packed into 32 bits, the vertical coordinate in the low half: top 20 and left
  // 10 give 0x000A0014. The uint16_t casts keep a negative coordinate's sign bits out of the other
  // half.
  LoggingPeer(WindowView* view, const UserControlData& d)
      : ControlPeer(nullptr, view, d.page, nullptr, 0, 0, d.visible != 0,
                    uint16_t(d.bounds.top) | uint32_t(uint16_t(d.bounds.left)) << 16,
                    uint16_t(d.bounds.bottom) | uint32_t(uint16_t(d.bounds.right)) << 16) {}
  void StateApply(int32_t code) noexcept override {
    codes.push_back(code);
    ControlPeer::StateApply(code);
  }
  void MoveTo(const ShortRect* r, bool redraw) noexcept override {
    g_log += "move,";
    ControlPeer::MoveTo(r, redraw);
  }
  void BoundsSet(const ShortRect* r) noexcept override {
    g_log += "resize,";
    ControlPeer::BoundsSet(r);
  }
  void InvalidateArea(const ShortRect* r, bool erase) noexcept override {
    g_log += "invalidate " + std::to_string(r->top) + " " + std::to_string(r->left) + " " +
             std::to_string(r->bottom) + " " + std::to_string(r->right) + (erase ? " e," : ",");
  }
  void UpdateArea(const ShortRect*) noexcept override { g_log += "update,"; }
  void IntegerPropertySet(int32_t value) noexcept override {
    g_log += "int " + std::to_string(value) + ",";
  }
  std::vector<int32_t> codes;
};

// The view is passed only for a control without a parent peer. Peer and control are linked both
// ways before OpenIn runs, and its result becomes the opener's result.
bool OpenLogging(RuntimeObject* control, ControlPeer* parentPeer) {
  UserControlData* d = UserControlOf(control);
  auto* peer = new LoggingPeer(parentPeer ? nullptr : d->view, *d);
  d->peer = peer;
  peer->control = control;
  return peer->OpenIn(parentPeer);
}

// Yields null both when the control has no peer and when its peer is of another type, so tests can
// use it to ask whether a control is open.
LoggingPeer* PeerOf(RuntimeObject* control) {
  return dynamic_cast<LoggingPeer*>(UserControlOf(control)->peer);
}

class ControlContainerTest : public LeakCheckedTest {
 protected:
  void SetUp() override {
    AppControls();
    // Radio buttons of these tests open logging peers.
    ControlClassOpenRegister(&RadioButtonDescriptor, &OpenLogging);
    LeakCheckedTest::SetUp();
    g_log.clear();
    window_ = NewTestWindow();
  }
  void TearDown() override {
    WindowClose(window_, 1);
    for (RuntimeObject* c : controls_) ObjectRelease(c);
    // Two tests call TearDown and SetUp again inside their loops. A pointer left here would be
    // released a second time by the next TearDown.
    controls_.clear();
    ObjectRelease(window_);
    ButtonsInstall();
    LeakCheckedTest::TearDown();
  }
  // The creation reference stays in controls_ until TearDown, so callers must not release the
  // result. The list keeps the order of adding, which lets a test find a control by position.
  RuntimeObject* Add(const char* name, int32_t left, int32_t top, int32_t width, int32_t height,
                     int32_t index = kNotInArray) {
    RuntimeObject* c =
        NewTestControl(AppControls().radioButton, name, left, top, width, height, index);
    WindowControlInsert(window_, c);
    controls_.push_back(c);
    return c;
  }
  RuntimeObject* Lookup(const char* name, int32_t index) {
    RuntimeObject* c = WindowControlByNameIndex(window_, NewAscii(name), index);
    // The lookup hands out a reference of its own. Giving it back at once keeps the counts the
    // tests check exact; the pointer returned is only for comparing, and is null when nothing
    // matched.
    ObjectRelease(c);
    return c;
  }
  RuntimeObject* window_ = nullptr;
  std::vector<RuntimeObject*> controls_;
};

TEST_F(ControlContainerTest, ClosingAnArrayMemberRenumbersTheLaterMembers) {
  struct Row {
    int32_t closed;
    const char* why;
  } const rows[] = {{1, "the first member"}, {2, "a middle member"}, {4, "the last member"}};
  for (const Row& row : rows) {
    // Each row starts from a fresh window. The fixture's own SetUp is discarded by the first row,
    // and the last row's window is left for the final TearDown.
    TearDown();
    SetUp();
    // Slot 0 stays unused so that a subscript equals the member's 1-based array index.
    RuntimeObject* members[5] = {};
    for (int32_t i = 1; i <= 4; ++i) members[i] = Add("Item", 30 * i, 0, 20, 20, i);
    RuntimeObject* solo = Add("Solo", 0, 100, 20, 20);
    WindowCreateView(window_);
    WindowChildControlsClose(members[row.closed]);
    EXPECT_EQ(UserControlOf(members[row.closed])->peer, nullptr) << row.why;
    EXPECT_EQ(UserControlOf(members[row.closed])->window, nullptr) << row.why;
    // Survivors must close ranks in their old order. With member 2 closed, old 1, 3 and 4 are
    // found at 1, 2 and 3, and index 4 finds nothing.
    int32_t expected = 1;
    for (int32_t i = 1; i <= 4; ++i) {
      if (i == row.closed) continue;
      EXPECT_EQ(Lookup("Item", expected), members[i]) << row.why << ": old " << i;
      EXPECT_EQ(UserControlOf(members[i])->arrayIndex, expected) << row.why << ": old " << i;
      EXPECT_EQ(members[i]->count, 3) << "caller, table and sink: the re-keying keeps the count";
      ++expected;
    }
    EXPECT_EQ(Lookup("Item", 4), nullptr) << row.why;
    EXPECT_EQ(members[row.closed]->count, 1) << "the table gave up the closed member";
    WindowChildControlsClose(solo);
    Str soloName(NewAscii("Solo"));
    EXPECT_EQ(WindowControlByName(window_, soloName.h()), nullptr) << "a plain control leaves by name";
  }
}

TEST_F(ControlContainerTest, StatesTravelToDescendantsByTheirOwnState) {
  struct Row {
    int32_t code;
    bool childEnabled, childVisible;
    // The code the child's peer must receive, which differs from the one propagated when the
    // child's own flag forbids it: 5 becomes 6 for a disabled child, 7 becomes 8 for a hidden one.
    int32_t sent;
    const char* why;
  } const rows[] = {
      {5, true, true, 5, "enable reaches an enabled child"},
      {5, false, true, 6, "a disabled child stays disabled"},
      {6, true, true, 6, "disable reaches every child"},
      {7, true, false, 8, "a hidden child stays hidden"},
      {8, true, true, 8, "hide reaches every child"},
      {7, true, true, 7, "show reaches a visible child"},
  };
  for (const Row& row : rows) {
    TearDown();
    SetUp();
    RuntimeObject* box = Add("Box", 0, 0, 200, 200);
    // No parent is set by hand. Child counts as a descendant because its rectangle, 10 to 60 both
    // ways, lies within Box; Outside starts at 250, past Box's right edge at 200.
    RuntimeObject* child = Add("Child", 10, 10, 50, 50);
    RuntimeObject* outside = Add("Outside", 250, 0, 20, 20);
    // Written straight into the control's data before the view exists, so no state code is
    // propagated by the setting itself.
    UserControlOf(child)->enabled = row.childEnabled;
    UserControlOf(child)->visible = row.childVisible;
    WindowCreateView(window_);
    // Drops whatever opening the window sent, so that exactly one code can be demanded below.
    PeerOf(child)->codes.clear();
    PeerOf(outside)->codes.clear();
    ControlStatePropagate(box, row.code);
    ASSERT_EQ(PeerOf(child)->codes.size(), 1u) << row.why;
    EXPECT_EQ(PeerOf(child)->codes[0], row.sent) << row.why;
    EXPECT_TRUE(PeerOf(outside)->codes.empty()) << "a control outside the box is no descendant";
  }
  // The code 9 below is expected to trip one check. The last row's window is still open here, so
  // controls_ holds its Box, Child and Outside in that order.
  ExpectChecks(1);
  RuntimeObject* box = controls_[0];
  PeerOf(controls_[1])->codes.clear();
  ControlStatePropagate(box, 9);
  EXPECT_TRUE(PeerOf(controls_[1])->codes.empty()) << "a bad code sends nothing";
}

TEST_F(ControlContainerTest, MovingAContainerShiftsItsDescendantsStoredBounds) {
  RuntimeObject* box = Add("Box", 0, 0, 200, 200);
  RuntimeObject* child = Add("Child", 10, 20, 50, 50);
  WindowCreateView(window_);
  g_log.clear();
  ControlBoundsSet(box, 10, 5, 200, 200);
  EXPECT_EQ(g_log, "move,") << "same size: only the container moves; its children ride along";
  // Stored bounds are in window coordinates, so they must follow the box although the child's peer
  // gets no call. The box moves by 10 and 5, taking left 10 to 20, top 20 to 25, right 60 to 70
  // and bottom 70 to 75.
  const ShortRect& b = UserControlOf(child)->bounds;
  EXPECT_EQ(b.left, 20);
  EXPECT_EQ(b.top, 25);
  EXPECT_EQ(b.right, 70);
  EXPECT_EQ(b.bottom, 75);
  g_log.clear();
  ControlBoundsSet(box, 10, 5, 210, 200);
  EXPECT_EQ(g_log, "resize,");
  g_log.clear();
  ControlBoundSet(child, 2, 50);
  EXPECT_EQ(g_log, "") << "an unchanged width makes no peer call";
  // Kind 0 is the left edge and kind 2 the width. Left goes from 20 to 30 with the width still 50,
  // so the peer sees a move and no resize.
  ControlBoundSet(child, 0, 30);
  EXPECT_EQ(g_log, "move,");
  EXPECT_EQ(ControlBoundGet(child, 0), 30);
  EXPECT_EQ(ControlBoundGet(child, 2), 50) << "a move keeps the width";
  EXPECT_EQ(ControlBoundGet(child, 7), 0) << "an unknown kind";
}

TEST_F(ControlContainerTest, RefreshRectanglesAreRelativeToThePeer) {
  RuntimeObject* c = Add("C", 30, 40, 100, 100);
  WindowCreateView(window_);
  g_log.clear();
  ControlRefreshRect(c, 5, 6, 10, 20, 1);
  // The log lists top, left, bottom, right, while the call takes left, top, width, height. Top is
  // 40 + 6 = 46, left 30 + 5 = 35, bottom 46 + 20 = 66 and right 35 + 10 = 45. A refresh also
  // updates at once; the plain invalidate below does not.
  EXPECT_EQ(g_log, "invalidate 46 35 66 45 e,update,");
  g_log.clear();
  ControlInvalidateRect(c, 0, 0, 1, 1, 0);
  EXPECT_EQ(g_log, "invalidate 40 30 41 31,");
}

TEST_F(ControlContainerTest, PropertiesSetBeforeOpeningReachTheNewPeer) {
  RuntimeObject* c = Add("C", 0, 0, 10, 10);
  ControlIntegerPropertySet(c, 0, 7);
  ControlEnabledSet(c, 0, 0);
  Str help(NewAscii("tip"));
  ControlHelpTextSet(c, 0, help.get());
  EXPECT_EQ(g_log, "") << "no peer yet: only the control changes";
  WindowCreateView(window_);
  EXPECT_EQ(g_log, "int 7,") << "opening hands the stored value";
  LoggingPeer* peer = PeerOf(c);
  EXPECT_EQ(peer->enabled, 0) << "a disabled control opens disabled";
  EXPECT_EQ(peer->helpText, help.get()) << "the peer holds its own reference";
  StringRecord* got = ControlHelpTextGet(c, 0);
  EXPECT_EQ(got, help.get());
  // The getter returns a counted reference, which the caller has to release.
  StringRelease(got);
  g_log.clear();
  ControlIntegerPropertySet(c, 0, -1);
  EXPECT_EQ(g_log, "") << "a negative value is not sent";
}

TEST_F(ControlContainerTest, ReparentingAcrossWindowsRaisesAndMovesNothing) {
  RuntimeObject* c = Add("C", 0, 0, 10, 10);
  WindowCreateView(window_);
  RuntimeObject* other = NewTestWindow();
  RuntimeObject* foreign = NewTestControl(AppControls().radioButton, "F", 0, 0, 50, 50);
  WindowControlInsert(other, foreign);
  WindowCreateView(other);
  // Records the raise so that the test carries on and can check that neither the control's data
  // nor its peer took the new parent.
  RaiseCapture raised;
  ControlSetParent(c, 0, foreign);
  EXPECT_EQ(raised.count(), 1u);
  EXPECT_EQ(raised.lastClassName(), "InvalidArgumentException");
  EXPECT_EQ(UserControlOf(c)->parent, nullptr);
  EXPECT_EQ(PeerOf(c)->parent, nullptr);
  // The second window and its control are unknown to the fixture, so the test closes and releases
  // them itself.
  WindowClose(other, 1);
  ObjectRelease(foreign);
  ObjectRelease(other);
}

}  // namespace

namespace {

TEST_F(ControlContainerTest, ClosingTheWindowKeepsOnlyControlsHeldElsewhere) {
  RuntimeObject* kept = Add("Kept", 0, 0, 10, 10);
  // Made without Add, because controls_ would hold a reference and keep it alive past the close.
  RuntimeObject* dynamic = NewTestControl(AppControls().radioButton, "Made", 20, 0, 10, 10);
  WindowControlInsert(window_, dynamic);
  ObjectRelease(dynamic);  // from here only the window holds it
  WindowCreateView(window_);
  ASSERT_NE(PeerOf(kept), nullptr);
  // Counted after opening, so the difference shows only what the close destroyed. From the close
  // on, the pointer dynamic is dead, and the test asks for that control by name only.
  const int32_t live = ObjectLiveCount();
  WindowClose(window_, 0);
  EXPECT_EQ(UserControlOf(kept)->peer, nullptr) << "the peers close with the window";
  Str made(NewAscii("Made"));
  Str keptName(NewAscii("Kept"));
  EXPECT_EQ(WindowControlByName(window_, made.h()), nullptr) << "only the table held it";
  EXPECT_EQ(ObjectLiveCount(), live - 1) << "and it is gone";
  EXPECT_EQ(WindowControlByName(window_, keptName.h()), kept) << "kept for the next opening";
  WindowCreateView(window_);
  EXPECT_NE(PeerOf(kept), nullptr) << "reopening opens it again";
}

}  // namespace

namespace {

TEST_F(ControlContainerTest, PagesReachTheSubtreeAndTreeWalksListTheControls) {
  RuntimeObject* box = Add("Box", 0, 0, 200, 200);
  RuntimeObject* child = Add("Child", 10, 10, 50, 50);
  RuntimeObject* outside = Add("Outside", 250, 0, 20, 20);
  RuntimeObject* plain = NewObject(&g_plainClass);
  Str plainName(NewAscii("NotAControl"));
  WindowControlAdd(window_, plainName.h(), plain);
  WindowCreateView(window_);
  ControlPanelIndexSet(box, 0, 2);
  EXPECT_EQ(ControlPanelIndexGet(box, 0), 2);
  // The stored page is the panel index plus one: index 2 is kept as page 3, and the getter turns
  // it back into 2.
  EXPECT_EQ(UserControlOf(child)->page, 3) << "the descendant is on the same page";
  EXPECT_EQ(UserControlOf(outside)->page, 0) << "a control outside is not";
  EXPECT_EQ(PeerOf(box)->page, 3);

  DynArray all{}, entries{}, controls{};
  ControlTreeCollectAll(window_, &all);
  ControlTreeCollectEntries(window_, &entries);
  ControlTreeCollectControls(window_, &controls);
  EXPECT_EQ(all.count, 1u) << "no hosted windows: the window itself";
  EXPECT_EQ(entries.count, 4u) << "every entry of the table";
  ASSERT_EQ(controls.count, 3u) << "the plain entry is no control";
  // The items are 32-bit values, widened through uintptr_t before they become pointers.
  auto at = [](const DynArray& a, uint32_t i) {
    return reinterpret_cast<RuntimeObject*>(uintptr_t(static_cast<const uint32_t*>(a.items)[i]));
  };
  // The table was filled as Box, Child, Outside, then the plain object. Walking it backwards and
  // skipping the plain one gives Outside, Child, Box.
  EXPECT_EQ(at(controls, 0), outside) << "controls come from the last entry to the first";
  EXPECT_EQ(at(controls, 2), box);
  // The caller owns the item storage of each collected array and frees it; the listed objects are
  // not released here.
  RtFree(all.items);
  RtFree(entries.items);
  RtFree(controls.items);
  ObjectRelease(plain);
}

}  // namespace
