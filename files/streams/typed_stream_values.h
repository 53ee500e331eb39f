// Typed values over any ByteStream: 32-bit integers and doubles in the
// stream's byte order, compact integers and text lines. Nothing raises; a
// false result is a failed or short transfer (the stream keeps its error).
#pragma once

#include "files/streams/byte_stream.h"

// The line end StreamWriteLine puts after each line.
constexpr char kStreamLineEnd[2] = {'\r', '\n'};

// Writes 4 bytes, swapped when the stream's swap flag is set. A null stream
// gives false.
RT_ENTRY RtBool StreamWriteInt32(ByteStream* stream, int32_t value) noexcept;
// Writes 8 bytes, swapped only when both the swap flag and the eight-byte
// swap flag are set.
RT_ENTRY RtBool StreamWriteDouble(ByteStream* stream, double value) noexcept;
// Writes the text's bytes and CR LF in one Write. The text is consumed (by
// value; null is the empty line).
RT_ENTRY RtBool StreamWriteLine(ByteStream* stream, StringByValue text) noexcept;
// Writes the compact form of `value` (1 to 5 bytes) in one Write.
RT_ENTRY RtBool StreamWriteCompactInt(ByteStream* stream, int32_t value) noexcept;

// Reads 4 bytes (swapped when the swap flag is set) into *value; true only
// when all 4 came. *value is written only then.
RT_ENTRY RtBool StreamReadInt32(ByteStream* stream, int32_t* value) noexcept;
// Reads 8 bytes, swapped when both flags are set; true only when all 8 came.
RT_ENTRY RtBool StreamReadDouble(ByteStream* stream, double* value) noexcept;
// Reads one compact integer a byte at a time; false when any of its bytes
// cannot be read, and *value is then untouched.
RT_ENTRY RtBool StreamReadCompactInt(ByteStream* stream, int32_t* value) noexcept;
