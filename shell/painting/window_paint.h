// The window's paint event and its backdrop colour.
#pragma once

#include "core/base/api.h"
#include "core/objects/object.h"
#include "graphics/context/drawing_context.h"

class ControlPeer;

// Draws the window's backdrop picture at the context's top-left (its own
// size, its white-transparent flag), storing the port's current value in
// the window, then raises the window's paint event with a graphics object
// on `context` and the update rectangles (window coordinates). The window
// is retained around the handler; the graphics object is detached from the
// context before it is released, so a handler that kept it draws nothing
// afterwards. Then the window's controls without a native window of their
// own are drawn over it. A null window or context does nothing.
void WindowPaintRaise(RuntimeObject* window, DrawingContext* context, const ShortRect* rects,
                      int32_t count) noexcept;

// Draws every visible control peer of the window that has no native window
// of its own (shapes, mouse areas, captions) and lies on the window's own
// surface, outermost first, with DrawIntoContext at the peer's top-left.
// Those nested in a peer with a native window of its own are left to that
// peer. Nothing once the window closed.
void WindowlessControlsDraw(RuntimeObject* window, DrawingContext* context) noexcept;
// The same for the peers that `host`'s native window shows (see
// WindowlessPeerHost), each drawn at its top-left moved by (-dx, -dy): a
// peer with a window of its own draws the controls nested in it after its
// own content. Nothing without a host or once its window closed.
void NestedWindowlessControlsDraw(ControlPeer* host, DrawingContext* context, int32_t dx,
                                  int32_t dy) noexcept;
// Marks `area` (window coordinates) of a peer without a native window of
// its own for repainting, on the native window that shows the peer.
void WindowlessAreaInvalidate(ControlPeer* peer, const ShortRect& area, bool erase) noexcept;

// The window's backdrop colour as a COLORREF (0x00BBGGRR) in *colorRef;
// false when the window has none (or is null).
bool WindowBackdropColourRef(RuntimeObject* window, uint32_t* colorRef) noexcept;

// ---- Accessors (window, ignored word[, value]) ----
// The backdrop colour (0x00RRGGBB) and whether the window uses it.
RT_ENTRY uint32_t WindowBackdropColourGet(RuntimeObject* window, int32_t) noexcept;
RT_ENTRY void WindowBackdropColourSet(RuntimeObject* window, int32_t, uint32_t colour) noexcept;
RT_ENTRY RtBool WindowHasBackdropColourGet(RuntimeObject* window, int32_t) noexcept;
RT_ENTRY void WindowHasBackdropColourSet(RuntimeObject* window, int32_t, RtBool value) noexcept;
