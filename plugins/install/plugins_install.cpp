#include "plugins/install/plugins_install.h"

#include "core/startup/startup.h"
#include "plugins/loading/plugin_loader.h"

void PluginsInstall() noexcept {
  StartupBeforeRunHookSet([] { PluginLoadPending(); });
}
