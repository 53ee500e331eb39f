// Splitting texts into Text arrays, a text's characters, and joining.
#include <vector>

#include "tests/support/harness.h"
#include "tests/text/text_test_util.h"
#include "values/text/text_array_entries.h"

namespace {

// Splits texts into arrays and joins them back, comparing the arrays through this helper, which
// copies every element into plain UTF-16 strings. It reads through the array's own function table,
// so it works on the array as a caller would see it. The getter hands out a reference of its own,
// released after the copy. An empty array has the upper bound -1, so the loop does not run and the
// result is empty.
std::vector<std::u16string> Elements(RuntimeArray* array) {
  std::vector<std::u16string> out;
  const int32_t ub = array->table->ubound(array, 1);
  auto get = ArraySlotAs<ArrayGet1Slot<TextRecord*>>(array->table->get);
  for (int32_t i = 0; i <= ub; ++i) {
    TextRecord* element = get(array, i);
    out.push_back(UnitsOf(element));
    TextRelease(element);
  }
  return out;
}

}  // namespace

class TextArrayEntriesTest : public LeakCheckedTest {};

TEST_F(TextArrayEntriesTest, SplitIntoATextArray) {
  TextHolder text = MakeText(u"a\u00DFb,c"), separator = MakeText(u","), ss = MakeText(u"SS");
  RaiseCapture raises;
  // Case flag 0 ignores case.
  RuntimeArray* pieces = TextSplitEntry(text.get(), separator.get(), 0, nullptr);
  ASSERT_NE(pieces, nullptr);
  EXPECT_EQ(ArrayKindOf(pieces), kArrayKindText);
  EXPECT_EQ(Elements(pieces), (std::vector<std::u16string>{u"a\u00DFb", u"c"}));
  ArrayRelease(pieces);

  // Two separator letters match a single unit here, so the match in the text is shorter than the
  // separator: the next piece must start right after the sharp s, at b.
  RuntimeArray* sharp = TextSplitEntry(text.get(), ss.get(), 0, nullptr);
  EXPECT_EQ(Elements(sharp), (std::vector<std::u16string>{u"a", u"b,c"}))
      << "case ignored: the sharp s matches, and b stays";
  ArrayRelease(sharp);
  // 3 has its lowest bit set, so case counts, "SS" is not found and the whole text is one piece.
  RuntimeArray* exact = TextSplitEntry(text.get(), ss.get(), 3, nullptr);
  EXPECT_EQ(Elements(exact).size(), 1u) << "only the lowest bit of the case flag counts";
  ArrayRelease(exact);

  RuntimeArray* none = TextSplitEntry(nullptr, separator.get(), 0, nullptr);
  ASSERT_NE(none, nullptr) << "the empty text gives an array, not nil";
  EXPECT_EQ(none->table->ubound(none, 1), -1);
  ArrayRelease(none);

  EXPECT_EQ(raises.count(), 0u);
  // An empty separator is refused with nil and an exception, unlike an empty text, which is valid.
  EXPECT_EQ(TextSplitEntry(text.get(), nullptr, 0, nullptr), nullptr);
  EXPECT_EQ(raises.lastClassName(), "EmptyArgumentException");
  EXPECT_EQ(text.get()->count, 1) << "arguments keep their counts";
  EXPECT_EQ(separator.get()->count, 1);
}

TEST_F(TextArrayEntriesTest, CharactersAreWholeClusters) {
  // Eight units, four characters: the letter with its accent, the flag made of two regional
  // indicators, a plain letter, and the line break kept in one piece.
  TextHolder text = MakeText(u"e\u0301\U0001F1FA\U0001F1F8a\r\n");
  RuntimeArray* characters = TextCharacters(text.get());
  ASSERT_NE(characters, nullptr);
  EXPECT_EQ(Elements(characters), (std::vector<std::u16string>{
                                      u"e\u0301", u"\U0001F1FA\U0001F1F8", u"a", u"\r\n"}));
  ArrayRelease(characters);

  // The empty text is a valid argument: an empty array, no failed check.
  RuntimeArray* none = TextCharacters(nullptr);
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(none->table->ubound(none, 1), -1);
  ArrayRelease(none);
}

TEST_F(TextArrayEntriesTest, JoinGivesASplitTextBack) {
  // Separators at the start, doubled and at the end give five pieces, three of them empty.
  // Dropping any empty piece would lose a comma in the joined text.
  TextHolder text = MakeText(u",a,,b,"), separator = MakeText(u",");
  RuntimeArray* pieces = TextSplitEntry(text.get(), separator.get(), 1, nullptr);
  TextRecord* joined = TextJoinEntry(pieces, separator.get());
  EXPECT_EQ(UnitsOf(joined), u",a,,b,");
  TextRelease(joined);
  ArrayRelease(pieces);

  RuntimeArray* none = ArrayNew1(kArrayKindText, -1);
  EXPECT_EQ(TextJoinEntry(none, separator.get()), nullptr) << "no elements: the empty text";
  ArrayRelease(none);
}

TEST_F(TextArrayEntriesTest, JoinRefusesWhatIsNotAOneDimensionalTextArray) {
  TextHolder separator = MakeText(u",");
  RuntimeArray* grid = ArrayNew(2, kArrayKindText, 1, 1);
  RuntimeArray* strings = ArrayNew1(kArrayKindString, 1);
  // One failed check for each of the three calls: two dimensions, the wrong element kind, and no
  // array.
  ExpectChecks(3);
  EXPECT_EQ(TextJoinEntry(grid, separator.get()), nullptr);
  EXPECT_EQ(TextJoinEntry(strings, separator.get()), nullptr);
  EXPECT_EQ(TextJoinEntry(nullptr, separator.get()), nullptr);
  EXPECT_EQ(ChecksSinceStart(), 3u);
  ArrayRelease(grid);
  ArrayRelease(strings);
}
