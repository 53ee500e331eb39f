// Fitting texts to widths: the byte-count search against a brute-force
// oracle in every encoding, word breaks, and truncated drawing.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/strings/owned_string.h"
#include "core/strings/string_core.h"
#include "graphics/context/drawing_context.h"
#include "graphics/gdi/gdi_context.h"
#include "tests/support/picture_pixels.h"
#include "graphics/styles/text_fit.h"
#include "tests/support/harness.h"
#include "tests/support/strings.h"

namespace {

// Width of one code point in the fake font: combining marks take none.
int32_t CodePointWidth(char32_t c) {
  // A mark adds nothing to its base, so the cluster of e and U+0301 is 10 wide, like a plain e.
  // The three other widths differ, so taking one kind of character for another changes the sum.
  if (c >= 0x300 && c <= 0x36F) return 0;
  if (c < 0x80) return 10;
  if (c < 0x10000) return 13;
  return 17;
}

// Every encoding is brought to UTF-16 first, so the fake font measures them all through one path.
// A null result gives no code points and so width 0.
std::u32string CodePointsOf(StringRecord* record) {
  OwnedString wide;
  StringToUTF16(&record, wide.out());
  std::u32string out;
  const StringRecord* w = wide.get();
  if (!w) return out;
  const auto* u = reinterpret_cast<const char16_t*>(StringBytes(w));
  const size_t n = w->length / 2;
  for (size_t i = 0; i < n; ++i) {
    char32_t c = u[i];
    // A high surrogate is joined with the unit after it, and the ++i skips that unit: D83D DE00
    // gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The test on i + 1 keeps a high surrogate at the
    // very end from reading past the text.
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < n) c = 0x10000 + ((c - 0xD800) << 10) + (u[++i] - 0xDC00);
    out += c;
  }
  return out;
}

// Measures as the sum of fixed per-character widths; counts probes and
// keeps what it was asked to draw.
class FixedWidthContext final : public DrawingContext {
 public:
  // Measuring needs no target, so the fitting tests pass none; the drawing test has to supply one.
  explicit FixedWidthContext(DrawingTarget* target = nullptr) : DrawingContext(target) {}
  double StringWidth(OwnedString text, bool) noexcept override {
    ++probes;
    int32_t w = 0;
    for (char32_t c : CodePointsOf(text.get())) w += CodePointWidth(c);
    return w;
  }
  // Nothing is painted. The bytes are copied because the text belongs to this call and is gone
  // when it returns.
  void StringDraw(OwnedString text, int32_t x, int32_t y, int32_t) noexcept override {
    drawn.push_back(std::string(text.bytes()));
    drawnAt.push_back({x, y});
  }
  // Only ever counts up; a test that reads it sets it back to 0 first.
  int32_t probes = 0;
  std::vector<std::string> drawn;
  std::vector<std::pair<int32_t, int32_t>> drawnAt;
};

class SomeTarget final : public DrawingTarget {
 public:
  ShortRect TargetBounds() const noexcept override { return ShortRect{0, 0, 100, 100}; }
  // Does nothing because the target is a local variable of the test and must not be freed through
  // a context.
  void OwnedTargetDestroy() noexcept override {}
};

// A text given as its clusters, each in the encoding's bytes.
struct ClusteredText {
  const char* why;
  TextEncoding encoding;
  std::vector<std::string> clusters;  // bytes of each cluster
  std::vector<int32_t> widths;        // pixels of each cluster
};

// Encodes independently of the library, so the expected bytes do not depend on the code under
// test. U+00E9 takes the two-byte branch: 0xC0 | 3 is C3 and 0x80 | 0x29 is A9.
std::string U8(const std::u32string& s) {
  std::string out;
  for (char32_t c : s) {
    if (c < 0x80) out += char(c);
    else if (c < 0x800) out += {char(0xC0 | c >> 6), char(0x80 | (c & 0x3F))};
    else if (c < 0x10000)
      out += {char(0xE0 | c >> 12), char(0x80 | ((c >> 6) & 0x3F)), char(0x80 | (c & 0x3F))};
    else
      out += {char(0xF0 | c >> 18), char(0x80 | ((c >> 12) & 0x3F)), char(0x80 | ((c >> 6) & 0x3F)),
              char(0x80 | (c & 0x3F))};
  }
  return out;
}

