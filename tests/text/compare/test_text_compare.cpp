// Comparison by code units or by collation, and collation-aware search.
#include "tests/support/harness.h"
#include "tests/text/icu_locale_pin.h"
#include "text/locales/locale.h"
#include "text/compare/text_compare.h"
#include "text/compare/text_search.h"
#include "tests/text/text_test_util.h"

namespace {

// Runs tables of text pairs through comparison and search, with and without a locale. Comparison
// results are reduced to -1, 0 or 1 first, so the tables fix the order of two texts and not the
// size of the number returned. The compared functions take the address of a record pointer, so
// each test copies the pointer out of a TextHolder into a local and keeps the holder alive during
// the call. Locale objects are plain references, which each test releases itself after the last
// call whose options point to them.
int Sign(int32_t value) { return value < 0 ? -1 : value > 0 ? 1 : 0; }

// A LocaleObject for an ICU identifier (caller releases it).
RuntimeObject* Locale(const char* identifier) {
  // The holder keeps the identifier's record alive until the locale has been made; raw only
  // borrows it and needs no release.
  TextHolder id;
  TextFromUTF8(id.out(), identifier);
  TextRecord* raw = id.get();
  return LocaleObjectFromIdentifier(&raw);
}

}  // namespace

class TextCompareTest : public LeakCheckedTest {};

struct CompareCase {
  std::u16string a, b;
  bool caseSensitive;
  const char* locale;  // null: no locale
  int sign;
  const char* why;
};

TEST_F(TextCompareTest, ComparisonTable) {
  // Texts with U+0000 are built with an explicit length, since a bare literal would end at the
  // first zero. In the tertiary German row the accent decides before case does: u sorts before
  // u-umlaut, so the result is -1 although lower case m alone would sort before M. By code units
  // a-umlaut (0xE4) would come after b (0x62); the collation puts it before.
  const CompareCase cases[] = {
      {u"abc", u"ABC", false, nullptr, 0, "case folded without a locale"},
      {u"ABC", u"abc", true, nullptr, -1, "code-unit order: upper case first"},
      {u"abc", u"abd", false, nullptr, -1, "plain order"},
      {u"resume", u"r\u00E9sum\u00E9", false, nullptr, -1, "no locale: accents count"},
      {u"resume", u"r\u00E9sum\u00E9", false, "fr", 0, "primary strength ignores accents"},
      {u"Muller", u"M\u00FCller", false, "de", 0, "primary strength, German"},
      {u"Muller", u"m\u00FCller", true, "de", -1, "case-sensitive: tertiary strength"},
      {u"\u00E4", u"b", true, "de", -1, "German sorts a-umlaut with a"},
      {std::u16string(u"a\0b", 3), std::u16string(u"a\0c", 3), false, nullptr, -1,
       "units after an embedded U+0000 count"},
      {std::u16string(u"a\0b", 3), std::u16string(u"a\0B", 3), false, nullptr, 0,
       "embedded U+0000, folded"},
      {std::u16string(u"a\0b", 3), std::u16string(u"a", 1), true, nullptr, 1,
       "longer after U+0000 sorts after"},
      {u"", u"a", false, nullptr, -1, "empty first"},
      {u"a", u"", true, nullptr, 1, "empty last"},
      {u"", u"", false, nullptr, 0, "both empty"},
      {u"", u"a", false, "de", -1, "empty with a locale"},
  };
  for (const CompareCase& c : cases) {
    TextHolder a = MakeText(c.a), b = MakeText(c.b);
    RuntimeObject* locale = c.locale ? Locale(c.locale) : nullptr;
    TextCompareOptions options{locale, uint8_t(c.caseSensitive)};
    TextRecord* ar = a.get();
    TextRecord* br = b.get();
    EXPECT_EQ(Sign(TextCompareWithOptions(&ar, &br, &options)), c.sign) << c.why;
    // The short forms take no options, so they can be checked only against the rows without a
    // locale that ignore case.
    if (!c.locale && !c.caseSensitive) {
      EXPECT_EQ(Sign(TextCompare(ar, br)), c.sign) << c.why;
      EXPECT_EQ(TextEquals(ar, br), RtBoolOf(c.sign == 0)) << c.why;
    }
    ObjectRelease(locale);
  }
}

TEST_F(TextCompareTest, SameRecordIsEqualWithoutReadingIt) {
  // Units that are not valid memory: only the identity shortcut can answer.
  TextRecord bogus{1, reinterpret_cast<char16_t*>(0x10), 5, 0, nullptr};
  TextRecord* a = &bogus;
  // Address 0x10 cannot be read, so the answer 0 has to come from comparing the two pointers
  // before the units are touched.
  EXPECT_EQ(TextCompareWithOptions(&a, &a, nullptr), 0);
  EXPECT_TRUE(TextEquals(nullptr, nullptr));
}

