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
#include "graphics/context/drawing_context.h"
#include "graphics/context/drawing_types.h"
#include "shell/drag/drag_package.h"
#include "shell/windowing/native_peer.h"

class ControlPeer;
class FileSystemItem;

// The adapter through which a peer raises its control's events (the
// controls layer defines the real one). A sink the peer owns is deleted
// with the peer. The defaults are the listener that raises nothing: a
// peer without a real sink behaves as if no handler were set.
//
// A handler run by a sink operation may close the peer, and with it an
// owned sink: callers bracket the call with the peer's EventBegin and
// EventEnd, and the operations touch nothing of the sink after the handler.
class PeerEventSink {
 public:
  virtual ~PeerEventSink() = default;
  // Key down and key up with a one-character text (taken over: the sink
  // releases it). Key down: true when a handler took the key; key up
  // always false.
  virtual bool KeyDown(ControlPeer* peer, StringRecord* text) noexcept;
  virtual bool KeyUp(ControlPeer* peer, StringRecord* text) noexcept;
  // The wheel with the point relative to the control: true when handled.
  virtual bool MouseWheel(ControlPeer* peer, int32_t x, int32_t y, int32_t dx,
                          int32_t dy) noexcept;
  // A drop: three words the generic sink ignores, then the package.
  virtual void DropObject(ControlPeer* peer, int32_t, int32_t, int32_t,
                          RuntimeObject* package) noexcept;
  // Drag enter and over: true accepts; drag exit: the handler's result.
  virtual bool DragEnter(ControlPeer* peer, RuntimeObject* package) noexcept;
  virtual bool DragExit(ControlPeer* peer, RuntimeObject* package) noexcept;
  virtual bool DragOver(ControlPeer* peer, int32_t x, int32_t y, RuntimeObject* package) noexcept;
  // The rectangle (window coordinates) in which the control takes the
  // mouse; a sink may narrow or widen the peer's bounds. Default: as is.
  virtual void HitBoundsAdjust(ControlPeer* peer, ShortRect* bounds) noexcept;
  // The events of the classes that have their own focus and press events
  // (push buttons, check boxes, radio buttons, tab panels, popup menus),
  // raised by a system control's peer from the control's own messages.
  // Focus gained and lost: the sink brackets the handler (EventBegin,
  // EventEnd) and answers EventEnd (true: the peer went away). Press and
  // release, the point in window coordinates: no bracket, the handler's
  // Boolean; a press taken keeps the control from pressing itself. The
  // defaults raise nothing (the generic sink's classes have none of these).
  virtual bool GotFocus(ControlPeer* peer) noexcept;
  virtual bool LostFocus(ControlPeer* peer) noexcept;
  virtual bool MousePressed(ControlPeer* peer, int32_t x, int32_t y) noexcept;
  virtual bool MouseReleased(ControlPeer* peer, int32_t x, int32_t y) noexcept;
};
// The base interface of the sinks, by the name the framework gives it.
using DefaultListener = PeerEventSink;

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
  // Key dispatch: true when handled. Base: nothing taken; Tab, Enter and
  // Escape reach the window as characters, which handles them.
  virtual bool BaseDispatch(uint32_t code, uint32_t modifiers) noexcept;
  // The bounds changed: moves the native window (flag: repaint).
  virtual void BoundsChanged(bool repaint) noexcept;
  // Shows `cursor` (an HCURSOR, or null for the arrow).
  virtual void Cursor(void* cursor) noexcept;

  bool CursorWanted() noexcept override { return false; }

  HWND ParentHandle() const noexcept;
  // Where the peer's window-coordinate bounds start inside ParentHandle():
  // a parent peer's own window starts at the parent's left and top.
  POINT NativeOrigin() const noexcept;

  // ---- Operations the framework side calls (controls and the window's
  // control container). The defaults suit a plain peer; control peers
  // override what their native control needs.

  // Last step of opening by the window container; false when the peer could
  // not be realised. Base: true.
  virtual bool Realise() noexcept { return true; }
  // Makes the native window inside `parentPeer` (or the view when null).
  // Base: re-parents and opens the peer's own child window.
  virtual bool OpenIn(ControlPeer* parentPeer) noexcept;
  // Moves the peer into `parentPeer`'s children (out of its old parent's)
  // and takes the parent's view when it has none; the native window is left
  // as it is. False, and nothing changed, for a null or the same parent.
  bool JoinParent(ControlPeer* parentPeer) noexcept;
  // The framework control (null detaches it).
  virtual void UserObjectAttach(RuntimeObject* userControl) noexcept { control = userControl; }
  // Brackets around a handler call. EventEnter false: no handler may run
  // now. EventEnd/EventLeave true: the peer was closed during the handler
  // (and is already gone): the caller must not touch it again.
  virtual bool EventEnter() noexcept;
  virtual bool EventLeave() noexcept;
  virtual void EventBegin() noexcept { ++eventDepth; }
  virtual bool EventEnd() noexcept { return EventLeave(); }
  // The peer this one is open in, or null.
  virtual ControlPeer* ParentPeerGet() noexcept { return parent; }
  // True when `other` lies inside this peer's bounds (flag 1: on the same
  // native window).
  virtual bool EnclosesPeer(ControlPeer* other, int32_t flag) noexcept;
  // Takes the keyboard focus; false when the peer refuses it.
  virtual bool FocusTake() noexcept { return Handle() != nullptr; }
  virtual void FocusDrop() noexcept {}
  // New bounds (moved only, or resized): the native window follows.
  virtual void MoveTo(const ShortRect* rect, bool redraw) noexcept;
  virtual void BoundsSet(const ShortRect* rect) noexcept;
  // 5 enabled, 6 disabled, 7 shown, 8 hidden.
  virtual void StateApply(int32_t code) noexcept;
  virtual void Relayer() noexcept {}
  virtual void Redraw(bool erase) noexcept;
  virtual void InvalidateArea(const ShortRect* rect, bool erase) noexcept;
  virtual void UpdateArea(const ShortRect* rect) noexcept;
  // Takes the help text over (owned by the peer).
  virtual void HelpTextSet(StringRecord* text) noexcept;
  virtual void PageSet(int32_t pageIndex) noexcept { page = pageIndex; }
  virtual void IntegerPropertySet(int32_t value) noexcept { integerProperty = value; }
  virtual void BytePropertySet(bool value) noexcept { byteProperty = value ? 1 : 0; }
  virtual bool EnabledQuery() noexcept { return enabled != 0; }
  virtual bool VisibleQuery() noexcept { return visible != 0 && Handle() != nullptr; }
  // Detaching a closing peer from its control, then closing it.
  virtual void DetachBegin() noexcept { closing = 1; }
  virtual void DetachFinish(int32_t) noexcept {}
  // Ends the peer: the native window goes at once; the object is deleted
  // now, or, while a handler of this peer runs, when its bracket closes.
  virtual void Close() noexcept;
  // A chosen menu item (a framework menu item) offered to the peer that has
  // the focus: true when the peer handled it. Base: not handled.
  virtual bool MenuAction(RuntimeObject* item) noexcept { (void)item; return false; }
  // The menus' states are being brought up to date while the peer has the
  // focus: it enables the commands it handles. Base: nothing.
  virtual void MenuItemsEnable() noexcept {}
  // A file item handed to the control (borrowed): FileItemObjectToControl
  // calls the first, FileItemObjectToControlFlagged the second with 1. The
  // result is not used. Base: nothing.
  virtual void ItemOperationA(FileSystemItem* item) noexcept { (void)item; }
  virtual void ItemOperationB(FileSystemItem* item, int32_t flag) noexcept { (void)item, (void)flag; }

  // The mouse in the containing window's coordinates, for the peer's own
  // events: what the window's per-control dispatch calls for a peer under
  // the pointer (peers with a native window of their own also call them
  // from their messages). Mouse down: true when the peer took the press
  // (later drags and the release then go to it) or went away meanwhile;
  // the caller must not touch a peer that went away. Drag and up: true
  // when the peer went away during its handler. Base: nothing taken.
  virtual bool MouseDownAt(int32_t x, int32_t y, uint32_t modifiers) noexcept {
    (void)x, (void)y, (void)modifiers;
    return false;
  }
  virtual bool MouseDragAt(int32_t x, int32_t y) noexcept {
    (void)x, (void)y;
    return false;
  }
  virtual bool MouseUpAt(int32_t x, int32_t y) noexcept {
    (void)x, (void)y;
    return false;
  }
  // Draws the peer into `context` with its top-left at (x, y) (window
  // coordinates of the context). Peers without a native window of their
  // own are drawn this way by their window's paint. Base: nothing.
  virtual void DrawIntoContext(DrawingContext* context, int32_t x, int32_t y) noexcept {
    (void)context, (void)x, (void)y;
  }

  // Drop types the control accepts: a drag over it whose package carries
  // one reaches its sink's drag and drop operations instead of its
  // window's events. DropTypeAdd: an entry type (kDragType*) and, for
  // folder items, a list of file-type names narrowing it (retained for the
  // peer; null for any); DropRawTypeAdd: raw data whose type text is the
  // four characters of `rawType`. Base: kept in dropTypes.
  virtual void DropTypeAdd(uint32_t type, StringRecord* typeNames) noexcept;
  virtual void DropRawTypeAdd(uint32_t rawType) noexcept;
  // True when the package carries a type the peer accepts.
  bool DropAccepts(RuntimeObject* package) const noexcept;

  // ---- Drags the window's view hands to the topmost control that takes
  // them (points relative to the control). A peer that drags within itself
  // takes its own drag whatever the package carries, so these are the
  // peer's: the bases ask DropAccepts and run the sink's operation in the
  // peer's event bracket with the package readable.
  virtual bool DragTakes(int32_t x, int32_t y, RuntimeObject* package) noexcept;
  // True when the peer went away; *accepted false when the handler refused.
  virtual bool DragOverPeer(int32_t x, int32_t y, RuntimeObject* package,
                            bool* accepted) noexcept;
  virtual void DragExitPeer(RuntimeObject* package) noexcept;
  virtual void DropPeer(int32_t x, int32_t y, int32_t action, RuntimeObject* package) noexcept;

  // ---- Input the window's view hands to its controls.

  // The peer's own wheel handling after the sink's (point relative to the
  // control); true when it took the wheel. Base: not taken.
  virtual bool MouseWheelOffer(int32_t x, int32_t y, int32_t dx, int32_t dy) noexcept;
  // The point of the last tracked mouse move over the peer, relative to
  // its control. Base: kept in trackedX/trackedY.
  virtual void TrackedPointSet(int32_t x, int32_t y) noexcept;
  // A character typed while the peer has the focus: offered to the sink's
  // key down, and when no handler took it, to the window's view.
  bool CharTyped(uint32_t code) noexcept override;
  // A key released while the peer has the focus: the sink's key up (which
  // never takes it), then the window's view.
  bool KeyReleased(uint32_t virtualKey) noexcept override;
  // Moves over the peer's own window reach the window's view (in its
  // coordinates), which tracks the controls under the mouse; leaving the
  // peer's window tells the view, which looks where the mouse went.
  bool MouseMove(int32_t x, int32_t y) noexcept override;
  void MouseLeft() noexcept override;

  PeerEventSink* sink = nullptr;        // the event sink the peer raises events through
  uint8_t sinkOwned = 0;                // 1: the peer deletes the sink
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
  StringRecord* helpText = nullptr;     // owned
  int32_t integerProperty = -1;
  uint8_t byteProperty = 0, secondFlag = 0, active = 0;
  uint8_t closing = 0;                  // set while the peer is torn down
  uint8_t closed = 0;                   // Close ran
  int32_t eventDepth = 0;               // open EventBegin/EventEnter brackets
  uint8_t mouseInside = 0;              // the view's tracked move entered the control
  uint8_t leaveArmed = 0;               // TrackMouseEvent waits to report the leave
  int32_t trackedX = 0, trackedY = 0;
  std::vector<DragAcceptedType> dropTypes;  // the names owned
};

// How many peers `peer` lies inside (0 for a peer directly in its window,
// or null): a peer is drawn over, and takes the mouse before, the peers it
// lies in.
int32_t ControlPeerDepth(const ControlPeer* peer) noexcept;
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
