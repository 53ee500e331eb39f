// The caption and mouse-area controls: what reaches their peers before
// and after opening, and the coordinates their handlers get.
#include <string>

#include "controls/mouse/mouse_controls.h"
#include "tests/controls/control_classes.h"
#include "tests/controls/control_window_test.h"
#include "tests/support/harness.h"
#include "tests/support/strings.h"

namespace {

// Checks two mouse controls at the level of their peers. Settings are made once before the
// window's view exists and again afterwards, and both must show in the peer. Presses, drags and
// releases are sent straight to the peer, and the three handlers log the coordinates they get
// through Point. What they return, held in g_result, decides whether a press is taken and tracked.
std::string g_log;
int32_t g_result = 1;
int32_t Point(const char* name, int32_t x, int32_t y) {
  g_log += std::string(name) + "(" + std::to_string(x) + "," + std::to_string(y) + "),";
  return g_result;
}
int32_t Down(RuntimeObject*, int32_t x, int32_t y) { return Point("down", x, y); }
int32_t Drag(RuntimeObject*, int32_t x, int32_t y) { return Point("drag", x, y); }
int32_t Up(RuntimeObject*, int32_t x, int32_t y) { return Point("up", x, y); }

class MouseControlsTest : public ControlWindowTest {
 protected:
  void SetUp() override {
    g_log.clear();
    g_result = 1;
    ControlWindowTest::SetUp();
  }
  void TearDown() override {
    // No press is left held, and the window closes as when quitting (no
    // refusal), before the common teardown.
    CapturePeerSet(nullptr);
    WindowClose(window_, 1);
    ControlWindowTest::TearDown();
  }
  // The control's corner is at (20, 30), which is what the relative coordinates in the press test
  // are measured from.
  RuntimeObject* Add(RuntimeClass* cls, ControlClassId id) {
    RuntimeObject* c = NewTestControl(cls, ("m" + std::to_string(controls_.size())).c_str(), 20,
                                      30, 50, 20);
    SetControlHandler(c, id, kMouseEventDown, reinterpret_cast<void*>(&Down));
    SetControlHandler(c, id, kMouseEventDrag, reinterpret_cast<void*>(&Drag));
    SetControlHandler(c, id, kMouseEventUp, reinterpret_cast<void*>(&Up));
    return Insert(c);
  }
};

TEST_F(MouseControlsTest, TheCaptionReachesThePeerThroughTheFactoryAndLaterItsOwnOperation) {
  RuntimeObject* c = Add(AppControls().textMouse, kTextMouse);
  Str before(NewAscii("before"));
  TextMouseCaptionSet(c, 0, before.get());
  WindowCreateView(window_);
  // The peer is looked up only after the view is created. The cast also proves that the factory
  // made the right kind of peer.
  auto* peer = dynamic_cast<TextMousePeer*>(UserControlOf(c)->peer);
  ASSERT_NE(peer, nullptr);
  EXPECT_EQ(BytesOf(peer->Caption()), "before") << "set before opening: through the factory";
  Str after(NewAscii("after"));
  TextMouseCaptionSet(c, 0, after.get());
  EXPECT_EQ(BytesOf(peer->Caption()), "after");
  // A count of 3 shows that control and peer share the caller's record and that neither made a
  // copy.
  EXPECT_EQ(after.get()->count, 3) << "caller, control and peer each hold one";
  StringRecord* got = TextMouseCaptionGet(c, 0);
  EXPECT_EQ(got, after.get());
  // The getter hands out a reference of its own, which the caller must release.
  StringRelease(got);
  ExpectChecks(1);
  EXPECT_EQ(TextMouseCaptionGet(nullptr, 0), nullptr) << "a nil control is reported";
}

TEST_F(MouseControlsTest, MouseAreaSettingsReachTheOpenPeerAndAreStored) {
  RuntimeObject* c = Add(AppControls().mouseArea, kMouseArea);
  MouseAreaSettingASet(c, 0, 4);
  // Different values for A and B would expose a mix-up of the two. Later A alone changes to -1,
  // which is kept as given, and B must still be 9.
  MouseAreaSettingBSet(c, 0, 9);
  WindowCreateView(window_);
  auto* peer = dynamic_cast<MouseAreaPeer*>(UserControlOf(c)->peer);
  ASSERT_NE(peer, nullptr);
  EXPECT_EQ(peer->settingA, 4) << "through the factory";
  EXPECT_EQ(peer->settingB, 9);
  MouseAreaSettingASet(c, 0, -1);
  EXPECT_EQ(peer->settingA, -1);
  EXPECT_EQ(MouseAreaSettingAGet(c, 0), -1);
  EXPECT_EQ(MouseAreaSettingBGet(c, 0), 9);
}

// For the caption, (25, 36) less the corner (20, 30) gives (5, 6). The area gets its press
// unchanged, yet its drag from (27, 38) still arrives relative, as (7, 8), and its release from
// (29, 40) as (9, 10).
TEST_F(MouseControlsTest, PressesReachTheHandlersRawForTheAreaAndRelativeForTheCaption) {
  struct Row {
    bool area;
    int32_t result;
    const char* log;
    bool tracking;
    const char* why;
  } const rows[] = {
      {false, 1, "down(5,6),drag(7,8),up(9,10),", true, "caption: relative to the control"},
      {true, 1, "down(25,36),drag(7,8),up(9,10),", true, "area: the press as delivered"},
      {true, 0, "down(25,36),drag(7,8),up(9,10),", false, "a press not taken does not track"},
  };
  for (const Row& row : rows) {
    g_log.clear();
    g_result = row.result;
    RuntimeObject* c = row.area ? Add(AppControls().mouseArea, kMouseArea)
                                : Add(AppControls().textMouse, kTextMouse);
    WindowCreateView(window_);
    ControlPeer* peer = UserControlOf(c)->peer;
    ASSERT_NE(peer, nullptr) << row.why;
    EXPECT_EQ(peer->MouseDownAt(25, 36, 0), row.result != 0) << row.why;
    EXPECT_EQ(CapturePeer() == peer, row.tracking) << row.why;
    // Called directly on the peer, so drag and release are logged even in the last row, where the
    // press was refused and nothing is captured.
    peer->MouseDragAt(27, 38);
    peer->MouseUpAt(29, 40);
    EXPECT_EQ(g_log, row.log) << row.why;
    // The capture must let go of this peer before its window closes, and the next row expects to
    // start with none. Each row opens the window again with another control added.
    CapturePeerSet(nullptr);
    WindowClose(window_, 1);
  }
}

}  // namespace
