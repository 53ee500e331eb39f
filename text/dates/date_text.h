// Dates as text: the user locale's layouts, the fixed SQL layouts, the
// free-text parse, and the exported entry points of the date class.
#pragma once

#include "core/objects/class_ref.h"
#include "text/dates/date_parse.h"
#include "text/dates/date_record.h"

// out = the pattern with full weekday and month names made three-letter
// ("dddd, MMMM d, yyyy" -> "ddd, MMM d, yyyy"); quoted parts kept. The
// pattern holder is borrowed; out keeps the pattern's encoding.
RT_ENTRY void DatePatternAbbreviate(StringRecord** pattern, StringRecord** out) noexcept;
// order[0..2] = the positions of month, day and year in the user's
// short-date pattern.
RT_ENTRY void DateFieldOrderGet(int32_t* order) noexcept;
// The user locale's full and abbreviated month names.
MonthNames MonthAbbreviationsGet() noexcept;

// A new ASCII string "yyyy-MM-dd" of the date (null for a null date).
RT_ENTRY StringRecord* DateSqlDateText(RuntimeObject* date) noexcept;
// A new ASCII string "yyyy-MM-dd HH:mm:ss" of the date (null for a null date).
RT_ENTRY StringRecord* DateFormatSqlStyle(RuntimeObject* date) noexcept;
// Property setters (date, ignored word, borrowed string holder): set the
// date from "yyyy-MM-dd" (the day is the first two characters of the third
// field), or from "yyyy-MM-dd" with an optional " HH:mm:ss". A text that
// does not split into those fields raises InvalidArgumentException and
// changes nothing.
RT_ENTRY void DateSqlDateSet(RuntimeObject* date, int32_t ignored, StringRecord** text) noexcept;
RT_ENTRY void DateSqlStyleSet(RuntimeObject* date, int32_t ignored, StringRecord** text) noexcept;

// ---- Entry points of the date class ----------------------------------------------
// A null date, or one without a record, gives 0, 0.0, null or false.

RT_ENTRY int32_t DateComponentGet(RuntimeObject* date, int32_t index) noexcept;
RT_ENTRY void DateComponentSet(RuntimeObject* date, int32_t index, int32_t value) noexcept;
// A new UTF-8 string of the date's text of that kind.
RT_ENTRY StringRecord* DateText(RuntimeObject* date, int32_t kind) noexcept;
RT_ENTRY double DateTotalSeconds(RuntimeObject* date) noexcept;
RT_ENTRY void DateTotalSecondsSet(RuntimeObject* date, int32_t ignored, double seconds) noexcept;
RT_ENTRY double DateGmtOffset(RuntimeObject* date) noexcept;
// Keeps the moment and moves the wall-clock fields by the change of offset.
RT_ENTRY void DateGmtOffsetSet(RuntimeObject* date, int32_t ignored, double hours) noexcept;
// Parses the text (borrowed) into a new date; on success the date replaces
// the holder's old one and the result is true; otherwise the holder is left
// alone and the result is false.
RT_ENTRY RtBool DateFromString(StringRecord** text, RuntimeObject** holder) noexcept;
// -1, 0 or 1 by the local total seconds; a null date sorts first.
RT_ENTRY int32_t DateCompare(RuntimeObject* a, RuntimeObject* b) noexcept;
// A new date (the caller's reference) set to now, then to the date when
// year, month and day are all non-zero, and always to the time of day. A
// class that cannot be resolved or an object that cannot be made is a
// failed check: null.
RT_ENTRY RuntimeObject* DateFromComponents(int32_t year, int32_t month, int32_t day, int32_t hour,
                                           int32_t minute, int32_t second) noexcept;
// A new date from "yyyy-MM-dd[ HH:mm:ss]" (text taken over); null when the
// text does not have that form (InvalidArgumentException raised).
RT_ENTRY RuntimeObject* DateFromSqlStyleText(StringByValue text) noexcept;
// out = DateFormatSqlStyle of the date; a null date is a failed check and
// gives the empty string. Returns out.
RT_ENTRY StringRecord** DateSqlStyleText(StringRecord** out, RuntimeObject* date) noexcept;
// The date class's reference (name "Date"), made on first use.
RT_ENTRY ClassRef* DateClassRef() noexcept;
