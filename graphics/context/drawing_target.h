// What a drawing context needs of the surface it draws on. Pictures, export
// targets, printer pages and the surfaces of windows and controls implement
// it; windows and controls live above this layer and fill it in there.
#pragma once

#include <windows.h>

#include <cstdint>

#include "graphics/context/drawing_types.h"

class DrawingTarget {
 public:
  virtual ~DrawingTarget() = default;

  // The target's own rectangle in its surface (top and left are what
  // window-surface coordinates are shifted by).
  virtual ShortRect TargetBounds() const noexcept = 0;

  // Window surfaces: true for the surface of a window or control.
  virtual bool IsWindowSurface() const noexcept { return false; }
  // True when the surface is the window itself (not a control in it).
  virtual bool IsWindowItself() const noexcept { return false; }
  // The surface's own DC (window surfaces), or null. Not released by the
  // context.
  virtual HDC OwnDc() noexcept { return nullptr; }
  // The window's vertical content offset (only read for the window itself).
  virtual int32_t ContentOffset() const noexcept { return 0; }
  // True and *colour (COLORREF) when the window has a custom background.
  virtual bool CustomBackground(uint32_t* colour) const noexcept {
    (void)colour;
    return false;
  }

  // Pictures: a DC on the target's pixels, paired with exactly one unlock
  // with the cookie written here. Null when the target has none.
  virtual HDC PictureDcLock(int32_t* cookie) noexcept {
    *cookie = 0;
    return nullptr;
  }
  virtual void PictureDcUnlock(int32_t cookie) noexcept { (void)cookie; }
  // 0 base, 1 DIB picture, 2 ARGB picture (other targets: 0).
  virtual int32_t TargetFormatKind() const noexcept { return 0; }
  // Told after a context that drew through PictureDcLock ends, so that
  // caches derived from the pixels know they are stale.
  virtual void TargetPixelsChanged() noexcept {}
  // Runs when a context that owns its target goes.
  virtual void OwnedTargetDestroy() noexcept { delete this; }
};
