// The button family: push buttons, check boxes and radio buttons, as
// framework controls over the system's BUTTON class.
//
// Each control owns a sink of its class (made at its first open, kept across
// reopenings, deleted with the control; it holds the control without a
// reference). The peer tells the sink when the person or code changed the
// button; the sink notifies, in this order, the control's action observers
// (the action interface's method), its Action event and the targets of the
// new state (the state interface's method). A notifying byte keeps a
// change made by those handlers from notifying again; it is cleared on
// every way out, so a control that survives its handlers keeps listening.
// Between the steps the notification stops when the handlers closed the
// peer, took the control out of its window or closed the window.
//
// Radio buttons: a group is the system's group (WS_GROUP starts one; the
// radios of one container and page follow each other in one group). The
// system unchecks the others of a group when one is clicked, without
// telling anyone; the library tells each radio that lost its check, so its
// targets hear of it as well.
#pragma once

#include "controls/binding/navigator_binding.h"
#include "controls/pattern/control_event_sink.h"
#include "controls/styles/text_style_properties.h"
#include "core/objects/object_hold.h"
#include "shell/windowing/native_controls.h"

class ButtonSink;

// Private data of the three classes, each after the control base.
struct CheckBoxData {
  UserControlData base;
  StringRecord* dataSource;  // owned: the navigator's name
  StringRecord* dataField;   // owned: the navigator's column
  StringRecord* caption;     // owned
  ButtonSink* sink;          // owned
  TextStyleBlock style;
  uint8_t checked;           // value != 0
  uint8_t notifying;
  uint8_t reserved[2];
  ObjectListNode* observers;         // action observers, newest first
  ObjectListNode* checkedTargets;    // told when the value turns 1 or 2
  ObjectListNode* uncheckedTargets;  // told when it turns 0
  int32_t value;                     // 0 unchecked, 1 checked, 2 mixed
};
static_assert(sizeof(CheckBoxData) == 108);
static_assert(offsetof(CheckBoxData, style) == 76);
static_assert(offsetof(CheckBoxData, value) == 104);

struct PushButtonData {
  UserControlData base;
  StringRecord* caption;  // owned
  ButtonSink* sink;       // owned
  uint8_t defaultButton, cancelButton;
  uint8_t reserved[2];
  TextStyleBlock style;
  ObjectListNode* observers;  // action observers, newest first
  int32_t buttonValue;
};
static_assert(sizeof(PushButtonData) == 92);
static_assert(offsetof(PushButtonData, style) == 72);

struct RadioButtonData {
  UserControlData base;
  StringRecord* caption;  // owned
  ButtonSink* sink;       // owned
  TextStyleBlock style;
  uint8_t value;          // 0/1
  uint8_t notifying;
  uint8_t reserved[2];
  ObjectListNode* chosenTargets;  // told when the radio is chosen
  ObjectListNode* otherTargets;   // told when another radio was chosen
};
static_assert(sizeof(RadioButtonData) == 92);
static_assert(offsetof(RadioButtonData, value) == 80);

// The binder object: {source control (retained), selector (1 or 0)}.
struct ButtonBinderData {
  RuntimeObject* control;
  int32_t selector;
};

RT_DECLARE_BUILTIN_CLASS(PushButton);
RT_DECLARE_BUILTIN_CLASS(CheckBox);
RT_DECLARE_BUILTIN_CLASS(RadioButton);
RT_DECLARE_BUILTIN_CLASS(CheckBoxTargetBind);
RT_DECLARE_BUILTIN_CLASS(RadioButtonTargetBind);

// The data of a control of each class, or null (null or another class).
CheckBoxData* CheckBoxOf(RuntimeObject* control) noexcept;
PushButtonData* PushButtonOf(RuntimeObject* control) noexcept;
RadioButtonData* RadioButtonOf(RuntimeObject* control) noexcept;

// The mode names the binder factories accept: the first gives selector 1
// (the checked or chosen targets), the second selector 0.
inline constexpr const char* kCheckBoxBinderModes[2] = {"Checked", "Unchecked"};
inline constexpr const char* kRadioButtonBinderModes[2] = {"Chosen", "NotChosen"};

// ---- Peers --------------------------------------------------------------------------

