// The embedded resource table: lookups by type and id or name, and growth.
#include "core/image/resource_table.h"

#include <string>
#include <vector>

#include "tests/support/harness.h"

namespace {
// Exercises a resource table through a fixture that owns one and frees it after each test. Records
// come from one helper: they share the same four data bytes, and the file offset is ten times the
// size, so the size is enough to tell records apart and to verify the offset. Tests append records
// with ResourceArrayGrow, then read them back by id, by name or by index. A failed lookup shows up
// as a record of size 0.
ResourceRecord Record(uint32_t type, uintptr_t idOrName, uint32_t size) {
  static const uint8_t bytes[4] = {1, 2, 3, 4};
  return ResourceRecord{type, idOrName, bytes, size, size * 10};
}

class ResourceTableTest : public LeakCheckedTest {
 protected:
  // The table is freed before the base class finishes, while table_ still exists.
  void TearDown() override {
    ResourceArrayFree(&table_);
    LeakCheckedTest::TearDown();
  }
  void Add(uint32_t type, uintptr_t idOrName, uint32_t size) {
    const ResourceRecord r = Record(type, idOrName, size);
    ASSERT_TRUE(ResourceArrayGrow(&table_, &r));
  }
  ResourceTable table_ = {0, nullptr, 0, 0};
};

TEST_F(ResourceTableTest, FindByTypeAndId) {
  static const char kName[] = "data";
  Add(ResourceType::Text, 128, 1);
  Add(ResourceType::Text, 128, 2);
  // The low 16 bits of 0x10080 are 0x0080, which is 128. The ids 0x80 and 0x20080 in the cases
  // reduce to the same value, so both find this record.
  Add(ResourceType::Bitmap, 0x10080, 3);
  Add(ResourceType::NamedText, uintptr_t(kName), 4);
  struct { uint32_t type; int32_t id; uint32_t size; const char* why; } const cases[] = {
      {ResourceType::Text, 128, 1, "the first of two duplicates"},
      {ResourceType::Bitmap, 0x80, 3, "only the low 16 bits of the stored word count"},
      {ResourceType::Bitmap, 0x20080, 3, "nor of the asked id"},
      {ResourceType::Movie, 128, 0, "no record of that type"},
      {ResourceType::Text, 129, 0, "no record of that id"},
  };
  for (const auto& c : cases) {
    ResourceRecord found;
    EXPECT_EQ(ResourceFind(&found, &table_, c.type, c.id), &found);
    EXPECT_EQ(found.size, c.size) << c.why;
    // No record added above has size 0, so 0 in the table of cases stands for a miss.
    if (c.size == 0) {
      EXPECT_TRUE(found.type == 0 && found.idOrName == 0 && found.data == nullptr &&
                  found.fileOffset == 0) << c.why << ": five zero words";
    }
  }
}

TEST_F(ResourceTableTest, FindByName) {
  static const char kData[] = "data", kEmpty[] = "";
  // The last case spells the bytes of this id as they lie in memory, 34 then 12, so a lookup that
  // took the stored word itself for text would match it.
  ResourceRecord r = Record(ResourceType::NamedText, 0x1234, 1);  // an id, not a name
  ResourceArrayGrow(&table_, &r);
  r = Record(ResourceType::NamedText, uintptr_t(kData), 2);
  ResourceArrayGrow(&table_, &r);
  r = Record(ResourceType::NamedPicture, uintptr_t(kEmpty), 3);
  ResourceArrayGrow(&table_, &r);
  struct { uint32_t type; const char* name; uint32_t size; const char* why; } const cases[] = {
      {ResourceType::NamedText, "data", 2, "byte for byte"},
      {ResourceType::NamedText, "Data", 0, "case counts"},
      {ResourceType::NamedPicture, "data", 0, "the type must match too"},
      {ResourceType::NamedPicture, nullptr, 3, "a null name is the empty name"},
      {ResourceType::NamedText, "\x34\x12", 0, "records that carry an id never match a name"},
  };
  for (const auto& c : cases) {
    ResourceRecord found;
    ResourceFindByName(&found, &table_, c.type, c.name);
    EXPECT_EQ(found.size, c.size) << c.why;
  }
}

TEST_F(ResourceTableTest, GrowthKeepsEveryRecord) {
  // Steps 0 and 10 lie below the minimum and give a first capacity of 16; step 100 gives 100.
  for (uint32_t step : {0u, 10u, 100u}) {
    // Each step starts from an empty table; otherwise the capacity seen at i == 0 would be left
    // over from the step before.
    ResourceArrayFree(&table_);
    table_.growStep = step;
    for (uint32_t i = 0; i < 1000; ++i) {
      // The index serves as id and size, so a record lost or moved during growth shows as a
      // mismatch below.
      ResourceRecord r = Record(ResourceType::Text, i, i);
      ASSERT_TRUE(ResourceArrayGrow(&table_, &r));
      if (i == 0) {
        EXPECT_EQ(table_.capacity, step < 16 ? 16u : step) << "at least 16 at a time";
      }
    }
    ASSERT_EQ(table_.count, 1000u);
    for (uint32_t i = 0; i < 1000; ++i) {
      ResourceRecord* r = ResourceArrayAt(&table_, int32_t(i));
      ASSERT_NE(r, nullptr);
      EXPECT_EQ(r->idOrName, i);
      EXPECT_EQ(r->fileOffset, i * 10);
    }
  }
  // A record appended from the table's own storage survives the growth.
  ResourceArrayFree(&table_);
  for (uint32_t i = 0; i < 16; ++i) {
    ResourceRecord r = Record(ResourceType::Text, i, i);
    ResourceArrayGrow(&table_, &r);
  }
  ASSERT_TRUE(ResourceArrayGrow(&table_, &table_.items[3]));
  EXPECT_EQ(table_.items[16].idOrName, 3u);
}

TEST_F(ResourceTableTest, AccessOutsideTheStorage) {
  ResourceRecord r = Record(ResourceType::Text, 1, 1);
  ResourceArrayGrow(&table_, &r);
  // One check each for a negative index, an index equal to the capacity of 16, and a null record.
  ExpectChecks(3);
  EXPECT_EQ(ResourceArrayAt(&table_, -1), nullptr);
  EXPECT_EQ(ResourceArrayAt(&table_, 16), nullptr);
  EXPECT_FALSE(ResourceArrayGrow(&table_, nullptr));
  // Within the capacity the count is raised; the new slots read as zeros.
  ResourceRecord* slot = ResourceArrayAt(&table_, 5);
  ASSERT_NE(slot, nullptr);
  // Reaching index 5 sets the count to 5 + 1, although one record was appended.
  EXPECT_EQ(table_.count, 6u);
  EXPECT_EQ(slot->type, 0u);
  EXPECT_NE(ResourceTableGet(), nullptr);
}
}  // namespace
