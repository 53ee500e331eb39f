// Cutting, splitting, joining, replacing, trimming and case mapping of texts.
#include <random>
#include <vector>

#include "tests/support/harness.h"
#include "tests/text/icu_locale_pin.h"
#include "tests/text/text_test_util.h"
#include "text/edit/text_case.h"
#include "text/edit/text_split.h"
#include "text/edit/text_substring.h"
#include "text/edit/text_trim.h"
#include "text/locales/locale.h"
#include "text/records/text_length.h"

namespace {

// A LocaleObject for an ICU identifier (caller releases it); null for null.
RuntimeObject* Locale(const char* identifier) {
  // Null stands for a row without a locale, and callers pass it straight on as such.
  if (!identifier) return nullptr;
  TextHolder id;
  TextFromUTF8(id.out(), identifier);
  // The function wants the address of a record pointer, so a local copy is lent; id keeps the
  // reference and releases it on return.
  TextRecord* raw = id.get();
  return LocaleObjectFromIdentifier(&raw);
}

// Copies each piece's units so that whole lists compare by value. An empty piece may be a null
// record, and it appears here as an empty string.
std::vector<std::u16string> Pieces(const TextSubstringVector& pieces) {
  std::vector<std::u16string> out;
  for (int32_t i = 0; i < pieces.size(); ++i) out.push_back(UnitsOf(pieces[i]));
  return out;
}

// Used in failure messages only: quotes around every piece make empty ones visible, which a bare
// list would hide.
std::string Show(const std::vector<std::u16string>& pieces) {
  std::string out = "[";
  for (const std::u16string& piece : pieces) {
    TextHolder t = MakeText(piece);
    out += "\"" + Utf8Of(t.get()) + "\" ";
  }
  return out + "]";
}

// Clusters: e + combining acute, a, a face (surrogate pair), b.
const std::u16string kMixed = u"e\u0301a\U0001F600b";
// Two flags, each a pair of regional indicators (two surrogate pairs).
const std::u16string kFlags = u"\U0001F1FA\U0001F1F8\U0001F1EB\U0001F1F7";

}  // namespace

class TextEditTest : public LeakCheckedTest {};

// Chooses the function that a CutCase row calls.
enum class Cut { Substring, Left, Right, Mid };

// Positions and counts are in clusters, not in UTF-16 units. In kMixed, start 2 is the face, which
// begins at unit 3 because the accented e takes two units.
struct CutCase {
  Cut op;
  std::u16string text;
  int32_t a, b;  // start and count (Substring, Mid); n in a (Left, Right)
  std::u16string expected;
  int32_t cache;  // expected grapheme cache of a non-empty result
  const char* why;
};

