// Text values of the debug protocol to and from string records.
#pragma once

#include "core/strings/string_record.h"
#include "debugger/protocol/debug_message.h"

// Appends the field separator and the text value of `string` (its encoding
// and every byte of its byte length; null writes the null text). The
// string's reference passes to this call, which releases it.
void MessageAppendHexString(DebugMessage& message, StringRecord* string) noexcept;

// The text value in field 3 of `message` as a new record (the caller owns
// the reference) with the decoded encoding and a zero byte after the text;
// null for the null text or when memory is short.
StringRecord* StringFromHexField(std::string_view message) noexcept;

// Appends a text value of a NUL-terminated text with encoding 0x0600 (ASCII),
// its length up to the zero byte; a null text writes the null text.
void MessageAppendCTextValue(DebugMessage& message, const char* text) noexcept;

// The failed-check event: its tag, the source file as a text value, the line
// as HEX4, then the message and the extra text as text values (each from a
// NUL-terminated text in ASCII; null texts give the null text).
DebugMessage FailedCheckEventMessage(const char* file, int32_t line, const char* message,
                                     const char* extra) noexcept;
