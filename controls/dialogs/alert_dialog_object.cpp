/*
 * Gives the built-in AlertDialog class its construction, its property accessors and its two modal
 * runs. An entry first turns the object into its AlertDialog record and, when there is none, does
 * nothing or returns a neutral value. The modal entries pass the record to AlertDialogShow and
 * turn the button number that comes back into a button object, which the caller then owns a
 * reference to.
 */
#include "controls/dialogs/alert_window.h"

#include <cstdio>

#include "core/exceptions/exception_classes.h"
#include "core/exceptions/raise.h"
#include "shell/windows/user_window.h"

namespace {

void DialogConstruct(void* data, RuntimeObject*) {
  AlertDialogConstruct(static_cast<AlertDialog*>(data));
}
void DialogDestruct(void* data, RuntimeObject*) {
  AlertDialogDestroy(static_cast<AlertDialog*>(data));
}
const ClassDescriptorOperations kDialogOperations = {&DialogConstruct, &DialogDestruct};

// Button numbers 0 to 2 index the record's buttons; a number outside that range becomes null. The
// result carries its own reference, which the caller must release.
RuntimeObject* PressedButton(AlertDialog* d, int32_t pressed) {
  if (pressed < 0 || pressed > 2) return nullptr;
  ObjectRetain(d->buttons[pressed]);
  return d->buttons[pressed];
}

}  // namespace

RT_DEFINE_BUILTIN_CLASS(AlertDialog, nullptr, nullptr, sizeof(RuntimeObject), AlertDialog,
                        &kDialogOperations);

AlertDialog* AlertDialogRecordOf(RuntimeObject* dialog) noexcept {
  return ClassPrivateDataIfInstance<AlertDialog>(AlertDialogDescriptor, dialog);
}

RT_ENTRY void AlertDialogIconSet(RuntimeObject* dialog, int32_t, int32_t icon) noexcept {
  AlertDialog* d = AlertDialogRecordOf(dialog);
  if (!d) return;
  // Rejecting before the store keeps the old icon: setting 4 raises and leaves the field as it
  // was. Painting uses the number as an index into a table of four icons.
  if (icon < kAlertIconNone || icon > kAlertIconQuestion) {
    char message[128];
    std::snprintf(message, sizeof(message),
                  "The alert icon %d is not one of -1 (none) to 3 (question).", int(icon));
    RaiseWithCMessage(&InvalidArgumentExceptionDescriptor, 0, message);
    return;
  }
  d->icon = icon;
}

RT_ENTRY int32_t AlertDialogIconGet(RuntimeObject* dialog, int32_t) noexcept {
  AlertDialog* d = AlertDialogRecordOf(dialog);
  return d ? d->icon : kAlertIconNone;
}

RT_ENTRY RuntimeObject* AlertDialogButtonGet(RuntimeObject* dialog, int32_t which) noexcept {
  AlertDialog* d = AlertDialogRecordOf(dialog);
  if (!d || which < 0 || which > 2) return nullptr;
  ObjectRetain(d->buttons[which]);
  return d->buttons[which];
}

RT_ENTRY StringRecord* AlertDialogTitleGet(RuntimeObject* dialog, int32_t) noexcept {
  AlertDialog* d = AlertDialogRecordOf(dialog);
  return d ? StringRetained(d->title) : nullptr;
}
RT_ENTRY void AlertDialogTitleSet(RuntimeObject* dialog, int32_t, StringRecordRef text) noexcept {
  if (AlertDialog* d = AlertDialogRecordOf(dialog)) StringFieldAssign(&d->title, text);
}
RT_ENTRY StringRecord* AlertDialogMessageGet(RuntimeObject* dialog, int32_t) noexcept {
  AlertDialog* d = AlertDialogRecordOf(dialog);
  return d ? StringRetained(d->message) : nullptr;
}
RT_ENTRY void AlertDialogMessageSet(RuntimeObject* dialog, int32_t, StringRecordRef text) noexcept {
  if (AlertDialog* d = AlertDialogRecordOf(dialog)) StringFieldAssign(&d->message, text);
}
RT_ENTRY StringRecord* AlertDialogExplanationGet(RuntimeObject* dialog, int32_t) noexcept {
  AlertDialog* d = AlertDialogRecordOf(dialog);
  return d ? StringRetained(d->explanation) : nullptr;
}
RT_ENTRY void AlertDialogExplanationSet(RuntimeObject* dialog, int32_t,
                                        StringRecordRef text) noexcept {
  if (AlertDialog* d = AlertDialogRecordOf(dialog)) StringFieldAssign(&d->explanation, text);
}

RT_ENTRY RuntimeObject* AlertDialogShowModal(RuntimeObject* dialog) noexcept {
  AlertDialog* d = AlertDialogRecordOf(dialog);
  if (!d) return nullptr;
  // User code run inside the modal loop may drop its last reference.
  ObjectRetain(dialog);
  // PressedButton retains the button before the dialog is released. In the other order, dropping
  // the last reference would destroy the record while its buttons are still to be read.
  RuntimeObject* pressed = PressedButton(d, AlertDialogShow(d, nullptr));
  ObjectRelease(dialog);
  return pressed;
}

RT_ENTRY RuntimeObject* AlertDialogShowModalWithin(RuntimeObject* dialog,
                                                   RuntimeObject* window) noexcept {
  AlertDialog* d = AlertDialogRecordOf(dialog);
  if (!d) return nullptr;
  // A null window, or one without a view, gives a null owner, so the alert then runs exactly as
  // AlertDialogShowModal would run it.
  UserWindowView* view = window ? WindowViewOf(window) : nullptr;
  ObjectRetain(dialog);
  RuntimeObject* pressed = PressedButton(d, AlertDialogShow(d, view ? view->Handle() : nullptr));
  ObjectRelease(dialog);
  return pressed;
}
