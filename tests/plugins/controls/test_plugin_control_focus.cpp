// The keyboard focus that plug-ins give and take from their controls.
// test-alone: its checks follow the keyboard focus and the active window
#include <windows.h>

#include "shell/windowing/control_peer.h"
#include "tests/plugins/controls/plugin_control_test.h"

namespace {

using PluginControlFocusTest = PluginControlsTest;

// Gives two controls in one open window the keyboard focus and takes it away again, through a
// table whose rows each start from the state the row before left, so their order matters. After
// every step the focused peer is compared, and both controls are asked whether they hold the
// focus.
TEST_F(PluginControlFocusTest, FocusMovesBetweenControlsAndIsDroppedOnlyByItsHolder) {
  RuntimeObject* first = Add(Classes().gauge, "first", 10, 10);
  RuntimeObject* second = Add(Classes().gauge, "second", 80, 10);
  HWND hwnd = Open();
  ASSERT_NE(hwnd, nullptr);
  // The window itself is active and focused first, so the change in the first row comes from the
  // call under test.
  SetActiveWindow(hwnd);
  SetFocus(hwnd);
  ControlPeer* firstPeer = UserControlOf(first)->peer;
  ControlPeer* secondPeer = UserControlOf(second)->peer;
  ASSERT_TRUE(firstPeer && secondPeer);
  struct Row {
    RuntimeObject* control;
    RtBool focus;
    ControlPeer* focused;
    const char* why;
  } rows[] = {
      {first, 1, firstPeer, "given"},
      {second, 0, firstPeer, "a control without the focus drops nothing"},
      {second, 1, secondPeer, "moved to another control"},
      {second, 1, secondPeer, "given again: unchanged"},
      {second, 0, nullptr, "dropped by its holder"},
  };
  for (const Row& row : rows) {
    PluginControlFocusSet(row.control, row.focus);
    EXPECT_EQ(FocusedPeer(), row.focused) << row.why;
    EXPECT_EQ(PluginControlHasFocus(first), row.focused == firstPeer ? 1 : 0) << row.why;
    EXPECT_EQ(PluginControlHasFocus(second), row.focused == secondPeer ? 1 : 0) << row.why;
  }
  // Both calls accept a null control, and the query answers 0.
  PluginControlFocusSet(nullptr, 1);
  EXPECT_EQ(PluginControlHasFocus(nullptr), 0);
}

}  // namespace
