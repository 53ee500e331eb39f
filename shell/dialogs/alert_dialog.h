// The alert dialog: a modal message with up to three buttons. This is the
// native-box form only: the dialog is shown through the platform's message
// box (the platform-hook table); the custom dialog window comes with the
// windows of the shell, and until then a dialog without the native-box flag
// is shown the same way.
#pragma once

#include "core/strings/string_record.h"

// Button sets of the classic buttons value (its low 4 bits).
enum AlertButtonSet : int32_t {
  kAlertOk = 0,
  kAlertOkCancel = 1,
  kAlertAbortRetryIgnore = 2,
  kAlertYesNoCancel = 3,
  kAlertYesNo = 4,
  kAlertRetryCancel = 5,
};

// Lives in the caller's storage. The string fields are holders (one
// reference each, null = none) that the caller may set, retaining what it
// stores; AlertDialogDestroy releases them.
struct AlertDialog {
  StringRecord* title;
  StringRecord* message;
  StringRecord* explanation;
  StringRecord* captions[3];  // action, cancel, alternate; null = not shown
  uint8_t nativeBox;
  uint8_t reserved[3];
  int32_t buttonSet;      // AlertButtonSet
  int32_t defaultButton;  // 0 first, 1 second, 2 third
  int32_t icon;           // 0 none, 0x10 stop, 0x20 question, 0x30 caution, 0x40 note
};
static_assert(sizeof(AlertDialog) == 40);
static_assert(offsetof(AlertDialog, title) == 0);
static_assert(offsetof(AlertDialog, message) == 4);
static_assert(offsetof(AlertDialog, explanation) == 8);
static_assert(offsetof(AlertDialog, captions) == 12);
static_assert(offsetof(AlertDialog, nativeBox) == 24);
static_assert(offsetof(AlertDialog, buttonSet) == 28);
static_assert(offsetof(AlertDialog, defaultButton) == 32);
static_assert(offsetof(AlertDialog, icon) == 36);

// Initialises `dialog` (whatever it held is ignored): no strings, an OK
// button, no icon, the native-box flag clear, and the title of the
// thread's active window (none when there is none).
RT_ENTRY void AlertDialogConstruct(AlertDialog* dialog) noexcept;
// Decodes a classic buttons value: the set from the low 4 bits (unknown
// sets as OK), the default button from 0x0300, the icon from 0x0070. Writes
// the classic result codes of the action, cancel and alternate buttons:
// the defaults 1, 2 and 5, then OK 1; OK/Cancel 1, 2; Abort/Retry/Ignore 4
// (Retry), 3 (Abort), 5 (Ignore); Yes/No/Cancel 6, 2, 7 (No); Yes/No 6 and
// alternate 7; Retry/Cancel 4 and 2. Null code addresses are skipped.
RT_ENTRY void AlertDialogSetButtons(AlertDialog* dialog, int32_t buttons, int32_t* action,
                                    int32_t* cancel, int32_t* alternate) noexcept;
// Shows the dialog modally (task-modal, `parent` may be null) with message
// and explanation joined by a blank line, and returns the button pressed:
// 1 action, 0 cancel, 2 alternate. A box that cannot be shown counts as
// cancel.
RT_ENTRY int32_t AlertDialogShow(AlertDialog* dialog, void* parent) noexcept;
// Releases every string of the dialog (not its storage).
RT_ENTRY void AlertDialogDestroy(AlertDialog* dialog) noexcept;
