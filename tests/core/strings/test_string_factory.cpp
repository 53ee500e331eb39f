// The string factory's character-level services.
#include <windows.h>

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "core/exceptions/raise.h"
#include "core/strings/string_core.h"
#include "core/strings/string_factory.h"
#include "tests/support/harness.h"
#include "tests/support/strings.h"

namespace {

// While not 0, every allocation through operator new of more bytes than
// this fails, as when memory runs out in the middle of an operation.
size_t g_failNewAbove = 0;

}  // namespace

// The unwinder linked into this program (a null answer: it holds none of
// this program's frame tables, and a throw would end the process).
extern "C" const void* _Unwind_Find_FDE(void* pc, void* bases);

// Replaces the allocator for the whole program, so library containers are subject to the limit
// too. A request of 0 bytes is raised to 1, and both the limit and a failed HeapAlloc end in
// bad_alloc, never in a null return.
void* operator new(std::size_t size) {
  if (g_failNewAbove != 0 && size > g_failNewAbove) throw std::bad_alloc();
  if (void* p = HeapAlloc(GetProcessHeap(), 0, size ? size : 1)) return p;
  throw std::bad_alloc();
}
// Must free from the same process heap that operator new allocates from. Null is passed over, as
// delete on a null pointer requires.
void operator delete(void* p) noexcept {
  if (p) HeapFree(GetProcessHeap(), 0, p);
}
// HeapFree needs no size, so the sized form can share the path of the plain one.
void operator delete(void* p, std::size_t) noexcept { ::operator delete(p); }

