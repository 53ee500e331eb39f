// NativeFileItem: record, constructor, path services and navigation.
#include "files/native/native_file_item.h"

#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <new>
#include <utility>
#include <vector>

#include "core/startup/startup.h"
#include "core/strings/string_core.h"
#include "files/streams/file_streams.h"
#include "files/items/item_factories.h"
#include "files/native/native_path.h"
#include "core/base/memory.h"

namespace {
// Owned reference to a folder that stands in for the application's own. The first consuming
// AppFolderBytes call takes it and clears this; an empty text counts as no override.
StringRecord* g_appFolderOverride = nullptr;

// out = a new UTF-8 record of the bytes (null for none). Returns out.
StringRecord** StoreUTF8(StringRecord** out, std::string_view bytes) noexcept {
  // The old value of *out is overwritten, not released, so a caller must not pass a holder that
  // still owns a reference.
  if (out) *out = PathRecordFromUTF8(bytes);
  return out;
}

bool EqualsIgnoringCase(std::wstring_view a, std::wstring_view b) {
  if (a.size() != b.size()) return false;
  // Two empty views are equal without asking the system, since the data pointer of an empty view
  // may be null.
  if (a.empty()) return true;
  return CompareStringOrdinal(a.data(), int(a.size()), b.data(), int(b.size()), TRUE) ==
         CSTR_EQUAL;
}

// Takes off one backslash at most, which turns a drive entry such as "C:\" into the "C:" form that
// items store.
std::wstring_view StripWideBackslash(std::wstring_view path) {
  if (!path.empty() && path.back() == L'\\') path.remove_suffix(1);
  return path;
}

// Folder searches also return the entries "." and "..", which must not show up as children.
bool IsDotName(const wchar_t* name) {
  return CompareStringW(0x400, NORM_IGNORECASE, name, -1, L".", -1) == CSTR_EQUAL ||
         CompareStringW(0x400, NORM_IGNORECASE, name, -1, L"..", -1) == CSTR_EQUAL;
}

// The long form of a UTF-8 path, or the path when it has none.
std::string LongPathNameOf(std::string_view path) {
  const std::wstring wide = WideFromUTF8(path);
  if (wide.empty()) return std::string(path);
  std::wstring buffer(32767, L'\0');
  const DWORD n = GetLongPathNameW(wide.c_str(), buffer.data(), DWORD(buffer.size()));
  // On success n leaves out the terminator; a value that reaches the buffer size is the size
  // needed instead. Both that and 0, the result for a path that does not exist, give the path back
  // unchanged.
  if (n == 0 || n >= buffer.size()) return std::string(path);
  buffer.resize(n);
  return UTF8FromWide(buffer);
}

// The file name of a module, however long.
std::wstring ModuleFileName(HMODULE module) {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(module, buffer.data(), DWORD(buffer.size()));
    if (n == 0) return std::wstring();
    // A name that does not fit is cut and n equals the buffer size, so only a smaller n proves the
    // name complete. The buffer doubles from 260 up to 33280, the last size tried before giving up
    // with an empty name.
    if (n < buffer.size()) {
      buffer.resize(n);
      return buffer;
    }
    if (buffer.size() >= 32768) return std::wstring();
    buffer.resize(buffer.size() * 2);
  }
}

std::string AppFolderBytes(bool consume = true) {
  if (g_appFolderOverride && g_appFolderOverride->length > 0) {
    if (!consume) return PathTextUTF8(g_appFolderOverride);
    // The global is cleared before the text is converted, so the override serves one consuming
    // call; the next one gets the module's folder. With consume false it stays in place for later
    // callers.
    StringRecord* folder = std::exchange(g_appFolderOverride, nullptr);
    std::string bytes = PathTextUTF8(folder);
    StringRelease(folder);
    return bytes;
  }
  // The application's module as start-up recorded it; before start-up, the
  // process's executable.
  auto module = static_cast<HMODULE>(AppModuleHandle());
  if (!module) module = GetModuleHandleW(nullptr);
  return PathFolderPartBytes(UTF8FromWide(ModuleFileName(module)));
}

