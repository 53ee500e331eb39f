// Debug protocol messages: fields, numbers and text values as they cross
// the wire.
#include <cstring>
#include <string>

#include "debugger/protocol/debug_message.h"
#include "debugger/protocol/debug_protocol.h"
#include "debugger/protocol/debug_text_value.h"
#include "tests/support/harness.h"

namespace {

// Adds no members to LeakCheckedTest. Each test builds its messages as plain strings, and a test
// that obtains a StringRecord must hand it back before it ends.
class DebugMessageTest : public LeakCheckedTest {};

TEST_F(DebugMessageTest, NumbersAreFixedWidthUpperCaseBigEndianHex) {
  struct Row {
    const char* why;
    uint64_t value;
    size_t bytes;
    const char* hex;
  } rows[] = {
      {"HEX4 of the ASCII encoding", 0x600, 4, "00000600"},
      {"HEX2 keeps the high byte first", 0x0102, 2, "0102"},
      {"HEX8 of 1 is all width", 1, 8, "0000000000000001"},
      {"HEX1", 0xAB, 1, "AB"},
      {"letters upper case", 0xDEADBEEF, 4, "DEADBEEF"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    // Only the first row.bytes bytes of the 64-bit value are passed, which are its low bytes on a
    // little-endian host. 0x0102 lies in memory as 02 01 and must still print as 0102.
    EXPECT_EQ(BytesToHex(&row.value, row.bytes), row.hex);
    // Zeroed first because HexToBytes is asked for only row.bytes bytes, and the comparison covers
    // all eight.
    uint64_t back = 0;
    HexToBytes(row.hex, row.bytes, &back);
    EXPECT_EQ(back, row.value);
  }
}

TEST_F(DebugMessageTest, HexReadingPadsTrimsAndRefusesLowerCase) {
  struct Row {
    const char* why;
    const char* text;
    uint32_t expected;
  } rows[] = {
      {"one digit is left-padded", "1", 1},
      {"nine digits keep the last eight", "123456789", 0x23456789},
      {"the empty text (a missing field) is 0", "", 0},
      {"lower-case letters are not digits", "abcdef01", 0x00000001},
      {"mixed: only the upper-case digit counts", "0000Ff00", 0x0000F000},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    // A refused character still holds its place as a zero digit: in "0000Ff00" the f counts as 0,
    // so the F before it stays in the fourth place from the right and gives 0xF000.
    EXPECT_EQ(HexToUInt32(row.text), row.expected);
  }
}

TEST_F(DebugMessageTest, FieldsOfMessagesWithZeroToFourFields) {
  struct Row {
    const char* why;
    const char* message;
    const char* f0;
    const char* command;
    const char* a0;
    const char* a1;
    const char* echo;  // MessageReplyEchoArguments with tag "T"
  } rows[] = {
      {"empty message", "", "", "", "", "", "T"},
      {"sequence only", "7", "7", "", "", "", "T"},
      {"sequence and command: arguments empty, echo is the tag", "7|RD32", "7", "RD32", "", "",
       "T"},
      {"one argument", "7|RD32|0000ABCD", "7", "RD32", "0000ABCD", "", "T|0000ABCD"},
      {"two arguments, echoed verbatim", "7|GETI32|00001000|name", "7", "GETI32", "00001000",
       "name", "T|00001000|name"},
      {"empty fields stay empty fields", "7||x", "7", "", "x", "", "T|x"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    EXPECT_EQ(MessageFieldAt(row.message, 0), row.f0);
    EXPECT_EQ(MessageCommandField(row.message), row.command);
    // Fields count from 0, so argument 0 is field 2. An empty command still takes its place: in
    // "7||x" the command is empty and argument 0 is "x".
    EXPECT_EQ(MessageArgumentField(row.message, 0), row.a0);
    EXPECT_EQ(MessageArgumentField(row.message, 1), row.a1);
    // The tag replaces the sequence and the command, and everything from the first argument on
    // follows unchanged. With no argument, no separator is added after the tag.
    EXPECT_EQ(MessageReplyEchoArguments(row.message, "T"), row.echo);
  }
  // Pieces count from 1 here, unlike MessageFieldAt, and 0 is taken as 1.
  EXPECT_EQ(DelimitedFieldAt("a,b", ",", 0), "a") << "piece 0 is piece 1";
  EXPECT_EQ(DelimitedFieldAt("a::b::c", "::", 3), "c") << "longer separators";
  // Announces the one failed check that the empty separator below causes, so it has to come before
  // that call.
  ExpectChecks(1);
  EXPECT_EQ(DelimitedFieldAt("a,b", "", 1), "") << "an empty separator is refused";
}

TEST_F(DebugMessageTest, SequenceNumbersReadAsTheCLibraryReadsThem) {
  struct Row {
    const char* why;
    const char* message;
    bool valid;
    uint64_t value;
  } rows[] = {
      {"digits", "42|RD32", true, 42},
      {"leading white space and a plus sign", " \t+42|RD32", true, 42},
      {"reading stops at the first non-digit", "42abc|RD32", true, 42},
      {"a minus sign negates modulo 2^64", "-1|RD32", true, UINT64_MAX},
      {"the largest 64-bit value", "18446744073709551615|X", true, UINT64_MAX},
      {"one more does not fit: matches nothing", "18446744073709551616|X", false, 0},
      {"not a number", "x42|RD32", false, 0},
      {"an empty field", "|RD32", false, 0},
      {"a sign alone", "-|RD32", false, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    uint64_t value = 0;
    // "-1" gives UINT64_MAX and is valid, while 18446744073709551616 is refused as too large.
    // UINT64_MAX by itself is therefore no sign of overflow; the return value decides.
    EXPECT_EQ(MessageSequenceNumber(row.message, &value), row.valid);
    // The value is compared only on success, so the test leaves open what a refused field stores.
    if (row.valid) {
      EXPECT_EQ(value, row.value);
    }
  }
}

// One digit is dropped from the end before the digits are paired into bytes. "DEADBEEF0" becomes
// DEADBEEF, four bytes, while "414243" becomes 41424, read as 41, 42 and a lone 4 that forms 0x40,
// the "@".
TEST_F(DebugMessageTest, TextValuesAreCutBeforeTheirLastDigit) {
  struct Row {
    const char* why;
    const char* field3;   // what the peer puts in field 3
    bool null;
    uint32_t encoding;
    // A std::string, so that rows with zero bytes can give their length; a plain literal would
    // stop at the first zero.
    std::string bytes;
  } rows[] = {
      {"the null text", "00000600:", true, 0x600, ""},
      {"no separator at all: the null text", "00000600", true, 0x600, ""},
      {"the peer's text: its extra digit goes", "0000FFFF:DEADBEEF0", false, 0xFFFF,
       "\xDE\xAD\xBE\xEF"},
      {"a C-text reply ending in 00", "08000100:41424300", false, 0x08000100,
       std::string("ABC\0", 4)},
      {"without the extra digit the last byte keeps its high nibble only", "08000100:414243",
       false, 0x08000100, "AB@"},
      {"trim characters go with the digit before them", "00000600:41420 \r ", false, 0x600,
       "AB"},
      {"trim characters only are kept, as non-digits", "00000600: \r", false, 0x600,
       std::string("\0", 1)},
      {"one digit alone leaves nothing: the null text", "00000600:4", true, 0x600, ""},
      {"anything after a second separator is ignored", "00000600:410:42", false, 0x600, "A"},
      {"an empty encoding reads as 0", ":410", false, 0, "A"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    const std::string message = std::string("1|STRSLOTSET|00001000|") + row.field3;
    StringRecord* text = StringFromHexField(message);
    if (row.null) {
      EXPECT_EQ(text, nullptr);
      // A null text leaves no record to write back or release.
      continue;
    }
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->encoding, row.encoding);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(StringBytes(text)), text->length),
              row.bytes);
    EXPECT_EQ(StringBytes(text)[text->length], 0) << "a zero byte follows the text";
    // Written back and given the peer's extra digit, the record reads the
    // same again.
    DebugMessage again = "1|X|0";
    // The record must not be read after this call, so the check below compares with row.bytes
    // instead.
    MessageAppendHexString(again, text);  // releases it
    StringRecord* back = StringFromHexField(again + "0");
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(StringBytes(back)), back->length),
              row.bytes);
    // The record read back is a second one, which the test also has to release.
    StringRelease(back);
  }
}

