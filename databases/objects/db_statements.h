// The pieces of the statements built for engines without row entries. Every
// value and name is outside input: values become literals (NULL, a checked
// number, a quoted text with its quotes doubled, or a hex blob), names
// become quoted identifiers, so no value can change what a statement does.
// Statements are UTF-8. Doubling protects engines whose string literals know
// no backslash escape (standard SQL); engines that read backslashes inside
// literals must offer their own row entries.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/strings/string_record.h"

constexpr const char* kDbCommitStatement = "COMMIT";
constexpr const char* kDbRollbackStatement = "ROLLBACK";

// The value's text in UTF-8 (0xFFFF bytes as they are); false when it is not
// text: bytes of unknown encoding or marked UTF-8 that are not UTF-8, bytes
// marked ASCII above 0x7F, text of another encoding that does not convert,
// or bytes holding a NUL. Throws std::bad_alloc when memory for the
// conversion is short (an empty text would pass for the value).
bool DbSqlTextOf(StringRecord* value, std::string* out);
// The literal of a value of a field type code: NULL for nil whatever the
// type; for types 3, 7 and 19 the number itself when it is a plain decimal
// number, otherwise quoted; binary (type 14, or bytes that are no text) as
// X'..'; everything else quoted. Throws std::bad_alloc when memory is short.
std::string DbSqlValueLiteral(StringRecord* value, int32_t type);
// A quoted identifier ("...", inner quotes doubled); false for a name that
// holds a NUL byte (no engine reads past it) or is not UTF-8 (statements
// are).
bool DbSqlIdentifier(std::string_view name, std::string* out);
// True for [+-]digits[.digits][(e|E)[+-]digits] (digits on one side of the
// point at least).
bool DbSqlIsPlainNumber(std::string_view text);
