#include "controls/menus/contextual_menu.h"

#include <vector>

#include "controls/embedding/embedded_container.h"
#include "controls/pattern/user_control.h"
#include "core/base/check.h"
#include "core/base/memory.h"
#include "core/containers/dyn_array.h"
#include "core/strings/string_core.h"
#include "shell/menus/menu_dispatch.h"
#include "shell/menus/menu_item.h"

namespace {

constexpr int kWindowEventConstructContextual = 24;
constexpr int kWindowEventContextualAction = 25;

EventIndexPair g_pairs[2] = {{kControlContextualConstructEvent, 0},
                             {kControlContextualActionEvent, 0}};

using ConstructHandler = int32_t (*)(RuntimeObject* owner, RuntimeObject* base, int32_t x,
                                     int32_t y);
using ActionHandler = int32_t (*)(RuntimeObject* owner, RuntimeObject* item);

// The events belong to the bounded controls (those with a rectangle of
// their own); other controls are passed over.
bool IsBounded(RuntimeObject* control) {
  return control && ClassRefIsInstance(control, ContextualMenuBoundedClassRef());
}

void* ControlHandler(RuntimeObject* control, int which) {
  if (!IsBounded(control)) return nullptr;
  const int32_t slot = g_pairs[which].slot;
  return slot > 0 ? EventHandlerGet(control, slot) : nullptr;
}

RuntimeObject* HostedWindow(RuntimeObject* control) {
  const WindowControlServices& services = WindowControlServicesGet();
  return services.hostedWindow ? services.hostedWindow(control) : nullptr;
}

HWND ViewHandleOf(RuntimeObject* window) {
  UserWindowView* view = WindowViewOf(window);
  return view && !view->closed ? view->Handle() : nullptr;
}

RuntimeObject* WindowOfControl(RuntimeObject* control) {
  UserControlData* d = UserControlOf(control);
  return d ? d->window : nullptr;
}

// Points are asked of each owner in its own native window's client
// coordinates: a control's peer window, or the window's view.
POINT ClientPointFor(HWND native, POINT screen) {
  POINT pt = screen;
  if (native) ScreenToClient(native, &pt);
  return pt;
}

bool IsSeparator(StringRecord* text) {
  return StringByteLength(text) == 1 && StringBytes(text)[0] == uint8_t(kMenuSeparatorText[0]);
}

// Shows what the base menu holds and hands the choice back up the chain.
bool PopupAndDispatch(RuntimeObject* origin, RuntimeObject* base, POINT screen) {
  NativeMenuItem* native = MenuItemNative(base);
  if (!native || native->children.count == 0) return false;
  if (IsSeparator(NativeMenuItemText(native->Child(native->children.count - 1))))
    native->ChildRemoveAt(int32_t(native->children.count - 1));
  if (native->children.count == 0) return false;
  RuntimeObject* chosen = MenuItemPopup(base, screen.x, screen.y);
  if (!chosen) return false;
  const bool handled = ContextualMenuActionDispatch(origin, chosen);
  ObjectRelease(chosen);
  return handled;
}

// The origin's point in screen coordinates: (x, y) are client coordinates
// of the first window of its chain that has a view. False without one.
bool OriginToScreen(RuntimeObject* window, int32_t x, int32_t y, POINT* screen) {
  HWND native = ViewHandleOf(window);
  if (!native) return false;
  *screen = {x, y};
  ClientToScreen(native, screen);
  return true;
}

// The control an embedded container stands in (the one it was embedded
// into), or null when it was embedded into a window or that control is no
// longer in its window.
RuntimeObject* ContainerNamedControl(RuntimeObject* container) {
  EmbeddedContainerData* c = EmbeddedContainerOf(container);
  if (!c || !c->targetName || !c->window.embeddedInto) return nullptr;
  StringRecord* name = c->targetName;
  RuntimeObject* control = WindowControlByName(c->window.embeddedInto, &name);
  return UserControlOf(control) ? control : nullptr;
}

// Where the chain goes above an embedded container: the control it stands
// in, else the window of its host control. Null for any other window.
RuntimeObject* AboveContainer(RuntimeObject* container) {
  EmbeddedContainerData* c = EmbeddedContainerOf(container);
  if (!c) return nullptr;
  if (RuntimeObject* named = ContainerNamedControl(container)) return named;
  return WindowOfControl(c->window.hostControl);
}

// Containers embedded in one another ask each other in turn; a chain this
// long can only be a cycle of embeddings, which ends the asking.
constexpr int kMaxChain = 64;
int g_asking = 0;
class AskingDepth {
 public:
  AskingDepth() { ++g_asking; }
  ~AskingDepth() { --g_asking; }
  AskingDepth(const AskingDepth&) = delete;
  AskingDepth& operator=(const AskingDepth&) = delete;
  bool TooDeep() const { return g_asking > kMaxChain; }
};

}  // namespace

