// Top-level windows: the framework window object (built-in class "Window"),
// its native view, the frame table, building, closing with the right of
// refusal, the control table and the walks over a window's control tree.
//
// A window is a pair: the framework object, which user code sees and which
// holds the properties and the control table, and a UserWindowView, the
// native view that owns the top-level HWND. An open window is kept alive by
// its view's counted reference; closing gives it up.
//
// The shell does not know the controls' layout: what it needs of them
// (is an entry a control, its peer, connecting it to a view, its close
// event, closing its subtree, the window a window-hosting control shows) it
// asks through WindowControlServices, which the controls layer installs.
#pragma once

#include "core/containers/dyn_array.h"
#include "core/containers/string_hash_table.h"
#include "core/objects/class_ref.h"
#include "graphics/context/drawing_types.h"
#include "shell/windowing/control_peer.h"
#include "shell/windowing/window_view.h"

class UserWindowView;

// Private data of the window class (ClassPrivateData), laid out as the
// window's fields in their order.
struct UserWindowData {
  uint8_t visible;
  uint8_t styleBytes[5];
  uint8_t reserved0[2];
  UserWindowView* view;          // null while closed
  ShortRect requested;           // requested client bounds, screen coordinates
  ShortRect adjusted[2];         // the adjusted bounds at creation
  StringRecord* title;           // owned
  RuntimeObject* backdrop;       // retained
  int32_t backdropValue;
  int32_t frameType;             // 0..11
  int32_t placement;             // 0 = the frame's default
  int32_t appliedValue;
  int16_t sizeLimits[4];         // min width, min height, max width, max height; 0 = none
  uint8_t appliedFlag;
  uint8_t menuBarVisible;
  uint8_t fullScreen;
  uint8_t fullScreenRequested;
  StringHashTable* controls;     // owned, case-insensitive; each entry holds one reference
  RuntimeObject* menuBar;        // retained
  uint8_t openedOnce;
  uint8_t reserved1[3];
  StringHashTable* menuHandlers; // owned; deleted when the view closes
  RuntimeObject* hostControl;    // not counted
  RuntimeObject* embeddedInto;   // not counted
  uint8_t created;
  uint8_t reserved2[3];
  uint32_t backdropColour;       // framework colour 0x00RRGGBB, used when hasBackdropColour
  uint8_t hasBackdropColour;
  uint8_t reserved3[3];
};
static_assert(sizeof(UserWindowData) == 108);
static_assert(offsetof(UserWindowData, backdropColour) == 100);
static_assert(offsetof(UserWindowData, view) == 8);
static_assert(offsetof(UserWindowData, requested) == 12);
static_assert(offsetof(UserWindowData, title) == 36);
static_assert(offsetof(UserWindowData, frameType) == 48);
static_assert(offsetof(UserWindowData, sizeLimits) == 60);
static_assert(offsetof(UserWindowData, controls) == 72);
static_assert(offsetof(UserWindowData, menuHandlers) == 84);
static_assert(offsetof(UserWindowData, created) == 96);

RT_DECLARE_BUILTIN_CLASS(Window);

// What the window needs of its controls (filled by the controls layer).
struct WindowControlServices {
  // True for an instance of the control base class.
  bool (*isControl)(RuntimeObject* object);
  // The control's peer, or null.
  ControlPeer* (*peerOf)(RuntimeObject* control);
  // Connects a control without a peer to the view: points it to the view,
  // opens its peer and raises its opening event.
  void (*createControlView)(UserWindowView* view, RuntimeObject* control);
  // Raises the control's close event.
  void (*closeEventRaise)(RuntimeObject* control);
  // Closes the control and its descendants (their peers, their entries).
  void (*childControlsClose)(RuntimeObject* control);
  // Detaches and closes the control's peer only (the window closes and
  // keeps its table for the next opening).
  void (*peerClose)(RuntimeObject* control);
  // For a window-hosting control the window it shows, else null.
  RuntimeObject* (*hostedWindow)(RuntimeObject* control);
  // Gives the control the keyboard focus as the control's own focus setter
  // does (only a peer that accepts it, natively only in the active window).
  void (*focusSet)(RuntimeObject* control);
};
// Installs the services (copied); null restores the neutral ones (nothing
// is a control). Returns nothing: the controls layer installs once.
void WindowControlServicesSet(const WindowControlServices* services) noexcept;
const WindowControlServices& WindowControlServicesGet() noexcept;

