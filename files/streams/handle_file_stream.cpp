// HandleFileStream, the temporary-file guard and the handle-stream factories.
#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <new>

#include "core/base/check.h"
#include "files/streams/file_streams.h"
#include "files/native/native_file_item.h"

namespace {
HANDLE AsHandle(void* h) { return static_cast<HANDLE>(h); }

// A closed stream can hold either of two values: null before opening or after closing, and
// INVALID_HANDLE_VALUE after a failed open.
bool IsOpenHandle(void* h) { return h && h != INVALID_HANDLE_VALUE; }

// May throw while building the string, so it is called only inside the try blocks of the noexcept
// methods.
std::wstring WindowsPathOfRecord(StringRecord* path) {
  return WindowsPathOf(PathTextUTF8(path));
}

// A duplicate of `handle` that the caller owns, or null.
HANDLE Duplicate(HANDLE handle) {
  HANDLE copy = nullptr;
  // With DUPLICATE_SAME_ACCESS the access argument of 0 is ignored. The copy is not inheritable,
  // and it shares the file position with the original because both refer to one file object.
  if (!DuplicateHandle(GetCurrentProcess(), handle, GetCurrentProcess(), &copy, 0, FALSE,
                       DUPLICATE_SAME_ACCESS))
    return nullptr;
  return copy;
}
}  // namespace

std::wstring TemporaryFolderPath() {
  std::wstring buffer(MAX_PATH + 1, L'\0');
  for (;;) {
    const DWORD n = GetTempPathW(DWORD(buffer.size()), buffer.data());
    if (n == 0) return std::wstring();
    // On success GetTempPathW returns the length without the terminator, which is less than the
    // buffer size. When the buffer is too small it returns the size needed, so the loop enlarges
    // the buffer and asks again; the setting may have changed in between.
    if (n < buffer.size()) {
      buffer.resize(n);
      return buffer;
    }
    buffer.assign(size_t(n) + 1, L'\0');
  }
}

std::wstring TemporaryFileNew() {
  const std::wstring folder = TemporaryFolderPath();
  if (folder.empty()) {
    RT_CHECK_FAILED("the temporary folder is unknown");
    return std::wstring();
  }
  // GetTempFileNameW writes at most MAX_PATH units.
  std::wstring name(MAX_PATH + 1, L'\0');
  // A unique number of 0 makes Windows choose an unused name and create the file, so the name is
  // already taken on disk when this returns.
  if (GetTempFileNameW(folder.c_str(), L"rtl", 0, name.data()) == 0) {
    RT_CHECK_FAILED("no temporary file could be made");
    return std::wstring();
  }
  // Cuts the string at the terminator; otherwise the unused zero units of the buffer would count
  // as part of the name.
  name.resize(wcslen(name.c_str()));
  return name;
}

// ---- The clean-up node -----------------------------------------------------------------

TempFileCleanupNode::~TempFileCleanupNode() {
  // Both links are broken before Close is called. If cleanup_ still pointed here, Close would
  // delete this node a second time.
  if (HandleFileStream* stream = stream_) {
    stream_ = nullptr;
    stream->cleanup_ = nullptr;
    stream->Close();  // no node any more: the handle closes and the file goes
  }
}

// ---- HandleFileStream ----------------------------------------------------------------------

HandleFileStream::~HandleFileStream() { Close(); }

bool HandleFileStream::OpenWide(const wchar_t* path, uint32_t access, uint32_t share,
                                uint32_t disposition, uint32_t attributes) noexcept {
  // Close rather than CloseNative, so that the clean-up node of an earlier temporary file ends too
  // and can't later close the new handle.
  if (IsOpenHandle(handle_)) Close();
  HANDLE h = CreateFileW(path, access, share, nullptr, disposition, attributes, nullptr);
  // Stored even on failure: IsOpenHandle treats INVALID_HANDLE_VALUE as closed, and calls on it
  // fail with a platform error.
  handle_ = h;
  if (h == INVALID_HANDLE_VALUE) {
    lastError = int32_t(GetLastError());
    return false;
  }
  return true;
}

