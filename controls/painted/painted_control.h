// The custom-drawn control ("Canvas") and its subclass that shows a whole
// window inside another ("EmbeddedWindowControl"), with their shared peer.
//
// The control's appearance comes from user code: a backdrop picture and a
// Paint event with a graphics object and the rectangles to repaint. An
// opaque control (or one asked to double-buffer) paints through an
// offscreen 32-bit picture of its size, so the screen never shows a
// half-drawn state; the picture is kept while a Paint handler runs on it
// (the painting depth) even when the control is resized meanwhile.
//
// Presses go through the peer's double-click tracker exactly once each,
// so two presses within the platform's time and distance make one double
// click. Every handler that may close the control runs inside the peer's
// EventEnter/EventLeave bracket: once EventLeave reports the peer gone,
// nothing touches it again.
#pragma once

#include "controls/pattern/control_event_sink.h"
#include "graphics/pictures/dib_picture.h"
#include "shell/events/double_click.h"
#include "shell/painting/update_rects.h"

// Private data of both classes, after the control base.
struct PaintedControlData {
  UserControlData base;
  RuntimeObject* backdrop;      // picture object, retained
  RuntimeObject* graphics;      // the Graphics property's object, retained, made on first use
  int32_t backdropValue;        // the backdrop port's value at the last paint
  uint8_t acceptFocus, acceptTabs, eraseBackground, redrawOnResize;
  uint8_t doubleBuffer, transparent;
  uint8_t reserved[2];
  RuntimeObject* hostedWindow;  // window-hosting control only, retained
};
static_assert(sizeof(PaintedControlData) == 84);
static_assert(offsetof(PaintedControlData, backdrop) == 60);
static_assert(offsetof(PaintedControlData, backdropValue) == 68);
static_assert(offsetof(PaintedControlData, acceptFocus) == 72);
static_assert(offsetof(PaintedControlData, doubleBuffer) == 76);
static_assert(offsetof(PaintedControlData, hostedWindow) == 80);

RT_DECLARE_BUILTIN_CLASS(Canvas);
RT_DECLARE_BUILTIN_CLASS(EmbeddedWindowControl);

// The data of a custom-drawn (or window-hosting) control, or null.
PaintedControlData* PaintedControlOf(RuntimeObject* control) noexcept;
// True for a window-hosting control.
bool IsWindowHostControl(RuntimeObject* control) noexcept;

class PaintedControlView final : public ControlPeer {
 public:
  PaintedControlView(ControlPeer* parent, WindowView* view, RuntimeObject* control,
                     const PaintedControlData& data, bool host) noexcept;
  // Reports an owning control still attached; releases the offscreen
  // picture and the surface of the Graphics property.
  ~PaintedControlView() override;

  LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) noexcept override;
  // Gives the Graphics property's DC back, then ends the native window.
  bool BaseFinish() noexcept override;

  // Paints into `ctx` (a context on the control's own surface, window
  // coordinates) for the update rectangles (window coordinates).
  void PaintInto(DrawingContext* ctx, const ShortRect* rects, int32_t count) noexcept;
  // Draws the control into another context (printing, pictures): the
  // backdrop and the Paint event, the context's state restored after.
  void DrawInto(DrawingContext* target) noexcept;

  // The mouse, in window coordinates (see ControlPeer).
  bool MouseDownAt(int32_t x, int32_t y, uint32_t modifiers) noexcept override;
  bool MouseDragAt(int32_t x, int32_t y) noexcept override;
  bool MouseUpAt(int32_t x, int32_t y) noexcept override;
  // Native messages in the control's client coordinates.
  bool MouseDown(int32_t x, int32_t y, int32_t button) noexcept override;
  bool MouseUp(int32_t x, int32_t y, int32_t button) noexcept override;
  bool MouseMove(int32_t x, int32_t y) noexcept override;
  bool KeyDown(uint32_t virtualKey) noexcept override;
  bool CharTyped(uint32_t code) noexcept override;
  void FocusGained() noexcept override;
  void FocusLost() noexcept override;

  // Gives the peer's own window the keyboard focus and raises Activate.
  void FocusRequest() noexcept;
  // Raises Deactivate.
  void FocusRelease() noexcept;
  // Raises Notify, then refreshes the parent peer.
  void Notify() noexcept;

  bool FocusTake() noexcept override;
  void MoveTo(const ShortRect* rect, bool redraw) noexcept override;
  void BoundsSet(const ShortRect* rect) noexcept override;
  void BoundsChanged(bool repaint) noexcept override;
  void InvalidateArea(const ShortRect* rect, bool erase) noexcept override;
  void UserObjectAttach(RuntimeObject* userControl) noexcept override;

  // Queries.
  bool CanTakeFocus() noexcept;
  bool Buffered() noexcept;
  // The hosted window's colour (COLORREF) for a window-hosting control.
  bool BackdropColourQuery(uint32_t* colorRef) noexcept;
  // The bounds grown by 3 on each side (zeros when that is inverted).
  bool FocusRingRect(ShortRect* out) noexcept;
  bool EraseBackgroundQuery() const noexcept { return erase_ != 0; }

  void EraseBackgroundSet(bool erase) noexcept { erase_ = erase ? 1 : 0; }
  void TransparentSet(bool transparent) noexcept;
  // Scrolls (left, top, right, bottom), window coordinates, by (dx, dy).
  void ScrollArea(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t dx,
                  int32_t dy) noexcept;
  // A context on the control's own native window, borrowed (null without
  // one); the Graphics property's object draws through it.
  DrawingContext* SurfaceContext() noexcept;

  // ---- Window-hosting control: the hosted window's events (each false
  // without a hosted window, which is reported, or without a handler).
  bool CloseNotify() noexcept;
  bool MouseMoveAt(int32_t x, int32_t y) noexcept;
  bool MouseEnter() noexcept;
  bool MouseExit() noexcept;
  bool DropObject(RuntimeObject* dragObject, int32_t action) noexcept;
  bool MouseWheelAt(int32_t x, int32_t y, int32_t dx, int32_t dy) noexcept;
  bool PaintForward(RuntimeObject* graphics, RuntimeArray* rects) noexcept;
  // The key text (borrowed) to the hosted window's active windows from the
  // innermost out, until one takes it.
  bool KeyDownForward(StringRecord* text) noexcept;
  // Whether mouse tracking (enter or exit) and moves have handlers.
  bool MouseTrackingWanted() noexcept;
  bool MouseMoveWanted() noexcept;

  DibPicture* Offscreen() const noexcept { return offscreen_; }
  int32_t PaintingDepth() const noexcept { return paintingDepth_; }
  const DoubleClickTracker& Tracker() const noexcept { return tracker_; }
  uint8_t transparent = 0;
  uint8_t initialVisible = 1;

 private:
  PaintedControlData* Data() const noexcept;
  RuntimeObject* Hosted(const char* operation) const noexcept;
  void HostedRequestedSync() noexcept;
  // A move (release false) or release on the peer's window, client
  // coordinates, while a windowless control nested in it holds the press;
  // true when it was that control's, or the peer went away meanwhile.
  bool NestedPressForward(int32_t x, int32_t y, bool release) noexcept;
  void ReleaseOffscreen() noexcept;
  void ReleaseSurface() noexcept;
  bool EnsureOffscreen(int32_t width, int32_t height) noexcept;

  DibPicture* offscreen_ = nullptr;
  int32_t paintingDepth_ = 0;
  DoubleClickTracker tracker_{};
  uint8_t erase_ = 0;
  bool host_ = false;
  bool focusRaised_ = false;  // GotFocus raised, LostFocus not yet
  HDC surfaceDc_ = nullptr;
  WindowSurface* surface_ = nullptr;
  DrawingContext* surfaceContext_ = nullptr;  // the surface's, borrowed
};

