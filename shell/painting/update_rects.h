// The rectangles a paint event hands user code: an object array of the
// application's rectangle objects, one per update rectangle, and the
// surface through which windows and controls draw on their own native
// windows.
#pragma once

#include <windows.h>

#include <vector>

#include "core/base/api.h"
#include "core/objects/object.h"
#include "graphics/context/drawing_context.h"
#include "graphics/context/drawing_target.h"

struct RuntimeArray;

// The rectangle class as compiled applications bring it, and the
// constructor generated code gives it: (left, top, width, height), four
// Integers, no result. The method entry carries kMethodFlagConstructor.
inline constexpr char kRectangleClassName[] = "Rect";
inline constexpr char kRectangleConstructorName[] = "Constructor";
inline constexpr char kRectangleConstructorParameters[] = "i4i4i4i4";
constexpr uint32_t kMethodFlagConstructor = 1;

// A new one-dimensional object array (one reference for the caller) with
// one rectangle object per element of `rects` (upper bound count - 1; a
// count of 0 gives an empty array). The class and its constructor are
// looked up once, by exact name and parameter text; when either is
// missing, or the method lacks the constructor flag, that is reported once
// and the elements stay null. Null rects with a count above 0 is a failed
// check and gives an empty array. Null when memory runs out (the
// out-of-memory exception is raised; nothing is left behind).
RT_ENTRY RuntimeArray* PaintedControlUpdateRects(const ShortRect* rects, int32_t count) noexcept;

// Forgets the looked-up class and constructor (tests that register the
// class after a lookup failed).
void UpdateRectsLookupReset() noexcept;

// The rectangles of a window's update region (read before a paint
// validates it), in the window's client coordinates shifted by (dx, dy),
// saturated to 16 bits. None when the window has no update region or it
// cannot be read.
std::vector<ShortRect> UpdateRegionRects(HWND window, int32_t dx, int32_t dy) noexcept;

// A drawing target over a native window's DC: coordinates are those of
// the containing window (TargetBounds' top-left is where the DC's own
// origin lies), so a control draws with the same coordinates as its peer's
// bounds. The surface does not own the DC. A context on it must end
// before the surface goes: the destructor ends the active one when it
// draws here and leaves every context made on it without a target.
class WindowSurface final : public DrawingTarget {
 public:
  WindowSurface(HDC dc, ShortRect bounds, bool windowItself) noexcept
      : dc_(dc), bounds_(bounds), windowItself_(windowItself) {}
  ~WindowSurface() override;
  WindowSurface(const WindowSurface&) = delete;
  WindowSurface& operator=(const WindowSurface&) = delete;

  ShortRect TargetBounds() const noexcept override { return bounds_; }
  bool IsWindowSurface() const noexcept override { return true; }
  bool IsWindowItself() const noexcept override { return windowItself_; }
  HDC OwnDc() noexcept override { return dc_; }
  bool CustomBackground(uint32_t* colour) const noexcept override {
    if (!hasBackground_) return false;
    *colour = background_;
    return true;
  }
  // The surface is never owned by a context.
  void OwnedTargetDestroy() noexcept override {}

  // A new context on the surface (one reference for the caller), which the
  // surface detaches when it goes.
  DrawingContext* ContextNew() noexcept;
  void BackgroundSet(bool has, uint32_t colorRef) noexcept {
    hasBackground_ = has;
    background_ = colorRef;
  }
  void DcSet(HDC dc, ShortRect bounds) noexcept {
    dc_ = dc;
    bounds_ = bounds;
  }

 private:
  HDC dc_;
  ShortRect bounds_;
  bool windowItself_;
  bool hasBackground_ = false;
  uint32_t background_ = 0;
  std::vector<DrawingContext*> contexts_;  // each with one reference of ours
};
