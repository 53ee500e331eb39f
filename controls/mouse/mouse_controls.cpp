/*
 * Opens, draws and feeds the mouse to two kinds of control without a native window, one showing a
 * styled caption and one showing nothing. Each control keeps its lasting values in its private
 * data; opening it creates a peer that gets its own copies, so setters update both sides while a
 * peer exists. The open functions reach the framework through MouseControlsInstall, which must run
 * before such controls can open through them. Mouse calls arrive at the peer and are raised as
 * events on the control linked to it. Captions and font names are reference counted, and data and
 * peer each release their own references.
 */
#include "controls/mouse/mouse_controls.h"

#include <algorithm>

#include "controls/binding/navigator_binding.h"
#include "controls/container/control_container.h"
#include "controls/pattern/control_names.h"
#include "core/base/check.h"
#include "core/objects/class_descriptor.h"
#include "core/strings/owned_string.h"
#include "core/strings/string_core.h"
#include "shell/painting/window_paint.h"
#include "shell/windowing/window_view.h"

namespace {

// Serves both classes: the cast to UserControlData holds only because `base` is the first member
// of both private data structs.
void BaseConstruct(void* privateData, RuntimeObject*) {
  ControlBaseConstruct(static_cast<UserControlData*>(privateData));
}
// The destroy hook runs first, while caption and style are still intact. The releases after it
// cover only the data's references; a peer drops its own in its destructor.
void TextDestruct(void* privateData, RuntimeObject* control) {
  ControlDestroyHook(control);
  auto* d = static_cast<TextMouseData*>(privateData);
  StringRelease(d->caption);
  d->caption = nullptr;
  TextStyleBlockRelease(&d->style);
}
void AreaDestruct(void*, RuntimeObject* control) { ControlDestroyHook(control); }

const ClassDescriptorOperations kTextOperations = {&BaseConstruct, &TextDestruct};
const ClassDescriptorOperations kAreaOperations = {&BaseConstruct, &AreaDestruct};

void InvalidateIn(ControlPeer* self, bool erase) {
  WindowlessAreaInvalidate(self, self->bounds, erase);
}

}  // namespace

RT_DEFINE_BUILTIN_CLASS(TextItem, &ControlClass, &ControlDescriptor, sizeof(RuntimeObject),
                        TextMouseData, &kTextOperations);
RT_DEFINE_BUILTIN_CLASS(MouseTarget, &ControlClass, &ControlDescriptor, sizeof(RuntimeObject),
                        MouseAreaData, &kAreaOperations);

