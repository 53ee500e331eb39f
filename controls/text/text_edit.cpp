/*
 * Implements a text field as a runtime object: its settings live in a private data record, and its
 * on-screen half is a native peer that exists while the field is open. Settings are stored whether
 * or not a peer exists, and TextEditOpen replays them onto a new one. The peer reports back
 * through the sink, which raises the field's events under guard flags, so that changes the field
 * makes itself stay quiet. With a number format, the record keeps the raw text while the unfocused
 * field shows a formatted one; with a mask, TextEditChangeCheck works out the whole resulting text
 * before showing it. A handler may close the field, so code that raises events holds the object
 * and looks the peer up again before using it.
 */
#include "controls/text/text_edit.h"

#include <cstring>
#include <new>

#include "controls/container/control_container.h"
#include "controls/pattern/bounded_control.h"
#include "controls/text/input_mask.h"
#include "controls/text/styled_text.h"
#include "controls/text/text_edit_peers.h"
#include "controls/text/text_edit_positions.h"
#include "core/base/check.h"
#include "core/base/memory.h"
#include "core/exceptions/exception_classes.h"
#include "core/exceptions/raise.h"
#include "core/objects/class_descriptor.h"
#include "core/objects/object_hold.h"
#include "core/strings/string_core.h"
#include "shell/app/application.h"
#include "shell/menus/menu_dispatch.h"
#include "shell/menus/menu_item.h"
#include "shell/windowing/native_peer.h"
#include "shell/windows/user_window.h"
#include "text/numbers/string_number_entries.h"

namespace {

// Maps one of the text field's event numbers to the slot that ControlHandler and the raise
// functions expect.
int32_t Slot(int event) { return ControlEventSlot(kTextField, event); }

// ---- Class ------------------------------------------------------------------------------

void TextEditConstruct(void* privateData, RuntimeObject*) {
  // The cast from the untyped block works only while the common control data is the first member
  // of TextEditData.
  ControlBaseConstruct(static_cast<UserControlData*>(privateData));
}

// The peer goes first (with the control's own destruction), so it never
// reads what is released here.
void TextEditDestruct(void* privateData, RuntimeObject* control) {
  ControlDestroyHook(control);
  auto* d = static_cast<TextEditData*>(privateData);
  // The binding was made with dataSource, so it is undone before the strings are released.
  NavigatorBindingDisconnect(&d->binding, control);
  for (StringRecord** s : {&d->dataSource, &d->dataField, &d->text, &d->numberFormat,
                           &d->formattedText, &d->mask, &d->further}) {
    StringRelease(*s);
    *s = nullptr;
  }
  TextStyleBlockRelease(&d->style);
  // Each slot is emptied before its reference is dropped, so code that runs during the release
  // finds null and not an object on its way out.
  for (RuntimeObject** o : {&d->observer, &d->styledText}) {
    RuntimeObject* old = *o;
    *o = nullptr;
    ObjectRelease(old);
  }
  // The peer was built with a pointer to this sink, so the sink can go only after the destroy hook
  // has taken the peer down.
  delete d->sink;
  d->sink = nullptr;
}

const ClassDescriptorOperations kTextEditOperations = {&TextEditConstruct, &TextEditDestruct};

}  // namespace

RT_DEFINE_BUILTIN_CLASS(TextField, &BoundedControlClass, &BoundedControlDescriptor,
                        sizeof(RuntimeObject), TextEditData, &kTextEditOperations);

// Gives null for an object that is not a text field; callers test the result before touching any
// setting.
TextEditData* TextEditOf(RuntimeObject* control) noexcept {
  return ClassPrivateDataIfInstance<TextEditData>(TextFieldDescriptor, control);
}

// Null means the field is not open, or its peer is of another kind. Callers take it as "store the
// setting, nothing to update on screen".
TextEditPeer* TextEditPeerOf(RuntimeObject* control) noexcept {
  TextEditData* d = TextEditOf(control);
  return d ? dynamic_cast<TextEditPeer*>(d->base.peer) : nullptr;
}

RT_ENTRY ClassRef* TextFieldClassRef() noexcept { return ControlClassRefOf(kTextField); }

namespace {

// Process-wide replacement for the clipboard test; null selects ClipboardHasText.
ClipboardTextQuery g_clipboardQuery = nullptr;

bool ClipboardHoldsText() { return g_clipboardQuery ? g_clipboardQuery() : ClipboardHasText(); }

// Replaces an owned string field by `value` (retained).
void ColourBytes(uint32_t colour, uint8_t* r, uint8_t* g, uint8_t* b, uint8_t* t) {
  *r = uint8_t(colour >> 16), *g = uint8_t(colour >> 8), *b = uint8_t(colour);
  *t = uint8_t(colour >> 24);
}

// Sends both colours even when one changed, so opening and the two colour setters share one path.
void ColoursForward(TextEditPeer* peer, TextEditData* d) {
  uint8_t r, g, b, t;
  // The colour is packed as t, red, green, blue from the top byte down: 0x80FF4020 gives t 0x80,
  // red 0xFF, green 0x40 and blue 0x20.
  ColourBytes(d->textColour, &r, &g, &b, &t);
  peer->TextColourSet(r, g, b, t);
  ColourBytes(d->backColour, &r, &g, &b, &t);
  peer->BackColourSet(r, g, b, t);
}

// The data-binding endpoint: an empty name binds nothing; a field is never
// bound twice (NavigatorBindingConnect keeps one entry per control).
void BindingConnect(RuntimeObject* control, TextEditData* d) {
  // The kind constant is the key under which TextEditInstall registers kFieldBound, the table of
  // functions for showing, reading and locking a bound field.
  NavigatorBindingConnect(&d->binding, control, d->dataSource, kBindingTextField);
}

// Runs `raise` inside the peer's enter/leave bracket with `guard` set, at
// most once at a time. The guard is cleared on every way out: a refused
// bracket or a handler that closed the field must not silence the event
// for the rest of the field's life. False when the peer went away.
template <typename F>
bool Guarded(RuntimeObject* control, TextEditPeer* peer, uint8_t TextEditData::*guard, F raise) {
  TextEditData* d = TextEditOf(control);
  // A nested event is dropped but still reported as alive, because nothing has happened to the
  // peer on this path.
  if (!d || d->*guard) return true;
  // The hold keeps the private data valid through the handler; without it, clearing the guard
  // below could write to freed memory.
  ObjectHold hold(control);
  d->*guard = 1;
  bool alive = true;
  if (peer->EventEnter()) {
    raise();
    // EventLeave answers true when the peer was destroyed inside the bracket, hence the negation.
    // After a false result the caller must not use the peer.
    alive = !peer->EventLeave();
  }
  d->*guard = 0;
  return alive;
}

}  // namespace

