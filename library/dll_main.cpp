// The library's DLL entry.
#include <windows.h>

#include "core/startup/exit_cleanup.h"
#include "core/startup/startup.h"
#include "library/library_install.h"

// The static initialisers of every layer have run when the loader calls
// this. Clean-up at detach runs under the loader lock: no library is freed
// and nothing waits.
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved) {
  if (reason == DLL_PROCESS_ATTACH) LibraryInstall();
  if (reason == DLL_PROCESS_DETACH) {
    // The exit-cleanup list runs when the application's code returns; an
    // application that ended the process without returning (or a host that
    // frees the library) leaves it to this point. Its nodes' work, such as
    // deleting temporary files, is due even when the process is ending.
    ExitCleanupRun();
    // When the process is ending anyway (reserved != null) the memory goes
    // with it and the start-up clean-ups are skipped.
    if (reserved == nullptr) StartupCleanups().RunAll();
  }
  return TRUE;
}
