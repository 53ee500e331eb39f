// Run-time objects and classes as compiled code lays them out, and the object
// services: creation, registration, destruction, type tests, weak slots and
// the process-wide class list.
#pragma once

#include "core/base/api.h"

struct RuntimeClass;
struct ClassDescriptor;
struct RuntimeObject;

// One entry of an event slot table (the class's, or an object's own): six
// words, the name first; an object's own table keeps the handler in word 5.
struct EventSlotEntry {
  const char* name;
  uint32_t words[3];
  void* handler;
  uint32_t last;
};
static_assert(sizeof(void*) == 4);
static_assert(sizeof(EventSlotEntry) == 24);
static_assert(offsetof(EventSlotEntry, name) == 0);
static_assert(offsetof(EventSlotEntry, handler) == 16);

// Header of every framework object, followed by the class's fields and, for
// classes implemented in the library, the private data of their native part.
struct RuntimeObject {
  uint32_t reserved;          // 0 at creation; the object services keep the
                              // object's weak-slot list here
  RuntimeClass* cls;          // never null for a live object
  EventSlotEntry* eventSlots; // the object's own slot table, or null
  int32_t count;              // 0 = immortal
  int32_t registration[2];    // -1, -1 at creation; owned by the object services
};
static_assert(sizeof(RuntimeObject) == 24);
static_assert(offsetof(RuntimeObject, reserved) == 0);
static_assert(offsetof(RuntimeObject, cls) == 4);
static_assert(offsetof(RuntimeObject, eventSlots) == 8);
static_assert(offsetof(RuntimeObject, count) == 12);
static_assert(offsetof(RuntimeObject, registration) == 16);

// Named method entry: seven words, the function in the sixth.
struct NamedMethodEntry {
  const char* name;
  uint32_t flags;
  uint32_t unread[2];
  const char* signature;
  void* function;
  uint32_t last;
};
static_assert(sizeof(NamedMethodEntry) == 28);
static_assert(offsetof(NamedMethodEntry, signature) == 16);
static_assert(offsetof(NamedMethodEntry, function) == 20);

// Property entry: ten words, not read by the runtime core.
struct PropertyEntry {
  uint32_t words[10];
};
static_assert(sizeof(PropertyEntry) == 40);

// Interface entry, stored inline at the end of the class record.
struct InterfaceEntry {
  RuntimeClass* iface;
  uint32_t words[2];
};
static_assert(sizeof(InterfaceEntry) == 12);

// The class record made by the compiler (and held statically in the library
// for its built-in classes). Interface entries are stored inline at the end.
struct RuntimeClass {
  RuntimeClass* next;            // process-wide class list
  RuntimeClass* parent;
  const char* name;              // compared byte-exactly
  uint32_t instanceSize;         // header included, up to the end of the fields
  uint32_t flags;                // bit 0: must not be linked to a descriptor
  ClassDescriptor* descriptor;   // set by the start-up link pass
  uint32_t unread1[5];
  uint32_t methodCount;
  NamedMethodEntry* methods;
  uint32_t eventSlotCount;
  EventSlotEntry* eventSlots;    // parent's slots first, then the class's own
  uint32_t propertyCount;
  PropertyEntry* properties;     // not read by the core
  uint32_t unread2[2];
  uint32_t interfaceCount;
  InterfaceEntry interfaces[];   // inline
};
static_assert(offsetof(RuntimeClass, next) == 0);
static_assert(offsetof(RuntimeClass, parent) == 4);
static_assert(offsetof(RuntimeClass, name) == 8);
static_assert(offsetof(RuntimeClass, instanceSize) == 12);
static_assert(offsetof(RuntimeClass, flags) == 16);
static_assert(offsetof(RuntimeClass, descriptor) == 20);
static_assert(offsetof(RuntimeClass, unread1) == 24);
static_assert(offsetof(RuntimeClass, methodCount) == 44);
static_assert(offsetof(RuntimeClass, methods) == 48);
static_assert(offsetof(RuntimeClass, eventSlotCount) == 52);
static_assert(offsetof(RuntimeClass, eventSlots) == 56);
static_assert(offsetof(RuntimeClass, propertyCount) == 60);
static_assert(offsetof(RuntimeClass, properties) == 64);
static_assert(offsetof(RuntimeClass, unread2) == 68);
static_assert(offsetof(RuntimeClass, interfaceCount) == 76);
static_assert(offsetof(RuntimeClass, interfaces) == 80);
static_assert(sizeof(RuntimeClass) == 80);

