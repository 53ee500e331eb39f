// The item observer and item listener interfaces: framework classes that
// application classes list among their interfaces to hear about items.
#pragma once

#include "core/objects/class_ref.h"

// The interfaces' class names and the observer's change method.
extern const char kItemObserverName[];           // 12 characters
extern const char kItemListenerName[];           // 12 characters
extern const char kItemObserverChangedMethod[];  // 29 characters

// The class references of the item observer and item listener interfaces
// (resolved on use; null class while no such class is registered).
RT_ENTRY ClassRef* InterfaceClassRefA() noexcept;
RT_ENTRY ClassRef* InterfaceClassRefC() noexcept;

// method(object, argument) for the item observer's change method; 0 when
// the object does not implement the item observer or has no such method.
RT_ENTRY int32_t InterfaceMethodCallOnA(uint32_t ignored, RuntimeObject* object,
                                        int32_t argument) noexcept;
