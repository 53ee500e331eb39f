/*
 * Runs pop-up menus and combo boxes on one peer class over a native list box or combo box. Until a
 * control opens, its rows, selection and style wait in its private data; ItemListOpen then builds
 * the peer and moves them into it. The exported operations look the peer up through ListOf, and
 * without one they store the value or do nothing. Each native row has a tag at the same index of
 * the peer's own array, so the two must change together. Selection changes are posted, compared
 * with the last reported index, and then raised as Change to the control and its observers.
 */
#include "controls/items/item_list.h"

#include <cmath>
#include <cstring>
#include <string>

#include "controls/container/control_container.h"
#include "controls/pattern/control_names.h"
#include "core/base/check.h"
#include "core/base/memory.h"
#include "core/exceptions/raise.h"
#include "core/objects/class_descriptor.h"
#include "core/objects/object_hold.h"
#include "core/strings/string_core.h"
#include "core/strings/string_services.h"
#include "shell/app/app_listeners.h"
#include "values/variants/variant_services.h"

namespace {

// The events, numbered in each class's own list.
enum ItemListEvent : int {
  kItemListEventChange = 1, kItemListEventMouseDown = 2, kItemListEventMouseUp = 3,
  kItemListEventGotFocus = 4, kItemListEventLostFocus = 5
};
// This event belongs to the editable class's own list, so its number may repeat one used above.
enum EditableItemListEvent : int { kEditableEventTextChange = 1 };

// ---- Texts --------------------------------------------------------------------------

StringRecord* Utf8Of(const char16_t* units, size_t count) {
  // The caller owns the returned record and releases it.
  return StringEncodeFromUTF16(units, count, Encoding::UTF8, nullptr);
}

// Calls `each(units, count)` for every row of a joined text: CR LF, LF and
// CR each end a row (an empty one between two endings), and the text after
// the last ending is a row when it is not empty.
template <typename F>
void RowsOfJoined(const std::u16string& joined, F each) {
  // For "a", CR, LF, LF, "b" the rows are "a", an empty row and "b". A single "a" followed by CR
  // gives just "a", and an empty text gives no row at all.
  size_t start = 0;
  for (size_t i = 0; i < joined.size(); ++i) {
    const char16_t c = joined[i];
    if (c != u'\r' && c != u'\n') continue;
    each(joined.data() + start, i - start);
    // Steps over the LF of a CR LF pair; otherwise the pair would end two rows and leave an empty
    // one between them.
    if (c == u'\r' && i + 1 < joined.size() && joined[i + 1] == u'\n') ++i;
    start = i + 1;
  }
  if (start < joined.size()) each(joined.data() + start, joined.size() - start);
}

// ---- Classes ------------------------------------------------------------------------

void ItemListConstruct(void* privateData, RuntimeObject*) {
  auto* d = static_cast<ItemListData*>(privateData);
  ControlBaseConstruct(&d->base);
  // -1 means that no row was chosen before opening, and ItemListOpen then leaves the selection
  // alone.
  d->initialIndex = -1;
}

void ItemListDestruct(void* privateData, RuntimeObject* control) {
  // The peer goes first: it must not raise through the sink freed here.
  ControlDestroyHook(control);
  auto* d = static_cast<ItemListData*>(privateData);
  // A list object that is still there loses its way back to the control. Its text-change, typing
  // and binding code tests the owner before acting. The comparison leaves alone a list that
  // already belongs to nobody.
  if (d->list && d->list->owner == control) d->list->owner = nullptr;
  d->list = nullptr;
  // Binders on the list watch the control through weak slots, which the
  // control's destruction has cleared already.
  ObjectListRemoveAll(&d->observers);
  TextStyleBlockRelease(&d->style);
  for (StringRecord** s : {&d->initialRows, &d->dataSource, &d->dataField}) {
    StringRelease(*s);
    *s = nullptr;
  }
  delete d->sink;
  d->sink = nullptr;
}

void BinderDestruct(void* privateData, RuntimeObject*) {
  auto* b = static_cast<ItemListBinderData*>(privateData);
  // The slot lies inside this binder's data and is cleared by the runtime when the control dies.
  // It has to be unregistered first, or that clearing would write into freed memory.
  if (b->control) WeakRefClear(b->control, &b->control);
  ObjectListRemoveAll(&b->targets);
}

const ClassDescriptorOperations kItemListOperations = {&ItemListConstruct, &ItemListDestruct};
const ClassDescriptorOperations kBinderOperations = {nullptr, &BinderDestruct};

}  // namespace

RT_DEFINE_BUILTIN_CLASS(PopupMenu, &ControlClass, &ControlDescriptor, sizeof(RuntimeObject),
                        ItemListData, &kItemListOperations);
RT_DEFINE_BUILTIN_CLASS(ComboBox, &PopupMenuClass, &PopupMenuDescriptor, sizeof(RuntimeObject),
                        ItemListData, &kItemListOperations);
RT_DEFINE_BUILTIN_CLASS(ItemListObserve, nullptr, nullptr, sizeof(RuntimeObject),
                        ItemListBinderData, &kBinderOperations);

// The lookup goes through the pop-up menu's descriptor, from which the combo box derives, so one
// call serves both classes. Callers take null as "not such a control" and return without acting.
ItemListData* ItemListOf(RuntimeObject* control) noexcept {
  return ClassPrivateDataIfInstance<ItemListData>(PopupMenuDescriptor, control);
}

// Being editable is a matter of class, not of a flag: an instance of the combo box class is
// editable, a plain pop-up menu is not.
bool ItemListIsEditable(RuntimeObject* control) noexcept {
  return ClassPrivateDataIfInstance<ItemListData>(ComboBoxDescriptor, control) != nullptr;
}

