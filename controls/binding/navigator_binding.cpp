#include "controls/binding/navigator_binding.h"

#include "controls/pattern/user_control.h"
#include "core/objects/object_hold.h"
#include "core/strings/string_core.h"
#include "shell/windows/user_window.h"

namespace {

const NavigatorBindingHooks kNone = {nullptr, nullptr, nullptr, nullptr};
NavigatorBindingHooks g_hooks = kNone;

bool IsNavigator(RuntimeObject* object) {
  return g_hooks.navigatorClass && ClassRefIsInstance(object, g_hooks.navigatorClass) != 0;
}

}  // namespace

void NavigatorBindingHooksSet(const NavigatorBindingHooks* hooks) noexcept {
  g_hooks = hooks ? *hooks : kNone;
}

RuntimeObject* NavigatorFind(RuntimeObject* window, StringRecord* name) noexcept {
  UserWindowData* w = UserWindowOf(window);
  if (!w || !w->controls || StringLength(&name) == 0 || !g_hooks.navigatorClass) return nullptr;
  RuntimeObject* found = nullptr;
  StringHashTableIterator it;
  StringHashTableIteratorConstruct(&it, w->controls);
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
  if (!d || !d->window) return binding->navigator != nullptr;
  RuntimeObject* navigator = NavigatorFind(d->window, name);
  if (navigator && navigator == binding->navigator && kind == binding->kind) return true;
  NavigatorBindingDisconnect(binding, control);
  if (!navigator || !g_hooks.bindControl) return false;
  ObjectRetain(navigator);
  binding->navigator = navigator;
  binding->kind = kind;
  // The navigator's calls may run user code that closes the window.
  ObjectHold hold(navigator);
  g_hooks.bindControl(navigator, control, kind);
  UserControlData* n = UserControlOf(navigator);
  if (n && n->peer && g_hooks.bindCurrentRow) g_hooks.bindCurrentRow(navigator);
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
  ObjectRelease(navigator);
}
