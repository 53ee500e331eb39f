/*
 * Keeps a control's stored data (UserControlData) and its on-screen peer in step from opening to
 * destruction. Setters write the stored value first and pass it on only while a peer exists;
 * ControlConnect copies stored settings to a new peer. Opening runs from WindowCreateControlView
 * through the class's open operation to ControlConnect, while WindowChildControlsClose raises
 * close events, drops peers and takes the controls out of their window's name table. Changes to a
 * container reach its inner controls through ControlDescendantsCollect, whose list holds
 * references that ControlListRelease gives back.
 */
#include "controls/container/control_container.h"

#include <cstdio>
#include <vector>

#include "core/base/memory.h"
#include "controls/painted/painted_control.h"
#include "controls/panels/panels.h"
#include "controls/pattern/control_event_sink.h"
#include "controls/pattern/control_names.h"
#include "controls/embedding/embedded_container.h"
#include "core/base/check.h"
#include "core/exceptions/exception_classes.h"
#include "core/exceptions/raise.h"
#include "core/objects/class_descriptor.h"
#include "core/objects/object_hold.h"
#include "core/strings/string_core.h"
#include "core/strings/string_services.h"
#include "core/windows/window_services.h"
#include "files/system/mouse_cursor.h"
#include "graphics/objects/graphics_object.h"
#include "shell/app/shell_names.h"
#include "shell/drag/drop_forward.h"
#include "shell/windowing/window_list_services.h"
#include "shell/windows/retained_entries.h"
#include "shell/windows/user_window.h"

namespace {

// List elements are 32-bit words, so an object's address has to fit in 32 bits; going through
// uintptr_t widens it with zeros, not with a sign. The index is not checked, so callers keep it
// below count.
RuntimeObject* AtList(const DynArray* a, uint32_t i) {
  return reinterpret_cast<RuntimeObject*>(uintptr_t(static_cast<const uint32_t*>(a->items)[i]));
}

// Each appended entry owns one reference, which ControlListRelease later gives back. A list filled
// this way must not have its storage freed alone, or those references are lost.
void AppendRetained(DynArray* out, RuntimeObject* o) {
  ObjectRetain(o);
  const uint32_t word = uint32_t(reinterpret_cast<uintptr_t>(o));
  DynArrayAppend(out, &word);
}

bool IsWindowHost(RuntimeObject* control) {
  return control && ClassRefIsInstance(control, WindowHostClassRef());
}

RuntimeObject* HostedWindowOf(RuntimeObject* control) { return HostedWindowOfControl(control); }

// A window host looks among the controls of the window it hosts, any other control among those of
// the window it stands on. The result is null when that window has no data, and d itself must not
// be null.
StringHashTable* RelevantTable(RuntimeObject* control, UserControlData* d) {
  RuntimeObject* w = IsWindowHost(control) ? HostedWindowOf(control) : d->window;
  UserWindowData* wd = UserWindowOf(w);
  return wd ? wd->controls : nullptr;
}

// The codes used here are 5 enabled, 6 disabled, 7 shown and 8 hidden. A control without a peer
// ignores them, so the stored flags have to be set separately.
void Send(UserControlData* d, int32_t code) {
  if (d && d->peer) d->peer->StateApply(code);
}

// Every descendant moves by (dx, dy) in its stored bounds only: their
// peers move with the container's native window.
void ShiftDescendants(RuntimeObject* control, int32_t dx, int32_t dy) {
  // A pure change of size arrives with both distances zero and needs no walk through the table.
  if (!dx && !dy) return;
  DynArray list{};
  ControlDescendantsCollect(control, &list);
  for (uint32_t i = 0; i < list.count; ++i) {
    UserControlData* c = UserControlOf(AtList(&list, i));
    if (!c) continue;
    c->bounds.left = ShortClamp(c->bounds.left + dx);
    c->bounds.right = ShortClamp(c->bounds.right + dx);
    c->bounds.top = ShortClamp(c->bounds.top + dy);
    c->bounds.bottom = ShortClamp(c->bounds.bottom + dy);
  }
  ControlListRelease(&list);
}

void ReplaceString(StringRecord** slot, StringRecord* value) {
  // Retaining first matters when value is the string already in the slot: releasing it first could
  // free it before it is stored again.
  StringRetainRecord(value);
  StringRecord* old = *slot;
  *slot = value;
  StringRelease(old);
}

void ReplaceObject(RuntimeObject** slot, RuntimeObject* value) {
  // Same order as in ReplaceString: the new object is held before the old one goes, and the old
  // one is released only when the slot no longer points to it.
  ObjectRetain(value);
  RuntimeObject* old = *slot;
  *slot = value;
  ObjectRelease(old);
}

// Gives null for no cursor, for an object of another class and for a cursor without a holder, so
// callers can pass on the result without checking the object's class themselves.
void* CursorHandleOf(RuntimeObject* cursor) {
  if (!cursor || !ClassRefIsInstance(cursor, MouseCursorClassRef())) return nullptr;
  auto* p = static_cast<MouseCursorPrivate*>(ClassPrivateData(&MouseCursorDescriptor, cursor));
  return p && p->holder ? p->holder->Handle() : nullptr;
}

// Searches by value, not by key, so it also finds entries under a name the control no longer has.
// With release set, one reference is dropped for each entry removed; ControlDestroyHook passes
// false because the object is already going away.
void RemoveEntriesOf(StringHashTable* table, RuntimeObject* control, bool release) {
  if (!table) return;
  StringHashTableIterator it;
  StringHashTableIteratorConstruct(&it, table);
  int removed = 0;
  while (StringHashTableIteratorNext(&it))
    if (StringHashTableIteratorValue(&it) == control) {
      StringHashTableIteratorRemove(&it);
      ++removed;
    }
  StringHashTableIteratorDestroy(&it);
  // The releases wait until the iterator is gone, so nothing they set off can meet the table in
  // the middle of a walk.
  if (release)
    for (int i = 0; i < removed; ++i) ObjectRelease(control);
}

// The object handed out is borrowed from the table. When the key is missing, *value keeps what the
// caller put there.
bool TableHas(StringHashTable* table, StringRecord* key, RuntimeObject** value) {
  void* v = nullptr;
  if (!table || !key || !StringHashTableLookup(table, key, &v)) return false;
  if (value) *value = static_cast<RuntimeObject*>(v);
  return true;
}

}  // namespace

