// The serial ports of the machine: three ways of finding the numbers n of
// COM1..COM255, each filling the one process-wide list that the framework's
// port listing reads. Results depend on the host (under Wine, COM ports are
// the prefix's dosdevices links), so the platform calls go through a seam.
#pragma once

#include <cstdint>
#include <vector>

#include "core/base/api.h"

// The platform calls the strategies make; tests replace them.
struct SerialListPlatform {
  // CreateFileA (name, GENERIC_READ|GENERIC_WRITE, no sharing, OPEN_EXISTING):
  // a handle or INVALID_HANDLE_VALUE with *error set.
  void* (*openDevice)(const char* name, uint32_t* error);
  void (*closeDevice)(void* handle);
  // QueryDosDeviceA (null, buffer, size): units written, or 0 with *error.
  uint32_t (*queryDosDevices)(char* buffer, uint32_t size, uint32_t* error);
  // GetDefaultCommConfigA (name): true when the configuration can be read.
  bool (*defaultConfig)(const char* name);
  // VerifyVersionInfoA for platform id VER_PLATFORM_WIN32_NT.
  bool (*isWindowsNT)();
  // Buffers of the device listing (the process heap; null when short).
  void* (*allocate)(uint32_t size);
  void (*release)(void* block);
};

// The calls in force; installs `platform` (null: the system's own) and
// returns the previous table.
SerialListPlatform SerialListPlatformSet(const SerialListPlatform* platform) noexcept;

// The process-wide list, ascending, without duplicates.
const std::vector<uint32_t>& SerialPortNumbers() noexcept;

// Opens \\.\COMn for n = 1..255; lists n when the open worked or failed with
// 5 (in use), 31 (device not functioning), 32 (sharing violation) or 121
// (semaphore time-out). Every handle is closed at once. True.
RT_ENTRY RtBool SerialPortsProbeOpen() noexcept;
// Lists the DOS device names (the buffer doubling from 4096 bytes while the
// listing answers 122) and takes every COM<digits> among them (letter case
// ignored, numbers above 255 dropped). True when a listing succeeded; false
// off Windows NT (last error 120) or when memory ran out (last error 14).
RT_ENTRY RtBool SerialPortsFromDosDevices() noexcept;
// Lists n = 1..255 whose default configuration can be read. True.
RT_ENTRY RtBool SerialPortsProbeConfig() noexcept;
// True when `text` is not null, not empty and only decimal digits.
RT_ENTRY RtBool CStringAllDigits(const char* text) noexcept;

// Pure: the port number of a device name such as "COM10" (COM in any letter
// case, then digits), or 0 when the name is not a COM port in 1..255.
uint32_t SerialPortNumberOfDeviceName(const char* name) noexcept;
