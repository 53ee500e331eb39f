// Decimal and radix text of integers and its readers.
#include <cstdint>
#include <string>

#include "core/strings/number_text.h"
#include "tests/support/harness.h"
#include "tests/support/strings.h"

namespace {

using NumberText = LeakCheckedTest;

// The writers put their text into the holder they are given; the 32-bit one is also checked to
// return that same holder. The rows keep their values in 64 bits and narrow them at the call.
TEST_F(NumberText, Decimal) {
  struct Row {
    int64_t value;
    const char* text;
  } rows32[] = {{0, "0"}, {7, "7"}, {-1, "-1"}, {2147483647, "2147483647"}, {INT32_MIN, "-2147483648"}};
  for (const auto& row : rows32) {
    Str s;
    EXPECT_EQ(IntegerToString(s.h(), int32_t(row.value)), s.h());
    EXPECT_EQ(s.bytes(), row.text);
    EXPECT_EQ(s.enc(), Encoding::ASCII);
  }
  Str a, b, c;
  // Negating this value overflows, as 9223372036854775808 is one more than the largest int64_t;
  // the writer has to get its digits without doing so.
  Int64ToString(a.h(), INT64_MIN);
  EXPECT_EQ(a.bytes(), "-9223372036854775808") << "the most negative value has no positive twin";
  Int64ToString(b.h(), 1234567890123LL);
  EXPECT_EQ(b.bytes(), "1234567890123");
  // Read as signed, the same bits would print as -1.
  UInt64ToString(c.h(), UINT64_MAX);
  EXPECT_EQ(c.bytes(), "18446744073709551615");
}

// The value is passed by address and the kind says how many bytes to read there, so each kind gets
// a variable of exactly its width. Signed values show their bit pattern without a minus: -2 in 16
// bits is FFFE. Leading zeros are dropped, so 0x1234 gives 13 binary digits, while zero itself
// keeps one.
TEST_F(NumberText, RadixTextByWidthKind) {
  const int8_t i8 = -1;
  const uint8_t u8 = 0xA5;
  const int16_t i16 = -2;
  const uint16_t u16 = 0x1234;
  const int32_t i32 = INT32_MIN;
  const uint32_t u32 = 0;
  const int64_t i64 = -1;
  const uint64_t u64 = 0x8000000000000000ULL;
  struct Row {
    const void* value;
    int32_t kind;
    const char *hex, *octal, *binary;
    const char* why;
  } rows[] = {
      {&i8, kWidthInt8, "FF", "377", "11111111", "Int8 -1: 8 bits of pattern"},
      {&u8, kWidthUInt8, "A5", "245", "10100101", "UInt8"},
      {&i16, kWidthInt16, "FFFE", "177776", "1111111111111110", "Int16 -2"},
      {&u16, kWidthUInt16, "1234", "11064", "1001000110100", "UInt16, no leading zeros"},
      {&i32, kWidthInt32, "80000000", "20000000000", "10000000000000000000000000000000", "Int32 min"},
      {&u32, kWidthUInt32, "0", "0", "0", "zero"},
      {&i64, kWidthInt64, "FFFFFFFFFFFFFFFF", "1777777777777777777777",
       "1111111111111111111111111111111111111111111111111111111111111111", "Int64 -1"},
      {&u64, kWidthUInt64, "8000000000000000", "1000000000000000000000",
       "1000000000000000000000000000000000000000000000000000000000000000", "UInt64 top bit"},
  };
  for (const Row& row : rows) {
    Str h, o, b;
    EXPECT_EQ(IntegerToHexText(h.h(), row.value, row.kind), h.h());
    IntegerToOctalText(o.h(), row.value, row.kind);
    IntegerToBinaryText(b.h(), row.value, row.kind);
    EXPECT_EQ(h.bytes(), row.hex) << row.why;
    EXPECT_EQ(o.bytes(), row.octal) << row.why;
    EXPECT_EQ(b.bytes(), row.binary) << row.why;
  }
  Str bad, none;
  // With a kind it does not know, or without a value, the writer leaves the holder null instead of
  // writing "0", so a caller can tell the two apart.
  IntegerToHexText(bad.h(), &i8, 8);
  EXPECT_EQ(bad.get(), nullptr) << "unknown width kind";
  IntegerToHexText(none.h(), nullptr, kWidthInt8);
  EXPECT_EQ(none.get(), nullptr) << "no value";
}

// These forms take the value itself and are fixed at 32 bits, hence eight F digits for -1.
TEST_F(NumberText, RadixTextOfInt32) {
  Str h, o, b;
  HexTextOfInt32(h.h(), -1);
  OctalTextOfInt32(o.h(), 8);
  BinaryTextOfInt32(b.h(), 5);
  EXPECT_EQ(h.bytes(), "FFFFFFFF");
  EXPECT_EQ(o.bytes(), "10");
  EXPECT_EQ(b.bytes(), "101");
}

// The readers return the value and report trouble separately: after a bad digit the value read so
// far still comes back, so "12G4" gives 0x12 with the flag set. Too many digits are no error; the
// nine digits of 123456789 simply lose the top one.
TEST_F(NumberText, RadixReaders) {
  enum Radix { Hex, Oct, Bin };
  struct Row {
    Radix radix;
    const char* digits;
    int32_t count;
    int32_t value;
    uint8_t error;
    const char* why;
  } rows[] = {
      {Hex, "7fFF", 4, 0x7FFF, 0, "either letter case"},
      {Hex, "FFFFFFFF", 8, -1, 0, "the bit pattern"},
      {Hex, "123456789", 9, 0x23456789, 0, "carries past 32 bits drop"},
      {Hex, "12G4", 4, 0x12, 1, "a bad digit stops and flags"},
      {Hex, "ABC", 2, 0xAB, 0, "only count bytes are read"},
      {Hex, "", 0, 0, 1, "no digits"},
      {Oct, "777", 3, 511, 0, "octal"},
      {Oct, "78", 2, 7, 1, "8 is no octal digit"},
      {Bin, "1011", 4, 11, 0, "binary"},
      {Bin, "12", 2, 1, 1, "2 is no binary digit"},
      {Bin, "11111111111111111111111111111111", 32, -1, 0, "32 ones"},
  };
  for (const Row& row : rows) {
    // The flag starts as 7, which is neither expected outcome, so a reader that forgot to write it
    // would fail in the rows that expect 0 as well.
    uint8_t error = 7;
    int32_t value = 0;
    switch (row.radix) {
      case Hex: value = HexTextToInt32(row.digits, row.count, &error); break;
      case Oct: value = OctalTextToInt32(row.digits, row.count, &error); break;
      case Bin: value = BinaryTextToInt32(row.digits, row.count, &error); break;
    }
    EXPECT_EQ(value, row.value) << row.why;
    EXPECT_EQ(error, row.error) << row.why;
  }
  EXPECT_EQ(HexTextToInt32("1F", 2, nullptr), 31) << "the flag is optional";
  // Null text gives 0 even with a count of 3, so the count must not be trusted before the pointer
  // is tested.
  EXPECT_EQ(HexTextToInt32(nullptr, 3, nullptr), 0);
}

// Unlike the radix readers, this one works on zero-terminated text and has no error flag, so "x1",
// an empty text and null cannot be told from a real 0.
TEST_F(NumberText, CTextToInteger) {
  struct Row {
    const char* text;
    int32_t value;
    const char* why;
  } rows[] = {
      {"", 0, "empty"},
      {nullptr, 0, "null"},
      {"42", 42, "digits"},
      {"  -17abc", -17, "blanks, sign, digits up to the first other byte"},
      {"+5", 5, "plus sign"},
      {"x1", 0, "no leading digits"},
      {"2147483648", INT32_MIN, "carries beyond 32 bits drop"},
  };
  // In the last row 2147483648 is 2^31, one past the largest int32_t, and wraps to INT32_MIN.
  for (const Row& row : rows) EXPECT_EQ(CTextToInteger(row.text), row.value) << row.why;
}

}  // namespace
