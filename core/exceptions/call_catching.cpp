/*
 * Keeps a linked chain of records on the stack, innermost first. A catching call pushes its record
 * around the callable, and the frame walk's query stores the exception in the top one.
 */
#include "core/exceptions/call_catching.h"

#include "core/threads/thread.h"

namespace {

struct CatchingCall {
  uintptr_t frame;   // the catching call's own frame pointer
  uintptr_t limit;   // the stack it runs on
  RuntimeObject* caught;
  CatchingCall* outer;
};

CatchingCall* g_innermost = nullptr;

}  // namespace

void CallCatchingException(RuntimeObject** caught, void (*callable)(void* context),
                           void* context) noexcept {
  if (caught) *caught = nullptr;
  if (!callable) return;
  CatchingCall call{reinterpret_cast<uintptr_t>(__builtin_frame_address(0)), CurrentStackLimit(),
                    nullptr, g_innermost};
  g_innermost = &call;
  callable(context);
  g_innermost = call.outer;
  if (caught)
    *caught = call.caught;
  else
    ObjectRelease(call.caught);
}

bool CatchingCallTake(uintptr_t frame, uintptr_t limit, RuntimeObject* exception) noexcept {
  CatchingCall* call = g_innermost;
  // A frame address below the record's is still inside the callable, so the walk has to go on.
  if (!call || call->limit != limit || frame < call->frame) return false;
  // Retained before the old one is released, in case both are the same object.
  ObjectRetain(exception);
  ObjectRelease(call->caught);
  call->caught = exception;
  return true;
}
