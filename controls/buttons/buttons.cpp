/*
 * Runs push buttons, check boxes and radio buttons in two halves: a control's private data keeps
 * its lasting values, and a peer drives the system button while the control is open. Opening gives
 * a new peer the caption, style and value from the data and connects it to the control's sink. A
 * change in a check box or radio button goes from peer to sink, which stores it in the data before
 * it tells anyone. Handlers may close or release the control, so the sink holds the control and
 * tests `Stopped` between steps. Without a peer the accessors work on the data alone.
 */
#include "controls/buttons/buttons.h"

#include <cstring>

#include "controls/container/control_container.h"
#include "controls/pattern/control_names.h"
#include "core/base/check.h"
#include "core/base/memory.h"
#include "core/objects/class_descriptor.h"
#include "core/objects/object_hold.h"
#include "core/strings/string_core.h"
#include "shell/app/app_listeners.h"
#include "shell/windows/user_window.h"
#include "shell/windowing/window_view.h"

namespace {

// The family's focus events follow its three mouse and action events.
constexpr int kButtonEventGotFocus = 4;
constexpr int kButtonEventLostFocus = 5;

// ---- Object lists -------------------------------------------------------------------

// Pushes `object` (retained) at the head. No memory: a failed check, unchanged.
void ListPush(ObjectListNode** list, RuntimeObject* object) {
  if (!list || !object) return;
  // There is no test for duplicates: an object added twice gets two nodes, each with its own
  // reference.
  auto* node = static_cast<ObjectListNode*>(RtAlloc(sizeof(ObjectListNode)));
  if (!node) {
    RT_CHECK_FAILED("no memory for an observer of a button");
    return;
  }
  ObjectRetain(object);
  node->object = object;
  node->next = *list;
  *list = node;
}

// ---- Texts --------------------------------------------------------------------------

// A caption as NUL-terminated UTF-16, converted as a whole (never byte by
// byte: a caption may already be UTF-16). Empty when memory is short.
class WideText {
 public:
  explicit WideText(StringRecord* text) noexcept {
    if (!text || text->length == 0) return;
    StringRecord* wide = nullptr;
    StringToUTF16(&text, &wide);
    if (!wide) return;
    // The record's length is in bytes and a UTF-16 unit takes two. A length of 10 gives 5 units,
    // and 6 are allocated to leave room for the final zero.
    const uint32_t n = wide->length / 2;
    units_ = static_cast<char16_t*>(RtAlloc((n + 1) * sizeof(char16_t)));
    if (units_) {
      const char16_t* from = StringUTF16Pointer(&wide);
      for (uint32_t i = 0; i < n; ++i) units_[i] = from[i];
      units_[n] = 0;
    }
    StringRelease(wide);
  }
  ~WideText() { RtFree(units_); }
  WideText(const WideText&) = delete;
  WideText& operator=(const WideText&) = delete;
  // Never null, so the result can go straight to a window call. The empty literal is not stored in
  // `units_`, so the destructor does not try to free it.
  const char16_t* get() const noexcept { return units_ ? units_ : u""; }

 private:
  char16_t* units_ = nullptr;
};

// ---- Classes ------------------------------------------------------------------------

void BaseConstruct(void* privateData, RuntimeObject*) {
  ControlBaseConstruct(static_cast<UserControlData*>(privateData));
}

// Each destructor lets the peer go first (with the control's own
// destruction), so it never reads what is released here.
void CheckBoxDestruct(void* privateData, RuntimeObject* control) {
  // The sink is deleted further down, and an open peer points to it, so this call has to stay
  // first.
  ControlDestroyHook(control);
  auto* d = static_cast<CheckBoxData*>(privateData);
  ObjectListRemoveAll(&d->observers);
  ObjectListRemoveAll(&d->checkedTargets);
  ObjectListRemoveAll(&d->uncheckedTargets);
  TextStyleBlockRelease(&d->style);
  for (StringRecord** s : {&d->caption, &d->dataSource, &d->dataField}) {
    StringRelease(*s);
    *s = nullptr;
  }
  delete d->sink;
  d->sink = nullptr;
}

void PushButtonDestruct(void* privateData, RuntimeObject* control) {
  ControlDestroyHook(control);
  auto* d = static_cast<PushButtonData*>(privateData);
  ObjectListRemoveAll(&d->observers);
  TextStyleBlockRelease(&d->style);
  StringRelease(d->caption);
  d->caption = nullptr;
  delete d->sink;
  d->sink = nullptr;
}

void RadioButtonDestruct(void* privateData, RuntimeObject* control) {
  ControlDestroyHook(control);
  auto* d = static_cast<RadioButtonData*>(privateData);
  ObjectListRemoveAll(&d->chosenTargets);
  ObjectListRemoveAll(&d->otherTargets);
  TextStyleBlockRelease(&d->style);
  StringRelease(d->caption);
  d->caption = nullptr;
  delete d->sink;
  d->sink = nullptr;
}

void BinderRelease(ButtonBinderData* b) {
  if (!b) return;
  // The field is cleared before the release, so that the destructor, running after an explicit
  // `ButtonBinderRelease`, does not give the same reference back twice. `BinderList` finds no list
  // for a binder without a control, so later additions do nothing.
  RuntimeObject* control = b->control;
  b->control = nullptr;
  ObjectRelease(control);
}

void BinderDestruct(void* privateData, RuntimeObject*) {
  BinderRelease(static_cast<ButtonBinderData*>(privateData));
}

const ClassDescriptorOperations kCheckBoxOperations = {&BaseConstruct, &CheckBoxDestruct};
const ClassDescriptorOperations kPushButtonOperations = {&BaseConstruct, &PushButtonDestruct};
const ClassDescriptorOperations kRadioButtonOperations = {&BaseConstruct, &RadioButtonDestruct};
const ClassDescriptorOperations kBinderOperations = {nullptr, &BinderDestruct};

}  // namespace

RT_DEFINE_BUILTIN_CLASS(PushButton, &ControlClass, &ControlDescriptor, sizeof(RuntimeObject),
                        PushButtonData, &kPushButtonOperations);
RT_DEFINE_BUILTIN_CLASS(CheckBox, &ControlClass, &ControlDescriptor, sizeof(RuntimeObject),
                        CheckBoxData, &kCheckBoxOperations);
RT_DEFINE_BUILTIN_CLASS(RadioButton, &ControlClass, &ControlDescriptor, sizeof(RuntimeObject),
                        RadioButtonData, &kRadioButtonOperations);
RT_DEFINE_BUILTIN_CLASS(CheckBoxTargetBind, nullptr, nullptr, sizeof(RuntimeObject),
                        ButtonBinderData, &kBinderOperations);
