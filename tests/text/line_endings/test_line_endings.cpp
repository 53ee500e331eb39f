// Line endings: conversion over 8-bit, 16-bit and 32-bit text, the kept
// strings and the line-ending object's operators.
#include <string>

#include "core/strings/owned_string.h"
#include "core/strings/string_core.h"
#include "tests/support/harness.h"
#include "text/line_endings/line_endings.h"

namespace {

// The code points laid out in an encoding's units (ASCII-range code points
// in the 8-bit case).
OwnedString Encode(const std::u32string& text, TextEncoding encoding) {
  // Each code point becomes exactly one unit, with no surrogate pairs or multi-byte UTF-8, so
  // 16-bit rows must stay within the BMP and 8-bit rows within ASCII.
  const uint32_t unit = EncodingUnitSize(encoding);
  // Byte order picks the shift: U+0A2A in 16-bit units is 0A 2A when big-endian and 2A 0A when
  // little-endian.
  const bool big = EncodingIsBigEndian(encoding);
  std::string bytes;
  for (char32_t c : text)
    for (uint32_t i = 0; i < unit; ++i)
      bytes += char(uint32_t(c) >> (8 * (big ? unit - 1 - i : i)));
  return OwnedString::Adopt(StringMake(bytes.data(), uint32_t(bytes.size()), encoding));
}

class LineEndingsTest : public LeakCheckedTest {
 protected:
  // Each getter hands the caller a reference, which is released at once so that only the
  // process-long one remains.
  static void SetUpTestSuite() {
    // The kept strings and the object live for the process: make them
    // before the leak counts start.
    StringRelease(LineEndingCR());
    StringRelease(LineEndingCRLF());
    StringRelease(LineEndingLF());
    ObjectRelease(LineEndingObjectGet());
  }
};

TEST_F(LineEndingsTest, ConvertsEveryLineEndInEveryUnitSize) {
  struct Row {
    std::u32string input;
    std::u32string ending;
    std::u32string expected;
    const char* why;
  } rows[] = {
      {U"a\rb\nc\r\nd", U"\n", U"a\nb\nc\nd", "mixed endings to LF: one per line end"},
      {U"a\n\rb", U"\r\n", U"a\r\n\r\nb", "LF CR is two line ends"},
      {U"a\r\nb\r\n", U"\r\n", U"a\r\nb\r\n", "CRLF to CRLF never doubles the CR"},
      {U"\r\r\n\n", U"\r", U"\r\r\r", "CR, CRLF, LF to CR"},
      {U"x\ny", U"<br>", U"x<br>y", "an ending of several characters"},
      {U"x\r\ny\n", U"", U"xy", "an empty ending removes the line ends"},
      {U"no ends", U"\n", U"no ends", "nothing to do"},
      {U"\u0A2A\u4E00\n", U"\r\n", U"\u0A2A\u4E00\r\n", "0A 00 inside characters is no LF"},
      {U"\u0D0A\u0A0D", U"\n", U"\u0D0A\u0A0D", "units whose bytes are CR and LF"},
  };
  // One 8-bit, three 16-bit and two 32-bit encodings, so the wide sizes are tried in both byte
  // orders.
  for (TextEncoding encoding : {Encoding::UTF8, Encoding::UTF16, Encoding::UTF16LE,
                                Encoding::UTF16Swapped, Encoding::UTF32, Encoding::UTF32BE}) {
    for (const Row& r : rows) {
      // Encode would cut these characters to their low byte in an 8-bit encoding, U+0A2A to 2A for
      // instance, so their rows run only with wide units.
      const bool wideOnly = r.input.find_first_of(U"\u0A2A\u0D0A") != std::u32string::npos;
      if (wideOnly && !EncodingIsWide(encoding)) continue;
      OwnedString input = Encode(r.input, encoding);
      // The ending arrives in ASCII, as the kept strings are.
      std::string ending(r.ending.begin(), r.ending.end());
      // Narrowing the ending to char loses nothing because the endings in the rows are ASCII. The
      // conversion must widen it to the input's unit size and byte order.
      OwnedString end = OwnedString::Adopt(StringMake(ending.data(), uint32_t(ending.size()),
                                                      Encoding::ASCII));
      OwnedString got = OwnedString::Adopt(LineEndingsConvert(input.holder(), end.holder()));
      OwnedString expected = Encode(r.expected, encoding);
      // An assertion, because the next line dereferences the result. No row expects empty output,
      // so null is wrong for all of them.
      ASSERT_NE(got.get(), nullptr) << r.why;
      EXPECT_EQ(got.get()->encoding, encoding) << r.why;
      // Comparing raw bytes also catches an ending inserted with the wrong width or byte order.
      EXPECT_EQ(got.bytes(), expected.bytes()) << r.why << " in " << std::hex << encoding;
    }
  }
}

TEST_F(LineEndingsTest, EmptyInputsAndTheOperators) {
  StringRecord* empty = nullptr;
  OwnedString lf = OwnedString::Adopt(LineEndingLF());
  // A null record and a zero-length string both convert to null, not to an empty string record.
  EXPECT_EQ(LineEndingsConvert(&empty, lf.holder()), nullptr);
  OwnedString zero = OwnedString::Adopt(StringMake("", 0, Encoding::UTF8));
  EXPECT_EQ(LineEndingsConvert(zero.holder(), lf.holder()), nullptr);

  RuntimeObject* object = LineEndingObjectGet();
  ASSERT_NE(object, nullptr);
  RuntimeObject* again = LineEndingObjectGet();
  EXPECT_EQ(again, object) << "one object for the process";
  // Every get adds a reference even though the object is the same, so this release pairs with the
  // second get and the later one with the first.
  ObjectRelease(again);

  // A null string counts as empty, so only the ending remains.
  EXPECT_EQ(OwnedString::Adopt(StringPlusLineEnding(object, &empty)).bytes(), "\r\n");
  OwnedString s = OwnedString::Adopt(StringMake("ab", 2, Encoding::UTF8));
  EXPECT_EQ(OwnedString::Adopt(StringPlusLineEnding(object, s.holder())).bytes(), "ab\r\n");
  EXPECT_EQ(OwnedString::Adopt(LineEndingPlusString(object, s.holder())).bytes(), "\r\nab");
  OwnedString crlf = OwnedString::Adopt(LineEndingCRLF());
  EXPECT_EQ(LineEndingCompareString(object, crlf.holder()), 0);
  EXPECT_NE(LineEndingCompareString(object, lf.holder()), 0);
  ObjectRelease(object);

  // The kept strings: the same record each time, ASCII, one reference more.
  StringRecord* cr1 = LineEndingCR();
  StringRecord* cr2 = LineEndingCR();
  EXPECT_EQ(cr1, cr2);
  // Share takes a reference of its own. Adopt would use up the one that is released below.
  EXPECT_EQ(OwnedString::Share(cr1).bytes(), "\r");
  EXPECT_EQ(cr1->encoding, Encoding::ASCII);
  StringRelease(cr1);
  StringRelease(cr2);
  OwnedString def = OwnedString::Adopt(LineEndingDefault());
  // crlf is still held here, so the two pointers belong to live records and a reused address
  // cannot blur the comparison.
  EXPECT_NE(def.get(), crlf.get()) << "the default is a new string";
  EXPECT_EQ(def.bytes(), "\r\n");
}

}  // namespace
