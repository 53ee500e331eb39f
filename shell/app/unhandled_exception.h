// The application's unhandled-exception event: the last word on an
// exception that no frame of generated code handled.
//
// A stand-in until the application object exists: it has the final
// contract, but the application's own handler is reached through a seam.
#pragma once

#include "core/objects/object.h"

// True when the exception counts as handled. An instance of the second
// control-flow exception class is handled and a quit request is not, both
// without asking the application. Anything else (a null exception too)
// goes to the application's unhandled-exception handler with the
// in-exception-event flag set for the call; without a handler: false.
// The exception is borrowed.
RT_ENTRY RtBool AppUnhandledException(RuntimeObject* exception) noexcept;

// True while the application's unhandled-exception handler runs.
bool InExceptionEvent() noexcept;

// Stands in for the application object's handler of the event until the
// shell provides the application object: called with the exception
// (borrowed) and `context`. Null removes it. Returns the previous handler.
using UnhandledExceptionHandler = RtBool (*)(RuntimeObject* exception, void* context);
UnhandledExceptionHandler UnhandledExceptionHandlerSet(UnhandledExceptionHandler handler,
                                                       void* context) noexcept;
