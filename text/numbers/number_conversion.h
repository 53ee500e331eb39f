// Shared steps of the number conversions that take an optional locale: the
// formatter calling protocol and the UTF-8 bytes of a text argument.
#pragma once

#include <cstdint>
#include <vector>

#include "core/objects/object.h"
#include "core/strings/text_record.h"
#include "text/locales/locale.h"

// Settles a ResultRecord of a text (ResultDestroy afterwards): the text with
// one new reference, or null after raising the record's error.
TextRecord* NumberResultText(ResultRecord* record) noexcept;
// The same for an int64_t or a double (ResultDestroyPlain afterwards); the
// neutral 0 after a raise.
int64_t NumberResultInt64(ResultRecord* record) noexcept;
double NumberResultDouble(ResultRecord* record) noexcept;

// The UTF-8 bytes of `text` (borrowed), followed by one zero byte, in
// *bytes. When the converter reports an error, raises it and returns false.
bool NumberTextUTF8(TextRecord* text, std::vector<uint8_t>* bytes) noexcept;

// The shared texts of the integer readers' refusals: "<lead><character>
// <trail>"; `trail` names what the reader expected.
void RaiseNotADigit(uint32_t codePoint, const char* trail) noexcept;
