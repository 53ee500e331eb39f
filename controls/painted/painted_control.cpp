/*
 * Backs a control whose content is drawn by user code, and a variant that hosts a whole window
 * inside itself. The data record belongs to the control object; the peer is created from it on
 * opening, keeps copies of some flags, and turns native messages into calls of event handlers.
 * Painting goes through an offscreen picture or straight to the surface. For a hosting control
 * many events go to the hosted window's handlers instead. A handler may close the control, so many
 * calls stand between EventEnter and EventLeave, and a true EventLeave means the peer is gone.
 */
#include "controls/painted/painted_control.h"

#include <algorithm>
#include <vector>

#include "controls/container/control_container.h"
#include "controls/pattern/control_names.h"
#include "core/base/check.h"
#include "core/base/memory.h"
#include "core/containers/dyn_array.h"
#include "core/objects/class_descriptor.h"
#include "core/objects/object_hold.h"
#include "graphics/context/drawing_state.h"
#include "graphics/objects/graphics_object.h"
#include "graphics/objects/picture_object.h"
#include "shell/app/shell_names.h"
#include "shell/events/control_input.h"
#include "shell/painting/window_paint.h"
#include "shell/windows/user_window.h"
#include "values/arrays/array.h"

uint8_t PaintedKeyOperationActive = 0;

namespace {

void PaintedConstruct(void* privateData, RuntimeObject*) {
  auto* d = static_cast<PaintedControlData*>(privateData);
  ControlBaseConstruct(&d->base);
  d->transparent = 1;
}

void PaintedDestruct(void* privateData, RuntimeObject* control) {
  // The peer goes first, so it never reads what is released here.
  ControlDestroyHook(control);
  auto* d = static_cast<PaintedControlData*>(privateData);
  if (d->hostedWindow) WindowHostRelease(control);
  ObjectRelease(d->backdrop);
  d->backdrop = nullptr;
  // User code may still hold the Graphics object, so it is cut off from the drawing context before
  // this reference goes.
  if (d->graphics) GraphicsObjectContextSet(d->graphics, nullptr);
  ObjectRelease(d->graphics);
  d->graphics = nullptr;
}

void HostConstruct(void* privateData, RuntimeObject* control) {
  PaintedConstruct(privateData, control);
  auto* d = static_cast<PaintedControlData*>(privateData);
  d->base.enabled = 1;
  d->base.secondFlag = 1;
}

const ClassDescriptorOperations kPaintedOperations = {&PaintedConstruct, &PaintedDestruct};
const ClassDescriptorOperations kHostOperations = {&HostConstruct, &PaintedDestruct};

using PaintHandler = int32_t (*)(RuntimeObject*, RuntimeObject*, RuntimeArray*);
using XYHandler = int32_t (*)(RuntimeObject*, int32_t, int32_t);
using PlainHandler = int32_t (*)(RuntimeObject*);

int32_t Slot(int event) { return ControlEventSlot(kPaintedControl, event); }

// A handler's boolean answer is read from its low byte only: 0x100 counts as false and 0x101 as
// true.
bool LowByte(int32_t v) { return (v & 0xFF) != 0; }

int32_t Width(const ShortRect& r) { return r.right - r.left; }
int32_t Height(const ShortRect& r) { return r.bottom - r.top; }

// A COLORREF holds red in its low byte: 0x00FF8040 gives red 0x40, green 0x80 and blue 0xFF.
DrawColour ColourOfColorRef(uint32_t c) {
  return DrawColour{uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16), 0};
}

// Fills `rect` of `ctx` with `colour`, leaving the context's colour as it was.
void FillWith(DrawingContext* ctx, const ShortRect& rect, DrawColour colour) {
  const DrawColour saved = ctx->Colour();
  ctx->ColourSet(colour);
  ctx->FillRect(&rect);
  ctx->ColourSet(saved);
}

RuntimeArray* EmptyObjectArray() { return ArrayNew1(kArrayKindObject, -1); }
void ReleaseArray(RuntimeArray* a) { ObjectRelease(reinterpret_cast<RuntimeObject*>(a)); }

// Creates the peer for a control being opened; false leaves the control without one. A hosting
// control first takes its size from the hosted window: with left 10 and a requested width of 200,
// right becomes 210, while its own top left stays.
bool PaintedOpen(RuntimeObject* control, ControlPeer* parentPeer) {
  PaintedControlData* d = PaintedControlOf(control);
  if (!d) return false;
  const bool host = IsWindowHostControl(control);
  if (host) {
    UserWindowData* w = UserWindowOf(d->hostedWindow);
    if (!w) {
      RT_CHECK_FAILED("a window-hosting control opens without a hosted window");
      return false;
    }
    const ShortRect& r = w->requested;
    d->base.bounds.bottom = ShortClamp(int32_t(d->base.bounds.top) + Height(r));
    d->base.bounds.right = ShortClamp(int32_t(d->base.bounds.left) + Width(r));
    d->acceptTabs = 1;
  }
  auto* peer = new (std::nothrow)
      PaintedControlView(parentPeer, parentPeer ? nullptr : d->base.view, control, *d, host);
  if (!peer) return false;
  if (PicturePort* port = PicturePortOf(d->backdrop)) port->PicturePortNotify();
  // Set before OpenIn, so that PeerOf can find the peer while the opening runs.
  d->base.peer = peer;
  if (!peer->OpenIn(parentPeer)) {
    d->base.peer = nullptr;
    // Detached first, because the destructor reports a check failure for a peer that still has its
    // control.
    peer->UserObjectAttach(nullptr);
    delete peer;
    return false;
  }
  return true;
}

// Null when the control is of another class or has no peer, so the accessors below test the peer
// before using it.
PaintedControlView* PeerOf(RuntimeObject* control) {
  PaintedControlData* d = PaintedControlOf(control);
  return d ? dynamic_cast<PaintedControlView*>(d->base.peer) : nullptr;
}

}  // namespace

RT_DEFINE_BUILTIN_CLASS(Canvas, &ControlClass, &ControlDescriptor, sizeof(RuntimeObject),
                        PaintedControlData, &kPaintedOperations);