// Returns the previous query so that a caller can put it back later.
ClipboardTextQuery TextEditClipboardQuerySet(ClipboardTextQuery query) noexcept {
  ClipboardTextQuery old = g_clipboardQuery;
  g_clipboardQuery = query;
  return old;
}

// ---- Open --------------------------------------------------------------------------------

namespace {

// Picks one of four peer constructors from the multiLine and styled flags. Both are read here
// alone, so changing them on an open field shows at the next open.
TextEditPeer* PeerMake(TextEditData* d, TextEditSink* sink, ControlPeer* parentPeer) {
  TextStyleRecord style{};
  // The peer gets a copy of the style, so the field's own style block stays its own to release.
  TextStyleCopy(&style, &d->style);
  // The window view is passed only when there is no parent peer; a field inside a container is
  // placed through the parent.
  WindowView* view = parentPeer ? nullptr : d->base.view;
  const ShortRect& b = d->base.bounds;
  const uint32_t topLeft = ShortRectPackFirst(b.top, b.left);
  const uint32_t bottomRight = ShortRectPackFirst(b.bottom, b.right);
  const int32_t page = d->base.page;
  TextEditPeer* peer = nullptr;
  if (!d->multiLine && !d->styled)
    peer = new (std::nothrow) TextEditPeer(TextEditPeer::SingleLinePlain{}, sink, parentPeer, view,
                                           1, page, d->border, style, topLeft, bottomRight);
  else if (!d->multiLine)
    peer = new (std::nothrow)
        TextEditPeer(TextEditPeer::SingleLineStyled{}, sink, parentPeer, view, 1, page, d->border,
                     style, d->optionC, d->optionB, topLeft, bottomRight);
  else if (!d->styled)
    peer = new (std::nothrow) TextEditPeer(TextEditPeer::MultiLinePlain{}, sink, parentPeer, view,
                                           page, d->border, style, topLeft, bottomRight);
  else
    peer = new (std::nothrow)
        TextEditPeer(TextEditPeer::MultiLineStyled{}, sink, parentPeer, view, page, d->border,
                     style, d->optionC, d->optionB, topLeft, bottomRight);
  // Once constructed, the peer is responsible for the copied font name. If the allocation failed
  // nobody took it, so it is released here.
  if (!peer) StringRelease(style.fontName);
  return peer;
}

bool TextEditOpen(RuntimeObject* control, ControlPeer* parentPeer) {
  TextEditData* d = TextEditOf(control);
  if (!d) return false;
  // The sink is made at the first open and reused by later ones; the destructor of the field frees
  // it.
  if (!d->sink) d->sink = new (std::nothrow) TextEditSink(control);
  if (!d->sink) return false;
  TextEditPeer* peer = PeerMake(d, d->sink, parentPeer);
  if (!peer) return false;
  // The control's own state decides how the control is made; the states
  // are applied again below in the fixed order.
  peer->visible = d->base.visible;
  peer->enabled = d->base.enabled;
  // The password style has to be present before OpenIn, since the native control is created with
  // it.
  if (d->password) peer->ControlStyleAdd(ES_PASSWORD);
  peer->control = control;
  // Stored before OpenIn so that TextEditPeerOf already finds the peer for anything that runs
  // while the control is being created.
  d->base.peer = peer;
  if (!peer->OpenIn(parentPeer)) {
    // The field lets go of the peer before it is deleted, so a failed open leaves the field closed
    // and ready for another try.
    d->base.peer = nullptr;
    delete peer;
    return false;
  }
  peer->field = control;
  // A multi-line field's StyledText views the peer's styled object.
  if (d->multiLine && peer->StyledObject()) {
    // The new view is stored before the old one is released, so the field does not point at a
    // released object in between.
    RuntimeObject* old = d->styledText;
    d->styledText = StyledTextOverNative(peer->StyledObject());
    ObjectRelease(old);
  }
  peer->OptionISet(d->optionI);
  peer->ReadOnlySet(d->readOnly != 0);
  ColoursForward(peer, d);
  peer->HideSelectionSet(d->hideSelection != 0);
  // The opening text is no change the handlers hear of.
  d->textChangedGuard = d->secondGuard = 1;
  peer->DoublesSet(d->doubles[0], d->doubles[1]);
  peer->TextSet(d->text);
  peer->MaximumLengthSet(d->maximumLength);
  d->textChangedGuard = d->secondGuard = 0;
  peer->PasswordSet(d->password != 0);
  peer->AlignmentSet(d->alignment);
  peer->AcceptTabsSet(d->acceptTabs != 0);
  peer->HideSelectionSet(d->hideSelection != 0);
  if (!d->base.enabled) peer->StateApply(6);
  if (!d->base.visible) peer->StateApply(8);
  BindingConnect(control, d);
  // The number format comes last because it reads back the text set above and replaces what is
  // shown with the formatted version.
  TextEditNumberFormatApply(control);
  return true;
}

}  // namespace

namespace {

// A text field under a data navigator shows the column's value and is
// written with its raw text; a locked field is read-only while locked and
// gets its own setting back after.
StringRecord* FieldBoundField(RuntimeObject* control) {
  // The name is lent without a new reference, unlike TextEditDataFieldGet, which returns a
  // retained one.
  TextEditData* d = TextEditOf(control);
  return d ? d->dataField : nullptr;
}
// A null value is shown as an empty string. The temporary record is made only in that case and
// released after TextEditSetText has taken what it needs.
void FieldBoundShow(RuntimeObject* control, StringRecord* value) {
  StringRecord* empty = value ? nullptr : StringMakeEmpty();
  TextEditSetText(control, 0, value ? value : empty);
  StringRelease(empty);
}
// Goes through TextEditControlText, so an unfocused field with a number format yields its stored
// raw text and not the formatted digits on screen.
StringRecord* FieldBoundRead(RuntimeObject* control) { return TextEditControlText(control, 0); }
void FieldBoundLock(RuntimeObject* control, bool locked) {
  TextEditData* d = TextEditOf(control);
  if (!d) return;
  // Only the peer is changed. The stored readOnly stays as it was, which is how unlocking finds
  // the field's own setting again.
  if (TextEditPeer* peer = TextEditPeerOf(control)) peer->ReadOnlySet(locked || d->readOnly);
}
void FieldBoundClear(RuntimeObject* control) { FieldBoundShow(control, nullptr); }

const NavigatorBoundKind kFieldBound = {&FieldBoundField, &FieldBoundShow, &FieldBoundRead,
                                        &FieldBoundLock, &FieldBoundClear};

}  // namespace

