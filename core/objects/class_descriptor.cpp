#include "core/objects/class_descriptor.h"

#include <cstdlib>
#include <cstring>

#include "core/base/check.h"
#include "core/base/memory.h"

namespace {
ClassDescriptor* g_descriptors = nullptr;
ClassLinkRecord* g_linkRecords = nullptr;
uint8_t g_linked = 0;

const char* NameOr(const char* name) { return name ? name : "(null)"; }

bool NamesEqual(const char* a, const char* b) { return a && b && std::strcmp(a, b) == 0; }

// Phase 2 for one class against a descriptor list.
void LinkClass(RuntimeClass* cls, ClassDescriptor* descriptors) {
  for (ClassDescriptor* d = descriptors; d; d = d->next) {
    if (!NamesEqual(cls->name, d->name)) continue;
    // A built-in class comes linked to its own descriptor: nothing to do.
    if (cls->descriptor == d) return;
    if (cls->flags & kClassFlagNotLinkable)
      CheckFailedFormat(__FILE__, __LINE__, "class marked not linkable is linked", "",
                        "descriptor %s", d->name);
    d->linkedClass = cls;
    if (cls->descriptor)
      CheckFailedFormat(__FILE__, __LINE__, "class already linked to a descriptor", "",
                        "duplicate descriptor %s", d->name);
    cls->descriptor = d;
    ClassDescriptorResolveEvents(cls, d->pairs, d->pairCount);
    return;
  }
}

// The descriptor's parent must serve one of its class's ancestors (or the
// class itself). A built-in class keeps its own descriptor after the
// application's class of that name took the link over, so a descriptor
// still linked to its built-in class is served through the built-in chain:
// an application that registers its classes after the start-up pass, parent
// first, passes through that state.
void CheckParentServesAnAncestor(ClassDescriptor* d) {
  ClassDescriptor* p = d->parent;
  if (!p) return;
  bool found = false;
  for (RuntimeClass* c = d->linkedClass; c && !found; c = c->parent)
    found = (p->linkedClass && c == p->linkedClass) || c->descriptor == p;
  if (!found)
    CheckFailedFormat(__FILE__, __LINE__, "descriptor's parent is not its class's ancestor", "",
                      "descriptor %s, parent %s", d->name, NameOr(p->name));
}

// Private data of a descendant must hold an ancestor's whole: at least its
// size and its alignment.
void CheckAgainstAncestor(ClassDescriptor* d, RuntimeClass* ancestor) {
  ClassDescriptor* ad = ancestor->descriptor;
  if (!ad || ad == d) return;
  if (d->privateSize < ad->privateSize)
    CheckFailedFormat(__FILE__, __LINE__, "private size smaller than an ancestor's", "",
                      "descriptor %s, ancestor %s", d->name, NameOr(ancestor->name));
  if (d->alignment < ad->alignment)
    CheckFailedFormat(__FILE__, __LINE__, "private alignment smaller than an ancestor's", "",
                      "descriptor %s, ancestor %s", d->name, NameOr(ancestor->name));
}

bool StrictlyDescends(RuntimeClass* cls, RuntimeClass* ancestor) {
  for (RuntimeClass* c = cls ? cls->parent : nullptr; c; c = c->parent)
    if (c == ancestor) return true;
  return false;
}

void CheckDescriptorTree(ClassDescriptor* descriptors) {
  for (ClassDescriptor* d = descriptors; d; d = d->next) {
    RuntimeClass* linked = d->linkedClass;
    if (!linked) continue;
    CheckParentServesAnAncestor(d);
    for (RuntimeClass* a = linked->parent; a; a = a->parent) CheckAgainstAncestor(d, a);
  }
}

// The same checks for a class that arrives after the link pass, made as
// soon as both sides of a pair are linked: an application may register a
// child before its parent, so each arrival checks its own descriptor against
// the ancestors linked so far, and the descendants linked so far against
// itself. Every pair is thus checked exactly once.
void CheckLateArrival(RuntimeClass* cls, ClassDescriptor* descriptors) {
  ClassDescriptor* own = cls->descriptor;
  if (!own) return;
  if (own->linkedClass == cls) {
    // A parent descriptor not linked yet is checked when its class arrives.
    if (own->parent && own->parent->linkedClass) CheckParentServesAnAncestor(own);
    for (RuntimeClass* a = cls->parent; a; a = a->parent) CheckAgainstAncestor(own, a);
  }
  for (ClassDescriptor* d = descriptors; d; d = d->next) {
    if (d == own || !d->linkedClass || d->linkedClass == cls) continue;
    if (StrictlyDescends(d->linkedClass, cls)) CheckAgainstAncestor(d, cls);
    if (d->parent == own) CheckParentServesAnAncestor(d);
  }
}

// True when the object's class chain is served by `descriptor` or by one
// of its descendants (a built-in class stays served by its own descriptor
// after an application class took over the link).
bool ServedBy(RuntimeObject* object, const ClassDescriptor* descriptor) {
  for (RuntimeClass* c = object->cls; c; c = c->parent)
    for (ClassDescriptor* d = c->descriptor; d; d = d->parent)
      if (d == descriptor) return true;
  return false;
}

void* PrivateDataChecked(ClassDescriptor* descriptor, RuntimeObject* object) {
  if (!object) {
    RT_CHECK_FAILED("private data of a null object");
    return nullptr;
  }
  const char* className = object->cls ? NameOr(object->cls->name) : "(no class)";
  if (!descriptor || !descriptor->linkedClass) {
    CheckFailedFormat(__FILE__, __LINE__, "private data through an unlinked descriptor", "",
                      "object of class %s", className);
    return nullptr;
  }
  if (!ObjectIsA(object, descriptor->linkedClass) && !ServedBy(object, descriptor)) {
    CheckFailedFormat(__FILE__, __LINE__, "private data of an object of another class", "",
                      "object of class %s", className);
    return nullptr;
  }
  void* data = ObjectPrivateDataUnchecked(object, descriptor);
  if (reinterpret_cast<uintptr_t>(data) % 4 != 0)
    CheckFailedFormat(__FILE__, __LINE__, "private data not 4-byte aligned", "",
                      "object of class %s", className);
  return data;
}
}  // namespace