// The shortcut target of a UTF-8 path (long form), or empty when the file is
// no shortcut. Never shows UI and never searches the disk for a moved target.
std::string ShellLinkTarget(std::string_view path, bool resolve) {
  // Loads the file as a shell link through COM and reads its path. Each failing step, including a
  // file that is no shortcut, leaves target empty, and callers take empty to mean "not a link".
  // With resolve false the target is reported as the link stores it, without checking that it is
  // still there.
  std::string target;
  const std::wstring wide = WideFromUTF8(path);
  if (wide.empty()) return target;
  const HRESULT init = CoInitialize(nullptr);
  IShellLinkW* link = nullptr;
  if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                 reinterpret_cast<void**>(&link))) &&
      link) {
    IPersistFile* file = nullptr;
    if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))) &&
        file) {
      if (SUCCEEDED(file->Load(wide.c_str(), STGM_READ))) {
        bool ok = true;
        // The high word of the flags is the time-out in milliseconds.
        if (resolve) ok = SUCCEEDED(link->Resolve(nullptr, (1 << 16) | SLR_NO_UI | SLR_NOSEARCH));
        if (ok) {
          std::wstring buffer(32768, L'\0');
          // GetPath can succeed and still give an empty path, for a link to something that is not
          // a file, hence the test of the first character. The short form asked for here is
          // expanded again by LongPathNameOf.
          if (SUCCEEDED(link->GetPath(buffer.data(), int(buffer.size()), nullptr, SLGP_SHORTPATH)) &&
              buffer[0] != 0) {
            buffer.resize(wcslen(buffer.c_str()));
            target = LongPathNameOf(UTF8FromWide(buffer));
          }
        }
      }
      file->Release();
    }
    link->Release();
  }
  // S_FALSE means COM was already initialised on this thread, and that call needs its own
  // CoUninitialize too. Any other result, such as a different threading model, added nothing that
  // could be undone.
  if (init == S_OK || init == S_FALSE) CoUninitialize();
  return target;
}

bool FindData(std::string_view path, WIN32_FIND_DATAW* data) {
  const std::wstring wide = WindowsPathOf(path);
  if (wide.empty()) return false;
  WIN32_FIND_DATAW local;
  // One match is enough, so the search is closed at once. A null data asks only whether the path
  // exists.
  HANDLE find = FindFirstFileW(wide.c_str(), data ? data : &local);
  if (find == INVALID_HANDLE_VALUE) return false;
  FindClose(find);
  return true;
}

// True when a bare drive ("C:") is one of the machine's drives.
bool DriveExists(std::string_view drive) {
  std::wstring list(256, L'\0');
  DWORD n = GetLogicalDriveStringsW(DWORD(list.size() - 1), list.data());
  // When the list does not fit, n is the size needed and nothing usable was written, so the call
  // is repeated once with that much room. Passing size() - 1 keeps a final NUL in the buffer.
  if (n >= list.size()) {
    list.assign(size_t(n) + 1, L'\0');
    n = GetLogicalDriveStringsW(DWORD(list.size() - 1), list.data());
  }
  if (n == 0 || n >= list.size()) return false;
  const std::wstring wanted = WideFromUTF8(drive);
  // The list holds NUL-separated entries such as "C:\".
  for (size_t at = 0; at < n && list[at];) {
    // Each view ends at the entry's NUL. With "C:\" and "D:\" in the list, at moves from 0 to 4,
    // because entry.size() is 3 and the NUL adds one.
    const std::wstring_view entry(list.c_str() + at);
    if (EqualsIgnoringCase(StripWideBackslash(entry), wanted)) return true;
    at += entry.size() + 1;
  }
  return false;
}
}  // namespace

// ---- The record -------------------------------------------------------------------

NativeFileItem::NativeFileItem() noexcept = default;

