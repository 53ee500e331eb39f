// Carrying a raised exception to a handler in generated code.
//
// A raise does not unwind the machine stack: the walk finds the innermost
// frame of generated code that handles the exception and rewrites the saved
// return address that leads back into it, so that the first return through
// that address enters the handler. Every frame in between (the library's
// own among them) returns normally, at once, with its neutral value.
//
// Generated code marks its handlers in two ways:
// - frame-description entries registered with FrameEntryRegister, whose
//   call-site tables name landing pads (core/exception_table.h); a landing
//   pad is entered with the returning callee's EAX and takes its exception
//   with PendingExceptionTake;
// - handler markers in the loaded code image after a call: a jump (E9 rel32
//   or EB rel8) over a block whose word at +5 from the opcode is 1041 (a
//   handler: the int16 at +11 is the frame offset of its exception variable,
//   0 = none; the handler code starts at +13), 1042 (a nested region opens)
//   or 1043 (it closes).
//
// Frames whose saved frame pointer breaks the chain (frames of other DLLs
// built without frame pointers) end the walk: the exception then counts as
// unhandled.
#pragma once

#include "core/exceptions/exception_table.h"
#include "core/exceptions/handler_markers.h"
#include "core/objects/object.h"

class CodeImage;

// Hands a raised exception to the frame walk of the running thread; when no
// frame has a handler, to the unhandled-exception decision. Takes over one
// reference to the exception: the raise retains it for dispatch, and
// dispatch passes that reference on to the handler (its frame variable or
// the pending slot) or releases it once the exception is settled.
void ExceptionDispatch(RuntimeObject* exception) noexcept;

// The unhandled-exception decision, which belongs to the application shell:
// called with the exception (borrowed) when no frame handled it; its result
// (handled or not) is the shell's business. The shell installs it at
// start-up; until then an unhandled exception is only released. Null
// removes it. Returns the previous decision.
using UnhandledExceptionDecision = RtBool (*)(RuntimeObject* exception);
UnhandledExceptionDecision UnhandledExceptionDecisionSet(
    UnhandledExceptionDecision decision) noexcept;

// The debugger's look at every raised exception (borrowed), before the walk
// looks for a handler. Installed by the debugger agent once it runs; null
// (the start) looks at nothing. Returns the previous hook.
using ExceptionHook = void (*)(RuntimeObject* exception);
ExceptionHook ExceptionHookSet(ExceptionHook hook) noexcept;

// What CallCatchingException runs: Invoke, then the object is deleted.
class CatchingCallable {
 public:
  virtual ~CatchingCallable() = default;
  virtual void Invoke() noexcept = 0;
};

// A catch point on the library's side: runs callable->Invoke() (the callable
// is taken over and deleted afterwards; null runs nothing) with a frame of
// its own that takes any exception that no handler inside the call took.
// *out = null when the call returned normally, else the exception that
// ended it (the caller owns that reference); a null out releases it.
// Frames between the raise and this one return at once with their neutral
// values, as for every raise. Returns out.
RT_ENTRY RuntimeObject** CallCatchingException(RuntimeObject** out,
                                               CatchingCallable* callable) noexcept;
// The same catch point over a callable the caller keeps (nothing is
// deleted): for library callers that must not allocate to guard a call.
RuntimeObject** CallCatchingExceptionBorrowed(RuntimeObject** out,
                                              CatchingCallable& callable) noexcept;

// {frame of the catching call, exception taken or null, next outer point}.
struct CatchPoint {
  uintptr_t frame;
  RuntimeObject* caught;
  CatchPoint* outer;
};

// ---- Entry points for generated code --------------------------------------------

// Appends the FDE (borrowed; it stays where generated code keeps it) to the
// registry. Null is ignored; an FDE may be registered more than once.
RT_ENTRY void FrameEntryRegister(const uint8_t* fde) noexcept;
// Removes the first registered copy of the FDE, keeping the order of the
// others; an FDE not registered leaves the registry unchanged.
RT_ENTRY void FrameEntryUnregister(const uint8_t* fde) noexcept;
// The exception waiting for a landing pad (the caller receives its
// reference), or null; the slot is empty afterwards.
RT_ENTRY RuntimeObject* PendingExceptionTake() noexcept;

// ---- The walk, for the library and its tests -------------------------------------

// The first registered FDE whose function covers `address` (start <= address
// <= start + range: the end is inclusive), or null.
RT_ENTRY const uint8_t* FrameEntryFind(uintptr_t address) noexcept;
// The landing pad of the first call-site record of `fde` that covers
// `address` (start <= address <= start + length), or 0 when none does.
RT_ENTRY uintptr_t LandingPadFind(const uint8_t* fde, uintptr_t address) noexcept;
// When a registered FDE has a landing pad for `returnAddress`: writes the
// pad to *slot (the saved return address), puts the exception (borrowed;
// the slot takes a reference of its own, after releasing any exception
// still pending there) in the pending slot and returns true. An FDE without a
// record for the address is a failed check; it and a call site without a
// pad give false.
RT_ENTRY RtBool ExceptionDispatchToFrame(uintptr_t returnAddress, uintptr_t* slot,
                                         RuntimeObject* exception) noexcept;
// True when `address` lies in the code section of the loaded code image
// (or in the range given to ExceptionCodeRangeSet).
RT_ENTRY RtBool CodeImageContains(uintptr_t address) noexcept;
// Scans forward from `codeAddress` for the handler that covers it, no
// further than the end of the code section (and of the symbol covering the
// address, when the image has symbols). True with the variable offset and
// the handler address stored; false at the end of the function (leave or
// pop ebp, then ret or ret n: C9 or 5D followed by C3 or C2), at the bound,
// or for an address outside the code.
RT_ENTRY RtBool HandlerMarkersScan(const uint8_t* codeAddress, int16_t* variableOffset,
                                   const uint8_t** handler) noexcept;
// Walks the running thread's saved frames from its own frame up to the
// thread's stack limit. True when a frame took the exception (borrowed; the
// handler's variable or the pending slot took a reference of its own).
RT_ENTRY RtBool ExceptionDispatchStackWalk(RuntimeObject* exception) noexcept;

// ---- Internal ------------------------------------------------------------------------

// The walk from a given frame: `frame` points at {caller's frame pointer,
// return address}; the walk goes on only while each caller frame lies above
// the frame before it and its two words lie below `limit`, so that a chain
// that points downward, at itself, past the limit or at null ends with false.
bool StackWalkFrom(uintptr_t* frame, uintptr_t limit, RuntimeObject* exception) noexcept;

// The code range handler markers are looked for in, as the loader sees it.
// A range set here (size > 0) is used instead of the main code image's code
// section; size 0 goes back to the image. For tests and for code the loader
// did not load.
void ExceptionCodeRangeSet(const uint8_t* begin, uint32_t size) noexcept;

// The image whose code section and symbols bound the marker scan; null (the
// default) is the main code image. For tests with images of their own.
void ExceptionCodeImageSet(CodeImage* image) noexcept;

// The number of registered FDEs (tests).
uint32_t FrameEntryCount() noexcept;
// The exception in the pending slot (borrowed), or null (tests).
RuntimeObject* PendingExceptionPeek() noexcept;
