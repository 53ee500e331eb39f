// Process-wide observers of the object services.
#pragma once

#include "core/objects/object.h"

// Called with each object that ObjectDestroy is about to free, after its
// clean-up ran (its fields may already be released). Null: none.
using ObjectFreedHookFn = void (*)(RuntimeObject* object);
extern ObjectFreedHookFn ObjectFreedHook;
