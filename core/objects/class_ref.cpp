/*
 * Finds classes by name at run time and uses them to make and test objects, read event handlers
 * and call methods by name. A ClassRef is resolved by a walk of the class list, and the class
 * found is cached in it, so later uses skip the walk. Event name pairs get their slot numbers from
 * the resolved class, and those numbers later index the slot table of an object. Method lookups
 * release the name passed to them, so callers hand over a fresh record per call. Object lists hold
 * references and call methods through the interface lookup.
 */
#include "core/objects/class_ref.h"

#include <cstdlib>
#include <cstring>

#include "core/base/check.h"
#include "core/strings/string_core.h"
#include "core/base/memory.h"

namespace {
// The caller owns the new record: it either releases it or passes it to a lookup that does.
StringRecord* AsciiRecord(const char* text) {
  return StringMake(text, uint32_t(std::strlen(text)), Encoding::ASCII);
}

// Lengths are compared first, so memcmp stays inside both texts, and two empty texts match without
// reading any bytes.
bool RecordEqualsCText(StringRecord* record, const char* text) {
  const uint32_t length = uint32_t(std::strlen(text));
  if (StringByteLength(record) != length) return false;
  return length == 0 || std::memcmp(StringBytes(record), text, length) == 0;
}

// Borrows `name`; both callers release it after this returns. Parent classes are not searched, so
// an inherited method gives null.
void* LookupInOwnClass(RuntimeClass* cls, StringRecord* name) {
  if (!cls->methods || cls->methodCount == 0) return nullptr;
  for (uint32_t i = 0; i < cls->methodCount; ++i) {
    const NamedMethodEntry& entry = cls->methods[i];
    if (!entry.name) continue;
    // StringCompare takes records, so each entry name gets a temporary one, released before the
    // result is tested so that a match and a miss both free it.
    StringRecord* entryName = AsciiRecord(entry.name);
    const bool equal = StringCompare(&entryName, &name) == 0;
    StringRelease(entryName);
    if (equal) return entry.function;
  }
  return nullptr;
}

// Looks at the class's own interface entries by pointer; one listed only by a parent class does
// not count.
bool Implements(RuntimeClass* cls, RuntimeClass* iface) {
  for (uint32_t i = 0; i < cls->interfaceCount; ++i)
    if (cls->interfaces[i].iface == iface) return true;
  return false;
}
}  // namespace

ClassRefStatic::~ClassRefStatic() {
  StringRecord* name = ref.name;
  ref.name = nullptr;
  ref.cls = nullptr;
  StringRelease(name);
}

RT_ENTRY void ClassRefConstruct(ClassRef* ref) noexcept {
  if (!ref) return;
  ref->name = nullptr;
  ref->cls = nullptr;
}

RT_ENTRY RuntimeClass* ClassRefResolve(ClassRef* ref) noexcept {
  if (!ref) {
    RT_CHECK_FAILED("ClassRefResolve of a null reference");
    return nullptr;
  }
  // A cached class is returned without comparing names again, so code that changes the name must
  // also clear `cls`, as ClassRefGetterEnsure does.
  if (ref->cls) return ref->cls;
  // Every class must be linked to its descriptor before classes are used
  // by name.
  ClassDescriptorsLink();
  for (RuntimeClass* c = ClassListHead(); c; c = c->next) {
    if (c->name && RecordEqualsCText(ref->name, c->name)) {
      ref->cls = c;
      break;
    }
  }
  return ref->cls;
}

