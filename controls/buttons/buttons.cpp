#include "controls/buttons/buttons.h"

#include <string>

#include "controls/container/control_container.h"
#include "controls/pattern/control_names.h"
#include "core/objects/class_descriptor.h"
#include "core/strings/string_core.h"

namespace {

void ButtonConstruct(void* privateData, RuntimeObject*) {
  ControlBaseConstruct(static_cast<UserControlData*>(privateData));
}

void ButtonDestruct(void* privateData, RuntimeObject* control) {
  // The peer goes first (with the control's own destruction), so it never
  // reads the caption or style being released here.
  ControlDestroyHook(control);
  auto* d = static_cast<ButtonControlData*>(privateData);
  StringRelease(d->caption);
  d->caption = nullptr;
  TextStyleBlockRelease(&d->style);
}

const ClassDescriptorOperations kButtonOperations = {&ButtonConstruct, &ButtonDestruct};

std::u16string Units(StringRecord* text) {
  if (!text) return {};
  StringRecord* source = text;
  StringRecord* wide = nullptr;
  StringToUTF16(&source, &wide);
  if (!wide) return {};
  std::u16string units(reinterpret_cast<const char16_t*>(StringBytes(wide)), wide->length / 2);
  StringRelease(wide);
  return units;
}

ControlClassId ClassIdOf(RuntimeObject* control) {
  if (ObjectIsA(control, CheckBoxDescriptor.linkedClass)) return kCheckBox;
  if (ObjectIsA(control, RadioButtonDescriptor.linkedClass)) return kRadioButton;
  return kPushButton;
}

ButtonPeer* PeerOf(ButtonControlData* d) {
  return d ? dynamic_cast<ButtonPeer*>(d->base.peer) : nullptr;
}

bool ButtonOpen(RuntimeObject* control, ControlPeer* parentPeer) {
  ButtonControlData* d = ButtonControlOf(control);
  if (!d) return false;
  const ControlClassId id = ClassIdOf(control);
  const int32_t kind = id == kCheckBox      ? kNativeCheckBox
                       : id == kRadioButton ? kNativeRadioButton
                                            : kNativePushButton;
  auto* peer = new (std::nothrow) ButtonPeer(parentPeer, parentPeer ? nullptr : d->base.view, id,
                                             kind, *d);
  if (!peer) return false;
  peer->control = control;
  d->base.peer = peer;
  // Before the control exists, so a default button is made as one.
  peer->DefaultButtonSet(d->defaultButton != 0);
  peer->CancelButtonSet(d->cancelButton != 0);
  if (!peer->OpenIn(parentPeer)) {
    d->base.peer = nullptr;
    delete peer;
    return false;
  }
  TextStyleRecord record{};
  TextStyleCopy(&record, &d->style);
  peer->ButtonTextStyleSet(record);
  if (id != kPushButton) peer->CheckSet(d->value);
  return true;
}

TextStyleBlock* StyleOf(RuntimeObject* control) {
  ButtonControlData* d = ButtonControlOf(control);
  return d ? &d->style : nullptr;
}

void ForwardStyle(RuntimeObject* control, TextStyleRecord record) {
  if (ButtonPeer* peer = PeerOf(ButtonControlOf(control)))
    peer->ButtonTextStyleSet(record);
  else
    StringRelease(record.fontName);
}

using ButtonStyle = TextStyleAccessors<&StyleOf, &ForwardStyle>;

}  // namespace

RT_DEFINE_BUILTIN_CLASS(PushButton, &ControlClass, &ControlDescriptor, sizeof(RuntimeObject),
                        ButtonControlData, &kButtonOperations);
RT_DEFINE_BUILTIN_CLASS(CheckBox, &ControlClass, &ControlDescriptor, sizeof(RuntimeObject),
                        ButtonControlData, &kButtonOperations);
RT_DEFINE_BUILTIN_CLASS(RadioButton, &ControlClass, &ControlDescriptor, sizeof(RuntimeObject),
                        ButtonControlData, &kButtonOperations);

ButtonControlData* ButtonControlOf(RuntimeObject* control) noexcept {
  if (!control) return nullptr;
  ClassDescriptor* descriptor = nullptr;
  if (ObjectIsA(control, PushButtonDescriptor.linkedClass))
    descriptor = &PushButtonDescriptor;
  else if (ObjectIsA(control, CheckBoxDescriptor.linkedClass))
    descriptor = &CheckBoxDescriptor;
  else if (ObjectIsA(control, RadioButtonDescriptor.linkedClass))
    descriptor = &RadioButtonDescriptor;
  return descriptor ? static_cast<ButtonControlData*>(ClassPrivateData(descriptor, control))
                    : nullptr;
}

void ButtonsInstall() noexcept {
  ControlClassOpenRegister(&PushButtonDescriptor, &ButtonOpen);
  ControlClassOpenRegister(&CheckBoxDescriptor, &ButtonOpen);
  ControlClassOpenRegister(&RadioButtonDescriptor, &ButtonOpen);
}

// ---- The peer ------------------------------------------------------------------------

ButtonPeer::ButtonPeer(ControlPeer* parentPeer, WindowView* view, ControlClassId classId,
                       int32_t nativeKind, const ButtonControlData& data) noexcept
    : NativeControlPeer(parentPeer, view, data.base.page, nullptr, nativeKind, 0,
                        data.base.visible != 0,
                        uint16_t(data.base.bounds.top) | uint32_t(uint16_t(data.base.bounds.left)) << 16,
                        uint16_t(data.base.bounds.bottom) |
                            uint32_t(uint16_t(data.base.bounds.right)) << 16),
      classId_(classId) {
  enabled = data.base.enabled;
}

