/*
 * Moves numbers and text lines between variables and a byte stream by way of a local byte buffer.
 * The writers finish the encoding before their single Write; the readers store a result only after
 * its last byte has arrived. Reader and writer of a type test the same swap flags, so a value
 * survives the round trip only when both ends use the same settings.
 */
#include "files/streams/typed_stream_values.h"

#include <algorithm>
#include <cstring>
#include <cstdlib>

#include "core/base/memory.h"
#include "files/streams/buffered_stream.h"
#include "files/streams/compact_integer.h"

namespace {

// N comes from the array's type, so a bare pointer does not compile; 01 02 03 04 becomes 04 03 02
// 01.
template <size_t N>
void Reverse(uint8_t (&bytes)[N]) {
  std::reverse(bytes, bytes + N);
}

bool ReadExactly(ByteStream* stream, void* buffer, uint32_t n) {
  return StreamReadExact(stream, buffer, n);
}

}  // namespace

RT_ENTRY RtBool StreamWriteInt32(ByteStream* stream, int32_t value) noexcept {
  if (!stream) return false;
  uint8_t bytes[4];
  std::memcpy(bytes, &value, 4);
  if (stream->swap) Reverse(bytes);
  return stream->Write(bytes, 4);
}

RT_ENTRY RtBool StreamWriteDouble(ByteStream* stream, double value) noexcept {
  if (!stream) return false;
  uint8_t bytes[8];
  std::memcpy(bytes, &value, 8);
  if (stream->swap && stream->swapDoubles) Reverse(bytes);
  return stream->Write(bytes, 8);
}

RT_ENTRY RtBool StreamWriteLine(ByteStream* stream, StringByValue text) noexcept {
  const uint32_t length = StringByteLength(text);
  bool ok = false;
  if (stream) {
    // One Write, so a line never reaches the file without its end.
    char small[256];
    // A text of 254 bytes still fits the stack buffer (254 + 2 = 256); one of 255 goes to the
    // heap.
    char* line = length + 2 <= sizeof small ? small
                                             : static_cast<char*>(RtAlloc(size_t(length) + 2));
    if (line) {
      if (length) std::memcpy(line, StringBytes(text), length);
      std::memcpy(line + length, kStreamLineEnd, 2);
      ok = stream->Write(line, length + 2);
      if (line != small) RtFree(line);
    }
  }
  // Reached with a null stream or a failed allocation too, because the text is consumed whatever
  // the result.
  StringRelease(text);
  return ok;
}

RT_ENTRY RtBool StreamWriteCompactInt(ByteStream* stream, int32_t value) noexcept {
  if (!stream) return false;
  uint8_t bytes[kCompactIntMaxBytes];
  const int n = CompactIntEncode(value, bytes);
  return stream->Write(bytes, uint32_t(n));
}

RT_ENTRY RtBool StreamReadInt32(ByteStream* stream, int32_t* value) noexcept {
  if (!stream) return false;
  uint8_t bytes[4];
  if (!ReadExactly(stream, bytes, 4)) return false;
  if (stream->swap) Reverse(bytes);
  // A null value pointer skips the four bytes: they are read all the same.
  if (value) std::memcpy(value, bytes, 4);
  return true;
}

RT_ENTRY RtBool StreamReadDouble(ByteStream* stream, double* value) noexcept {
  if (!stream) return false;
  uint8_t bytes[8];
  if (!ReadExactly(stream, bytes, 8)) return false;
  if (stream->swap && stream->swapDoubles) Reverse(bytes);
  if (value) std::memcpy(value, bytes, 8);
  return true;
}

RT_ENTRY RtBool StreamReadCompactInt(ByteStream* stream, int32_t* value) noexcept {
  if (!stream) return false;
  CompactIntDecoder decoder;
  uint8_t byte = 0;
  // Feed tells whether another byte belongs to the value. A failure midway leaves the bytes
  // already read consumed.
  do {
    if (!ReadExactly(stream, &byte, 1)) return false;
  } while (decoder.Feed(byte));
  if (value) *value = decoder.Value();
  return true;
}
