/*
 * Turns the three interface names into class references and uses two of them to walk an observer
 * list, calling the matching method on the objects that implement the interface. The asserts pin
 * the lengths of the names.
 */
#include "shell/app/app_listeners.h"

const char kActivationWatchName[] = "ApplicationActivationWatch";
const char kCloseListenerName[] = "ApplicationCloseListener";
const char kUnhandledExceptionHookName[] = "ApplicationUnhandledExceptionHook";
const char kActivationWatchMethod[] = "AppActivating";
const char kCloseListenerMethod[] = "AboutToQuit";
static_assert(sizeof(kActivationWatchName) - 1 == 26);
static_assert(sizeof(kCloseListenerName) - 1 == 24);
static_assert(sizeof(kUnhandledExceptionHookName) - 1 == 33);
static_assert(sizeof(kActivationWatchMethod) - 1 == 13);
static_assert(sizeof(kCloseListenerMethod) - 1 == 11);

// Each expansion has its own static, so a getter passes the same reference slot on every call.
// These interfaces bring no event pairs, hence the null and 0.
#define RT_CLASS_REF_GETTER(Getter, literal)                  \
  RT_ENTRY ClassRef* Getter() noexcept {                      \
    static ClassRefStatic s;                                  \
    return ClassRefGetterEnsure(&s.ref, literal, nullptr, 0); \
  }
RT_CLASS_REF_GETTER(InterfaceClassRefB, kActivationWatchName)
RT_CLASS_REF_GETTER(InterfaceClassRefD, kCloseListenerName)
RT_CLASS_REF_GETTER(InterfaceClassRefE, kUnhandledExceptionHookName)

RT_ENTRY void ObjectListNotifyB(ObjectListNode** list) noexcept {
  ObjectListNotifyImplementers(list, InterfaceClassRefB(), kActivationWatchMethod);
}
RT_ENTRY void ObjectListNotifyD(ObjectListNode** list) noexcept {
  ObjectListNotifyImplementers(list, InterfaceClassRefD(), kCloseListenerMethod);
}