// Turns the given text into the stored form: joined to the application's folder if relative,
// expanded to long names, then stripped of its trailing backslash. A relative path uses up a
// pending folder override. Nothing can be reported from here when memory runs out, so
// NativeFileItemNew checks for that afterwards.
NativeFileItem::NativeFileItem(OwnedString path, bool relative, bool root,
                               uint8_t* invalidOut) noexcept {
  try {
    std::string given = PathTextUTF8(path.get());
    std::string stored = relative ? NativePathJoinBytes(PathStripTrailingBackslashBytes(AppFolderBytes()),
                                                        given, true)
                                  : given;
    stored = LongPathNameOf(stored);
    // The root test needs the text before stripping. A drive root is stored as "C:" and rootFlag
    // alone records that the root is meant and not the drive's current folder.
    rootFlag = (NativePathIsRoot(stored) || root) ? 1 : 0;
    AssignPath(PathStripTrailingBackslashBytes(stored));
    if (invalidOut) {
      const std::wstring wide = WindowsPath();
      // invalidOut is written only when the attributes cannot be read, so the caller must set it
      // beforehand. A missing file in an existing folder gives 0; a missing folder on the way is a
      // different error and gives 1. The path sits in a named string so that nothing is freed
      // between the call and GetLastError.
      if (GetFileAttributesW(wide.c_str()) == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        *invalidOut = (error == ERROR_FILE_NOT_FOUND || error == ERROR_NOT_READY) ? 0 : 1;
      }
    }
  } catch (...) {
    // Memory ran out: the item keeps whatever path it got.
  }
}

NativeFileItem::~NativeFileItem() { StringRelease(path_); }

bool NativeFileItem::AssignPath(std::string_view utf8) noexcept {
  // The new record is made before the old one is released. A failure therefore keeps the current
  // path, and utf8 may itself be a view of that path. A null record is an error only when the text
  // was not empty.
  StringRecord* made = PathRecordFromUTF8(utf8);
  if (!made && !utf8.empty()) return false;
  StringRelease(path_);
  path_ = made;
  return true;
}

// The view borrows the bytes of path_ and goes stale when AssignPath replaces the record or the
// item is destroyed.
std::string_view NativeFileItem::path() const noexcept {
  return path_ ? std::string_view(reinterpret_cast<const char*>(StringBytes(path_)), path_->length)
               : std::string_view();
}

std::wstring NativeFileItem::StoredWidePath() const {
  if (!NativePathBytesValid(path())) return std::wstring();
  std::wstring wide = WideFromUTF8(path());
  // "C:" alone names the drive's current folder; the item means its root.
  if (rootFlag && !wide.empty() && wide.back() != L'\\') wide.push_back(L'\\');
  return wide;
}

std::wstring NativeFileItem::WindowsPath() const {
  // The backslash of a root is added before the conversion, so WindowsPathOf is given "C:\" and
  // not "C:".
  std::string bytes(path());
  if (rootFlag && !bytes.empty() && bytes.back() != '\\') bytes.push_back('\\');
  return WindowsPathOf(bytes);
}

void NativeFileItem::SetError(uint32_t win32) noexcept { lastError = FileErrorFromWin32(win32); }

NativeFileItem* NativeFileItemNew(OwnedString path, bool relative, bool root,
                                  uint8_t* invalidOut) noexcept {
  // The constructor cannot return an error, so the allocation failure counter is compared before
  // and after it. Any failure counted in between discards the item, even if the constructor
  // carried on.
  const uint32_t refused = RtAllocFailureCount();
  NativeFileItem* item = new (std::nothrow) NativeFileItem(std::move(path), relative, root, invalidOut);
  if (item && RtAllocFailureCount() != refused) {
    // The constructor ran out of memory for the stored path: the item
    // would name the wrong place (or none).
    delete item;
    return nullptr;
  }
  return item;
}

NativeFileItem* NativeFileItemFromUTF8(std::string_view path, bool relative, bool root,
                                       uint8_t* invalidOut) noexcept {
  OwnedString record = OwnedString::Adopt(PathRecordFromUTF8(path));
  // An empty path is allowed and gives an item without one. A null record for a path that has text
  // means memory ran out, and an item made from it would have lost its path.
  if (!path.empty() && record.empty()) return nullptr;
  return NativeFileItemNew(std::move(record), relative, root, invalidOut);
}

