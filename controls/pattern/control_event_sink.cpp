#include "controls/pattern/control_event_sink.h"

namespace {
using XYHandler = int32_t (*)(RuntimeObject*, int32_t, int32_t);
using PlainHandler = int32_t (*)(RuntimeObject*);

bool LowByte(int32_t value) { return (value & 0xFF) != 0; }

// Holds the control for the call: a handler may drop the last reference
// that user code had.
struct Hold {
  explicit Hold(RuntimeObject* o) : object(o) { ObjectRetain(o); }
  ~Hold() { ObjectRelease(object); }
  RuntimeObject* object;
};
}  // namespace

void* ControlHandler(RuntimeObject* control, int32_t slot) noexcept {
  if (!control || slot < 1) return nullptr;
  return EventHandlerGet(control, slot);
}

bool RaiseMouseDown(RuntimeObject* control, int32_t slot, ControlPeer* peer, int32_t x, int32_t y,
                    bool needsEnabled) noexcept {
  if (!peer) return false;
  if (needsEnabled && !peer->enabled) return false;
  auto h = reinterpret_cast<XYHandler>(ControlHandler(control, slot));
  if (!h) return false;
  Hold hold(control);
  peer->EventBegin();
  const bool taken = LowByte(h(control, x - peer->bounds.left, y - peer->bounds.top));
  if (peer->EventEnd()) return true;
  if (!taken) return false;
  CapturePeerSet(peer);
  return true;
}

bool RaiseMouseDownEnterLeave(RuntimeObject* control, int32_t slot, ControlPeer* peer, int32_t x,
                              int32_t y) noexcept {
  if (!peer) return false;
  auto h = reinterpret_cast<XYHandler>(ControlHandler(control, slot));
  if (!h) return false;
  Hold hold(control);
  if (!peer->EventEnter()) return true;
  const bool taken = LowByte(h(control, x - peer->bounds.left, y - peer->bounds.top));
  if (peer->EventLeave()) return true;
  if (taken) CapturePeerSet(peer);
  return taken;
}

bool RaiseBracketedXY(RuntimeObject* control, int32_t slot, ControlPeer* peer, int32_t x,
                      int32_t y) noexcept {
  if (!peer) return false;
  auto h = reinterpret_cast<XYHandler>(ControlHandler(control, slot));
  if (!h) return false;
  Hold hold(control);
  peer->EventBegin();
  h(control, x - peer->bounds.left, y - peer->bounds.top);
  return peer->EventEnd();
}

bool RaiseEnterLeaveXY(RuntimeObject* control, int32_t slot, ControlPeer* peer, int32_t x,
                       int32_t y) noexcept {
  if (!peer) return false;
  auto h = reinterpret_cast<XYHandler>(ControlHandler(control, slot));
  if (!h) return false;
  Hold hold(control);
  if (!peer->EventEnter()) return false;
  h(control, x - peer->bounds.left, y - peer->bounds.top);
  return peer->EventLeave();
}

int32_t RaiseUnbracketedXY(RuntimeObject* control, int32_t slot, ControlPeer* peer, int32_t x,
                           int32_t y) noexcept {
  auto h = reinterpret_cast<XYHandler>(ControlHandler(control, slot));
  if (!h) return 0;
  Hold hold(control);
  const int32_t dx = peer ? peer->bounds.left : 0, dy = peer ? peer->bounds.top : 0;
  return h(control, x - dx, y - dy);
}

bool RaiseBracketed(RuntimeObject* control, int32_t slot, ControlPeer* peer) noexcept {
  if (!peer) return false;
  auto h = reinterpret_cast<PlainHandler>(ControlHandler(control, slot));
  if (!h) return false;
  Hold hold(control);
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
  ObjectRetain(control);
}

GenericControlEventSink::~GenericControlEventSink() {
  RuntimeObject* c = control_;
  control_ = nullptr;
  ObjectRelease(c);
}

ControlEventSink* PeerSink(ControlPeer* peer) noexcept {
  return peer ? static_cast<ControlEventSink*>(peer->sink) : nullptr;
}
