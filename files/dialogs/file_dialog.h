// The open, save and folder dialogs: framework objects of three classes
// that share FileDialogSettings, their accessors, the runner that fills and
// shows the common dialogs, and the one-call functions.
//
// Showing a dialog goes through the files layer's dialog hooks, which the
// shell fills with calls through its platform-hook table; without them
// (and in tests that replace the table) nothing waits for a person and a
// dialog that is not shown counts as cancelled.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/containers/pointer_list.h"
#include "core/objects/class_descriptor.h"
#include "core/objects/class_ref.h"

RT_DECLARE_BUILTIN_CLASS(FileOpenDialog);
RT_DECLARE_BUILTIN_CLASS(FileSaveDialog);
RT_DECLARE_BUILTIN_CLASS(FolderSelectDialog);

// The private data of every dialog object.
struct FileDialogSettings {
  int32_t kind;                  // -1 none, 0 open, 1 save, 2 folder
  int32_t top, left;             // screen position; -1 = default placement
  StringRecord* title;           // owned references, or null
  StringRecord* actionCaption;
  StringRecord* cancelCaption;
  StringRecord* suggestedName;
  StringRecord* prompt;
  StringRecord* filter;          // ';'-separated registered type names
  RuntimeObject* initialFolder;  // a file item object, one reference, or null
  PointerList* results;          // owned; one reference per file item object
  uint8_t multiSelect;           // open dialogs only
};

// The settings of a dialog object (borrowed), null for other objects.
FileDialogSettings* FileDialogSettingsOf(RuntimeObject* dialog) noexcept;

RT_ENTRY ClassRef* FileDialogOpenClassRef() noexcept;
RT_ENTRY ClassRef* FileDialogSaveClassRef() noexcept;
RT_ENTRY ClassRef* FileDialogFolderClassRef() noexcept;

// Accessors: the dialog first; strings and objects passed in are borrowed
// and retained; getters return a new reference. A null or foreign object
// does nothing and gives the neutral result.
RT_ENTRY void FileDialogTopSet(RuntimeObject* dialog, int32_t top) noexcept;
RT_ENTRY void FileDialogLeftSet(RuntimeObject* dialog, int32_t left) noexcept;
RT_ENTRY void FileDialogInitialFolderSet(RuntimeObject* dialog, RuntimeObject* folder) noexcept;
RT_ENTRY RuntimeObject* FileDialogInitialFolderGet(RuntimeObject* dialog) noexcept;
RT_ENTRY void FileDialogTitleSet(RuntimeObject* dialog, StringRecord** text) noexcept;
RT_ENTRY StringRecord* FileDialogTitleGet(RuntimeObject* dialog) noexcept;
RT_ENTRY void FileDialogActionCaptionSet(RuntimeObject* dialog, StringRecord** text) noexcept;
RT_ENTRY StringRecord* FileDialogActionCaptionGet(RuntimeObject* dialog) noexcept;
RT_ENTRY void FileDialogCancelCaptionSet(RuntimeObject* dialog, StringRecord** text) noexcept;
RT_ENTRY StringRecord* FileDialogCancelCaptionGet(RuntimeObject* dialog) noexcept;
RT_ENTRY void FileDialogSuggestedNameSet(RuntimeObject* dialog, StringRecord** text) noexcept;
RT_ENTRY StringRecord* FileDialogSuggestedNameGet(RuntimeObject* dialog) noexcept;
RT_ENTRY void FileDialogMultiSelectSet(RuntimeObject* dialog, RtBool value) noexcept;
RT_ENTRY RtBool FileDialogMultiSelectGet(RuntimeObject* dialog) noexcept;
RT_ENTRY int32_t FileDialogResultCount(RuntimeObject* dialog) noexcept;
RT_ENTRY RuntimeObject* FileDialogFirstResult(RuntimeObject* dialog) noexcept;
// 0-based; out of range raises OutOfBoundsException.
RT_ENTRY RuntimeObject* FileDialogResultAt(RuntimeObject* dialog, int32_t index) noexcept;
// Shows the dialog; the first chosen item (retained) or null (cancelled).
RT_ENTRY RuntimeObject* FileDialogShowModal(RuntimeObject* dialog) noexcept;
// The same with a window as owner (null: FileDialogShowModal).
RT_ENTRY RuntimeObject* FileDialogShowModalWithin(RuntimeObject* dialog, RuntimeObject* window) noexcept;

// One call: make the dialog, show it, give its first result (or null).
RT_ENTRY RuntimeObject* FileDialogShowOpen(StringRecord** filter) noexcept;
RT_ENTRY RuntimeObject* FileDialogShowSave(StringRecord** filter, StringRecord** suggestedName) noexcept;
RT_ENTRY RuntimeObject* FileDialogShowFolder() noexcept;
// FileDialogShowSave with a title as well (all three holders borrowed; a
// null holder leaves its field empty), for the library's own save dialogs.
RuntimeObject* FileDialogShowSaveTitled(StringRecord** title, StringRecord** filter,
                                        StringRecord** suggestedName) noexcept;

// ---- The calls that show the dialogs (filled by the shell) ---------------------------
struct FileDialogHooks {
  // GetOpenFileNameW (save 0) / GetSaveFileNameW (save 1) on an
  // OPENFILENAMEW; non-zero when the user confirmed.
  int32_t (*fileName)(void* openFileName, int32_t save);
  // SHBrowseForFolderW on a BROWSEINFOW, the chosen folder's path written
  // into `path` (260 units); non-zero when a folder with a path was chosen.
  int32_t (*browseFolder)(void* browseInfo, char16_t* path);
  // Ends tracking state before a one-call dialog (may be null).
  void (*beforeModal)();
};
// Installs the hooks (copied; null: none, every dialog is cancelled) and
// returns the ones in force before.
FileDialogHooks FileDialogHooksSet(const FileDialogHooks* hooks) noexcept;

// ---- Pieces of the runner (tests) ------------------------------------------------------
// One showing's state: the records handed to the dialog calls, the copies
// of the texts they point at, and the filter's types.
struct FileDialogRunner;
// A runner for the settings (borrowed), prepared as a showing prepares it
// (records filled, the filter's types parsed); null when memory is short.
FileDialogRunner* FileDialogRunnerPrepared(FileDialogSettings* settings) noexcept;
void FileDialogRunnerDestroy(FileDialogRunner* runner) noexcept;
// The runner's OPENFILENAMEW (an OPENFILENAMEW*).
void* FileDialogRunnerOpenRecord(FileDialogRunner* runner) noexcept;
// The paths a dialog's file-name buffer names: with multi-select, the
// folder then each name up to the first empty piece, joined with one
// separator (none added after a folder that already ends in one); a buffer
// naming one file gives that path alone.
std::vector<std::u16string> FileDialogChosenPaths(const char16_t* buffer, size_t units, bool multiSelect);
// The suggested name without '/' and ':' (which no file name may hold), cut
// to 259 units.
std::u16string FileDialogSuggestedNameClean(StringRecord* name);
// The OPENFILENAMEW flags of a kind (0 open, 1 save) and multi-select.
uint32_t FileDialogFlags(int32_t kind, bool multiSelect) noexcept;
// The common dialogs' hook procedure and the folder browser's callback.
uintptr_t __stdcall FileDialogHookProc(void* dialog, uint32_t message, uintptr_t wParam, intptr_t lParam);
int32_t __stdcall FolderBrowseCallback(void* window, uint32_t message, intptr_t lParam, intptr_t data);
