// The message-box entry points of compiled code. The text is split at its
// first blank line (CR LF CR LF) into the message and the explanation; a
// text that starts with the blank line, or has none, is all message. The box
// is always the platform's native one.
#pragma once

#include "core/strings/string_record.h"

// Both borrow their strings, so they come as holders by address (a null
// address or record is the empty text; a null title record: no title).
// Shows `text` with the title of the active window.
RT_ENTRY void MessageBoxEntry(StringRecord** text) noexcept;
// Shows `text` with `title` (null: no title) and the buttons of
// the classic buttons value; returns the classic code of the pressed
// button (1 OK, 2 Cancel, 3 Abort, 4 Retry, 5 Ignore, 6 Yes, 7 No).
RT_ENTRY int32_t MessageBoxWithButtonsEntry(StringRecord** text, int32_t buttons,
                                            StringRecord** title) noexcept;

// The split: *message and *explanation (null when none) receive new
// references. Character positions throughout, so multibyte and UTF-16
// texts are cut at the separator itself.
void MessageBoxSplit(StringRecord* text, StringRecord** message,
                     StringRecord** explanation) noexcept;
