/*
 * Turns an integer folder code into a newly made file item. SpecialFolderItemGet answers the
 * recycle bin, temporary folder and current directory itself; other codes go through a table whose
 * row gives the shell id to look up and the Windows call to use when the shell knows no such id.
 * The path found is passed on as UTF-8 to make a native item, and one code then swaps that item
 * for its parent. The recycle bin has no path, so it is a class of its own that answers from
 * constants and the shell's display name.
 */
#include "files/folders/system_folder.h"

#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>

#include <new>
#include <string>

#include "core/strings/utf8_wide.h"
#include "files/native/native_file_item.h"

namespace {
enum class Fallback { None, SystemDirectory, WindowsDirectory };

struct ShellFolder {
  int32_t code;
  int32_t csidl;
  // Used only when the shell returns no id list. A list that has no file system path leaves the
  // path empty, and then the fallback is not tried.
  Fallback fallback;
};

// Pairs of codes that name one folder appear as two rows.
constexpr ShellFolder kShellFolders[] = {
    {1002, CSIDL_FONTS, Fallback::None},
    {1003, CSIDL_APPDATA, Fallback::None},
    {1005, CSIDL_STARTUP, Fallback::None},
    {1006, CSIDL_APPDATA, Fallback::None},
    {1007, CSIDL_SYSTEM, Fallback::SystemDirectory},
    {1009, CSIDL_DESKTOPDIRECTORY, Fallback::None},
    {1010, CSIDL_PERSONAL, Fallback::None},
    {1011, CSIDL_PROGRAMS, Fallback::None},
    {1012, CSIDL_SYSTEM, Fallback::SystemDirectory},
    {1013, CSIDL_COMMON_APPDATA, Fallback::None},
    {1014, CSIDL_COMMON_DESKTOPDIRECTORY, Fallback::None},
    {1015, CSIDL_FAVORITES, Fallback::None},
    {1016, CSIDL_COMMON_FAVORITES, Fallback::None},
    {1017, CSIDL_COMMON_DOCUMENTS, Fallback::None},
    {1018, CSIDL_COOKIES, Fallback::None},
    {1019, CSIDL_HISTORY, Fallback::None},
    {1020, CSIDL_INTERNET_CACHE, Fallback::None},
    {1021, CSIDL_MYMUSIC, Fallback::None},
    {1022, CSIDL_MYPICTURES, Fallback::None},
    {1023, CSIDL_PROGRAM_FILES, Fallback::None},
    {1024, CSIDL_PROGRAM_FILES_COMMON, Fallback::None},
    {1025, CSIDL_RECENT, Fallback::None},
    {1026, CSIDL_SENDTO, Fallback::None},
    {1027, CSIDL_WINDOWS, Fallback::WindowsDirectory},
    {1028, CSIDL_WINDOWS, Fallback::WindowsDirectory},
    {1029, CSIDL_COMMON_STARTUP, Fallback::None},
    {1030, CSIDL_TEMPLATES, Fallback::None},
    {1031, CSIDL_COMMON_TEMPLATES, Fallback::None},
    {1032, CSIDL_NETHOOD, Fallback::None},
    {1033, CSIDL_PRINTHOOD, Fallback::None},
    {1041, CSIDL_PERSONAL, Fallback::None},
    {1046, CSIDL_COMMON_APPDATA, Fallback::None},
    {1048, CSIDL_MYVIDEO, Fallback::None},
};

// Null for codes without a row, which include 1000, 1001 and 1047: the switch in
// SpecialFolderItemGet must take those before the table is asked.
const ShellFolder* ShellFolderOf(int32_t code) {
  for (const ShellFolder& row : kShellFolders)
    if (row.code == code) return &row;
  return nullptr;
}

// The text of a call that fills a buffer and returns the units it wrote,
// or, when the buffer is too small, the units it needs: retried with the
// size asked for, so that nothing past what was written is ever read.
template <typename Call>
std::wstring SizedText(Call call) {
  std::wstring buffer(MAX_PATH + 1, L'\0');
  // The length can change between two calls, as when another thread changes the current directory,
  // so the retries are bounded and end in an empty text.
  for (int attempt = 0; attempt < 4; ++attempt) {
    const UINT n = call(buffer.data(), UINT(buffer.size()));
    if (n == 0) return std::wstring();
    // On success the count leaves out the terminator, so it is below the buffer size. With 261
    // units, a 300-unit directory returns 301; the buffer grows to 302, the next call returns 300
    // and the text is cut to that.
    if (n < buffer.size()) {
      buffer.resize(n);
      return buffer;
    }
    buffer.assign(size_t(n) + 1, L'\0');
  }
  return std::wstring();
}

// The shell's path of a folder id; false when the shell has none.
bool ShellFolderPath(int32_t csidl, bool* lookedUp, std::wstring* path) {
  *lookedUp = false;
  IMalloc* allocator = nullptr;
  // The allocator is fetched before the list it must free, so a list is never held without the
  // means to release it.
  if (FAILED(SHGetMalloc(&allocator)) || !allocator) return false;
  LPITEMIDLIST list = nullptr;
  if (SUCCEEDED(SHGetSpecialFolderLocation(nullptr, csidl, &list)) && list) {
    *lookedUp = true;
    wchar_t buffer[MAX_PATH + 1] = {};
    // A failure here leaves the path as it was while the lookup still counts as done; the caller
    // then has an empty path and gets no item.
    if (SHGetPathFromIDListW(list, buffer)) path->assign(buffer);
    allocator->Free(list);
  }
  allocator->Release();
  return *lookedUp;
}

FileSystemItem* ItemForPath(const std::wstring& path) {
  if (path.empty()) return nullptr;
  try {
    return NativeFileItemFromUTF8(UTF8FromWide(path), false,
                             false, nullptr);
  } catch (...) {
    return nullptr;
  }
}

// The recycle bin: no path of its own, never listed; moving an item onto it
// recycles the item.
class TrashItem final : public FileSystemItem {
 public:
  FileSystemItem* Clone() noexcept override { return TrashItemNew(); }
  bool Exists() noexcept override { return true; }
  bool IsFolder() noexcept override { return true; }
  bool IsTrash() noexcept override { return true; }
  // The shell's name for the recycle bin.
  StringRecord** Name(StringRecord** out) noexcept override {
    if (!out) return out;
    *out = nullptr;
    LPITEMIDLIST list = nullptr;
    if (FAILED(SHGetSpecialFolderLocation(nullptr, CSIDL_BITBUCKET, &list)) || !list) return out;
    SHFILEINFOW info = {};
    // SHGFI_PIDL makes the shell read the first argument as an id list instead of a path, hence
    // the cast.
    if (SHGetFileInfoW(reinterpret_cast<LPCWSTR>(list), 0, &info, sizeof info,
                       SHGFI_PIDL | SHGFI_DISPLAYNAME)) {
      try {
        *out = PathRecordFromUTF8(UTF8FromWide(info.szDisplayName));
      } catch (...) {
      }
    }
    // Reached after a failed conversion as well, since the catch above swallows the exception; the
    // name is then null.
    CoTaskMemFree(list);
    return out;
  }
  StringRecord** NativePath(StringRecord** out) noexcept override {
    if (out) *out = nullptr;
    return out;
  }
  // There is no path to compare, so two separate recycle bin items count as the same file.
  bool SameFileAs(FileSystemItem* other) noexcept override { return other && other->IsTrash(); }
};
}  // namespace

