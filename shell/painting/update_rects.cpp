/*
 * Turns a window's update region into the rectangle objects a paint handler receives, and manages
 * the drawing contexts made on a window surface. Region rectangles are read as 16-bit values
 * first; the array builder then creates one object for each and runs its constructor through a
 * lookup cached for the process. A surface keeps a reference to each context it made, so that it
 * can detach them all when it is destroyed.
 */
#include "shell/painting/update_rects.h"

#include <algorithm>
#include <cstring>

#include "core/base/check.h"
#include "core/objects/class_ref.h"
#include "values/arrays/array.h"

namespace {

using RectConstructor = void (*)(RuntimeObject* self, int32_t left, int32_t top, int32_t width,
                                 int32_t height);

// Once done is set, a null constructor means the lookup failed, and arrays are then returned with
// null elements.
struct Lookup {
  bool done = false;
  RuntimeClass* cls = nullptr;
  RectConstructor constructor = nullptr;
};
Lookup g_lookup;

// The parameter field of a method signature ("lead|parameters|result").
bool ParametersAre(const char* signature, const char* expected) {
  if (!signature) return false;
  const char* start = std::strchr(signature, '|');
  if (!start) return false;
  ++start;
  const char* end = std::strchr(start, '|');
  const size_t length = end ? size_t(end - start) : std::strlen(start);
  const bool noResult = !end || end[1] == '\0';
  return noResult && length == std::strlen(expected) && std::memcmp(start, expected, length) == 0;
}

// Looked up once: the class list does not change once the application runs,
// so a miss is reported once, not at every paint.
void LookupEnsure() {
  if (g_lookup.done) return;
  g_lookup.done = true;
  static ClassRefStatic ref;
  ClassRefGetterEnsure(&ref.ref, kRectangleClassName, nullptr, 0);
  RuntimeClass* cls = ClassRefResolve(&ref.ref);
  if (!cls) {
    RT_CHECK_FAILED("the rectangle class is missing: update rectangles stay nil");
    return;
  }
  for (uint32_t i = 0; cls->methods && i < cls->methodCount; ++i) {
    const NamedMethodEntry& m = cls->methods[i];
    if (!m.name || std::strcmp(m.name, kRectangleConstructorName) != 0) continue;
    // A constructor with other parameters is passed over, so an overload does not end the search.
    if (!ParametersAre(m.signature, kRectangleConstructorParameters)) continue;
    if (!(m.flags & kMethodFlagConstructor) || !m.function) {
      RT_CHECK_FAILED("the rectangle constructor lacks its constructor flag");
      return;
    }
    g_lookup.cls = cls;
    g_lookup.constructor = reinterpret_cast<RectConstructor>(m.function);
    return;
  }
  RT_CHECK_FAILED("the rectangle class has no (left, top, width, height) constructor");
}

}  // namespace

void UpdateRectsLookupReset() noexcept { g_lookup = Lookup{}; }

RT_ENTRY RuntimeArray* PaintedControlUpdateRects(const ShortRect* rects, int32_t count) noexcept {
  if (count < 0 || (count > 0 && !rects)) {
    if (count != 0) RT_CHECK_FAILED("update rectangles: a count without rectangles");
    count = 0;
  }
  // The second argument is the upper bound: 3 rectangles give 2, and none gives -1 for an empty
  // array.
  RuntimeArray* array = ArrayNew1(kArrayKindObject, count - 1);
  if (!array || count == 0) return array;
  LookupEnsure();
  if (!g_lookup.constructor) return array;
  auto set = ArraySlotAs<ArraySet1Slot<RuntimeObject*>>(array->table->set);
  for (int32_t i = 0; i < count; ++i) {
    RuntimeObject* element = NewObject(g_lookup.cls);
    // Out of memory (raised): the stand-in is immortal. Nothing half made
    // goes on to the handler.
    if (!element || ObjectIsStandIn(element)) {
      ObjectRelease(reinterpret_cast<RuntimeObject*>(array));
      return nullptr;
    }
    const ShortRect& r = rects[i];
    // The constructor wants sizes, not edges: left 10, top 5, right 50, bottom 25 is passed as 10,
    // 5, 40, 20.
    g_lookup.constructor(element, r.left, r.top, r.right - r.left, r.bottom - r.top);
    set(array, element, i);
    ObjectRelease(element);
  }
  return array;
}

std::vector<ShortRect> UpdateRegionRects(HWND window, int32_t dx, int32_t dy) noexcept {
  std::vector<ShortRect> out;
  HRGN region = CreateRectRgn(0, 0, 0, 0);
  if (!region) return out;
  // The first GetRegionData call, without a buffer, asks for the size needed. FALSE keeps
  // GetUpdateRgn from erasing the background.
  const DWORD bytes =
      GetUpdateRgn(window, region, FALSE) != ERROR ? GetRegionData(region, 0, nullptr) : 0;
  if (bytes < sizeof(RGNDATAHEADER)) {
    DeleteObject(region);
    return out;
  }
  try {
    std::vector<uint8_t> buffer(bytes);
    auto* data = reinterpret_cast<RGNDATA*>(buffer.data());
    if (GetRegionData(region, bytes, data) == 0) return out;
    const RECT* r = reinterpret_cast<const RECT*>(data->Buffer);
    out.reserve(data->rdh.nCount);
    for (DWORD i = 0; i < data->rdh.nCount; ++i)
      out.push_back(ShortRectMake(int64_t(r[i].top) + dy, int64_t(r[i].left) + dx,
                                  int64_t(r[i].bottom) + dy, int64_t(r[i].right) + dx));
  } catch (...) {
    out.clear();
  }
  DeleteObject(region);
  return out;
}

// Drawing is ended while the target is still set, then the context is detached and our reference
// dropped. A context someone else still holds lives on without a target.
WindowSurface::~WindowSurface() {
  for (DrawingContext* c : contexts_) {
    c->DrawEnd();
    c->TargetSet(nullptr);
    DrawingContextRelease(c);
  }
  DrawingActiveTargetForget(this);
}

DrawingContext* WindowSurface::ContextNew() noexcept {
  DrawingContext* c = DrawingContextCreate(this);
  if (!c) return nullptr;
  try {
    // Recording comes before retaining, so a failed push_back leaves just the creation reference
    // to release.
    contexts_.push_back(c);
    c->Retain();
  } catch (...) {
    // Without the record the surface could not detach it: refuse.
    DrawingContextRelease(c);
    return nullptr;
  }
  return c;
}
