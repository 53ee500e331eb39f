/*
 * Implements the line, oval, rounded rectangle and bevelled rectangle controls as figures painted
 * straight into their window. ShapeControlsInstall registers one open function per class; each
 * leads to OpenShape, which creates a ShapePeer and stores it in the control's data. The peer
 * keeps only the kind and the current bounds, while colours, widths and endpoints stay in the
 * control's data and are read afresh by each Draw. A property setter therefore stores its value
 * first and then asks the peer, if there is one, to repaint. Mouse input goes the other way, from
 * the peer through ControlEventSlot to the user's handler.
 */
#include "controls/shapes/shape_controls.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "controls/container/control_container.h"
#include "controls/pattern/control_names.h"
#include "core/base/check.h"
#include "core/objects/class_descriptor.h"
#include "shell/painting/window_paint.h"
#include "shell/windowing/window_view.h"

namespace {

// The cast holds because the private data of every shape begins with its UserControlData.
void ShapeConstruct(void* privateData, RuntimeObject*) {
  ControlBaseConstruct(static_cast<UserControlData*>(privateData));
}
void ShapeDestruct(void*, RuntimeObject* control) { ControlDestroyHook(control); }
const ClassDescriptorOperations kShapeOperations = {&ShapeConstruct, &ShapeDestruct};

// Chooses the class whose event list MouseDownAt, MouseDragAt and MouseUpAt use for the slot
// lookup.
ControlClassId ClassIdOf(ShapePeer::Kind kind) {
  switch (kind) {
    case ShapePeer::kLine: return kLineShape;
    case ShapePeer::kOval: return kOvalShape;
    case ShapePeer::kRoundRect: return kRoundRect;
    default: return kBevelRect;
  }
}

// Gives null for a null control, a control of another class, or a class that is not linked yet.
// Callers use this as their type test: Draw tells an oval from a rounded rectangle by which lookup
// succeeds.
template <typename T>
T* DataOf(RuntimeObject* control, ClassDescriptor& descriptor) {
  if (!control || !descriptor.linkedClass || !ObjectIsA(control, descriptor.linkedClass))
    return nullptr;
  return static_cast<T*>(ClassPrivateData(&descriptor, control));
}

}  // namespace

// The four classes name Control as their parent, which is why UserControlOf accepts shapes in
// OpenShape.
RT_DEFINE_BUILTIN_CLASS(Line, &ControlClass, &ControlDescriptor, sizeof(RuntimeObject),
                        LineShapeData, &kShapeOperations);
RT_DEFINE_BUILTIN_CLASS(Oval, &ControlClass, &ControlDescriptor, sizeof(RuntimeObject),
                        OvalShapeData, &kShapeOperations);
RT_DEFINE_BUILTIN_CLASS(RoundRectangle, &ControlClass, &ControlDescriptor, sizeof(RuntimeObject),
                        RoundRectData, &kShapeOperations);
RT_DEFINE_BUILTIN_CLASS(Rectangle, &ControlClass, &ControlDescriptor, sizeof(RuntimeObject),
                        BevelRectData, &kShapeOperations);

