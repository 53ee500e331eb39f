/*
 * Keeps the state of a modal alert, shows it through an installed window runner or the platform's
 * message box, and reports the answer as one of three button numbers. AlertDialogConstruct must
 * run first and AlertDialogDestroy last; in between, AlertDialogSetButtons and the button setters
 * change what AlertDialogShow presents. The button objects hold just a pointer back to the dialog,
 * while captions, visibility and the default live in the dialog under the button's number. One
 * position table serves both directions of the mapping, so defaults read from flags and written to
 * flags agree.
 */
#include "shell/dialogs/alert_dialog.h"

#include <windows.h>

#include "core/base/check.h"
#include "core/base/memory.h"
#include "core/strings/string_core.h"
#include "core/strings/string_services.h"
#include "core/windows/window_services.h"
#include "graphics/context/drawing_context.h"
#include "shell/platform/platform_hooks.h"

RT_DEFINE_BUILTIN_CLASS(AlertActionButton, nullptr, nullptr, sizeof(RuntimeObject),
                        AlertButtonData, nullptr);
RT_DEFINE_BUILTIN_CLASS(AlertCancelButton, nullptr, nullptr, sizeof(RuntimeObject),
                        AlertButtonData, nullptr);
RT_DEFINE_BUILTIN_CLASS(AlertAlternateButton, nullptr, nullptr, sizeof(RuntimeObject),
                        AlertButtonData, nullptr);

namespace {

// While this is null, AlertDialogShow uses the message box even for a dialog that does not ask for
// it.
AlertWindowRunner g_windowRunner = nullptr;

// By AlertButton.
ClassDescriptor* const kButtonDescriptors[3] = {&AlertCancelButtonDescriptor,
                                                &AlertActionButtonDescriptor,
                                                &AlertAlternateButtonDescriptor};

// The buttons of each set in the platform box's order, by AlertButton.
constexpr int32_t kPositions[6][3] = {
    {kAlertAction, -1, -1},                          // OK
    {kAlertAction, kAlertCancel, -1},                // OK, Cancel
    {kAlertCancel, kAlertAction, kAlertAlternate},   // Abort, Retry, Ignore
    {kAlertAction, kAlertAlternate, kAlertCancel},   // Yes, No, Cancel
    {kAlertAction, kAlertAlternate, -1},             // Yes, No
    {kAlertAction, kAlertCancel, -1},                // Retry, Cancel
};

StringRecord* Ascii(const char* text) {
  return StringMake(text, uint32_t(std::char_traits<char>::length(text)), Encoding::ASCII);
}

// Takes over the caller's reference to `value`. The slot is rewritten before the old string is
// released, so it never points at a released record.
void Replace(StringRecord** slot, StringRecord* value) {
  StringRecord* old = *slot;
  *slot = value;
  StringRelease(old);
}

// The button's dialog and meaning; null for a button of no dialog.
AlertDialog* DialogOf(RuntimeObject* button, int32_t* which) {
  // The index of the matching class is also the button's number. A button whose dialog was
  // destroyed matches as well but yields the null dialog that AlertDialogDestroy left in it.
  for (int32_t i = 0; i < 3; ++i) {
    if (auto* data = ClassPrivateDataIfInstance<AlertButtonData>(*kButtonDescriptors[i], button)) {
      *which = i;
      return data->dialog;
    }
  }
  return nullptr;
}

}  // namespace

int32_t AlertButtonAtPosition(int32_t set, int32_t position) noexcept {
  if (set < 0 || set > 5 || position < 0 || position > 2) return -1;
  return kPositions[set][position];
}

// Negative buttons are refused up front because -1 also fills the unused cells: in set 0 it would
// otherwise be found at position 1.
int32_t AlertPositionOfButton(int32_t set, int32_t button) noexcept {
  if (set < 0 || set > 5 || button < 0) return -1;
  for (int32_t p = 0; p < 3; ++p)
    if (kPositions[set][p] == button) return p;
  return -1;
}

// An explicit set wins over the visibility flags. The flags decide only when the stored set is
// outside the range, for example cancel visible and alternate hidden gives OK, Cancel.
int32_t AlertEffectiveSet(const AlertDialog& d) noexcept {
  if (d.buttonSet >= kAlertOk && d.buttonSet <= kAlertRetryCancel) return d.buttonSet;
  if (d.alternateVisible) return d.cancelVisible ? kAlertYesNoCancel : kAlertYesNo;
  return d.cancelVisible ? kAlertOkCancel : kAlertOk;
}