RT_DEFINE_BUILTIN_CLASS(RadioButtonTargetBind, nullptr, nullptr, sizeof(RuntimeObject),
                        ButtonBinderData, &kBinderOperations);

// Null for an object of another class. The accessors rely on this both as their type test and as
// their way to the data.
CheckBoxData* CheckBoxOf(RuntimeObject* control) noexcept {
  return ClassPrivateDataIfInstance<CheckBoxData>(CheckBoxDescriptor, control);
}
PushButtonData* PushButtonOf(RuntimeObject* control) noexcept {
  return ClassPrivateDataIfInstance<PushButtonData>(PushButtonDescriptor, control);
}
RadioButtonData* RadioButtonOf(RuntimeObject* control) noexcept {
  return ClassPrivateDataIfInstance<RadioButtonData>(RadioButtonDescriptor, control);
}

namespace {

template <class Peer>
Peer* PeerOf(UserControlData* d) {
  // Null when the control is closed or its peer is of another kind; callers then leave the system
  // button out and use the data only.
  return d ? dynamic_cast<Peer*>(d->peer) : nullptr;
}
CheckBoxPeer* CheckPeer(CheckBoxData* d) { return d ? PeerOf<CheckBoxPeer>(&d->base) : nullptr; }
PushButtonPeer* PushPeer(PushButtonData* d) { return d ? PeerOf<PushButtonPeer>(&d->base) : nullptr; }
RadioButtonPeer* RadioPeer(RadioButtonData* d) {
  return d ? PeerOf<RadioButtonPeer>(&d->base) : nullptr;
}

// The sink of the control, made at its first open.
ButtonSink* SinkFor(ButtonSink** sink, RuntimeObject* control, ControlClassId id) {
  // The sink belongs to the control's data, not to the peer. It is used again when the control is
  // closed and reopened, and is deleted with the control.
  if (!*sink) *sink = new (std::nothrow) ButtonSink(control, id);
  return *sink;
}

// Stores and opens a peer made for `control`; false (the peer deleted) when
// the system button could not be made.
bool PeerInstall(ButtonPeer* peer, RuntimeObject* control, UserControlData* base, ButtonSink* sink,
                 ControlPeer* parentPeer) {
  // The peer is linked to the control and the sink before it opens, so calls that arrive during
  // opening can already find both.
  peer->control = control;
  PeerPointerSetOnce(peer, sink, 0);
  base->peer = peer;
  if (peer->OpenIn(parentPeer)) return true;
  // Unlinked before it is deleted, so that the data never points to a deleted peer.
  base->peer = nullptr;
  delete peer;
  return false;
}

WindowView* ViewFor(UserControlData* base, ControlPeer* parentPeer) {
  return parentPeer ? nullptr : base->view;
}

// The caption and style records a new peer takes over.
struct PeerTexts {
  StringRecord* caption;
  TextStyleRecord style{};
  // Takes a reference to the caption and a copy of the style, which the new peer then owns.
  // `Release` is for the one case where no peer could be made to own them.
  PeerTexts(StringRecord* text, const TextStyleBlock* block) : caption(text) {
    StringRetainRecord(caption);
    TextStyleCopy(&style, block);
  }
  void Release() {
    StringRelease(caption);
    StringRelease(style.fontName);
  }
};

// Makes the control's sink (once) and a peer of kind Peer with the
// control's caption and style, and opens it; `prepare` sees the peer before
// it opens. Null, with nothing left behind, when any step fails.
template <class Peer, class Data, class Prepare>
Peer* ButtonOpenAs(RuntimeObject* control, ControlPeer* parentPeer, Data* d, ControlClassId id,
                   Prepare prepare) {
  // A control of the wrong class has no data and so gets no sink, which ends the opening before
  // anything is allocated.
  ButtonSink* sink = d ? SinkFor(&d->sink, control, id) : nullptr;
  if (!sink) return nullptr;
  PeerTexts texts(d->caption, &d->style);
  auto* peer = new (std::nothrow)
      Peer(parentPeer, ViewFor(&d->base, parentPeer), *d, texts.caption, texts.style);
  if (!peer) {
    texts.Release();
    return nullptr;
  }
  prepare(peer);
  // When this fails, the deleted peer has already released the caption and the font name in its
  // destructor, so `texts.Release` must not be called here as well.
  return PeerInstall(peer, control, &d->base, sink, parentPeer) ? peer : nullptr;
}

bool CheckBoxOpen(RuntimeObject* control, ControlPeer* parentPeer) {
  CheckBoxData* d = CheckBoxOf(control);
  // The peer needs `checkBox` before it can bind: `BinderResolve` does nothing while it is null.
  CheckBoxPeer* peer = ButtonOpenAs<CheckBoxPeer>(
      control, parentPeer, d, kCheckBox, [control](CheckBoxPeer* p) { p->checkBox = control; });
  if (!peer) return false;
  // `BinderNameSet` takes a reference over, so one is added for it first. Binding comes after
  // opening because the navigator may write its current row into the box at once. A box that finds
  // no navigator still counts as open.
  StringRetainRecord(d->dataSource);
  peer->BinderNameSet(d->dataSource);
  peer->BinderResolve();
  return true;
}

bool PushButtonOpen(RuntimeObject* control, ControlPeer* parentPeer) {
  PushButtonData* d = PushButtonOf(control);
  PushButtonPeer* peer =
      ButtonOpenAs<PushButtonPeer>(control, parentPeer, d, kPushButton, [](PushButtonPeer*) {});
  if (!peer) return false;
  peer->DefaultButtonSet(d->defaultButton);
  peer->CancelButtonSet(d->cancelButton);
  peer->ButtonValueSet(d->buttonValue);
  if (!d->base.visible) peer->StateApply(8);
  return true;
}

bool RadioButtonOpen(RuntimeObject* control, ControlPeer* parentPeer) {
  return ButtonOpenAs<RadioButtonPeer>(control, parentPeer, RadioButtonOf(control), kRadioButton,
                                       [](RadioButtonPeer*) {}) != nullptr;
}

TextStyleBlock* StyleOf(RuntimeObject* control) {
  if (CheckBoxData* d = CheckBoxOf(control)) return &d->style;
  if (PushButtonData* d = PushButtonOf(control)) return &d->style;
  if (RadioButtonData* d = RadioButtonOf(control)) return &d->style;
  return nullptr;
}

// Takes over the record's font name. A peer keeps it; with no peer it has to be released here or
// it would leak.
void ForwardStyle(RuntimeObject* control, TextStyleRecord record) {
  if (ButtonPeer* peer = PeerOf<ButtonPeer>(UserControlOf(control)))
    peer->StyleApply(record);
  else
    StringRelease(record.fontName);
}

using ButtonStyle = TextStyleAccessors<&StyleOf, &ForwardStyle>;

// True when the handlers just run closed the peer, took the control out of
// its window or began closing the window: the notification goes no further.
bool Stopped(RuntimeObject* control, ControlPeer* peer) {
  UserControlData* d = UserControlOf(control);
  // The order of the tests matters: `peer` may already be deleted, and it is read only after the
  // data has confirmed that it is still the control's current peer.
  if (!d || d->peer != peer || !d->window || peer->closing) return true;
  UserWindowData* w = UserWindowOf(d->window);
  if (!w || !w->view) return true;
  WindowView* view = ControlPeerWindowGet(peer);
  return !view || view->closed;
}

// The two notifications, skipped for empty lists (the interfaces' class
// references are made on first use).
void TellAction(ObjectListNode** list) {
  if (*list) ObjectListNotifyD(list);
}
void TellState(ObjectListNode** list) {
  if (*list) ObjectListNotifyB(list);
}

}  // namespace

