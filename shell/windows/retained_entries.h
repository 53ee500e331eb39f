// Walks over a window's controls or windows whose handlers may change what
// is walked: the walk runs over a copy whose entries are each retained, so
// that an entry a handler removes (and its table releases) stays alive
// until the walk has passed it.
#pragma once

#include <vector>

#include "core/containers/dyn_array.h"
#include "core/containers/string_hash_table.h"
#include "core/objects/object.h"

// The values of `table` (objects), each retained once; empty for a null
// table. An entry that cannot be added to the list (no memory) is released
// again and left out of the walk. The caller releases the list with
// RetainedListRelease.
std::vector<RuntimeObject*> RetainedTableEntries(StringHashTable* table) noexcept;

// Releases each object of `list` once and empties it.
void RetainedListRelease(std::vector<RuntimeObject*>& list) noexcept;

// A walk's objects held for the holder's scope (released when it goes).
class RetainedObjects {
 public:
  RetainedObjects() = default;
  RetainedObjects(const RetainedObjects&) = delete;
  RetainedObjects& operator=(const RetainedObjects&) = delete;
  ~RetainedObjects() { RetainedListRelease(list); }

  // Appends the objects of `words` (a walk's array of 32-bit object
  // words), retaining each; frees the array and leaves it empty. An object
  // that cannot be added (no memory) is left out, as above.
  void Take(DynArray* words) noexcept;

  std::vector<RuntimeObject*> list;
};
