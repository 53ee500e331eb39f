/*
 * Hands function pointers to the menu, printing, exception, catalogue, file and serial services,
 * so that their outward calls land in shell code. Installing runs none of the adapters; each runs
 * later, when its service calls it, and those for dialogs, message boxes, launching and file
 * operations then take the real function from PlatformHooksCurrent. The file keeps no state of its
 * own: the printing adapters change only the setup passed to them. ShellInstall has to run before
 * a service relies on one of these hooks.
 */
#include "shell/app/shell_install.h"

#include "shell/app/application.h"
#include "shell/menus/menu_dispatch.h"
#include "shell/menus/menu_item.h"

#include <windows.h>
#include <commdlg.h>

#include <string>

#include "core/exceptions/exception_dispatch.h"
#include "core/startup/startup_text.h"
#include "core/strings/string_core.h"
#include "core/windows/window_services.h"
#include "files/dialogs/file_dialog.h"
#include "files/native/native_shell_hooks.h"
#include "files/serial/serial_port.h"
#include "graphics/context/drawing_context.h"

#include "graphics/printing/printing.h"
#include "shell/app/unhandled_exception.h"
#include "shell/catalogues/catalogue_files.h"
#include "shell/notify/notify_icon.h"
#include "shell/platform/platform_hooks.h"
#include "shell/timers/service_timer.h"
#include "shell/windowing/window_view.h"
#include "text/catalogues/message_catalogue.h"

namespace {
// Null when there is no front window; the message box then simply has no owner.
void* FrontWindowHandle() {
  WindowView* view = FrontWindowView();
  return view ? view->Handle() : nullptr;
}
// The start-up text in an information box owned by the front window (the
// size is the platform's to choose for a message box).
void PresentStartupText(int32_t, int32_t, StringRecord* text) {
  StringRecord* source = text;
  StringRecord* wide = nullptr;
  StringToUTF16(&source, &wide);
  if (!wide) return;
  // The length counts bytes, so 10 bytes make 5 UTF-16 units. The copy supplies the terminating
  // zero and lets the string be released before the box blocks.
  const std::u16string units(reinterpret_cast<const char16_t*>(StringBytes(wide)), wide->length / 2);
  StringRelease(wide);
  PlatformHooksCurrent().messageBox(FrontWindowHandle(), units.c_str(), u"", 0x40 /* MB_ICONINFORMATION */);
}

// The files layer's outside-world calls go through the platform-hook table
// in force at the time of each call, so that a table a test installs later
// still decides.
intptr_t LaunchThroughPlatform(const char16_t* verb, const char16_t* file,
                               const char16_t* parameters, int32_t show) {
  // The two nulls are the owner window and the working directory; without a directory the launched
  // program starts in the current one.
  return PlatformHooksCurrent().shellExecute(nullptr, verb, file, parameters, nullptr, show);
}

int32_t FileOperationThroughPlatform(uint32_t operation, const char16_t* from, const char16_t* to,
                                     uint16_t flags, int32_t* aborted) {
  return PlatformHooksCurrent().fileOperation(operation, from, to, flags, aborted);
}
int32_t FileDialogThroughPlatform(void* openFileName, int32_t save) {
  return PlatformHooksCurrent().fileDialog(openFileName, save);
}

int32_t FolderDialogThroughPlatform(void* browseInfo, char16_t* path) {
  return PlatformHooksCurrent().folderDialog(browseInfo, path);
}

void BeforeModalDialog() { ActivePeerStateReset(); }

// The dialogs work on the setup's own DEVMODE and DEVNAMES; the dialog may
// hand back new blocks, which the setup then owns instead.
void AdoptDialogBlocks(NativePrinterSetup* setup, HGLOBAL devMode, HGLOBAL devNames) {
  // An unchanged handle is left alone, because freeing it would destroy the block the setup still
  // uses. A changed one replaces the old block even when it is null.
  if (devMode != setup->devMode) {
    if (setup->devMode) GlobalFree(setup->devMode);
    setup->devMode = devMode;
  }
  if (devNames != setup->devNames) {
    if (setup->devNames) GlobalFree(setup->devNames);
    setup->devNames = devNames;
  }
  // Worked out again from the handle, so the flag stays right when the dialog hands back no
  // DEVMODE.
  setup->hasDevMode = setup->devMode ? 1 : 0;
}

bool PrintDialogThroughPlatform(NativePrinterSetup* setup, void* owner) {
  PRINTDLGA dialog{};
  dialog.lStructSize = sizeof(dialog);
  dialog.hwndOwner = static_cast<HWND>(owner ? owner : FrontWindowHandleGet());
  dialog.hDevMode = setup->devMode;
  dialog.hDevNames = setup->devNames;
  // The last flag makes the dialog return copies and collation in the DEVMODE, so they reach the
  // setup with that block and the dialog structure's own copy count need not be read.
  dialog.Flags = PD_NOSELECTION | PD_NOPAGENUMS | PD_USEDEVMODECOPIESANDCOLLATE;
  const bool chosen = PlatformHooksCurrent().printDialog(&dialog) != 0;
  // Runs after a cancel too, since the dialog may have replaced the blocks by then and the setup
  // must not keep stale handles.
  AdoptDialogBlocks(setup, dialog.hDevMode, dialog.hDevNames);
  return chosen;
}

int32_t PageSetupDialogThroughPlatform(NativePrinterSetup* setup) {
  PAGESETUPDLGA dialog{};
  dialog.lStructSize = sizeof(dialog);
  dialog.hwndOwner = static_cast<HWND>(FrontWindowHandleGet());
  dialog.hDevMode = setup->devMode;
  dialog.hDevNames = setup->devNames;
  const int32_t result = PlatformHooksCurrent().pageSetupDialog(&dialog);
  AdoptDialogBlocks(setup, dialog.hDevMode, dialog.hDevNames);
  return result;
}

bool MenuChosen(NativeMenuNode* node, HWND window) {
  // The cast gives null for a null node or one that is not a menu item, and the choice is then
  // reported as not handled.
  auto* item = dynamic_cast<NativeMenuItem*>(node);
  return item && MenuActionDispatch(item->owner, window) != 0;
}

void MenuStatesBeforeOpening() { MenuStateUpdate(0, nullptr); }

HMENU MdiMenuBarPrepare(RuntimeObject* menu, HWND frame) {
  // Attaching puts the native menu on the frame, so the handle is read back from the window; a
  // failed attach gives null, meaning no menu.
  return MenuBarAttach(frame, menu) ? GetMenu(frame) : nullptr;
}

}  // namespace

