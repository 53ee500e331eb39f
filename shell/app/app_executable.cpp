/*
 * Asks Windows for the full path of the running executable, converts it to a UTF-8 string record
 * and wraps that path as a file item object owned by the caller.
 */
#include "shell/app/app_executable.h"

#include <windows.h>

#include <string>

#include "core/strings/string_core.h"
#include "files/items/file_item_object.h"
#include "files/items/item_factories.h"

RT_ENTRY RuntimeObject* AppExecutableFile(int32_t) noexcept {
  // Grown until the whole name fits: a cut name would be another file.
  std::wstring name;
  try {
    name.resize(MAX_PATH);
    for (;;) {
      const DWORD n = GetModuleFileNameW(GetModuleHandleW(nullptr), name.data(), DWORD(name.size()));
      if (n == 0) return nullptr;
      // A result equal to the buffer size means the name was cut: 260 units in a buffer of 260 go
      // round again with 520.
      if (n < name.size()) {
        name.resize(n);
        break;
      }
      if (name.size() >= 32768) return nullptr;
      name.resize(name.size() * 2);
    }
  } catch (...) {
    return nullptr;
  }
  StringRecord* path = nullptr;
  StringFromUTF16Units(&path, reinterpret_cast<const char16_t*>(name.c_str()), int32_t(name.size()));
  StringRecord* utf8 = nullptr;
  StringToUTF8(&path, &utf8);
  StringRelease(path);
  return FileItemObjectWrap(FileItemFromPath(utf8));
}
