// What the shell installs into the lower layers: the start-up text goes to
// a message box through the platform hooks, the front window to the window
// services.
#include "shell/app/shell_install.h"

#include <windows.h>
#include <commdlg.h>

#include <string>

#include "core/startup/startup_text.h"
#include "core/strings/string_core.h"
#include "core/windows/window_services.h"
#include "graphics/printing/printing.h"
#include "shell/platform/platform_hooks.h"
#include "tests/support/harness.h"

namespace {

std::u16string g_shown;
int g_boxes = 0;

class ShellInstallTest : public LeakCheckedTest {
 protected:
  // The class reference's name is made once per process: not a leak.
  static void SetUpTestSuite() { PrinterSetupClassRef(); }
};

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

TEST_F(ShellInstallTest, PrintDialogGoesThroughThePlatformTable) {
  ShellInstall();
  static HGLOBAL g_seen = nullptr;
  static HGLOBAL g_given = nullptr;
  PlatformHooks hooks = PlatformHooksCurrent();
  // The user picks another printer: the dialog hands back a new DEVMODE
  // and cancels, so no job starts.
  hooks.printDialog = [](void* dialog) -> int32_t {
    auto* d = static_cast<PRINTDLGA*>(dialog);
    g_seen = d->hDevMode;
    GlobalFree(d->hDevMode);
    d->hDevMode = g_given = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DEVMODEA));
    return 0;
  };
  const PlatformHooks previous = PlatformHooksSet(hooks);
  RuntimeObject* setup = ClassRefNewInstance(PrinterSetupClassRef());
  NativePrinterSetup* native = PrinterSetupNative(setup);
  HGLOBAL mine = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DEVMODEA));
  native->devMode = mine;
  native->hasDevMode = 1;
  EXPECT_EQ(PrinterOpen(setup, nullptr), nullptr) << "cancelled";
  EXPECT_EQ(g_seen, mine) << "the dialog starts from the setup's DEVMODE";
  EXPECT_EQ(native->devMode, g_given) << "and the setup keeps what it gave back";
  PlatformHooksSet(previous);
  PrinterSetupCurrentClear();
  ObjectRelease(setup);
  PrinterPlatformReset();
}

}  // namespace
