// printf-style formatting in the C locale: the full stop as the decimal
// point whatever the process locale, and floating-point conversions
// rounded correctly (an exact tie to even, as IEEE arithmetic rounds) with
// at least two exponent digits, as the C standard writes them.
#pragma once

#include <cstdarg>
#include <string>

// Appends the formatted text of `format` and its arguments to *out. The
// conversions are those of the C run time's printf (flags "-+ #0", width
// and precision, either of them `*`, the length modifiers h, hh, l, ll, L,
// w, z, t, j, I, I32 and I64); e, E, f, F, g and G are written by the
// library itself, every other conversion by the run time's formatter in its
// C locale. Infinities and NaNs read "inf" and "nan" ("INF", "NAN" for the
// upper-case conversions). False, with *out holding the text before it,
// for a conversion the formatter does not know or a format that ends inside
// a conversion; `arguments` is consumed either way.
bool CLocaleFormatV(std::string* out, const char* format, va_list arguments) noexcept;
