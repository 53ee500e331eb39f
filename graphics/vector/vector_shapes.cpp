/*
 * Defines the runtime classes of the vector shapes and the functions that create them, reach their
 * data and manage their children. The kinds share one data layout and one constructor and
 * destructor pair; the kind number, derived from the object's class, tells them apart.
 * VectorShapeDataOf is the gate: the container functions go through it and treat null as "not a
 * shape". A container holds one reference for each entry in its list, taken on append and given
 * back on destruction.
 */
#include "graphics/vector/vector_shapes.h"

#include "core/strings/string_core.h"

namespace {

// Declared ahead because the class definitions need the operations, while ShapeConstruct needs the
// table of those classes.
void ShapeConstruct(void* privateData, RuntimeObject* object);
void ShapeDestruct(void* privateData, RuntimeObject* object);
const ClassDescriptorOperations kOperations = {&ShapeConstruct, &ShapeDestruct};

}  // namespace

// The base first: every shape class names it as its parent.
RT_DEFINE_BUILTIN_CLASS(VectorShape, nullptr, nullptr, sizeof(RuntimeObject), VectorShapeData,
                        &kOperations);
#define RT_VECTOR_SHAPE_CLASS(Name)                                                          \
  RT_DEFINE_BUILTIN_CLASS(Name, &VectorShapeClass, &VectorShapeDescriptor, sizeof(RuntimeObject), \
                          VectorShapeData, &kOperations)
RT_VECTOR_SHAPE_CLASS(VectorGroup);
RT_VECTOR_SHAPE_CLASS(VectorLine);
RT_VECTOR_SHAPE_CLASS(VectorRect);
RT_VECTOR_SHAPE_CLASS(VectorOval);
RT_VECTOR_SHAPE_CLASS(VectorRoundRect);
RT_VECTOR_SHAPE_CLASS(VectorArc);
RT_VECTOR_SHAPE_CLASS(VectorPolygon);
RT_VECTOR_SHAPE_CLASS(VectorText);
RT_VECTOR_SHAPE_CLASS(VectorPicture);

namespace {

// The class of each kind, indexed by VectorShapeKind.
ClassDescriptor* const kKindDescriptors[] = {
    &VectorGroupDescriptor, &VectorLineDescriptor,    &VectorRectDescriptor,
    &VectorOvalDescriptor,  &VectorRoundRectDescriptor, &VectorArcDescriptor,
    &VectorPolygonDescriptor, &VectorTextDescriptor,  &VectorPictureDescriptor,
};
// Bounds both the constructor's search and VectorShapeNew. A new kind needs its class at the
// matching place in the table, or it is refused or mistaken for another.
constexpr int32_t kKindCount = int32_t(sizeof kKindDescriptors / sizeof kKindDescriptors[0]);

void ShapeConstruct(void* privateData, RuntimeObject* object) {
  auto* data = static_cast<VectorShapeData*>(privateData);
  data->borderOpacity = 1;
  data->fillOpacity = 1;
  // The kind follows the class, so objects made through a class reference
  // (a picture's new group) know what they are.
  data->kind = -1;
  // The listed classes are siblings under VectorShape, so a built-in shape matches one at most. A
  // plain VectorShape matches none and keeps -1, which makes it neither drawable nor a container.
  for (int32_t k = 0; k < kKindCount; ++k)
    if (ObjectIsA(object, kKindDescriptors[k]->linkedClass)) data->kind = k;
}

void ShapeDestruct(void* privateData, RuntimeObject*) {
  auto* data = static_cast<VectorShapeData*>(privateData);
  StringRecord* text = data->text;
  StringRecord* font = data->fontName;
  RuntimeObject* picture = data->picture;
  // The fields are emptied before anything is released, so code that a release sets off finds no
  // reference here to give back twice. The children below are handled in the same way.
  data->text = data->fontName = nullptr;
  data->picture = nullptr;
  StringRelease(text);
  StringRelease(font);
  ObjectRelease(picture);
  DynArray children = data->children;
  data->children = DynArray{};
  auto* items = static_cast<RuntimeObject**>(children.items);
  for (uint32_t i = 0; i < children.count; ++i) ObjectRelease(items[i]);
  RtFree(children.items);
}

// Accepts null, so callers can pass the result of VectorShapeDataOf unchecked. A polygon counts
// because it keeps its edges as children.
bool IsContainer(const VectorShapeData* data) {
  return data && (data->kind == int32_t(VectorShapeKind::kGroup) ||
                  data->kind == int32_t(VectorShapeKind::kPolygon));
}

}  // namespace

RuntimeObject* VectorShapeNew(VectorShapeKind kind) noexcept {
  const int32_t k = int32_t(kind);
  if (k < 0 || k >= kKindCount) return nullptr;
  RuntimeObject* shape = nullptr;
  ClassNewInstance(kKindDescriptors[k], &shape);
  // An instance without usable shape data is given back here, so callers get either a real shape
  // with one reference or null.
  if (shape && (ObjectIsStandIn(shape) || !VectorShapeDataOf(shape))) {
    ObjectRelease(shape);
    return nullptr;
  }
  return shape;
}

VectorShapeData* VectorShapeDataOf(RuntimeObject* shape) noexcept {
  if (!shape || ObjectIsStandIn(shape) || !ObjectIsA(shape, VectorShapeDescriptor.linkedClass))
    return nullptr;
  return static_cast<VectorShapeData*>(ClassPrivateData(&VectorShapeDescriptor, shape));
}

bool VectorGroupAppend(RuntimeObject* container, RuntimeObject* shape) noexcept {
  VectorShapeData* data = VectorShapeDataOf(container);
  if (!IsContainer(data) || !VectorShapeDataOf(shape) || shape == container) return false;
  // The count shows whether the append worked. If it did not grow, no reference is taken and the
  // caller gets false.
  const uint32_t before = data->children.count;
  // Entries are 32-bit words that VectorGroupAt reads back as pointers, so this layout depends on
  // 32-bit pointers.
  const uint32_t word = uint32_t(reinterpret_cast<uintptr_t>(shape));
  DynArrayAppend(&data->children, &word);
  if (data->children.count == before) return false;
  // The container takes its own reference and the caller keeps, and must still release, the one it
  // had. A shape appended twice is retained twice, matching the release of each entry in
  // ShapeDestruct.
  ObjectRetain(shape);
  return true;
}

uint32_t VectorGroupCount(RuntimeObject* container) noexcept {
  VectorShapeData* data = VectorShapeDataOf(container);
  return IsContainer(data) ? data->children.count : 0;
}

// The child is borrowed: no reference is added, so it must be retained to outlive its place in the
// container.
RuntimeObject* VectorGroupAt(RuntimeObject* container, uint32_t index) noexcept {
  VectorShapeData* data = VectorShapeDataOf(container);
  if (!IsContainer(data) || index >= data->children.count) return nullptr;
  return static_cast<RuntimeObject**>(data->children.items)[index];
}

RT_ENTRY ClassRef* VectorGroupClassRefGet() noexcept {
  static ClassRefStatic s;
  return ClassRefGetterEnsure(&s.ref, "VectorGroup", nullptr, 0);
}

// The context plays no part in the result; one static slot serves all calls.
RT_ENTRY ClassRef* RoundRectShapeClassRefGet(DrawingContext*) noexcept {
  static ClassRefStatic s;
  return ClassRefGetterEnsure(&s.ref, "VectorRoundRect", nullptr, 0);
}
