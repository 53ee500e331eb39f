// The application's listener interfaces: activation watches, close
// listeners and the unhandled-exception hook, and the notifications that
// walk observer lists of the first two.
#pragma once

#include "core/objects/class_ref.h"

// The interfaces' class names and the methods the notifications call.
extern const char kActivationWatchName[];         // 26 characters
extern const char kCloseListenerName[];           // 24 characters
extern const char kUnhandledExceptionHookName[];  // 33 characters
extern const char kActivationWatchMethod[];       // 13 characters
extern const char kCloseListenerMethod[];         // 11 characters

// The class references of the activation watch (B), close listener (D) and
// unhandled-exception hook (E) interfaces.
RT_ENTRY ClassRef* InterfaceClassRefB() noexcept;
RT_ENTRY ClassRef* InterfaceClassRefD() noexcept;
RT_ENTRY ClassRef* InterfaceClassRefE() noexcept;

// For each object in list order that implements the activation watch
// (ObjectListNotifyB) or the close listener (ObjectListNotifyD) and has its
// method: method(object). A callee may remove itself or others from the
// list (ObjectListNotifyImplementers).
RT_ENTRY void ObjectListNotifyB(ObjectListNode** list) noexcept;
RT_ENTRY void ObjectListNotifyD(ObjectListNode** list) noexcept;
