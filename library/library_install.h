// The top of the layers: connects every layer's hooks into the layers below
// it. Lower layers own the hooks (the unhandled-exception decision, the
// yield point's debugger service); the layers that fill them are installed
// here, lowest first, before any application code runs.
#pragma once

// Installs every layer's hooks. Idempotent: the DLL calls it when it is
// loaded, test programs from their main.
void LibraryInstall() noexcept;
