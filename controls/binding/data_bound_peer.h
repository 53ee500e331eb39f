// A peer without a window of its own that a control can bind by name to a
// data navigator: it keeps the navigator's name, the navigator it found
// and the kind it registered under, and unregisters once when it goes.
//
// Unbinding goes through the same seam as binding, with the control and
// the kind the binding was made under, so a peer bound as a text field is
// never taken off the navigator as a check box.
#pragma once

#include "controls/binding/navigator_binding.h"
#include "shell/windowing/control_peer.h"

class DataBoundPeer : public ControlPeer {
 public:
  // The bounds packed as ControlPeer takes them; visible, no name.
  DataBoundPeer(ControlPeer* parent, WindowView* view, int32_t page, uint32_t topLeft,
                uint32_t bottomRight) noexcept;
  // Unbinds (when bound), then releases the name.
  ~DataBoundPeer() override;

  // Joins the parent; makes no window.
  bool OpenIn(ControlPeer* parentPeer) noexcept override;

  // The navigator's name (taken over).
  void BindingNameSet(StringRecord* name) noexcept;
  StringRecord* BindingName() const noexcept { return name_; }
  // Binds the peer's control to the navigator of that name in its window
  // under `kind` (an empty name unbinds); true when bound afterwards.
  bool BindingConnect(int32_t kind) noexcept;
  void BindingDisconnect() noexcept;
  RuntimeObject* BoundNavigator() const noexcept { return binding_.navigator; }
  int32_t BoundKind() const noexcept { return binding_.kind; }

 private:
  StringRecord* name_ = nullptr;
  NavigatorBinding binding_{};
};
