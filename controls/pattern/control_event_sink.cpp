/*
 * Calls a control's event handlers on behalf of its native peer and turns their results into the
 * answers the peer acts on. The free raisers look the handler up before they call it and hold a
 * reference on the control across the call; in the bracketed shapes the peer's closing operation
 * then tells whether the peer may still be touched. The sink's methods pass their own control to
 * these raisers or, for key, wheel and drag events, fetch the handler through
 * BoundedControlHandler and run it without a bracket.
 */
#include "controls/pattern/control_event_sink.h"

#include "controls/pattern/control_names.h"
#include "core/base/check.h"
#include "core/strings/string_core.h"
#include "shell/drag/drag_package.h"

namespace {
using XYHandler = int32_t (*)(RuntimeObject*, int32_t, int32_t);
using PlainHandler = int32_t (*)(RuntimeObject*);

// Only the low eight bits decide: 0x100 reads as false, 0x101 as true.
bool LowByte(int32_t value) { return (value & 0xFF) != 0; }

// The lookup every raise starts with, in line: through the exported lookup
// it cost two calls a raise, and only a slot past the class's own needs
// that lookup's failed check.
inline void* HandlerOf(RuntimeObject* control, int32_t slot) {
  if (!control || slot < 1) return nullptr;
  const RuntimeClass* cls = control->cls;
  if (!cls || uint32_t(slot) > cls->eventSlotCount) return EventHandlerGet(control, slot);
  // Slots count from 1, so slot 1 reads eventSlots[0]; a null slot array means no handler, not an
  // error.
  return control->eventSlots ? control->eventSlots[slot - 1].handler : nullptr;
}

// ObjectHold for the raisers (the control, a dragged package), with the
// count changed in line.
class RaiseHold {
 public:
  explicit RaiseHold(RuntimeObject* object) noexcept : object_(object) {
    ObjectRetainInline(object_);
  }
  ~RaiseHold() { ObjectReleaseInline(object_); }
  // A copy would release the same reference a second time.
  RaiseHold(const RaiseHold&) = delete;
  RaiseHold& operator=(const RaiseHold&) = delete;

 private:
  RuntimeObject* object_;
};

}  // namespace

void* ControlHandler(RuntimeObject* control, int32_t slot) noexcept {
  return HandlerOf(control, slot);
}

bool RaiseMouseDown(RuntimeObject* control, int32_t slot, ControlPeer* peer, int32_t x, int32_t y,
                    bool needsEnabled) noexcept {
  if (!peer) return false;
  if (needsEnabled && !peer->enabled) return false;
  auto h = reinterpret_cast<XYHandler>(HandlerOf(control, slot));
  if (!h) return false;
  RaiseHold hold(control);
  peer->EventBegin();
  // The handler gets the point relative to the peer's corner: x = 130 on a peer whose left is 100
  // arrives as 30.
  const bool taken = LowByte(h(control, x - peer->bounds.left, y - peer->bounds.top));
  // Must come before the capture, which would otherwise store a peer that is gone; the press then
  // counts as taken whatever the handler returned.
  if (peer->EventEnd()) return true;
  if (!taken) return false;
  CapturePeerSet(peer);
  return true;
}

bool RaiseMouseDownEnterLeave(RuntimeObject* control, int32_t slot, ControlPeer* peer, int32_t x,
                              int32_t y) noexcept {
  if (!peer) return false;
  auto h = reinterpret_cast<XYHandler>(HandlerOf(control, slot));
  if (!h) return false;
  RaiseHold hold(control);
  if (!peer->EventEnter()) return true;
  const bool taken = LowByte(h(control, x - peer->bounds.left, y - peer->bounds.top));
  if (peer->EventLeave()) return true;
  if (taken) CapturePeerSet(peer);
  return taken;
}

bool RaiseBracketedXY(RuntimeObject* control, int32_t slot, ControlPeer* peer, int32_t x,
                      int32_t y) noexcept {
  if (!peer) return false;
  auto h = reinterpret_cast<XYHandler>(HandlerOf(control, slot));
  if (!h) return false;
  RaiseHold hold(control);
  peer->EventBegin();
  // The handler's result is dropped: callers learn only what happened to the peer, not whether the
  // event was handled.
  h(control, x - peer->bounds.left, y - peer->bounds.top);
  return peer->EventEnd();
}

bool RaiseEnterLeaveXY(RuntimeObject* control, int32_t slot, ControlPeer* peer, int32_t x,
                       int32_t y) noexcept {
  if (!peer) return false;
  auto h = reinterpret_cast<XYHandler>(HandlerOf(control, slot));
  if (!h) return false;
  RaiseHold hold(control);
  if (!peer->EventEnter()) return false;
  h(control, x - peer->bounds.left, y - peer->bounds.top);
  return peer->EventLeave();
}

int32_t RaiseUnbracketedXY(RuntimeObject* control, int32_t slot, ControlPeer* peer, int32_t x,
                           int32_t y) noexcept {
  auto h = reinterpret_cast<XYHandler>(HandlerOf(control, slot));
  if (!h) return 0;
  RaiseHold hold(control);
  // A null peer is allowed here: the offsets are then 0 and the handler gets x and y unchanged.
  // The bounds are read before the call because no bracket reports the loss of the peer
  // afterwards.
  const int32_t dx = peer ? peer->bounds.left : 0, dy = peer ? peer->bounds.top : 0;
  return h(control, x - dx, y - dy);
}

bool RaiseBracketed(RuntimeObject* control, int32_t slot, ControlPeer* peer) noexcept {
  if (!peer) return false;
  auto h = reinterpret_cast<PlainHandler>(HandlerOf(control, slot));
  if (!h) return false;
  RaiseHold hold(control);
  peer->EventBegin();
  h(control);
  return peer->EventEnd();
}

