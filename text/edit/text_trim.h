// Trimming white space (the Unicode White_Space property: spaces, tabs,
// line breaks, no-break and ideographic spaces, U+2028 and U+2029) from
// either end of a text. The text is borrowed; *out (no reference held on
// entry) receives a new record (cache 0) even when nothing was trimmed, or
// the empty text when only white space was there. Returns out.
#pragma once

#include "core/strings/text_record.h"

RT_ENTRY TextRecord** TextTrimLeft(TextRecord** out, TextRecord** text) noexcept;
RT_ENTRY TextRecord** TextTrimRight(TextRecord** out, TextRecord** text) noexcept;
RT_ENTRY TextRecord** TextTrim(TextRecord** out, TextRecord** text) noexcept;
