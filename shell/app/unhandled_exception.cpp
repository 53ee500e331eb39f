#include "shell/app/unhandled_exception.h"

#include "core/exceptions/exception_classes.h"
#include "shell/app/application.h"
#include "shell/app/shell_names.h"

namespace {

UnhandledExceptionHandler g_handler = nullptr;
void* g_context = nullptr;
bool g_inExceptionEvent = false;

// The class generated code knows by that name, else the library's own.
RuntimeClass* ClassOf(ClassDescriptor& descriptor, RuntimeClass& builtin) {
  return descriptor.linkedClass ? descriptor.linkedClass : &builtin;
}

bool AskApplication(RuntimeObject* exception) {
  if (g_handler) return g_handler(exception, g_context) != 0;
  RuntimeObject* app = AppCurrent;
  using Handler = int32_t (*)(RuntimeObject* app, RuntimeObject* exception);
  auto handler = reinterpret_cast<Handler>(AppEventHandler(app, kAppEventUnhandledException));
  if (!handler) return false;
  ObjectRetain(app);
  // Only the low byte of a Boolean from generated code is defined.
  const bool handled = (handler(app, exception) & 0xFF) != 0;
  ObjectRelease(app);
  return handled;
}

}  // namespace

RT_ENTRY RtBool AppUnhandledException(RuntimeObject* exception) noexcept {
  if (exception) {
    if (ObjectIsA(exception, ClassOf(ControlFlowExceptionDescriptor, ControlFlowExceptionClass)))
      return 1;
    if (ObjectIsA(exception, ClassOf(QuitExceptionDescriptor, QuitExceptionClass))) return 0;
  }
  // A handler that raises again reaches this event anew; the flag must
  // still be set when that nested call returns into the outer handler.
  const bool outer = g_inExceptionEvent;
  g_inExceptionEvent = true;
  const RtBool handled = RtBoolOf(AskApplication(exception));
  g_inExceptionEvent = outer;
  return handled;
}

bool InExceptionEvent() noexcept { return g_inExceptionEvent; }

UnhandledExceptionHandler UnhandledExceptionHandlerSet(UnhandledExceptionHandler handler,
                                                       void* context) noexcept {
  UnhandledExceptionHandler previous = g_handler;
  g_handler = handler;
  g_context = context;
  return previous;
}
