// The one conversion between a text field's positions (UTF-16 units, one
// CR a line end) and a native edit's (CR LF), the prospective text of a
// change and the cuts of an append under a maximum length: line ends and
// characters above the BMP in every row, since they are what shifts
// positions.
#include <gtest/gtest.h>

#include <string>

#include "controls/text/text_edit_positions.h"

namespace {

const std::u16string kEmoji = u"\U0001F600";  // two units

TEST(TextEditPositions, NativePositionsCountACrLfOnce) {
  struct Row {
    std::u16string native;
    int32_t nativePosition, position;
    const char* why;
  };
  const Row rows[] = {
      {u"ab", 1, 1, "no line end: the same"},
      {u"a\r\nb", 3, 2, "after a CR LF: one less"},
      {u"a\r\nb", 2, 2, "between CR and LF: after the CR"},
      {u"a\r\n\r\nb", 5, 3, "two line ends"},
      {u"a" + kEmoji + u"\r\nb", 5, 4, "a pair counts two, the line end one"},
      {u"a" + kEmoji + u"b", 2, 1, "inside a pair: its start"},
      {u"ab", 9, 2, "past the end: the end"},
  };
  for (const Row& r : rows) {
    const int32_t n = int32_t(r.native.size());
    EXPECT_EQ(TextPositionFromNative(r.native.data(), n, r.nativePosition), r.position) << r.why;
  }
  const std::u16string back = u"a" + kEmoji + u"\r\nb\r\nc";
  struct Back {
    int32_t position, nativePosition;
  };
  for (const Back& b : {Back{0, 0}, Back{1, 1}, Back{3, 3}, Back{4, 5}, Back{5, 6}, Back{6, 8},
                        Back{2, 1}, Back{99, 9}})
    EXPECT_EQ(TextPositionToNative(back.data(), int32_t(back.size()), b.position), b.nativePosition)
        << "position " << b.position;
}

TEST(TextEditPositions, LineEndsBecomeOneCrAndBack) {
  std::u16string text = u"a\r\nb\nc\rd" + kEmoji;
  const int32_t n = TextLineEndsToCR(text.data(), int32_t(text.size()), text.data());
  EXPECT_EQ(text.substr(0, size_t(n)), u"a\rb\rc\rd" + kEmoji);
  std::u16string wide(size_t(TextLineEndsCRLFCount(text.data(), n)), u'\0');
  EXPECT_EQ(TextLineEndsToCRLF(text.data(), n, wide.data()), int32_t(wide.size()));
  EXPECT_EQ(wide, u"a\r\nb\r\nc\r\nd" + kEmoji);
}

TEST(TextEditPositions, AChangeNeverCutsACharacterInHalf) {
  struct Row {
    std::u16string text;
    int32_t start, deleted, at;
    std::u16string inserted, expected;
    const char* why;
  };
  const Row rows[] = {
      {u"12", 2, 0, 2, u"3", u"123", "typed at the end"},
      {u"1234", 1, 2, 1, u"x", u"1x4", "a selection replaced"},
      {u"1\r2", 1, 1, 1, u"", u"12", "the line end deleted as one unit"},
      {u"a" + kEmoji + u"b", 1, 1, 1, u"", u"ab", "half a pair deleted takes the pair"},
      {u"a" + kEmoji + u"b", 2, 0, 2, u"x", u"ax" + kEmoji + u"b", "inside a pair: before it"},
      {u"ab", 5, 3, 7, kEmoji, u"ab" + kEmoji, "out of range: clamped"},
  };
  for (const Row& r : rows) {
    std::u16string out(r.text.size() + r.inserted.size(), u'\0');
    const int32_t n =
        TextChangeApply(r.text.data(), int32_t(r.text.size()), r.start, r.deleted, r.at,
                        r.inserted.data(), int32_t(r.inserted.size()), out.data());
    EXPECT_EQ(out.substr(0, size_t(n)), r.expected) << r.why;
  }
}

TEST(TextEditPositions, AnAppendKeepsTheNewestTextUnderTheMaximum) {
  struct Row {
    std::u16string present, appended;
    int32_t maximum;
    AppendTrim expected;
    const char* why;
  };
  const Row rows[] = {
      {u"abcdefgh", u"ijkl", 10, {2, 0}, "8 + 4 over 10: the first two go"},
      {u"abcdefgh", u"ij", 10, {0, 0}, "exactly the maximum"},
      {u"abcdefgh", u"ijkl", 0, {0, 0}, "no maximum"},
      {u"ab", u"123456", 4, {2, 2}, "the new text alone is too long: only its end stays"},
      {u"a" + kEmoji + u"bc", u"d", 4, {3, 0}, "a cut inside a pair takes the pair"},
      {u"", u"1" + kEmoji + u"2", 2, {0, 3}, "a cut of the new text inside a pair takes it"},
  };
  for (const Row& r : rows) {
    const AppendTrim t = TextAppendTrim(r.present.data(), int32_t(r.present.size()),
                                        r.appended.data(), int32_t(r.appended.size()), r.maximum);
    EXPECT_EQ(t.fromPresent, r.expected.fromPresent) << r.why;
    EXPECT_EQ(t.fromAppended, r.expected.fromAppended) << r.why;
  }
}

}  // namespace
