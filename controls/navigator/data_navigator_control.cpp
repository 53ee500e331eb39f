/*
 * Implements a data navigator control that steps through the rows of a database table and fills
 * the controls bound to it. Property values live in the control's private data, so they can be set
 * before a window exists; Open copies them into a new peer, and later setters update both. Row
 * operations run on the peer through WithPeer, which holds the navigator and brackets the call
 * because handlers may run inside. The peer reports back through EventListener, which raises the
 * matching control event. Binding hooks and named command objects are further ways into the same
 * entry functions and peer operations.
 */
#include <cstring>
#include <utility>

#include "controls/container/control_container.h"
#include "controls/navigator/data_navigator.h"
#include "controls/pattern/control_event_sink.h"
#include "controls/styles/text_style_properties.h"
#include "core/base/check.h"
#include "core/base/memory.h"
#include "core/objects/object_hold.h"
#include "core/strings/string_core.h"
#include "text/encodings/text_encoding_object.h"

namespace {

// ObjectRetain and ObjectRelease leave immortal objects (constants of the
// code image) alone, as the retained properties must.
void RetainCounted(RuntimeObject* object) { ObjectRetain(object); }
void ReleaseCounted(RuntimeObject* object) { ObjectRelease(object); }

// The three strings start as empty strings and the encoding as UTF-8, so Open and the getters have
// values to pass on before any setter has run.
void Construct(void* privateData, RuntimeObject*) {
  auto* d = static_cast<DataNavigatorData*>(privateData);
  ControlBaseConstruct(&d->base);
  d->caption = StringMakeEmpty();
  d->tableName = StringMakeEmpty();
  d->statement = StringMakeEmpty();
  d->encoding = TextEncodingObjectFromId(Encoding::UTF8);
}

// Each node leaves the list before its control is released. A release can destroy the control and
// run further code, which then finds a list without the dying entry.
void FreeBindings(DataNavigatorData* d) {
  while (DataBindingNode* b = d->bindings) {
    d->bindings = b->next;
    // Bound controls hold no pointer back that this could leave dangling:
    // a control that binds by name holds the navigator itself, so the
    // navigator cannot go while such a binding lasts.
    ReleaseCounted(b->control);
    RtFree(b);
  }
}

// The destroy hook runs first, while the private data is still complete. Each field is then set to
// null before its reference is dropped, so nothing reached during a release can see a pointer
// already given up. The listener goes last because the peer was handed its raw pointer in Open.
void Destruct(void* privateData, RuntimeObject* control) {
  ControlDestroyHook(control);
  auto* d = static_cast<DataNavigatorData*>(privateData);
  FreeBindings(d);
  StringRelease(std::exchange(d->caption, nullptr));
  StringRelease(std::exchange(d->tableName, nullptr));
  StringRelease(std::exchange(d->statement, nullptr));
  if (DbConnection* c = std::exchange(d->connection, nullptr)) ReleaseCounted(&c->header);
  if (RuntimeObject* e = std::exchange(d->encoding, nullptr)) ObjectRelease(e);
  TextStyleBlockRelease(&d->style);
  delete std::exchange(d->listener, nullptr);
}

const ClassDescriptorOperations kOperations = {&Construct, &Destruct};

// The header must stay the first member: the code casts between RuntimeObject and CommandData,
// which works only if both start at the same address.
struct CommandData {
  RuntimeObject header;
  RuntimeObject* navigator;  // one reference
  int32_t kind;              // 0 insert, 1 update, 2 delete, 3 reset
};

// Gives back the reference taken in DataNavigatorCommandByName. The null test covers a command
// destroyed before its navigator was filled in.
void CommandDestruct(void*, RuntimeObject* object) {
  auto* c = reinterpret_cast<CommandData*>(object);
  if (RuntimeObject* n = std::exchange(c->navigator, nullptr)) ObjectRelease(n);
}

// There is no constructor entry; DataNavigatorCommandByName fills in the fields right after
// creating the instance.
const ClassDescriptorOperations kCommandOperations = {nullptr, &CommandDestruct};

}  // namespace

// The navigator adds no instance fields of its own: the instance size is that of a plain
// RuntimeObject, and its state sits in the private data reached through DataNavigatorOf.
RT_DEFINE_BUILTIN_CLASS(DataControl, &ControlClass, &ControlDescriptor, sizeof(RuntimeObject),
                        DataNavigatorData, &kOperations);
