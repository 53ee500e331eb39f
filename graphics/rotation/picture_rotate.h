// Rotation of a picture by any angle into another picture of the same size:
// a quarter turn first where the angle needs one, then three shears
// (horizontal, vertical, horizontal) about the picture's centre, blending
// neighbouring pixels.
#pragma once

#include <cstdint>

#include "core/base/api.h"
#include "graphics/pictures/picture_port.h"

// Flags of PictureRotate.
constexpr int32_t kRotateFill = 1;       // pixels a shear uncovers become white
constexpr int32_t kRotateEdgeColour = 2; // blend a line's own end pixels in, not white

// Rotates `source` by `angle` radians (positive turns clockwise on screen,
// where y grows downwards) into `destination`. Both must be different
// 32-bit pictures with pixels; the source's pixels serve as the
// intermediate buffer and are overwritten. 0 when done; 3 when an argument
// is null, both are the same picture, a depth is not 32 (each a failed
// check) or the sizes differ, and then no pixel is touched.
RT_ENTRY int32_t PictureRotate(PicturePort* destination, PicturePort* source, int32_t flags,
                               double angle) noexcept;