FileSystemItem* TrashItemNew() noexcept { return new (std::nothrow) TrashItem(); }

int32_t SpecialFolderShellId(int32_t code) noexcept {
  const ShellFolder* row = ShellFolderOf(code);
  return row ? row->csidl : -1;
}

RT_ENTRY FileSystemItem* SpecialFolderItemGet(int32_t code) noexcept {
  try {
    switch (code) {
      case SpecialFolderCode::Trash:
        return TrashItemNew();
      case SpecialFolderCode::Temporary:
        return ItemForPath(SizedText([](wchar_t* b, UINT n) { return UINT(GetTempPathW(n, b)); }));
      case SpecialFolderCode::CurrentDirectory: {
        // Taken as it is: no test of the text (it may even be empty).
        const std::wstring current =
            SizedText([](wchar_t* b, UINT n) { return UINT(GetCurrentDirectoryW(n, b)); });
        return NativeFileItemFromUTF8(UTF8FromWide(current),
                                 false, false, nullptr);
      }
      default:
        break;
    }
    const ShellFolder* row = ShellFolderOf(code);
    if (!row) return nullptr;
    bool lookedUp = false;
    std::wstring path;
    if (!ShellFolderPath(row->csidl, &lookedUp, &path)) {
      if (row->fallback == Fallback::SystemDirectory)
        path = SizedText([](wchar_t* b, UINT n) { return GetSystemDirectoryW(b, n); });
      else if (row->fallback == Fallback::WindowsDirectory)
        path = SizedText([](wchar_t* b, UINT n) { return GetWindowsDirectoryW(b, n); });
    }
    FileSystemItem* item = ItemForPath(path);
    // 1041 shares its shell id with 1010 and differs only here: documents in C:\Users\Me\Documents
    // give C:\Users\Me. The parent is taken while the item still exists, and a null parent is
    // returned as null.
    if (item && code == SpecialFolderCode::DocumentsParent) {
      FileSystemItem* parent = item->Parent();
      ItemDestroy(item);
      item = parent;
    }
    return item;
  } catch (...) {
    return nullptr;
  }
}
