// What the window's view needs of its controls to hand them input: the
// per-control events of the tracked mouse move and the control's cursor.
// The controls layer fills the services when it installs (ControlsInstall);
// until then nothing is raised and no control has a cursor.
#pragma once

#include <cstdint>

#include "core/objects/object.h"
#include "graphics/context/drawing_types.h"

class ControlPeer;
class UserWindowView;

struct ControlInputServices {
  // The control's cursor (an HCURSOR), or null for the arrow.
  void* (*cursorOf)(RuntimeObject* control);
  // The control's mouse enter, move (point relative to the control) and
  // exit events; a handler may close any window or control.
  void (*mouseEnter)(RuntimeObject* control);
  void (*mouseMove)(RuntimeObject* control, int32_t x, int32_t y);
  void (*mouseExit)(RuntimeObject* control);
  // The control's bounds (in its outermost window's coordinates) and the
  // window whose table lists it; false for what is no control.
  bool (*boundsOf)(RuntimeObject* control, ShortRect* bounds, RuntimeObject** window);
};
// Installs the services (copied); null restores the neutral ones.
void ControlInputServicesSet(const ControlInputServices* services) noexcept;
const ControlInputServices& ControlInputServicesGet() noexcept;

// The cursor of the control the mouse last entered (an HCURSOR), shown by
// the view while the mouse is over it; null: the view's own (the arrow).
void* ControlCursorCurrent() noexcept;
void ControlCursorCurrentSet(void* cursor) noexcept;

// The peer whose native window shows `peer` (a peer without one of its
// own): the nearest peer it lies in, through its parents, that has a
// native window; null when the view's own window shows it.
ControlPeer* WindowlessPeerHost(const ControlPeer* peer) noexcept;

// A press on the native window of `host` (a peer with a window of its own)
// at (x, y), its view's client coordinates, handled as the view handles a
// press on its own window: offered to the shown peers without a native
// window that `host` shows, topmost first, until one takes it; that
// control then gets the drags and the release while the host's window
// holds the mouse. True when a control took it, or the view or a peer
// went away meanwhile. The caller keeps `host` alive across the call.
bool WindowlessPressOffer(ControlPeer* host, int32_t x, int32_t y, uint32_t modifiers) noexcept;
// A drag or release (view coordinates) on `host`'s native window while a
// control it shows holds the press; the release ends the press and the
// capture. False when no such press is held.
bool WindowlessPressDrag(ControlPeer* host, int32_t x, int32_t y) noexcept;
bool WindowlessPressRelease(ControlPeer* host, int32_t x, int32_t y) noexcept;

// ---- The keyboard's defaults -------------------------------------------------------

// Moves the keyboard focus to the next control of the view's window (the
// previous one when `backward`) in the order of its control table, from
// the focused control (or the one the view keeps for its activation),
// wrapping around; a control that does not take the focus, is hidden or is
// disabled is skipped. True when the key was the window's (a control to
// move to, or the focused one alone remains), false when no control of the
// window takes the focus.
bool WindowFocusStep(UserWindowView* view, bool backward) noexcept;
// Presses the window's default push button (`cancel`: its cancel button),
// the first shown and enabled one in table order, as the keyboard presses
// it: its click without a mouse press or a focus change. False when the
// window has none.
bool WindowButtonPressByKey(UserWindowView* view, bool cancel) noexcept;
// A character typed into a control with a window of its own that its own
// handling did not take: the window's share, as if typed into the view
// (its KeyDown events and, with `defaults`, the keys the window handles
// itself: Tab, Enter, Escape). True when the window took it or went away.
bool WindowCharacterFromControl(ControlPeer* peer, uint32_t code, bool defaults) noexcept;