// Registers the opener for the class and the bound-field table; until this has run, text fields
// can be neither opened nor bound this way.
void TextEditInstall() noexcept {
  ControlClassOpenRegister(&TextFieldDescriptor, &TextEditOpen);
  NavigatorBoundKindRegister(kBindingTextField, &kFieldBound);
}

void TextEditStyledTextDetach(RuntimeObject* styled) noexcept {
  // A view that does not own its native object loses the pointer, so script code still holding the
  // view cannot reach a destroyed peer's text. An object that owns its native text keeps it.
  if (auto* p = ClassPrivateDataIfInstance<StyledTextPrivate>(StyledTextDescriptor, styled))
    if (!p->ownsNative) p->native = nullptr;
}

// Returns a new reference the caller must release, or null. The view is created by TextEditOpen,
// and only for a multi-line field whose peer has a styled object.
RT_ENTRY RuntimeObject* TextEditStyledText(RuntimeObject* control, int32_t) noexcept {
  TextEditData* d = TextEditOf(control);
  if (!d || !d->styledText) return nullptr;
  ObjectRetain(d->styledText);
  return d->styledText;
}

// ---- Number format -----------------------------------------------------------------------

void TextEditNumberFormatApply(RuntimeObject* field) noexcept {
  TextEditData* d = TextEditOf(field);
  TextEditPeer* peer = TextEditPeerOf(field);
  // A focused field is left alone, so the user edits raw text and formatting waits until the focus
  // has gone.
  if (!d || !peer || !d->numberFormat || FocusedPeer() == peer) return;
  ObjectHold hold(field);
  // The old guard value is saved and put back, not simply cleared: this can run from inside a
  // text-changed handler, where the outer guard must stay set.
  const uint8_t guard = d->textChangedGuard;
  d->textChangedGuard = 1;
  peer->SelectionGet(&d->savedStart, &d->savedEnd);
  // TextGet hands over a reference, which moves into d->text without a further retain. The old
  // record is released only after the slot has its new value.
  StringRecord* raw = peer->TextGet();
  StringRecord* old = d->text;
  d->text = raw;
  StringRelease(old);
  // The text goes through a double, so the display is built from the number and not from the
  // characters typed. With 1234.5 typed, d->text keeps "1234.5" and formattedText holds whatever
  // the format makes of it.
  const double value = StringToDouble(&d->text, nullptr);
  StringRecord* formatted = DoubleToStringFormatted(value, &d->numberFormat, 1);
  old = d->formattedText;
  d->formattedText = formatted;
  StringRelease(old);
  peer->TextSet(d->formattedText);
  d->textChangedGuard = guard;
}

namespace {

// The raw text comes back, wholly selected, as the focus arrives.
void NumberFormatRestore(RuntimeObject* field, TextEditPeer* peer) {
  TextEditData* d = TextEditOf(field);
  // Without a number format the field already shows its own text, so focus changes neither the
  // text nor the selection.
  if (!d || !d->numberFormat) return;
  int32_t n = 0;
  {
    StringRecord* wide = nullptr;
    StringToUTF16(&d->text, &wide);
    // The record's length is in bytes, so half of it is the number of UTF-16 units.
    n = wide ? int32_t(wide->length / 2) : 0;
    if (wide) {
      // The raw text's length in the field's positions (CR line ends).
      const char16_t* units = StringUTF16Pointer(&wide);
      // A CR LF pair counts as one position in the field. For "a", CR, LF, "b" the count starts at
      // 4 and drops to 3, so the selection ends exactly at the text's end.
      for (int32_t i = 1; i < int32_t(wide->length / 2); ++i)
        if (units[i] == u'\n' && units[i - 1] == u'\r') --n;
    }
    StringRelease(wide);
  }
  d->savedStart = 0;
  d->savedEnd = n;
  // Swapping the formatted text for the raw one is the field's own change, so the text-changed
  // event is kept quiet for its duration.
  const uint8_t guard = d->textChangedGuard;
  d->textChangedGuard = 1;
  peer->TextSet(d->text);
  d->textChangedGuard = guard;
  // Selecting has to follow TextSet, because the range is measured against the raw text and not
  // the formatted one.
  peer->SelectRange(d->savedStart, d->savedEnd);
}

}  // namespace

// ---- Sink --------------------------------------------------------------------------------

bool TextEditSink::GotFocus(ControlPeer* peer) noexcept {
  // For both focus functions, true tells the caller that the peer went away during the event and
  // must not be used again.
  auto* p = dynamic_cast<TextEditPeer*>(peer);
  RuntimeObject* field = control_;
  if (!p || !field) return false;
  ObjectHold hold(field);
  // The raw text is restored before the event, so a handler that reads a focused field gets the
  // raw value from the peer.
  NumberFormatRestore(field, p);
  if (!ControlHandler(field, Slot(kTextEditEventGotFocus))) return false;
  if (!p->EventEnter()) return false;
  RaiseUnbracketed(field, Slot(kTextEditEventGotFocus));
  return p->EventLeave();
}

bool TextEditSink::LostFocus(ControlPeer* peer) noexcept {
  auto* p = dynamic_cast<TextEditPeer*>(peer);
  RuntimeObject* field = control_;
  if (!p || !field) return false;
  ObjectHold hold(field);
  if (ControlHandler(field, Slot(kTextEditEventLostFocus))) {
    if (!p->EventEnter()) return false;
    RaiseUnbracketed(field, Slot(kTextEditEventLostFocus));
    // A peer that did not survive the handler ends the work here; there is nothing left to format.
    if (p->EventLeave()) return true;
  }
  // Reached when there is no handler or the peer outlived it. The focus has moved on, so the
  // format can now take over the display.
  TextEditNumberFormatApply(field);
  return false;
}

