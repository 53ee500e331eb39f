/*
 * Finds a data navigator by name among a window's controls and keeps one control registered with
 * it. Everything that touches the navigator goes through the installed hooks, while a separate
 * table per binding kind tells how to treat the bound control. Connecting replaces an earlier
 * binding by way of disconnecting, and the record holds one reference to the navigator from one to
 * the other. Hooks may call back into these functions, so the record is brought up to date before
 * each of them is called.
 */
#include "controls/binding/navigator_binding.h"

#include <cstring>


#include "controls/pattern/user_control.h"
#include "core/objects/object_hold.h"
#include "core/strings/owned_string.h"
#include "core/strings/string_core.h"
#include "shell/windows/user_window.h"

namespace {

const NavigatorBindingHooks kNone = {nullptr, nullptr, nullptr, nullptr};
NavigatorBindingHooks g_hooks = kNone;
const NavigatorBoundKind* g_kinds[kBindingKindCount] = {};

// Without a navigator class installed nothing counts as a navigator.
bool IsNavigator(RuntimeObject* object) {
  return g_hooks.navigatorClass && ClassRefIsInstance(object, g_hooks.navigatorClass) != 0;
}

}  // namespace

void NavigatorBindingHooksSet(const NavigatorBindingHooks* hooks) noexcept {
  g_hooks = hooks ? *hooks : kNone;
}

void NavigatorBoundKindRegister(int32_t kind, const NavigatorBoundKind* ops) noexcept {
  if (kind >= 0 && kind < kBindingKindCount) g_kinds[kind] = ops;
}

const NavigatorBoundKind* NavigatorBoundKindOf(int32_t kind) noexcept {
  return kind >= 0 && kind < kBindingKindCount ? g_kinds[kind] : nullptr;
}

bool NavigatorBindingTextIs(StringRecord* value, const char* literal) noexcept {
  if (!value) return false;
  // Compared as strings, so that a value in any encoding matches.
  OwnedString text = OwnedString::Adopt(StringMake(literal, uint32_t(std::strlen(literal)), Encoding::ASCII));
  // A literal that could not be made into a string counts as no match.
  return text.get() && StringCompare(&value, text.holder()) == 0;
}

bool NavigatorBindingValueChecks(StringRecord* value) noexcept {
  if (NavigatorBindingTextIs(value, kBindingTrueText) ||
      NavigatorBindingTextIs(value, kBindingSecondTrueText))
    return true;
  if (!value || value->length == 0) return false;
  // A decimal number: optional sign, digits, at most one point, and some
  // digit other than zero.
  const uint8_t* b = StringBytes(value);
  // The empty value has already returned, so the first byte can be read. "-0.50" skips the sign
  // and finds a 5, so it checks; "0.0" has no digit but zero, "1.2.3" has a second point and "+"
  // has no digit, so these do not.
  uint32_t i = b[0] == '-' || b[0] == '+' ? 1 : 0;
  bool digit = false, nonZero = false, point = false;
  for (; i < value->length; ++i) {
    if (b[i] >= '0' && b[i] <= '9') {
      digit = true;
      nonZero = nonZero || b[i] != '0';
    } else if (b[i] == '.' && !point) {
      point = true;
    } else {
      return false;
    }
  }
  return digit && nonZero;
}

RuntimeObject* NavigatorFind(RuntimeObject* window, StringRecord* name) noexcept {
  UserWindowData* w = UserWindowOf(window);
  if (!w || !w->controls || StringLength(&name) == 0 || !g_hooks.navigatorClass) return nullptr;
  RuntimeObject* found = nullptr;
  StringHashTableIterator it;
  StringHashTableIteratorConstruct(&it, w->controls);
  // Stops at the first navigator of that name; a control of another class with the same name is
  // passed over and the search goes on.
  while (!found && StringHashTableIteratorNext(&it)) {
    auto* entry = static_cast<RuntimeObject*>(StringHashTableIteratorValue(&it));
    UserControlData* d = UserControlOf(entry);
    if (d && StringCompare(&d->name, &name) == 0 && IsNavigator(entry)) found = entry;
  }
  StringHashTableIteratorDestroy(&it);
  return found;
}

bool NavigatorBindingConnect(NavigatorBinding* binding, RuntimeObject* control, StringRecord* name,
                             int32_t kind) noexcept {
  if (!binding) return false;
  if (StringLength(&name) == 0) {
    NavigatorBindingDisconnect(binding, control);
    return false;
  }
  UserControlData* d = UserControlOf(control);
  // Without a window there is nowhere to look, so an existing binding stays and the answer only
  // tells whether there is one.
  if (!d || !d->window) return binding->navigator != nullptr;
  RuntimeObject* navigator = NavigatorFind(d->window, name);
  if (navigator && navigator == binding->navigator && kind == binding->kind) return true;
  NavigatorBindingDisconnect(binding, control);
  if (!navigator || !g_hooks.bindControl) return false;
  // This reference belongs to the binding and is released by `NavigatorBindingDisconnect`. It is
  // stored before the hook runs, so a disconnect made from inside the hook finds it.
  ObjectRetain(navigator);
  binding->navigator = navigator;
  binding->kind = kind;
  // The navigator's calls may run user code that closes the window.
  ObjectHold hold(navigator);
  g_hooks.bindControl(navigator, control, kind);
  UserControlData* n = UserControlOf(navigator);
  if (n && n->peer && g_hooks.bindCurrentRow) g_hooks.bindCurrentRow(navigator);
  // Asked again because the hooks may have unbound the control or bound it elsewhere.
  return binding->navigator == navigator;
}

void NavigatorBindingDisconnect(NavigatorBinding* binding, RuntimeObject* control) noexcept {
  if (!binding || !binding->navigator) return;
  RuntimeObject* navigator = binding->navigator;
  const int32_t kind = binding->kind;
  // Forgotten first: the navigator's call may come back here.
  binding->navigator = nullptr;
  binding->kind = 0;
  if (g_hooks.unbindControl) g_hooks.unbindControl(navigator, control, kind);
  // Released last, as the unbinding hook still needs the navigator.
  ObjectRelease(navigator);
}
