// The file operations of NativeFileItem that the generic algorithms need:
// length, the stream openers, create folder, delete and rename. Every
// failing Windows call leaves its framework code in the last error, except
// the stream openers, which leave the stream's own Windows code.
#include <windows.h>

#include "files/streams/byte_stream.h"
#include "files/native/native_file_item.h"
#include "files/native/native_path.h"

namespace {
// The stream flags of an item's open mode: 1 reads, anything else reads and writes.
uint32_t OpenFlags(int32_t mode, bool exclusive) {
  uint32_t flags = mode == 1 ? StreamAccess::Read : StreamAccess::Read | StreamAccess::Write;
  if (exclusive) flags |= StreamAccess::Exclusive;
  return flags;
}
}  // namespace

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
      // A folder that is the current directory cannot go: step out of it.
      lastError = 0;
      SetCurrentDirectoryW(L"..");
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
    const std::string newPath = NativePathJoinBytes(path(), PathTextUTF8(name.get()), false);
    if (!MoveFileW(WindowsPath().c_str(), WindowsPathOf(newPath).c_str())) {
      SetError(GetLastError());
      return false;
    }
    SetPath(OwnedString::Adopt(PathRecordFromUTF8(newPath)));
    return true;
  } catch (...) {
    lastError = FileError::NoMemoryOrDisk;
    return false;
  }
}