RT_ENTRY void ClassRefResolveNames(ClassRef* ref, EventIndexPair* pairs, uint32_t n) noexcept {
  RuntimeClass* cls = ClassRefResolve(ref);
  if (!cls || !pairs || !cls->eventSlots) return;
  // Inherited slots come first in the numbering. With 3 slots in the parent and 5 in the class, j
  // runs over 3 and 4, and the pairs get slots 4 and 5.
  const uint32_t from = cls->parent ? cls->parent->eventSlotCount : 0;
  for (uint32_t i = 0; i < n; ++i) {
    if (!pairs[i].name) continue;
    for (uint32_t j = from; j < cls->eventSlotCount; ++j) {
      const char* entryName = cls->eventSlots[j].name;
      if (entryName && std::strcmp(entryName, pairs[i].name) == 0) {
        pairs[i].slot = int32_t(j + 1);
        break;
      }
    }
  }
}

RT_ENTRY RtBool ClassRefIsInstance(RuntimeObject* object, ClassRef* ref) noexcept {
  RuntimeClass* cls = ClassRefResolve(ref);
  return cls ? ObjectIsA(object, cls) : 0;
}

RT_ENTRY RuntimeObject* ClassRefNewInstance(ClassRef* ref) noexcept {
  if (!ref) {
    RT_CHECK_FAILED("ClassRefNewInstance of a null reference");
    return nullptr;
  }
  RuntimeClass* cls = ClassRefResolve(ref);
  if (!cls) {
    CheckFailedFormat(__FILE__, __LINE__, "instance of a class that is not registered", "",
                      "class %s", ref->name ? reinterpret_cast<const char*>(StringBytes(ref->name))
                                            : "(no name)");
    return nullptr;
  }
  return NewObject(cls);
}

ClassRef* ClassRefGetterEnsure(ClassRef* ref, const char* literal, EventIndexPair* pairs,
                               uint32_t n) noexcept {
  if (!ref->name || ref->name->length == 0) {
    StringRecord* old = ref->name;
    ref->name = AsciiRecord(literal);
    // The cached class belonged to the old name; left in place, it would be returned for the new
    // one.
    ref->cls = nullptr;
    StringRelease(old);
    if (pairs) ClassRefResolveNames(ref, pairs, n);
  } else if (pairs && !ref->cls) {
    // The class was not registered when the names were first resolved:
    // resolve again, or its events would never be found.
    ClassRefResolveNames(ref, pairs, n);
  }
  return ref;
}

// ---- Events and methods ------------------------------------------------------------

RT_ENTRY void* EventHandlerGet(RuntimeObject* object, int32_t index) noexcept {
  if (!object) return nullptr;
  if (index < 1) {
    RT_CHECK_FAILED("event slot index below 1");
    return nullptr;
  }
  RuntimeClass* cls = object->cls;
  // The index is at least 1 here, so the unsigned cast cannot wrap. With 5 slots, index 5 is the
  // last accepted and reads element 4.
  if (!cls || uint32_t(index) > cls->eventSlotCount) {
    RT_CHECK_FAILED("event slot index past the class's slots");
    return nullptr;
  }
  if (!object->eventSlots) return nullptr;
  return object->eventSlots[index - 1].handler;
}

RT_ENTRY void* EventHandlerForPair(RuntimeObject* object, const EventIndexPair* pair) noexcept {
  if (!object || !pair) return nullptr;
  if (pair->slot < 1) {
    CheckFailedFormat(__FILE__, __LINE__, "event not resolved to a slot", "", "event %s",
                      pair->name ? pair->name : "(null)");
    return nullptr;
  }
  if (!object->cls || uint32_t(pair->slot) > object->cls->eventSlotCount) {
    RT_CHECK_FAILED("event slot index past the class's slots");
    return nullptr;
  }
  if (!object->eventSlots) {
    RT_CHECK_FAILED("object without an event slot table");
    return nullptr;
  }
  return object->eventSlots[pair->slot - 1].handler;
}

RT_ENTRY void* ClassNamedMethodLookup(RuntimeObject* object, StringByValue name) noexcept {
  void* function = nullptr;
  if (object) {
    if (!object->cls) RT_CHECK_FAILED("method lookup on an object without a class");
    else function = LookupInOwnClass(object->cls, name);
  }
  StringRelease(name);
  return function;
}

