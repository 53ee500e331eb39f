/*
 * Carries text values between messages and string records, leaving the hex work to the message
 * functions. Exceptions stop here, because the functions are noexcept and one escaping would end
 * the process. Appending uses up the caller's string reference; reading hands out a new one.
 */
#include "debugger/protocol/debug_text_value.h"

#include <cstring>

#include "debugger/protocol/debug_protocol.h"

void MessageAppendHexString(DebugMessage& message, StringRecord* string) noexcept {
  try {
    MessageAppendTextValue(message, StringEncodingTag(string),
                           string ? StringBytes(string) : nullptr, StringByteLength(string));
  } catch (...) {
    // Out of memory: the message stays as far as it got; the reference
    // still goes.
  }
  // Placed after the try block so both outcomes release once, and only after the bytes have been
  // read.
  StringRelease(string);
}

StringRecord* StringFromHexField(std::string_view message) noexcept {
  try {
    // Field 3 is the request's second argument.
    const DebugTextValue value = TextValueDecode(MessageFieldAt(message, 3));
    if (value.null) return nullptr;
    StringRecord* record = StringRecordAllocate(uint32_t(value.bytes.size()));
    if (!record) return nullptr;
    std::memcpy(StringBytes(record), value.bytes.data(), value.bytes.size());
    record->encoding = value.encoding;
    return record;
  } catch (...) {
    return nullptr;
  }
}

void MessageAppendCTextValue(DebugMessage& message, const char* text) noexcept {
  try {
    // The null test comes first because strlen must not receive null.
    MessageAppendTextValue(message, 0x0600, reinterpret_cast<const uint8_t*>(text),
                           text ? std::strlen(text) : 0);
  } catch (...) {
  }
}

DebugMessage FailedCheckEventMessage(const char* file, int32_t line, const char* message,
                                     const char* extra) noexcept {
  DebugMessage event;
  try {
    event = DebugProtocol::kFailedCheckTag;
    MessageAppendCTextValue(event, file);
    MessageAppendHexInt32(event, uint32_t(line));
    MessageAppendCTextValue(event, message);
    MessageAppendCTextValue(event, extra);
  } catch (...) {
  }
  return event;
}