class TextFitTest : public LeakCheckedTest {};

TEST_F(TextFitTest, FitIsTheLargestPrefixThatFitsInEveryEncoding) {
  const std::vector<ClusteredText> texts = {
      {"ASCII", Encoding::ASCII, {"a", "b", " ", "c", "d", "e", "f", "g"}, {10, 10, 10, 10, 10, 10, 10, 10}},
      {"UTF-8 of 2-, 3- and 4-byte characters and a combining cluster",
       Encoding::UTF8,
       {U8(U"\u00e9"), U8(U"x"), U8(U"\u4e20"), U8(U"e\u0301"), U8(U"\U0001F600"), U8(U"y"),
        U8(U"\u00fc"), U8(U"\U00010348")},
       {13, 10, 13, 10, 17, 10, 13, 17}},
      {"UTF-16 with surrogate pairs and a combining cluster",
       Encoding::UTF16,
       {U16(u"a"), U16(u"\U0001F600"), U16(u"\u4e20"), U16(u"o\u0308"), U16(u"\U00010348"), U16(u"z")},
       {10, 17, 13, 10, 17, 10}},
      {"one cluster", Encoding::UTF8, {U8(U"a\u0301\u0302")}, {10}},
  };
  for (const ClusteredText& t : texts) {
    std::string bytes;
    // Both lists begin with 0 for the empty prefix and grow together. For the mixed UTF-8 text the
    // cuts are 0, 2, 3, 6, 9, 13, 14, 16, 20 and the widths 0, 13, 23, 36, 46, 63, 73, 86, 103.
    std::vector<int32_t> cutAt{0}, widthAt{0};
    for (size_t i = 0; i < t.clusters.size(); ++i) {
      bytes += t.clusters[i];
      cutAt.push_back(int32_t(bytes.size()));
      widthAt.push_back(widthAt.back() + t.widths[i]);
    }
    const int32_t full = widthAt.back();
    FixedWidthContext context;
    // Every pixel width is tried, from below zero to one past the full width. The ASCII text is 80
    // wide: at 80 it still loses its last letter, and at 81 all 8 bytes fit.
    for (int32_t width = -1; width <= full + 1; ++width) {
      // The oracle: the largest cluster boundary whose prefix is narrower.
      int32_t expected = 0;
      // The comparison is strict: a prefix exactly as wide as the room does not fit. Widths do not
      // shrink along the list, so the last match is the longest prefix, and at width 0 or less
      // none matches and 0 stays.
      for (size_t k = 0; k < cutAt.size(); ++k)
        if (widthAt[k] < width) expected = cutAt[k];
      context.probes = 0;
      const int32_t got =
          TextFitLength(&context, NewBytes(bytes, t.encoding), width, 0);
      EXPECT_EQ(got, expected) << t.why << " at width " << width;
      // A bisection over n cuts needs about 2 log2(n) probes, never n.
      EXPECT_LE(context.probes, 12) << t.why << " at width " << width;
    }
  }
}