void ShellInstall() noexcept {
  MenuActionDispatchSet(&MenuChosen);
  MenuStateRefreshSet(&MenuStatesBeforeOpening);
  AppMenuBarPrepareSet(&MdiMenuBarPrepare);
  AppNotifyIconsRemoveSet(&NotifyIconsRemoveAll);
  PrinterPlatformGet()->printDialog = &PrintDialogThroughPlatform;
  PrinterPlatformGet()->pageSetupDialog = &PageSetupDialogThroughPlatform;
  UnhandledExceptionDecisionSet(&AppUnhandledException);
  FrontWindowProviderSet(&FrontWindowHandle);
  StartupTextPresenterSet(&PresentStartupText);
  MessageCatalogFileReaderSet(&MessageCatalogFileRead);
  FileLaunchHookSet(&LaunchThroughPlatform);
  FileOperationHookSet(&FileOperationThroughPlatform);
  const FileDialogHooks dialogs = {&FileDialogThroughPlatform, &FolderDialogThroughPlatform,
                                   &BeforeModalDialog};
  FileDialogHooksSet(&dialogs);
  // Serial ports and the handler records share the service timer's count.
  SerialTimerHooksSet({&ServiceTimerUseAdd, &ServiceTimerUseRemove});
  // Completes the link in the other direction: ports add and remove uses of the timer, and the
  // timer's poll hook calls back into the serial code.
  ServiceTimerPollSet(&SerialPollAll);
}