namespace {

// Answers from base.peer, which ItemListOpen sets before the native control is opened, so the
// operations can already reach the peer during opening. The list field is set only after opening
// has succeeded.
ItemListPeer* ListOf(ItemListData* d) { return d ? dynamic_cast<ItemListPeer*>(d->base.peer) : nullptr; }
ItemListPeer* ListOf(RuntimeObject* control) { return ListOf(ItemListOf(control)); }

ItemListBinderData* BinderOf(RuntimeObject* binder) {
  return ClassPrivateDataIfInstance<ItemListBinderData>(ItemListObserveDescriptor, binder);
}

// Pushes `object` (retained) at the head. No memory: a failed check, unchanged.
void ListPush(ObjectListNode** list, RuntimeObject* object) {
  // Duplicates are not looked for: an object pushed twice gets two nodes, each with its own
  // reference. As new nodes go to the head, ObserversTell reaches the latest observer first.
  if (!list || !object) return;
  auto* node = static_cast<ObjectListNode*>(RtAlloc(sizeof(ObjectListNode)));
  if (!node) {
    RT_CHECK_FAILED("no memory for an observer of an item list");
    return;
  }
  ObjectRetain(object);
  node->object = object;
  node->next = *list;
  *list = node;
}

// Every observer hears the action method; a binder passes it on to its
// targets. The observers are taken first: a handler may add or remove any.
void ObserversTell(ItemListData* d) {
  if (!d->observers) return;
  int32_t n = 0;
  for (ObjectListNode* node = d->observers; node; node = node->next) ++n;
  auto* taken = static_cast<RuntimeObject**>(RtAlloc(size_t(n) * sizeof(RuntimeObject*)));
  if (!taken) {
    ObjectListNotifyD(&d->observers);
    return;
  }
  int32_t count = 0;
  // Each object taken is retained, so an observer that a handler removes is still alive when its
  // turn comes. It is then told once more, since the copy and not the live list is walked. The
  // loop at the end gives the references back.
  for (ObjectListNode* node = d->observers; node && count < n; node = node->next) {
    ObjectRetain(node->object);
    taken[count++] = node->object;
  }
  for (int32_t i = 0; i < count; ++i) {
    if (ItemListBinderData* b = BinderOf(taken[i])) {
      if (b->targets) ObjectListNotifyD(&b->targets);
    } else {
      // A one-node list on the stack lets a single observer be told through the same list
      // function. The node needs no reference of its own because the taken array holds one.
      ObjectListNode one{nullptr, taken[i]};
      ObjectListNode* head = &one;
      ObjectListNotifyD(&head);
    }
  }
  for (int32_t i = 0; i < count; ++i) ObjectRelease(taken[i]);
  RtFree(taken);
}

// Change: the event, then the observers; never while it runs already, and
// not for a control whose list object let go of it.
void ChangeRaise(RuntimeObject* control) {
  ItemListData* d = ItemListOf(control);
  ItemListPeer* list = ListOf(d);
  if (!list || list->owner != control || d->notifying) return;
  // The handler may drop the last outside reference to the control; the hold keeps d valid for the
  // observers and for resetting the flag.
  ObjectHold hold(control);
  // While this is set, a second ChangeRaise for the same control returns at once, so a handler
  // that changes the selection cannot nest another Change inside its own.
  d->notifying = 1;
  RaiseUnbracketed(control, ControlEventSlot(kItemList, kItemListEventChange));
  ObserversTell(d);
  d->notifying = 0;
}

// The upper limit is inclusive. With three rows, callers that need an existing row pass 2 and
// accept 0 to 2, while the insert passes 3 and so also accepts the place after the last row. For
// an empty list RowCount() - 1 is -1, and every index raises. The true result tells the caller to
// return, as the raise itself does not leave the function.
bool IndexOutside(int32_t index, int32_t high) {
  if (index >= 0 && index <= high) return false;
  RaiseOutOfBounds();
  return true;
}

// Opens in this order: sink, peer, native control, rows, initial selection, data binding. Rows
// must come before the selection, which would otherwise point at rows that do not exist yet.
bool ItemListOpen(RuntimeObject* control, ControlPeer* parentPeer) {
  ItemListData* d = ItemListOf(control);
  if (!d) return false;
  // The sink belongs to the control's data, not to the peer, and a later opening uses it again.
  // ItemListDestruct deletes it.
  if (!d->sink) d->sink = new (std::nothrow) ItemListSink(control);
  if (!d->sink) return false;
  TextStyleRecord style{};
  // The copy carries its own font name reference, which the new peer takes over. If the peer
  // cannot be made, that reference is released here instead.
  TextStyleCopy(&style, &d->style);
  auto* peer = new (std::nothrow)
      ItemListPeer(parentPeer, parentPeer ? nullptr : d->base.view, d->base,
                   ItemListIsEditable(control), d->listStyle, style);
  if (!peer) {
    StringRelease(style.fontName);
    return false;
  }
  peer->control = control;
  peer->owner = control;
  PeerPointerSetOnce(peer, d->sink, 0);
  d->base.peer = peer;
  if (!peer->OpenIn(parentPeer)) {
    // All links are cut before the delete, so that the peer's destructor finds no owner to look up
    // and nothing can be raised through the control's sink.
    d->base.peer = nullptr;
    peer->sink = nullptr;
    peer->owner = nullptr;
    delete peer;
    return false;
  }
  d->list = peer;
  peer->ListOptionSet(d->listOption);
  if (d->initialRows) {
    // The stored text is used up here: the field is cleared, so opening the control a second time
    // does not add the same rows again.
    const std::u16string joined = StringUnitsOf(d->initialRows);
    StringRelease(d->initialRows);
    d->initialRows = nullptr;
    // One redraw for all of them, however many.
    SendMessageW(peer->Control(), WM_SETREDRAW, FALSE, 0);
    RowsOfJoined(joined, [peer](const char16_t* units, size_t count) {
      StringRecord* row = Utf8Of(units, count);
      peer->RowAdd(row, 0);
      StringRelease(row);
    });
    SendMessageW(peer->Control(), WM_SETREDRAW, TRUE, 0);
    peer->Redraw(true);
  }
  // With notify 0 the initial selection counts as already reported, and opening the control raises
  // no Change for it.
  if (d->initialIndex != -1) peer->Select(d->initialIndex, 0);
  // BinderNameSet takes over the reference it is given, so the data's own reference has to be
  // doubled first.
  StringRetainRecord(d->dataSource);
  peer->BinderNameSet(d->dataSource);
  peer->BinderResolve();
  return true;
}

TextStyleBlock* StyleOf(RuntimeObject* control) {
  ItemListData* d = ItemListOf(control);
  return d ? &d->style : nullptr;
}

// The record arrives with a font name reference that must end up somewhere: the peer keeps it, or
// it is released here when there is no peer.
void ForwardStyle(RuntimeObject* control, TextStyleRecord record) {
  if (ItemListPeer* list = ListOf(control))
    list->TextStyleApply(record);
  else
    StringRelease(record.fontName);
}

using ItemListStyleBase = TextStyleAccessors<&StyleOf, &ForwardStyle>;
// The list keeps whole sizes, in the block as in the list object's record.
struct ItemListStyle : ItemListStyleBase {
  // Hides the base version, so that 12.7 becomes 12 before it reaches either the block or the
  // peer.
  static void SizeSet(RuntimeObject* control, float size) noexcept {
    ItemListStyleBase::SizeSet(control, std::trunc(size));
  }
};

}  // namespace

