// Integer text of every width: radix readers and writers (the bit pattern in
// the width), decimal readers and writers in the C locale and through a
// locale's formatter.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "core/exceptions/exception_classes.h"
#include "tests/support/dll_fixture.h"
#include "tests/support/harness.h"
#include "tests/text/numbers/fake_formatter.h"
#include "tests/text/text_test_util.h"
#include "text/numbers/integer_text.h"

namespace {

// Runs the integer readers and writers in hexadecimal, octal and binary, then in decimal with and
// without a locale. Tables pick a reader by a name that is compared in turn, and a writer by a
// small lambda. Refusals come back as 0 or null and are seen through a RaiseCapture, which must
// exist before the call. In the locale test one fake formatter serves all calls, and its use count
// must return to the starting figure after each raising row. The closing tests go through the DLL
// and a real German locale.
class IntegerTextTest : public LeakCheckedTest {};

// A missing message becomes an empty string, so the searches below fail as ordinary checks instead
// of reading through null.
std::string MessageOf(RuntimeObject* exception) {
  TextRecord* text = ExceptionTextMessage(exception);
  return text ? Utf8Of(text) : "";
}

// Reads with the named reader family; the value as the unsigned bits of the
// result word(s) so one column serves every width.
uint64_t ReadBits(const std::string& reader, TextRecord* t) {
  // clang-format off
  if (reader == "Int8Hex") return uint64_t(int64_t(Int8FromHexText(t)));
  // Unsigned results widen with zeros, so FF stays 255. The signed branches pass through int64_t
  // first, which repeats the sign bit and turns the same FF into 64 one bits.
  if (reader == "UInt8Hex") return UInt8FromHexText(t);
  if (reader == "Int16Hex") return uint64_t(int64_t(Int16FromHexText(t)));
  if (reader == "UInt16Hex") return UInt16FromHexText(t);
  if (reader == "Int32Hex") return uint64_t(int64_t(Int32FromHexText(t)));
  if (reader == "UInt32Hex") return UInt32FromHexText(t);
  if (reader == "Int64Hex") return uint64_t(Int64FromHexText(t));
  if (reader == "UInt64Hex") return UInt64FromHexText(t);
  if (reader == "Int8Octal") return uint64_t(int64_t(Int8FromOctalText(t)));
  if (reader == "UInt16Octal") return UInt16FromOctalText(t);
  if (reader == "Int64Octal") return uint64_t(Int64FromOctalText(t));
  if (reader == "Int8Binary") return uint64_t(int64_t(Int8FromBinaryText(t)));
  if (reader == "UInt8Binary") return UInt8FromBinaryText(t);
  if (reader == "Int32Binary") return uint64_t(int64_t(Int32FromBinaryText(t)));
  if (reader == "Int64Binary") return uint64_t(Int64FromBinaryText(t));
  if (reader == "UInt64Binary") return UInt64FromBinaryText(t);
  // clang-format on
  ADD_FAILURE() << "no reader " << reader;
  // ADD_FAILURE only records the failure and does not leave the function, so a value is still
  // needed.
  return 0;
}

TEST_F(IntegerTextTest, RadixReadersTakeTheBitPatternInTheirWidth) {
  struct Row {
    const char* reader;
    std::u16string text;
    // For signed readers this is the sign-extended result. The 22 octal digits fit exactly: the
    // leading 1 gives one bit and the 21 sevens give 63, which makes 64 ones.
    uint64_t bits;
    const char* why;
  } rows[] = {
      {"Int8Hex", u"FF", uint64_t(-1), "the sign bit of the width"},
      {"UInt8Hex", u"ff", 255, "lower case digits"},
      {"Int16Hex", u"FF", 255, "a wider type keeps it positive"},
      {"UInt8Hex", u"1FF", 255, "the ninth bit is dropped"},
      {"UInt16Hex", u"12345", 0x2345, "carries beyond 16 bits are dropped"},
      {"Int32Hex", u"80000000", uint64_t(int64_t(INT32_MIN)), "the most negative Int32"},
      {"UInt32Hex", u"FFFFFFFF", 0xFFFFFFFFu, "all bits"},
      {"Int64Hex", u"FFFFFFFFFFFFFFFF", uint64_t(-1), "sixteen digits"},
      {"UInt64Hex", u"0000000000000000001", 1, "leading zeros do not count"},
      {"Int8Octal", u"377", uint64_t(-1), "octal bit pattern"},
      {"UInt16Octal", u"177777", 0xFFFF, "octal full width"},
      {"Int64Octal", u"1777777777777777777777", uint64_t(-1), "22 octal digits"},
      {"Int8Binary", u"11111111", uint64_t(-1), "eight ones"},
      {"UInt8Binary", u"100000001", 1, "the ninth binary digit is dropped"},
      {"Int32Binary", u"101", 5, "plain value"},
      {"Int64Binary", std::u16string(64, u'1'), uint64_t(-1), "sixty-four ones, signed"},
      {"UInt64Binary", std::u16string(64, u'1'), UINT64_MAX, "sixty-four ones, unsigned"},
  };
  // One capture spans the whole table, since dropping high bits is accepted behaviour and no row
  // may raise.
  RaiseCapture raises;
  for (const Row& row : rows) {
    TextHolder text = MakeText(row.text);
    EXPECT_EQ(ReadBits(row.reader, text.get()), row.bits) << row.reader << ": " << row.why;
  }
  EXPECT_EQ(raises.count(), 0u);
}

TEST_F(IntegerTextTest, RadixReadersRefuseNonDigitsNamingTheCharacter) {
  struct Row {
    std::u16string text;
    int base;
    // The offending character as UTF-8; the emoji is two UTF-16 units in the text, and the message
    // must not split them.
    const char* named;
    const char* trail;
    const char* why;
  } rows[] = {
      {u"G", 16, "G", "hexadecimal", "beyond F"},
      {u"1g", 16, "g", "hexadecimal", "beyond f"},
      {u"8", 8, "8", "octal", "not an octal digit"},
      {u"12", 2, "2", "binary", "not a binary digit"},
      {u"-1", 16, "-", "hexadecimal", "no sign"},
      {u" 1", 16, " ", "hexadecimal", "no blank"},
      {u"0x1F", 16, "x", "hexadecimal", "no prefix"},
      {u"1\U0001F600", 2, "\U0001F600", "binary", "a supplementary character stays whole"},
  };
  for (const Row& row : rows) {
    RaiseCapture raises;
    TextHolder text = MakeText(row.text);
    // Any base other than 16 or 8 goes to the binary reader.
    const int64_t value = row.base == 16 ? Int64FromHexText(text.get())
                          : row.base == 8 ? Int64FromOctalText(text.get())
                                          : Int64FromBinaryText(text.get());
    EXPECT_EQ(value, 0) << row.why;
    // A hard stop, because the lines below read the last exception and there must be one.
    ASSERT_EQ(raises.count(), 1u) << row.why;
    EXPECT_EQ(raises.lastClassName(), "UnsupportedFormatException") << row.why;
    const std::string message = MessageOf(raises.last());
    // The quotes are part of the search: a bare space or a bare digit could match elsewhere in the
    // message.
    EXPECT_NE(message.find(std::string("\"") + row.named + "\""), std::string::npos)
        << message << " / " << row.why;
    EXPECT_NE(message.find(row.trail), std::string::npos) << message;
  }
  RaiseCapture raises;
  // Null takes the place of an empty text and raises a different class from a bad digit.
  EXPECT_EQ(UInt32FromHexText(nullptr), 0u);
  ASSERT_EQ(raises.count(), 1u);
  EXPECT_EQ(raises.lastClassName(), "EmptyArgumentException");
}

// The value is cut to its width before any digits are made, and the minimum is only a floor on
// their number. Int8 -1 is eight one bits, which gives FF in hexadecimal and 377 in octal, not the
// digits of a 32-bit -1.
TEST_F(IntegerTextTest, RadixWritersPadButNeverCut) {
  struct Row {
    // The writers take different argument types, so each call is wrapped in a lambda that captures
    // nothing and fits this one pointer type.
    TextRecord* (*write)();
    const char* text;
    const char* why;
  } rows[] = {
      {[] { return UInt32ToHexText(0, 0); }, "0", "zero is one digit"},
      {[] { return UInt32ToHexText(0, 4); }, "0000", "zero padded"},
      {[] { return UInt8ToHexText(255, 4); }, "00FF", "padding, upper case"},
      {[] { return UInt8ToHexText(10, 0); }, "A", "one letter digit"},
      {[] { return Int8ToBinaryText(-1, 0); }, "11111111", "the width's bits only"},
      {[] { return Int8ToHexText(-1, 0); }, "FF", "Int8 -1"},
      {[] { return Int8ToOctalText(-1, 0); }, "377", "octal of 8 bits"},
      {[] { return Int16ToHexText(-1, 0); }, "FFFF", "Int16 -1"},
      {[] { return Int64ToHexText(-1, 0); }, "FFFFFFFFFFFFFFFF", "Int64 -1"},
      {[] { return Int64ToOctalText(-1, 0); }, "1777777777777777777777", "22 octal digits"},
      {[] { return Int32ToHexText(INT32_MIN, 0); }, "80000000", "the most negative Int32"},
      {[] { return UInt16ToHexText(4096, 2); }, "1000", "a small minimum cuts nothing"},
      {[] { return UInt16ToBinaryText(5, -3); }, "101", "a negative minimum counts as 0"},
      {[] { return UInt8ToHexText(0x1FF, 0); }, "FF", "a full word is cut to the width"},
      {[] { return UInt64ToOctalText(UINT64_MAX, 0); }, "1777777777777777777777", "UInt64 max"},
  };
  for (const Row& row : rows) {
    TextHolder text = TextHolder::Adopt(row.write());
    EXPECT_EQ(Utf8Of(text.get()), row.text) << row.why;
  }
  // That many two-byte units would take about 4 GB, so the writer has to give up with null instead
  // of returning a shorter text.
  EXPECT_EQ(UInt8ToHexText(1, INT32_MAX), nullptr) << "a minimum no memory holds gives null";
}

TEST_F(IntegerTextTest, WrittenDigitsReadBackToTheSameBits) {
  // A fixed seed yields the same 200 values on each run, so a failure can be repeated.
  std::mt19937_64 random(18);
  for (int i = 0; i < 200; ++i) {
    const uint64_t v = random();
    TextHolder hex = TextHolder::Adopt(UInt64ToHexText(v, 0));
    EXPECT_EQ(UInt64FromHexText(hex.get()), v);
    // The cast keeps all 64 bits, so values with the top bit set go through the signed writer as
    // negative numbers and must still return the same pattern.
    TextHolder octal = TextHolder::Adopt(Int64ToOctalText(int64_t(v), 0));
    EXPECT_EQ(uint64_t(Int64FromOctalText(octal.get())), v);
    // Only the low 32 bits of the random value take part; the same cast forms the expected result.
    TextHolder binary = TextHolder::Adopt(Int32ToBinaryText(int32_t(v), 0));
    EXPECT_EQ(Int32FromBinaryText(binary.get()), int32_t(v));
    // A minimum of 3 exceeds the two digits a byte can need, so each text starts with a zero that
    // the reader must ignore.
    TextHolder narrow = TextHolder::Adopt(Int8ToHexText(int32_t(v), 3));
    // The low byte is sign-extended for the comparison: a low byte of 0x80 is written as 080 and
    // reads back as -128.
    EXPECT_EQ(Int8FromHexText(narrow.get()), int32_t(int8_t(v)));
    TextHolder word = TextHolder::Adopt(UInt16ToOctalText(uint32_t(v), 0));
    EXPECT_EQ(UInt16FromOctalText(word.get()), uint32_t(uint16_t(v)));
    // The decimal pair covers signed values with their minus sign; the unsigned pair below covers
    // the upper half of the range, which reads as negative here.
    TextHolder decimal = TextHolder::Adopt(Int64ToText(int64_t(v), nullptr));
    EXPECT_EQ(Int64FromText(decimal.get(), nullptr), int64_t(v));
    TextHolder unsignedText = TextHolder::Adopt(UInt64ToText(v, nullptr));
    EXPECT_EQ(UInt64FromText(unsignedText.get(), nullptr), v);
  }
}

TEST_F(IntegerTextTest, DecimalReadersWithoutALocale) {
  struct Row {
    const char* reader;
    std::u16string text;
    // Decimal readers have no range check: the number is reduced to the width and then read as
    // signed. 128 in eight bits is the sign bit alone, hence -128, and 65535 in sixteen bits is
    // all ones, hence -1.
    int64_t value;
    const char* refused;  // the character the message names; null: accepted
    const char* why;
  } rows[] = {
      {"Int32", u"007", 7, nullptr, "leading zeros"},
      {"Int32", u"-0", 0, nullptr, "minus zero"},
      {"Int8", u"-128", -128, nullptr, "the most negative Int8"},
      {"Int8", u"128", -128, nullptr, "wraps in the width"},
      {"Int8", u"300", 44, nullptr, "300 mod 256"},
      {"UInt32", u"4294967296", 0, nullptr, "2^32 wraps to 0"},
      {"Int16", u"65535", -1, nullptr, "all 16 bits"},
      {"Int64", u"-9223372036854775808", INT64_MIN, nullptr, "the most negative Int64"},
      {"Int32", u"+5", 0, "+", "no plus sign"},
      {"Int32", u" 5", 0, " ", "no leading blank"},
      {"Int32", u"5 ", 0, " ", "no trailing blank"},
      {"Int32", u"1,000", 0, ",", "no group separator"},
      {"Int32", u"--1", 0, "-", "the second minus is named"},
      {"UInt32", u"-1", 0, "-", "no minus for unsigned readers"},
      {"Int32", u"\uFF11", 0, "\uFF11", "a full-width digit is no digit"},
  };
  for (const Row& row : rows) {
    RaiseCapture raises;
    TextHolder text = MakeText(row.text);
    const std::string r = row.reader;
    // A name other than these four selects the Int64 reader, so a row for another width needs its
    // own branch here.
    const int64_t value = r == "Int8"     ? Int8FromText(text.get(), nullptr)
                          : r == "Int16"  ? Int16FromText(text.get(), nullptr)
                          : r == "Int32"  ? Int32FromText(text.get(), nullptr)
                          : r == "UInt32" ? int64_t(UInt32FromText(text.get(), nullptr))
                                          : Int64FromText(text.get(), nullptr);
    EXPECT_EQ(value, row.value) << row.why;
    if (!row.refused) {
      EXPECT_EQ(raises.count(), 0u) << row.why;
      // Accepted rows have no exception to look at, so the message checks below must be passed
      // over.
      continue;
    }
    ASSERT_EQ(raises.count(), 1u) << row.why;
    EXPECT_EQ(raises.lastClassName(), "UnsupportedFormatException");
    EXPECT_NE(MessageOf(raises.last()).find(std::string("\"") + row.refused + "\""),
              std::string::npos)
        << MessageOf(raises.last()) << " / " << row.why;
  }
  RaiseCapture raises;
  TextHolder minus = MakeText(u"-");
  EXPECT_EQ(Int32FromText(minus.get(), nullptr), 0);
  ASSERT_EQ(raises.count(), 1u);
  // A minus with no digits has its own message, because there is no wrong character to name.
  EXPECT_EQ(MessageOf(raises.last()), kNumberTextLoneMinusMessage);
  EXPECT_EQ(UInt8FromText(nullptr, nullptr), 0u);
  // The capture already holds the raise for the lone minus, so this looks at the latest one, from
  // the null text.
  EXPECT_EQ(raises.lastClassName(), "EmptyArgumentException");
}

// The signed and unsigned rows for the top bit share one pattern: INT64_MIN is written with a
// minus sign, while 2^63 comes out as the same digits without one.
TEST_F(IntegerTextTest, DecimalWritersWithoutALocale) {
  struct Row {
    TextRecord* (*write)();
    const char* text;
  } rows[] = {
      {[] { return Int32ToText(-5, nullptr); }, "-5"},
      {[] { return Int8ToText(-128, nullptr); }, "-128"},
      {[] { return Int8ToText(0x80, nullptr); }, "-128"},  // a word cut to 8 bits
      {[] { return UInt8ToText(255, nullptr); }, "255"},
      {[] { return UInt16ToText(0x1FFFF, nullptr); }, "65535"},
      {[] { return UInt64ToText(UINT64_MAX, nullptr); }, "18446744073709551615"},
      {[] { return Int64ToText(INT64_MIN, nullptr); }, "-9223372036854775808"},
      {[] { return UInt64ToText(uint64_t(1) << 63, nullptr); }, "9223372036854775808"},
  };
  for (const Row& row : rows) {
    TextHolder text = TextHolder::Adopt(row.write());
    EXPECT_EQ(Utf8Of(text.get()), row.text);
  }
}

TEST_F(IntegerTextTest, ThroughALocaleEveryUseOfTheFormatterComesBack) {
  FakeLocale fake;
  FakeLocale bare(false);
  RuntimeObject* locale = LocaleObjectNew(&fake);
  RuntimeObject* noFormatter = LocaleObjectNew(&bare);
  // Read after both locale objects are made, so holding them is already part of the figure that
  // each call must restore.
  const long uses = fake.formatter.use_count();
  TextHolder digits = MakeText(u"12");
  {
    RaiseCapture raises;
    EXPECT_EQ(Int8FromText(digits.get(), locale), 44) << "the formatter's 300 cut to 8 bits";
    // 64 bits hold the formatter's 300 unchanged, whereas the Int8 reader above keeps 300 - 256 =
    // 44. The text says 12, so neither result can come from the C-locale reader.
    EXPECT_EQ(UInt64FromText(digits.get(), locale), 300u);
    TextHolder s = TextHolder::Adopt(Int16ToText(-7, locale));
    // The s and u prefixes tell which formatter method was reached: signed types must use
    // FormatSigned and unsigned ones FormatUnsigned.
    EXPECT_EQ(Utf8Of(s.get()), "s-7");
    TextHolder u = TextHolder::Adopt(UInt32ToText(7, locale));
    EXPECT_EQ(Utf8Of(u.get()), "u7");
    TextHolder pattern = MakeText(u"#0");
    TextHolder p = TextHolder::Adopt(Int32ToTextFormat(9, locale, pattern.get()));
    EXPECT_EQ(Utf8Of(p.get()), "s9");
    // The fake stores a copy of the pattern before releasing its reference, so it can still be
    // compared after the call.
    EXPECT_EQ(fake.formatter->lastPattern, u"#0");
    // The text is held only so that it gets released; the check concerns the pattern the formatter
    // saw.
    TextHolder nullPattern = TextHolder::Adopt(UInt8ToTextFormat(1, locale, nullptr));
    EXPECT_TRUE(fake.formatter->patternWasNull) << "a null pattern is handed on as null";
    EXPECT_EQ(raises.count(), 0u);
    // A locale without a formatter falls back to the C locale here.
    TextHolder c = TextHolder::Adopt(Int32ToText(-3, noFormatter));
    EXPECT_EQ(Utf8Of(c.get()), "-3");
    // The integer readers fall back like the writers, so the real 12 comes back instead of the
    // fake's 300.
    EXPECT_EQ(Int32FromText(digits.get(), noFormatter), 12);
  }
  struct Raising {
    bool fails;
    // Arguments are the text, the locale with a formatter and the one without. Writers return
    // whether their pointer is non-null, so 0 stands for a refused reading and for a null text
    // alike.
    int64_t (*call)(TextRecord*, RuntimeObject*, RuntimeObject*);
    const char* exception;
    const char* why;
  } raising[] = {
      {true, [](TextRecord* t, RuntimeObject* l, RuntimeObject*) { return int64_t(Int32FromText(t, l)); },
       "UnsupportedFormatException", "the formatter's own error"},
      {true, [](TextRecord*, RuntimeObject* l, RuntimeObject*) {
         TextHolder p = MakeText(u"0");
         return int64_t(Int64ToTextFormat(1, l, p.get()) != nullptr); },
       "UnsupportedFormatException", "a patterned error"},
      {false, [](TextRecord*, RuntimeObject* l, RuntimeObject*) {
         // 2^63 is one more than INT64_MAX. With no locale at all UInt64ToText writes it in full,
         // so the limit belongs to the path that is given a locale.
         return int64_t(UInt64ToText(uint64_t(1) << 63, l) != nullptr); },
       "RuntimeExceptionBase", "2^63 cannot reach the formatter"},
      {false, [](TextRecord*, RuntimeObject*, RuntimeObject* bareLocale) {
         return int64_t(UInt64ToText(uint64_t(1) << 63, bareLocale) != nullptr); },
       "RuntimeExceptionBase", "the limit applies without a formatter too"},
      {false, [](TextRecord*, RuntimeObject*, RuntimeObject*) {
         // A null locale with a small value raises EmptyArgumentException, as the next row shows;
         // the different class here proves that the size is tested first.
         return int64_t(UInt64ToTextFormat(uint64_t(1) << 63, nullptr, nullptr) != nullptr); },
       "RuntimeExceptionBase", "the limit comes before the locale test"},
      {false, [](TextRecord*, RuntimeObject*, RuntimeObject*) {
         return int64_t(Int32ToTextFormat(1, nullptr, nullptr) != nullptr); },
       "EmptyArgumentException", "patterns need a locale"},
      {false, [](TextRecord*, RuntimeObject*, RuntimeObject* bareLocale) {
         // Int32ToText with this same locale falls back to C-locale text, but the patterned writer
         // raises.
         return int64_t(Int32ToTextFormat(1, bareLocale, nullptr) != nullptr); },
       "RuntimeExceptionBase", "and a formatter"},
  };
  for (const Raising& row : raising) {
    // Each row sets the flag anew, since the fake is shared and would otherwise keep the previous
    // row's setting.
    fake.formatter->fail = row.fails;
    RaiseCapture raises;
    EXPECT_EQ(row.call(digits.get(), locale, noFormatter), 0) << row.why;
    ASSERT_EQ(raises.count(), 1u) << row.why;
    EXPECT_EQ(raises.lastClassName(), row.exception) << row.why;
    // The raising path must also give back its use of the formatter; checking per row shows which
    // call kept one.
    EXPECT_EQ(fake.formatter.use_count(), uses) << row.why;
  }
  EXPECT_EQ(fake.formatter.use_count(), uses);
  // Done after the last count, because the baseline was read while both locale objects were alive.
  ObjectRelease(locale);
  ObjectRelease(noFormatter);
}

class IntegerTextDll : public DllFixture {};

TEST_F(IntegerTextDll, EntryPointsByNameTakeTheirWordsInOrder) {
  auto toHex64 = Get<TextRecord* (*)(int64_t, int32_t)>("Int64ToHexText");
  auto fromHex8 = Get<int32_t (*)(TextRecord*)>("Int8FromHexText");
  auto fromText64 = Get<uint64_t (*)(TextRecord*, RuntimeObject*)>("UInt64FromText");
  auto toTextFormat = Get<TextRecord* (*)(uint64_t, RuntimeObject*, TextRecord*)>("UInt64ToTextFormat");
  auto release = Get<void (*)(TextRecord*)>("TextRelease");
  // Stops the test before a name that was not found could be called through a null pointer.
  ASSERT_TRUE(toHex64 && fromHex8 && fromText64 && toTextFormat && release);
  // The two halves differ, so swapped words would change the text. The value has 15 significant
  // digits, and the minimum of 18 adds three zeros in front.
  TextRecord* hex = toHex64(int64_t(0x0123456789ABCDEF), 18);
  EXPECT_EQ(UnitsOf(hex), u"000123456789ABCDEF") << "low word first, then the minimum";
  release(hex);
  TextHolder ff = MakeText(u"ff");
  // The export returns 32 bits, so the byte FF must arrive as -1; widening with zeros would give
  // 255.
  EXPECT_EQ(fromHex8(ff.get()), -1) << "sign-extended to a full word";
  TextHolder big = MakeText(u"18446744073709551615");
  // Both halves must be all ones, so a result that lost its upper word would fail.
  EXPECT_EQ(fromText64(big.get(), nullptr), UINT64_MAX) << "EDX:EAX";
}

}  // namespace

namespace {

TEST_F(IntegerTextTest, ARealLocaleFormatsAndReadsItsOwnDigits) {
  TextHolder id = MakeText(u"de_DE");
  RuntimeObject* german = LocaleObjectFromIdentifier(id.out());
  // The rest of the test needs the locale, so a failure to create it ends the test here.
  ASSERT_NE(german, nullptr);
  RaiseCapture raises;
  TextHolder written = TextHolder::Adopt(Int32ToText(-1234567, german));
  // The written text is not compared with a fixed string, because its separators come from the
  // locale's own data; reading must undo whatever writing produced.
  EXPECT_EQ(Int32FromText(written.get(), german), -1234567) << Utf8Of(written.get());
  TextHolder refused = MakeText(u"zwölf");
  EXPECT_EQ(Int64FromText(refused.get(), german), 0);
  // The capture has been active since before the round trip, so a count of one also shows that
  // writing and reading the number raised nothing.
  EXPECT_EQ(raises.count(), 1u) << "the formatter's refusal is raised";
  ObjectRelease(german);
}

}  // namespace
