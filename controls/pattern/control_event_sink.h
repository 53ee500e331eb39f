// The adapter through which a native peer raises its control's events, and
// the shapes of the event raisers.
//
// Every raiser starts with the handler in the event's slot; with none (a
// null control, an unresolved event, no handler set) it returns the neutral
// result at once and never touches the peer, so the default behaviour
// applies. Handlers get the control first; Boolean results count by their
// low byte. A bracket's closing operation (EventEnd, EventLeave) answering
// true means the peer went away inside the handler: the raiser returns at
// once and touches it no more.
#pragma once

#include "controls/pattern/user_control.h"

// {interface, control}. The generic sink a window installs when it connects
// a control retains the control (the peer owns and deletes the sink); the
// class-specific sinks hold it without a reference (their control owns
// them).
class ControlEventSink : public PeerEventSink {
 public:
  explicit ControlEventSink(RuntimeObject* control) noexcept : control_(control) {}
  RuntimeObject* Control() const noexcept { return control_; }

  // The raiser shapes with the sink's control and the calling peer; each
  // retains the control for the duration of the call.
  bool Bracketed(ControlPeer* peer, int32_t slot) noexcept;
  bool BracketedXY(ControlPeer* peer, int32_t slot, int32_t x, int32_t y) noexcept;
  bool MouseDown(ControlPeer* peer, int32_t slot, int32_t x, int32_t y,
                 bool needsEnabled) noexcept;

  // The bounded-control events (no handler, or a control that is not a
  // bounded control: the listener's neutral results). Key texts are taken
  // over and released; key down gives the handler's Boolean, key up false.
  // The wheel (the control base's event) gives the handler's Boolean. A
  // drop raises only for a package, with its action word. Drag enter and
  // drag over are true only when the handler returned exactly 1 (for drag
  // over that refuses the drop, as for windows: without a handler the drop
  // is accepted); drag exit passes the handler's Boolean back.
  bool KeyDown(ControlPeer* peer, StringRecord* text) noexcept override;
  bool KeyUp(ControlPeer* peer, StringRecord* text) noexcept override;
  bool MouseWheel(ControlPeer* peer, int32_t x, int32_t y, int32_t dx, int32_t dy) noexcept override;
  void DropObject(ControlPeer* peer, int32_t, int32_t, int32_t,
                  RuntimeObject* package) noexcept override;
  bool DragEnter(ControlPeer* peer, RuntimeObject* package) noexcept override;
  bool DragExit(ControlPeer* peer, RuntimeObject* package) noexcept override;
  bool DragOver(ControlPeer* peer, int32_t x, int32_t y, RuntimeObject* package) noexcept override;
  // GotFocus, LostFocus, MousePressed and MouseReleased (PeerEventSink)
  // stay the listener's: the generic sink's classes have no such events. A
  // class that has them overrides them in its own sink with Bracketed (the
  // focus events) and RaiseUnbracketedXY (the presses), its own slots.

 protected:
  RuntimeObject* control_;
};
static_assert(sizeof(ControlEventSink) == 8);

// The generic sink: retains its control until the peer deletes it.
class GenericControlEventSink final : public ControlEventSink {
 public:
  explicit GenericControlEventSink(RuntimeObject* control) noexcept;
  ~GenericControlEventSink() override;
};
static_assert(sizeof(GenericControlEventSink) == 8);

// The sink of a peer, or null.
ControlEventSink* PeerSink(ControlPeer* peer) noexcept;
// Takes `sink` off `peer` and destroys it. A peer that holds another sink
// (or none) is a failed check and keeps what it holds.
void PeerSinkDetach(ControlPeer* peer, PeerEventSink* sink) noexcept;

// ---- Raiser shapes -----------------------------------------------------------------

// The handler in `slot` of the control, or null (slot 0 = unresolved: no
// handler and no failed check).
void* ControlHandler(RuntimeObject* control, int32_t slot) noexcept;

// mouse-down: a disabled peer refuses when `needsEnabled`; EventBegin,
// handler(control, x', y'), EventEnd; a true handler result starts tracking
// (the peer captures the mouse). True = the press was taken.
bool RaiseMouseDown(RuntimeObject* control, int32_t slot, ControlPeer* peer, int32_t x, int32_t y,
                    bool needsEnabled) noexcept;
// mouse-down with enter/leave: EventEnter false takes the press without a
// handler; EventLeave true ends; a true result starts tracking.
bool RaiseMouseDownEnterLeave(RuntimeObject* control, int32_t slot, ControlPeer* peer, int32_t x,
                              int32_t y) noexcept;
// bracketed (x, y): the result of EventEnd (true = the peer changed).
bool RaiseBracketedXY(RuntimeObject* control, int32_t slot, ControlPeer* peer, int32_t x,
                      int32_t y) noexcept;
// bracketed (x, y) with enter/leave: EventEnter false gives false without
// a call; else the result of EventLeave.
bool RaiseEnterLeaveXY(RuntimeObject* control, int32_t slot, ControlPeer* peer, int32_t x,
                       int32_t y) noexcept;
// unbracketed (x, y): the handler's whole result, 0 without a handler.
int32_t RaiseUnbracketedXY(RuntimeObject* control, int32_t slot, ControlPeer* peer, int32_t x,
                           int32_t y) noexcept;
// bracketed, no arguments: the result of EventEnd.
bool RaiseBracketed(RuntimeObject* control, int32_t slot, ControlPeer* peer) noexcept;

// unbracketed, other arguments: the handler's Boolean result (low byte).
template <typename... Args>
bool RaiseUnbracketed(RuntimeObject* control, int32_t slot, Args... args) noexcept {
  void* h = ControlHandler(control, slot);
  if (!h) return false;
  ObjectRetain(control);
  const int32_t r = reinterpret_cast<int32_t (*)(RuntimeObject*, Args...)>(h)(control, args...);
  ObjectRelease(control);
  return (r & 0xFF) != 0;
}
