#include "debugger/agent/debugger_install.h"

#include "core/threads/yield_point.h"
#include "debugger/agent/debug_agent.h"
#include "plugins/objects/plugin_objects.h"

void DebuggerInstall() noexcept {
  YieldPointDebugServiceSet(&DebugYieldService);
  PluginDebuggerEnabledQuerySet([] { return DebugAgent().enabled != 0; });
}
