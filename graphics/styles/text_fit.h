// Fitting captions to a width: how many bytes of a text fit, and drawing a
// text cut to a width with a suffix (an ellipsis, say).
#pragma once

#include <cstdint>
#include <vector>

#include "core/base/api.h"
#include "core/strings/string_record.h"

class DrawingContext;

// The byte offsets where a text may be cut, ascending, from 0 to the byte
// length: grapheme-cluster boundaries for UTF-8, UTF-16 and UTF-32 text
// (malformed UTF-8 bytes are one cluster each), lead-byte boundaries for
// double-byte code pages, every byte for other 8-bit encodings. Null or
// empty: {0}. Empty only when memory runs out.
std::vector<int32_t> TextCutOffsets(StringRecord* text) noexcept;

// How many bytes of `text` (taken over) fit in `width` pixels of the
// context's font, cut only where TextCutOffsets allows: the whole byte
// length when the whole text is narrower than `width`; 0 for a width or a
// font without width. With `wordBreak` the cut moves back to the last
// space or tab at or before it and then forward past the spaces and tabs
// there (code units are tested, not bytes, in UTF-16 and UTF-32 text).
// Null context: 0.
RT_ENTRY int32_t TextFitLength(DrawingContext* context, StringByValue text, int32_t width,
                               RtBool wordBreak) noexcept;
// Draws `text` at (x, y) (baseline) when it is narrower than `width`;
// otherwise the longest prefix that fits together with `suffix`, followed
// by the suffix; nothing when the suffix alone is as wide as `width`. Both
// texts are taken over. Nothing without a context or target.
RT_ENTRY void DrawStringTruncated(DrawingContext* context, StringByValue text, int32_t x,
                                  int32_t y, int32_t width, StringByValue suffix,
                                  int32_t extra) noexcept;
