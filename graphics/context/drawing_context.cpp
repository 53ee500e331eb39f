/*
 * Holds the state and neutral behaviour that back ends build on, and tracks the process-wide
 * active context and target. DrawBegin leads to ActivateSelf, which ends the previous context
 * before the new one takes over, so one context at most is active. DrawingContextCreate picks the
 * back end, and DrawingContextRelease destroys the context with its last reference.
 */
#include "graphics/context/drawing_context.h"

#include <new>

#include "core/strings/string_core.h"
#include "graphics/context/backend_choice.h"
#include "graphics/gdi/gdi_context.h"
#include "graphics/gdiplus/gdiplus_factory.h"
#include "graphics/pictures/picture_port.h"
#include "values/arrays/array.h"

// Six letters and the closing zero: changing the default face to a name of another length stops
// the build here.
static_assert(sizeof(kDefaultFontName) == 7);

namespace {
// Neither pointer holds a reference, so a context must clear itself from here before it is gone.
DrawingContext* g_activeContext = nullptr;
DrawingTarget* g_activeTarget = nullptr;
// The GDI+ back end is this layer's own; tests may put another in its place.
DrawingContextFactory g_gdiPlusFactory = &GdiplusDrawingContextNew;

// The caller takes over the new record's reference: the constructor adopts it, and the default
// text style keeps it.
StringRecord* DefaultFontNameRecord() {
  StringRecord* name = nullptr;
  StringFromCString(&name, kDefaultFontName, Encoding::ASCII);
  return name;
}
}  // namespace

DrawingContext::DrawingContext(DrawingTarget* target) noexcept
    : target_(target), fontName_(OwnedString::Adopt(DefaultFontNameRecord())) {}

// DrawEnd is not called: the derived part is already destroyed, so a virtual call would reach only
// the base version.
DrawingContext::~DrawingContext() {
  if (g_activeContext == this) g_activeContext = nullptr;
  DrawingTarget* target = target_;
  target_ = nullptr;
  if (ownsTarget_ && target) {
    // The active target is forgotten first, so that it never points to a destroyed target.
    DrawingActiveTargetForget(target);
    target->OwnedTargetDestroy();
  }
}

// Rotates the 8 x 8 pattern by phase plus origin. The mask wraps negative sums too: -1 becomes 7.
// With dy 3, row 0 comes from row 3; with dx 1, the row 0x55 becomes 0xAA.
void DrawingContext::PatternAlign() noexcept {
  const int dy = (patternPhaseY_ + originY_) & 7;
  const int dx = (patternPhaseX_ + originX_) & 7;
  for (int k = 0; k < 8; ++k) {
    uint32_t b = pattern_[(dy + k) & 7];
    if (dx) b = ((b << dx) | (b >> (8 - dx))) & 0xFF;
    alignedPattern_[k] = uint8_t(b);
  }
}

// Type 3 repeats one row and so gives vertical stripes, while type 2 gives horizontal ones. Any
// other type, 0 included, is solid.
void DrawingContext::PatternSet(int32_t type) noexcept {
  static constexpr uint8_t kCheckerboard[8] = {0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA};
  static constexpr uint8_t kStripes[8] = {0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00};
  for (int k = 0; k < 8; ++k) {
    switch (type) {
      case 1: pattern_[k] = kCheckerboard[k]; break;
      case 2: pattern_[k] = kStripes[k]; break;
      case 3: pattern_[k] = 0xAA; break;
      default: pattern_[k] = 0xFF; break;
    }
  }
  // The aligned copy derives from pattern_ and would otherwise keep the old pattern.
  PatternAlign();
}

void DrawingContext::TextStyleApply(const TextStyleRecord* style) noexcept {
  if (!style) return;
  // Uses the virtual setters and not the fields, so that a back end overriding them sees each
  // change.
  FontNameSet(OwnedString::Share(style->fontName));
  FontSizeSet(style->size);
  FontStyleSet((style->bold ? kStyleBold : 0) | (style->italic ? kStyleItalic : 0) |
               (style->underline ? kStyleUnderline : 0));
  TextUnitSet(style->textUnit);
}

int32_t DrawingContext::ReadingOrderOf(OwnedString text) noexcept {
  return text.empty() ? ReadingOrderDefault() : -1;
}

void DrawingContext::PictureDrawAt(int32_t x, int32_t y, PicturePort* picture, int32_t sourceX,
                                   int32_t sourceY, int32_t sourceWidth, int32_t sourceHeight,
                                   bool whiteTransparent) noexcept {
  PictureDrawScaled(x, y, sourceWidth, sourceHeight, picture, sourceX, sourceY, sourceWidth,
                    sourceHeight, whiteTransparent);
}

