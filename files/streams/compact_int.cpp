/*
 * Converts signed 32-bit integers to and from a variable-length byte form, in memory or over a
 * ByteStream. Both decoders feed bytes one at a time to an Accumulator until one lacks the 0x80
 * flag, then ask it for the value.
 */
#include "files/streams/compact_int.h"

#include "files/streams/byte_stream.h"

namespace {
struct Accumulator {
  uint32_t magnitude = 0;
  int shift = 0;
  bool negative = false;
  // Takes one byte; true while another byte follows.
  bool Take(uint8_t byte, bool first) {
    if (first) {
      negative = (byte & 0x40) != 0;
      magnitude = byte & 0x3F;
      shift = 6;
    } else {
      // Shifts run 6, 13, 20, 27; a shift of 32 or more would be undefined, so later groups add
      // nothing.
      if (shift < 32) magnitude |= uint32_t(byte & 0x7F) << shift;
      shift += 7;
    }
    return (byte & 0x80) != 0;
  }
  int32_t Value() const {
    if (magnitude == 0x80000000u) return INT32_MIN;
    return negative ? -int32_t(magnitude) : int32_t(magnitude);
  }
};
}  // namespace

int CompactIntEncode(int32_t value, uint8_t* out) noexcept {
  uint32_t m;
  uint8_t sign = 0;
  // Negating INT32_MIN would overflow, so its magnitude is set directly.
  if (value == INT32_MIN) {
    m = 0x80000000u;
  } else if (value < 0) {
    m = uint32_t(-value);
    sign = 0x40;
  } else {
    m = uint32_t(value);
  }
  int n = 0;
  out[n++] = uint8_t((m & 0x3F) | sign);
  m >>= 6;
  while (m) {
    // The previous byte is flagged only once another is needed: 100 gives A4 01, -100 gives E4 01.
    out[n - 1] |= 0x80;
    out[n++] = uint8_t(m & 0x7F);
    m >>= 7;
  }
  return n;
}

bool CompactIntDecode(const uint8_t* bytes, uint32_t size, int32_t* value, uint32_t* used) noexcept {
  Accumulator a;
  uint32_t i = 0;
  for (bool more = true; more; ++i) {
    if (i >= size) return false;
    more = a.Take(bytes[i], i == 0);
  }
  if (value) *value = a.Value();
  if (used) *used = i;
  return true;
}

RT_ENTRY RtBool StreamReadCompactInt(ByteStream* stream, int32_t* value) noexcept {
  if (!stream || !value) return 0;
  Accumulator a;
  for (bool first = true, more = true; more; first = false) {
    uint8_t byte = 0;
    uint32_t got = 0;
    if (!stream->Read(&byte, 1, &got) || got != 1) return 0;
    more = a.Take(byte, first);
  }
  *value = a.Value();
  return 1;
}

RT_ENTRY RtBool StreamWriteCompactInt(ByteStream* stream, int32_t value) noexcept {
  if (!stream) return 0;
  // Five bytes carry 6 + 4 * 7 = 34 bits, enough for any magnitude.
  uint8_t bytes[kCompactIntMaxBytes];
  const int n = CompactIntEncode(value, bytes);
  return RtBoolOf(stream->Write(bytes, uint32_t(n)));
}