TEST_F(DebugMessageTest, WritingFieldsAndEvents) {
  DebugMessage m = "TAG";
  MessageAppendHexInt8(m, 1);
  MessageAppendHexInt16(m, 2);
  MessageAppendHexInt32(m, 3);
  MessageAppendHexInt64(m, 4);
  MessageAppendHexPointer(m, 0x00401000);
  MessageAppendField(m, "Raw Name");
  // A null text is written as encoding 600 with no digits, the same form that reads back as null
  // above.
  MessageAppendHexString(m, nullptr);
  // The width follows the type: 2, 4, 8 and 16 digits for the integers and 8 for the pointer. The
  // raw field is copied as it is, space included.
  EXPECT_EQ(m, "TAG|01|0002|00000003|0000000000000004|00401000|Raw Name|00000600:");
  EXPECT_EQ(MessagePrefixSequence("PAUSE", 0), "0|PAUSE") << "counter 0 still prefixed";
  // The sequence number is written in decimal, unlike the hexadecimal fields, and an empty message
  // still gets the separator.
  EXPECT_EQ(MessagePrefixSequence("", 12345678901234ull), "12345678901234|");
  EXPECT_EQ(FailedCheckEventMessage("a.cpp", 16, "bad", nullptr),
            "FC|00000600:612E637070|00000010|00000600:626164|00000600:");
}

TEST_F(DebugMessageTest, TheWireConstantsCannotBeConfused) {
  const std::string digits = "0123456789ABCDEF";
  const char literals[] = {DebugProtocol::kFieldSeparator, DebugProtocol::kTextSeparator,
                           DebugProtocol::kMessageTerminator, DebugProtocol::kHexTrimCharacters[0],
                           DebugProtocol::kHexTrimCharacters[1]};
  for (size_t i = 0; i < sizeof literals; ++i) {
    // A separator that was also a hex digit could not be told apart from the numbers around it.
    EXPECT_EQ(digits.find(literals[i]), std::string::npos) << i;
    EXPECT_NE(literals[i], '\0') << i;
    for (size_t j = i + 1; j < sizeof literals; ++j) EXPECT_NE(literals[i], literals[j]) << i << j;
  }
  // Each pair is compared once, by content, since two different pointers could still hold the same
  // name.
  for (int i = 0; i < DebugProtocol::kCommandCount; ++i)
    for (int j = i + 1; j < DebugProtocol::kCommandCount; ++j)
      EXPECT_STRNE(DebugProtocol::kCommandNames[i], DebugProtocol::kCommandNames[j]);
}

}  // namespace
