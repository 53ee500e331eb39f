// Diagnostic messages: to the system's debugger output (DebugLogWrite) and
// to the system event log with a level (SystemLogWrite). While the
// development environment's debugger is connected both also go to it as a
// value event, before any event-log work, so they arrive even when the
// event log fails. Nothing is raised; a message that cannot be written is
// lost.
//
// The event source is named after the executable (its file name without
// ".exe"); it is registered on demand by copying the registration of a
// default source, whose name is used when that cannot be done.
#pragma once

#include <cstdint>
#include <string>

#include "core/base/api.h"
#include "core/strings/string_record.h"

constexpr uint32_t kLogEventId = 0xC00003E8;
constexpr int32_t kDebugLogLevel = 1007;
extern const char16_t kDefaultEventSource[];  // 7 characters

// Writes the message (holder, borrowed; null does nothing) to the debugger
// output; while a debugger is connected, first as a value event of level
// 1007.
RT_ENTRY void DebugLogWrite(StringRecord** message) noexcept;
// Reports the message under the event type of `level`, event id 0xC00003E8,
// with the message as its one string.
RT_ENTRY void SystemLogWrite(int32_t level, StringRecord** message) noexcept;
// 1000-1003 error (1), 1004 warning (2), 1008 success (0), every other
// level information (4).
RT_ENTRY int32_t LogLevelEventType(int32_t level) noexcept;
// True when the event source of that name (holder, borrowed) is registered,
// already or now. An empty name is never registered. A registration that
// fails half-way is removed again, so it is not later taken as done.
RT_ENTRY RtBool EventLogSourceEnsure(StringRecord** name) noexcept;

// Pure: the source name of an executable's file name: without a final
// ".exe" (exactly so: letter case counts).
std::u16string EventSourceNameOf(const std::u16string& fileName);

// ---- Hooks and seams ---------------------------------------------------------------

// Sends (level, message borrowed) to the debugger while it is connected;
// the debugger layer installs it (null: no debugger).
using DebugLogSink = void (*)(int32_t level, StringRecord* message);
void DebugLogSinkSet(DebugLogSink sink) noexcept;

// The event-log and debugger-output calls; tests replace them (null
// entries: the system's).
struct EventLogPlatform {
  // RegisterEventSourceW on the local computer: a handle or null.
  void* (*registerSource)(const char16_t* source);
  // ReportEventW (handle, type, category 0, id, no user, one string, no data).
  bool (*report)(void* handle, uint16_t type, uint32_t id, const char16_t* message);
  void (*deregisterSource)(void* handle);
  // OutputDebugStringW.
  void (*debugOutput)(const char16_t* message);
  // The executable's file name (GetModuleFileNameW of the process).
  std::u16string (*executableName)();
  // RegSetValueExW on the new source's key (its copy of each value).
  long (*setValue)(void* key, const char16_t* name, uint32_t type, const uint8_t* data,
                   uint32_t size);
};
EventLogPlatform EventLogPlatformSet(const EventLogPlatform& platform) noexcept;

// Where the event log's sources are registered: a root key (an HKEY) and
// the path below it; null path: the system's (HKLM, the Application log).
void EventLogRegistryRootSet(void* root, const char16_t* path) noexcept;
