/*
 * Writes messages to the debugger output and to the Windows event log. SystemLogWrite derives a
 * source name from the executable, has SourceEnsure find or make the registry key for it, then
 * registers the source, reports and deregisters within the one call. A missing key is made by
 * copying the values of the default source's key; if that fails, the message is reported under the
 * default source's name. The reporting calls and the value writes go through `g_platform`, which
 * can be replaced, as can the sink and the registry root; all of them are process-wide state.
 */
#include "files/logs/system_log.h"

#include <windows.h>

#include <vector>

#include "files/system/wide_text.h"

const char16_t kDefaultEventSource[] = u"Userenv";
static_assert(sizeof(kDefaultEventSource) / sizeof(char16_t) - 1 == 7);

namespace {

constexpr char16_t kApplicationLogPath[] = u"SYSTEM\\CurrentControlSet\\Services\\EventLog\\Application";

// wchar_t has 16 bits on Windows, so only the pointer type changes and no text is converted.
const wchar_t* W(const char16_t* text) { return reinterpret_cast<const wchar_t*>(text); }

void* SystemRegister(const char16_t* source) { return RegisterEventSourceW(nullptr, W(source)); }
bool SystemReport(void* handle, uint16_t type, uint32_t id, const char16_t* message) {
  const wchar_t* strings[1] = {W(message)};
  return ReportEventW(handle, type, 0, id, nullptr, 1, 0, strings, nullptr) != 0;
}
void SystemDeregister(void* handle) { DeregisterEventSource(handle); }
void SystemDebugOutput(const char16_t* message) { OutputDebugStringW(W(message)); }
std::u16string SystemExecutableName() {
  wchar_t path[MAX_PATH];
  const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
  // A result equal to the buffer size means the path was cut off. The name is then left empty,
  // which SourceEnsure refuses, so the default source is used instead of a truncated name.
  if (n == 0 || n >= MAX_PATH) return {};
  std::u16string full(reinterpret_cast<const char16_t*>(path), n);
  const size_t slash = full.find_last_of(u"\\/");
  return slash == std::u16string::npos ? full : full.substr(slash + 1);
}
long SystemSetValue(void* key, const char16_t* name, uint32_t type, const uint8_t* data,
                    uint32_t size) {
  return RegSetValueExW(static_cast<HKEY>(key), W(name), 0, type, data, size);
}

constexpr EventLogPlatform kSystem = {&SystemRegister,   &SystemReport,         &SystemDeregister,
                                      &SystemDebugOutput, &SystemExecutableName, &SystemSetValue};
EventLogPlatform g_platform = kSystem;
DebugLogSink g_sink = nullptr;
HKEY g_root = HKEY_LOCAL_MACHINE;
std::u16string g_rootPath = kApplicationLogPath;

// Copies every value of `from` into `to`; false at the first that fails.
bool CopyValues(HKEY from, HKEY to) {
  DWORD count = 0, longestName = 0, longestData = 0;
  if (RegQueryInfoKeyW(from, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count,
                       &longestName, &longestData, nullptr, nullptr) != ERROR_SUCCESS)
    return false;
  try {
    // The longest name is reported without its terminator, hence one unit more; the extra data
    // byte keeps the buffer from being empty when no value holds data.
    std::vector<wchar_t> name(longestName + 1);
    std::vector<uint8_t> data(longestData + 1);
    for (DWORD i = 0; i < count; ++i) {
      // The enumeration overwrites both sizes with the lengths it stored, so they must be set back
      // to the full buffer sizes for each value.
      DWORD nameSize = DWORD(name.size()), dataSize = DWORD(data.size()), type = 0;
      if (RegEnumValueW(from, i, name.data(), &nameSize, nullptr, &type, data.data(),
                        &dataSize) != ERROR_SUCCESS)
        return false;
      if (g_platform.setValue(to, reinterpret_cast<const char16_t*>(name.data()), type,
                              data.data(), dataSize) != ERROR_SUCCESS)
        return false;
    }
  } catch (...) {
    return false;
  }
  return true;
}

bool SourceEnsure(const std::u16string& name) {
  // Opening an empty subkey name succeeds on the parent key itself, which would make the source
  // look registered.
  if (name.empty()) return false;
  HKEY log = nullptr;
  // Write access is needed to add a subkey. An account without it gets false here, and
  // SystemLogWrite then falls back to the default source.
  if (RegOpenKeyExW(g_root, W(g_rootPath.c_str()), 0, KEY_READ | KEY_WRITE, &log) !=
      ERROR_SUCCESS)
    return false;
  bool registered = false;
  HKEY existing = nullptr;
  if (RegOpenKeyExW(log, W(name.c_str()), 0, KEY_READ, &existing) == ERROR_SUCCESS) {
    RegCloseKey(existing);
    registered = true;
  } else {
    HKEY fallback = nullptr;
    if (RegOpenKeyExW(log, W(kDefaultEventSource), 0, KEY_READ, &fallback) == ERROR_SUCCESS) {
      HKEY made = nullptr;
      if (RegCreateKeyExW(log, W(name.c_str()), 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr,
                          &made, nullptr) == ERROR_SUCCESS) {
        registered = CopyValues(fallback, made);
        RegCloseKey(made);
        // A half-made registration would be found next time and taken as done.
        if (!registered) RegDeleteKeyW(log, W(name.c_str()));
      }
      RegCloseKey(fallback);
    }
  }
  RegCloseKey(log);
  return registered;
}

std::u16string WideOrEmpty(StringRecord* message) {
  std::u16string wide;
  WideOfString(message, &wide);
  return wide;
}

}  // namespace

