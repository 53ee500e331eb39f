// Class descriptors of the library's native classes: the start-up list, the
// one-time link pass to the classes of the same name, private data, making
// instances, and the way library code defines its own built-in classes.
#pragma once

#include <type_traits>

#include "core/objects/object.h"

// A record of the second start-up list: {next, linked class, name}; the link
// pass fills the linked class.
struct ClassLinkRecord {
  ClassLinkRecord* next;
  RuntimeClass* linkedClass;
  const char* name;
};
static_assert(sizeof(ClassLinkRecord) == 12);

// Sets the operation table to null, clears the other eight words and pushes
// the descriptor on the start-up list. Returns the descriptor (null: null,
// with a failed check).
RT_ENTRY ClassDescriptor* ClassDescriptorConstruct(ClassDescriptor* descriptor) noexcept;
// The link pass over the process-wide lists. The first call does the work
// and sets the linked flag; every later call returns at once. Every
// inconsistency is a failed check; the pass links what it can.
RT_ENTRY void ClassDescriptorsLink() noexcept;
// Resolves each pair's name to the 1-based number of the first of the
// class's OWN event slots (not inherited ones) of that name (byte-exact); a
// name not found keeps its index. A null class is a failed check.
RT_ENTRY void ClassDescriptorResolveEvents(RuntimeClass* cls, EventIndexPair* pairs,
                                           uint32_t count) noexcept;
// Address of the descriptor's private data inside the object: object +
// instance size of the object's class, rounded up to the alignment. A null
// object, an unlinked descriptor or an object that is not an instance is a
// failed check and gives null. ClassPrivateDataAlt is the second entry point
// with the same contract.
RT_ENTRY void* ClassPrivateData(ClassDescriptor* descriptor, RuntimeObject* object) noexcept;
RT_ENTRY void* ClassPrivateDataAlt(ClassDescriptor* descriptor, RuntimeObject* object) noexcept;
// The descriptor's private data in `object` when the object is an instance
// of the descriptor's linked class (or of a subclass); null, with no failed
// check, for null, the out-of-memory stand-in, an unlinked descriptor or an
// object of another class. For accessors that take any object from callers.
void* ClassPrivateDataIfInstance(ClassDescriptor* descriptor, RuntimeObject* object) noexcept;
template <class Data>
Data* ClassPrivateDataIfInstance(ClassDescriptor& descriptor, RuntimeObject* object) noexcept {
  return static_cast<Data*>(ClassPrivateDataIfInstance(&descriptor, object));
}
// *holder = NewObject (descriptor's linked class), the caller's reference;
// an unlinked (or null) descriptor is a failed check and stores null. The
// old content of the holder is not read. Returns holder.
RT_ENTRY RuntimeObject** ClassNewInstance(ClassDescriptor* descriptor,
                                          RuntimeObject** holder) noexcept;

// Finalisers of common shapes of private data.
// The private data is one word owning a polymorphic C++ object (one with a
// virtual destructor, deleted by `delete`).
class OwnedObject {
 public:
  virtual ~OwnedObject() = default;
};
// Sets the private word to null (no destruction).
RT_ENTRY void PrivatePointerClear(ClassDescriptor* descriptor, RuntimeObject* object) noexcept;
// Deletes the OwnedObject in the private word when it is not null, and sets
// the word to null.
RT_ENTRY void PrivatePointerDestroy(ClassDescriptor* descriptor, RuntimeObject* object) noexcept;
// Deletes the OwnedObject in a one-word holder when it is not null, and sets
// the holder to null. A null holder does nothing.
RT_ENTRY void OwnedObjectDestroy(OwnedObject** holder) noexcept;
// Frees (free) the array owned by the second word of a two-word record when
// it is not null, and sets that word to null. A null record does nothing.
RT_ENTRY void OwnedBufferFree(void** record) noexcept;

// ---- Internal -------------------------------------------------------------------

