// The platform-hook table: a replaced entry is called, a null entry keeps
// the platform's own call, and the previous table comes back.
#include "shell/platform/platform_hooks.h"

#include "tests/support/harness.h"

namespace {
int g_boxes = 0;
int32_t CountingBox(void*, const char16_t*, const char16_t*, uint32_t) {
  ++g_boxes;
  return 7;
}

TEST(PlatformHooks, ReplacedEntriesAreCalledAndRestored) {
  const PlatformHooks original = PlatformHooksCurrent();
  ASSERT_NE(original.messageBox, nullptr);
  ASSERT_NE(original.shellExecute, nullptr);
  PlatformHooks replaced;
  replaced.messageBox = &CountingBox;
  const PlatformHooks previous = PlatformHooksSet(replaced);
  EXPECT_EQ(previous.messageBox, original.messageBox);
  EXPECT_EQ(PlatformHooksCurrent().messageBox(nullptr, u"t", u"c", 0), 7);
  EXPECT_EQ(g_boxes, 1);
  EXPECT_EQ(PlatformHooksCurrent().shellExecute, original.shellExecute)
      << "an entry left null keeps the platform's own call";
  PlatformHooksSet(previous);
  EXPECT_EQ(PlatformHooksCurrent().messageBox, original.messageBox);
}
}  // namespace
