/*
 * Creates, counts and frees run-time objects and tests their class. NewObject hands out the first
 * reference, and the ObjectRelease that takes the count to 0 calls ObjectDestroy. Creation and
 * destruction keep g_liveObjects in step.
 */
#include "core/object.h"

#include <cstdlib>

#include "core/check.h"

namespace {
int32_t g_liveObjects = 0;
}

int32_t ObjectLiveCount() noexcept { return g_liveObjects; }

RT_ENTRY void ObjectRetain(RuntimeObject* object) noexcept {
  if (object && object->count != 0) ++object->count;
}

RT_ENTRY void ObjectRelease(RuntimeObject* object) noexcept {
  // Tested before the decrement, since an immortal object's 0 would otherwise become -1.
  if (!object || object->count <= 0) return;
  if (--object->count == 0) ObjectDestroy(object);
}

RT_ENTRY RuntimeObject* NewObject(RuntimeClass* cls) noexcept {
  if (!cls) {
    RT_CHECK_FAILED("NewObject without a class");
    return nullptr;
  }
  auto* object = static_cast<RuntimeObject*>(std::calloc(1, cls->instanceSize));
  if (!object) return nullptr;
  object->cls = cls;
  object->count = 1;
  object->registration[0] = object->registration[1] = -1;
  ++g_liveObjects;
  return object;
}

RT_ENTRY void ObjectDestroy(RuntimeObject* object) noexcept {
  if (!object) return;
  --g_liveObjects;
  std::free(object);
}

RT_ENTRY RtBool ObjectIsA(RuntimeObject* object, RuntimeClass* cls) noexcept {
  if (!object || !cls) return 0;
  for (RuntimeClass* c = object->cls; c; c = c->parent) {
    if (c == cls) return 1;
    // Interfaces are compared at each level of the parent chain, so inherited ones count; an
    // interface's own parents are not followed.
    for (uint32_t i = 0; i < c->interfaceCount; ++i)
      if (c->interfaces[i].iface == cls) return 1;
  }
  return 0;
}