ClassDescriptor* ClassDescriptorListHead() noexcept { return g_descriptors; }
ClassLinkRecord* ClassLinkRecordListHead() noexcept { return g_linkRecords; }
bool ClassDescriptorsLinked() noexcept { return g_linked != 0; }

void ClassDescriptorPush(ClassDescriptor* descriptor) noexcept {
  if (!descriptor) return;
  for (ClassDescriptor* d = g_descriptors; d; d = d->next)
    if (d == descriptor) return;
  descriptor->next = g_descriptors;
  g_descriptors = descriptor;
}

void ClassLinkRecordPush(ClassLinkRecord* record) noexcept {
  if (!record) return;
  record->next = g_linkRecords;
  g_linkRecords = record;
}

BuiltinClassRegistrar::BuiltinClassRegistrar(RuntimeClass* cls,
                                             ClassDescriptor* descriptor) noexcept {
  ClassListPush(cls);
  ClassDescriptorPush(descriptor);
}

RT_ENTRY ClassDescriptor* ClassDescriptorConstruct(ClassDescriptor* descriptor) noexcept {
  if (!descriptor) {
    RT_CHECK_FAILED("ClassDescriptorConstruct without a descriptor");
    return nullptr;
  }
  std::memset(descriptor, 0, sizeof *descriptor);
  descriptor->next = g_descriptors;
  g_descriptors = descriptor;
  return descriptor;
}

namespace {
// Phase 3 for one class against a record list.
void LinkRecords(RuntimeClass* cls, ClassLinkRecord* records) {
  for (ClassLinkRecord* r = records; r; r = r->next) {
    if (!NamesEqual(cls->name, r->name)) continue;
    if (!(cls->flags & kClassFlagNotLinkable))
      CheckFailedFormat(__FILE__, __LINE__, "class-reference record of a linkable class", "",
                        "record %s", r->name);
    r->linkedClass = cls;
    return;
  }
}
}  // namespace