// Here the state sits in the instance itself, so the size given is that of CommandData and the
// private data is empty.
RT_DEFINE_BUILTIN_CLASS(DataControlAction, nullptr, nullptr, sizeof(CommandData), EmptyPrivateData,
                        &kCommandOperations);

// The gate for the entry functions below: it yields null for a null object, for an object of
// another class, and while the class has not been linked yet. Callers treat null as "do nothing"
// or return null or zero.
DataNavigatorData* DataNavigatorOf(RuntimeObject* control) noexcept {
  if (!control || !DataControlDescriptor.linkedClass ||
      !ObjectIsA(control, DataControlDescriptor.linkedClass))
    return nullptr;
  return static_cast<DataNavigatorData*>(ClassPrivateData(&DataControlDescriptor, control));
}

namespace {

// Null means that there is no open peer, or that d itself was null. Setters rely on this to store
// a value without forwarding it.
DataNavigatorPeer* PeerOf(DataNavigatorData* d) {
  return d ? dynamic_cast<DataNavigatorPeer*>(d->base.peer) : nullptr;
}
DataNavigatorPeer* PeerOf(RuntimeObject* navigator) { return PeerOf(DataNavigatorOf(navigator)); }

// The values are event numbers passed to ControlEventSlot, counting up from 1, so kRowChanged is 5
// and kRowDeleted is 9. Inserting a name in the middle would shift the later events to other
// slots.
enum NavigatorEvent : int {
  kNextPressed = 1, kPreviousPressed, kFirstPressed, kLastPressed, kRowChanged, kConfirmChange,
  kRowInserted, kRowUpdated, kRowDeleted
};

// Passes on the result of raising the event. The listener methods that return bool hand it to the
// peer; the void ones drop it.
bool Raise(RuntimeObject* navigator, int event) {
  return RaiseUnbracketed(navigator, ControlEventSlot(kDataNavigator, event));
}

// The framework side's answers: each listener call is the event of the
// same operation (the slots of the two lists differ in order).
class EventListener final : public DataNavigatorListener {
 public:
  RT_HEAP_ALLOCATED
  bool RowInserted(RuntimeObject* n) noexcept override { return Raise(n, kRowInserted); }
  void RowDeleted(RuntimeObject* n) noexcept override { Raise(n, kRowDeleted); }
  bool FirstPressed(RuntimeObject* n) noexcept override { return Raise(n, kFirstPressed); }
  bool LastPressed(RuntimeObject* n) noexcept override { return Raise(n, kLastPressed); }
  bool NextPressed(RuntimeObject* n) noexcept override { return Raise(n, kNextPressed); }
  bool PreviousPressed(RuntimeObject* n) noexcept override { return Raise(n, kPreviousPressed); }
  void RowChanged(RuntimeObject* n, int32_t row) noexcept override {
    // The peer counts rows from 0 and handlers see them from 1, so peer row 0 arrives as 1, the
    // same number DataNavigatorRow returns.
    RaiseUnbracketed(n, ControlEventSlot(kDataNavigator, kRowChanged), row + 1);
  }
  void RowUpdated(RuntimeObject* n) noexcept override { Raise(n, kRowUpdated); }
  bool Confirm(RuntimeObject* n, int32_t kind) noexcept override {
    return RaiseUnbracketed(n, ControlEventSlot(kDataNavigator, kConfirmChange), kind);
  }
};

// Callers set the peer's row to 0 beforehand, which is why going back is ruled out here. Reopen
// comes first because the cursor and the row count are read right after it: with one row going
// forward is off, with two it is on. Bind comes last, as filling the controls can run handlers.
void Opened(DataNavigatorPeer* peer) {
  peer->Reopen();
  peer->canGoBack = 0;
  peer->canGoForward = peer->cursor && peer->RowCount() > 1 ? 1 : 0;
  peer->Redraw(false);
  peer->Bind();
}

bool Open(RuntimeObject* control, ControlPeer* parentPeer) {
  DataNavigatorData* d = DataNavigatorOf(control);
  if (!d) return false;
  // The listener is kept in the private data, so a later Open finds and reuses it. It must exist
  // before the peer, whose constructor takes the pointer.
  if (!d->listener) d->listener = new (std::nothrow) EventListener();
  if (!d->listener) return false;
  // The view is passed only when there is no parent peer to sit in.
  auto* peer = new (std::nothrow) DataNavigatorPeer(d->listener, parentPeer,
                                                    parentPeer ? nullptr : d->base.view,
                                                    d->base.page, d->base.bounds);
  if (!peer) return false;
  d->base.peer = peer;
  peer->OpenIn(parentPeer);
  peer->control = control;
  peer->framework = control;
  peer->enabled = d->base.enabled;
  // The peer gets a copy of the style, so the block in the private data keeps its own font name
  // reference.
  TextStyleRecord style{};
  TextStyleCopy(&style, &d->style);
  peer->StyleSet(style);
  // The stored properties must all reach the peer before Opened runs, since that call opens the
  // rows and fills the controls from them.
  peer->CaptionSet(d->caption);
  peer->ConnectionSet(d->connection);
  peer->TableNameSet(d->tableName);
  peer->StatementSet(d->statement);
  peer->alignment = d->alignment;
  peer->colour = d->colour;
  peer->row = 0;
  peer->rowCountCache = 0;
  ObjectHold hold(control);
  // Filling the bound controls runs their handlers, which may close the
  // window: the peer lasts until the bracket ends.
  peer->EventBegin();
  Opened(peer);
  // The peer may be gone once the bracket ends, so nothing below touches it. The hold on the
  // control ends later still, at the return.
  peer->EventEnd();
  return true;
}

// Setting the table or the connection starts over on the first row.
void Restart(DataNavigatorPeer* peer) {
  // A zero here marks the keys as not yet fetched; DataNavigatorKeyAt tests the same flag.
  peer->requeried = 0;
  peer->Requery();
  peer->row = 0;
  peer->rowCountCache = 0;
  peer->Reopen();
}

TextStyleBlock* StyleOf(RuntimeObject* control) {
  DataNavigatorData* d = DataNavigatorOf(control);
  return d ? &d->style : nullptr;
}

// The record arrives with a font name reference that this function must dispose of: the peer takes
// it over in StyleSet, and without a peer it is released here, or it would leak.
void ForwardStyle(RuntimeObject* control, TextStyleRecord record) {
  if (DataNavigatorPeer* peer = PeerOf(control)) {
    peer->StyleSet(record);
    peer->Redraw(false);
  } else {
    StringRelease(record.fontName);
  }
}

using NavigatorStyle = TextStyleAccessors<&StyleOf, &ForwardStyle>;

// ---- The seam's calls ----

void BindHook(RuntimeObject* navigator, RuntimeObject* control, int32_t kind) {
  DataNavigatorBindControl(navigator, control, kind);
}
void UnbindHook(RuntimeObject* navigator, RuntimeObject* control, int32_t kind) {
  DataNavigatorUnbindControl(navigator, control, kind);
}
void RowHook(RuntimeObject* navigator) { DataNavigatorBindNow(navigator); }

// The index of a name is the command's kind, so the order must match CommandData and the switch in
// DataNavigatorCommandRun.
constexpr const char* kCommandNames[4] = {"Insert", "Update", "Delete", "Reset"};

}  // namespace