void TextEditSink::TextChanged(TextEditPeer* peer) noexcept {
  RuntimeObject* field = control_;
  if (!field || !peer) return;
  TextEditData* d = TextEditOf(field);
  // A change the field makes itself (the number format, the opening text).
  if (!d || d->textChangedGuard) return;
  ObjectHold hold(field);
  // With the guard set, a handler that assigns the text does not raise the same event again from
  // within itself.
  const bool alive = Guarded(field, peer, &TextEditData::textChangedGuard, [field] {
    RaiseUnbracketed(field, Slot(kTextEditEventTextChanged));
  });
  // The handler may have closed the field and opened it anew, so the peer must still be the
  // field's current one. During typing the field has the focus and the call returns without
  // formatting.
  if (alive && TextEditPeerOf(field) == peer) TextEditNumberFormatApply(field);
}

void TextEditSink::SelectionChanged(TextEditPeer* peer) noexcept {
  RuntimeObject* field = control_;
  if (!field || !peer || !ControlHandler(field, Slot(kTextEditEventSelChange))) return;
  // A separate guard is used, so a selection handler that alters the text still gets its
  // text-changed event.
  Guarded(field, peer, &TextEditData::secondGuard,
          [field] { RaiseUnbracketed(field, Slot(kTextEditEventSelChange)); });
}

// True means a handler took the rejection, which lets TextEditChangeCheck leave out the beep.
bool TextEditSink::MaskRejected(TextEditPeer*, StringRecord* text, int32_t position) noexcept {
  RuntimeObject* field = control_;
  if (!ControlHandler(field, Slot(kTextEditEventMaskRejected))) return false;
  RaiseUnbracketed(field, Slot(kTextEditEventMaskRejected), text, position);
  return true;
}

void TextEditSink::MenuItemsEnabled(TextEditPeer* peer) noexcept {
  RaiseBracketed(control_, Slot(kTextEditEventEnableMenuItems), peer);
}

// ---- Change check -----------------------------------------------------------------------

namespace {

// Units of a record, through the peer's conversion helpers' rules (CR line
// ends); an RtAlloc block or null.
char16_t* RecordUnits(StringRecord* text, int32_t* count) {
  *count = 0;
  // Null with a zero count stands both for empty text and for a failed conversion. Callers tell
  // them apart by testing whether the source length was above zero.
  if (!text || text->length == 0) return nullptr;
  StringRecord* wide = nullptr;
  StringToUTF16(&text, &wide);
  if (!wide) return nullptr;
  const int32_t n = int32_t(wide->length / 2);
  // One extra unit is reserved for the terminating zero. Turning line ends into CR cannot lengthen
  // the text, so the source length is room enough.
  auto* units = static_cast<char16_t*>(RtAlloc((size_t(n) + 1) * sizeof(char16_t)));
  if (units) {
    *count = TextLineEndsToCR(StringUTF16Pointer(&wide), n, units);
    units[*count] = 0;
  }
  StringRelease(wide);
  return units;
}

// A count of zero or a failed conversion gives an empty record in place of null. The caller owns
// the result.
StringRecord* UTF8Of(const char16_t* units, int32_t count) {
  StringRecord* wide = nullptr;
  if (count > 0) StringFromUTF16Units(&wide, units, count);
  if (!wide) return StringMakeEmpty();
  StringRecord* utf8 = nullptr;
  StringToUTF8(&wide, &utf8);
  StringRelease(wide);
  return utf8 ? utf8 : StringMakeEmpty();
}

}  // namespace

// Tests an edit against the mask before it happens. False means there is no mask or no open field
// and the caller makes the edit itself; true means the matter is settled here, accepted or
// refused, and the caller must not apply it again.
bool TextEditChangeCheck(RuntimeObject* control, int32_t start, int32_t deleted, int32_t at,
                         const char16_t* inserted, int32_t insertedCount,
                         bool keepSelected) noexcept {
  TextEditData* d = TextEditOf(control);
  TextEditPeer* peer = TextEditPeerOf(control);
  if (!d || !peer || !d->mask) return false;
  ObjectHold hold(control);
  char16_t* text = nullptr;
  const int32_t n = peer->TextUnits(&text);
  // If the present text cannot be read, the edit is swallowed, because it cannot be tested.
  if (n < 0) return true;
  if (insertedCount < 0 || !inserted) insertedCount = 0;
  // Sized for the longest outcome, where nothing is deleted and every inserted unit is added, plus
  // one.
  auto* prospective =
      static_cast<char16_t*>(RtAlloc((size_t(n) + size_t(insertedCount) + 1) * sizeof(char16_t)));
  if (!prospective) {
    RtFree(text);
    return true;
  }
  // The edit is played out on a copy, so the mask judges the complete text that would result and
  // the field is untouched if it is refused.
  const int32_t m =
      TextChangeApply(text, n, start, deleted, at, inserted, insertedCount, prospective);
  StringRecord* candidate = UTF8Of(prospective, m);
  RtFree(prospective);
  StringRecord* accepted = nullptr;
  StringRecord* following = nullptr;
  StringRecord* mask = StringRetained(d->mask);
  // accepted receives the text as far as the mask takes it, and following receives text to be
  // added after it.
  const bool fits = TextEditMaskCheck(&candidate, &mask, &accepted, &following);
  StringRelease(mask);
  int32_t acceptedCount = 0;
  char16_t* acceptedUnits = RecordUnits(accepted, &acceptedCount);
  if (!fits) {
    // The position counts the field's units, as every other position does.
    TextEditSink* sink = d->sink;
    // Positions given to the handler start at 1: with 2 units accepted, the third is at fault and
    // 3 is passed. The peer is not used after this event, so a handler may close the field.
    if (!sink || !sink->MaskRejected(peer, candidate, acceptedCount + 1)) MessageBeep(0);
  } else {
    int32_t insertedLength = insertedCount;
    // Following text is added for an insertion, or for a plain check with nothing deleted. A pure
    // deletion skips it, since otherwise deleting such a piece would put it straight back.
    if (deleted <= 0 || insertedCount > 0) {
      int32_t followingCount = 0;
      char16_t* followingUnits = RecordUnits(following, &followingCount);
      if (followingCount > 0) {
        auto* joined = static_cast<char16_t*>(
            RtAlloc((size_t(acceptedCount) + size_t(followingCount) + 1) * sizeof(char16_t)));
        // If this allocation fails, the accepted text is used without its continuation; the edit
        // itself still goes through.
        if (joined) {
          for (int32_t i = 0; i < acceptedCount; ++i) joined[i] = acceptedUnits[i];
          for (int32_t i = 0; i < followingCount; ++i) joined[acceptedCount + i] = followingUnits[i];
          RtFree(acceptedUnits);
          acceptedUnits = joined;
          acceptedCount += followingCount;
          // Counting the added units as inserted moves the caret past them, so the next typed
          // character lands after them.
          insertedLength += followingCount;
        }
      }
      RtFree(followingUnits);
    }
    // Typing 1 unit at position 3 with 1 following unit gives insertedLength 2 and caret 5.
    // Deleting 1 unit from 4 with at = 5 and nothing inserted uses start, so the caret is 4 and
    // not past the gap.
    const int32_t caret = (deleted > 0 && at > start ? start : at) + (keepSelected ? 0 : insertedLength);
    const int32_t selStart = keepSelected ? at : caret;
    const int32_t selLength = keepSelected ? insertedLength : 0;
    bool same = acceptedCount == n;
    for (int32_t i = 0; same && i < n; ++i) same = acceptedUnits[i] == text[i];
    int32_t s = 0, e = 0;
    peer->SelectionGet(&s, &e);
    // When both text and selection already match, the peer is left untouched, which spares a
    // needless change event and redraw.
    if (!same || s != selStart || e - s != selLength) {
      if (!same) {
        StringRecord* shown = UTF8Of(acceptedUnits, acceptedCount);
        peer->TextSet(shown);
        StringRelease(shown);
      }
      // Setting the text can run a change handler that closes the field, so the selection is set
      // only if this peer is still the current one.
      if (TextEditPeerOf(control) == peer) peer->SelectRange(selStart, selStart + selLength);
    }
  }
  RtFree(acceptedUnits);
  RtFree(text);
  StringRelease(candidate);
  StringRelease(accepted);
  StringRelease(following);
  return true;
}

