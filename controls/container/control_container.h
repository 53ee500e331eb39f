// The control operations of the window's control container: naming in the
// control table, states, pages and bounds that travel down a control's
// subtree, focus, refresh, the forwarded properties, closing a control's
// subtree with control-array renumbering, and destruction.
//
// A control's descendants are the entries of its window's control table
// (the hosted window's table for a window-hosting control) that are controls
// with a peer, other than the control itself, and, except for a hosting
// control, whose peer lies inside the control's peer.
#pragma once

#include "controls/pattern/user_control.h"
#include "core/containers/dyn_array.h"

// The construction and destruction every control class's descriptor runs
// (only the nearest descriptor's operations run, so a class with its own
// calls these first and last).
void ControlBaseConstruct(UserControlData* data) noexcept;
void ControlDestroyHook(RuntimeObject* control) noexcept;

// The descendants of a control, each retained (the caller releases them
// with ControlListRelease).
void ControlDescendantsCollect(RuntimeObject* control, DynArray* out) noexcept;
void ControlListRelease(DynArray* list) noexcept;

// Connects a control without a peer to a view: opens its peer (the class's
// open operation), raises its opening event, attaches it, hands the stored
// states and properties, installs the generic sink (unless the class put a
// sink of its own) and realises the peer. A null control is a failed
// check; a control that already has a peer is left alone.
void WindowCreateControlView(WindowView* view, RuntimeObject* control) noexcept;
// The connection of a control whose peer was just made (the second half
// of WindowCreateControlView, for peers opened by other means): the
// opening event, then, unless the handler closed the control, the peer
// gets the control, its stored states and properties, the generic sink
// and is realised. A control without a peer is left alone.
void ControlConnect(RuntimeObject* control) noexcept;
// Detaches and closes the control's peer (the control keeps its entry).
void ControlPeerClose(RuntimeObject* control) noexcept;
// Raises the control's close event.
void ControlCloseEventRaise(RuntimeObject* control) noexcept;
// The control's cursor (an HCURSOR of its cursor object), or null.
void* ControlCursorHandle(RuntimeObject* control) noexcept;
// The bounded-control mouse events of the window's tracked move: enter and
// exit with the control alone, move with the point relative to it.
void ControlMouseEnterRaise(RuntimeObject* control) noexcept;
void ControlMouseMoveRaise(RuntimeObject* control, int32_t x, int32_t y) noexcept;
void ControlMouseExitRaise(RuntimeObject* control) noexcept;

// ---- Exported entries ----------------------------------------------------------------
// Accessors take (control, ignored word[, value]); null controls do nothing
// and read neutral values.

RT_ENTRY void ControlMenuHandlerAdd(RuntimeObject* control, StringRecord** itemName,
                                    void* handler) noexcept;
// The handler the control maps the item to, or null.
void* ControlMenuHandlerFind(RuntimeObject* control, StringRecord* itemName) noexcept;
RT_ENTRY void WindowControlFindByName(RuntimeObject* control, int32_t, StringRecord** name) noexcept;
RT_ENTRY void ControlSetParent(RuntimeObject* control, int32_t, RuntimeObject* parent) noexcept;
// Codes 5/6 (enable/disable), 7/8 (show/hide) to every descendant, each
// according to its own state; another code is a failed check.
RT_ENTRY void ControlStatePropagate(RuntimeObject* control, int32_t code) noexcept;
RT_ENTRY void ControlVisibleSet(RuntimeObject* control, int32_t, RtBool value) noexcept;
RT_ENTRY RtBool ControlVisibleGet(RuntimeObject* control, int32_t) noexcept;
RT_ENTRY void ControlEnabledSet(RuntimeObject* control, int32_t, RtBool value) noexcept;
RT_ENTRY RtBool ControlEnabledGet(RuntimeObject* control, int32_t) noexcept;
// Stores the page and gives every descendant the same, recursively.
void ControlPageSet(RuntimeObject* control, int32_t page) noexcept;
// The panel index (0-based: stored as index + 1) and the raw page number.
RT_ENTRY void ControlPanelIndexSet(RuntimeObject* control, int32_t, int32_t index) noexcept;
RT_ENTRY void ControlPageNumberSet(RuntimeObject* control, int32_t, int32_t page) noexcept;
RT_ENTRY int32_t ControlPanelIndexGet(RuntimeObject* control, int32_t) noexcept;
RT_ENTRY void ControlBoundsSet(RuntimeObject* control, int32_t left, int32_t top, int32_t width,
                               int32_t height) noexcept;
// Kind 0 left, 1 top, 2 width, 3 height.
RT_ENTRY int32_t ControlBoundGet(RuntimeObject* control, int32_t kind) noexcept;
RT_ENTRY void ControlBoundSet(RuntimeObject* control, int32_t kind, int32_t value) noexcept;
RT_ENTRY void ControlFocusSet(RuntimeObject* control) noexcept;
RT_ENTRY void ControlRefresh(RuntimeObject* control, RtBool erase) noexcept;
RT_ENTRY void ControlInvalidate(RuntimeObject* control, RtBool erase) noexcept;
RT_ENTRY void ControlRefreshRect(RuntimeObject* control, int32_t x, int32_t y, int32_t width,
                                 int32_t height, RtBool erase) noexcept;
