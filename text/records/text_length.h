// Grapheme-cluster counts of texts.
#pragma once

#include "core/strings/text_record.h"

// Number of grapheme clusters of `length` units (ICU character breaks, root
// locale). Touches no cache. Null units or length <= 0 give 0. When the break
// iterator cannot be opened a failed check is reported and the unit count is
// returned.
RT_ENTRY int32_t TextCharacterCount(const char16_t* units, int32_t length) noexcept;

// Cluster count of a text (borrowed) through its cache: null gives 0; a
// cache below 1 is counted now and stored in the record.
RT_ENTRY int32_t TextLength(TextRecord* text) noexcept;

// True when the record is null, has null units, a length of 0 or a cluster
// count of 0 (counted now and cached when not yet known).
RT_ENTRY RtBool TextIsEmpty(TextRecord* text) noexcept;