namespace {
LineShapeData* LineOf(RuntimeObject* c) { return DataOf<LineShapeData>(c, LineDescriptor); }
OvalShapeData* OvalOf(RuntimeObject* c) { return DataOf<OvalShapeData>(c, OvalDescriptor); }
RoundRectData* RoundOf(RuntimeObject* c) { return DataOf<RoundRectData>(c, RoundRectangleDescriptor); }
BevelRectData* BevelOf(RuntimeObject* c) { return DataOf<BevelRectData>(c, RectangleDescriptor); }

DrawColour Colour(uint32_t framework) { return DrawColour::FromFrameworkColour(framework); }

// The box around the endpoints, without the border width. Right and bottom are exclusive, hence
// the 1, so even a horizontal line has a height of 1. It is added in 64 bits so that the largest
// coordinate cannot overflow. The line (10,20)-(4,25) gives top 20, left 4, bottom 26, right 11.
ShortRect LinePeerInitialBounds(const LineShapeData& d) {
  return ShortRectMake(std::min(d.y1, d.y2), std::min(d.x1, d.x2),
                       int64_t(std::max(d.y1, d.y2)) + 1, int64_t(std::max(d.x1, d.x2)) + 1);
}

bool OpenShape(RuntimeObject* control, ControlPeer* parentPeer, ShapePeer::Kind kind) {
  UserControlData* d = UserControlOf(control);
  if (!d) return false;
  ShortRect initial = d->bounds;
  if (kind == ShapePeer::kLine) {
    LineShapeData* line = LineOf(control);
    if (!line) return false;
    initial = LinePeerInitialBounds(*line);
  }
  // The view is passed only when there is no parent peer. A failed allocation gives null rather
  // than an exception, and the control is then left without a peer.
  auto* peer = new (std::nothrow)
      ShapePeer(parentPeer, parentPeer ? nullptr : d->view, control, kind, *d, initial);
  if (!peer) return false;
  // Stored before OpenIn, so that code reaching the peer through the control while it joins its
  // parent already finds it.
  d->peer = peer;
  peer->OpenIn(parentPeer);
  // A line is created with the box of its endpoints and then takes its stored bounds, which
  // LineEndpointSet keeps up to date while the control is closed.
  if (kind == ShapePeer::kLine) peer->MoveTo(&d->bounds, true);
  return true;
}

// ControlOpenOperation has no parameter for the kind, so each class needs a function of its own
// that supplies it.
bool OpenLine(RuntimeObject* c, ControlPeer* p) { return OpenShape(c, p, ShapePeer::kLine); }
bool OpenOval(RuntimeObject* c, ControlPeer* p) { return OpenShape(c, p, ShapePeer::kOval); }
bool OpenRound(RuntimeObject* c, ControlPeer* p) { return OpenShape(c, p, ShapePeer::kRoundRect); }
bool OpenBevel(RuntimeObject* c, ControlPeer* p) { return OpenShape(c, p, ShapePeer::kBevel); }

// Fills a square of side w with its top-left at (x, y).
void Square(DrawingContext* ctx, int32_t x, int32_t y, int32_t w) {
  const ShortRect r = ShortRectMake(y, x, int64_t(y) + w, int64_t(x) + w);
  ctx->FillRect(&r);
}

void DrawLine(DrawingContext* ctx, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t w) {
  // Puts the left end first, so the walk below only has to step to the right. Whole points are
  // swapped, which keeps the slope.
  if (x1 > x2) {
    std::swap(x1, x2);
    std::swap(y1, y2);
  }
  // Zero and negative widths come here as well and are drawn as plain context lines.
  if (w < 2) {
    // The context's lines include their last pixel: the figure ends on
    // the endpoints themselves.
    if (x1 == x2) {
      ctx->PenMove(x1, std::min(y1, y2));
      ctx->LineDraw(x1, std::max(y1, y2));
    } else {
      ctx->PenMove(x1, y1);
      ctx->LineDraw(x2, y2);
    }
    return;
  }
  if (x1 == x2) {
    // Thick lines are made of squares of side w. Along an axis they advance one pixel at a time
    // and overlap, which leaves no gaps.
    for (int32_t y = std::min(y1, y2); y <= std::max(y1, y2); ++y) Square(ctx, x1, y, w);
    return;
  }
  if (y1 == y2) {
    for (int32_t x = x1; x <= x2; ++x) Square(ctx, x, y1, w);
    return;
  }
  // Floating steps: an integer x step would be 0 for a steep line and the
  // walk would never end. Each square's place is taken from its step count
  // rather than summed, so rounding never drifts it off the line.
  const double dx = double(x2) - x1, dy = std::fabs(double(y2) - y1);
  const double sign = y2 > y1 ? 1.0 : -1.0;
  // dx and dy are both above zero here, because vertical and horizontal lines have returned, so
  // neither division can fail. A shallow line moves w pixels right per square and drops by less
  // than one; any other moves one row per square. For (0,0)-(10,4) with w 2, dx / dy is 2.5, so
  // squares start at x 0, 2, 4, 6, 8, 10 and y 0, 0, 1, 2, 3, 4.
  const bool shallow = dx / dy > w;
  for (int64_t k = 0;; ++k) {
    const double along = shallow ? double(k) * w : double(k) * dx / dy;
    // The only way out of the loop. It is reached because dx is positive, so along grows with k.
    if (x1 + along > x2) break;
    const double across = shallow ? double(k) * w * dy / dx : double(k);
    Square(ctx, int32_t(std::floor(x1 + along)), int32_t(std::floor(y1 + sign * across)), w);
  }
}

}  // namespace

