/*
 * Calls six layer installers in a fixed order, from files up to the debugger; it keeps no state
 * and reports no failure.
 */
#include "library/library_install.h"

#include "controls/install/controls_install.h"
#include "debugger/agent/debugger_install.h"
#include "files/install/files_install.h"
#include "graphics/install/graphics_install.h"
#include "plugins/install/plugins_install.h"
#include "shell/app/shell_install.h"

void LibraryInstall() noexcept {
  FilesInstall();
  GraphicsInstall();
  ShellInstall();
  ControlsInstall();
  PluginsInstall();
  DebuggerInstall();
}