RT_DEFINE_BUILTIN_CLASS(EmbeddedWindowControl, &CanvasClass, &CanvasDescriptor,
                        sizeof(RuntimeObject), PaintedControlData, &kHostOperations);

// Gives null for null and for an object of another class; hosting controls pass too, as their
// class derives from Canvas.
PaintedControlData* PaintedControlOf(RuntimeObject* control) noexcept {
  if (!control || !ObjectIsA(control, CanvasDescriptor.linkedClass)) return nullptr;
  return static_cast<PaintedControlData*>(ClassPrivateData(&CanvasDescriptor, control));
}

bool IsWindowHostControl(RuntimeObject* control) noexcept {
  return control && EmbeddedWindowControlDescriptor.linkedClass &&
         ObjectIsA(control, EmbeddedWindowControlDescriptor.linkedClass);
}

void PaintedControlsInstall() noexcept {
  ControlClassOpenRegister(&CanvasDescriptor, &PaintedOpen);
  ControlClassOpenRegister(&EmbeddedWindowControlDescriptor, &PaintedOpen);
}

RuntimeObject* HostedWindowOfControl(RuntimeObject* control) noexcept {
  if (!IsWindowHostControl(control)) return nullptr;
  PaintedControlData* d = PaintedControlOf(control);
  return d ? d->hostedWindow : nullptr;
}

// The control holds a reference to the window, while the window's hostControl points back without
// one, so WindowHostRelease must clear it. Attaching the window already hosted changes nothing,
// and an object that is not a window leaves the control with none.
void WindowHostAttach(RuntimeObject* control, RuntimeObject* window) noexcept {
  PaintedControlData* d = PaintedControlOf(control);
  if (!d || !IsWindowHostControl(control)) {
    RT_CHECK_FAILED("attaching a window to a control that hosts none");
    return;
  }
  if (d->hostedWindow == window) return;
  if (d->hostedWindow) WindowHostRelease(control);
  if (UserWindowData* w = UserWindowOf(window)) {
    ObjectRetain(window);
    d->hostedWindow = window;
    w->hostControl = control;
  }
}

// Undoes the attachment and drops the table's references to the window's controls. hostedWindow is
// cleared before anything is released, so a nested call finds nothing left to do.
void WindowHostRelease(RuntimeObject* control) noexcept {
  PaintedControlData* d = PaintedControlOf(control);
  RuntimeObject* window = d ? d->hostedWindow : nullptr;
  UserWindowData* w = UserWindowOf(window);
  if (!w) return;
  d->hostedWindow = nullptr;
  if (StringHashTable* table = w->controls) {
    StringHashTableIterator* it = StringHashTableIteratorNew(table);
    while (it && StringHashTableIteratorNext(it)) {
      auto* entry = static_cast<RuntimeObject*>(StringHashTableIteratorValue(it));
      // Read before the release: an entry whose control user code still
      // holds stays in the table (without the table's reference).
      const bool heldElsewhere = entry && UserControlOf(entry) && entry->count > 1;
      ObjectRelease(entry);
      // With a count of 1 before the release only the table held the control, and the entry is
      // removed; with 2 it remains.
      if (!heldElsewhere) StringHashTableIteratorRemove(it);
    }
    if (it) StringHashTableIteratorDelete(it, 1);
  }
  // Left alone if the window has another host by now. The reference to the window goes last, since
  // w is part of that window.
  if (w->hostControl == control) w->hostControl = nullptr;
  ObjectRelease(window);
}

// ---- The peer -------------------------------------------------------------------------

PaintedControlView::PaintedControlView(ControlPeer* parentPeer, WindowView* view,
                                       RuntimeObject* owner, const PaintedControlData& data,
                                       bool host) noexcept
    : ControlPeer(parentPeer, view, data.base.page, nullptr, 0, 0, data.base.visible != 0,
                  ShortRectPackFirst(data.base.bounds.top, data.base.bounds.left),
                  ShortRectPackFirst(data.base.bounds.bottom, data.base.bounds.right)),
      erase_(data.eraseBackground), host_(host) {
  transparent = data.transparent;
  initialVisible = data.base.visible;
  enabled = data.base.enabled;
  control = owner;
  // Starts with no earlier press position; the distances a second press may lie away come from the
  // system's double-click metrics.
  tracker_.lastX = -1;
  tracker_.lastY = -1;
  tracker_.maxDistanceX = GetSystemMetrics(SM_CXDOUBLECLK);
  tracker_.maxDistanceY = GetSystemMetrics(SM_CYDOUBLECLK);
}

// Expects UserObjectAttach(nullptr) to have come first. Inside a destructor BaseFinish resolves to
// this class's own, which returns the DC before the base finishes.
PaintedControlView::~PaintedControlView() {
  if (control) RT_CHECK_FAILED("a custom-drawn peer destroyed with its control attached");
  ReleaseOffscreen();
  BaseFinish();
}

// The surface goes before the DC it draws on, and surfaceContext_ is only borrowed, so it is just
// cleared. WM_DESTROY and BaseFinish both come here: the second call finds null fields and does
// nothing.
void PaintedControlView::ReleaseSurface() noexcept {
  delete surface_;  // detaches the Graphics property's context
  surface_ = nullptr;
  surfaceContext_ = nullptr;
  if (surfaceDc_ && Handle()) ReleaseDC(Handle(), surfaceDc_);
  surfaceDc_ = nullptr;
}

bool PaintedControlView::BaseFinish() noexcept {
  // The DC belongs to the native window: it goes back before the window.
  ReleaseSurface();
  return ControlPeer::BaseFinish();
}

PaintedControlData* PaintedControlView::Data() const noexcept { return PaintedControlOf(control); }

RuntimeObject* PaintedControlView::Hosted(const char* operation) const noexcept {
  PaintedControlData* d = Data();
  RuntimeObject* w = d ? d->hostedWindow : nullptr;
  if (!w) CheckFailed(__FILE__, __LINE__, "a window-hosting peer without its window", operation, "");
  return w;
}

