// The GDI back end of the drawing context: draws with GDI into the DC of
// its target (a picture's memory DC, a window surface's own DC), or into a
// DC its creator supplies.
#pragma once

#include <windows.h>

#include "graphics/context/drawing_context.h"

class GdiDrawingContext : public DrawingContext {
 public:
  // GdiDrawingContextConstruct: a context on `target` (may be null). With
  // `externalDc` the context draws into that DC, borrows nothing and never
  // releases it.
  explicit GdiDrawingContext(DrawingTarget* target, HDC externalDc = nullptr) noexcept;
  // GdiDrawingContextDestroy: DrawEnd when active, the font back to the
  // cache, both clip regions deleted, a borrowed DC given back.
  ~GdiDrawingContext() override;

  void ClipApply() noexcept override;
  bool ClipRegionHas() const noexcept override { return clip_ != nullptr; }
  void FontPrepare() noexcept override;
  void DrawBegin() noexcept override;
  void DrawEnd() noexcept override;
  void ClipRectSet(const ShortRect* rect) noexcept override;
  void PatternSet(int32_t type) noexcept override;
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
  void StringDraw(OwnedString text, int32_t x, int32_t y, int32_t extra) noexcept override;
  double StringWidth(OwnedString text, bool multiLine) noexcept override;
  int32_t ReadingOrderOf(OwnedString text) noexcept override;
  int32_t FontAscent() noexcept override { return Metrics().tmAscent; }
  int32_t FontDescent() noexcept override { return Metrics().tmDescent; }
  int32_t FontLeading() noexcept override { return Metrics().tmExternalLeading; }
  int32_t LineHeight() noexcept override { return Metrics().tmHeight; }
  int32_t TextHeightForWidth(OwnedString text, int32_t width) noexcept override;
  void TextDrawWrapped(OwnedString text, const ShortRect* rect, int32_t alignment) noexcept override;
  void CursorDraw(int32_t kind, int32_t x, int32_t y, int32_t reserved1,
                  int32_t reserved2) noexcept override;
  DrawColour* PointGet(DrawColour* out, int32_t x, int32_t y) noexcept override;
  void PointSet(int32_t x, int32_t y, DrawColour colour) noexcept override;
  void FocusRectDraw(const ShortRect* rect) noexcept override;
  void* NativeHandleGet(int32_t kind) noexcept override;
  void ClipRegionSet(HRGN region) noexcept override;
  HRGN ClipRegionGet() noexcept override { return clip_; }
  HDC NativeDcGet() noexcept override;
  bool PatternActive() noexcept override { return patternActive_; }
  bool FontValidGet() noexcept override { return fontValid_; }
  void FontValidSet(bool valid) noexcept override { fontValid_ = valid; }
  bool MetricsValidGet() noexcept override { return metricsValid_; }
  void MetricsValidSet(bool valid) noexcept override { metricsValid_ = valid; }
  HDC BlitDcGet() noexcept override { return NativeDcGet(); }
  void ClipRegionAdd(HRGN region) noexcept override;
  HRGN ClipRegion2Get() noexcept override { return clip2_; }
  void FontInvalidate() noexcept override {
    fontValid_ = false;
    metricsValid_ = false;
  }
  void TextDrawInRect(OwnedString text, const ShortRect* rect, bool centreVertically,
                      bool hidePrefix) noexcept override;
  void TextDrawWrappedPrefix(OwnedString text, const ShortRect* rect, int32_t alignment,
                             bool hidePrefix) noexcept override;
  void TextDrawLine(OwnedString text, const ShortRect* rect, bool showPrefix,
                    int32_t alignment) noexcept override;

  int32_t HorizontalResolution() const noexcept { return horizontalResolution_; }
  int32_t VerticalResolution() const noexcept { return verticalResolution_; }
  void ResolutionsSet(int32_t horizontal, int32_t vertical) noexcept {
    horizontalResolution_ = horizontal;
    verticalResolution_ = vertical;
  }
  HDC ExternalDc() const noexcept { return externalDc_; }

 private:
  const TEXTMETRICW& Metrics() noexcept;
  // The DC drawing goes to now, without activating or borrowing.
  HDC CurrentDc() noexcept;
  // The converted (origin-subtracted) rectangle.
  RECT DeviceRect(const ShortRect& rect) const noexcept;
  // Draws a shape in `rect` (null: nothing) with a pen of the context
  // colour, `penWidth` wide, and, with `fill`, a brush of that colour (a
  // hollow one otherwise): `shape(dc, normalised device rectangle)` makes
  // the GDI call.
  template <class Shape>
  void ShapeDraw(const ShortRect* rect, int32_t penWidth, bool fill, Shape shape) noexcept;
  // Fills with the aligned pattern in the context colour on white.
  void PatternFill(HDC dc, const RECT& rect) noexcept;
  // Draws through DrawTextW with the context colour and the font selected.
  void TextDrawWith(StringRecord* text, RECT* rect, UINT flags, UINT alignDuring,
               int restoreAlign) noexcept;
  bool HasSurface() const noexcept { return target_ || externalDc_; }

  TEXTMETRICW metrics_{};
  HDC borrowedDc_ = nullptr;
  HDC externalDc_;
  int32_t dcCookie_ = 0;
  HFONT font_ = nullptr;
  int32_t verticalResolution_ = 72, horizontalResolution_ = 72;
  HRGN clip2_ = nullptr;
  bool patternActive_ = false;
  bool fontValid_ = false;
  bool metricsValid_ = false;
  HRGN clip_ = nullptr;
};

// The process-wide clip bookkeeping of the active GDI context (tests).
bool GdiActiveDcHadOwnClip() noexcept;