// Unlike the checked entry points, these functions raise nothing for odd arguments: a negative
// start gives the empty text, a count past the end gives what is left, and a negative count means
// everything from the start on. Start 2 with count 9 in kMixed therefore gives the last two
// clusters.
TEST_F(TextEditTest, CutsByClusters) {
  const CutCase cases[] = {
      {Cut::Substring, kMixed, 0, 1, u"e\u0301", 1, "the accent stays with its letter"},
      {Cut::Substring, kMixed, 1, 2, u"a\U0001F600", 2, "a surrogate pair is one cluster"},
      {Cut::Substring, kMixed, 4, 1, u"", 0, "start = count: empty"},
      {Cut::Substring, kMixed, -1, 2, u"", 0, "negative start: empty"},
      {Cut::Substring, kMixed, 1, 0, u"", 0, "count 0: empty"},
      {Cut::Substring, kMixed, 2, 9, u"\U0001F600b", 2, "past the end: the rest, clusters taken"},
      {Cut::Substring, kMixed, 1, -1, u"a\U0001F600b", 0, "negative count: the rest, uncounted"},
      {Cut::Left, kMixed, 1, 0, u"e\u0301", 1, "left keeps the accent"},
      {Cut::Left, kFlags, 1, 0, u"\U0001F1FA\U0001F1F8", 1, "a flag is one cluster"},
      {Cut::Mid, u"a\r\nb", 1, 1, u"\r\n", 1, "CR LF is one cluster"},
      {Cut::Mid, kMixed, 0, 1, u"e\u0301", 1, "mid from the first cluster"},
      {Cut::Right, kMixed, 2, 0, u"\U0001F600b", 2, "the last two clusters"},
      {Cut::Right, kFlags, 1, 0, u"\U0001F1EB\U0001F1F7", 1, "the last flag, not half of it"},
      {Cut::Right, kMixed, 0, 0, u"", 0, "right 0: empty"},
      {Cut::Right, u"", 3, 0, u"", 0, "right of the empty text"},
  };
  for (const CutCase& c : cases) {
    TextHolder text = MakeText(c.text);
    TextRecord* t = text.get();
    TextHolder result;
    switch (c.op) {
      case Cut::Substring: TextSubstring(result.out(), &t, c.a, c.b, nullptr); break;
      case Cut::Left: TextLeft(result.out(), &t, c.a); break;
      case Cut::Right: TextRight(result.out(), &t, c.a); break;
      case Cut::Mid: TextMid(result.out(), &t, c.a, c.b); break;
    }
    EXPECT_EQ(UnitsOf(result.get()), c.expected) << c.why;
    // A cache of 0 in the table switches these checks off. That covers the empty results and the
    // negative count, where the rest is taken without being counted.
    if (result && c.cache > 0) {
      EXPECT_EQ(result.get()->graphemes, c.cache) << c.why;
      // Counts the result afresh, so a cached number that merely matches the table but not the
      // units would still fail.
      EXPECT_EQ(TextCharacterCount(result.get()->units, result.get()->length), c.cache) << c.why;
    }
  }
}

TEST_F(TextEditTest, RightOfTheWholeTextSharesTheRecord) {
  // Uncounted: the backward walk reaches the start and learns the count.
  TextHolder text = MakeText(kMixed);
  TextRecord* t = text.get();
  // Zero means not yet counted. A count already present would let the call below skip the walk
  // that this part is about.
  ASSERT_EQ(t->graphemes, 0);
  TextHolder all;
  // 10 is more than the four clusters there are, so the walk ends at the start of the text and the
  // whole record is the answer.
  TextRight(all.out(), &t, 10);
  EXPECT_EQ(all.get(), t);
  EXPECT_EQ(t->graphemes, 4);
  // Counted: no walk at all.
  TextHolder again;
  // The call above stored 4, so asking for exactly 4 can be answered from the cache.
  TextRight(again.out(), &t, 4);
  EXPECT_EQ(again.get(), t);
  // One reference each for text, all and again: sharing a record adds a reference for the new
  // holder.
  EXPECT_EQ(t->count, 3);
}

// An empty expected list means no pieces at all, which differs from a list holding one empty
// piece.
struct SplitCase {
  std::u16string text, separator;
  bool caseSensitive;
  const char* locale;
  std::vector<std::u16string> expected;
  const char* why;
};

