// The plug-in host's tables and the class lookup by name.
#include <string>
#include <vector>

#include "plugins/symbols/class_lookup.h"
#include "plugins/symbols/symbol_tables.h"
#include "tests/support/harness.h"
#include "tests/support/runtime_class_builder.h"
#include "tests/support/strings.h"

namespace {

// Checks the plug-in host's lookup tables and the cached search for a class by its name. The
// member, control and timer tables may already hold entries, so the tests filter by key or count
// from what is there. They fill each table through its insert or set call, read it back through
// its find call and check that insertion order survives replacement or growth. The class lookup
// test depends on order instead: a name asked for too early is remembered as missing.
std::string KeyText(const StringHashNode* node) {
  return std::string(reinterpret_cast<const char*>(StringBytes(node->key)), node->key->length);
}

// Makes distinct non-null marker values; the tests only compare them and never dereference them.
void* Word(uintptr_t n) { return reinterpret_cast<void*>(n); }

// The member and control tables keep their keys for the process, so these
// tests do not count records.
TEST(PluginMemberTable, ReplacingKeepsTheFirstPlace) {
  Str first(NewAscii("Sym.First")), second(NewAscii("Sym.Second"));
  PluginMemberTableInsert(first.h(), Word(1));
  PluginMemberTableInsert(second.h(), Word(2));
  PluginMemberTableInsert(first.h(), Word(3));
  std::vector<std::string> order;
  // Other entries may be in the table too, so only keys starting with "Sym." are collected for the
  // order check.
  for (StringHashNode* node = PluginMemberTable()->first; node; node = node->orderNext)
    if (KeyText(node).rfind("Sym.", 0) == 0) order.push_back(KeyText(node));
  EXPECT_EQ(order, (std::vector<std::string>{"Sym.First", "Sym.Second"}));
  void* value = nullptr;
  EXPECT_TRUE(PluginMemberTableFind(first.h(), &value));
  EXPECT_EQ(value, Word(3));
  Str other(NewAscii("sym.first"));
  EXPECT_FALSE(PluginMemberTableFind(other.h(), &value)) << "member keys keep letter case";
  // The failed search overwrites the Word(3) left by the earlier hit with null.
  EXPECT_EQ(value, nullptr);
}

TEST(PluginControlTable, GrowsAtThreeQuartersAndKeepsOrder) {
  StringHashTable* table = PluginControlTable();
  ASSERT_NE(table, nullptr);
  ASSERT_EQ(table->bucketCount, 256u);
  std::vector<std::string> keys;
  // Counting starts at the entries already present, so the last insertion brings the total to 193
  // whatever was there. Three quarters of 256 buckets is 192, the last count that fits.
  for (uint32_t i = table->entryCount; i < 193; ++i) {
    keys.push_back("Control" + std::to_string(i));
    Str key(NewAscii(keys.back().c_str()));
    if (i == 192) {
      EXPECT_EQ(table->bucketCount, 256u) << "192 keys still fit";
    }
    PluginControlTableInsert(key.h(), Word(i + 1));
  }
  EXPECT_EQ(table->bucketCount, 512u) << "the 193rd key doubles the buckets";
  for (size_t i = 0; i < keys.size(); ++i) {
    Str key(NewAscii(keys[i].c_str()));
    void* node = nullptr;
    EXPECT_TRUE(PluginControlTableFind(key.h(), &node)) << keys[i];
  }
  std::vector<std::string> order;
  for (StringHashNode* node = table->first; node; node = node->orderNext) order.push_back(KeyText(node));
  // Entries from before this test come first in the order list, so only its tail is compared with
  // the new keys.
  EXPECT_TRUE(std::equal(keys.begin(), keys.end(), order.end() - ptrdiff_t(keys.size())));
}

TEST(PluginTimerMap, BucketsAndCollisions) {
  struct Row {
    uint32_t id, bucket;
    const char* why;
  } rows[] = {
      {0, 0, "zero"},
      {1, 256, "bits 0-1 go to bits 8-9"},
      {255, 768, "bits 2-7 are not spread"},
      {256, 1, "bits 8-15 go to the low byte"},
      {65536, 1, "bits 16-25 fold onto the low bits: collides with 256"},
      {0x3FF0000, 1023, "the top of the folded range"},
  };
  for (const Row& row : rows) EXPECT_EQ(PluginTimerBucket(row.id), row.bucket) << row.why;
  const uint32_t before = PluginTimerMapCount();
  for (const Row& row : rows) PluginTimerMapSet(int32_t(row.id), Word(row.id + 1));
  PluginTimerMapSet(256, Word(77));  // a replacement keeps one node
  EXPECT_EQ(PluginTimerMapCount(), before + 6);
  for (const Row& row : rows) {
    void* timer = nullptr;
    EXPECT_TRUE(PluginTimerMapFind(int32_t(row.id), &timer));
    // Ids 256 and 65536 share bucket 1, yet replacing the value of 256 with 77 must leave 65537
    // under 65536.
    EXPECT_EQ(timer, row.id == 256 ? Word(77) : Word(row.id + 1)) << row.id;
  }
  for (uint32_t i = 0; i < 6; ++i) EXPECT_EQ(PluginTimerMapIdAt(before + i), int32_t(rows[i].id));
  void* timer = Word(5);
  EXPECT_FALSE(PluginTimerMapFind(512, &timer)) << "an id never set";
  EXPECT_EQ(timer, nullptr);
}

TEST(PluginClassMap, DefinitionsToClasses) {
  RuntimeClassBuilder cls("MappedClass");
  // Both variables hold 0, so only their addresses can tell the two definitions apart.
  int definitionA = 0, definitionB = 0;
  EXPECT_EQ(PluginClassMapFind(&definitionA), nullptr);
  EXPECT_TRUE(PluginClassMapSet(&definitionA, cls));
  EXPECT_EQ(PluginClassMapFind(&definitionA), cls.Build());
  EXPECT_EQ(PluginClassMapFind(&definitionB), nullptr);
}

class ClassLookup : public LeakCheckedTest {
 protected:
  void TearDown() override {
    // The cache is emptied before the base class checks for leaks, since remembered names would
    // still be alive then.
    PluginClassCacheReset();
    LeakCheckedTest::TearDown();
  }
};

TEST_F(ClassLookup, ExactNamesAndACacheThatRemembersMisses) {
  RuntimeClassBuilder early("LookupEarly");
  ScopedClass earlyOnList(early);
  EXPECT_EQ(PluginClassByName("LookupEarly"), early.Build());
  EXPECT_EQ(PluginClassByName("lookupearly"), early.Build()) << "a cached name answers any case";
  EXPECT_EQ(PluginClassByName("LOOKUPOTHER"), nullptr) << "the list is searched byte for byte";

  // This question must come before the class is registered: it puts the miss into the cache that
  // the next lookup meets.
  EXPECT_EQ(PluginClassByName("LookupLate"), nullptr);
  RuntimeClassBuilder late("LookupLate");
  ScopedClass lateOnList(late);
  EXPECT_EQ(PluginClassByName("LookupLate"), nullptr) << "a cached miss stays a miss";
  EXPECT_EQ(ClassFindByName(NewAscii("LOOKUPLATE")), nullptr) << "in any case";
  EXPECT_EQ(ClassFindByName(nullptr), nullptr) << "null is the empty name";
  EXPECT_EQ(PluginClassByName(nullptr), nullptr);
}

}  // namespace