RT_ENTRY NativeFileItem* NativeFileItemConstruct(void* memory, StringByValue path, uint8_t relative,
                                                 uint8_t root, uint8_t* invalidOut) noexcept {
  // The reference is adopted before memory is tested, so the caller's path is released even when
  // nothing is constructed.
  OwnedString owned = OwnedString::Adopt(path);
  if (!memory) return nullptr;
  return new (memory) NativeFileItem(std::move(owned), relative != 0, root != 0, invalidOut);
}

RT_ENTRY void NativeFileItemSetError(NativeFileItem* item, uint32_t code) noexcept {
  if (item) item->SetError(code);
}

// ---- Navigation ---------------------------------------------------------------------

FileSystemItem* NativeFileItem::Clone() noexcept {
  // The copy shares the path record but goes through the constructor again, which expands the path
  // and works out rootFlag anew. The integer property and the last error are not carried over.
  return NativeFileItemNew(OwnedString::Share(path_), false, false, nullptr);
}

bool NativeFileItem::Exists() noexcept {
  try {
    const std::string_view p = path();
    if (p.empty()) return false;
    if (rootFlag && p.size() >= 2 && p[0] == '\\' && p[1] == '\\') {
      // FindFirstFileW never finds a share root; its attributes can be read.
      return GetFileAttributesW(WindowsPath().c_str()) != INVALID_FILE_ATTRIBUTES;
    }
    if (FindData(p, nullptr)) return true;
    // A search finds no entry for a drive root, so a path such as "C:" is looked up in the drive
    // list. That list does not depend on a medium: a drive with no disc in it still exists.
    if (p.back() == ':') return DriveExists(p);
    return false;
  } catch (...) {
    return false;
  }
}

