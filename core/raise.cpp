#include "core/raise.h"

#include "core/check.h"
#include "core/exception_dispatch.h"
#include "text/text_record.h"

namespace {
uint32_t g_raises = 0;
RaiseHook g_hook = nullptr;
void* g_hookContext = nullptr;
}  // namespace

uint32_t RaiseMark() noexcept { return g_raises; }

void RaiseHookSet(RaiseHook hook, void* context) noexcept {
  g_hook = hook;
  g_hookContext = context;
}

RT_ENTRY void RtRaiseException(RuntimeObject* exception) noexcept {
  ++g_raises;
  if (g_hook) {
    g_hook(exception, g_hookContext);
    return;
  }
  ObjectRetain(exception);  // the reference that dispatch takes over
  ExceptionDispatch(exception);
}

// The built-in exception classes arrive with the object model; until then
// the raisers still count as raises so that callers stop at once.
RT_ENTRY void RaiseNewException(ClassDescriptor*) noexcept { RtRaiseException(nullptr); }
RT_ENTRY void RaiseWithMessage(ClassDescriptor*, int32_t, StringRecord* message) noexcept {
  StringRelease(message);
  RtRaiseException(nullptr);
}
RT_ENTRY void RaiseWithTextMessage(ClassDescriptor*, int32_t, TextRecord* message) noexcept {
  TextRelease(message);
  RtRaiseException(nullptr);
}
RT_ENTRY void RaiseNilObject() noexcept { RtRaiseException(nullptr); }
RT_ENTRY void RaiseOutOfBounds() noexcept { RtRaiseException(nullptr); }
RT_ENTRY void RaiseTypeMismatch() noexcept { RtRaiseException(nullptr); }
