/*
 * Connects the controls layer to the shell and enters controls in windows. Small adapters turn a
 * control object into what the shell asks for: its peer, its bounds, the window it hosts.
 * ControlsInstall hands these over in constant tables, then runs each control family's own install
 * function. WindowControlInsert is separate from that start-up path: it works on one control at a
 * time and sets the window that BoundsOf later reports.
 */
#include "controls/install/controls_install.h"

#include "controls/buttons/buttons.h"
#include "controls/container/control_container.h"
#include "controls/dialogs/alert_window.h"
#include "controls/embedding/embedded_container.h"
#include "controls/listbox/list_box.h"
#include "controls/listbox/list_editor.h"
#include "controls/items/item_list.h"
#include "controls/menus/contextual_menu.h"
#include "controls/mouse/mouse_controls.h"
#include "controls/movie/movie_control.h"
#include "controls/navigator/data_navigator.h"
#include "controls/movie/movie_object.h"
#include "controls/painted/painted_control.h"
#include "controls/panels/panels.h"
#include "controls/pattern/bounded_control.h"
#include "controls/shapes/shape_controls.h"
#include "controls/text/text_cell_editor.h"
#include "controls/text/text_edit.h"
#include "core/base/check.h"
#include "core/strings/string_core.h"
#include "files/items/file_item_methods.h"
#include "files/resources/resource_readers.h"
#include "shell/events/control_input.h"
#include "shell/menus/menu_dispatch.h"
#include "shell/windows/user_window.h"

namespace {
bool IsControl(RuntimeObject* object) { return UserControlOf(object) != nullptr; }
ControlPeer* PeerOf(RuntimeObject* control) {
  UserControlData* d = UserControlOf(control);
  return d ? d->peer : nullptr;
}
void Connect(UserWindowView* view, RuntimeObject* control) { WindowCreateControlView(view, control); }
// The window a control shows: a window-hosting control's own hosted window,
// else the container an embedded container's host shows.
RuntimeObject* HostedWindow(RuntimeObject* control) {
  if (RuntimeObject* hosted = HostedWindowOfControl(control)) return hosted;
  return EmbeddedContainerOfHost(control);
}

// The table is filled by position, so the entries must keep the order of the struct's fields.
const WindowControlServices kServices = {&IsControl,
                                         &PeerOf,
                                         &Connect,
                                         &ControlCloseEventRaise,
                                         &WindowChildControlsClose,
                                         &ControlPeerClose,
                                         &HostedWindow,
                                         &ControlFocusSet};
bool ContextualClick(UserWindowView* view, int32_t x, int32_t y) {
  return WindowContextualClick(view, x, y) != 0;
}
const MenuControlHooks kMenuHooks = {&ControlMenuHandlerFind};
// Both outputs are written only when the result is true; for an object that is not a control they
// keep what the caller had in them.
bool BoundsOf(RuntimeObject* control, ShortRect* bounds, RuntimeObject** window) {
  UserControlData* d = UserControlOf(control);
  if (!d) return false;
  *bounds = d->bounds;
  *window = d->window;
  return true;
}
// A file item handed to a control reaches its peer, when it has one.
void ItemToControl(RuntimeObject* control, FileSystemItem* item, bool flagged) {
  ControlPeer* peer = PeerOf(control);
  if (!peer || !item) return;
  if (flagged)
    peer->ItemOperationB(item, 1);
  else
    peer->ItemOperationA(item);
}
const ControlInputServices kInputServices = {&ControlCursorHandle, &ControlMouseEnterRaise,
                                              &ControlMouseMoveRaise, &ControlMouseExitRaise,
                                              &BoundsOf};
}  // namespace

// The hook setters receive the addresses of the tables above, which are namespace constants and so
// outlive this call.
void ControlsInstall() noexcept {
  WindowControlServicesSet(&kServices);
  MenuControlHooksSet(&kMenuHooks);
  WindowContextualClickSet(&ContextualClick);
  ControlInputServicesSet(&kInputServices);
  ButtonsInstall();
  ItemListsInstall();
  AlertWindowInstall();
  BoundedControlInstall();
  ListBoxInstall();
  EmbeddedContainersInstall();
  PaintedControlsInstall();
  PanelsInstall();
  ShapeControlsInstall();
  MouseControlsInstall();
  MovieControlsInstall();
  DataNavigatorInstall();
  ResourceMovieMakerSet(&MovieObjectFromItem);
  TextEditInstall();
  // The list's cells are edited in a text field's peer.
  ListCellEditorFactorySet(TextCellEditorFactory());
  ItemToControlHookSet(&ItemToControl);
}

// All three conditions are tested before anything changes, so a failed check leaves both the
// window's table and the control as they were.
RT_ENTRY void WindowControlInsert(RuntimeObject* window, RuntimeObject* control) noexcept {
  UserControlData* d = UserControlOf(control);
  if (!d || !d->name || !UserWindowOf(window)) {
    RT_CHECK_FAILED("window control insert: nil window, control or name");
    return;
  }
  // Either way key ends up as a reference this function must release: the plain name is retained
  // on the next line to match the key built for an array member. Without that retain, the release
  // below would take away the control's own reference to its name.
  StringRecord* key = d->arrayIndex == kNotInArray ? d->name : ControlArrayKey(d->name, d->arrayIndex);
  if (d->arrayIndex == kNotInArray) StringRetainRecord(key);
  WindowControlAdd(window, &key, control);
  StringRelease(key);
  // The window is stored without a retain here, so this assignment alone does not keep it alive.
  d->window = window;
}
