// A drawing context that draws into a rectangle of another one (its
// parent): lists and composite controls hand one to code that draws a cell,
// so that the drawing stays inside the cell and uses its own colour, font,
// pen and origin without disturbing the parent.
//
// Coordinates: rectangles, text positions, lines and pictures are the
// parent's coordinates, as they are on every context of that target;
// polygon points are relative to the target, and here the cell is the
// target, so they are shifted by the cell's offsets before the parent sees
// them.
#pragma once

#include "graphics/context/drawing_context.h"
#include "graphics/context/drawing_state.h"

class ClippedDrawingContext final : public DrawingContext {
 public:
  // ClippedDrawingContextConstruct: the cell at (x, y) of the parent's
  // target, width x height. Takes the parent's target (not owned),
  // printing flag, font, colour and pen size; origin, opacity and antialias
  // keep their defaults. The parent gets one more reference, held until
  // this context goes, so that a context kept by user code never reaches a
  // freed parent. A null parent gives an inert context.
  ClippedDrawingContext(DrawingContext* parent, int32_t x, int32_t y, int32_t width,
                        int32_t height) noexcept;
  ~ClippedDrawingContext() override;

  // Each of these puts the cell's clip and this context's state on the
  // parent, forwards the call and restores the parent (clip regions, state
  // and pen position) before returning.
  void FrameRect(const ShortRect* rect) noexcept override;
  void FillRect(const ShortRect* rect) noexcept override;
  void ClearRect(const ShortRect* rect) noexcept override;
  void FrameRoundRect(const ShortRect* rect, int32_t cornerWidth,
                      int32_t cornerHeight) noexcept override;
  void FillRoundRect(const ShortRect* rect, int32_t cornerWidth,
                     int32_t cornerHeight) noexcept override;
  void FrameOval(const ShortRect* rect) noexcept override;
  void FillOval(const ShortRect* rect) noexcept override;
  // Draws from this context's own pen position, which then moves to (x, y).
  void LineDraw(int32_t x, int32_t y) noexcept override;
  void PolygonDraw(RuntimeArray* points, bool fill) noexcept override;
  void StringDraw(OwnedString text, int32_t x, int32_t y, int32_t extra) noexcept override;
  double StringWidth(OwnedString text, bool multiLine) noexcept override;
  int32_t ReadingOrderDefault() noexcept override;
  int32_t ReadingOrderOf(OwnedString text) noexcept override;
  int32_t FontAscent() noexcept override;
  int32_t FontDescent() noexcept override;
  int32_t FontLeading() noexcept override;
  int32_t LineHeight() noexcept override;
  void PictureDrawScaled(int32_t x, int32_t y, int32_t width, int32_t height,
                         PicturePort* picture, int32_t sourceX, int32_t sourceY,
                         int32_t sourceWidth, int32_t sourceHeight,
                         bool whiteTransparent) noexcept override;
  int32_t TextHeightForWidth(OwnedString text, int32_t width) noexcept override;
  void TextDrawWrapped(OwnedString text, const ShortRect* rect, int32_t alignment) noexcept override;
  void CursorDraw(int32_t kind, int32_t x, int32_t y, int32_t reserved1,
                  int32_t reserved2) noexcept override;
  void PointSet(int32_t x, int32_t y, DrawColour colour) noexcept override;
  void FocusRectDraw(const ShortRect* rect) noexcept override;
  void TextDrawInRect(OwnedString text, const ShortRect* rect, bool centreVertically,
                      bool hidePrefix) noexcept override;
  void TextDrawWrappedPrefix(OwnedString text, const ShortRect* rect, int32_t alignment,
                             bool hidePrefix) noexcept override;
  void TextDrawLine(OwnedString text, const ShortRect* rect, bool showPrefix,
                    int32_t alignment) noexcept override;
  // The second clip region of this context: copied and kept here, and put
  // on the parent (intersected with the cell) for each call only.
  void ClipRegionAdd(HRGN region) noexcept override;
  HRGN ClipRegion2Get() noexcept override { return clip2_; }

  // Only the own pen position moves.
  void PenMove(int32_t x, int32_t y) noexcept override {
    penX_ = x;
    penY_ = y;
  }

  // Straight to the parent, without the cell or this context's state.
  DrawColour* PointGet(DrawColour* out, int32_t x, int32_t y) noexcept override;
  bool ClipRegionHas() const noexcept override;
  void ClipRectSet(const ShortRect* rect) noexcept override;
  void* NativeHandleGet(int32_t kind) noexcept override;
  void ClipRegionSet(HRGN region) noexcept override;
  HRGN ClipRegionGet() noexcept override;

  DrawingContext* Parent() const noexcept { return parent_; }
  // The cell's rectangle on the parent during a call, in the parent's
  // coordinates.
  ShortRect CellRect() const noexcept;

 private:
  friend class ClippedCall;
  DrawingContext* parent_;
  int32_t xOffset_, yOffset_, width_, height_;
  HRGN clip2_ = nullptr;
};