namespace {

// A pop-up list under a data navigator shows the row whose text is the
// column's value (letter case kept: the rows are the values themselves),
// and is written with the chosen row's text.
StringRecord* PopupBoundField(RuntimeObject* control) {
  ItemListData* d = ItemListOf(control);
  return d ? d->dataField : nullptr;
}
// Takes the first row that matches. A null value or a value without a row leaves found at -1,
// which clears the selection. Lengths are compared before the bytes, so memcmp stays within both
// texts.
void PopupBoundShow(RuntimeObject* control, StringRecord* value) {
  int32_t found = -1;
  const int32_t count = ItemListRowCount(control);
  for (int32_t i = 0; value && found < 0 && i < count; ++i) {
    StringRecord* row = ItemListItemText(control, i);
    if (StringByteLength(row) == StringByteLength(value) &&
        std::memcmp(StringBytes(row), StringBytes(value), StringByteLength(value)) == 0)
      found = i;
    StringRelease(row);
  }
  ItemListListIndexSet(control, found);
}
// With nothing selected the result is null; otherwise it is a new text that belongs to the caller.
StringRecord* PopupBoundRead(RuntimeObject* control) {
  const int32_t index = ItemListListIndex(control);
  return index >= 0 ? ItemListItemText(control, index) : nullptr;
}
void PopupBoundLock(RuntimeObject* control, bool locked) {
  ItemListData* d = ItemListOf(control);
  if (d && d->base.peer) d->base.peer->StateApply(locked ? 6 : 5);
}
void PopupBoundClear(RuntimeObject* control) { ItemListListIndexSet(control, -1); }

const NavigatorBoundKind kPopupBound = {&PopupBoundField, &PopupBoundShow, &PopupBoundRead,
                                        &PopupBoundLock, &PopupBoundClear};

}  // namespace

// Both classes open through the same function, which asks for the class itself when it needs to
// know whether the list is editable. The bound kind is registered under the same key that
// BinderResolve connects with.
void ItemListsInstall() noexcept {
  ControlClassOpenRegister(&PopupMenuDescriptor, &ItemListOpen);
  ControlClassOpenRegister(&ComboBoxDescriptor, &ItemListOpen);
  NavigatorBoundKindRegister(kBindingPopupList, &kPopupBound);
}

// ---- Sink ---------------------------------------------------------------------------

bool ItemListSink::GotFocus(ControlPeer* peer) noexcept {
  return RaiseBracketed(control_, ControlEventSlot(kItemList, kItemListEventGotFocus), peer);
}

// Whatever the handler does, the answer is false, unlike GotFocus, which passes on the result of
// its raise.
bool ItemListSink::LostFocus(ControlPeer*) noexcept {
  RaiseUnbracketed(control_, ControlEventSlot(kItemList, kItemListEventLostFocus));
  return false;
}

bool ItemListSink::MousePressed(ControlPeer* peer, int32_t x, int32_t y) noexcept {
  if (!peer) return false;
  // The handler may let go of the control, so it is held until the raise has returned. Only a
  // result of exactly 1 counts as true.
  ObjectHold hold(control_);
  return RaiseUnbracketedXY(control_, ControlEventSlot(kItemList, kItemListEventMouseDown), peer,
                            x, y) == 1;
}

bool ItemListSink::MouseReleased(ControlPeer* peer, int32_t x, int32_t y) noexcept {
  if (!peer) return false;
  ObjectHold hold(control_);
  return RaiseUnbracketedXY(control_, ControlEventSlot(kItemList, kItemListEventMouseUp), peer, x,
                            y) == 1;
}

// ---- The list object ----------------------------------------------------------------

namespace {
// A plain list box is used in one case: not editable with list style 1. The other three
// combinations need a combo box.
int32_t NativeKindFor(bool editable, uint8_t listStyle) {
  return editable || listStyle != 1 ? kNativeComboBox : kNativeListBox;
}
// Style 1 gives an editable list CBS_SIMPLE, whose rows stay in view, and other styles
// CBS_DROPDOWN. A list that is not editable gets CBS_DROPDOWNLIST, or 0 when it is a list box and
// has no combo kind. This must agree with NativeKindFor.
uint32_t ComboKindFor(bool editable, uint8_t listStyle) {
  if (!editable) return listStyle == 1 ? 0 : CBS_DROPDOWNLIST;
  return listStyle == 1 ? CBS_SIMPLE : CBS_DROPDOWN;
}
}  // namespace

// Takes over the font name reference in style; the destructor releases whichever one is held by
// then. The native kind is settled here from editable and listStyle.
ItemListPeer::ItemListPeer(ControlPeer* parentPeer, WindowView* view, const UserControlData& base,
                           bool editable, uint8_t listStyle, TextStyleRecord style) noexcept
    : NativeControlPeer(parentPeer, view, base.page, nullptr, NativeKindFor(editable, listStyle),
                        ComboKindFor(editable, listStyle), base.visible != 0,
                        ShortRectPackFirst(base.bounds.top, base.bounds.left),
                        ShortRectPackFirst(base.bounds.bottom, base.bounds.right)),
      style_(style), editable_(editable ? 1 : 0), listStyle_(listStyle) {
  enabled = base.enabled;
}