// In a non-empty text, n matches give n + 1 pieces: "a,,b," has three commas and gives four
// pieces, two of them empty. A match may differ in length from the separator when case is ignored.
// "ss" matches the single sharp s, so stepping on by the separator's two units would swallow the
// b; the other way round, a sharp s matches both letters of "ss".
TEST_F(TextEditTest, SplitTable) {
  const SplitCase cases[] = {
      {u"a,b,c", u",", true, nullptr, {u"a", u"b", u"c"}, "plain pieces"},
      {u",", u",", true, nullptr, {u"", u""}, "a separator alone: two empty pieces"},
      {u"abc", u",", true, nullptr, {u"abc"}, "no separator: the text"},
      {u"a,,b,", u",", true, nullptr, {u"a", u"", u"b", u""}, "touching and trailing separators"},
      {u"a\u00DFb", u"ss", false, nullptr, {u"a", u"b"}, "the b after a matched sharp s stays"},
      {u"assb", u"\u00DF", false, nullptr, {u"a", u"b"}, "no half match left in the next piece"},
      {u"aXbxc", u"x", false, nullptr, {u"a", u"b", u"c"}, "case ignored"},
      {u"aXbxc", u"x", true, nullptr, {u"aXb", u"c"}, "case-sensitive"},
      {u"xe\u0301y", u"e", true, nullptr, {u"xe\u0301y"}, "no cut inside a cluster"},
      {u"a\r\nb\r\nc", u"\r\n", true, nullptr, {u"a", u"b", u"c"}, "CR LF lines"},
      {kFlags + kFlags, u"\U0001F1EB\U0001F1F7", true, nullptr,
       {u"\U0001F1FA\U0001F1F8", u"\U0001F1FA\U0001F1F8", u""}, "flags as separators"},
      {u"\U0001F600-\U0001F600", u"-", true, nullptr, {u"\U0001F600", u"\U0001F600"},
       "surrogate pairs around a separator"},
      {u"Stra\u00DFe und STRASSE", u" UND ", false, "de", {u"Stra\u00DFe", u"STRASSE"},
       "a locale's collation"},
      {u"", u",", true, nullptr, {}, "the empty text: no pieces"},
      {u"abc", u"", true, nullptr, {u"abc"}, "an empty separator: the text"},
  };
  for (const SplitCase& c : cases) {
    TextHolder text = MakeText(c.text), separator = MakeText(c.separator);
    TextRecord* t = text.get();
    TextRecord* s = separator.get();
    RuntimeObject* locale = Locale(c.locale);
    // The options carry the bare locale pointer, so the locale is released only at the end of the
    // row, after the split has used it.
    TextCompareOptions options{locale, uint8_t(c.caseSensitive)};
    TextSubstringVector pieces;
    TextSplit(&pieces, &t, &s, &options);
    EXPECT_EQ(Pieces(pieces), c.expected) << c.why << ": " << Show(Pieces(pieces));
    for (int32_t i = 0; i < pieces.size(); ++i) {
      // A piece may be left uncounted, but a number that is present must be right, because later
      // cuts such as TextRight answer from it without a walk.
      if (pieces[i] && pieces[i]->graphemes > 0) {
        EXPECT_EQ(pieces[i]->graphemes, TextCharacterCount(pieces[i]->units, pieces[i]->length))
            << c.why << ": piece " << i;
      }
    }
    ObjectRelease(locale);
  }
}

struct JoinCase {
  std::vector<std::u16string> elements;
  std::u16string separator, expected;
  const char* why;
};

// The number of separators depends on the number of elements, not on their content: two empty
// elements still give one comma. No elements and one empty element both join to the empty text, so
// the joined text alone cannot tell them apart.
TEST_F(TextEditTest, JoinPutsASeparatorBetweenEveryTwoElements) {
  const JoinCase cases[] = {
      {{u"a", u"", u"b"}, u",", u"a,,b", "an empty element keeps its separators"},
      {{u"a", u"b", u""}, u",", u"a,b,", "a trailing empty element"},
      {{u"", u"a"}, u",", u",a", "a leading empty element"},
      {{u"", u""}, u",", u",", "two empty elements"},
      {{u"e", u"\u0301"}, u"", u"e\u0301", "no separator"},
      {{u"x"}, u", ", u"x", "one element"},
      {{u""}, u",", u"", "one empty element: the empty text"},
      {{}, u",", u"", "no elements"},
  };
  for (const JoinCase& c : cases) {
    TextSubstringVector elements;
    for (const std::u16string& e : c.elements) {
      // This holder dies at the end of each turn, so the vector has to keep the element alive with
      // a reference of its own.
      TextHolder t = MakeText(e);
      elements.Append(t.get());
    }
    TextHolder separator = MakeText(c.separator), joined;
    TextRecord* s = separator.get();
    TextJoin(joined.out(), &elements, &s);
    EXPECT_EQ(UnitsOf(joined.get()), c.expected) << c.why;
  }
}

