// CrtFileStream: a byte stream over a C run-time FILE, always in binary mode.
#include <windows.h>
#include <cerrno>
#include <fcntl.h>
#include <io.h>

#include <new>

#include "core/base/check.h"

#include "files/streams/file_streams.h"
#include "files/native/native_file_item.h"

namespace {
constexpr const wchar_t* kCreateMode = L"w+b";
constexpr const wchar_t* kReadMode = L"rb";
constexpr const wchar_t* kUpdateMode = L"r+b";
// Deleted by the system when the FILE closes (T: temporary, D: delete on close).
constexpr const wchar_t* kAnonymousTemporaryMode = L"w+bTD";

// Building the strings can throw, so the noexcept callers call this inside their try blocks.
std::wstring WideOfRecord(StringRecord* path) { return WideFromUTF8(PathTextUTF8(path)); }
}  // namespace

CrtFileStream::~CrtFileStream() { Close(); }

// Callers set errno to 0 before the run-time call, so a nonzero value here belongs to that call.
// When errno is still 0, the earlier lastError stays.
bool CrtFileStream::FailWithErrno() noexcept {
  if (errno != 0) lastError = errno;
  return false;
}

// The old file is closed before the new one is tried, so a failed open leaves the stream closed.
// Success sets lastError to 0.
bool CrtFileStream::OpenPath(const wchar_t* path, const wchar_t* mode) noexcept {
  if (file_) Close();
  FILE* f = nullptr;
  const errno_t error = _wfopen_s(&f, path, mode);
  lastError = error;
  file_ = error == 0 ? f : nullptr;
  return file_ != nullptr;
}

bool CrtFileStream::Create(StringRecord* path) noexcept {
  try {
    return OpenPath(WideOfRecord(path).c_str(), kCreateMode);
  } catch (...) {
    lastError = ENOMEM;
    return false;
  }
}

bool CrtFileStream::Open(StringRecord* path, uint32_t flags) noexcept {
  // Other flags, such as 2 for write alone, return before OpenPath, so a file already open stays
  // open and lastError is unchanged.
  const wchar_t* mode = flags == 1 ? kReadMode : flags == 3 ? kUpdateMode : nullptr;
  if (!mode) return false;
  try {
    return OpenPath(WideOfRecord(path).c_str(), mode);
  } catch (...) {
    lastError = ENOMEM;
    return false;
  }
}

bool CrtFileStream::OpenTemporary(StringRecord* name) noexcept {
  try {
    if (!name || name->length == 0) {
      // Made in the temporary folder: the run-time's own tmpfile would use
      // the root of the current drive, which ordinary users may not write.
      const std::wstring path = TemporaryFileNew();
      if (path.empty()) return false;
      if (OpenPath(path.c_str(), kAnonymousTemporaryMode)) return true;
      // The delete-on-close mode never took effect, so the empty file made above has to be removed
      // by hand.
      DeleteFileW(path.c_str());
      return false;
    }
    std::wstring path(kCrtTemporaryPrefix);
    path.append(WideOfRecord(name));
    return OpenPath(path.c_str(), kCreateMode);
  } catch (...) {
    lastError = ENOMEM;
    return false;
  }
}

bool CrtFileStream::Read(void* buffer, uint32_t count, uint32_t* got) noexcept {
  if (got) *got = 0;
  if (count == 0) return true;
  if (!file_) return false;
  if (!buffer) {
    RT_CHECK_FAILED("read into a null buffer");
    return false;
  }
  // The error and end-of-file marks of a FILE persist between calls. Clearing them makes the
  // ferror test below speak of this read only, and lets a read at the old end try again after the
  // file has grown.
  clearerr(file_);
  errno = 0;
  const size_t read = fread(buffer, 1, count, file_);
  if (got) *got = uint32_t(read);
  if (ferror(file_) && errno != 0) return FailWithErrno();
  // A short read counts as success: asking for 100 bytes with 30 left gives true and 30, and the
  // next call gives false and 0 with lastError unchanged.
  return read > 0;
}

