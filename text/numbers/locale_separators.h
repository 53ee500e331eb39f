// The user's number, date and time separators, read from the system's
// locale settings.
#pragma once

#include <string>

#include "core/strings/string_record.h"

// The separator items of the user default locale (the system's locale item
// numbers).
enum LocaleSeparatorItem : uint32_t {
  kLocaleDecimalSeparator = 14,
  kLocaleThousandsSeparator = 15,
  kLocaleDateSeparator = 29,
  kLocaleTimeSeparator = 30,
};

// The separator as UTF-8. A failed query gives the C locale's separator
// ("." "," "/" ":"); a separator longer than the usual 3 units is kept
// whole.
std::string LocaleSeparatorText(LocaleSeparatorItem item) noexcept;

// Fills each given holder (null: skipped) with a new UTF-8 string of the
// thousands, decimal, date and time separator, releasing what it held.
RT_ENTRY void LocaleSeparatorsGet(StringRecord** thousands, StringRecord** decimal,
                                  StringRecord** date, StringRecord** time) noexcept;

// Test seam: the query of one locale item into `buffer` (capacity in units,
// terminator included); returns the units written with the terminator, 0
// on failure. Null restores the system's query. Returns the previous one.
using LocaleInfoQuery = int (*)(uint32_t item, char16_t* buffer, int capacity);
LocaleInfoQuery LocaleInfoQuerySet(LocaleInfoQuery query) noexcept;
