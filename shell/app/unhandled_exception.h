// The application's unhandled-exception event: the last word on an
// exception that no frame of generated code handled.
#pragma once

#include "core/objects/object.h"

// True when the exception counts as handled. An instance of the second
// control-flow exception class is handled and a quit request is not, both
// without asking the application. Anything else (a null exception too)
// goes to the application object's unhandled-exception event with the
// in-exception-event flag set for the call; without an application object
// or a handler: false. The exception is borrowed; the application object is
// held for the duration of the call.
RT_ENTRY RtBool AppUnhandledException(RuntimeObject* exception) noexcept;

// True while the application's unhandled-exception handler runs.
bool InExceptionEvent() noexcept;

// Test seam: replaces the application object's handler of the event with
// handler(exception (borrowed), context). Null restores the application's.
// Returns the previous seam.
using UnhandledExceptionHandler = RtBool (*)(RuntimeObject* exception, void* context);
UnhandledExceptionHandler UnhandledExceptionHandlerSet(UnhandledExceptionHandler handler,
                                                       void* context) noexcept;
