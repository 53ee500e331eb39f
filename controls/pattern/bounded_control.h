// The bounded-control class: controls with a rectangle of their own,
// which the window's view tracks the mouse over and whose peers' generic
// sinks raise key, wheel and drop events. A bounded control whose class
// brings no open operation of its own opens as a plain peer of the
// library's window class (its own child window inside its parent).
#pragma once

#include "controls/pattern/user_control.h"

RT_DECLARE_BUILTIN_CLASS(BoundedControl);

// The open operation of a plain peer: made in `parentPeer` (or the
// control's view), given the control's bounds, page and states. False
// when the peer could not be made or opened (the control keeps no peer).
bool ControlPlainPeerOpen(RuntimeObject* control, ControlPeer* parentPeer) noexcept;

// Registers the plain open operation for the class (ControlsInstall).
void BoundedControlInstall() noexcept;
