// Carrying a raised exception to a handler in generated code.
#pragma once

#include "core/object.h"

// Hands a raised exception (borrowed) to the frame walk of the running
// thread; when no frame has a handler, to the unhandled-exception decision.
void ExceptionDispatch(RuntimeObject* exception) noexcept;
