#include "core/objects/object.h"

#include <cstdlib>
#include <cstring>

#include "core/base/check.h"
#include "core/objects/class_descriptor.h"
#include "core/exceptions/raise.h"
#include "core/base/memory.h"

// Every object lives in one heap block: the back pointer to the block's start
// in the word before the header, the header and fields, the private data of
// the native part, then the object's own event slot table. The object is
// placed so that (object + instance size) is already aligned to the
// descriptor's alignment whenever the instance size is a multiple of 4: then
// the private data is at the same address for every descriptor of the chain,
// whatever alignment each of them asks for.

namespace {
int32_t g_liveObjects = 0;
int32_t g_failAfter = -1;  // test seam: allocations left before failing
RuntimeClass* g_classListHead = nullptr;

constexpr uint32_t kMaxAlignment = 4096;
constexpr uint32_t kStandInSize = 4096;
alignas(16) unsigned char g_standIn[kStandInSize];

// The alignment a descriptor's private data gets, both where the block is
// sized and where the data is found, so the two can never disagree: its own
// when that is a power of two a block can spare room for (0 is read as 1),
// else 4. No descriptor: 4, for placing the object alone.
uint32_t AlignmentOf(const ClassDescriptor* d) {
  if (!d) return 4;
  if (d->alignment == 0) return 1;
  if (d->alignment > kMaxAlignment || (d->alignment & (d->alignment - 1)) != 0) return 4;
  return d->alignment;
}

uintptr_t AlignUp(uintptr_t value, uint32_t alignment) {
  return (value + alignment - 1) & ~uintptr_t(alignment - 1);
}

void* BlockAllocate(size_t size) {
  if (g_failAfter == 0) return nullptr;
  if (g_failAfter > 0) --g_failAfter;
  return RtCalloc(1, size);
}

// Allocates a zeroed block holding an object of `objectSize` bytes whose
// first `instanceSize` bytes end aligned to `alignment` (when possible) and
// `extra` bytes after the object. Returns the object, or null.
RuntimeObject* ObjectBlockAllocate(uint32_t instanceSize, uint32_t alignment, uint64_t objectSize,
                                   uint64_t extra) {
  if (alignment > 4 && instanceSize % 4 != 0) alignment = 4;
  const uint64_t slack = alignment > 8 ? alignment : 8;
  const uint64_t need = sizeof(void*) + slack + objectSize + extra;
  if (need > 0x7FFFFFF0u) return nullptr;
  auto* block = static_cast<unsigned char*>(BlockAllocate(size_t(need)));
  if (!block) return nullptr;
  uintptr_t start = reinterpret_cast<uintptr_t>(block) + sizeof(void*);
  uintptr_t object;
  if (alignment > 4) {
    object = AlignUp(start + instanceSize, alignment) - instanceSize;
  } else {
    object = AlignUp(start, 8);
  }
  reinterpret_cast<void**>(object)[-1] = block;
  return reinterpret_cast<RuntimeObject*>(object);
}

void ObjectBlockFree(RuntimeObject* object) {
  RtFree(reinterpret_cast<void**>(object)[-1]);
}

void FillHeader(RuntimeObject* object, RuntimeClass* cls, int32_t count) {
  object->reserved = 0;
  object->cls = cls;
  object->eventSlots = nullptr;
  object->count = count;
  object->registration[0] = object->registration[1] = -1;
}

// The stand-in given out when memory runs out: immortal, zeroed, of the
// requested class, without an event table; its private data (zeroed, never
// built nor torn down) must fit in it too, so that callers may write it.
RuntimeObject* StandIn(RuntimeClass* cls, uint64_t bytes) {
  if (bytes > kStandInSize) return nullptr;
  std::memset(g_standIn, 0, sizeof g_standIn);
  auto* object = reinterpret_cast<RuntimeObject*>(g_standIn);
  FillHeader(object, cls, 0);
  return object;
}

void ClearWeakSlots(RuntimeObject* object);
}  // namespace

int32_t ObjectLiveCount() noexcept { return g_liveObjects; }

// Test seam: the next `n` object allocations succeed, then they fail; -1
// restores normal allocation.
void ObjectAllocationFailAfter(int32_t n) noexcept { g_failAfter = n; }

bool ObjectIsStandIn(const RuntimeObject* object) noexcept {
  return object == reinterpret_cast<const RuntimeObject*>(g_standIn);
}

ClassDescriptor* ClassDescriptorOfChain(const RuntimeClass* cls) noexcept {
  for (const RuntimeClass* c = cls; c; c = c->parent)
    if (c->descriptor) return c->descriptor;
  return nullptr;
}