namespace {

// A check box under a data navigator: its column holds the true or the
// false text; the mixed state is the person's and no row changes it.
StringRecord* CheckBoxBoundField(RuntimeObject* control) {
  CheckBoxData* d = CheckBoxOf(control);
  return d ? d->dataField : nullptr;
}
void CheckBoxBoundShow(RuntimeObject* control, StringRecord* value) {
  CheckBoxData* d = CheckBoxOf(control);
  // Goes through the public setter, so a row that changes the box also notifies observers and
  // raises the action event, just as a click does.
  if (d && d->value != 2) CheckBoxValueSet(control, 0, NavigatorBindingValueChecks(value) ? 1 : 0);
}
StringRecord* CheckBoxBoundRead(RuntimeObject* control) {
  CheckBoxData* d = CheckBoxOf(control);
  // The mixed state reached by a click has `checked` at 1 and is therefore written as the true
  // text.
  const char* text = d && d->checked ? kBindingTrueText : kBindingFalseText;
  return StringMake(text, uint32_t(std::strlen(text)), Encoding::ASCII);
}
void CheckBoxBoundLock(RuntimeObject* control, bool locked) {
  CheckBoxData* d = CheckBoxOf(control);
  if (d && d->base.peer) d->base.peer->StateApply(locked ? 6 : 5);
}
// A null value never checks a box, so clearing unchecks it; a box in the mixed state stays as it
// is.
void CheckBoxBoundClear(RuntimeObject* control) { CheckBoxBoundShow(control, nullptr); }

const NavigatorBoundKind kCheckBoxBound = {&CheckBoxBoundField, &CheckBoxBoundShow,
                                           &CheckBoxBoundRead, &CheckBoxBoundLock,
                                           &CheckBoxBoundClear};

}  // namespace

// Tells the control classes how to open each button. Of the three only the check box registers a
// binding kind, and its table has to be static because registering keeps the pointer.
void ButtonsInstall() noexcept {
  ControlClassOpenRegister(&PushButtonDescriptor, &PushButtonOpen);
  ControlClassOpenRegister(&CheckBoxDescriptor, &CheckBoxOpen);
  ControlClassOpenRegister(&RadioButtonDescriptor, &RadioButtonOpen);
  NavigatorBoundKindRegister(kBindingCheckBox, &kCheckBoxBound);
}

// ---- Sink ---------------------------------------------------------------------------

bool ButtonSink::ButtonMouseDown(ControlPeer*, int32_t x, int32_t y) noexcept {
  return RaiseUnbracketed(control_, ControlEventSlot(classId_, kButtonEventMouseDown), x, y);
}

bool ButtonSink::ButtonMouseUp(ControlPeer*, int32_t x, int32_t y) noexcept {
  return RaiseUnbracketed(control_, ControlEventSlot(classId_, kButtonEventMouseUp), x, y);
}

bool ButtonSink::MousePressed(ControlPeer* peer, int32_t x, int32_t y) noexcept {
  if (!peer) return false;
  ObjectHold hold(control_);
  // The handler gets the position relative to the button: an x of 110 in a button whose left edge
  // is at 100 arrives as 10. The hold above keeps the control, and with it this sink, until the
  // handler returns.
  return ButtonMouseDown(peer, x - peer->bounds.left, y - peer->bounds.top);
}

bool ButtonSink::MouseReleased(ControlPeer* peer, int32_t x, int32_t y) noexcept {
  if (!peer) return false;
  ObjectHold hold(control_);
  return ButtonMouseUp(peer, x - peer->bounds.left, y - peer->bounds.top);
}

bool ButtonSink::ButtonGotFocus(ControlPeer* peer) noexcept {
  return RaiseBracketed(control_, ControlEventSlot(classId_, kButtonEventGotFocus), peer);
}

bool ButtonSink::ButtonLostFocus(ControlPeer* peer) noexcept {
  return RaiseBracketed(control_, ControlEventSlot(classId_, kButtonEventLostFocus), peer);
}

void ButtonSink::CheckBoxValueChanged(CheckBoxPeer* peer) noexcept {
  RuntimeObject* c = control_;
  CheckBoxData* d = CheckBoxOf(c);
  if (!d || !peer) return;
  // The handlers may drop every other reference to the control (and with
  // it this sink and its lists).
  ObjectHold hold(c);
  // The data is updated before the `notifying` test, so a change made by a handler is stored even
  // though it starts no second round of notifications.
  d->value = peer->CheckValueGet();
  d->checked = d->value != 0 ? 1 : 0;
  if (d->notifying || Stopped(c, peer)) return;
  d->notifying = 1;
  TellAction(&d->observers);
  if (!Stopped(c, peer)) {
    RaiseUnbracketed(c, ControlEventSlot(kCheckBox, kButtonEventAction));
    // The list is picked from `checked` as it stands now. If the action handler has unchecked the
    // box meanwhile, the unchecked targets are told and not the checked ones.
    if (!Stopped(c, peer))
      TellState(d->checked ? &d->checkedTargets : &d->uncheckedTargets);
  }
  // `d` can still be written even if the handlers dropped the control, because `hold` keeps it
  // until the method returns.
  d->notifying = 0;
}

// Action observers hear the action method, as a check box's do.
void ButtonSink::PushButtonAction(ControlPeer* peer) noexcept {
  RuntimeObject* c = control_;
  PushButtonData* d = PushButtonOf(c);
  if (!d || !peer) return;
  ObjectHold hold(c);
  // Tested before the first notification too, so a press that arrives while the window is closing
  // tells nobody.
  if (Stopped(c, peer)) return;
  TellAction(&d->observers);
  if (!Stopped(c, peer)) RaiseUnbracketed(c, ControlEventSlot(kPushButton, kButtonEventAction));
}

