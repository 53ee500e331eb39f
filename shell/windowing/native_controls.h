// Native controls of the system's classes (push buttons, check boxes, radio
// buttons, the tab control, list boxes and combo boxes) as control peers.
//
// The control is a child window of the parent peer's (or the view's) native
// window; its notifications reach the parent's window procedure, which
// hands them back to this peer (NativeChildTarget). Derived peers of the
// controls override Clicked and SelectionChanged to raise their events.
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
};

class NativeControlPeer : public ControlPeer, public NativeChildTarget {
 public:
  using ControlPeer::ControlPeer;
  // Destroys the control.
  ~NativeControlPeer() override;

  // Makes the system control of the peer's kind with `caption` (UTF-16,
  // NUL-terminated, may be null) at the peer's bounds. False when the kind
  // is not one of NativeControlKind, there is no parent window, the control
  // exists already, or the platform refused.
  bool OpenControl(const char16_t* caption) noexcept;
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

  // The events of the control: a click (push buttons, check boxes, radio
  // buttons) and a selection change by the user (tabs, lists, combos).
  virtual void Clicked() noexcept {}
  virtual void SelectionChanged() noexcept {}

  bool ChildCommand(uint32_t code) noexcept override;
  bool ChildNotify(const NMHDR* header, LRESULT* result) noexcept override;

 private:
  HWND control_ = nullptr;
};
