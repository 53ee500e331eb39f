// The string record, its holders and the byte-level string operations.
#include <malloc.h>

#include <cstring>

#include "core/strings/string_core.h"
#include "core/strings/string_factory.h"
#include "core/strings/string_services.h"
#include "tests/support/harness.h"
#include "tests/support/strings.h"
#include "core/base/memory.h"

namespace {

using StringCore = LeakCheckedTest;

// One character but two bytes, which tells character work from byte work. The same letter is the
// single byte E9 in the system code page used here.
const std::string kE = "\xC3\xA9";  // é in UTF-8

// ---- The record -------------------------------------------------------------------

TEST_F(StringCore, RecordsAreEightAlignedAndKeepTheLengthByte) {
  // The lengths lie on both sides of 256, where the leading byte can no longer hold the length and
  // keeps it modulo 256: 255 stays 255, 256 gives 0 and 300 gives 44.
  for (uint32_t length : {0u, 1u, 7u, 255u, 256u, 300u}) {
    Str s(std::string(length, 'x'), Encoding::ASCII);
    ASSERT_NE(s.get(), nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(s.get()) % 8, 0u) << length;
    EXPECT_EQ(s.get()->buffer[0], uint8_t(length % 256)) << length;
    EXPECT_EQ(StringBytes(s.get())[length], 0) << "terminating zero, length " << length;
    // The buffer starts 20 bytes after the record's own start, so header and text share a block.
    EXPECT_EQ(s.get()->buffer, reinterpret_cast<uint8_t*>(s.get()) + 20) << "buffer in the block";
  }
}

// A released short record leaves its block, stale bytes and all, for the
// next record of its size, and short texts are copied in overlapping
// pieces: every length around the piece sizes and past the largest kept
// block, made in the block of a longer and of an equal predecessor, must
// hold exactly its bytes and the zeros after them, and count once.
TEST_F(StringCore, ShortRecordsHoldExactlyTheirBytesInReusedBlocks) {
  // The 320 bytes leave room for 300 bytes starting at offset 1. The letters repeat every 53
  // bytes, a prime, so a piece copied from a place 4, 8, 16 or 32 bytes off would not match by
  // chance.
  std::string pattern(320, '\0');
  for (size_t i = 0; i < pattern.size(); ++i) pattern[i] = char('A' + i % 53);
  // Taken before the loop, so that each round can demand exactly one record and one block more,
  // and the end can demand none.
  const int32_t records = StringLiveRecordCount(), blocks = RtLiveBlockCount();
  for (uint32_t length = 0; length <= 300; ++length) {
    for (uint32_t stale : {length + 3, length}) {
      // Fills a block with '#', a byte the pattern does not contain, and gives it back; any of it
      // left in the next record would be visible. The temporary string lives until the whole
      // statement is done.
      StringRelease(StringMake(std::string(stale, '#').data(), stale, Encoding::Unknown));
      // From an odd address, as a line inside a read buffer is.
      StringRecord* r = StringMake(pattern.data() + 1, length, Encoding::UTF8);
      ASSERT_NE(r, nullptr);
      EXPECT_EQ(StringLiveRecordCount(), records + 1);
      EXPECT_EQ(RtLiveBlockCount(), blocks + 1);
      // The block must hold the header, the length byte, the text and four zero bytes.
      EXPECT_GE(_msize(r), sizeof(StringRecord) + 1 + length + 4) << "the block holds it all, length " << length;
      EXPECT_EQ(r->count, 1);
      EXPECT_EQ(r->length, length);
      EXPECT_EQ(r->buffer[0], uint8_t(length));
      EXPECT_EQ(r->encoding, Encoding::UTF8);
      EXPECT_EQ(std::string(reinterpret_cast<char*>(StringBytes(r)), length), pattern.substr(1, length))
          << "length " << length << " after " << stale;
      // Four zeros are enough to end the text for a reader of 8-bit, 16-bit or 32-bit units alike.
      EXPECT_EQ(std::memcmp(StringBytes(r) + length, "\0\0\0\0", 4), 0) << "length " << length;
      StringRelease(r);
    }
  }
  EXPECT_EQ(StringLiveRecordCount(), records);
  EXPECT_EQ(RtLiveBlockCount(), blocks);
  // A kept block is still an allocation that can fail.
  StringRelease(StringMake("abc", 3, Encoding::ASCII));
  // Makes the next allocation fail; the 0 below switches this off again before the last record is
  // made.
  RtAllocFailNth(1);
  EXPECT_EQ(StringMake("abc", 3, Encoding::ASCII), nullptr);
  RtAllocFailNth(0);
  Str again(StringMake("abc", 3, Encoding::ASCII));
  EXPECT_EQ(again.bytes(), "abc");
}

TEST_F(StringCore, ReleaseAtCountZeroReportsOnceAndFreesNothing) {
  StringRecord* r = StringMake("abc", 3, Encoding::ASCII);
  const int32_t live = StringLiveRecordCount();
  // Forces the state of a record released once too often, while its memory is still there to look
  // at.
  r->count = 0;
  ExpectChecks(1);
  StringRelease(r);
  EXPECT_EQ(StringLiveRecordCount(), live) << "a record at count 0 is never freed";
  // The release still counted down, from 0 to -1; it reported the misuse and left the block alone.
  EXPECT_EQ(r->count, -1);
  // Puts an honest count back, so that the record can be freed and the test leaks nothing.
  r->count = 1;
  StringRelease(r);
  EXPECT_EQ(StringLiveRecordCount(), live - 1);
}

// ---- Holders ------------------------------------------------------------------------

TEST_F(StringCore, HolderOperationsCountReferences) {
  Str a("abc", Encoding::ASCII);
  // A holder under construction is raw memory. The junk pointer would crash a constructor that
  // tried to release what it found there.
  StringRecord* h = reinterpret_cast<StringRecord*>(uintptr_t(0xDEADBEEF));
  StringHolderConstruct(&h);
  EXPECT_EQ(h, nullptr);

  StringHolderCopy(&h, a.h());
  EXPECT_EQ(h, a.get());
  EXPECT_EQ(a.count(), 2) << "copy retains";

  StringRecord* taken = nullptr;
  StringHolderTake(&taken, &h);
  EXPECT_EQ(h, nullptr);
  EXPECT_EQ(taken, a.get());
  EXPECT_EQ(a.count(), 2) << "take moves without counting";

  StringHolderMove(&taken, &taken);
  EXPECT_EQ(taken, a.get()) << "moving a holder into itself keeps it";
  EXPECT_EQ(a.count(), 2);

  Str b("xyz", Encoding::ASCII);
  // Handing a reference out of b adds one to its count and leaves b holding its own, so after the
  // move b stands at 2.
  StringRecord* src = b.give();
  StringHolderMove(&taken, &src);
  EXPECT_EQ(src, nullptr);
  EXPECT_EQ(taken, b.get());
  EXPECT_EQ(a.count(), 1) << "move releases the old record";
  EXPECT_EQ(b.count(), 2);

  // The count of b goes to 3 for the reference handed out and back to 2, because the holder had
  // one already and the extra one must be dropped.
  StringHolderAdopt(&taken, b.give());
  EXPECT_EQ(b.count(), 2) << "adopting the held record keeps one reference for the holder";

  // Here the held record does change: a rises to 2 with the reference handed out, and b loses the
  // holder's reference and falls to 1.
  StringHolderAdopt(&taken, a.give());
  EXPECT_EQ(taken, a.get());
  EXPECT_EQ(b.count(), 1);
  EXPECT_EQ(a.count(), 2);

  StringHolderFromRecord(&h, b.get());
  EXPECT_EQ(b.count(), 2);
  // Destroying gives up the reference and sets the holder to null, which is what makes destroying
  // it a second time harmless.
  StringHolderDestroy(&h);
  StringHolderDestroy(&taken);
  EXPECT_EQ(h, nullptr);
  EXPECT_EQ(taken, nullptr);
  EXPECT_EQ(a.count(), 1);
  EXPECT_EQ(b.count(), 1);
  StringHolderDestroy(&h);  // an empty holder is fine
}

TEST_F(StringCore, MakersFromCStringsAndBytes) {
  Str none, abc, high, low;
  // The makers return the holder they were given, even when there was nothing to make.
  EXPECT_EQ(StringFromCString(none.h(), nullptr, Encoding::UTF8), none.h());
  EXPECT_EQ(none.get(), nullptr) << "a null C string gives null";
  StringFromCString(abc.h(), "abc", Encoding::UTF8);
  EXPECT_EQ(abc.bytes(), "abc");
  EXPECT_EQ(abc.enc(), Encoding::UTF8);
  StringHolderFromChar(low.h(), 'A');
  EXPECT_EQ(low.enc(), Encoding::ASCII);
  // From 0x80 up a single byte says nothing about its encoding, so the text is tagged unknown
  // while 'A' is tagged ASCII.
  StringHolderFromChar(high.h(), 0xE9);
  EXPECT_EQ(high.bytes(), "\xE9");
  EXPECT_EQ(high.enc(), Encoding::Unknown) << "a high byte is not ASCII";
}

TEST_F(StringCore, Accessors) {
  Str s("a\xE9", Encoding::Unknown), empty;
  EXPECT_EQ(StringLength(s.h()), 2u);
  EXPECT_EQ(StringLength(empty.h()), 0u);
  // 0xE9 is 233, and as a signed byte 233 - 256 = -23. Callers that want the plain byte have to
  // mask the result.
  EXPECT_EQ(StringByteAt(s.h(), 1), -23) << "sign-extended";
  // A holder without a record answers like an empty ASCII text: byte 0, length 0 and a readable
  // empty C string.
  EXPECT_EQ(StringByteAt(empty.h(), 0), 0);
  EXPECT_EQ(StringEncodingOf(empty.h()), Encoding::ASCII);
  EXPECT_STREQ(StringTextPointer(empty.h()), "");
  EXPECT_EQ(StringTextPointerAlt(s.h()), StringTextPointer(s.h()));
  EXPECT_EQ(StringFactoryRetainHeld(empty.h()), nullptr);
  // The returned pointer carries a reference of its own, which the caller has to release.
  StringRecord* r = StringFactoryRetainHeld(s.h());
  EXPECT_EQ(s.count(), 2);
  StringRelease(r);
}

TEST_F(StringCore, EqualsCString) {
  // The explicit length 4 keeps the zero in the middle; built from the bare literal, the string
  // would end after "ab".
  Str empty, abc("abc", Encoding::ASCII), zero(std::string("ab\0c", 4), Encoding::ASCII);
  struct Row {
    Str* s;
    const char* text;
    RtBool expected;
    const char* why;
  } rows[] = {
      {&empty, "", 1, "empty holder equals the empty C string"},
      {&empty, nullptr, 0, "a null C string is never equal"},
      {&abc, nullptr, 0, "a null C string is never equal"},
      {&abc, "abc", 1, "same bytes"},
      {&abc, "ABC", 0, "case matters"},
      {&zero, "ab", 1, "strcmp stops at the embedded zero"},
  };
  for (const Row& row : rows) EXPECT_EQ(StringEqualsCString(row.s->h(), row.text), row.expected) << row.why;
}

// The answer depends on the encoding as well as the bytes: 16-bit and 32-bit text is refused even
// if all its characters are plain letters, because its bytes cannot be read as ASCII. Text without
// bytes passes in any case, as the UTF-16 row shows.
TEST_F(StringCore, IsASCIIOverEncodings) {
  struct Row {
    std::string bytes;
    TextEncoding enc;
    RtBool expected;
    const char* why;
  } rows[] = {
      {"abc", Encoding::ASCII, 1, "plain"},
      {"", Encoding::UTF16, 1, "empty"},
      {"ab" + kE, Encoding::UTF8, 0, "high bytes"},
      {"\xE9", Encoding::Unknown, 0, "high byte of unknown encoding"},
      {U16(u"abc"), Encoding::UTF16, 0, "16-bit text"},
      {U16(u"abc"), Encoding::UTF16LE, 0, "UTF-16LE is 16-bit text too"},
      {U16(u"abc", true), Encoding::UTF16Swapped, 0, "byte-swapped UTF-16 too"},
      {U32(U"abc"), Encoding::UTF32, 0, "UTF-32"},
      {U32(U"abc"), Encoding::UTF32LE, 0, "UTF-32LE"},
      {U32(U"abc", true), Encoding::UTF32BE, 0, "UTF-32BE"},
  };
  for (const Row& row : rows) {
    Str s(row.bytes, row.enc);
    EXPECT_EQ(StringIsASCII(s.h()), row.expected) << row.why;
  }
  Str none;
  EXPECT_EQ(StringIsASCII(none.h()), 1);
}

TEST_F(StringCore, UTF16PointerOnlyForUTF16) {
  Str host(U16(u"hi"), Encoding::UTF16), le(U16(u"hi"), Encoding::UTF16LE), utf8("hi", Encoding::UTF8),
      none;
  // Building a string from the bare pointer works because the text ends in a whole zero unit.
  EXPECT_EQ(std::u16string(StringUTF16Pointer(host.h())), u"hi") << "zero-terminated units";
  EXPECT_EQ(std::u16string(StringUTF16Pointer(le.h())), u"hi");
  // A null string gives a pointer to a zero unit, so callers can read from it without testing for
  // null.
  EXPECT_EQ(StringUTF16Pointer(none.h())[0], 0);
  ExpectChecks(1);
  EXPECT_EQ(StringUTF16Pointer(utf8.h())[0], 0) << "another encoding: failed check, empty text";
}

// ---- Assigning ------------------------------------------------------------------------

TEST_F(StringCore, AssignCountsOnce) {
  Str a("abc", Encoding::ASCII), b("xyz", Encoding::UTF8);
  EXPECT_EQ(StringAssign(a.h(), a.h()), a.h());
  EXPECT_EQ(a.count(), 1) << "assigning a holder to itself";
  // From here a and same hold one record with a count of 2.
  Str same(a.give());
  // Replacing a record by itself must neither add a reference nor drop one.
  StringAssign(same.h(), a.h());
  EXPECT_EQ(a.count(), 2) << "both already hold the record";
  StringAssign(same.h(), b.h());
  EXPECT_EQ(a.count(), 1);
  EXPECT_EQ(b.count(), 2);
}

TEST_F(StringCore, AssignFromOwnBytesCopiesBeforeReleasing) {
  Str s("hello world", Encoding::UTF8);
  // Offset 6 is the "world" inside the text that is being replaced. That record has one reference,
  // so letting it go first would leave the source pointer dangling.
  StringAssignFromBytes(s.h(), StringBytes(s.get()) + 6, 5, Encoding::ASCII);
  EXPECT_EQ(s.bytes(), "world");
  EXPECT_EQ(s.enc(), Encoding::ASCII);
  // Copies the holder's own record into a fresh one. The old record must live until the copy is
  // made, and the new one is counted once.
  StringAssignFromBytesRecord(s.h(), s.get());
  EXPECT_EQ(s.bytes(), "world") << "an equal new record";
  EXPECT_EQ(s.count(), 1);
}

TEST_F(StringCore, UTF16UnitsFromTheHeldRecordItself) {
  // The units point into the record being replaced: they must be copied
  // before that record is let go.
  for (auto* fn : {&StringFromUTF16Units, &StringAssignFromUTF16}) {
    Str s(U16(u"abcdef"), Encoding::UTF16);
    // Two units into the text, so three units from there are c, d and e.
    const char16_t* units = reinterpret_cast<const char16_t*>(StringBytes(s.get())) + 2;
    fn(s.h(), units, 3);
    EXPECT_EQ(s.bytes(), U16(u"cde"));
    EXPECT_EQ(s.enc(), Encoding::UTF16);
    // The length byte counts bytes and not units: three units make 6.
    EXPECT_EQ(s.get()->buffer[0], 6);
    // With count 0 the null pointer must not be read, and the old text has to go.
    fn(s.h(), nullptr, 0);
    EXPECT_EQ(StringLength(s.h()), 0u);
  }
  Str none;
  StringFromUTF16Units(none.h(), nullptr, 0);
  EXPECT_EQ(none.get(), nullptr) << "count 0 gives null";
}

// The byte count follows the size of the code point, from one byte for 0x41 to four for 0x1F600.
// Values that are no characters are treated in two ways: beyond 0x10FFFF the result is empty,
// while half of a surrogate pair becomes the replacement character U+FFFD.
TEST_F(StringCore, FromCodePoint) {
  struct Row {
    uint32_t code;
    std::string bytes;
    const char* why;
  } rows[] = {
      {0x41, "A", "1 byte"},
      {0xE9, kE, "2 bytes"},
      {0x20AC, "\xE2\x82\xAC", "3 bytes"},
      {0x1F600, "\xF0\x9F\x98\x80", "4 bytes"},
      {0x110000, "", "beyond Unicode: empty"},
      {0xD800, "\xEF\xBF\xBD", "a high surrogate alone is not UTF-8: U+FFFD"},
      {0xDFFF, "\xEF\xBF\xBD", "a low surrogate alone is not UTF-8: U+FFFD"},
  };
  for (const Row& row : rows) {
    Str s;
    EXPECT_EQ(StringFromCodePoint(s.h(), row.code), s.h());
    EXPECT_EQ(s.bytes(), row.bytes) << row.why;
    // For the row with an empty result, just the bytes are laid down and not the encoding.
    if (!row.bytes.empty()) {
      EXPECT_EQ(s.enc(), Encoding::UTF8) << row.why;
    }
  }
}

// ---- Substrings by bytes ----------------------------------------------------------------

enum class Sub { Left, From, Mid, Right };
// A null holder and a record of length 0 are kept apart, because the operations answer them
// differently.
enum class Src { Null, Empty, Hello };
// What the result has to be: no record, the source record with one more reference, or a record of
// its own.
enum class Res { Null, Same, New };

// The rows fix when an operation may share the source and when it must copy, since callers see
// that in the counts. Asking Left for 9 of 5 bytes shares the source, while asking Mid for 9 from
// offset 0 makes a copy; only the exact whole length shares there.
TEST_F(StringCore, SubstringsByBytes) {
  struct Row {
    Sub op;
    Src src;
    // For Left and Right, a is the number of bytes. For From and Mid, a is the offset, and b is
    // used by Mid alone as the number of bytes.
    int32_t a, b;
    const char* bytes;
    Res res;
    // Looked at when a record is expected; the rows that expect null put 0 here.
    TextEncoding enc;
    const char* why;
  } rows[] = {
      {Sub::Left, Src::Null, 3, 0, "", Res::New, Encoding::ASCII, "null source: empty ASCII"},
      {Sub::Left, Src::Hello, 0, 0, "", Res::New, Encoding::ASCII, "n = 0"},
      {Sub::Left, Src::Hello, -1, 0, "", Res::New, Encoding::ASCII, "negative n"},
      {Sub::Left, Src::Hello, 2, 0, "he", Res::New, Encoding::UTF8, "a slice keeps the encoding"},
      {Sub::Left, Src::Hello, 5, 0, "hello", Res::Same, Encoding::UTF8, "n = length: the source"},
      {Sub::Left, Src::Hello, 9, 0, "hello", Res::Same, Encoding::UTF8, "n past the end"},
      {Sub::Left, Src::Empty, 2, 0, "", Res::Same, Encoding::UTF8, "empty record, n >= length"},
      {Sub::From, Src::Null, 1, 0, "", Res::Null, 0, "null source"},
      {Sub::From, Src::Hello, -3, 0, "hello", Res::Same, Encoding::UTF8, "negative offset is 0"},
      {Sub::From, Src::Hello, 0, 0, "hello", Res::Same, Encoding::UTF8, "offset 0"},
      {Sub::From, Src::Hello, 2, 0, "llo", Res::New, Encoding::UTF8, "inside"},
      {Sub::From, Src::Hello, 5, 0, "", Res::New, Encoding::ASCII, "offset = length"},
      {Sub::From, Src::Hello, 7, 0, "", Res::New, Encoding::ASCII, "offset past the end"},
      {Sub::From, Src::Empty, 0, 0, "", Res::New, Encoding::ASCII, "empty record"},
      {Sub::Mid, Src::Null, 0, 2, "", Res::Null, 0, "null source"},
      {Sub::Mid, Src::Hello, -2, 5, "hel", Res::New, Encoding::UTF8, "negative offset shortens n"},
      {Sub::Mid, Src::Hello, -5, 5, "", Res::New, Encoding::ASCII, "shortened to nothing"},
      {Sub::Mid, Src::Hello, 5, 1, "", Res::New, Encoding::ASCII, "offset = length"},
      {Sub::Mid, Src::Hello, 0, 5, "hello", Res::Same, Encoding::UTF8, "the whole text"},
      {Sub::Mid, Src::Hello, 0, 9, "hello", Res::New, Encoding::UTF8, "n past the end: a copy"},
      {Sub::Mid, Src::Hello, 1, 0, "", Res::New, Encoding::ASCII, "n = 0"},
      {Sub::Mid, Src::Hello, 1, 2, "el", Res::New, Encoding::UTF8, "inside"},
      {Sub::Mid, Src::Hello, 3, 10, "lo", Res::New, Encoding::UTF8, "cut at the end"},
      {Sub::Mid, Src::Hello, 1, 0x7FFFFFFF, "ello", Res::New, Encoding::UTF8, "huge n"},
      {Sub::Mid, Src::Hello, int32_t(0x80000000), int32_t(0x80000000), "", Res::New,
       Encoding::ASCII, "most negative offset and n do not overflow"},
      {Sub::Right, Src::Null, 2, 0, "", Res::Null, 0, "null source"},
      {Sub::Right, Src::Hello, 0, 0, "", Res::New, Encoding::ASCII, "n = 0"},
      {Sub::Right, Src::Hello, -4, 0, "", Res::New, Encoding::ASCII, "negative n"},
      {Sub::Right, Src::Hello, 2, 0, "lo", Res::New, Encoding::UTF8, "inside"},
      {Sub::Right, Src::Hello, 5, 0, "hello", Res::Same, Encoding::UTF8, "n = length"},
      {Sub::Right, Src::Hello, 8, 0, "hello", Res::Same, Encoding::UTF8, "n past the end"},
  };
  // A negative offset in Mid uses up part of the length: offset -2 with 5 bytes starts at 0 and
  // keeps 3, "hel"; offset -5 keeps nothing. The rows with extreme values are there because offset
  // plus length would overflow 32 bits.
  for (const Row& row : rows) {
    Str source;
    // This makes a real record of length 0; the Null case leaves the source holder without one.
    if (row.src == Src::Empty) source.reset(StringMake(nullptr, 0, Encoding::UTF8));
    if (row.src == Src::Hello) source.reset(StringMake("hello", 5, Encoding::UTF8));
    Str out;
    StringRecord** got = nullptr;
    switch (row.op) {
      // Left takes over a reference, so it is handed an extra one. The other three borrow the
      // source through its holder.
      case Sub::Left: got = StringLeftBytesTake(out.h(), row.a, source.give()); break;
      case Sub::From: got = StringFromByteOffset(out.h(), source.h(), row.a); break;
      case Sub::Mid: got = StringMidBytes(out.h(), source.h(), row.a, row.b); break;
      case Sub::Right: got = StringRightBytes(out.h(), source.h(), row.a); break;
    }
    EXPECT_EQ(got, out.h()) << row.why;
    switch (row.res) {
      case Res::Null: EXPECT_EQ(out.get(), nullptr) << row.why; break;
      case Res::Same:
        EXPECT_EQ(out.get(), source.get()) << row.why;
        // One reference belongs to the source and one to the result. For Left the second is the
        // one that was handed in.
        EXPECT_EQ(source.count(), 2) << row.why;
        break;
      case Res::New:
        ASSERT_NE(out.get(), nullptr) << row.why;
        EXPECT_NE(out.get(), source.get()) << row.why;
        EXPECT_EQ(out.count(), 1) << row.why;
        if (source.get()) {
          // A count of 2 after Left would mean that the reference it was given had not been
          // dropped.
          EXPECT_EQ(source.count(), 1) << row.why << ": source count kept";
        }
        break;
    }
    EXPECT_EQ(out.bytes(), row.bytes) << row.why;
    if (row.res != Res::Null) {
      EXPECT_EQ(out.enc(), row.enc) << row.why;
    }
  }
}

// ---- Concatenation and appending --------------------------------------------------------

struct JoinRow {
  // The two operands with their encodings come first, then the text and encoding expected of the
  // join.
  std::string a;
  TextEncoding ea;
  std::string b;
  TextEncoding eb;
  std::string bytes;
  TextEncoding enc;
  const char* why;
};

// Concatenating and appending run through the same rows, so they have to agree. ASCII gives way to
// the other side's encoding without any change of bytes. Where the two sides differ beyond that,
// they are converted: é is C3 A9 in UTF-8 and E9 00 in little-endian UTF-16, so joining it to
// UTF-16 text rewrites it.
const JoinRow kJoinRows[] = {
    {"ab", Encoding::ASCII, "cd", Encoding::ASCII, "abcd", Encoding::ASCII, "ASCII stays ASCII"},
    {kE, Encoding::UTF8, "x", Encoding::ASCII, kE + "x", Encoding::UTF8, "UTF-8 + ASCII"},
    {"x", Encoding::ASCII, kE, Encoding::UTF8, "x" + kE, Encoding::UTF8, "ASCII + UTF-8"},
    {kE, Encoding::UTF8, U16(u"\u00FC"), Encoding::UTF16, U16(u"\u00E9\u00FC"), Encoding::UTF16,
     "UTF-8 + UTF-16 reconciled to UTF-16"},
    {U16(u"a"), Encoding::UTF16LE, U16(u"b"), Encoding::UTF16, U16(u"ab"), Encoding::UTF16,
     "two UTF-16 forms"},
    {"caf\xE9", Encoding::Unknown, "!", Encoding::ASCII, "caf\xE9!", Encoding::Unknown,
     "unknown bytes + ASCII stay unknown"},
    {"a\xE9", Encoding::Unknown, "b\xE8", Encoding::Unknown, "a\xE9" "b\xE8", Encoding::Unknown,
     "unknown + unknown"},
    {"\xE9", Encoding::Unknown, kE, Encoding::UTF8, kE + kE, Encoding::UTF8,
     "unknown bytes read in the system code page"},
    {"\xE9", 0x0201, kE, Encoding::UTF8, kE + kE, Encoding::UTF8, "Latin-1 + UTF-8"},
};

TEST_F(StringCore, ConcatEncodings) {
  for (const JoinRow& row : kJoinRows) {
    Str a(row.a, row.ea), b(row.b, row.eb), out;
    EXPECT_EQ(StringConcat(out.h(), a.h(), b.h()), out.h());
    // Compared as hex, so that a failure shows zero bytes and other unprintable ones.
    EXPECT_EQ(Hex(out.bytes()), Hex(row.bytes)) << row.why;
    EXPECT_EQ(out.enc(), row.enc) << row.why;
    EXPECT_EQ(out.count(), 1) << row.why;
    EXPECT_EQ(a.count(), 1) << row.why;
    EXPECT_EQ(b.count(), 1) << row.why;
    // Converting an operand for the join must happen in a copy; the caller's record keeps its
    // bytes.
    EXPECT_EQ(a.bytes(), row.a) << row.why << ": operands untouched";
  }
}

TEST_F(StringCore, AppendEncodings) {
  for (const JoinRow& row : kJoinRows) {
    Str a(row.a, row.ea), b(row.b, row.eb);
    // The holder is both the left operand and the result, so here there is no untouched left side
    // to check.
    EXPECT_EQ(StringAppend(a.h(), b.h()), a.h());
    EXPECT_EQ(Hex(a.bytes()), Hex(row.bytes)) << row.why;
    EXPECT_EQ(a.enc(), row.enc) << row.why;
    EXPECT_EQ(a.count(), 1) << row.why;
  }
}

TEST_F(StringCore, ConcatWithAnEmptyOperandGivesTheOtherItself) {
  // The empty record is tagged UTF-16 on purpose: having no text, it must not pull the result into
  // its encoding.
  Str a("abc", Encoding::UTF8), none, empty("", Encoding::UTF16);
  Str out1, out2, out3;
  StringConcat(out1.h(), a.h(), none.h());
  StringConcat(out2.h(), empty.h(), a.h());
  StringConcat(out3.h(), none.h(), none.h());
  EXPECT_EQ(out1.get(), a.get());
  EXPECT_EQ(out2.get(), a.get());
  EXPECT_EQ(a.count(), 3) << "one more reference each, no copy";
  EXPECT_EQ(out3.get(), nullptr);
}

TEST_F(StringCore, ConcatIntoAnOperandHolder) {
  // out is also operand a: s = s + t must neither leak nor free too early.
  Str s("abc", Encoding::ASCII), t("def", Encoding::ASCII), none;
  StringConcat(s.h(), s.h(), t.h());
  EXPECT_EQ(s.bytes(), "abcdef");
  // The result is the record already held, so it has to be retained before the holder lets go of
  // it; the count ends at 1 again.
  StringConcat(s.h(), s.h(), none.h());
  EXPECT_EQ(s.bytes(), "abcdef");
  EXPECT_EQ(s.count(), 1);
  // Now the result lands in the right operand, which must be read in full before it is replaced:
  // "abcdef" and "def" give "abcdefdef".
  StringConcat(t.h(), s.h(), t.h());
  EXPECT_EQ(t.bytes(), "abcdefdef");
}

TEST_F(StringCore, ThreeHundredBytesHaveLengthByte44) {
  // 200 + 100 = 300 bytes, and 300 - 256 = 44. The test reaches 300 in three ways: by joining, by
  // appending in place, and by adding one byte to 299.
  Str a(std::string(200, 'a'), Encoding::ASCII), b(std::string(100, 'b'), Encoding::ASCII), out;
  StringConcat(out.h(), a.h(), b.h());
  ASSERT_EQ(StringLength(out.h()), 300u);
  EXPECT_EQ(out.get()->buffer[0], 44);
  EXPECT_EQ(StringBytes(out.get())[300], 0);
  StringAppendCString(a.h(), std::string(100, 'c').c_str());
  EXPECT_EQ(a.get()->buffer[0], 44);
  Str c(std::string(299, 'c'), Encoding::ASCII), d;
  StringAppendByte(d.h(), c.h(), 'x');
  EXPECT_EQ(d.get()->buffer[0], 44);
}

TEST_F(StringCore, AppendIntoAnEmptyHolderTakesTheSourceEncoding) {
  Str empty("", Encoding::ASCII), none, src(U16(u"ab"), Encoding::UTF16);
  // The holder has a record of length 0, tagged ASCII. As it contributes no text, its encoding
  // must not decide that of the result.
  StringAppend(empty.h(), src.h());
  EXPECT_EQ(empty.enc(), Encoding::UTF16) << "not the empty holder's ASCII";
  EXPECT_EQ(empty.bytes(), U16(u"ab"));
  EXPECT_NE(empty.get(), src.get()) << "a copy, not a second reference";
  StringAppend(none.h(), src.h());
  EXPECT_EQ(none.enc(), Encoding::UTF16);
  // Neither append may have kept a reference to the source, in contrast to concatenation with an
  // empty operand, which shares the record.
  EXPECT_EQ(src.count(), 1);
}

TEST_F(StringCore, AppendCString) {
  struct Row {
    std::string holder;
    TextEncoding enc;
    // True leaves the holder without a record; otherwise one is made even when the text is empty.
    bool null;
    const char* text;
    std::string bytes;
    TextEncoding result;
    const char* why;
  } rows[] = {
      {"", 0, true, "", "", Encoding::Unknown, "empty holder: the bytes tagged unknown even for none"},
      {"", 0, true, "ab", "ab", Encoding::Unknown, "empty holder"},
      {"", Encoding::UTF8, false, "ab", "ab", Encoding::Unknown, "empty record counts as empty"},
      {"xy", Encoding::UTF8, false, "", "xy", Encoding::UTF8, "nothing to append"},
      {"xy", Encoding::ASCII, false, "z", "xyz", Encoding::ASCII, "the holder's encoding"},
      {U16(u"x"), Encoding::UTF16, false, "ab", U16(u"xab"), Encoding::UTF16,
       "16-bit text gets whole units, not bytes"},
      {U16(u"x"), Encoding::UTF16, false, "\xE9", U16(u"x\u00E9"), Encoding::UTF16,
       "the C string is read in the system code page"},
  };
  // The rows separate two cases: a holder without text takes the bytes as they are and tags them
  // unknown, while a holder with text keeps its encoding and the new bytes are converted to suit.
  // Appending "ab" to UTF-16 text therefore adds four bytes.
  for (const Row& row : rows) {
    Str s;
    if (!row.null) s.reset(StringMake(row.holder.data(), uint32_t(row.holder.size()), row.enc));
    EXPECT_EQ(StringAppendCString(s.h(), row.text), s.h());
    EXPECT_EQ(Hex(s.bytes()), Hex(row.bytes)) << row.why;
    EXPECT_EQ(s.enc(), row.result) << row.why;
  }
}

TEST_F(StringCore, AppendByte) {
  struct Row {
    std::string source;
    TextEncoding enc;
    bool null;
    uint8_t byte;
    TextEncoding result;
    const char* why;
  } rows[] = {
      {"", 0, true, 'A', Encoding::ASCII, "null source"},
      {"", 0, true, 0xE9, Encoding::Unknown, "high byte"},
      {"ab", Encoding::ASCII, false, 'A', Encoding::ASCII, "ASCII stays"},
      {"ab", Encoding::ASCII, false, 0xE9, Encoding::Unknown, "high byte"},
      {kE, Encoding::UTF8, false, 'A', Encoding::UTF8, "UTF-8 stays"},
      {U16(u"a"), Encoding::UTF16, false, 'A', Encoding::Unknown, "breaks 16-bit units"},
      {U16(u"a"), Encoding::UTF16LE, false, 'A', Encoding::Unknown, "UTF-16LE too"},
      {U16(u"a", true), Encoding::UTF16Swapped, false, 'A', Encoding::Unknown, "swapped too"},
      {U32(U"a"), Encoding::UTF32LE, false, 'A', Encoding::Unknown, "UTF-32 too"},
      {"\xE9", 0x0201, false, 'A', 0x0201, "another 8-bit encoding stays"},
  };
  // The byte is added as it stands, without conversion. Where that would leave a 16-bit or 32-bit
  // text with a broken last unit, or ASCII with a high byte, the result is tagged unknown instead
  // of carrying a false encoding.
  for (const Row& row : rows) {
    Str s, out;
    if (!row.null) s.reset(StringMake(row.source.data(), uint32_t(row.source.size()), row.enc));
    EXPECT_EQ(StringAppendByte(out.h(), s.h(), row.byte), out.h());
    // Even for UTF-16 exactly one byte is added, so the result can have an odd length.
    EXPECT_EQ(out.bytes(), row.source + char(row.byte)) << row.why;
    EXPECT_EQ(out.enc(), row.result) << row.why;
    EXPECT_EQ(s.bytes(), row.source) << row.why << ": source untouched";
  }
}

// ---- Copy-on-write -------------------------------------------------------------------------

TEST_F(StringCore, WritableByteAtCopiesASharedRecord) {
  // Both holders share one record with a count of 2, the state in which writing in place would
  // change the other's text.
  Str a("abc", Encoding::UTF8), b(a.give());
  // The copy is made when the pointer is asked for, before anything is written, because the callee
  // cannot see the write itself.
  uint8_t* p = StringWritableByteAt(b.h(), 1);
  *p = 'X';
  EXPECT_NE(b.get(), a.get());
  EXPECT_EQ(b.bytes(), "aXc");
  EXPECT_EQ(b.enc(), Encoding::Unknown) << "the copy's bytes change: unknown encoding";
  EXPECT_EQ(a.bytes(), "abc") << "the other holder still sees the old text";
  EXPECT_EQ(a.count(), 1);
  EXPECT_EQ(b.count(), 1);

  // b has its own record by now, so a is the single holder left and needs no copy.
  StringRecord* before = a.get();
  *StringWritableByteAt(a.h(), 0) = 'Z';
  EXPECT_EQ(a.get(), before) << "held once: written in place";
  EXPECT_EQ(a.bytes(), "Zbc");
  EXPECT_EQ(a.enc(), Encoding::UTF8) << "in place keeps the encoding";
}

TEST_F(StringCore, WritableByteAtOutsideGivesTheScratchByte) {
  Str none, s("ab", Encoding::ASCII);
  // The answer to a bad index is the address of one spare byte instead of null. Callers can write
  // through it without a test, and the write lands in no string.
  uint8_t* scratch = StringWritableByteAt(none.h(), 0);
  ASSERT_NE(scratch, nullptr);
  EXPECT_EQ(ChecksSinceStart(), 0u) << "index 0 of a null string is no misuse";
  // One failed check each for index 1 of the null string, index 2 of a two-byte string and index
  // -1.
  ExpectChecks(3);
  EXPECT_EQ(StringWritableByteAt(none.h(), 1), scratch);
  EXPECT_EQ(StringWritableByteAt(s.h(), 2), scratch) << "index = length";
  EXPECT_EQ(StringWritableByteAt(s.h(), -1), scratch);
  EXPECT_EQ(s.bytes(), "ab");
}

// ---- Conversions -------------------------------------------------------------------------------

TEST_F(StringCore, ConversionsReturnTheSameRecordWhenAlreadyThere) {
  Str u8("abc", Encoding::UTF8), u16(U16(u"abc"), Encoding::UTF16), none;
  Str o1, o2, o3, o4;
  // The conversions take the source first and the result second, the reverse of the joining
  // functions.
  StringToUTF8(u8.h(), o1.h());
  StringToUTF16(u16.h(), o2.h());
  StringToUTF8(none.h(), o3.h());
  StringToUTF16(none.h(), o4.h());
  // Text already in the wanted encoding is shared with one more reference, so callers must not
  // write to a conversion's result as if it were theirs alone.
  EXPECT_EQ(o1.get(), u8.get());
  EXPECT_EQ(o2.get(), u16.get());
  EXPECT_EQ(u8.count(), 2);
  EXPECT_EQ(u16.count(), 2);
  EXPECT_EQ(o3.get(), nullptr);
  EXPECT_EQ(o4.get(), nullptr);
}

TEST_F(StringCore, UTF8ToUTF16AndBackWithANonBMPCharacter) {
  // The characters take 1, 2, 3 and 4 bytes, 10 in all. In UTF-16 the last one needs a surrogate
  // pair, which makes 5 units and by chance 10 bytes again.
  const std::string utf8 = "a" + kE + "\xE2\x82\xAC\xF0\x9F\x98\x80";  // a é € 😀
  Str s(utf8, Encoding::UTF8), wide, back;
  StringToUTF16(s.h(), wide.h());
  EXPECT_EQ(wide.enc(), Encoding::UTF16);
  EXPECT_EQ(Hex(wide.bytes()), Hex(U16(u"a\u00E9\u20AC\U0001F600")));
  EXPECT_EQ(wide.get()->buffer[0], uint8_t(wide.bytes().size()));
  StringToUTF8(wide.h(), back.h());
  EXPECT_EQ(back.enc(), Encoding::UTF8);
  EXPECT_EQ(Hex(back.bytes()), Hex(utf8));
}

TEST_F(StringCore, UnknownBytesToUTF16KeepTheirTag) {
  // The test prefix's ANSI code page is 1252.
  Str s("caf\xE9 \x80", Encoding::Unknown), wide;
  StringToUTF16(s.h(), wide.h());
  // Byte 80 becomes the euro sign, U+20AC, which shows that the code page was used; simply
  // widening the byte would give U+0080.
  EXPECT_EQ(Hex(wide.bytes()), Hex(U16(u"caf\u00E9 \u20AC")));
  // The conversion treats the bytes as system code page text for itself and must not write that
  // finding back into the source.
  EXPECT_EQ(s.enc(), Encoding::Unknown) << "the source keeps 0xFFFF";
  EXPECT_EQ(s.count(), 1);
}

TEST_F(StringCore, InvalidUTF8ToUTF16) {
  // The literal is in two parts because the b is a hex digit and would otherwise be read as part
  // of the escape. The bad byte becomes one U+FFFD and the text goes on after it.
  Str s("a\xFF" "b", Encoding::UTF8), wide, empty("", Encoding::UTF8), wideEmpty;
  StringToUTF16(s.h(), wide.h());
  EXPECT_EQ(Hex(wide.bytes()), Hex(U16(u"a\uFFFDb")));
  StringToUTF16(empty.h(), wideEmpty.h());
  // An empty record converts to an empty UTF-16 record, while a null holder stays null.
  ASSERT_NE(wideEmpty.get(), nullptr);
  EXPECT_EQ(StringLength(wideEmpty.h()), 0u) << "nothing written: length 0";
  EXPECT_EQ(wideEmpty.enc(), Encoding::UTF16);
}

TEST_F(StringCore, ToSystemCString) {
  Str utf8("caf" + kE, Encoding::UTF8), none, empty("", Encoding::ASCII);
  // The text is a separate allocation that the caller frees with RtFree.
  char* text = StringToSystemCString(utf8.h());
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, "caf\xE9");
  RtFree(text);
  // Null stands for a missing string as well as an empty one, so callers have to test for it
  // before reading.
  EXPECT_EQ(StringToSystemCString(none.h()), nullptr);
  EXPECT_EQ(StringToSystemCString(empty.h()), nullptr);
}