// Sets just the two fields whose neutral value is not zero. An integerProperty of -1 means none:
// ControlConnect sends the value to the peer only from 0 up.
void ControlBaseConstruct(UserControlData* d) noexcept {
  if (!d) return;
  d->arrayIndex = kNotInArray;
  d->integerProperty = -1;
}

// Appends to out without clearing it, so a caller may put entries of its own in front. The control
// itself and controls without a peer are left out, which means that closed controls are not
// reached by anything built on this list.
void ControlDescendantsCollect(RuntimeObject* control, DynArray* out) noexcept {
  UserControlData* d = UserControlOf(control);
  if (!d || !out) return;
  const bool host = IsWindowHost(control);
  StringHashTable* table = RelevantTable(control, d);
  if (!table) return;
  StringHashTableIterator it;
  StringHashTableIteratorConstruct(&it, table);
  while (StringHashTableIteratorNext(&it)) {
    auto* entry = static_cast<RuntimeObject*>(StringHashTableIteratorValue(&it));
    UserControlData* e = UserControlOf(entry);
    if (!e || entry == control || !e->peer) continue;
    // For a window host every open control in the hosted window counts. Another control shares its
    // table with its siblings, so the peers decide which ones it encloses, and without a peer of
    // its own it has no descendants.
    if (!host && !(d->peer && d->peer->EnclosesPeer(e->peer, 1))) continue;
    AppendRetained(out, entry);
  }
  StringHashTableIteratorDestroy(&it);
}

// Drops the reference of each entry before freeing the storage. The list is left empty, so it can
// be filled again.
void ControlListRelease(DynArray* list) noexcept {
  if (!list) return;
  for (uint32_t i = 0; i < list->count; ++i) ObjectRelease(AtList(list, i));
  RtFree(list->items);
  *list = DynArray{};
}

// ---- Connecting, closing, destroying ------------------------------------------------

void WindowCreateControlView(WindowView* view, RuntimeObject* control) noexcept {
  UserControlData* d = UserControlOf(control);
  if (!d) {
    CheckFailedFormat(__FILE__, __LINE__, "connecting a control to a view", "", "%s",
                      control ? "not a control" : "nil control");
    return;
  }
  // An open control is left as it is, so asking twice neither opens a second peer nor raises a
  // second open event.
  if (d->peer) return;
  // The open event runs user code further down, which may drop the last other reference to the
  // control.
  ObjectRetain(control);
  d->view = view;
  UserControlData* parent = UserControlOf(d->parent);
  // A parent that is not open counts as no parent: the class then gets a null parent peer. Parents
  // therefore have to be opened before the controls inside them.
  ControlPeer* parentPeer = parent ? parent->peer : nullptr;
  ControlOpenOperation open = ControlClassOpenFind(control);
  // The class's operation must report success and also have stored a peer; otherwise the control
  // stays unconnected and no open event is raised.
  if (open && open(control, parentPeer) && d->peer) ControlConnect(control);
  ObjectRelease(control);
}

