// The framework side of every control: the control base class ("Control"),
// its fields, the class references of the control classes with their event
// names, and the small shared helpers of the pattern.
//
// A control is a pair: the reference-counted framework object that user
// code sees, whose class carries the user's event handlers, and a
// ControlPeer (shell/windowing/control_peer.h) that owns the native window.
// Property values live in the framework object; the peer mirrors them while
// it exists, so a control can be configured before it opens.
#pragma once

#include "controls/pattern/control_names.h"
#include "core/containers/string_hash_table.h"
#include "core/objects/class_ref.h"
#include "graphics/context/drawing_types.h"
#include "shell/windowing/control_peer.h"

// Private data of the control base class (ClassPrivateData); every control
// class's private data starts with it.
struct UserControlData {
  RuntimeObject* parent;          // the enclosing control, not counted
  ControlPeer* peer;              // null before opening and after closing
  StringRecord* name;             // owned
  int32_t arrayIndex;             // kNotInArray for none
  int32_t page;                   // 1-based page, 0 = none
  uint8_t visible, enabled;
  uint8_t secondFlag;             // copied into the peer at opening
  uint8_t firstFlag;              // handed to the peer's byte property
  ShortRect bounds;               // window coordinates
  WindowView* view;               // the view the control opens in without a parent
  RuntimeObject* window;          // the window whose table lists it, not counted
  RuntimeObject* cursor;          // retained
  StringRecord* helpText;         // owned
  int32_t integerProperty;        // negative = unset
  StringHashTable* menuHandlers;  // owned, made on first use
  uint8_t flags[4];               // four further Boolean properties
};
static_assert(sizeof(UserControlData) == 60);
static_assert(offsetof(UserControlData, arrayIndex) == 12);
static_assert(offsetof(UserControlData, visible) == 20);
static_assert(offsetof(UserControlData, bounds) == 24);
static_assert(offsetof(UserControlData, window) == 36);
static_assert(offsetof(UserControlData, integerProperty) == 48);
static_assert(offsetof(UserControlData, flags) == 56);

inline constexpr int32_t kNotInArray = int32_t(0x80000000u);

RT_DECLARE_BUILTIN_CLASS(Control);

// The control data of a control, or null (null or not a control).
UserControlData* UserControlOf(RuntimeObject* control) noexcept;

// What each control class contributes: its open operation (makes the peer
// in `parentPeer` or the control's view, stores it in the control, hands it
// the stored properties; false when it could not) and the close event's
// slot. Registered per descriptor at start-up.
using ControlOpenOperation = bool (*)(RuntimeObject* control, ControlPeer* parentPeer);
void ControlClassOpenRegister(ClassDescriptor* descriptor, ControlOpenOperation open) noexcept;
// The open operation of the nearest class of `control` that has one.
ControlOpenOperation ControlClassOpenFind(RuntimeObject* control) noexcept;

// ---- Class references ----------------------------------------------------------------

// The control classes (ControlClassId, control_names.h) and their event
// names (resolved among each class's own events, 1-based; 0 until resolved
// or when the class lacks one).
// The class reference of one control class, its event names resolved.
ClassRef* ControlClassRefOf(ControlClassId id) noexcept;
// The slot of event `number` (1-based in the class's name list), or 0.
int32_t ControlEventSlot(ControlClassId id, int number) noexcept;
// The class's name as compiled applications spell it, and its events.
const char* ControlClassName(ControlClassId id) noexcept;
int ControlClassEventCount(ControlClassId id) noexcept;
const char* ControlClassEventName(ControlClassId id, int number) noexcept;

RT_ENTRY ClassRef* ControlBaseClassRef() noexcept;
RT_ENTRY ClassRef* PaintedControlClassRef() noexcept;
RT_ENTRY ClassRef* WindowHostClassRef() noexcept;
RT_ENTRY ClassRef* TabPanelClassRef() noexcept;
RT_ENTRY ClassRef* PagedPanelClassRef() noexcept;
RT_ENTRY ClassRef* LineShapeClassRef() noexcept;
RT_ENTRY ClassRef* OvalShapeClassRef() noexcept;
RT_ENTRY ClassRef* RoundRectClassRef() noexcept;
RT_ENTRY ClassRef* BevelRectClassRef() noexcept;
RT_ENTRY ClassRef* TextMouseClassRef() noexcept;
RT_ENTRY ClassRef* MouseAreaClassRef() noexcept;
RT_ENTRY ClassRef* CheckBoxClassRef() noexcept;
RT_ENTRY ClassRef* PushButtonClassRef() noexcept;
RT_ENTRY ClassRef* RadioButtonClassRef() noexcept;
RT_ENTRY ClassRef* ItemListClassRef() noexcept;
RT_ENTRY ClassRef* EditableItemListClassRef() noexcept;
RT_ENTRY ClassRef* CheckBoxBinderClassRef() noexcept;
RT_ENTRY ClassRef* RadioButtonBinderClassRef() noexcept;
RT_ENTRY ClassRef* ItemListBinderClassRef() noexcept;
// The bounded-control class (controls with a rectangle: mouse tracking,
// keys and drops through the generic sink).
RT_ENTRY ClassRef* BoundedControlClassRef() noexcept;
// The multi-column list box class.
RT_ENTRY ClassRef* ListBoxClassRef() noexcept;
// The handler of bounded-control event `number` of `control`, or null
// (also for a control whose class is not a bounded control: slots of that
// class mean other events in other classes).
void* BoundedControlHandler(RuntimeObject* control, int number) noexcept;

// ---- Pattern helpers -------------------------------------------------------------

// Stores the sink in the peer (the peer owns it when `owned`). A peer that
// already has a sink is a failed check: the new one replaces it, and an old
// sink the peer owned is deleted (class-specific sinks belong to their
// control and are left alone).
RT_ENTRY void PeerPointerSetOnce(ControlPeer* peer, PeerEventSink* sink, RtBool owned) noexcept;
// The overlap of a and b in *out (which may be a or b): false with a zero
// rectangle when they do not overlap (touching edges do not).
RT_ENTRY RtBool ShortRectIntersect(const ShortRect* a, const ShortRect* b, ShortRect* out) noexcept;
// Fills *out from edges in left, top, right, bottom order.
RT_ENTRY void ShortRectSet(ShortRect* out, int32_t left, int32_t top, int32_t right,
                           int32_t bottom) noexcept;
// Re-layers the siblings on the peer's page relative to the innermost
// sibling that encloses the peer (every sibling on the page when none).
RT_ENTRY void PeerSiblingsRelayer(ControlPeer* peer) noexcept;
