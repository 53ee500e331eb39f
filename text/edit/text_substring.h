// Cutting texts by grapheme clusters, and prefix and suffix tests. Indexes
// and counts are zero-based cluster indexes and counts; texts are borrowed
// (passed by address, null = the empty text); *out holds no reference on
// entry and receives one reference owned by the caller (null = empty). The
// inputs are read before *out is written.
#pragma once

#include "text/compare/text_compare.h"

// `count` clusters from cluster `start`; a negative count takes the rest of
// the text. A start outside 0..length-1 or a count of 0 gives the empty
// text. The result caches the number of clusters it took (0 when the count
// was negative). Only the options' locale is used (for the break rules).
// When no break iterator can be opened: failed check, the empty text.
// Returns out.
RT_ENTRY TextRecord** TextSubstring(TextRecord** out, TextRecord** text, int32_t start,
                                    int32_t count, const TextCompareOptions* options) noexcept;
// The first n clusters (TextSubstring (0, n)).
RT_ENTRY TextRecord** TextLeft(TextRecord** out, TextRecord** text, int32_t n) noexcept;
// The last n clusters: n of 0 or less gives the empty text, n at least the
// length the same record (one reference added). Walks back from the end
// only as far as n clusters.
RT_ENTRY TextRecord** TextRight(TextRecord** out, TextRecord** text, int32_t n) noexcept;
// n clusters from cluster `start` (TextSubstring (start, n)).
RT_ENTRY TextRecord** TextMid(TextRecord** out, TextRecord** text, int32_t start,
                              int32_t n) noexcept;

// True when the text's first (last) n clusters compare equal to the prefix
// (suffix) of n clusters under the options (TextCompareWithOptions); so a
// text begins with the upper-case form of its own first letters unless
// case-sensitive. A prefix longer than the text compares the whole text.
RT_ENTRY RtBool TextBeginsWith(TextRecord** text, TextRecord** prefix,
                               const TextCompareOptions* options) noexcept;
RT_ENTRY RtBool TextEndsWith(TextRecord** text, TextRecord** suffix,
                             const TextCompareOptions* options) noexcept;
