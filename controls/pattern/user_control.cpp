/*
 * Keeps what the control classes have in common: a table of open operations, the class references
 * with their event slots, and helpers for peers and rectangles. Open operations are registered per
 * descriptor, and a lookup walks from the control's own class up through its parents until one
 * matches. Class references sit in g_refs, indexed by ControlClassId, and are filled in on first
 * use. ControlEventSlot builds on them to turn a 1-based event number into the slot that
 * EventHandlerGet needs for finding the user's handler.
 */
#include "controls/pattern/user_control.h"

#include <vector>

#include "core/base/check.h"
#include "core/objects/class_descriptor.h"
#include "core/startup/exit_cleanup.h"
#include "controls/pattern/control_names.h"

namespace {

// The class-name lengths compiled applications agree on.
static_assert(sizeof("Canvas") - 1 == 6 && sizeof("EmbeddedWindowControl") - 1 == 21 &&
              sizeof("PagedPanel") - 1 == 10 && sizeof("RoundRectangle") - 1 == 14 &&
              sizeof("Rectangle") - 1 == 9 && sizeof("TextItem") - 1 == 8 &&
              sizeof("MouseTarget") - 1 == 11 && sizeof("PopupMenu") - 1 == 9 &&
              sizeof("ComboBox") - 1 == 8 && sizeof("CheckBoxTargetBind") - 1 == 18 &&
              sizeof("RadioButtonTargetBind") - 1 == 21 && sizeof("ItemListObserve") - 1 == 15);

// One class reference with the storage for its event slots. The pairs array has the same capacity
// as the events list in ControlClassNames, so an index that is valid in one is valid in the other.
// Static storage starts everything at zero, so named is false and the slots are 0 until
// ControlClassRefOf runs.
struct ClassRefState {
  ClassRefStatic ref;
  EventIndexPair pairs[sizeof(ControlClassNames::events) / sizeof(const char*)];
  bool named;
};
ClassRefState g_refs[kControlClassCount];

struct OpenEntry {
  ClassDescriptor* descriptor;
  ControlOpenOperation open;
};
// The table is a local static, so it is built on the first call and registration works even from
// another file's static initialiser.
std::vector<OpenEntry>& OpenTable() {
  static std::vector<OpenEntry> table;
  return table;
}

// Sets the two fields whose "unset" mark is not zero: kNotInArray and a negative integerProperty.
void ControlConstruct(void* privateData, RuntimeObject*) {
  auto* d = static_cast<UserControlData*>(privateData);
  d->arrayIndex = kNotInArray;
  d->integerProperty = -1;
}

// Declared ahead because kControlOperations needs its address, while the body needs
// ControlDestroyHook, which is declared outside this unnamed namespace.
void ControlDestruct(void*, RuntimeObject* control);

const ClassDescriptorOperations kControlOperations = {&ControlConstruct, &ControlDestruct};

}  // namespace

RT_DEFINE_BUILTIN_CLASS(Control, nullptr, nullptr, sizeof(RuntimeObject), UserControlData,
                        &kControlOperations);

// Defined with the container operations (controls/container).
void ControlDestroyHook(RuntimeObject* control) noexcept;

namespace {
void ControlDestruct(void*, RuntimeObject* control) { ControlDestroyHook(control); }
}  // namespace

UserControlData* UserControlOf(RuntimeObject* control) noexcept {
  if (!control || !ObjectIsA(control, ControlDescriptor.linkedClass)) return nullptr;
  return static_cast<UserControlData*>(ClassPrivateData(&ControlDescriptor, control));
}

// One entry per descriptor: registering again replaces the operation instead of adding a second
// entry that the search would never reach.
void ControlClassOpenRegister(ClassDescriptor* descriptor, ControlOpenOperation open) noexcept {
  try {
    for (OpenEntry& e : OpenTable())
      if (e.descriptor == descriptor) {
        e.open = open;
        return;
      }
    OpenTable().push_back({descriptor, open});
  } catch (...) {
    // push_back can throw, and an exception leaving a noexcept function would end the program
    // without this message.
    RT_CHECK_FAILED("no memory for the control open table");
  }
}

ControlOpenOperation ControlClassOpenFind(RuntimeObject* control) noexcept {
  if (!control) return nullptr;
  // The nearest class whose descriptor has an open operation.
  for (RuntimeClass* cls = control->cls; cls; cls = cls->parent) {
    // The table stores descriptors and reads linkedClass at each lookup, so an operation may be
    // registered before its class is linked. Until then linkedClass is null and matches nothing,
    // since cls is never null here. A user class derived from Oval has no entry of its own, so the
    // walk reaches Oval and returns that operation.
    for (const OpenEntry& e : OpenTable())
      if (e.descriptor->linkedClass == cls) return e.open;
  }
  return nullptr;
}

