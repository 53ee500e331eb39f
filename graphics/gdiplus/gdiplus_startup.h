// The one GDI+ start-up of the process. Never called while the loader lock
// is held (not from the DLL's entry): the first context or picture that
// needs GDI+ starts it.
#pragma once

// Starts GDI+ on the first call (the token is kept for the life of the
// process); true when GDI+ is running.
bool GdiplusStartupEnsure() noexcept;
