// The file operations of NativeFileItem: length, the stream openers, create
// folder, delete, rename, copy, move, launch and the recycle bin. Every
// failing Windows call leaves its framework code in the last error, except
// the stream openers, which leave the stream's own Windows code.
//
// Long paths: everything here goes to Windows in the long-path form
// (WindowsPath), except the launch and the recycle bin, whose shell calls
// take no long-path prefix: they get the stored path as it is.
#include <windows.h>
#include <shellapi.h>

#include <string>

#include "files/items/item_factories.h"
#include "files/native/native_file_item.h"
#include "files/native/native_path.h"
#include "files/native/native_shell_hooks.h"
#include "files/streams/byte_stream.h"

namespace {
FileLaunchHook g_launchHook = nullptr;
FileOperationHook g_operationHook = nullptr;

// The stream flags of an item's open mode: 1 reads, anything else reads and writes.
uint32_t OpenFlags(int32_t mode, bool exclusive) {
  uint32_t flags = mode == 1 ? StreamAccess::Read : StreamAccess::Read | StreamAccess::Write;
  if (exclusive) flags |= StreamAccess::Exclusive;
  return flags;
}

std::wstring CurrentDirectory() {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetCurrentDirectoryW(DWORD(buffer.size()), buffer.data());
    if (n == 0) return std::wstring();
    if (n < buffer.size()) {
      buffer.resize(n);
      return buffer;
    }
    buffer.assign(n, L'\0');  // n counts the closing zero as well
  }
}

bool EqualIgnoringCase(std::wstring_view a, std::wstring_view b) {
  if (a.size() != b.size()) return false;
  if (a.empty()) return true;
  return CompareStringOrdinal(a.data(), int(a.size()), b.data(), int(b.size()), TRUE) == CSTR_EQUAL;
}

std::wstring_view WithoutPrefixOrSeparator(std::wstring_view path) {
  if (path.size() >= 4 && path.substr(0, 4) == L"\\\\?\\") path.remove_prefix(4);
  if (!path.empty() && path.back() == L'\\') path.remove_suffix(1);
  return path;
}

// The target path of a copy or move onto `destination`; false when memory
// ran out for the destination's path, which would otherwise leave the bare
// leaf: a path in whatever the current directory is.
bool TargetPath(NativeFileItem* item, FileSystemItem* destination, std::string* target) {
  const uint32_t refused = RtAllocFailureCount();
  OwnedString native;
  destination->NativePath(native.holder());
  *target = PathTextUTF8(native.get());
  if (RtAllocFailureCount() != refused) return false;
  if (destination->IsFolder()) {
    if (!target->empty() && target->back() != '\\') target->append(NativePathLiteral::Separator);
    target->append(NativePathSplitBytes(item->path()).leaf);
  }
  return true;
}
}  // namespace

FileLaunchHook FileLaunchHookGet() noexcept { return g_launchHook; }
FileOperationHook FileOperationHookGet() noexcept { return g_operationHook; }
void FileLaunchHookSet(FileLaunchHook hook) noexcept { g_launchHook = hook; }
void FileOperationHookSet(FileOperationHook hook) noexcept { g_operationHook = hook; }