// With a real font the answer is a prefix that fits and one cluster more
// that does not.
TEST_F(TextFitTest, FitsWithARealFont) {
  // Declared before the context that draws into it, so it is destroyed after it.
  PicturePtr picture = MakePicture(8, 8);
  ContextPtr context(new GdiDrawingContext(picture.get()));
  Str text(NewUtf8(U8(U"Wide words \u00e9\u00e8 and \U0001F600 more")));
  const double full = context->StringWidth(OwnedString::Share(text.get()), false);
  // Makes sure that the fixed widths 5 and 17 below are narrower than the whole text.
  ASSERT_GT(full, 20.0);
  const std::vector<int32_t> cuts = TextCutOffsets(text.get());
  for (int32_t width : {5, 17, int32_t(full / 2), int32_t(full) - 1}) {
    // TextFitLength uses up one reference to the text, so one is added for each call and the test
    // keeps its own.
    StringRetainRecord(text.get());
    const int32_t n = TextFitLength(context.get(), text.get(), width, 0);
    const auto at = std::find(cuts.begin(), cuts.end(), n);
    ASSERT_NE(at, cuts.end()) << "cut at a cluster boundary, width " << width;
    // Measures the first bytes of the text. Taking the left part uses up a reference as well,
    // hence the retain before it.
    auto prefixWidth = [&](int32_t bytes) {
      OwnedString prefix;
      StringRetainRecord(text.get());
      StringLeftBytesTake(prefix.out(), bytes, text.get());
      return context->StringWidth(std::move(prefix), false);
    };
    // The two checks enclose the answer: the prefix up to n is narrower than the room, and the one
    // up to the next cluster is not. The second is left out when n is already the end of the text.
    EXPECT_LT(prefixWidth(n), width) << width;
    if (at + 1 != cuts.end()) {
      EXPECT_GE(prefixWidth(*(at + 1)), width) << width;
    }
  }
  context->DrawEnd();
}

TEST_F(TextFitTest, WidthsWithoutRoomOrWithoutAFont) {
  FixedWidthContext context;
  EXPECT_EQ(TextFitLength(&context, NewAscii("abc"), 0, 0), 0);
  // The last argument turns word breaking on; with no room there is nothing to move the cut back
  // to.
  EXPECT_EQ(TextFitLength(&context, NewAscii("abc"), -50, 1), 0);
  EXPECT_EQ(TextFitLength(&context, nullptr, 40, 0), 0) << "null is the empty text";
  EXPECT_EQ(TextFitLength(nullptr, NewAscii("abc"), 40, 0), 0);
  // A context that measures nothing (no font, no DC) fits the whole text
  // in any positive width and nothing in none; it never divides by zero.
  DrawingContext inert(nullptr);
  // Every prefix measures 0, which is less than 40, so the longest one wins with 3 bytes.
  EXPECT_EQ(TextFitLength(&inert, NewAscii("abc"), 40, 0), 3);
  // Here 0 is not less than 0, so not even a text without width fits.
  EXPECT_EQ(TextFitLength(&inert, NewAscii("abc"), 0, 0), 0);
}

TEST_F(TextFitTest, WordBreakMovesTheCutToAfterTheLastBlank) {
  struct Case {
    const char* why;
    std::string bytes;
    TextEncoding encoding;
    // Room in pixels at 10 per ASCII character. In the first row four characters take 40 of 45,
    // and the cut then moves back from 4 to 3, just after the space. With 25 the fit ends at 2,
    // before the space, and moves forward over it to 3.
    int32_t width;
    int32_t expected;
  } const cases[] = {
      {"a fit of 4 bytes becomes the byte after the space", "ab cd", Encoding::ASCII, 45, 3},
      {"a fit of 1 byte has no blank before it", "ab cd", Encoding::ASCII, 15, 1},
      {"a cut right at the blank skips it", "ab cd", Encoding::ASCII, 25, 3},
      {"runs of blanks and tabs are skipped together", "ab \t cd", Encoding::ASCII, 65, 5},
      {"UTF-16 blanks are whole units", U16(u"ab cd"), Encoding::UTF16, 45, 6},
      // U+4E20 is 20 4E in UTF-16LE: its low byte must not pass for a space.
      {"a code unit whose low byte is 0x20 is no blank", U16(u"\u4e20\u4e20\u4e20\u4e20"),
       Encoding::UTF16, 30, 4},
      {"nor is one whose high byte is 0x20", U16(u"\u2014\u2014\u2014\u2014"), Encoding::UTF16, 30, 4},
  };
  FixedWidthContext context;
  for (const Case& c : cases) {
    // The results are bytes, not characters: "ab " is 6 bytes in UTF-16. Two characters of 13
    // pixels fit into 30, which makes 4 bytes, and they stay because neither is a blank.
    EXPECT_EQ(TextFitLength(&context, NewBytes(c.bytes, c.encoding), c.width, 1), c.expected)
        << c.why;
  }
}