bool NativeFileItem::IsFolder() noexcept {
  // A root counts as a folder without a look at the disk, so this holds even for a drive that is
  // not there.
  if (rootFlag) return true;
  try {
    const DWORD attributes = GetFileAttributesW(WindowsPath().c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
  } catch (...) {
    return false;
  }
}

StringRecord** NativeFileItem::Name(StringRecord** out) noexcept {
  try {
    const NativePathParts parts = NativePathSplitBytes(path());
    // A root has no leaf, so its root part serves as its name.
    return StoreUTF8(out, parts.leaf.empty() ? parts.root : parts.leaf);
  } catch (...) {
    return StoreUTF8(out, {});
  }
}

StringRecord** NativeFileItem::NativePath(StringRecord** out) noexcept {
  try {
    std::string p(path());
    // The trailing backslash marks a folder, and IsFolder asks the disk: "C:\Temp" becomes
    // "C:\Temp\" while that folder exists and stays as it is when it does not.
    if (IsFolder() && (p.empty() || p.back() != '\\')) p.push_back('\\');
    return StoreUTF8(out, p);
  } catch (...) {
    return StoreUTF8(out, {});
  }
}

StringRecord** NativeFileItem::ShortPath(StringRecord** out) noexcept {
  try {
    const std::wstring wide = StoredWidePath();
    std::wstring buffer(MAX_PATH, L'\0');
    DWORD n = GetShortPathNameW(wide.c_str(), buffer.data(), DWORD(buffer.size()));
    // A result that reaches the buffer size is the size needed, terminator included, so the call
    // is made once more with enough room. If there is still no short form, for example because the
    // file is missing, the stored path is returned.
    if (n >= buffer.size()) {
      buffer.assign(size_t(n) + 1, L'\0');
      n = GetShortPathNameW(wide.c_str(), buffer.data(), DWORD(buffer.size()));
    }
    if (n == 0 || n >= buffer.size()) return StoreUTF8(out, path());
    buffer.resize(n);
    // The root of a drive keeps the stored form ("C:").
    std::string shortPath = UTF8FromWide(buffer);
    if (rootFlag) shortPath.assign(PathStripTrailingBackslashBytes(shortPath));
    return StoreUTF8(out, shortPath);
  } catch (...) {
    return StoreUTF8(out, path());
  }
}

StringRecord** NativeFileItem::URLPath(StringRecord** out) noexcept {
  return NativeFileItemURLPath(this, out);
}

// Gives a new item that the caller must destroy, or null for a root and for a path without a root
// part. When the directory part is empty, the parent is the root itself and is constructed with
// root set.
FileSystemItem* NativeFileItem::Parent() noexcept {
  if (rootFlag) return nullptr;
  try {
    const NativePathParts parts = NativePathSplitBytes(path());
    if (parts.root.empty()) return nullptr;
    if (!parts.directory.empty())
      return NativeFileItemFromUTF8(parts.root + parts.directory,
                               false, false, nullptr);
    return NativeFileItemFromUTF8(parts.root, false, true,
                             nullptr);
  } catch (...) {
    return nullptr;
  }
}

// Calls visit with the name of each entry, in the order the file system returns them, until visit
// returns false. A folder that cannot be searched looks the same as an empty one.
template <typename Visit>
void NativeFileItem::ScanChildren(Visit visit) noexcept {
  try {
    std::string pattern(path());
    pattern.append(NativePathLiteral::Wildcard);
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW(WindowsPathOf(pattern).c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return;
    do {
      if (IsDotName(data.cFileName)) continue;
      if (!visit(data.cFileName)) break;
    } while (FindNextFileW(find, &data));
    FindClose(find);
  } catch (...) {
  }
}

int32_t NativeFileItem::Count() noexcept {
  if (invalid) return 0;
  int32_t count = 0;
  // Walks the whole folder on each call. It uses the same scan as ChildAt, so the indexes 0 to
  // Count() - 1 are valid as long as the folder does not change.
  ScanChildren([&](const wchar_t*) {
    ++count;
    return true;
  });
  return count;
}

// Builds the child's path from text and does not check that the child exists, so the item may name
// a file yet to be created. The caller owns the result.
FileSystemItem* NativeFileItem::ChildNamed(std::string_view name, int32_t flags) noexcept {
  try {
    std::string childPath(path());
    if (IsFolder()) childPath.append(NativePathLiteral::Separator);
    childPath.append(name);
    FileSystemItem* child =
        NativeFileItemFromUTF8(childPath, false, false, nullptr);
    // Resolving gets the address of the pointer, so the item returned is whatever it leaves there,
    // not necessarily the one made above.
    if (child && flags) ItemResolveInPlace(&child, flags);
    return child;
  } catch (...) {
    return nullptr;
  }
}

FileSystemItem* NativeFileItem::ChildAt(int32_t index, int32_t flags) noexcept {
  if (invalid || index < 0) return nullptr;
  std::string name;
  bool found = false;
  int32_t position = 0;
  ScanChildren([&](const wchar_t* entry) {
    // The position is compared before it is raised: for index 2, entries 0 and 1 are passed over
    // and the third ends the scan. An index past the end leaves found false and gives null.
    if (position++ != index) return true;
    name = UTF8FromWide(entry);
    found = true;
    return false;
  });
  return found ? ChildNamed(name, flags) : nullptr;
}

void NativeFileItem::ChildList(ItemList& out, int32_t flags) noexcept {
  if (invalid) return;
  // Names are collected first and items made after the scan, so no search is open while ChildNamed
  // reads the disk or resolves links. One scan serves the whole list, where calling ChildAt for
  // each index would start over every time.
  std::vector<std::string> names;
  ScanChildren([&](const wchar_t* entry) {
    // Caught here because an exception leaving the visitor would skip FindClose in ScanChildren.
    // The scan stops and the names gathered so far are still listed.
    try {
      names.push_back(UTF8FromWide(entry));
    } catch (...) {
      return false;
    }
    return true;
  });
  for (const std::string& name : names)
    if (!out.Append(ChildNamed(name, flags))) break;
}

FileSystemItem* NativeFileItem::Child(OwnedString name, int32_t flags) noexcept {
  if (invalid || !IsFolder()) return nullptr;
  try {
    return ChildNamed(PathTextUTF8(name.get()), flags);
  } catch (...) {
    return nullptr;
  }
}

FileSystemItem* NativeFileItem::ResolveAlias(int32_t) noexcept {
  try {
    std::string target = ShellLinkTarget(path(), true);
    // An item that is no shortcut resolves to a new item with its own path, so the caller gets a
    // separate object to destroy in either case.
    if (target.empty()) target.assign(path());
    return NativeFileItemFromUTF8(target, false, false, nullptr);
  } catch (...) {
    return nullptr;
  }
}

bool NativeFileItem::IsAlias() noexcept {
  try {
    // The stored target is enough here, so a shortcut whose target has gone is still an alias. A
    // target equal to the item's own path does not count as one.
    const std::string target = ShellLinkTarget(path(), false);
    return !target.empty() && !EqualsIgnoringCase(WideFromUTF8(target), WideFromUTF8(path()));
  } catch (...) {
    return false;
  }
}

bool NativeFileItem::SetPath(OwnedString newPath) noexcept {
  try {
    // A text that could not be converted for lack of memory comes back
    // empty: it must not become the item's path.
    const uint32_t refused = RtAllocFailureCount();
    const std::string stored = LongPathNameOf(PathTextUTF8(newPath.get()));
    if (RtAllocFailureCount() != refused) return false;
    // The path is replaced before rootFlag, so a failure leaves both as they were. As in the
    // constructor, the root test uses the text before stripping.
    if (!AssignPath(PathStripTrailingBackslashBytes(stored))) return false;
    rootFlag = NativePathIsRoot(stored) ? 1 : 0;
    return true;
  } catch (...) {
    return false;
  }
}

bool NativeFileItem::SameFileAs(FileSystemItem* other) noexcept {
  if (other == this) return true;
  // A null pointer or an item of another class fails the cast and is never the same file.
  auto* native = dynamic_cast<NativeFileItem*>(other);
  if (!native) return false;
  try {
    // Compares the stored paths, not the files behind them: a mapped drive and its share path, or
    // two hard links, count as different.
    return EqualsIgnoringCase(WideFromUTF8(path()), WideFromUTF8(native->path()));
  } catch (...) {
    return false;
  }
}


// ---- Path services over records ---------------------------------------------------------

RT_ENTRY void NativePathSplit(StringByValue path, StringRecord** root, StringRecord** directory,
                              StringRecord** leaf) noexcept {
  OwnedString owned = OwnedString::Adopt(path);
  StringRecord** const outs[] = {root, directory, leaf};
  try {
    const uint32_t refused = RtAllocFailureCount();
    const NativePathParts parts = NativePathSplitBytes(PathTextUTF8(owned.get()));
    StoreUTF8(root, parts.root);
    StoreUTF8(directory, parts.directory);
    StoreUTF8(leaf, parts.leaf);
    // The counter covers the conversion of the input as well as the three records, so an unchanged
    // count means every part is complete.
    if (RtAllocFailureCount() == refused) return;
    // Some part could not be made: a root without its leaf would read as
    // another path, so no part is given.
    for (StringRecord** out : outs) {
      if (!out) continue;
      StringRelease(*out);
      *out = nullptr;
    }
  } catch (...) {
    // StoreUTF8 does not throw, so an exception can only come from converting or splitting, before
    // any part was stored. There is nothing to release, and the outputs are just set to empty.
    for (StringRecord** out : outs) StoreUTF8(out, {});
  }
}

RT_ENTRY StringRecord** NativePathJoin(StringRecord** out, StringByValue base,
                                       StringByValue relative, uint8_t mode) noexcept {
  OwnedString b = OwnedString::Adopt(base), r = OwnedString::Adopt(relative);
  try {
    // Only a mode of exactly 1 turns the join's flag on; any other value acts like 0.
    return StoreUTF8(out, NativePathJoinBytes(PathTextUTF8(b.get()), PathTextUTF8(r.get()), mode == 1));
  } catch (...) {
    return StoreUTF8(out, {});
  }
}

RT_ENTRY StringRecord** PathStripTrailingBackslash(StringRecord** out,
                                                   StringByValue path) noexcept {
  OwnedString owned = OwnedString::Adopt(path);
  try {
    return StoreUTF8(out, PathStripTrailingBackslashBytes(PathTextUTF8(owned.get())));
  } catch (...) {
    return StoreUTF8(out, {});
  }
}

RT_ENTRY StringRecord** NativePathWithLongPrefix(StringByValue path, StringRecord** out) noexcept {
  OwnedString owned = OwnedString::Adopt(path);
  try {
    return StoreUTF8(out, NativePathWithLongPrefixBytes(PathTextUTF8(owned.get())));
  } catch (...) {
    return StoreUTF8(out, {});
  }
}

RT_ENTRY StringRecord** NativeLongPathName(StringRecord** out, StringByValue path) noexcept {
  OwnedString owned = OwnedString::Adopt(path);
  try {
    return StoreUTF8(out, LongPathNameOf(PathTextUTF8(owned.get())));
  } catch (...) {
    return StoreUTF8(out, {});
  }
}

RT_ENTRY StringRecord** AppFolderPath(StringRecord** out) noexcept {
  try {
    // Consumes a pending override: the first call after AppFolderOverrideSet returns that folder
    // and the next one the application's own. AppFolderPeekUTF8 reads it without using it up.
    return StoreUTF8(out, AppFolderBytes());
  } catch (...) {
    return StoreUTF8(out, {});
  }
}

std::string AppFolderPeekUTF8() {
  return AppFolderBytes(false);
}

void AppFolderOverrideSet(OwnedString folder) noexcept {
  // An earlier override that nobody used is dropped here. Passing an empty folder clears the
  // override.
  StringRelease(g_appFolderOverride);
  g_appFolderOverride = folder.release();
}

RT_ENTRY StringRecord** PathFolderPart(StringRecord** out, StringByValue path) noexcept {
  OwnedString owned = OwnedString::Adopt(path);
  try {
    return StoreUTF8(out, PathFolderPartBytes(PathTextUTF8(owned.get())));
  } catch (...) {
    return StoreUTF8(out, {});
  }
}

RT_ENTRY StringRecord** ShellLinkResolve(NativeFileItem* item, StringRecord** out,
                                         RtBool noResolve) noexcept {
  if (!item) return StoreUTF8(out, {});
  try {
    // The flag is inverted: zero lets the shell resolve the link, nonzero takes the stored target
    // as it is. An item that is no shortcut gives its own path.
    const std::string target = ShellLinkTarget(item->path(), !noResolve);
    return StoreUTF8(out, target.empty() ? item->path() : std::string_view(target));
  } catch (...) {
    return StoreUTF8(out, item->path());
  }
}

RT_ENTRY RtBool NativePathFindData(StringByValue path, _WIN32_FIND_DATAW* data) noexcept {
  // This takes over one reference to path, so a caller that goes on using its record must retain
  // it before the call.
  OwnedString owned = OwnedString::Adopt(path);
  try {
    return RtBoolOf(FindData(PathTextUTF8(owned.get()), data));
  } catch (...) {
    return 0;
  }
}

RT_ENTRY StringRecord** UTF16CStringToString(StringRecord** out, const char16_t* text) noexcept {
  if (!out) return out;
  *out = nullptr;
  if (!text) return out;
  size_t n = 0;
  while (text[n]) ++n;
  // The limit keeps the cast to int32_t exact, and even the size in bytes fits: 0x3FFFFFFF units
  // are 2147483646 bytes. A longer text gives null, as a null text does.
  if (n > 0x3FFFFFFF) return out;
  StringFromUTF16Units(out, text, int32_t(n));
  return out;
}