void DataNavigatorInstall() noexcept {
  ControlClassOpenRegister(&DataControlDescriptor, &Open);
  // Named now, resolved at the first binding: resolving at install would
  // keep the library's own class before the application brings its own.
  static ClassRefStatic navigatorClass;
  // The class reference is static, so a repeated install finds the name set and does not allocate
  // it again.
  if (!navigatorClass.ref.name)
    navigatorClass.ref.name = StringMake(ControlClassName(kDataNavigator),
                                         uint32_t(std::strlen(ControlClassName(kDataNavigator))),
                                         Encoding::ASCII);
  // Static because only the address is registered; the table has to outlive this call.
  static const NavigatorBindingHooks hooks = {&navigatorClass.ref, &BindHook, &UnbindHook, &RowHook};
  NavigatorBindingHooksSet(&hooks);
}

RT_ENTRY ClassRef* DataNavigatorClassRef() noexcept { return ControlClassRefOf(kDataNavigator); }

RT_ENTRY ClassRef* DataNavigatorCommandClassRef() noexcept {
  static ClassRefStatic s;
  return ClassRefGetterEnsure(&s.ref, "DataControlAction", nullptr, 0);
}

// ---- Properties ----------------------------------------------------------------------

RT_ENTRY StringRecord* DataNavigatorCaptionGet(RuntimeObject* navigator, int32_t) noexcept {
  DataNavigatorData* d = DataNavigatorOf(navigator);
  return d ? StringRetained(d->caption) : nullptr;
}
RT_ENTRY void DataNavigatorCaptionSet(RuntimeObject* navigator, int32_t, StringRecordRef caption) noexcept {
  DataNavigatorData* d = DataNavigatorOf(navigator);
  if (!d) return;
  StringFieldAssign(&d->caption, caption);
  if (DataNavigatorPeer* peer = PeerOf(d)) {
    peer->CaptionSet(caption);
    peer->Redraw(false);
  }
}

