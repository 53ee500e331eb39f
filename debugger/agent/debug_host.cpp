#include "debugger/agent/debug_host.h"

#include <windows.h>

#include <cstring>
#include <new>

#include "core/image/code_image.h"
#include "core/startup/exit_cleanup.h"
#include "debugger/agent/debug_agent.h"
#include "debugger/protocol/debug_protocol.h"
#include "shell/app/application.h"
#include "shell/platform/platform_hooks.h"
#include "shell/timers/service_timer.h"
#include "shell/windowing/window_view.h"

namespace {

constexpr char16_t kCaption[] = u"Debugger";
constexpr char16_t kWaitingText[] =
    u"Waiting for the debugger to connect.\n\nRetry keeps waiting; Cancel ends the program.";
constexpr char16_t kNoticeText[] =
    u"The debugger at the configured address could not be reached. The program will end.";

DebugHostFactory g_factory = nullptr;

BOOL CALLBACK AppWindowFindCallback(HWND window, LPARAM found) {
  for (const WindowView* view = NativeWindowListHead(); view; view = view->next) {
    if (view->Handle() != window) continue;
    if (IsWindowVisible(window) && view->styleCode != 1 && view->styleCode != 9) {
      *reinterpret_cast<HWND*>(found) = window;
      return FALSE;
    }
  }
  return TRUE;
}

bool DecimalField(const std::string& field, uintptr_t* value) {
  if (field.empty()) return false;
  uint64_t n = 0;
  for (char c : field) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + uint64_t(c - '0');
    if (n > UINTPTR_MAX) return false;
  }
  *value = uintptr_t(n);
  return true;
}

}  // namespace

uint8_t* DebugHost::CodeRange(uint32_t* codeSize) noexcept {
  CodeImage* image = MainCodeImage();
  *codeSize = image ? CodeImageCodeSize(image) : 0;
  return image ? CodeImageCodeBase(image) : nullptr;
}

uint8_t* DebugHost::DataAddress() noexcept {
  CodeImage* image = MainCodeImage();
  return image ? CodeImageDataBase(image) : nullptr;
}

bool DebugHost::ReconnectPrompt(const std::string& address) noexcept {
  const PlatformHooks& hooks = PlatformHooksCurrent();
  if (address.empty())
    return hooks.messageBox(nullptr, kWaitingText, kCaption,
                            MB_RETRYCANCEL | MB_ICONEXCLAMATION) == IDRETRY;
  hooks.messageBox(nullptr, kNoticeText, kCaption, MB_OK);
  return false;
}

void DebugHost::ResumeNotify() noexcept {
  if (uintptr_t window = MainWindowFind()) SetForegroundWindow(reinterpret_cast<HWND>(window));
}

std::vector<uint8_t> DebugHost::GuardedRead(uintptr_t address, uint32_t count) noexcept {
  std::vector<uint8_t> bytes;
  // Every page must be committed and readable, with no guard page. The copy
  // is then a plain one: the program is stopped on the only thread that runs
  // framework code, so nothing unmaps the pages between the test and the
  // copy, and the kernel's process-memory read costs tens of microseconds a
  // call under Wine.
  if (count == 0 || !RangeAccessible(address, count, false)) return bytes;
  try {
    bytes.resize(count);
  } catch (...) {
    return {};
  }
  std::memcpy(bytes.data(), reinterpret_cast<const void*>(address), count);
  return bytes;
}

bool DebugHost::RangeAccessible(uintptr_t address, uint32_t count, bool write) noexcept {
  if (count == 0 || address + count < address) return false;
  const DWORD readable = PAGE_READONLY | PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READ |
                         PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
  const DWORD writable =
      PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
  for (uintptr_t at = address; at - address < count;) {
    MEMORY_BASIC_INFORMATION region;
    if (VirtualQuery(reinterpret_cast<LPCVOID>(at), &region, sizeof region) != sizeof region)
      return false;
    if (region.State != MEM_COMMIT || !(region.Protect & (write ? writable : readable)) ||
        (region.Protect & (PAGE_GUARD | PAGE_NOACCESS)))
      return false;
    const uintptr_t end = reinterpret_cast<uintptr_t>(region.BaseAddress) + region.RegionSize;
    if (end <= at) return false;
    at = end;
  }
  return true;
}

bool DebugHost::GuardedWrite(uintptr_t address, const void* bytes, uint32_t count) noexcept {
  // Only memory that is writable as it is: code and constants stay as they are.
  if (!bytes || !RangeAccessible(address, count, true)) return false;
  std::memmove(reinterpret_cast<void*>(address), bytes, count);
  return true;
}

void DebugHost::GetterTable(GetterMap& map) noexcept { DebugGetterRegisterLibraryTable(map); }

DebugHostInterruptRecord::~DebugHostInterruptRecord() {
  // A host replaced by a new install while a pause is pending must not be
  // run by the timer afterwards.
  if (registered) HandlerListUnregister(this);
}

void DebugHostInterruptRecord::Register() noexcept {
  if (registered) return;
  // The list may be unable to grow: the record then stays unregistered, so
  // that the next pause tries again rather than waiting on a run that never
  // comes.
  const int32_t before = HandlerListCount();
  HandlerListRegister(this);
  registered = HandlerListCount() > before;
}

void DebugHostInterruptRecord::Run() noexcept {
  HandlerListUnregister(this);
  registered = 0;
  if (DebugAgent().breakRequested) DebugBreakNow();
}

void DebugHost::Interrupt() noexcept { interrupt_.Register(); }

uint32_t DebugHost::SystemNumber() noexcept { return uint32_t(GetCurrentProcessId()); }

void DebugHost::Quit() noexcept { ExitCleanupRun(); }

bool DebugHost::ExtraCommand(const DebugMessage& message, std::string* reply) noexcept {
  try {
    const std::string command = MessageCommandField(message);
    if (command == DebugProtocol::kHostCmdMainWindow) {
      *reply = DebugProtocol::kMainWindowTag;
      *reply += DebugProtocol::kFieldSeparator;
      *reply += std::to_string(MainWindowFind());
      return true;
    }
    if (command == DebugProtocol::kHostCmdBringToFront) {
      uintptr_t window = 0;
      if (DecimalField(MessageArgumentField(message, 0), &window) && window)
        SetForegroundWindow(reinterpret_cast<HWND>(window));
    }
  } catch (...) {
  }
  return false;
}

uintptr_t DebugHost::MainWindowFind() noexcept {
  if (MdiFrameMode) return reinterpret_cast<uintptr_t>(MdiFrameWindow);
  HWND found = nullptr;
  EnumWindows(&AppWindowFindCallback, reinterpret_cast<LPARAM>(&found));
  return reinterpret_cast<uintptr_t>(found);
}

void DebugHostFactorySet(DebugHostFactory factory) noexcept { g_factory = factory; }

DebugHost* DebugHostMake() noexcept {
  return g_factory ? g_factory() : new DebugHost;
}
