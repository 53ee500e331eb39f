/*
 * Defines the built-in exception classes and the accessors for the data they carry. The classes
 * share one base, and the accessors reach its private data through ExceptionData, which first
 * tests the object's class chain. Setters own the record passed in from the moment of the call,
 * while getters lend out what is stored.
 */
#include "core/exceptions/exception_classes.h"

#include <new>

#include "core/strings/text_record.h"

namespace {
void ExceptionDestruct(void* data, RuntimeObject*) {
  auto* e = static_cast<ExceptionPrivateData*>(data);
  StringRecord* message = e->message;
  TextRecord* text = e->textMessage;
  // Both fields are cleared before either release, so anything a release runs finds null here and
  // not a record on its way out.
  e->message = nullptr;
  e->textMessage = nullptr;
  StringRelease(message);
  TextRelease(text);
}

const ClassDescriptorOperations kExceptionOperations = {nullptr, &ExceptionDestruct};
constexpr uint32_t kSize = sizeof(RuntimeObject);
}  // namespace

// The base first: the others name it as their parent.
RT_DEFINE_BUILTIN_CLASS(RuntimeExceptionBase, nullptr, nullptr, kSize, ExceptionPrivateData,
                        &kExceptionOperations);

// The operations argument is null because releasing the two message records is left to the base's
// destructor.
#define RT_EXCEPTION_CLASS(Name)                                                       \
  RT_DEFINE_BUILTIN_CLASS(Name, &RuntimeExceptionBaseClass, &RuntimeExceptionBaseDescriptor, \
                          kSize, ExceptionPrivateData, nullptr)

RT_EXCEPTION_CLASS(NilObjectException);
RT_EXCEPTION_CLASS(OutOfBoundsException);
RT_EXCEPTION_CLASS(TypeMismatchException);
RT_EXCEPTION_CLASS(InvalidArgumentException);
RT_EXCEPTION_CLASS(OutOfMemoryException);
RT_EXCEPTION_CLASS(KeyNotFoundException);
RT_EXCEPTION_CLASS(EmptyArgumentException);
RT_EXCEPTION_CLASS(UnsupportedFormatException);
RT_EXCEPTION_CLASS(IteratorException);
RT_EXCEPTION_CLASS(RegistryFailureException);
RT_EXCEPTION_CLASS(OperationFailedException);
RT_EXCEPTION_CLASS(UnsupportedOperationException);
RT_EXCEPTION_CLASS(QuitException);
RT_EXCEPTION_CLASS(ControlFlowException);

bool ObjectIsException(RuntimeObject* object) noexcept {
  if (!object || !object->cls) return false;
  for (RuntimeClass* c = object->cls; c; c = c->parent) {
    if (c == &RuntimeExceptionBaseClass) return true;
    // A class whose parents never reach the base still counts when its descriptor, or one of that
    // descriptor's parents, is the base's.
    for (ClassDescriptor* d = c->descriptor; d; d = d->parent)
      if (d == &RuntimeExceptionBaseDescriptor) return true;
  }
  return false;
}

ExceptionPrivateData* ExceptionData(RuntimeObject* exception) noexcept {
  if (!ObjectIsException(exception)) return nullptr;
  // The stand-in made when memory ran out is never destroyed, so it must not
  // own a message.
  if (ObjectIsStandIn(exception)) return nullptr;
  return static_cast<ExceptionPrivateData*>(
      ObjectPrivateDataUnchecked(exception, &RuntimeExceptionBaseDescriptor));
}

void ExceptionSetMessage(RuntimeObject* exception, StringRecord* message) noexcept {
  ExceptionPrivateData* e = ExceptionData(exception);
  if (!e) {
    // The caller has already given its reference away, so it must be dropped here or it would
    // leak.
    StringRelease(message);
    return;
  }
  // The old record goes last, once the field holds the new one. Passing the stored record again
  // with a second reference also works: its count goes from 2 to 1 and it stays alive.
  StringRecord* old = e->message;
  e->message = message;
  StringRelease(old);
}

void ExceptionSetTextMessage(RuntimeObject* exception, TextRecord* message) noexcept {
  ExceptionPrivateData* e = ExceptionData(exception);
  if (!e) {
    TextRelease(message);
    return;
  }
  TextRecord* old = e->textMessage;
  e->textMessage = message;
  TextRelease(old);
}

void ExceptionSetErrorNumber(RuntimeObject* exception, int32_t number) noexcept {
  if (ExceptionPrivateData* e = ExceptionData(exception)) e->errorNumber = number;
}

StringRecord* ExceptionMessage(RuntimeObject* exception) noexcept {
  ExceptionPrivateData* e = ExceptionData(exception);
  return e ? e->message : nullptr;
}

TextRecord* ExceptionTextMessage(RuntimeObject* exception) noexcept {
  ExceptionPrivateData* e = ExceptionData(exception);
  return e ? e->textMessage : nullptr;
}

int32_t ExceptionErrorNumber(RuntimeObject* exception) noexcept {
  ExceptionPrivateData* e = ExceptionData(exception);
  return e ? e->errorNumber : 0;
}
