// The two outside-world calls of native items, launching a document and
// moving a file to the recycle bin. The files layer cannot reach the
// shell's platform-hook table, so it owns these two hooks and the shell
// fills them (ShellInstall) with calls through that table; tests replace the
// table's entries and nothing real is launched or trashed.
#pragma once

#include <cstdint>

// Launches `file` the way the shell opens documents: ShellExecuteW's
// contract with no owner window and no working folder. `parameters` may be
// null. Returns ShellExecuteW's value: above 32 on success, otherwise its
// error (0 meaning the system ran out of memory).
using FileLaunchHook = intptr_t (*)(const char16_t* verb, const char16_t* file,
                                    const char16_t* parameters, int32_t show);

// Runs one shell file operation: SHFileOperationW's contract with no owner
// window (`from` and `to` are lists of paths each closed by a zero unit, the
// list by a second one; `to` may be null). *aborted (never null) receives
// whether any part was cancelled. Returns SHFileOperationW's result, 0 on
// success.
using FileOperationHook = int32_t (*)(uint32_t operation, const char16_t* from,
                                      const char16_t* to, uint16_t flags, int32_t* aborted);

// The hooks in force; null until the shell installs them (a native item
// then fails to launch or trash, with nothing done).
FileLaunchHook FileLaunchHookGet() noexcept;
FileOperationHook FileOperationHookGet() noexcept;
// Install a hook (null removes it).
void FileLaunchHookSet(FileLaunchHook hook) noexcept;
void FileOperationHookSet(FileOperationHook hook) noexcept;

// The verb of every document launch.
inline constexpr char16_t kLaunchVerb[] = u"open";
