/*
 * Draws the same operations as the GDI context through GDI+, and uses the GDI base class inside a
 * GdiMode bracket for opaque text, patterned lines and cursors. An activation belongs either to
 * GDI+, with graphics_ on the surface, or to the GDI code, marked by gdiActivation_; DrawBegin and
 * GdiModeEnter end the one before the other starts. lockCount_ lets graphics_ outlive DrawEnd. The
 * brush is cached by colour, font and metrics by validity flags, while pen setters drop the pen.
 * Round rectangles may take a detour through a vector shape that calls back into this context.
 */
#include "graphics/gdiplus/gdiplus_context.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "core/base/check.h"
#include "core/strings/string_core.h"
#include "graphics/colours/colour_model.h"
#include "graphics/fonts/font_cache.h"
#include "graphics/gdi/wide_text.h"
#include "graphics/gdiplus/gdiplus_startup.h"
#include "graphics/pictures/picture_port.h"
#include "graphics/vector/vector_draw.h"
#include "graphics/vector/vector_shapes.h"

using namespace Gdiplus;
using namespace Gdiplus::DllExports;

namespace {

int32_t g_gdiModeEnters = 0;

// A bitmap face GDI+ cannot make a family of, and the face drawn instead.
constexpr wchar_t kSpecialFace[] = L"MS Sans Serif";
constexpr wchar_t kSpecialReplacement[] = L"Tahoma";

// The GDI code in charge for one call.
class GdiMode {
 public:
  // Brackets calls to the base class, so that leaving happens on every return path; nesting is
  // counted by the context's depth.
  explicit GdiMode(DrawingContext* context) noexcept : context_(context) {
    context_->GdiModeEnter();
  }
  ~GdiMode() { context_->GdiModeLeave(); }
  GdiMode(const GdiMode&) = delete;
  GdiMode& operator=(const GdiMode&) = delete;

 private:
  DrawingContext* context_;
};

// Smoothing off for one call (axis-aligned rectangles stay sharp).
class SharpEdges {
 public:
  // A null graphics, or one whose mode cannot be read, leaves graphics_ null, which tells the
  // destructor there is nothing to put back.
  explicit SharpEdges(GpGraphics* graphics) noexcept : graphics_(graphics) {
    if (graphics_ && GdipGetSmoothingMode(graphics_, &old_) == Ok)
      GdipSetSmoothingMode(graphics_, SmoothingModeNone);
    else
      graphics_ = nullptr;
  }
  ~SharpEdges() {
    if (graphics_) GdipSetSmoothingMode(graphics_, old_);
  }
  SharpEdges(const SharpEdges&) = delete;
  SharpEdges& operator=(const SharpEdges&) = delete;

 private:
  GpGraphics* graphics_;
  SmoothingMode old_ = SmoothingModeNone;
};

struct FormatDeleter {
  void operator()(GpStringFormat* f) const {
    if (f) GdipDeleteStringFormat(f);
  }
};

GpStringFormat* NewFormat() {
  GpStringFormat* f = nullptr;
  if (GdipCreateStringFormat(0, LANG_NEUTRAL, &f) != Ok) return nullptr;
  return f;
}

StringAlignment AlignmentOf(int32_t alignment) {
  return alignment == 1 ? StringAlignmentCenter
         : alignment == 2 ? StringAlignmentFar
                          : StringAlignmentNear;
}

// Copies into a wstring because a face name must end in a zero unit, which the text view does not
// promise.
std::wstring WideName(StringRecord* record) {
  WideText wide(record);
  return std::wstring(wide.data(), size_t(wide.length()));
}

}  // namespace

int32_t GdiplusDrawingContext::GdiModeEnterCount() noexcept { return g_gdiModeEnters; }

GdiplusDrawingContext::GdiplusDrawingContext(DrawingTarget* target) noexcept
    : GdiDrawingContext(target),
      alphaTarget_(target && target->TargetFormatKind() == kFormatKindArgb) {
  gdiplus_ = true;
  GdiplusStartupEnsure();
  GdipGetGenericFontFamilySansSerif(&fallbackFamily_);
  GpStringFormat* generic = nullptr;
  // The generic default format is shared, so it is cloned before being changed. format_ serves
  // StringDraw and the measuring calls: trailing spaces count, and an ampersand is an ordinary
  // character.
  if (GdipStringFormatGetGenericDefault(&generic) == Ok && generic &&
      GdipCloneStringFormat(generic, &format_) == Ok && format_) {
    GdipSetStringFormatLineAlign(format_, StringAlignmentNear);
    GdipSetStringFormatAlign(format_, StringAlignmentNear);
    GdipSetStringFormatFlags(format_, StringFormatFlagsMeasureTrailingSpaces);
    GdipSetStringFormatHotkeyPrefix(format_, HotkeyPrefixNone);
  }
}

GdiplusDrawingContext::~GdiplusDrawingContext() {
  // With the lock count at 0, DrawEnd deletes graphics_ before it returns the DC. The line after
  // it covers a graphics kept while the context was inactive.
  lockCount_ = 0;
  if (IsActive()) DrawEnd();
  if (graphics_) GdipDeleteGraphics(graphics_);
  graphics_ = nullptr;
  if (format_) GdipDeleteStringFormat(format_);
  if (brush_) GdipDeleteBrush(brush_);
  if (pen_) GdipDeletePen(pen_);
  DeleteFont();
  if (fallbackFamily_) GdipDeleteFontFamily(fallbackFamily_);
}

