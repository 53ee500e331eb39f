// The vector-shape model: framework objects for the shapes that a depth-0
// picture holds as its vector content (and that a metafile imports into),
// a group that holds shapes in drawing order, and drawing them into a
// drawing context.
//
// Every shape is an object of a class derived from VectorShape; all of them
// share one private record, of which each kind uses its own fields. A
// group and a polygon group hold their children in a DynArray of object
// words, one reference each.
#pragma once

#include <cstdint>

#include "core/base/api.h"
#include "core/containers/dyn_array.h"
#include "core/objects/class_descriptor.h"
#include "core/objects/class_ref.h"
#include "graphics/vector/emf_replay.h"

class DrawingContext;

// The factor that places a box shape's centre inside its box.
constexpr double kVectorPositionFactor = 0.5;

struct VectorShapeData {
  int32_t kind;                  // VectorShapeKind
  uint8_t border, fill;          // switches
  uint8_t bold, italic, underline;
  uint32_t borderColour;         // 0xTTRRGGBB
  uint32_t fillColour;           // 0xTTRRGGBB
  uint32_t textColour;           // 0x00RRGGBB
  double borderWidth;
  double borderOpacity, fillOpacity;  // 1 = opaque
  // Box shapes: the box is width x height around the centre.
  double width, height, centreX, centreY;
  // Lines: the two end points; texts: the reference point (x1, y1), the
  // top left of the text.
  double x1, y1, x2, y2;
  double cornerWidth, cornerHeight;
  double startAngle, arcAngle;   // radians, y pointing down
  StringRecord* text;            // UTF-8, one reference, or null
  StringRecord* fontName;        // one reference, or null (the default face)
  double fontSize;               // pixels; 0 = the context's size
  RuntimeObject* picture;        // a picture object, one reference, or null
  int32_t sourceX, sourceY, sourceWidth, sourceHeight;
  DynArray children;             // shape objects, one reference each
};

RT_DECLARE_BUILTIN_CLASS(VectorShape);
RT_DECLARE_BUILTIN_CLASS(VectorGroup);
RT_DECLARE_BUILTIN_CLASS(VectorLine);
RT_DECLARE_BUILTIN_CLASS(VectorRect);
RT_DECLARE_BUILTIN_CLASS(VectorOval);
RT_DECLARE_BUILTIN_CLASS(VectorRoundRect);
RT_DECLARE_BUILTIN_CLASS(VectorArc);
RT_DECLARE_BUILTIN_CLASS(VectorPolygon);
RT_DECLARE_BUILTIN_CLASS(VectorText);
RT_DECLARE_BUILTIN_CLASS(VectorPicture);

// A new shape of the kind (one reference, the caller's): opacities 1, the
// rest zeroed. Null when no object can be made or the kind is unknown.
RuntimeObject* VectorShapeNew(VectorShapeKind kind) noexcept;
// The shape record of a vector shape (any kind, groups included); null for
// null and for objects of other classes (without a failed check: a
// picture's vector content may be any object).
VectorShapeData* VectorShapeDataOf(RuntimeObject* shape) noexcept;
// Appends `shape` (retained) to a group or polygon group. False (nothing
// appended) when `container` is neither, `shape` is not a shape, or memory
// ran out.
bool VectorGroupAppend(RuntimeObject* container, RuntimeObject* shape) noexcept;
// The number of children of a group or polygon group (0 for anything else)
// and the child at `index`, borrowed (null past the end).
uint32_t VectorGroupCount(RuntimeObject* container) noexcept;
RuntimeObject* VectorGroupAt(RuntimeObject* container, uint32_t index) noexcept;

// The class reference of the group that holds a depth-0 picture's content.
RT_ENTRY ClassRef* VectorGroupClassRefGet() noexcept;
// The class reference of the round-rectangle shape; `context` (unused)
// names the context that asks. Never null here.
RT_ENTRY ClassRef* RoundRectShapeClassRefGet(DrawingContext* context) noexcept;