ClassRef* ControlClassRefOf(ControlClassId id) noexcept {
  if (id < 0 || id >= kControlClassCount) return nullptr;
  ClassRefState& s = g_refs[id];
  const ControlClassNames& names = kControlClassNames[id];
  // The pairs are written once only. Filling them again would reset slots that are already
  // resolved to 0.
  if (!s.named) {
    for (int i = 0; i < names.eventCount; ++i) s.pairs[i] = {names.events[i], 0};
    s.named = true;
  }
  // The getter is handed s.pairs itself, so the slots it resolves stay in g_refs for
  // ControlEventSlot to read. A class without events passes null and a count of 0.
  return ClassRefGetterEnsure(&s.ref.ref, names.name, names.eventCount ? s.pairs : nullptr,
                              uint32_t(names.eventCount));
}

int32_t ControlEventSlot(ControlClassId id, int number) noexcept {
  if (id < 0 || id >= kControlClassCount || number < 1 ||
      number > kControlClassNames[id].eventCount)
    return 0;
  // Every raise asks for its slot here. Once the class is found and named,
  // the getter would change nothing: only until then is it asked again.
  const ClassRefState& s = g_refs[id];
  const ClassRef& ref = s.ref.ref;
  if (!s.named || !ref.cls || !ref.name || ref.name->length == 0) ControlClassRefOf(id);
  // s refers to the entry in g_refs, so a slot resolved by the call just above is seen here. Event
  // 3 is read from pairs[2].
  return s.pairs[number - 1].slot;
}

const char* ControlClassName(ControlClassId id) noexcept {
  return id >= 0 && id < kControlClassCount ? kControlClassNames[id].name : nullptr;
}
int ControlClassEventCount(ControlClassId id) noexcept {
  return id >= 0 && id < kControlClassCount ? kControlClassNames[id].eventCount : 0;
}
const char* ControlClassEventName(ControlClassId id, int number) noexcept {
  if (id < 0 || id >= kControlClassCount || number < 1 ||
      number > kControlClassNames[id].eventCount)
    return nullptr;
  return kControlClassNames[id].events[number - 1];
}

// These entries all go through ControlClassRefOf, so the first call to one of them also enters the
// event names that ControlEventSlot relies on.
RT_ENTRY ClassRef* ControlBaseClassRef() noexcept { return ControlClassRefOf(kControlBase); }
RT_ENTRY ClassRef* PaintedControlClassRef() noexcept { return ControlClassRefOf(kPaintedControl); }
RT_ENTRY ClassRef* WindowHostClassRef() noexcept { return ControlClassRefOf(kWindowHostControl); }
RT_ENTRY ClassRef* TabPanelClassRef() noexcept { return ControlClassRefOf(kTabPanel); }
RT_ENTRY ClassRef* PagedPanelClassRef() noexcept { return ControlClassRefOf(kPagedPanel); }
RT_ENTRY ClassRef* LineShapeClassRef() noexcept { return ControlClassRefOf(kLineShape); }
RT_ENTRY ClassRef* OvalShapeClassRef() noexcept { return ControlClassRefOf(kOvalShape); }
RT_ENTRY ClassRef* RoundRectClassRef() noexcept { return ControlClassRefOf(kRoundRect); }
RT_ENTRY ClassRef* BevelRectClassRef() noexcept { return ControlClassRefOf(kBevelRect); }
RT_ENTRY ClassRef* TextMouseClassRef() noexcept { return ControlClassRefOf(kTextMouse); }
RT_ENTRY ClassRef* MouseAreaClassRef() noexcept { return ControlClassRefOf(kMouseArea); }
RT_ENTRY ClassRef* CheckBoxClassRef() noexcept { return ControlClassRefOf(kCheckBox); }
RT_ENTRY ClassRef* PushButtonClassRef() noexcept { return ControlClassRefOf(kPushButton); }
RT_ENTRY ClassRef* RadioButtonClassRef() noexcept { return ControlClassRefOf(kRadioButton); }
RT_ENTRY ClassRef* ItemListClassRef() noexcept { return ControlClassRefOf(kItemList); }
RT_ENTRY ClassRef* EditableItemListClassRef() noexcept { return ControlClassRefOf(kEditableItemList); }
RT_ENTRY ClassRef* CheckBoxBinderClassRef() noexcept { return ControlClassRefOf(kCheckBoxBinder); }
RT_ENTRY ClassRef* RadioButtonBinderClassRef() noexcept {
  return ControlClassRefOf(kRadioButtonBinder);
}
RT_ENTRY ClassRef* ItemListBinderClassRef() noexcept { return ControlClassRefOf(kItemListBinder); }
RT_ENTRY ClassRef* BoundedControlClassRef() noexcept { return ControlClassRefOf(kBoundedControl); }
RT_ENTRY ClassRef* ListBoxClassRef() noexcept { return ControlClassRefOf(kListBox); }