void ShapeControlsInstall() noexcept {
  ControlClassOpenRegister(&LineDescriptor, &OpenLine);
  ControlClassOpenRegister(&OvalDescriptor, &OpenOval);
  ControlClassOpenRegister(&RoundRectangleDescriptor, &OpenRound);
  ControlClassOpenRegister(&RectangleDescriptor, &OpenBevel);
}

// ---- Line geometry --------------------------------------------------------------------

ShortRect LineBoundsFromEndpoints(int32_t x1, int32_t x2, int32_t y1, int32_t y2,
                                  int32_t w) noexcept {
  // The width is split around the endpoints, and an odd width puts the extra pixel on the right
  // and bottom. With w 3, h is 1 and x from 10 to 20 gives left 9 and right 22. h has 64 bits so
  // that the subtractions below cannot overflow. Note the parameter order x1, x2, y1, y2, which
  // differs from that of LineHitTest.
  const int64_t h = w / 2;
  return ShortRectMake(std::min(y1, y2) - h, std::min(x1, x2) - h,
                       int64_t(std::max(y1, y2)) + w - h, int64_t(std::max(x1, x2)) + w - h);
}

float LineSquaredDistance(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x,
                          int32_t y) noexcept {
  // Converted to float before subtracting, since the difference of two int32_t values can
  // overflow.
  const float dx = float(x2) - float(x1), dy = float(y2) - float(y1);
  const float px = float(x) - float(x1), py = float(y) - float(y1);
  const float length2 = dx * dx + dy * dy;
  // Both endpoints coincide, so there is no direction to measure against and the division below
  // would be by zero. The distance to that point is used.
  if (length2 == 0.0f) return px * px + py * py;
  // The cross product divided by the length is the distance to the endless line through both
  // endpoints; squaring both avoids a square root. For (0,0)-(10,0) and the point (4,5), cross is
  // 50 and the result 2500 / 100 = 25.
  const float cross = py * dx - dy * px;
  return cross * cross / length2;
}

bool LineHitTest(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x, int32_t y) noexcept {
  // The limit is 6 squared and strict, whatever the line's border width: 5 pixels away is a hit,
  // exactly 6 is not.
  return LineSquaredDistance(x1, y1, x2, y2, x, y) < 36.0f;
}

// ---- The peer -----------------------------------------------------------------------

ShapePeer::ShapePeer(ControlPeer* parentPeer, WindowView* view, RuntimeObject* owner, Kind kind,
                     const UserControlData& data, ShortRect initial) noexcept
    : ControlPeer(parentPeer, view, data.page, nullptr, 0, kind == kLine ? 32u : 0u, true,
                  ShortRectPackFirst(initial.top, initial.left),
                  ShortRectPackFirst(initial.bottom, initial.right)),
      kind_(kind) {
  // Set at construction because InvalidateFigure and Draw reach the line's data through it.
  control = owner;
  enabled = data.enabled;
}

ShapePeer::~ShapePeer() {
  // The window repaints where the figure was.
  InvalidateFigure(true);
  BaseFinish();
}

void ShapePeer::StateApply(int32_t code) noexcept {
  ControlPeer::StateApply(code);
  InvalidateFigure(true);
}

bool ShapePeer::OpenIn(ControlPeer* parentPeer) noexcept {
  JoinParent(parentPeer);
  Redraw(true);
  return true;
}

void ShapePeer::UserObjectAttach(RuntimeObject* userControl) noexcept {
  // The constructor has already set the owner. Attaching null or that same owner passes on to the
  // base class; a different control is refused and the old one stays.
  if (userControl && control && userControl != control) {
    RT_CHECK_FAILED("a shape peer attached to another control");
    return;
  }
  ControlPeer::UserObjectAttach(userControl);
}

void ShapePeer::Invalidate(const ShortRect& area, bool erase) noexcept {
  WindowlessAreaInvalidate(this, area, erase);
}

void ShapePeer::InvalidateFigure(bool erase) noexcept {
  if (kind_ != kLine) {
    Invalidate(bounds, erase);
    return;
  }
  LineShapeData* d = LineOf(control);
  // Bounds may hold just the endpoints plus one pixel, as after BoundsSet, while Draw lays squares
  // of side w from those endpoints. Growing by w on each side covers them. Without line data a
  // margin of 1 is used.
  const int32_t w = d ? std::abs(d->borderWidth) : 1;
  Invalidate(ShortRectMake(int64_t(bounds.top) - w, int64_t(bounds.left) - w,
                           int64_t(bounds.bottom) + w, int64_t(bounds.right) + w),
             erase);
}

