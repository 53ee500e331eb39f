// Delegates (a method bound to a target object) and weak holders.
#pragma once

#include "core/objects/class_descriptor.h"

// A RuntimeObject of the built-in delegate class.
struct DelegateRecord {
  RuntimeObject header;
  void* entry;            // from compiled code; stored, never read
  void* function;         // the method the delegate stands for
  RuntimeObject* target;  // strong reference, or weak when `weak` is set
  char* signature;        // owned copy (strdup/free)
  int32_t weak;           // 0 = strong target
};
static_assert(sizeof(DelegateRecord) == 44);
static_assert(offsetof(DelegateRecord, entry) == 24);
static_assert(offsetof(DelegateRecord, function) == 28);
static_assert(offsetof(DelegateRecord, target) == 32);
static_assert(offsetof(DelegateRecord, signature) == 36);
static_assert(offsetof(DelegateRecord, weak) == 40);

// A RuntimeObject whose first field is a weak slot.
struct WeakHolderRecord {
  RuntimeObject header;
  RuntimeObject* slot;    // no reference; null once the object died
};
static_assert(sizeof(WeakHolderRecord) == 28);
static_assert(offsetof(WeakHolderRecord, slot) == 24);

RT_DECLARE_BUILTIN_CLASS(Delegate);
RT_DECLARE_BUILTIN_CLASS(WeakHolder);

// A new delegate with count 1. A null entry or function raises the nil-object
// exception and gives null. The signature is copied (null is read as "").
// `weak` arrives as a byte in a word: only its low byte is read. Strong:
// the target is retained; weak: it is only watched and the field goes null
// when the target dies.
RT_ENTRY DelegateRecord* DelegateNew(void* entry, void* function, RuntimeObject* target,
                                     const char* signature, int32_t weak) noexcept;
// True when the object is a delegate whose signature equals `signature`
// byte for byte (a null signature matches nothing).
RT_ENTRY RtBool DelegateSignatureIs(RuntimeObject* object, const char* signature) noexcept;
// The object with one more reference when it is a delegate of that
// signature; null for null; otherwise the type-mismatch exception and null.
RT_ENTRY RuntimeObject* DelegateCast(RuntimeObject* object, const char* signature) noexcept;
// True when both are null, or both non-null with the same function and the
// same target (signatures are not compared).
RT_ENTRY RtBool DelegateEquals(DelegateRecord* a, DelegateRecord* b) noexcept;
// Class clean-up of a delegate: drops the target (release, or weak-slot
// cancel) and frees the signature copy. Null is a failed check.
RT_ENTRY void DelegateFinalise(DelegateRecord* delegate) noexcept;

// Gives a newly made weak holder its target (no reference counted); a null
// target leaves the slot null. A slot that already refers to an object is
// moved to the new target.
RT_ENTRY void WeakHolderInit(WeakHolderRecord* holder, RuntimeObject* target) noexcept;
// The object in the slot with one more reference (the caller's), or null.
RT_ENTRY RuntimeObject* WeakHolderValue(WeakHolderRecord* holder) noexcept;
// Class clean-up of a weak holder: cancels a slot that still refers to a
// live object.
RT_ENTRY void WeakHolderFinalise(WeakHolderRecord* holder) noexcept;
// A new, empty weak holder with count 1 (the caller's); never null (see
// NewObject).
RT_ENTRY WeakHolderRecord* WeakHolderNew() noexcept;