// Flag bit 0 of RuntimeClass::flags.
constexpr uint32_t kClassFlagNotLinkable = 1;

// {event name, 1-based slot index, 0 = unresolved}
struct EventIndexPair {
  const char* name;
  int32_t slot;
};
static_assert(sizeof(EventIndexPair) == 8);
static_assert(offsetof(EventIndexPair, slot) == 4);

// What the object services do with a native class's private data when an
// object is made and when it dies. Either pointer may be null; a null one
// means "use the parent descriptor's". The operations of the nearest
// descriptor that has one build (or tear down) the whole private data, so
// a derived class's operation calls its parent's itself when it needs to.
// `destruct` is also the class-level clean-up hook: it runs for every object
// of the class (and of classes derived from it) when the object dies, also
// for objects made by ObjectAllocateRaw (whose private data was never built:
// such classes must not rely on `construct` having run).
struct ClassDescriptorOperations {
  void (*construct)(void* privateData, RuntimeObject* object);
  void (*destruct)(void* privateData, RuntimeObject* object);
};

// Descriptor of a class implemented inside the library: nine words.
struct ClassDescriptor {
  const ClassDescriptorOperations* operations;
  ClassDescriptor* parent;
  uint32_t privateSize;
  uint32_t alignment;           // power of two (0 is read as 1; one above
                                // 4096 or not a power of two as 4)
  const char* name;             // equals the RuntimeClass's name
  EventIndexPair* pairs;
  uint32_t pairCount;
  RuntimeClass* linkedClass;    // set by the link pass
  ClassDescriptor* next;        // start-up list, newest first
};
static_assert(sizeof(ClassDescriptor) == 36);
static_assert(offsetof(ClassDescriptor, operations) == 0);
static_assert(offsetof(ClassDescriptor, parent) == 4);
static_assert(offsetof(ClassDescriptor, privateSize) == 8);
static_assert(offsetof(ClassDescriptor, alignment) == 12);
static_assert(offsetof(ClassDescriptor, name) == 16);
static_assert(offsetof(ClassDescriptor, pairs) == 20);
static_assert(offsetof(ClassDescriptor, pairCount) == 24);
static_assert(offsetof(ClassDescriptor, linkedClass) == 28);
static_assert(offsetof(ClassDescriptor, next) == 32);

// ---- Reference counting ------------------------------------------------------

// Null and count 0 (immortal) are left alone; otherwise the count goes up.
RT_ENTRY void ObjectRetain(RuntimeObject* object) noexcept;
// Null and a count of 0 or below are left alone; otherwise the count goes
// down and the object is destroyed (ObjectDestroy) when it reaches 0.
RT_ENTRY void ObjectRelease(RuntimeObject* object) noexcept;
// Releases the object in a one-word holder when the word is not null. The
// word is left as it was (the holder is going away).
RT_ENTRY void ObjectHolderRelease(RuntimeObject** holder) noexcept;
// *out = value; returns out. A null out stores nothing.
RT_ENTRY void** OutPointerStore(void** out, void* value) noexcept;

// ---- Creation and destruction --------------------------------------------------

// A new object of `cls` with count 1 (the caller's), fields zeroed, its own
// event slot table (a copy of the class's, when the class has slots) and the
// native private data built by the nearest descriptor of the class chain.
// Never null for a class: when memory runs out the out-of-memory exception
// is raised and an immortal zeroed stand-in of the class comes back (count 0,
// so retain and release leave it alone; no event table; its private data is
// zeroed and never built nor torn down, so callers may read and write it but
// must not expect construct to have run). The stand-in is shared by every
// failed NewObject; callers return at once after the raise anyway. Only an
// object too large for it (fields and private data over 4 KB) gives null
// then. A null class is a failed check: null.
RT_ENTRY RuntimeObject* NewObject(RuntimeClass* cls) noexcept;

