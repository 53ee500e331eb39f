// The one gate for pipe names: every named pipe the library opens or makes
// is "\\.\pipe\" followed by a name that passed here. The path rules of the
// platform fold "." and ".." components away and read a leading pair of
// separators as another machine, so a name with those would reach a file,
// a device or a remote host instead of a local pipe; a zero byte would cut
// the name short, and bytes that are not UTF-8 would make several names
// one. Such names are refused, as are empty ones and ones too long for a
// pipe.
#pragma once

#include <cstdint>

// The longest name accepted, in bytes (the platform's pipe path limit less
// the prefix).
constexpr uint32_t kPipeNameLimit = 247;
// Room for the longest pipe path and its terminating zero.
constexpr uint32_t kPipePathCapacity = 9 + kPipeNameLimit + 1;

// True when `name` (`length` bytes, UTF-8) may follow the pipe prefix.
bool PipeNameAllowed(const uint8_t* name, uint32_t length) noexcept;

// Writes "\\.\pipe\" and the name, zero-terminated, into `path`; false (and
// `path` unspecified) when the name is refused.
bool PipePathOf(const uint8_t* name, uint32_t length,
                wchar_t (&path)[kPipePathCapacity]) noexcept;
