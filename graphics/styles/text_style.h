// Text styles as controls and lists keep them, and the process-wide list of
// installed font families with their character sets.
#pragma once

#include "core/base/api.h"
#include "graphics/context/drawing_types.h"

// Name null, size 0, bold, italic, underline and unit 0. The name is not
// released: a caller that held one releases it first.
RT_ENTRY void TextStyleRecordClear(TextStyleRecord* record) noexcept;
// False, changing nothing, when the names are equal case-sensitively and
// size, bold, italic, underline and unit are equal; otherwise copies the
// source into the destination (the new name retained, the old released)
// and answers true. Null records: false.
RT_ENTRY RtBool TextStyleAssignIfChanged(TextStyleRecord* destination,
                                         const TextStyleRecord* source) noexcept;

// Number of installed font families (listed on first use, never refreshed).
RT_ENTRY int32_t FontFamilyCount() noexcept;
// The family's name (UTF-16, one reference for the caller) for 0 <= index
// < count, in the order the system listed them. Any other index raises
// OutOfBoundsException and gives null.
RT_ENTRY StringRecord* FontFamilyName(int32_t index) noexcept;
// The character set to use for the family named `fontName` (taken over;
// compared without regard to letter case): the system's preferred set when
// the family has it, else the family's first; the system's preferred set
// for a family that is not installed.
RT_ENTRY int32_t FontCharSetFor(StringByValue fontName) noexcept;
