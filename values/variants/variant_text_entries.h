// The dynamic-value entry points that give a value's text or its object.
#pragma once

#include "values/variants/variant.h"

// The value's text (borrowed value; a new string for the caller): Single
// and Double with 7 significant digits and the user's decimal separator,
// Currency exactly (up to four fraction digits) with the same separator,
// every other kind as VariantToString. Nil gives null.
RT_ENTRY StringRecord* VariantToStringEntry(VariantValue value) noexcept;
// The value's object with one reference for the caller; nil gives null; a
// value that holds no object raises TypeMismatchException and gives null.
RT_ENTRY RuntimeObject* VariantToObjectEntry(VariantValue value) noexcept;
