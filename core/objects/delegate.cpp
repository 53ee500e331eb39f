/*
 * Creates, compares and tears down two counted object kinds: a function bound to a target, and a
 * bare weak slot. The last release reaches ObjectDestroy, which calls the destruct operation
 * registered here, and that forwards to the finalisers. A weak reference registers the address of
 * the record's own field with the target, so the finaliser must cancel it before the record's
 * block is freed.
 */
#include "core/objects/delegate.h"

#include <cstdlib>
#include <cstring>

#include "core/base/check.h"
#include "core/exceptions/raise.h"
#include "core/base/memory.h"

namespace {
void DelegateDestruct(void*, RuntimeObject* object) {
  DelegateFinalise(reinterpret_cast<DelegateRecord*>(object));
}
void WeakHolderDestruct(void*, RuntimeObject* object) {
  WeakHolderFinalise(reinterpret_cast<WeakHolderRecord*>(object));
}
const ClassDescriptorOperations kDelegateOperations = {nullptr, &DelegateDestruct};
const ClassDescriptorOperations kWeakHolderOperations = {nullptr, &WeakHolderDestruct};
}  // namespace

RT_DEFINE_BUILTIN_CLASS(Delegate, nullptr, nullptr, sizeof(DelegateRecord), EmptyPrivateData,
                        &kDelegateOperations);
RT_DEFINE_BUILTIN_CLASS(WeakHolder, nullptr, nullptr, sizeof(WeakHolderRecord), EmptyPrivateData,
                        &kWeakHolderOperations);

RT_ENTRY DelegateRecord* DelegateNew(void* entry, void* function, RuntimeObject* target,
                                     const char* signature, int32_t weak) noexcept {
  if (!entry || !function) {
    RaiseNilObject();
    return nullptr;
  }
  // Copied before the object exists, so a failure here has nothing to undo and a failed allocation
  // below only has this copy to free.
  char* copy = RtStrDup(signature);
  if (!copy) {
    RaiseOutOfMemory();
    return nullptr;
  }
  auto* d = static_cast<DelegateRecord*>(ObjectAllocateRaw(&DelegateClass, sizeof(DelegateRecord)));
  if (!d) {
    RtFree(copy);
    return nullptr;  // out of memory was raised
  }
  d->header.reserved = 0;
  d->header.cls = &DelegateClass;
  d->header.eventSlots = nullptr;
  d->header.count = 1;
  d->header.registration[0] = d->header.registration[1] = -1;
  d->entry = entry;
  d->function = function;
  d->signature = copy;
  // The flag is a byte widened by the caller's push: only the low byte counts.
  d->weak = int32_t(int8_t(weak & 0xFF));
  if (d->weak) {
    WeakRefSet(target, &d->target);
  } else {
    ObjectRetain(target);
    d->target = target;
  }
  ObjectRegister(&d->header);
  return d;
}

RT_ENTRY RtBool DelegateSignatureIs(RuntimeObject* object, const char* signature) noexcept {
  if (!object || !signature || !ObjectIsA(object, &DelegateClass)) return 0;
  const char* own = reinterpret_cast<DelegateRecord*>(object)->signature;
  return RtBoolOf(own && std::strcmp(own, signature) == 0);
}

RT_ENTRY RuntimeObject* DelegateCast(RuntimeObject* object, const char* signature) noexcept {
  // Null passes the cast; DelegateSignatureIs would answer 0 for it and raise a mismatch.
  if (!object) return nullptr;
  if (!DelegateSignatureIs(object, signature)) {
    RaiseTypeMismatch();
    return nullptr;
  }
  ObjectRetain(object);
  return object;
}

RT_ENTRY RtBool DelegateEquals(DelegateRecord* a, DelegateRecord* b) noexcept {
  if (!a || !b) return RtBoolOf(!a && !b);
  // Weakness is ignored too: a weak delegate whose target died equals one made with a null target
  // for the same function.
  return RtBoolOf(a->function == b->function && a->target == b->target);
}

RT_ENTRY void DelegateFinalise(DelegateRecord* delegate) noexcept {
  if (!delegate) {
    RT_CHECK_FAILED("DelegateFinalise of a null delegate");
    return;
  }
  RuntimeObject* target = delegate->target;
  if (delegate->weak) {
    if (target) WeakRefClear(target, &delegate->target);
  } else {
    // Emptied first because the release may destroy the target and run its clean-up at once.
    delegate->target = nullptr;
    ObjectRelease(target);
  }
  RtFree(delegate->signature);
  delegate->signature = nullptr;
}

RT_ENTRY WeakHolderRecord* WeakHolderNew() noexcept {
  // Prefers the class record the link pass attached to the descriptor; until then the built-in one
  // serves.
  RuntimeClass* cls = WeakHolderDescriptor.linkedClass;
  return reinterpret_cast<WeakHolderRecord*>(NewObject(cls ? cls : &WeakHolderClass));
}

RT_ENTRY void WeakHolderInit(WeakHolderRecord* holder, RuntimeObject* target) noexcept {
  if (!holder) {
    RT_CHECK_FAILED("WeakHolderInit without a holder");
    return;
  }
  // WeakRefSet only overwrites the slot, so skipping this would leave the old target's list still
  // pointing at it.
  if (holder->slot) WeakRefClear(holder->slot, &holder->slot);
  if (target) WeakRefSet(target, &holder->slot);
}

RT_ENTRY RuntimeObject* WeakHolderValue(WeakHolderRecord* holder) noexcept {
  if (!holder) {
    RT_CHECK_FAILED("WeakHolderValue without a holder");
    return nullptr;
  }
  // ObjectDestroy nulls weak slots before the target's clean-up, so a dead target reads as null,
  // which ObjectRetain ignores.
  RuntimeObject* object = holder->slot;
  ObjectRetain(object);
  return object;
}

RT_ENTRY void WeakHolderFinalise(WeakHolderRecord* holder) noexcept {
  if (holder && holder->slot) WeakRefClear(holder->slot, &holder->slot);
}