// The process-wide flag set while a custom-drawn control runs its own key
// operation (double-click trackers record it with each press).
extern uint8_t PaintedKeyOperationActive;

// Registers both classes' open operations (ControlsInstall calls it).
void PaintedControlsInstall() noexcept;
// The hosted window of a window-hosting control, or null.
RuntimeObject* HostedWindowOfControl(RuntimeObject* control) noexcept;
// Makes `window` the control's hosted window (retained; the old one is let
// go as WindowHostRelease does) and marks the window as shown by it.
void WindowHostAttach(RuntimeObject* control, RuntimeObject* window) noexcept;
// Lets a window-hosting control's hosted window go: the hosted window's
// control table gives up its references (entries whose control is held
// elsewhere too stay), then the control's reference to the window goes.
void WindowHostRelease(RuntimeObject* control) noexcept;

// ---- Exported accessors: (control, ignored word[, value]) ----
RT_ENTRY RuntimeObject* PaintedBackdropGet(RuntimeObject* control, int32_t) noexcept;
RT_ENTRY void PaintedBackdropSet(RuntimeObject* control, int32_t, RuntimeObject* picture) noexcept;
RT_ENTRY RtBool PaintedAcceptFocusGet(RuntimeObject* control, int32_t) noexcept;
RT_ENTRY void PaintedAcceptFocusSet(RuntimeObject* control, int32_t, RtBool value) noexcept;
RT_ENTRY RtBool PaintedAcceptTabsGet(RuntimeObject* control, int32_t) noexcept;
RT_ENTRY void PaintedAcceptTabsSet(RuntimeObject* control, int32_t, RtBool value) noexcept;
RT_ENTRY RtBool PaintedRedrawOnResizeGet(RuntimeObject* control, int32_t) noexcept;
RT_ENTRY void PaintedRedrawOnResizeSet(RuntimeObject* control, int32_t, RtBool value) noexcept;
RT_ENTRY RtBool PaintedDoubleBufferGet(RuntimeObject* control, int32_t) noexcept;
RT_ENTRY void PaintedDoubleBufferSet(RuntimeObject* control, int32_t, RtBool value) noexcept;
RT_ENTRY RtBool PaintedEraseBackgroundGet(RuntimeObject* control, int32_t) noexcept;
RT_ENTRY void PaintedEraseBackgroundSet(RuntimeObject* control, int32_t, RtBool value) noexcept;
RT_ENTRY RtBool PaintedTransparentGet(RuntimeObject* control, int32_t) noexcept;
RT_ENTRY void PaintedTransparentSet(RuntimeObject* control, int32_t, RtBool value) noexcept;
// The control's graphics object (one reference for the caller), clipped to
// the control; null without a peer.
RT_ENTRY RuntimeObject* PaintedGraphicsGet(RuntimeObject* control, int32_t) noexcept;
// Scrolls (left, top, width, height) of the control (control coordinates;
// a width or height of -10000 is the control's) by (dx, dy); with
// moveControls the controls inside move along.
RT_ENTRY void PaintedScroll(RuntimeObject* control, int32_t dx, int32_t dy, int32_t left,
                            int32_t top, int32_t width, int32_t height,
                            RtBool moveControls) noexcept;