void ButtonSink::RadioChosen(RadioButtonPeer* peer) noexcept {
  RuntimeObject* c = control_;
  RadioButtonData* d = RadioButtonOf(c);
  if (!d || !peer) return;
  ObjectHold hold(c);
  // The same order as for a check box: store the value, refuse a nested round, then notify. A
  // radio button has no observers, so the event comes first and the chosen targets follow.
  d->value = peer->RadioValueGet();
  if (d->notifying || Stopped(c, peer)) return;
  d->notifying = 1;
  RaiseUnbracketed(c, ControlEventSlot(kRadioButton, kButtonEventAction));
  if (!Stopped(c, peer)) TellState(&d->chosenTargets);
  d->notifying = 0;
}

void ButtonSink::RadioOtherChanged(RadioButtonPeer* peer) noexcept {
  RuntimeObject* c = control_;
  RadioButtonData* d = RadioButtonOf(c);
  if (!d || !peer) return;
  ObjectHold hold(c);
  d->value = peer->RadioValueGet();
  if (d->notifying || Stopped(c, peer)) return;
  d->notifying = 1;
  // A radio button that went out raises no action event; only its other targets hear of it.
  TellState(&d->otherTargets);
  d->notifying = 0;
}

// ---- Peers --------------------------------------------------------------------------

ButtonPeer::ButtonPeer(ControlPeer* parentPeer, WindowView* view, int32_t nativeKind,
                       const UserControlData& base, StringRecord* caption,
                       TextStyleRecord style) noexcept
    : NativeControlPeer(parentPeer, view, base.page, nullptr, nativeKind, 0, base.visible != 0,
                        ShortRectPackFirst(base.bounds.top, base.bounds.left),
                        ShortRectPackFirst(base.bounds.bottom, base.bounds.right)),
      caption_(caption), style_(style) {
  enabled = base.enabled;
}

ButtonPeer::~ButtonPeer() {
  BaseFinish();
  StringRelease(caption_);
  caption_ = nullptr;
  StringRelease(style_.fontName);
  style_.fontName = nullptr;
  if (font_) DeleteObject(font_);
}

bool ButtonPeer::OpenIn(ControlPeer* parentPeer) noexcept {
  // The parent is joined only when it differs from the one given to the constructor. Once the
  // system button exists, another call keeps it and reports success.
  if (parentPeer && parentPeer != parent) ControlPeer::OpenIn(parentPeer);
  if (Control()) return true;
  WideText caption(caption_);
  if (!OpenControl(caption.get())) return false;
  // `StyleApply` releases the stored font name before it takes the new record. Passing `style_`
  // itself would give away the only reference, so the record gets one of its own.
  StyleApply(TextStyleRecord{StringFactoryRetainHeld(&style_.fontName), style_.size, style_.bold,
                             style_.italic, style_.underline, style_.textUnit});
  return true;
}

ButtonSink* ButtonPeer::Sink() noexcept {
  // Null once the peer is closing or has lost its control, which silences every notification that
  // goes through here.
  if (closed || closing || !control) return nullptr;
  return dynamic_cast<ButtonSink*>(PeerSink(this));
}

void ButtonPeer::UserObjectAttach(RuntimeObject* userControl) noexcept {
  if (!userControl) {
    // Gives the derived peer its chance to let go first; a check box unbinds from its navigator
    // here.
    Detached();
    // The control's sink may go with the control before this peer does.
    if (!sinkOwned) sink = nullptr;
  }
  NativeControlPeer::UserObjectAttach(userControl);
}

void ButtonPeer::Clicked() noexcept {
  // The derived class decides what a click means; it reads the state that the system button has
  // already changed by itself.
  Bracket([this] { ChangedByClick(); });
}

void ButtonPeer::CaptionApply(StringRecord* caption) noexcept {
  // `caption` comes with a reference of its own, so releasing the old one first does no harm even
  // when both are the same record.
  StringRelease(caption_);
  caption_ = caption;
  WideText units(caption_);
  CaptionSet(units.get());
}

void ButtonPeer::StyleApply(TextStyleRecord record) noexcept {
  StringRelease(style_.fontName);
  style_ = record;
  if (Control()) TextStyleFontSend(Control(), record, &font_);
}

void ButtonPeer::ButtonTypeSet(uint32_t type) noexcept {
  HWND h = Control();
  if (!h) return;
  const DWORD style = DWORD(GetWindowLongW(h, GWL_STYLE));
  // Nothing is sent when the type is already right, which saves a redraw.
  if ((style & BS_TYPEMASK) == type) return;
  // Only the type bits are replaced and the other button styles in the low word are kept: 0x2003,
  // a multiline automatic check box, becomes 0x2006 when it turns three-state.
  SendMessageW(h, BM_SETSTYLE, WPARAM(((style & 0xFFFF) & ~DWORD(BS_TYPEMASK)) | type), TRUE);
}

// -- Check box --

CheckBoxPeer::CheckBoxPeer(ControlPeer* parentPeer, WindowView* view, const CheckBoxData& d,
                           StringRecord* caption, TextStyleRecord style) noexcept
    : ButtonPeer(parentPeer, view, kNativeCheckBox, d.base, caption, style), shown_(d.value) {}

CheckBoxPeer::~CheckBoxPeer() {
  // Often already done by `Detached`; a second call finds no navigator in the binding and returns.
  BinderUnbind();
  StringRelease(binderName_);
  binderName_ = nullptr;
}

bool CheckBoxPeer::OpenIn(ControlPeer* parentPeer) noexcept {
  if (!ButtonPeer::OpenIn(parentPeer)) return false;
  // The state can be shown only now that the system button exists; until then `shown_` carries the
  // value from the data.
  StateShow(shown_);
  return true;
}

void CheckBoxPeer::StateShow(int32_t value) noexcept {
  // 2 is the mixed state, 0 is unchecked and any other value means checked, so both 5 and -1
  // become 1.
  const int32_t state = value == 2 ? 2 : value != 0 ? 1 : 0;
  shown_ = state;
  // A two-state button cannot show the mixed state: it clamps it to checked.
  ButtonTypeSet(state == 2 ? BS_AUTO3STATE : BS_AUTOCHECKBOX);
  CheckSet(state);
}

int32_t CheckBoxPeer::CheckValueGet() const noexcept {
  // The system changes the button by itself on a click, so the button is asked while there is one;
  // `shown_` answers otherwise.
  return Control() ? CheckGet() : shown_;
}

