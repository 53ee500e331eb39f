// Keeps an object alive for a scope: across a handler call that may drop
// the last reference its other holders had.
#pragma once

#include "core/objects/object.h"

class ObjectHold {
 public:
  // Retains `object` (null is allowed and held as nothing).
  explicit ObjectHold(RuntimeObject* object) noexcept : object_(object) { ObjectRetain(object_); }
  ~ObjectHold() { ObjectRelease(object_); }
  ObjectHold(const ObjectHold&) = delete;
  ObjectHold& operator=(const ObjectHold&) = delete;

 private:
  RuntimeObject* object_;
};