void ShapePeer::Redraw(bool erase) noexcept { InvalidateFigure(erase); }

void ShapePeer::MoveTo(const ShortRect* rect, bool redraw) noexcept {
  if (!rect) return;
  // The window repaints where the figure was and where it goes.
  if (redraw) InvalidateFigure(true);
  bounds = *rect;
  if (redraw) InvalidateFigure(true);
}

void ShapePeer::BoundsSet(const ShortRect* r) noexcept {
  if (!r) return;
  if (kind_ == kLine) {
    if (LineShapeData* d = LineOf(control)) {
      // The rectangle's edges go to the endpoints so that the line keeps its direction.
      // (10,20)-(4,25) given left 0, top 0, right 30, bottom 40 becomes (30,0)-(0,40): x1 stays
      // the right end and y1 the top. With equal coordinates the second point takes the left or
      // top edge.
      if (d->x1 < d->x2) {
        d->x1 = r->left;
        d->x2 = r->right;
      } else {
        d->x2 = r->left;
        d->x1 = r->right;
      }
      if (d->y1 < d->y2) {
        d->y1 = r->top;
        d->y2 = r->bottom;
      } else {
        d->y2 = r->top;
        d->y1 = r->bottom;
      }
    }
    // The endpoints lie on the rectangle's edges, so the exclusive bounds need one more pixel to
    // take in the last one.
    const ShortRect grown =
        ShortRectMake(r->top, r->left, int64_t(r->bottom) + 1, int64_t(r->right) + 1);
    MoveTo(&grown, true);
    return;
  }
  MoveTo(r, true);
}

void ShapePeer::LineBoundsRecompute() noexcept {
  LineShapeData* d = LineOf(control);
  if (!d) return;
  const ShortRect r = LineBoundsFromEndpoints(d->x1, d->x2, d->y1, d->y2, d->borderWidth);
  MoveTo(&r, true);
}

bool ShapePeer::FillColourQuery(uint32_t* colorRef) noexcept {
  OvalShapeData* d = OvalOf(control);
  if (colorRef) *colorRef = d ? Colour(d->fillColour).ColorRef() : 0;
  return true;
}

void ShapePeer::Draw(DrawingContext* ctx) noexcept {
  if (!ctx || !visible) return;
  ctx->DrawBegin();
  // Restored after the switch. The cases therefore leave by break, not return, even when the data
  // is missing.
  const DrawColour saved = ctx->Colour();
  switch (kind_) {
    case kLine: {
      LineShapeData* d = LineOf(control);
      if (!d) break;
      ctx->ColourSet(Colour(d->colour));
      DrawLine(ctx, d->x1, d->y1, d->x2, d->y2, d->borderWidth);
      ctx->PenNormal();
      break;
    }
    case kOval:
    case kRoundRect: {
      uint32_t fill = 0, border = 0;
      int32_t width = 0, cw = 0, ch = 0;
      // A control belongs to only one of the two classes, so one lookup at most succeeds. The
      // corner sizes stay 0 for an oval, which does not use them.
      if (OvalShapeData* o = OvalOf(control)) {
        fill = o->fillColour, border = o->borderColour, width = o->borderWidth;
      } else if (RoundRectData* r = RoundOf(control)) {
        fill = r->fillColour, border = r->borderColour, width = r->borderWidth;
        cw = r->cornerWidth, ch = r->cornerHeight;
      } else {
        break;
      }
      width = std::abs(width);
      ctx->ColourSet(Colour(fill));
      if (kind_ == kOval)
        ctx->FillOval(&bounds);
      else
        ctx->FillRoundRect(&bounds, cw, ch);
      // The border goes over the filled figure. A width of 0 leaves it out, and PenNormal
      // afterwards keeps this pen size from reaching later drawing.
      if (width != 0) {
        ctx->ColourSet(Colour(border));
        ctx->PenSizeSet(width, width);
        if (kind_ == kOval)
          ctx->FrameOval(&bounds);
        else
          ctx->FrameRoundRect(&bounds, cw, ch);
        ctx->PenNormal();
      }
      break;
    }
    case kBevel: {
      BevelRectData* d = BevelOf(control);
      if (!d) break;
      const int32_t w = std::abs(d->bevelWidth);
      const int32_t left = bounds.left, top = bounds.top, right = bounds.right,
                    bottom = bounds.bottom;
      ShortRect inner = ShortRectMake(int64_t(top) + w, int64_t(left) + w, int64_t(bottom) - w,
                                      int64_t(right) - w);
      // A bevel wider than half the figure turns the inner rectangle inside out. At 10 by 10 with
      // w 6, left is 6 and right 4, so an empty rectangle is filled instead.
      if (inner.right < inner.left || inner.bottom < inner.top) inner = ShortRect{0, 0, 0, 0};
      ctx->ColourSet(Colour(d->fillColour));
      ctx->FillRect(&inner);
      if (w > 0) {
        ctx->ColourSet(Colour(d->highlightColour));
        // Each pass draws one ring further in, from the bottom left up and then along the top.
        // Lines include their last pixel, hence the 1 taken from right and bottom. In a 10 by 10
        // figure at the origin the first pass runs (0,9), (0,0), (9,0).
        for (int32_t m = 0; m < w; ++m) {
          ctx->PenMove(left + m, bottom - m - 1);
          ctx->LineDraw(left + m, top + m);
          ctx->LineDraw(right - m - 1, top + m);
        }
        ctx->ColourSet(Colour(d->shadowColour));
        for (int32_t m = 0; m < w; ++m) {
          // The shadow starts one pixel in and stops one pixel short, (1,9), (9,9), (9,1) in the
          // same figure, so the bottom left and top right corners keep the highlight colour.
          ctx->PenMove(left + m + 1, bottom - m - 1);
          ctx->LineDraw(right - m - 1, bottom - m - 1);
          ctx->LineDraw(right - m - 1, top + m + 1);
        }
      }
      break;
    }
  }
  ctx->ColourSet(saved);
}

