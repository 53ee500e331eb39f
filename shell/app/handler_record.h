// Handler records: an object whose callback the shared service timer runs
// on every pass (the last registered first).
#pragma once

#include "core/base/memory.h"
#include "core/objects/class_ref.h"

// Plain polymorphic base: only a virtual destructor.
class PolymorphicBase {
 public:
  virtual ~PolymorphicBase() = default;
};

// {operation table, object (retained), callback or null}. The callback is
// the first word of the object's private data when the object is of the
// handler class, else null (such a record runs nothing).
class HandlerRecord : public PolymorphicBase {
 public:
  RT_HEAP_ALLOCATED
  using Callback = void (*)(RuntimeObject* object);
  // Retains the object; a null object is a failed check (the record then
  // holds nothing and runs nothing).
  explicit HandlerRecord(RuntimeObject* object) noexcept;
  // Releases the object and clears both fields.
  ~HandlerRecord() override;
  // Calls the callback with the object when there is one.
  virtual void Run() noexcept;

  RuntimeObject* object = nullptr;
  Callback callback = nullptr;

 protected:
  // For a record that overrides Run and holds no object (the debugger
  // host's interrupt): no failed check, nothing retained.
  HandlerRecord() noexcept = default;
};
static_assert(sizeof(HandlerRecord) == 12);

// The handler class (9-character name); its instances keep their callback
// in the first word of their private data.
RT_ENTRY ClassRef* HandlerClassRef() noexcept;
RT_DECLARE_BUILTIN_CLASS(Heartbeat);
struct HandlerPrivate {
  HandlerRecord::Callback callback;
};
