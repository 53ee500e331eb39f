/*
 * Draws and measures through a parent context by lending it this cell's clip and state for the
 * length of one call. A ClippedCall on the stack saves the parent's clip, state and pen, sets the
 * cell's values, and puts the parent back when the method returns. Setters on the cell therefore
 * change its own fields only, and the parent sees them at the next forwarded call. PointGet,
 * ClipRectSet, ClipRegionSet and NativeHandleGet go to the parent without this wrapping. The cell
 * holds one reference on the parent from constructor to destructor.
 */
#include "graphics/context/clipped_context.h"

#include <cstring>

#include "core/strings/string_core.h"
#include "values/arrays/array.h"

// One forwarded call: the parent carries the cell's clip and this
// context's state from construction to destruction.
class ClippedCall {
 public:
  // The member clip_ is built before the body runs, so it is made while the parent still has its
  // own regions, ahead of ClipRectSet below.
  explicit ClippedCall(ClippedDrawingContext* self) noexcept
      : parent_(self->parent_), clip_(self->parent_) {
    if (!parent_) return;
    // Impose has no pen position among its values, so the position is kept here and put back with
    // PenMove.
    penX_ = parent_->PenX();
    penY_ = parent_->PenY();
    // DrawingStateCapture is handed only the snapshot, so the context to read must be in it first.
    state_.context = parent_;
    DrawingStateCapture(&state_);
    const ShortRect cell = self->CellRect();
    parent_->ClipRectSet(&cell);
    if (self->clip2_) parent_->ClipRegionAdd(self->clip2_);
    parent_->PrintingSet(self->Printing());
    // The cell's origin replaces the parent's and is not added to it. With a cell origin of (10,
    // 0), a picture placed at x 15 lands at 5, whatever origin the parent had before.
    Impose(self->Colour(), self->OriginX(), self->OriginY(), self->PenWidth(), self->PenHeight(),
           self->FontName(), self->FontSize(), self->TextUnit(), self->Style(), self->Opacity());
  }
  ~ClippedCall() {
    if (!parent_) return;
    const DrawingStateSnapshot& s = state_;
    Impose(s.colour, s.originX, s.originY, s.penWidth, s.penHeight, s.fontName, s.fontSize,
           s.textUnit, s.style, s.opacity);
    // Only after Impose: it compares s.fontName and may share it with the parent, so the record
    // must still be held by the snapshot until then.
    DrawingStateSnapshotRelease(&state_);
    // A forwarded line or outline moves the parent's pen: it goes back too.
    parent_->PenMove(penX_, penY_);
    clip_.Restore();
  }
  // A copy would put the parent back twice and release the same snapshot twice.
  ClippedCall(const ClippedCall&) = delete;
  ClippedCall& operator=(const ClippedCall&) = delete;

  DrawingContext* parent() const noexcept { return parent_; }

 private:
  // Sets on the parent what differs from these values, in the order
  // DrawingStateRestore uses. A cell nearly always shares its parent's
  // font: not setting it again keeps the parent's font and metrics valid
  // instead of making them anew twice per call.
  void Impose(DrawColour colour, int32_t originX, int32_t originY, int32_t penWidth,
              int32_t penHeight, StringRecord* fontName, float fontSize, uint8_t textUnit,
              int32_t style, float opacity) noexcept {
    const DrawColour now = parent_->Colour();
    if (now.red != colour.red || now.green != colour.green || now.blue != colour.blue ||
        now.transparency != colour.transparency)
      parent_->ColourSet(colour);
    // OriginSet also recomputes the aligned pattern, which is wasted work when the origin is the
    // same.
    if (parent_->OriginX() != originX || parent_->OriginY() != originY)
      parent_->OriginSet(originX, originY);
    if (parent_->PenWidth() != penWidth || parent_->PenHeight() != penHeight)
      parent_->PenSizeSet(penWidth, penHeight);
    // The same record means the same name at once; two records with equal text also count as
    // equal. Share makes the extra reference that FontNameSet takes over, so the cell or the
    // snapshot keeps its own.
    StringRecord* current = parent_->FontName();
    if (current != fontName && StringCompareCaseSensitive(&current, &fontName) != 0)
      parent_->FontNameSet(OwnedString::Share(fontName));
    if (parent_->FontSize() != fontSize) parent_->FontSizeSet(fontSize);
    if (parent_->TextUnit() != textUnit) parent_->TextUnitSet(textUnit);
    if (parent_->Style() != style) parent_->FontStyleSet(style);
    if (parent_->Opacity() != opacity) parent_->OpacitySet(opacity);
  }