void GdiplusDrawingContext::DeleteFont() noexcept {
  if (gpFont_) GdipDeleteFont(gpFont_);
  gpFont_ = nullptr;
  // The fallback family is the context's own for its whole life.
  if (family_ && family_ != fallbackFamily_) GdipDeleteFontFamily(family_);
  family_ = nullptr;
}

uint32_t GdiplusDrawingContext::ArgbColour() const noexcept {
  const uint32_t alpha = TransparencyToAlpha(colour_.transparency, opacity_);
  // Packs alpha, red, green and blue from the top byte down: alpha 255 with red 255, green 128 and
  // blue 0 gives 0xFFFF8000.
  return alpha << 24 | uint32_t(colour_.red) << 16 | uint32_t(colour_.green) << 8 | colour_.blue;
}

bool GdiplusDrawingContext::TextUsesGdiplus() const noexcept {
  // Opaque text on a target without alpha is left to GDI. On an ARGB bitmap GDI text would not
  // write proper alpha values, so there GDI+ is used whatever the colour.
  return opacity_ < 1.0f || colour_.transparency != 0 || alphaTarget_;
}

// Must run again whenever a graphics is made or antialias_ or printing_ changes, as the settings
// live in the graphics and not in this context.
void GdiplusDrawingContext::QualityApply() noexcept {
  if (!graphics_) return;
  GdipSetSmoothingMode(graphics_, antialias_ ? SmoothingModeAntiAlias : SmoothingModeNone);
  GdipSetTextRenderingHint(graphics_,
                           antialias_ ? TextRenderingHintAntiAlias : TextRenderingHintSystemDefault);
  // Printer pages scale bitmaps a long way: nearest neighbour keeps them crisp.
  GdipSetInterpolationMode(graphics_,
                           printing_ ? InterpolationModeNearestNeighbor : InterpolationModeDefault);
}

// Inside a GDI bracket this is the base activation, flagged as GDI's. Otherwise an activation of
// GDI+ is kept, one left over from GDI is ended, and a new one gets a graphics: the picture's own
// for an alpha target, or one made on the DC. If no graphics can be had, the context is active
// with graphics_ null, which the drawing methods test for.
void GdiplusDrawingContext::DrawBegin() noexcept {
  if (gdiModeDepth_ > 0) {
    GdiDrawingContext::DrawBegin();
    if (IsActive()) gdiActivation_ = true;
    return;
  }
  if (IsActive()) {
    if (!gdiActivation_) return;
    // The GDI code still holds the surface from the last GDI-mode call.
    DrawEnd();
  }
  ActivateSelf();
  if (!target_ && !ExternalDc()) return;
  // A graphics kept by the lock count is used again, never replaced (it
  // would be lost).
  if (!graphics_) {
    if (alphaTarget_) {
      graphics_ = static_cast<GpGraphics*>(static_cast<PicturePort*>(target_)->GraphicsOfPicture());
    } else if (HDC dc = NativeDcGet()) {
      if (GdipCreateFromHDC(dc, &graphics_) != Ok) graphics_ = nullptr;
    }
  }
  QualityApply();
  if (ClipRegionGet()) ClipApply();
}

void GdiplusDrawingContext::DrawEnd() noexcept {
  // The graphics goes before the DC it draws on is given back.
  if (graphics_ && lockCount_ == 0) {
    GdipDeleteGraphics(graphics_);
    graphics_ = nullptr;
  }
  // In GDI mode the activation is the GDI code's; either way the GDI end
  // restores the DC's clip and gives a borrowed DC back.
  GdiDrawingContext::DrawEnd();
  gdiActivation_ = false;
  DeactivateSelf();
}

// In a GDI activation the clip is put on the DC, otherwise on the graphics, where no region means
// no clipping.
void GdiplusDrawingContext::ClipApply() noexcept {
  if (gdiModeDepth_ > 0 || gdiActivation_) {
    GdiDrawingContext::ClipApply();
    return;
  }
  if (!IsActive() || !graphics_) return;
  if (HRGN clip = ClipRegionGet()) GdipSetClipHrgn(graphics_, clip, CombineModeReplace);
  else GdipResetClip(graphics_);
}

void GdiplusDrawingContext::PrintingSet(bool printing) noexcept {
  printing_ = printing;
  if (IsActive() && graphics_) QualityApply();
}

void GdiplusDrawingContext::AntialiasSet(bool antialias) noexcept {
  antialias_ = antialias;
  DrawBegin();
  if (gdiModeDepth_ == 0) QualityApply();
}

void GdiplusDrawingContext::GdiModeEnter() noexcept {
  ++g_gdiModeEnters;
  // A GDI+ activation ends; one the GDI code made for an earlier GDI-mode
  // call goes on, so that a run of such calls (the opaque texts of a list)
  // borrows the surface once, as a GDI context would.
  if (gdiModeDepth_ == 0 && IsActive() && !gdiActivation_) DrawEnd();
  // Only the outermost entry ends a GDI+ activation; nested ones just raise the depth and must
  // each be left again.
  ++gdiModeDepth_;
}

void GdiplusDrawingContext::GdiModeLeave() noexcept {
  if (gdiModeDepth_ <= 0) {
    RT_CHECK_FAILED("GDI mode left more often than entered");
    gdiModeDepth_ = 0;
    return;
  }
  // At depth 0 the GDI activation stays until the next GDI+ call or the
  // context's end, which end it fully.
  --gdiModeDepth_;
}

