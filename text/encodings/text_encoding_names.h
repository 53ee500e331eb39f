// TextEncoding ids -> character-set names. Pure table code, no platform
// header.
#pragma once

#include "core/base/api.h"

// The character-set name (static, NUL-terminated) under which this
// library's converters know the encoding, or null for ids without one (among
// them 0xFFFF). Names of the form "windows-<n>" for n >= 10000 are Windows
// code pages that only the system's own converter knows.
RT_ENTRY const char* TextEncodingCharsetName(uint32_t encoding) noexcept;

// The id whose name in the table above is `name` (exact spelling; the first
// such id), or 0xFFFF when none is.
uint32_t TextEncodingOfCharsetName(const char* name) noexcept;
