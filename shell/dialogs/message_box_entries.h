// The message-box entry points of compiled code. The text is split at its
// first blank line (CR LF CR LF) into the message and the explanation; a
// text that starts with the blank line, or has none, is all message. The box
// is always the platform's native one.
#pragma once

#include "core/strings/string_record.h"

// Shows `text` (borrowed) with the title of the active window.
RT_ENTRY void MessageBoxEntry(StringRecordRef text) noexcept;
// Shows `text` with `title` (borrowed; null: no title) and the buttons of
// the classic buttons value; returns the classic code of the pressed
// button (1 OK, 2 Cancel, 3 Abort, 4 Retry, 5 Ignore, 6 Yes, 7 No).
RT_ENTRY int32_t MessageBoxWithButtonsEntry(StringRecordRef text, int32_t buttons,
                                            StringRecordRef title) noexcept;

// The split: *message and *explanation (null when none) receive new
// references. Character positions throughout, so multibyte and UTF-16
// texts are cut at the separator itself.
void MessageBoxSplit(StringRecord* text, StringRecord** message,
                     StringRecord** explanation) noexcept;