void GdiplusDrawingContext::GdiplusContextUnlock() noexcept {
  if (lockCount_ <= 0) {
    RT_CHECK_FAILED("GDI+ context unlocked more often than locked");
    lockCount_ = 0;
    return;
  }
  // The last unlock deletes the graphics only when the context is inactive; during an activation
  // DrawEnd does it.
  if (--lockCount_ == 0 && !IsActive() && graphics_) {
    GdipDeleteGraphics(graphics_);
    graphics_ = nullptr;
  }
}

HDC GdiplusDrawingContext::BlitDcGet() noexcept {
  // On an alpha target the lock is raised before DrawEnd so that the graphics survives it;
  // NativeDcGet then starts a new activation and borrows the DC. Other targets go into GDI mode,
  // which stays entered until BlitDcRelease. Each call therefore needs its matching release.
  if (alphaTarget_) {
    ++lockCount_;
    ++blitLocks_;
    DrawEnd();
  } else {
    GdiModeEnter();
  }
  return NativeDcGet();
}

void GdiplusDrawingContext::BlitDcRelease() noexcept {
  // blitLocks_ records which way BlitDcGet went, so that the same one is undone.
  if (blitLocks_ > 0) {
    --blitLocks_;
    GdiplusContextUnlock();
  } else {
    GdiModeLeave();
  }
}

// ---- Fonts --------------------------------------------------------------------

void GdiplusDrawingContext::FontNameSet(OwnedString name) noexcept {
  GdiDrawingContext::FontNameSet(std::move(name));
  // Base and derived class each cache a font of their own, so a font setter has to mark both
  // stale.
  gpFontValid_ = false;
}
void GdiplusDrawingContext::FontSizeSet(float size) noexcept {
  GdiDrawingContext::FontSizeSet(size);
  gpFontValid_ = false;
}
void GdiplusDrawingContext::FontStyleSet(int32_t bits) noexcept {
  GdiDrawingContext::FontStyleSet(bits);
  gpFontValid_ = false;
}
void GdiplusDrawingContext::TextUnitSet(uint8_t unit) noexcept {
  GdiDrawingContext::TextUnitSet(unit);
  gpFontValid_ = false;
}
void GdiplusDrawingContext::FontInvalidate() noexcept {
  GdiDrawingContext::FontInvalidate();
  gpFontValid_ = false;
  gpMetricsValid_ = false;
}

void GdiplusDrawingContext::FontPrepare() noexcept {
  if (gdiModeDepth_ > 0) {
    GdiDrawingContext::FontPrepare();
    return;
  }
  if (gpFontValid_) return;
  NativeDcEnsure();
  // Set before the font is made: a failure leaves gpFont_ null and is not tried again until a
  // setter or FontInvalidate clears the flag.
  gpFontValid_ = true;
  gpMetricsValid_ = false;
  DeleteFont();
  float size = fontSize_;
  Unit unit = UnitPixel;
  switch (textUnit_) {
    case kTextUnitPoint: unit = UnitPoint; break;
    case kTextUnitInch: unit = UnitInch; break;
    case kTextUnitMillimetre: unit = UnitMillimeter; break;
    default: size = FontSizeToPixels(fontSize_); break;
  }
  if (!(size > 0)) size = FontSizeToPixels(0);
  OwnedString resolved;
  FontNameResolve(resolved.out(), StringFactoryRetainHeld(fontName_.holder()));
  std::wstring face = WideName(resolved.get());
  if (face == kSpecialFace) face = kSpecialReplacement;
  // An empty or unknown face ends up with the generic sans serif family made in the constructor.
  // DeleteFont compares against that pointer, so it is not deleted with the font.
  if (face.empty() || GdipCreateFontFamilyFromName(face.c_str(), nullptr, &family_) != Ok ||
      !family_) {
    family_ = fallbackFamily_;
  }
  if (!family_) return;
  // The mask lets bold, italic and underline (1, 2 and 4 in GDI+) through and drops higher style
  // bits.
  if (GdipCreateFont(family_, size, style_ & 7, unit, &gpFont_) != Ok) gpFont_ = nullptr;
}

// Takes the font height on this graphics, rounds it up to a whole line and splits that into ascent
// and descent, so that the two add up to lineHeight_.
void GdiplusDrawingContext::GdiplusFontMetricsUpdate() noexcept {
  DrawBegin();
  FontPrepare();
  if (gpMetricsValid_) return;
  // As with the font, a failure is remembered: the three values stay 0 until the font is made anew
  // or invalidated.
  gpMetricsValid_ = true;
  ascent_ = descent_ = lineHeight_ = 0;
  if (!family_ || !gpFont_) return;
  REAL h = 0;
  if (GdipGetFontHeight(gpFont_, graphics_, &h) != Ok) return;
  const double line = std::ceil(double(h));
  UINT16 a = 0, d = 0;
  GdipGetCellAscent(family_, style_ & 3, &a);
  GdipGetCellDescent(family_, style_ & 3, &d);
  // With a cell ascent of 900, a cell descent of 300 and a height of 18.4, the line is 19, the
  // descent is 300 * 18.4 / 1200 = 4.6 cut to 4, and the ascent is the remaining 15. A cell of
  // size 0 gives no descent rather than a division by zero.
  const double descent = a + d > 0 ? std::trunc(double(d) * h / (a + d)) : 0.0;
  lineHeight_ = uint16_t(std::clamp(line, 0.0, 65535.0));
  descent_ = uint16_t(std::clamp(descent, 0.0, double(lineHeight_)));
  ascent_ = uint16_t(lineHeight_ - descent_);
}

