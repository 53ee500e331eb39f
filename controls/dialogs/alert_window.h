// The alert's own window: the icon, the message and the explanation above
// a row of native push buttons, shown modally. The shell shows an alert
// here when its use-message-box byte is clear (AlertWindowInstall puts the
// runner in the shell's slot); the framework's alert-dialog object is the
// front door application code uses.
#pragma once

#include <windows.h>

#include <string>

#include "shell/dialogs/alert_dialog.h"

// Measures `text` in the font of `role` (0 message, 1 explanation, 2
// buttons): unwrapped when wrapWidth is 0, else wrapped to it.
using AlertTextMeasure = SIZE (*)(const std::u16string& text, int32_t role, int32_t wrapWidth);

// The window's client layout. Rectangles of hidden buttons are empty.
struct AlertWindowLayout {
  int32_t width = 0, height = 0;
  RECT icon{}, message{}, explanation{};
  RECT buttons[3]{};  // by AlertButton
};

inline constexpr int32_t kAlertIconSize = 32;
inline constexpr int32_t kAlertMinimumButtonWidth = 69;
inline constexpr int32_t kAlertMaximumWidth = 512;

// Lays the dialog's window out for a screen `screenWidth` wide.
AlertWindowLayout AlertWindowLayoutCompute(const AlertDialog& dialog, int32_t screenWidth,
                                           AlertTextMeasure measure) noexcept;
// The caption as the window shows it: accelerator markers removed ("&&"
// stays one "&").
std::u16string AlertCaptionShown(const std::u16string& caption);

// Shows the window within `parent` (a native window, or null; disabled for
// the run and activated again after) and returns the button pressed:
// action 1, cancel 0, alternate 2; the close box counts as cancel; -1 when
// the window could not be made.
int32_t AlertWindowRun(AlertDialog* dialog, void* parent) noexcept;
// The native window of the run in progress (null when none), for tests
// that close it as a person would.
HWND AlertWindowCurrent() noexcept;
// Puts AlertWindowRun into the shell's slot (ControlsInstall).
void AlertWindowInstall() noexcept;

// ---- The framework object -------------------------------------------------------------

// Its private data is the shell's alert record, made at construction and
// destroyed with the object.
RT_DECLARE_BUILTIN_CLASS(AlertDialog);
AlertDialog* AlertDialogRecordOf(RuntimeObject* dialog) noexcept;

// Icon -1 none, 0 information, 1 warning, 2 stop, 3 question; another
// value raises InvalidArgumentException and keeps the icon.
RT_ENTRY void AlertDialogIconSet(RuntimeObject* dialog, int32_t ignored, int32_t icon) noexcept;
RT_ENTRY int32_t AlertDialogIconGet(RuntimeObject* dialog, int32_t ignored) noexcept;
// The button object (the caller's reference): 0 cancel, 1 action, 2
// alternate; null for other values.
RT_ENTRY RuntimeObject* AlertDialogButtonGet(RuntimeObject* dialog, int32_t which) noexcept;
// The texts (the caller's reference) and their setters (a reference of
// their own; the old text released).
RT_ENTRY StringRecord* AlertDialogTitleGet(RuntimeObject* dialog, int32_t ignored) noexcept;
RT_ENTRY void AlertDialogTitleSet(RuntimeObject* dialog, int32_t ignored,
                                  StringRecordRef text) noexcept;
RT_ENTRY StringRecord* AlertDialogMessageGet(RuntimeObject* dialog, int32_t ignored) noexcept;
RT_ENTRY void AlertDialogMessageSet(RuntimeObject* dialog, int32_t ignored,
                                    StringRecordRef text) noexcept;
RT_ENTRY StringRecord* AlertDialogExplanationGet(RuntimeObject* dialog, int32_t ignored) noexcept;
RT_ENTRY void AlertDialogExplanationSet(RuntimeObject* dialog, int32_t ignored,
                                        StringRecordRef text) noexcept;
// Shows the dialog (without parent, or within the framework window's view)
// and returns the pressed button's object (the caller's reference), or
// null when none was pressed.
RT_ENTRY RuntimeObject* AlertDialogShowModal(RuntimeObject* dialog) noexcept;
RT_ENTRY RuntimeObject* AlertDialogShowModalWithin(RuntimeObject* dialog,
                                                   RuntimeObject* window) noexcept;
