// Run-time objects and classes as compiled code lays them out.
#pragma once

#include "core/api.h"

struct RuntimeClass;
struct ClassDescriptor;

// One entry of an event slot table (the class's, or an object's own): six
// words, the name first; an object's own table keeps the handler in word 5.
struct EventSlotEntry {
  const char* name;
  uint32_t words[3];
  void* handler;
  uint32_t last;
};
static_assert(sizeof(EventSlotEntry) == 24);
static_assert(offsetof(EventSlotEntry, handler) == 16);

// Header of every framework object, followed by the class's fields and, for
// classes implemented in the library, the private data of their native part.
struct RuntimeObject {
  uint32_t reserved;          // 0; owned by the object services
  RuntimeClass* cls;          // never null for a live object
  EventSlotEntry* eventSlots; // the object's own slot table, or null
  int32_t count;              // 0 = immortal
  int32_t registration[2];    // -1, -1 at creation; owned by the object services
};
static_assert(sizeof(RuntimeObject) == 24);
static_assert(offsetof(RuntimeObject, cls) == 4);
static_assert(offsetof(RuntimeObject, eventSlots) == 8);
static_assert(offsetof(RuntimeObject, count) == 12);
static_assert(offsetof(RuntimeObject, registration) == 16);

// Named method entry: seven words.
struct NamedMethodEntry {
  const char* name;
  uint32_t flags;
  uint32_t unread[2];
  const char* signature;
  void* function;
  uint32_t last;
};
static_assert(sizeof(NamedMethodEntry) == 28);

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
  void* properties;              // ten-word entries, not read by the core
  uint32_t unread2[2];
  uint32_t interfaceCount;
  InterfaceEntry interfaces[];   // inline
};
static_assert(offsetof(RuntimeClass, descriptor) == 20);
static_assert(offsetof(RuntimeClass, methodCount) == 44);
static_assert(offsetof(RuntimeClass, eventSlotCount) == 52);
static_assert(offsetof(RuntimeClass, interfaceCount) == 76);
static_assert(offsetof(RuntimeClass, interfaces) == 80);

// {event name, 1-based slot index, 0 = unresolved}
struct EventIndexPair {
  const char* name;
  int32_t slot;
};
static_assert(sizeof(EventIndexPair) == 8);

// What the object services do with a native class's private data when an
// object is made and when it dies. Either pointer may be null.
struct ClassDescriptorOperations {
  void (*construct)(void* privateData, RuntimeObject* object);
  void (*destruct)(void* privateData, RuntimeObject* object);
};

// Descriptor of a class implemented inside the library: nine words.
struct ClassDescriptor {
  const ClassDescriptorOperations* operations;
  ClassDescriptor* parent;
  uint32_t privateSize;
  uint32_t alignment;           // power of two
  const char* name;             // equals the RuntimeClass's name
  EventIndexPair* pairs;
  uint32_t pairCount;
  RuntimeClass* linkedClass;    // set by the link pass
  ClassDescriptor* next;        // start-up list, newest first
};
static_assert(sizeof(ClassDescriptor) == 36);
static_assert(offsetof(ClassDescriptor, linkedClass) == 28);

// Reference counting: null and count 0 (immortal) are left alone; the last
// release destroys the object.
RT_ENTRY void ObjectRetain(RuntimeObject* object) noexcept;
RT_ENTRY void ObjectRelease(RuntimeObject* object) noexcept;

// A new object of `cls` with count 1, fields zeroed and native private data
// built. Never null: running out of memory raises the out-of-memory
// exception and yields an immortal stand-in... (see core/object.cpp)
RT_ENTRY RuntimeObject* NewObject(RuntimeClass* cls) noexcept;

// Runs the class clean-up and frees the object; called by the last release.
RT_ENTRY void ObjectDestroy(RuntimeObject* object) noexcept;

// True when the object's class is `cls`, descends from it, or implements it.
RT_ENTRY RtBool ObjectIsA(RuntimeObject* object, RuntimeClass* cls) noexcept;

// Number of objects made by NewObject/ObjectAllocateRaw still alive (tests).
int32_t ObjectLiveCount() noexcept;