ItemListPeer::~ItemListPeer() {
  // Unbinding comes first because it passes the owner and uses the binding that goes away with
  // this object.
  BinderUnbind();
  StringRelease(binderName_);
  binderName_ = nullptr;
  // Clears the control's pointer only if it still means this peer, so a peer opened later is not
  // cut off by the end of an older one.
  if (ItemListData* d = ItemListOf(owner); d && d->list == this) d->list = nullptr;
  BaseFinish();
  TagsClear();
  RtFree(tags_);
  tags_ = nullptr;
  StringRelease(style_.fontName);
  style_.fontName = nullptr;
  if (font_) DeleteObject(font_);
}

bool ItemListPeer::OpenIn(ControlPeer* parentPeer) noexcept {
  if (parentPeer && parentPeer != parent) ControlPeer::OpenIn(parentPeer);
  // A list that already has its native control counts as open; a second call does not make
  // another.
  if (Control()) return true;
  if (!OpenControl(nullptr)) return false;
  // TextStyleApply releases the current font name before it stores the new record. Handing it the
  // same reference would leave the style with a released name, so the record gets one of its own.
  TextStyleApply(TextStyleRecord{StringFactoryRetainHeld(&style_.fontName), style_.size,
                                 style_.bold, style_.italic, style_.underline, style_.textUnit});
  return true;
}

void ItemListPeer::UserObjectAttach(RuntimeObject* userControl) noexcept {
  // Null means the control is letting go. The binding is undone while the owner is still known,
  // and then both directions of the link are cleared.
  if (!userControl) {
    BinderUnbind();
    if (ItemListData* d = ItemListOf(owner); d && d->list == this) d->list = nullptr;
    owner = nullptr;
    // The control's sink may go with the control before this peer does.
    if (!sinkOwned) sink = nullptr;
  }
  NativeControlPeer::UserObjectAttach(userControl);
}

// The event is not raised from inside the native notification. A check is posted instead, and
// SelectionCheck decides later whether there is anything to report.
void ItemListPeer::SelectionChanged() noexcept { SelectionCheckPost(); }

void ItemListPeer::SelectionCheck() noexcept {
  const int32_t now = SelectedIndex();
  // Compares with the last reported index, so several changes before one check give a single
  // Change. If the selection went from 2 to 4 and back to 2 in the meantime, nothing is raised.
  // When EventEnter refuses, the function returns without EventLeave, which pairs with a
  // successful entry.
  if (now == lastReported_ || !EventEnter()) return;
  RuntimeObject* c = owner;
  {
    ObjectHold hold(c);
    ChangeRaise(c);
  }
  // A handler that changed the selection again has posted its own check,
  // which then sees the difference.
  if (owner && !closed) lastReported_ = now;
  EventLeave();
}

bool ItemListPeer::ChildCommand(uint32_t code) noexcept {
  if (kind == kNativeComboBox && code == CBN_EDITCHANGE) {
    // The code counts as handled for any combo box, but the event is raised only for an editable
    // one that has an owner and is not closing.
    if (editable_ && owner && !closing) {
      ObjectHold hold(owner);
      EventBegin();
      RaiseUnbracketed(owner, ControlEventSlot(kEditableItemList, kEditableEventTextChange));
      EventEnd();
    }
    return true;
  }
  return NativeControlPeer::ChildCommand(code);
}

bool ItemListPeer::CharTyped(uint32_t code) noexcept {
  if (!owner || KeyHandle(code)) return false;
  return NativeControlPeer::CharTyped(code);
}

// Claims no key, so CharTyped passes every character to the base class as long as there is an
// owner.
bool ItemListPeer::KeyHandle(uint32_t) noexcept { return false; }

// Grows by doubling from 16: a first request for 40 goes through 16 and 32 to 64. If memory runs
// out, the array pointer and capacity stay as they were and the result is false.
bool ItemListPeer::TagsReserve(int32_t count) noexcept {
  if (count <= tagCapacity_) return true;
  int32_t capacity = tagCapacity_ ? tagCapacity_ : 16;
  while (capacity < count) capacity *= 2;
  auto* grown = static_cast<VariantValue*>(RtRealloc(tags_, size_t(capacity) * sizeof(VariantValue)));
  if (!grown) return false;
  tags_ = grown;
  tagCapacity_ = capacity;
  return true;
}

// The caller must have reserved room for one more tag and must pass an index from 0 to tagCount_;
// neither is checked here. With three tags, an insert at 1 moves the last two up by one place.
void ItemListPeer::TagInsert(int32_t index, VariantValue tag) noexcept {
  std::memmove(tags_ + index + 1, tags_ + index, size_t(tagCount_ - index) * sizeof(VariantValue));
  VariantRetain(tag);
  tags_[index] = tag;
  ++tagCount_;
}

void ItemListPeer::TagRemove(int32_t index) noexcept {
  if (index < 0 || index >= tagCount_) return;
  // The tag leaves the array and the count goes down before the release, because releasing an
  // object may run code that reads this list.
  const VariantValue gone = tags_[index];
  std::memmove(tags_ + index, tags_ + index + 1, size_t(tagCount_ - index - 1) * sizeof(VariantValue));
  --tagCount_;
  VariantRelease(gone);
}

void ItemListPeer::TagsClear() noexcept {
  // Taken off first: a released tag's object may run code that reads the list.
  while (tagCount_ > 0) {
    const VariantValue gone = tags_[--tagCount_];
    VariantRelease(gone);
  }
}

// Touches the native row only. The caller is responsible for the matching tag. The result is the
// position the row took, or negative on failure.
int32_t ItemListPeer::NativeInsert(int32_t index, StringRecord* text) noexcept {
  const std::u16string units = StringUnitsOf(text);
  return ItemInsert(index, units.c_str());
}

bool ItemListPeer::RowAdd(StringRecord* text, VariantValue tag) noexcept {
  return RowInsert(RowCount(), text, tag);
}

