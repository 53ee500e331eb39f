// The pure date-text helpers: pattern abbreviation, field order, month
// names matched in Unicode and the free-text tokens.
#include <string>

#include "tests/support/harness.h"
#include "text/dates/date_parse.h"

namespace {

// Checks the date-text helpers as plain functions from input to result, with each case a table
// row. The first two tests cover patterns: shortening the long names in them and reading the order
// of month, day and year. The next covers matching a written month against a set of names. The
// last joins these ideas, resolving free text with an order and the English names handed in by the
// test, so no result depends on the user's settings.
TEST(DatePatterns, AbbreviateFullNamesOnly) {
  struct Row {
    const char* pattern;
    const char* expected;
    const char* why;
  } rows[] = {
      {"dddd, MMMM d, yyyy", "ddd, MMM d, yyyy", "weekday and month"},
      {"'dddd' dddd", "'dddd' ddd", "a quoted part is kept"},
      {"ddddd", "ddd", "longer runs shrink to three"},
      {"MMMMMMMM", "MMM", "twice four"},
      {"d. MMMM yyyy", "d. MMM yyyy", "day number untouched"},
      {"'open", "'open", "an unclosed quote runs to the end"},
      {"ddd MMM", "ddd MMM", "already short"},
  };
  for (const Row& r : rows) EXPECT_EQ(DatePatternAbbreviateText(std::string(r.pattern)), r.expected) << r.why;
  // The UTF-16 form follows the same rules. A quote also ends a run: the single d before it stays
  // a day number and does not join the quoted letters.
  EXPECT_EQ(DatePatternAbbreviateText(std::u16string(u"dddd d'dddd'MMMM")), u"ddd d'dddd'MMM");
}

TEST(DatePatterns, FieldOrder) {
  struct Row {
    const char16_t* pattern;
    // Zero-based positions of the fields: dd.MM.yyyy has the day at 0, the month at 1 and the year
    // at 2.
    int month, day, year;
    const char* why;
  } rows[] = {
      {u"M/d/yyyy", 0, 1, 2, "United States"},
      {u"dd.MM.yyyy", 1, 0, 2, "day first"},
      {u"yyyy-MM-dd", 1, 2, 0, "year first"},
      {u"yyyy/M", 1, 2, 0, "a missing day takes the free position"},
      {u"'de' d MMM yyyy", 1, 0, 2, "letters inside quotes do not count"},
      {u"", 0, 1, 2, "nothing: month, day, year"},
  };
  for (const Row& r : rows) {
    const DateFieldOrder o = DateFieldOrderFromPattern(r.pattern);
    EXPECT_EQ(o.month, r.month) << r.why;
    EXPECT_EQ(o.day, r.day) << r.why;
    EXPECT_EQ(o.year, r.year) << r.why;
  }
}

MonthNames English() {
  MonthNames n;
  const char16_t* full[12] = {u"January", u"February", u"March",     u"April",   u"May",      u"June",
                              u"July",    u"August",   u"September", u"October", u"November", u"December"};
  for (int i = 0; i < 12; ++i) {
    n.full[i] = full[i];
    // The first three letters serve as abbreviation in English; May is then the same in both
    // lists.
    n.abbreviated[i] = n.full[i].substr(0, 3);
  }
  return n;
}

MonthNames Czech() {
  MonthNames n;
  const char16_t* full[12] = {u"leden", u"únor",  u"březen", u"duben", u"květen",   u"červen",
                              u"červenec", u"srpen", u"září", u"říjen", u"listopad", u"prosinec"};
  // Czech needs its own list, since cutting to three letters would give June and July the same
  // abbreviation.
  const char16_t* abbreviated[12] = {u"led", u"úno", u"bře", u"dub", u"kvě", u"čvn",
                                     u"čvc", u"srp", u"zář", u"říj", u"lis", u"pro"};
  for (int i = 0; i < 12; ++i) n.full[i] = full[i], n.abbreviated[i] = abbreviated[i];
  return n;
}

TEST(MonthNamesMatch, WholeNamesOrUniquePrefixes) {
  const MonthNames en = English(), cs = Czech();
  MonthNames fr;
  const char16_t* frFull[12] = {u"janvier", u"février", u"mars",      u"avril",   u"mai",      u"juin",
                                u"juillet", u"août",    u"septembre", u"octobre", u"novembre", u"décembre"};
  const char16_t* frShort[12] = {u"janv.", u"févr.", u"mars",  u"avr.", u"mai",  u"juin",
                                 u"juil.", u"août",  u"sept.", u"oct.", u"nov.", u"déc."};
  for (int i = 0; i < 12; ++i) fr.full[i] = frFull[i], fr.abbreviated[i] = frShort[i];
  struct Row {
    const MonthNames* names;
    const char16_t* run;
    int month;
    const char* why;
  } rows[] = {
      {&en, u"MAR", 3, "abbreviation in capitals"},
      {&en, u"march", 3, "full name"},
      {&en, u"Sept", 9, "a unique prefix"},
      {&en, u"Ju", 0, "two letters are too few for a prefix"},
      {&en, u"Jul", 7, "the abbreviation decides between June and July"},
      {&en, u"Marz", 0, "not a prefix"},
      {&cs, u"červen", 6, "June in Czech"},
      {&cs, u"ČERVENEC", 7, "July in Czech: the longer name is not June"},
      {&cs, u"červ", 0, "a prefix of both is neither"},
      {&cs, u"září", 9, "non-ASCII letters throughout"},
      {&fr, u"févr", 2, "an abbreviation without its full stop"},
      {&fr, u"FÉVRIER", 2, "accented capitals fold"},
      {&fr, u"juil", 7, "juillet, not juin"},
  };
  // The result is 1 to 12, or 0 for no single month. A whole name wins even when it also begins a
  // longer one, as with June in Czech, which is the start of July. A mere prefix needs at least
  // three letters and must fit one month only: "Sept" fits September alone, while the Czech row
  // with four letters fits both June and July and gives 0.
  for (const Row& r : rows) EXPECT_EQ(MonthFromName(r.run, *r.names), r.month) << r.why;
}

TEST(DateTokens, ResolveInTheUserOrder) {
  const MonthNames en = English();
  // The members stand in the order month, day, year, so dmy {1, 0, 2} reads as month second, day
  // first, year last.
  const DateFieldOrder dmy{1, 0, 2}, mdy{0, 1, 2}, ymd{1, 2, 0};
  struct Row {
    const char16_t* text;
    DateFieldOrder order;
    bool ok;
    int year, month, day;
    const char* why;
  } rows[] = {
      {u"3.4.2021", dmy, true, 2021, 4, 3, "day, month, year"},
      {u"2021.4.3", dmy, false, 0, 0, 0, "positions follow the user order, not the values"},
      {u"12 MAR 21", mdy, true, 2021, 3, 12, "a month name; a two-digit year in this century"},
      {u"March 12, 2021", mdy, true, 2021, 3, 12, "the full name"},
      {u"2021 Mar 12", ymd, true, 2021, 3, 12, "year first: the later number is the day"},
      {u"12 de marzo de 2021", dmy, false, 0, 0, 0, "an unknown month name"},
      {u"3.4.202", dmy, false, 0, 0, 0, "three digits are that year: before 1601"},
      {u"5/65537/2021", mdy, false, 0, 0, 0, "no wrap into range: day 65537"},
      {u"13/1/2021", mdy, false, 0, 0, 0, "month 13"},
      {u"1/2", mdy, false, 0, 0, 0, "two tokens"},
      {u"1/2/99999999999999", mdy, false, 0, 0, 0, "a year too long to read"},
      {u"on 7 1 2021 at noon", mdy, true, 2021, 7, 1, "words of two letters are skipped"},
  };
  for (const Row& r : rows) {
    DateTokensResult out{};
    // 2000 is the century added to a two-digit year: 21 becomes 2021, while 202 is taken as it
    // stands and refused. A month name takes the month wherever it stands, and the two numbers
    // left fill day and year in the user's order, so "12 MAR 21" gives day 12. Numbers must be
    // checked before they are narrowed: 65537 cut to 16 bits would be 1 and pass as a day.
    EXPECT_EQ(DateTokensResolve(r.text, r.order, en, 2000, &out), r.ok) << r.why;
    // A refused text promises nothing about the fields, so the zeros in those rows are only
    // fillers.
    if (!r.ok) continue;
    EXPECT_EQ(out.year, r.year) << r.why;
    EXPECT_EQ(out.month, r.month) << r.why;
    EXPECT_EQ(out.day, r.day) << r.why;
  }
}

}  // namespace
