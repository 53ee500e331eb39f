// Walks over a control table whose handlers may change the table: the walk
// runs over a copy whose entries are each retained, so that an entry a
// handler removes (and the table releases) stays alive until the walk has
// passed it.
#pragma once

#include <vector>

#include "core/containers/string_hash_table.h"
#include "core/objects/object.h"

// The values of `table` (objects), each retained once; empty for a null
// table. An entry that cannot be added to the list (no memory) is released
// again and left out of the walk. The caller releases the list with
// RetainedListRelease.
std::vector<RuntimeObject*> RetainedTableEntries(StringHashTable* table) noexcept;

// Releases each object of `list` once and empties it.
void RetainedListRelease(std::vector<RuntimeObject*>& list) noexcept;
