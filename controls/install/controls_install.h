// Fills the hooks that the lower layers own for the controls' objects.
#pragma once

// Installs the movie maker of the embedded-resource readers. Called by
// LibraryInstall (and test programs' main) after ShellInstall.
void ControlsInstall() noexcept;
