/*
 * Hands the lower layers function pointers into the plug-in host, so that start-up, database
 * resources and the engine factory reach plug-ins without depending on them directly.
 */
#include "plugins/install/plugins_install.h"

#include <cstdint>

#include "core/startup/startup.h"
#include "databases/objects/database.h"
#include "files/resources/resource_readers.h"
#include "plugins/controls/plugin_controls.h"
#include "plugins/loading/plugin_loader.h"
#include "plugins/registration/plugin_registration.h"

RuntimeObject* DatabaseFromResource(StringRecord* engine, const uint8_t* payload,
                                    uint32_t size) noexcept {
  // The factories take a signed count; a payload beyond it reaches none.
  if (size > uint32_t(INT32_MAX)) return nullptr;
  // The cast to int32_t loses nothing, since a size above INT32_MAX, such as 0x80000000, has
  // returned null already.
  return static_cast<RuntimeObject*>(NamedFactoryCreate(&engine, payload, int32_t(size)));
}

void PluginsInstall() noexcept {
  StartupBeforeRunHookSet([] { PluginLoadPending(); });
  ResourceDatabaseMakerSet(&DatabaseFromResource);
  PluginControlsInstall();
  DbEngineFactorySet(&NamedFactoryCreate);
}