// ---- Comparison ------------------------------------------------------------------------------------

TEST_F(StringCore, CompareTables) {
  // Marks rows that promise a difference but no direction; 2 cannot be mistaken for one of the
  // signs -1, 0 and 1.
  constexpr int kNonZero = 2;
  struct Row {
    std::string a;
    TextEncoding ea;
    std::string b;
    TextEncoding eb;
    int folded, exact;  // expected signs of StringCompare, StringCompareCaseSensitive
    const char* why;
  } rows[] = {
      {"abc", Encoding::ASCII, "ABC", Encoding::ASCII, 0, 1, "ASCII letter case"},
      {"abc", Encoding::ASCII, "abd", Encoding::ASCII, -1, -1, "last byte decides"},
      {"ab", Encoding::ASCII, "abc", Encoding::ASCII, -1, -1, "prefix sorts first"},
      {"[", Encoding::ASCII, "{", Encoding::ASCII, -1, -1, "only letters fold"},
      {"\xE9", Encoding::Unknown, "\xC9", Encoding::Unknown, 1, 1, "é and É are not ASCII letters"},
      {kE, Encoding::UTF8, U16(u"\u00E9"), Encoding::UTF16, 0, 0, "é in UTF-8 and UTF-16"},
      {U16(u"\u0141"), Encoding::UTF16, U16(u"\u0161"), Encoding::UTF16, -1, -1,
       "U+0141 and U+0161 differ although their low bytes fold"},
      {U16(u"\u4100"), Encoding::UTF16, U16(u"\u6100"), Encoding::UTF16, -1, -1,
       "high bytes are no letters"},
      {U16(u"abc"), Encoding::UTF16, U16(u"ABC"), Encoding::UTF16, 0, 1, "whole units fold"},
      {U16(u"\u0101"), Encoding::UTF16, U16(u"b"), Encoding::UTF16, 1, 1,
       "units, not little-endian bytes, decide the order"},
      {U16(u"ab", true), Encoding::UTF16Swapped, U16(u"AB", true), Encoding::UTF16Swapped, 0, 1,
       "big-endian units fold"},
      {U32(U"x"), Encoding::UTF32, U32(U"X"), Encoding::UTF32, 0, 1, "UTF-32 units fold"},
      {"abc", Encoding::Unknown, "ABC", Encoding::ASCII, 0, 1, "unknown bytes compare as they are"},
      {"ab", Encoding::Unknown, U16(u"ab"), Encoding::UTF16, kNonZero, kNonZero,
       "unknown bytes are not converted for comparing"},
      {"", Encoding::UTF8, "", Encoding::UTF16, 0, 0, "two empty records"},
      // Records of one 8-bit encoding are compared by their bytes directly;
      // these rows hold that path to the general one's results.
      {"abcdefgh", Encoding::UTF8, "ABCDEFGH", Encoding::UTF8, 0, 1,
       "UTF-8 letters fold past the first word"},
      {"abcdefga", Encoding::ASCII, "abcdefgB", Encoding::ASCII, -1, 1,
       "a byte after equal words decides, and folding turns it round"},
      {"abcd", Encoding::UTF8, "abcde", Encoding::UTF8, -1, -1, "a whole-word prefix sorts first"},
      {kE, Encoding::UTF8, "z", Encoding::UTF8, 1, 1, "bytes above 0x7F after every ASCII byte"},
      {"abc", Encoding::ASCII, "ABD", Encoding::UTF8, -1, 1,
       "ASCII against 7-bit UTF-8: compared as they stand"},
      {"e", Encoding::ASCII, kE, Encoding::UTF8, -1, -1, "ASCII against UTF-8 with a non-ASCII byte"},
      {"\xE9", Encoding::Unknown, "e", Encoding::UTF8, 1, 1, "unknown bytes against UTF-8"},
  };
  // The rows promise the sign of a comparison and not its size, so both results are cut down to
  // -1, 0 or 1.
  auto sign = [](int32_t v) { return v < 0 ? -1 : v > 0 ? 1 : 0; };
  // Folding applies to whole units and to ASCII letters alone. U+0141 and U+0161 have the low
  // bytes 'A' and 'a' and would seem equal if bytes were folded. For "abcdefga" and "abcdefgB" the
  // last byte decides: exactly, 0x61 is above 0x42, but folded, a comes before b, so the two
  // results have opposite signs.
  for (const Row& row : rows) {
    Str a(row.a, row.ea), b(row.b, row.eb);
    const int32_t folded = StringCompare(a.h(), b.h());
    const int32_t exact = StringCompareCaseSensitive(a.h(), b.h());
    if (row.folded == kNonZero) {
      EXPECT_NE(folded, 0) << row.why;
    } else {
      EXPECT_EQ(sign(folded), row.folded) << row.why;
    }
    if (row.exact == kNonZero) {
      EXPECT_NE(exact, 0) << row.why;
    } else {
      EXPECT_EQ(sign(exact), row.exact) << row.why;
    }
    // Swapping the operands must turn the sign round, or sorting with this comparison would give
    // no stable order.
    EXPECT_EQ(sign(StringCompare(b.h(), a.h())), -sign(folded)) << row.why << ": antisymmetric";
    // Equality here is the folded one, so "abc" equals "ABC".
    EXPECT_EQ(StringEquals(a.h(), b.h()), RtBool(folded == 0)) << row.why;
    // Where the operands had to be converted to compare them, the caller's records must come out
    // with their counts unchanged.
    EXPECT_EQ(a.count(), 1) << row.why;
    EXPECT_EQ(b.count(), 1) << row.why;
  }
  Str none, empty("", Encoding::ASCII);
  EXPECT_EQ(StringCompare(none.h(), empty.h()), 0) << "null and empty alike";
  EXPECT_EQ(StringCompare(none.h(), none.h()), 0);
}