TEST_F(TextFitTest, CutOffsetsFollowClustersAndCodeUnits) {
  struct Case {
    const char* why;
    std::string bytes;
    TextEncoding encoding;
    // Byte offsets at which the text may be cut, with 0 and the full length included; for the
    // empty text these are the same single entry. A UTF-8 e with its mark takes 1 + 2 bytes, so
    // the first cut after 0 is 3. The byte C3 would begin a pair, but the "(" after it does not
    // continue one, so both count alone.
    std::vector<int32_t> cuts;
  } const cases[] = {
      {"ASCII bytes", "abc", Encoding::ASCII, {0, 1, 2, 3}},
      {"UTF-8 keeps a base and its mark together", U8(U"e\u0301x"), Encoding::UTF8, {0, 3, 4}},
      {"malformed UTF-8 bytes stand alone", "a\xC3(\xFF", Encoding::UTF8, {0, 1, 2, 3, 4}},
      {"a UTF-16 pair is one cut", U16(u"\U0001F600a"), Encoding::UTF16, {0, 4, 6}},
      {"big-endian UTF-16", U16(u"ab", true), Encoding::UTF16Swapped, {0, 2, 4}},
      {"UTF-32", U32(U"a\U0001F600"), Encoding::UTF32, {0, 4, 8}},
      {"empty", "", Encoding::ASCII, {0}},
  };
  for (const Case& c : cases) {
    Str text(NewBytes(c.bytes, c.encoding));
    EXPECT_EQ(TextCutOffsets(text.get()), c.cuts) << c.why;
  }
}

TEST_F(TextFitTest, TruncatedDrawingJoinsThePrefixAndTheSuffix) {
  SomeTarget target;
  struct Case {
    const char* why;
    const char* text;
    // The suffix is paid for first. With 45 pixels and ".." taking 20, 25 remain: "ab" needs 20
    // and fits, "abc" needs 30 and does not. With 25 only 5 remain, so the suffix stands alone. A
    // whole text may equal the width, unlike a prefix in TextFitLength.
    int32_t width;
    const char* suffix;
    std::vector<std::string> drawn;
  } const cases[] = {
      {"a text that fits is drawn whole", "abc", 31, "..", {"abc"}},
      {"a width equal to the text's still draws it whole", "abc", 30, "..", {"abc"}},
      {"prefix and suffix", "abcdef", 45, "..", {"ab.."}},
      {"a suffix as wide as the width draws nothing", "abcdef", 20, "..", {}},
      {"a suffix wider than the width draws nothing", "abcdef", 10, "...", {}},
      {"no room for any prefix leaves the suffix", "abcdef", 25, "..", {".."}},
  };
  for (const Case& c : cases) {
    // A new context per case, so the list of drawn texts starts empty.
    FixedWidthContext context(&target);
    // A style other than plain, so a drawing call that changed it and did not put it back would
    // show.
    context.FontStyleSet(kStyleItalic);
    DrawStringTruncated(&context, NewAscii(c.text), 3, 4, c.width, NewAscii(c.suffix), 0);
    EXPECT_EQ(context.drawn, c.drawn) << c.why;
    // Prefix and suffix arrive as one string at the given position, not as two calls side by side.
    // Where nothing is drawn the loop has nothing to check.
    for (auto at : context.drawnAt) EXPECT_EQ(at, std::make_pair(3, 4)) << c.why;
    EXPECT_EQ(context.Style(), kStyleItalic) << c.why << ": the style comes back";
  }
  FixedWidthContext untargeted;
  // The text is 30 wide and would fit into 100, so the missing target is the one reason that
  // nothing is drawn.
  DrawStringTruncated(&untargeted, NewAscii("abc"), 0, 0, 100, NewAscii(".."), 0);
  EXPECT_TRUE(untargeted.drawn.empty()) << "no target, nothing drawn";
}

}  // namespace
