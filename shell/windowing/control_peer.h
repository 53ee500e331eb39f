// The base of the native peers of controls.
//
// A ControlPeer is the native side of one framework control: its bounds,
// page, visibility, enabled state, its parent peer and child peers, the
// event sink through which it raises events, and (once opened) a child
// window of kPeerWindowClassName inside its window's view. The focused peer
// and the capture peer are process-wide.
#pragma once

#include <vector>

#include "core/objects/object.h"
#include "core/strings/string_record.h"
#include "graphics/context/drawing_types.h"
#include "shell/windowing/native_peer.h"

class ControlPeer : public NativePeer {
 public:
  // parent: the containing peer or null (a control directly in a window);
  // window: the containing view; page: the panel page (-1 none); name taken
  // over; kind: the native kind; style: the kind's style word; the bounds
  // packed as top | left << 16 and bottom | right << 16 (ShortRectFromPacked).
  ControlPeer(ControlPeer* parent, WindowView* window, int32_t page, StringRecord* name,
              int32_t kind, uint32_t style, bool visible, uint32_t topLeft,
              uint32_t bottomRight) noexcept;
  // Runs last in every peer destructor: leaves the parent's children, lets
  // go of the focus and the capture, releases the name.
  ~ControlPeer() override;

  // Makes the peer's own child window inside the parent's (or the view's)
  // native window. False when there is no parent window or the platform
  // refused.
  bool Open() noexcept;

  // Base handlers that overrides call.
  void FocusGained() noexcept override;
  void FocusLost() noexcept override;
  // Close: destroys the native window and leaves the focus. Returns true.
  virtual bool BaseFinish() noexcept;
  // Key dispatch: true when handled. Base: Tab is left to the window.
  virtual bool BaseDispatch(uint32_t code, uint32_t modifiers) noexcept;
  // The bounds changed: moves the native window (flag: repaint).
  virtual void BoundsChanged(bool repaint) noexcept;
  // Shows `cursor` (an HCURSOR, or null for the arrow).
  virtual void Cursor(void* cursor) noexcept;

  bool CursorWanted() noexcept override { return false; }

  HWND ParentHandle() const noexcept;

  void* sink = nullptr;                 // the control event sink the peer raises events through
  ShortRect bounds{};  // right and bottom exclusive
  RuntimeObject* control = nullptr;     // the owning framework control, not counted
  int32_t page = -1;
  uint8_t visible = 1, enabled = 1;
  int32_t kind = 0;
  uint32_t style = 0;
  StringRecord* name = nullptr;         // owned
  ControlPeer* parent = nullptr;
  WindowView* window = nullptr;
  std::vector<ControlPeer*> children;
};

// The containing view of a peer (through its parents), or null.
WindowView* ControlPeerWindowGet(ControlPeer* peer) noexcept;
// Makes `peer` the focused peer (its window's too): the previous one loses
// the focus, the new one gains it. Null clears the focus record.
void ControlPeerTakeFocus(ControlPeer* peer) noexcept;
// Gives `peer` the native keyboard focus (null takes it away) and records it.
void PeerFocusSet(ControlPeer* peer) noexcept;
// The process-wide focused and capture peers.
ControlPeer* FocusedPeer() noexcept;
ControlPeer* CapturePeer() noexcept;
// Captures the mouse for `peer` (null releases it).
void CapturePeerSet(ControlPeer* peer) noexcept;