// ---- Trims ---------------------------------------------------------------------------------------------

TEST_F(StringCore, Trims) {
  enum Op { Both, Left, Right };
  struct Row {
    std::string bytes;
    TextEncoding enc;
    Op op;
    std::string expected;
    TextEncoding result;
    bool same;
    const char* why;
  } rows[] = {
      {"  \tab \t", Encoding::UTF8, Both, "ab", Encoding::UTF8, false, "both ends"},
      {"  \tab \t", Encoding::UTF8, Left, "ab \t", Encoding::UTF8, false, "left only"},
      {"  \tab \t", Encoding::UTF8, Right, "  \tab", Encoding::UTF8, false, "right only"},
      {"  \t", Encoding::UTF8, Both, "", Encoding::ASCII, false, "only blanks: empty ASCII"},
      {"  \t", Encoding::UTF8, Left, "", Encoding::ASCII, false, "only blanks, left"},
      {"\xC2\xA0x\n", Encoding::UTF8, Both, "\xC2\xA0x\n", Encoding::UTF8, true,
       "no-break space and line feed stay"},
      {"ab", Encoding::ASCII, Both, "ab", Encoding::ASCII, true, "nothing to trim: the source"},
      {U16(u" a\t"), Encoding::UTF16, Both, U16(u"a"), Encoding::UTF16, false, "whole units"},
      {U16(u" a"), Encoding::UTF16LE, Left, U16(u"a"), Encoding::UTF16LE, false, "UTF-16LE"},
      {U16(u"\u0120x\u20AC"), Encoding::UTF16, Both, U16(u"\u0120x\u20AC"), Encoding::UTF16, true,
       "U+0120 and U+20AC hold 0x20 bytes but are no blanks"},
      {U16(u"\u0920x\u2009"), Encoding::UTF16, Both, U16(u"\u0920x\u2009"), Encoding::UTF16, true,
       "nor U+0920 / U+2009 (byte 0x09 and 0x20)"},
      {U16(u" a ", true), Encoding::UTF16Swapped, Both, U16(u"a", true), Encoding::UTF16Swapped,
       false, "big-endian units"},
      {U32(U"\ta "), Encoding::UTF32LE, Both, U32(U"a"), Encoding::UTF32LE, false, "UTF-32"},
      {U16(u"  "), Encoding::UTF16, Both, "", Encoding::ASCII, false, "blank UTF-16"},
      {"", Encoding::UTF16, Both, "", Encoding::UTF16, true, "empty record"},
  };
  for (const Row& row : rows) {
    Str s(row.bytes, row.enc), out;
    // The trims take over a reference, so each row hands out an extra one and keeps the source for
    // the comparison afterwards.
    StringRecord* given = s.give();
    StringRecord** got = row.op == Both   ? StringTrim(out.h(), given)
                         : row.op == Left ? StringTrimLeft(out.h(), given)
                                          : StringTrimRight(out.h(), given);
    EXPECT_EQ(got, out.h());
    EXPECT_EQ(Hex(out.bytes()), Hex(row.expected)) << row.why;
    EXPECT_EQ(out.enc(), row.result) << row.why;
    EXPECT_EQ(out.get() == s.get(), row.same) << row.why;
    // An unchanged text passes the given reference on to the result, which leaves 2. After a cut
    // the result is a new record, and the given reference must be gone.
    EXPECT_EQ(s.count(), row.same ? 2 : 1) << row.why << ": the given reference is used or dropped";
  }
  Str out;
  // With no record there is nothing to trim, and the result stays null instead of becoming an
  // empty record.
  StringTrim(out.h(), nullptr);
  EXPECT_EQ(out.get(), nullptr);
}

TEST_F(StringCore, AssertionFailureWithStringReportsTheDetail) {
  const size_t before = CheckCount();
  ExpectChecks(1);
  // The call takes over the one reference to the detail record; nothing here releases it
  // afterwards.
  AssertionFailureWithString("src/runtime/core/x.cpp", 12, "bad thing",
                             StringMake("caf\xC3\xA9", 5, Encoding::UTF8));
  ASSERT_EQ(CheckCount(), before + 1);
  const CheckReport& r = CheckCapture::Instance().reports.back();
  // The two UTF-8 bytes C3 A9 arrive as the single byte E9, so the text was converted before it
  // was reported.
  EXPECT_EQ(r.detail, "caf\xE9") << "the detail in the system code page";
  EXPECT_EQ(r.message, "bad thing");
  // The report keeps the tail of the path: "src/runtime/" is gone and "core/x.cpp" remains.
  EXPECT_EQ(r.file, "core/x.cpp");
  EXPECT_EQ(r.line, 12);
}

}  // namespace
