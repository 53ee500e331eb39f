#include "debugger/agent/debug_host.h"

#include <windows.h>

#include <cstring>
#include <new>

#include "core/image/code_image.h"
#include "core/startup/exit_cleanup.h"
#include "core/timers/native_timer.h"
#include "debugger/agent/debug_agent.h"
#include "debugger/protocol/debug_protocol.h"
#include "shell/platform/platform_hooks.h"

namespace {

constexpr char16_t kCaption[] = u"Debugger";
constexpr char16_t kWaitingText[] =
    u"Waiting for the debugger to connect.\n\nRetry keeps waiting; Cancel ends the program.";
constexpr char16_t kNoticeText[] =
    u"The debugger at the configured address could not be reached. The program will end.";
constexpr int32_t kInterruptPeriod = 15;

DebugHostFactory g_factory = nullptr;
DebugHost* g_interrupting = nullptr;

BOOL CALLBACK AcceptWindow(HWND window, LPARAM found) {
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  if (process != GetCurrentProcessId() || !IsWindowVisible(window)) return TRUE;
  *reinterpret_cast<HWND*>(found) = window;
  return FALSE;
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

DebugHost::~DebugHost() {
  if (interruptTimer_) NativeTimerStop(interruptTimer_);
  if (g_interrupting == this) g_interrupting = nullptr;
}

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

void DebugHost::InterruptFire(uint32_t id) {
  NativeTimerStop(id);
  if (g_interrupting) g_interrupting->interruptTimer_ = 0;
  g_interrupting = nullptr;
  if (DebugAgent().breakRequested) DebugBreakNow();
}

void DebugHost::Interrupt() noexcept {
  if (interruptTimer_) return;
  interruptTimer_ = NativeTimerStart(&DebugHost::InterruptFire, kInterruptPeriod, 0);
  if (interruptTimer_) g_interrupting = this;
}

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
  HWND found = nullptr;
  EnumWindows(&AcceptWindow, reinterpret_cast<LPARAM>(&found));
  return reinterpret_cast<uintptr_t>(found);
}

void DebugHostFactorySet(DebugHostFactory factory) noexcept { g_factory = factory; }

DebugHost* DebugHostMake() noexcept {
  return g_factory ? g_factory() : new DebugHost;
}
