/*
 * Formats dates through the Windows locale functions or a fixed numeric layout, and sets dates
 * from text. LocaleText supplies the user's patterns and month names, which the abbreviated
 * format, the field order and the parse build on. DateImpl::Parse resolves year, month and day and
 * has the system check them before it writes them to the record. The SQL setters likewise count
 * the separated fields first and only then write the components one by one.
 */
#include "text/dates/date_text.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "core/base/check.h"
#include "core/exceptions/exception_classes.h"
#include "core/exceptions/raise.h"
#include "core/strings/number_text.h"
#include "core/strings/owned_string.h"
#include "core/strings/string_core.h"
#include "core/strings/string_factory.h"
#include "core/strings/string_services.h"

namespace {

std::u16string LocaleText(LCTYPE type) {
  wchar_t buffer[256];
  const int n = GetLocaleInfoW(LOCALE_USER_DEFAULT, type, buffer, 256);
  // The count from GetLocaleInfoW includes the terminator, so 1 means an empty value and 0 a
  // failed call. Both give an empty string.
  return n > 1 ? std::u16string(reinterpret_cast<const char16_t*>(buffer), size_t(n - 1)) : std::u16string();
}

StringRecord* Utf8FromUnits(const wchar_t* units, int count) {
  OwnedString utf16;
  StringFromUTF16Units(utf16.out(), reinterpret_cast<const char16_t*>(units), count);
  StringRecord* out = nullptr;
  StringToUTF8(utf16.holder(), &out);
  return out;
}

std::string Bytes(StringRecord* record) { return std::string(OwnedString::Share(record).bytes()); }

StringRecord* Ascii(const std::string& text) {
  return StringMake(text.data(), uint32_t(text.size()), Encoding::ASCII);
}

int32_t DecimalOf(const std::string& text) { return CTextToInteger(text.c_str()); }

// The fields of `text` between separators (the factory's byte form).
int32_t FieldCount(StringRecord* text, const char* separator) {
  OwnedString sep = OwnedString::Adopt(Ascii(separator));
  return StringFactoryGet()->FieldCountBytes(text, sep.get());
}
// Fields are numbered from 1: field 2 of "2024-03-05" is "03". The bytes are copied out before the
// adopted record is released.
std::string Field(StringRecord* text, const char* separator, int32_t n) {
  OwnedString sep = OwnedString::Adopt(Ascii(separator));
  OwnedString field = OwnedString::Adopt(StringFactoryGet()->NthFieldBytes(text, sep.get(), n));
  return std::string(field.bytes());
}

std::string SqlDate(DateImpl* r) {
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", DateImplComponentGet(r, DateComponent::Year),
                DateImplComponentGet(r, DateComponent::Month), DateImplComponentGet(r, DateComponent::Day));
  return buffer;
}

void RaiseBadLayout() { RaiseNewException(&InvalidArgumentExceptionDescriptor); }

}  // namespace

StringRecord** DateImpl::Text(StringRecord** out, int32_t kind) noexcept {
  if (!out) return out;
  EnsureValid();
  Normalize();
  SYSTEMTIME s;
  DateImplToSystemTime(this, &s);
  wchar_t buffer[256] = {};
  // Stays 0 for an unknown kind, a failed call or an overlong pattern; the text is then built from
  // zero units.
  int n = 0;
  switch (kind) {
    case DateTextKind::ShortDate:
      n = GetDateFormatW(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &s, nullptr, buffer, 256);
      break;
    case DateTextKind::LongDate:
      n = GetDateFormatW(LOCALE_USER_DEFAULT, DATE_LONGDATE, &s, nullptr, buffer, 256);
      break;
    case DateTextKind::AbbreviatedDate: {
      const std::u16string pattern = DatePatternAbbreviateText(LocaleText(LOCALE_SLONGDATE));
      // The format goes in a zero-filled buffer with room to spare: the
      // platform's format parser may look a unit past the terminator.
      wchar_t format[256] = {};
      // At most 249 units are copied, which leaves seven or more zeros behind them.
      if (pattern.size() < 250) {
        std::copy(pattern.begin(), pattern.end(), format);
        n = GetDateFormatW(LOCALE_USER_DEFAULT, 0, &s, format, buffer, 256);
      }
      break;
    }
    case DateTextKind::Time:
      n = GetTimeFormatW(LOCALE_USER_DEFAULT, TIME_NOSECONDS, &s, nullptr, buffer, 256);
      break;
    case DateTextKind::TimeWithSeconds:
      n = GetTimeFormatW(LOCALE_USER_DEFAULT, 0, &s, nullptr, buffer, 256);
      break;
    default: break;
  }
  // The old string is released here, so *out must be initialised on entry. The new text comes from
  // the local buffer and does not depend on the old one.
  StringRelease(*out);
  *out = Utf8FromUnits(buffer, n > 1 ? n - 1 : 0);
  return out;
}