// A system button of the family: its caption and style for the peer, its
// own press, release and focus events through the control's sink.
class ButtonPeer : public NativeControlPeer {
 public:
  // caption and style: their references taken over.
  ButtonPeer(ControlPeer* parent, WindowView* view, int32_t nativeKind, const UserControlData& base,
             StringRecord* caption, TextStyleRecord style) noexcept;
  ~ButtonPeer() override;

  bool OpenIn(ControlPeer* parentPeer) noexcept override;
  // BN_CLICKED: the class's change, bracketed so that the peer outlives
  // the handlers it runs.
  void Clicked() noexcept override;
  // Detached from the control (null): the control's sink is no longer used.
  void UserObjectAttach(RuntimeObject* userControl) noexcept override;

  // Takes the caption's reference over and retitles the button.
  void CaptionApply(StringRecord* caption) noexcept;
  // Takes the record (its font-name reference) over and restyles.
  void StyleApply(TextStyleRecord record) noexcept;
  StringRecord* CaptionRecord() const noexcept { return caption_; }
  const TextStyleRecord& TextStyle() const noexcept { return style_; }

 protected:
  // The class's sink, when the control's own sink is installed.
  ButtonSink* Sink() noexcept;
  // After the system changed the button (a click): the class tells its sink.
  virtual void ChangedByClick() noexcept = 0;
  // The peer no longer serves its control.
  virtual void Detached() noexcept {}
  // The system window's button type (BS_TYPEMASK bits), keeping the rest.
  void ButtonTypeSet(uint32_t type) noexcept;
  // Runs `change` between EventBegin and EventEnd, holding the control
  // until the peer is done with; false when the peer went away inside it
  // (touch nothing more).
  template <typename F>
  bool Bracket(F change) noexcept {
    ObjectHold hold(control);
    EventBegin();
    change();
    return !EventEnd();
  }

 private:
  StringRecord* caption_;
  TextStyleRecord style_;
  HFONT font_ = nullptr;
};

class CheckBoxPeer final : public ButtonPeer {
 public:
  CheckBoxPeer(ControlPeer* parent, WindowView* view, const CheckBoxData& d, StringRecord* caption,
               TextStyleRecord style) noexcept;
  ~CheckBoxPeer() override;
  bool OpenIn(ControlPeer* parentPeer) noexcept override;

  // 0, 1 or 2 (mixed; the system button becomes three-state for it and
  // two-state again when a click leaves the mixed state). A change tells
  // the sink.
  void CheckValueSet(int32_t value) noexcept;
  int32_t CheckValueGet() const noexcept;
  void CheckedSet(bool checked) noexcept;
  void CheckCaptionSet(StringRecord* caption) noexcept { CaptionApply(caption); }
  void CheckTextStyleSet(TextStyleRecord record) noexcept { StyleApply(record); }

  // The data binding: resolves the navigator named `name` (retained for the
  // peer; taken over) in the control's window.
  void BinderNameSet(StringRecord* name) noexcept;
  void BinderResolve() noexcept;
  void BinderUnbind() noexcept;
  RuntimeObject* BoundNavigator() const noexcept { return binding_.navigator; }

  RuntimeObject* checkBox = nullptr;  // the control, not counted

 private:
  void ChangedByClick() noexcept override;
  void Detached() noexcept override;
  void StateShow(int32_t value) noexcept;
  int32_t shown_;
  StringRecord* binderName_ = nullptr;
  NavigatorBinding binding_{};
};

class PushButtonPeer final : public ButtonPeer {
 public:
  PushButtonPeer(ControlPeer* parent, WindowView* view, const PushButtonData& d,
                 StringRecord* caption, TextStyleRecord style) noexcept;
  bool OpenIn(ControlPeer* parentPeer) noexcept override;

  // The default button shows as such (BS_DEFPUSHBUTTON).
  // Kept by the system control's peer, where Enter and Escape look for them.
  void DefaultButtonSet(uint8_t on) noexcept { NativeControlPeer::DefaultButtonSet(on != 0); }
  void CancelButtonSet(uint8_t on) noexcept { NativeControlPeer::CancelButtonSet(on != 0); }
  // A press by code, as a person's click (the system's BM_CLICK).
  void ButtonPress() noexcept;
  void ButtonCaptionSet(StringRecord* caption) noexcept { CaptionApply(caption); }
  void ButtonTextStyleSet(TextStyleRecord record) noexcept { StyleApply(record); }
  void ButtonValueSet(int32_t value) noexcept { value_ = value; }
  bool IsDefault() const noexcept { return DefaultButton(); }
  bool IsCancel() const noexcept { return CancelButton(); }

