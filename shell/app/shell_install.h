// What the application shell installs into the lower layers at start-up.
#pragma once

// Installs the shell into the lower layers: the unhandled-exception
// decision into exception dispatch, the front-window provider into the
// window services.
// Idempotent.
void ShellInstall() noexcept;
