/*
 * Free date text becomes a year, month and day in one pass: DateTokensResolve cuts out three
 * tokens, decides which is which from the field order and the place of a month name, and has
 * MonthFromName turn that name into a number. The order it needs can come from
 * DateFieldOrderFromPattern. Pattern abbreviation is a separate job that rewrites the pattern
 * until it stops shrinking. Nothing is kept between calls.
 */
#include "text/dates/date_parse.h"

#include <unicode/uchar.h>
#include <unicode/utf16.h>

namespace {

// One pass from left to right. A longer run can leave four letters behind: "MMMMM" becomes "MMM"
// plus "M", which is why Abbreviate repeats the pass.
template <typename C>
std::basic_string<C> AbbreviateOnce(std::basic_string_view<C> in) {
  std::basic_string<C> out;
  out.reserve(in.size());
  for (size_t i = 0; i < in.size();) {
    const C c = in[i];
    if (c == C('\'')) {
      const size_t close = in.find(C('\''), i + 1);
      // A quote that is never closed protects everything to the end of the pattern.
      const size_t end = close == std::basic_string_view<C>::npos ? in.size() : close + 1;
      out.append(in.substr(i, end - i));
      i = end;
    } else if ((c == C('d') || c == C('M')) && in.size() - i >= 4 && in[i + 1] == c &&
               in[i + 2] == c && in[i + 3] == c) {
      out.append(3, c);
      i += 4;
    } else {
      out += c;
      ++i;
    }
  }
  return out;
}

template <typename C>
std::basic_string<C> Abbreviate(std::basic_string_view<C> pattern) {
  std::basic_string<C> current(pattern);
  for (;;) {
    std::basic_string<C> next = AbbreviateOnce<C>(current);
    // A pass never lengthens the text, so an equal length means nothing was replaced and the loop
    // ends.
    if (next.size() >= current.size()) return next;
    current = std::move(next);
  }
}

// Folds one code point to one code point, so nothing expands ("ß" does not become "ss"). An
// unpaired surrogate passes through unchanged.
std::u16string Fold(std::u16string_view text) {
  std::u16string out;
  for (size_t i = 0; i < text.size();) {
    UChar32 c;
    U16_NEXT(text.data(), i, text.size(), c);
    c = u_foldCase(c, U_FOLD_CASE_DEFAULT);
    if (U_IS_BMP(c)) {
      out += char16_t(c);
    } else {
      out += char16_t(U16_LEAD(c));
      out += char16_t(U16_TRAIL(c));
    }
  }
  return out;
}

// Abbreviations may end in a full stop ("janv."): the letters alone count.
std::u16string FoldName(std::u16string_view name) {
  while (!name.empty() && (name.back() == u'.' || name.back() == u' ')) name.remove_suffix(1);
  return Fold(name);
}

// Counts a surrogate pair as one letter, as the letter count in DateTokensResolve does.
size_t CodePointCount(std::u16string_view text) {
  size_t n = 0;
  for (size_t i = 0; i < text.size(); ++n) U16_FWD_1(text.data(), i, text.size());
  return n;
}

// The text is a view into the caller's string, so a token must not outlive it.
struct Token {
  std::u16string_view text;
  bool letters;
};

// A digit token's value, or -1 when it has too many digits to be any date
// field (read wide first, so nothing wraps into range).
int64_t DigitValue(std::u16string_view digits) {
  // Leading zeros count as digits here: ten characters give -1 even if the value is small.
  if (digits.size() > 9) return -1;
  int64_t v = 0;
  for (char16_t c : digits) v = v * 10 + (c - u'0');
  return v;
}

}  // namespace

std::string DatePatternAbbreviateText(std::string_view pattern) { return Abbreviate<char>(pattern); }
std::u16string DatePatternAbbreviateText(std::u16string_view pattern) {
  return Abbreviate<char16_t>(pattern);
}

DateFieldOrder DateFieldOrderFromPattern(std::u16string_view pattern) {
  int32_t month = -1, day = -1, year = -1, next = 0;
  bool quoted = false;
  for (char16_t c : pattern) {
    // A doubled quote toggles twice and so leaves the state as it was.
    if (c == u'\'') quoted = !quoted;
    if (quoted) continue;
    if (c == u'M' && month < 0) month = next++;
    if (c == u'd' && day < 0) day = next++;
    if (c == u'y' && year < 0) year = next++;
  }
  if (month < 0) month = next++;
  if (day < 0) day = next++;
  if (year < 0) year = next++;
  return {month, day, year};
}

