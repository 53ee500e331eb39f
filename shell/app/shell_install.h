// What the application shell installs into the lower layers at start-up.
#pragma once

// Installs the shell into the lower layers: the unhandled-exception
// decision into exception dispatch, the front-window provider into the
// window services, and the launch and file-operation hooks of native file
// items (calls through the platform-hook table). Idempotent.
void ShellInstall() noexcept;
