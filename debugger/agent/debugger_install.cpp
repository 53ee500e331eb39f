#include "debugger/agent/debugger_install.h"

#include "core/threads/yield_point.h"
#include "debugger/agent/debug_agent.h"

void DebuggerInstall() noexcept { YieldPointDebugServiceSet(&DebugYieldService); }