std::u16string EventSourceNameOf(const std::u16string& fileName) {
  constexpr std::u16string_view kExtension = u".exe";
  // The comparison is exact: "tool.exe" gives "tool", while "TOOL.EXE" stays whole. A bare ".exe"
  // gives the empty name.
  if (fileName.size() >= kExtension.size() &&
      std::u16string_view(fileName).substr(fileName.size() - kExtension.size()) == kExtension)
    return fileName.substr(0, fileName.size() - kExtension.size());
  return fileName;
}

RT_ENTRY void DebugLogWrite(StringRecord** message) noexcept {
  if (!message || !*message) return;
  // The sink gets the message before any conversion, so it still hears it when making the wide
  // text throws.
  if (g_sink) g_sink(kDebugLogLevel, *message);
  try {
    g_platform.debugOutput(WideOrEmpty(*message).c_str());
  } catch (...) {
  }
}

RT_ENTRY int32_t LogLevelEventType(int32_t level) noexcept {
  switch (level) {
    case 1000: case 1001: case 1002: case 1003: return EVENTLOG_ERROR_TYPE;
    case 1004: return EVENTLOG_WARNING_TYPE;
    case 1008: return EVENTLOG_SUCCESS;
    // Levels without a case of their own, 1005 to 1007 among them, are logged as information.
    default: return EVENTLOG_INFORMATION_TYPE;
  }
}

RT_ENTRY RtBool EventLogSourceEnsure(StringRecord** name) noexcept {
  try {
    std::u16string wide;
    if (!name || !WideOfString(*name, &wide)) return 0;
    return SourceEnsure(wide) ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

RT_ENTRY void SystemLogWrite(int32_t level, StringRecord** message) noexcept {
  if (!message || !*message) return;
  if (g_sink) g_sink(level, *message);
  try {
    std::u16string source = EventSourceNameOf(g_platform.executableName());
    // The default name is taken without a SourceEnsure of its own, so a failed registration does
    // not by itself stop the report.
    if (!SourceEnsure(source)) source = kDefaultEventSource;
    void* handle = g_platform.registerSource(source.c_str());
    if (!handle) return;
    g_platform.report(handle, uint16_t(LogLevelEventType(level)), kLogEventId,
                      WideOrEmpty(*message).c_str());
    g_platform.deregisterSource(handle);
  } catch (...) {
  }
}

void DebugLogSinkSet(DebugLogSink sink) noexcept { g_sink = sink; }

EventLogPlatform EventLogPlatformSet(const EventLogPlatform& platform) noexcept {
  const EventLogPlatform previous = g_platform;
  g_platform = platform;
  // Null members are filled from the system table, so the other functions can call through
  // `g_platform` without testing. A caller may set just `report`, for instance, and later pass the
  // returned table back to restore the earlier state.
  if (!g_platform.registerSource) g_platform.registerSource = kSystem.registerSource;
  if (!g_platform.report) g_platform.report = kSystem.report;
  if (!g_platform.deregisterSource) g_platform.deregisterSource = kSystem.deregisterSource;
  if (!g_platform.debugOutput) g_platform.debugOutput = kSystem.debugOutput;
  if (!g_platform.executableName) g_platform.executableName = kSystem.executableName;
  if (!g_platform.setValue) g_platform.setValue = kSystem.setValue;
  return previous;
}

void EventLogRegistryRootSet(void* root, const char16_t* path) noexcept {
  try {
    // A null path resets both parts, whatever `root` is. Otherwise the handle is kept as given and
    // not closed here, so it must stay open as long as sources are looked up under it.
    g_root = path ? static_cast<HKEY>(root) : HKEY_LOCAL_MACHINE;
    g_rootPath = path ? path : kApplicationLogPath;
  } catch (...) {
  }
}