// A split drops only the separators and a join puts them back, so a unit lost or doubled by either
// one shows up as a difference from the source.
TEST_F(TextEditTest, JoinOfSplitGivesTheTextBack) {
  // Texts drawn from pieces that trouble the cluster walk: separators,
  // combining marks that may attach to a separator, surrogate pairs, flags,
  // CR LF, and a separator's first letter alone.
  const std::u16string alphabet[] = {u",", u"ab", u"a", u"b", u"\u0301", u"\U0001F600",
                                     u"\U0001F1FA", u"\r", u"\n", u"\u00DF", u"\u4E2D"};
  // CR LF arises only where the two are drawn next to each other, and "ab" can also form from a
  // separate a and b, so matches may span the parts of the source.
  const std::u16string separators[] = {u",", u"ab", u"\r\n"};
  // The fixed seed gives the same texts on every run, so a failing round can be repeated.
  std::mt19937 random(2024);
  for (int round = 0; round < 300; ++round) {
    std::u16string source;
    // Between 0 and 11 parts. With 0 the source is empty: the split gives no pieces and joining
    // none gives the empty text again.
    const int parts = int(random() % 12);
    for (int i = 0; i < parts; ++i) source += alphabet[random() % std::size(alphabet)];
    for (const std::u16string& sep : separators) {
      TextHolder text = MakeText(source), separator = MakeText(sep);
      TextRecord* t = text.get();
      TextRecord* s = separator.get();
      // Case-sensitive: a match is then the separator's own units. At
      // primary strength "," also matches ",\u0301", and joining puts back
      // the separator, not what it matched.
      TextCompareOptions options{nullptr, 1};
      TextSubstringVector pieces;
      TextSplit(&pieces, &t, &s, &options);
      TextHolder joined;
      TextJoin(joined.out(), &pieces, &s);
      // Stops at the first difference and prints the text, the separator and the pieces.
      ASSERT_EQ(UnitsOf(joined.get()), source)
          << Utf8Of(t) << " split at " << Utf8Of(s) << ": " << Show(Pieces(pieces));
    }
  }
}

// first is what TextReplace gives and all what TextReplaceAll gives for the same input.
struct ReplaceCase {
  std::u16string text, find, replacement;
  bool caseSensitive;
  std::u16string first, all;
  const char* why;
};

// After a match the search goes on behind it: in "aaa" the find text "aa" takes units 0 and 1, and
// the single a that remains cannot match, so the result is "ba". What is removed is the matched
// stretch, whatever the length of the find text: a sharp s takes out both letters of "ss" in
// "assbss".
TEST_F(TextEditTest, ReplaceTable) {
  const ReplaceCase cases[] = {
      {u"a.b.c", u".", u"--", true, u"a--b.c", u"a--b--c", "plain"},
      {u"a\u00DFb", u"ss", u"X", false, u"aXb", u"aXb", "the b after a matched sharp s stays"},
      {u"assbss", u"\u00DF", u"X", false, u"aXbss", u"aXbX", "the whole match is replaced"},
      {u"aaa", u"aa", u"b", true, u"ba", u"ba", "matches do not overlap"},
      {u"xAxa", u"a", u"", false, u"xxa", u"xx", "replaced by nothing"},
      {u"abc", u"abc", u"", true, u"", u"", "nothing left"},
      {u"e\u0301e", u"e", u"E", true, u"e\u0301E", u"e\u0301E", "a cluster is not cut"},
      {u"\U0001F600x\U0001F600", u"\U0001F600", u"y", true, u"yx\U0001F600", u"yxy",
       "surrogate pairs"},
  };
  for (const ReplaceCase& c : cases) {
    TextHolder text = MakeText(c.text), find = MakeText(c.find), with = MakeText(c.replacement);
    TextRecord* t = text.get();
    TextRecord* f = find.get();
    TextRecord* w = with.get();
    TextCompareOptions options{nullptr, uint8_t(c.caseSensitive)};
    TextHolder first, all;
    // Both calls get the same three records, so the second result is right only if the first call
    // left its inputs unchanged.
    TextReplace(first.out(), &t, &f, &w, &options);
    TextReplaceAll(all.out(), &t, &f, &w, &options);
    EXPECT_EQ(UnitsOf(first.get()), c.first) << c.why;
    EXPECT_EQ(UnitsOf(all.get()), c.all) << c.why;
  }
}

