/*
 * Gives a stream its default answers: no native handle, and a plain refusal for opening, creating,
 * attaching or closing a native file.
 */
#include "files/byte_stream.h"

ByteStream::~ByteStream() = default;

// Both values are compared as unsigned, so a negative position counts as past the end; position 5
// of length 5 is at the end.
bool ByteStream::AtEnd() noexcept { return uint64_t(Position()) >= uint64_t(Length()); }

intptr_t ByteStream::NativeHandle(int32_t) noexcept { return -1; }
bool ByteStream::AttachNative(intptr_t, int32_t) noexcept { return false; }
bool ByteStream::OpenTemporary(StringRecord*) noexcept { return false; }
bool ByteStream::Create(StringRecord*) noexcept { return false; }
bool ByteStream::Open(StringRecord*, uint32_t) noexcept { return false; }
bool ByteStream::CloseNative() noexcept { return false; }

// Releases text although it does nothing else with it, so the reference passed in is used up here.
bool ByteStream::StringOperation(void*, void*, void*, void*, StringRecord* text) noexcept {
  StringRelease(text);
  return false;
}

void ByteStreamDestroy(ByteStream* stream) noexcept { delete stream; }