  // Borrowed: the cell's reference keeps the parent alive during the call.
  DrawingContext* parent_;
  ClipRegionSaver clip_;
  // Stays unfilled when there is no parent; the destructor then returns before it would use or
  // release it.
  DrawingStateSnapshot state_{};
  int32_t penX_ = 0, penY_ = 0;
};

// The parent's values are copied once, here. A later change of font, colour or target on the
// parent does not reach this cell.
ClippedDrawingContext::ClippedDrawingContext(DrawingContext* parent, int32_t x, int32_t y,
                                             int32_t width, int32_t height) noexcept
    : DrawingContext(parent ? parent->Target() : nullptr),
      parent_(parent),
      xOffset_(x),
      yOffset_(y),
      width_(width),
      height_(height) {
  if (!parent) return;
  // Matched by DrawingContextRelease in the destructor.
  parent->Retain();
  printing_ = parent->Printing();
  fontName_ = OwnedString::Share(parent->FontName());
  fontSize_ = parent->FontSize();
  textUnit_ = parent->TextUnit();
  style_ = parent->Style();
  colour_ = parent->Colour();
  penWidth_ = parent->PenWidth();
  penHeight_ = parent->PenHeight();
}

// This body runs before the base destructor, which destroys the target if ownsTarget_ is set.
// Clearing the flag here protects the parent's target even after a caller used
// OwnsTargetSet(true).
ClippedDrawingContext::~ClippedDrawingContext() {
  if (clip2_) DeleteObject(clip2_);
  clip2_ = nullptr;
  // The target is the parent's: never destroyed here.
  ownsTarget_ = false;
  DrawingContext* parent = parent_;
  parent_ = nullptr;
  DrawingContextRelease(parent);
}

// The offsets count from the target's top left corner, not from 0. Bounds starting at top 10, left
// 20 with offsets x 5, y 3 and a size of 100 x 40 give top 13, left 25, bottom 53, right 125. The
// sums are 64-bit so that they cannot overflow before ShortRectMake gets them.
ShortRect ClippedDrawingContext::CellRect() const noexcept {
  const ShortRect bounds = target_ ? target_->TargetBounds() : ShortRect{0, 0, 0, 0};
  const int64_t top = int64_t(bounds.top) + yOffset_, left = int64_t(bounds.left) + xOffset_;
  return ShortRectMake(top, left, top + height_, left + width_);
}

// Expands to a declaration and an if, so it fits once in a method body and not under another if.
// The scope lives to the end of the method, hence the parent is restored after the call has run.
// Without a parent the arguments are not evaluated, and an OwnedString parameter drops its
// reference by itself.
#define FORWARD(call)                          \
  ClippedCall scope(this);                     \
  if (DrawingContext* p = scope.parent()) p->call

void ClippedDrawingContext::FrameRect(const ShortRect* rect) noexcept { FORWARD(FrameRect(rect)); }
void ClippedDrawingContext::FillRect(const ShortRect* rect) noexcept { FORWARD(FillRect(rect)); }
void ClippedDrawingContext::ClearRect(const ShortRect* rect) noexcept { FORWARD(ClearRect(rect)); }
void ClippedDrawingContext::FrameRoundRect(const ShortRect* rect, int32_t w, int32_t h) noexcept {
  FORWARD(FrameRoundRect(rect, w, h));
}
void ClippedDrawingContext::FillRoundRect(const ShortRect* rect, int32_t w, int32_t h) noexcept {
  FORWARD(FillRoundRect(rect, w, h));
}
void ClippedDrawingContext::FrameOval(const ShortRect* rect) noexcept { FORWARD(FrameOval(rect)); }
void ClippedDrawingContext::FillOval(const ShortRect* rect) noexcept { FORWARD(FillOval(rect)); }

