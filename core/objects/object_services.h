// Object services the upper layers call by the object first.
#pragma once

#include "core/objects/object.h"

// The private data of the native part of `cls` inside `object` (the
// descriptor of the class's chain); a null object or class, a class without
// a descriptor or an object that is not an instance is a failed check: null.
RT_ENTRY void* ObjectPrivateData(RuntimeObject* object, RuntimeClass* cls) noexcept;

// Calls the handler in the object's own event slot `index` (0-based) with
// (object, argument) and returns its 64-bit result (EDX:EAX); 0 when the
// object is null, has no table or no handler there. An index outside the
// class's slots is a failed check: 0. `reserved` is 0.
RT_ENTRY int64_t ObjectEventSlotCall(RuntimeObject* object, int32_t index, uint32_t argument,
                                     int32_t reserved) noexcept;
