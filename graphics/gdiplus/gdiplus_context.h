// The GDI+ back end: draws with GDI+ wherever transparency, opacity or
// antialiasing matter and hands everything else to the GDI code through a
// GDI mode, in which activation, fonts and clipping work exactly as in the
// GDI back end.
//
// Text drawing, measuring and font metrics use GDI+ only when the colour
// has a transparency byte, the opacity is below 1 or the target is a
// picture with alpha; otherwise the GDI code draws them, pixel for pixel
// as a GDI context would. Shapes, clearing and pictures always go through
// GDI+ (patterned lines, and round rectangles without antialiasing on
// targets without alpha, excepted); inverting, cursors, the reading-order
// query and pixels of targets without alpha always go through GDI.
#pragma once

#include <windows.h>
// The GDI+ headers need the COM property types that the lean Windows
// headers leave out.
#include <objidl.h>
#include <gdiplus.h>

#include "graphics/gdi/gdi_context.h"
#include "graphics/gdiplus/gdiplus_factory.h"

class GdiplusDrawingContext final : public GdiDrawingContext {
 public:
  // GdiplusDrawingContextConstruct. GDI+ must be running
  // (GdiplusStartupEnsure); without it nothing draws.
  explicit GdiplusDrawingContext(DrawingTarget* target) noexcept;
  // Ends the context when active, then deletes every GDI+ object it made.
  ~GdiplusDrawingContext() override;

  void ClipApply() noexcept override;
  void PrintingSet(bool printing) noexcept override;
  void AntialiasSet(bool antialias) noexcept override;
  void FontPrepare() noexcept override;
  void DrawBegin() noexcept override;
  void DrawEnd() noexcept override;
  void PatternSet(int32_t type) noexcept override;
  void PenSizeSet(int32_t width, int32_t height) noexcept override;
  void PenNormal() noexcept override;
  void FrameRect(const ShortRect* rect) noexcept override;
  void FillRect(const ShortRect* rect) noexcept override;
  void ClearRect(const ShortRect* rect) noexcept override;
  void FrameRoundRect(const ShortRect* rect, int32_t cornerWidth,
                      int32_t cornerHeight) noexcept override;
  void FillRoundRect(const ShortRect* rect, int32_t cornerWidth,
                     int32_t cornerHeight) noexcept override;
  void FrameOval(const ShortRect* rect) noexcept override;
  void FillOval(const ShortRect* rect) noexcept override;
  void LineDraw(int32_t x, int32_t y) noexcept override;
  void PolygonDraw(RuntimeArray* points, bool fill) noexcept override;
  void FontNameSet(OwnedString name) noexcept override;
  void FontSizeSet(float size) noexcept override;
  void FontStyleSet(int32_t bits) noexcept override;
  void TextUnitSet(uint8_t unit) noexcept override;
  void FontInvalidate() noexcept override;
  void StringDraw(OwnedString text, int32_t x, int32_t y, int32_t extra) noexcept override;
  double StringWidth(OwnedString text, bool multiLine) noexcept override;
  int32_t ReadingOrderOf(OwnedString text) noexcept override;
  int32_t FontAscent() noexcept override;
  int32_t FontDescent() noexcept override;
  int32_t LineHeight() noexcept override;
  // GDI+ fonts have no external leading: always the GDI font's, so that it
  // belongs to the context's font whichever activation came before.
  int32_t FontLeading() noexcept override;
  int32_t TextHeightForWidth(OwnedString text, int32_t width) noexcept override;
  void TextDrawWrapped(OwnedString text, const ShortRect* rect, int32_t alignment) noexcept override;
  void CursorDraw(int32_t kind, int32_t x, int32_t y, int32_t reserved1,
                  int32_t reserved2) noexcept override;
  DrawColour* PointGet(DrawColour* out, int32_t x, int32_t y) noexcept override;
  void PointSet(int32_t x, int32_t y, DrawColour colour) noexcept override;
  void FocusRectDraw(const ShortRect* rect) noexcept override;
  void* NativeHandleGet(int32_t kind) noexcept override;
  // Alpha targets: the graphics is kept (lock count) while the DC is lent;
  // others: GDI mode until BlitDcRelease. Each get pairs with one release.
  HDC BlitDcGet() noexcept override;
  void BlitDcRelease() noexcept override;
  // Depth-counted: entering from depth 0 ends a GDI+ activation; the GDI
  // activation of GDI mode lasts until the next GDI+ call or DrawEnd.
  // Leaving at depth 0 is a failed check.
  void GdiModeEnter() noexcept override;
  void GdiModeLeave() noexcept override;
  void TextDrawInRect(OwnedString text, const ShortRect* rect, bool centreVertically,
                      bool hidePrefix) noexcept override;
  void TextDrawWrappedPrefix(OwnedString text, const ShortRect* rect, int32_t alignment,
                             bool hidePrefix) noexcept override;
  void TextDrawLine(OwnedString text, const ShortRect* rect, bool showPrefix,
                    int32_t alignment) noexcept override;