 private:
  void ChangedByClick() noexcept override;
  int32_t value_ = 0;
};

class RadioButtonPeer final : public ButtonPeer {
 public:
  RadioButtonPeer(ControlPeer* parent, WindowView* view, const RadioButtonData& d,
                  StringRecord* caption, TextStyleRecord style) noexcept;
  bool OpenIn(ControlPeer* parentPeer) noexcept override;

  // Checking by code unchecks the other radios of the group, as a click
  // does; each radio whose state changed is told.
  void RadioValueSet(uint8_t value) noexcept;
  uint8_t RadioValueGet() const noexcept;
  void RadioCaptionSet(StringRecord* caption) noexcept { CaptionApply(caption); }
  void RadioTextStyleSet(TextStyleRecord record) noexcept { StyleApply(record); }

 private:
  void ChangedByClick() noexcept override;
  // Tells every radio of the same system parent that shows unchecked but
  // was checked for its control; false when this peer went away.
  bool OthersTell() noexcept;
  // WS_GROUP on `radio` unless the radio before it is of its own group.
  static void GroupMark(HWND radio) noexcept;
  // The radios of one container and page make one group.
  static bool SameGroup(const RadioButtonPeer* a, const RadioButtonPeer* b) noexcept;
  uint8_t initial_;
};

// ---- Sinks ---------------------------------------------------------------------------

// The sink of a control of the family: the four shared events and the
// class's change. Holds the control without a reference.
class ButtonSink final : public ControlEventSink {
 public:
  ButtonSink(RuntimeObject* control, ControlClassId classId) noexcept
      : ControlEventSink(control), classId_(classId) {}

  // MouseDown and MouseUp: unbracketed with the point as the peer delivers
  // it; the handler's Boolean (true: the system does not take the press).
  bool ButtonMouseDown(ControlPeer* peer, int32_t x, int32_t y) noexcept;
  bool ButtonMouseUp(ControlPeer* peer, int32_t x, int32_t y) noexcept;
  // GotFocus and LostFocus: bracketed; true when the peer went away.
  bool ButtonGotFocus(ControlPeer* peer) noexcept;
  bool ButtonLostFocus(ControlPeer* peer) noexcept;
  // The system control's own focus changes and presses (the peer's
  // subclass delivers them; presses with the point in window coordinates,
  // handed on relative to the control).
  bool GotFocus(ControlPeer* peer) noexcept override { return ButtonGotFocus(peer); }
  bool LostFocus(ControlPeer* peer) noexcept override { return ButtonLostFocus(peer); }
  bool MousePressed(ControlPeer* peer, int32_t x, int32_t y) noexcept override;
  bool MouseReleased(ControlPeer* peer, int32_t x, int32_t y) noexcept override;

  // The check box's value changed (the peer's value is the new one).
  void CheckBoxValueChanged(CheckBoxPeer* peer) noexcept;
  // The push button was pressed.
  void PushButtonAction(ControlPeer* peer) noexcept;
  // The radio button was chosen / lost its check to another radio.
  void RadioChosen(RadioButtonPeer* peer) noexcept;
  void RadioOtherChanged(RadioButtonPeer* peer) noexcept;

 private:
  ControlClassId classId_;
};

// Registers the family's open operations (ControlsInstall calls it).
void ButtonsInstall() noexcept;

// ---- Exported operations --------------------------------------------------------------
// Accessors take (control, ignored word[, value]); a control of another
// class reads as 0 or null and ignores a set.

// Any of the three: the caption with one reference for the caller; the
// setter retains it and retitles an open button. The value: the check box's
// value, the radio button's value, the push button's ButtonValue.
RT_ENTRY StringRecord* ButtonCaptionGet(RuntimeObject* control, int32_t) noexcept;
RT_ENTRY void ButtonCaptionSet(RuntimeObject* control, int32_t, StringRecordRef caption) noexcept;
RT_ENTRY int32_t ButtonValueGet(RuntimeObject* control, int32_t) noexcept;
RT_ENTRY void ButtonValueSet(RuntimeObject* control, int32_t, int32_t value) noexcept;