// Raises the open event before copying the settings, so the peer starts with whatever the handler
// changed. Realise comes after flags, page, states and sink are in place.
void ControlConnect(RuntimeObject* control) noexcept {
  UserControlData* d = UserControlOf(control);
  if (!d || !d->peer) return;
  ObjectHold hold(control);
  ControlPeer* peer = d->peer;
  RaiseUnbracketed(control, ControlEventSlot(kControlBase, kControlEventOpen));
  // The open handler may have closed the control (or opened it again).
  if (d->peer != peer) return;
  ControlPeer* parentPeer = peer->ParentPeerGet();
  peer->UserObjectAttach(control);
  peer->BytePropertySet(d->firstFlag != 0);
  peer->page = d->page;
  if (d->integerProperty >= 0) peer->IntegerPropertySet(d->integerProperty);
  // The control starts hidden if either it or its parent is, but d->visible keeps the control's
  // own wish. A visible button in a hidden panel gets code 8 here and can be shown later, when
  // ControlStatePropagate sends 7 to the panel's descendants.
  if (!d->visible || (parentPeer && !parentPeer->visible)) peer->StateApply(8);
  if (!d->enabled || (parentPeer && !parentPeer->enabled)) peer->StateApply(6);
  // The call gets a reference of its own, as in ControlHelpTextSet; the one in d->helpText stays
  // with the control.
  StringRetainRecord(d->helpText);
  peer->HelpTextSet(d->helpText);
  peer->secondFlag = d->secondFlag;
  // A class that made a sink of its own keeps it: a second one would only
  // replace it.
  if (!peer->sink) {
    // If there is no memory for a sink, the control still opens, only without one.
    if (auto* sink = new (std::nothrow) GenericControlEventSink(control))
      PeerPointerSetOnce(peer, sink, 1);
  }
  peer->Realise();
  // A window of the control's own would hide drags from its view's target.
  if (HWND own = static_cast<HWND>(peer->WindowViewHandleGet()))
    if (WindowView* view = ControlPeerWindowGet(peer); view && view->Handle() != own) {
      DropForwardRegister(own);
      // A new child window goes below its earlier siblings, where a panel
      // would cover it: the containers above the control go to the bottom,
      // innermost first. The control itself keeps its place, which the
      // system's radio groups are made of.
      for (ControlPeer* p = parentPeer; p; p = p->ParentPeerGet())
        if (HWND container = static_cast<HWND>(p->WindowViewHandleGet());
            container && container != view->Handle())
          SetWindowPos(container, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
}

// Closes just the native side: it raises no event and leaves the window's table alone, which
// WindowChildControlsClose takes care of. Calling it on a closed control does nothing.
void ControlPeerClose(RuntimeObject* control) noexcept {
  UserControlData* d = UserControlOf(control);
  if (!d || !d->peer) return;
  // The controls of a container shown by this host live in its native
  // window: they close with it.
  if (UserWindowData* shown = UserWindowOf(EmbeddedContainerOfHost(control))) {
    // A control left out of the list (no memory) keeps its peer until it goes.
    std::vector<RuntimeObject*> inner = RetainedTableEntries(shown->controls);
    for (RuntimeObject* entry : inner) {
      // The control's own peer is still set at this point, so calling this for the control itself
      // would recurse without end.
      if (entry != control) ControlPeerClose(entry);
      // An entry can be an embedded container as well, whose controls hang on its host control;
      // closing that host takes the next level down with it.
      if (EmbeddedContainerData* nested = EmbeddedContainerOf(entry))
        ControlPeerClose(nested->window.hostControl);
      ObjectRelease(entry);
    }
  }
  ControlPeer* peer = d->peer;
  // Cleared before the peer is taken apart, so code that runs meanwhile finds the control closed
  // and a nested close returns at once. The local pointer carries the rest of the work.
  d->peer = nullptr;
  if (FocusedPeer() == peer) ControlPeerTakeFocus(nullptr);
  peer->UserObjectAttach(nullptr);
  peer->DetachBegin();
  peer->DetachFinish(0);
  peer->Close();
}

// Leaves the peer untouched. WindowChildControlsClose calls this before ControlPeerClose, so the
// handler still finds the control open.
void ControlCloseEventRaise(RuntimeObject* control) noexcept {
  RaiseUnbracketed(control, ControlEventSlot(kControlBase, kControlEventClose));
}

void* ControlCursorHandle(RuntimeObject* control) noexcept {
  UserControlData* d = UserControlOf(control);
  return d ? CursorHandleOf(d->cursor) : nullptr;
}

namespace {
// The handler may drop the last reference to the control, hence the retain around the call. Its
// result is ignored.
void RaiseBoundedPlain(RuntimeObject* control, int event) {
  using Handler = int32_t (*)(RuntimeObject*);
  if (auto h = reinterpret_cast<Handler>(BoundedControlHandler(control, event))) {
    ObjectRetain(control);
    h(control);
    ObjectRelease(control);
  }
}
}  // namespace

void ControlMouseEnterRaise(RuntimeObject* control) noexcept {
  RaiseBoundedPlain(control, kBoundedEventMouseEnter);
}

// Passes the point on unchanged, whereas ControlMouseWheelRaise first makes it relative to the
// control.
void ControlMouseMoveRaise(RuntimeObject* control, int32_t x, int32_t y) noexcept {
  using Handler = int32_t (*)(RuntimeObject*, int32_t, int32_t);
  if (auto h = reinterpret_cast<Handler>(BoundedControlHandler(control, kBoundedEventMouseMove))) {
    ObjectRetain(control);
    h(control, x, y);
    ObjectRelease(control);
  }
}

void ControlMouseExitRaise(RuntimeObject* control) noexcept {
  RaiseBoundedPlain(control, kBoundedEventMouseExit);
}

// Runs when the object itself goes, with no events raised. The table entries must go first, while
// d->window still leads to the table, or the window would keep pointers to a dead object.
// d->parent is not released, because storing it takes no reference.
void ControlDestroyHook(RuntimeObject* control) noexcept {
  UserControlData* d = UserControlOf(control);
  if (!d) return;
  if (UserWindowData* w = UserWindowOf(d->window)) RemoveEntriesOf(w->controls, control, false);
  if (d->peer) {
    // The peer must not call back into a control that is going away.
    ControlPeer* peer = d->peer;
    d->peer = nullptr;
    peer->UserObjectAttach(nullptr);
    peer->Close();
  }
  StringRelease(d->name);
  StringRelease(d->helpText);
  d->name = d->helpText = nullptr;
  ObjectRelease(d->cursor);
  d->cursor = nullptr;
  if (d->menuHandlers) StringHashTableDelete(d->menuHandlers, 1);
  d->menuHandlers = nullptr;
  d->view = nullptr;
  d->window = nullptr;
}

RT_ENTRY void WindowChildControlsClose(RuntimeObject* control) noexcept {
  UserControlData* d = UserControlOf(control);
  if (!d) return;
  // Focus leaves the control before any close handler runs; the loop below does the same for each
  // collected control.
  if (d->peer && FocusedPeer() == d->peer) ControlPeerTakeFocus(nullptr);
  // A control stands before its descendants; the walk closes the innermost
  // first. Every collected control is retained until the end, because close
  // handlers may drop the last other reference.
  DynArray list{};
  if (IsWindowHost(control)) {
    RuntimeObject* hosted = HostedWindowOf(control);
    if (!hosted) {
      RT_CHECK_FAILED("window-hosting control without a hosted window");
    } else {
      DynArray controls{};
      ControlTreeCollectControls(hosted, &controls);
      // The references are taken for the entries of list. The temporary array needs only its
      // storage freed.
      for (uint32_t i = 0; i < controls.count; ++i) AppendRetained(&list, AtList(&controls, i));
      RtFree(controls.items);
    }
  }
  AppendRetained(&list, control);
  ControlDescendantsCollect(control, &list);
  for (uint32_t i = list.count; i-- > 0;) {
    RuntimeObject* c = AtList(&list, i);
    UserControlData* cd = UserControlOf(c);
    if (!cd) continue;
    if (cd->peer && FocusedPeer() == cd->peer) ControlPeerTakeFocus(nullptr);
    // The handler runs while the control still has its peer, name and table entry, so it can still
    // use them. Closing the peer first would leave it with a dead control.
    ControlCloseEventRaise(c);
    ControlPeerClose(c);
    UserWindowData* wd = UserWindowOf(cd->window);
    // Closing clears the window link further down, so a control closed earlier ends here without
    // touching any table.
    if (!wd || !wd->controls) continue;
    StringHashTable* table = wd->controls;
    if (cd->arrayIndex == kNotInArray) {
      RuntimeObject* v = nullptr;
      // The name may by now lead to another control, so the entry is removed only if it is this
      // one. The table's own reference is then released; the list still holds the control.
      if (TableHas(table, cd->name, &v) && v == c) {
        StringHashTableRemove(table, cd->name);
        ObjectRelease(c);
      }
    } else {
      const int32_t index = cd->arrayIndex;
      // Members of a control array are stored under a key made of name and index, so the plain
      // name would not find them.
      StringRecord* key = ControlArrayKey(cd->name, index);
      RuntimeObject* v = nullptr;
      if (TableHas(table, key, &v) && v == c) {
        StringHashTableRemove(table, key);
        ObjectRelease(c);
      }
      StringRelease(key);
      // Later members move down one index; each is held while it is out of
      // the table.
      for (int32_t j = index + 1;; ++j) {
        StringRecord* from = ControlArrayKey(cd->name, j);
        RuntimeObject* member = nullptr;
        if (!TableHas(table, from, &member)) {
          StringRelease(from);
          break;
        }
        ObjectRetain(member);
        StringHashTableRemove(table, from);
        StringRelease(from);
        // The stored index and the key have to change together, because the member's own close
        // builds its key from arrayIndex.
        if (UserControlData* md = UserControlOf(member)) md->arrayIndex = j - 1;
        StringRecord* to = ControlArrayKey(cd->name, j - 1);
        // Taking an entry out leaves its reference standing, so the table's reference simply moves
        // to the new key, and the retain and release around it cancel out.
        StringHashTableInsert(table, to, member);
        StringRelease(to);
        ObjectRelease(member);
      }
    }
    // Catches entries under other keys, for instance after ControlNameSet, which changes the name
    // without moving the entry.
    RemoveEntriesOf(table, c, true);
    cd->window = nullptr;
  }
  ControlListRelease(&list);
}

// ---- Menu handlers, names, parents ----------------------------------------------

RT_ENTRY void ControlMenuHandlerAdd(RuntimeObject* control, StringRecord** itemName,
                                    void* handler) noexcept {
  UserControlData* d = UserControlOf(control);
  if (!d || !itemName || !*itemName) {
    RT_CHECK_FAILED("menu handler add: nil control or item name");
    return;
  }
  // A null handler changes nothing: it neither creates the table nor removes a handler added
  // earlier.
  if (!handler) return;
  if (!d->menuHandlers) {
    d->menuHandlers = StringHashTableNew(256, false);
    if (!d->menuHandlers) {
      RT_CHECK_FAILED("no memory for a menu handler table");
      return;
    }
  }
  StringHashTableInsert(d->menuHandlers, *itemName, handler);
}

// A control that never had a handler added has no table, which gives the same null as an unknown
// item.
void* ControlMenuHandlerFind(RuntimeObject* control, StringRecord* itemName) noexcept {
  UserControlData* d = UserControlOf(control);
  void* v = nullptr;
  if (!d || !d->menuHandlers || !StringHashTableLookup(d->menuHandlers, itemName, &v)) return nullptr;
  return v;
}

// Looks the name up in the control's window and makes the result the control's parent; nothing is
// returned. Only the stored link changes, which WindowCreateControlView uses on opening. An
// unknown name leaves the parent as it was.
RT_ENTRY void WindowControlFindByName(RuntimeObject* control, int32_t, StringRecord** name) noexcept {
  UserControlData* d = UserControlOf(control);
  if (!d || !name) return;
  RuntimeObject* entry = WindowControlByName(d->window, name);
  if (!entry) return;
  if (UserControlOf(entry)) {
    d->parent = entry;
  } else if (UserWindowData* w = UserWindowOf(entry)) {
    // A name that leads to an embedded window stands for the control hosting it, since only a
    // control can be a parent.
    if (w->hostControl) d->parent = w->hostControl;
  }
}

// Moves an open control: into an open parent's peer, or straight under the window's view when the
// parent is null or has no peer. A closed control is left alone; ControlParentControlSet stores a
// parent for it.
RT_ENTRY void ControlSetParent(RuntimeObject* control, int32_t, RuntimeObject* parent) noexcept {
  UserControlData* d = UserControlOf(control);
  if (!d || !d->peer) return;
  UserControlData* p = UserControlOf(parent);
  if (p && p->peer) {
    // Both peers have to share one view. The check comes before any change, so a refused parent
    // leaves the control where it was.
    if (ControlPeerWindowGet(p->peer) != ControlPeerWindowGet(d->peer)) {
      StringRecord* message = nullptr;
      StringFromCString(&message, "the new parent is in another window", Encoding::ASCII);
      RaiseWithMessage(&InvalidArgumentExceptionDescriptor, 0, message);
      return;
    }
    d->peer->OpenIn(p->peer);
    d->parent = parent;
    if (d->enabled) ControlStatePropagate(control, p->enabled ? 5 : 6);
    if (d->visible) ControlStatePropagate(control, p->visible ? 7 : 8);
    return;
  }
  if (d->peer->parent) {
    ControlPeer* peer = d->peer;
    // The peer must leave its parent's list while peer->parent still leads there; otherwise the
    // old parent would keep it as a child.
    auto& list = peer->parent->children;
    for (size_t i = 0; i < list.size(); ++i)
      if (list[i] == peer) {
        list.erase(list.begin() + ptrdiff_t(i));
        break;
      }
    peer->parent = nullptr;
    // Only a peer with a native window of its own has to be hung under the view's window.
    if (peer->Handle() && peer->window && peer->window->Handle()) {
      SetParent(peer->Handle(), peer->window->Handle());
      peer->BoundsChanged(false);
    }
  }
  d->parent = nullptr;
  // With no parent left to overrule them, the control's own flags decide, so it is switched on
  // only where they are set.
  if (d->enabled) Send(d, 5);
  if (d->visible) Send(d, 7);
}

// ---- States and pages -------------------------------------------------------------

RT_ENTRY void ControlStatePropagate(RuntimeObject* control, int32_t code) noexcept {
  // Sends a container's new state to its descendants, not to the container itself;
  // ControlVisibleSet and ControlEnabledSet send it their own code first.
  UserControlData* d = UserControlOf(control);
  if (!d) return;
  DynArray list{};
  ControlDescendantsCollect(control, &list);
  for (uint32_t i = 0; i < list.count; ++i) {
    RuntimeObject* c = AtList(&list, i);
    UserControlData* cd = UserControlOf(c);
    if (!cd) continue;
    // A nested host passes the code on to the controls of its hosted window. This branch sends
    // nothing to the host itself.
    if (IsWindowHost(c)) {
      ControlStatePropagate(c, code);
      continue;
    }
    switch (code) {
      // The container can switch a control off but not on against its own flag: code 5 reaches a
      // control with enabled 0 as 6, and one with enabled 1 as 5.
      case 5: case 6: Send(cd, cd->enabled ? code : 6); break;
      // A control on a page its panel does not show stays hidden.
      case 7: case 8: Send(cd, cd->visible && ControlOnShownPage(c) ? code : 8); break;
      default: {
        char detail[16];
        std::snprintf(detail, sizeof detail, "%d", int(code));
        CheckFailed(__FILE__, __LINE__, "control state propagation: bad code ", detail, "");
        break;
      }
    }
  }
  ControlListRelease(&list);
  // Hiding uncovers what lay beneath; UpdateWindow has it painted now and not at the next idle
  // moment.
  if (code == 8 && d->view && d->view->Handle()) UpdateWindow(d->view->Handle());
}

// Only the low byte of the value counts, so 256 is false. The control's own wish is stored even
// while closed, and descendants keep theirs.
RT_ENTRY void ControlVisibleSet(RuntimeObject* control, int32_t, RtBool value) noexcept {
  UserControlData* d = UserControlOf(control);
  if (!d) return;
  d->visible = (value & 0xFF) ? 1 : 0;
  Send(d, d->visible ? 7 : 8);
  if (d->peer) ControlStatePropagate(control, d->visible ? 7 : 8);
}

// While open, the answer comes from the peer, so a control whose own flag is set can still report
// false inside a hidden container. ControlEnabledGet differs: it reports the control's own flag.
RT_ENTRY RtBool ControlVisibleGet(RuntimeObject* control, int32_t) noexcept {
  UserControlData* d = UserControlOf(control);
  if (!d) return 0;
  return RtBoolOf(d->peer ? d->peer->visible != 0 : d->visible != 0);
}

RT_ENTRY void ControlEnabledSet(RuntimeObject* control, int32_t, RtBool value) noexcept {
  UserControlData* d = UserControlOf(control);
  if (!d) return;
  d->enabled = (value & 0xFF) ? 1 : 0;
  Send(d, d->enabled ? 5 : 6);
  if (d->peer) ControlStatePropagate(control, d->enabled ? 5 : 6);
}

RT_ENTRY RtBool ControlEnabledGet(RuntimeObject* control, int32_t) noexcept {
  UserControlData* d = UserControlOf(control);
  return d ? RtBoolOf(d->enabled != 0) : 0;
}

// Stores the page for the control and its descendants without telling any peer; PageStore adds
// that step.
void ControlPageSet(RuntimeObject* control, int32_t page) noexcept {
  UserControlData* d = UserControlOf(control);
  if (!d) return;
  d->page = page;
  DynArray list{};
  ControlDescendantsCollect(control, &list);
  for (uint32_t i = 0; i < list.count; ++i) {
    RuntimeObject* c = AtList(&list, i);
    UserControlData* cd = UserControlOf(c);
    // Already on the page: a nested container's subtree was given it.
    if (cd && cd->page != page) ControlPageSet(c, page);
  }
  ControlListRelease(&list);
}

namespace {
// Only the control's own peer is told of the page. A closed control just keeps the number, and
// ControlConnect copies it to the peer later.
void PageStore(RuntimeObject* control, int32_t page) {
  ControlPageSet(control, page);
  UserControlData* d = UserControlOf(control);
  if (!d || !d->peer) return;
  d->peer->PageSet(page);
  // Its panel decides whether the new page is shown.
  if (PanelPeer* panel = ParentPanelPeer(d->peer)) panel->Reapply();
}
}  // namespace

// Panel indexes count from 0 and pages from 1: index 0 is stored as page 1, and
// ControlPanelIndexGet takes the 1 off again. Index -1 gives page 0.
RT_ENTRY void ControlPanelIndexSet(RuntimeObject* control, int32_t, int32_t index) noexcept {
  PageStore(control, index + 1);
}
RT_ENTRY void ControlPageNumberSet(RuntimeObject* control, int32_t, int32_t page) noexcept {
  PageStore(control, page);
}
RT_ENTRY int32_t ControlPanelIndexGet(RuntimeObject* control, int32_t) noexcept {
  UserControlData* d = UserControlOf(control);
  return d ? d->page - 1 : -1;
}

// ---- Bounds ---------------------------------------------------------------------

RT_ENTRY void ControlBoundsSet(RuntimeObject* control, int32_t left, int32_t top, int32_t width,
                               int32_t height) noexcept {
  UserControlData* d = UserControlOf(control);
  if (!d) return;
  // Setting a host's bounds here means setting those of the window it hosts; the host's stored
  // bounds are not written in this method.
  if (IsWindowHost(control)) {
    if (RuntimeObject* hosted = HostedWindowOf(control)) WindowBoundsSet(hosted, left, top, width, height);
    return;
  }
  // Containers the control's window is shown in (all but the outermost
  // window) offset it.
  for (UserWindowData* w = UserWindowOf(d->window); w && w->hostControl;) {
    left += w->requested.left;
    top += w->requested.top;
    UserControlData* host = UserControlOf(w->hostControl);
    w = host ? UserWindowOf(host->window) : nullptr;
  }
  const ShortRect old = d->bounds;
  // The order is top, left, bottom, right. The sums are made in 64 bits so that a huge width or
  // height cannot wrap before it is clamped.
  d->bounds = {ShortClamp(top), ShortClamp(left), ShortClamp(int64_t(top) + height),
               ShortClamp(int64_t(left) + width)};
  // Descendants follow the distance the stored corner really moved, which clamping can make
  // shorter than the one asked for.
  ShiftDescendants(control, d->bounds.left - old.left, d->bounds.top - old.top);
  if (!d->peer) return;
  const bool sameSize = d->bounds.right - d->bounds.left == old.right - old.left &&
                        d->bounds.bottom - d->bounds.top == old.bottom - old.top;
  if (sameSize)
    d->peer->MoveTo(&d->bounds, false);
  else
    d->peer->BoundsSet(&d->bounds);
}

namespace {
// The host control of the control's window (bounds of controls inside a
// hosted window are relative to it), or null.
UserControlData* WindowHostOf(UserControlData* d) {
  UserWindowData* w = UserWindowOf(d->window);
  return w ? UserControlOf(w->hostControl) : nullptr;
}
}  // namespace

// Kinds are 0 left, 1 top, 2 width and 3 height. Positions are given relative to the window's
// host: stored left 140 with the host at 130 reads as 10. Any other kind gives 0.
RT_ENTRY int32_t ControlBoundGet(RuntimeObject* control, int32_t kind) noexcept {
  UserControlData* d = UserControlOf(control);
  if (!d) return 0;
  UserControlData* host = WindowHostOf(d);
  switch (kind) {
    case 0: return d->bounds.left - (host ? host->bounds.left : 0);
    case 1: return d->bounds.top - (host ? host->bounds.top : 0);
    case 2: return d->bounds.right - d->bounds.left;
    case 3: return d->bounds.bottom - d->bounds.top;
    default: return 0;
  }
}

// Changes one of the four values by the kinds of ControlBoundGet. A new left or top moves the
// control and keeps its size, while a new width or height keeps the corner.
RT_ENTRY void ControlBoundSet(RuntimeObject* control, int32_t kind, int32_t value) noexcept {
  UserControlData* d = UserControlOf(control);
  if (!d || kind < 0 || kind > 3) return;
  if (IsWindowHost(control)) {
    RuntimeObject* hosted = HostedWindowOf(control);
    UserWindowData* w = UserWindowOf(hosted);
    if (!w) {
      RT_CHECK_FAILED("window-hosting control without a hosted window");
    } else {
      // WindowBoundsSet wants all four values, so the three not being set are taken from the
      // window's requested bounds.
      ShortRect& r = w->requested;
      const int32_t width = r.right - r.left, height = r.bottom - r.top;
      if (kind == 0) WindowBoundsSet(hosted, value, r.top, width, height);
      if (kind == 1) WindowBoundsSet(hosted, r.left, value, width, height);
      if (kind == 2) WindowBoundsSet(hosted, r.left, r.top, value, height);
      if (kind == 3) WindowBoundsSet(hosted, r.left, r.top, width, value);
    }
  }
  // Positions arrive relative to the host, as ControlBoundGet reports them; width and height need
  // no offset.
  if (kind < 2)
    if (UserControlData* host = WindowHostOf(d)) value += kind == 0 ? host->bounds.left : host->bounds.top;
  const ShortRect old = d->bounds;
  ShortRect& b = d->bounds;
  switch (kind) {
    // The right edge is worked out first because it needs the old left. With left 10, right 50 and
    // a value of 30, right becomes 50 + 30 - 10 = 70 and left 30, so the width stays 40.
    case 0: b.right = ShortClamp(int64_t(b.right) + value - b.left); b.left = ShortClamp(value); break;
    case 1: b.bottom = ShortClamp(int64_t(b.bottom) + value - b.top); b.top = ShortClamp(value); break;
    case 2: b.right = ShortClamp(int64_t(b.left) + value); break;
    case 3: b.bottom = ShortClamp(int64_t(b.top) + value); break;
  }
  ShiftDescendants(control, b.left - old.left, b.top - old.top);
  // Setting a value the control already has causes no work for the peer.
  if (old.top == b.top && old.left == b.left && old.bottom == b.bottom && old.right == b.right) return;
  if (!d->peer) return;
  if (kind >= 2)
    d->peer->BoundsSet(&b);
  else
    d->peer->MoveTo(&b, true);
}

// ---- Focus, refresh, mouse ----------------------------------------------------------

RT_ENTRY void ControlFocusSet(RuntimeObject* control) noexcept {
  UserControlData* d = UserControlOf(control);
  if (!d || !d->peer) return;
  WindowView* view = ControlPeerWindowGet(d->peer);
  if (!view || !d->peer->FocusTake()) return;
  // The view remembers the peer even when its top-level window is not active. The keyboard focus
  // moves only if it is, so this call does not pull it away from another window.
  view->focusedPeer = d->peer;
  if (view->Handle() && GetActiveWindow() == GetAncestor(view->Handle(), GA_ROOT)) {
    // A windowless peer's keys come through its view, which must keep (or
    // get) the keyboard focus; a system control takes it itself.
    HWND own = static_cast<HWND>(d->peer->WindowViewHandleGet());
    // Setting a focus that is already there is skipped, which spares a needless round of focus
    // changes.
    if (GetFocus() != (own ? own : view->Handle())) NativeFocusSet(own ? own : view->Handle());
    ControlPeerTakeFocus(d->peer);
  }
  if (view->styleCode == 9) StyleNineFocusMark();
}

// Marks the control for redrawing and has its area painted before returning; ControlInvalidate
// only marks it. Both do nothing unless the stored flag and the peer agree that the control is
// visible.
RT_ENTRY void ControlRefresh(RuntimeObject* control, RtBool erase) noexcept {
  UserControlData* d = UserControlOf(control);
  if (!d || !d->visible || !d->peer || !d->peer->visible) return;
  d->peer->Redraw((erase & 0xFF) != 0);
  d->peer->UpdateArea(&d->bounds);
}

RT_ENTRY void ControlInvalidate(RuntimeObject* control, RtBool erase) noexcept {
  UserControlData* d = UserControlOf(control);
  if (!d || !d->visible || !d->peer || !d->peer->visible) return;
  d->peer->Redraw((erase & 0xFF) != 0);
}

namespace {
// Turns a rectangle relative to the control into the coordinates of the peer's bounds: x 5 and
// width 20 in a peer at left 100 give 105 to 125. A true result also tells callers that d and its
// peer are not null.
bool RectOf(UserControlData* d, int32_t x, int32_t y, int32_t width, int32_t height, ShortRect* r) {
  if (!d || !d->peer) return false;
  const int64_t top = int64_t(y) + d->peer->bounds.top, left = int64_t(x) + d->peer->bounds.left;
  *r = {ShortClamp(top), ShortClamp(left), ShortClamp(top + height), ShortClamp(left + width)};
  return true;
}
}  // namespace

RT_ENTRY void ControlRefreshRect(RuntimeObject* control, int32_t x, int32_t y, int32_t width,
                                 int32_t height, RtBool erase) noexcept {
  UserControlData* d = UserControlOf(control);
  ShortRect r;
  if (!RectOf(d, x, y, width, height, &r)) return;
  d->peer->InvalidateArea(&r, (erase & 0xFF) != 0);
  d->peer->UpdateArea(&r);
}

RT_ENTRY void ControlInvalidateRect(RuntimeObject* control, int32_t x, int32_t y, int32_t width,
                                    int32_t height, RtBool erase) noexcept {
  UserControlData* d = UserControlOf(control);
  ShortRect r;
  if (RectOf(d, x, y, width, height, &r)) d->peer->InvalidateArea(&r, (erase & 0xFF) != 0);
}

namespace {
// Reads where the pointer is now, in client coordinates of the whole view and not of the control.
// On failure callers answer 0, which looks the same as a pointer at the edge.
bool MousePoint(RuntimeObject* control, POINT* p) {
  UserControlData* d = UserControlOf(control);
  if (!d || !d->peer) return false;
  WindowView* view = ControlPeerWindowGet(d->peer);
  if (!view || !view->Handle() || !GetCursorPos(p)) return false;
  return ScreenToClient(view->Handle(), p) != FALSE;
}
}  // namespace

RT_ENTRY int32_t ControlMouseX(RuntimeObject* control) noexcept {
  POINT p{};
  return MousePoint(control, &p) ? p.x : 0;
}

RT_ENTRY int32_t ControlMouseY(RuntimeObject* control) noexcept {
  // Client coordinates already start below the window's frame and menu.
  POINT p{};
  return MousePoint(control, &p) ? p.y : 0;
}

// Follows the peers, not d->parent, so it shows where the control really sits and gives null while
// it is closed. The caller owns the returned reference.
RT_ENTRY RuntimeObject* ControlParentGet(RuntimeObject* control) noexcept {
  UserControlData* d = UserControlOf(control);
  if (!d || !d->peer) return nullptr;
  ControlPeer* parent = d->peer->ParentPeerGet();
  RuntimeObject* owner = parent ? parent->control : nullptr;
  ObjectRetain(owner);
  return owner;
}

RT_ENTRY RuntimeObject* ControlWindowGet(RuntimeObject* control) noexcept {
  UserControlData* d = UserControlOf(control);
  if (!d) return nullptr;
  ObjectRetain(d->window);
  return d->window;
}

// ---- Forwarded properties ----------------------------------------------------------

RT_ENTRY StringRecord* ControlHelpTextGet(RuntimeObject* control, int32_t) noexcept {
  UserControlData* d = UserControlOf(control);
  if (!d) return nullptr;
  // The caller gets a reference of its own and has to release it, as with the cursor, window and
  // name getters.
  StringRetainRecord(d->helpText);
  return d->helpText;
}

RT_ENTRY void ControlHelpTextSet(RuntimeObject* control, int32_t, StringRecordRef text) noexcept {
  UserControlData* d = UserControlOf(control);
  if (!d) return;
  ReplaceString(&d->helpText, text);
  if (d->peer) {
    // ReplaceString took the reference for the stored field; this second one goes with the call to
    // the peer.
    StringRetainRecord(text);
    d->peer->HelpTextSet(text);
  }
}

RT_ENTRY RuntimeObject* ControlCursorGet(RuntimeObject* control, int32_t) noexcept {
  UserControlData* d = UserControlOf(control);
  if (!d) return nullptr;
  ObjectRetain(d->cursor);
  return d->cursor;
}

// A closed control only stores the object; ControlCursorHandle reads the handle from it whenever
// it is asked.
RT_ENTRY void ControlCursorSet(RuntimeObject* control, int32_t, RuntimeObject* cursor) noexcept {
  UserControlData* d = UserControlOf(control);
  if (!d) return;
  ReplaceObject(&d->cursor, cursor);
  if (d->peer) d->peer->Cursor(CursorHandleOf(cursor));
}

RT_ENTRY RtBool ControlSecondFlagGet(RuntimeObject* control, int32_t) noexcept {
  UserControlData* d = UserControlOf(control);
  return d ? RtBoolOf(d->secondFlag != 0) : 0;
}

RT_ENTRY void ControlSecondFlagSet(RuntimeObject* control, int32_t, RtBool value) noexcept {
  UserControlData* d = UserControlOf(control);
  if (!d) return;
  d->secondFlag = (value & 0xFF) ? 1 : 0;
  if (d->peer) d->peer->secondFlag = d->secondFlag;
}

RT_ENTRY RtBool ControlFirstFlagGet(RuntimeObject* control, int32_t) noexcept {
  UserControlData* d = UserControlOf(control);
  return d ? RtBoolOf(d->firstFlag != 0) : 0;
}

RT_ENTRY void ControlFirstFlagSet(RuntimeObject* control, int32_t, RtBool value) noexcept {
  UserControlData* d = UserControlOf(control);
  if (!d) return;
  d->firstFlag = (value & 0xFF) ? 1 : 0;
  if (d->peer) d->peer->BytePropertySet(d->firstFlag != 0);
}

RT_ENTRY int32_t ControlIntegerPropertyGet(RuntimeObject* control, int32_t) noexcept {
  UserControlData* d = UserControlOf(control);
  return d ? d->integerProperty : -1;
}

// A negative value is stored but not sent, so an open peer keeps the last value it was given.
RT_ENTRY void ControlIntegerPropertySet(RuntimeObject* control, int32_t, int32_t value) noexcept {
  UserControlData* d = UserControlOf(control);
  if (!d) return;
  d->integerProperty = value;
  if (d->peer && value >= 0) d->peer->IntegerPropertySet(value);
}

RT_ENTRY RtBool ControlActiveGet(RuntimeObject* control) noexcept {
  UserControlData* d = UserControlOf(control);
  return d && d->peer ? RtBoolOf(d->peer->active != 0) : 0;
}

// An open control answers 22 whatever its bounds say; a closed one answers its stored height.
RT_ENTRY int32_t ControlFixedHeight(RuntimeObject* control) noexcept {
  UserControlData* d = UserControlOf(control);
  if (!d) return 0;
  return d->peer ? 22 : d->bounds.bottom - d->bounds.top;
}

// The first argument comes before the control, and callers have to keep to that order. Returns
// true only if a handler exists and the low byte of its result is not zero.
RT_ENTRY RtBool ControlMouseWheelRaise(int32_t x, RuntimeObject* control, int32_t y, int32_t dx,
                                       int32_t dy) noexcept {
  UserControlData* d = UserControlOf(control);
  if (!d) return 0;
  using WheelHandler = int32_t (*)(RuntimeObject*, int32_t, int32_t, int32_t, int32_t);
  auto h = reinterpret_cast<WheelHandler>(BoundedControlHandler(control, kBoundedEventMouseWheel));
  if (!h) return 0;
  ObjectHold hold(control);
  // The handler sees the point relative to the control: x 150 with bounds.left at 140 arrives as
  // 10.
  const int32_t r = h(control, int32_t(x - d->bounds.left), int32_t(y - d->bounds.top), dx, dy);
  return RtBoolOf((r & 0xFF) != 0);
}

// ---- Plain accessors -------------------------------------------------------------

RT_ENTRY RuntimeObject* ControlParentControlGet(RuntimeObject* control, int32_t) noexcept {
  UserControlData* d = UserControlOf(control);
  // The parent is borrowed, not retained, unlike the result of ControlParentGet.
  return d ? d->parent : nullptr;
}
// Stores the link without a reference and without moving an open control. It counts at the next
// opening; ControlSetParent does the move.
RT_ENTRY void ControlParentControlSet(RuntimeObject* control, int32_t, RuntimeObject* parent) noexcept {
  if (UserControlData* d = UserControlOf(control)) d->parent = parent;
}
// There are four flags, 0 to 3. Reading outside that range gives 0, and ControlFlagSet ignores
// such a write.
RT_ENTRY RtBool ControlFlagGet(RuntimeObject* control, int32_t which) noexcept {
  UserControlData* d = UserControlOf(control);
  return d && which >= 0 && which < 4 ? RtBoolOf(d->flags[which] != 0) : 0;
}
RT_ENTRY void ControlFlagSet(RuntimeObject* control, int32_t which, RtBool value) noexcept {
  UserControlData* d = UserControlOf(control);
  if (d && which >= 0 && which < 4) d->flags[which] = (value & 0xFF) ? 1 : 0;
}
RT_ENTRY int32_t ControlArrayIndexGet(RuntimeObject* control, int32_t) noexcept {
  UserControlData* d = UserControlOf(control);
  return d ? d->arrayIndex : kNotInArray;
}
// Changes the number only. The window's table keeps its old key, so whoever sets the index has to
// store the entry under the matching key.
RT_ENTRY void ControlArrayIndexSet(RuntimeObject* control, int32_t, int32_t index) noexcept {
  if (UserControlData* d = UserControlOf(control)) d->arrayIndex = index;
}
RT_ENTRY StringRecord* ControlNameGet(RuntimeObject* control, int32_t) noexcept {
  UserControlData* d = UserControlOf(control);
  if (!d) return nullptr;
  StringRetainRecord(d->name);
  return d->name;
}
// The window's table is not touched, so the control can still be found under the old name until
// its entry is moved or removed.
RT_ENTRY void ControlNameSet(RuntimeObject* control, int32_t, StringRecordRef name) noexcept {
  if (UserControlData* d = UserControlOf(control)) ReplaceString(&d->name, name);
}

// Draws nothing for a closed or empty peer, or when the graphics object has no context.
RT_ENTRY void ControlDrawInto(RuntimeObject* control, RuntimeObject* graphics, int32_t x,
                              int32_t y) noexcept {
  UserControlData* d = UserControlOf(control);
  ControlPeer* peer = d ? d->peer : nullptr;
  if (!peer || peer->closed) return;
  if (peer->bounds.right <= peer->bounds.left || peer->bounds.bottom <= peer->bounds.top) return;
  DrawingContext* context = graphics ? GraphicsObjectContext(graphics) : nullptr;
  if (!context) return;
  // The peer draws in the context's own coordinates, which the origin
  // shifts: the caller's point is one of the graphics object's.
  peer->DrawIntoContext(context, context->OriginX() + x, context->OriginY() + y);
}

namespace {
constexpr uint32_t kDragTypeUnicodeText = 0x75747874;  // 'utxt'
// Drop types go straight to the peer and are not kept in the control's data. The accept methods
// below therefore have an effect only after the control has been opened.
ControlPeer* DropPeerOf(RuntimeObject* control) {
  UserControlData* d = UserControlOf(control);
  return d && d->peer && !d->peer->closed ? d->peer : nullptr;
}
}  // namespace

// Registers plain and Unicode text separately, because a drag source may offer just one of the
// two.
RT_ENTRY void ControlAcceptTextDrop(RuntimeObject* control) noexcept {
  if (ControlPeer* peer = DropPeerOf(control)) {
    peer->DropTypeAdd(kDragTypeText, nullptr);
    peer->DropTypeAdd(kDragTypeUnicodeText, nullptr);
  }
}

RT_ENTRY void ControlAcceptPictureDrop(RuntimeObject* control) noexcept {
  if (ControlPeer* peer = DropPeerOf(control)) peer->DropTypeAdd(kDragTypePicture, nullptr);
}

RT_ENTRY void ControlAcceptFileDrop(RuntimeObject* control, StringRecordRef typeNames) noexcept {
  if (ControlPeer* peer = DropPeerOf(control)) peer->DropTypeAdd(kDragTypeFolder, typeNames);
}

RT_ENTRY void ControlAcceptRawDataDrop(RuntimeObject* control, uint32_t rawType) noexcept {
  if (ControlPeer* peer = DropPeerOf(control)) peer->DropRawTypeAdd(rawType);
}
