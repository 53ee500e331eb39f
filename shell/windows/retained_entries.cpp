#include "shell/windows/retained_entries.h"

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