int32_t GdiplusDrawingContext::FontAscent() noexcept {
  // Measuring takes the same branch as drawing, since GDI and GDI+ can give different sizes for
  // the same font.
  if (!TextUsesGdiplus()) {
    GdiMode mode(this);
    return GdiDrawingContext::FontAscent();
  }
  GdiplusFontMetricsUpdate();
  return ascent_;
}
int32_t GdiplusDrawingContext::FontDescent() noexcept {
  if (!TextUsesGdiplus()) {
    GdiMode mode(this);
    return GdiDrawingContext::FontDescent();
  }
  GdiplusFontMetricsUpdate();
  return descent_;
}
int32_t GdiplusDrawingContext::LineHeight() noexcept {
  if (!TextUsesGdiplus()) {
    GdiMode mode(this);
    return GdiDrawingContext::LineHeight();
  }
  GdiplusFontMetricsUpdate();
  return lineHeight_;
}

int32_t GdiplusDrawingContext::FontLeading() noexcept {
  // Leading comes from the GDI font even when the text is drawn with GDI+.
  GdiMode mode(this);
  return GdiDrawingContext::FontLeading();
}

// ---- Brushes and pens --------------------------------------------------------------

GpSolidFill* GdiplusDrawingContext::GdiplusSolidBrushGet() noexcept {
  const uint32_t argb = ArgbColour();
  // The key is the full ARGB value, so a change of opacity makes a new brush as much as a change
  // of colour.
  if (brush_ && brushColour_ == argb) return brush_;
  if (brush_) GdipDeleteBrush(brush_);
  brush_ = nullptr;
  if (GdipCreateSolidFill(argb, &brush_) != Ok) brush_ = nullptr;
  brushColour_ = argb;
  return brush_;
}

GpPen* GdiplusDrawingContext::GdiplusPenGet() noexcept {
  const uint32_t argb = ArgbColour();
  // Only the colour is compared, so whatever changes the width or the dash must delete pen_
  // itself, as PenSizeSet, PenNormal and PatternSet do.
  if (pen_ && penColour_ == argb) return pen_;
  if (pen_) GdipDeletePen(pen_);
  pen_ = nullptr;
  // The GDI code draws lines (w + h) div 2 wide; the same average here.
  const REAL width = REAL(penWidth_ + penHeight_) * 0.5f;
  // A pen 4 wide and 2 high gives a width of 3; a sum of 0 or less falls back to 1.
  if (GdipCreatePen1(argb, width > 0 ? width : 1.0f, UnitPixel, &pen_) != Ok) pen_ = nullptr;
  if (pen_ && dashType_ == 1) GdipSetPenDashStyle(pen_, DashStyleDot);
  penColour_ = argb;
  return pen_;
}

void GdiplusDrawingContext::PenSizeSet(int32_t width, int32_t height) noexcept {
  penWidth_ = width;
  penHeight_ = height;
  if (pen_) GdipDeletePen(pen_);
  pen_ = nullptr;
}

void GdiplusDrawingContext::PenNormal() noexcept {
  GdiDrawingContext::PenNormal();
  dashType_ = 0;
  if (pen_) GdipDeletePen(pen_);
  pen_ = nullptr;
}

void GdiplusDrawingContext::PatternSet(int32_t type) noexcept {
  GdiDrawingContext::PatternSet(type);
  dashType_ = type;
  if (pen_) GdipDeletePen(pen_);
  pen_ = nullptr;
}

// ---- Shapes -------------------------------------------------------------------------

void GdiplusDrawingContext::FrameRect(const ShortRect* rect) noexcept {
  if (!rect) return;
  DrawBegin();
  if (!graphics_) return;
  SharpEdges sharp(graphics_);
  // GDI+ draws the outline through the far coordinate, so one is taken off: with a pen of 1, a
  // rectangle from 10 to 20 gets a width of 9 and covers pixels 10 to 19.
  GdipDrawRectangle(graphics_, GdiplusPenGet(), REAL(rect->left - originX_),
                    REAL(rect->top - originY_), REAL(rect->right - rect->left - 1),
                    REAL(rect->bottom - rect->top - 1));
}

void GdiplusDrawingContext::FillRect(const ShortRect* rect) noexcept {
  if (!rect) return;
  DrawBegin();
  if (!graphics_) return;
  SharpEdges sharp(graphics_);
  // A fill stops short of its far edge, so here the full width is passed: 10 to 20 fills pixels 10
  // to 19.
  GdipFillRectangle(graphics_, GdiplusSolidBrushGet(), REAL(rect->left - originX_),
                    REAL(rect->top - originY_), REAL(rect->right - rect->left),
                    REAL(rect->bottom - rect->top));
}