// ---- Exported operations ----------------------------------------------------------------

RT_ENTRY StringRecord* TextEditControlText(RuntimeObject* control, int32_t) noexcept {
  TextEditData* d = TextEditOf(control);
  if (!d) return nullptr;
  TextEditPeer* peer = TextEditPeerOf(control);
  // While the number format shows its formatted text, the value is the raw
  // text it keeps.
  if (peer && !(d->numberFormat && FocusedPeer() != peer)) return peer->TextGet();
  return StringRetained(d->text);
}

RT_ENTRY void TextEditSetText(RuntimeObject* control, int32_t, StringRecordRef text) noexcept {
  TextEditData* d = TextEditOf(control);
  if (!d) return;
  // The record is stored before the peer shows it, so it is kept for the next open even when the
  // field is closed now.
  StringFieldAssign(&d->text, text);
  if (TextEditPeer* peer = TextEditPeerOf(control)) {
    peer->TextSet(text);
    TextEditNumberFormatApply(control);
  }
}

RT_ENTRY void TextEditSetTextShownFirst(RuntimeObject* control, int32_t,
                                        StringRecordRef text) noexcept {
  TextEditData* d = TextEditOf(control);
  if (!d) return;
  // Here the peer is updated before the stored text. The extra reference keeps the record alive in
  // case a handler run by TextSet drops the caller's last one.
  StringRetainRecord(text);
  if (TextEditPeer* peer = TextEditPeerOf(control)) peer->TextSet(text);
  StringFieldAssign(&d->text, text);
  StringRelease(text);
  TextEditNumberFormatApply(control);
}

RT_ENTRY void TextEditAppendText(RuntimeObject* control, StringRecordRef text) noexcept {
  TextEditData* d = TextEditOf(control);
  TextEditPeer* peer = TextEditPeerOf(control);
  if (!d || !peer || !text) return;
  ObjectHold hold(control);
  int32_t addedCount = 0;
  char16_t* added = RecordUnits(text, &addedCount);
  // Nothing converted from a non-empty text means failure, and the field is left as it is.
  if (addedCount == 0 && text->length > 0) return;
  char16_t* present = nullptr;
  const int32_t length = peer->TextUnits(&present);
  if (length < 0) {
    RtFree(added);
    return;
  }
  int32_t start = 0, end = 0;
  peer->SelectionGet(&start, &end);
  int32_t selLength = end - start;
  // Scroll position and selection are noted before any change, because the edits below move both.
  const int32_t scroll = peer->ScrollPositionGet();
  const int32_t lastLine = peer->LineCount() - 1;
  // True when the position at the bottom of the visible area lies on the last line or beyond. It
  // decides whether the view follows the new text or stays where the reader left it.
  const bool atEnd =
      peer->PositionAtPoint(2, peer->ClientHeight()) >= peer->LineStart(lastLine < 0 ? 0 : lastLine);
  const AppendTrim trim = TextAppendTrim(present, length, added, addedCount, d->maximumLength);
  RtFree(present);
  int32_t oldEnd = length;
  // Room under the length limit is made by cutting from the front of the present text. With length
  // 100, a cut of 30 and a selection from 20 to 50, oldEnd becomes 70, start becomes -10,
  // selLength shrinks from 30 to 20 and start is set to 0.
  if (trim.fromPresent > 0) {
    peer->SelectRange(0, trim.fromPresent);
    peer->ReplaceSelection(u"", 0);
    oldEnd -= trim.fromPresent;
    start -= trim.fromPresent;
    if (start < 0) {
      selLength += start;
      if (selLength < 0) selLength = 0;
      start = 0;
    }
  }
  // The largest position stands for the end of the text, so the replacement inserts there and
  // overwrites nothing.
  peer->SelectRange(0x7FFFFFFF, 0x7FFFFFFF);
  peer->ReplaceSelection(added + trim.fromAppended, addedCount - trim.fromAppended);
  RtFree(added);
  // A selection that began inside the old text is put back. A caret that stood at the old end is
  // not, and so stays after the appended text.
  if (start < oldEnd) peer->SelectRange(start, start + selLength);
  if (atEnd) {
    if (!(start < oldEnd)) peer->SelectRange(0x7FFFFFFF, 0x7FFFFFFF);
    // The line count is one past the last line index, which asks for scrolling all the way down.
    peer->ScrollPositionSet(peer->LineCount());
  } else {
    peer->ScrollPositionSet(scroll);
  }
}

