/*
 * Resolves two interface class references by name, each kept in a function-local static, and uses
 * the first to look up one method on an object and call it.
 */
#include "files/items/item_observer.h"

#include <cstring>

#include "core/strings/string_core.h"

const char kItemObserverName[] = "ItemObserver";
const char kItemListenerName[] = "ItemListener";
const char kItemObserverChangedMethod[] = "ObservedItemChangedWithValues";
static_assert(sizeof(kItemObserverName) - 1 == 12);
static_assert(sizeof(kItemListenerName) - 1 == 12);
static_assert(sizeof(kItemObserverChangedMethod) - 1 == 29);

RT_ENTRY ClassRef* InterfaceClassRefA() noexcept {
  static ClassRefStatic s;
  return ClassRefGetterEnsure(&s.ref, kItemObserverName, nullptr, 0);
}

RT_ENTRY ClassRef* InterfaceClassRefC() noexcept {
  static ClassRefStatic s;
  return ClassRefGetterEnsure(&s.ref, kItemListenerName, nullptr, 0);
}

RT_ENTRY int32_t InterfaceMethodCallOnA(uint32_t, RuntimeObject* object, int32_t argument) noexcept {
  using Method = int32_t (*)(RuntimeObject*, int32_t);
  StringRecord* name = StringMake(kItemObserverChangedMethod,
                                  uint32_t(std::strlen(kItemObserverChangedMethod)), Encoding::ASCII);
  // The address found is called through `Method`, so the implementing method must have exactly
  // that signature; the cast hides a mismatch. A result of 0 can mean either that no method was
  // found or that the method returned 0.
  auto method = reinterpret_cast<Method>(InterfaceMethodLookup(object, InterfaceClassRefA(), name));
  return method ? method(object, argument) : 0;
}
