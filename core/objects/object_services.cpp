/*
 * Lets callers that start from an object reach its native private data or call a handler in its
 * event slot table. Both functions check their inputs first and give null or 0 when something
 * needed is absent.
 */
#include "core/objects/object_services.h"

#include "core/base/check.h"
#include "core/objects/class_descriptor.h"

RT_ENTRY void* ObjectPrivateData(RuntimeObject* object, RuntimeClass* cls) noexcept {
  ClassDescriptor* descriptor = cls ? ClassDescriptorOfChain(cls) : nullptr;
  if (!object || !descriptor) {
    RT_CHECK_FAILED("private data asked of a nil object or a class without a native part");
    return nullptr;
  }
  return ClassPrivateData(descriptor, object);
}

RT_ENTRY int64_t ObjectEventSlotCall(RuntimeObject* object, int32_t index, uint32_t argument,
                                     int32_t) noexcept {
  if (!object || !object->eventSlots || !object->cls) return 0;
  if (index < 0 || uint32_t(index) >= object->cls->eventSlotCount) {
    RT_CHECK_FAILED("event slot index outside the class's slots");
    return 0;
  }
  using Handler = int64_t (*)(RuntimeObject*, uint32_t);
  auto handler = reinterpret_cast<Handler>(object->eventSlots[index].handler);
  // An empty slot is a normal state, so it gives 0 without a failed check.
  return handler ? handler(object, argument) : 0;
}