void ShapePeer::DrawIntoContext(DrawingContext* context, int32_t x, int32_t y) noexcept {
  const int32_t dx = x - bounds.left, dy = y - bounds.top;
  if (dx == 0 && dy == 0) {
    Draw(context);
    return;
  }
  // Drawn elsewhere (a picture, a page): the figure moves there for the
  // drawing only.
  const ShortRect saved = bounds;
  // Assigned directly instead of through MoveTo, because the window must not repaint for a
  // temporary move.
  bounds = ShortRectMake(int64_t(saved.top) + dy, int64_t(saved.left) + dx,
                         int64_t(saved.bottom) + dy, int64_t(saved.right) + dx);
  LineShapeData* line = kind_ == kLine ? LineOf(control) : nullptr;
  if (line) {
    // Draw takes a line from its endpoints, not from bounds, so these move as well, and their
    // upper left corner lands on (x, y). For (10,20)-(4,25) drawn at (100,50) the shift is 96 and
    // 30, giving (106,50)-(100,55). The same shift is taken off again after drawing.
    const int32_t lx = x - std::min(line->x1, line->x2), ly = y - std::min(line->y1, line->y2);
    line->x1 += lx, line->x2 += lx, line->y1 += ly, line->y2 += ly;
    Draw(context);
    line->x1 -= lx, line->x2 -= lx, line->y1 -= ly, line->y2 -= ly;
  } else {
    Draw(context);
  }
  // The saved copy is put back rather than shifted back, so edges that ShortRectMake may have
  // altered return exactly.
  bounds = saved;
}

bool ShapePeer::MouseDownAt(int32_t x, int32_t y, uint32_t) noexcept {
  const int32_t slot = ControlEventSlot(ClassIdOf(kind_), kMouseEventDown);
  if (kind_ == kLine) {
    LineShapeData* d = LineOf(control);
    // A press away from the line returns false without raising the event. The other kinds are not
    // tested against their outline here.
    if (!d || !LineHitTest(d->x1, d->y1, d->x2, d->y2, x, y)) return false;
    // A disabled line still reports its presses.
    return RaiseMouseDown(control, slot, this, x, y, false);
  }
  return RaiseMouseDown(control, slot, this, x, y, true);
}

bool ShapePeer::MouseDragAt(int32_t x, int32_t y) noexcept {
  // No hit test, so a drag is still reported after the pointer has left the line.
  return RaiseBracketedXY(control, ControlEventSlot(ClassIdOf(kind_), kMouseEventDrag), this, x, y);
}

bool ShapePeer::MouseUpAt(int32_t x, int32_t y) noexcept {
  return RaiseUnbracketedXY(control, ControlEventSlot(ClassIdOf(kind_), kMouseEventUp), this, x,
                            y) != 0;
}