int64_t NativeFileItem::Length() noexcept {
  WIN32_FIND_DATAW data;
  StringRetainRecord(pathRecord());
  if (!NativePathFindData(pathRecord(), &data)) return 0;
  return (int64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

ByteStream* NativeFileItem::OpenStream(int32_t mode) noexcept {
  return HandleStreamOpen(pathRecord(), OpenFlags(mode, false), &lastError);
}

ByteStream* NativeFileItem::OpenStreamExclusive(int32_t mode) noexcept {
  return HandleStreamOpen(pathRecord(), OpenFlags(mode, true), &lastError);
}

ByteStream* NativeFileItem::CreateStream(OwnedString) noexcept {
  if (invalid) return nullptr;
  ByteStream* stream = HandleStreamCreate(pathRecord(), &lastError);
  if (stream) streamMade = 1;
  return stream;
}

bool NativeFileItem::CreateAsFolder() noexcept {
  lastError = 0;
  try {
    if (CreateDirectoryW(WindowsPath().c_str(), nullptr)) return true;
    SetError(GetLastError());
  } catch (...) {
    lastError = FileError::NoMemoryOrDisk;
  }
  return false;
}

bool NativeFileItem::Delete() noexcept {
  lastError = 0;
  try {
    const std::wstring wide = WindowsPath();
    if (IsFolder()) {
      if (RemoveDirectoryW(wide.c_str())) return true;
      SetError(GetLastError());
      if (lastError != FileError::InUse) return false;
      // The process's own current directory keeps a folder in use: step out
      // of it to the folder's parent. A folder held by anyone else stays put
      // and so does the current directory.
      const std::wstring folder(WithoutPrefixOrSeparator(StoredWidePath()));
      const std::wstring current(WithoutPrefixOrSeparator(CurrentDirectory()));
      const bool inside =
          EqualIgnoringCase(current, folder) ||
          (current.size() > folder.size() && current[folder.size()] == L'\\' &&
           EqualIgnoringCase(std::wstring_view(current).substr(0, folder.size()), folder));
      if (!inside) return false;
      std::string parent = PathFolderPartBytes(path());
      if (parent.empty()) return false;
      if (parent.back() != '\\') parent.append(NativePathLiteral::Separator);
      if (!SetCurrentDirectoryW(WideFromUTF8(parent).c_str())) return false;
      lastError = 0;
      if (RemoveDirectoryW(wide.c_str())) return true;
    } else if (DeleteFileW(wide.c_str())) {
      return true;
    }
    SetError(GetLastError());
  } catch (...) {
    lastError = FileError::NoMemoryOrDisk;
  }
  return false;
}

bool NativeFileItem::Rename(OwnedString name) noexcept {
  lastError = 0;
  try {
    // Whatever the item will hold is made before the file moves: a moved
    // file whose item lost its path for lack of memory would be out of
    // the application's reach.
    const uint32_t refused = RtAllocFailureCount();
    const std::string newPath = NativePathJoinBytes(path(), PathTextUTF8(name.get()), false);
    OwnedString moved =
        OwnedString::Adopt(PathRecordFromUTF8(PathStripTrailingBackslashBytes(newPath)));
    if (RtAllocFailureCount() != refused) {
      lastError = FileError::NoMemoryOrDisk;
      return false;
    }
    if (!MoveFileW(WindowsPath().c_str(), WindowsPathOf(newPath).c_str())) {
      SetError(GetLastError());
      return false;
    }
    // The long form is stored when it can be; the path as joined names the
    // same file.
    if (!SetPath(OwnedString::Share(moved.get()))) {
      StringRelease(path_);
      path_ = moved.release();
      rootFlag = NativePathIsRoot(newPath) ? 1 : 0;
    }
    return true;
  } catch (...) {
    lastError = FileError::NoMemoryOrDisk;
    return false;
  }
}

bool NativeFileItem::CopyTo(FileSystemItem* destination) noexcept {
  lastError = 0;
  if (!destination) {
    lastError = FileError::InvalidArgument;
    return false;
  }
  if (destination->IsVolumeEntry()) {
    if (ItemStreamCopy(this, destination)) return true;
    // The stream copy names no error of its own: a source that opened and
    // a destination that could not take the bytes is short of memory or
    // of room, never a success.
    if (lastError == 0) lastError = FileError::NoMemoryOrDisk;
    return false;
  }
  try {
    std::string targetPath;
    if (!TargetPath(this, destination, &targetPath)) {
      lastError = FileError::NoMemoryOrDisk;
      return false;
    }
    // A file copied onto itself is already there; CopyFileW would refuse it
    // as an existing file.
    if (!path().empty() && EqualIgnoringCase(WideFromUTF8(targetPath), WideFromUTF8(path())))
      return true;
    const std::wstring target = WindowsPathOf(targetPath);
    if (CopyFileW(WindowsPath().c_str(), target.c_str(), TRUE)) return true;
    SetError(GetLastError());
  } catch (...) {
    lastError = FileError::NoMemoryOrDisk;
  }
  return false;
}

bool NativeFileItem::MoveTo(FileSystemItem* destination) noexcept {
  lastError = 0;
  if (!destination) {
    lastError = FileError::InvalidArgument;
    return false;
  }
  if (destination->IsTrash()) return MoveToTrash();
  if (destination->IsVolumeEntry()) return CopyTo(destination) && Delete();
  try {
    std::string targetPath;
    if (!TargetPath(this, destination, &targetPath)) {
      lastError = FileError::NoMemoryOrDisk;
      return false;
    }
    const std::wstring target = WindowsPathOf(targetPath);
    if (MoveFileW(WindowsPath().c_str(), target.c_str())) return true;
    SetError(GetLastError());
  } catch (...) {
    lastError = FileError::NoMemoryOrDisk;
  }
  return false;
}

bool NativeFileItem::Launch(OwnedString parameters, bool activate) noexcept {
  lastError = 0;
  try {
    const std::wstring file = StoredWidePath();
    const FileLaunchHook launch = g_launchHook;
    // An item without a path would open whatever the shell opens for "".
    if (file.empty()) {
      lastError = FileError::NotFound;
      return false;
    }
    if (!launch) {
      SetError(ERROR_NOT_SUPPORTED);
      return false;
    }
    const std::wstring arguments = WideFromUTF8(PathTextUTF8(parameters.get()));
    const intptr_t result =
        launch(kLaunchVerb, reinterpret_cast<const char16_t*>(file.c_str()),
               arguments.empty() ? nullptr : reinterpret_cast<const char16_t*>(arguments.c_str()),
               activate ? SW_SHOW : SW_SHOWNOACTIVATE);
    if (result > 32) return true;
    SetError(result == 0 ? ERROR_NOT_ENOUGH_MEMORY : uint32_t(result));
  } catch (...) {
    lastError = FileError::NoMemoryOrDisk;
  }
  return false;
}

bool NativeFileItem::MoveToTrash() noexcept {
  try {
    const FileOperationHook operation = g_operationHook;
    std::wstring list = StoredWidePath();
    if (list.empty() || !operation) return false;
    // A drive root's stored form ends with its separator; the shell wants none.
    if (list.size() > 3 && list.back() == L'\\') list.pop_back();
    list.push_back(L'\0');  // the list ends with a second zero (c_str adds the first)
    // No question and no error box may stop a program without a user; the
    // shell must ask before destroying what it cannot recycle (a volume
    // without a recycle bin, an item too large for it) instead of doing so
    // and reporting success.
    const uint16_t flags =
        FOF_ALLOWUNDO | FOF_NOCONFIRMATION | FOF_NOERRORUI | FOF_SILENT | FOF_WANTNUKEWARNING;
    int32_t aborted = 0;
    const int32_t result =
        operation(FO_DELETE, reinterpret_cast<const char16_t*>(list.c_str()), nullptr, flags, &aborted);
    return result == 0 && !aborted;
  } catch (...) {
    return false;
  }
}
