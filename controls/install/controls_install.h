// Fills the shell's hooks and the resource readers' movie maker with the
// controls layer's services (called from LibraryInstall, after ShellInstall).
#pragma once

#include "core/objects/object.h"

void ControlsInstall() noexcept;

// Enters the control in the window's control table under its name, or for
// a member of a control array under name + separator + index, and makes the
// window its window. A control without a name is a failed check.
RT_ENTRY void WindowControlInsert(RuntimeObject* window, RuntimeObject* control) noexcept;