RT_ENTRY StringRecord* DataNavigatorTableNameGet(RuntimeObject* navigator, int32_t) noexcept {
  DataNavigatorData* d = DataNavigatorOf(navigator);
  return d ? StringRetained(d->tableName) : nullptr;
}
// Another table means other rows, so an open peer starts over instead of merely redrawing.
RT_ENTRY void DataNavigatorTableNameSet(RuntimeObject* navigator, int32_t, StringRecordRef name) noexcept {
  DataNavigatorData* d = DataNavigatorOf(navigator);
  if (!d) return;
  StringFieldAssign(&d->tableName, name);
  if (DataNavigatorPeer* peer = PeerOf(d)) {
    peer->TableNameSet(name);
    Restart(peer);
  }
}

RT_ENTRY StringRecord* DataNavigatorStatementGet(RuntimeObject* navigator, int32_t) noexcept {
  DataNavigatorData* d = DataNavigatorOf(navigator);
  return d ? StringRetained(d->statement) : nullptr;
}
// Unlike the table name and the connection, a new statement does not go through Restart, so this
// function leaves the current row and the cached count alone.
RT_ENTRY void DataNavigatorStatementSet(RuntimeObject* navigator, int32_t, StringRecordRef statement) noexcept {
  DataNavigatorData* d = DataNavigatorOf(navigator);
  if (!d) return;
  StringFieldAssign(&d->statement, statement);
  if (DataNavigatorPeer* peer = PeerOf(d)) {
    peer->StatementSet(statement);
    peer->Redraw(false);
  }
}

RT_ENTRY DbConnection* DataNavigatorConnectionGet(RuntimeObject* navigator, int32_t) noexcept {
  DataNavigatorData* d = DataNavigatorOf(navigator);
  if (!d || !d->connection) return nullptr;
  RetainCounted(&d->connection->header);
  return d->connection;
}
RT_ENTRY void DataNavigatorConnectionSet(RuntimeObject* navigator, int32_t, DbConnection* connection) noexcept {
  DataNavigatorData* d = DataNavigatorOf(navigator);
  if (!d) return;
  // The new reference is taken before the old one is dropped. If the same connection is set again
  // and holds a count of 1, it goes to 2 and back to 1 instead of reaching 0 on the way.
  if (connection) RetainCounted(&connection->header);
  if (DbConnection* old = std::exchange(d->connection, connection)) ReleaseCounted(&old->header);
  if (DataNavigatorPeer* peer = PeerOf(d)) {
    peer->ConnectionSet(connection);
    Restart(peer);
  }
}

RT_ENTRY int32_t DataNavigatorAlignmentGet(RuntimeObject* navigator, int32_t) noexcept {
  DataNavigatorData* d = DataNavigatorOf(navigator);
  return d ? d->alignment : 0;
}
RT_ENTRY void DataNavigatorAlignmentSet(RuntimeObject* navigator, int32_t, int32_t alignment) noexcept {
  DataNavigatorData* d = DataNavigatorOf(navigator);
  if (!d) return;
  // The value is narrowed to 16 bits, so 65537 is stored as 1. The peer is given the stored field,
  // not the argument, which keeps both equal.
  d->alignment = int16_t(alignment);
  if (DataNavigatorPeer* peer = PeerOf(d)) {
    peer->alignment = d->alignment;
    peer->Redraw(false);
  }
}

