#pragma once

// Installs the files layer's services into the hooks of the layers below
// (the cipher's access to memory blocks). Idempotent.
void FilesInstall() noexcept;