TEST_F(TextEditTest, ReplaceWithoutAMatch) {
  TextHolder text = MakeText(u"abc"), find = MakeText(u"x"), with = MakeText(u"y");
  TextRecord* t = text.get();
  TextRecord* f = find.get();
  TextRecord* w = with.get();
  TextHolder first, all;
  TextReplace(first.out(), &t, &f, &w, nullptr);
  TextReplaceAll(all.out(), &t, &f, &w, nullptr);
  // The holder releases what it was given, so handing back t itself requires a reference added for
  // it.
  EXPECT_EQ(first.get(), t) << "Replace shares the record";
  EXPECT_NE(all.get(), t) << "ReplaceAll makes a copy";
  EXPECT_EQ(UnitsOf(all.get()), u"abc");
}

// left, right and both are the texts that remain after trimming at that side, not the parts cut
// off.
struct TrimCase {
  std::u16string text, left, right, both;
  const char* why;
};

// White space goes beyond ASCII here: no-break and ideographic spaces are trimmed, a zero-width
// space is not. The supplementary letters end in a low surrogate, so a walk from the end must join
// both halves before it judges the character, yet a lone surrogate must also pass through
// unharmed.
TEST_F(TextEditTest, TrimTable) {
  const TrimCase cases[] = {
      {u"  a b  ", u"a b  ", u"  a b", u"a b", "spaces"},
      {u"\u00A0\u3000x\u2028", u"x\u2028", u"\u00A0\u3000x", u"x",
       "no-break, ideographic space and line separator"},
      {u" \t\r\n ", u"", u"", u"", "white space only"},
      {u" \U0001D400", u"\U0001D400", u" \U0001D400", u"\U0001D400",
       "a supplementary letter at the end is whole"},
      {u"\U0001D400 ", u"\U0001D400 ", u"\U0001D400", u"\U0001D400",
       "a supplementary letter at the start"},
      {u"\u200Bx\u200B", u"\u200Bx\u200B", u"\u200Bx\u200B", u"\u200Bx\u200B",
       "a zero-width space is not white space"},
      {u"\xDC00 ", u"\xDC00 ", u"\xDC00", u"\xDC00", "a lone surrogate is kept"},
      {u"", u"", u"", u"", "the empty text"},
  };
  for (const TrimCase& c : cases) {
    TextHolder text = MakeText(c.text);
    TextRecord* t = text.get();
    TextHolder left, right, both;
    TextTrimLeft(left.out(), &t);
    TextTrimRight(right.out(), &t);
    TextTrim(both.out(), &t);
    EXPECT_EQ(UnitsOf(left.get()), c.left) << c.why;
    EXPECT_EQ(UnitsOf(right.get()), c.right) << c.why;
    EXPECT_EQ(UnitsOf(both.get()), c.both) << c.why;
  }
}

// Upper is mapped by TextCaseMapA, Lower by TextCaseMapB and Title by TextTitleCase.
enum class Case { Upper, Lower, Title };

struct CaseCase {
  Case op;
  const char* locale;
  std::u16string text, expected;
  const char* why;
};

