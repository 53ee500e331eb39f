/*
 * Supplies the platform's own call for each entry of the hook table and holds the one table in
 * force. Handles and records arrive as untyped pointers and are cast to their Win32 types here. A
 * table passes through WithDefaults both at start-up and on each replacement, so a caller can use
 * an entry without testing it for null. Replacing the table hands back the former one by value,
 * which lets the caller restore it later.
 */
#include "shell/platform/platform_hooks.h"

#include <windows.h>
#include <commdlg.h>
#include <objbase.h>
#include <shellapi.h>
#include <shlobj.h>
#include <shlwapi.h>
#include <ole2.h>
#include <commdlg.h>

namespace {

int32_t PlatformMessageBox(void* owner, const char16_t* text, const char16_t* caption,
                           uint32_t style) {
  return MessageBoxW(static_cast<HWND>(owner), reinterpret_cast<LPCWSTR>(text),
                     reinterpret_cast<LPCWSTR>(caption), style);
}

intptr_t PlatformShellExecute(void* owner, const char16_t* verb, const char16_t* file,
                              const char16_t* parameters, const char16_t* directory,
                              int32_t show) {
  return reinterpret_cast<intptr_t>(ShellExecuteW(
      static_cast<HWND>(owner), reinterpret_cast<LPCWSTR>(verb), reinterpret_cast<LPCWSTR>(file),
      reinterpret_cast<LPCWSTR>(parameters), reinterpret_cast<LPCWSTR>(directory), show));
}

int32_t PlatformFileOperation(uint32_t operation, const char16_t* from, const char16_t* to,
                              uint16_t flags, int32_t* aborted) {
  // Zeroed first, so the fields not set here, the owner window among them, stay null.
  SHFILEOPSTRUCTW request = {};
  request.wFunc = operation;
  request.pFrom = reinterpret_cast<LPCWSTR>(from);
  request.pTo = reinterpret_cast<LPCWSTR>(to);
  request.fFlags = flags;
  const int result = SHFileOperationW(&request);
  // SHFileOperationW fills the flag in, so it can only be copied out after the call.
  if (aborted) *aborted = request.fAnyOperationsAborted ? 1 : 0;
  return result;
}

int32_t PlatformDoDragDrop(void* dataObject, void* dropSource, uint32_t okEffects,
                           uint32_t* effect) {
  // Starting at 0 (DROPEFFECT_NONE) means that a call failing before a choice is made still
  // reports no effect.
  DWORD chosen = 0;
  const HRESULT hr = DoDragDrop(static_cast<IDataObject*>(dataObject),
                                static_cast<IDropSource*>(dropSource), okEffects, &chosen);
  if (effect) *effect = chosen;
  return hr;
}

void PlatformAddToRecentDocs(const char16_t* path) { SHAddToRecentDocs(SHARD_PATHW, path); }

int32_t PlatformFileDialog(void* openFileName, int32_t save) {
  auto* record = static_cast<OPENFILENAMEW*>(openFileName);
  // Zero covers both a cancelled dialog and an error.
  return (save ? GetSaveFileNameW(record) : GetOpenFileNameW(record)) ? 1 : 0;
}

int32_t PlatformFolderDialog(void* browseInfo, char16_t* path) {
  // The new dialog style needs COM in a single-threaded apartment; a thread
  // already in another apartment keeps it.
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  // Stays 0 when the allocator cannot be had, the dialog is cancelled or the chosen item has no
  // file-system path.
  int32_t chosen = 0;
  IMalloc* allocator = nullptr;
  if (SUCCEEDED(SHGetMalloc(&allocator))) {
    // The caller owns the returned item list and must free it with the shell's allocator, which is
    // therefore obtained before the dialog opens.
    if (PIDLIST_ABSOLUTE list = SHBrowseForFolderW(static_cast<BROWSEINFOW*>(browseInfo))) {
      chosen = SHGetPathFromIDListW(list, reinterpret_cast<LPWSTR>(path)) ? 1 : 0;
      allocator->Free(list);
    }
    allocator->Release();
  }
  // S_FALSE, for a thread already initialised the same way, is a success too and needs its own
  // matching call; a refused change of apartment must not be matched.
  if (SUCCEEDED(com)) CoUninitialize();
  return chosen;
}

int32_t PlatformPrintDialog(void* dialog) { return PrintDlgA(static_cast<PRINTDLGA*>(dialog)); }
int32_t PlatformPageSetupDialog(void* dialog) {
  return PageSetupDlgA(static_cast<PAGESETUPDLGA*>(dialog));
}

int32_t PlatformTrackPopupMenu(void* menu, uint32_t flags, int32_t x, int32_t y, void* owner) {
  // With TPM_RETURNCMD the BOOL holds a command id, so it is passed on whole and not folded to 0
  // or 1.
  return int32_t(TrackPopupMenuEx(static_cast<HMENU>(menu), flags, x, y, static_cast<HWND>(owner),
                                  nullptr));
}

int32_t PlatformShellNotifyIcon(uint32_t message, void* data) {
  return Shell_NotifyIconW(message, static_cast<NOTIFYICONDATAW*>(data)) ? 1 : 0;
}

uint32_t PlatformShellVersion() {
  HMODULE shell = LoadLibraryW(L"shell32.dll");
  if (!shell) return 0;
  uint32_t version = 0;
  using GetVersion = HRESULT(CALLBACK*)(DLLVERSIONINFO*);
  if (auto get = reinterpret_cast<GetVersion>(
          reinterpret_cast<void*>(GetProcAddress(shell, "DllGetVersion")))) {
    DLLVERSIONINFO info = {};
    // DllGetVersion reads the size to learn which structure it was given, so it must be set before
    // the call.
    info.cbSize = sizeof(info);
    // Major 5 and minor 82, for example, give 0x00050052.
    if (SUCCEEDED(get(&info)))
      version = (info.dwMajorVersion & 0xFFFF) << 16 | (info.dwMinorVersion & 0xFFFF);
  }
  FreeLibrary(shell);
  return version;
}

// Works on its own copy, so the caller's table keeps its null entries.
PlatformHooks WithDefaults(PlatformHooks hooks) {
  if (!hooks.messageBox) hooks.messageBox = &PlatformMessageBox;
  if (!hooks.shellExecute) hooks.shellExecute = &PlatformShellExecute;
  if (!hooks.fileOperation) hooks.fileOperation = &PlatformFileOperation;
  if (!hooks.doDragDrop) hooks.doDragDrop = &PlatformDoDragDrop;
  if (!hooks.addToRecentDocs) hooks.addToRecentDocs = &PlatformAddToRecentDocs;
  if (!hooks.fileDialog) hooks.fileDialog = &PlatformFileDialog;
  if (!hooks.folderDialog) hooks.folderDialog = &PlatformFolderDialog;

  if (!hooks.printDialog) hooks.printDialog = &PlatformPrintDialog;
  if (!hooks.pageSetupDialog) hooks.pageSetupDialog = &PlatformPageSetupDialog;
  if (!hooks.trackPopupMenu) hooks.trackPopupMenu = &PlatformTrackPopupMenu;
  if (!hooks.shellNotifyIcon) hooks.shellNotifyIcon = &PlatformShellNotifyIcon;
  if (!hooks.shellVersion) hooks.shellVersion = &PlatformShellVersion;
  return hooks;
}

PlatformHooks g_hooks = WithDefaults(PlatformHooks{});

}  // namespace

const PlatformHooks& PlatformHooksCurrent() noexcept { return g_hooks; }

PlatformHooks PlatformHooksSet(const PlatformHooks& hooks) noexcept {
  // Copied before the assignment, because g_hooks is overwritten in place and references from
  // PlatformHooksCurrent then show the new entries.
  PlatformHooks previous = g_hooks;
  g_hooks = WithDefaults(hooks);
  return previous;
}
