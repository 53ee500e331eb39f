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
// it (or the window) gets the menu. True when the view is closed, the menu
// was shown for a construct handler that returned true, or a handler took
// the chosen item.
bool WindowContextualClick(UserWindowView* view, int32_t x, int32_t y) noexcept;
// Builds and shows the menu for `origin` (a control or a window) at client
// (x, y) of its window; *handled tells whether a construct handler returned
// true. True when a handler took the chosen item.
bool ContextualMenuShow(RuntimeObject* origin, int32_t x, int32_t y, bool* handled) noexcept;
// Hands the chosen item to the origin and up its chain (controls, then
// their window); true when one handled it.
bool ContextualMenuActionDispatch(RuntimeObject* origin, RuntimeObject* item) noexcept;
