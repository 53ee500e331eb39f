// The compact integer: a signed 32-bit value in sign-and-magnitude form in
// 1 to 5 bytes. First byte: 0x80 another byte follows, 0x40 negative, the
// 6 low bits of the magnitude; each further byte: 0x80 another follows and
// the next 7 bits, least significant group first. -2147483648 is the
// magnitude 2147483648 with the sign clear. Pure code (no platform header).
#pragma once

#include <cstdint>

#include "core/base/api.h"

class ByteStream;

constexpr int kCompactIntMaxBytes = 5;

// Writes the coding of `value` into `out` (room for kCompactIntMaxBytes);
// returns the number of bytes.
int CompactIntEncode(int32_t value, uint8_t* out) noexcept;

// Decodes from [bytes, bytes + size): true with *value and *used (bytes
// read) when a whole coding is there; false when the bytes end inside one.
// Bits above position 31 are dropped.
bool CompactIntDecode(const uint8_t* bytes, uint32_t size, int32_t* value, uint32_t* used) noexcept;

// Reads one compact integer from the stream; false when a byte of it cannot
// be read (*value is then untouched). Null stream or out: false.
RT_ENTRY RtBool StreamReadCompactInt(ByteStream* stream, int32_t* value) noexcept;
// Writes the coding of `value` with one Write; returns its result.
RT_ENTRY RtBool StreamWriteCompactInt(ByteStream* stream, int32_t value) noexcept;