void GdiplusDrawingContext::ClearRect(const ShortRect* rect) noexcept {
  if (!target_ || !rect) return;
  DrawBegin();
  if (!graphics_) return;
  const REAL width = REAL(rect->right - rect->left), height = REAL(rect->bottom - rect->top);
  if (alphaTarget_) {
    // Clearing overwrites the pixels with transparent ones, whereas filling with a transparent
    // colour would blend and change nothing. GdipGraphicsClear covers the whole clip area, so the
    // clip is narrowed for the call and then set back.
    GdipSetClipRect(graphics_, rect->left, rect->top, width, height, CombineModeReplace);
    GdipGraphicsClear(graphics_, 0);
    ClipApply();
    if (!ClipRegionGet()) GdipResetClip(graphics_);
    return;
  }
  uint32_t argb = 0xFFFFFFFF;
  if (target_->IsWindowSurface()) {
    uint32_t background = 0;
    const COLORREF c =
        target_->CustomBackground(&background) ? background : GetSysColor(COLOR_BTNFACE);
    // A COLORREF holds red in its lowest byte and ARGB holds blue there, so the bytes are swapped:
    // 0x000000FF, pure red, becomes 0xFFFF0000.
    argb = 0xFF000000u | uint32_t(GetRValue(c)) << 16 | uint32_t(GetGValue(c)) << 8 | GetBValue(c);
  }
  GpSolidFill* brush = nullptr;
  if (GdipCreateSolidFill(argb, &brush) != Ok || !brush) return;
  {
    SharpEdges sharp(antialias_ ? graphics_ : nullptr);
    GdipFillRectangle(graphics_, brush, REAL(rect->left - originX_), REAL(rect->top - originY_),
                      width, height);
  }
  GdipDeleteBrush(brush);
}

void GdiplusDrawingContext::FrameOval(const ShortRect* rect) noexcept {
  if (!target_ || !rect) return;
  DrawBegin();
  if (!graphics_) return;
  GdipDrawEllipse(graphics_, GdiplusPenGet(), REAL(rect->left - originX_),
                  REAL(rect->top - originY_), REAL(rect->right - rect->left - 1),
                  REAL(rect->bottom - rect->top - 1));
}

void GdiplusDrawingContext::FillOval(const ShortRect* rect) noexcept {
  if (!target_ || !rect) return;
  DrawBegin();
  if (!graphics_) return;
  GdipFillEllipse(graphics_, GdiplusSolidBrushGet(), REAL(rect->left - originX_),
                  REAL(rect->top - originY_), REAL(rect->right - rect->left - 1),
                  REAL(rect->bottom - rect->top - 1));
}

// Expects a width and height already reduced by the caller, and draws nothing if either is 0 or
// less. cornerWidth and cornerHeight are the full axes of the corner ellipse, as in GDI's
// RoundRect, not radii.
void GdiplusDrawingContext::RoundRectPath(int32_t left, int32_t top, int32_t width,
                                          int32_t height, int32_t cornerWidth,
                                          int32_t cornerHeight, bool fill, bool border) noexcept {
  DrawBegin();
  if (!graphics_ || width <= 0 || height <= 0) return;
  const REAL x = REAL(left - originX_), y = REAL(top - originY_);
  const REAL w = REAL(width), h = REAL(height);
  // A corner larger than the box is cut to the box; w and h are positive here, as std::clamp needs
  // its bounds in order.
  const REAL cw = std::clamp(REAL(cornerWidth), REAL(0), w);
  const REAL ch = std::clamp(REAL(cornerHeight), REAL(0), h);
  GpPath* path = nullptr;
  if (GdipCreatePath(FillModeAlternate, &path) != Ok || !path) return;
  // The arcs run clockwise from the left edge, and GDI+ joins each to the next with a straight
  // line; GdipClosePathFigure adds the left side. Without corners an arc would have an empty
  // ellipse, so a plain rectangle is added.
  if (cw > 0 && ch > 0) {
    GdipAddPathArc(path, x, y, cw, ch, 180, 90);
    GdipAddPathArc(path, x + w - cw, y, cw, ch, 270, 90);
    GdipAddPathArc(path, x + w - cw, y + h - ch, cw, ch, 0, 90);
    GdipAddPathArc(path, x, y + h - ch, cw, ch, 90, 90);
  } else {
    GdipAddPathRectangle(path, x, y, w, h);
  }
  GdipClosePathFigure(path);
  SmoothingMode old = SmoothingModeNone;
  GdipGetSmoothingMode(graphics_, &old);
  GdipSetSmoothingMode(graphics_, antialias_ ? SmoothingModeAntiAlias : SmoothingModeNone);
  if (fill) GdipFillPath(graphics_, GdiplusSolidBrushGet(), path);
  if (border) GdipDrawPath(graphics_, GdiplusPenGet(), path);
  GdipSetSmoothingMode(graphics_, old);
  GdipDeletePath(path);
}

// Draws through a temporary round rectangle object. A result of false means nothing was drawn and
// the caller must draw directly. The callers have checked target_, which is used here without a
// test.
bool GdiplusDrawingContext::RoundRectThroughShape(const ShortRect& rect, int32_t cornerWidth,
                                                  int32_t cornerHeight, bool fill) noexcept {
  ClassRef* ref = RoundRectShapeClassRefGet(this);
  RuntimeClass* cls = ref ? ClassRefResolve(ref) : nullptr;
  RuntimeObject* shape = cls ? NewObject(cls) : nullptr;
  // Out of memory, NewObject gives a stand-in without shape data.
  VectorShapeData* d = VectorShapeDataOf(shape);
  if (!d || d->kind != int32_t(VectorShapeKind::kRoundRect)) {
    ObjectRelease(shape);
    return false;
  }
  // A rectangle given corner to corner backwards is the same shape.
  const int32_t left = std::min(rect.left, rect.right), right = std::max(rect.left, rect.right);
  const int32_t top = std::min(rect.top, rect.bottom), bottom = std::max(rect.top, rect.bottom);
  const ShortRect bounds = target_->TargetBounds();
  d->width = double(right - left - 1);
  d->height = double(bottom - top - 1);
  d->cornerWidth = cornerWidth;
  d->cornerHeight = cornerHeight;
  d->borderWidth = penWidth_;
  d->borderColour = d->fillColour = colour_.FrameworkColour();
  d->fill = fill;
  // A filled shape's edge of one pixel is its fill's own.
  d->border = !fill || penWidth_ >= 2;
  d->fillOpacity = fill ? opacity_ : 0.0;
  d->borderOpacity = d->border ? opacity_ : 0.0;
  // The callback adds the origin and the target's corner back.
  d->centreX = left - originX_ - bounds.left + d->width * kVectorPositionFactor;
  d->centreY = top - originY_ - bounds.top + d->height * kVectorPositionFactor;
  DrawBegin();
  VectorDrawCallback callback{this, bounds.left, bounds.top};
  const bool outer = shapeDrawing_;
  // VectorShapeDraw draws through the callback into this context. While the flag is set,
  // FrameRoundRect and FillRoundRect go straight to RoundRectPath; without it they would build
  // another shape and recurse. The former value is put back so that nested shapes work.
  shapeDrawing_ = true;
  VectorShapeDraw(&callback, shape);
  shapeDrawing_ = outer;
  ObjectRelease(shape);
  return true;
}