// Does nothing while a paint handler is drawing into the picture, so a nested call cannot take it
// away.
void PaintedControlView::ReleaseOffscreen() noexcept {
  if (!offscreen_ || paintingDepth_ > 0) return;
  PicturePortRelease(offscreen_);
  offscreen_ = nullptr;
}

// Makes sure there is a picture of the given size. During a nested paint the one in use is kept
// whatever its size. False makes PaintInto draw straight onto its context.
bool PaintedControlView::EnsureOffscreen(int32_t width, int32_t height) noexcept {
  if (offscreen_ && (paintingDepth_ > 0 ||
                     (offscreen_->Width() == width && offscreen_->Height() == height)))
    return true;
  ReleaseOffscreen();
  DibPicture* p = DibPictureNew(32, ShortRectPackFirst(0, 0),
                                ShortRectPackFirst(ShortClamp(height), ShortClamp(width)));
  if (p && !p->IsValid()) {
    PicturePortRelease(p);
    p = nullptr;
  }
  offscreen_ = p;
  return p != nullptr;
}

LRESULT PaintedControlView::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) noexcept {
  switch (message) {
    case WM_ERASEBKGND:
      return 1;  // the paint fills the background itself
    case WM_DESTROY:
      // Also when the containing window goes first, taking this one along.
      ReleaseSurface();
      return ControlPeer::OnMessage(message, wParam, lParam);
    case WM_PAINT: {
      HWND self = Handle();
      // Read before BeginPaint, which empties the window's update region. The rectangles are
      // offset by the control's corner, and PaintInto takes that off again.
      std::vector<ShortRect> rects = UpdateRegionRects(self, bounds.left, bounds.top);
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(self, &ps);
      if (dc) {
        WindowSurface surface(dc, bounds, false);
        if (DrawingContext* ctx = surface.ContextNew()) {
          // The peer may close inside the handler: it is kept until the
          // bracket closes, and the surface goes before EndPaint.
          PaintInto(ctx, rects.data(), int32_t(rects.size()));
          DrawingContextRelease(ctx);
        }
      }
      // Uses the handle read at the start, since the peer may have closed during the paint.
      EndPaint(self, &ps);
      return 0;
    }
    default:
      return ControlPeer::OnMessage(message, wParam, lParam);
  }
}

// An opaque control is to be composed offscreen, a transparent one only when double buffering is
// asked for. PaintInto still goes direct when the background is not erased or no picture can be
// made.
bool PaintedControlView::Buffered() noexcept {
  PaintedControlData* d = Data();
  if (!d) {
    RT_CHECK_FAILED("buffered query of a custom-drawn peer without its control");
    return !transparent;
  }
  return d->doubleBuffer || !d->transparent;
}

// Paints in layers: background, hosted window's colour, backdrop picture, the handler's drawing,
// nested windowless controls, then the copy to ctx when buffered. After a handler that closed the
// peer only locals and arguments are used.
void PaintedControlView::PaintInto(DrawingContext* ctx, const ShortRect* rects,
                                   int32_t count) noexcept {
  if (!ctx || !visible || Width(bounds) <= 0 || Height(bounds) <= 0) return;
  RuntimeObject* owner = control;
  PaintedControlData* d = Data();
  if (!d) return;
  ObjectHold hold(owner);
  ctx->DrawBegin();
  const int32_t w = Width(bounds), h = Height(bounds);
  bool buffered = Buffered();
  DrawingContext* pictureCtx = nullptr;
  if (erase_) {
    if (buffered && EnsureOffscreen(w, h)) pictureCtx = offscreen_->PictureContextNew();
    DrawingContext* target = pictureCtx ? pictureCtx : ctx;
    // The fields run top, left, bottom, right, so h comes before w. The picture starts at (0, 0),
    // while direct drawing uses the position in bounds.
    const ShortRect area = pictureCtx ? ShortRect{0, 0, int16_t(h), int16_t(w)} : bounds;
    // The button face colour stands unless the window supplies a backdrop colour of its own.
    uint32_t colorRef = GetSysColor(COLOR_BTNFACE);
    WindowBackdropColourRef(d->base.window, &colorRef);
    FillWith(target, area, ColourOfColorRef(colorRef));
  } else {
    // Without an erased background there is nothing to compose offscreen:
    // the control draws straight onto its surface.
    ReleaseOffscreen();
    buffered = false;
  }
  if (buffered && !pictureCtx) buffered = false;
  // The picture outlives its context even when the handler closes the
  // peer (whose destructor lets its own reference go).
  DibPicture* held = pictureCtx ? offscreen_ : nullptr;
  if (held) held->Retain();
  DrawingContext* target = buffered ? pictureCtx : ctx;
  const ShortRect area = buffered ? ShortRect{0, 0, int16_t(h), int16_t(w)} : bounds;
  if (host_) {
    if (UserWindowData* hw = UserWindowOf(Hosted("paint"))) {
      if (hw->hasBackdropColour)
        FillWith(target, area, DrawColour::FromFrameworkColour(hw->backdropColour));
    }
  }
  if (PicturePort* port = PicturePortOf(d->backdrop)) {
    int32_t value = 0;
    d->backdropValue = port->CurrentValueGet(&value);
    target->PictureDrawAt(area.left, area.top, port, 0, 0, port->Width(), port->Height(),
                          PictureTransparentGet(d->backdrop) != 0);
  }
  auto handler = reinterpret_cast<PaintHandler>(ControlHandler(owner, Slot(kPaintedEventPaint)));
  bool gone = false;
  if (handler) {
    RuntimeObject* graphics = GraphicsObjectNew(target);
    RuntimeArray* array = nullptr;
    if (buffered) {
      // A buffered paint redraws the whole picture, so the handler gets an empty list; a direct
      // one gets the update rectangles. With bounds.left 100, a rectangle from 130 to 150 reaches
      // it as 30 to 50.
      array = EmptyObjectArray();
    } else {
      // The handler draws in the control's own coordinates.
      std::vector<ShortRect> own;
      try {
        for (int32_t i = 0; rects && i < count; ++i)
          own.push_back(ShortRectMake(int32_t(rects[i].top) - bounds.top,
                                      int32_t(rects[i].left) - bounds.left,
                                      int32_t(rects[i].bottom) - bounds.top,
                                      int32_t(rects[i].right) - bounds.left));
      } catch (...) {
        // An exception must not leave this noexcept function; after a failed allocation the
        // handler gets an empty list.
        own.clear();
      }
      array = PaintedControlUpdateRects(own.data(), int32_t(own.size()));
    }
    const int32_t originX = ctx->OriginX(), originY = ctx->OriginY();
    // Moves the origin so that the handler's (0, 0) falls on the control's top left corner; in the
    // picture it is there already.
    if (!buffered) ctx->OriginSet(originX - bounds.left, originY - bounds.top);
    if (graphics && array && EventEnter()) {
      if (buffered) ++paintingDepth_;
      handler(owner, graphics, array);
      if (buffered) --paintingDepth_;
      // The handler may have kept the Graphics object, which must not go on pointing at a context
      // that ends with this paint.
      GraphicsObjectContextSet(graphics, nullptr);
      gone = EventLeave();
    }
    // The context is the caller's: its origin comes back either way.
    if (!buffered) ctx->OriginSet(originX, originY);
    ReleaseArray(array);
    ObjectRelease(graphics);
  }
  if (!gone) {
    // The controls without a window of their own nested in this one lie
    // under its window: only this paint shows them, over its content.
    if (!children.empty()) {
      // Keeps nested controls from drawing past this one's edges, and gives the clip back on
      // leaving the scope.
      ClipRegionSaver clip(target);
      target->ClipRectSet(&area);
      NestedWindowlessControlsDraw(this, target, buffered ? bounds.left : 0,
                                   buffered ? bounds.top : 0);
    }
    if (buffered) {
      pictureCtx->DrawEnd();
      ctx->PictureDrawAt(bounds.left, bounds.top, held, 0, 0, w, h, false);
    }
    ctx->DrawBegin();
  }
  if (pictureCtx) {
    pictureCtx->DrawEnd();
    DrawingContextRelease(pictureCtx);
  }
  PicturePortRelease(held);
}