void ItemListPeer::RowsAdd(StringRecord* const* texts, int32_t count) noexcept {
  // Room for all the tags is reserved in one step, so the array grows at most once and no row goes
  // in when that fails. If a single row fails later, the loop stops and the rows added before it
  // stay.
  if (!Control() || count <= 0 || !TagsReserve(tagCount_ + count)) return;
  SendMessageW(Control(), WM_SETREDRAW, FALSE, 0);
  for (int32_t i = 0; i < count; ++i)
    if (!RowAdd(texts[i], 0)) break;
  SendMessageW(Control(), WM_SETREDRAW, TRUE, 0);
  Redraw(true);
}

int32_t ItemListPeer::SelectedIndex() noexcept { return SelectionGet(); }

// A nonzero notify posts a check that may raise Change. With 0 the new selection is recorded as
// already reported, and it is read back from the native control instead of trusting that index was
// accepted.
void ItemListPeer::Select(int32_t index, int32_t notify) noexcept {
  SelectionSet(index);
  if (notify)
    SelectionCheckPost();
  else
    lastReported_ = SelectedIndex();
}

// Hands out a reference that the caller must release. An index without a tag gives 0, which needs
// no release.
VariantValue ItemListPeer::RowTag(int32_t index) noexcept {
  if (index < 0 || index >= tagCount_) return 0;
  VariantRetain(tags_[index]);
  return tags_[index];
}

void ItemListPeer::RowTagSet(int32_t index, VariantValue tag) noexcept {
  if (index < 0 || index >= tagCount_) return;
  // The new tag is retained before the old one is released: if both are the same object, the other
  // order could destroy it in between. The old one goes last, when the slot already holds its
  // successor.
  VariantRetain(tag);
  const VariantValue old = tags_[index];
  tags_[index] = tag;
  VariantRelease(old);
}

StringRecord* ItemListPeer::RowText(int32_t index) noexcept {
  HWND h = Control();
  if (!h || index < 0 || index >= RowCount()) return nullptr;
  // The length leaves out the terminating zero, hence one more unit in the buffer. An error is
  // negative and an empty row is 0, so both give a null text.
  const LRESULT n = SendMessageW(h, Message(LB_GETTEXTLEN, CB_GETLBTEXTLEN), WPARAM(index), 0);
  if (n <= 0) return nullptr;
  auto* units = static_cast<char16_t*>(RtAlloc((size_t(n) + 1) * sizeof(char16_t)));
  if (!units) return nullptr;
  const LRESULT got = SendMessageW(h, Message(LB_GETTEXT, CB_GETLBTEXT), WPARAM(index), LPARAM(units));
  StringRecord* text = got > 0 ? Utf8Of(units, size_t(got)) : nullptr;
  RtFree(units);
  return text;
}

// Compares the values themselves and not what they refer to, and returns the first match. Rows
// added without a tag hold 0, so a search for 0 finds the first of those.
int32_t ItemListPeer::RowIndexOfTag(VariantValue tag) noexcept {
  for (int32_t i = 0; i < tagCount_; ++i)
    if (tags_[i] == tag) return i;
  return -1;
}

void ItemListPeer::RowTextSet(int32_t index, StringRecord* text) noexcept {
  HWND h = Control();
  if (!h || index < 0 || index >= RowCount()) return;
  // The native controls have no message that changes a row's text, so the row is deleted and
  // inserted again at the same index. Its tag stays where it is, since the number and order of
  // rows end up the same. Deleting the selected row drops the selection, which is put back without
  // posting a check.
  const int32_t selected = SelectedIndex();
  SendMessageW(h, WM_SETREDRAW, FALSE, 0);
  SendMessageW(h, Message(LB_DELETESTRING, CB_DELETESTRING), WPARAM(index), 0);
  NativeInsert(index, text);
  if (selected == index) SelectionSet(index);
  SendMessageW(h, WM_SETREDRAW, TRUE, 0);
  Redraw(true);
}

// The native rows go first, then the tags. The posted check finds no selection and raises Change
// unless that was also the last state reported.
void ItemListPeer::RowsRemoveAll() noexcept {
  if (!Control()) return;
  SendMessageW(Control(), Message(LB_RESETCONTENT, CB_RESETCONTENT), 0, 0);
  TagsClear();
  SelectionCheckPost();
}

// With row 4 selected, removing row 1 leaves the selection at 3; lastReported_ moves from 4 to 3
// and the posted check finds no difference. Removing row 4 itself leaves no selection, and Change
// is raised.
void ItemListPeer::RowRemove(int32_t index) noexcept {
  if (!Control() || index < 0 || index >= RowCount()) return;
  SendMessageW(Control(), Message(LB_DELETESTRING, CB_DELETESTRING), WPARAM(index), 0);
  // A row going before the selected one moves the selection along, but
  // the same row stays selected: nothing to report for that.
  if (index < lastReported_ && SelectedIndex() == lastReported_ - 1) --lastReported_;
  // The tag must go with its row, or every later row would be paired with the tag of the row
  // before it.
  TagRemove(index);
  SelectionCheckPost();
}

bool ItemListPeer::RowInsert(int32_t index, StringRecord* text, VariantValue tag) noexcept {
  // Tag room is reserved before the native insert. Once the row is in, storing its tag can no
  // longer fail, and rows and tags stay paired.
  if (!Control() || index < 0 || index > RowCount() || !TagsReserve(tagCount_ + 1)) return false;
  const int32_t at = NativeInsert(index, text);
  if (at < 0) return false;
  TagInsert(at, tag);
  // A row put in at or before the selected one can push the selection along. If it went from 2 to
  // 3, lastReported_ follows to 3, so a later check does not take the same row for a new choice.
  if (at <= lastReported_ && SelectedIndex() == lastReported_ + 1) ++lastReported_;
  return true;
}

int32_t ItemListPeer::RowCount() noexcept { return ItemCount(); }

// Takes over the record's font name reference, which must not be the one held in style_, as that
// is released first. Without a native control the style is just kept, and OpenIn sends it later.
void ItemListPeer::TextStyleApply(TextStyleRecord record) noexcept {
  StringRelease(style_.fontName);
  style_ = record;
  if (Control()) TextStyleFontSend(Control(), record, &font_);
}

