// Exception objects made by the text subsystem for its result records.
#pragma once

#include "core/exceptions/exception_classes.h"

// A new exception of the descriptor's class (caller's reference) carrying
// `message` (UTF-8) as its text message; null when it cannot be made.
RuntimeObject* TextExceptionNew(ClassDescriptor* descriptor, const char* message) noexcept;

// Raises a new exception of the descriptor's class with a UTF-8 message
// (a text message, error number 0). Returns after the raise.
void TextRaise(ClassDescriptor* descriptor, const char* message) noexcept;