RT_ENTRY void* InterfaceMethodLookup(RuntimeObject* object, ClassRef* interfaceRef,
                                     StringByValue name) noexcept {
  void* function = nullptr;
  if (object && object->cls && interfaceRef) {
    RuntimeClass* iface = ClassRefResolve(interfaceRef);
    // The interface only gates the lookup; the function comes from the methods of the object's
    // class, not from the interface entry.
    if (iface && Implements(object->cls, iface)) function = LookupInOwnClass(object->cls, name);
  }
  StringRelease(name);
  return function;
}

// ---- Object lists ------------------------------------------------------------------------

void ObjectListAppend(ObjectListNode** list, RuntimeObject* object) noexcept {
  if (!list) return;
  auto* node = static_cast<ObjectListNode*>(RtAlloc(sizeof(ObjectListNode)));
  if (!node) {
    RT_CHECK_FAILED("no memory for an object list node");
    return;
  }
  // Retained only once the node exists, so a failed allocation leaves the reference count as it
  // was.
  ObjectRetain(object);
  node->object = object;
  node->next = nullptr;
  // Walking the address of each link lets an empty list and a longer one share the same final
  // store.
  ObjectListNode** link = list;
  while (*link) link = &(*link)->next;
  *link = node;
}

RT_ENTRY void ObjectListRemove(ObjectListNode** list, RuntimeObject* object) noexcept {
  if (!list) return;
  // One call drops one entry: removing A from A, B, A leaves B, A.
  for (ObjectListNode** link = list; *link; link = &(*link)->next) {
    if ((*link)->object == object) {
      ObjectListNode* node = *link;
      *link = node->next;
      RtFree(node);
      ObjectRelease(object);  // the list is consistent again
      return;
    }
  }
}

RT_ENTRY void ObjectListRemoveAll(ObjectListNode** list) noexcept {
  if (!list) return;
  // The head is read again on each turn, so a node appended while an object is being released is
  // removed too.
  while (ObjectListNode* node = *list) {
    *list = node->next;
    RuntimeObject* object = node->object;
    RtFree(node);
    ObjectRelease(object);
  }
}

// The walk goes over a retained snapshot of the objects, so a callee that
// removes itself or others from the list frees nothing the walk still reads.
void ObjectListNotifyImplementers(ObjectListNode** list, ClassRef* iface,
                                  const char* method) noexcept {
  if (!list || !iface || !method) return;
  uint32_t n = 0;
  for (ObjectListNode* node = *list; node; node = node->next) ++n;
  if (n == 0) return;
  auto* objects = static_cast<RuntimeObject**>(RtAlloc(n * sizeof(RuntimeObject*)));
  if (!objects) {
    RT_CHECK_FAILED("no memory to notify an object list");
    return;
  }
  uint32_t i = 0;
  for (ObjectListNode* node = *list; node; node = node->next) {
    objects[i++] = node->object;
    ObjectRetain(node->object);
  }
  using Method = void (*)(RuntimeObject*);
  // Works from the snapshot: an object that an earlier callee removed is still called, and one
  // appended meanwhile is not.
  for (i = 0; i < n; ++i) {
    RuntimeObject* object = objects[i];
    // The lookup releases its name, so each turn needs a new record.
    auto function = reinterpret_cast<Method>(
        InterfaceMethodLookup(object, iface, AsciiRecord(method)));
    if (function) function(object);
  }
  // References are dropped after the last call, so no object in the snapshot dies while calls are
  // still pending.
  for (i = 0; i < n; ++i) ObjectRelease(objects[i]);
  RtFree(objects);
}

RT_ENTRY RtBool StringDiffersFromCString(StringRecord** holder, const char* text) noexcept {
  if (!text) return 1;
  // A null holder counts as a null record, so against "" the result is 0 and against "a" it is 1.
  StringRecord* record = holder ? *holder : nullptr;
  return RtBoolOf(!RecordEqualsCText(record, text));
}
