// Locale-sensitive case mapping of texts. Each takes the locale by value
// (its reference belongs to the operation, which drops it before returning;
// null = ICU's root locale), borrows the text and stores in *out (no
// reference held on entry) a new text with one reference, cache 0 (mapping
// can change both the unit length and the cluster count). The empty text,
// and any ICU failure, give the empty text. Returns out.
#pragma once

#include "core/objects/object.h"
#include "core/strings/text_record.h"

// Upper case (u_strToUpper).
RT_ENTRY TextRecord** TextCaseMapA(RuntimeObject* locale /* by value */, TextRecord** out,
                                   TextRecord** text) noexcept;
// Lower case (u_strToLower).
RT_ENTRY TextRecord** TextCaseMapB(RuntimeObject* locale /* by value */, TextRecord** out,
                                   TextRecord** text) noexcept;
// Title case by the locale's word breaks (u_strToTitle).
RT_ENTRY TextRecord** TextTitleCase(RuntimeObject* locale /* by value */, TextRecord** out,
                                    TextRecord** text) noexcept;