namespace {

// Null for a null control and for one of another class, so callers test a single result. The class
// check must come before ClassPrivateData, whose result is cast without a further test.
TextMouseData* TextOf(RuntimeObject* c) {
  if (!c || !ObjectIsA(c, TextItemDescriptor.linkedClass)) return nullptr;
  return static_cast<TextMouseData*>(ClassPrivateData(&TextItemDescriptor, c));
}
MouseAreaData* AreaOf(RuntimeObject* c) {
  if (!c || !ObjectIsA(c, MouseTargetDescriptor.linkedClass)) return nullptr;
  return static_cast<MouseAreaData*>(ClassPrivateData(&MouseTargetDescriptor, c));
}

bool OpenText(RuntimeObject* control, ControlPeer* parentPeer) {
  TextMouseData* d = TextOf(control);
  if (!d) return false;
  // The data keeps its reference and the peer needs one too, because the factory takes over what
  // it is given, even when it fails.
  StringRetainRecord(d->caption);  // the factory's reference
  TextStyleRecord record{};
  TextStyleCopy(&record, &d->style);
  // The view is passed only when there is no parent peer, so the peer receives one or the other,
  // not both.
  TextMousePeer* peer = TextMousePeerCreate(0, d->base.page, parentPeer,
                                            parentPeer ? nullptr : d->base.view, d->caption,
                                            record, d->base.bounds);
  if (!peer) return false;
  d->base.peer = peer;
  // OpenIn runs before the control link is set, so nothing it calls may rely on peer->control.
  peer->OpenIn(parentPeer);
  peer->control = control;
  // A second copy is needed because the first one's font-name reference now belongs to the peer.
  // PeerTextStyleApply releases that one before it stores the new record, so passing the first
  // record again would leave the peer with a released name.
  TextStyleRecord second{};
  TextStyleCopy(&second, &d->style);
  peer->PeerTextStyleApply(second);
  peer->enabled = d->base.enabled;
  return true;
}

bool OpenArea(RuntimeObject* control, ControlPeer* parentPeer) {
  MouseAreaData* d = AreaOf(control);
  if (!d) return false;
  MouseAreaPeer* peer = MouseAreaPeerCreate(parentPeer, parentPeer ? nullptr : d->base.view,
                                            d->base.page, d->settingA, d->settingB, d->base.bounds);
  if (!peer) return false;
  d->base.peer = peer;
  const bool opened = peer->OpenIn(parentPeer);
  peer->control = control;
  return opened;
}

TextStyleBlock* StyleOf(RuntimeObject* control) {
  TextMouseData* d = TextOf(control);
  return d ? &d->style : nullptr;
}

// Owns the record's font-name reference on entry: an open peer takes it over, otherwise it is
// released here. The cast of a null peer gives null, so a closed control takes the release path.
void ForwardStyle(RuntimeObject* control, TextStyleRecord record) {
  TextMouseData* d = TextOf(control);
  if (auto* peer = d ? dynamic_cast<TextMousePeer*>(d->base.peer) : nullptr)
    peer->PeerTextStyleApply(record);
  else
    StringRelease(record.fontName);
}

using TextMouseStyle = TextStyleAccessors<&StyleOf, &ForwardStyle>;

}  // namespace

namespace {

// The caption control under a data navigator. The class has no column
// property of its own (its fields are laid out for compiled code), so it
// shows the column of its own name.
StringRecord* CaptionBoundField(RuntimeObject* control) {
  // The name is handed out without a retain, whereas CaptionBoundRead returns a caption that
  // carries one reference for its caller.
  TextMouseData* d = TextOf(control);
  return d ? d->base.name : nullptr;
}
void CaptionBoundShow(RuntimeObject* control, StringRecord* value) {
  // The retain gives OwnedString a reference of its own to drop at the end of the scope; the
  // setter retains again for the control. A null value becomes an empty string, which is how
  // CaptionBoundClear works.
  OwnedString text = OwnedString::Adopt(value ? (StringRetainRecord(value), value) : StringMakeEmpty());
  TextMouseCaptionSet(control, 0, text.get());
}
StringRecord* CaptionBoundRead(RuntimeObject* control) {
  TextMouseData* d = TextOf(control);
  return d ? TextMouseCaptionGet(control, 0) : nullptr;
}
void CaptionBoundClear(RuntimeObject* control) { CaptionBoundShow(control, nullptr); }

const NavigatorBoundKind kCaptionBound = {&CaptionBoundField, &CaptionBoundShow, &CaptionBoundRead,
                                          nullptr, &CaptionBoundClear};

}  // namespace

void MouseControlsInstall() noexcept {
  ControlClassOpenRegister(&TextItemDescriptor, &OpenText);
  ControlClassOpenRegister(&MouseTargetDescriptor, &OpenArea);
  // The table has static storage, so the registered pointer stays valid for the life of the
  // module.
  NavigatorBoundKindRegister(kBindingCaption, &kCaptionBound);
}

// When the allocation fails the constructor never runs, so the references it would have taken over
// are released here. The caller therefore has nothing to undo, whatever the result.
TextMousePeer* TextMousePeerCreate(int32_t, int32_t page, ControlPeer* parent, WindowView* view,
                                   StringRecord* caption, TextStyleRecord style,
                                   ShortRect bounds) noexcept {
  auto* peer = new (std::nothrow) TextMousePeer(parent, view, page, caption, style, bounds);
  if (!peer) {
    StringRelease(caption);
    StringRelease(style.fontName);
  }
  return peer;
}