ClassRef* ContextualMenuBoundedClassRef() noexcept {
  static ClassRefStatic s;
  return ClassRefGetterEnsure(&s.ref, kBoundedControlClassName, g_pairs, 2);
}

RT_ENTRY RtBool ContextualMenuFromWindow(RuntimeObject* origin, RuntimeObject* window,
                                         RuntimeObject* base, int32_t x, int32_t y,
                                         uint8_t* handled) noexcept {
  POINT screen{x, y};
  // The question starts here when the window is the origin, or when the
  // origin is a control without the contextual events of its own.
  const bool first = window == origin ||
                     (UserControlOf(origin) && !IsBounded(origin) && WindowOfControl(origin) == window);
  if (first && !OriginToScreen(window, x, y, &screen)) {
    RT_CHECK_FAILED("contextual menu: a window without a view");
    return 0;
  }
  AskingDepth depth;
  if (depth.TooDeep()) return 0;
  HWND native = ViewHandleOf(window);
  bool took = false;
  if (native) {
    if (auto h = reinterpret_cast<ConstructHandler>(
            WindowEventHandler(window, kWindowEventConstructContextual))) {
      const POINT pt = ClientPointFor(native, screen);
      took = (h(window, base, pt.x, pt.y) & 0xFF) != 0;
      if (took && handled) *handled = 1;
    }
  }
  // An embedded container passes the question on to what it is shown in.
  if (!took && EmbeddedContainerOf(window)) {
    if (RuntimeObject* named = ContainerNamedControl(window))
      return ContextualMenuFromControl(origin, named, base, screen.x, screen.y, handled);
    RuntimeObject* hostWindow = WindowOfControl(EmbeddedContainerOf(window)->window.hostControl);
    if (hostWindow && hostWindow != window)
      return ContextualMenuFromWindow(origin, hostWindow, base, screen.x, screen.y, handled);
  }
  return PopupAndDispatch(origin, base, screen) ? 1 : 0;
}

RT_ENTRY RtBool ContextualMenuFromControl(RuntimeObject* origin, RuntimeObject* control,
                                          RuntimeObject* base, int32_t x, int32_t y,
                                          uint8_t* handled) noexcept {
  RuntimeObject* window = WindowOfControl(control);
  POINT screen{x, y};
  if (control == origin && !OriginToScreen(window, x, y, &screen)) return 0;
  AskingDepth depth;
  if (depth.TooDeep()) return 0;
  for (RuntimeObject* at = control; at;) {
    UserControlData* d = UserControlOf(at);
    if (!d) break;
    // A control that shows a window hands the question to that window.
    if (RuntimeObject* hosted = HostedWindow(at))
      return ContextualMenuFromWindow(origin, hosted, base, screen.x, screen.y, handled);
    if (auto h = reinterpret_cast<ConstructHandler>(ControlHandler(at, 0))) {
      HWND native = d->peer ? static_cast<HWND>(d->peer->WindowViewHandleGet()) : nullptr;
      const POINT pt = ClientPointFor(native ? native : ViewHandleOf(d->window), screen);
      if ((h(at, base, pt.x, pt.y) & 0xFF) != 0) {
        if (handled) *handled = 1;
        return PopupAndDispatch(origin, base, screen) ? 1 : 0;
      }
    }
    if (!d->peer || !d->window) break;
    at = d->parent;
  }
  if (!window || !ViewHandleOf(window)) return 0;
  return ContextualMenuFromWindow(origin, window, base, screen.x, screen.y, handled);
}

