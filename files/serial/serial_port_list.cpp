/*
 * Finds which COM ports from 1 to 255 exist and keeps their numbers in one shared list. Three
 * strategies do this: opening each device, scanning the DOS device names, and asking for each
 * default configuration. A strategy first empties the list, so its result replaces the previous
 * one, and sorts what it gathered before a normal return. System calls go through a replaceable
 * table, so the strategies themselves hold only the rules for what counts as a port.
 */
#include "files/serial/serial_port_list.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>

#include "core/base/ascii.h"

namespace {

void* SystemOpen(const char* name, uint32_t* error) {
  HANDLE handle = CreateFileA(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0,
                              nullptr);
  *error = handle == INVALID_HANDLE_VALUE ? GetLastError() : 0;
  return handle;
}
void SystemClose(void* handle) { CloseHandle(handle); }
uint32_t SystemQuery(char* buffer, uint32_t size, uint32_t* error) {
  const DWORD written = QueryDosDeviceA(nullptr, buffer, size);
  *error = written ? 0 : GetLastError();
  return written;
}
bool SystemConfig(const char* name) {
  COMMCONFIG config;
  DWORD size = sizeof config;  // in and out: the query may change it
  return GetDefaultCommConfigA(name, &config, &size) != 0;
}
bool SystemIsNT() {
  // The extended record is what the call reads, whatever the caller meant.
  OSVERSIONINFOEXA info{};
  info.dwOSVersionInfoSize = sizeof info;
  info.dwPlatformId = VER_PLATFORM_WIN32_NT;
  // Only the platform id is in the mask, so the zero version numbers left in the record are not
  // compared.
  const DWORDLONG mask = VerSetConditionMask(0, VER_PLATFORMID, VER_EQUAL);
  return VerifyVersionInfoA(&info, VER_PLATFORMID, mask) != 0;
}
void* SystemAllocate(uint32_t size) { return HeapAlloc(GetProcessHeap(), 0, size); }
void SystemRelease(void* block) { HeapFree(GetProcessHeap(), 0, block); }

constexpr SerialListPlatform kSystem = {&SystemOpen,   &SystemClose,    &SystemQuery,
                                        &SystemConfig, &SystemIsNT,     &SystemAllocate,
                                        &SystemRelease};
SerialListPlatform g_platform = kSystem;
std::vector<uint32_t> g_numbers;

constexpr uint32_t kHighestPort = 255;

// The callers are noexcept, so an exception from a failed growth would end the process; that
// number is left out instead.
void Append(uint32_t n) {
  try {
    g_numbers.push_back(n);
  } catch (...) {
  }
}

// Whatever order a strategy found them in, the list reads ascending and
// each port once.
void Settle() {
  // unique drops only neighbouring repeats, so the sort must come first: 3, 1, 3 becomes 1, 3, 3
  // and then 1, 3.
  std::sort(g_numbers.begin(), g_numbers.end());
  g_numbers.erase(std::unique(g_numbers.begin(), g_numbers.end()), g_numbers.end());
}

}  // namespace

SerialListPlatform SerialListPlatformSet(const SerialListPlatform* platform) noexcept {
  const SerialListPlatform previous = g_platform;
  // The table is copied, so the caller's record need not outlive this call.
  g_platform = platform ? *platform : kSystem;
  return previous;
}

// The reference is to the live list: the next strategy run changes what a holder sees.
const std::vector<uint32_t>& SerialPortNumbers() noexcept { return g_numbers; }

RT_ENTRY RtBool CStringAllDigits(const char* text) noexcept {
  if (!text || !*text) return 0;
  for (; *text; ++text)
    if (*text < '0' || *text > '9') return 0;
  return 1;
}

// The tests run left to right and stop at the first mismatch, so a name shorter than three
// characters is not read past its closing zero.
uint32_t SerialPortNumberOfDeviceName(const char* name) noexcept {
  if (!name || AsciiToUpper(name[0]) != 'C' || AsciiToUpper(name[1]) != 'O' ||
      AsciiToUpper(name[2]) != 'M' || !CStringAllDigits(name + 3))
    return 0;
  // Digit by digit with a cap, so an over-long run cannot overflow.
  uint32_t n = 0;
  for (const char* p = name + 3; *p; ++p) {
    n = n * 10 + uint32_t(*p - '0');
    // "COM256" goes 2, 25, 256 and gives 0; "COM007" gives 7. Checking after each digit keeps n at
    // 2559 or below.
    if (n > kHighestPort) return 0;
  }
  return n;
}

RT_ENTRY RtBool SerialPortsProbeOpen() noexcept {
  g_numbers.clear();
  char name[32];
  for (uint32_t n = 1; n <= kHighestPort; ++n) {
    // Names from COM10 up open only with the device prefix.
    std::snprintf(name, sizeof name, "\\\\.\\COM%u", unsigned(n));
    uint32_t error = 0;
    void* handle = g_platform.openDevice(name, &error);
    if (handle != INVALID_HANDLE_VALUE) {
      g_platform.closeDevice(handle);
      // These failures still show that the device name exists, so the port is listed although it
      // cannot be opened now.
      Append(n);
    } else if (error == ERROR_ACCESS_DENIED || error == ERROR_GEN_FAILURE ||
               error == ERROR_SHARING_VIOLATION || error == ERROR_SEM_TIMEOUT) {
      Append(n);
    }
  }
  Settle();
  return 1;
}

RT_ENTRY RtBool SerialPortsFromDosDevices() noexcept {
  g_numbers.clear();
  if (!g_platform.isWindowsNT()) {
    SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
    return 0;
  }
  bool listed = false;
  // Doubling past 2^31 wraps to 0, which ends the loop.
  for (uint32_t size = 4096; size != 0; size *= 2) {
    char* buffer = static_cast<char*>(g_platform.allocate(size));
    if (!buffer) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      break;
    }
    uint32_t error = 0;
    const uint32_t written = g_platform.queryDosDevices(buffer, size, &error);
    if (written) {
      listed = true;
      // Names closed by a zero, the list by an empty name; never past what
      // the listing wrote.
      for (uint32_t at = 0; at < written && buffer[at];) {
        uint32_t end = at;
        while (end < written && buffer[end]) ++end;
        // A name without its closing zero may be cut short, so it is dropped.
        if (end == written) break;
        if (const uint32_t n = SerialPortNumberOfDeviceName(buffer + at)) Append(n);
        at = end + 1;
      }
    }
    g_platform.release(buffer);
    if (written || error != ERROR_INSUFFICIENT_BUFFER) break;
  }
  Settle();
  return listed ? 1 : 0;
}

RT_ENTRY RtBool SerialPortsProbeConfig() noexcept {
  g_numbers.clear();
  char name[32];
  for (uint32_t n = 1; n <= kHighestPort; ++n) {
    std::snprintf(name, sizeof name, "COM%u", unsigned(n));
    if (g_platform.defaultConfig(name)) Append(n);
  }
  Settle();
  return 1;
}
