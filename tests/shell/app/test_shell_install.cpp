// What the shell installs into the lower layers: the start-up text goes to
// a message box through the platform hooks, the front window to the window
// services.
#include "shell/app/shell_install.h"

#include <string>

#include "core/startup/startup_text.h"
#include "core/strings/string_core.h"
#include "core/windows/window_services.h"
#include "shell/platform/platform_hooks.h"
#include "tests/support/harness.h"

namespace {

std::u16string g_shown;
int g_boxes = 0;

class ShellInstallTest : public LeakCheckedTest {};

TEST_F(ShellInstallTest, StartupTextGoesToAMessageBox) {
  ShellInstall();
  PlatformHooks hooks = PlatformHooksCurrent();
  hooks.messageBox = [](void*, const char16_t* text, const char16_t*, uint32_t) -> int32_t {
    ++g_boxes;
    g_shown = text;
    return 1;
  };
  const PlatformHooks previous = PlatformHooksSet(hooks);
  StringRecord* text = nullptr;
  StringFromCString(&text, "Welcome \xC3\xA9", Encoding::UTF8);
  StartupTextPresent(640, 480, text);  // takes the text
  EXPECT_EQ(g_boxes, 1);
  EXPECT_EQ(g_shown, u"Welcome \u00e9");
  StartupTextPresent(640, 480, nullptr);
  EXPECT_EQ(g_boxes, 1) << "no text, no box";
  PlatformHooksSet(previous);
  EXPECT_EQ(FrontWindowHandleGet(), nullptr) << "no window of ours yet";
}

}  // namespace