void CheckBoxPeer::CheckValueSet(int32_t value) noexcept {
  // Notifies only when the visible state changes. Setting 5 on a checked box reads 1 before and
  // after, so nobody is told.
  const int32_t before = CheckValueGet();
  StateShow(value);
  if (CheckValueGet() == before) return;
  Bracket([this] {
    if (ButtonSink* s = Sink()) s->CheckBoxValueChanged(this);
  });
}

void CheckBoxPeer::CheckedSet(bool checked) noexcept {
  // The mixed state is neither on nor off, and a plain checked value does not end it; only
  // `CheckValueSet` or a click does.
  if (CheckValueGet() == 2) return;
  CheckValueSet(checked ? 1 : 0);
}

void CheckBoxPeer::ChangedByClick() noexcept {
  shown_ = CheckValueGet();
  // A click out of the mixed state makes the box two-state again.
  if (shown_ != 2) ButtonTypeSet(BS_AUTOCHECKBOX);
  if (ButtonSink* s = Sink()) s->CheckBoxValueChanged(this);
}

void CheckBoxPeer::Detached() noexcept { BinderUnbind(); }

void CheckBoxPeer::BinderNameSet(StringRecord* name) noexcept {
  StringRelease(binderName_);
  binderName_ = name;
}

void CheckBoxPeer::BinderResolve() noexcept {
  // Can be called again at will: a box already bound to the navigator of that name is not
  // registered a second time.
  if (checkBox && !closing) NavigatorBindingConnect(&binding_, checkBox, binderName_, kBindingCheckBox);
}

void CheckBoxPeer::BinderUnbind() noexcept { NavigatorBindingDisconnect(&binding_, checkBox); }

// -- Push button --

PushButtonPeer::PushButtonPeer(ControlPeer* parentPeer, WindowView* view, const PushButtonData& d,
                               StringRecord* caption, TextStyleRecord style) noexcept
    : ButtonPeer(parentPeer, view, kNativePushButton, d.base, caption, style) {}

