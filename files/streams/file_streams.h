// The two file-backed byte streams: over a Windows file handle and over a C
// run-time FILE. Both are closed after construction and open after a
// successful Create, Open, OpenTemporary or AttachNative.
#pragma once

#include <cstdio>
#include <string>

#include "files/streams/byte_stream.h"
#include "core/startup/exit_cleanup.h"

class HandleFileStream;

// Guards the temporary file of a handle stream: ending the node (at exit,
// or when the stream closes) closes the stream's handle, and so deletes the
// file. The node and the stream point at each other; whichever goes first
// breaks the link.
class TempFileCleanupNode final : public ExitCleanupNode {
 public:
  explicit TempFileCleanupNode(HandleFileStream* stream) noexcept : stream_(stream) {}
  ~TempFileCleanupNode() override;

 private:
  friend class HandleFileStream;
  HandleFileStream* stream_;
};

// The temporary folder (GetTempPathW, however long), empty when unknown.
std::wstring TemporaryFolderPath();
// A new empty file with a unique name in the temporary folder; empty when
// none could be made (reported as a failed check).
std::wstring TemporaryFileNew();

// Over a Windows file handle. Paths get the long-path prefix and go to
// Windows in UTF-16. Operations on a closed stream fail with the platform's
// error for the empty handle.
class HandleFileStream final : public ByteStream {
 public:
  HandleFileStream() noexcept = default;
  ~HandleFileStream() override;

  bool Read(void* buffer, uint32_t count, uint32_t* got) noexcept override;
  bool Write(const void* buffer, uint32_t count) noexcept override;
  // Always true. A temporary file's clean-up node is ended, which closes
  // (and so deletes) the file.
  bool Close() noexcept override;
  bool Seek(int64_t position) noexcept override;
  // 0 after recording the error when the size cannot be read.
  int64_t Length() noexcept override;
  // Cuts or extends the file; the position stays where it was, even beyond
  // the new end.
  bool SetLength(int64_t length) noexcept override;
  // -1 after recording the error.
  int64_t Position() noexcept override;
  bool Flush() noexcept override;
  // Kind 1 gives the handle itself (still owned by the stream). Kind 3 gives
  // a new C descriptor over a duplicate of the handle, kind 2 a new FILE over
  // a duplicate of the handle; both are the caller's to close, a new one on
  // every call. Closing what is handed out never closes the stream's own
  // handle, and the stream never closes what it handed out.
  intptr_t NativeHandle(int32_t kind) noexcept override;
  // Kind 1 takes over a handle. Kinds 2 and 3 take a duplicate of the handle
  // under a FILE or descriptor, which stays the caller's.
  bool AttachNative(intptr_t value, int32_t kind) noexcept override;
  bool OpenTemporary(StringRecord* name) noexcept override;
  // GENERIC_READ|GENERIC_WRITE, shared for reading, CREATE_ALWAYS.
  bool Create(StringRecord* path) noexcept override;
  // Bit 0 read, bit 1 write, bit 2 exclusive (no sharing), OPEN_EXISTING.
  bool Open(StringRecord* path, uint32_t flags) noexcept override;
  bool CloseNative() noexcept override;

  void* handle() const noexcept { return handle_; }
  bool temporary() const noexcept { return cleanup_ != nullptr; }

 private:
  friend class TempFileCleanupNode;
  bool OpenWide(const wchar_t* path, uint32_t access, uint32_t share, uint32_t disposition,
                uint32_t attributes) noexcept;
  int NewDescriptor() noexcept;

  TempFileCleanupNode* cleanup_ = nullptr;
  void* handle_ = nullptr;  // null: closed; INVALID_HANDLE_VALUE after a failed open
};

// Over a C run-time FILE, always in binary mode. Paths are UTF-8 and opened
// through their UTF-16 form. Operations on a closed stream fail at once.
class CrtFileStream final : public ByteStream {
 public:
  CrtFileStream() noexcept = default;
  ~CrtFileStream() override;

  // True when at least one byte was read (a count of 0 succeeds).
  bool Read(void* buffer, uint32_t count, uint32_t* got) noexcept override;
  // True when all bytes were written.
  bool Write(const void* buffer, uint32_t count) noexcept override;
  // False when nothing was open.
  bool Close() noexcept override;
  bool Seek(int64_t position) noexcept override;
  // -1 after recording errno when the length cannot be found.
  int64_t Length() noexcept override;
  bool SetLength(int64_t length) noexcept override;
  // 0 after recording errno on failure.
  int64_t Position() noexcept override;
  bool Flush() noexcept override;
  // Kind 2 gives the FILE, kind 3 its descriptor (both still owned by the stream).
  intptr_t NativeHandle(int32_t kind) noexcept override;
  // Kind 2 takes a FILE, kind 3 a descriptor (made into a FILE); the stream
  // owns it from then on.
  bool AttachNative(intptr_t value, int32_t kind) noexcept override;
  // Empty name: an anonymous file in the temporary folder that disappears
  // when closed. Otherwise the name prefixed with the temporary-name prefix
  // is made (relative to the current folder) and kept after closing.
  bool OpenTemporary(StringRecord* name) noexcept override;
  bool Create(StringRecord* path) noexcept override;
  // Flags 1: read; 3: read and write; anything else fails without opening.
  bool Open(StringRecord* path, uint32_t flags) noexcept override;
  bool CloseNative() noexcept override;

  FILE* file() const noexcept { return file_; }

 private:
  bool OpenPath(const wchar_t* path, const wchar_t* mode) noexcept;
  // Records errno (when set) as the last error; returns false.
  bool FailWithErrno() noexcept;

  FILE* file_ = nullptr;
};

// The prefix of CrtFileStream's named temporary files (five characters).
constexpr const wchar_t* kCrtTemporaryPrefix = L"~tmp_";
