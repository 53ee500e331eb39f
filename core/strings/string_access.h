// Small accessors and texts of the platform that the upper layers share.
#pragma once

#include "core/strings/string_record.h"

// The record's text bytes, or an empty NUL-terminated text for null.
RT_ENTRY const char* StringBytesOrEmpty(StringRecordRef record) noexcept;

// *out = a new UTF-8 record with the system's message text for the Win32
// error `code` (trailing line ends removed); a code the system has no text
// for gives "Error <code>". The old content of *out is not read. Returns
// out (null: nothing).
RT_ENTRY StringRecord** Win32ErrorText(StringRecord** out, uint32_t code) noexcept;
