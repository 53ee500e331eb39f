#include "files/items/temporary_item.h"

#include <windows.h>

#include "core/strings/string_core.h"
#include "files/items/file_item_object.h"
#include "files/items/item_factories.h"
#include "files/native/native_file_item.h"

RT_ENTRY RuntimeObject* TemporaryFileItemNew() noexcept {
  wchar_t folder[MAX_PATH + 1];
  const DWORD n = GetTempPathW(MAX_PATH + 1, folder);
  if (n == 0 || n > MAX_PATH) return nullptr;
  wchar_t name[MAX_PATH];
  // Unique 0: the system picks a free name and makes the file, so no other
  // caller can take the same name in between.
  if (GetTempFileNameW(folder, L"art", 0, name) == 0) return nullptr;
  StringRecord* wide = nullptr;
  StringFromUTF16Units(&wide, reinterpret_cast<const char16_t*>(name), int32_t(lstrlenW(name)));
  StringRecord* utf8 = nullptr;
  StringToUTF8(&wide, &utf8);
  StringRelease(wide);
  FileSystemItem* item = FileItemFromPath(utf8);  // takes the path
  if (!item) {
    DeleteFileW(name);
    return nullptr;
  }
  RuntimeObject* object = FileItemObjectWrap(item);
  if (!object) DeleteFileW(name);
  return object;
}

RT_ENTRY RtBool NativeFileItemExists(NativeFileItem* item) noexcept {
  return item ? RtBoolOf(item->Exists()) : 0;
}
