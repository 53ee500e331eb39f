#include "shell/dialogs/alert_dialog.h"

#include <windows.h>

#include <string>

#include "core/strings/string_core.h"
#include "core/strings/string_services.h"
#include "shell/platform/platform_hooks.h"

namespace {

StringRecord* Caption(const char* text) {
  return StringMake(text, uint32_t(std::char_traits<char>::length(text)), Encoding::ASCII);
}

// The pressed button of each set for each platform result: 1 action,
// 0 cancel, 2 alternate.
int32_t PressedOf(int32_t set, int32_t result) {
  switch (set) {
    case kAlertOkCancel:
      return result == IDOK ? 1 : 0;
    case kAlertAbortRetryIgnore:
      return result == IDRETRY ? 1 : result == IDIGNORE ? 2 : 0;
    case kAlertYesNoCancel:
      return result == IDYES ? 1 : result == IDNO ? 2 : 0;
    case kAlertYesNo:
      return result == IDYES ? 1 : result == IDNO ? 2 : 0;
    case kAlertRetryCancel:
      return result == IDRETRY ? 1 : 0;
    default:
      return result == IDOK ? 1 : 0;
  }
}

}  // namespace

RT_ENTRY void AlertDialogConstruct(AlertDialog* dialog) noexcept {
  *dialog = AlertDialog{};
  dialog->captions[0] = Caption("OK");
  if (HWND front = GetActiveWindow()) {
    wchar_t title[256];
    const int n = GetWindowTextW(front, title, 256);
    if (n > 0) StringFromUTF16Units(&dialog->title, reinterpret_cast<char16_t*>(title), n);
  }
}

RT_ENTRY void AlertDialogSetButtons(AlertDialog* dialog, int32_t buttons, int32_t* action,
                                    int32_t* cancel, int32_t* alternate) noexcept {
  int32_t codes[3] = {1, 2, 5};
  const char* captions[3] = {"OK", nullptr, nullptr};
  int32_t set = buttons & 0xF;
  switch (set) {
    case kAlertOkCancel:
      codes[1] = 2, captions[1] = "Cancel";
      break;
    case kAlertAbortRetryIgnore:
      codes[0] = 4, codes[1] = 3, codes[2] = 5;
      captions[0] = "&Retry", captions[1] = "&Abort", captions[2] = "&Ignore";
      break;
    case kAlertYesNoCancel:
      codes[0] = 6, codes[1] = 2, codes[2] = 7;
      captions[0] = "&Yes", captions[1] = "Cancel", captions[2] = "&No";
      break;
    case kAlertYesNo:
      codes[0] = 6, codes[2] = 7;
      captions[0] = "&Yes", captions[2] = "&No";
      break;
    case kAlertRetryCancel:
      codes[0] = 4, codes[1] = 2;
      captions[0] = "&Retry", captions[1] = "Cancel";
      break;
    default:
      set = kAlertOk;
      break;
  }
  if (dialog) {
    dialog->buttonSet = set;
    dialog->defaultButton = (buttons & 0x0300) == 0x0200 ? 2 : (buttons & 0x0300) == 0x0100 ? 1 : 0;
    const int32_t icon = buttons & 0x0070;
    dialog->icon = icon >= 0x10 && icon <= 0x40 ? icon : 0;
    for (int i = 0; i < 3; ++i) {
      StringRelease(dialog->captions[i]);
      dialog->captions[i] = captions[i] ? Caption(captions[i]) : nullptr;
    }
  }
  if (action) *action = codes[0];
  if (cancel) *cancel = codes[1];
  if (alternate) *alternate = codes[2];
}

RT_ENTRY int32_t AlertDialogShow(AlertDialog* dialog, void* parent) noexcept {
  if (!dialog) return 0;
  std::u16string text, title;
  try {
    text = StringUnitsOf(dialog->message);
    const std::u16string explanation = StringUnitsOf(dialog->explanation);
    if (!explanation.empty()) {
      if (!text.empty()) text += u"\r\n\r\n";
      text += explanation;
    }
    title = StringUnitsOf(dialog->title);
  } catch (...) {
    return 0;  // no memory for the texts: as if the box could not be shown
  }
  // The classic buttons value is the platform box's own style word.
  uint32_t style = uint32_t(dialog->buttonSet) | uint32_t(dialog->icon) |
                   uint32_t(dialog->defaultButton) << 8 | MB_TASKMODAL;
  if (parent) style &= ~uint32_t(MB_TASKMODAL);
  const int32_t result = PlatformHooksCurrent().messageBox(
      parent, text.c_str(), dialog->title ? title.c_str() : nullptr, style);
  return PressedOf(dialog->buttonSet, result);
}

RT_ENTRY void AlertDialogDestroy(AlertDialog* dialog) noexcept {
  if (!dialog) return;
  StringRelease(dialog->title);
  StringRelease(dialog->message);
  StringRelease(dialog->explanation);
  for (StringRecord*& caption : dialog->captions) StringRelease(caption);
  *dialog = AlertDialog{};
}
