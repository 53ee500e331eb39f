// Joining texts.
#pragma once

#include "core/strings/text_record.h"

// *out (no reference held) receives a followed by b (both borrowed). An empty
// operand shares the other record (one added reference); otherwise a new
// record with cache 0 (clusters may merge across the seam). Out of memory
// stores null. Returns out.
RT_ENTRY TextRecord** TextConcat(TextRecord** out, TextRecord* a, TextRecord* b) noexcept;
// TextConcat with the left operand first.
RT_ENTRY TextRecord** TextConcatMethod(TextRecord* a, TextRecord** out, TextRecord* b) noexcept;
