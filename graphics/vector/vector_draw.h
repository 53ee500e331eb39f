// Drawing vector shapes into a drawing context.
#pragma once

#include <cstdint>

#include "core/base/api.h"
#include "core/objects/object.h"

class DrawingContext;

// Where shape coordinates land: context x = shape x * scaleX + offsetX
// (and likewise y), in the context's user coordinates (its origin is
// subtracted by the context as for every drawing call).
struct VectorTransform {
  double scaleX = 1, scaleY = 1;
  double offsetX = 0, offsetY = 0;
};

// Draws `shape` (any kind; a group or polygon group with its children in
// order) into `context`. The context's colour, pen, opacity and font are
// as they were afterwards. Nothing for a null context or for an object
// that is not a shape; groups nested deeper than a fixed limit are left out.
void VectorShapeDrawInto(DrawingContext* context, RuntimeObject* shape,
                         const VectorTransform& transform) noexcept;

// What a back end hands to VectorShapeDraw: the context to draw into and
// the target's left and top, which the shape's coordinates have had taken
// off (so they are added back).
struct VectorDrawCallback {
  DrawingContext* context;
  int32_t targetLeft, targetTop;
};
static_assert(sizeof(VectorDrawCallback) == 12);

// Draws the shape (borrowed) through the callback's context. A null
// callback, context or shape draws nothing.
RT_ENTRY void VectorShapeDraw(VectorDrawCallback* callback, RuntimeObject* shape) noexcept;

// Draws a picture's vector content (contentWidth x contentHeight) the way a
// picture with pixels draws: its source rectangle (sx, sy, sw, sh) scaled
// into (x, y, width, height) of the context. An empty source rectangle
// draws nothing.
void VectorContentDraw(DrawingContext* context, RuntimeObject* content, int32_t x, int32_t y,
                       int32_t width, int32_t height, int32_t sourceX, int32_t sourceY,
                       int32_t sourceWidth, int32_t sourceHeight) noexcept;

// Draws a picture object's vector content, its stored size as the whole
// source (the shape of GraphicsPictureVectorDrawerSet's drawer). A picture
// without vector content draws nothing.
void PictureVectorContentDraw(DrawingContext* context, RuntimeObject* picture, int32_t x,
                              int32_t y, int32_t width, int32_t height, int32_t sourceX,
                              int32_t sourceY, int32_t sourceWidth, int32_t sourceHeight);
