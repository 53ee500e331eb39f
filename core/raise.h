// Raising exceptions from library code.
//
// A raise records the exception for the frame walk and RETURNS to its
// caller, which releases what it holds and returns its neutral value at
// once. Library code that runs several steps that may raise (callbacks,
// getters, comparisons) asks RaisedSince(mark) after each step.
#pragma once

#include "core/object.h"
#include "core/string_record.h"

struct TextRecord;

// Exported as RaiseException (the Windows headers declare that name).
// Raises `exception` (borrowed: the raise takes a reference of its own).
RT_ENTRY void RtRaiseException(RuntimeObject* exception) noexcept;
// Raise a new object of the descriptor's class, with a message and number.
RT_ENTRY void RaiseNewException(ClassDescriptor* descriptor) noexcept;
RT_ENTRY void RaiseWithMessage(ClassDescriptor* descriptor, int32_t errorNumber,
                               StringRecord* message /* by value */) noexcept;
RT_ENTRY void RaiseWithTextMessage(ClassDescriptor* descriptor, int32_t errorNumber,
                                   TextRecord* message /* by value */) noexcept;
RT_ENTRY void RaiseNilObject() noexcept;
RT_ENTRY void RaiseOutOfBounds() noexcept;
RT_ENTRY void RaiseTypeMismatch() noexcept;

// A mark for RaisedSince: the number of raises so far in this process.
uint32_t RaiseMark() noexcept;
inline bool RaisedSince(uint32_t mark) noexcept { return RaiseMark() != mark; }

// Test seam: while a hook is installed, every raise is handed to it (with
// the exception borrowed) instead of the frame walk.
using RaiseHook = void (*)(RuntimeObject* exception, void* context);
void RaiseHookSet(RaiseHook hook, void* context) noexcept;