// Check box. The value setter returns whether the box is now checked (a
// value that is not 0). The Boolean setter keeps a mixed value mixed.
RT_ENTRY int32_t CheckBoxValueGet(RuntimeObject* control, int32_t) noexcept;
RT_ENTRY RtBool CheckBoxValueSet(RuntimeObject* control, int32_t, int32_t value) noexcept;
RT_ENTRY RtBool CheckBoxCheckedGet(RuntimeObject* control, int32_t) noexcept;
RT_ENTRY void CheckBoxCheckedSet(RuntimeObject* control, int32_t, RtBool checked) noexcept;
RT_ENTRY StringRecord* CheckBoxCaptionGet(RuntimeObject* control, int32_t) noexcept;
RT_ENTRY void CheckBoxCaptionSet(RuntimeObject* control, int32_t, StringRecordRef caption) noexcept;
// The navigator's name and column; setting either on an open box binds
// it again.
RT_ENTRY StringRecord* CheckBoxDataSourceGet(RuntimeObject* control, int32_t) noexcept;
RT_ENTRY void CheckBoxDataSourceSet(RuntimeObject* control, int32_t, StringRecordRef name) noexcept;
RT_ENTRY StringRecord* CheckBoxDataFieldGet(RuntimeObject* control, int32_t) noexcept;
RT_ENTRY void CheckBoxDataFieldSet(RuntimeObject* control, int32_t, StringRecordRef name) noexcept;
// Action observers (retained; one added twice is told twice and removed
// once per remove).
RT_ENTRY void CheckBoxObserverAdd(RuntimeObject* control, RuntimeObject* observer) noexcept;
RT_ENTRY void CheckBoxObserverRemove(RuntimeObject* control, RuntimeObject* observer) noexcept;
// A binder (one reference for the caller) for the mode name, or null for a
// name that is neither mode or a control that is not a check box.
RT_ENTRY RuntimeObject* CheckBoxTargetBinderMake(RuntimeObject* control,
                                                 StringRecordRef mode) noexcept;

// Push button.
RT_ENTRY StringRecord* PushButtonCaptionGet(RuntimeObject* control, int32_t) noexcept;
RT_ENTRY void PushButtonCaptionSet(RuntimeObject* control, int32_t,
                                   StringRecordRef caption) noexcept;
RT_ENTRY RtBool PushButtonDefaultGet(RuntimeObject* control, int32_t) noexcept;
RT_ENTRY void PushButtonDefaultSet(RuntimeObject* control, int32_t, RtBool value) noexcept;
RT_ENTRY RtBool PushButtonCancelGet(RuntimeObject* control, int32_t) noexcept;
RT_ENTRY void PushButtonCancelSet(RuntimeObject* control, int32_t, RtBool value) noexcept;
RT_ENTRY int32_t PushButtonValueGet(RuntimeObject* control, int32_t) noexcept;
RT_ENTRY void PushButtonValueSet(RuntimeObject* control, int32_t, int32_t value) noexcept;
// Presses the open button as a person's click would (Enter and Escape
// press the default and the cancel button through it). A closed button:
// nothing.
RT_ENTRY void PushButtonPush(RuntimeObject* control) noexcept;
RT_ENTRY void PushButtonObserverAdd(RuntimeObject* control, RuntimeObject* observer) noexcept;
RT_ENTRY void PushButtonObserverRemove(RuntimeObject* control, RuntimeObject* observer) noexcept;

// Radio button.
RT_ENTRY RtBool RadioButtonValueGet(RuntimeObject* control, int32_t) noexcept;
RT_ENTRY void RadioButtonValueSet(RuntimeObject* control, int32_t, RtBool value) noexcept;
RT_ENTRY StringRecord* RadioButtonCaptionGet(RuntimeObject* control, int32_t) noexcept;
RT_ENTRY void RadioButtonCaptionSet(RuntimeObject* control, int32_t,
                                    StringRecordRef caption) noexcept;
RT_ENTRY RuntimeObject* RadioButtonTargetBinderMake(RuntimeObject* control,
                                                    StringRecordRef mode) noexcept;

// Binders of either class: add and remove a target on the list the
// selector names (retained while listed); release lets go of the control,
// after which add and remove do nothing.
RT_ENTRY void ButtonBinderAdd(RuntimeObject* binder, RuntimeObject* target) noexcept;
RT_ENTRY void ButtonBinderRemove(RuntimeObject* binder, RuntimeObject* target) noexcept;
RT_ENTRY void ButtonBinderRelease(RuntimeObject* binder) noexcept;

// The text style of each class (see text_style_properties.h).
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
