#include "debugger/agent/debugger_install.h"

#include "core/threads/yield_point.h"
#include "debugger/agent/debug_agent.h"
#include "files/logs/system_log.h"
#include "plugins/objects/plugin_objects.h"

namespace {
// Log messages reach the debugger only while its channel is connected.
void SendLogToDebugger(int32_t level, StringRecord* message) {
  if (!DebugAgent().listener.connected) return;
  StringRetainRecord(message);  // the send takes one reference
  DebugSendValueEvent(level, message);
}
}  // namespace

void DebuggerInstall() noexcept {
  YieldPointDebugServiceSet(&DebugYieldService);
  PluginDebuggerEnabledQuerySet([] { return DebugAgent().enabled != 0; });
  DebugLogSinkSet(&SendLogToDebugger);
}
