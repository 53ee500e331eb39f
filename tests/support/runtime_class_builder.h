// Builds RuntimeClass records the way the compiler lays them out, for tests
// (application classes come from the code image; the library has none of
// its own to test with).
//
//   RuntimeClassBuilder base("Base");
//   base.Size(32).Event("Opened").Method("Run", &RunFn);
//   RuntimeClassBuilder child("Child", &base);
//   child.Event("Closed").Implements(iface.Build());
//   RuntimeClass* c = child.Build();   // owned by the builder
//
// A child's event table starts with its parent's slots (so its own slots are
// numbered from the parent's count + 1). Build the parent before the child;
// the records stay valid while their builders live.
#pragma once

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/objects/object.h"

class RuntimeClassBuilder {
 public:
  explicit RuntimeClassBuilder(std::string name, RuntimeClassBuilder* parent = nullptr)
      : name_(std::move(name)), parent_(parent),
        size_(parent ? parent->size_ : uint32_t(sizeof(RuntimeObject))) {}
  ~RuntimeClassBuilder() { std::free(record_); }
  RuntimeClassBuilder(const RuntimeClassBuilder&) = delete;
  RuntimeClassBuilder& operator=(const RuntimeClassBuilder&) = delete;

  RuntimeClassBuilder& Size(uint32_t instanceSize) { size_ = instanceSize; return *this; }
  RuntimeClassBuilder& Flags(uint32_t flags) { flags_ = flags; return *this; }
  RuntimeClassBuilder& Descriptor(ClassDescriptor* d) { descriptor_ = d; return *this; }
  RuntimeClassBuilder& Method(const char* name, void* function) {
    NamedMethodEntry e{};
    e.name = Keep(name);
    e.function = function;
    methods_.push_back(e);
    return *this;
  }
  RuntimeClassBuilder& Event(const char* name, void* handler = nullptr) {
    EventSlotEntry e{};
    e.name = Keep(name);
    e.handler = handler;
    events_.push_back(e);
    return *this;
  }
  // A property entry (ten words, not read by the runtime core).
  RuntimeClassBuilder& Property(const PropertyEntry& entry = {}) {
    properties_.push_back(entry);
    return *this;
  }
  RuntimeClassBuilder& Implements(RuntimeClass* iface) {
    interfaces_.push_back(iface);
    return *this;
  }

  RuntimeClass* Build() {
    if (record_) return record_;
    const size_t bytes = sizeof(RuntimeClass) + interfaces_.size() * sizeof(InterfaceEntry);
    record_ = static_cast<RuntimeClass*>(std::calloc(1, bytes));
    record_->parent = parent_ ? parent_->Build() : nullptr;
    record_->name = name_.c_str();
    record_->instanceSize = size_;
    record_->flags = flags_;
    record_->descriptor = descriptor_;
    record_->methodCount = uint32_t(methods_.size());
    record_->methods = methods_.empty() ? nullptr : methods_.data();
    if (parent_) allEvents_ = parent_->allEvents_;
    allEvents_.insert(allEvents_.end(), events_.begin(), events_.end());
    record_->eventSlotCount = uint32_t(allEvents_.size());
    record_->eventSlots = allEvents_.empty() ? nullptr : allEvents_.data();
    record_->propertyCount = uint32_t(properties_.size());
    record_->properties = properties_.empty() ? nullptr : properties_.data();
    record_->interfaceCount = uint32_t(interfaces_.size());
    for (size_t i = 0; i < interfaces_.size(); ++i) record_->interfaces[i].iface = interfaces_[i];
    return record_;
  }
  RuntimeClass* operator->() { return Build(); }
  operator RuntimeClass*() { return Build(); }

 private:
  const char* Keep(const char* text) {
    if (!text) return nullptr;
    texts_.push_back(std::make_unique<std::string>(text));
    return texts_.back()->c_str();
  }
  std::string name_;
  RuntimeClassBuilder* parent_;
  uint32_t size_;
  uint32_t flags_ = 0;
  ClassDescriptor* descriptor_ = nullptr;
  std::vector<std::unique_ptr<std::string>> texts_;
  std::vector<NamedMethodEntry> methods_;
  std::vector<EventSlotEntry> events_, allEvents_;
  std::vector<PropertyEntry> properties_;
  std::vector<RuntimeClass*> interfaces_;
  RuntimeClass* record_ = nullptr;
};

// Puts a class on the process-wide list while in scope (declare it after
// the class's builder, so that it goes first).
struct ScopedClass {
  explicit ScopedClass(RuntimeClass* cls) : cls(cls) { ClassRegister(cls); }
  ~ScopedClass() { ClassListRemove(cls); }
  ScopedClass(const ScopedClass&) = delete;
  ScopedClass& operator=(const ScopedClass&) = delete;
  RuntimeClass* cls;
};