// The native view of a framework window.
class UserWindowView final : public WindowView {
 public:
  // The build (the steps in their fixed order: native window, list, first
  // open event, container-open event, controls, open event). Holds one
  // reference to `window` until it closes.
  UserWindowView(RuntimeObject* window, int32_t styleCode) noexcept;
  // Gives up what the view still holds of its window.
  ~UserWindowView() override;

  bool CancelCloseRaise(bool appQuitting) noexcept override;
  bool CloseFromApplication() noexcept override;
  bool CloseRequested() noexcept override;
  bool SizeLimits(MINMAXINFO* info) noexcept override;
  // A closed view is deleted when its outermost message returns.
  LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) noexcept override;

  // Input and window events (shell/events/window_input.cpp): each raises
  // the window's event with the window first. A handler may close this
  // window or any other: the window is retained around every call, and
  // nothing of the view is touched once it reports closed.
  // Mouse down: true when the handler took it; the view then captures the
  // mouse until mouse up, so a drag that leaves the window is not lost.
  bool MouseDown(int32_t x, int32_t y, int32_t button) noexcept override;
  // Mouse up: releases the capture, returns the handler's result.
  bool MouseUp(int32_t x, int32_t y, int32_t button) noexcept override;
  // With the capture: the drag event; otherwise enter (the first move
  // inside) and move.
  bool MouseMove(int32_t x, int32_t y) noexcept override;
  // The wheel event with (x, y, 0, lines): lines positive away from the
  // user turned into the framework's downward-positive count.
  bool MouseWheel(int32_t x, int32_t y, int32_t delta) noexcept override;
  // A character: codes below 128 go through WindowCharacterDispatch, the
  // others raise the key-down event with their UTF-8 text.
  bool CharTyped(uint32_t code) noexcept override;
  void Activated(bool active) noexcept override;
  void Resized(bool live) noexcept override;
  // The mouse left the client area (WM_MOUSELEAVE of the view or of one of
  // its control peers): unless it is still over the view or a window inside
  // it, every control it was in exits, then the window.
  void MouseLeft() noexcept override;
  // The window moved (WM_MOVE).
  void MovedNotify() noexcept;
  // A key went up (WM_KEYUP): the key-up event with the key's character.
  bool KeyReleased(uint32_t virtualKey) noexcept override;
  // The drop side, called by the drop handling with the package being
  // dragged over the window (the package is readable while the handlers
  // run). Enter and exit pass the handler's result back; drag over is true
  // (accept) unless a handler refused; a drop raises only for a package.
  bool DragEntered(RuntimeObject* package) noexcept;
  bool DragExited(RuntimeObject* package) noexcept;
  bool DragOverAt(int32_t x, int32_t y, RuntimeObject* package) noexcept;
  void Dropped(RuntimeObject* package) noexcept;
  // WM_CONTEXTMENU (shell/menus/menu_dispatch.cpp): the contextual menu of
  // the control under the point, or of the window.
  bool ContextMenu(int32_t screenX, int32_t screenY) noexcept override;

  // WM_PAINT (shell/painting/window_paint.cpp): the backdrop picture, then
  // the paint event with a graphics object and the update rectangles: every
  // rectangle of the update region (taken before the paint validates it),
  // or the dirty rectangle alone when the region gives none.
  bool Paint(HDC dc, const RECT& dirty) noexcept override;
  bool PaintRects(HDC dc, const ShortRect* rects, int32_t count) noexcept;
  void PaintMessage() noexcept;
  uint8_t mouseInside = 0;
  uint8_t leaveArmed = 0;   // TrackMouseEvent waits to report the leave

  // Per-control input (shell/events/control_dispatch.cpp). Every walk
  // holds each collected control, and the view itself, for the walk.
  // The tracked move: controls the point left get their exit event, then
  // every visible control under the point (nested ones too) gets enter
  // (the first time) and move, then the window's move event.
  void TrackedMouseMove(int32_t x, int32_t y) noexcept;
  // The mouse left the window: every control it was inside exits.
  // False when the view closed or a handler ended the walk.
  bool ControlsMouseExit() noexcept;
  // Offers the wheel (client point) to the visible child peer under it,
  // last first: its sink, then the peer's own handling. True when taken
  // or when the view closed meanwhile.
  bool WheelOfferToControls(int32_t x, int32_t y, int32_t dx, int32_t dy) noexcept;
  // Deactivation keeps the focused peer of this view as the one to
  // restore and takes the keyboard focus away; activation gives it back
  // (not for the style codes 1 and 7). True when a peer got the focus.
  void FocusSaveOnDeactivate() noexcept;
  bool FocusRestoreOnActivate() noexcept;
  // Shows the cursor of the control the mouse is over.
  bool CursorWanted() noexcept override;
  // The base handling of a press (client point): offered to the shown
  // peers without a native window of their own under the point, topmost
  // first, until one takes it (each peer applies its own enabled rule).
  // The control that took it gets the drags and the release, wherever
  // they fall, and the view keeps the mouse captured until the release.
  // True when a peer took the press, or the view or the peer went away
  // meanwhile.
  bool WindowlessMouseDown(int32_t x, int32_t y, uint32_t modifiers) noexcept;
  // While a windowless control holds the press: the drag or the release
  // reaches it (the release ends the press and the capture). False when no
  // press is held.
  bool PressDrag(int32_t x, int32_t y) noexcept;
  bool PressRelease(int32_t x, int32_t y) noexcept;
  // Ends a held press without telling the control (the capture went
  // elsewhere, or the window closes).
  void PressForget() noexcept;

  // Full-screen state: the frame is taken off and the window covers its
  // monitor; leaving puts the frame and the window's place back.
  void FullScreenEnter() noexcept;
  void FullScreenLeave() noexcept;
  // Drags over the window's controls (client point). The topmost shown
  // control under the point whose peer takes the drag (DragTakes: by
  // default a type the package carries) gets it: its sink's drag enter when the drag reaches it, drag
  // over (its answer: *accepted false when its handler refused), drag exit
  // when the drag moves off it or leaves the window. True when a control
  // took the drag over, or the view went away (*accepted false); false
  // leaves the drag to the window's own events.
  bool DragOverControls(int32_t x, int32_t y, RuntimeObject* package, bool* accepted) noexcept;
  // The drag left the window: the control under it gets its drag exit.
  // False when the view went away during the handler.
  bool DragControlLeave(RuntimeObject* package) noexcept;
  // The drop: the control that took the last drag over gets it (its
  // sink's drop with the point relative to it and the action). True when a
  // control took it.
  bool DropOnControl(RuntimeObject* package) noexcept;
  // Forgets the control under the drag without telling it.
  void DragControlForget() noexcept;

  RuntimeObject* window = nullptr;   // counted while open
  int32_t placementCode = -2;
  uint8_t shown = 0, maximised = 0, minimised = 0;
  void* maximiseHandler = nullptr;
  void* minimiseHandler = nullptr;
  void* restoreHandler = nullptr;
  // What full screen took away, put back when it is left.
  LONG savedStyle = 0;
  RECT savedFrame{};
  int32_t messageDepth = 0;
  void* dropTarget = nullptr;        // the view's OLE drop target (shell/drag/drag_data.h)
  RuntimeObject* pressControl = nullptr;  // counted: the windowless control holding the press
  RuntimeObject* dragControl = nullptr;   // counted: the control under the drag
  int32_t dragX = 0, dragY = 0;           // the last drag over's point, relative to it
};

