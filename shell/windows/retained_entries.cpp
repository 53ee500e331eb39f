/*
 * Gathers objects into vectors that own one reference per element, so entries outlive changes to
 * their source until RetainedListRelease gives the references back. An object that cannot be
 * stored is released at once and skipped.
 */
#include "shell/windows/retained_entries.h"

#include "core/base/memory.h"

std::vector<RuntimeObject*> RetainedTableEntries(StringHashTable* table) noexcept {
  std::vector<RuntimeObject*> out;
  if (!table) return out;
  StringHashTableIterator it;
  StringHashTableIteratorConstruct(&it, table);
  while (StringHashTableIteratorNext(&it)) {
    auto* entry = static_cast<RuntimeObject*>(StringHashTableIteratorValue(&it));
    ObjectRetain(entry);
    try {
      out.push_back(entry);
    } catch (...) {
      ObjectRelease(entry);
    }
  }
  StringHashTableIteratorDestroy(&it);
  return out;
}

void RetainedListRelease(std::vector<RuntimeObject*>& list) noexcept {
  for (RuntimeObject* entry : list) ObjectRelease(entry);
  list.clear();
}

void RetainedObjects::Take(DynArray* words) noexcept {
  const auto* items = static_cast<const uint32_t*>(words->items);
  for (uint32_t i = 0; i < words->count; ++i) {
    auto* o = reinterpret_cast<RuntimeObject*>(uintptr_t(items[i]));
    ObjectRetain(o);
    try {
      list.push_back(o);
    } catch (...) {
      ObjectRelease(o);
    }
  }
  // Frees only the word storage; resetting the array then keeps the freed block from being reached
  // through it.
  RtFree(words->items);
  *words = DynArray{};
}
