// Debug protocol messages as the peer may send them: cutting any bytes into
// fields never fails, the pieces put back together are the message, and
// what the writers produce the readers read back, text values less the
// digit the peer's own texts carry in addition.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "debugger/protocol/debug_message.h"
#include "debugger/protocol/debug_protocol.h"

namespace {

void Require(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string message(reinterpret_cast<const char*>(data), size);

  // Every field, and the fields joined again give the message.
  size_t separators = 0;
  for (char c : message) separators += c == DebugProtocol::kFieldSeparator;
  std::string joined;
  for (size_t n = 0; n <= separators; ++n) {
    if (n) joined += DebugProtocol::kFieldSeparator;
    joined += MessageFieldAt(message, int(n));
  }
  Require(joined == message);
  Require(MessageFieldAt(message, int(separators) + 1).empty());

  uint64_t sequence = 0;
  MessageSequenceNumber(message, &sequence);
  const DebugMessage echo = MessageReplyEchoArguments(message, "T");
  Require(echo.rfind("T", 0) == 0);

  // Arguments as numbers of every width, and the text value of field 3.
  for (int k = 0; k < 3; ++k) {
    const std::string field = MessageArgumentField(message, k);
    uint8_t bytes[8];
    for (size_t n : {1u, 2u, 4u, 8u}) HexToBytes(field, n, bytes);
  }
  const DebugTextValue value = TextValueDecode(MessageFieldAt(message, 3));
  Require(value.null == value.bytes.empty());

  // Any bytes written as a text value read back with only the last digit
  // lost (the last byte keeps its high nibble); with one digit more, as the
  // peer writes them, exactly.
  uint32_t encoding = 0;
  if (size >= 4) std::memcpy(&encoding, data, 4);
  DebugMessage written = "0|X|0";
  MessageAppendTextValue(written, encoding, data, size);
  const DebugTextValue back = TextValueDecode(MessageFieldAt(written, 3));
  const DebugTextValue peer = TextValueDecode(MessageFieldAt(written + "0", 3));
  Require(back.null == (size == 0) && peer.null == (size == 0));
  if (size) {
    std::string cut = message;
    cut.back() = char(uint8_t(cut.back()) & 0xF0);
    Require(back.encoding == encoding && peer.encoding == encoding);
    Require(back.bytes == cut);
    Require(peer.bytes == message);
  }

  // The member of a getter name lies inside the name and holds no separator.
  const std::string_view member = GetterMemberName(message);
  Require(member.size() <= message.size());
  Require(member.empty() || (member.data() >= message.data() &&
                             member.data() + member.size() <= message.data() + message.size()));
  Require(member.find(DebugProtocol::kMemberSeparator) == std::string_view::npos);

  // A number written at its width reads back.
  uint64_t number = 0;
  std::memcpy(&number, data, size < 8 ? size : 8);
  uint64_t read = 0;
  HexToBytes(BytesToHex(&number, 8), 8, &read);
  Require(read == number);
  return 0;
}