bool HandleFileStream::Create(StringRecord* path) noexcept {
  try {
    return OpenWide(WindowsPathOfRecord(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                    FILE_SHARE_READ, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL);
  } catch (...) {
    lastError = ERROR_NOT_ENOUGH_MEMORY;
    return false;
  }
}

bool HandleFileStream::Open(StringRecord* path, uint32_t flags) noexcept {
  // Flags 3 ask for reading and writing with all sharing allowed; flags 5 ask for reading with no
  // sharing, so other opens fail while this handle lives.
  uint32_t access = 0;
  if (flags & StreamAccess::Read) access |= GENERIC_READ;
  if (flags & StreamAccess::Write) access |= GENERIC_WRITE;
  const uint32_t share = (flags & StreamAccess::Exclusive)
                             ? 0
                             : FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  try {
    return OpenWide(WindowsPathOfRecord(path).c_str(), access, share, OPEN_EXISTING,
                    FILE_ATTRIBUTE_NORMAL);
  } catch (...) {
    lastError = ERROR_NOT_ENOUGH_MEMORY;
    return false;
  }
}

bool HandleFileStream::OpenTemporary(StringRecord* name) noexcept {
  try {
    // With no name a new file is made first and then opened. A given name must already exist
    // because of OPEN_EXISTING, and that file too is deleted when its last handle closes.
    const bool fresh = !name || name->length == 0;
    const std::wstring path = fresh ? TemporaryFileNew() : WindowsPathOfRecord(name);
    const bool opened =
        OpenWide(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, OPEN_EXISTING,
                 FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE);
    if (!opened) {
      // Only a file made by this call is removed; a file named by the caller is left alone when it
      // can't be opened.
      if (fresh && !path.empty()) DeleteFileW(path.c_str());  // the empty file just made
      return false;
    }
  } catch (...) {
    lastError = ERROR_NOT_ENOUGH_MEMORY;
    return false;
  }
  // The node is made after the open, when there is a handle to guard. This is outside the try
  // block, so the allocation must not throw.
  cleanup_ = new (std::nothrow) TempFileCleanupNode(this);
  // Without a node the file still goes when the stream closes, only not at exit.
  return true;
}

bool HandleFileStream::Read(void* buffer, uint32_t count, uint32_t* got) noexcept {
  DWORD read = 0;
  bool ok = true;
  // A count of 0 succeeds without touching the handle, even on a closed stream. At the end of a
  // file ReadFile succeeds with 0 bytes, so the caller must look at *got to notice the end;
  // CrtFileStream returns false there.
  if (count > 0) {
    ok = ReadFile(AsHandle(handle_), buffer, count, &read, nullptr) != 0;
    if (!ok) lastError = int32_t(GetLastError());
  }
  if (got) *got = read;
  return ok;
}

bool HandleFileStream::Write(const void* buffer, uint32_t count) noexcept {
  DWORD written = 0;
  const bool ok = WriteFile(AsHandle(handle_), buffer, count, &written, nullptr) != 0;
  if (!ok) lastError = int32_t(GetLastError());
  return ok;
}

int64_t HandleFileStream::Position() noexcept {
  LARGE_INTEGER zero, position;
  zero.QuadPart = 0;
  // Moving by 0 from the current place changes nothing and reports the position.
  if (!SetFilePointerEx(AsHandle(handle_), zero, &position, FILE_CURRENT)) {
    lastError = int32_t(GetLastError());
    return -1;
  }
  return position.QuadPart;
}

bool HandleFileStream::Seek(int64_t position) noexcept {
  LARGE_INTEGER to;
  to.QuadPart = position;
  // A position beyond the end is accepted and doesn't grow the file by itself; a negative one
  // fails.
  if (!SetFilePointerEx(AsHandle(handle_), to, nullptr, FILE_BEGIN)) {
    lastError = int32_t(GetLastError());
    return false;
  }
  return true;
}

int64_t HandleFileStream::Length() noexcept {
  LARGE_INTEGER size;
  if (!GetFileSizeEx(AsHandle(handle_), &size)) {
    lastError = int32_t(GetLastError());
    return 0;
  }
  return size.QuadPart;
}

bool HandleFileStream::SetLength(int64_t length) noexcept {
  // SetEndOfFile cuts at the file pointer, so the pointer is moved to the new length and then put
  // back. With position 10 and length 4 it goes to 4, the file is cut, and it returns to 10. A
  // failed Position gives -1, and then nothing is restored.
  const int64_t position = Position();
  bool ok = Seek(length);
  if (ok) {
    ok = SetEndOfFile(AsHandle(handle_)) != 0;
    if (!ok) lastError = int32_t(GetLastError());
  }
  if (position >= 0) Seek(position);
  return ok;
}

bool HandleFileStream::Flush() noexcept {
  const bool ok = FlushFileBuffers(AsHandle(handle_)) != 0;
  if (!ok) lastError = int32_t(GetLastError());
  return ok;
}

int HandleFileStream::NewDescriptor() noexcept {
  if (!IsOpenHandle(handle_)) return -1;
  HANDLE copy = Duplicate(AsHandle(handle_));
  if (!copy) {
    lastError = int32_t(GetLastError());
    return -1;
  }
  const int fd = _open_osfhandle(intptr_t(copy), _O_RDWR | _O_BINARY);
  // Once _open_osfhandle succeeds, the descriptor owns the duplicate and closing it closes both.
  // Only on failure is the duplicate still ours to close.
  if (fd == -1) CloseHandle(copy);
  return fd;
}

intptr_t HandleFileStream::NativeHandle(int32_t kind) noexcept {
  switch (kind) {
    case NativeHandleKind::Win32Handle:
      return IsOpenHandle(handle_) ? intptr_t(handle_) : -1;
    case NativeHandleKind::CrtDescriptor:
      return NewDescriptor();
    case NativeHandleKind::CrtFile: {
      // The caller may close what it is given: a FILE kept here would then be
      // closed twice, so each call hands out a FILE of its own.
      const int fd = NewDescriptor();
      if (fd == -1) return -1;
      FILE* file = _fdopen(fd, "r+b");
      if (!file) {
        // The FILE would have taken over the descriptor; without one, _close releases the
        // descriptor and the duplicate under it.
        _close(fd);
        return -1;
      }
      return intptr_t(file);
    }
    default:
      return -1;
  }
}

bool HandleFileStream::AttachNative(intptr_t value, int32_t kind) noexcept {
  // The new handle is obtained in full before the old one is closed, so each failing path leaves
  // the stream's current file open.
  HANDLE taken = nullptr;
  switch (kind) {
    case NativeHandleKind::Win32Handle:
      taken = reinterpret_cast<HANDLE>(value);
      if (!IsOpenHandle(taken)) return false;
      break;
    case NativeHandleKind::CrtFile:
    case NativeHandleKind::CrtDescriptor: {
      const int fd = kind == NativeHandleKind::CrtFile
                         ? (value ? _fileno(reinterpret_cast<FILE*>(value)) : -1)
                         : int(value);
      if (fd < 0) return false;
      const intptr_t under = _get_osfhandle(fd);
      if (under == -1) return false;
      // The FILE or descriptor keeps its own handle; the stream owns a copy.
      taken = Duplicate(reinterpret_cast<HANDLE>(under));
      if (!taken) {
        lastError = int32_t(GetLastError());
        return false;
      }
      break;
    }
    default:
      return false;
  }
  // Close also ends the node of an earlier temporary file, so the attached handle starts without
  // one.
  if (IsOpenHandle(handle_)) Close();
  handle_ = taken;
  return true;
}

bool HandleFileStream::CloseNative() noexcept {
  bool open = false;
  // INVALID_HANDLE_VALUE, left by a failed open, is the current process's
  // pseudo-handle: never pass it to CloseHandle.
  if (IsOpenHandle(handle_)) {
    CloseHandle(AsHandle(handle_));
    open = true;
  }
  // Also resets INVALID_HANDLE_VALUE to null. cleanup_ is left alone here, so a later Close still
  // ends the node and finds no handle to close.
  handle_ = nullptr;
  return open;
}

bool HandleFileStream::Close() noexcept {
  // A temporary file closes in two passes: this call deletes the node, whose destructor calls
  // Close again, and that inner call finds no node and reaches CloseNative.
  if (TempFileCleanupNode* node = cleanup_) {
    cleanup_ = nullptr;
    delete node;  // its destructor closes this stream again, now without a node
    return true;
  }
  CloseNative();
  return true;
}

// ---- Factories -------------------------------------------------------------------------

namespace {
ByteStream* Failed(ByteStream* stream, int32_t* error) {
  // The error is copied out before the stream that holds it is deleted. A null stream means the
  // allocation itself failed, and deleting null does nothing.
  if (error) *error = stream ? stream->lastError : int32_t(ERROR_NOT_ENOUGH_MEMORY);
  delete stream;
  return nullptr;
}
}  // namespace

RT_ENTRY ByteStream* HandleStreamCreate(StringRecordRef path, int32_t* error) noexcept {
  auto* stream = new (std::nothrow) HandleFileStream();
  // The null test comes first, so Create runs only on a real stream. On success the caller owns
  // the result, and *error is not written.
  if (!stream || !stream->Create(path)) return Failed(stream, error);
  return stream;
}

RT_ENTRY ByteStream* HandleStreamOpen(StringRecordRef path, uint32_t flags,
                                      int32_t* error) noexcept {
  auto* stream = new (std::nothrow) HandleFileStream();
  if (!stream || !stream->Open(path, flags)) return Failed(stream, error);
  return stream;
}

RT_ENTRY ByteStream* HandleStreamFromHandle(intptr_t value, int32_t kind) noexcept {
  ByteStream* stream = nullptr;
  // The kind picks the class: a Windows handle gets a HandleFileStream, a FILE or descriptor a
  // CrtFileStream. The latter takes over what it is given, whereas HandleFileStream would only
  // duplicate the handle beneath it.
  if (kind == NativeHandleKind::Win32Handle)
    stream = new (std::nothrow) HandleFileStream();
  else if (kind == NativeHandleKind::CrtFile || kind == NativeHandleKind::CrtDescriptor)
    stream = new (std::nothrow) CrtFileStream();
  if (!stream) return nullptr;
  // When attaching fails the new stream holds nothing, so deleting it doesn't close the caller's
  // value.
  if (!stream->AttachNative(value, kind)) {
    delete stream;
    return nullptr;
  }
  return stream;
}