// Draws the control into a context of the caller's, at bounds, with no background fill and no
// buffer. The result of EventLeave is not needed, because only locals are touched after the
// handler.
void PaintedControlView::DrawInto(DrawingContext* target) noexcept {
  if (!target || !visible) return;
  RuntimeObject* owner = control;
  PaintedControlData* d = Data();
  if (!d) return;
  ObjectHold hold(owner);
  const int32_t w = Width(bounds), h = Height(bounds);
  if (PicturePort* port = PicturePortOf(d->backdrop)) {
    target->PictureDrawAt(bounds.left, bounds.top, port, 0, 0, std::min(w, port->Width()),
                          std::min(h, port->Height()), PictureTransparentGet(d->backdrop) != 0);
  }
  auto handler = reinterpret_cast<PaintHandler>(ControlHandler(owner, Slot(kPaintedEventPaint)));
  if (!handler) return;
  // The target belongs to the caller: its state and clip come back even
  // when this peer went away during the handler.
  DrawingStateSnapshot state{};
  state.context = target;
  DrawingStateCapture(&state);
  {
    ClipRegionSaver clip(target);
    const int32_t originX = target->OriginX(), originY = target->OriginY();
    // Clipped before the origin moves, as bounds are in the caller's coordinates. With bounds.left
    // 40 the origin becomes -40, and x 0 in the handler lands on 40.
    target->ClipRectSet(&bounds);
    target->OriginSet(-bounds.left, -bounds.top);
    RuntimeObject* graphics = GraphicsObjectNew(target);
    RuntimeArray* array = EmptyObjectArray();
    if (graphics && EventEnter()) {
      handler(owner, graphics, array);
      GraphicsObjectContextSet(graphics, nullptr);
      EventLeave();
    }
    target->OriginSet(originX, originY);
    ReleaseArray(array);
    ObjectRelease(graphics);
  }
  DrawingStateRestore(&state);
  DrawingStateSnapshotRelease(&state);
}

// Takes a press in the containing window's coordinates; handlers get it relative to the control. A
// true answer from the mouse-down handler captures the mouse, so the drag and the release come to
// this peer. True is also returned when the peer was closed, and the caller must then leave it
// alone.
bool PaintedControlView::MouseDownAt(int32_t x, int32_t y, uint32_t modifiers) noexcept {
  if (!enabled) return false;
  RuntimeObject* owner = control;
  if (host_) {
    RuntimeObject* hosted = Hosted("mouse down");
    auto h = reinterpret_cast<XYHandler>(WindowEventHandler(hosted, kWindowEventMouseDown));
    if (!h) return false;
    ObjectHold hold(hosted);
    if (!EventEnter()) return false;
    const bool taken = LowByte(h(hosted, x - bounds.left, y - bounds.top));
    if (EventLeave()) return true;
    if (taken) CapturePeerSet(this);
    return taken;
  }
  // One update per press: the tracker decides the double click here, and
  // the raisers below only read it.
  DoubleClickUpdate(&tracker_, x, y, int32_t(modifiers));
  // Copied before the handlers run: a press handled inside one would update the tracker again.
  const bool doubleClick = tracker_.isDoubleClick != 0;
  ObjectHold hold(owner);
  bool result = false;
  if (auto h = reinterpret_cast<XYHandler>(ControlHandler(owner, Slot(kPaintedEventMouseDown)))) {
    if (!EventEnter()) {
      result = true;
    } else {
      result = LowByte(h(owner, x - bounds.left, y - bounds.top));
      if (EventLeave()) return true;
      if (result) CapturePeerSet(this);
    }
  }
  if (doubleClick) {
    // Raised after the mouse-down handler for the same press, and its answer is ignored: result
    // stays that of mouse down.
    if (auto h = reinterpret_cast<XYHandler>(ControlHandler(owner, Slot(kPaintedEventDoubleClick)))) {
      if (EventEnter()) {
        h(owner, x - bounds.left, y - bounds.top);
        if (EventLeave()) return true;
      }
    }
  }
  return result;
}

