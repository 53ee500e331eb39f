// Raising exceptions from library code.
//
// A raise records the exception for the frame walk and RETURNS to its
// caller, which releases what it holds and returns its neutral value at
// once. Library code that runs several steps that may raise (callbacks,
// getters, comparisons) asks RaisedSince(mark) after each step.
//
// Each raiser below makes a new exception object of a built-in class
// (core/exception_classes.h), raises it and drops its own creation
// reference after the raise returns.
#pragma once

#include "core/objects/object.h"
#include "core/strings/string_record.h"

struct TextRecord;

// Exported as RaiseException (the Windows headers declare that name).
// Raises `exception` (borrowed: the raise takes a reference of its own).
// Counts the raise; hands the exception to the test hook when one is
// installed; otherwise retains it once and calls ExceptionDispatch, which
// takes over that reference. A null exception still counts as a raise.
RT_ENTRY void RtRaiseException(RuntimeObject* exception) noexcept;
// Raises a new object of the descriptor's class (no message, number 0).
RT_ENTRY void RaiseNewException(ClassDescriptor* descriptor) noexcept;
// Raises a new object of the descriptor's class carrying the message (taken
// over) and the number. An unlinked descriptor is a failed check; the
// message is still released and the raise still counts.
RT_ENTRY void RaiseWithMessage(ClassDescriptor* descriptor, int32_t errorNumber,
                               StringByValue message) noexcept;
RT_ENTRY void RaiseWithTextMessage(ClassDescriptor* descriptor, int32_t errorNumber,
                                   TextRecord* message /* by value */) noexcept;
// NilObjectException, OutOfBoundsException, TypeMismatchException.
RT_ENTRY void RaiseNilObject() noexcept;
RT_ENTRY void RaiseOutOfBounds() noexcept;
RT_ENTRY void RaiseTypeMismatch() noexcept;

// Raises OutOfMemoryException without allocating: when no new object can be
// made, a static immortal one is raised. Safe to call when memory is out.
void RaiseOutOfMemory() noexcept;
// RaiseWithMessage with a message made from an ASCII C text (library code).
void RaiseWithCMessage(ClassDescriptor* descriptor, int32_t errorNumber,
                       const char* message) noexcept;

// A mark for RaisedSince: the number of raises so far in this process.
uint32_t RaiseMark() noexcept;
inline bool RaisedSince(uint32_t mark) noexcept { return RaiseMark() != mark; }

// Test seam: while a hook is installed, every raise is handed to it (with
// the exception borrowed) instead of the frame walk.
using RaiseHook = void (*)(RuntimeObject* exception, void* context);
void RaiseHookSet(RaiseHook hook, void* context) noexcept;