// Pushes a statically filled descriptor on the start-up list (its next = the
// old head). A descriptor already on the list stays where it is.
void ClassDescriptorPush(ClassDescriptor* descriptor) noexcept;
// Head of the start-up descriptor list and of the second list.
ClassDescriptor* ClassDescriptorListHead() noexcept;
ClassLinkRecord* ClassLinkRecordListHead() noexcept;
// Pushes a record on the second start-up list.
void ClassLinkRecordPush(ClassLinkRecord* record) noexcept;
// True once the process-wide link pass ran.
bool ClassDescriptorsLinked() noexcept;
// The link pass over explicit lists (tests; the pass itself uses the
// process-wide lists): `classes` linked by RuntimeClass::next, `descriptors`
// by ClassDescriptor::next, `records` by ClassLinkRecord::next. Ignores and
// does not touch the linked flag.
void ClassDescriptorsLinkLists(RuntimeClass* classes, ClassDescriptor* descriptors,
                               ClassLinkRecord* records) noexcept;
// Links one class that arrives after the pass (ClassRegister): phase 2 of
// the pass for that class against the start-up list, then the descriptor
// and class-tree checks for every pair of a descriptor and an ancestor that
// this arrival completes (its own descriptor against the ancestors linked so
// far, the descendants linked so far against it), each reported once.
void ClassDescriptorsLinkLate(RuntimeClass* cls) noexcept;

// Registers a built-in class and its descriptor at start-up (class list and
// start-up list). Used by RT_DEFINE_BUILTIN_CLASS.
struct BuiltinClassRegistrar {
  BuiltinClassRegistrar(RuntimeClass* cls, ClassDescriptor* descriptor) noexcept;
};

// ---- Built-in classes --------------------------------------------------------------
//
// A built-in class is a static RuntimeClass record of the library together
// with its ClassDescriptor, linked to each other from the start (so objects
// can be made before, and without, an application), put on the class list
// and on the start-up list when the library loads. When the application
// brings a class of the same name, the link pass links the descriptor to the
// application's class instead, and objects made from the descriptor are of
// the application's class (so its own type tests see them).
//
// In a header:   RT_DECLARE_BUILTIN_CLASS(VariantBox);
//   declares `RuntimeClass VariantBoxClass` and
//   `ClassDescriptor VariantBoxDescriptor`.
// In one .cpp:   RT_DEFINE_BUILTIN_CLASS(VariantBox, parentClassOrNull,
//                    parentDescriptorOrNull, instanceSize, PrivateType,
//                    operationsOrNull);
//   with `PrivateType` the private data struct (use EmptyPrivateData for
//   none) and `operations` a `const ClassDescriptorOperations*` (or
//   nullptr). The class name is the token itself. instanceSize counts the
//   header and the class's fields (sizeof(RuntimeObject) when none).
struct EmptyPrivateData {};

#define RT_DECLARE_BUILTIN_CLASS(Name) \
  extern RuntimeClass Name##Class;     \
  extern ClassDescriptor Name##Descriptor

#define RT_DEFINE_BUILTIN_CLASS(Name, parentClass, parentDescriptor, size, PrivateType,       \
                                operationTable)                                               \
  RuntimeClass Name##Class = {nullptr, (parentClass), #Name, (size), 0, &Name##Descriptor,  \
                              {0, 0, 0, 0, 0}, 0, nullptr, 0, nullptr, 0, nullptr, {0, 0}, 0}; \
  ClassDescriptor Name##Descriptor = {                                                        \
      (operationTable), (parentDescriptor),                                                   \
      std::is_empty_v<PrivateType> ? 0u : uint32_t(sizeof(PrivateType)),                      \
      uint32_t(alignof(PrivateType) < 4 ? 4 : alignof(PrivateType)),                          \
      #Name, nullptr, 0, &Name##Class, nullptr};                                              \
  static BuiltinClassRegistrar Name##Registrar_(&Name##Class, &Name##Descriptor)
