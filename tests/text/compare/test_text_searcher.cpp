// Successive searches: going on after a match finds what a fresh search
// from there finds, and matches are reported in whole clusters.
#include <random>
#include <vector>

#include "tests/support/harness.h"
#include "tests/text/icu_locale_pin.h"
#include "tests/text/text_test_util.h"
#include "text/compare/text_searcher.h"
#include "text/locales/locale.h"

namespace {

// Checks that a searcher kept from match to match reports the same as one made anew for each step.
// This helper gathers a text's matches either way, each search starting at the end of the match
// before, and Same compares the two lists. The first test feeds it random texts built from pieces
// that are awkward to collate or to split into clusters. The second pins the cluster bounds of a
// few matches whose text and pattern differ in length.
std::vector<TextMatch> AllMatches(TextRecord* text, TextRecord* pattern,
                                  const TextCompareOptions& options, bool freshEachTime) {
  std::vector<TextMatch> matches;
  TextSearcher kept(text, pattern, &options);
  TextMatch match;
  // The limit of 64 ends the loop if a match fails to move the start forward. The random texts
  // have at most 13 parts of two units each, 26 units, so matches that do advance stay well below
  // it.
  for (int32_t start = 0; matches.size() < 64; start = match.endIndex) {
    bool found;
    if (freshEachTime) {
      TextSearcher fresh(text, pattern, &options);
      found = fresh.Find(start, &match);
    } else {
      found = kept.Find(start, &match);
    }
    if (!found) break;
    matches.push_back(match);
  }
  return matches;
}

// The sizes are compared first, so that one index is valid in both lists.
bool Same(const std::vector<TextMatch>& a, const std::vector<TextMatch>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].index != b[i].index || a[i].offset != b[i].offset ||
        a[i].endIndex != b[i].endIndex || a[i].endOffset != b[i].endOffset)
      return false;
  return true;
}

}  // namespace

class TextSearcherTest : public LeakCheckedTest {};

TEST_F(TextSearcherTest, GoingOnFindsWhatAFreshSearchFinds) {
  // Pieces join up across their borders: a mark attaches to the letter before it, and c followed
  // by h forms the single letter ch of Czech collation, just as the ready-made "ch" does.
  const std::u16string alphabet[] = {u"s", u"S", u"\u00DF", u"a", u"\u0301", u"e",
                                     u"\u00E9", u"\U0001F600", u"\r\n", u"ch", u"h", u"c"};
  const std::u16string patterns[] = {u"ss", u"\u00DF", u"e", u"a\u0301", u"c", u"h"};
  TextHolder id;
  TextFromUTF8(id.out(), "cs");
  TextRecord* raw = id.get();
  RuntimeObject* czech = LocaleObjectFromIdentifier(&raw);
  // The fixed seed and the plain remainder, instead of a library distribution, give the same texts
  // on each run, so a failure can be repeated.
  std::mt19937 random(7);
  for (int round = 0; round < 150; ++round) {
    std::u16string source;
    const int parts = int(random() % 14);
    for (int i = 0; i < parts; ++i) source += alphabet[random() % std::size(alphabet)];
    TextHolder text = MakeText(source);
    for (const std::u16string& p : patterns) {
      TextHolder pattern = MakeText(p);
      for (const TextCompareOptions& options :
           {TextCompareOptions{nullptr, 0}, TextCompareOptions{nullptr, 1},
            TextCompareOptions{czech, 0}}) {
        ASSERT_TRUE(Same(AllMatches(text.get(), pattern.get(), options, false),
                         AllMatches(text.get(), pattern.get(), options, true)))
            << Utf8Of(text.get()) << " / " << Utf8Of(pattern.get());
      }
    }
  }
  ObjectRelease(czech);
}

TEST_F(TextSearcherTest, MatchesCoverWholeClusters) {
  struct Row {
    std::u16string text, pattern;
    bool caseSensitive;
    // Cluster bounds with the end exclusive: in "assb" the two s clusters are 1 and 2, so the
    // match runs from 1 to 3.
    int32_t index, endIndex;
    const char* why;
  } rows[] = {
      {u"a\u00DFb", u"ss", false, 1, 2, "one cluster matched by two letters"},
      {u"assb", u"\u00DF", false, 1, 3, "two clusters matched by one letter"},
      {u"x\U0001F600y", u"\U0001F600", true, 1, 2, "a surrogate pair"},
  };
  for (const Row& r : rows) {
    TextHolder text = MakeText(r.text), pattern = MakeText(r.pattern);
    TextCompareOptions options{nullptr, uint8_t(r.caseSensitive)};
    TextSearcher searcher(text.get(), pattern.get(), &options);
    TextMatch match{};
    ASSERT_TRUE(searcher.Find(0, &match)) << r.why;
    EXPECT_EQ(match.index, r.index) << r.why;
    EXPECT_EQ(match.endIndex, r.endIndex) << r.why;
  }
}