bool PaintedControlView::MouseDragAt(int32_t x, int32_t y) noexcept {
  if (host_) {
    RuntimeObject* hosted = Hosted("mouse drag");
    auto h = reinterpret_cast<XYHandler>(WindowEventHandler(hosted, kWindowEventMouseDrag));
    if (!h) return false;
    ObjectHold hold(hosted);
    return h(hosted, x - bounds.left, y - bounds.top) != 0;
  }
  return RaiseEnterLeaveXY(control, Slot(kPaintedEventMouseDrag), this, x, y);
}

bool PaintedControlView::MouseUpAt(int32_t x, int32_t y) noexcept {
  if (host_) {
    RuntimeObject* hosted = Hosted("mouse up");
    auto h = reinterpret_cast<XYHandler>(WindowEventHandler(hosted, kWindowEventMouseUp));
    if (!h) return false;
    ObjectHold hold(hosted);
    return h(hosted, x - bounds.left, y - bounds.top) != 0;
  }
  return RaiseEnterLeaveXY(control, Slot(kPaintedEventMouseUp), this, x, y);
}

bool PaintedControlView::MouseDown(int32_t x, int32_t y, int32_t) noexcept {
  if (CanTakeFocus() && FocusedPeer() != this) {
    // The focus handlers run first and may close the control: the press
    // then ends with the peer.
    if (!EventEnter()) return true;
    PeerFocusSet(this);
    if (EventLeave()) return true;
  }
  // The native message counts from this window's corner, while the press methods use the
  // containing window's coordinates: with bounds.left 50, x 10 becomes 60, and MouseDownAt takes
  // the 50 off again.
  const int32_t wx = x + bounds.left, wy = y + bounds.top;
  // The controls without a window of their own nested in this one lie on
  // this window: they take the press first, as a window's own controls
  // take presses on the window.
  if (!children.empty()) {
    if (!EventEnter()) return true;
    const bool taken = WindowlessPressOffer(this, wx, wy, EventModifiersGet());
    // EventLeave stands first so that it runs even when the press was taken; the other way round
    // the bracket would stay open.
    if (EventLeave() || taken) return true;
  }
  // The peer may be gone when this returns true: the message ends there.
  return MouseDownAt(wx, wy, EventModifiersGet());
}

// Passes on a drag or release that comes while this peer has no capture, since the press may
// belong to a nested windowless control.
bool PaintedControlView::NestedPressForward(int32_t x, int32_t y, bool release) noexcept {
  // A handler may close this control: the bracket keeps it until the
  // message is done with it.
  if (!EventEnter()) return false;
  const int32_t wx = x + bounds.left, wy = y + bounds.top;
  const bool held =
      release ? WindowlessPressRelease(this, wx, wy) : WindowlessPressDrag(this, wx, wy);
  return EventLeave() || held;
}

bool PaintedControlView::MouseMove(int32_t x, int32_t y) noexcept {
  if (CapturePeer() != this) return NestedPressForward(x, y, false);
  MouseDragAt(x + bounds.left, y + bounds.top);
  return true;
}

bool PaintedControlView::MouseUp(int32_t x, int32_t y, int32_t) noexcept {
  if (CapturePeer() != this) return NestedPressForward(x, y, true);
  const int32_t wx = x + bounds.left, wy = y + bounds.top;
  // The capture is dropped before the handler runs, since the handler may close the peer; nothing
  // of it is read afterwards.
  CapturePeerSet(nullptr);
  MouseUpAt(wx, wy);
  return true;
}

bool PaintedControlView::KeyDown(uint32_t virtualKey) noexcept {
  if (BaseDispatch(virtualKey, EventModifiersGet())) return true;
  PaintedKeyOperationActive = 1;
  const bool taken = false;  // the peer's own key operation: the platform's default
  PaintedKeyOperationActive = 0;
  return taken;
}

bool PaintedControlView::CharTyped(uint32_t code) noexcept {
  // A Tab the control does not accept is left to the window, which moves
  // the focus on; an accepted one stays with the control.
  PaintedControlData* d = Data();
  if (code == 9) return d && d->acceptTabs;
  return false;
}

void PaintedControlView::FocusGained() noexcept {
  // A handler may close the control, and the base step below comes back
  // here through the focus record: the bracket keeps the peer alive until
  // the outermost call is done.
  if (!EventEnter()) {
    ControlPeer::FocusGained();
    return;
  }
  ControlPeer::FocusGained();
  // The native focus message and the focus record both arrive here: the
  // event is raised once per gain.
  if (visible && !focusRaised_ && !closed) {
    // Set before the handler, so a nested arrival of the same gain finds it already raised.
    focusRaised_ = true;
    if (host_) {
      if (RuntimeObject* hosted = Hosted("focus gained")) {
        ObjectHold hold(hosted);
        if (auto h =
                reinterpret_cast<PlainHandler>(WindowEventHandler(hosted, kWindowEventActivate)))
          h(hosted);
      }
    } else {
      RaiseUnbracketed(control, Slot(kPaintedEventGotFocus));
    }
  }
  EventLeave();
}

void PaintedControlView::FocusLost() noexcept {
  // The flag is taken and cleared first, so a loss is raised once, and only for a gain that was
  // raised. The handler comes before the base step here, the reverse of FocusGained.
  const bool raise = focusRaised_;
  focusRaised_ = false;
  if (!EventEnter()) {
    ControlPeer::FocusLost();
    return;
  }
  if (visible && raise) {
    if (host_) {
      if (RuntimeObject* hosted = Hosted("focus lost")) {
        ObjectHold hold(hosted);
        if (auto h =
                reinterpret_cast<PlainHandler>(WindowEventHandler(hosted, kWindowEventDeactivate)))
          h(hosted);
      }
    } else {
      RaiseUnbracketed(control, Slot(kPaintedEventLostFocus));
    }
  }
  if (!closed) ControlPeer::FocusLost();
  EventLeave();
}

void PaintedControlView::FocusRequest() noexcept {
  // SetFocus sends its messages before it returns, so focus handlers they reach run ahead of the
  // Activate one.
  if (Handle()) SetFocus(Handle());
  auto h = reinterpret_cast<PlainHandler>(ControlHandler(control, Slot(kPaintedEventActivate)));
  if (!h) return;
  ObjectHold hold(control);
  if (!EventEnter()) return;
  h(control);
  EventLeave();
}

