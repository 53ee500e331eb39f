/*
 * Ties a peer without a window to the navigator binding calls: it owns the navigator's name and
 * the binding record and passes both on with its control.
 */
#include "controls/binding/data_bound_peer.h"

#include "core/objects/object_hold.h"
#include "core/strings/string_core.h"

DataBoundPeer::DataBoundPeer(ControlPeer* parentPeer, WindowView* view, int32_t pageIndex,
                             uint32_t topLeft, uint32_t bottomRight) noexcept
    : ControlPeer(parentPeer, view, pageIndex, nullptr, 0, 0, true, topLeft, bottomRight) {}

DataBoundPeer::~DataBoundPeer() {
  BindingDisconnect();
  StringRelease(name_);
  name_ = nullptr;
}

bool DataBoundPeer::OpenIn(ControlPeer* parentPeer) noexcept {
  JoinParent(parentPeer);
  return true;
}

void DataBoundPeer::BindingNameSet(StringRecord* name) noexcept {
  // The caller hands over a reference of its own, so setting the same record again does not free
  // it.
  StringRelease(name_);
  name_ = name;
}

bool DataBoundPeer::BindingConnect(int32_t bindingKind) noexcept {
  if (!control || closing) return false;
  // Binding can run user code, which may drop the control's other references.
  ObjectHold hold(control);
  return NavigatorBindingConnect(&binding_, control, name_, bindingKind);
}

void DataBoundPeer::BindingDisconnect() noexcept { NavigatorBindingDisconnect(&binding_, control); }
