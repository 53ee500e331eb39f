// The input mask of a text field: whether a prospective text fits the mask,
// the text to show (with the mask's case conversion applied) and the literal
// text the mask expects next, so that the field can complete it. The
// separators follow the user's locale (LocaleSeparatorsGet; tests pin them
// with LocaleInfoQuerySet).
#pragma once

#include "core/base/api.h"
#include "core/strings/string_record.h"

// True when `text` fits `mask`. `accepted` and `following` (each may be
// null: not asked for) receive new UTF-8 strings, releasing what they held;
// the following text is made only when the text fits. A mask holding the
// reserved '~' raises InvalidArgumentException and does not fit. A refused
// text is refused at the character after the accepted text: count it in
// characters (the accepted text is UTF-8, so its bytes are not positions).
// Running out of memory gives false with both outputs null.
RT_ENTRY bool TextEditMaskCheck(StringRecord** text, StringRecord** mask, StringRecord** accepted,
                                StringRecord** following) noexcept;
