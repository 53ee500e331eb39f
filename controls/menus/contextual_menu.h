// Contextual menus: a contextual click builds a menu by asking the clicked
// control, the controls that hold it and then its window to add items
// (their construct events), shows it as a popup and hands the chosen item
// back up the same chain (their action events) until one handles it.
#pragma once

#include "core/objects/class_ref.h"
#include "shell/windows/user_window.h"

// The class whose controls have the contextual-menu events, and the
// events among its own.
inline constexpr char kBoundedControlClassName[] = "BoundedControl";
inline constexpr char kControlContextualConstructEvent[] = "ConstructContextualMenu";
inline constexpr char kControlContextualActionEvent[] = "ContextualMenuAction";

// The bounded-control class's reference with the two events resolved.
ClassRef* ContextualMenuBoundedClassRef() noexcept;

// The click at client (x, y) of the view: the topmost visible control under
// it (or the window) gets the menu. True when the view is closed, a
// construct handler returned true, or a handler took the chosen item.
RT_ENTRY RtBool WindowContextualClick(UserWindowView* view, int32_t x, int32_t y) noexcept;
// Brings the menu states up to date, clears *handled, makes the base menu
// and asks from `origin` (a control or a window; (x, y) in the client
// coordinates of its window): *handled = 1 when a construct handler
// returned true. True when a handler took the chosen item.
RT_ENTRY RtBool ContextualMenuShow(RuntimeObject* origin, int32_t x, int32_t y,
                                   uint8_t* handled) noexcept;
// Asks `control` and the controls above it, then their window, to add
// items to `base`, then shows it. (x, y): client coordinates of the
// origin's window when `control` is the origin, else screen coordinates.
// Each handler gets the point in its own native window's client
// coordinates. True when a handler took the chosen item.
RT_ENTRY RtBool ContextualMenuFromControl(RuntimeObject* origin, RuntimeObject* control,
                                          RuntimeObject* base, int32_t x, int32_t y,
                                          uint8_t* handled) noexcept;
// The same for a window (its construct event), then the popup. An
// embedded container whose handler did not return true passes the question
// on: to the control it was embedded into, or, embedded into a window, to
// its host control's window. A window that is the origin and has no view
// is a failed check (false).
RT_ENTRY RtBool ContextualMenuFromWindow(RuntimeObject* origin, RuntimeObject* window,
                                         RuntimeObject* base, int32_t x, int32_t y,
                                         uint8_t* handled) noexcept;
// Hands the chosen item to the origin and up its chain (a bounded control's
// action event, a window-hosting control's hosted window, the controls
// above, then their window; an embedded container hands it on as it passed
// the question on, a top-level window ends the chain); true when one
// handled it.
RT_ENTRY RtBool ContextualMenuActionDispatch(RuntimeObject* origin, RuntimeObject* item) noexcept;