RT_ENTRY int32_t TextEditSelStartGet(RuntimeObject* control, int32_t) noexcept {
  TextEditPeer* peer = TextEditPeerOf(control);
  if (!peer) return 0;
  int32_t s = 0, e = 0;
  peer->SelectionGet(&s, &e);
  return s;
}

RT_ENTRY void TextEditSelStartSet(RuntimeObject* control, int32_t, int32_t start) noexcept {
  // Setting the start collapses the selection to a caret, so a caller who wants a range sets the
  // start first and the length afterwards.
  if (TextEditPeer* peer = TextEditPeerOf(control)) peer->SelectRange(start, start);
}

RT_ENTRY int32_t TextEditSelLengthGet(RuntimeObject* control, int32_t) noexcept {
  TextEditPeer* peer = TextEditPeerOf(control);
  if (!peer) return 0;
  int32_t s = 0, e = 0;
  peer->SelectionGet(&s, &e);
  return e - s;
}

RT_ENTRY void TextEditSelLengthSet(RuntimeObject* control, int32_t, int32_t length) noexcept {
  TextEditPeer* peer = TextEditPeerOf(control);
  if (!peer) return;
  int32_t s = 0, e = 0;
  peer->SelectionGet(&s, &e);
  // The start is kept and a negative length counts as 0, leaving a caret at the start.
  peer->SelectRange(s, s + (length < 0 ? 0 : length));
}

RT_ENTRY int32_t TextEditSelEndGet(RuntimeObject* control, int32_t) noexcept {
  TextEditPeer* peer = TextEditPeerOf(control);
  if (!peer) return 0;
  int32_t s = 0, e = 0;
  peer->SelectionGet(&s, &e);
  return e;
}

RT_ENTRY void TextEditSelectRange(RuntimeObject* control, int32_t start, int32_t end) noexcept {
  if (TextEditPeer* peer = TextEditPeerOf(control)) peer->SelectRange(start, end);
}

RT_ENTRY void TextEditSelectAll(RuntimeObject* control) noexcept {
  if (TextEditPeer* peer = TextEditPeerOf(control)) peer->SelectRange(0, peer->TextLength());
}

RT_ENTRY StringRecord* TextEditSelectedText(RuntimeObject* control, int32_t) noexcept {
  TextEditPeer* peer = TextEditPeerOf(control);
  // A closed field has no selection, so the answer is null and not an empty string.
  return peer ? peer->SelectedText() : nullptr;
}

RT_ENTRY void TextEditReplaceSelection(RuntimeObject* control, StringRecordRef text) noexcept {
  TextEditPeer* peer = TextEditPeerOf(control);
  if (!peer) return;
  int32_t n = 0;
  char16_t* units = RecordUnits(text, &n);
  // Stopping on a failed conversion keeps the selected text from being replaced by nothing.
  if (n == 0 && text && text->length > 0) return;
  int32_t s = 0, e = 0;
  peer->SelectionGet(&s, &e);
  // The mask check goes first and performs an accepted edit itself; the peer replaces directly
  // only when the check declines. Null or empty text gives n = 0 and deletes the selection.
  if (!TextEditChangeCheck(control, s, e - s, s, units, n, false)) peer->ReplaceSelection(units, n);
  RtFree(units);
}

RT_ENTRY int32_t TextEditLengthGet(RuntimeObject* control, int32_t) noexcept {
  TextEditPeer* peer = TextEditPeerOf(control);
  return peer ? peer->TextLength() : 0;
}

RT_ENTRY int32_t TextEditLineOfPosition(RuntimeObject* control, int32_t position) noexcept {
  TextEditPeer* peer = TextEditPeerOf(control);
  return peer ? peer->LineOfPosition(position) : 0;
}

RT_ENTRY int32_t TextEditLineStart(RuntimeObject* control, int32_t line) noexcept {
  TextEditPeer* peer = TextEditPeerOf(control);
  return peer ? peer->LineStart(line) : 0;
}

// Generates a getter and setter for one flag. Only the low byte of the value counts, so 0x100 is
// false. The flag is stored even without a peer, and TextEditOpen reads it later.
#define TEXT_EDIT_FLAG(Name, field, forward)                                               \
  RT_ENTRY RtBool TextEdit##Name##Get(RuntimeObject* control, int32_t) noexcept {         \
    TextEditData* d = TextEditOf(control);                                                 \
    return d ? RtBoolOf(d->field != 0) : 0;                                                \
  }                                                                                        \
  RT_ENTRY void TextEdit##Name##Set(RuntimeObject* control, int32_t, RtBool value) noexcept { \
    TextEditData* d = TextEditOf(control);                                                 \
    if (!d) return;                                                                        \
    const bool on = (value & 0xFF) != 0;                                                   \
    d->field = on ? 1 : 0;                                                                 \
    if (TextEditPeer* peer = TextEditPeerOf(control)) forward;                             \
  }

// MultiLine and Styled forward nothing: they decide which peer is constructed, so an open field
// keeps its present kind.
TEXT_EDIT_FLAG(Password, password, peer->PasswordSet(on))
TEXT_EDIT_FLAG(MultiLine, multiLine, (void)peer)
TEXT_EDIT_FLAG(Styled, styled, (void)peer)
TEXT_EDIT_FLAG(AcceptTabs, acceptTabs, peer->AcceptTabsSet(on))
#undef TEXT_EDIT_FLAG

RT_ENTRY RtBool TextEditReadOnlyGet(RuntimeObject* control, int32_t) noexcept {
  TextEditData* d = TextEditOf(control);
  if (!d) return 0;
  // An open field answers from its peer, so one locked by the data navigator reads as read-only
  // even though its stored setting is off.
  if (TextEditPeer* peer = TextEditPeerOf(control)) return RtBoolOf(peer->ReadOnlyGet());
  return RtBoolOf(d->readOnly != 0);
}

RT_ENTRY void TextEditReadOnlySet(RuntimeObject* control, int32_t, RtBool value) noexcept {
  TextEditData* d = TextEditOf(control);
  if (!d) return;
  d->readOnly = (value & 0xFF) ? 1 : 0;
  if (TextEditPeer* peer = TextEditPeerOf(control)) peer->ReadOnlySet(d->readOnly != 0);
}

