/*
 * Opens ICU handles and turns a failed open into null, so that callers can go by the handle alone.
 * Each function hands the caller's status to ICU and closes a handle that came back beside a
 * failure code; a warning code, such as a fallback to another locale, is no failure and keeps the
 * handle.
 */
#include "text/locales/icu_handles.h"

RT_ENTRY UBreakIterator** BreakIteratorOpen(UBreakIterator** holder, const char* locale,
                                            const UChar* units, int32_t length,
                                            UErrorCode* status) noexcept {
  // ICU keeps a pointer to the units instead of copying them, so they must stay in place while the
  // iterator uses them.
  UBreakIterator* iterator = ubrk_open(UBRK_CHARACTER, locale, units, length, status);
  if (U_FAILURE(*status) && iterator) {
    ubrk_close(iterator);
    iterator = nullptr;
  }
  *holder = iterator;
  return holder;
}

RT_ENTRY UCollator** CollatorOpen(UCollator** holder, const char* locale,
                                  UErrorCode* status) noexcept {
  UCollator* collator = ucol_open(locale, status);
  if (U_FAILURE(*status) && collator) {
    ucol_close(collator);
    collator = nullptr;
  }
  *holder = collator;
  return holder;
}

CalendarHolder CalendarOpen(const UChar* zone, UErrorCode* status) noexcept {
  UCalendar* calendar = ucal_open(zone, -1, "", UCAL_GREGORIAN, status);
  if (U_FAILURE(*status) && calendar) {
    ucal_close(calendar);
    calendar = nullptr;
  }
  return CalendarHolder(calendar);
}

DateFormatHolder DateFormatOpen(UDateFormatStyle timeStyle, UDateFormatStyle dateStyle,
                                const char* locale, const UChar* zone, const UChar* pattern,
                                UErrorCode* status) noexcept {
  // A null pattern goes with length 0, a given one with -1, which makes ICU count up to the
  // terminator.
  UDateFormat* format =
      udat_open(timeStyle, dateStyle, locale, zone, -1, pattern, pattern ? -1 : 0, status);
  if (U_FAILURE(*status) && format) {
    udat_close(format);
    format = nullptr;
  }
  return DateFormatHolder(format);
}

NumberFormatHolder NumberFormatOpen(UNumberFormatStyle style, const UChar* pattern,
                                    const char* locale, UErrorCode* status) noexcept {
  UNumberFormat* format = unum_open(style, pattern, pattern ? -1 : 0, locale, nullptr, status);
  if (U_FAILURE(*status) && format) {
    unum_close(format);
    format = nullptr;
  }
  return NumberFormatHolder(format);
}
