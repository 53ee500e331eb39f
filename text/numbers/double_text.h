// Double and Single text in the C locale (full stop as the decimal point,
// whatever the user's settings), and the C-locale reading of a double.
// Pure code: no platform header, no process locale.
//
// Non-finite values are written "inf", "-inf" and "nan".
#pragma once

#include <cstddef>
#include <string>

#include "core/base/api.h"

// The shortest text that reads back as exactly `value`: the shorter of the
// fixed form and the exponent form (1e+21), the fixed one on a tie. -0 gives
// "-0".
std::string DoubleToShortestText(double value);
// The same for a Single (the shortest text that reads back as that float).
std::string SingleToShortestText(float value);

// The automatic form with `precision` significant digits (at least 1): a
// magnitude of 1e15 or above, or below 1e-4 and not zero, takes the exponent
// form d.ddde+x (all precision digits kept, no leading zeros in the
// exponent); every other value the fixed form, its trailing fraction zeros
// and point removed. Zero (also -0) gives "0", and a result that is all
// zeros never carries a minus sign.
std::string DoubleToTextWithPrecision(double value, int precision);

// The fixed (`fixed` true, `digits` fraction digits) or exponent form
// (`digits` significant digits, at least 1) as printf's %.*f and %.*e write
// it, the exponent without leading zeros ("1.23e+4", "5e+0"). Zero becomes
// positive zero and an all-zero result loses its minus sign.
std::string DoubleToFixedOrExponentText(double value, bool fixed, int digits);

// Reads a double at the start of a NUL-terminated byte text in the C
// locale: leading white space, an optional sign, then decimal digits with an
// optional point and exponent, or "inf"/"infinity"/"nan" in any letter
// case. Stores the value (0 when there is no number; an overflow gives the
// signed infinity, an underflow the signed zero) and returns the number of
// bytes read (0 when there is no number). Null text: 0.
size_t CLocaleReadDouble(const char* text, double* value) noexcept;

// The double at the start of the text (0 when there is none); what follows
// the number is not examined.
RT_ENTRY double CLocaleParseDouble(const char* text) noexcept;
