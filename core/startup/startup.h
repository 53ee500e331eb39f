// Start-up: the one-time set-up before the application's code runs, the
// exported entry that the application's launcher calls, and exit-time
// clean-up of the library's statics.
#pragma once

#include "core/base/api.h"

// Exit-time clean-ups of statics, run newest first. The process-wide
// registry runs when the library detaches from the process; tests make
// private instances.
class StartupCleanupRegistry {
 public:
  using Cleanup = void (*)(void* context);
  StartupCleanupRegistry() noexcept = default;
  ~StartupCleanupRegistry();
  StartupCleanupRegistry(const StartupCleanupRegistry&) = delete;
  StartupCleanupRegistry& operator=(const StartupCleanupRegistry&) = delete;

  // Registers cleanup(context). False (a failed check) when memory is short.
  bool Register(Cleanup cleanup, void* context) noexcept;
  // Runs and forgets every registered clean-up, newest first. A clean-up
  // that registers another one while running has it run in this pass too.
  void RunAll() noexcept;
  uint32_t count() const noexcept { return count_; }

 private:
  struct Entry {
    Cleanup cleanup;
    void* context;
  };
  Entry* entries_ = nullptr;
  uint32_t count_ = 0, capacity_ = 0;
};

// The registry of the library's statics.
StartupCleanupRegistry& StartupCleanups() noexcept;

// The instance handle of the application's module (null before start-up).
void* AppModuleHandle() noexcept;

// The id of the library's registered window message (0 when the platform
// refused it).
uint32_t RuntimeMessageId() noexcept;

// The one-time start-up work that follows the static initialisers: the main
// thread's record, then the class link pass. Later calls return at once.
void StartupInitialise() noexcept;

// What runs once the main code image is loaded (its resource records
// registered, the classes linked) and before its code starts: the plug-in
// host fills it to load the plug-ins the image names. Null (the default)
// runs nothing. The previous hook is replaced.
using StartupBeforeRunHook = void (*)();
void StartupBeforeRunHookSet(StartupBeforeRunHook hook) noexcept;

// The application's entry: the launcher calls it with its own instance
// handle. Runs StartupInitialise, loads the main code image from the
// launcher's module file, runs the before-run hook and then the code; when
// the code returns, ends the exit-cleanup list (ExitCleanupRun) and returns
// the code's result as the process exit code. An empty image (no image, or
// one that failed to load)
// has been reported by the loader; the result is then 3.
RT_ENTRY int32_t ApplicationStart(void* appModule) noexcept;
constexpr int32_t kExitNoImage = 3;
