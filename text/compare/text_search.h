// Collation-aware search by grapheme-cluster index.
#pragma once

#include "text/compare/text_compare.h"

// Zero-based cluster index of the first match of *pattern in *text at or
// after cluster `start` (a start below 0 counts as 0), or -1. An empty
// pattern gives start unchanged; an empty text gives -1. Matching uses the
// options' locale collation (root without a locale) at primary strength
// unless case-sensitive; a match beginning inside a cluster gets the index of
// the following cluster. Null options mean {no locale, not case-sensitive}.
RT_ENTRY int32_t TextIndexOf(TextRecord** text, TextRecord** pattern, int32_t start,
                             const TextCompareOptions* options) noexcept;
