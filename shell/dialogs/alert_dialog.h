// The alert: a modal message with an icon, a title, a message, an
// explanation and up to three buttons (action, cancel, alternate).
//
// One record, two front doors. The record below lives either in a caller's
// storage (the message-box entry points put it on their stack) or as the
// private data of the framework's alert-dialog object (controls/dialogs/),
// and the entry points here take the record in both cases. It is shown
// either by the platform's message box (through the platform-hook table) or
// by the alert window of its own, which the controls layer installs
// (AlertWindowRunnerSet); until one is installed every alert takes the box.
//
// Buttons are named by meaning throughout (AlertButton). The platform box
// and the classic buttons value name them by position instead, and each
// button set has its own order (AlertButtonAtPosition), so every crossing
// between the two goes through that one table.
#pragma once

#include <string>

#include "core/objects/class_descriptor.h"
#include "core/strings/string_record.h"

// Button sets of the classic buttons value (its low 4 bits) and of the
// platform box (MB_OK ... MB_RETRYCANCEL).
enum AlertButtonSet : int32_t {
  kAlertSetFromVisibility = -1,  // chosen from the visible buttons
  kAlertOk = 0,
  kAlertOkCancel = 1,
  kAlertAbortRetryIgnore = 2,
  kAlertYesNoCancel = 3,
  kAlertYesNo = 4,
  kAlertRetryCancel = 5,
};

// A button by meaning; also the pressed-button result of showing.
enum AlertButton : int32_t {
  kAlertNoButton = -1,
  kAlertCancel = 0,
  kAlertAction = 1,
  kAlertAlternate = 2,
};

enum AlertIcon : int32_t {
  kAlertIconNone = -1,
  kAlertIconInformation = 0,
  kAlertIconWarning = 1,
  kAlertIconStop = 2,
  kAlertIconQuestion = 3,
};

// The string fields are holders (one reference each, null = empty).
struct AlertDialog {
  RuntimeObject* buttons[3];       // cancel, action, alternate (by AlertButton); owned
  int32_t icon;                    // AlertIcon
  StringRecord* title;
  StringRecord* message;
  StringRecord* explanation;
  uint8_t cancelVisible;
  uint8_t alternateVisible;        // the action button always shows
  uint8_t reserved0[2];
  StringRecord* captions[3];       // by AlertButton; empty = the button's default caption
  int32_t defaultButton;           // AlertButton
  int32_t cancelDesignation;       // AlertButton that Escape means
  uint8_t useMessageBox;           // 1: the platform box
  uint8_t reserved1[3];
  int32_t dialogStyle;             // 0 buttons to the right, 1 centred
  void* parent;                    // native window to show within, or null
  int32_t buttonSet;               // AlertButtonSet
  int32_t messageBoxFlags;         // the box's style word of the last show
};
static_assert(sizeof(AlertDialog) == 72);
static_assert(offsetof(AlertDialog, icon) == 12);
static_assert(offsetof(AlertDialog, title) == 16);
static_assert(offsetof(AlertDialog, cancelVisible) == 28);
static_assert(offsetof(AlertDialog, captions) == 32);
static_assert(offsetof(AlertDialog, defaultButton) == 44);
static_assert(offsetof(AlertDialog, useMessageBox) == 52);
static_assert(offsetof(AlertDialog, dialogStyle) == 56);
static_assert(offsetof(AlertDialog, buttonSet) == 64);
static_assert(offsetof(AlertDialog, messageBoxFlags) == 68);

// Initialises `dialog` (whatever it held is ignored): the three button
// objects (null where memory ran out: such a button has no object), the
// information icon, the action button as default, Escape meaning cancel,
// only the action button visible, centred buttons, the set chosen from
// visibility, and the caption of the front window as title. Returns the
// use-message-box byte (0: the alert window).
RT_ENTRY RtBool AlertDialogConstruct(AlertDialog* dialog) noexcept;
// Decodes a classic buttons value: the set from the low 4 bits (unknown sets
// keep OK), the default button from 0x0300 as a position in the set's own
// order (a position the set does not have: no default), the icon from
// 0x0070 (0x10 stop, 0x20 question, 0x30 warning, 0x40 information,
// anything else none). Writes the classic result codes of the action,
// cancel and alternate buttons: the defaults 1, 2 and 5, then OK 1;
// OK/Cancel 1, 2; Abort/Retry/Ignore 4 (Retry), 3 (Abort), 5 (Ignore);
// Yes/No/Cancel 6, 2, 7 (No); Yes/No 6 and alternate 7; Retry/Cancel 4 and
// 2. Null code addresses are skipped; a null dialog only writes the codes.
RT_ENTRY void AlertDialogSetButtons(AlertDialog* dialog, int32_t buttons, int32_t* action,
                                    int32_t* cancel, int32_t* alternate) noexcept;