ButtonPeer::~ButtonPeer() {
  StringRelease(style_.fontName);
  style_.fontName = nullptr;
  BaseFinish();
  if (font_) DeleteObject(font_);
}

bool ButtonPeer::OpenIn(ControlPeer* parentPeer) noexcept {
  if (parentPeer && parentPeer != parent) ControlPeer::OpenIn(parentPeer);
  if (Control()) return true;
  ButtonControlData* d = ButtonControlOf(control);
  const std::u16string caption = Units(d ? d->caption : nullptr);
  return OpenControl(caption.c_str());
}

void ButtonPeer::Clicked() noexcept {
  // The click goes to the sink; without one (not connected yet) nothing
  // is raised. The peer may be gone when the bracket closes.
  if (ControlEventSink* s = PeerSink(this)) s->Bracketed(this, ControlEventSlot(classId_, kButtonEventAction));
}

void ButtonPeer::ButtonTextStyleSet(TextStyleRecord record) noexcept {
  StringRelease(style_.fontName);
  style_ = record;
  if (!Control()) return;
  HFONT font = nullptr;
  if (record.fontName || record.size > 0 || record.bold || record.italic || record.underline) {
    const std::u16string face = Units(record.fontName);
    LOGFONTW lf{};
    // Points at the screen's 96 dots per inch; 0 keeps the system size.
    lf.lfHeight = record.size > 0 ? -LONG(record.size * 96.0f / 72.0f + 0.5f) : 0;
    lf.lfWeight = record.bold ? FW_BOLD : FW_NORMAL;
    lf.lfItalic = record.italic;
    lf.lfUnderline = record.underline;
    lf.lfCharSet = DEFAULT_CHARSET;
    const std::u16string name = face.empty() ? std::u16string(u"Tahoma") : face;
    wcsncpy(lf.lfFaceName, reinterpret_cast<const wchar_t*>(name.c_str()), LF_FACESIZE - 1);
    font = CreateFontIndirectW(&lf);
  }
  SendMessageW(Control(), WM_SETFONT,
               WPARAM(font ? font : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT))), TRUE);
  if (font_) DeleteObject(font_);
  font_ = font;
}

// ---- Accessors ----------------------------------------------------------------------

RT_ENTRY StringRecord* ButtonCaptionGet(RuntimeObject* control, int32_t) noexcept {
  ButtonControlData* d = ButtonControlOf(control);
  if (!d) return nullptr;
  StringRetainRecord(d->caption);
  return d->caption;
}

RT_ENTRY void ButtonCaptionSet(RuntimeObject* control, int32_t, StringRecordRef caption) noexcept {
  ButtonControlData* d = ButtonControlOf(control);
  if (!d) return;
  StringAssign(&d->caption, &caption);
  if (ButtonPeer* peer = PeerOf(d)) peer->CaptionSet(Units(caption).c_str());
}

RT_ENTRY int32_t ButtonValueGet(RuntimeObject* control, int32_t) noexcept {
  ButtonControlData* d = ButtonControlOf(control);
  if (!d) return 0;
  if (ButtonPeer* peer = PeerOf(d)) d->value = peer->CheckGet();
  return d->value;
}

RT_ENTRY void ButtonValueSet(RuntimeObject* control, int32_t, int32_t value) noexcept {
  ButtonControlData* d = ButtonControlOf(control);
  if (!d) return;
  d->value = value;
  if (ButtonPeer* peer = PeerOf(d)) peer->CheckSet(value);
}

RT_ENTRY RtBool PushButtonDefaultGet(RuntimeObject* control, int32_t) noexcept {
  ButtonControlData* d = ButtonControlOf(control);
  return d ? RtBoolOf(d->defaultButton != 0) : 0;
}
RT_ENTRY void PushButtonDefaultSet(RuntimeObject* control, int32_t, RtBool value) noexcept {
  ButtonControlData* d = ButtonControlOf(control);
  if (!d) return;
  d->defaultButton = (value & 0xFF) ? 1 : 0;
  if (ButtonPeer* peer = PeerOf(d)) peer->DefaultButtonSet(d->defaultButton != 0);
}
RT_ENTRY RtBool PushButtonCancelGet(RuntimeObject* control, int32_t) noexcept {
  ButtonControlData* d = ButtonControlOf(control);
  return d ? RtBoolOf(d->cancelButton != 0) : 0;
}
RT_ENTRY void PushButtonCancelSet(RuntimeObject* control, int32_t, RtBool value) noexcept {
  ButtonControlData* d = ButtonControlOf(control);
  if (!d) return;
  d->cancelButton = (value & 0xFF) ? 1 : 0;
  if (ButtonPeer* peer = PeerOf(d)) peer->CancelButtonSet(d->cancelButton != 0);
}

RT_ENTRY void PushButtonPush(RuntimeObject* control) noexcept {
  ButtonPeer* peer = PeerOf(ButtonControlOf(control));
  if (peer && peer->Control()) SendMessageW(peer->Control(), BM_CLICK, 0, 0);
}

RT_TEXT_STYLE_ACCESSORS_DEFINE(PushButton, ButtonStyle);
RT_TEXT_STYLE_ACCESSORS_DEFINE(CheckBox, ButtonStyle);
RT_TEXT_STYLE_ACCESSORS_DEFINE(RadioButton, ButtonStyle);
