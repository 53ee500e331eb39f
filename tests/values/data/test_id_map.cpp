// The id map and its big-endian saved form.
#include <vector>

#include "core/base/memory.h"
#include "tests/support/harness.h"
#include "values/data/id_map.h"

namespace {

// Checks the id map through its serialized bytes: a test packs triples into a big-endian blob,
// loads it into the fixture's map, then compares what the map holds, counts or saves back. The
// steps of a test share that map, so entries and counters carry over from one load or table row to
// the next. Because a load appends, entry indexes follow load order. Two counters are watched
// beside the entries: how many of them hold a zero value, and how many changes were made since the
// last load.
class IdMapTest : public ::testing::Test {
 protected:
  void TearDown() override { IdMapDestroy(&map); }
  // Loads triples through the saved form (the only way entries arrive).
  void Load(std::vector<IdMapEntry> entries) {
    // The header is four bytes of magic and a big-endian count. Just the count's low byte is
    // filled in, so one call can carry at most 255 entries.
    std::vector<uint8_t> blob = {0x42, 0x4D, 0x61, 0x70, 0, 0, 0, uint8_t(entries.size())};
    for (const IdMapEntry& e : entries)
      for (int32_t w : {e.key, e.value, e.flags})
        for (int s = 24; s >= 0; s -= 8) blob.push_back(uint8_t(uint32_t(w) >> s));
    ASSERT_TRUE(IdMapDeserialize(&map, blob.data(), uint32_t(blob.size())));
  }
  std::vector<uint8_t> Save() {
    uint8_t* block = nullptr;
    const uint32_t n = IdMapSerialize(&map, &block);
    std::vector<uint8_t> out(block, block + n);
    // The serializer hands over a block that the caller must free, so the bytes are copied out
    // first.
    RtFree(block);
    return out;
  }
  IdMap map{};
};

TEST_F(IdMapTest, SavedFormIsTheExactBigEndianLayout) {
  EXPECT_EQ(Save(), (std::vector<uint8_t>{0x42, 0x4D, 0x61, 0x70, 0, 0, 0, 0}));
  Load({{1, 2, 3}});
  EXPECT_EQ(Save(), (std::vector<uint8_t>{0x42, 0x4D, 0x61, 0x70, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 2,
                                          0, 0, 0, 3}));
  // Round trip, negative words included; a load appends after what is held.
  Load({{-1, 0, 0x7FFFFFFF}, {0x01020304, int32_t(0x80000000), 0}});
  const std::vector<uint8_t> saved = Save();
  IdMap copy{};
  ASSERT_TRUE(IdMapDeserialize(&copy, saved.data(), uint32_t(saved.size())));
  ASSERT_EQ(copy.entries.count, 3u);
  // Index 1, because {1, 2, 3} from the first load still sits at index 0.
  EXPECT_EQ(IdMapEntryAt(&copy, 1)->key, -1);
  EXPECT_EQ(IdMapEntryAt(&copy, 2)->value, int32_t(0x80000000));
  EXPECT_EQ(copy.zeroValueCount, 1);
  IdMapDestroy(&copy);
}

TEST_F(IdMapTest, BadBlobsAreRefusedBeforeAnyChange) {
  Load({{7, 0, 0}});
  // A marker: a refused load must leave it at 5, while the successful load at the end resets it to
  // 0.
  map.changeCount = 5;
  const std::vector<uint8_t> one = {0x42, 0x4D, 0x61, 0x70, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3};
  struct Row {
    std::vector<uint8_t> blob;
    const char* why;
  } rows[] = {
      {{0x70, 0x61, 0x4D, 0x42, 0, 0, 0, 0}, "magic in the other byte order"},
      {{0x42, 0x4D, 0x61}, "shorter than the header"},
      {std::vector<uint8_t>(one.begin(), one.end() - 1), "truncated last triple"},
      {{0x42, 0x4D, 0x61, 0x70, 0x7F, 0xFF, 0xFF, 0xFF}, "a count the bytes do not hold"},
      {{0x42, 0x4D, 0x61, 0x70, 0xFF, 0xFF, 0xFF, 0xFF}, "a negative count"},
  };
  for (const Row& r : rows) {
    EXPECT_FALSE(IdMapDeserialize(&map, r.blob.data(), uint32_t(r.blob.size()))) << r.why;
    EXPECT_EQ(map.entries.count, 1u) << r.why;
    EXPECT_EQ(map.changeCount, 5) << r.why;
  }
  EXPECT_FALSE(IdMapDeserialize(&map, nullptr, 8));
  // Exactly long enough is fine; extra bytes after the triples are ignored.
  std::vector<uint8_t> longer = one;
  longer.push_back(0xEE);
  EXPECT_TRUE(IdMapDeserialize(&map, longer.data(), uint32_t(longer.size())));
  EXPECT_EQ(map.changeCount, 0);
}

TEST_F(IdMapTest, ValueSetKeepsTheZeroCount) {
  Load({{1, 0, 0}, {2, 5, 0}, {3, 0, 0}});
  ASSERT_EQ(map.zeroValueCount, 2);
  struct Row {
    int32_t key, value, flags;
    int32_t zeros, changes;
    const char* why;
  } rows[] = {
      {1, 0, -1, 2, 1, "0 to 0: unchanged"},
      {1, 5, -1, 1, 2, "0 to 5: one fewer"},
      {2, 0, -1, 2, 3, "5 to 0: one more"},
      {2, 7, -1, 1, 4, "0 to 7"},
      {9, 0, -1, 1, 4, "a key no entry holds changes nothing"},
  };
  for (const Row& r : rows) {
    // Rows build on one another. Storing 0 over 0 still counts as a change, so the change count
    // climbs 1, 2, 3, 4 and then stays at 4 for the unknown key 9.
    IdMapValueSet(&map, r.key, r.value, r.flags);
    EXPECT_EQ(map.zeroValueCount, r.zeros) << r.why;
    EXPECT_EQ(map.changeCount, r.changes) << r.why;
  }
  IdMapValueSet(&map, 3, 4, 9);
  EXPECT_EQ(IdMapEntryAt(&map, 2)->flags, 9) << "a flag word other than -1 is stored";
  IdMapValueSet(&map, 3, 4, -1);
  EXPECT_EQ(IdMapEntryAt(&map, 2)->flags, 9) << "-1 keeps it";
}

TEST_F(IdMapTest, KeyFindSkipsFlaggedEntriesAndStartsWhereAsked) {
  Load({{10, 4, 1}, {11, 4, 0}, {12, 5, 0}, {13, 4, 0}});
  struct Row {
    int32_t value, start;
    int32_t index, key;
    const char* why;
  } rows[] = {
      {4, 0, 1, 11, "entry 0 has a flag word"},
      {4, 2, 3, 13, "search from the start index"},
      {4, -3, 1, 11, "a negative start is 0"},
      {5, 3, -1, -1, "past the only match"},
      {6, 0, -1, -1, "no such value"},
  };
  for (const Row& r : rows) {
    // Starting from 77 shows that a miss writes -1 to the key instead of leaving it untouched.
    int32_t key = 77;
    EXPECT_EQ(IdMapKeyFind(&map, r.value, &key, r.start), r.index) << r.why;
    EXPECT_EQ(key, r.key) << r.why;
  }
}

}  // namespace
