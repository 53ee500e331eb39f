// The string entry points of compiled code and the holder helpers: null
// rules, argument orders, comparison modes, key-value pairs and accelerator
// markers.
#include <functional>
#include <string>
#include <vector>

#include "core/containers/dyn_array.h"
#include "core/strings/string_entries.h"
#include "tests/support/strings.h"
#include "tests/support/dll_fixture.h"
#include "tests/support/harness.h"

namespace {

using StringEntries = LeakCheckedTest;

// A result as text: "null", the bytes of a string in brackets, or a number.
std::string Shown(StringRecord* s) {
  // The wrapper takes over the entry's result, so the record is released when this function
  // returns. Pass only a result the caller owns; a borrowed record belongs in Peek. Building "[" +
  // bytes + "]" copies the text out before that release, and the brackets keep an empty string,
  // "[]", apart from "null".
  Str owned(s);
  return s ? "[" + owned.bytes() + "]" : "null";
}
// Overload resolution picks the helper by result type: a StringRecord* goes to the version above,
// while a 32-bit count or position widens to int64_t and lands here.
std::string Shown(int64_t n) { return std::to_string(n); }
// The bytes of a borrowed record.
std::string Peek(StringRecord* s) {
  // The length comes from the record, so a zero byte inside the text doesn't cut it short. Nothing
  // is released here, and a null record reads the same as an empty one, so a test that must tell
  // them apart has to check the pointer itself.
  return s ? std::string(reinterpret_cast<const char*>(StringBytes(s)), s->length) : std::string();
}

// Table test: a row pairs one ordinary call with one neutral call, and both are reduced to text by
// Shown so that string and number results fit the same table.
TEST_F(StringEntries, ForwardingEntriesApplyTheirNullRuleAndArgumentOrder) {
  // Positions in the entry points count from 1: "o" stands at 5 and 8 here, so a search starting
  // at 6 answers 8, and a result of 0 means not found.
  Str s("Hello World", Encoding::ASCII);
  Str o("o", Encoding::ASCII);
  // Serves both as replacement text and as a search text that doesn't occur in "Hello World".
  Str x("x", Encoding::ASCII);
  Str sep(",", Encoding::ASCII);
  // The empty field between the two commas counts, so there are four fields and number 4 is "c". A
  // null separator gives a count of 1.
  Str fields("a,b,,c", Encoding::ASCII);
  Str padded("  hi  ", Encoding::ASCII);
  // Three characters in five bytes, since each accented letter takes two (C3 A9). That separates
  // the character entries from the byte entries: the counts are 3 and 5, and the first two
  // characters are three bytes long. The first character's code is 0xE9, or 233.
  Str utf8("\xC3\xA9t\xC3\xA9", Encoding::UTF8);
  struct Row {
    const char* entry;
    // Held as a callable so that the entry runs in the loop below, not while the table is built.
    // The lambdas capture by reference, so the strings above must outlive the table.
    std::function<std::string()> ordinary;
    const char* expected;
    // Usually a null, zero or negative argument, but a few rows use it for a second ordinary fact,
    // such as the exact-case byte search that finds "o" at 5 after "O" gave 0.
    std::function<std::string()> neutral;
    const char* neutralExpected;
  } rows[] = {
      {"CharCount", [&] { return Shown(StringCharCountEntry(utf8.get())); }, "3",
       [&] { return Shown(StringCharCountEntry(nullptr)); }, "0"},
      {"ByteCount", [&] { return Shown(StringByteCountEntry(utf8.get())); }, "5",
       [&] { return Shown(StringByteCountEntry(nullptr)); }, "0"},
      {"LeftChars", [&] { return Shown(StringLeftCharsEntry(utf8.get(), 2)); }, "[\xC3\xA9t]",
       [&] { return Shown(StringLeftCharsEntry(nullptr, 2)); }, "null"},
      {"LeftBytes", [&] { return Shown(StringLeftBytesEntry(s.get(), 2)); }, "[He]",
       [&] { return Shown(StringLeftBytesEntry(nullptr, 2)); }, "null"},
      {"RightChars", [&] { return Shown(StringRightCharsEntry(utf8.get(), 1)); }, "[\xC3\xA9]",
       [&] { return Shown(StringRightCharsEntry(nullptr, 1)); }, "null"},
      {"RightBytes", [&] { return Shown(StringRightBytesEntry(s.get(), 3)); }, "[rld]",
       [&] { return Shown(StringRightBytesEntry(nullptr, 3)); }, "null"},
      {"CharsFrom", [&] { return Shown(StringCharsFromEntry(utf8.get(), 2)); }, "[t\xC3\xA9]",
       [&] { return Shown(StringCharsFromEntry(nullptr, 2)); }, "null"},
      {"BytesFrom", [&] { return Shown(StringBytesFromEntry(s.get(), 7)); }, "[World]",
       [&] { return Shown(StringBytesFromEntry(nullptr, 7)); }, "null"},
      {"CharsMid", [&] { return Shown(StringCharsMidEntry(s.get(), 2, 3)); }, "[ell]",
       [&] { return Shown(StringCharsMidEntry(s.get(), 2, 0)); }, "null"},
      {"BytesMid", [&] { return Shown(StringBytesMidEntry(s.get(), 7, 2)); }, "[Wo]",
       [&] { return Shown(StringBytesMidEntry(s.get(), 1, -1)); }, "null"},
      {"CaseMapA", [&] { return Shown(StringCaseMapAEntry(s.get())); }, "[HELLO WORLD]",
       [&] { return Shown(StringCaseMapAEntry(nullptr)); }, "null"},
      {"CaseMapB", [&] { return Shown(StringCaseMapBEntry(s.get())); }, "[hello world]",
       [&] { return Shown(StringCaseMapBEntry(nullptr)); }, "null"},
      {"FirstCharCode", [&] { return Shown(StringFirstCharCodeEntry(utf8.get())); }, "233",
       [&] { return Shown(StringFirstCharCodeEntry(nullptr)); }, "0"},
      {"IntegerQuery", [&] { Str n("42abc", Encoding::ASCII); return Shown(StringIntegerQueryEntry(n.get())); }, "42",
       [&] { return Shown(StringIntegerQueryEntry(nullptr)); }, "0"},
      {"BooleanQuery", [&] { return Shown(StringBooleanQueryEntry(s.get())); }, "1",
       [&] { return Shown(StringBooleanQueryEntry(nullptr)); }, "0"},
      {"FindChars (start first)", [&] { return Shown(StringFindCharsEntry(6, s.get(), o.get())); }, "8",
       [&] { return Shown(StringFindCharsEntry(1, nullptr, o.get())); }, "0"},
      {"FindChars (source first)", [&] { return Shown(StringFindCharsSourceFirst(s.get(), 6, o.get())); }, "8",
       [&] { return Shown(StringFindCharsSourceFirst(s.get(), 1, x.get())); }, "0"},
      {"FindBytes (start first)", [&] { Str O("O", Encoding::ASCII); return Shown(StringFindBytesEntry(1, s.get(), O.get())); }, "0",
       [&] { return Shown(StringFindBytesEntry(1, s.get(), o.get())); }, "5"},
      {"FindBytes (source first)", [&] { return Shown(StringFindBytesSourceFirst(s.get(), 6, o.get())); }, "8",
       [&] { return Shown(StringFindBytesSourceFirst(nullptr, 1, o.get())); }, "0"},
      {"ReplaceFirst", [&] { return Shown(StringReplaceFirstEntry(s.get(), o.get(), x.get())); }, "[Hellx World]",
       [&] { return Shown(StringReplaceFirstEntry(nullptr, o.get(), x.get())); }, "null"},
      {"ReplaceAll", [&] { return Shown(StringReplaceAllEntry(s.get(), o.get(), x.get())); }, "[Hellx Wxrld]",
       [&] { return Shown(StringReplaceAllEntry(nullptr, o.get(), x.get())); }, "null"},
      {"ReplaceFirstBytes", [&] { return Shown(StringReplaceFirstBytesEntry(s.get(), o.get(), x.get())); }, "[Hellx World]",
       [&] { return Shown(StringReplaceFirstBytesEntry(nullptr, o.get(), x.get())); }, "null"},
      {"ReplaceAllBytes", [&] { return Shown(StringReplaceAllBytesEntry(s.get(), o.get(), x.get())); }, "[Hellx Wxrld]",
       [&] { return Shown(StringReplaceAllBytesEntry(nullptr, o.get(), x.get())); }, "null"},
      {"NthField", [&] { return Shown(StringNthFieldEntry(fields.get(), sep.get(), 4)); }, "[c]",
       [&] { return Shown(StringNthFieldEntry(fields.get(), sep.get(), 0)); }, "null"},
      {"NthFieldBytes", [&] { return Shown(StringNthFieldBytesEntry(fields.get(), sep.get(), 2)); }, "[b]",
       [&] { return Shown(StringNthFieldBytesEntry(fields.get(), nullptr, 1)); }, "null"},
      {"FieldCount", [&] { return Shown(StringFieldCountEntry(fields.get(), sep.get())); }, "4",
       [&] { return Shown(StringFieldCountEntry(nullptr, sep.get())); }, "0"},
      {"FieldCountBytes", [&] { return Shown(StringFieldCountBytesEntry(fields.get(), nullptr)); }, "1",
       [&] { return Shown(StringFieldCountBytesEntry(nullptr, nullptr)); }, "0"},
      {"TrimLeft", [&] { return Shown(StringTrimLeftEntry(padded.get())); }, "[hi  ]",
       [&] { return Shown(StringTrimLeftEntry(nullptr)); }, "null"},
      {"TrimRight", [&] { return Shown(StringTrimRightEntry(padded.get())); }, "[  hi]",
       [&] { return Shown(StringTrimRightEntry(nullptr)); }, "null"},
      {"Trim", [&] { return Shown(StringTrimEntry(padded.get())); }, "[hi]",
       [&] { return Shown(StringTrimEntry(nullptr)); }, "null"},
      {"FromValue", [&] { return Shown(StringFromValueEntry(-17)); }, "[-17]",
       [&] { return Shown(StringFromValueEntry(0)); }, "[0]"},
      {"FromByteCode", [&] { return Shown(StringFromByteCodeEntry('A')); }, "[A]",
       [&] { StringRecord* r = StringFromByteCodeEntry('A'); Str own(r); return Shown(int64_t(StringEncodingTag(r))); }, "65535"},
      {"ValueQuery", [&] { return Shown(int64_t(StringValueQueryEntry(1234))); }, "1234",
       [&] { return Shown(int64_t(StringValueQueryEntry(0))); }, "0"},
  };
  for (const Row& row : rows) {
    // The left side is a std::string, so this compares contents and not the address of the
    // literal.
    EXPECT_EQ(row.ordinary(), row.expected) << row.entry;
    EXPECT_EQ(row.neutral(), row.neutralExpected) << row.entry << " (neutral case)";
  }
}

// Rows fix only the sign of a comparison, for StringCompareEntry in its modes and for
// StringCompareForSort, across null, ASCII, UTF-8 and UTF-16 operands.
TEST_F(StringEntries, CompareModes) {
  Str empty("", Encoding::ASCII);
  // Lower and upper differ only in case: 'a' is 0x61 and 'A' is 0x41, so an exact comparison puts
  // lower after upper while one that ignores case calls them equal.
  Str lower("abc", Encoding::ASCII);
  Str upper("ABC", Encoding::ASCII);
  Str later("abd", Encoding::ASCII);
  // Records of one 8-bit encoding take a direct byte comparison; mixed and
  // wide ones go through the factory and must agree with it.
  Str utf8Lower("abcdefgh", Encoding::UTF8);
  Str utf8Upper("ABCDEFGH", Encoding::UTF8);
  // Matches utf8Upper for seven letters when case is ignored, so the eighth byte decides: 0xC3
  // against 'H'. It sorts higher only if bytes are compared as unsigned; as a signed char 0xC3
  // would be -61 and come first.
  Str utf8Accent("abcdefg\xC3\xA9", Encoding::UTF8);
  Str asciiUpper("ABCDEFGH", Encoding::ASCII);
  // Chosen so that units and bytes disagree: as units 0x0101 is greater than 0x0062, but byte by
  // byte 01 is less than 62, which would turn the sign round.
  Str wideMacron(U16(u"\u0101"), Encoding::UTF16);  // bytes 01 01
  Str wideB(U16(u"b"), Encoding::UTF16);             // bytes 62 00
  Str wideUpperB(U16(u"B"), Encoding::UTF16);
  struct Row {
    StringRecord* a;
    StringRecord* b;
    int mode;  // -1: StringCompareForSort
    // Expected sign of the result: -1 when a sorts first, 0 when equal, 1 when b sorts first.
    int sign;
    const char* why;
  } rows[] = {
      {nullptr, empty.get(), 0, -1, "null sorts before a record of length 0"},
      {empty.get(), nullptr, 0, 1, "and the other way round"},
      {nullptr, nullptr, 0, 0, "two nulls are the same"},
      {lower.get(), lower.get(), 2, 0, "the same record"},
      {lower.get(), upper.get(), 0, 0, "mode 0 ignores case"},
      {lower.get(), upper.get(), 1, 1, "mode 1 does not"},
      {lower.get(), upper.get(), 2, 1, "nor does any other mode"},
      {upper.get(), later.get(), 0, -1, "order ignoring case"},
      {lower.get(), upper.get(), -1, 0, "sorting ignores case"},
      {nullptr, lower.get(), -1, -1, "sorting puts null first"},
      {later.get(), upper.get(), -1, 1, "sorting order"},
      {utf8Lower.get(), utf8Upper.get(), 0, 0, "UTF-8: mode 0 ignores case"},
      {utf8Lower.get(), utf8Upper.get(), 1, 1, "UTF-8: mode 1 does not"},
      {utf8Lower.get(), utf8Upper.get(), -1, 0, "UTF-8: sorting ignores case"},
      {utf8Accent.get(), utf8Upper.get(), -1, 1, "UTF-8: a byte above 0x7F sorts after letters"},
      {utf8Upper.get(), utf8Accent.get(), 0, -1, "UTF-8: and the other way round"},
      {utf8Lower.get(), asciiUpper.get(), 0, 0, "UTF-8 against ASCII ignores case"},
      {asciiUpper.get(), utf8Lower.get(), 1, -1, "ASCII against UTF-8 exactly"},
      {utf8Accent.get(), asciiUpper.get(), -1, 1, "UTF-8 with a non-ASCII byte against ASCII"},
      {wideMacron.get(), wideB.get(), 0, 1, "UTF-16 by units, not by bytes"},
      {wideMacron.get(), wideB.get(), -1, 1, "sorting UTF-16 by units"},
      {wideB.get(), wideUpperB.get(), 0, 0, "UTF-16 whole units fold"},
      {wideB.get(), wideUpperB.get(), 1, 1, "UTF-16 exactly"},
  };
  for (const Row& row : rows) {
    const int32_t r = row.mode < 0 ? StringCompareForSort(row.a, row.b)
                                   : StringCompareEntry(row.a, row.b, row.mode);
    // Reduces the result to -1, 0 or 1, because only its sign is under test; a result of 32, say,
    // becomes 1 - 0 = 1.
    EXPECT_EQ((r > 0) - (r < 0), row.sign) << row.why;
  }
}

// A row gives a text and the pairs expected from it in order; "=" parts key from value and ";"
// parts one record from the next.
TEST_F(StringEntries, SplitPairs) {
  struct Row {
    const char* text;
    std::vector<std::pair<std::string, std::string>> pairs;
    const char* why;
  } rows[] = {
      {"a=1;b=2;", {{"a", "1"}, {"b", "2"}}, "two terminated pairs"},
      {"k=v", {{"k", "v"}}, "a single pair without a record separator"},
      {"a=1;junk;b=2", {{"a", "1"}, {"b", "2"}}, "a record without a pair separator is skipped"},
      {"a=1=2;", {{"a", "1"}}, "text behind a second pair separator is dropped"},
      {"=x;;y=", {{"", "x"}, {"y", ""}}, "empty keys, values and records"},
      {"", {}, "the empty text"},
  };
  Str pairSep("=", Encoding::ASCII), recordSep(";", Encoding::ASCII);
  for (const Row& row : rows) {
    Str text(row.text, Encoding::ASCII);
    // Starts as a non-null junk pointer so that the check for the empty text at the end proves the
    // call itself wrote null. It must not be read before StringSplitPairs has run.
    StringRecord** keys = reinterpret_cast<StringRecord**>(1);
    StringRecord** values = nullptr;
    const int32_t n = StringSplitPairs(&keys, &values, text.get(), pairSep.get(), recordSep.get());
    // Stops the test on a wrong count, since the loop below indexes both the returned arrays and
    // the expected pairs up to n.
    ASSERT_EQ(n, int32_t(row.pairs.size())) << row.why;
    for (int32_t i = 0; i < n; ++i) {
      EXPECT_EQ(Peek(keys[i]), row.pairs[size_t(i)].first) << row.why;
      EXPECT_EQ(Peek(values[i]), row.pairs[size_t(i)].second) << row.why;
    }
    // The arrays are freed by the number of records, not by n, because skipped records make the
    // two differ: "a=1;junk;b=2" has three records but yields two pairs. For the empty text the
    // count is 0.
    const int32_t records = StringFieldCount(text.give(), recordSep.give());
    StringHolderArrayFree(keys, records);
    StringHolderArrayFree(values, records);
    if (!*row.text) {
      EXPECT_EQ(keys, nullptr) << "nothing allocated for the empty text";
    }
  }
}

// A single marker is removed and the character after it reported; a doubled one becomes a literal
// "&". In "&&&F" the first two collapse to "&" and the third marks F, giving "&F" and 'F'.
TEST_F(StringEntries, AcceleratorMarkersAreRemoved) {
  struct Row {
    const char* caption;
    const char* text;
    // The marked character, or 0 when the caption marks none.
    int32_t code;
  } rows[] = {
      {"&File", "File", 'F'},
      {"a&&b", "a&b", 0},
      {"&&&F", "&F", 'F'},
      {"Save &As", "Save As", 'A'},
      {"ab&", "ab&", 0},  // a marker before nothing marks nothing and stays
      {"", "", 0},
      {"plain", "plain", 0},
  };
  for (const Row& row : rows) {
    Str caption(row.caption, Encoding::ASCII);
    // Preset to a value no row expects, so a call that leaves the code unwritten fails even where
    // 0 is expected.
    int32_t code = -1;
    // Works in place: the holder passed in is also where the stripped text is read back from.
    StringSplitRejoin(caption.h(), &code);
    EXPECT_EQ(caption.bytes(), row.text) << row.caption;
    EXPECT_EQ(code, row.code) << row.caption;
    Str copy;
    // A fresh source is needed because caption has already been stripped. A second pass over it
    // would go too far: "a&&b" has become "a&b", and stripping that again would take the remaining
    // "&" as a marker.
    Str source(row.caption, Encoding::ASCII);
    // The code pointer may be null when only the text is wanted.
    StringSplitRejoinToHolder(copy.h(), nullptr, source.give());
    EXPECT_EQ(copy.bytes(), row.text) << row.caption;
  }
}

// Unlike the entry points, the index helpers here count from 0 and answer -1 for not found. The
// search text is in capitals, so a match also shows that a helper ignores case.
TEST_F(StringEntries, HolderHelpers) {
  Str s("one two one", Encoding::ASCII), one("ONE", Encoding::ASCII), none("zz", Encoding::ASCII);
  Str empty("", Encoding::ASCII);
  EXPECT_EQ(StringIndexOf(1, s.give(), one.give()), 0);
  EXPECT_EQ(StringIndexOf(0, s.give(), one.give()), -1) << "flag 0 is exact";
  // Gives the last match, not the first: "one" stands at 0 and 8 in "one two one", and the answer
  // is 8.
  EXPECT_EQ(StringIndexOfFrom(1, s.give(), one.give()), 8);
  EXPECT_EQ(StringIndexOfFrom(0, s.give(), none.give()), -1);
  EXPECT_TRUE(StringContains(empty.give(), empty.give()));
  EXPECT_FALSE(StringContains(empty.give(), one.give()));
  EXPECT_TRUE(StringContains(s.give(), one.give()));
  Str r1, r2, r3;
  // Both occurrences are replaced although the search text is "ONE", so this form ignores case.
  StringReplaceAll(r1.h(), s.give(), one.give(), none.give());
  EXPECT_EQ(r1.bytes(), "zz two zz");
  StringReplaceFirst(r2.h(), s.give(), empty.give(), none.give());
  EXPECT_EQ(r2.get(), s.get()) << "an empty find text gives the source itself";
  StringReplaceAllBytes(r3.h(), s.give(), one.give(), none.give());
  EXPECT_EQ(r3.bytes(), "one two one") << "the byte form matches exactly";
  EXPECT_EQ(StringFieldCount(empty.give(), one.give()), 0);
  // With an empty separator the whole text counts as one field, while an empty text, as just
  // checked, has none.
  EXPECT_EQ(StringFieldCount(s.give(), empty.give()), 1);
  Str field;
  // Differs from StringNthFieldEntry, which gives null for field 0.
  StringNthField(field.h(), 0, s.give(), one.give());
  ASSERT_NE(field.get(), nullptr) << "n = 0 gives the empty string, not null";
  EXPECT_EQ(field.bytes(), "");
  // Zeroed first, because the split empties whatever the array already holds before filling it.
  DynArray pieces{};
  Str space(" ", Encoding::ASCII);
  StringSplitIntoArray(&pieces, s.give(), space.give());
  ASSERT_EQ(pieces.count, 3u);
  EXPECT_EQ(Peek(StringArrayGet(&pieces, 1)), "two");
  // "ONE" contains no blank, so it comes back as one piece. Had the three earlier pieces stayed,
  // the count would be 4.
  StringSplitIntoArray(&pieces, one.give(), space.give());
  EXPECT_EQ(pieces.count, 1u) << "the array is emptied first";
  // The array is a plain struct rather than a Str, so its pieces are given back by hand, after the
  // last Peek into them.
  StringArrayFree(&pieces);
}

// Runs entries through pointers looked up by name in the DLL, so the exported names and signatures
// are tested as well as the results.
class StringEntriesDll : public DllFixture {};

TEST_F(StringEntriesDll, FindEntriesTakeTheirArgumentsInTheirOwnOrder) {
  // The signature is spelled out by hand and the compiler can't check it against the export. The
  // two find entries differ only in the order of their first two arguments, so swapping the types
  // would pass a number as a pointer.
  auto startFirst = Get<int32_t (*)(int32_t, StringRecord*, StringRecord*)>("StringFindCharsEntry");
  auto sourceFirst = Get<int32_t (*)(StringRecord*, int32_t, StringRecord*)>("StringFindCharsSourceFirst");
  auto boolean = Get<RtBool (*)(StringRecord*)>("StringBooleanQueryEntry");
  auto mid = Get<StringRecord* (*)(StringRecord*, int32_t, int32_t)>("StringCharsMidEntry");
  auto release = Get<void (*)(StringRecord*)>("StringRelease");
  // Stops before the first call if a lookup failed, since calling through a null pointer would
  // crash the run.
  ASSERT_TRUE(startFirst && sourceFirst && boolean && mid && release);
  Str s("abcabc", Encoding::ASCII), b("b", Encoding::ASCII);
  // "b" stands at 2 and 5, so starting at 3 must skip the first and answer 5. Both argument orders
  // have to agree on this.
  EXPECT_EQ(startFirst(3, s.get(), b.get()), 5);
  EXPECT_EQ(sourceFirst(s.get(), 3, b.get()), 5);
  EXPECT_EQ(boolean(s.get()), 1);
  StringRecord* piece = mid(s.get(), 2, 3);
  EXPECT_EQ(Peek(piece), "bca");
  // The piece was made by the DLL, so it goes back through the DLL's own StringRelease. Peek only
  // borrowed it, which leaves this as the one release.
  release(piece);
}

}  // namespace
