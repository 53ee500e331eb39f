// Running library-side work that may raise without letting the exception
// reach the frames around it.
#pragma once

#include "core/objects/object.h"

// Runs callable(context). An exception raised inside it that generated code
// inside it does not handle stops here: the frame walk ends at this call
// instead of going on into the frames that called it (the raise returns,
// every frame in between returns with its neutral value). *caught receives
// that exception with one reference for the caller, or null when the
// callable returned without one. A second raise before the callable returns
// replaces the first (whose reference is dropped). Null callable: nothing
// runs, *caught is null. A null `caught` is allowed (the exception is
// released). Calls nest; each catches what its own callable raises.
__attribute__((noinline)) void CallCatchingException(RuntimeObject** caught,
                                                     void (*callable)(void* context),
                                                     void* context) noexcept;

// For the frame walk: when the innermost catching call lies on the stack
// being walked (bounded by `limit`) at or above `frame`, it takes the
// exception (borrowed; it keeps a reference of its own) and this returns
// true: the walk is over.
bool CatchingCallTake(uintptr_t frame, uintptr_t limit, RuntimeObject* exception) noexcept;
