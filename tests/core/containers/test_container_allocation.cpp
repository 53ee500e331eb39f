// Lack of memory in the containers: a refused growth or entry is a failed
// check and leaves the container exactly as it was before that step, so
// everything accepted is still there, in order, and the container keeps
// working.
#include <string>
#include <vector>

#include "core/containers/dyn_array.h"
#include "core/containers/pointer_list.h"
#include "core/containers/string_hash_table.h"
#include "tests/support/allocation_sweep.h"
#include "tests/support/strings.h"

namespace {

using ContainerSweep = AllocationSweepTest;

TEST_F(ContainerSweep, PointerListKeepsWhatItAccepted) {
  Sweep("a hundred insertions at the front", [&](int32_t n) {
    PointerList list;
    PointerListConstruct(&list);
    std::vector<uintptr_t> accepted;  // the model: the list's expected contents
    {
      FailingAllocation fail(n);
      for (uintptr_t v = 1; v <= 100; ++v)
        if (PointerListInsert(&list, 0, reinterpret_cast<void*>(v * 4)))
          accepted.insert(accepted.begin(), v * 4);
    }
    EXPECT_EQ(list.count, int32_t(accepted.size()));
    if (accepted.size() < 100) {
      EXPECT_GT(checksInRun(), 0u) << "a refusal is reported";
    }
    for (int32_t i = 0; i < list.count && i < int32_t(accepted.size()); ++i)
      EXPECT_EQ(uintptr_t(PointerListGet(&list, i)), accepted[size_t(i)]);
    PointerListInsert(&list, list.count, reinterpret_cast<void*>(4));
    EXPECT_EQ(list.count, int32_t(accepted.size()) + 1);
    PointerListFree(&list);
  });
}

TEST_F(ContainerSweep, StringArraysKeepTheirHolders) {
  Sweep("forty appends", [&](int32_t n) {
    DynArray array{};
    Str piece("piece", Encoding::ASCII);
    {
      FailingAllocation fail(n);
      for (int i = 0; i < 40; ++i) StringArrayAppend(&array, piece.h());
    }
    EXPECT_LE(array.count, 40u);
    auto** items = static_cast<StringRecord**>(array.items);
    for (uint32_t i = 0; i < array.count; ++i) EXPECT_EQ(items[i], piece.get());
    EXPECT_EQ(piece.count(), 1 + int32_t(array.count)) << "one reference per holder kept";
    StringArrayFree(&array);
  });
}

TEST_F(ContainerSweep, HashTablesFindEveryKeyTheyTook) {
  // Latin-1 keys: each insertion converts its key to UTF-8 (an allocation
  // that can fail), and fifty keys pass the first rehash.
  Sweep("fifty keys", [&](int32_t n) {
    StringHashTable* table = StringHashTableNew(16, false);
    ASSERT_NE(table, nullptr);
    std::vector<Str*> keys;
    for (int i = 0; i < 50; ++i)
      keys.push_back(new Str("k\xE9y " + std::to_string(i), 0x0201));
    {
      FailingAllocation fail(n);
      for (int i = 0; i < 50; ++i)
        StringHashTableInsert(table, keys[size_t(i)]->get(), reinterpret_cast<void*>(intptr_t(i + 1)));
    }
    uint32_t found = 0;
    for (int i = 0; i < 50; ++i) {
      void* value = nullptr;
      if (!StringHashTableLookup(table, keys[size_t(i)]->get(), &value)) continue;
      ++found;
      EXPECT_EQ(value, reinterpret_cast<void*>(intptr_t(i + 1)));
    }
    EXPECT_EQ(found, table->entryCount) << "every entry counted is found under its own key";
    Str empty;
    EXPECT_FALSE(StringHashTableLookup(table, empty.get(), nullptr)) << "no entry under the empty key";
    // The order list and the iterator see the same entries.
    StringHashTableIterator* iterator;
    {
      FailingAllocation fail(n);  // the iterator too may find no memory
      iterator = StringHashTableIteratorNew(table);
    }
    if (iterator) {
      uint32_t walked = 0;
      while (StringHashTableIteratorNext(iterator)) ++walked;
      EXPECT_EQ(walked, found);
      StringHashTableIteratorDelete(iterator, 1);
    }
    StringHashTableDelete(table, 1);
    for (Str* key : keys) delete key;
  });
}

}  // namespace