void GdiplusDrawingContext::RoundRectDirect(const ShortRect& rect, int32_t cornerWidth,
                                            int32_t cornerHeight, bool fill) noexcept {
  // Without alpha GDI's own RoundRect does the work; an alpha target needs the GDI+ path so that
  // its alpha is written.
  if (!alphaTarget_) {
    // Bracketed so that the GDI shape reaches the surface through the GDI
    // activation.
    GdiMode mode(this);
    if (fill) GdiDrawingContext::FillRoundRect(&rect, cornerWidth, cornerHeight);
    else GdiDrawingContext::FrameRoundRect(&rect, cornerWidth, cornerHeight);
    return;
  }
  // GDI's rectangles end before right and bottom; the path spans one less.
  RoundRectPath(std::min(rect.left, rect.right), std::min(rect.top, rect.bottom),
                std::abs(rect.right - rect.left) - 1, std::abs(rect.bottom - rect.top) - 1,
                cornerWidth, cornerHeight, fill, !fill || penWidth_ >= 2);
}

// The shape hands its box over as it is: the width it was given already
// spans one less than the rectangle it came from.
void GdiplusDrawingContext::FrameRoundRect(const ShortRect* rect, int32_t cornerWidth,
                                           int32_t cornerHeight) noexcept {
  if (!target_ || !rect) return;
  if (shapeDrawing_) {
    RoundRectPath(std::min(rect->left, rect->right), std::min(rect->top, rect->bottom),
                  std::abs(rect->right - rect->left), std::abs(rect->bottom - rect->top),
                  cornerWidth, cornerHeight, false, true);
    return;
  }
  if (antialias_ && RoundRectThroughShape(*rect, cornerWidth, cornerHeight, false)) return;
  RoundRectDirect(*rect, cornerWidth, cornerHeight, false);
}

void GdiplusDrawingContext::FillRoundRect(const ShortRect* rect, int32_t cornerWidth,
                                          int32_t cornerHeight) noexcept {
  if (!target_ || !rect) return;
  if (shapeDrawing_) {
    RoundRectPath(std::min(rect->left, rect->right), std::min(rect->top, rect->bottom),
                  std::abs(rect->right - rect->left), std::abs(rect->bottom - rect->top),
                  cornerWidth, cornerHeight, true, false);
    return;
  }
  if (antialias_ && RoundRectThroughShape(*rect, cornerWidth, cornerHeight, true)) return;
  RoundRectDirect(*rect, cornerWidth, cornerHeight, true);
}

void GdiplusDrawingContext::LineDraw(int32_t x, int32_t y) noexcept {
  if (PatternActive()) {
    // Patterned lines are drawn by the base class. With a pattern active its LineDraw uses
    // PatternFill or a pen and does not reach its FillRect call, which is virtual and would land
    // in this class.
    GdiMode mode(this);
    GdiDrawingContext::LineDraw(x, y);
    return;
  }
  if (!target_ && !ExternalDc()) return;
  DrawBegin();
  const int32_t w = penWidth_, h = penHeight_;
  // Half the pen size moves the line to the middle of the pen: a pen 3 wide at 10 draws at 11.
  const REAL sx = REAL(penX_ + w / 2 - originX_), sy = REAL(penY_ + h / 2 - originY_);
  const REAL ex = REAL(x + w / 2 - originX_), ey = REAL(y + h / 2 - originY_);
  // The start point has to be worked out before this overwrites it; the pen moves even without a
  // graphics.
  penX_ = x;
  penY_ = y;
  if (!graphics_) return;
  if (sx != ex || sy != ey) {
    GdipDrawLine(graphics_, GdiplusPenGet(), sx, sy, ex, ey);
  } else {
    // A line of no length is its start pixel, blended as any other drawing.
    SharpEdges sharp(graphics_);
    GdipFillRectangle(graphics_, GdiplusSolidBrushGet(), sx, sy, 1, 1);
  }
}