uint32_t AlertMessageBoxFlags(const AlertDialog& d) noexcept {
  uint32_t flags = 0;
  switch (d.icon) {
    case kAlertIconInformation: flags = MB_ICONINFORMATION; break;
    case kAlertIconWarning: flags = MB_ICONWARNING; break;
    case kAlertIconStop: flags = MB_ICONSTOP; break;
    case kAlertIconQuestion: flags = MB_ICONQUESTION; break;
    case kAlertIconNone: break;
    default: CheckFailedFormat(__FILE__, __LINE__, "bad alert icon", "", "%d", int(d.icon)); break;
  }
  const int32_t set = AlertEffectiveSet(d);
  // The set numbers equal the platform's MB_ button types (0 for OK up to 5 for Retry, Cancel), so
  // the set goes into the low bits unchanged.
  flags |= uint32_t(set);
  if (d.defaultButton < -1 || d.defaultButton > 2) {
    CheckFailedFormat(__FILE__, __LINE__, "bad alert default button", "", "%d",
                      int(d.defaultButton));
    return flags;
  }
  // A default the box does not show leaves the box's own (its first button).
  const int32_t position = AlertPositionOfButton(set, d.defaultButton);
  // The platform counts default buttons in steps of 0x100. In Yes, No, Cancel the cancel button is
  // at position 2 and gives 0x200; position 0 and "not shown" (-1) add nothing.
  if (position > 0) flags |= uint32_t(position) << 8;
  return flags;
}

// Follows the roles of the position table: Abort is the cancel button and Retry the action button
// in both sets that have it. The box returns 0 when it could not be shown, which counts as no
// button.
int32_t AlertButtonFromBoxResult(int32_t result) noexcept {
  switch (result) {
    case 0: return kAlertNoButton;
    case IDOK: return kAlertAction;
    case IDCANCEL: return kAlertCancel;
    case IDABORT: return kAlertCancel;
    case IDRETRY: return kAlertAction;
    case IDIGNORE: return kAlertAlternate;
    case IDYES: return kAlertAction;
    case IDNO: return kAlertAlternate;
    default:
      CheckFailedFormat(__FILE__, __LINE__, "unknown message box result", "", "%d", int(result));
      return kAlertNoButton;
  }
}

std::u16string AlertBoxText(const AlertDialog& d) {
  // A lack of memory becomes an empty text here, since AlertDialogShow is noexcept and an
  // exception reaching it would end the process.
  try {
    std::u16string text = StringUnitsOf(d.message);
    const std::u16string explanation = StringUnitsOf(d.explanation);
    // The blank line is added only with an explanation. With an empty message the text then starts
    // with these breaks.
    if (!explanation.empty()) text += u"\r\n\r\n" + explanation;
    return text;
  } catch (...) {
    return std::u16string();
  }
}

// The defaults stand in button-number order: cancel, action, alternate. An empty caption counts as
// unset.
std::u16string AlertButtonCaption(const AlertDialog& d, int32_t button) {
  static constexpr const char16_t* kDefaults[3] = {u"Cancel", u"OK", u"Don't Save"};
  if (button < 0 || button > 2) return std::u16string();
  try {
    std::u16string caption = StringUnitsOf(d.captions[button]);
    return caption.empty() ? std::u16string(kDefaults[button]) : caption;
  } catch (...) {
    return std::u16string();
  }
}

AlertWindowRunner AlertWindowRunnerSet(AlertWindowRunner runner) noexcept {
  AlertWindowRunner previous = g_windowRunner;
  g_windowRunner = runner;
  return previous;
}

