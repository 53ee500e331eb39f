// The number-to-string entry points of the core: decimal and radix text by
// width, floating-point radix text, and 64-bit reading with radix prefixes.
#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "core/strings/number_entries.h"
#include "tests/support/strings.h"
#include "tests/support/dll_fixture.h"
#include "tests/support/harness.h"

namespace {

using NumberEntries = LeakCheckedTest;


// The entries take different parameter types, so each row wraps its call in a function without
// parameters and the loop can treat them alike. Several arguments are wider than the kind they are
// passed to, which shows how much of them is used: 0x1FF as UInt8 leaves 0xFF, that is 255, and
// 0x105 leaves 5, binary 101.
TEST_F(NumberEntries, EachWidthKindReachesItsOwnWriter) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Row {
    std::function<StringRecord*()> write;
    const char* text;
    const char* why;
  } rows[] = {
      {[] { return Int8ToStringEntry(0xFF); }, "-1", "Int8 sign-extends its low byte"},
      {[] { return UInt8ToStringEntry(0x1FF); }, "255", "UInt8 zero-extends"},
      {[] { return Int16ToStringEntry(0x8000); }, "-32768", "Int16"},
      {[] { return UInt16ToStringEntry(0xFFFF); }, "65535", "UInt16"},
      {[] { return Int32ToStringEntry(INT32_MIN); }, "-2147483648", "Int32"},
      {[] { return UInt32ToStringEntry(0xFFFFFFFFu); }, "4294967295", "UInt32 through 64 bits"},
      {[] { return Int64ToStringEntry(INT64_MIN); }, "-9223372036854775808", "Int64"},
      {[] { return UInt64ToStringEntry(UINT64_MAX); }, "18446744073709551615", "UInt64"},
      {[] { return Int8ToHexString(-1); }, "FF", "Int8 hex: 8 bits"},
      {[] { return UInt8ToBinaryString(0x105); }, "101", "UInt8 binary: the low byte"},
      {[] { return Int16ToOctalString(-1); }, "177777", "Int16 octal"},
      {[] { return UInt16ToHexString(0xFFFF); }, "FFFF", "UInt16 hex"},
      {[] { return Int32ToHexString(-1); }, "FFFFFFFF", "Int32 hex"},
      {[] { return Int32ToOctalString(8); }, "10", "Int32 octal"},
      {[] { return Int32ToBinaryString(5); }, "101", "Int32 binary"},
      {[] { return UInt32ToOctalString(0xFFFFFFFFu); }, "37777777777", "UInt32 octal"},
      {[] { return Int64ToHexString(INT64_MIN); }, "8000000000000000", "Int64 min hex"},
      {[] { return UInt64ToBinaryString(3); }, "11", "UInt64 binary"},
      {[] { return DoubleToHexString(-1.9); }, "FFFFFFFF", "Double truncates toward zero"},
      {[] { return SingleToOctalString(9.99f); }, "11", "Single truncates too"},
      {[] { return DoubleToHexString(4294967296.0 + 5); }, "5", "the low 32 bits of the integer"},
      {[nan] { return DoubleToBinaryString(nan); }, "0", "NaN: the indefinite's low bits"},
      {[] { return DoubleToHexString(1e300); }, "0", "out of range: the same"},
  };
  // The floating-point rows go through an integer first: -1.9 becomes -1 and prints as FFFFFFFF,
  // 9.99 becomes 9 and prints as octal 11. What does not fit 64 bits becomes 0x8000000000000000,
  // whose low 32 bits are 0.
  for (const Row& row : rows) EXPECT_EQ(Take(row.write()), row.text) << row.why;
}

// The reader takes an optional minus or a radix prefix and then digits up to the first character
// that does not belong. It reports no error: text without usable digits gives 0, just as "0"
// would. The digits "18446744073709551617" are 2^64 + 1 and so wrap to 1.
TEST_F(NumberEntries, StringToInt64) {
  struct Row {
    std::string text;
    TextEncoding encoding;
    int64_t value;
    const char* why;
  } rows[] = {
      {"&HFF", Encoding::ASCII, 255, "hex prefix"},
      {"&hff", Encoding::ASCII, 255, "either letter case"},
      {"&O17", Encoding::ASCII, 15, "octal"},
      {"&b101", Encoding::ASCII, 5, "binary"},
      {"-12x", Encoding::ASCII, -12, "a minus, stopped by a letter"},
      {"129", Encoding::ASCII, 129, "decimal"},
      {"&O8", Encoding::ASCII, 0, "a digit at the base stops the number"},
      {"&B12", Encoding::ASCII, 1, "so does 2 in binary"},
      {"18446744073709551617", Encoding::ASCII, 1, "wraps modulo 2^64"},
      {"&HFFFFFFFFFFFFFFFF", Encoding::ASCII, -1, "all 64 bits"},
      {" 5", Encoding::ASCII, 0, "no leading blank"},
      {"+5", Encoding::ASCII, 0, "no plus sign"},
      {"&Z1", Encoding::ASCII, 0, "an unknown prefix"},
      {"&", Encoding::ASCII, 0, "an ampersand alone"},
      {"", Encoding::ASCII, 0, "empty"},
      {U16(u"&H1f"), Encoding::UTF16LE, 31, "a UTF-16 source"},
  };
  for (const Row& row : rows) {
    // The encoding comes from the row, since the UTF-16 row has a zero byte after each character
    // that a bytewise reader would stop at.
    Str s(row.text, row.encoding);
    EXPECT_EQ(StringToInt64(s.h()), row.value) << row.why;
  }
  // Here there is no holder at all, unlike the empty text in the table.
  EXPECT_EQ(StringToInt64(nullptr), 0);
}

// Looks the functions up by their exported names and calls them through plain pointers, to see
// that 64-bit values cross that boundary whole.
class NumberEntriesDll : public DllFixture {};

TEST_F(NumberEntriesDll, SixtyFourBitArgumentsAndResults) {
  auto toHex = Get<StringRecord* (*)(uint64_t)>("UInt64ToHexString");
  auto toInt64 = Get<int64_t (*)(StringRecord**)>("StringToInt64");
  auto release = Get<void (*)(StringRecord*)>("StringRelease");
  // All three must be found before the first call, because a missing one would be a call through
  // null.
  ASSERT_TRUE(toHex && toInt64 && release);
  StringRecord* hex = toHex(0x123456789ABCDEF0ull);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(StringBytes(hex)), hex->length),
            "123456789ABCDEF0");
  // The record was made by the library, so it goes back through the library's own release.
  release(hex);
  Str big("&H123456789ABCDEF0", Encoding::ASCII);
  // The two halves differ, 0x12345678 and 0x9ABCDEF0, so a lost or swapped register would show.
  EXPECT_EQ(toInt64(big.h()), 0x123456789ABCDEF0ll) << "EDX:EAX";
}

}  // namespace
