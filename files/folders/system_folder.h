// Well-known folders by the framework's integer codes (1000 to 1048): the
// temporary folder, the current directory, the shell's special folders with
// the system and Windows directories as fallbacks, and the recycle bin.
#pragma once

#include "core/base/api.h"
#include "files/items/file_system_item.h"

// Framework codes with a meaning of their own (the rest are the shell's).
namespace SpecialFolderCode {
constexpr int32_t Trash = 1000;
constexpr int32_t Temporary = 1001;
constexpr int32_t Documents = 1010;
constexpr int32_t DocumentsParent = 1041;
constexpr int32_t CurrentDirectory = 1047;
constexpr int32_t First = 1000;
constexpr int32_t Last = 1048;
}  // namespace SpecialFolderCode

// The shell folder id (CSIDL) behind a code, or -1 for the codes that are
// not shell folders (1000, 1001, 1047, the unused codes and codes out of
// range). 1041 gives the documents folder's id (its parent is taken after).
int32_t SpecialFolderShellId(int32_t code) noexcept;

// A new item for the folder of `code`, owned by the caller; null for codes
// out of range or unused, and when the system has no such folder. Code 1000
// gives the recycle bin: an item whose IsTrash is true, so that moving an
// item onto it moves the item to the recycle bin.
RT_ENTRY FileSystemItem* SpecialFolderItemGet(int32_t code) noexcept;

// The recycle bin as an item (IsTrash true; a folder that always exists,
// with no path and no children of its own). Null when memory is short.
FileSystemItem* TrashItemNew() noexcept;