void PaintedControlView::FocusRelease() noexcept {
  auto h = reinterpret_cast<PlainHandler>(ControlHandler(control, Slot(kPaintedEventDeactivate)));
  if (!h) return;
  ObjectHold hold(control);
  if (!EventEnter()) return;
  h(control);
  EventLeave();
}

// Lets the handler respond and then has the parent redraw without erasing; a peer closed by the
// handler must not be asked for its parent.
void PaintedControlView::Notify() noexcept {
  if (auto h = reinterpret_cast<PlainHandler>(ControlHandler(control, Slot(kPaintedEventNotify)))) {
    ObjectHold hold(control);
    if (EventEnter()) {
      h(control);
      if (EventLeave()) return;
    }
  }
  if (ControlPeer* p = ParentPeerGet()) p->Redraw(false);
}

bool PaintedControlView::CanTakeFocus() noexcept {
  PaintedControlData* d = Data();
  return d && d->acceptFocus && enabled && VisibleQuery();
}

bool PaintedControlView::FocusTake() noexcept { return CanTakeFocus(); }

bool PaintedControlView::BackdropColourQuery(uint32_t* colorRef) noexcept {
  if (!host_) return false;
  UserWindowData* w = UserWindowOf(Hosted("backdrop colour"));
  if (!w || !w->hasBackdropColour) return false;
  // The mask drops the top byte, so only the three colour bytes are converted.
  if (colorRef) *colorRef = DrawColour::FromFrameworkColour(w->backdropColour & 0xFFFFFF).ColorRef();
  return true;
}

bool PaintedControlView::FocusRingRect(ShortRect* out) noexcept {
  if (!out) return true;
  // The ring lies three units outside the control: top 10, left 20, bottom 50, right 90 becomes 7,
  // 17, 53, 93. If bounds are so far inverted that the ring is too, the result is an empty
  // rectangle.
  ShortRect r = ShortRectMake(int32_t(bounds.top) - 3, int32_t(bounds.left) - 3,
                              int32_t(bounds.bottom) + 3, int32_t(bounds.right) + 3);
  if (r.right < r.left || r.bottom < r.top) r = ShortRect{0, 0, 0, 0};
  *out = r;
  return true;
}

void PaintedControlView::TransparentSet(bool value) noexcept {
  transparent = value ? 1 : 0;
  Redraw(true);
}

void PaintedControlView::HostedRequestedSync() noexcept {
  if (!host_) return;
  UserWindowData* w = UserWindowOf(Hosted("bounds"));
  if (!w) return;
  w->requested.right = ShortClamp(int32_t(w->requested.left) + Width(bounds));
  w->requested.bottom = ShortClamp(int32_t(w->requested.top) + Height(bounds));
}

void PaintedControlView::BoundsSet(const ShortRect* rect) noexcept {
  if (!rect) return;
  PaintedControlData* d = Data();
  const ShortRect old = bounds;
  const bool redrawOnResize = d && d->redrawOnResize;
  bounds = *rect;
  // Called once the new bounds are stored, as the open surface is aligned to them. Without
  // redrawOnResize no repaint is asked for here, and the window is only marked for a later one.
  BoundsChanged(redrawOnResize);
  if (!redrawOnResize && visible && Handle()) InvalidateRect(Handle(), nullptr, FALSE);
  if (host_) {
    HostedRequestedSync();
    if (old.top != bounds.top || old.left != bounds.left) {
      if (RuntimeObject* hosted = Hosted("moved")) {
        ObjectHold hold(hosted);
        if (auto h = reinterpret_cast<PlainHandler>(WindowEventHandler(hosted, kWindowEventMoved)))
          h(hosted);
      }
    }
  }
}

void PaintedControlView::MoveTo(const ShortRect* rect, bool flag) noexcept {
  if (!rect) return;
  PaintedControlData* d = Data();
  if (host_) {
    RuntimeObject* hosted = Hosted("move or resize");
    // Compared before the move, which changes bounds. A pure move with flag set raises no event
    // here; the other cases raise Resizing with flag set and Resized without it.
    const bool sameSize = Width(*rect) == Width(bounds) && Height(*rect) == Height(bounds);
    if (sameSize && flag) {
      ControlPeer::MoveTo(rect, true);
    } else {
      ControlPeer::MoveTo(rect, flag);
      HostedRequestedSync();
      if (hosted) {
        ObjectHold hold(hosted);
        const int event = flag ? kWindowEventResizing : kWindowEventResized;
        if (auto h = reinterpret_cast<PlainHandler>(WindowEventHandler(hosted, event))) h(hosted);
      }
    }
    if (visible && d && d->redrawOnResize && WindowEventHandler(hosted, kWindowEventPaint))
      Redraw(true);
    return;
  }
  ControlPeer::MoveTo(rect, false);
  if (visible && d && d->redrawOnResize &&
      (ControlHandler(control, Slot(kPaintedEventPaint)) || d->backdrop))
    Redraw(true);
}

// A Graphics object obtained earlier keeps drawing in the right place after a move, because its
// surface and origin follow the bounds.
void PaintedControlView::BoundsChanged(bool repaint) noexcept {
  ControlPeer::BoundsChanged(repaint);
  if (surface_) surface_->DcSet(surfaceDc_, bounds);
  if (surfaceContext_) surfaceContext_->OriginSet(-bounds.left, -bounds.top);
}

void PaintedControlView::InvalidateArea(const ShortRect* rect, bool erase) noexcept {
  // A control that does not erase its own background shows what lies beneath, so the containing
  // window's area is repainted at once, by UpdateWindow, before the control itself is invalidated.
  // A null rect stands for the whole of bounds.
  if (erase && (!control || !erase_) && visible) {
    if (WindowView* view = ControlPeerWindowGet(this)) {
      if (HWND w = view->Handle()) {
        const ShortRect& s = rect ? *rect : bounds;
        RECT r{s.left, s.top, s.right, s.bottom};
        InvalidateRect(w, &r, TRUE);
        UpdateWindow(w);
      }
    }
  }
  ControlPeer::InvalidateArea(rect, erase);
}

