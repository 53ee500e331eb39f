// Class references (late lookup of classes by name), event slots, method
// lookup by name and object lists. The interfaces that higher layers define
// (item observers, application listeners) and the pulled item list live in
// those layers and are built on these.
#pragma once

#include "core/objects/class_descriptor.h"
#include "core/containers/pointer_list.h"
#include "core/strings/string_record.h"

// {class name (ASCII, owned), cached class or null}.
struct ClassRef {
  StringRecord* name;
  RuntimeClass* cls;
};
static_assert(sizeof(ClassRef) == 8);
static_assert(offsetof(ClassRef, cls) == 4);

// Clears both words (nothing is released).
RT_ENTRY void ClassRefConstruct(ClassRef* ref) noexcept;
// The cached class, or the first class of the class list whose name equals
// the reference's name byte-exactly (cached; a miss is looked up again next
// time). Runs the start-up link pass first when it has not run yet. A null
// reference is a failed check: null.
RT_ENTRY RuntimeClass* ClassRefResolve(ClassRef* ref) noexcept;
// Resolves each pair's name among the OWN event slots of the resolved
// class (1-based); no class leaves the pairs as they are; a pair not found
// (or with a null name) keeps its index.
RT_ENTRY void ClassRefResolveNames(ClassRef* ref, EventIndexPair* pairs, uint32_t n) noexcept;
// False when the class does not resolve; otherwise ObjectIsA.
RT_ENTRY RtBool ClassRefIsInstance(RuntimeObject* object, ClassRef* ref) noexcept;
// A new object of the resolved class (the caller's reference). A null
// reference, or a class that does not resolve, is a failed check: null.
RT_ENTRY RuntimeObject* ClassRefNewInstance(ClassRef* ref) noexcept;

// The getter shape: makes the name from `literal` when it is missing or
// empty (releasing the old one) and resolves the pairs; while the class is
// not yet found, every call tries again, so pairs resolve as soon as the
// class is registered. Returns ref. Use with ClassRefStatic:
//   ClassRef* FooClassRef() { static ClassRefStatic s; return ClassRefGetterEnsure(&s.ref, "Foo", nullptr, 0); }
ClassRef* ClassRefGetterEnsure(ClassRef* ref, const char* literal, EventIndexPair* pairs,
                               uint32_t n) noexcept;
// A function-local static ClassRef whose name is released at exit.
struct ClassRefStatic {
  ClassRef ref{nullptr, nullptr};
  ~ClassRefStatic();
};

// ---- Events and methods ----------------------------------------------------------

// The handler in slot `index` (1-based) of the object's own event slot
// table. Null object: null. Index below 1 or above the class's slot count:
// failed check, null. No table or a class slot count of 0: null.
RT_ENTRY void* EventHandlerGet(RuntimeObject* object, int32_t index) noexcept;
// The handler of the slot a pair names. Unresolved pair (index below 1), an
// index above the class's count or an object without a table: failed check,
// null. A null object or pair: null.
RT_ENTRY void* EventHandlerForPair(RuntimeObject* object, const EventIndexPair* pair) noexcept;
// The function of the first named method of the object's OWN class whose
// name equals `name` ignoring case; null when none. The name is released in
// every case.
RT_ENTRY void* ClassNamedMethodLookup(RuntimeObject* object, StringByValue name) noexcept;
// The same, provided the object's class lists the interface (resolved
// through the reference) among its interface entries; null otherwise. The
// name is released in every case.
RT_ENTRY void* InterfaceMethodLookup(RuntimeObject* object, ClassRef* interfaceRef,
                                     StringByValue name) noexcept;
// ---- Object lists ------------------------------------------------------------------
// One word, the head of a list of nodes {next, object}; the list holds one
// reference to each object.
struct ObjectListNode {
  ObjectListNode* next;
  RuntimeObject* object;
};
static_assert(sizeof(ObjectListNode) == 8);

// Appends the object (retained). No memory: failed check, unchanged.
void ObjectListAppend(ObjectListNode** list, RuntimeObject* object) noexcept;
// Unlinks and frees the first node holding the object, then releases it.
RT_ENTRY void ObjectListRemove(ObjectListNode** list, RuntimeObject* object) noexcept;
// Unlinks, frees and releases every node until the list is empty.
RT_ENTRY void ObjectListRemoveAll(ObjectListNode** list) noexcept;
// For each object in list order whose class lists the interface `iface`
// and has a method named `method` (ignoring case): method(object). The walk
// holds its own reference to every object of the list, so a callee may
// remove itself or others. A null list, interface or method: nothing.
void ObjectListNotifyImplementers(ObjectListNode** list, ClassRef* iface,
                                  const char* method) noexcept;

// True when the holder's text (null record: empty) differs byte-wise from
// the C text; a null C text differs from every string.
RT_ENTRY RtBool StringDiffersFromCString(StringRecord** holder, const char* text) noexcept;