void* ObjectPrivateDataUnchecked(RuntimeObject* object, const ClassDescriptor* descriptor) noexcept {
  const uint32_t alignment = descriptor ? AlignmentOf(descriptor) : 1;
  const uintptr_t address = reinterpret_cast<uintptr_t>(object) + object->cls->instanceSize;
  return reinterpret_cast<void*>(AlignUp(address, alignment));
}

RT_ENTRY void ObjectRetain(RuntimeObject* object) noexcept { ObjectRetainInline(object); }

RT_ENTRY void ObjectRelease(RuntimeObject* object) noexcept { ObjectReleaseInline(object); }

RT_ENTRY void ObjectHolderRelease(RuntimeObject** holder) noexcept {
  if (holder && *holder) ObjectRelease(*holder);
}

RT_ENTRY void** OutPointerStore(void** out, void* value) noexcept {
  if (out) *out = value;
  return out;
}

RT_ENTRY RuntimeObject* NewObject(RuntimeClass* cls) noexcept {
  if (!cls) {
    RT_CHECK_FAILED("NewObject without a class");
    return nullptr;
  }
  ClassDescriptor* descriptor = ClassDescriptorOfChain(cls);
  const uint32_t alignment = AlignmentOf(descriptor);
  const uint32_t instanceSize = cls->instanceSize < sizeof(RuntimeObject)
                                    ? uint32_t(sizeof(RuntimeObject))
                                    : cls->instanceSize;
  // Private data starts at most alignment - 1 bytes past the fields.
  const uint64_t privateEnd =
      uint64_t(instanceSize) + (descriptor ? alignment - 1 + descriptor->privateSize : 0);
  const uint64_t tableOffset = (privateEnd + 3) & ~uint64_t(3);
  const bool hasTable = cls->eventSlotCount > 0 && cls->eventSlots;
  const uint64_t tableBytes = hasTable ? uint64_t(cls->eventSlotCount) * sizeof(EventSlotEntry) : 0;
  RuntimeObject* object =
      ObjectBlockAllocate(instanceSize, alignment, tableOffset, tableBytes);
  if (!object) {
    RaiseOutOfMemory();
    // The stand-in is 16-aligned, so the private data needs no slack.
    return StandIn(cls, uint64_t(instanceSize) + (alignment > 16 ? alignment : 0) +
                            (descriptor ? descriptor->privateSize : 0));
  }
  FillHeader(object, cls, 1);
  if (hasTable) {
    auto* table = reinterpret_cast<EventSlotEntry*>(reinterpret_cast<unsigned char*>(object) +
                                                    tableOffset);
    std::memcpy(table, cls->eventSlots, size_t(tableBytes));
    object->eventSlots = table;
  }
  ++g_liveObjects;
  for (ClassDescriptor* d = descriptor; d; d = d->parent) {
    if (d->operations && d->operations->construct) {
      d->operations->construct(ObjectPrivateDataUnchecked(object, descriptor), object);
      break;
    }
  }
  return object;
}

RT_ENTRY void* ObjectAllocateRaw(RuntimeClass* cls, uint32_t size) noexcept {
  if (size < sizeof(RuntimeObject)) size = sizeof(RuntimeObject);
  const uint32_t instanceSize = cls && cls->instanceSize >= sizeof(RuntimeObject)
                                    ? cls->instanceSize
                                    : uint32_t(sizeof(RuntimeObject));
  RuntimeObject* object =
      ObjectBlockAllocate(instanceSize, AlignmentOf(ClassDescriptorOfChain(cls)), size, 0);
  if (!object) {
    RaiseOutOfMemory();
    return nullptr;
  }
  ++g_liveObjects;
  return object;
}

RT_ENTRY RuntimeObject* ObjectRegister(RuntimeObject* object) noexcept {
  if (!object) {
    RT_CHECK_FAILED("ObjectRegister without an object");
    return nullptr;
  }
  if (!object->cls || object->count != 1 || object->reserved != 0)
    RT_CHECK_FAILED("ObjectRegister of an object whose header is not filled");
  return object;
}

namespace {
ObjectFreedHook g_objectFreedHook = nullptr;
}  // namespace

ObjectFreedHook ObjectFreedHookSet(ObjectFreedHook hook) noexcept {
  ObjectFreedHook previous = g_objectFreedHook;
  g_objectFreedHook = hook;
  return previous;
}