// Raises the key-down event with the one-byte text of `character` (a code
// below 128) on the active windows of the view's window (it and the
// windows it hosts), innermost first: a hosted window whose host control
// is disabled and a window not yet created are skipped. True when a
// handler took it or the view closed meanwhile. A null view gives false.
bool WindowCharacterDispatch(UserWindowView* view, uint8_t character) noexcept;
// The close events of a closing view: every control's (last to first; a
// control that has the focus loses it first), then the window's.
void WindowCloseEventsRaise(UserWindowView* view) noexcept;

// The window's private data, or null (for null or another class).
UserWindowData* UserWindowOf(RuntimeObject* window) noexcept;
// The window class's reference, its events resolved.
RT_ENTRY ClassRef* WindowClassRef() noexcept;
// The handler of window event `event` (WindowEvent), or null.
void* WindowEventHandler(RuntimeObject* window, int event) noexcept;

// {style code, default placement} of a frame type; a type outside 0..11 is
// reported and takes the last row.
struct WindowFrame {
  int32_t styleCode;
  int32_t defaultPlacement;
};
WindowFrame WindowFrameFor(int32_t frameType) noexcept;
// The view's placement code from the window's placement field: 1 -> -1,
// 2 -> -3, any other -> -2.
int32_t WindowPlacementCodeFor(int32_t placement) noexcept;
// Places requested client bounds for a placement inside `workArea` (the
// screen's work area): 0 and 1 keep them, 2 centres them, 3 centres them
// at a third of the height (alerts), 4 staggers them below the front
// window. Pure: no platform call.
void WindowPlacementAdjust(ShortRect* bounds, int32_t placement, const RECT& workArea,
                           const ShortRect* front) noexcept;