namespace {

using StringFactoryTest = LeakCheckedTest;

StringFactory& F() { return *StringFactoryGet(); }

// "aé€😀": characters of 1, 2, 3 and 4 UTF-8 bytes (offsets 0, 1, 3, 6, 10).
const std::string kMixed = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";
// These three are the parts of kMixed after the "a", so the tables below can spell expected slices
// as sums of whole characters.
const std::string kE = "\xC3\xA9";
const std::string kEuro = "\xE2\x82\xAC";
const std::string kGrin = "\xF0\x9F\x98\x80";

TEST_F(StringFactoryTest, GetGivesOneFactory) {
  EXPECT_NE(StringFactoryGet(), nullptr);
  EXPECT_EQ(StringFactoryGet(), StringFactoryGet());
}

// Make returns a record with one reference, which the Str wrapper takes over. The extra Retain is
// therefore paired with an explicit Release, leaving the wrapper's own reference in place.
TEST_F(StringFactoryTest, MakeRetainRelease) {
  Str filled(F().Make("abc", Encoding::UTF8, 3));
  EXPECT_EQ(filled.bytes(), "abc");
  EXPECT_EQ(filled.enc(), Encoding::UTF8);
  EXPECT_EQ(filled.count(), 1);
  // A null source with a length reserves room without copying. Length byte and terminator must
  // already be in place, since the caller fills in only the four text bytes between them.
  Str blank(F().Make(nullptr, Encoding::UTF16, 4));
  ASSERT_NE(blank.get(), nullptr);
  EXPECT_EQ(StringLength(blank.h()), 4u) << "left for the caller to fill";
  EXPECT_EQ(blank.get()->buffer[0], 4);
  EXPECT_EQ(StringBytes(blank.get())[4], 0);
  Str none(F().Make("x", Encoding::ASCII, 0));
  ASSERT_NE(none.get(), nullptr) << "zero bytes give a record of length 0";
  EXPECT_EQ(StringLength(none.h()), 0u);
  EXPECT_EQ(F().Retain(filled.get()), filled.get());
  EXPECT_EQ(filled.count(), 2);
  F().Release(filled.get());
  EXPECT_EQ(filled.count(), 1);
}

// Characters depend on the encoding, bytes do not: kMixed is 10 bytes but 4 characters, and the
// Shift-JIS row is 3 bytes but 2 characters. Malformed input still yields a count, one for each
// bad byte.
TEST_F(StringFactoryTest, CountsOverEncodings) {
  struct Row {
    std::string bytes;
    TextEncoding enc;
    int32_t chars;
    const char* why;
  } rows[] = {
      {"abc", Encoding::ASCII, 3, "ASCII"},
      {kMixed, Encoding::UTF8, 4, "UTF-8 of 1 to 4 bytes"},
      {"\xFF\xFE" "a", Encoding::UTF8, 3, "malformed bytes count one each"},
      {"\xE2\x82", Encoding::UTF8, 2, "a cut sequence counts per byte"},
      {U16(u"a\u00E9\U0001F600"), Encoding::UTF16, 3, "UTF-16 with a surrogate pair"},
      {U16(u"a\U0001F600", true), Encoding::UTF16Swapped, 2, "byte-swapped UTF-16"},
      {U32(U"a\U0001F600"), Encoding::UTF32, 2, "UTF-32"},
      {"caf\xE9", Encoding::Unknown, 4, "unknown: one byte each in code page 1252"},
      {"\x82\xA0" "a", 0x0A01, 2, "Shift-JIS double-byte character"},
      {"", Encoding::UTF8, 0, "empty"},
  };
  for (const Row& row : rows) {
    Str s(row.bytes, row.enc);
    EXPECT_EQ(F().CharCount(s.get()), row.chars) << row.why;
    EXPECT_EQ(F().ByteCount(s.get()), int32_t(row.bytes.size())) << row.why;
  }
  EXPECT_EQ(F().CharCount(nullptr), 0);
  EXPECT_EQ(F().ByteCount(nullptr), 0);
}

TEST_F(StringFactoryTest, TextPointerOf) {
  Str s("abc", Encoding::ASCII);
  // Starts at a value no case expects, so a call that leaves the length unwritten is noticed.
  uint32_t n = 99;
  EXPECT_STREQ(F().TextPointerOf(s.get(), &n), "abc");
  EXPECT_EQ(n, 3u);
  // Null is treated as empty text: the caller gets a readable zero-terminated string and length 0,
  // not a null pointer.
  EXPECT_STREQ(F().TextPointerOf(nullptr, &n), "");
  EXPECT_EQ(n, 0u);
}

// The first four operations count characters and the four with B count bytes. Only Mid and BMid
// read the row's second number.
enum class Slice { Mid, Left, Right, From, BMid, BLeft, BRight, BFrom };

// Positions start at 1. Mid 2, 2 on kMixed skips the one-byte "a" and takes the 2- and 3-byte
// characters, offsets 1 to 5. BMid 3, 2 takes offsets 2 and 3, which splits two characters. Starts
// below 1 act as 1, while counts of 0 or less give empty text.
TEST_F(StringFactoryTest, SlicesByCharactersAndBytes) {
  struct Row {
    Slice op;
    int32_t a, b;
    std::string expected;
    bool same;
    const char* why;
  } rows[] = {
      {Slice::Mid, 1, 2, "a" + kE, false, "first two characters"},
      {Slice::Mid, 2, 2, kE + kEuro, false, "2- and 3-byte characters"},
      {Slice::Mid, 0, 1, "a", false, "start 0 counts as 1"},
      {Slice::Mid, -3, 1, "a", false, "negative start counts as 1"},
      {Slice::Mid, 4, 5, kGrin, false, "cut at the end"},
      {Slice::Mid, 5, 1, "", false, "past the end"},
      {Slice::Mid, 1, 4, kMixed, true, "the whole text"},
      {Slice::Mid, 1, 0, "", false, "count 0"},
      {Slice::Mid, 2, -1, "", false, "negative count"},
      {Slice::Left, 2, 0, "a" + kE, false, "left 2"},
      {Slice::Left, 9, 0, kMixed, true, "left past the end"},
      {Slice::Left, 0, 0, "", false, "left 0"},
      {Slice::Left, -1, 0, "", false, "left negative"},
      {Slice::Right, 1, 0, kGrin, false, "the 4-byte character"},
      {Slice::Right, 4, 0, kMixed, true, "right of all"},
      {Slice::Right, 0, 0, "", false, "right 0"},
      {Slice::From, 3, 0, kEuro + kGrin, false, "from 3"},
      {Slice::From, 1, 0, kMixed, true, "from 1"},
      {Slice::From, 0, 0, kMixed, true, "from 0"},
      {Slice::From, -2, 0, kMixed, true, "from negative"},
      {Slice::From, 5, 0, "", false, "from past the end"},
      {Slice::BMid, 3, 2, "\xA9\xE2", false, "bytes ignore characters"},
      {Slice::BMid, 0, 1, "a", false, "byte start 0"},
      {Slice::BMid, 11, 1, "", false, "byte start past the end"},
      {Slice::BLeft, 3, 0, "a" + kE, false, "left bytes"},
      {Slice::BLeft, 10, 0, kMixed, true, "left bytes of all"},
      {Slice::BRight, 4, 0, kGrin, false, "right bytes"},
      {Slice::BRight, -4, 0, "", false, "right bytes negative"},
      {Slice::BFrom, 7, 0, kGrin, false, "bytes from 7"},
      {Slice::BFrom, 11, 0, "", false, "bytes from past the end"},
  };
  Str s(kMixed, Encoding::UTF8);
  for (const Row& row : rows) {
    StringRecord* r = nullptr;
    switch (row.op) {
      case Slice::Mid: r = F().CharsMid(s.get(), row.a, row.b); break;
      case Slice::Left: r = F().LeftChars(s.get(), row.a); break;
      case Slice::Right: r = F().RightChars(s.get(), row.a); break;
      case Slice::From: r = F().CharsFrom(s.get(), row.a); break;
      case Slice::BMid: r = F().BytesMid(s.get(), row.a, row.b); break;
      case Slice::BLeft: r = F().LeftBytes(s.get(), row.a); break;
      case Slice::BRight: r = F().RightBytes(s.get(), row.a); break;
      case Slice::BFrom: r = F().BytesFrom(s.get(), row.a); break;
    }
    Str slice(r);
    // An empty slice must still be a real record; null is kept for a null source, as the checks
    // after the loop show.
    ASSERT_NE(slice.get(), nullptr) << row.why;
    EXPECT_EQ(Hex(slice.bytes()), Hex(row.expected)) << row.why;
    // A slice that covers the whole text is the source record itself, not a copy. A caller must
    // therefore not write into a slice as if it were its own.
    EXPECT_EQ(slice.get() == s.get(), row.same) << row.why;
    // A shared result adds a reference to the source, giving 2, and the slice wrapper drops it at
    // the end of each pass. A fresh record starts at 1.
    EXPECT_EQ(slice.count(), row.same ? 2 : 1) << row.why;
    // For an empty slice the encoding is left open, so callers should not rely on it.
    if (!row.expected.empty()) {
      EXPECT_EQ(slice.enc(), Encoding::UTF8) << row.why;
    }
  }
  // Back to 1 after all rows: each shared slice has returned the reference it took.
  EXPECT_EQ(s.count(), 1);
  EXPECT_EQ(F().CharsMid(nullptr, 1, 1), nullptr);
  EXPECT_EQ(F().LeftChars(nullptr, 1), nullptr);
  EXPECT_EQ(F().RightBytes(nullptr, 1), nullptr);
  EXPECT_EQ(F().CharsFrom(nullptr, 1), nullptr);
}

TEST_F(StringFactoryTest, SlicesOfUTF16KeepWholeCharacters) {
  Str s(U16(u"a\U0001F600b"), Encoding::UTF16);
  // The text is four 16-bit units but three characters. Character 2 covers units 2 and 3, bytes 2
  // to 5 counted from 0, so slicing by units would cut the pair in half.
  Str mid(F().CharsMid(s.get(), 2, 1)), right(F().RightChars(s.get(), 1));
  EXPECT_EQ(mid.bytes(), U16(u"\U0001F600")) << "the surrogate pair is one character";
  EXPECT_EQ(mid.enc(), Encoding::UTF16);
  EXPECT_EQ(right.bytes(), U16(u"b"));
}

// Results are positions from 1, and 0 means not found. FindChars counts its start and result in
// characters, FindBytes in bytes. With kMixed + kE and start 3, both pass the first match, then
// one answers character 5 and the other byte 11. In the row without folding, the units 0x0161 and
// 0x0141 differ only in low bytes 0x61 and 0x41, which a byte-wise case fold would wrongly equate.
TEST_F(StringFactoryTest, Find) {
  struct Row {
    std::string source;
    TextEncoding es;
    std::string pattern;
    TextEncoding ep;
    int32_t start;
    int32_t chars, bytes;  // FindChars, FindBytes
    const char* why;
  } rows[] = {
      {"Hello hello", Encoding::ASCII, "hello", Encoding::ASCII, 1, 1, 7,
       "characters ignore ASCII case, bytes do not"},
      {"Hello hello", Encoding::ASCII, "hello", Encoding::ASCII, 2, 7, 7, "start after the first"},
      {"Hello hello", Encoding::ASCII, "hello", Encoding::ASCII, 8, 0, 0, "none at or after start"},
      {"Hello hello", Encoding::ASCII, "hello", Encoding::ASCII, -5, 1, 7, "start below 1"},
      {kMixed + kE, Encoding::UTF8, kE, Encoding::UTF8, 3, 5, 11, "positions in characters"},
      {"abc", Encoding::ASCII, "", Encoding::ASCII, 2, 2, 2, "empty pattern found at start"},
      {"abc", Encoding::ASCII, "", Encoding::ASCII, 4, 4, 4, "empty pattern just past the end"},
      {"abc", Encoding::ASCII, "", Encoding::ASCII, 5, 0, 0, "empty pattern beyond"},
      {"", Encoding::ASCII, "a", Encoding::ASCII, 1, 0, 0, "empty source"},
      {U16(u"xyz\u00E9"), Encoding::UTF16, kE, Encoding::UTF8, 1, 4, 0,
       "characters reconcile the encodings; bytes do not"},
      {U16(u"\u0161"), Encoding::UTF16, U16(u"\u0141"), Encoding::UTF16, 1, 0, 0,
       "no folding inside 16-bit units"},
      {"abababc", Encoding::ASCII, "abc", Encoding::ASCII, 1, 5, 5,
       "partial matches before the whole one"},
      {"abc", Encoding::ASCII, "abcd", Encoding::ASCII, 1, 0, 0, "a pattern longer than the text"},
      {"abcabc", Encoding::ASCII, "bc", Encoding::ASCII, 3, 5, 5, "in the last window"},
      {"abc", Encoding::ASCII, "c", Encoding::ASCII, 4, 0, 0, "start past the last window"},
  };
  for (const Row& row : rows) {
    Str s(row.source, row.es), p(row.pattern, row.ep);
    EXPECT_EQ(F().FindChars(s.get(), p.get(), row.start), row.chars) << row.why;
    EXPECT_EQ(F().FindBytes(s.get(), p.get(), row.start), row.bytes) << row.why;
    // Matching across encodings may need converted text, but the arguments are only borrowed and
    // must come back with their counts unchanged.
    EXPECT_EQ(s.count(), 1) << row.why;
    EXPECT_EQ(p.count(), 1) << row.why;
  }
  // Null source and null pattern behave like empty strings, so the empty pattern is found at the
  // start position.
  EXPECT_EQ(F().FindChars(nullptr, nullptr, 1), 1) << "empty in empty";
}

// For "aXbxc" and separator "x", the character form splits at both letters into three fields,
// while the byte form splits only at the lower-case one and gives "aXb" and "c". Empty text still
// has one field, unlike in Split, which makes no callback for it.
TEST_F(StringFactoryTest, Fields) {
  struct Row {
    std::string text, separator;
    int32_t count, countBytes;
    std::vector<std::string> fields;  // NthField 1..n, then one past
    const char* why;
  } rows[] = {
      {"a,b,,c", ",", 4, 4, {"a", "b", "", "c"}, "an empty field between separators"},
      {"a--b--c", "--", 3, 3, {"a", "b", "c"}, "a separator of two bytes"},
      {"aXbxc", "x", 3, 2, {"a", "b", "c"}, "character forms ignore ASCII case"},
      {",a,", ",", 3, 3, {"", "a", ""}, "separators at both ends"},
      {"abc", "", 1, 1, {"abc"}, "an empty separator: one field"},
      {"", ",", 1, 1, {""}, "empty text"},
  };
  for (const Row& row : rows) {
    Str t(row.text, Encoding::UTF8), sep(row.separator, Encoding::ASCII);
    EXPECT_EQ(F().FieldCount(t.get(), sep.get()), row.count) << row.why;
    EXPECT_EQ(F().FieldCountBytes(t.get(), sep.get()), row.countBytes) << row.why;
    // Runs one index past the last field on purpose: asking beyond the end must give an empty
    // record, not null.
    for (size_t i = 0; i <= row.fields.size(); ++i) {
      Str field(F().NthField(t.get(), sep.get(), int32_t(i + 1)));
      const std::string expected = i < row.fields.size() ? row.fields[i] : "";
      EXPECT_EQ(field.bytes(), expected) << row.why << ", field " << i + 1;
      ASSERT_NE(field.get(), nullptr) << row.why;
    }
    // Fields are numbered from 1, so index 0 matches none and also yields empty text.
    Str zero(F().NthField(t.get(), sep.get(), 0));
    EXPECT_EQ(zero.bytes(), "") << row.why;
    EXPECT_EQ(t.count(), 1);
  }
  Str t("aXbxc", Encoding::ASCII), x("x", Encoding::ASCII);
  Str second(F().NthFieldBytes(t.get(), x.get(), 2));
  EXPECT_EQ(second.bytes(), "c") << "bytes: only the lower-case x separates";
}

// The search resumes after the replaced text: in "aaa" the match "aa" is consumed, the single "a"
// left cannot match again, and the result is "ba". With "xax" and "yz" the output grows from 3 to
// 5 bytes.
TEST_F(StringFactoryTest, Replace) {
  enum Op { First, All, FirstBytes, AllBytes };
  struct Row {
    Op op;
    std::string source, find, replacement;
    std::string expected;
    bool same;
    const char* why;
  } rows[] = {
      {First, "a.b.c", ".", "--", "a--b.c", false, "first only"},
      {All, "a.b.c", ".", "--", "a--b--c", false, "every occurrence"},
      {All, "aXbx", "x", "", "ab", false, "removal, ASCII case ignored"},
      {AllBytes, "aXbx", "x", "y", "aXby", false, "bytes match exactly"},
      {FirstBytes, "aXbx", "X", "", "abx", false, "first bytes"},
      {All, "aaa", "aa", "b", "ba", false, "occurrences do not overlap"},
      {All, "abc", "", "z", "abc", true, "empty find: the source"},
      {All, "abc", "q", "z", "abc", true, "no occurrence: the source"},
      {First, "", "a", "z", "", true, "empty source"},
      {AllBytes, "aaa", "aa", "b", "ba", false, "bytes: occurrences do not overlap"},
      {AllBytes, "xax", "x", "yz", "yzayz", false, "bytes: at both ends, longer replacement"},
      {FirstBytes, "abab", "ab", "", "ab", false, "bytes: the first only"},
      {AllBytes, "abc", "abc", "", "", false, "bytes: the whole text removed"},
      {AllBytes, "abc", "q", "z", "abc", true, "bytes: no occurrence, the source"},
  };
  for (const Row& row : rows) {
    Str s(row.source, Encoding::UTF8), f(row.find, Encoding::UTF8), r(row.replacement, Encoding::UTF8);
    StringRecord* got = nullptr;
    switch (row.op) {
      case First: got = F().ReplaceFirst(s.get(), f.get(), r.get()); break;
      case All: got = F().ReplaceAll(s.get(), f.get(), r.get()); break;
      case FirstBytes: got = F().ReplaceFirstBytes(s.get(), f.get(), r.get()); break;
      case AllBytes: got = F().ReplaceAllBytes(s.get(), f.get(), r.get()); break;
    }
    Str out(got);
    EXPECT_EQ(out.bytes(), row.expected) << row.why;
    // When nothing is replaced the source record itself comes back, so pointer equality tells a
    // caller that the text did not change. A rebuilt text has to be a new record, even when it is
    // empty.
    EXPECT_EQ(out.get() == s.get(), row.same) << row.why;
  }
  EXPECT_EQ(F().ReplaceAll(nullptr, nullptr, nullptr), nullptr);
  // Three encodings meet in one call. The result keeps the source's UTF-16, and the one-byte dash
  // and the two-byte UTF-8 character are both matched or inserted as UTF-16 units.
  Str wide(U16(u"a-b"), Encoding::UTF16), dash("-", Encoding::ASCII), e(kE, Encoding::UTF8);
  Str out(F().ReplaceAll(wide.get(), dash.get(), e.get()));
  EXPECT_EQ(out.bytes(), U16(u"a\u00E9b")) << "mixed encodings are reconciled";
  EXPECT_EQ(out.enc(), Encoding::UTF16);
}

// The callback must not release the slice or keep its pointer, so it copies the bytes into the
// vector passed as context. A null slice is entered as "<null>", which keeps it distinct from an
// empty one when the lists are compared.
void Collect(void* context, StringRecord* slice) {
  EXPECT_NE(slice, nullptr);
  if (slice) {
    EXPECT_EQ(slice->count, 1) << "the slice is lent";
  }
  auto* slices = static_cast<std::vector<std::string>*>(context);
  slices->push_back(slice ? std::string(reinterpret_cast<const char*>(StringBytes(slice)), slice->length)
                          : "<null>");
}

// Splitting differs with an empty separator: by characters, the two-byte é stays whole, and by
// bytes it becomes two slices.
TEST_F(StringFactoryTest, SplitCallsBackInOrder) {
  struct Row {
    std::string source, separator;
    bool bytes;
    std::vector<std::string> slices;
    const char* why;
  } rows[] = {
      {"a,b,,c", ",", false, {"a", "b", "", "c"}, "in order, empty slices kept"},
      {"a,", ",", false, {"a", ""}, "a trailing separator gives an empty last slice"},
      {"a" + kE, "", false, {"a", kE}, "no separator: characters"},
      {"a" + kE, "", true, {"a", "\xC3", "\xA9"}, "no separator: bytes"},
      {"aXbxc", "x", false, {"a", "b", "c"}, "characters ignore ASCII case"},
      {"aXbxc", "x", true, {"aXb", "c"}, "bytes do not"},
      {"", ",", false, {}, "empty source: no slice"},
  };
  for (const Row& row : rows) {
    Str s(row.source, Encoding::UTF8), sep(row.separator, Encoding::ASCII);
    std::vector<std::string> slices;
    if (row.bytes) {
      F().SplitBytes(s.get(), sep.get(), &Collect, &slices);
    } else {
      F().Split(s.get(), sep.get(), &Collect, &slices);
    }
    // Comparing whole vectors checks number, order and content together, so an extra or missing
    // callback fails as well.
    EXPECT_EQ(slices, row.slices) << row.why;
  }
}

// The counter is raised before the test, so the call that raises is counted too. The slice is
// ignored because it is only lent.
void RaiseOnSecond(void* context, StringRecord*) {
  if (++*static_cast<int*>(context) == 2) RaiseNilObject();
}

TEST_F(StringFactoryTest, SplitStopsWhenACallbackRaises) {
  RaiseCapture raises;
  Str s("a,b,c,d", Encoding::ASCII), sep(",", Encoding::ASCII);
  int calls = 0;
  F().Split(s.get(), sep.get(), &RaiseOnSecond, &calls);
  // The text has four slices. A count of 2 shows that Split looks for a pending exception after
  // each callback and does not go on to "c" and "d".
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(raises.count(), 1u);
}

// The pointers are borrowed: the test's Str objects must outlive this struct. A raiseAt of -1
// equals no valid index, so the getter raises only when a test sets it.
struct Elements {
  std::vector<StringRecord*> items;
  int raiseAt = -1;
};

// Each call adds a reference that Join must release, which is what the count checks after the
// joins rely on. A null element goes through the same path and is returned as null.
StringRecord* GetElement(void* array, int32_t i) {
  auto* e = static_cast<Elements*>(array);
  if (i == e->raiseAt) RaiseOutOfBounds();
  StringRecord* r = e->items[size_t(i)];
  StringRetainRecord(r);
  return r;
}

TEST_F(StringFactoryTest, Join) {
  Str a("a", Encoding::ASCII), b(kE, Encoding::UTF8), c("c", Encoding::ASCII);
  Str comma(", ", Encoding::ASCII), wide(U16(u"+"), Encoding::UTF16);
  Elements e{{a.get(), b.get(), nullptr, c.get()}};
  // The third argument is the last index, not the number of elements: 3 joins four items, and the
  // null one leaves two separators side by side.
  Str joined(F().Join(&GetElement, &e, 3, comma.get()));
  EXPECT_EQ(joined.bytes(), "a, " + kE + ", , c") << "a null element is empty";
  EXPECT_EQ(joined.enc(), Encoding::UTF8);
  Str plain(F().Join(&GetElement, &e, 1, nullptr));
  EXPECT_EQ(plain.bytes(), "a" + kE) << "no separator";
  // Bound 1 takes the ASCII "a" and the UTF-8 é. The UTF-16 separator makes the whole result
  // UTF-16, three units long.
  Str mixed(F().Join(&GetElement, &e, 1, wide.get()));
  EXPECT_EQ(mixed.bytes(), U16(u"a+\u00E9")) << "one common encoding";
  // A bound of -1 means an empty array, and the answer is null, not an empty record.
  EXPECT_EQ(F().Join(&GetElement, &e, -1, comma.get()), nullptr);
  EXPECT_EQ(a.count(), 1) << "the getter's references are dropped";
  EXPECT_EQ(b.count(), 1);

  RaiseCapture raises;
  // Elements 0 and 1 are already fetched when the getter raises at index 2, so the failing join
  // has references to give back before it returns null.
  e.raiseAt = 2;
  EXPECT_EQ(F().Join(&GetElement, &e, 3, comma.get()), nullptr) << "a raising getter stops the join";
  EXPECT_EQ(raises.count(), 1u);
  EXPECT_EQ(a.count(), 1);
}

TEST_F(StringFactoryTest, JoinOutOfMemoryDropsEveryReference) {
  // Join reserves room for 2047 slices at most (1024 elements and their
  // separators); one element more makes the slice list grow, and that
  // allocation fails right after the getter handed over its reference.
  // When a DLL loaded at start-up brings its own copy of the unwinder, the
  // start-up code hands this program's frame tables to that copy, and a
  // throw through the statically linked one cannot be caught: ICU must be
  // built with the static run time.
  void* bases[3] = {};
  // One byte past the entry, so the address lies inside the function whose frame table is looked
  // up. The check comes before any forced failure, so a broken setup gives a readable message and
  // not a dead process.
  ASSERT_NE(_Unwind_Find_FDE(reinterpret_cast<uint8_t*>(&GetElement) + 1, bases), nullptr)
      << "C++ exceptions cannot be caught in this program: its frame tables were "
         "registered with the unwinder of another module";
  Str a("a", Encoding::ASCII), comma(",", Encoding::ASCII);
  // With a separator, 1024 elements need 1024 + 1023 = 2047 slices and just fit. 1025 elements
  // need 2049, so the list has to grow.
  struct Row {
    const char* why;
    int32_t upperBound;
    StringRecord* separator;
    bool joined;
  } rows[] = {
      {"1024 elements fill the reserved room: no growth, joined", 1023, comma.get(), true},
      {"1025 elements, the list cannot grow: the last element's reference is dropped", 1024,
       comma.get(), false},
      {"the same without a separator", 1024, nullptr, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    // Every slot holds the same record, so even one reference lost among a thousand leaves its
    // count above 1. The vector is built before the limit is set and is not affected by it.
    Elements e{std::vector<StringRecord*>(size_t(row.upperBound) + 1, a.get())};
    // The reserved 2047 pointers stay below this limit, but doubling them to 4094 exceeds it and
    // throws inside Join.
    g_failNewAbove = 2048 * sizeof(StringRecord*);
    Str joined(F().Join(&GetElement, &e, row.upperBound, row.separator));
    // Cleared right after the call and before any check, because the harness and later rows
    // allocate through the same operator new.
    g_failNewAbove = 0;
    EXPECT_EQ(joined.get() != nullptr, row.joined) << "memory running out gives the neutral null";
    if (row.joined) {
      // For bound 1023 this is 2047 bytes: 1024 letters and 1023 commas.
      EXPECT_EQ(StringLength(joined.h()), uint32_t(row.upperBound) * 2 + 1);
    }
    EXPECT_EQ(a.count(), 1) << "every reference the getter handed over is released";
    EXPECT_EQ(comma.count(), 1);
  }
}

TEST_F(StringFactoryTest, ExportSizeQueryAndBytesWritten) {
  Str s("caf" + kE, Encoding::UTF8);
  // With a null buffer the result is the size to allocate, terminator included. With a buffer it
  // is the number of bytes written without the terminator, so the same text answers 6 here and 5
  // below.
  EXPECT_EQ(F().Export(s.get(), nullptr, 0, Encoding::UTF8), 6) << "5 bytes and the zero";
  EXPECT_EQ(F().Export(s.get(), nullptr, 0, Encoding::UTF16), 10) << "4 units and a zero unit";
  EXPECT_EQ(F().Export(s.get(), nullptr, 0, Encoding::Unknown), 5) << "code page 1252";
  EXPECT_EQ(F().Export(nullptr, nullptr, 0, Encoding::UTF8), 1);

  char buffer[8];
  // Filled with a nonzero byte so that no leftover zero can pass for the terminator that Export
  // has to write.
  std::memset(buffer, 'Z', sizeof buffer);
  EXPECT_EQ(F().Export(s.get(), buffer, 6, Encoding::UTF8), 5);
  EXPECT_EQ(std::string(buffer), "caf" + kE);

  std::memset(buffer, 'Z', sizeof buffer);
  // Of 5 bytes one is kept for the zero, leaving 4. "caf" takes 3 and the é needs 2 more, so it is
  // dropped whole and 3 is returned.
  EXPECT_EQ(F().Export(s.get(), buffer, 5, Encoding::UTF8), 3)
      << "a full buffer is still terminated, cut at a whole character";
  EXPECT_EQ(std::string(buffer), "caf");
  EXPECT_EQ(buffer[5], 'Z') << "nothing beyond the capacity";

  std::memset(buffer, 'Z', sizeof buffer);
  // The same capacity suffices here, because é is a single byte in code page 1252: four bytes and
  // the zero.
  EXPECT_EQ(F().Export(s.get(), buffer, 5, Encoding::Unknown), 4);
  EXPECT_EQ(std::string(buffer), "caf\xE9");

  char16_t wide[3];
  // The capacity is in bytes even for UTF-16: 6 bytes are three units, one of them the zero, so
  // two letters or 4 bytes are written.
  EXPECT_EQ(F().Export(s.get(), wide, sizeof wide, Encoding::UTF16), 4);
  EXPECT_EQ(std::u16string(wide), u"ca");
  // A real buffer of capacity 0 is not a size query: the answer is 0 and there is no space for
  // even a terminator.
  EXPECT_EQ(F().Export(s.get(), buffer, 0, Encoding::UTF8), 0) << "no room at all";
  EXPECT_EQ(s.count(), 1);
}

// The result's encoding has its own column because it can differ from the source's: the upper case
// of ÿ is U+0178, which Latin-1 lacks, so that result moves to UTF-8. Mapping may also change the
// number of characters, as ß becomes SS.
TEST_F(StringFactoryTest, CaseMaps) {
  struct Row {
    std::string bytes;
    TextEncoding enc;
    bool upper;
    std::string expected;
    TextEncoding result;
    const char* why;
  } rows[] = {
      {"abc", Encoding::ASCII, true, "ABC", Encoding::ASCII, "A maps to upper case"},
      {"ABC", Encoding::ASCII, false, "abc", Encoding::ASCII, "B maps to lower case"},
      {"stra\xC3\x9F" "e", Encoding::UTF8, true, "STRASSE", Encoding::UTF8, "full mapping: ß"},
      {U16(u"\u00C0B"), Encoding::UTF16, false, U16(u"\u00E0b"), Encoding::UTF16, "UTF-16"},
      {"\xE9", Encoding::Unknown, true, "\xC9", Encoding::Unknown, "unknown: code page 1252"},
      {"\xFF", 0x0201, true, "\xC5\xB8", Encoding::UTF8, "Ÿ is no Latin-1 character: UTF-8"},
  };
  for (const Row& row : rows) {
    Str s(row.bytes, row.enc);
    Str out(row.upper ? F().CaseMapUpper(s.get()) : F().CaseMapLower(s.get()));
    EXPECT_EQ(Hex(out.bytes()), Hex(row.expected)) << row.why;
    EXPECT_EQ(out.enc(), row.result) << row.why;
    // Records are shared by reference, so mapping in place would change the text for every other
    // holder.
    EXPECT_EQ(s.bytes(), row.bytes) << row.why << ": source untouched";
  }
  EXPECT_EQ(F().CaseMapUpper(nullptr), nullptr);
}

// Blanks are judged as decoded characters. U+0120 is stored in UTF-16 as bytes 20 01, and a trim
// by bytes would take the 20 for a space. The no-break space in UTF-8 is likewise removed as a
// pair of bytes.
TEST_F(StringFactoryTest, TrimRemovesUnicodeBlanks) {
  struct Row {
    std::string bytes;
    TextEncoding enc;
    bool left, right;
    std::string expected;
    const char* why;
  } rows[] = {
      {"\t\n x \xC2\xA0", Encoding::UTF8, true, true, "x", "controls and no-break space"},
      {"  x  ", Encoding::ASCII, true, false, "x  ", "left only"},
      {"  x  ", Encoding::ASCII, false, true, "  x", "right only"},
      {U16(u"\u3000x\u2009"), Encoding::UTF16, true, true, U16(u"x"), "wide blanks in UTF-16"},
      {U16(u"\u0120"), Encoding::UTF16, true, true, U16(u"\u0120"), "no byte-wise trimming"},
      {" \t\n", Encoding::ASCII, true, true, "", "only blanks"},
  };
  for (const Row& row : rows) {
    Str s(row.bytes, row.enc);
    Str out(F().Trim(s.get(), row.left, row.right));
    EXPECT_EQ(Hex(out.bytes()), Hex(row.expected)) << row.why;
  }
}

// The code is a Unicode code point that is converted to the target encoding: 0x20AC becomes the
// single byte 0x80 in code page 1252. A character the encoding cannot hold gives null, not a
// substitute character.
TEST_F(StringFactoryTest, CharFromCode) {
  struct Row {
    uint32_t code;
    TextEncoding enc;
    bool null;
    std::string bytes;
    const char* why;
  } rows[] = {
      {0x41, Encoding::ASCII, false, "A", "ASCII"},
      {0xE9, Encoding::UTF8, false, kE, "UTF-8"},
      {0x1F600, Encoding::UTF16, false, U16(u"\U0001F600"), "a surrogate pair"},
      {0x1F600, Encoding::UTF32BE, false, U32(U"\U0001F600", true), "UTF-32BE"},
      {0xE9, Encoding::Unknown, false, "\xE9", "unknown: the byte itself"},
      {0x20AC, 0x0500, false, "\x80", "the euro in code page 1252"},
      {0x20AC, Encoding::ASCII, true, "", "ASCII cannot hold it"},
      {0x110000, Encoding::UTF8, true, "", "beyond Unicode"},
  };
  for (const Row& row : rows) {
    Str s(F().CharFromCode(row.code, row.enc));
    EXPECT_EQ(s.get() == nullptr, row.null) << row.why;
    EXPECT_EQ(Hex(s.bytes()), Hex(row.bytes)) << row.why;
    // A null result has no record to ask for an encoding.
    if (!row.null) {
      EXPECT_EQ(s.enc(), row.enc) << row.why;
    }
  }
}

// The result is a Unicode code point whatever the storage: byte 0x80 of unknown encoding is read
// through code page 1252 as 0x20AC. Empty text and null both answer 0.
TEST_F(StringFactoryTest, FirstCharCodeAndScanner) {
  struct Row {
    std::string bytes;
    TextEncoding enc;
    uint32_t code;
  } rows[] = {
      {kGrin + "x", Encoding::UTF8, 0x1F600},
      {U16(u"\u00E9"), Encoding::UTF16, 0xE9},
      {"\x80", Encoding::Unknown, 0x20AC},
      {"", Encoding::ASCII, 0},
  };
  for (const Row& row : rows) {
    Str s(row.bytes, row.enc);
    EXPECT_EQ(F().FirstCharCode(s.get()), row.code) << Hex(row.bytes);
  }
  EXPECT_EQ(F().FirstCharCode(nullptr), 0u);

  Str s(kMixed, Encoding::UTF8);
  // Starts at character 2, and the count of -1 means up to the end, so the scan skips "a" and
  // delivers the other three. The scanner belongs to the caller, who deletes it.
  CodePointScanner* scan = F().CodePointScannerNew(s.get(), 2, -1);
  ASSERT_NE(scan, nullptr);
  std::vector<uint32_t> codes;
  while (!scan->AtEnd()) codes.push_back(scan->Next());
  EXPECT_EQ(codes, (std::vector<uint32_t>{0xE9, 0x20AC, 0x1F600}));
  EXPECT_EQ(scan->Next(), 0u) << "past the end";
  delete scan;
  // A count of 1 ends the scan after one character although more text follows.
  scan = F().CodePointScannerNew(s.get(), 1, 1);
  EXPECT_EQ(scan->Next(), uint32_t('a'));
  EXPECT_TRUE(scan->AtEnd());
  delete scan;
  // A null string still gives a usable scanner that is already at its end, so callers can loop
  // without a null check.
  scan = F().CodePointScannerNew(nullptr, 1, -1);
  EXPECT_TRUE(scan->AtEnd());
  delete scan;
}

// Covers the forms that fold case and those that do not: lower-case "abc" sorts above "ABC" when
// case counts, since 0x61 is greater than 0x41.
TEST_F(StringFactoryTest, ComparesQueriesAndOwnText) {
  Str a("abc", Encoding::ASCII), b("ABC", Encoding::ASCII);
  EXPECT_EQ(F().Compare(a.get(), b.get()), 0);
  EXPECT_EQ(F().CompareWithFlags(a.get(), b.get(), 1, 0), 0) << "sorts ignore case";
  EXPECT_GT(F().CompareWithFlags(a.get(), b.get(), 0, 0), 0) << "flag 0 is case-sensitive";
  // Setting only the last argument must give the same order as no flags at all; it does not switch
  // on case folding.
  EXPECT_GT(F().CompareWithFlags(a.get(), b.get(), 0, 1), 0) << "the second flag is reserved";

  Str number("  -42x", Encoding::ASCII), wideNumber(U16(u"17"), Encoding::UTF16);
  // Leading blanks are skipped and reading stops at the first character that is no digit, so "
  // -42x" gives -42. The next check shows that UTF-16 digits are read as well.
  EXPECT_EQ(F().IntegerQuery(number.get()), -42);
  EXPECT_EQ(F().IntegerQuery(wideNumber.get()), 17);
  EXPECT_EQ(F().IntegerQuery(nullptr), 0);
  EXPECT_TRUE(F().BooleanQuery(a.get()));
  EXPECT_FALSE(F().BooleanQuery(nullptr));
  Str seven(F().FromValue(-7));
  EXPECT_EQ(seven.bytes(), "-7");
  EXPECT_EQ(F().ValueQuery(123), 123);

  // The pointer leads into the record itself, with no copy, so it is good only as long as the
  // record lives.
  EXPECT_EQ(F().OwnTextIfEncoded(a.get(), Encoding::ASCII), reinterpret_cast<const char*>(StringBytes(a.get())));
  // The encoding must be the record's own. ASCII bytes would be valid UTF-8 too, but the answer is
  // still null.
  EXPECT_EQ(F().OwnTextIfEncoded(a.get(), Encoding::UTF8), nullptr);
  EXPECT_EQ(F().OwnTextIfEncoded(nullptr, Encoding::ASCII), nullptr);
}

}  // namespace

namespace {

// Slices are lent, so a callback that does nothing leaves the reference counts balanced.
void Drop(void*, StringRecord*) {}

// Arbitrary bytes (odd lengths, cut sequences, lone surrogates) in every
// kind of encoding: every operation stays inside the record and balances
// its references (the fixture checks the counts).
TEST_F(StringFactoryTest, ArbitraryBytesInEveryEncodingAreSafe) {
  const TextEncoding encodings[] = {Encoding::ASCII,  Encoding::UTF8,    Encoding::UTF16,
                                    Encoding::UTF16LE, Encoding::UTF16Swapped, Encoding::UTF32,
                                    Encoding::UTF32BE, Encoding::Unknown, 0x0201,
                                    0x0A01,           Encoding::MacRoman};
  // A fixed seed makes every run produce the same 300 inputs, so a failing round can be repeated.
  uint32_t seed = 12345;
  // The multiplication wraps at 32 bits, and the upper 16 are returned because the low bits of
  // such a generator repeat after short cycles.
  auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 16; };
  for (int round = 0; round < 300; ++round) {
    // Lengths run from 0 to 8, so odd sizes leave cut units in the 16- and 32-bit encodings.
    std::string bytes(next() % 9, '\0');
    // About half of the bytes are drawn from D8 to DF. These form surrogates as the high byte of a
    // UTF-16 unit and start two-byte sequences in UTF-8, so broken pairs and cut sequences turn up
    // often.
    for (char& c : bytes) c = char(next() & 1 ? 0xD8 + next() % 8 : next());
    const TextEncoding enc = encodings[next() % (sizeof encodings / sizeof encodings[0])];
    const TextEncoding other = encodings[next() % (sizeof encodings / sizeof encodings[0])];
    // The pattern is the first half of the source, which makes real matches likely when both
    // encodings agree. It is empty for sources of 0 or 1 byte, which covers the empty separator
    // too.
    Str s(bytes, enc), p(bytes.substr(0, bytes.size() / 2), other);
    const int32_t chars = F().CharCount(s.get());
    // Even malformed input uses at least one byte for each character.
    EXPECT_LE(chars, int32_t(bytes.size()));
    // Each unnamed Str drops its result at the end of the statement, so a shared source record has
    // its count restored before the next operation.
    Str(F().CharsMid(s.get(), int32_t(next() % 5), int32_t(next() % 5)));
    Str(F().RightChars(s.get(), int32_t(next() % 5)));
    Str(F().CaseMapUpper(s.get()));
    Str(F().Trim(s.get(), true, true));
    // The source is also its own replacement, so the result must be built without changing the
    // record being read.
    Str(F().ReplaceAll(s.get(), p.get(), s.get()));
    Str(F().NthField(s.get(), p.get(), 2));
    F().FindChars(s.get(), p.get(), 1);
    F().Split(s.get(), p.get(), &Drop, nullptr);
    F().Compare(s.get(), p.get());
    char buffer[8];
    const int32_t written = F().Export(s.get(), buffer, sizeof buffer, Encoding::UTF16);
    // The terminating UTF-16 unit takes 2 of the 8 bytes, so at most 6 bytes of text are reported.
    EXPECT_LE(written, int32_t(sizeof buffer) - 2);
    CodePointScanner* scan = F().CodePointScannerNew(s.get(), 1, -1);
    // With at most 8 characters the limit of 100 is out of reach for a scanner that advances; it
    // only keeps one that does not from hanging the test.
    int steps = 0;
    while (!scan->AtEnd() && steps < 100) scan->Next(), ++steps;
    // Scanner and CharCount must divide malformed bytes in the same way, otherwise positions from
    // one would not fit the other.
    EXPECT_EQ(steps, chars);
    delete scan;
    Str u16, u8, trimmed;
    StringToUTF16(s.h(), u16.h());
    StringToUTF8(s.h(), u8.h());
    // Has to stay last: give hands the wrapper's reference to StringTrim, which owns it from then
    // on, while the two conversions above only borrow the holder.
    StringTrim(trimmed.h(), s.give());
  }
}

}  // namespace