// Null detaches, as PaintedOpen does before deleting. A peer keeps to one control: while it has
// one, another is refused.
void PaintedControlView::UserObjectAttach(RuntimeObject* userControl) noexcept {
  if (userControl && control && userControl != control) {
    RT_CHECK_FAILED("a custom-drawn peer attached to another control");
    return;
  }
  ControlPeer::UserObjectAttach(userControl);
}

void PaintedControlView::ScrollArea(int32_t left, int32_t top, int32_t right, int32_t bottom,
                                    int32_t dx, int32_t dy) noexcept {
  if (!Handle()) return;
  RECT r{left - bounds.left, top - bounds.top, right - bounds.left, bottom - bounds.top};
  // The same rectangle is passed as scroll area and as clip, so no pixel outside it changes; the
  // strip uncovered is invalidated for the next WM_PAINT.
  ScrollWindowEx(Handle(), dx, dy, &r, &r, nullptr, nullptr, SW_INVALIDATE | SW_ERASE);
}

// Builds the DC, surface and context on first use and keeps them until ReleaseSurface. A step that
// fails returns null but keeps what was made, and the next call goes on from there.
DrawingContext* PaintedControlView::SurfaceContext() noexcept {
  if (surfaceContext_) return surfaceContext_;
  if (!Handle()) return nullptr;
  if (!surfaceDc_) surfaceDc_ = GetDC(Handle());
  if (!surfaceDc_) return nullptr;
  if (!surface_) surface_ = new (std::nothrow) WindowSurface(surfaceDc_, bounds, false);
  if (!surface_) return nullptr;
  DrawingContext* c = surface_->ContextNew();
  if (!c) return nullptr;
  // User code draws in the control's own coordinates.
  c->OriginSet(-bounds.left, -bounds.top);
  // The surface keeps its own reference; the peer borrows it.
  DrawingContextRelease(c);
  surfaceContext_ = c;
  return c;
}

// ---- Window-hosting forwarding --------------------------------------------------------

namespace {
// The handler is cast to a signature deduced from the arguments, so their types must be exactly
// the ones it takes: int32_t, say, and not a short. The window is held during the call. 0 means
// there is no handler, or that the handler answered 0.
template <typename... Args>
int32_t RaiseOnWindow(RuntimeObject* window, int event, Args... args) {
  void* h = WindowEventHandler(window, event);
  if (!h) return 0;
  ObjectHold hold(window);
  return reinterpret_cast<int32_t (*)(RuntimeObject*, Args...)>(h)(window, args...);
}
}  // namespace

// This and the forwards that follow are for hosting peers: without a window Hosted reports a check
// failure, and the answer is false.
bool PaintedControlView::CloseNotify() noexcept {
  RuntimeObject* w = Hosted("close");
  return w && RaiseOnWindow(w, kWindowEventClose) != 0;
}

bool PaintedControlView::MouseMoveAt(int32_t x, int32_t y) noexcept {
  RuntimeObject* w = Hosted("mouse move");
  return w && RaiseOnWindow(w, kWindowEventMouseMove, x - bounds.left, y - bounds.top) != 0;
}

bool PaintedControlView::MouseEnter() noexcept {
  RuntimeObject* w = Hosted("mouse enter");
  return w && RaiseOnWindow(w, kWindowEventMouseEnter) != 0;
}

bool PaintedControlView::MouseExit() noexcept {
  RuntimeObject* w = Hosted("mouse exit");
  return w && RaiseOnWindow(w, kWindowEventMouseExit) != 0;
}

bool PaintedControlView::DropObject(RuntimeObject* dragObject, int32_t action) noexcept {
  RuntimeObject* w = Hosted("drop");
  if (!w || !dragObject) return false;
  // RaiseOnWindow holds the window itself, but not its arguments, so the dragged object is held
  // here.
  ObjectHold hold(dragObject);
  return RaiseOnWindow(w, kWindowEventDropObject, dragObject, action) != 0;
}

bool PaintedControlView::MouseWheelAt(int32_t x, int32_t y, int32_t dx, int32_t dy) noexcept {
  RuntimeObject* w = Hosted("mouse wheel");
  return w && LowByte(RaiseOnWindow(w, kWindowEventMouseWheel, x - bounds.left, y - bounds.top,
                                    dx, dy));
}

bool PaintedControlView::PaintForward(RuntimeObject* graphics, RuntimeArray* rects) noexcept {
  RuntimeObject* w = Hosted("paint");
  return w && RaiseOnWindow(w, kWindowEventPaint, graphics, rects) != 0;
}

// Offers a key to the collected windows from the last to the first until one takes it.
bool PaintedControlView::KeyDownForward(StringRecord* text) noexcept {
  RuntimeObject* w = Hosted("key down");
  if (!w) return false;
  ObjectHold hold(w);
  DynArray targets{};
  ControlTreeCollectActive(w, &targets);
  bool taken = false;
  // Each target is kept alive through its own handler only; the list holds
  // no references, so a window that went away is skipped by its test.
  std::vector<RuntimeObject*> list;
  try {
    // The collected items are object addresses stored as 32-bit values.
    for (uint32_t i = 0; i < targets.count; ++i)
      list.push_back(reinterpret_cast<RuntimeObject*>(uintptr_t(
          static_cast<const uint32_t*>(targets.items)[i])));
  } catch (...) {
  }
  // An allocation failure above leaves a shorter list, which is still used; the collected array is
  // freed in both cases.
  RtFree(targets.items);
  for (auto it = list.rbegin(); it != list.rend() && !taken; ++it) {
    if (!UserWindowOf(*it)) continue;
    taken = LowByte(RaiseOnWindow(*it, kWindowEventKeyDown, text));
  }
  return taken;
}

bool PaintedControlView::MouseTrackingWanted() noexcept {
  if (!host_) {
    return ControlHandler(control, ControlEventSlot(kControlBase, 1)) != nullptr;
  }
  RuntimeObject* w = Hosted("tracking query");
  return WindowEventHandler(w, kWindowEventMouseEnter) ||
         WindowEventHandler(w, kWindowEventMouseExit);
}