// The slot is looked up first because 0 means there is no such event, which settles the answer
// without testing the control's class.
void* BoundedControlHandler(RuntimeObject* control, int number) noexcept {
  if (!control) return nullptr;
  const int32_t slot = ControlEventSlot(kBoundedControl, number);
  if (slot < 1 || !ClassRefIsInstance(control, BoundedControlClassRef())) return nullptr;
  return EventHandlerGet(control, slot);
}

// ---- Pattern helpers -------------------------------------------------------------

RT_ENTRY void PeerPointerSetOnce(ControlPeer* peer, PeerEventSink* sink, RtBool owned) noexcept {
  if (!peer) return;
  if (peer->sink) {
    // The failed check is only reported; the code after it still installs the new sink.
    RT_CHECK_FAILED("a second event sink for one peer");
    // Replacing an owned (generic) sink would otherwise leak it and the
    // control it retains.
    if (peer->sinkOwned && peer->sink != sink) delete peer->sink;
  }
  peer->sink = sink;
  // Only the low byte of the flag counts: 0x100 is stored as 0, and 0x02 as 1.
  peer->sinkOwned = (owned & 0xFF) ? 1 : 0;
}

RT_ENTRY RtBool ShortRectIntersect(const ShortRect* a, const ShortRect* b, ShortRect* out) noexcept {
  if (!a || !b || !out) return 0;
  // Takes the larger of the top and left edges and the smaller of the bottom and right ones. The
  // result is built in a local first, so writing *out cannot disturb a or b when they are the same
  // object. In top, left, bottom, right order, {0,0,10,10} and {5,5,20,20} give {5,5,10,10}.
  const ShortRect r{a->top > b->top ? a->top : b->top, a->left > b->left ? a->left : b->left,
                    a->bottom < b->bottom ? a->bottom : b->bottom,
                    a->right < b->right ? a->right : b->right};
  if (r.left < r.right && r.top < r.bottom) {
    *out = r;
    return 1;
  }
  *out = ShortRect{0, 0, 0, 0};
  return 0;
}

// The parameters come as left, top, right, bottom, but ShortRect stores top, left, bottom, right,
// so the initialiser swaps them in pairs.
RT_ENTRY void ShortRectSet(ShortRect* out, int32_t left, int32_t top, int32_t right,
                           int32_t bottom) noexcept {
  if (!out) return;
  *out = {ShortClamp(top), ShortClamp(left), ShortClamp(bottom), ShortClamp(right)};
}

RT_ENTRY void PeerSiblingsRelayer(ControlPeer* peer) noexcept {
  if (!peer) return;
  ControlPeer* parent = peer->ParentPeerGet();
  if (!parent) return;
  // A copy, so that a Relayer call which changes parent->children cannot invalidate the loops
  // below.
  const std::vector<ControlPeer*> siblings = parent->children;
  const ShortRect& own = peer->bounds;
  ControlPeer* chosen = nullptr;
  for (ControlPeer* s : siblings) {
    if (s == peer || s->page != peer->page) continue;
    const ShortRect& b = s->bounds;
    // Edges may coincide: a sibling with exactly the peer's bounds counts as enclosing it.
    if (!(b.left <= own.left && own.right <= b.right && b.top <= own.top && own.bottom <= b.bottom))
      continue;
    if (!chosen) {
      chosen = s;
      continue;
    }
    const ShortRect& c = chosen->bounds;
    // A later candidate wins only if it is both narrower and lower. With 100 by 100 chosen, one of
    // 100 by 50 does not replace it, so the earlier sibling stays.
    if (b.right - b.left < c.right - c.left && b.bottom - b.top < c.bottom - c.top) chosen = s;
  }
  for (ControlPeer* s : siblings) {
    if (s == peer || s->page != peer->page) continue;
    if (chosen) {
      const ShortRect& b = s->bounds;
      const ShortRect& c = chosen->bounds;
      // The chosen sibling lies inside its own bounds, so it is re-layered too, in its turn among
      // the children.
      const bool inside = c.left <= b.left && b.right <= c.right && c.top <= b.top &&
                          b.bottom <= c.bottom;
      if (!inside) continue;
    }
    s->Relayer();
  }
}
