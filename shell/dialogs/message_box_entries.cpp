/*
 * Each entry point puts an alert record on its own stack, fills it from the caller's borrowed
 * strings, shows it through the platform box and destroys it before returning. Prepare has to come
 * first, because it constructs the record that the later steps change.
 */
#include "shell/dialogs/message_box_entries.h"

#include "core/strings/string_core.h"
#include "core/strings/string_factory.h"
#include "shell/dialogs/alert_dialog.h"

namespace {

// The line end doubled: a blank line.
constexpr char kBlankLine[] = "\r\n\r\n";

}  // namespace

void MessageBoxSplit(StringRecord* text, StringRecord** message,
                     StringRecord** explanation) noexcept {
  StringFactory* factory = StringFactoryGet();
  StringRecord* separator = StringMake(kBlankLine, 4, Encoding::ASCII);
  const int32_t separatorChars = factory->CharCount(separator);
  // Positions count from 1 and 0 means not found, so 2 is the first that leaves text before the
  // separator. For "Hi", the blank line and "Yes", position is 3: the message takes 2 characters
  // and the explanation starts at 3 + 4 = 7.
  const int32_t position = text ? factory->FindChars(text, separator, 1) : 0;
  *explanation = nullptr;
  if (position >= 2) {
    *message = factory->LeftChars(text, position - 1);
    *explanation = factory->CharsFrom(text, position + separatorChars);
  } else {
    *message = factory->Retain(text);
  }
  StringRelease(separator);
}

namespace {

void Prepare(AlertDialog* dialog, StringRecord* text) {
  AlertDialogConstruct(dialog);
  MessageBoxSplit(text, &dialog->message, &dialog->explanation);
  dialog->useMessageBox = 1;
}

}  // namespace

RT_ENTRY void MessageBoxEntry(StringRecord** text) noexcept {
  AlertDialog dialog;
  Prepare(&dialog, text ? *text : nullptr);
  AlertDialogShow(&dialog, nullptr);
  AlertDialogDestroy(&dialog);
}

RT_ENTRY int32_t MessageBoxWithButtonsEntry(StringRecord** text, int32_t buttons,
                                            StringRecord** title) noexcept {
  AlertDialog dialog;
  Prepare(&dialog, text ? *text : nullptr);
  // Construct already put a title here, so its reference is given up before the slot is
  // overwritten.
  StringRelease(dialog.title);
  dialog.title = StringFactoryGet()->Retain(title ? *title : nullptr);
  int32_t action = 1, cancel = 2, alternate = 5;
  AlertDialogSetButtons(&dialog, buttons, &action, &cancel, &alternate);
  const int32_t pressed = AlertDialogShow(&dialog, nullptr);
  AlertDialogDestroy(&dialog);
  // A box that was never answered must not read as a confirmation.
  return pressed == kAlertCancel || pressed == kAlertNoButton ? cancel
         : pressed == kAlertAlternate                         ? alternate
                                                              : action;
}