MouseAreaPeer* MouseAreaPeerCreate(ControlPeer* parent, WindowView* view, int32_t page,
                                   int32_t settingA, int32_t settingB, ShortRect bounds) noexcept {
  return new (std::nothrow) MouseAreaPeer(parent, view, page, settingA, settingB, bounds);
}

// ---- Text-mouse peer ----------------------------------------------------------------

TextMousePeer::TextMousePeer(ControlPeer* parentPeer, WindowView* view, int32_t pageIndex,
                             StringRecord* caption, TextStyleRecord style, ShortRect r) noexcept
    : ControlPeer(parentPeer, view, pageIndex, nullptr, 0, 0, true,
                  ShortRectPackFirst(r.top, r.left), ShortRectPackFirst(r.bottom, r.right)),
      caption_(caption), style_(style) {}

TextMousePeer::~TextMousePeer() {
  // The area is invalidated before BaseFinish, while the peer's base state is still in place, so
  // the window repaints where the caption stood.
  Redraw(true);
  BaseFinish();
  StringRelease(caption_);
  caption_ = nullptr;
  StringRelease(style_.fontName);
  style_.fontName = nullptr;
}

bool TextMousePeer::OpenIn(ControlPeer* parentPeer) noexcept {
  JoinParent(parentPeer);
  Redraw(true);
  return true;
}

void TextMousePeer::Redraw(bool erase) noexcept { InvalidateIn(this, erase); }

void TextMousePeer::StateApply(int32_t code) noexcept {
  // The base applies the state first, so the repaint is requested with the new state already in
  // place.
  ControlPeer::StateApply(code);
  Redraw(true);
}

void TextMousePeer::MouseCaptionSet(StringRecord* caption) noexcept {
  // Releasing first is fine even when the same record is set again, because the incoming reference
  // is a separate one and keeps it alive.
  StringRelease(caption_);
  caption_ = caption;
  Redraw(true);
}

void TextMousePeer::PeerTextStyleApply(TextStyleRecord style) noexcept {
  StringRelease(style_.fontName);
  style_ = style;
  Redraw(true);
}

void TextMousePeer::DrawIntoContext(DrawingContext* context, int32_t x, int32_t y) noexcept {
  if (!context || !visible || !caption_) return;
  // The rectangle keeps the size of the bounds but starts at the given point: bounds 100 wide and
  // 20 high drawn at x 15, y 30 give top 30, left 15, bottom 50, right 115. The sums are made in
  // 64 bits so that a large coordinate cannot overflow before ShortRectMake gets it.
  const ShortRect r = ShortRectMake(y, x, int64_t(y) + (bounds.bottom - bounds.top),
                                    int64_t(x) + (bounds.right - bounds.left));
  context->DrawBegin();
  context->TextStyleApply(&style_);
  context->TextDrawInRect(OwnedString::Share(caption_), &r, false, true);
}

bool TextMousePeer::MouseDownAt(int32_t x, int32_t y, uint32_t) noexcept {
  return RaiseMouseDown(control, ControlEventSlot(kTextMouse, kMouseEventDown), this, x, y, false);
}
bool TextMousePeer::MouseDragAt(int32_t x, int32_t y) noexcept {
  return RaiseBracketedXY(control, ControlEventSlot(kTextMouse, kMouseEventDrag), this, x, y);
}
bool TextMousePeer::MouseUpAt(int32_t x, int32_t y) noexcept {
  return RaiseBracketedXY(control, ControlEventSlot(kTextMouse, kMouseEventUp), this, x, y);
}

// ---- Mouse-area peer ----------------------------------------------------------------

MouseAreaPeer::MouseAreaPeer(ControlPeer* parentPeer, WindowView* view, int32_t pageIndex,
                             int32_t a, int32_t b, ShortRect r) noexcept
    : ControlPeer(parentPeer, view, pageIndex, nullptr, 0, 0, true,
                  ShortRectPackFirst(r.top, r.left), ShortRectPackFirst(r.bottom, r.right)),
      settingA(a), settingB(b) {}

