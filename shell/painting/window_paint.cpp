/*
 * Paints user windows and the controls on them that have no native window. A paint message
 * collects the update rectangles, wraps the DC in a temporary surface and context, and then draws
 * in layers: backdrop picture, the user's paint handler, windowless controls. The handler may
 * close the window, so the window is held for the whole sequence and its state is checked again
 * before the controls are drawn. Invalidation and the backdrop colour setters feed the same path
 * by marking areas for repainting.
 */
#include "shell/painting/window_paint.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "core/base/check.h"
#include "core/base/memory.h"
#include "core/containers/dyn_array.h"
#include "graphics/objects/graphics_object.h"
#include "graphics/objects/picture_object.h"
#include "shell/app/shell_names.h"
#include "shell/events/control_input.h"
#include "shell/painting/update_rects.h"
#include "shell/windows/user_window.h"
#include "values/arrays/array.h"

namespace {
using PaintHandler = int32_t (*)(RuntimeObject* window, RuntimeObject* graphics,
                                 RuntimeArray* rects);

uint32_t ColorRefOf(uint32_t frameworkColour) {
  return DrawColour::FromFrameworkColour(frameworkColour).ColorRef();
}
}  // namespace

void WindowPaintRaise(RuntimeObject* window, DrawingContext* context, const ShortRect* rects,
                      int32_t count) noexcept {
  UserWindowData* d = UserWindowOf(window);
  if (!d || !context) {
    if (d && !context) RT_CHECK_FAILED("window paint without a drawing context");
    return;
  }
  if (PicturePort* port = PicturePortOf(d->backdrop)) {
    int32_t value = 0;
    d->backdropValue = port->CurrentValueGet(&value);
    // A context without a target gives an empty rectangle, so the picture then starts at 0, 0.
    const ShortRect bounds = context->Target() ? context->Target()->TargetBounds() : ShortRect{};
    context->PictureDrawAt(bounds.left, bounds.top, port, 0, 0, port->Width(), port->Height(),
                           PictureTransparentGet(d->backdrop) != 0);
  }
  // The handler may drop the last outside reference to the window, which is still needed for the
  // controls afterwards.
  ObjectRetain(window);
  if (auto handler = reinterpret_cast<PaintHandler>(WindowEventHandler(window, kWindowEventPaint))) {
    if (RuntimeObject* graphics = GraphicsObjectNew(context)) {
      // Without its rectangles (memory ran out, raised) the event is not raised.
      if (RuntimeArray* array = PaintedControlUpdateRects(rects, count)) {
        handler(window, graphics, array);
        ObjectRelease(reinterpret_cast<RuntimeObject*>(array));
      }
      // User code may keep the graphics object after the event. Taking its context away first
      // leaves it with nothing to draw on once this paint is over.
      GraphicsObjectContextSet(graphics, nullptr);
      ObjectRelease(graphics);
    }
  }
  WindowlessControlsDraw(window, context);
  ObjectRelease(window);
}

namespace {

// A null host selects the controls drawn on the window itself; otherwise those lying under that
// host. dx and dy are the host's origin in window coordinates and are subtracted from each
// control's position.
void WindowlessDraw(RuntimeObject* window, DrawingContext* context, const ControlPeer* host,
                    int32_t dx, int32_t dy) {
  UserWindowData* d = UserWindowOf(window);
  // A handler above may have closed the window.
  if (!d || !d->view || d->view->closed || !context) return;
  DynArray list{};
  ControlTreeCollectControls(window, &list);
  const WindowControlServices& services = WindowControlServicesGet();
  // Peers with a window of their own paint themselves; the others are
  // drawn outermost first, so that a control nested in another shows over
  // it (the table's order says nothing of nesting).
  std::vector<std::pair<int32_t, ControlPeer*>> peers;
  for (uint32_t i = 0; i < list.count; ++i) {
    auto* control = reinterpret_cast<RuntimeObject*>(uintptr_t(static_cast<uint32_t*>(list.items)[i]));
    ControlPeer* peer = services.peerOf ? services.peerOf(control) : nullptr;
    // Peers that are hidden or closed are skipped along with those that have their own handle.
    if (!peer || peer->Handle() || !peer->visible || peer->closed) continue;
    // Under a child window the window's own surface does not show it.
    if (WindowlessPeerHost(peer) != host) continue;
    try {
      peers.emplace_back(ControlPeerDepth(peer), peer);
    } catch (...) {
      break;  // out of memory: what was gathered is drawn
    }
  }
  // Depths 2, 1, 2 are drawn as 1, 2, 2. The stable sort keeps controls of equal depth in the
  // order they were collected, so siblings that overlap do not swap between paints.
  std::stable_sort(peers.begin(), peers.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& entry : peers)
    entry.second->DrawIntoContext(context, entry.second->bounds.left - dx,
                                  entry.second->bounds.top - dy);
  RtFree(list.items);
}

}  // namespace

void WindowlessControlsDraw(RuntimeObject* window, DrawingContext* context) noexcept {
  WindowlessDraw(window, context, nullptr, 0, 0);
}