void ClippedDrawingContext::LineDraw(int32_t x, int32_t y) noexcept {
  {
    // The inner block ends the scope, and so restores the parent, before the cell's own pen moves.
    ClippedCall scope(this);
    if (DrawingContext* p = scope.parent()) {
      // Impose does not set the pen position, so the line's start is set here. After PenMove(10,
      // 10), LineDraw(50, 10) and LineDraw(50, 40) join at (50, 10), although the parent's pen
      // went back in between.
      p->PenMove(penX_, penY_);
      p->LineDraw(x, y);
    }
  }
  penX_ = x;
  penY_ = y;
}

void ClippedDrawingContext::PolygonDraw(RuntimeArray* points, bool fill) noexcept {
  const int32_t n = PolygonPointCount(points);
  ClippedCall scope(this);
  DrawingContext* p = scope.parent();
  if (!p) return;
  // Nothing to shift: the array goes on unchanged and the parent decides what to do with it.
  if (n == 0) {
    p->PolygonDraw(points, fill);
    return;
  }
  // Only the whole pairs are copied; an odd last element is dropped as the
  // parent would drop it.
  RuntimeArray* shifted = ArrayNew1(kArrayKindInt32, 2 * n);
  // Without memory for the copy the polygon is not drawn at all.
  if (!shifted || !shifted->data) {
    ArrayRelease(shifted);
    return;
  }
  // A count above 0 already proves a non-null int32 array with data, so it is read without further
  // checks.
  const auto* from = static_cast<const int32_t*>(points->data);
  auto* to = static_cast<int32_t*>(shifted->data);
  // Element 0 is unused, x sits at odd and y at even indices, up to 2 * n. Offsets (5, 3) turn the
  // point (10, 20) into (15, 23). The caller's array stays as it was and can be drawn again in
  // another cell.
  for (int32_t i = 0; i < n; ++i) {
    to[1 + 2 * i] = int32_t(int64_t(from[1 + 2 * i]) + xOffset_);
    to[2 + 2 * i] = int32_t(int64_t(from[2 + 2 * i]) + yOffset_);
  }
  p->PolygonDraw(shifted, fill);
  ArrayRelease(shifted);
}

void ClippedDrawingContext::StringDraw(OwnedString text, int32_t x, int32_t y,
                                       int32_t extra) noexcept {
  FORWARD(StringDraw(std::move(text), x, y, extra));
}

// The result is computed before the scope is destroyed, so the text is measured in the cell's font
// and not in the parent's.
double ClippedDrawingContext::StringWidth(OwnedString text, bool multiLine) noexcept {
  ClippedCall scope(this);
  DrawingContext* p = scope.parent();
  return p ? p->StringWidth(std::move(text), multiLine) : 0.0;
}

int32_t ClippedDrawingContext::ReadingOrderDefault() noexcept {
  ClippedCall scope(this);
  DrawingContext* p = scope.parent();
  return p ? p->ReadingOrderDefault() : 0;
}

// Without a parent this gives 0 for any text, unlike the base, which gives -1 for a non-empty one.
int32_t ClippedDrawingContext::ReadingOrderOf(OwnedString text) noexcept {
  ClippedCall scope(this);
  DrawingContext* p = scope.parent();
  return p ? p->ReadingOrderOf(std::move(text)) : 0;
}

#define FORWARD_METRIC(name)                     \
  int32_t ClippedDrawingContext::name() noexcept { \
    ClippedCall scope(this);                     \
    DrawingContext* p = scope.parent();          \
    return p ? p->name() : 0;                    \
  }
FORWARD_METRIC(FontAscent)
FORWARD_METRIC(FontDescent)
FORWARD_METRIC(FontLeading)
FORWARD_METRIC(LineHeight)
#undef FORWARD_METRIC