RT_ENTRY void ControlInvalidateRect(RuntimeObject* control, int32_t x, int32_t y, int32_t width,
                                    int32_t height, RtBool erase) noexcept;
RT_ENTRY int32_t ControlMouseX(RuntimeObject* control) noexcept;
RT_ENTRY int32_t ControlMouseY(RuntimeObject* control) noexcept;
// Retained results.
RT_ENTRY RuntimeObject* ControlParentGet(RuntimeObject* control) noexcept;
RT_ENTRY RuntimeObject* ControlWindowGet(RuntimeObject* control) noexcept;
RT_ENTRY StringRecord* ControlHelpTextGet(RuntimeObject* control, int32_t) noexcept;
RT_ENTRY void ControlHelpTextSet(RuntimeObject* control, int32_t, StringRecordRef text) noexcept;
RT_ENTRY RuntimeObject* ControlCursorGet(RuntimeObject* control, int32_t) noexcept;
RT_ENTRY void ControlCursorSet(RuntimeObject* control, int32_t, RuntimeObject* cursor) noexcept;
RT_ENTRY RtBool ControlSecondFlagGet(RuntimeObject* control, int32_t) noexcept;
RT_ENTRY void ControlSecondFlagSet(RuntimeObject* control, int32_t, RtBool value) noexcept;
RT_ENTRY RtBool ControlFirstFlagGet(RuntimeObject* control, int32_t) noexcept;
RT_ENTRY void ControlFirstFlagSet(RuntimeObject* control, int32_t, RtBool value) noexcept;
RT_ENTRY int32_t ControlIntegerPropertyGet(RuntimeObject* control, int32_t) noexcept;
RT_ENTRY void ControlIntegerPropertySet(RuntimeObject* control, int32_t, int32_t value) noexcept;
RT_ENTRY RtBool ControlActiveGet(RuntimeObject* control) noexcept;
RT_ENTRY int32_t ControlFixedHeight(RuntimeObject* control) noexcept;
// Drop registrations: the control's peer accepts drags whose package
// carries the type, and its drag and drop events get them. Nothing for a
// control without a peer. Text: the two text types ('TEXT' and 'utxt');
// pictures: 'PICT'; files: folder items whose names fit the ';'-separated
// list of file-type names `typeNames` (borrowed, the peer keeps its own
// reference; null or empty: any file); raw data: data whose type text is
// the four characters of `rawType`, most significant first.
RT_ENTRY void ControlAcceptTextDrop(RuntimeObject* control) noexcept;
RT_ENTRY void ControlAcceptPictureDrop(RuntimeObject* control) noexcept;
RT_ENTRY void ControlAcceptFileDrop(RuntimeObject* control, StringRecordRef typeNames) noexcept;
RT_ENTRY void ControlAcceptRawDataDrop(RuntimeObject* control, uint32_t rawType) noexcept;
// Draws the control as its peer shows it into the graphics object's
// context, with the control's top-left at (x, y) of the graphics object's
// coordinates. Nothing for a control without a peer or with an empty
// peer, or a graphics object without a context (a non-graphics object is
// a failed check).
RT_ENTRY void ControlDrawInto(RuntimeObject* control, RuntimeObject* graphics, int32_t x,
                              int32_t y) noexcept;
// The mouse-wheel event with the point relative to the control (the
// argument order generated code uses); false without a handler.
RT_ENTRY RtBool ControlMouseWheelRaise(int32_t x, RuntimeObject* control, int32_t y, int32_t dx,
                                       int32_t dy) noexcept;
RT_ENTRY void WindowChildControlsClose(RuntimeObject* control) noexcept;

// Plain accessors of the control (no forwarding).
RT_ENTRY RuntimeObject* ControlParentControlGet(RuntimeObject* control, int32_t) noexcept;
RT_ENTRY void ControlParentControlSet(RuntimeObject* control, int32_t, RuntimeObject* parent) noexcept;
RT_ENTRY RtBool ControlFlagGet(RuntimeObject* control, int32_t which) noexcept;
RT_ENTRY void ControlFlagSet(RuntimeObject* control, int32_t which, RtBool value) noexcept;
RT_ENTRY int32_t ControlArrayIndexGet(RuntimeObject* control, int32_t) noexcept;
RT_ENTRY void ControlArrayIndexSet(RuntimeObject* control, int32_t, int32_t index) noexcept;
RT_ENTRY StringRecord* ControlNameGet(RuntimeObject* control, int32_t) noexcept;
RT_ENTRY void ControlNameSet(RuntimeObject* control, int32_t, StringRecordRef name) noexcept;
