// Native controls of the system's classes (push buttons, check boxes, radio
// buttons, the tab control, list boxes and combo boxes) as control peers.
//
// The control is a child window of the parent peer's (or the view's) native
// window; its notifications reach the parent's window procedure, which
// hands them back to this peer (NativeChildTarget). Derived peers of the
// controls override Clicked and SelectionChanged to raise their events.
//
// Every system control is subclassed here, and only here, from the moment
// it is made until just before it is destroyed: its own focus changes,
// presses, releases, keys and characters, which reach no window of the
// library otherwise, go to the peer's operations as a library-drawn peer's
// messages do (FocusGained/FocusLost, MouseDown/MouseUp, KeyDown,
// CharTyped, KeyReleased, MouseMove/MouseLeft), each under a hold that
// keeps the peer until the message is done (a handler may close it).
#pragma once

#include <string>

#include "shell/windowing/control_peer.h"

// The native kinds these factories make (the ControlPeer's `kind`).
enum NativeControlKind : int32_t {
  kNativePushButton = 1,
  kNativeCheckBox = 2,
  kNativeRadioButton = 3,
  kNativeTabControl = 4,
  kNativeListBox = 5,
  kNativeComboBox = 6,
  // The text fields: the system EDIT, and the rich edit of msftedit (or
  // riched20 when that is missing).
  kNativeEdit = 7,
  kNativeRichEdit = 8,
};

// The private message a list or combo box posts itself when its selection
// may have changed: the check runs once the change is complete, after the
// platform and every handler of the change are done with the control.
inline constexpr UINT kNativeSelectionCheckMessage = 2000;

class NativeControlPeer : public ControlPeer, public NativeChildTarget {
 public:
  using ControlPeer::ControlPeer;
  // Destroys the control.
  ~NativeControlPeer() override;

  // Makes the system control of the peer's kind with `caption` (UTF-16,
  // NUL-terminated, may be null) at the peer's bounds. False when the kind
  // is not one of NativeControlKind, there is no parent window, the control
  // exists already, or the platform refused. A combo box takes its CBS_
  // kind from the low two bits of the peer's `style` (none: a drop-down
  // list); one whose list drops down is made taller by the dropped list,
  // which the platform sizes from the window's height.
  bool OpenControl(const char16_t* caption) noexcept;
  // Style bits of the kind's own (ES_*) added when the control is made.
  void ControlStyleAdd(uint32_t styles) noexcept { controlStyles_ |= styles; }
  HWND Control() const noexcept { return control_; }
  void* WindowViewHandleGet() noexcept override { return control_; }

  void CaptionSet(const char16_t* caption) noexcept;
  std::u16string Caption() const;
  // Check boxes and radio buttons: 0 unchecked, 1 checked, 2 mixed.
  int32_t CheckGet() const noexcept;
  void CheckSet(int32_t state) noexcept;
  void EnabledSet(bool on) noexcept;
  void VisibleSet(bool on) noexcept;

  // Tab controls, list boxes and combo boxes: items and the selection
  // (-1 = none). ItemInsert with index -1 appends; returns the index or -1.
  int32_t ItemInsert(int32_t index, const char16_t* text) noexcept;
  int32_t ItemCount() const noexcept;
  int32_t SelectionGet() const noexcept;
  // Selects without a notification (as the platform does for programmatic
  // changes); out-of-range indexes select nothing.
  void SelectionSet(int32_t index) noexcept;

  // Moves the control to the peer's bounds.
  void BoundsChanged(bool repaint) noexcept override;
  // Destroys the control, then the base finish.
  bool BaseFinish() noexcept override;
  // The framework operations act on the system control.
  void StateApply(int32_t code) noexcept override;
  bool VisibleQuery() noexcept override;
  bool FocusTake() noexcept override;
  void Redraw(bool erase) noexcept override;

  // The events of the control: a click (push buttons, check boxes, radio
  // buttons) and a selection change by the user (tabs, lists, combos).
  virtual void Clicked() noexcept {}
  virtual void SelectionChanged() noexcept {}
  // kNativeSelectionCheckMessage arrived (posted by SelectionCheckPost),
  // under the peer's hold.
  virtual void SelectionCheck() noexcept {}
  // Posts kNativeSelectionCheckMessage to the control; false without one.
  bool SelectionCheckPost() noexcept;

  bool ChildCommand(uint32_t code) noexcept override;
  bool ChildNotify(const NMHDR* header, LRESULT* result) noexcept override;

  // The control's own input, from its subclass. A press (client point; the
  // primary button, double clicks too) goes to the sink's MousePressed in
  // window coordinates before the control sees it: taken, the control does
  // not press and the peer holds the mouse until the release. The release
  // reaches the sink's MouseReleased after the control's own handling, so
  // a click it completes (Clicked) comes first.
  bool MouseDown(int32_t x, int32_t y, int32_t button) noexcept override;
  bool MouseUp(int32_t x, int32_t y, int32_t button) noexcept override;
  // A character: the sink's key down first (taken: the control never sees
  // it), then the window's share (its KeyDown events; Tab, Enter and Escape
  // are the window's unless the control asks for them, WM_GETDLGCODE),
  // then, when neither took it, the control's own handling.
  bool CharTyped(uint32_t code) noexcept override;
  // A key release: the sink's key up and the window's; the control's own
  // handling follows in every case (a button clicks on the release of
  // Space).
  bool KeyReleased(uint32_t virtualKey) noexcept override;

  // Push buttons: the window's default button (shown with
  // BS_DEFPUSHBUTTON, made so when set before OpenControl) and its cancel
  // button; Enter and Escape press them (PressByKey).
  void DefaultButtonSet(bool on) noexcept;
  void CancelButtonSet(bool on) noexcept;
  bool DefaultButton() const noexcept { return defaultButton_ != 0; }
  bool CancelButton() const noexcept { return cancelButton_ != 0; }
  // The keyboard's press of a push button: the control's click
  // notification, as its parent gets it from a click, without a mouse
  // press or a focus change. The click's handlers may close the peer.
  void PressByKey() noexcept;

  // One message of the control, from its subclass. Peers that must see a
  // message before the control (a text field's paste) override it and
  // call this for the rest.
  virtual LRESULT SubclassMessage(UINT message, WPARAM wParam, LPARAM lParam) noexcept;

 protected:
  // True when the control handles `code` (Tab, Enter, Escape) itself.
  bool KeyWanted(uint32_t code) noexcept;

 private:
  // Subclasses the new control; takes the subclass off before it goes.
  bool SubclassInstall() noexcept;
  void SubclassRemove() noexcept;
  // Destroys the control (its subclass first).
  void ControlDestroy() noexcept;
  // The control's own focus moved in (or out): the focus record follows,
  // then the sink's GotFocus (LostFocus).
  void NativeFocusChanged(bool gained) noexcept;
  // The window's height: the peer's, and a combo box's dropped list.
  int NativeHeight() const noexcept;
  // The point of a control's client coordinates in window coordinates.
  POINT WindowPoint(int32_t x, int32_t y) const noexcept;

  HWND control_ = nullptr;
  uint8_t subclassed_ = 0;
  uint8_t defaultButton_ = 0, cancelButton_ = 0;
  uint8_t pressHeld_ = 0;  // a taken press holds the mouse for the release
  uint32_t controlStyles_ = 0;
};
