// Encoding conversion and the other string services.
#include <string>
#include <vector>

#include "core/containers/dyn_array.h"
#include "core/strings/string_core.h"
#include "core/strings/string_services.h"
#include "tests/support/harness.h"
#include "tests/support/strings.h"

namespace {

using StringServices = LeakCheckedTest;

// The three samples take two, three and four bytes in UTF-8, so together they cover the multi-byte
// lengths. kGrin, U+1F600, lies above U+FFFF and therefore also needs a surrogate pair in UTF-16.
const std::string kE = "\xC3\xA9";
const std::string kEuro = "\xE2\x82\xAC";
const std::string kGrin = "\xF0\x9F\x98\x80";

// Each row makes one conversion and checks bytes, encoding tag and reference counts together. For
// instance, the bytes E9 FF tagged 0x0201 must come out as C3 A9 C3 BF, two bytes for each input
// byte. A character that the target cannot hold becomes a single "?", while a malformed UTF-8 byte
// becomes U+FFFD and the text after it is still converted.
TEST_F(StringServices, ConvertEncodingTable) {
  struct Row {
    std::string bytes;
    TextEncoding from, to;
    std::string expected;
    const char* why;
  } rows[] = {
      {kE + kEuro + kGrin, Encoding::UTF8, Encoding::UTF16, U16(u"\u00E9\u20AC\U0001F600"), "UTF-8 to UTF-16"},
      {kE + kGrin, Encoding::UTF8, Encoding::UTF16LE, U16(u"\u00E9\U0001F600"), "to UTF-16LE"},
      {kE + kGrin, Encoding::UTF8, Encoding::UTF16Swapped, U16(u"\u00E9\U0001F600", true), "to big-endian UTF-16"},
      {kE + kGrin, Encoding::UTF8, Encoding::UTF32, U32(U"\u00E9\U0001F600"), "to UTF-32"},
      {kE + kGrin, Encoding::UTF8, Encoding::UTF32LE, U32(U"\u00E9\U0001F600"), "to UTF-32LE"},
      {kE + kGrin, Encoding::UTF8, Encoding::UTF32BE, U32(U"\u00E9\U0001F600", true), "to UTF-32BE"},
      {U16(u"a\U0001F600", true), Encoding::UTF16Swapped, Encoding::UTF8, "a" + kGrin, "from big-endian UTF-16"},
      {U32(U"a\U0001F600", true), Encoding::UTF32BE, Encoding::UTF8, "a" + kGrin, "from UTF-32BE"},
      {U16(u"\U0001F600"), Encoding::UTF16, Encoding::UTF32LE, U32(U"\U0001F600"), "UTF-16 to UTF-32"},
      {"\xE9\xFF", 0x0201, Encoding::UTF8, kE + "\xC3\xBF", "Latin-1 to UTF-8"},
      {kE, Encoding::UTF8, 0x0201, "\xE9", "UTF-8 to Latin-1"},
      {kEuro, Encoding::UTF8, 0x0201, "?", "no euro in Latin-1"},
      {"\x8E", Encoding::MacRoman, Encoding::UTF8, kE, "Mac Roman é"},
      {kE, Encoding::UTF8, Encoding::MacRoman, "\x8E", "to Mac Roman"},
      {"\x80", Encoding::Unknown, Encoding::UTF8, kEuro, "unknown bytes read in code page 1252"},
      {kEuro, Encoding::UTF8, Encoding::Unknown, "\x80", "to the system code page"},
      {kEuro, Encoding::UTF8, 0x0500, "\x80", "to Windows 1252"},
      {"\xC5\x81", Encoding::UTF8, 0x0501, "\xA3", "Ł in Windows 1250"},
      {"\xC5\x81", Encoding::UTF8, 0x0500, "?", "no look-alike L in Windows 1252"},
      {"\xC1", 0x0A02, Encoding::UTF8, "\xD0\xB0", "KOI8-R"},
      {"\xA1", 0x020A, Encoding::UTF8, "\xC4\x84", "ISO 8859-10, which Windows lacks here: ICU"},
      {"\xC4\x84", Encoding::UTF8, 0x020A, "\xA1", "and back"},
      {"\x82\xA0", 0x0A01, Encoding::UTF16, U16(u"\u3042"), "Shift-JIS"},
      {kEuro, Encoding::UTF8, Encoding::ASCII, "?", "ASCII cannot hold the euro"},
      {"abc", Encoding::ASCII, Encoding::UTF8, "abc", "ASCII is UTF-8 already"},
      {"a\xFF" "b", Encoding::UTF8, Encoding::UTF16, U16(u"a\uFFFDb"), "malformed UTF-8"},
  };
  for (const Row& row : rows) {
    // The source tag decides how the bytes are read, so the same byte gives different text in
    // different rows. give() hands the call a reference of its own while s keeps one, which is why
    // s can still be inspected afterwards.
    Str s(row.bytes, row.from), out;
    EXPECT_EQ(StringConvertEncoding(out.h(), row.to, s.give()), out.h());
    // Both sides are compared as hex so that a mismatch in unprintable bytes stays readable in the
    // failure message.
    EXPECT_EQ(Hex(out.bytes()), Hex(row.expected)) << row.why;
    EXPECT_EQ(out.enc(), row.to) << row.why;
    EXPECT_EQ(out.count(), 1) << row.why;
    EXPECT_EQ(s.count(), 1) << row.why << ": the source reference is taken over";
  }
}

TEST_F(StringServices, ConvertEncodingEdgeCases) {
  // The bytes of odd do not matter. Its tag, 0x0777, is what leaves the conversion without a
  // converter.
  Str same("abc", Encoding::UTF8), empty("", Encoding::UTF8), odd("\x01\x02", 0x0777);
  Str o1, o2, o3, o4;
  StringConvertEncoding(o1.h(), Encoding::UTF8, same.give());
  // Comparing pointers, not contents, shows that no new record is made when source and target
  // encodings agree.
  EXPECT_EQ(o1.get(), same.get()) << "already in the target";
  StringConvertEncoding(o2.h(), Encoding::UTF16, empty.give());
  // An empty source still produces a record carrying the target encoding, whereas the null source
  // below produces null. Callers can tell the two apart.
  ASSERT_NE(o2.get(), nullptr);
  EXPECT_EQ(o2.enc(), Encoding::UTF16);
  EXPECT_EQ(StringLength(o2.h()), 0u);
  StringConvertEncoding(o3.h(), Encoding::UTF8, nullptr);
  EXPECT_EQ(o3.get(), nullptr);
  // The one failed check is announced before the conversion that causes it.
  ExpectChecks(1);
  StringConvertEncoding(o4.h(), Encoding::UTF8, odd.give());
  EXPECT_EQ(StringLength(o4.h()), 0u) << "no converter: empty, with a failed check";
}

TEST_F(StringServices, CodePagesAndTheSystemEncoding) {
  // The rows of the conversion table that use Encoding::Unknown depend on this value: byte 0x80
  // turns into the euro sign only while the system code page is 1252.
  EXPECT_EQ(SystemTextEncodingGet(), 0x0500u) << "the test prefix runs code page 1252";
  // Windows code page numbers map to encoding values, and a number without a mapping, such as
  // 12345, gives Encoding::Unknown.
  struct Row {
    uint32_t codePage;
    TextEncoding enc;
  } rows[] = {
      {65001, Encoding::UTF8}, {1200, Encoding::UTF16}, {1201, Encoding::UTF16Swapped},
      {1252, 0x0500},          {1250, 0x0501},          {10000, Encoding::MacRoman},
      {28591, 0x0201},         {437, 0x0400},           {20127, Encoding::ASCII},
      {12345, Encoding::Unknown},
  };
  for (const Row& row : rows) EXPECT_EQ(TextEncodingFromCodePage(row.codePage), row.enc) << row.codePage;
}

TEST_F(StringServices, CommonEncodingAndReconcile) {
  struct Row {
    TextEncoding a, b, common;
    const char* why;
  } rows[] = {
      {Encoding::ASCII, Encoding::ASCII, Encoding::ASCII, "same"},
      {Encoding::ASCII, Encoding::UTF8, Encoding::UTF8, "ASCII joins UTF-8"},
      {0x0500, Encoding::ASCII, 0x0500, "ASCII joins an 8-bit superset"},
      {Encoding::Unknown, Encoding::ASCII, Encoding::Unknown, "unknown with ASCII"},
      {Encoding::Unknown, Encoding::UTF8, Encoding::UTF8, "unknown takes UTF-8"},
      {Encoding::UTF8, Encoding::UTF16, Encoding::UTF16, "any 16-bit side: UTF-16"},
      {Encoding::UTF16LE, Encoding::UTF32BE, Encoding::UTF16, "wide with wide"},
      {0x0201, 0x0500, Encoding::UTF8, "two code pages: UTF-8"},
  };
  for (const Row& row : rows) {
    // Both argument orders are tried because the choice has to be symmetric: a pair must get the
    // same common encoding whichever string comes first.
    EXPECT_EQ(TextEncodingCommon(row.a, row.b), row.common) << row.why;
    EXPECT_EQ(TextEncodingCommon(row.b, row.a), row.common) << row.why;
  }

  Str a(kE, Encoding::UTF8), b(U16(u"x"), Encoding::UTF16);
  // A plain pointer is kept for the identity check below, so b's reference count is left alone.
  StringRecord* keptB = b.get();
  // Only the side that differs from the common encoding is converted. Here a goes from UTF-8 to
  // UTF-16 and its holder receives the new record, while b must keep the very record it had.
  EXPECT_EQ(StringPairReconcile(a.h(), b.h()), Encoding::UTF16);
  EXPECT_EQ(a.bytes(), U16(u"\u00E9")) << "a replaced in its holder";
  EXPECT_EQ(b.get(), keptB) << "b already there";
  Str empty("", Encoding::ASCII), c(U16(u"y"), Encoding::UTF16LE);
  // The result is UTF16LE, exactly c's tag, so the empty string takes on its partner's encoding
  // and c needs no conversion.
  EXPECT_EQ(StringPairReconcile(empty.h(), c.h()), Encoding::UTF16LE) << "an empty side follows";
}

// Several rows hold bytes exactly 0x20 apart, the distance between upper and lower case in ASCII.
// Folding by that bit alone would wrongly make "@" equal to "`" and 0xE9 equal to 0xC9, so the
// fold has to be limited to A-Z and a-z.
TEST_F(StringServices, ByteComparesFoldExactlyASCIILetters) {
  struct Row {
    std::string a, b;
    int exact, folded;
    const char* why;
  } rows[] = {
      {"a", "b", -1, -1, "order"},
      {"ab", "a", 1, 1, "longer sorts last"},
      {"", "", 0, 0, "empty"},
      {"aZ", "Az", 1, 0, "letters fold"},
      {"\xE9", "\xC9", 1, 1, "é/É are not folded"},
      {"@", "`", -1, -1, "0x40 and 0x60 are no letters"},
      {"[", "{", -1, -1, "0x5B and 0x7B are no letters"},
      {"\x80", "a", 1, 1, "bytes are unsigned"},
  };
  // Only the sign of a comparison is tested, so the functions may return any negative or positive
  // magnitude.
  auto sign = [](int32_t v) { return v < 0 ? -1 : v > 0 ? 1 : 0; };
  for (const Row& row : rows) {
    EXPECT_EQ(sign(ByteCompare(row.a.data(), uint32_t(row.a.size()), row.b.data(), uint32_t(row.b.size()))),
              row.exact) << row.why;
    EXPECT_EQ(sign(ByteCompareIgnoringCase(row.a.data(), uint32_t(row.a.size()), row.b.data(),
                                           uint32_t(row.b.size()))),
              row.folded) << row.why;
  }
  // Null pointers are accepted when both lengths are zero, and they compare equal.
  EXPECT_EQ(ByteCompare(nullptr, 0, nullptr, 0), 0);
}

// Positions count from 1 and 0 means not found. In "Hello" the pattern "LL" matches at 3 when case
// is ignored, so a search starting at 4 finds nothing.
TEST_F(StringServices, FindWithFlag) {
  Str s("Hello", Encoding::ASCII), ll("LL", Encoding::ASCII), none;
  EXPECT_EQ(StringFind(1, s.get(), ll.get(), 1), 3) << "flag 1 ignores ASCII case";
  EXPECT_EQ(StringFind(1, s.get(), ll.get(), 0), 0) << "flag 0 is exact";
  EXPECT_EQ(StringFind(4, s.get(), ll.get(), 1), 0) << "start after the match";
  EXPECT_EQ(StringFind(1, s.get(), none.get(), 0), 1) << "empty pattern";
  // A null text gives 0, in contrast to the null pattern above, which matches at the start
  // position.
  EXPECT_EQ(StringFind(1, none.get(), ll.get(), 1), 0);
}

TEST_F(StringServices, SplitAtByte) {
  struct Row {
    std::string bytes;
    TextEncoding enc;
    std::vector<std::string> slices;
    const char* why;
  } rows[] = {
      {"a/b//c/", Encoding::ASCII, {"a", "b", "", "c"}, "a trailing separator adds nothing"},
      {"/a", Encoding::ASCII, {"", "a"}, "a leading one adds an empty slice"},
      {"abc", Encoding::UTF8, {"abc"}, "no separator"},
      {"", Encoding::ASCII, {}, "empty: no slice"},
      {U16(u"a/b"), Encoding::UTF16, {U16(u"a"), U16(u"b")}, "whole units in UTF-16"},
      {U16(u"a\u2F00b"), Encoding::UTF16, {U16(u"a\u2F00b")}, "a 0x2F byte inside a unit is no separator"},
  };
  for (const Row& row : rows) {
    Str s(row.bytes, row.enc);
    DynArray array{};
    // The separator is the byte 0x2F, but it is compared with whole code units. In little-endian
    // UTF-16, U+2F00 is stored as 00 2F, and a bytewise search would cut that character in half.
    StringSplitAtByte('/', &array, s.give());
    std::vector<std::string> got;
    for (uint32_t i = 0; i < array.count; ++i) {
      StringRecord* slice = StringArrayGet(&array, i);
      // An empty slice may be a null record or one of length zero, and both become "" for the
      // comparison. The bytes are copied out because the array is freed before the loop ends.
      got.push_back(slice ? std::string(reinterpret_cast<const char*>(StringBytes(slice)), slice->length) : "");
      if (slice && slice->length) {
        EXPECT_EQ(slice->encoding, row.enc) << row.why;
      }
    }
    EXPECT_EQ(got, row.slices) << row.why;
    StringArrayFree(&array);
    // The count is read after the array is freed, so a slice that shared the source record would
    // no longer affect it.
    EXPECT_EQ(s.count(), 1) << row.why;
  }
}

// The values sit on each side of every length change. 0x7FF is the last two-byte code: its top
// five bits give DF and its low six give BF. Surrogates yield the three bytes of U+FFFD, but codes
// above 0x10FFFF yield no bytes.
TEST_F(StringServices, CodePointToUTF8) {
  struct Row {
    uint32_t code;
    std::string bytes;
    const char* why = "";
  } rows[] = {
      {0, std::string(1, '\0')},  {0x7F, "\x7F"},          {0x80, "\xC2\x80"},
      {0x7FF, "\xDF\xBF"},        {0x800, "\xE0\xA0\x80"}, {0xFFFF, "\xEF\xBF\xBF"},
      {0x10000, "\xF0\x90\x80\x80"}, {0x10FFFF, "\xF4\x8F\xBF\xBF"}, {0x110000, ""},
      {0xD7FF, "\xED\x9F\xBF", "the last code below the surrogates keeps its own form"},
      {0xD800, "\xEF\xBF\xBD", "the first high surrogate has no UTF-8 form: U+FFFD"},
      {0xDBFF, "\xEF\xBF\xBD", "the last high surrogate"},
      {0xDC00, "\xEF\xBF\xBD", "the first low surrogate"},
      {0xDFFF, "\xEF\xBF\xBD", "the last low surrogate"},
      {0xE000, "\xEE\x80\x80", "the first code above the surrogates keeps its own form"},
      {0xFFFFFFFF, "", "the largest code is refused, not wrapped"},
  };
  for (const Row& row : rows) {
    uint8_t buffer[8] = {};
    const int32_t n = CodePointToUTF8(row.code, buffer);
    // The return value is the byte count, so code 0 must give 1 and a refused code exactly 0. A
    // negative result would become a huge length in the size_t cast.
    EXPECT_EQ(Hex(std::string(reinterpret_cast<char*>(buffer), size_t(n))), Hex(row.bytes))
        << row.code << " " << row.why;
  }
}

// Letters, digits and "~-._" pass unchanged, while other bytes become "%" and two upper-case hex
// digits. The slash is escaped too, so the result fits inside one path component.
TEST_F(StringServices, PercentEscapes) {
  Str plain("a b/" + kE + "~-._Z9", Encoding::UTF8), encoded;
  StringPercentEncode(encoded.h(), plain.give(), 0);
  EXPECT_EQ(encoded.bytes(), "a%20b%2F%C3%A9~-._Z9");
  EXPECT_EQ(plain.count(), 1);

  Str wide(U16(u"\u00E9"), Encoding::UTF16), wideEncoded;
  // The UTF-16 input is converted to UTF-8 before escaping: U+00E9 becomes C3 A9 and therefore two
  // escapes.
  StringPercentEncode(wideEncoded.h(), wide.give(), 0);
  EXPECT_EQ(wideEncoded.bytes(), "%C3%A9") << "URL components are UTF-8";

  struct Row {
    std::string in, out;
    const char* why;
  } rows[] = {
      {"a%20b%2F%C3%A9", "a b/" + kE, "escapes decoded"},
      {"%41%6a", "Aj", "either letter case"},
      {"%zz%4", "%zz%4", "incomplete escapes kept"},
      {"100%", "100%", "a trailing percent"},
  };
  for (const Row& row : rows) {
    Str s(row.in, Encoding::ASCII), out;
    // The decoded bytes are tagged with the encoding passed in, not with the ASCII tag of the
    // source. Anything that is not "%" followed by two hex digits is copied as it stands.
    StringPercentDecode(out.h(), Encoding::UTF8, s.give());
    EXPECT_EQ(out.bytes(), row.out) << row.why;
    EXPECT_EQ(out.enc(), Encoding::UTF8) << row.why;
    // The first buffer byte holds the length and must match the decoded size. The first row
    // shrinks from 14 bytes to 6, so a prefix left at the source length would fail here.
    EXPECT_EQ(out.get()->buffer[0], uint8_t(row.out.size())) << row.why;
  }
  Str none;
  StringPercentDecode(none.h(), Encoding::UTF8, nullptr);
  EXPECT_EQ(none.get(), nullptr);
}

}  // namespace
