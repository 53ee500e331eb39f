// The one way controls bind to a data navigator: find the navigator by name
// in the control's window, register the control with it under a binding
// kind, unregister it, and let the navigator write its current row into
// its bound controls.
//
// The navigator itself calls the databases, which sit above the controls,
// so its operations arrive through a hook that whoever installs the
// navigator fills (the navigator class and three calls). Until then no
// control is a navigator and every binding stays unbound.
#pragma once

#include "core/objects/class_ref.h"

// The binding kinds the navigator knows its bound controls by.
enum NavigatorBindingKind : int32_t {
  kBindingTextField = 0,
  kBindingCaption = 1,
  kBindingListBox = 2,
  kBindingPopupList = 3,
  kBindingCheckBox = 4,
};

struct NavigatorBindingHooks {
  // The navigator class; a name that matches a control of another class
  // binds nothing.
  ClassRef* navigatorClass;
  // Adds {control, kind} to the navigator's bound controls.
  void (*bindControl)(RuntimeObject* navigator, RuntimeObject* control, int32_t kind);
  // Removes the first {control, kind} of the navigator's bound controls.
  void (*unbindControl)(RuntimeObject* navigator, RuntimeObject* control, int32_t kind);
  // Writes the navigator's current row into its bound controls.
  void (*bindCurrentRow)(RuntimeObject* navigator);
};
// Installs the hooks (copied); null restores the neutral ones (nothing is a
// navigator).
void NavigatorBindingHooksSet(const NavigatorBindingHooks* hooks) noexcept;

// What the navigator does to a bound control of one kind. Each control
// family registers its kind when the controls install, so the navigator
// never needs the families' headers; a kind nobody registered is skipped.
// Every entry may be null (that step does nothing for the kind).
struct NavigatorBoundKind {
  // The column the control shows (borrowed), or null.
  StringRecord* (*field)(RuntimeObject* control);
  // Shows the row's value (borrowed; null: the row has no such column,
  // which empties the control as clear does).
  void (*show)(RuntimeObject* control, StringRecord* value);
  // The control's value as the navigator writes it (one reference; null
  // for the empty text).
  StringRecord* (*read)(RuntimeObject* control);
  // Locked while the navigator is read-only or its connection failed: a
  // text field becomes read-only, the other kinds disabled.
  void (*lock)(RuntimeObject* control, bool locked);
  // Empties the control.
  void (*clear)(RuntimeObject* control);
};
inline constexpr int32_t kBindingKindCount = 5;
// Registers (the table is kept, not copied; null withdraws the kind). A
// kind outside 0 .. 4 is ignored.
void NavigatorBoundKindRegister(int32_t kind, const NavigatorBoundKind* ops) noexcept;
// The registered table of the kind, or null.
const NavigatorBoundKind* NavigatorBoundKindOf(int32_t kind) noexcept;

// The texts a check box's column holds and is written with.
inline constexpr const char* kBindingTrueText = "True";
inline constexpr const char* kBindingFalseText = "False";
// Also read as checked, for columns written by other programs.
inline constexpr const char* kBindingSecondTrueText = "Yes";
// Whether a column value checks a box: the true text or the second one
// (letter case ignored), or a decimal number other than zero.
bool NavigatorBindingValueChecks(StringRecord* value) noexcept;
// Whether the value is `literal`, ASCII letter case ignored.
bool NavigatorBindingTextIs(StringRecord* value, const char* literal) noexcept;

// One control's binding: the navigator it is registered with (retained
// while registered) under its kind. Zero-initialised = unbound.
struct NavigatorBinding {
  RuntimeObject* navigator;
  int32_t kind;
};

// The navigator of `window`'s controls named `name` (letter case ignored),
// or null: no window, an empty name, no control of that name, or none of
// them an instance of the navigator class. No reference is added.
RuntimeObject* NavigatorFind(RuntimeObject* window, StringRecord* name) noexcept;

// Binds `control` to the navigator named `name` in the control's window
// under `kind` and, when the navigator is open, has it write its current
// row. An empty name unbinds. A control without a window is left as it is.
// Already bound to that navigator under that kind: nothing happens (a
// navigator never lists a control twice); bound to another: unbound from it
// first; no navigator of that name: unbound. True when bound afterwards.
bool NavigatorBindingConnect(NavigatorBinding* binding, RuntimeObject* control,
                             StringRecord* name, int32_t kind) noexcept;
// Unregisters the control from its navigator, if any, and forgets it.
void NavigatorBindingDisconnect(NavigatorBinding* binding, RuntimeObject* control) noexcept;
