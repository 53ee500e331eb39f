// Cursor objects, their handles and the picture hook.
#include <gtest/gtest.h>

#include "files/system/mouse_cursor.h"
#include "tests/support/harness.h"

namespace {

int g_hookCalls = 0;
MouseCursorHandle* FakeFromPicture(RuntimeObject*, int32_t x, int32_t y) {
  ++g_hookCalls;
  return x == 1 && y == 2 ? new MouseCursorHandle(nullptr, false) : nullptr;
}

class MouseCursors : public LeakCheckedTest {
 protected:
  static void SetUpTestSuite() { MouseCursorClassRef(); }
};

TEST_F(MouseCursors, AMissingResourceGivesNoCursor) {
  EXPECT_EQ(CursorFromResource(4242), nullptr);
}

TEST_F(MouseCursors, ConstructGoesThroughThePictureHook) {
  RuntimeObject* cursor = nullptr;
  ClassNewInstance(&MouseCursorDescriptor, &cursor);
  RuntimeObject* picture = cursor;  // any object: the fake hook does not look at it
  // The drawing layer's hook is installed at start-up; this test sets its own.
  const MouseCursorFromPictureHook installed = MouseCursorFromPictureHookSet(nullptr);
  RaiseCapture raises;
  MouseCursorConstruct(cursor, nullptr, 1, 2);
  EXPECT_EQ(raises.count(), 0u) << "no picture: nothing happens";

  MouseCursorConstruct(cursor, picture, 1, 2);
  EXPECT_EQ(raises.lastClassName(), "OperationFailedException") << "no hook installed";
  raises.clear();

  MouseCursorFromPictureHookSet(&FakeFromPicture);
  MouseCursorConstruct(cursor, picture, 9, 9);
  EXPECT_EQ(raises.lastClassName(), "OperationFailedException") << "the hook made none";
  MouseCursorConstruct(cursor, picture, 1, 2);
  EXPECT_NE(MouseCursorHandleOf(cursor), nullptr);
  EXPECT_EQ(g_hookCalls, 2);
  MouseCursorDestroy(cursor);
  EXPECT_EQ(MouseCursorHandleOf(cursor), nullptr);
  MouseCursorConstruct(cursor, picture, 1, 2);
  MouseCursorFromPictureHookSet(installed);
  EXPECT_EQ(ClassRefIsInstance(cursor, MouseCursorClassRef()), 1);
  ObjectRelease(cursor);  // ends the handle it still owns
}

}  // namespace