bool ControlEventSink::Bracketed(ControlPeer* peer, int32_t slot) noexcept {
  return RaiseBracketed(control_, slot, peer);
}

bool ControlEventSink::BracketedXY(ControlPeer* peer, int32_t slot, int32_t x, int32_t y) noexcept {
  return RaiseBracketedXY(control_, slot, peer, x, y);
}

bool ControlEventSink::MouseDown(ControlPeer* peer, int32_t slot, int32_t x, int32_t y,
                                 bool needsEnabled) noexcept {
  return RaiseMouseDown(control_, slot, peer, x, y, needsEnabled);
}

GenericControlEventSink::GenericControlEventSink(RuntimeObject* control) noexcept
    : ControlEventSink(control) {
  // The base class stores the pointer without counting it, so the reference the destructor gives
  // back is taken here.
  ObjectRetain(control);
}

GenericControlEventSink::~GenericControlEventSink() {
  RuntimeObject* c = control_;
  // Cleared before the release, so code that the release may run finds no control in a
  // half-destroyed sink.
  control_ = nullptr;
  ObjectRelease(c);
}

ControlEventSink* PeerSink(ControlPeer* peer) noexcept {
  // The cast is unchecked: it holds only while the sinks put on peers derive from
  // ControlEventSink.
  return peer ? static_cast<ControlEventSink*>(peer->sink) : nullptr;
}

void PeerSinkDetach(ControlPeer* peer, PeerEventSink* sink) noexcept {
  if (!peer || !sink || peer->sink != sink) {
    RT_CHECK_FAILED("detaching a sink its peer does not hold");
    return;
  }
  // Pointer and ownership flag are cleared before the delete, so the peer keeps no claim on the
  // freed sink.
  peer->sink = nullptr;
  peer->sinkOwned = 0;
  delete sink;
}

// ---- The bounded-control events ----------------------------------------------------
//
// Each operation copies what it needs out of the sink first: the handler
// may close the peer, which deletes the sink it owns.

namespace {
using TextHandler = int32_t (*)(RuntimeObject*, StringRecord*);
using WheelHandler = int32_t (*)(RuntimeObject*, int32_t, int32_t, int32_t, int32_t);
using DragHandler = int32_t (*)(RuntimeObject*, RuntimeObject*, int32_t);
using DragOverHandler = int32_t (*)(RuntimeObject*, int32_t, int32_t, RuntimeObject*, int32_t);

int32_t ActionOf(RuntimeObject* package) {
  DragPackageData* d = DragPackageOf(package);
  return d ? d->action : 0;
}

// Uses up the caller's reference to the text on both paths, with or without a handler, so the
// caller must not touch the text afterwards.
int32_t RaiseText(RuntimeObject* control, int event, StringRecord* text) {
  auto h = reinterpret_cast<TextHandler>(BoundedControlHandler(control, event));
  int32_t r = 0;
  if (h) {
    RaiseHold hold(control);
    r = h(control, text);
  }
  StringRelease(text);
  return r;
}

int32_t RaiseDrag(RuntimeObject* control, int event, RuntimeObject* package) {
  auto h = reinterpret_cast<DragHandler>(BoundedControlHandler(control, event));
  if (!h) return 0;
  RaiseHold hold(control);
  // The package is held as well as the control, since the handler may drop other references to
  // either.
  RaiseHold keep(package);
  return h(control, package, ActionOf(package));
}
}  // namespace

bool ControlEventSink::KeyDown(ControlPeer*, StringRecord* text) noexcept {
  return LowByte(RaiseText(control_, kBoundedEventKeyDown, text));
}

bool ControlEventSink::KeyUp(ControlPeer*, StringRecord* text) noexcept {
  RaiseText(control_, kBoundedEventKeyUp, text);
  return false;
}

bool ControlEventSink::MouseWheel(ControlPeer*, int32_t x, int32_t y, int32_t dx,
                                  int32_t dy) noexcept {
  RuntimeObject* control = control_;
  auto h = reinterpret_cast<WheelHandler>(BoundedControlHandler(control, kBoundedEventMouseWheel));
  if (!h) return false;
  RaiseHold hold(control);
  // The point is passed on as received, with no peer offset taken off.
  return LowByte(h(control, x, y, dx, dy));
}

void ControlEventSink::DropObject(ControlPeer*, int32_t, int32_t, int32_t,
                                  RuntimeObject* package) noexcept {
  if (package) RaiseDrag(control_, kBoundedEventDropObject, package);
}

bool ControlEventSink::DragEnter(ControlPeer*, RuntimeObject* package) noexcept {
  // The whole word is compared, not its low byte: 0x101 counts as true for DragExit but as false
  // here.
  return RaiseDrag(control_, kBoundedEventDragEnter, package) == 1;
}

bool ControlEventSink::DragExit(ControlPeer*, RuntimeObject* package) noexcept {
  return LowByte(RaiseDrag(control_, kBoundedEventDragExit, package));
}

bool ControlEventSink::DragOver(ControlPeer*, int32_t x, int32_t y,
                                RuntimeObject* package) noexcept {
  RuntimeObject* control = control_;
  auto h = reinterpret_cast<DragOverHandler>(BoundedControlHandler(control, kBoundedEventDragOver));
  if (!h) return false;
  RaiseHold hold(control);
  RaiseHold keep(package);
  // The action word is read before the handler runs, so a change the handler makes to the package
  // does not alter its own argument.
  return h(control, x, y, package, ActionOf(package)) == 1;
}