// ---- Exported entries -------------------------------------------------------------

// Builds and opens the window's native view (see UserWindowView). A window
// that already has a view is only brought to the front.
RT_ENTRY void WindowCreateView(RuntimeObject* window) noexcept;
// Closes the window with the right of refusal (unless appQuitting): true
// only when a window of its tree refused.
RT_ENTRY RtBool WindowClose(RuntimeObject* window, RtBool appQuitting) noexcept;
// Finishes a view (its close): close events, the control table gives up its
// references, the window is released, the native window goes.
void WindowCloseFinish(UserWindowView* view) noexcept;
// Closes every view of the native window list (no refusal).
RT_ENTRY void NativeWindowsCloseAll() noexcept;
// The window's own view, else its host control's view, else null.
RT_ENTRY UserWindowView* WindowViewOf(RuntimeObject* window) noexcept;
// Copies each non-zero size limit into `limits` in the order min height,
// min width, max height, max width.
RT_ENTRY void WindowSizeLimitsGet(UserWindowView* view, int16_t* limits) noexcept;
RT_ENTRY void WindowMaximizeApply(UserWindowView* view) noexcept;
RT_ENTRY void WindowMinimizeApply(UserWindowView* view) noexcept;
RT_ENTRY void WindowRestoreApply(UserWindowView* view) noexcept;

// The control table: `WindowControlAdd` enters a control under its name
// (the table takes one reference; an entry of the same key is replaced and
// released). Names are matched without regard to letter case.
RT_ENTRY void WindowControlAdd(RuntimeObject* window, StringRecord** name,
                               RuntimeObject* control) noexcept;
// The control under `name` (not counted), or null.
RT_ENTRY RuntimeObject* WindowControlByName(RuntimeObject* window, StringRecord** name) noexcept;
// The same with one reference for the caller.
RT_ENTRY RuntimeObject* WindowControlByNameRetained(RuntimeObject* window,
                                                    StringRecord** name) noexcept;
// The member `index` of the control array `name` (taken over), one
// reference for the caller.
RT_ENTRY RuntimeObject* WindowControlByNameIndex(RuntimeObject* window, StringByValue name,
                                                 int32_t index) noexcept;
// True when the name (UTF-8) is a key of the table.
RT_ENTRY RtBool WindowControlNameExists(StringHashTable* table, StringRecord** name) noexcept;
// The key of a control-array member: name + separator + decimal index (a
// new record, the caller's reference).
StringRecord* ControlArrayKey(StringRecord* name, int32_t index) noexcept;

