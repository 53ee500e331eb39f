// The button family: push buttons, check boxes and radio buttons, as
// framework controls over the system's button controls.
//
// A click on the native button (BN_CLICKED, which the parent's window
// procedure hands back to the peer) raises the class's Action event
// through the peer's sink, bracketed by EventBegin and EventEnd.
#pragma once

#include "controls/pattern/control_event_sink.h"
#include "controls/styles/text_style_properties.h"
#include "shell/windowing/native_controls.h"

// Private data of the three classes.
struct ButtonControlData {
  UserControlData base;
  StringRecord* caption;  // owned
  TextStyleBlock style;
  int32_t value;          // check boxes and radio buttons: 0, 1 (2 mixed for check boxes)
  uint8_t defaultButton, cancelButton;
  uint8_t reserved[2];
};
static_assert(sizeof(ButtonControlData) == 84);
static_assert(offsetof(ButtonControlData, caption) == 60);
static_assert(offsetof(ButtonControlData, style) == 64);

RT_DECLARE_BUILTIN_CLASS(PushButton);
RT_DECLARE_BUILTIN_CLASS(CheckBox);
RT_DECLARE_BUILTIN_CLASS(RadioButton);

// The data of a control of the family, or null.
ButtonControlData* ButtonControlOf(RuntimeObject* control) noexcept;

// The peer of the family: a system button that raises Action on a click.
class ButtonPeer final : public NativeControlPeer {
 public:
  ButtonPeer(ControlPeer* parent, WindowView* view, ControlClassId classId, int32_t kind,
             const ButtonControlData& data) noexcept;
  ~ButtonPeer() override;

  bool OpenIn(ControlPeer* parentPeer) noexcept override;
  void Clicked() noexcept override;
  // Takes the record over (its font-name reference) and restyles the button.
  void ButtonTextStyleSet(TextStyleRecord record) noexcept;
  const TextStyleRecord& TextStyle() const noexcept { return style_; }

 private:
  ControlClassId classId_;
  TextStyleRecord style_{};
  HFONT font_ = nullptr;
};

// Registers the family's open operations (ControlsInstall calls it).
void ButtonsInstall() noexcept;

// ---- Exported accessors ---------------------------------------------------------------
// (control, ignored word[, value]).

// The caption with one reference for the caller; the setter retains it and
// retitles an open button.
RT_ENTRY StringRecord* ButtonCaptionGet(RuntimeObject* control, int32_t) noexcept;
RT_ENTRY void ButtonCaptionSet(RuntimeObject* control, int32_t, StringRecordRef caption) noexcept;
// Check boxes and radio buttons: the open button's state, else the stored one.
RT_ENTRY int32_t ButtonValueGet(RuntimeObject* control, int32_t) noexcept;
RT_ENTRY void ButtonValueSet(RuntimeObject* control, int32_t, int32_t value) noexcept;
RT_ENTRY RtBool PushButtonDefaultGet(RuntimeObject* control, int32_t) noexcept;
RT_ENTRY void PushButtonDefaultSet(RuntimeObject* control, int32_t, RtBool value) noexcept;
RT_ENTRY RtBool PushButtonCancelGet(RuntimeObject* control, int32_t) noexcept;
RT_ENTRY void PushButtonCancelSet(RuntimeObject* control, int32_t, RtBool value) noexcept;
// Sends a click to the open button (as a person's click would).
RT_ENTRY void PushButtonPush(RuntimeObject* control) noexcept;

