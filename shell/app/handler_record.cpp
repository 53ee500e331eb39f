/*
 * Ties a retained object to the callback that Run calls with it. The callback is copied once, at
 * construction, so a later change to the object's private data does not reach an existing record.
 */
#include "shell/app/handler_record.h"

#include "core/base/check.h"
#include "shell/app/shell_names.h"

RT_DEFINE_BUILTIN_CLASS(Heartbeat, nullptr, nullptr, sizeof(RuntimeObject), HandlerPrivate, nullptr);
static_assert(sizeof(kHandlerClassName) - 1 == 9);

RT_ENTRY ClassRef* HandlerClassRef() noexcept {
  static ClassRefStatic s;
  return ClassRefGetterEnsure(&s.ref, kHandlerClassName, nullptr, 0);
}

HandlerRecord::HandlerRecord(RuntimeObject* target) noexcept {
  if (!target) {
    RT_CHECK_FAILED("Handler record made for a nil object");
    return;
  }
  ObjectRetain(target);
  object = target;
  if (ClassRefIsInstance(target, HandlerClassRef())) {
    if (auto* data = static_cast<HandlerPrivate*>(ClassPrivateData(&HeartbeatDescriptor, target)))
      callback = data->callback;
  }
}

HandlerRecord::~HandlerRecord() {
  // Both fields are cleared before the release, so code that the release sets off finds neither
  // object nor callback here.
  RuntimeObject* held = object;
  object = nullptr;
  callback = nullptr;
  ObjectRelease(held);
}

void HandlerRecord::Run() noexcept {
  if (callback) callback(object);
}
