// The library's DLL entry.
#include <windows.h>

#include "core/startup/startup.h"
#include "library/library_install.h"

// The static initialisers of every layer have run when the loader calls
// this. Clean-up at detach runs under the loader lock: no library is freed
// and nothing waits. When the process is ending anyway (reserved != null)
// the memory goes with it and the clean-ups are skipped.
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved) {
  if (reason == DLL_PROCESS_ATTACH) LibraryInstall();
  if (reason == DLL_PROCESS_DETACH && reserved == nullptr) StartupCleanups().RunAll();
  return TRUE;
}
