// Walking texts by code points and by grapheme clusters.
#include <utility>
#include <vector>

#include "tests/support/harness.h"
#include "tests/text/text_test_util.h"
#include "text/iterators/character_iterator.h"
#include "text/iterators/code_point_iterator.h"

// Walks texts with two begin/end iterator pairs and compares what they yield with expected lists.
// Code point iterators move by one decoded code point and its width in UTF-16 units, while
// character iterators move by grapheme cluster and present each one as a text record of its own.
// Both kinds must stay put at the end, and copies of them must be independent of their source. The
// iterators take the address of a record pointer, and a null record stands for the empty text.
class TextIteratorTest : public LeakCheckedTest {};

namespace {
// The first code point of non-empty units, a lone surrogate as itself.
uint32_t FirstCodePoint(const std::u16string& units) {
  // The size test comes first, so units[1] is read only when it exists. The units D83D DE00 give
  // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
  if (units.size() > 1 && units[0] >= 0xD800 && units[0] < 0xDC00 && units[1] >= 0xDC00 &&
      units[1] < 0xE000)
    return 0x10000 + ((uint32_t(units[0]) - 0xD800) << 10) + (uint32_t(units[1]) - 0xDC00);
  return units[0];
}
}  // namespace

struct CodePointCase {
  std::u16string text;
  std::vector<std::pair<uint32_t, int32_t>> expected;  // (code point, width)
  const char* why;
};

TEST_F(TextIteratorTest, CodePointWalks) {
  const CodePointCase cases[] = {
      {u"a", {{'a', 1}}, "a BMP letter"},
      {u"\U0001F600", {{0x1F600, 2}}, "a surrogate pair first"},
      {u"x\U0001F600y", {{'x', 1}, {0x1F600, 2}, {'y', 1}}, "a surrogate pair later"},
      {u"\xDC00x", {{0xDC00, 1}, {'x', 1}}, "a lone trail surrogate"},
      {u"x\xD800", {{'x', 1}, {0xD800, 1}}, "a lead surrogate at the end"},
      {u"e\u0301", {{'e', 1}, {0x301, 1}}, "a combining mark is its own code point"},
      {u"", {}, "the empty text"},
  };
  for (const CodePointCase& c : cases) {
    TextHolder text = MakeText(c.text);
    TextRecord* t = text.get();
    CodePointIterator walk, end;
    CodePointIteratorBegin(&t, &walk);
    CodePointIteratorEnd(&t, &end);
    std::vector<std::pair<uint32_t, int32_t>> seen;
    // The cap of 10 ends the loop even if an advance makes no progress; the longest row here has
    // three code points.
    while (CodePointIteratorDiffers(&walk, &end) && seen.size() < 10) {
      seen.emplace_back(walk.current, walk.width);
      CodePointIteratorAdvance(&walk);
    }
    EXPECT_EQ(seen, c.expected) << c.why;
    // The offset counts UTF-16 units, not code points: x, a pair and y take 1 + 2 + 1 = 4.
    EXPECT_EQ(walk.offset, uint32_t(c.text.size())) << c.why;
  }
}

TEST_F(TextIteratorTest, CodePointMisuseIsReported) {
  TextHolder text = MakeText(u"ab");
  TextRecord* t = text.get();
  CodePointIterator end;
  CodePointIteratorEnd(&t, &end);
  // The two expected reports come from advancing the end iterator and from decoding at offset 2,
  // which is the length of "ab".
  ExpectChecks(2);
  CodePointIteratorAdvance(&end);
  EXPECT_EQ(end.offset, 2u) << "no step past the end";
  // The odd start value shows that a failed decode still writes 0. It also returns width 1 rather
  // than 0.
  uint32_t code = 77;
  EXPECT_EQ(CodePointIteratorDecodeAt(&end, 2, &code), 1);
  EXPECT_EQ(code, 0u);
  // A copy holds the text too.
  CodePointIterator copy = end;
  // Three references: the holder, end and copy.
  EXPECT_EQ(t->count, 3);
}

struct CharacterCase {
  std::u16string text;
  std::vector<std::u16string> clusters;
  const char* why;
};