  // The cached solid brush and pen of the current colour (and pen size and
  // dash), made again only when those change. Owned by the context.
  Gdiplus::GpSolidFill* GdiplusSolidBrushGet() noexcept;
  Gdiplus::GpPen* GdiplusPenGet() noexcept;
  // Ascent, descent and line height of the GDI+ font, once per font.
  void GdiplusFontMetricsUpdate() noexcept;
  // Picture drawing raises the lock count while it uses the graphics; this
  // drops it (at 0: a failed check, the count stays 0).
  void GdiplusContextLock() noexcept { ++lockCount_; }
  void GdiplusContextUnlock() noexcept;

  // The ARGB of the current colour at the current opacity.
  uint32_t ArgbColour() const noexcept;
  // True when text goes through GDI+ (transparency, opacity, alpha target).
  bool TextUsesGdiplus() const noexcept;
  int32_t GdiModeDepth() const noexcept { return gdiModeDepth_; }
  int32_t LockCount() const noexcept { return lockCount_; }
  bool AlphaTarget() const noexcept { return alphaTarget_; }
  Gdiplus::GpGraphics* Graphics() const noexcept { return graphics_; }
  Gdiplus::GpFontFamily* FontFamily() const noexcept { return family_; }
  Gdiplus::GpFontFamily* FallbackFamily() const noexcept { return fallbackFamily_; }
  // Number of GdiModeEnter calls so far, process-wide (tests).
  static int32_t GdiModeEnterCount() noexcept;

 private:
  void QualityApply() noexcept;
  // The UTF-16 text, the brush and the font ready; false when nothing can
  // be drawn (no graphics, no font, empty text).
  template <class Draw>
  void DrawTextWith(StringRecord* text, Draw draw) noexcept;
  Gdiplus::RectF LayoutOf(const ShortRect& rect) const noexcept;
  // Draws `text` laid out in `rect` with a new string format, which
  // `configure(format)` sets up first; when none could be made, with
  // GDI+'s default format and no call of `configure`.
  template <class Configure>
  void TextDrawInLayout(StringRecord* text, const ShortRect& rect, Configure configure) noexcept;
  // Antialiased round rectangles are a round-rectangle vector shape drawn
  // into this context; false when no shape could be made.
  bool RoundRectThroughShape(const ShortRect& rect, int32_t cornerWidth, int32_t cornerHeight,
                             bool fill) noexcept;
  // Without the shape: the GDI shape in GDI mode, or the path on a target
  // with alpha (which GDI would lose).
  void RoundRectDirect(const ShortRect& rect, int32_t cornerWidth, int32_t cornerHeight,
                       bool fill) noexcept;
  // The context's own round rectangle: a GDI+ path over the box (user
  // coordinates, width and height as the path spans them), filled and/or
  // outlined with the pen.
  void RoundRectPath(int32_t left, int32_t top, int32_t width, int32_t height,
                     int32_t cornerWidth, int32_t cornerHeight, bool fill, bool border) noexcept;
  void DeleteFont() noexcept;

  Gdiplus::GpGraphics* graphics_ = nullptr;
  Gdiplus::GpFont* gpFont_ = nullptr;
  Gdiplus::GpFontFamily* family_ = nullptr;
  Gdiplus::GpFontFamily* fallbackFamily_ = nullptr;
  Gdiplus::GpSolidFill* brush_ = nullptr;
  Gdiplus::GpPen* pen_ = nullptr;
  Gdiplus::GpStringFormat* format_ = nullptr;
  uint32_t brushColour_ = 0;
  uint32_t penColour_ = 0;
  uint16_t ascent_ = 0, descent_ = 0, lineHeight_ = 0;
  int32_t lockCount_ = 0;
  int32_t gdiModeDepth_ = 0;
  int32_t blitLocks_ = 0;  // BlitDcGet calls on an alpha target not yet released
  bool alphaTarget_;
  int32_t dashType_ = 0;
  // The GDI font and metrics flags belong to the GDI code; the GDI+ font
  // has its own, so that a font made in GDI mode never passes for it.
  bool gpFontValid_ = false;
  bool gpMetricsValid_ = false;
  // The context is active through the GDI code (a GDI-mode call made it so).
  bool gdiActivation_ = false;
  // A round-rectangle shape is being drawn into this context: its round
  // rectangles are the primitive, not a shape again.
  bool shapeDrawing_ = false;
};