void ClippedDrawingContext::PictureDrawScaled(int32_t x, int32_t y, int32_t width, int32_t height,
                                              PicturePort* picture, int32_t sourceX,
                                              int32_t sourceY, int32_t sourceWidth,
                                              int32_t sourceHeight, bool whiteTransparent) noexcept {
  FORWARD(PictureDrawScaled(x, y, width, height, picture, sourceX, sourceY, sourceWidth,
                            sourceHeight, whiteTransparent));
}

// Without a parent the answer is 0, not the base's -1.
int32_t ClippedDrawingContext::TextHeightForWidth(OwnedString text, int32_t width) noexcept {
  ClippedCall scope(this);
  DrawingContext* p = scope.parent();
  return p ? p->TextHeightForWidth(std::move(text), width) : 0;
}

void ClippedDrawingContext::TextDrawWrapped(OwnedString text, const ShortRect* rect,
                                            int32_t alignment) noexcept {
  FORWARD(TextDrawWrapped(std::move(text), rect, alignment));
}

void ClippedDrawingContext::CursorDraw(int32_t kind, int32_t x, int32_t y, int32_t reserved1,
                                       int32_t reserved2) noexcept {
  FORWARD(CursorDraw(kind, x, y, reserved1, reserved2));
}

void ClippedDrawingContext::PointSet(int32_t x, int32_t y, DrawColour colour) noexcept {
  FORWARD(PointSet(x, y, colour));
}

void ClippedDrawingContext::FocusRectDraw(const ShortRect* rect) noexcept {
  FORWARD(FocusRectDraw(rect));
}

void ClippedDrawingContext::TextDrawInRect(OwnedString text, const ShortRect* rect,
                                           bool centreVertically, bool hidePrefix) noexcept {
  FORWARD(TextDrawInRect(std::move(text), rect, centreVertically, hidePrefix));
}

void ClippedDrawingContext::TextDrawWrappedPrefix(OwnedString text, const ShortRect* rect,
                                                  int32_t alignment, bool hidePrefix) noexcept {
  FORWARD(TextDrawWrappedPrefix(std::move(text), rect, alignment, hidePrefix));
}

void ClippedDrawingContext::TextDrawLine(OwnedString text, const ShortRect* rect, bool showPrefix,
                                         int32_t alignment) noexcept {
  FORWARD(TextDrawLine(std::move(text), rect, showPrefix, alignment));
}

#undef FORWARD

// Only the cell's copy changes; the parent gets it when the next ClippedCall is made.
void ClippedDrawingContext::ClipRegionAdd(HRGN region) noexcept {
  if (!region) {
    if (clip2_) DeleteObject(clip2_);
    clip2_ = nullptr;
    return;
  }
  // CombineRgn needs an existing region to write into, so an empty one is made first. A later call
  // reuses that handle and overwrites its contents.
  if (!clip2_) clip2_ = CreateRectRgn(0, 0, 0, 0);
  if (clip2_) CombineRgn(clip2_, region, nullptr, RGN_COPY);
}

DrawColour* ClippedDrawingContext::PointGet(DrawColour* out, int32_t x, int32_t y) noexcept {
  // The base fills out with opaque black, so the caller has a valid colour to read even without a
  // parent.
  if (!parent_) return DrawingContext::PointGet(out, x, y);
  return parent_->PointGet(out, x, y);
}
bool ClippedDrawingContext::ClipRegionHas() const noexcept {
  return parent_ && parent_->ClipRegionHas();
}
// Changes the parent's own clip, and the change outlasts this call. Forwarded drawing still gets
// the cell's rectangle from ClippedCall.
void ClippedDrawingContext::ClipRectSet(const ShortRect* rect) noexcept {
  if (parent_) parent_->ClipRectSet(rect);
}
void* ClippedDrawingContext::NativeHandleGet(int32_t kind) noexcept {
  return parent_ ? parent_->NativeHandleGet(kind) : nullptr;
}
void ClippedDrawingContext::ClipRegionSet(HRGN region) noexcept {
  if (parent_) parent_->ClipRegionSet(region);
}
HRGN ClippedDrawingContext::ClipRegionGet() noexcept {
  return parent_ ? parent_->ClipRegionGet() : nullptr;
}
