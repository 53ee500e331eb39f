#include "core/startup/startup.h"

#include <windows.h>

#include <cstdlib>

#include "core/base/check.h"
#include "core/objects/class_descriptor.h"
#include "core/image/code_image.h"
#include "core/startup/exit_cleanup.h"
#include "core/threads/thread.h"
#include "core/base/memory.h"

// ---- Exit-time clean-up ----------------------------------------------------------

StartupCleanupRegistry::~StartupCleanupRegistry() { RtFreeKept(entries_); }

bool StartupCleanupRegistry::Register(Cleanup cleanup, void* context) noexcept {
  if (!cleanup) return true;
  if (count_ == capacity_) {
    uint32_t capacity = capacity_ ? capacity_ * 2 : 16;
    Entry* grown = static_cast<Entry*>(RtReallocKept(entries_, capacity * sizeof(Entry)));
    if (!grown) {
      RT_CHECK_FAILED("Out of memory for an exit-time clean-up");
      return false;
    }
    entries_ = grown;
    capacity_ = capacity;
  }
  entries_[count_++] = {cleanup, context};
  return true;
}

void StartupCleanupRegistry::RunAll() noexcept {
  // Taken one at a time from the end, so a clean-up may register another.
  while (count_ > 0) {
    Entry entry = entries_[--count_];
    entry.cleanup(entry.context);
  }
}

StartupCleanupRegistry& StartupCleanups() noexcept {
  // Never destroyed: it is run at detach and must outlive every static that
  // registers with it.
  static StartupCleanupRegistry* registry = new StartupCleanupRegistry();
  return *registry;
}

// ---- Load-time initialisers ---------------------------------------------------------

namespace {

void* g_appModule = nullptr;
bool g_started = false;
UINT g_runtimeMessage = 0;
StartupBeforeRunHook g_beforeRun = nullptr;

// The initialisers of this module: the main thread's record for the loading
// thread, and the library's window message. The class descriptors, static
// class references, texts and maps are set up by the modules that own them.
struct LoadTimeInitialisers {
  LoadTimeInitialisers() noexcept {
    MainThreadRecordInit();
    g_runtimeMessage = RegisterWindowMessageW(L"AppRuntime.Wake");
  }
} g_loadTimeInitialisers;

}  // namespace

void* AppModuleHandle() noexcept { return g_appModule; }

uint32_t RuntimeMessageId() noexcept { return g_runtimeMessage; }

void StartupBeforeRunHookSet(StartupBeforeRunHook hook) noexcept { g_beforeRun = hook; }

void StartupInitialise() noexcept {
  if (g_started) return;
  g_started = true;
  MainThreadRecordInit();
  ClassDescriptorsLink();
}

int32_t ApplicationStart(void* appModule) noexcept {
  g_appModule = appModule;
  StartupInitialise();
  HMODULE library = nullptr;
  if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                              GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          reinterpret_cast<LPCWSTR>(&ApplicationStart), &library))
    RT_CHECK_FAILED("Cannot find the library's own module");
  CodeImage* image = MainCodeImage();
  MainCodeImageLoad(image, appModule, library);
  if (!CodeImageCodeSize(image)) {
    // A failed load was reported by the loader; an image without code here.
    if (CodeImageCodeBase(image)) RT_CHECK_FAILED("The code image holds no code");
    return kExitNoImage;
  }
  if (g_beforeRun) g_beforeRun();
  const int32_t result = CodeImageRun(image);
  ExitCleanupRun();
  return result;
}
