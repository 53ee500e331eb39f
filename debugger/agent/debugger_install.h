// What the debugger agent installs into the lower layers at start-up.
#pragma once

// Installs the agent's service of the yield point. Idempotent.
void DebuggerInstall() noexcept;