void DrawingContext::PictureDrawScaled(int32_t x, int32_t y, int32_t width, int32_t height,
                                       PicturePort* picture, int32_t sourceX, int32_t sourceY,
                                       int32_t sourceWidth, int32_t sourceHeight,
                                       bool whiteTransparent) noexcept {
  if (!picture) return;
  // Only the destination is moved by the origin. With y 50, originY_ 20 and height 10 it runs from
  // 30 to 40; the source rectangle stays in the picture's own coordinates.
  const int64_t top = int64_t(y) - originY_, left = int64_t(x) - originX_;
  const ShortRect destination = ShortRectMake(top, left, top + height, left + width);
  const ShortRect source = ShortRectMake(sourceY, sourceX, int64_t(sourceY) + sourceHeight,
                                         int64_t(sourceX) + sourceWidth);
  // Makes this context active, ending another one's drawing, before the pen is prepared and the
  // picture draws.
  DrawBegin();
  PenPrepare();
  const bool targetIsWindow = target_ && target_->IsWindowSurface();
  picture->PictureDrawRect(this, &source, &destination, targetIsWindow, whiteTransparent);
}

void DrawingContext::ActivateSelf() noexcept {
  if (g_activeContext == this) return;
  if (DrawingContext* previous = g_activeContext) previous->DrawEnd();
  // A DrawEnd that forgot to let go must not leave two contexts active.
  g_activeContext = nullptr;
  // A context without a target leaves the earlier active target recorded.
  if (target_) g_activeTarget = target_;
  g_activeContext = this;
}

void DrawingContext::DeactivateSelf() noexcept {
  if (g_activeContext == this) g_activeContext = nullptr;
}

bool DrawingContext::IsActive() const noexcept { return g_activeContext == this; }

int32_t PolygonPointCount(RuntimeArray* points) noexcept {
  // The element type is recognised by comparing method table pointers; this must pass before data
  // is read as int32.
  if (!points || !ArrayIsArray(&points->header) || points->dimensionCount != 1 ||
      points->table != ArrayMethodTableFor(1, kArrayKindInt32) || !points->data)
    return 0;
  const int32_t upper = points->upperBounds[0];
  if (upper < 1) return 0;
  // Never beyond the elements that are really there.
  const int64_t held = points->allocatedBytes / int32_t(sizeof(int32_t));
  // Index 0 takes a place too, so the highest usable index is held - 1. An upper bound of 7 with
  // 24 bytes has 6 elements, hence index 5 at most and 2 points.
  const int64_t usable = upper < held ? upper : held - 1;
  return usable < 2 ? 0 : int32_t(usable / 2);
}

int32_t PolygonPointsRead(RuntimeArray* points, POINT* out, int32_t capacity) noexcept {
  const int32_t n = PolygonPointCount(points);
  // May be null, but n is then 0 and the loop does not read it.
  const int32_t* data = static_cast<const int32_t*>(points ? points->data : nullptr);
  int32_t written = 0;
  for (int32_t i = 0; i < n && written < capacity; ++i, ++written) {
    out[written].x = data[1 + 2 * i];
    out[written].y = data[2 + 2 * i];
  }
  return written;
}

DrawingContext* DrawingActiveContext() noexcept { return g_activeContext; }
DrawingTarget* DrawingActiveTarget() noexcept { return g_activeTarget; }

void DrawingActiveTargetForget(DrawingTarget* target) noexcept {
  if (g_activeTarget == target) g_activeTarget = nullptr;
}

TextStyleRecord* DrawingDefaultTextStyle() noexcept {
  static TextStyleRecord style{nullptr, kDefaultTextStyleSize, 0, 0, 0, 0};
  // All callers share this one record, so a change made through the pointer is seen by all. The
  // name is made again if it is still null.
  if (!style.fontName) style.fontName = DefaultFontNameRecord();
  return &style;
}

void DrawingGdiPlusFactorySet(DrawingContextFactory factory) noexcept {
  g_gdiPlusFactory = factory;
}

RT_ENTRY DrawingContext* DrawingContextCreate(DrawingTarget* target) noexcept {
  if (DrawingGdiPlusPreferred() && g_gdiPlusFactory) return g_gdiPlusFactory(target);
  return new (std::nothrow) GdiDrawingContext(target);
}

RT_ENTRY void DrawingContextRelease(DrawingContext* context) noexcept {
  if (!context) return;
  // The last reference is not counted down: at 2 the count drops to 1 and the context lives, at 1
  // it is deleted through the virtual destructor.
  if (context->Count() <= 1) {
    delete context;
    return;
  }
  context->ReleaseOne();
}

RT_ENTRY void ActivePeerStateReset() noexcept {
  // DrawEnd comes first, while the context is still active; the pointer is then cleared even if a
  // back end's DrawEnd left it set.
  if (DrawingContext* active = g_activeContext) active->DrawEnd();
  g_activeContext = nullptr;
  g_activeTarget = nullptr;
}