RT_ENTRY void ObjectDestroy(RuntimeObject* object) noexcept {
  if (!object) return;
  if (g_objectFreedHook) g_objectFreedHook(object);
  // From here on the count is 0, so retains and releases by the clean-up
  // (of the object itself, through its fields) leave it alone.
  object->count = 0;
  ClearWeakSlots(object);
  if (RuntimeClass* cls = object->cls) {
    ClassDescriptor* descriptor = ClassDescriptorOfChain(cls);
    for (ClassDescriptor* d = descriptor; d; d = d->parent) {
      if (d->operations && d->operations->destruct) {
        d->operations->destruct(ObjectPrivateDataUnchecked(object, descriptor), object);
        break;
      }
    }
  }
  // A clean-up may have made new weak references to the dying object.
  ClearWeakSlots(object);
  --g_liveObjects;
  ObjectBlockFree(object);
}

RT_ENTRY RtBool ObjectIsA(RuntimeObject* object, RuntimeClass* cls) noexcept {
  if (!object || !cls) return 0;
  for (RuntimeClass* c = object->cls; c; c = c->parent) {
    if (c == cls) return 1;
    for (uint32_t i = 0; i < c->interfaceCount; ++i)
      if (c->interfaces[i].iface == cls) return 1;
  }
  return 0;
}

// ---- Weak slots -------------------------------------------------------------------
// The reserved word of a watched object heads a list of the slots that
// refer to it.

namespace {
struct WeakSlotNode {
  WeakSlotNode* next;
  RuntimeObject** slot;
};

WeakSlotNode* WeakListOf(const RuntimeObject* object) {
  static_assert(sizeof(WeakSlotNode*) == sizeof(object->reserved));
  return reinterpret_cast<WeakSlotNode*>(uintptr_t(object->reserved));
}

void WeakListSet(RuntimeObject* object, WeakSlotNode* head) {
  object->reserved = uint32_t(reinterpret_cast<uintptr_t>(head));
}

void ClearWeakSlots(RuntimeObject* object) {
  WeakSlotNode* node = WeakListOf(object);
  WeakListSet(object, nullptr);
  while (node) {
    WeakSlotNode* next = node->next;
    if (*node->slot == object) *node->slot = nullptr;
    RtFree(node);
    node = next;
  }
}
}  // namespace

RT_ENTRY void WeakRefSet(RuntimeObject* target, RuntimeObject** slot) noexcept {
  if (!slot) {
    RT_CHECK_FAILED("WeakRefSet without a slot");
    return;
  }
  *slot = nullptr;
  if (!target) return;
  auto* node = static_cast<WeakSlotNode*>(RtAlloc(sizeof(WeakSlotNode)));
  if (!node) {
    // Better a slot that reads null than one that outlives its target.
    RT_CHECK_FAILED("no memory to watch a weak slot");
    return;
  }
  node->slot = slot;
  node->next = WeakListOf(target);
  WeakListSet(target, node);
  *slot = target;
}

RT_ENTRY void WeakRefClear(RuntimeObject* object, RuntimeObject** slot) noexcept {
  if (!object || !slot) return;
  WeakSlotNode* previous = nullptr;
  for (WeakSlotNode* node = WeakListOf(object); node; previous = node, node = node->next) {
    if (node->slot == slot) {
      if (previous) previous->next = node->next;
      else WeakListSet(object, node->next);
      RtFree(node);
      *slot = nullptr;
      return;
    }
  }
  RT_CHECK_FAILED("WeakRefClear of a slot that is not watched");
}

// ---- The class list --------------------------------------------------------------------

RT_ENTRY RuntimeClass* ClassListHead() noexcept { return g_classListHead; }