// Overwrites the storage without releasing earlier contents, so a dialog already in use must pass
// through AlertDialogDestroy before it is constructed again.
RT_ENTRY RtBool AlertDialogConstruct(AlertDialog* dialog) noexcept {
  if (!dialog) return 1;
  *dialog = AlertDialog{};
  for (int32_t i = 0; i < 3; ++i) {
    RuntimeObject* button = nullptr;
    ClassNewInstance(kButtonDescriptors[i], &button);
    if (button && ObjectIsStandIn(button)) button = nullptr;
    // The button keeps the dialog's plain address, so the dialog must stay where it is in memory
    // while its buttons are attached. A button that could not be made leaves a null slot, which
    // AlertDialogDestroy skips.
    if (auto* data = button ? static_cast<AlertButtonData*>(
                                  ClassPrivateData(kButtonDescriptors[i], button))
                            : nullptr)
      data->dialog = dialog;
    dialog->buttons[i] = button;
  }
  dialog->icon = kAlertIconInformation;
  dialog->defaultButton = kAlertAction;
  dialog->cancelDesignation = kAlertCancel;
  dialog->dialogStyle = 1;
  dialog->buttonSet = kAlertSetFromVisibility;
  // The title starts as the caption of the front window, and stays null when there is no such
  // window or its caption is empty.
  if (HWND front = static_cast<HWND>(FrontWindowHandleGet())) {
    const int length = GetWindowTextLengthW(front);
    if (length > 0) {
      if (auto* units = static_cast<wchar_t*>(RtAlloc(sizeof(wchar_t) * (length + 1)))) {
        const int n = GetWindowTextW(front, units, length + 1);
        // The copied count is used rather than the earlier length, which can be larger than the
        // text actually retrieved.
        if (n > 0) StringFromUTF16Units(&dialog->title, reinterpret_cast<char16_t*>(units), n);
        RtFree(units);
      }
    }
  }
  // With the style set to 1 above this yields 0, so a new dialog goes to the window runner if one
  // is installed.
  dialog->useMessageBox = dialog->dialogStyle ? 0 : 1;
  return dialog->useMessageBox;
}

// Decodes a message-box style number: the low four bits are the set, 0x70 masks the icon and bits
// 8 and 9 are the default's position. For 0x124 the set is 4 (Yes, No), the icon is the question
// mark and position 1 makes No, the alternate button, the default; the codes are 6, 2 and 7.
RT_ENTRY void AlertDialogSetButtons(AlertDialog* dialog, int32_t buttons, int32_t* action,
                                    int32_t* cancel, int32_t* alternate) noexcept {
  struct SetRow {
    int32_t codes[3];              // action, cancel, alternate
    const char* captions[3];       // by AlertButton; null = the default caption
    uint8_t cancelVisible, alternateVisible;
  };
  // Row n describes set n. The codes are the platform's button results by role: in Abort, Retry,
  // Ignore the action is Retry (4), cancel is Abort (3) and alternate is Ignore (5).
  static constexpr SetRow kSets[6] = {
      {{1, 2, 5}, {nullptr, nullptr, nullptr}, 0, 0},
      {{1, 2, 5}, {nullptr, nullptr, nullptr}, 1, 0},
      {{4, 3, 5}, {"&Abort", "&Retry", "&Ignore"}, 1, 1},
      {{6, 2, 7}, {"Cancel", "&Yes", "&No"}, 1, 1},
      {{6, 2, 7}, {nullptr, "&Yes", "&No"}, 0, 1},
      {{4, 2, 5}, {"Cancel", "&Retry", nullptr}, 1, 0},
  };
  const int32_t set = buttons & 0xF;
  const SetRow* row = set <= kAlertRetryCancel ? &kSets[set] : nullptr;
  const int32_t defaults[3] = {1, 2, 5};
  const int32_t* codes = row ? row->codes : defaults;
  // The codes are delivered before the dialog is tested, so a caller without a dialog still gets
  // them.
  if (action) *action = codes[0];
  if (cancel) *cancel = codes[1];
  if (alternate) *alternate = codes[2];
  if (!dialog) return;
  // Unknown sets show as OK (the defaults above are its codes).
  const SetRow& shown = row ? *row : kSets[kAlertOk];
  dialog->buttonSet = row ? set : kAlertOk;
  dialog->cancelVisible = shown.cancelVisible;
  dialog->alternateVisible = shown.alternateVisible;
  // Every caption is replaced, so one left over from an earlier set cannot survive; null brings
  // back the default text.
  for (int32_t i = 0; i < 3; ++i)
    Replace(&dialog->captions[i], shown.captions[i] ? Ascii(shown.captions[i]) : nullptr);
  // A position the set lacks gives -1: 0x100 with the OK set leaves no default, and the box then
  // uses its first button.
  dialog->defaultButton = AlertButtonAtPosition(dialog->buttonSet, (buttons >> 8) & 3);
  switch (buttons & 0x70) {
    case 0x10: dialog->icon = kAlertIconStop; break;
    case 0x20: dialog->icon = kAlertIconQuestion; break;
    case 0x30: dialog->icon = kAlertIconWarning; break;
    case 0x40: dialog->icon = kAlertIconInformation; break;
    default: dialog->icon = kAlertIconNone; break;  // 0 and the undefined codes
  }
}