RT_ENTRY int32_t TextEditMaximumLengthGet(RuntimeObject* control, int32_t) noexcept {
  TextEditData* d = TextEditOf(control);
  return d ? d->maximumLength : 0;
}

RT_ENTRY void TextEditMaximumLengthSet(RuntimeObject* control, int32_t, int32_t value) noexcept {
  TextEditData* d = TextEditOf(control);
  if (!d) return;
  // The stored limit is also what TextEditAppendText trims against, apart from the peer's own
  // limit on typing.
  d->maximumLength = value;
  if (TextEditPeer* peer = TextEditPeerOf(control)) peer->MaximumLengthSet(value);
}

RT_ENTRY int32_t TextEditAlignmentGet(RuntimeObject* control, int32_t) noexcept {
  TextEditData* d = TextEditOf(control);
  return d ? d->alignment : 0;
}

RT_ENTRY void TextEditAlignmentSet(RuntimeObject* control, int32_t, int32_t value) noexcept {
  TextEditData* d = TextEditOf(control);
  // Values outside 0 to 2 are ignored and the previous alignment stays.
  if (!d || value < 0 || value > 2) return;
  d->alignment = uint8_t(value);
  if (TextEditPeer* peer = TextEditPeerOf(control)) peer->AlignmentSet(value);
}

RT_ENTRY uint32_t TextEditTextColourGet(RuntimeObject* control, int32_t) noexcept {
  TextEditData* d = TextEditOf(control);
  return d ? d->textColour : 0;
}

RT_ENTRY void TextEditTextColourSet(RuntimeObject* control, int32_t, uint32_t colour) noexcept {
  TextEditData* d = TextEditOf(control);
  if (!d) return;
  d->textColour = colour;
  if (TextEditPeer* peer = TextEditPeerOf(control)) ColoursForward(peer, d);
}

RT_ENTRY uint32_t TextEditBackColourGet(RuntimeObject* control, int32_t) noexcept {
  TextEditData* d = TextEditOf(control);
  return d ? d->backColour : 0;
}

RT_ENTRY void TextEditBackColourSet(RuntimeObject* control, int32_t, uint32_t colour) noexcept {
  TextEditData* d = TextEditOf(control);
  if (!d) return;
  d->backColour = colour;
  if (TextEditPeer* peer = TextEditPeerOf(control)) ColoursForward(peer, d);
}

RT_ENTRY StringRecord* TextEditNumberFormat(RuntimeObject* control, int32_t) noexcept {
  TextEditData* d = TextEditOf(control);
  // As with the other string getters here, the caller receives its own reference.
  return d ? StringRetained(d->numberFormat) : nullptr;
}

RT_ENTRY void TextEditSetNumberFormat(RuntimeObject* control, int32_t,
                                      StringRecordRef format) noexcept {
  TextEditData* d = TextEditOf(control);
  if (!d) return;
  StringFieldAssign(&d->numberFormat, format);
  // Takes effect at once only on an open, unfocused field; for a focused one, losing the focus
  // applies it.
  TextEditNumberFormatApply(control);
}

RT_ENTRY StringRecord* TextEditFormattedText(RuntimeObject* control, int32_t) noexcept {
  TextEditData* d = TextEditOf(control);
  // This is the result of the last TextEditNumberFormatApply run, so changing the format while the
  // field is closed or focused does not refresh it.
  return d ? StringRetained(d->formattedText) : nullptr;
}

RT_ENTRY StringRecord* TextEditMask(RuntimeObject* control, int32_t) noexcept {
  TextEditData* d = TextEditOf(control);
  return d ? StringRetained(d->mask) : nullptr;
}

RT_ENTRY void TextEditSetMask(RuntimeObject* control, int32_t, StringRecordRef mask) noexcept {
  TextEditData* d = TextEditOf(control);
  if (!d) return;
  StringFieldAssign(&d->mask, mask);
  TextEditPeer* peer = TextEditPeerOf(control);
  // Removing the mask leaves the shown text alone; later edits simply skip the check.
  if (!peer || !mask) return;
  int32_t s = 0, e = 0;
  peer->SelectionGet(&s, &e);
  // An edit that deletes and inserts nothing runs the present text through the new mask. It may be
  // extended by following text, or rejected with the event or a beep.
  TextEditChangeCheck(control, s, 0, s, nullptr, 0, false);
}

RT_ENTRY int32_t TextEditAttachObserver(RuntimeObject* control, RuntimeObject* observer) noexcept {
  TextEditData* d = TextEditOf(control);
  if (!d) return 0;
  ObjectHold hold(control);
  // The interface reference is looked up once and shared by all text fields for the life of the
  // process.
  static ClassRefStatic interfaceRef;
  ClassRef* ref = ClassRefGetterEnsure(&interfaceRef.ref, kTextObserverName, nullptr, 0);
  using Method = int32_t (*)(RuntimeObject*, RuntimeObject*);
  if (RuntimeObject* old = d->observer) {
    // The slot is cleared before the detach method runs, so a nested call from that method does
    // not detach the same observer twice.
    d->observer = nullptr;
    if (auto m = reinterpret_cast<Method>(
            InterfaceMethodLookup(old, ref, StringMake(kTextObserverDetachMethod,
                                                       sizeof kTextObserverDetachMethod - 1,
                                                       Encoding::ASCII))))
      m(old, control);
    ObjectRelease(old);
  }
  // A null observer means detach only.
  if (!observer) return 0;
  ObjectRetain(observer);
  // The old observer's detach method may have attached another one in the meantime; whatever sits
  // in the slot is released after the new one is stored.
  RuntimeObject* displaced = d->observer;
  d->observer = observer;
  ObjectRelease(displaced);
  auto m = reinterpret_cast<Method>(InterfaceMethodLookup(
      observer, ref,
      StringMake(kTextObserverAttachMethod, sizeof kTextObserverAttachMethod - 1, Encoding::ASCII)));
  // The attach method's own result is passed on; an observer without that method stays attached
  // and gives 0.
  return m ? m(observer, control) : 0;
}