// ---- Accessors ---------------------------------------------------------------------

namespace {
// A control that is not open has no peer and needs no repaint: Draw reads the stored values once
// it is open.
void Repaint(UserControlData* base) {
  if (base && base->peer) base->peer->Redraw(true);
}
}  // namespace

RT_ENTRY int32_t LineEndpointGet(RuntimeObject* control, int32_t which) noexcept {
  LineShapeData* d = LineOf(control);
  if (!d) return 0;
  // The selector runs x1, x2, y1, y2, the same in LineEndpointSet. An unknown one gives 0, which
  // is also a valid coordinate.
  switch (which) {
    case 0: return d->x1;
    case 1: return d->x2;
    case 2: return d->y1;
    case 3: return d->y2;
    default: return 0;
  }
}

RT_ENTRY void LineEndpointSet(RuntimeObject* control, int32_t which, int32_t value) noexcept {
  LineShapeData* d = LineOf(control);
  if (!d) return;
  switch (which) {
    case 0: d->x1 = value; break;
    case 1: d->x2 = value; break;
    case 2: d->y1 = value; break;
    case 3: d->y2 = value; break;
    default: break;
  }
  // dynamic_cast of a null peer is null, so a closed control takes the else branch and leaves its
  // new bounds for OpenShape to apply. An open one has its peer's bounds recomputed, which
  // invalidates both the old and the new area.
  if (auto* peer = dynamic_cast<ShapePeer*>(d->base.peer)) {
    peer->Redraw(true);
    peer->LineBoundsRecompute();
  } else {
    d->base.bounds = LineBoundsFromEndpoints(d->x1, d->x2, d->y1, d->y2, d->borderWidth);
  }
}

// Generates a getter and setter for one field. For a control of another class the getter gives 0
// and the setter does nothing. The data type must have a base member, since Repaint finds the peer
// through it, and the field is stored before the repaint. The unnamed int32_t argument is ignored.
#define RT_SHAPE_PROPERTY(Prefix, Name, Of, Type, field)                                   \
  RT_ENTRY Type Prefix##Name##Get(RuntimeObject* control, int32_t) noexcept {              \
    auto* d = Of(control);                                                                 \
    return d ? d->field : Type(0);                                                         \
  }                                                                                        \
  RT_ENTRY void Prefix##Name##Set(RuntimeObject* control, int32_t, Type value) noexcept {  \
    auto* d = Of(control);                                                                 \
    if (!d) return;                                                                        \
    d->field = value;                                                                      \
    Repaint(&d->base);                                                                     \
  }
// Defines LineBorderWidthGet and LineBorderWidthSet. The names are pasted together, so a text
// search for them does not lead here.
RT_SHAPE_PROPERTY(Line, BorderWidth, LineOf, int32_t, borderWidth)
RT_SHAPE_PROPERTY(Line, Colour, LineOf, uint32_t, colour)
RT_SHAPE_PROPERTY(Oval, FillColour, OvalOf, uint32_t, fillColour)
RT_SHAPE_PROPERTY(Oval, BorderColour, OvalOf, uint32_t, borderColour)
RT_SHAPE_PROPERTY(Oval, BorderWidth, OvalOf, int32_t, borderWidth)
RT_SHAPE_PROPERTY(RoundRect, FillColour, RoundOf, uint32_t, fillColour)
RT_SHAPE_PROPERTY(RoundRect, BorderColour, RoundOf, uint32_t, borderColour)
RT_SHAPE_PROPERTY(RoundRect, BorderWidth, RoundOf, int32_t, borderWidth)
RT_SHAPE_PROPERTY(RoundRect, CornerWidth, RoundOf, int32_t, cornerWidth)
RT_SHAPE_PROPERTY(RoundRect, CornerHeight, RoundOf, int32_t, cornerHeight)
RT_SHAPE_PROPERTY(BevelRect, FillColour, BevelOf, uint32_t, fillColour)
RT_SHAPE_PROPERTY(BevelRect, HighlightColour, BevelOf, uint32_t, highlightColour)
RT_SHAPE_PROPERTY(BevelRect, ShadowColour, BevelOf, uint32_t, shadowColour)
RT_SHAPE_PROPERTY(BevelRect, BevelWidth, BevelOf, int32_t, bevelWidth)
#undef RT_SHAPE_PROPERTY
