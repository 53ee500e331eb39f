// The UTF-16 form of a string record for Windows calls, and back.
#pragma once

#include <string>

#include "core/strings/string_record.h"

// The text of `record` (any encoding; null is empty) in UTF-16. False when
// the conversion gave no UTF-16 (then *out is empty).
bool WideOfString(StringRecord* record, std::u16string* out) noexcept;
// A new UTF-8 record of `units` (null when memory is short).
StringRecord* StringOfWide(const char16_t* units, size_t count) noexcept;