void GdiplusDrawingContext::PolygonDraw(RuntimeArray* points, bool fill) noexcept {
  const int32_t n = PolygonPointCount(points);
  if (n == 0) return;
  if (!fill) {
    // The base walks the outline with virtual calls, so each edge comes back to this class's
    // LineDraw.
    GdiDrawingContext::PolygonDraw(points, false);
    return;
  }
  std::vector<POINT> read;
  std::vector<PointF> floats;
  try {
    read.resize(size_t(n));
    floats.resize(size_t(n));
  } catch (...) {
    return;
  }
  PolygonPointsRead(points, read.data(), n);
  DrawBegin();
  if (!graphics_) return;
  const ShortRect bounds = target_ ? target_->TargetBounds() : ShortRect{0, 0, 0, 0};
  // Through the origin, as the GDI fill and every outline go.
  for (int32_t i = 0; i < n; ++i)
    floats[size_t(i)] = PointF(REAL(bounds.left + read[size_t(i)].x - originX_),
                               REAL(bounds.top + read[size_t(i)].y - originY_));
  GdipFillPolygon(graphics_, GdiplusSolidBrushGet(), floats.data(), n, FillModeAlternate);
}

// ---- Text -----------------------------------------------------------------------------

RectF GdiplusDrawingContext::LayoutOf(const ShortRect& rect) const noexcept {
  return RectF(REAL(rect.left - originX_), REAL(rect.top - originY_),
               REAL(rect.right - rect.left), REAL(rect.bottom - rect.top));
}

// Common path of GDI+ text: activation, font, conversion, then draw with the units, their count
// and the brush. The callable is not run for empty text or without a graphics or font, so callers
// must start with a result that fits that case.
template <class Draw>
void GdiplusDrawingContext::DrawTextWith(StringRecord* text, Draw draw) noexcept {
  if (!text || text->length == 0) return;
  DrawBegin();
  FontPrepare();
  if (!graphics_ || !gpFont_) return;
  // Every encoding is converted; the length is passed, so a text need not
  // end in a zero unit and an embedded zero does not cut it.
  WideText wide(text);
  if (wide.length() == 0) return;
  draw(wide.data(), wide.length(), GdiplusSolidBrushGet());
}

template <class Configure>
void GdiplusDrawingContext::TextDrawInLayout(StringRecord* text, const ShortRect& rect,
                                             Configure configure) noexcept {
  DrawTextWith(text, [&](const wchar_t* units, int32_t length, GpSolidFill* brush) {
    // A fresh format per call keeps the caller's settings out of the shared format_.
    std::unique_ptr<GpStringFormat, FormatDeleter> format(NewFormat());
    if (format) configure(format.get());
    const RectF layout = LayoutOf(rect);
    GdipDrawString(graphics_, units, length, gpFont_, &layout, format.get(), brush);
  });
}

void GdiplusDrawingContext::StringDraw(OwnedString text, int32_t x, int32_t y,
                                       int32_t extra) noexcept {
  if (!TextUsesGdiplus()) {
    GdiMode mode(this);
    GdiDrawingContext::StringDraw(std::move(text), x, y, extra);
    return;
  }
  if (text.empty()) return;
  const int32_t ascent = FontAscent();
  DrawTextWith(text.get(), [&](const wchar_t* units, int32_t length, GpSolidFill* brush) {
    // y is the baseline and GDI+ wants the top. A layout of size 0 sets no limits, so the text
    // does not wrap.
    const RectF layout(REAL(x - originX_), REAL(y - originY_ - ascent), 0, 0);
    GdipDrawString(graphics_, units, length, gpFont_, &layout, format_, brush);
  });
}

void GdiplusDrawingContext::TextDrawWrapped(OwnedString text, const ShortRect* rect,
                                            int32_t alignment) noexcept {
  if (!TextUsesGdiplus()) {
    GdiMode mode(this);
    GdiDrawingContext::TextDrawWrapped(std::move(text), rect, alignment);
    return;
  }
  if (!rect) return;
  TextDrawInLayout(text.get(), *rect, [&](GpStringFormat* format) {
    GdipSetStringFormatAlign(format, AlignmentOf(alignment));
  });
}

void GdiplusDrawingContext::TextDrawLine(OwnedString text, const ShortRect* rect, bool showPrefix,
                                         int32_t alignment) noexcept {
  if (!TextUsesGdiplus()) {
    GdiMode mode(this);
    GdiDrawingContext::TextDrawLine(std::move(text), rect, showPrefix, alignment);
    return;
  }
  if (!rect) return;
  TextDrawInLayout(text.get(), *rect, [&](GpStringFormat* format) {
    GdipSetStringFormatAlign(format, AlignmentOf(alignment));
    GdipSetStringFormatLineAlign(format, StringAlignmentCenter);
    GdipSetStringFormatHotkeyPrefix(format, showPrefix ? HotkeyPrefixShow : HotkeyPrefixNone);
  });
}

void GdiplusDrawingContext::TextDrawInRect(OwnedString text, const ShortRect* rect,
                                           bool centreVertically, bool hidePrefix) noexcept {
  if (!TextUsesGdiplus()) {
    GdiMode mode(this);
    GdiDrawingContext::TextDrawInRect(std::move(text), rect, centreVertically, hidePrefix);
    return;
  }
  if (!rect) return;
  TextDrawInLayout(text.get(), *rect, [&](GpStringFormat* format) {
    GdipSetStringFormatFlags(format, StringFormatFlagsNoWrap);
    // Line alignment is the vertical direction; GdipSetStringFormatAlign is the horizontal one.
    if (centreVertically) GdipSetStringFormatLineAlign(format, StringAlignmentCenter);
    GdipSetStringFormatHotkeyPrefix(format, hidePrefix ? HotkeyPrefixHide : HotkeyPrefixShow);
  });
}