// The text style of the class (see text_style_properties.h).
RT_ENTRY StringRecord* PushButtonFontNameGet(RuntimeObject* control, int32_t) noexcept;
RT_ENTRY void PushButtonFontNameSet(RuntimeObject* control, int32_t, StringRecordRef name) noexcept;
RT_ENTRY float PushButtonFontSizeGet(RuntimeObject* control, int32_t) noexcept;
RT_ENTRY void PushButtonFontSizeSet(RuntimeObject* control, int32_t, float size) noexcept;
RT_ENTRY RtBool PushButtonBoldGet(RuntimeObject* control, int32_t) noexcept;
RT_ENTRY void PushButtonBoldSet(RuntimeObject* control, int32_t, RtBool value) noexcept;
RT_ENTRY RtBool PushButtonItalicGet(RuntimeObject* control, int32_t) noexcept;
RT_ENTRY void PushButtonItalicSet(RuntimeObject* control, int32_t, RtBool value) noexcept;
RT_ENTRY RtBool PushButtonUnderlineGet(RuntimeObject* control, int32_t) noexcept;
RT_ENTRY void PushButtonUnderlineSet(RuntimeObject* control, int32_t, RtBool value) noexcept;
RT_ENTRY RtBool PushButtonTextUnitGet(RuntimeObject* control, int32_t) noexcept;
RT_ENTRY void PushButtonTextUnitSet(RuntimeObject* control, int32_t, RtBool value) noexcept;
// The text style of the class (see text_style_properties.h).
RT_ENTRY StringRecord* CheckBoxFontNameGet(RuntimeObject* control, int32_t) noexcept;
RT_ENTRY void CheckBoxFontNameSet(RuntimeObject* control, int32_t, StringRecordRef name) noexcept;
RT_ENTRY float CheckBoxFontSizeGet(RuntimeObject* control, int32_t) noexcept;
RT_ENTRY void CheckBoxFontSizeSet(RuntimeObject* control, int32_t, float size) noexcept;
RT_ENTRY RtBool CheckBoxBoldGet(RuntimeObject* control, int32_t) noexcept;
RT_ENTRY void CheckBoxBoldSet(RuntimeObject* control, int32_t, RtBool value) noexcept;
RT_ENTRY RtBool CheckBoxItalicGet(RuntimeObject* control, int32_t) noexcept;
RT_ENTRY void CheckBoxItalicSet(RuntimeObject* control, int32_t, RtBool value) noexcept;
RT_ENTRY RtBool CheckBoxUnderlineGet(RuntimeObject* control, int32_t) noexcept;
RT_ENTRY void CheckBoxUnderlineSet(RuntimeObject* control, int32_t, RtBool value) noexcept;
RT_ENTRY RtBool CheckBoxTextUnitGet(RuntimeObject* control, int32_t) noexcept;
RT_ENTRY void CheckBoxTextUnitSet(RuntimeObject* control, int32_t, RtBool value) noexcept;
// The text style of the class (see text_style_properties.h).
RT_ENTRY StringRecord* RadioButtonFontNameGet(RuntimeObject* control, int32_t) noexcept;
RT_ENTRY void RadioButtonFontNameSet(RuntimeObject* control, int32_t,
                                     StringRecordRef name) noexcept;
RT_ENTRY float RadioButtonFontSizeGet(RuntimeObject* control, int32_t) noexcept;
RT_ENTRY void RadioButtonFontSizeSet(RuntimeObject* control, int32_t, float size) noexcept;
RT_ENTRY RtBool RadioButtonBoldGet(RuntimeObject* control, int32_t) noexcept;
RT_ENTRY void RadioButtonBoldSet(RuntimeObject* control, int32_t, RtBool value) noexcept;
RT_ENTRY RtBool RadioButtonItalicGet(RuntimeObject* control, int32_t) noexcept;
RT_ENTRY void RadioButtonItalicSet(RuntimeObject* control, int32_t, RtBool value) noexcept;
RT_ENTRY RtBool RadioButtonUnderlineGet(RuntimeObject* control, int32_t) noexcept;
RT_ENTRY void RadioButtonUnderlineSet(RuntimeObject* control, int32_t, RtBool value) noexcept;
RT_ENTRY RtBool RadioButtonTextUnitGet(RuntimeObject* control, int32_t) noexcept;
RT_ENTRY void RadioButtonTextUnitSet(RuntimeObject* control, int32_t, RtBool value) noexcept;