RT_ENTRY int32_t TextEditInsertObject(RuntimeObject* control, RuntimeObject* object,
                                      int32_t) noexcept {
  if (!object) {
    static_assert(sizeof("a nil object to insert") - 1 == 22);
    RaiseWithCMessage(&NilObjectExceptionDescriptor, 0, "a nil object to insert");
    return 0;
  }
  (void)control;
  return 0;
}

// ---- Edit commands -------------------------------------------------------------------------

namespace {

// The values index kEditNames and the allowed arrays, so the names must stay in the same order.
enum EditCommand { kCut, kCopy, kClear, kPaste, kSelectAll, kEditCommandCount };
constexpr const char* kEditNames[kEditCommandCount] = {kCutItemName, kCopyItemName, kClearItemName,
                                                       kPasteItemName, kSelectAllItemName};

// Which commands the field's state allows.
void CommandsAllowed(TextEditData* d, TextEditPeer* peer, bool allowed[kEditCommandCount]) {
  const bool selection = peer->HasSelection();
  // Either source suffices: the peer also reflects a navigator's lock, while the record holds the
  // field's own setting.
  const bool readOnly = peer->ReadOnlyGet() || d->readOnly;
  // A password field refuses cut and copy so that its hidden text does not reach the clipboard.
  // Clear stays possible because it exposes nothing.
  const bool password = d->password != 0;
  allowed[kCut] = selection && !password && !readOnly;
  allowed[kCopy] = selection && !password;
  allowed[kClear] = selection && !readOnly;
  allowed[kPaste] = !readOnly && ClipboardHoldsText();
  allowed[kSelectAll] = true;
}

// The menu bar the field's commands live in: its window's, else the
// application's. One reference, or null.
RuntimeObject* MenuBarOf(TextEditData* d) {
  // A window without a menu bar falls through to the application's. The caller releases what it
  // gets.
  if (d->base.window)
    if (RuntimeObject* bar = WindowMenuBarGet(d->base.window, 0)) return bar;
  return AppCurrent ? AppMenuBarGet(AppCurrent) : nullptr;
}

}  // namespace

RT_ENTRY void TextEditMenuItemsEnable(RuntimeObject* control) noexcept {
  TextEditData* d = TextEditOf(control);
  TextEditPeer* peer = TextEditPeerOf(control);
  if (!d || !peer) return;
  ObjectHold hold(control);
  bool allowed[kEditCommandCount];
  CommandsAllowed(d, peer, allowed);
  if (RuntimeObject* bar = MenuBarOf(d)) {
    for (int i = 0; i < kEditCommandCount; ++i) {
      // Items are only ever switched on here; a command that is not allowed keeps the state it
      // had.
      if (!allowed[i]) continue;
      StringRecord* name = StringMake(kEditNames[i], uint32_t(strlen(kEditNames[i])), Encoding::ASCII);
      if (RuntimeObject* item = MenuItemFind(bar, &name)) {
        MenuItemStateSet(item, 0, 1);
        ObjectRelease(item);
      }
      StringRelease(name);
    }
    ObjectRelease(bar);
  }
  // The event comes after the standard items are enabled, so a handler can adjust them. The peer
  // is checked again because the menu calls above could have closed the field.
  if (d->sink && TextEditPeerOf(control) == peer) d->sink->MenuItemsEnabled(peer);
}

RT_ENTRY RtBool TextEditMenuAction(RuntimeObject* control, RuntimeObject* item) noexcept {
  TextEditData* d = TextEditOf(control);
  TextEditPeer* peer = TextEditPeerOf(control);
  if (!d || !peer || !item) return 0;
  StringRecord* name = NativeMenuItemName(item);  // borrowed
  int which = -1;
  for (int i = 0; i < kEditCommandCount && which < 0; ++i) {
    StringRecord* known =
        StringMake(kEditNames[i], uint32_t(strlen(kEditNames[i])), Encoding::ASCII);
    // Items are recognised by name, so any menu item bearing one of the standard names drives the
    // field, whichever menu it sits in.
    if (name && known && StringCompare(&name, &known) == 0) which = i;
    StringRelease(known);
  }
  // Zero tells the caller that the item was not handled here, either because its name is unknown
  // or because the state forbids it.
  if (which < 0) return 0;
  bool allowed[kEditCommandCount];
  CommandsAllowed(d, peer, allowed);
  // The state is tested again at the time of the action, since selection, clipboard or read-only
  // state may have changed after the menu was enabled.
  if (!allowed[which]) return 0;
  ObjectHold hold(control);
  switch (which) {
    case kCut: peer->Cut(); break;
    case kCopy: peer->Copy(); break;
    case kClear: peer->Clear(); break;
    case kPaste: peer->Paste(); break;
    default: TextEditSelectAll(control); break;
  }
  return 1;
}

// ---- Data binding ------------------------------------------------------------------------

RT_ENTRY StringRecord* TextEditDataSourceGet(RuntimeObject* control, int32_t) noexcept {
  TextEditData* d = TextEditOf(control);
  return d ? StringRetained(d->dataSource) : nullptr;
}

RT_ENTRY void TextEditDataSourceSet(RuntimeObject* control, int32_t, StringRecordRef name) noexcept {
  TextEditData* d = TextEditOf(control);
  if (!d) return;
  StringFieldAssign(&d->dataSource, name);
  // A closed field only stores the name; TextEditOpen makes the connection. An open one is
  // disconnected first, because the existing binding was made with the old source.
  if (!TextEditPeerOf(control)) return;
  NavigatorBindingDisconnect(&d->binding, control);
  BindingConnect(control, d);
}

RT_ENTRY StringRecord* TextEditDataFieldGet(RuntimeObject* control, int32_t) noexcept {
  TextEditData* d = TextEditOf(control);
  return d ? StringRetained(d->dataField) : nullptr;
}

// The column changed: the binding is made again, after the old one is
// undone, so the navigator lists the field once and fills it once.
RT_ENTRY void TextEditDataFieldSet(RuntimeObject* control, int32_t, StringRecordRef name) noexcept {
  TextEditData* d = TextEditOf(control);
  if (!d) return;
  StringFieldAssign(&d->dataField, name);
  // Without a peer there is no binding to renew, and the stored column name is picked up at the
  // next open.
  if (!TextEditPeerOf(control)) return;
  NavigatorBindingDisconnect(&d->binding, control);
  BindingConnect(control, d);
}