RT_ENTRY int32_t AlertDialogShow(AlertDialog* dialog, void* parent) noexcept {
  if (!dialog) return kAlertNoButton;
  // A drawing or tracking state left open would outlive the modal run.
  ActivePeerStateReset();
  dialog->parent = parent;
  // The runner's result is returned as it is, so it must already be a button number and not a
  // platform result.
  if (!dialog->useMessageBox && g_windowRunner) return g_windowRunner(dialog, parent);
  dialog->messageBoxFlags = int32_t(AlertMessageBoxFlags(*dialog));
  // Both strings must live until the box returns, as it gets pointers into them. The box has no
  // owner window, so MB_TASKMODAL is what disables the thread's other top-level windows meanwhile.
  const std::u16string text = AlertBoxText(*dialog);
  const std::u16string title = StringUnitsOf(dialog->title);
  // A dialog whose title was removed shows the platform's own caption.
  const int32_t result = PlatformHooksCurrent().messageBox(
      nullptr, text.c_str(), dialog->title ? title.c_str() : nullptr,
      uint32_t(dialog->messageBoxFlags) | MB_TASKMODAL);
  return AlertButtonFromBoxResult(result);
}

// Buttons may outlive the dialog when others hold references. Clearing their back pointer before
// the release makes later calls on them do nothing, and the emptied slots make a second destroy
// harmless.
RT_ENTRY void AlertDialogDestroy(AlertDialog* dialog) noexcept {
  if (!dialog) return;
  for (int32_t i = 0; i < 3; ++i) {
    RuntimeObject* button = dialog->buttons[i];
    dialog->buttons[i] = nullptr;
    if (!button) continue;
    if (auto* data = ClassPrivateDataIfInstance<AlertButtonData>(*kButtonDescriptors[i], button))
      data->dialog = nullptr;
    ObjectRelease(button);
  }
  Replace(&dialog->title, nullptr);
  Replace(&dialog->message, nullptr);
  Replace(&dialog->explanation, nullptr);
  for (StringRecord*& caption : dialog->captions) Replace(&caption, nullptr);
}

// ---- Button objects ------------------------------------------------------------------

RT_ENTRY RtBool AlertButtonFlagGet(RuntimeObject* button, int32_t which) noexcept {
  int32_t self = -1;
  const AlertDialog* d = DialogOf(button, &self);
  if (!d) return 0;
  switch (which) {
    case 0:
      // The action button always reports itself visible; only the other two have a stored flag.
      return RtBoolOf(self == kAlertAction ||
                      (self == kAlertCancel ? d->cancelVisible : d->alternateVisible) != 0);
    case 1: return RtBoolOf(d->defaultButton == self);
    case 2: return RtBoolOf(d->cancelDesignation == self);
    default: return 0;
  }
}

RT_ENTRY void AlertButtonFlagSet(RuntimeObject* button, int32_t which, RtBool value) noexcept {
  int32_t self = -1;
  AlertDialog* d = DialogOf(button, &self);
  if (!d) return;
  // Only the low byte of the Boolean counts, so 0x100 reads as false.
  const bool on = (value & 0xFF) != 0;
  switch (which) {
    // For the action button neither test matches, so its visibility cannot be changed.
    case 0:
      if (self == kAlertCancel) d->cancelVisible = on ? 1 : 0;
      if (self == kAlertAlternate) d->alternateVisible = on ? 1 : 0;
      break;
    case 1:
      // One number holds the role, so switching it on takes it from any other button. Switching it
      // off matters only for the current holder: with action as the default, clearing cancel
      // changes nothing.
      if (on) d->defaultButton = self;
      else if (d->defaultButton == self) d->defaultButton = kAlertNoButton;
      break;
    case 2:
      if (on) d->cancelDesignation = self;
      else if (d->cancelDesignation == self) d->cancelDesignation = kAlertNoButton;
      break;
    default: break;
  }
}

RT_ENTRY StringRecord* AlertButtonCaptionGet(RuntimeObject* button) noexcept {
  int32_t self = -1;
  const AlertDialog* d = DialogOf(button, &self);
  // The caller gets its own reference. Null here can also mean that the default caption is in use;
  // the default text itself is not returned.
  return d ? StringRetained(d->captions[self]) : nullptr;
}

RT_ENTRY void AlertButtonCaptionSet(RuntimeObject* button, StringRecordRef caption) noexcept {
  int32_t self = -1;
  AlertDialog* d = DialogOf(button, &self);
  // The new caption is retained before Replace releases the old one, so setting the caption a
  // button already has keeps the string alive.
  if (d) Replace(&d->captions[self], StringRetained(caption));
}
