// The library's built-in exception classes and what an exception carries.
//
// Every exception class derives from RuntimeExceptionBase, whose private data
// holds the message (a StringRecord or a TextRecord, whichever the raiser
// gave) and the error number. Raise one of them from library code with
//   RaiseWithMessage(&InvalidArgumentExceptionDescriptor, 0, message);
//   RaiseNewException(&KeyNotFoundExceptionDescriptor);
// (core/raise.h), or make one with ClassNewInstance, fill it with
// ExceptionSetMessage / ExceptionSetTextMessage / ExceptionSetErrorNumber
// and raise it with RtRaiseException.
#pragma once

#include "core/objects/class_descriptor.h"
#include "core/strings/string_record.h"

struct TextRecord;

RT_DECLARE_BUILTIN_CLASS(RuntimeExceptionBase);
RT_DECLARE_BUILTIN_CLASS(NilObjectException);
RT_DECLARE_BUILTIN_CLASS(OutOfBoundsException);
RT_DECLARE_BUILTIN_CLASS(TypeMismatchException);
RT_DECLARE_BUILTIN_CLASS(InvalidArgumentException);
RT_DECLARE_BUILTIN_CLASS(OutOfMemoryException);
RT_DECLARE_BUILTIN_CLASS(KeyNotFoundException);
RT_DECLARE_BUILTIN_CLASS(EmptyArgumentException);
RT_DECLARE_BUILTIN_CLASS(UnsupportedFormatException);
RT_DECLARE_BUILTIN_CLASS(IteratorException);
RT_DECLARE_BUILTIN_CLASS(RegistryFailureException);
RT_DECLARE_BUILTIN_CLASS(OperationFailedException);
// Raised with a message when an operation is not available in the current
// configuration.
RT_DECLARE_BUILTIN_CLASS(UnsupportedOperationException);
// The quit request, and the second control-flow exception (the one the
// unhandled-exception decision treats as handled).
RT_DECLARE_BUILTIN_CLASS(QuitException);
RT_DECLARE_BUILTIN_CLASS(ControlFlowException);

// Private data of RuntimeExceptionBase (and so of every exception class).
struct ExceptionPrivateData {
  StringRecord* message;    // owned, or null
  TextRecord* textMessage;  // owned, or null
  int32_t errorNumber;
};

// True when the object is an exception (of RuntimeExceptionBase's chain,
// or of a class linked to one of these descriptors).
bool ObjectIsException(RuntimeObject* object) noexcept;
// The exception's private data; null (no report) for null or a non-exception.
ExceptionPrivateData* ExceptionData(RuntimeObject* exception) noexcept;
// Message setters take the record over (by value) and release the old one.
// On a non-exception the record is released and nothing else happens.
void ExceptionSetMessage(RuntimeObject* exception, StringRecord* message) noexcept;
void ExceptionSetTextMessage(RuntimeObject* exception, TextRecord* message) noexcept;
void ExceptionSetErrorNumber(RuntimeObject* exception, int32_t number) noexcept;
// Borrowed views (null when there is none); the number is 0 when none.
StringRecord* ExceptionMessage(RuntimeObject* exception) noexcept;
TextRecord* ExceptionTextMessage(RuntimeObject* exception) noexcept;
int32_t ExceptionErrorNumber(RuntimeObject* exception) noexcept;