// Zeroed memory for one object of `size` bytes (at least the header) that
// the caller fills: reserved 0, class, event slot table null, count 1, both
// registration words -1, then the fields; then it calls ObjectRegister once.
// Counts as a live object until ObjectDestroy. No memory: the out-of-memory
// exception is raised and the result is null.
RT_ENTRY void* ObjectAllocateRaw(RuntimeClass* cls, uint32_t size) noexcept;
// Completes an object made by ObjectAllocateRaw; returns it (the result is
// not used by callers). A header that is not filled as stated is a failed
// check.
RT_ENTRY RuntimeObject* ObjectRegister(RuntimeObject* object) noexcept;

// Runs when a release takes the count from 1 to 0: clears every weak slot
// that refers to the object, runs the class clean-up (the `destruct`
// operation of the nearest descriptor of the class chain), then frees the
// object. Nobody touches it afterwards. Null does nothing.
RT_ENTRY void ObjectDestroy(RuntimeObject* object) noexcept;

// ObjectRetain and ObjectRelease in line, for paths that hold an object
// around every call they make (the control event raisers), where the two
// calls would cost as much as the rest.
inline void ObjectRetainInline(RuntimeObject* object) noexcept {
  if (object && object->count != 0) ++object->count;
}
inline void ObjectReleaseInline(RuntimeObject* object) noexcept {
  if (!object || object->count <= 0) return;
  if (--object->count == 0) ObjectDestroy(object);
}

// Called with every object ObjectDestroy is about to clean up (the debugger
// reports freed objects it watches). Null (the start) calls nothing.
// Returns the previous hook.
using ObjectFreedHook = void (*)(RuntimeObject* object);
ObjectFreedHook ObjectFreedHookSet(ObjectFreedHook hook) noexcept;

// True when the object's class is `cls`, descends from it, or (for an
// interface) implements it somewhere in its chain. Null object or class:
// false.
RT_ENTRY RtBool ObjectIsA(RuntimeObject* object, RuntimeClass* cls) noexcept;

// ---- Weak slots ---------------------------------------------------------------------

// *slot = target, counting no reference; the slot is set to null when the
// target dies. A null target leaves the slot null. A null slot address is a
// failed check.
RT_ENTRY void WeakRefSet(RuntimeObject* target, RuntimeObject** slot) noexcept;
// Cancels WeakRefSet for a slot that refers to `object` and sets the slot to
// null. Callers skip a null slot; a slot not registered with the object is a
// failed check.
RT_ENTRY void WeakRefClear(RuntimeObject* object, RuntimeObject** slot) noexcept;

// ---- The class list -------------------------------------------------------------------

// Adds an application class record (and nothing else: parents are added
// by their own calls) at the head of the process-wide class list; a class
// already on the list is left where it is. Application code calls it once per
// class before its first class reference resolves; a class added after the
// start-up link pass is linked to its descriptor as it arrives.
RT_ENTRY void ClassRegister(RuntimeClass* cls) noexcept;
// Head of the class list (null when empty).
RT_ENTRY RuntimeClass* ClassListHead() noexcept;

// ---- Internal helpers --------------------------------------------------------------------

// Number of objects made by NewObject/ObjectAllocateRaw still alive (tests).
int32_t ObjectLiveCount() noexcept;
// Test seam: the next `n` object allocations succeed, then every one fails
// until it is called with -1.
void ObjectAllocationFailAfter(int32_t n) noexcept;
// True for the immortal stand-in NewObject gives when memory runs out.
bool ObjectIsStandIn(const RuntimeObject* object) noexcept;
// The descriptor that serves objects of `cls`: the class's own, or the
// nearest ancestor's; null when none.
ClassDescriptor* ClassDescriptorOfChain(const RuntimeClass* cls) noexcept;
// Address of the private data of the descriptor of an object's class chain
// (object + instance size rounded up to the descriptor's alignment, read as
// NewObject reads it when it sizes the block), with
// no checks; the caller knows the object is an instance.
void* ObjectPrivateDataUnchecked(RuntimeObject* object, const ClassDescriptor* descriptor) noexcept;
// True when `cls` is on the class list.
bool ClassListContains(const RuntimeClass* cls) noexcept;
// Puts a class on the class list without linking it (start-up registration
// of the library's built-in classes, and tests); a class already on it stays.
void ClassListPush(RuntimeClass* cls) noexcept;
// Takes a class off the class list (tests that add their own classes).
void ClassListRemove(RuntimeClass* cls) noexcept;