// Walks over a window's control tree; each appends words to `out` (the
// entries are not counted: the caller keeps the tree alive while it uses
// them). See the design at the top.
RT_ENTRY void ControlTreeCollectAll(RuntimeObject* window, DynArray* out) noexcept;
RT_ENTRY void ControlTreeCollectEntries(RuntimeObject* window, DynArray* out) noexcept;
RT_ENTRY void ControlTreeCollectControls(RuntimeObject* window, DynArray* out) noexcept;
RT_ENTRY void ControlTreeCollectActive(RuntimeObject* window, DynArray* out) noexcept;

// Plain accessors (window, ignored word[, value]).
RT_ENTRY int32_t WindowPlacementGet(RuntimeObject* window, int32_t) noexcept;
RT_ENTRY void WindowPlacementSet(RuntimeObject* window, int32_t, int32_t value) noexcept;
RT_ENTRY int32_t WindowFrameTypeGet(RuntimeObject* window, int32_t) noexcept;
RT_ENTRY void WindowFrameTypeSet(RuntimeObject* window, int32_t, int32_t value) noexcept;
RT_ENTRY RtBool WindowStyleByteGet(RuntimeObject* window, int32_t which) noexcept;
RT_ENTRY void WindowStyleByteSet(RuntimeObject* window, int32_t which, RtBool value) noexcept;
RT_ENTRY RtBool WindowVisibleGet(RuntimeObject* window, int32_t) noexcept;
RT_ENTRY void WindowVisibleSet(RuntimeObject* window, int32_t, RtBool value) noexcept;
// The title with one reference for the caller; the setter retains it and
// retitles an open view.
RT_ENTRY StringRecord* WindowTitleGet(RuntimeObject* window, int32_t) noexcept;
RT_ENTRY void WindowTitleSet(RuntimeObject* window, int32_t, StringRecordRef title) noexcept;
RT_ENTRY RuntimeObject* WindowBackdropGet(RuntimeObject* window, int32_t) noexcept;
// Requested client bounds (screen coordinates), saturated to 16 bits.
RT_ENTRY void WindowBoundsSet(RuntimeObject* window, int32_t left, int32_t top, int32_t width,
                              int32_t height) noexcept;
// The client bounds in screen coordinates (the requested ones while
// closed; an open window's moves and resizes update them).
RT_ENTRY int32_t WindowLeftGet(RuntimeObject* window, int32_t) noexcept;
RT_ENTRY int32_t WindowTopGet(RuntimeObject* window, int32_t) noexcept;
RT_ENTRY int32_t WindowWidthGet(RuntimeObject* window, int32_t) noexcept;
RT_ENTRY int32_t WindowHeightGet(RuntimeObject* window, int32_t) noexcept;
// The size limits (0: none).
RT_ENTRY int32_t WindowMinWidthGet(RuntimeObject* window, int32_t) noexcept;
RT_ENTRY int32_t WindowMinHeightGet(RuntimeObject* window, int32_t) noexcept;
RT_ENTRY int32_t WindowMaxWidthGet(RuntimeObject* window, int32_t) noexcept;
RT_ENTRY int32_t WindowMaxHeightGet(RuntimeObject* window, int32_t) noexcept;
// True when the user can resize the window: an open window's native frame,
// else the frame its frame type gives; never while full screen.
RT_ENTRY RtBool WindowResizeableGet(RuntimeObject* window, int32_t) noexcept;
// The full-screen state. Set on a closed window, it is requested and
// entered when the window is built; cleared, the request goes too.
RT_ENTRY RtBool WindowFullScreenGet(RuntimeObject* window, int32_t) noexcept;
RT_ENTRY void WindowFullScreenSet(RuntimeObject* window, int32_t, RtBool value) noexcept;
// The control that has the window's focus (one reference for the caller),
// or null.
RT_ENTRY RuntimeObject* WindowFocusGet(RuntimeObject* window, int32_t) noexcept;
// The number of controls in the window, nested ones included.
RT_ENTRY int32_t WindowControlCountGet(RuntimeObject* window, int32_t) noexcept;
// The mouse position in the window's client coordinates (0 while closed).
RT_ENTRY int32_t WindowMouseXGet(RuntimeObject* window, int32_t) noexcept;
RT_ENTRY int32_t WindowMouseYGet(RuntimeObject* window, int32_t) noexcept;