bool CrtFileStream::Write(const void* buffer, uint32_t count) noexcept {
  if (!file_) return false;
  if (count == 0) return true;
  clearerr(file_);
  errno = 0;
  const size_t written = fwrite(buffer, 1, count, file_);
  if ((ferror(file_) || written < count) && errno != 0) return FailWithErrno();
  return written == count;
}

int64_t CrtFileStream::Position() noexcept {
  if (!file_) return 0;
  errno = 0;
  const int64_t position = _ftelli64(file_);
  if (position < 0) {
    FailWithErrno();
    return 0;
  }
  return position;
}

bool CrtFileStream::Seek(int64_t position) noexcept {
  if (!file_) return false;
  errno = 0;
  if (_fseeki64(file_, position, SEEK_SET) == 0) return true;
  return FailWithErrno();
}

int64_t CrtFileStream::Length() noexcept {
  if (!file_) return -1;
  errno = 0;
  // The length is found by moving to the end and asking for the position there, so the old
  // position is saved first and restored afterwards, even when the second _ftelli64 fails.
  const int64_t position = _ftelli64(file_);
  if (position < 0 || _fseeki64(file_, 0, SEEK_END) != 0) {
    FailWithErrno();
    return -1;
  }
  const int64_t length = _ftelli64(file_);
  if (length < 0) FailWithErrno();
  if (_fseeki64(file_, position, SEEK_SET) != 0) {
    FailWithErrno();
    return -1;
  }
  return length;
}

bool CrtFileStream::SetLength(int64_t length) noexcept {
  if (!file_) return false;
  fflush(file_);  // buffered bytes would land after the cut
  // _chsize_s returns its error code, which goes to lastError without passing through errno.
  const errno_t error = _chsize_s(_fileno(file_), length);
  if (error != 0) {
    lastError = error;
    return false;
  }
  return true;
}

bool CrtFileStream::Flush() noexcept {
  if (!file_) return false;
  errno = 0;
  if (fflush(file_) == 0) return true;
  return FailWithErrno();
}

intptr_t CrtFileStream::NativeHandle(int32_t kind) noexcept {
  if (!file_) return -1;
  if (kind == NativeHandleKind::CrtFile) return intptr_t(file_);
  if (kind == NativeHandleKind::CrtDescriptor) return _fileno(file_);
  return -1;
}

bool CrtFileStream::AttachNative(intptr_t value, int32_t kind) noexcept {
  FILE* taken = nullptr;
  if (kind == NativeHandleKind::CrtFile)
    taken = reinterpret_cast<FILE*>(value);
  else if (kind == NativeHandleKind::CrtDescriptor && value >= 0)
    taken = _fdopen(int(value), "r+b");
  if (!taken) return false;
  // The current file is closed only once its replacement is in hand, so a failed attach leaves the
  // stream as it was.
  if (file_) Close();
  file_ = taken;
  return true;
}

bool CrtFileStream::CloseNative() noexcept {
  if (!file_) return false;
  FILE* f = file_;
  // fclose invalidates the FILE even when it reports failure, so the member is cleared first and
  // can't be closed twice.
  file_ = nullptr;
  errno = 0;
  if (fclose(f) != 0) return FailWithErrno();
  return true;
}

bool CrtFileStream::Close() noexcept {
  // A repeated call stops here, which lets the destructor run after an explicit Close.
  if (!file_) return false;
  Flush();
  return CloseNative();
}

RT_ENTRY ByteStream* CrtStreamTemporary() noexcept {
  auto* stream = new (std::nothrow) CrtFileStream();
  if (!stream) return nullptr;
  // The caller owns the returned stream. On failure the error code goes with the deleted stream,
  // and null is the only sign.
  if (!stream->OpenTemporary(nullptr)) {
    delete stream;
    return nullptr;
  }
  return stream;
}
