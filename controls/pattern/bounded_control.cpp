/*
 * Defines the bounded-control class and opens its controls as plain peers: a peer is built from
 * the control's stored bounds, page and visibility, linked with the control in both directions,
 * and only then opened in its parent.
 */
#include "controls/pattern/bounded_control.h"

#include <new>

#include "core/objects/class_descriptor.h"

// The control base's construction and destruction run (the nearest
// descriptor with operations), so the private data is the base's.
RT_DEFINE_BUILTIN_CLASS(BoundedControl, &ControlClass, &ControlDescriptor, sizeof(RuntimeObject),
                        UserControlData, nullptr);
static_assert(sizeof("BoundedControl") - 1 == 14);

bool ControlPlainPeerOpen(RuntimeObject* control, ControlPeer* parentPeer) noexcept {
  UserControlData* d = UserControlOf(control);
  if (!d) return false;
  const ShortRect& b = d->bounds;
  auto* peer = new (std::nothrow)
      ControlPeer(parentPeer, parentPeer ? nullptr : d->view, d->page, nullptr, 0, 0,
                  d->visible != 0, ShortRectPackFirst(b.top, b.left),
                  ShortRectPackFirst(b.bottom, b.right));
  if (!peer) return false;
  peer->enabled = d->enabled;
  peer->control = control;
  d->peer = peer;
  // The link is undone before the delete, so a failed open never leaves the control pointing at a
  // freed peer.
  if (!peer->OpenIn(parentPeer)) {
    d->peer = nullptr;
    delete peer;
    return false;
  }
  return true;
}

void BoundedControlInstall() noexcept {
  ControlClassOpenRegister(&BoundedControlDescriptor, &ControlPlainPeerOpen);
}