bool DateImpl::Parse(StringRecord* text) noexcept {
  OwnedString owned = OwnedString::Adopt(text);
  EnsureValid();
  std::u16string units;
  if (!text || !StringDecodeToUTF16(text, units)) return false;
  int32_t order[3];
  DateFieldOrderGet(order);
  SYSTEMTIME now{};
  GetLocalTime(&now);
  DateTokensResult found{};
  // The last number is the start of the current century: in 2024, integer division makes 2024 /
  // 100 * 100 equal 2000.
  if (!DateTokensResolve(units, {order[0], order[1], order[2]}, MonthAbbreviationsGet(),
                         now.wYear / 100 * 100, &found))
    return false;
  // The day the date already has keeps its time of day, say 14:30; a different day resets the time
  // to midnight below.
  if (found.year == year && found.month == month && found.day == day) {
    changed = 1;
    return true;
  }
  // The conversion serves only as a calendar check, and it also rejects years before 1601. The
  // fields are still untouched if it fails.
  SYSTEMTIME test{};
  test.wYear = WORD(found.year);
  test.wMonth = WORD(found.month);
  test.wDay = WORD(found.day);
  FILETIME ignored;
  if (!SystemTimeToFileTime(&test, &ignored)) return false;  // 31 April and the like
  year = int16_t(found.year);
  month = int16_t(found.month);
  day = int16_t(found.day);
  hour = minute = second = milliseconds = 0;
  changed = 1;
  return true;
}

RT_ENTRY void DatePatternAbbreviate(StringRecord** pattern, StringRecord** out) noexcept {
  if (!out) return;
  StringRecord* source = pattern ? *pattern : nullptr;
  const std::string result = DatePatternAbbreviateText(Bytes(source));
  // The new string and its encoding tag are taken from the source before *out is released, so both
  // arguments may name the same holder.
  StringRecord* made = StringMake(result.data(), uint32_t(result.size()), StringEncodingTag(source));
  StringRelease(*out);
  *out = made;
}

RT_ENTRY void DateFieldOrderGet(int32_t* order) noexcept {
  if (!order) return;
  const DateFieldOrder o = DateFieldOrderFromPattern(LocaleText(LOCALE_SSHORTDATE));
  order[0] = o.month;
  order[1] = o.day;
  order[2] = o.year;
}

MonthNames MonthAbbreviationsGet() noexcept {
  MonthNames names;
  // The locale constants of each group are consecutive, so adding i to the first one reaches month
  // i + 1; index 0 is January.
  for (int i = 0; i < 12; ++i) {
    names.full[i] = LocaleText(LCTYPE(LOCALE_SMONTHNAME1 + i));
    names.abbreviated[i] = LocaleText(LCTYPE(LOCALE_SABBREVMONTHNAME1 + i));
  }
  return names;
}

RT_ENTRY StringRecord* DateSqlDateText(RuntimeObject* date) noexcept {
  DateImpl* r = DateObjectImpl(date);
  return r ? Ascii(SqlDate(r)) : nullptr;
}

RT_ENTRY StringRecord* DateFormatSqlStyle(RuntimeObject* date) noexcept {
  DateImpl* r = DateObjectImpl(date);
  if (!r) return nullptr;
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, " %02d:%02d:%02d", DateImplComponentGet(r, DateComponent::Hour),
                DateImplComponentGet(r, DateComponent::Minute),
                DateImplComponentGet(r, DateComponent::Second));
  return Ascii(SqlDate(r) + buffer);
}

RT_ENTRY void DateSqlDateSet(RuntimeObject* date, int32_t, StringRecord** text) noexcept {
  DateImpl* r = DateObjectImpl(date);
  if (!r) return;
  StringRecord* t = text ? *text : nullptr;
  if (FieldCount(t, "-") != 3) {
    RaiseBadLayout();
    return;
  }
  DateImplComponentSet(r, DateComponent::Year, DecimalOf(Field(t, "-", 1)));
  DateImplComponentSet(r, DateComponent::Month, DecimalOf(Field(t, "-", 2)));
  // The third field of "2024-03-05 10:20:30" is "05 10:20:30"; its first two characters give day
  // 5, and the time components are not written.
  DateImplComponentSet(r, DateComponent::Day, DecimalOf(Field(t, "-", 3).substr(0, 2)));
}

RT_ENTRY void DateSqlStyleSet(RuntimeObject* date, int32_t, StringRecord** text) noexcept {
  DateImpl* r = DateObjectImpl(date);
  if (!r) return;
  const std::string all = Bytes(text ? *text : nullptr);
  const size_t space = all.find(' ');
  // Without a space, find gives npos and substr returns the whole text as the date. A trailing
  // space leaves an empty time part, which counts as no time.
  OwnedString datePart = OwnedString::Adopt(Ascii(all.substr(0, space)));
  OwnedString timePart =
      OwnedString::Adopt(Ascii(space == std::string::npos ? std::string() : all.substr(space + 1)));
  const bool hasTime = !timePart.empty();
  if (FieldCount(datePart.get(), "-") != 3 || (hasTime && FieldCount(timePart.get(), ":") != 3)) {
    RaiseBadLayout();
    return;
  }
  // All six values are read before the first write. "2024-03-05 07:08:09" gives 2024, 3, 5, 7, 8,
  // 9; without a time the last three are 0, which sets midnight.
  const int32_t values[6] = {
      DecimalOf(Field(datePart.get(), "-", 1)),
      DecimalOf(Field(datePart.get(), "-", 2)),
      DecimalOf(Field(datePart.get(), "-", 3)),
      hasTime ? DecimalOf(Field(timePart.get(), ":", 1)) : 0,
      hasTime ? DecimalOf(Field(timePart.get(), ":", 2)) : 0,
      hasTime ? DecimalOf(Field(timePart.get(), ":", 3)) : 0,
  };
  // The loop index is also the component number, so the array's order must match components 0 to
  // 5.
  for (int32_t i = 0; i < 6; ++i) DateImplComponentSet(r, i, values[i]);
}
