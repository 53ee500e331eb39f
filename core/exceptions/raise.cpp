#include "core/exceptions/raise.h"

#include <cstring>

#include "core/base/check.h"
#include "core/exceptions/exception_classes.h"
#include "core/exceptions/exception_dispatch.h"
#include "core/strings/text_record.h"

namespace {
uint32_t g_raises = 0;
RaiseHook g_hook = nullptr;
void* g_hookContext = nullptr;

// Raised when not even an exception object can be made: immortal (count 0),
// so every retain and release leaves it alone, and it carries no message.
struct StaticException {
  RuntimeObject header;
  ExceptionPrivateData data;
};
StaticException g_outOfMemory = {
    {0, &OutOfMemoryExceptionClass, nullptr, 0, {-1, -1}}, {nullptr, nullptr, 0}};

// A new exception of the descriptor's class, or null (failed check) when
// the descriptor is unlinked. Memory running out gives the static one.
RuntimeObject* MakeException(ClassDescriptor* descriptor) {
  RuntimeObject* exception = nullptr;
  if (!descriptor || !descriptor->linkedClass) {
    ClassNewInstance(descriptor, &exception);  // reports the unlinked descriptor
    return nullptr;
  }
  const uint32_t mark = g_raises;
  exception = NewObject(descriptor->linkedClass);
  if (g_raises != mark || !exception || ObjectIsStandIn(exception)) {
    // NewObject already raised the out-of-memory exception.
    return nullptr;
  }
  return exception;
}

void RaiseAndDrop(RuntimeObject* exception) {
  RtRaiseException(exception);
  ObjectRelease(exception);
}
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

RT_ENTRY void RaiseNewException(ClassDescriptor* descriptor) noexcept {
  const uint32_t mark = g_raises;
  RuntimeObject* exception = MakeException(descriptor);
  if (!exception && g_raises != mark) return;  // out of memory was raised
  RaiseAndDrop(exception);
}

RT_ENTRY void RaiseWithMessage(ClassDescriptor* descriptor, int32_t errorNumber,
                               StringByValue message) noexcept {
  const uint32_t mark = g_raises;
  RuntimeObject* exception = MakeException(descriptor);
  if (!exception) {
    StringRelease(message);
    if (g_raises == mark) RtRaiseException(nullptr);
    return;
  }
  ExceptionSetMessage(exception, message);
  ExceptionSetErrorNumber(exception, errorNumber);
  RaiseAndDrop(exception);
}

RT_ENTRY void RaiseWithTextMessage(ClassDescriptor* descriptor, int32_t errorNumber,
                                   TextRecord* message) noexcept {
  const uint32_t mark = g_raises;
  RuntimeObject* exception = MakeException(descriptor);
  if (!exception) {
    TextRelease(message);
    if (g_raises == mark) RtRaiseException(nullptr);
    return;
  }
  ExceptionSetTextMessage(exception, message);
  ExceptionSetErrorNumber(exception, errorNumber);
  RaiseAndDrop(exception);
}

void RaiseWithCMessage(ClassDescriptor* descriptor, int32_t errorNumber,
                       const char* message) noexcept {
  StringRecord* record = nullptr;
  if (message) {
    const uint32_t length = uint32_t(std::strlen(message));
    record = StringRecordAllocate(length);
    if (record) std::memcpy(StringBytes(record), message, length);
  }
  RaiseWithMessage(descriptor, errorNumber, record);
}

void RaiseOutOfMemory() noexcept {
  // Making an object here may itself run out; NewObject then comes back to
  // this function, which must not recurse again.
  static bool making = false;
  RuntimeObject* exception = nullptr;
  if (!making) {
    making = true;
    const uint32_t mark = g_raises;
    RuntimeClass* cls = OutOfMemoryExceptionDescriptor.linkedClass;
    exception = NewObject(cls ? cls : &OutOfMemoryExceptionClass);
    if (g_raises != mark || ObjectIsStandIn(exception)) {
      making = false;
      return;  // the nested call raised the static one
    }
    making = false;
  }
  if (!exception) {
    RtRaiseException(&g_outOfMemory.header);
    return;
  }
  RaiseAndDrop(exception);
}

RT_ENTRY void RaiseNilObject() noexcept { RaiseNewException(&NilObjectExceptionDescriptor); }
RT_ENTRY void RaiseOutOfBounds() noexcept { RaiseNewException(&OutOfBoundsExceptionDescriptor); }
RT_ENTRY void RaiseTypeMismatch() noexcept { RaiseNewException(&TypeMismatchExceptionDescriptor); }