RT_ENTRY uint32_t DataNavigatorColourGet(RuntimeObject* navigator, int32_t) noexcept {
  DataNavigatorData* d = DataNavigatorOf(navigator);
  return d ? d->colour : 0;
}
RT_ENTRY void DataNavigatorColourSet(RuntimeObject* navigator, int32_t, uint32_t colour) noexcept {
  DataNavigatorData* d = DataNavigatorOf(navigator);
  if (!d) return;
  d->colour = colour;
  DataNavigatorPeer* peer = PeerOf(d);
  // Setting the colour the peer already has causes no redraw.
  if (peer && peer->colour != colour) {
    peer->colour = colour;
    peer->Redraw(false);
  }
}

RT_ENTRY RtBool DataNavigatorReadOnlyGet(RuntimeObject* navigator, int32_t) noexcept {
  DataNavigatorData* d = DataNavigatorOf(navigator);
  return d ? RtBoolOf(d->readOnly != 0) : 0;
}
RT_ENTRY void DataNavigatorReadOnlySet(RuntimeObject* navigator, int32_t, RtBool value) noexcept {
  DataNavigatorData* d = DataNavigatorOf(navigator);
  if (!d) return;
  // Only the low byte of the value counts: 1 gives true, while 0x100 gives false. WithPeer reads
  // this field before each writing operation.
  d->readOnly = (value & 0xFF) ? 1 : 0;
  if (DataNavigatorPeer* peer = PeerOf(d)) peer->Bind();
}

RT_ENTRY RtBool DataNavigatorAutoCommitGet(RuntimeObject* navigator, int32_t) noexcept {
  DataNavigatorData* d = DataNavigatorOf(navigator);
  return d ? RtBoolOf(d->autoCommit != 0) : 0;
}
RT_ENTRY void DataNavigatorAutoCommitSet(RuntimeObject* navigator, int32_t, RtBool value) noexcept {
  // The flag is only stored here; an open peer is not notified.
  if (DataNavigatorData* d = DataNavigatorOf(navigator)) d->autoCommit = (value & 0xFF) ? 1 : 0;
}

RT_ENTRY RuntimeObject* DataNavigatorEncodingGet(RuntimeObject* navigator, int32_t) noexcept {
  DataNavigatorData* d = DataNavigatorOf(navigator);
  if (!d || !d->encoding) return nullptr;
  ObjectRetain(d->encoding);
  return d->encoding;
}
RT_ENTRY void DataNavigatorEncodingSet(RuntimeObject* navigator, int32_t, RuntimeObject* encoding) noexcept {
  DataNavigatorData* d = DataNavigatorOf(navigator);
  if (!d) return;
  // An object of the wrong class is refused before anything changes, so the previous encoding
  // stays in place.
  if (encoding && !TextEncodingObjectDataOf(encoding)) {
    RT_CHECK_FAILED("a navigator's encoding that is no text encoding");
    return;
  }
  // Null selects UTF-8. That object is stored without an extra retain, as in Construct, while an
  // encoding from the caller is retained first; either way the field owns what Destruct later
  // releases.
  RuntimeObject* kept = encoding ? encoding : TextEncodingObjectFromId(Encoding::UTF8);
  if (encoding) ObjectRetain(encoding);
  if (RuntimeObject* old = std::exchange(d->encoding, kept)) ObjectRelease(old);
}

RT_TEXT_STYLE_ACCESSORS_DEFINE(DataNavigator, NavigatorStyle);

// ---- Rows and operations ----------------------------------------------------------------

RT_ENTRY StringRecord* DataNavigatorKeyAt(RuntimeObject* navigator, int32_t i) noexcept {
  DataNavigatorPeer* peer = PeerOf(navigator);
  if (!peer || i < 0) return nullptr;
  if (!peer->requeried) peer->Requery();
  return i < peer->keyCount ? StringRetained(peer->keys[i]) : nullptr;
}

// Reports the count as it stands and, unlike DataNavigatorKeyAt, starts no query.
RT_ENTRY int32_t DataNavigatorKeyCount(RuntimeObject* navigator) noexcept {
  DataNavigatorPeer* peer = PeerOf(navigator);
  return peer ? peer->keyCount : 0;
}

// The caller receives a reference of its own, so the cursor object stays alive even if the peer
// later moves to another one.
RT_ENTRY DbCursor* DataNavigatorCursor(RuntimeObject* navigator) noexcept {
  DataNavigatorPeer* peer = PeerOf(navigator);
  if (!peer || !peer->cursor) return nullptr;
  ObjectRetain(&peer->cursor->header);
  return peer->cursor;
}