void NestedWindowlessControlsDraw(ControlPeer* host, DrawingContext* context, int32_t dx,
                                  int32_t dy) noexcept {
  // The cast gives null for a view that is not a user window's, and nothing is drawn then.
  auto* view = host ? dynamic_cast<UserWindowView*>(ControlPeerWindowGet(host)) : nullptr;
  if (view && !view->closed) WindowlessDraw(view->window, context, host, dx, dy);
}

void WindowlessAreaInvalidate(ControlPeer* peer, const ShortRect& area, bool erase) noexcept {
  if (!peer) return;
  HWND target = nullptr;
  int32_t dx = 0, dy = 0;
  if (ControlPeer* host = WindowlessPeerHost(peer)) {
    // The host's client area starts at its own top-left.
    target = host->Handle();
    dx = host->bounds.left;
    dy = host->bounds.top;
  } else if (WindowView* view = ControlPeerWindowGet(peer)) {
    target = view->Handle();
  }
  // InvalidateRect with a null window would repaint every window on the screen, so a peer without
  // a native target must stop here.
  if (!target) return;
  // The area comes in window coordinates. With a host at left 100, an area starting at 120 becomes
  // 20 in the host's client area; without a host the offsets stay 0.
  RECT r{area.left - dx, area.top - dy, area.right - dx, area.bottom - dy};
  InvalidateRect(target, &r, erase ? TRUE : FALSE);
}

void UserWindowView::PaintMessage() noexcept {
  HWND self = Handle();
  // Must run before BeginPaint, which validates the update region and so empties it.
  const std::vector<ShortRect> rects = UpdateRegionRects(self, 0, 0);
  PAINTSTRUCT ps;
  if (HDC dc = BeginPaint(self, &ps)) {
    // With no rectangles read, the bounding rectangle from BeginPaint stands in for them, so the
    // handler still gets one.
    if (rects.empty())
      Paint(dc, ps.rcPaint);
    else
      PaintRects(dc, rects.data(), int32_t(rects.size()));
  }
  EndPaint(self, &ps);
}

bool UserWindowView::Paint(HDC dc, const RECT& dirty) noexcept {
  // ShortRectMake takes top before left, unlike the field order of RECT.
  const ShortRect update = ShortRectMake(dirty.top, dirty.left, dirty.bottom, dirty.right);
  return PaintRects(dc, &update, 1);
}

bool UserWindowView::PaintRects(HDC dc, const ShortRect* rects, int32_t count) noexcept {
  if (closed || !window || !dc) return false;
  RECT client{0, 0, 0, 0};
  GetClientRect(Handle(), &client);
  // The surface lives just for this call. Its destructor runs on return, after the caller's
  // context reference is released, and detaches the context if something still holds it.
  WindowSurface surface(dc, ShortRectMake(0, 0, client.bottom, client.right), true);
  uint32_t colorRef = 0;
  // The background is set before any context exists, so all drawing on the surface sees it.
  if (WindowBackdropColourRef(window, &colorRef)) surface.BackgroundSet(true, colorRef);
  DrawingContext* context = surface.ContextNew();
  if (!context) return false;
  WindowPaintRaise(window, context, rects, count);
  DrawingContextRelease(context);
  return true;
}

bool WindowBackdropColourRef(RuntimeObject* window, uint32_t* colorRef) noexcept {
  UserWindowData* d = UserWindowOf(window);
  if (!d || !d->hasBackdropColour) return false;
  // Just the low 24 bits are converted: a stored 0x12FFCC00 is used as 0xFFCC00.
  // WindowBackdropColourGet returns the stored value with its high byte.
  if (colorRef) *colorRef = ColorRefOf(d->backdropColour & 0xFFFFFF);
  return true;
}

RT_ENTRY uint32_t WindowBackdropColourGet(RuntimeObject* window, int32_t) noexcept {
  UserWindowData* d = UserWindowOf(window);
  return d ? d->backdropColour : 0;
}

// Storing a colour does not switch it on; WindowBackdropColourRef ignores it until
// hasBackdropColour is set. The whole window is invalidated with erasing, as the colour may show
// anywhere.
RT_ENTRY void WindowBackdropColourSet(RuntimeObject* window, int32_t, uint32_t colour) noexcept {
  UserWindowData* d = UserWindowOf(window);
  if (!d) return;
  d->backdropColour = colour;
  if (d->view && d->view->Handle()) InvalidateRect(d->view->Handle(), nullptr, TRUE);
}

RT_ENTRY RtBool WindowHasBackdropColourGet(RuntimeObject* window, int32_t) noexcept {
  UserWindowData* d = UserWindowOf(window);
  return d ? RtBoolOf(d->hasBackdropColour != 0) : 0;
}

RT_ENTRY void WindowHasBackdropColourSet(RuntimeObject* window, int32_t, RtBool value) noexcept {
  UserWindowData* d = UserWindowOf(window);
  if (!d) return;
  // Only the low byte decides, and the flag is stored as exactly 0 or 1.
  d->hasBackdropColour = (value & 0xFF) ? 1 : 0;
  if (d->view && d->view->Handle()) InvalidateRect(d->view->Handle(), nullptr, TRUE);
}