// An editable list answers with the text in its field, which need not equal any row. Other lists
// answer with the selected row. An empty text or no selection gives null; any other result belongs
// to the caller.
StringRecord* ItemListPeer::CurrentText() noexcept {
  if (!Control()) return nullptr;
  if (editable_) {
    const std::u16string text = Caption();
    return text.empty() ? nullptr : Utf8Of(text.data(), text.size());
  }
  const int32_t selected = SelectedIndex();
  return selected < 0 ? nullptr : RowText(selected);
}

void ItemListPeer::CurrentTextSet(StringRecord* text) noexcept {
  if (!Control()) return;
  const std::u16string wanted = StringUnitsOf(text);
  // An editable list takes any text and no row is looked up for it.
  if (editable_) {
    CaptionSet(wanted.c_str());
    return;
  }
  // The platform's own search ignores letter case; rows differing only in
  // case are different rows here.
  int32_t found = -1;
  const int32_t n = RowCount();
  for (int32_t i = 0; i < n && found < 0; ++i) {
    StringRecord* row = RowText(i);
    if (StringUnitsOf(row) == wanted) found = i;
    StringRelease(row);
  }
  // With no matching row found is still -1 and the selection is cleared. Either way the notify
  // argument makes a real difference show up as Change.
  Select(found, 1);
}

int32_t ItemListPeer::TopRowGet() noexcept {
  if (!Control()) return 0;
  const LRESULT top = SendMessageW(Control(), Message(LB_GETTOPINDEX, CB_GETTOPINDEX), 0, 0);
  return top < 0 ? 0 : int32_t(top);
}

// A list box has nothing to drop down and reports false without being sent the combo box message.
bool ItemListPeer::DroppedDownGet() noexcept {
  return Control() && kind == kNativeComboBox &&
         SendMessageW(Control(), CB_GETDROPPEDSTATE, 0, 0) != 0;
}

void ItemListPeer::TopRowSet(int32_t index) noexcept {
  if (Control()) SendMessageW(Control(), Message(LB_SETTOPINDEX, CB_SETTOPINDEX), WPARAM(index), 0);
}

void ItemListPeer::DroppedDownSet(bool dropped) noexcept {
  if (Control() && kind == kNativeComboBox)
    SendMessageW(Control(), CB_SHOWDROPDOWN, dropped ? TRUE : FALSE, 0);
}

// Only records the value. The native kind was fixed when this peer was constructed, so a different
// style shows when the control is next opened.
void ItemListPeer::ListStyleSet(uint8_t listStyle) noexcept { listStyle_ = listStyle; }

void ItemListPeer::ListOptionSet(uint8_t listOption) noexcept { listOption_ = listOption; }

bool ItemListPeer::TextBaseline(int32_t* out) noexcept {
  // Centres the text line in the control and adds the ascent. For a height of 22, a font height of
  // 16, no external leading and an ascent of 13, this is (22 - 0 - 16 - 1) / 2 = 2, plus 13, so 15
  // from the top. Without a device context the metrics stay zero and the result is about half the
  // height.
  const int32_t height = bounds.bottom - bounds.top;
  TEXTMETRICW metrics{};
  HDC dc = GetDC(Control());
  if (dc) {
    HGDIOBJ font = font_ ? static_cast<HGDIOBJ>(font_) : GetStockObject(DEFAULT_GUI_FONT);
    HGDIOBJ old = SelectObject(dc, font);
    GetTextMetricsW(dc, &metrics);
    SelectObject(dc, old);
    ReleaseDC(Control(), dc);
  }
  if (out)
    *out = (height - int32_t(metrics.tmExternalLeading) - int32_t(metrics.tmHeight) - 1) / 2 +
           int32_t(metrics.tmAscent);
  return true;
}

// Takes over the caller's reference. It does not connect anything, so BinderResolve has to follow
// for the new name to count.
void ItemListPeer::BinderNameSet(StringRecord* name) noexcept {
  StringRelease(binderName_);
  binderName_ = name;
}

bool ItemListPeer::BinderResolve() noexcept {
  if (!owner || closing) return false;
  return NavigatorBindingConnect(&binding_, owner, binderName_, kBindingPopupList);
}

void ItemListPeer::BinderUnbind() noexcept { NavigatorBindingDisconnect(&binding_, owner); }

// ---- Exported operations --------------------------------------------------------------

RT_ENTRY void ItemListRowAdd(RuntimeObject* control, StringRecordRef text) noexcept {
  ItemListData* d = ItemListOf(control);
  // An open list gets a native row. Before that, the text is joined to initialRows with a CR, the
  // form RowsOfJoined takes apart on opening: "a" and then "b" are kept as "a", CR, "b".
  if (!d) return;
  if (ItemListPeer* list = ListOf(d)) {
    ObjectHold hold(control);
    list->RowAdd(text, 0);
    return;
  }
  // The first text is stored without a leading CR, which would otherwise be read back as an empty
  // first row.
  if (!d->initialRows || d->initialRows->length == 0) {
    StringFieldAssign(&d->initialRows, text);
    return;
  }
  StringRecord* ending = StringMake("\r", 1, Encoding::ASCII);
  StringRecord* source = text;
  StringRecord* ended = nullptr;
  StringRecord* joined = nullptr;
  StringConcat(&ended, &d->initialRows, &ending);
  if (ended) StringConcat(&joined, &ended, &source);
  // Short of memory the rows stay as they were.
  if (joined) {
    StringRelease(d->initialRows);
    d->initialRows = joined;
  }
  StringRelease(ended);
  StringRelease(ending);
}

RT_ENTRY void ItemListRowsAdd(RuntimeObject* control, RuntimeArray* texts) noexcept {
  // Unlike the single-row version, this stores nothing for a list that is not open yet. The array
  // must be a one-dimensional array of strings; null and any other shape raise different errors.
  ItemListPeer* list = ListOf(control);
  if (!list) return;
  if (!texts) {
    RaiseNilObject();
    return;
  }
  if (!ArrayIsArray(&texts->header) || texts->dimensionCount != 1 || !texts->table ||
      texts->table->kind(texts) != kArrayKindString) {
    RaiseTypeMismatch();
    return;
  }
  // The upper bound is the last index, so 2 stands for three strings. A negative bound is an array
  // without elements, and nothing is done.
  const int32_t upper = texts->upperBounds[0];
  if (upper < 0 || !texts->data) return;
  ObjectHold hold(control);
  list->RowsAdd(static_cast<StringRecord* const*>(texts->data), upper + 1);
}