bool PushButtonPeer::OpenIn(ControlPeer* parentPeer) noexcept {
  if (!ButtonPeer::OpenIn(parentPeer)) return false;
  ButtonTypeSet(DefaultButton() ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
  return true;
}

void PushButtonPeer::ButtonPress() noexcept {
  // `IsWindowVisible` is also false when a parent window is hidden. The click message takes the
  // same way as a real click and ends in `ChangedByClick`.
  HWND h = Control();
  // A disabled or hidden button cannot be pressed by a person either.
  if (h && IsWindowEnabled(h) && IsWindowVisible(h)) SendMessageW(h, BM_CLICK, 0, 0);
}

void PushButtonPeer::ChangedByClick() noexcept {
  if (ButtonSink* s = Sink()) s->PushButtonAction(this);
}

// -- Radio button --

namespace {

RadioButtonPeer* RadioAt(HWND h) {
  // Null for siblings that are not radio buttons of this kind, so walks over the siblings can pass
  // them by.
  NativeChildTarget* t = h ? NativeChildTargetGet(h) : nullptr;
  return t ? dynamic_cast<RadioButtonPeer*>(t) : nullptr;
}

bool HasGroupMark(HWND h) { return (GetWindowLongW(h, GWL_STYLE) & WS_GROUP) != 0; }

// The system's group of `radio`: from the nearest window at or before it
// that starts a group, up to the next one that does.
template <typename F>
void GroupEach(HWND radio, F each) {
  // For siblings A, B and C with marks on A and C, starting at B goes back to A, then visits A and
  // B and stops at C. Without a mark further back the group begins at the first sibling. `each`
  // must not move or destroy windows, as the next one is read from the current one afterwards.
  HWND start = radio;
  while (!HasGroupMark(start)) {
    HWND before = GetWindow(start, GW_HWNDPREV);
    if (!before) break;
    start = before;
  }
  for (HWND h = start; h; h = GetWindow(h, GW_HWNDNEXT)) {
    if (h != start && HasGroupMark(h)) break;
    each(h);
  }
}

}  // namespace

RadioButtonPeer::RadioButtonPeer(ControlPeer* parentPeer, WindowView* view,
                                 const RadioButtonData& d, StringRecord* caption,
                                 TextStyleRecord style) noexcept
    : ButtonPeer(parentPeer, view, kNativeRadioButton, d.base, caption, style),
      initial_(d.value ? 1 : 0) {}

bool RadioButtonPeer::OpenIn(ControlPeer* parentPeer) noexcept {
  if (!ButtonPeer::OpenIn(parentPeer)) return false;
  HWND own = Control();
  ButtonTypeSet(BS_AUTORADIOBUTTON);
  // The automatic type is set first; the stored value then decides whether this button starts out
  // chosen.
  CheckSet(initial_);
  // The system's group is a run of siblings: a radio opening after others
  // of its container and page goes right after the last of them, so that a
  // radio of another container never splits the run.
  HWND last = nullptr;
  // Runs through all siblings and keeps the last match. The button itself is left out, or it could
  // be placed after itself.
  for (HWND h = GetWindow(own, GW_HWNDFIRST); h; h = GetWindow(h, GW_HWNDNEXT))
    if (RadioButtonPeer* r = h != own ? RadioAt(h) : nullptr; r && SameGroup(r, this)) last = h;
  if (last && GetWindow(last, GW_HWNDNEXT) != own)
    SetWindowPos(own, last, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  // Moving the button can change which radio comes before its neighbours, so all siblings are
  // marked again. With A1 and B1 from two containers open, a new A2 gives the order A1, A2, B1: A1
  // and B1 start groups and A2 joins the first.
  for (HWND h = GetWindow(own, GW_HWNDFIRST); h; h = GetWindow(h, GW_HWNDNEXT)) GroupMark(h);
  return true;
}

bool RadioButtonPeer::SameGroup(const RadioButtonPeer* a, const RadioButtonPeer* b) noexcept {
  return a->parent == b->parent && a->page == b->page;
}

void RadioButtonPeer::GroupMark(HWND radio) noexcept {
  RadioButtonPeer* self = RadioAt(radio);
  if (!self) return;
  RadioButtonPeer* before = nullptr;
  // Looks back for the nearest radio button and ignores other controls between. The first radio
  // finds none and so starts a group.
  for (HWND h = GetWindow(radio, GW_HWNDPREV); h && !before; h = GetWindow(h, GW_HWNDPREV))
    before = RadioAt(h);
  const bool joins = before && SameGroup(before, self);
  const LONG style = GetWindowLongW(radio, GWL_STYLE);
  const LONG wanted = joins ? (style & ~LONG(WS_GROUP)) : (style | LONG(WS_GROUP));
  if (wanted != style) SetWindowLongW(radio, GWL_STYLE, wanted);
}

uint8_t RadioButtonPeer::RadioValueGet() const noexcept {
  return Control() ? (CheckGet() != 0 ? 1 : 0) : initial_;
}

void RadioButtonPeer::RadioValueSet(uint8_t value) noexcept {
  const uint8_t on = value ? 1 : 0;
  HWND own = Control();
  // Without a system button the value is only remembered for the next `OpenIn`, and nobody is
  // notified.
  if (!own) {
    initial_ = on;
    return;
  }
  // Read before the button changes, so that the end of the method can tell a real change from
  // setting the same value again.
  const uint8_t before = RadioValueGet();
  if (on) {
    // As a click does: the others of the group go out without a word.
    GroupEach(own, [own](HWND h) {
      if (h == own) return;
      if (RadioButtonPeer* other = RadioAt(h)) other->CheckSet(0);
    });
  }
  CheckSet(on);
  Bracket([&] {
    // The others are told even if this radio was already on. A false result means that a handler
    // closed this radio, so its own notification is dropped.
    if (on ? !OthersTell() : false) return;
    if (before == on) return;
    if (ButtonSink* s = Sink()) {
      if (on)
        s->RadioChosen(this);
      else
        s->RadioOtherChanged(this);
    }
  });
}

void RadioButtonPeer::ChangedByClick() noexcept {
  // The buttons that went out are told before the chosen one, so its handlers find the others'
  // data already at 0.
  if (!OthersTell()) return;
  if (ButtonSink* s = Sink()) s->RadioChosen(this);
}

// Tells each radio button that the system or `RadioValueSet` turned off, and returns whether this
// one is still open afterwards. With no parent window or no memory it tells nobody and returns
// true.
bool RadioButtonPeer::OthersTell() noexcept {
  HWND own = Control();
  HWND host = own ? GetParent(own) : nullptr;
  if (!host) return true;
  // The windows first: the handlers told may close any of them.
  uint32_t n = 0;
  for (HWND h = GetWindow(own, GW_HWNDFIRST); h; h = GetWindow(h, GW_HWNDNEXT)) ++n;
  auto* windows = static_cast<HWND*>(RtAlloc((n ? n : 1) * sizeof(HWND)));
  if (!windows) return true;
  uint32_t count = 0;
  // Bounded by the earlier count, so the array cannot overflow even if a sibling were added in
  // between.
  for (HWND h = GetWindow(own, GW_HWNDFIRST); h && count < n; h = GetWindow(h, GW_HWNDNEXT))
    if (h != own) windows[count++] = h;
  bool alive = true;
  for (uint32_t i = 0; i < count && alive; ++i) {
    // A handler told earlier may have destroyed this window or moved it to another parent, so its
    // handle is tested before use.
    if (!IsWindow(windows[i]) || GetParent(windows[i]) != host) continue;
    RadioButtonPeer* other = RadioAt(windows[i]);
    RadioButtonData* d = other ? RadioButtonOf(other->control) : nullptr;
    // Data that says on while the button shows off marks a radio that has gone out but not been
    // told. Being told sets the data to 0, so the next pass skips it.
    if (!d || d->value == 0 || other->RadioValueGet() != 0) continue;
    other->Bracket([other, d] {
      if (ButtonSink* s = other->Sink())
        s->RadioOtherChanged(other);
      else
        d->value = 0;
    });
    // A handler may also have closed this radio button; the rest are then left untold.
    alive = !closing && Control() != nullptr;
  }
  RtFree(windows);
  return alive;
}

// ---- Accessors ----------------------------------------------------------------------

namespace {

// Stores `text` (retained); the open peer gets its own reference.
template <class Peer, void (Peer::*Apply)(StringRecord*)>
void CaptionStore(StringRecord** field, Peer* peer, StringRecord* text) {
  // Retained before the old text is released, since both may be the same record and its last
  // reference would otherwise go.
  StringRetainRecord(text);
  StringRecord* old = *field;
  *field = text;
  StringRelease(old);
  // The peer takes over what it is given, so it gets a second reference beside the one kept in the
  // data.
  if (peer) (peer->*Apply)(StringRetained(text));
}

ObjectListNode** BinderList(ButtonBinderData* b, bool* ok) {
  *ok = false;
  // A binder that has been released, or that never got a control, has no list and `ok` stays
  // false.
  if (!b || !b->control) return nullptr;
  if (CheckBoxData* d = CheckBoxOf(b->control)) {
    *ok = true;
    return b->selector ? &d->checkedTargets : &d->uncheckedTargets;
  }
  if (RadioButtonData* d = RadioButtonOf(b->control)) {
    *ok = true;
    return b->selector ? &d->chosenTargets : &d->otherTargets;
  }
  return nullptr;
}

ButtonBinderData* BinderOf(RuntimeObject* binder) {
  // Both binder classes keep the same data, so the functions below can work with either.
  if (auto* b = ClassPrivateDataIfInstance<ButtonBinderData>(CheckBoxTargetBindDescriptor, binder))
    return b;
  return ClassPrivateDataIfInstance<ButtonBinderData>(RadioButtonTargetBindDescriptor, binder);
}

// Selector 1 for the first mode name, 0 for the second, -1 for any other.
int32_t ModeSelector(StringRecord* mode, const char* const modes[2]) {
  // The comparison respects letter case. The first name gives 1, which `BinderList` reads as the
  // checked or chosen list, and the second gives 0 for the opposite one.
  for (int32_t i = 0; i < 2; ++i) {
    StringRecord* name = StringMake(modes[i], uint32_t(strlen(modes[i])), Encoding::ASCII);
    const bool same = name && StringCompareCaseSensitive(&mode, &name) == 0;
    StringRelease(name);
    if (same) return i == 0 ? 1 : 0;
  }
  return -1;
}

RuntimeObject* BinderMake(ClassDescriptor* descriptor, RuntimeObject* control, StringRecord* mode,
                          const char* const modes[2]) {
  // An unknown mode is refused before an object is made, so there is nothing to undo.
  const int32_t selector = ModeSelector(mode, modes);
  if (selector < 0) return nullptr;
  RuntimeObject* binder = nullptr;
  ClassNewInstance(descriptor, &binder);
  auto* b = ClassPrivateDataIfInstance<ButtonBinderData>(*descriptor, binder);
  if (!b) {
    ObjectRelease(binder);
    return nullptr;
  }
  // The binder keeps its control alive until it is released or destroyed.
  ObjectRetain(control);
  b->control = control;
  b->selector = selector;
  return binder;
}

}  // namespace

// -- Any of the three --

RT_ENTRY StringRecord* ButtonCaptionGet(RuntimeObject* control, int32_t) noexcept {
  if (CheckBoxData* d = CheckBoxOf(control)) return StringRetained(d->caption);
  if (PushButtonData* d = PushButtonOf(control)) return StringRetained(d->caption);
  if (RadioButtonData* d = RadioButtonOf(control)) return StringRetained(d->caption);
  return nullptr;
}

RT_ENTRY void ButtonCaptionSet(RuntimeObject* control, int32_t, StringRecordRef caption) noexcept {
  if (CheckBoxOf(control)) CheckBoxCaptionSet(control, 0, caption);
  if (PushButtonOf(control)) PushButtonCaptionSet(control, 0, caption);
  if (RadioButtonOf(control)) RadioButtonCaptionSet(control, 0, caption);
}

RT_ENTRY int32_t ButtonValueGet(RuntimeObject* control, int32_t) noexcept {
  if (CheckBoxOf(control)) return CheckBoxValueGet(control, 0);
  if (PushButtonOf(control)) return PushButtonValueGet(control, 0);
  if (RadioButtonOf(control)) return RadioButtonValueGet(control, 0);
  return 0;
}

RT_ENTRY void ButtonValueSet(RuntimeObject* control, int32_t, int32_t value) noexcept {
  // The value means something different for each class: a state from 0 to 2 for a check box, a
  // stored number for a push button, and on or off for a radio button.
  if (CheckBoxOf(control)) CheckBoxValueSet(control, 0, value);
  if (PushButtonOf(control)) PushButtonValueSet(control, 0, value);
  if (RadioButtonOf(control)) RadioButtonValueSet(control, 0, RtBoolOf(value != 0));
}

// -- Check box --

RT_ENTRY int32_t CheckBoxValueGet(RuntimeObject* control, int32_t) noexcept {
  CheckBoxData* d = CheckBoxOf(control);
  return d ? d->value : 0;
}

RT_ENTRY RtBool CheckBoxValueSet(RuntimeObject* control, int32_t, int32_t value) noexcept {
  CheckBoxData* d = CheckBoxOf(control);
  if (!d) return 0;
  // The peer's handlers may drop the last outside reference, and `d` is written after they return.
  ObjectHold hold(control);
  if (CheckBoxPeer* peer = CheckPeer(d)) peer->CheckValueSet(value);
  d->value = value;
  // The mixed state counts as checked: setting 2 stores `checked` as 1 and returns true.
  d->checked = value != 0 ? 1 : 0;
  return RtBoolOf(value != 0);
}

RT_ENTRY RtBool CheckBoxCheckedGet(RuntimeObject* control, int32_t) noexcept {
  CheckBoxData* d = CheckBoxOf(control);
  return d ? RtBoolOf(d->checked != 0) : 0;
}

RT_ENTRY void CheckBoxCheckedSet(RuntimeObject* control, int32_t, RtBool checked) noexcept {
  CheckBoxData* d = CheckBoxOf(control);
  if (!d) return;
  ObjectHold hold(control);
  // Only the low byte of the boolean counts, so 0x100 is false.
  const bool on = (checked & 0xFF) != 0;
  if (CheckBoxPeer* peer = CheckPeer(d)) peer->CheckedSet(on);
  d->checked = on ? 1 : 0;
  // In the mixed state only `checked` follows the new setting; `value` stays 2, just as the peer
  // leaves the box alone.
  if (d->value != 2) d->value = on ? 1 : 0;
}

RT_ENTRY StringRecord* CheckBoxCaptionGet(RuntimeObject* control, int32_t) noexcept {
  CheckBoxData* d = CheckBoxOf(control);
  return d ? StringRetained(d->caption) : nullptr;
}

RT_ENTRY void CheckBoxCaptionSet(RuntimeObject* control, int32_t, StringRecordRef caption) noexcept {
  if (CheckBoxData* d = CheckBoxOf(control))
    CaptionStore<CheckBoxPeer, &CheckBoxPeer::CheckCaptionSet>(&d->caption, CheckPeer(d), caption);
}

RT_ENTRY StringRecord* CheckBoxDataSourceGet(RuntimeObject* control, int32_t) noexcept {
  CheckBoxData* d = CheckBoxOf(control);
  return d ? StringRetained(d->dataSource) : nullptr;
}

RT_ENTRY void CheckBoxDataSourceSet(RuntimeObject* control, int32_t, StringRecordRef name) noexcept {
  CheckBoxData* d = CheckBoxOf(control);
  if (!d) return;
  StringRetainRecord(name);
  StringRecord* old = d->dataSource;
  d->dataSource = name;
  StringRelease(old);
  if (CheckBoxPeer* peer = CheckPeer(d)) {
    // The old binding is undone first, then the new name is looked up; an empty name leaves the
    // box unbound. A closed control skips all this, as `CheckBoxOpen` binds by the stored name
    // later.
    peer->BinderUnbind();
    peer->BinderNameSet(StringRetained(name));
    peer->BinderResolve();
  }
}

RT_ENTRY StringRecord* CheckBoxDataFieldGet(RuntimeObject* control, int32_t) noexcept {
  CheckBoxData* d = CheckBoxOf(control);
  return d ? StringRetained(d->dataField) : nullptr;
}

RT_ENTRY void CheckBoxDataFieldSet(RuntimeObject* control, int32_t, StringRecordRef name) noexcept {
  CheckBoxData* d = CheckBoxOf(control);
  if (!d) return;
  StringRetainRecord(name);
  StringRecord* old = d->dataField;
  d->dataField = name;
  StringRelease(old);
  // Gives a box that found no navigator earlier another try; one already bound keeps its
  // registration.
  if (CheckBoxPeer* peer = CheckPeer(d)) peer->BinderResolve();
}

RT_ENTRY void CheckBoxObserverAdd(RuntimeObject* control, RuntimeObject* observer) noexcept {
  if (CheckBoxData* d = CheckBoxOf(control)) ListPush(&d->observers, observer);
}

RT_ENTRY void CheckBoxObserverRemove(RuntimeObject* control, RuntimeObject* observer) noexcept {
  if (CheckBoxData* d = CheckBoxOf(control)) ObjectListRemove(&d->observers, observer);
}

RT_ENTRY RuntimeObject* CheckBoxTargetBinderMake(RuntimeObject* control,
                                                 StringRecordRef mode) noexcept {
  // Checked here so that a check box binder never holds a control of another class.
  if (!CheckBoxOf(control)) return nullptr;
  return BinderMake(&CheckBoxTargetBindDescriptor, control, mode, kCheckBoxBinderModes);
}

// -- Push button --

RT_ENTRY StringRecord* PushButtonCaptionGet(RuntimeObject* control, int32_t) noexcept {
  PushButtonData* d = PushButtonOf(control);
  return d ? StringRetained(d->caption) : nullptr;
}

RT_ENTRY void PushButtonCaptionSet(RuntimeObject* control, int32_t,
                                   StringRecordRef caption) noexcept {
  if (PushButtonData* d = PushButtonOf(control))
    CaptionStore<PushButtonPeer, &PushButtonPeer::ButtonCaptionSet>(&d->caption, PushPeer(d),
                                                                    caption);
}

RT_ENTRY RtBool PushButtonDefaultGet(RuntimeObject* control, int32_t) noexcept {
  PushButtonData* d = PushButtonOf(control);
  return d ? RtBoolOf(d->defaultButton != 0) : 0;
}

RT_ENTRY void PushButtonDefaultSet(RuntimeObject* control, int32_t, RtBool value) noexcept {
  PushButtonData* d = PushButtonOf(control);
  if (!d) return;
  const uint8_t on = (value & 0xFF) ? 1 : 0;
  if (PushButtonPeer* peer = PushPeer(d)) peer->DefaultButtonSet(on);
  d->defaultButton = on;
}

RT_ENTRY RtBool PushButtonCancelGet(RuntimeObject* control, int32_t) noexcept {
  PushButtonData* d = PushButtonOf(control);
  return d ? RtBoolOf(d->cancelButton != 0) : 0;
}

RT_ENTRY void PushButtonCancelSet(RuntimeObject* control, int32_t, RtBool value) noexcept {
  PushButtonData* d = PushButtonOf(control);
  if (!d) return;
  const uint8_t on = (value & 0xFF) ? 1 : 0;
  if (PushButtonPeer* peer = PushPeer(d)) peer->CancelButtonSet(on);
  d->cancelButton = on;
}

RT_ENTRY int32_t PushButtonValueGet(RuntimeObject* control, int32_t) noexcept {
  PushButtonData* d = PushButtonOf(control);
  return d ? d->buttonValue : 0;
}

RT_ENTRY void PushButtonValueSet(RuntimeObject* control, int32_t, int32_t value) noexcept {
  PushButtonData* d = PushButtonOf(control);
  if (!d) return;
  d->buttonValue = value;
  if (PushButtonPeer* peer = PushPeer(d)) peer->ButtonValueSet(value);
}

RT_ENTRY void PushButtonPush(RuntimeObject* control) noexcept {
  PushButtonData* d = PushButtonOf(control);
  if (!d) return;
  // The press runs the action handlers before it returns, and these may release the control. A
  // closed button ignores the call.
  ObjectHold hold(control);
  if (PushButtonPeer* peer = PushPeer(d)) peer->ButtonPress();
}

RT_ENTRY void PushButtonObserverAdd(RuntimeObject* control, RuntimeObject* observer) noexcept {
  if (PushButtonData* d = PushButtonOf(control)) ListPush(&d->observers, observer);
}

RT_ENTRY void PushButtonObserverRemove(RuntimeObject* control, RuntimeObject* observer) noexcept {
  if (PushButtonData* d = PushButtonOf(control)) ObjectListRemove(&d->observers, observer);
}

// -- Radio button --

RT_ENTRY RtBool RadioButtonValueGet(RuntimeObject* control, int32_t) noexcept {
  RadioButtonData* d = RadioButtonOf(control);
  if (!d) return 0;
  // A radio the system unchecked reads unchecked even before it was told.
  if (RadioButtonPeer* peer = RadioPeer(d)) return RtBoolOf(peer->RadioValueGet() != 0);
  return RtBoolOf(d->value != 0);
}

RT_ENTRY void RadioButtonValueSet(RuntimeObject* control, int32_t, RtBool value) noexcept {
  RadioButtonData* d = RadioButtonOf(control);
  if (!d) return;
  ObjectHold hold(control);
  const uint8_t on = (value & 0xFF) ? 1 : 0;
  if (RadioButtonPeer* peer = RadioPeer(d)) peer->RadioValueSet(on);
  // Stored here as well, because the peer tells the sink only when the state changed, and a closed
  // control has no peer to do it.
  d->value = on;
}

RT_ENTRY StringRecord* RadioButtonCaptionGet(RuntimeObject* control, int32_t) noexcept {
  RadioButtonData* d = RadioButtonOf(control);
  return d ? StringRetained(d->caption) : nullptr;
}

RT_ENTRY void RadioButtonCaptionSet(RuntimeObject* control, int32_t,
                                    StringRecordRef caption) noexcept {
  if (RadioButtonData* d = RadioButtonOf(control))
    CaptionStore<RadioButtonPeer, &RadioButtonPeer::RadioCaptionSet>(&d->caption, RadioPeer(d),
                                                                     caption);
}

RT_ENTRY RuntimeObject* RadioButtonTargetBinderMake(RuntimeObject* control,
                                                    StringRecordRef mode) noexcept {
  if (!RadioButtonOf(control)) return nullptr;
  return BinderMake(&RadioButtonTargetBindDescriptor, control, mode, kRadioButtonBinderModes);
}

// -- Binders --

RT_ENTRY void ButtonBinderAdd(RuntimeObject* binder, RuntimeObject* target) noexcept {
  bool ok = false;
  // `ok` is tested after `BinderList` has set it. The target goes on the control's own list, so it
  // stays there after the binder is gone.
  if (ObjectListNode** list = BinderList(BinderOf(binder), &ok); ok) ListPush(list, target);
}

RT_ENTRY void ButtonBinderRemove(RuntimeObject* binder, RuntimeObject* target) noexcept {
  bool ok = false;
  if (ObjectListNode** list = BinderList(BinderOf(binder), &ok); ok) ObjectListRemove(list, target);
}

// Lets go of the control early; the binder object itself remains until its last reference goes.
RT_ENTRY void ButtonBinderRelease(RuntimeObject* binder) noexcept { BinderRelease(BinderOf(binder)); }

// The three classes share one set of accessors: `StyleOf` finds the block of whichever class the
// control has, and `ForwardStyle` hands a style record to the open peer.
RT_TEXT_STYLE_ACCESSORS_DEFINE(PushButton, ButtonStyle);
RT_TEXT_STYLE_ACCESSORS_DEFINE(CheckBox, ButtonStyle);
RT_TEXT_STYLE_ACCESSORS_DEFINE(RadioButton, ButtonStyle);