bool PaintedControlView::MouseMoveWanted() noexcept {
  if (!host_) {
    return ControlHandler(control, ControlEventSlot(kControlBase, 1)) != nullptr;
  }
  return WindowEventHandler(Hosted("move query"), kWindowEventMouseMove) != nullptr;
}

// ---- Accessors ---------------------------------------------------------------------

RT_ENTRY RuntimeObject* PaintedBackdropGet(RuntimeObject* control, int32_t) noexcept {
  PaintedControlData* d = PaintedControlOf(control);
  if (!d) return nullptr;
  // The caller gets a reference of its own to release.
  ObjectRetain(d->backdrop);
  return d->backdrop;
}

RT_ENTRY void PaintedBackdropSet(RuntimeObject* control, int32_t, RuntimeObject* picture) noexcept {
  PaintedControlData* d = PaintedControlOf(control);
  if (!d) return;
  // Retained first, so setting the picture already in place does not free it.
  ObjectRetain(picture);
  ObjectRelease(d->backdrop);
  d->backdrop = picture;
  if (d->base.peer) d->base.peer->Redraw(true);
}

// Makes a getter and a setter for a flag that the peer reads from the control's data when it needs
// it. The setters look at the low byte, so 0x100 stores 0, and they do not repaint.
#define RT_PAINTED_BYTE(Name, field)                                                         \
  RT_ENTRY RtBool Painted##Name##Get(RuntimeObject* control, int32_t) noexcept {             \
    PaintedControlData* d = PaintedControlOf(control);                                       \
    return d ? RtBoolOf(d->field != 0) : 0;                                                  \
  }                                                                                          \
  RT_ENTRY void Painted##Name##Set(RuntimeObject* control, int32_t, RtBool value) noexcept { \
    if (PaintedControlData* d = PaintedControlOf(control)) d->field = (value & 0xFF) ? 1 : 0; \
  }
RT_PAINTED_BYTE(AcceptFocus, acceptFocus)
RT_PAINTED_BYTE(AcceptTabs, acceptTabs)
RT_PAINTED_BYTE(RedrawOnResize, redrawOnResize)
RT_PAINTED_BYTE(DoubleBuffer, doubleBuffer)
#undef RT_PAINTED_BYTE

RT_ENTRY RtBool PaintedEraseBackgroundGet(RuntimeObject* control, int32_t) noexcept {
  PaintedControlData* d = PaintedControlOf(control);
  return d ? RtBoolOf(d->eraseBackground != 0) : 0;
}

// Unlike the flags above, this one and the transparent flag have copies in an open peer, which
// must change with the data.
RT_ENTRY void PaintedEraseBackgroundSet(RuntimeObject* control, int32_t, RtBool value) noexcept {
  PaintedControlData* d = PaintedControlOf(control);
  if (!d) return;
  d->eraseBackground = (value & 0xFF) ? 1 : 0;
  if (PaintedControlView* peer = PeerOf(control)) peer->EraseBackgroundSet(d->eraseBackground != 0);
}

RT_ENTRY RtBool PaintedTransparentGet(RuntimeObject* control, int32_t) noexcept {
  PaintedControlData* d = PaintedControlOf(control);
  return d ? RtBoolOf(d->transparent != 0) : 0;
}

RT_ENTRY void PaintedTransparentSet(RuntimeObject* control, int32_t, RtBool value) noexcept {
  PaintedControlData* d = PaintedControlOf(control);
  if (!d) return;
  d->transparent = (value & 0xFF) ? 1 : 0;
  if (PaintedControlView* peer = PeerOf(control)) peer->TransparentSet(d->transparent != 0);
}

// Hands out one Graphics object, cached in the data, for drawing outside the paint event; null
// while the control has no peer or no surface. The caller gets its own reference.
RT_ENTRY RuntimeObject* PaintedGraphicsGet(RuntimeObject* control, int32_t) noexcept {
  PaintedControlData* d = PaintedControlOf(control);
  PaintedControlView* peer = PeerOf(control);
  if (!d || !peer) return nullptr;
  DrawingContext* context = peer->SurfaceContext();
  if (!context) return nullptr;
  if (!d->graphics) d->graphics = GraphicsObjectNew(context);
  if (!d->graphics) return nullptr;
  // A peer opened again draws on its new surface.
  if (GraphicsObjectContext(d->graphics) != context) GraphicsObjectContextSet(d->graphics, context);
  // The clip is set anew at each call, in the control's own coordinates, as the origin has already
  // been shifted; a clip left by earlier drawing does not last.
  const ShortRect own{0, 0, int16_t(peer->bounds.bottom - peer->bounds.top),
                      int16_t(peer->bounds.right - peer->bounds.left)};
  context->ClipRectSet(&own);
  ObjectRetain(d->graphics);
  return d->graphics;
}

RT_ENTRY void PaintedScroll(RuntimeObject* control, int32_t dx, int32_t dy, int32_t left,
                            int32_t top, int32_t width, int32_t height,
                            RtBool moveControls) noexcept {
  PaintedControlData* d = PaintedControlOf(control);
  PaintedControlView* peer = PeerOf(control);
  if ((dx == 0 && dy == 0) || !d || !peer) return;
  const ShortRect& b = d->base.bounds;
  // -10000 stands for the full extent: in a control 300 wide the width becomes 300. The area is
  // then moved to window coordinates: b.left 20 and left 5 give x 25.
  if (width == -10000) width = Width(b);
  if (height == -10000) height = Height(b);
  const int32_t x = left + b.left, y = top + b.top;
  peer->ScrollArea(x, y, x + width, y + height, dx, dy);
  if (!(moveControls & 0xFF)) return;
  // A copy is walked, because moving a child can run handlers that change the list. The shift
  // applies to every child in it, whether or not it lies in the scrolled rectangle.
  const std::vector<ControlPeer*> children = peer->children;
  for (ControlPeer* child : children) {
    const ShortRect moved = ShortRectMake(int32_t(child->bounds.top) + dy,
                                          int32_t(child->bounds.left) + dx,
                                          int32_t(child->bounds.bottom) + dy,
                                          int32_t(child->bounds.right) + dx);
    child->MoveTo(&moved, false);
  }
}
