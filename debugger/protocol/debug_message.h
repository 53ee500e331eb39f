// Debug protocol messages: cutting a message into fields, and writing and
// reading the numbers and texts in its fields.
//
// A message is a byte string of fields joined by the field separator: field
// 0 is the decimal sequence number, field 1 the command (or a reply's tag),
// field k + 2 argument k. Numbers are upper-case hex of their bytes, most
// significant first, at a fixed width; a text value is the hex of its
// encoding, the text separator, then two digits per byte.
//
// This code reads what the peer sends: it uses no platform header, so it
// builds natively for fuzzing. Bad input never fails: a missing field reads
// as empty, a non-digit as 0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

using DebugMessage = std::string;

// The n-th piece (counted from 1; 0 is the first as well) of `text` cut at
// `separator`: from the end of the (n-1)-th separator to the next one or the
// end. Fewer than n - 1 separators give the empty text; so does an empty
// separator, which is also reported as a failed check.
std::string DelimitedFieldAt(std::string_view text, std::string_view separator, int n);

// Field n (0-based) of a message; the command field (1); argument k (field k + 2).
std::string MessageFieldAt(std::string_view message, int n);
std::string MessageCommandField(std::string_view message);
std::string MessageArgumentField(std::string_view message, int k);

// Field 0 read as the C library's unsigned base-10 conversion reads it
// (leading white space, an optional sign, digits up to the first non-digit;
// a minus sign negates modulo 2^64). False when the field has no digits or
// its value does not fit in 64 bits: such a number matches no counter.
bool MessageSequenceNumber(std::string_view message, uint64_t* value);

// Writes n bytes (host order) from the hex digits of `text`: a short text is
// padded with leading zeros, a long one keeps its last 2n digits; the first
// digit pair lands in the highest byte. Digits are 0-9 and upper-case A-F;
// any other character counts as 0.
void HexToBytes(std::string_view text, size_t n, void* destination);
// Convenience forms of HexToBytes for 1-, 2-, 4- and 8-byte arguments.
uint8_t HexToUInt8(std::string_view text);
uint16_t HexToUInt16(std::string_view text);
uint32_t HexToUInt32(std::string_view text);
uint64_t HexToUInt64(std::string_view text);

// The 2n upper-case digits of n host-order bytes, the highest byte first.
std::string BytesToHex(const void* bytes, size_t n);

// Appending fields: the field separator, then the raw text or the value at
// its fixed width (HEX1/2/4/8; a pointer is HEX4 of the 32-bit address).
void MessageAppendField(DebugMessage& message, std::string_view text);
void MessageAppendHexInt8(DebugMessage& message, uint8_t value);
void MessageAppendHexInt16(DebugMessage& message, uint16_t value);
void MessageAppendHexInt32(DebugMessage& message, uint32_t value);
void MessageAppendHexInt64(DebugMessage& message, uint64_t value);
void MessageAppendHexPointer(DebugMessage& message, uint32_t address);
// The field separator and a text value of `length` bytes in `encoding`;
// null bytes write the null text (encoding 0x0600, no byte digits).
void MessageAppendTextValue(DebugMessage& message, uint32_t encoding, const uint8_t* bytes,
                            size_t length);

// A decoded text value. `null` is set for the null text (no byte digits).
struct DebugTextValue {
  uint32_t encoding = 0;
  std::string bytes;
  bool null = true;
};
// Decodes a text value field as the peer writes it: the encoding before the
// text separator (HEX4, empty reads as 0), the bytes after it (anything
// after a second separator is ignored). The digits are cut before their
// last character that is not a trim character, which is dropped with
// everything after it (digits made only of trim characters stay whole);
// nothing left is the null text. An odd digit count leaves the last byte's
// low nibble 0, so the agent's own digits of a text ending in a zero byte
// read back exactly.
DebugTextValue TextValueDecode(std::string_view field);

// The reply tag followed by the request's arguments verbatim (everything
// after its second field separator), or the tag alone when the request has
// fewer than two separators.
DebugMessage MessageReplyEchoArguments(std::string_view request, std::string_view tag);

// The decimal counter, the field separator, then the text.
DebugMessage MessagePrefixSequence(std::string_view text, uint64_t counter);

// The member a getter request names: the text before the first getter name
// end less its last four characters (all of the name without a name end or
// when the end comes before the fifth character), then what follows its
// last member separator. A view into `name`.
std::string_view GetterMemberName(std::string_view name) noexcept;