int32_t MonthFromName(std::u16string_view run, const MonthNames& names) {
  const std::u16string folded = Fold(run);
  // An empty run would otherwise equal an empty name in the tables.
  if (folded.empty()) return 0;
  std::u16string full[12], abbreviated[12];
  for (int i = 0; i < 12; ++i) {
    full[i] = FoldName(names.full[i]);
    abbreviated[i] = FoldName(names.abbreviated[i]);
    // Whole names are tried for all months before any prefix, so a name that also begins another
    // month's name is still found.
    if (folded == full[i] || folded == abbreviated[i]) return i + 1;
  }
  if (CodePointCount(folded) < 3) return 0;
  int32_t found = 0;
  for (int i = 0; i < 12; ++i) {
    const bool prefix = (!full[i].empty() && full[i].compare(0, folded.size(), folded) == 0) ||
                        (!abbreviated[i].empty() && abbreviated[i].compare(0, folded.size(), folded) == 0);
    if (!prefix) continue;
    // In French "jui" begins both "juin" and "juillet" and gives 0, while English "sept" fits only
    // September and gives 9.
    if (found) return 0;  // two months begin so: not a name of either
    found = i + 1;
  }
  return found;
}

bool DateTokensResolve(std::u16string_view text, DateFieldOrder order, const MonthNames& names,
                       int32_t century, DateTokensResult* out) {
  Token tokens[3];
  int count = 0, monthAt = -1;
  // Reading stops at the third token, so a time after the date is ignored.
  for (size_t i = 0; i < text.size() && count < 3;) {
    const size_t start = i;
    UChar32 c;
    U16_NEXT(text.data(), i, text.size(), c);
    if (c >= '0' && c <= '9') {
      while (i < text.size() && text[i] >= u'0' && text[i] <= u'9') ++i;
      tokens[count++] = {text.substr(start, i - start), false};
    } else if (u_isalpha(c)) {
      size_t letters = 1, end = i;
      while (end < text.size()) {
        size_t probe = end;
        UChar32 d;
        // The probe steps ahead while end stays behind the last letter, so the character that ends
        // the run is read again by the outer loop.
        U16_NEXT(text.data(), probe, text.size(), d);
        if (!u_isalpha(d)) break;
        end = probe;
        ++letters;
      }
      i = end;
      if (letters >= 3 && monthAt < 0) {
        monthAt = count;
        tokens[count++] = {text.substr(start, end - start), true};
      }
    }
  }
  if (count < 3) return false;
  int at[3] = {order.month, order.day, order.year};  // month, day, year
  if (monthAt >= 0) {
    // A month name fixes its own place; day and year share the other two in the user's relative
    // order. "2020 March 5" with year before day leaves places 0 and 2: the year takes 0 and the
    // day 2.
    int rest[2], n = 0;
    for (int k = 0; k < 3; ++k)
      if (k != monthAt) rest[n++] = k;
    at[0] = monthAt;
    const bool dayAfterYear = order.day > order.year;
    at[1] = dayAfterYear ? rest[1] : rest[0];
    at[2] = dayAfterYear ? rest[0] : rest[1];
  }
  // The order comes from the caller and is used as an index into the tokens.
  for (int k : at)
    if (k < 0 || k > 2) return false;
  int64_t month = 0;
  if (monthAt >= 0) {
    month = MonthFromName(tokens[at[0]].text, names);
  } else {
    month = tokens[at[0]].letters ? -1 : DigitValue(tokens[at[0]].text);
  }
  if (tokens[at[1]].letters || tokens[at[2]].letters) return false;
  const int64_t day = DigitValue(tokens[at[1]].text);
  int64_t year = DigitValue(tokens[at[2]].text);
  // The number of digits decides, not the value: with century 2000, "05" is 2005, but "0005" stays
  // 5 and fails the range test.
  if (year >= 0 && tokens[at[2]].text.size() <= 2) year += century;
  // Also catches the -1 of an overlong number and the 0 of an unknown name. The day limit is 31
  // for every month, so 30 February passes here.
  if (month < 1 || month > 12 || day < 1 || day > 31 || year < 1601 || year > 30827) return false;
  *out = {int32_t(year), int32_t(month), int32_t(day)};
  return true;
}