// Shows the dialog modally (`parent`: the native window the alert window is
// shown within, or null; the platform box is task-modal without owner) and
// returns the button pressed (AlertButton): -1 when none was, as when the
// box could not be shown.
RT_ENTRY int32_t AlertDialogShow(AlertDialog* dialog, void* parent) noexcept;
// Releases the three buttons (which forget the dialog first, so one that
// user code still holds answers as a button of no dialog) and every string;
// the storage is the caller's.
RT_ENTRY void AlertDialogDestroy(AlertDialog* dialog) noexcept;

// ---- The button objects -------------------------------------------------------------

RT_DECLARE_BUILTIN_CLASS(AlertActionButton);
RT_DECLARE_BUILTIN_CLASS(AlertCancelButton);
RT_DECLARE_BUILTIN_CLASS(AlertAlternateButton);
struct AlertButtonData {
  AlertDialog* dialog;  // not counted: the dialog owns the button
};

// The flags of a button: which 0 visible (the action button always), 1 the
// default button, 2 the button Escape means. A button of no dialog answers
// false and ignores sets. Setting visibility on the action button does
// nothing; clearing default or cancel leaves the dialog without one.
RT_ENTRY RtBool AlertButtonFlagGet(RuntimeObject* button, int32_t which) noexcept;
RT_ENTRY void AlertButtonFlagSet(RuntimeObject* button, int32_t which, RtBool value) noexcept;
// The caption the application set (the caller's reference; empty means the
// default caption); the setter keeps its own reference.
RT_ENTRY StringRecord* AlertButtonCaptionGet(RuntimeObject* button) noexcept;
RT_ENTRY void AlertButtonCaptionSet(RuntimeObject* button, StringRecordRef caption) noexcept;

// ---- The table between meanings and positions ----------------------------------------

// Which button of `set` stands at `position` (0 first) in the platform box
// and the classic value: OK/Cancel and Retry/Cancel action, cancel;
// Abort/Retry/Ignore cancel, action, alternate; Yes/No/Cancel action,
// alternate, cancel; Yes/No action, alternate. -1 past the set's end.
int32_t AlertButtonAtPosition(int32_t set, int32_t position) noexcept;
// The inverse: the position of `button` in `set`, -1 when the set lacks it.
int32_t AlertPositionOfButton(int32_t set, int32_t button) noexcept;
// The platform box's set for the dialog: its own set, or for -1 (or any
// other value) the one the visible buttons make.
int32_t AlertEffectiveSet(const AlertDialog& dialog) noexcept;
// The box's style word: icon, set and default position (MB_DEFBUTTON2/3);
// a bad icon or default is a failed check and adds nothing.
uint32_t AlertMessageBoxFlags(const AlertDialog& dialog) noexcept;
// The pressed button of a box result: IDOK 1, IDCANCEL 0, IDABORT 0,
// IDRETRY 1, IDIGNORE 2, IDYES 1, IDNO 2; 0 -1; anything else a failed
// check and -1.
int32_t AlertButtonFromBoxResult(int32_t result) noexcept;
// The dialog's text for the box: the message, and after a blank line the
// explanation when it is not empty. Empty when memory runs out.
std::u16string AlertBoxText(const AlertDialog& dialog);
// The caption a button shows: its own, or the default of its kind ("OK",
// "Cancel", "Don't Save").
std::u16string AlertButtonCaption(const AlertDialog& dialog, int32_t button);

// ---- The alert window ----------------------------------------------------------------

// Runs the alert window for `dialog` within `parent` (may be null) and
// returns the button pressed (AlertButton). Installed by the controls layer.
using AlertWindowRunner = int32_t (*)(AlertDialog* dialog, void* parent);
AlertWindowRunner AlertWindowRunnerSet(AlertWindowRunner runner) noexcept;