void GdiplusDrawingContext::TextDrawWrappedPrefix(OwnedString text, const ShortRect* rect,
                                                  int32_t alignment, bool hidePrefix) noexcept {
  if (!TextUsesGdiplus()) {
    GdiMode mode(this);
    GdiDrawingContext::TextDrawWrappedPrefix(std::move(text), rect, alignment, hidePrefix);
    return;
  }
  if (!rect) return;
  TextDrawInLayout(text.get(), *rect, [&](GpStringFormat* format) {
    GdipSetStringFormatAlign(format, AlignmentOf(alignment));
    GdipSetStringFormatHotkeyPrefix(format, hidePrefix ? HotkeyPrefixHide : HotkeyPrefixShow);
  });
}

double GdiplusDrawingContext::StringWidth(OwnedString text, bool multiLine) noexcept {
  if (!TextUsesGdiplus()) {
    GdiMode mode(this);
    return GdiDrawingContext::StringWidth(std::move(text), multiLine);
  }
  double width = 0.0;
  DrawTextWith(text.get(), [&](const wchar_t* units, int32_t length, GpSolidFill*) {
    const RectF layout(0, 0, 0, 0);
    RectF box;
    // format_ was set to count trailing spaces. If there is no text or measuring fails, width
    // stays 0.
    if (GdipMeasureString(graphics_, units, length, gpFont_, &layout, format_, &box, nullptr,
                          nullptr) == Ok)
      width = box.Width;
  });
  return width;
}

int32_t GdiplusDrawingContext::TextHeightForWidth(OwnedString text, int32_t width) noexcept {
  if (!TextUsesGdiplus()) {
    GdiMode mode(this);
    return GdiDrawingContext::TextHeightForWidth(std::move(text), width);
  }
  int32_t height = 0;
  // Any encoding measures: the text is converted like every other text.
  DrawTextWith(text.get(), [&](const wchar_t* units, int32_t length, GpSolidFill*) {
    // A height of 0 sets no lower limit, so the text wraps at width and takes as many lines as it
    // needs.
    const RectF layout(0, 0, REAL(width), 0);
    RectF box;
    if (GdipMeasureString(graphics_, units, length, gpFont_, &layout, format_, &box, nullptr,
                          nullptr) == Ok)
      height = int32_t(std::clamp(double(box.Height), 0.0, 2147483647.0));
  });
  return height;
}

// ---- Always GDI ---------------------------------------------------------------------

int32_t GdiplusDrawingContext::ReadingOrderOf(OwnedString text) noexcept {
  GdiMode mode(this);
  return GdiDrawingContext::ReadingOrderOf(std::move(text));
}

void GdiplusDrawingContext::CursorDraw(int32_t kind, int32_t x, int32_t y, int32_t reserved1,
                                       int32_t reserved2) noexcept {
  GdiMode mode(this);
  GdiDrawingContext::CursorDraw(kind, x, y, reserved1, reserved2);
}

void GdiplusDrawingContext::FocusRectDraw(const ShortRect* rect) noexcept {
  GdiMode mode(this);
  GdiDrawingContext::FocusRectDraw(rect);
}

DrawColour* GdiplusDrawingContext::PointGet(DrawColour* out, int32_t x, int32_t y) noexcept {
  if (alphaTarget_) {
    *out = DrawColour{0, 0, 0, 0};
    // GetPixel knows no alpha, so the bitmap is read directly. Transparency is the complement of
    // alpha: alpha 255 reads as 0, alpha 55 as 200. With no bitmap or a failed read the black set
    // above is kept.
    auto* bitmap = static_cast<GpBitmap*>(static_cast<PicturePort*>(target_)->GdiplusBitmapGet());
    ARGB argb = 0;
    if (bitmap && GdipBitmapGetPixel(bitmap, x, y, &argb) == Ok)
      *out = DrawColour{uint8_t(argb >> 16), uint8_t(argb >> 8), uint8_t(argb),
                        uint8_t(255 - (argb >> 24))};
    return out;
  }
  GdiMode mode(this);
  return GdiDrawingContext::PointGet(out, x, y);
}

void GdiplusDrawingContext::PointSet(int32_t x, int32_t y, DrawColour colour) noexcept {
  if (alphaTarget_) {
    // The reverse of PointGet: a transparency of 200 is stored as alpha 55, which SetPixel could
    // not do.
    auto* bitmap = static_cast<GpBitmap*>(static_cast<PicturePort*>(target_)->GdiplusBitmapGet());
    if (bitmap)
      GdipBitmapSetPixel(bitmap, x, y,
                         uint32_t(255 - colour.transparency) << 24 | uint32_t(colour.red) << 16 |
                             uint32_t(colour.green) << 8 | colour.blue);
    return;
  }
  GdiMode mode(this);
  GdiDrawingContext::PointSet(x, y, colour);
}

void* GdiplusDrawingContext::NativeHandleGet(int32_t kind) noexcept {
  // Activates first, since graphics_ exists only during a GDI+ activation unless it is locked. The
  // pointer is lent: an unlocked graphics is deleted by DrawEnd.
  DrawBegin();
  if (kind == 6) return graphics_;
  if (kind == 1) return NativeDcGet();
  return nullptr;
}

DrawingContext* GdiplusDrawingContextNew(DrawingTarget* target) {
  // Without GDI+ the plain GDI context takes over. Either way the caller owns the result and gets
  // null if memory runs out.
  if (!GdiplusStartupEnsure()) return new (std::nothrow) GdiDrawingContext(target);
  return new (std::nothrow) GdiplusDrawingContext(target);
}