RT_ENTRY void ItemListRowInsert(RuntimeObject* control, int32_t index, StringRecordRef text) noexcept {
  ItemListPeer* list = ListOf(control);
  if (!list || IndexOutside(index, list->RowCount())) return;
  ObjectHold hold(control);
  list->RowInsert(index, text, 0);
}

RT_ENTRY void ItemListRowRemove(RuntimeObject* control, int32_t index) noexcept {
  ItemListPeer* list = ListOf(control);
  if (!list || IndexOutside(index, list->RowCount() - 1)) return;
  // Releasing the row's tag may run other code that drops the control, so the control is held
  // until the removal is done.
  ObjectHold hold(control);
  list->RowRemove(index);
}

RT_ENTRY void ItemListRowsRemoveAll(RuntimeObject* control) noexcept {
  if (ItemListPeer* list = ListOf(control)) {
    ObjectHold hold(control);
    list->RowsRemoveAll();
  }
}

RT_ENTRY StringRecord* ItemListItemText(RuntimeObject* control, int32_t index) noexcept {
  ItemListPeer* list = ListOf(control);
  if (!list || IndexOutside(index, list->RowCount() - 1)) return nullptr;
  return list->RowText(index);
}

RT_ENTRY void ItemListRowTextSet(StringRecordRef text, RuntimeObject* control, int32_t index) noexcept {
  ItemListPeer* list = ListOf(control);
  if (!list || IndexOutside(index, list->RowCount() - 1)) return;
  list->RowTextSet(index, text);
}

RT_ENTRY VariantValue ItemListRowTag(RuntimeObject* control, int32_t index) noexcept {
  ItemListPeer* list = ListOf(control);
  if (!list || IndexOutside(index, list->RowCount() - 1)) return 0;
  return list->RowTag(index);
}

RT_ENTRY void ItemListRowTagSet(VariantValue tag, RuntimeObject* control, int32_t index) noexcept {
  ItemListPeer* list = ListOf(control);
  if (!list || IndexOutside(index, list->RowCount() - 1)) return;
  ObjectHold hold(control);
  list->RowTagSet(index, tag);
}

// The same operation with the tag as the last argument.
RT_ENTRY void ItemListRowTagSetAlt(RuntimeObject* control, int32_t index, VariantValue tag) noexcept {
  ItemListRowTagSet(tag, control, index);
}

RT_ENTRY int32_t ItemListRowCount(RuntimeObject* control) noexcept {
  ItemListPeer* list = ListOf(control);
  return list ? list->RowCount() : 0;
}

RT_ENTRY int32_t ItemListListIndex(RuntimeObject* control) noexcept {
  ItemListPeer* list = ListOf(control);
  return list ? list->SelectedIndex() : -1;
}

RT_ENTRY void ItemListListIndexSet(RuntimeObject* control, int32_t index) noexcept {
  ItemListData* d = ItemListOf(control);
  if (!d) return;
  ItemListPeer* list = ListOf(d);
  // Before opening there are no rows to check against, so the index is kept as given and applied
  // by ItemListOpen without a Change. On an open list -1 clears the selection, any other index
  // must exist, and a difference is reported.
  if (!list) {
    d->initialIndex = index;
    return;
  }
  if (index != -1 && IndexOutside(index, list->RowCount() - 1)) return;
  list->Select(index, 1);
}

RT_ENTRY StringRecord* ItemListText(RuntimeObject* control) noexcept {
  ItemListPeer* list = ListOf(control);
  return list ? list->CurrentText() : nullptr;
}

RT_ENTRY void ItemListTextSet(RuntimeObject* control, StringRecordRef text) noexcept {
  if (ItemListPeer* list = ListOf(control)) list->CurrentTextSet(text);
}

RT_ENTRY RtBool ItemListHasSelection(RuntimeObject* control) noexcept {
  ItemListPeer* list = ListOf(control);
  return RtBoolOf(list && list->SelectedIndex() >= 0);
}

RT_ENTRY int32_t ItemListRowIndexOfTag(RuntimeObject* control, VariantValue tag) noexcept {
  ItemListPeer* list = ListOf(control);
  return list ? list->RowIndexOfTag(tag) : -1;
}

// The unnamed integer argument is not read, here or in the property entry points below.
RT_ENTRY int32_t ItemListTopRowGet(RuntimeObject* control, int32_t) noexcept {
  ItemListPeer* list = ListOf(control);
  return list ? list->TopRowGet() : 0;
}

RT_ENTRY void ItemListTopRowSet(RuntimeObject* control, int32_t, int32_t index) noexcept {
  if (ItemListPeer* list = ListOf(control)) list->TopRowSet(index);
}

RT_ENTRY RtBool ItemListDroppedDownGet(RuntimeObject* control, int32_t) noexcept {
  ItemListPeer* list = ListOf(control);
  return RtBoolOf(list && list->DroppedDownGet());
}

// Only the low byte of the flag counts, so 0x100 is taken as false.
RT_ENTRY void ItemListDroppedDownSet(RuntimeObject* control, int32_t, RtBool dropped) noexcept {
  if (ItemListPeer* list = ListOf(control)) list->DroppedDownSet((dropped & 0xFF) != 0);
}

RT_ENTRY int32_t ItemListStyleGet(RuntimeObject* control, int32_t) noexcept {
  ItemListData* d = ItemListOf(control);
  return d ? d->listStyle : 0;
}

RT_ENTRY void ItemListStyleSet(RuntimeObject* control, int32_t, int32_t value) noexcept {
  ItemListData* d = ItemListOf(control);
  if (!d) return;
  // Keeps the low eight bits: 257 is stored as 1. The data's copy is the one ItemListOpen reads.
  d->listStyle = uint8_t(value);
  if (ItemListPeer* list = ListOf(d)) list->ListStyleSet(d->listStyle);
}

RT_ENTRY int32_t ItemListOptionGet(RuntimeObject* control, int32_t) noexcept {
  ItemListData* d = ItemListOf(control);
  return d ? d->listOption : 0;
}