// Rows count from 1 here, which leaves 0 free to mean that no window or no cursor is open.
RT_ENTRY int32_t DataNavigatorRow(RuntimeObject* navigator) noexcept {
  DataNavigatorPeer* peer = PeerOf(navigator);
  return peer && peer->cursor ? peer->row + 1 : 0;
}

RT_ENTRY int32_t DataNavigatorRowCountGet(RuntimeObject* navigator) noexcept {
  DataNavigatorPeer* peer = PeerOf(navigator);
  return peer ? peer->RowCount() : 0;
}

namespace {

// Runs a peer operation holding the navigator: user code inside it may
// drop the last other reference.
template <typename F>
void WithPeer(RuntimeObject* navigator, bool writes, F step) {
  DataNavigatorData* d = DataNavigatorOf(navigator);
  DataNavigatorPeer* peer = PeerOf(d);
  // A peer implies a non-null d, so d->readOnly can be read after the first test. Read-only is
  // checked once, before the step starts; operations that pass false for writes skip it.
  if (!peer || (writes && d->readOnly)) return;
  ObjectHold hold(navigator);
  // Handlers inside may close the window: the peer lasts until the bracket
  // ends, and the steps stop once it is closed.
  peer->EventBegin();
  step(peer);
  peer->EventEnd();
}

}  // namespace

RT_ENTRY void DataNavigatorNext(RuntimeObject* navigator) noexcept {
  WithPeer(navigator, false, [](DataNavigatorPeer* p) { p->MoveNext(); });
}
RT_ENTRY void DataNavigatorPrevious(RuntimeObject* navigator) noexcept {
  WithPeer(navigator, false, [](DataNavigatorPeer* p) { p->MovePrevious(); });
}
RT_ENTRY void DataNavigatorFirst(RuntimeObject* navigator) noexcept {
  WithPeer(navigator, false, [](DataNavigatorPeer* p) { p->MoveFirst(); });
}
RT_ENTRY void DataNavigatorLast(RuntimeObject* navigator) noexcept {
  WithPeer(navigator, false, [](DataNavigatorPeer* p) { p->MoveLast(); });
}
// Takes a row number counted from 1, so 1 becomes peer row 0. Zero and negative numbers are
// ignored; the upper end is left to MoveTo.
RT_ENTRY void DataNavigatorGoTo(RuntimeObject* navigator, int32_t n) noexcept {
  if (n <= 0) return;
  WithPeer(navigator, false, [n](DataNavigatorPeer* p) { p->MoveTo(n - 1); });
}
RT_ENTRY void DataNavigatorInsert(RuntimeObject* navigator) noexcept {
  WithPeer(navigator, true, [](DataNavigatorPeer* p) { p->InsertRow(); });
}
RT_ENTRY void DataNavigatorDelete(RuntimeObject* navigator) noexcept {
  WithPeer(navigator, true, [](DataNavigatorPeer* p) { p->DeleteRow(); });
}
RT_ENTRY void DataNavigatorUpdate(RuntimeObject* navigator) noexcept {
  WithPeer(navigator, true, [](DataNavigatorPeer* p) { p->WriteBack(); });
}
// Counts as a writing operation, so a read-only navigator ignores it.
RT_ENTRY void DataNavigatorResetNow(RuntimeObject* navigator) noexcept {
  WithPeer(navigator, true, [](DataNavigatorPeer* p) { p->Reset(); });
}
// Works on a read-only navigator too, since it passes false for writes.
RT_ENTRY void DataNavigatorClear(RuntimeObject* navigator) noexcept {
  WithPeer(navigator, false, [](DataNavigatorPeer* p) { p->ClearControls(); });
}
RT_ENTRY void DataNavigatorBindNow(RuntimeObject* navigator) noexcept {
  WithPeer(navigator, false, [](DataNavigatorPeer* p) { p->Bind(); });
}
RT_ENTRY RtBool DataNavigatorHasError(RuntimeObject* navigator) noexcept {
  DataNavigatorPeer* peer = PeerOf(navigator);
  return peer ? RtBoolOf(peer->ConnectionHasError()) : 0;
}

// The row and the cached count are reset between Requery and Opened, because Opened assumes the
// first row and asks for the row count to decide whether going forward is possible. Everything
// runs in one bracket, so the peer outlasts handlers run by any of the steps.
RT_ENTRY void DataNavigatorReload(RuntimeObject* navigator) noexcept {
  WithPeer(navigator, false, [](DataNavigatorPeer* p) {
    p->Requery();
    p->row = 0;
    p->rowCountCache = 0;
    Opened(p);
    p->Refresh(0);
  });
}

