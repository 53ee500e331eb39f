// What the application shell installs into the lower layers at start-up.
#pragma once

// Installs the shell's unhandled-exception decision into exception dispatch.
// Idempotent.
void ShellInstall() noexcept;