namespace {

// Which classes are on the list, by address: a real application registers
// thousands of classes at start-up, and a walk of the list per registration
// made that quadratic. Open addressing with linear probing, at most half
// full, in a block kept for the life of the process. When memory is short
// the set is dropped and membership is asked of the list itself until a
// later push manages to build the set again.
struct ClassSet {
  const RuntimeClass** slots = nullptr;
  uint32_t capacity = 0;  // a power of two, or 0 while there is no set
  uint32_t count = 0;
  bool valid = true;  // the set holds exactly the classes of the list
};
ClassSet g_classSet;

uint32_t ClassSlot(const RuntimeClass* cls, uint32_t capacity) {
  return uint32_t((uintptr_t(cls) >> 3) * 2654435761u) & (capacity - 1);
}

void ClassSetPlace(const RuntimeClass** slots, uint32_t capacity, const RuntimeClass* cls) {
  uint32_t i = ClassSlot(cls, capacity);
  while (slots[i]) i = (i + 1) & (capacity - 1);
  slots[i] = cls;
}

void ClassSetDrop() {
  RtFreeKept(g_classSet.slots);
  g_classSet = ClassSet{};
  g_classSet.valid = false;
}

// Room for `needed` classes at most half full, the members moved over.
bool ClassSetReserve(uint32_t needed) {
  if (needed * 2 <= g_classSet.capacity) return true;
  uint32_t capacity = g_classSet.capacity ? g_classSet.capacity : 64;
  while (capacity < needed * 2) capacity *= 2;
  auto* slots = static_cast<const RuntimeClass**>(RtReallocKept(nullptr, capacity * sizeof(void*)));
  if (!slots) return false;
  std::memset(slots, 0, capacity * sizeof(void*));
  for (uint32_t i = 0; i < g_classSet.capacity; ++i)
    if (g_classSet.slots[i]) ClassSetPlace(slots, capacity, g_classSet.slots[i]);
  RtFreeKept(g_classSet.slots);
  g_classSet.slots = slots;
  g_classSet.capacity = capacity;
  return true;
}

void ClassSetRebuild() {
  uint32_t n = 0;
  for (RuntimeClass* c = g_classListHead; c; c = c->next) ++n;
  g_classSet.count = 0;
  if (!ClassSetReserve(n)) return;
  std::memset(g_classSet.slots, 0, g_classSet.capacity * sizeof(void*));
  for (RuntimeClass* c = g_classListHead; c; c = c->next)
    ClassSetPlace(g_classSet.slots, g_classSet.capacity, c);
  g_classSet.count = n;
  g_classSet.valid = true;
}

// After `cls` went at the head of the list.
void ClassSetAdd(const RuntimeClass* cls) {
  if (!g_classSet.valid) {
    ClassSetRebuild();
    return;
  }
  if (!ClassSetReserve(g_classSet.count + 1)) {
    ClassSetDrop();
    return;
  }
  ClassSetPlace(g_classSet.slots, g_classSet.capacity, cls);
  ++g_classSet.count;
}

// After `cls` left the list. Later members of its probe run move back into
// the hole, so that no lookup stops short of them.
void ClassSetErase(const RuntimeClass* cls) {
  if (!g_classSet.valid || !g_classSet.capacity) return;
  const uint32_t mask = g_classSet.capacity - 1;
  uint32_t i = ClassSlot(cls, g_classSet.capacity);
  while (g_classSet.slots[i] != cls) {
    if (!g_classSet.slots[i]) return;
    i = (i + 1) & mask;
  }
  g_classSet.slots[i] = nullptr;
  --g_classSet.count;
  for (uint32_t j = (i + 1) & mask; g_classSet.slots[j]; j = (j + 1) & mask) {
    const uint32_t home = ClassSlot(g_classSet.slots[j], g_classSet.capacity);
    // The member at j may fill the hole at i unless its home lies in (i, j].
    const bool homeBetween = i <= j ? (home > i && home <= j) : (home > i || home <= j);
    if (homeBetween) continue;
    g_classSet.slots[i] = g_classSet.slots[j];
    g_classSet.slots[j] = nullptr;
    i = j;
  }
}

}  // namespace

bool ClassListContains(const RuntimeClass* cls) noexcept {
  if (!cls) return false;
  if (g_classSet.valid) {
    if (!g_classSet.capacity) return false;
    for (uint32_t i = ClassSlot(cls, g_classSet.capacity); g_classSet.slots[i];
         i = (i + 1) & (g_classSet.capacity - 1))
      if (g_classSet.slots[i] == cls) return true;
    return false;
  }
  for (RuntimeClass* c = g_classListHead; c; c = c->next)
    if (c == cls) return true;
  return false;
}

void ClassListPush(RuntimeClass* cls) noexcept {
  if (!cls || ClassListContains(cls)) return;
  cls->next = g_classListHead;
  g_classListHead = cls;
  ClassSetAdd(cls);
}

void ClassListRemove(RuntimeClass* cls) noexcept {
  for (RuntimeClass** link = &g_classListHead; *link; link = &(*link)->next) {
    if (*link == cls) {
      *link = cls->next;
      cls->next = nullptr;
      ClassSetErase(cls);
      return;
    }
  }
}

RT_ENTRY void ClassRegister(RuntimeClass* cls) noexcept {
  if (!cls) {
    RT_CHECK_FAILED("ClassRegister without a class");
    return;
  }
  if (ClassListContains(cls)) return;
  ClassListPush(cls);
  if (ClassDescriptorsLinked()) ClassDescriptorsLinkLate(cls);
}

