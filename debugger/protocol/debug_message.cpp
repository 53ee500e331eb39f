/*
 * Cuts messages into fields and converts numbers and text values between wire hex and host bytes.
 * Field readers go through DelimitedFieldAt, which copies the piece out, so results outlive the
 * message. Appending functions write the separator before the value, so a message must already
 * hold its tag. Numbers are reversed between memory and wire, while text bytes keep memory order.
 */
#include "debugger/protocol/debug_message.h"

#include <cstring>

#include "core/base/ascii.h"
#include "core/base/check.h"
#include "debugger/protocol/debug_protocol.h"

namespace {

// The protocol writes upper-case digits only; anything else reads as 0.
int UpperHexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 0;  // lower case and other characters are not digits
}

bool IsTrimCharacter(char c) {
  // The size less one leaves out the literal's closing NUL, so a zero byte in a field is not
  // trimmed.
  return std::memchr(DebugProtocol::kHexTrimCharacters, c,
                     sizeof(DebugProtocol::kHexTrimCharacters) - 1) != nullptr;
}

constexpr std::string_view kSeparator(&DebugProtocol::kFieldSeparator, 1);

}  // namespace

std::string DelimitedFieldAt(std::string_view text, std::string_view separator, int n) {
  if (separator.empty()) {
    RT_CHECK_FAILED("Field cut at an empty separator");
    return {};
  }
  if (n < 1) n = 1;
  size_t start = 0;
  for (int i = 1; i < n; ++i) {
    // Searching from just past the last separator keeps empty fields: in "a||b" piece 2 is empty
    // and piece 3 is "b".
    const size_t at = text.find(separator, start);
    if (at == std::string_view::npos) return {};
    start = at + separator.size();
  }
  const size_t end = text.find(separator, start);
  return std::string(text.substr(start, end == std::string_view::npos ? text.npos : end - start));
}

std::string MessageFieldAt(std::string_view message, int n) {
  // Shifts the 0-based field number to the 1-based piece number; a negative n therefore reads
  // field 0.
  return DelimitedFieldAt(message, kSeparator, n + 1);
}
std::string MessageCommandField(std::string_view message) { return MessageFieldAt(message, 1); }
std::string MessageArgumentField(std::string_view message, int k) {
  // In "7|GETI8|A|B", argument 0 is field 2, "A".
  return MessageFieldAt(message, k + 2);
}

bool MessageSequenceNumber(std::string_view message, uint64_t* value) {
  const std::string field = MessageFieldAt(message, 0);
  size_t i = 0;
  while (i < field.size() && (field[i] == ' ' || (field[i] >= '\t' && field[i] <= '\r'))) ++i;
  bool negative = false;
  // The index moves past either sign, but only a minus sets the flag.
  if (i < field.size() && (field[i] == '+' || field[i] == '-')) negative = field[i++] == '-';
  if (i >= field.size() || field[i] < '0' || field[i] > '9') return false;
  uint64_t n = 0;
  for (; i < field.size() && field[i] >= '0' && field[i] <= '9'; ++i) {
    const uint64_t digit = uint64_t(field[i] - '0');
    // Tested before multiplying, since a wrapped product could look valid. With n at
    // 1844674407370955161 a digit 5 still fits, giving the 64-bit maximum, and a 6 is refused.
    if (n > (UINT64_MAX - digit) / 10) return false;  // does not fit in 64 bits
    n = n * 10 + digit;
  }
  *value = negative ? uint64_t(0) - n : n;
  // The output is written only on this path, so after false the caller's variable is unchanged.
  // "-1" yields the 64-bit maximum.
  return true;
}

void HexToBytes(std::string_view text, size_t n, void* destination) {
  uint8_t* out = static_cast<uint8_t*>(destination);
  const size_t digits = 2 * n;
  // Digit j of the (padded or trimmed) 2n-digit text, j counted from the left.
  auto digitAt = [&](size_t j) -> int {
    // For two bytes, "12345" skips one character and reads as 2345, while "ABC" gets one pad digit
    // and reads as 0ABC.
    if (text.size() >= digits) return UpperHexDigitValue(text[text.size() - digits + j]);
    const size_t pad = digits - text.size();
    return j < pad ? 0 : UpperHexDigitValue(text[j - pad]);
  };
  // Filling from the last byte down puts the leading pair in the most significant byte of a
  // little-endian integer.
  for (size_t i = 0; i < n; ++i)
    out[n - 1 - i] = uint8_t(digitAt(2 * i) << 4 | digitAt(2 * i + 1));
}

namespace {

template <typename T>
T HexToUnsigned(std::string_view text) {
  T v;
  // Sets every byte of v, which has no initial value, whatever the text's length.
  HexToBytes(text, sizeof(T), &v);
  return v;
}

}  // namespace

uint8_t HexToUInt8(std::string_view text) { return HexToUnsigned<uint8_t>(text); }
uint16_t HexToUInt16(std::string_view text) { return HexToUnsigned<uint16_t>(text); }
uint32_t HexToUInt32(std::string_view text) { return HexToUnsigned<uint32_t>(text); }
uint64_t HexToUInt64(std::string_view text) { return HexToUnsigned<uint64_t>(text); }

