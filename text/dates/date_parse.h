// The pure parts of reading and writing dates as text: long-date pattern
// abbreviation, the field order of a short-date pattern, month names
// matched in Unicode, and the tokens of free date text. No platform calls:
// the locale's patterns and names come in as arguments.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// A pattern with every full weekday ("dddd") and full month ("MMMM") turned
// into its three-letter form; quoted parts ('...') are kept as they are.
std::string DatePatternAbbreviateText(std::string_view pattern);
std::u16string DatePatternAbbreviateText(std::u16string_view pattern);

// Positions 0, 1, 2 of month, day and year in a short-date pattern, in the
// order their first letters ("M", "d", "y") appear outside quotes; a
// missing letter takes the next free position, in the order month, day,
// year.
struct DateFieldOrder {
  int32_t month, day, year;
};
DateFieldOrder DateFieldOrderFromPattern(std::u16string_view pattern);

// The locale's month names, full and abbreviated, January first.
struct MonthNames {
  std::u16string full[12];
  std::u16string abbreviated[12];
};
// The month (1-12) a run of letters names, compared case-insensitively
// (Unicode case folding): a whole full or abbreviated name, or else a
// prefix of at least three letters that only one month's names begin with
// (so "červen" and "červenec" stay apart); 0 when none.
int32_t MonthFromName(std::u16string_view run, const MonthNames& names);

// Month, day and year read from free text in the user's field order: up to
// three tokens, each a run of ASCII digits or the first run of at least
// three letters (a month name); shorter and later letter runs and all other
// characters are skipped. One- and two-digit years fall in `century`.
// False for fewer than three tokens, an unknown month name, or numbers out
// of range (month 1-12, day 1-31, year 1601-30827) before anything is
// narrowed.
struct DateTokensResult {
  int32_t year, month, day;
};
bool DateTokensResolve(std::u16string_view text, DateFieldOrder order, const MonthNames& names,
                       int32_t century, DateTokensResult* out);