void ClassDescriptorsLinkLists(RuntimeClass* classes, ClassDescriptor* descriptors,
                               ClassLinkRecord* records) noexcept {
  for (RuntimeClass* c = classes; c; c = c->next) LinkClass(c, descriptors);
  for (RuntimeClass* c = classes; c; c = c->next) LinkRecords(c, records);
  CheckDescriptorTree(descriptors);
}

RT_ENTRY void ClassDescriptorsLink() noexcept {
  if (g_linked) return;
  g_linked = 1;
  ClassDescriptorsLinkLists(ClassListHead(), g_descriptors, g_linkRecords);
}

void ClassDescriptorsLinkLate(RuntimeClass* cls) noexcept {
  if (!cls) return;
  LinkClass(cls, g_descriptors);
  LinkRecords(cls, g_linkRecords);
  CheckLateArrival(cls, g_descriptors);
}

RT_ENTRY void ClassDescriptorResolveEvents(RuntimeClass* cls, EventIndexPair* pairs,
                                           uint32_t count) noexcept {
  if (!cls) {
    RT_CHECK_FAILED("event names resolved without a class");
    return;
  }
  if (!pairs || !cls->eventSlots) return;
  const uint32_t from = cls->parent ? cls->parent->eventSlotCount : 0;
  for (uint32_t i = 0; i < count; ++i) {
    for (uint32_t j = from; j < cls->eventSlotCount; ++j) {
      if (NamesEqual(cls->eventSlots[j].name, pairs[i].name)) {
        pairs[i].slot = int32_t(j + 1);
        break;
      }
    }
  }
}

void* ClassPrivateDataIfInstance(ClassDescriptor* descriptor, RuntimeObject* object) noexcept {
  if (!object || !descriptor || ObjectIsStandIn(object) || !descriptor->linkedClass ||
      !ObjectIsA(object, descriptor->linkedClass))
    return nullptr;
  return ClassPrivateData(descriptor, object);
}

RT_ENTRY void* ClassPrivateData(ClassDescriptor* descriptor, RuntimeObject* object) noexcept {
  return PrivateDataChecked(descriptor, object);
}

RT_ENTRY void* ClassPrivateDataAlt(ClassDescriptor* descriptor, RuntimeObject* object) noexcept {
  return PrivateDataChecked(descriptor, object);
}

RT_ENTRY RuntimeObject** ClassNewInstance(ClassDescriptor* descriptor,
                                          RuntimeObject** holder) noexcept {
  if (!holder) {
    RT_CHECK_FAILED("ClassNewInstance without a holder");
    return holder;
  }
  *holder = nullptr;
  if (!descriptor || !descriptor->linkedClass) {
    CheckFailedFormat(__FILE__, __LINE__, "instance of an unlinked descriptor", "",
                      "descriptor %s", descriptor ? NameOr(descriptor->name) : "(null)");
    return holder;
  }
  *holder = NewObject(descriptor->linkedClass);
  return holder;
}

RT_ENTRY void PrivatePointerClear(ClassDescriptor* descriptor, RuntimeObject* object) noexcept {
  if (auto* word = static_cast<OwnedObject**>(PrivateDataChecked(descriptor, object)))
    *word = nullptr;
}

RT_ENTRY void PrivatePointerDestroy(ClassDescriptor* descriptor, RuntimeObject* object) noexcept {
  if (auto* word = static_cast<OwnedObject**>(PrivateDataChecked(descriptor, object)))
    OwnedObjectDestroy(word);
}

RT_ENTRY void OwnedObjectDestroy(OwnedObject** holder) noexcept {
  if (!holder || !*holder) return;
  OwnedObject* owned = *holder;
  *holder = nullptr;
  delete owned;
}

RT_ENTRY void OwnedBufferFree(void** record) noexcept {
  if (!record || !record[1]) return;
  void* buffer = record[1];
  record[1] = nullptr;
  RtFree(buffer);
}