MouseAreaPeer::~MouseAreaPeer() { BaseFinish(); }

// No repaint is requested, unlike in the caption's peer, because this peer draws nothing.
bool MouseAreaPeer::OpenIn(ControlPeer* parentPeer) noexcept {
  JoinParent(parentPeer);
  return true;
}

// With a left edge of 40, a press at x 55 is passed on as 95, and taking the edge off gives 55
// again. Drag and release use another raise function and pass their point unchanged.
bool MouseAreaPeer::MouseDownAt(int32_t x, int32_t y, uint32_t) noexcept {
  // The area's press reaches its handler as the peer delivers it: the
  // shape subtracts the peer's edges, which are added back here.
  return RaiseMouseDown(control, ControlEventSlot(kMouseArea, kMouseEventDown), this,
                        x + bounds.left, y + bounds.top, false);
}
bool MouseAreaPeer::MouseDragAt(int32_t x, int32_t y) noexcept {
  return RaiseBracketedXY(control, ControlEventSlot(kMouseArea, kMouseEventDrag), this, x, y);
}
bool MouseAreaPeer::MouseUpAt(int32_t x, int32_t y) noexcept {
  return RaiseBracketedXY(control, ControlEventSlot(kMouseArea, kMouseEventUp), this, x, y);
}

// ---- Accessors ---------------------------------------------------------------------

RT_ENTRY StringRecord* TextMouseCaptionGet(RuntimeObject* control, int32_t) noexcept {
  if (!control) {
    RT_CHECK_FAILED("caption of a nil text control");
    return nullptr;
  }
  TextMouseData* d = TextOf(control);
  if (!d) return nullptr;
  StringRetainRecord(d->caption);
  return d->caption;
}

RT_ENTRY void TextMouseCaptionSet(RuntimeObject* control, int32_t,
                                  StringRecordRef caption) noexcept {
  if (!control) {
    RT_CHECK_FAILED("caption of a nil text control");
    return;
  }
  TextMouseData* d = TextOf(control);
  if (!d) return;
  // Retained before the old caption is released, so setting the caption the control already holds
  // cannot free it in between.
  StringRetainRecord(caption);
  StringRelease(d->caption);
  d->caption = caption;
  if (auto* peer = dynamic_cast<TextMousePeer*>(d->base.peer)) {
    // A second reference, since MouseCaptionSet takes one over; the data and the peer can then
    // release theirs in either order.
    StringRetainRecord(caption);
    peer->MouseCaptionSet(caption);
  }
}

RT_ENTRY int32_t MouseAreaSettingAGet(RuntimeObject* control, int32_t) noexcept {
  MouseAreaData* d = AreaOf(control);
  return d ? d->settingA : 0;
}
// The value is stored in the data even when no peer exists, and OpenArea hands it to the peer it
// creates later. A control of another class is ignored here and reads as 0 in the getter.
RT_ENTRY void MouseAreaSettingASet(RuntimeObject* control, int32_t, int32_t value) noexcept {
  MouseAreaData* d = AreaOf(control);
  if (!d) return;
  if (auto* peer = dynamic_cast<MouseAreaPeer*>(d->base.peer)) peer->AreaSettingASet(value);
  d->settingA = value;
}
RT_ENTRY int32_t MouseAreaSettingBGet(RuntimeObject* control, int32_t) noexcept {
  MouseAreaData* d = AreaOf(control);
  return d ? d->settingB : 0;
}
RT_ENTRY void MouseAreaSettingBSet(RuntimeObject* control, int32_t, int32_t value) noexcept {
  MouseAreaData* d = AreaOf(control);
  if (!d) return;
  if (auto* peer = dynamic_cast<MouseAreaPeer*>(d->base.peer)) peer->AreaSettingBSet(value);
  d->settingB = value;
}

// Defines the exported style accessors on top of TextMouseStyle, which finds the style through
// StyleOf and passes changes to an open peer through ForwardStyle.
RT_TEXT_STYLE_ACCESSORS_DEFINE(TextMouse, TextMouseStyle);