TEST_F(TextIteratorTest, CharacterWalksGiveWholeClusters) {
  const CharacterCase cases[] = {
      {u"e\u0301x", {u"e\u0301", u"x"}, "a combining accent stays with its letter"},
      {u"\U0001F1FA\U0001F1F8\U0001F1EB\U0001F1F7",
       {u"\U0001F1FA\U0001F1F8", u"\U0001F1EB\U0001F1F7"}, "flags"},
      {u"a\r\nb", {u"a", u"\r\n", u"b"}, "CR LF"},
      {u"\U0001F469\u200D\U0001F4BB", {u"\U0001F469\u200D\U0001F4BB"}, "an emoji sequence"},
      {u"\xDC00", {u"\xDC00"}, "a lone surrogate"},
  };
  for (const CharacterCase& c : cases) {
    TextHolder text = MakeText(c.text);
    TextRecord* t = text.get();
    CharacterIterator walk, end;
    CharacterIteratorBegin(&t, &walk);
    CharacterIteratorEnd(&t, &end);
    EXPECT_EQ(end.index, int32_t(c.clusters.size())) << c.why;
    std::vector<std::u16string> seen;
    // Sums the unit lengths of the clusters already passed, so it is where the current one begins:
    // 0, then 2 for e, accent, x.
    uint32_t offset = 0;
    while (CharacterIteratorDiffers(walk, end) && seen.size() < 10) {
      ASSERT_NE(walk.current, nullptr) << c.why;
      EXPECT_EQ(walk.index, int32_t(seen.size())) << c.why;
      EXPECT_EQ(walk.current->graphemes, 1) << c.why;
      EXPECT_EQ(CharacterIteratorCurrent(&walk, offset), FirstCodePoint(UnitsOf(walk.current)))
          << c.why;
      seen.push_back(UnitsOf(walk.current));
      offset += uint32_t(walk.current->length);
      CharacterIteratorNext(&walk);
    }
    EXPECT_EQ(seen, c.clusters) << c.why;
    // A null current marks the end, and a further Next must leave the index as it is.
    EXPECT_EQ(walk.current, nullptr) << c.why;
    CharacterIteratorNext(&walk);
    EXPECT_EQ(walk.index, end.index) << "no step past the end: " << c.why;
  }
}

TEST_F(TextIteratorTest, EmptyTextBeginsAtItsEnd) {
  TextRecord* empty = nullptr;
  CharacterIterator walk, end;
  CharacterIteratorBegin(&empty, &walk);
  CharacterIteratorEnd(&empty, &end);
  EXPECT_FALSE(CharacterIteratorDiffers(walk, end));
  EXPECT_EQ(walk.breaks, nullptr);
  CodePointIterator points, pointsEnd;
  CodePointIteratorBegin(&empty, &points);
  CodePointIteratorEnd(&empty, &pointsEnd);
  EXPECT_FALSE(CodePointIteratorDiffers(&points, &pointsEnd));
}

TEST_F(TextIteratorTest, AssignedIteratorGoesOnFromTheSamePlace) {
  TextHolder text = MakeText(u"ae\u0301\U0001F600b\r\nc");
  TextRecord* t = text.get();
  // The text has six clusters: a, e with accent, the emoji, b, CR LF and c. So k = 6 copies an
  // iterator that is already at its end, and from k = 5 on the final comparison is between two
  // null records.
  for (int32_t k = 0; k <= 6; ++k) {
    CharacterIterator source, copy;
    CharacterIteratorBegin(&t, &source);
    for (int32_t i = 0; i < k; ++i) CharacterIteratorNext(&source);
    CharacterIteratorAssign(&copy, &source);
    EXPECT_FALSE(CharacterIteratorDiffers(copy, source)) << k;
    // The source moves first. If the two shared one break position, the copy would then skip a
    // cluster and its units would differ.
    CharacterIteratorNext(&source);
    CharacterIteratorNext(&copy);
    EXPECT_EQ(copy.index, source.index) << k;
    EXPECT_EQ(UnitsOf(copy.current), UnitsOf(source.current)) << k;
  }
}
