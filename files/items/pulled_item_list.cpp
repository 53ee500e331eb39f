/*
 * Implements a list that fills itself on demand. PulledItemListNext asks the handler of the first
 * event for one item, appends it and hands it to the caller; PulledItemListItemAt and
 * PulledItemListCount are loops over it that release the references they do not need. The first
 * null from the handler sets `exhausted`, which stops all further pulling while the items already
 * held stay reachable. The static tables describe the class and its events to the framework.
 */
#include "files/items/pulled_item_list.h"
#include "core/base/memory.h"

#include <cstdlib>

const char kPulledItemListName[] = "PullItemList";
static_assert(sizeof(kPulledItemListName) - 1 == 12);

namespace {
EventSlotEntry g_pulledEvents[5] = {
    {"NextItem", {0, 0, 0}, nullptr, 0}, {"Opened", {0, 0, 0}, nullptr, 0},
    {"Closed", {0, 0, 0}, nullptr, 0},   {"Exhausted", {0, 0, 0}, nullptr, 0},
    {"Failed", {0, 0, 0}, nullptr, 0}};
// Same order as g_pulledEvents. Entry 0 must stay the item event, because PulledItemListNext reads
// its slot by that index; a slot of 0 counts there as unresolved.
EventIndexPair g_pulledPairs[5] = {
    {"NextItem", 0}, {"Opened", 0}, {"Closed", 0}, {"Exhausted", 0}, {"Failed", 0}};

void PulledConstruct(void*, RuntimeObject* object) { PulledItemListConstruct(object); }
void PulledDestruct(void*, RuntimeObject* object) { PulledItemListDestruct(object); }
const ClassDescriptorOperations kPulledOperations = {&PulledConstruct, &PulledDestruct};

PulledItemListRecord* AsPulled(RuntimeObject* object) {
  return reinterpret_cast<PulledItemListRecord*>(object);
}
}  // namespace

RuntimeClass PulledItemListClass = {nullptr, nullptr, kPulledItemListName,
                                    sizeof(PulledItemListRecord), 0, &PulledItemListDescriptor,
                                    {0, 0, 0, 0, 0}, 0, nullptr, 5, g_pulledEvents, 0, nullptr,
                                    {0, 0}, 0};
ClassDescriptor PulledItemListDescriptor = {&kPulledOperations, nullptr, 0, 4,
                                            kPulledItemListName, g_pulledPairs, 5,
                                            &PulledItemListClass, nullptr};
static BuiltinClassRegistrar g_pulledRegistrar(&PulledItemListClass, &PulledItemListDescriptor);

ClassRef* PulledItemListClassRef() noexcept {
  static ClassRefStatic s;
  return ClassRefGetterEnsure(&s.ref, kPulledItemListName, g_pulledPairs, 5);
}

RT_ENTRY void PulledItemListConstruct(RuntimeObject* object) noexcept {
  if (!object) return;
  PulledItemListRecord* self = AsPulled(object);
  self->exhausted = 0;
  // When this allocation fails the object still works in a reduced way: Next passes items through
  // without keeping them, ItemAt gives null and Count gives 0.
  self->items = static_cast<PointerList*>(RtAlloc(sizeof(PointerList)));
  if (self->items) PointerListConstruct(self->items);
}

RT_ENTRY void PulledItemListDestruct(RuntimeObject* object) noexcept {
  if (!object) return;
  PulledItemListRecord* self = AsPulled(object);
  PointerList* items = self->items;
  // Detached before the releases, so that code run by a released item finds no list here rather
  // than one being taken apart.
  self->items = nullptr;
  if (!items) return;
  for (int32_t i = 0; i < items->count; ++i)
    ObjectRelease(static_cast<RuntimeObject*>(items->items[i]));
  PointerListFree(items);
  RtFree(items);
}

RT_ENTRY RuntimeObject* PulledItemListNext(RuntimeObject* object) noexcept {
  if (!object) return nullptr;
  PulledItemListRecord* self = AsPulled(object);
  if (self->exhausted) return nullptr;
  // Called for its side effect: it resolves the event pairs, and the slot of entry 0 is read right
  // after.
  PulledItemListClassRef();
  using Handler = RuntimeObject* (*)(RuntimeObject*);
  RuntimeObject* item = nullptr;
  if (g_pulledPairs[0].slot > 0) {
    if (auto handler = reinterpret_cast<Handler>(EventHandlerGet(object, g_pulledPairs[0].slot)))
      item = handler(object);
  }
  if (!item) {
    // Also set when no handler is attached, so a handler added after the first pull is not asked.
    self->exhausted = 1;
    return nullptr;
  }
  if (!self->items || !PointerListInsert(self->items, self->items->count, item)) {
    // No room to keep it: the caller still gets the item.
    return item;
  }
  ObjectRetain(item);  // the list's reference; the handler's goes to the caller
  return item;
}

RT_ENTRY RuntimeObject* PulledItemListItemAt(RuntimeObject* object, int32_t index) noexcept {
  if (!object || index <= 0) return nullptr;
  PulledItemListRecord* self = AsPulled(object);
  // With one item held, index 3 pulls two more and then reads array element 2. An index already
  // covered pulls nothing, so it works after exhaustion too.
  while (!self->items || self->items->count < index) {
    RuntimeObject* item = PulledItemListNext(object);
    if (!item || !self->items) {
      ObjectRelease(item);
      return nullptr;
    }
    ObjectRelease(item);
  }
  auto* item = static_cast<RuntimeObject*>(self->items->items[index - 1]);
  ObjectRetain(item);
  return item;
}

RT_ENTRY int32_t PulledItemListCount(RuntimeObject* object) noexcept {
  if (!object) return 0;
  while (RuntimeObject* item = PulledItemListNext(object)) ObjectRelease(item);
  // Reached only after the handler has given null, so a handler that never does so keeps the loop
  // above running.
  PulledItemListRecord* self = AsPulled(object);
  return self->items ? self->items->count : 0;
}