TEST_F(TextCompareTest, LocaleIdentifierForms) {
  RuntimeObject* none = nullptr;
  EXPECT_STREQ(LocaleIdentifier(&none), "") << "no locale: root";
  EXPECT_STREQ(LocaleIdentifier(nullptr), "");
  RuntimeObject* builtIn = LocaleObjectFromIdentifier(nullptr);
  ASSERT_NE(builtIn, nullptr);
  EXPECT_STREQ(LocaleIdentifier(&builtIn), "") << "built-in default: root";
  RuntimeObject* current = LocaleObjectCurrent();
  ASSERT_NE(current, nullptr);
  // Null and the empty string are different answers: ICU takes a null locale name as its default
  // locale and "" as the root locale.
  EXPECT_EQ(LocaleIdentifier(&current), nullptr) << "ICU's default locale";
  RuntimeObject* german = Locale("de-DE");
  EXPECT_STREQ(LocaleIdentifier(&german), "de_DE");
  ObjectRelease(builtIn);
  ObjectRelease(current);
  ObjectRelease(german);
}

struct SearchCase {
  std::u16string text, pattern;
  // Both the start and the expected index count clusters, not UTF-16 units; an expected -1 means
  // no match.
  int32_t start;
  bool caseSensitive;
  int32_t expected;
  const char* why;
};

TEST_F(TextCompareTest, IndexOfTable) {
  const SearchCase cases[] = {
      {u"axbx", u"x", 0, false, 1, "first match"},
      {u"axbx", u"x", 2, false, 3, "from the third cluster"},
      {u"axbx", u"x", 4, false, -1, "start at the end"},
      {u"axbx", u"x", 5, false, -1, "start past the end"},
      {u"axbx", u"", 7, false, 7, "empty pattern gives the start"},
      {u"axbx", u"x", -3, false, 1, "negative start counts as 0"},
      {u"", u"x", 0, false, -1, "empty text"},
      {u"e\u0301xe\u0301x", u"x", 0, false, 1, "cluster index, not unit index"},
      {u"e\u0301xe\u0301x", u"x", 2, false, 3, "start counted in clusters"},
      {u"AbC", u"c", 0, false, 2, "case ignored by default"},
      {u"AbC", u"c", 0, true, -1, "case-sensitive"},
      {u"r\u00E9sum\u00E9", u"resume", 0, false, 0, "accents ignored at primary strength"},
      {u"abcd", u"bc", 2, false, -1, "a match across the start is not found"},
  };
  for (const SearchCase& c : cases) {
    TextHolder text = MakeText(c.text), pattern = MakeText(c.pattern);
    TextRecord* t = text.get();
    TextRecord* p = pattern.get();
    // Without a locale the search still collates, unlike the comparison above: "resume" is found
    // in its accented form here but compares as different there.
    TextCompareOptions options{nullptr, uint8_t(c.caseSensitive)};
    // In the text of two accented e's, each followed by x, the units are e, mark, x, e, mark, x.
    // The first x is unit 2 but cluster 1, and a start of 2 means the second accented e, so the
    // next match is cluster 3.
    EXPECT_EQ(TextIndexOf(&t, &p, c.start, &options), c.expected) << c.why;
  }
}

TEST_F(TextCompareTest, AMatchNeverSplitsACluster) {
  // "\u0301b" occurs in the units of "ae\u0301b" from the middle of cluster
  // 1; the search takes no match there. At primary strength the mark is
  // ignorable and the match is "b", cluster 2.
  TextHolder text = MakeText(u"ae\u0301b");
  TextHolder pattern = MakeText(u"\u0301b");
  TextRecord* t = text.get();
  TextRecord* p = pattern.get();
  TextCompareOptions options{nullptr, 1};
  EXPECT_EQ(TextIndexOf(&t, &p, 0, &options), -1);
  options.caseSensitive = 0;
  EXPECT_EQ(TextIndexOf(&t, &p, 0, &options), 2);
}

TEST_F(TextCompareTest, IndexOfWithALocale) {
  RuntimeObject* german = Locale("de");
  TextHolder text = MakeText(u"Stra\u00DFe M\u00FCller");
  TextHolder pattern = MakeText(u"muller");
  TextRecord* t = text.get();
  TextRecord* p = pattern.get();
  TextCompareOptions options{german, 0};
  // The sharp s is one cluster although it collates as two letters, so the six clusters of the
  // first word and the space put M at 7.
  EXPECT_EQ(TextIndexOf(&t, &p, 0, &options), 7);
  options.caseSensitive = 1;
  EXPECT_EQ(TextIndexOf(&t, &p, 0, &options), -1);
  ObjectRelease(german);
}
