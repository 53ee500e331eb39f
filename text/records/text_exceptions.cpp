/*
 * Builds exception objects whose messages start as UTF-8, either to hand back or to raise at once;
 * the message first becomes a text record through TextFromUTF8.
 */
#include "text/records/text_exceptions.h"

#include "core/exceptions/raise.h"
#include "text/records/result_record.h"
#include "text/records/text_conversions.h"

RuntimeObject* TextExceptionNew(ClassDescriptor* descriptor, const char* message) noexcept {
  RuntimeObject* exception = nullptr;
  ClassNewInstance(descriptor, &exception);
  if (!exception) return nullptr;
  TextRecord* text = nullptr;
  TextFromUTF8(&text, message);
  // An empty message leaves text null here, since the empty text has no record.
  ExceptionSetTextMessage(exception, text);
  return exception;
}

void TextRaise(ClassDescriptor* descriptor, const char* message) noexcept {
  TextRecord* text = nullptr;
  TextFromUTF8(&text, message);
  RaiseWithTextMessage(descriptor, 0, text);
}

RuntimeObject* ResultOutOfMemoryError() noexcept {
  // No message: making one needs the memory that is short.
  RuntimeObject* exception = nullptr;
  ClassNewInstance(&OutOfMemoryExceptionDescriptor, &exception);
  return exception;
}