// A control may be bound several times under different kinds, but each pair of control and kind is
// kept once. New nodes go to the front, so binding A and then B leaves the list as B, A. The call
// only records the binding; DataNavigatorBindNow fills the controls.
RT_ENTRY void DataNavigatorBindControl(RuntimeObject* navigator, RuntimeObject* control,
                                       int32_t kind) noexcept {
  DataNavigatorData* d = DataNavigatorOf(navigator);
  if (!d || !control) return;
  for (DataBindingNode* b = d->bindings; b; b = b->next)
    if (b->control == control && b->kind == kind) return;
  auto* node = static_cast<DataBindingNode*>(RtAlloc(sizeof(DataBindingNode)));
  if (!node) {
    RT_CHECK_FAILED("Out of memory for a navigator's binding");
    return;
  }
  // Retained only after the allocation has succeeded, so the failure path above has no reference
  // to give back.
  RetainCounted(control);
  *node = DataBindingNode{d->bindings, control, kind};
  d->bindings = node;
}

RT_ENTRY void DataNavigatorUnbindControl(RuntimeObject* navigator, RuntimeObject* control,
                                         int32_t kind) noexcept {
  DataNavigatorData* d = DataNavigatorOf(navigator);
  if (!d) return;
  // Walking the links instead of the nodes lets the first node be removed like any other: the link
  // written to is then d->bindings itself.
  for (DataBindingNode** at = &d->bindings; *at; at = &(*at)->next) {
    DataBindingNode* b = *at;
    if (b->control != control || b->kind != kind) continue;
    *at = b->next;
    RtFree(b);
    // The release comes last, when the list is whole again and the node is freed, because it may
    // destroy the control and run further code. One match is enough, as DataNavigatorBindControl
    // keeps no duplicates.
    ReleaseCounted(control);
    return;
  }
}

// Turns a name into a command object bound to this navigator. The match is exact and
// case-sensitive: "Delete" has the same length as "Insert" and "Update", fails on their bytes and
// matches at index 2, while "delete" gives null.
RT_ENTRY RuntimeObject* DataNavigatorCommandByName(RuntimeObject* navigator,
                                                   StringRecord** name) noexcept {
  if (!DataNavigatorOf(navigator)) return nullptr;
  StringRecord* text = name ? *name : nullptr;
  const uint32_t length = StringByteLength(text);
  for (int32_t kind = 0; kind < 4; ++kind) {
    const char* literal = kCommandNames[kind];
    // Lengths are compared first so that the byte comparison never reads past the end of the text.
    if (length != std::char_traits<char>::length(literal) ||
        (length && std::char_traits<char>::compare(reinterpret_cast<const char*>(StringBytes(text)),
                                                   literal, length) != 0))
      continue;
    RuntimeObject* object = nullptr;
    ClassNewInstance(&DataControlActionDescriptor, &object);
    if (!object || ObjectIsStandIn(object)) return nullptr;
    auto* command = reinterpret_cast<CommandData*>(object);
    // The command owns a reference, so the navigator stays alive as long as the command does. The
    // navigator keeps no pointer to the command, so the two form no cycle.
    ObjectRetain(navigator);
    command->navigator = navigator;
    command->kind = kind;
    return object;
  }
  return nullptr;
}

// Ignores null and objects of another class. Every kind runs as a writing operation, so a
// read-only navigator or one without a peer does nothing.
RT_ENTRY void DataNavigatorCommandRun(RuntimeObject* command) noexcept {
  if (!command || !DataControlActionDescriptor.linkedClass ||
      !ObjectIsA(command, DataControlActionDescriptor.linkedClass))
    return;
  auto* c = reinterpret_cast<CommandData*>(command);
  // Copied out so that the step does not read the command, which a handler might release while the
  // operation runs.
  const int32_t kind = c->kind;
  WithPeer(c->navigator, true, [kind](DataNavigatorPeer* p) {
    switch (kind) {
      case 0: p->InsertRow(); break;
      case 1: p->WriteBack(); break;
      case 2: p->DeleteRow(); break;
      default: p->Reset(); break;
    }
  });
}