std::string BytesToHex(const void* bytes, size_t n) {
  const uint8_t* in = static_cast<const uint8_t*>(bytes);
  std::string out(2 * n, '0');
  for (size_t i = 0; i < n; ++i) {
    // Mirrors HexToBytes: 0x1234 lies in memory as 34 12, and byte 0 goes to the last two
    // characters, giving "1234".
    out[2 * (n - 1 - i)] = kHexDigits[in[i] >> 4];
    out[2 * (n - 1 - i) + 1] = kHexDigits[in[i] & 15];
  }
  return out;
}

void MessageAppendField(DebugMessage& message, std::string_view text) {
  message += DebugProtocol::kFieldSeparator;
  message += text;
}
void MessageAppendHexInt8(DebugMessage& message, uint8_t value) {
  MessageAppendField(message, BytesToHex(&value, 1));
}
void MessageAppendHexInt16(DebugMessage& message, uint16_t value) {
  MessageAppendField(message, BytesToHex(&value, 2));
}
void MessageAppendHexInt32(DebugMessage& message, uint32_t value) {
  MessageAppendField(message, BytesToHex(&value, 4));
}
void MessageAppendHexInt64(DebugMessage& message, uint64_t value) {
  MessageAppendField(message, BytesToHex(&value, 8));
}
void MessageAppendHexPointer(DebugMessage& message, uint32_t address) {
  MessageAppendHexInt32(message, address);
}

void MessageAppendTextValue(DebugMessage& message, uint32_t encoding, const uint8_t* bytes,
                            size_t length) {
  // Decided by the pointer alone: non-null bytes of length 0 keep their encoding.
  if (!bytes) {
    encoding = DebugProtocol::kNullTextEncoding;
    length = 0;
  }
  message += DebugProtocol::kFieldSeparator;
  message += BytesToHex(&encoding, 4);
  message += DebugProtocol::kTextSeparator;
  message.reserve(message.size() + 2 * length);
  // Memory order, unlike BytesToHex: the bytes 41 42 are written as "4142".
  for (size_t i = 0; i < length; ++i) {
    message += kHexDigits[bytes[i] >> 4];
    message += kHexDigits[bytes[i] & 15];
  }
}

DebugTextValue TextValueDecode(std::string_view field) {
  const std::string_view separator(&DebugProtocol::kTextSeparator, 1);
  DebugTextValue value;
  value.encoding = HexToUInt32(DelimitedFieldAt(field, separator, 1));
  const std::string digits = DelimitedFieldAt(field, separator, 2);
  // The peer writes one digit more than its bytes need (perhaps followed by
  // trim characters): the cut falls before the last character that is not a
  // trim character, so that digit goes too. Digits with no such character
  // are kept whole.
  size_t end = digits.size();
  while (end > 0 && IsTrimCharacter(digits[end - 1])) --end;
  // "41420 " trims to five characters and loses the 0, leaving "4142", two bytes. A lone "4"
  // leaves nothing and becomes the null text.
  end = end > 0 ? end - 1 : digits.size();
  if (end == 0) return value;  // nothing left: the null text
  value.null = false;
  // Rounds up so an odd last digit gets a byte, and starts from zeros because the loop ORs each
  // nibble in.
  value.bytes.assign((end + 1) / 2, '\0');
  for (size_t i = 0; i < end; ++i) {
    const int d = UpperHexDigitValue(digits[i]);
    value.bytes[i / 2] = char(uint8_t(value.bytes[i / 2]) | (i % 2 ? d : d << 4));
  }
  return value;
}

DebugMessage MessageReplyEchoArguments(std::string_view request, std::string_view tag) {
  DebugMessage reply(tag);
  const size_t first = request.find(DebugProtocol::kFieldSeparator);
  if (first == request.npos) return reply;
  const size_t second = request.find(DebugProtocol::kFieldSeparator, first + 1);
  if (second == request.npos) return reply;
  reply += DebugProtocol::kFieldSeparator;
  // A request ending at its second separator still gives the tag plus a separator, since substr at
  // the very end is empty.
  reply += request.substr(second + 1);
  return reply;
}

DebugMessage MessagePrefixSequence(std::string_view text, uint64_t counter) {
  DebugMessage out = std::to_string(counter);
  out += DebugProtocol::kFieldSeparator;
  out += text;
  return out;
}

std::string_view GetterMemberName(std::string_view name) noexcept {
  std::string_view cut = name;
  const size_t end = name.find(DebugProtocol::kGetterNameEnd);
  // The four characters are ".Get": "Owner.Item.Get(1)" has its parenthesis at 14, so the cut
  // keeps "Owner.Item" and the result is "Item". The length test keeps the subtraction from
  // wrapping.
  if (end != std::string_view::npos && end >= 4) cut = name.substr(0, end - 4);
  const size_t separator = cut.rfind(DebugProtocol::kMemberSeparator);
  return separator == std::string_view::npos ? cut : cut.substr(separator + 1);
}
