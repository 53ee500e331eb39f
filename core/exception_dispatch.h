// Carrying a raised exception to a handler in generated code.
#pragma once

#include "core/object.h"

// Hands a raised exception to the frame walk of the running thread; when no
// frame has a handler, to the unhandled-exception decision. Takes over one
// reference to the exception: the raise retains it for dispatch, and
// dispatch passes that reference on to the handler (its frame variable or
// the pending slot) or releases it once the exception is settled.
void ExceptionDispatch(RuntimeObject* exception) noexcept;
