// The one table through which the library makes modal or outside-world
// calls: message boxes, dialogs, launching documents, drag and drop. Each
// entry starts as the platform's own call; tests replace entries so that
// nothing waits for a person and nothing outside the test is touched.
//
// Lower layers that need one of these calls own a narrow hook of their own,
// which the shell fills at start-up with a call through this table.
#pragma once

#include "core/base/api.h"

struct PlatformHooks {
  // MessageBoxW: the button the user chose (IDOK...), 0 on failure.
  int32_t (*messageBox)(void* owner, const char16_t* text, const char16_t* caption,
                        uint32_t style) = nullptr;
  // ShellExecuteW: a value above 32 on success, otherwise the error.
  intptr_t (*shellExecute)(void* owner, const char16_t* verb, const char16_t* file,
                           const char16_t* parameters, const char16_t* directory,
                           int32_t show) = nullptr;
  // SHFileOperationW with no owner window: operation (FO_...), `from` and
  // `to` as lists closed by a double zero unit (`to` may be null), FOF_
  // flags; *aborted receives fAnyOperationsAborted. 0 on success.
  int32_t (*fileOperation)(uint32_t operation, const char16_t* from, const char16_t* to,
                           uint16_t flags, int32_t* aborted) = nullptr;
  // DoDragDrop (data object, drop source, allowed effects, out effect): an
  // HRESULT. Follows the physical mouse until the drop.
  int32_t (*doDragDrop)(void* dataObject, void* dropSource, uint32_t okEffects,
                        uint32_t* effect) = nullptr;
  // SHAddToRecentDocs (SHARD_PATHW, path).
  void (*addToRecentDocs)(const char16_t* path) = nullptr;
  // GetOpenFileNameW (save 0) or GetSaveFileNameW (save 1) on an
  // OPENFILENAMEW: non-zero when the user confirmed.
  int32_t (*fileDialog)(void* openFileName, int32_t save) = nullptr;
  // SHBrowseForFolderW on a BROWSEINFOW (COM prepared on the thread first),
  // the chosen folder's path written into `path` (260 units): non-zero when
  // a folder with a file-system path was chosen.
  int32_t (*folderDialog)(void* browseInfo, char16_t* path) = nullptr;

  // PrintDlgA / PageSetupDlgA on a PRINTDLGA / PAGESETUPDLGA the caller
  // filled: nonzero when the user confirmed.
  int32_t (*printDialog)(void* printDlgA) = nullptr;
  int32_t (*pageSetupDialog)(void* pageSetupDlgA) = nullptr;

  // TrackPopupMenuEx (menu, flags, screen x, y, owner window, no rectangle):
  // with TPM_RETURNCMD the chosen command id, 0 when nothing was chosen.
  // Runs a modal loop until the menu closes.
  int32_t (*trackPopupMenu)(void* menu, uint32_t flags, int32_t x, int32_t y,
                            void* owner) = nullptr;

  // Shell_NotifyIconW (NIM_ADD, NIM_MODIFY, NIM_DELETE) on a
  // NOTIFYICONDATAW: non-zero on success.
  int32_t (*shellNotifyIcon)(uint32_t message, void* notifyIconData) = nullptr;
  // The shell library's DllGetVersion as major << 16 | minor; 0 when the
  // library or its entry is missing.
  uint32_t (*shellVersion)() = nullptr;
};

// The table in force (never null; entries never null).
const PlatformHooks& PlatformHooksCurrent() noexcept;
// Installs `hooks` (copied; a null entry keeps the platform's own call) and
// returns the table that was in force.
PlatformHooks PlatformHooksSet(const PlatformHooks& hooks) noexcept;