RT_ENTRY void ItemListOptionSet(RuntimeObject* control, int32_t, int32_t value) noexcept {
  ItemListData* d = ItemListOf(control);
  if (!d) return;
  d->listOption = uint8_t(value);
  if (ItemListPeer* list = ListOf(d)) list->ListOptionSet(d->listOption);
}

// Opening the list clears this text, so afterwards the result is null until rows are set again.
RT_ENTRY StringRecord* ItemListInitialRowsGet(RuntimeObject* control, int32_t) noexcept {
  ItemListData* d = ItemListOf(control);
  return d ? StringRetained(d->initialRows) : nullptr;
}

// Does not touch the rows of an open list; the text waits for the next opening.
RT_ENTRY void ItemListInitialRowsSet(RuntimeObject* control, int32_t, StringRecordRef rows) noexcept {
  if (ItemListData* d = ItemListOf(control)) StringFieldAssign(&d->initialRows, rows);
}

RT_ENTRY StringRecord* ItemListDataSourceGet(RuntimeObject* control, int32_t) noexcept {
  ItemListData* d = ItemListOf(control);
  return d ? StringRetained(d->dataSource) : nullptr;
}

RT_ENTRY void ItemListDataSourceSet(RuntimeObject* control, int32_t, StringRecordRef name) noexcept {
  ItemListData* d = ItemListOf(control);
  if (!d) return;
  StringFieldAssign(&d->dataSource, name);
  if (ItemListPeer* list = ListOf(d)) {
    ObjectHold hold(control);
    // The order matters: the old binding is undone before the name changes, and the new one is
    // made from the new name. The name is retained for BinderNameSet, which keeps the reference.
    list->BinderUnbind();
    list->BinderNameSet(StringRetained(name));
    list->BinderResolve();
  }
}

RT_ENTRY StringRecord* ItemListDataFieldGet(RuntimeObject* control, int32_t) noexcept {
  ItemListData* d = ItemListOf(control);
  return d ? StringRetained(d->dataField) : nullptr;
}

RT_ENTRY void ItemListDataFieldSet(RuntimeObject* control, int32_t, StringRecordRef name) noexcept {
  ItemListData* d = ItemListOf(control);
  if (!d) return;
  // The field is stored before the binding is resolved, because PopupBoundField gives out what the
  // data holds at that moment.
  StringFieldAssign(&d->dataField, name);
  if (ItemListPeer* list = ListOf(d)) {
    ObjectHold hold(control);
    list->BinderResolve();
  }
}

RT_ENTRY void ItemListObserverAdd(RuntimeObject* control, RuntimeObject* observer) noexcept {
  if (ItemListData* d = ItemListOf(control)) ListPush(&d->observers, observer);
}

RT_ENTRY void ItemListObserverRemove(RuntimeObject* control, RuntimeObject* observer) noexcept {
  if (ItemListData* d = ItemListOf(control)) ObjectListRemove(&d->observers, observer);
}

// -- Binders --

RT_ENTRY RuntimeObject* ItemListBinderMake(RuntimeObject* control, StringRecordRef mode) noexcept {
  ItemListData* d = ItemListOf(control);
  if (!d) return nullptr;
  StringRecord* accepted =
      StringMake(kItemListBinderMode, uint32_t(strlen(kItemListBinderMode)), Encoding::ASCII);
  StringRecord* given = mode;
  // The mode must match kItemListBinderMode exactly, letter case included. Any other text gives
  // null and no binder.
  const bool same = accepted && StringCompareCaseSensitive(&given, &accepted) == 0;
  StringRelease(accepted);
  if (!same) return nullptr;
  RuntimeObject* binder = nullptr;
  ClassNewInstance(&ItemListObserveDescriptor, &binder);
  ItemListBinderData* b = BinderOf(binder);
  if (!b) {
    ObjectRelease(binder);
    return nullptr;
  }
  // The binder watches the control weakly while the control's observer list retains the binder. A
  // strong reference here would make a cycle that keeps both alive.
  WeakRefSet(control, &b->control);
  // The list takes its own reference, so the one from ClassNewInstance passes to the caller.
  ListPush(&d->observers, binder);
  return binder;
}

RT_ENTRY void ItemListBinderAdd(RuntimeObject* binder, RuntimeObject* target) noexcept {
  if (ItemListBinderData* b = BinderOf(binder)) ListPush(&b->targets, target);
}

RT_ENTRY void ItemListBinderRemove(RuntimeObject* binder, RuntimeObject* target) noexcept {
  if (ItemListBinderData* b = BinderOf(binder)) ObjectListRemove(&b->targets, target);
}

// Drops the targets but not the binder itself, which stays among the control's observers and then
// has nobody to tell.
RT_ENTRY void ItemListBinderRelease(RuntimeObject* binder) noexcept {
  if (ItemListBinderData* b = BinderOf(binder)) ObjectListRemoveAll(&b->targets);
}

// The weak slot is null once the control is gone, and the answer is then 0.
RT_ENTRY RtBool ItemListBinderHasSelection(RuntimeObject* binder) noexcept {
  ItemListBinderData* b = BinderOf(binder);
  return b && b->control ? ItemListHasSelection(b->control) : 0;
}

RT_ENTRY StringRecord* ItemListBinderSelectedTagText(RuntimeObject* binder) noexcept {
  ItemListBinderData* b = BinderOf(binder);
  ItemListPeer* list = b ? ListOf(b->control) : nullptr;
  if (!list) return nullptr;
  const int32_t selected = list->SelectedIndex();
  if (selected < 0 || IndexOutside(selected, list->RowCount() - 1)) return nullptr;
  // RowTag hands out a reference, which is released after the conversion; the text returned
  // belongs to the caller.
  const VariantValue tag = list->RowTag(selected);
  StringRecord* text = VariantToString(tag);
  VariantRelease(tag);
  return text;
}

// Built on ItemListStyle and not on its base, so that the size setter is the one that cuts to
// whole sizes.
RT_TEXT_STYLE_ACCESSORS_DEFINE(ItemList, ItemListStyle);