// Mapping is not unit by unit. The six units of the word with a sharp s become seven in upper
// case, so the result may outgrow its input. The small sigma takes its final form because it ends
// the word, and the Turkish rows change only through their locale.
TEST_F(TextEditTest, CaseMappingTable) {
  const CaseCase cases[] = {
      {Case::Upper, nullptr, u"i", u"I", "root"},
      {Case::Upper, "tr", u"i", u"\u0130", "Turkish dotted capital I"},
      {Case::Lower, "tr", u"I", u"\u0131", "Turkish dotless small i"},
      {Case::Upper, nullptr, u"stra\u00DFe", u"STRASSE", "sharp s grows to two letters"},
      {Case::Lower, nullptr, u"\u039F\u03A3", u"\u03BF\u03C2", "final sigma"},
      {Case::Title, nullptr, u"hello wORLD", u"Hello World", "title case by words"},
      {Case::Upper, nullptr, u"\U00010428", u"\U00010400", "a supplementary letter"},
      {Case::Lower, nullptr, u"", u"", "the empty text"},
  };
  for (const CaseCase& c : cases) {
    TextHolder text = MakeText(c.text), result;
    TextRecord* t = text.get();
    RuntimeObject* locale = Locale(c.locale);  // handed over to the mapping
    // No ObjectRelease follows the switch, since the mapping takes over the locale's reference.
    // TextSplit, TextBeginsWith and TextEndsWith only borrow theirs through the options.
    switch (c.op) {
      case Case::Upper: TextCaseMapA(locale, result.out(), &t); break;
      case Case::Lower: TextCaseMapB(locale, result.out(), &t); break;
      case Case::Title: TextTitleCase(locale, result.out(), &t); break;
    }
    EXPECT_EQ(UnitsOf(result.get()), c.expected) << c.why;
    if (result) {
      // The mapped text is left uncounted rather than given the source's number.
      EXPECT_EQ(result.get()->graphemes, 0) << c.why;
    }
  }
}

// Each row tries the same affix at both ends, so begins and ends are both expected results.
struct AffixCase {
  std::u16string text, affix;
  bool caseSensitive;
  const char* locale;
  bool begins, ends;
  const char* why;
};

// Matching works on whole clusters: an accented e does not begin with a plain e when case matters.
// With case ignored the comparison is at primary strength, so accents do not count either and
// "RESU" matches the start of the accented word.
TEST_F(TextEditTest, BeginsAndEndsWith) {
  const AffixCase cases[] = {
      {u"Hello", u"HE", false, nullptr, true, false, "case ignored"},
      {u"Hello", u"HE", true, nullptr, false, false, "case-sensitive"},
      {u"Hello", u"lo", false, nullptr, false, true, "the last two characters"},
      {u"Hi", u"Hiya", false, nullptr, false, false, "longer than the text"},
      {u"e\u0301x", u"e", true, nullptr, false, false, "the first cluster is not its letter"},
      {u"r\u00E9sum\u00E9", u"RESU", false, "fr", true, false, "primary strength"},
      {u"x\U0001F600", u"\U0001F600", true, nullptr, false, true, "a surrogate pair"},
  };
  for (const AffixCase& c : cases) {
    TextHolder text = MakeText(c.text), affix = MakeText(c.affix);
    TextRecord* t = text.get();
    TextRecord* a = affix.get();
    RuntimeObject* locale = Locale(c.locale);
    TextCompareOptions options{locale, uint8_t(c.caseSensitive)};
    // The functions return the runtime's boolean, so the expected bool is converted to that form
    // before comparing.
    EXPECT_EQ(TextBeginsWith(&t, &a, &options), RtBoolOf(c.begins)) << c.why;
    EXPECT_EQ(TextEndsWith(&t, &a, &options), RtBoolOf(c.ends)) << c.why;
    ObjectRelease(locale);
  }
}
