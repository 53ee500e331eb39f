#include "files/streams/byte_stream.h"

ByteStream::~ByteStream() = default;

// A length that cannot be found (a closed C run-time stream gives -1) is the
// end too: compared unsigned it would lie beyond every position, and a
// `while (!AtEnd()) Read()` loop would never stop.
bool ByteStream::AtEnd() noexcept {
  const int64_t length = Length();
  if (length < 0) return true;
  return uint64_t(Position()) >= uint64_t(length);
}

intptr_t ByteStream::NativeHandle(int32_t) noexcept { return -1; }
bool ByteStream::AttachNative(intptr_t, int32_t) noexcept { return false; }
bool ByteStream::OpenTemporary(StringRecord*) noexcept { return false; }
bool ByteStream::Create(StringRecord*) noexcept { return false; }
bool ByteStream::Open(StringRecord*, uint32_t) noexcept { return false; }
bool ByteStream::CloseNative() noexcept { return false; }

bool ByteStream::StringOperation(void*, void*, void*, void*, StringRecord* text) noexcept {
  StringRelease(text);
  return false;
}

void ByteStreamDestroy(ByteStream* stream) noexcept { delete stream; }