RT_ENTRY RtBool ContextualMenuActionDispatch(RuntimeObject* origin, RuntimeObject* item) noexcept {
  RuntimeObject* at = origin;
  // Held for the walk: a handler may close the window and its controls.
  std::vector<RuntimeObject*> held;
  bool result = false;
  while (at && held.size() < size_t(kMaxChain)) {
    ObjectRetain(at);
    try {
      held.push_back(at);
    } catch (...) {
      ObjectRelease(at);
      break;
    }
    if (UserControlData* d = UserControlOf(at)) {
      RuntimeObject* hosted = HostedWindow(at);
      void* handler = hosted ? WindowEventHandler(hosted, kWindowEventContextualAction)
                             : ControlHandler(at, 1);
      auto h = reinterpret_cast<ActionHandler>(handler);
      if (h && (h(hosted ? hosted : at, item) & 0xFF) != 0) {
        result = true;
        break;
      }
      at = d->parent ? d->parent : d->window;
      continue;
    }
    if (UserWindowOf(at)) {
      auto h = reinterpret_cast<ActionHandler>(WindowEventHandler(at, kWindowEventContextualAction));
      if (h && (h(at, item) & 0xFF) != 0) {
        result = true;
        break;
      }
      // An embedded container hands the choice to what it is shown in, the
      // way it passed the question on; a top-level window ends the chain.
      at = AboveContainer(at);
      continue;
    }
    break;
  }
  for (RuntimeObject* o : held) ObjectRelease(o);
  return result ? 1 : 0;
}

RT_ENTRY RtBool ContextualMenuShow(RuntimeObject* origin, int32_t x, int32_t y,
                                   uint8_t* handled) noexcept {
  uint8_t local = 0;
  if (!handled) handled = &local;
  *handled = 0;
  MenuStateUpdate(0, nullptr);
  if (!origin) return 0;
  RuntimeObject* base = ClassRefNewInstance(MenuItemClassRef());
  if (!base) return 0;
  ObjectRetain(origin);
  RtBool took;
  if (IsBounded(origin))
    took = ContextualMenuFromControl(origin, origin, base, x, y, handled);
  else
    took = ContextualMenuFromWindow(origin, UserControlOf(origin) ? WindowOfControl(origin) : origin,
                                    base, x, y, handled);
  ObjectRelease(origin);
  ObjectRelease(base);
  return took;
}

RT_ENTRY RtBool WindowContextualClick(UserWindowView* view, int32_t x, int32_t y) noexcept {
  if (!view || view->closed || !view->window) return 1;
  RuntimeObject* window = view->window;
  ObjectRetain(window);
  DynArray controls{};
  ControlTreeCollectControls(window, &controls);
  RuntimeObject* hit = nullptr;
  for (uint32_t i = controls.count; i-- > 0 && !hit;) {
    auto* c = reinterpret_cast<RuntimeObject*>(static_cast<uint32_t*>(controls.items)[i]);
    UserControlData* d = UserControlOf(c);
    if (!d || !d->peer || !d->peer->VisibleQuery() || d->window != window) continue;
    const ShortRect& b = d->bounds;
    if (x >= b.left && x < b.right && y >= b.top && y < b.bottom) hit = c;
  }
  RtFree(controls.items);
  ObjectRetain(hit);
  uint8_t handled = 0;
  const RtBool took = ContextualMenuShow(hit ? hit : window, x, y, &handled);
  ObjectRelease(hit);
  ObjectRelease(window);
  return took || handled ? 1 : 0;
}
