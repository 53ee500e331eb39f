#include "shell/app/shell_install.h"

#include "core/exceptions/exception_dispatch.h"
#include "files/dialogs/file_dialog.h"
#include "files/native/native_shell_hooks.h"
#include "graphics/context/drawing_context.h"
#include "shell/app/unhandled_exception.h"
#include "shell/catalogues/catalogue_files.h"
#include "shell/platform/platform_hooks.h"
#include "text/catalogues/message_catalogue.h"

namespace {
// The files layer's outside-world calls go through the platform-hook table
// in force at the time of each call, so that a table a test installs later
// still decides.
intptr_t LaunchThroughPlatform(const char16_t* verb, const char16_t* file,
                               const char16_t* parameters, int32_t show) {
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
}  // namespace

void ShellInstall() noexcept {
  UnhandledExceptionDecisionSet(&AppUnhandledException);
  MessageCatalogFileReaderSet(&MessageCatalogFileRead);
  FileLaunchHookSet(&LaunchThroughPlatform);
  FileOperationHookSet(&FileOperationThroughPlatform);
  const FileDialogHooks dialogs = {&FileDialogThroughPlatform, &FolderDialogThroughPlatform,
                                   &BeforeModalDialog};
  FileDialogHooksSet(&dialogs);
}
