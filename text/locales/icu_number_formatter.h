// The LocaleNumberFormatter of the ICU-backed locales.
#pragma once

#include "text/locales/locale.h"

// A formatter for the ICU locale identifier (null = ICU's default locale);
// null when memory is short. ICU formatters are opened on first use.
NumberFormatterHandle IcuNumberFormatterMake(const char* identifier) noexcept;
