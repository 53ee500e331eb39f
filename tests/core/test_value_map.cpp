// The value map: semantics with observable counts, sizing, entries by index
// and the key and value arrays.
#include <string>
#include <vector>

#include "core/array.h"
#include "core/string_core.h"
#include "core/value_map.h"
#include "core/variant_services.h"
#include "support/harness.h"
#include "support/plain_class.h"

namespace {

// Gives each test a new map and a list of values to release at the end. Strings made through Str
// have a count of 1 outside the map, so a count above 1 in a test shows the references held by
// entries, arrays or returned values.
class ValueMapTest : public LeakCheckedTest {
 protected:
  void SetUp() override {
    LeakCheckedTest::SetUp();
    map_ = ValueMapNew();
    ASSERT_NE(map_, nullptr);
  }
  // The map and the kept values are released before the base class finishes, because its leak
  // check would otherwise still see them.
  void TearDown() override {
    ObjectRelease(&map_->header);
    for (VariantValue v : kept_) VariantRelease(v);
    LeakCheckedTest::TearDown();
  }
  // The variant takes its own reference, so the one from StringFromCString is dropped again. The
  // remaining reference belongs to kept_, and tests must not release the result themselves.
  VariantValue Str(const char* text) {
    StringRecord* s = nullptr;
    StringFromCString(&s, text, Encoding::ASCII);
    VariantValue v = VariantFromString(s);
    StringRelease(s);
    kept_.push_back(v);
    return v;
  }
  StringRecord* Record(VariantValue v) { return VariantStringPayload(v); }
  ValueMap* map_ = nullptr;
  std::vector<VariantValue> kept_;
};

TEST_F(ValueMapTest, SetGetReplaceAndOwnership) {
  VariantValue key = Str("k"), v1 = Str("one"), v2 = Str("two");
  ValueMapSet(map_, key, v1);
  EXPECT_EQ(Record(key)->count, 2) << "the node holds the key";
  EXPECT_EQ(Record(v1)->count, 2);
  ValueMapSet(map_, VariantFromInt32(7), VariantFromInt32(70));

  // Setting an existing key swaps only the value. The entry keeps its original key and index, so
  // the key's count stays at 2 while v1 falls back to 1 and v2 rises to 2.
  ValueMapSet(map_, key, v2);
  EXPECT_EQ(Record(v1)->count, 1) << "the replaced value is released once";
  EXPECT_EQ(Record(v2)->count, 2);
  EXPECT_EQ(Record(key)->count, 2) << "the entry keeps its first key";
  EXPECT_EQ(ValueMapCount(map_), 2u);
  VariantValue k0 = ValueMapKeyAt(map_, 0);
  EXPECT_EQ(k0, key) << "replacing keeps the entry index";
  // KeyAt returns a reference that the caller owns, and it has to be released like the one from
  // Get below.
  VariantRelease(k0);

  VariantValue got = ValueMapGet(map_, key);
  EXPECT_EQ(got, v2);
  EXPECT_EQ(Record(v2)->count, 3) << "Get gives the caller a reference";
  VariantRelease(got);
  EXPECT_TRUE(ValueMapHasKey(map_, key));
  EXPECT_FALSE(ValueMapHasKey(map_, Str("other")));
}

// Keys match by numeric value and not by type: Int32 1, Int64 1 and Double 1.0 all reach one
// entry. With "Name" and the nil key, the map ends up with three.
TEST_F(ValueMapTest, KeysMatchAcrossKinds) {
  VariantValue boxed = VariantFromInt64(1);
  kept_.push_back(boxed);
  ValueMapSet(map_, VariantFromInt32(1), Str("int"));
  EXPECT_TRUE(ValueMapHasKey(map_, boxed)) << "Int64 1 is the key Int32 1";
  VariantValue dbl = VariantFromDouble(1.0);
  kept_.push_back(dbl);
  ValueMapSet(map_, dbl, Str("double"));
  EXPECT_EQ(ValueMapCount(map_), 1u);
  ValueMapSet(map_, Str("Name"), VariantFromInt32(1));
  EXPECT_TRUE(ValueMapHasKey(map_, Str("NAME"))) << "letter case of ASCII is ignored";
  // Zero is the nil value, and it is an ordinary key here, not a sign of a missing one.
  ValueMapSet(map_, 0, Str("nil key"));
  EXPECT_TRUE(ValueMapHasKey(map_, 0));
  EXPECT_EQ(ValueMapCount(map_), 3u);
}

TEST_F(ValueMapTest, MissingKeysRaiseOrGiveTheDefault) {
  // The capture records each raise and lets the test carry on, so the value returned after a raise
  // can be checked too.
  RaiseCapture capture;
  VariantValue fallback = Str("default");
  EXPECT_EQ(ValueMapGet(map_, Str("absent")), 0u);
  EXPECT_EQ(capture.count(), 1u);
  EXPECT_EQ(capture.lastClassName(), "KeyNotFoundException");

  // Lookup reports a missing key through its default and raises nothing, so the capture's count is
  // still 1 until the Remove below.
  VariantValue got = ValueMapLookup(map_, Str("absent"), fallback);
  EXPECT_EQ(got, fallback);
  EXPECT_EQ(Record(fallback)->count, 2) << "the default comes back with +1";
  VariantRelease(got);

  ValueMapRemove(map_, Str("absent"));
  EXPECT_EQ(capture.count(), 2u);
  EXPECT_EQ(capture.lastClassName(), "KeyNotFoundException");

  ValueMapSet(map_, Str("present"), VariantFromInt32(5));
  EXPECT_EQ(ValueMapLookup(map_, Str("present"), fallback), VariantFromInt32(5));
  EXPECT_EQ(capture.count(), 2u);
}

TEST_F(ValueMapTest, RemoveMovesTheLastEntryIntoTheHole) {
  VariantValue k1 = Str("k1"), k2 = Str("k2"), k3 = Str("k3"), value = Str("v");
  for (VariantValue k : {k1, k2, k3}) ValueMapSet(map_, k, value);
  // One reference is kept by the fixture and one by each of the three entries.
  EXPECT_EQ(Record(value)->count, 4);
  ValueMapRemove(map_, k1);
  EXPECT_EQ(Record(k1)->count, 1) << "key released";
  EXPECT_EQ(Record(value)->count, 3) << "value released";
  // Removing k1 empties index 0, and the last entry, k3, moves there while k2 stays at index 1.
  // Indexes are therefore not stable across a removal.
  VariantValue first = ValueMapKeyAt(map_, 0), second = ValueMapKeyAt(map_, 1);
  EXPECT_EQ(first, k3);
  EXPECT_EQ(second, k2);
  VariantRelease(first);
  VariantRelease(second);
  EXPECT_FALSE(ValueMapHasKey(map_, k1));
  EXPECT_TRUE(ValueMapHasKey(map_, k3)) << "the moved entry is still found";
  // This removes the entry that was moved, so its links have to be right for deletion as well as
  // for lookup.
  ValueMapRemove(map_, k3);
  ValueMapRemove(map_, k2);
  EXPECT_EQ(ValueMapCount(map_), 0u);
}

// Seen as unsigned, -1 becomes 4294967295, so a single comparison with the count rejects negative
// indexes and those past the end. With two entries, index 2 is the first one refused.
TEST_F(ValueMapTest, EntriesByIndexCheckBoundsUnsigned) {
  ValueMapSet(map_, VariantFromInt32(10), VariantFromInt32(100));
  ValueMapSet(map_, VariantFromInt32(20), VariantFromInt32(200));
  RaiseCapture capture;
  struct Row {
    int32_t index;
    VariantValue key, value;  // 0 = raises out-of-bounds
  } rows[] = {
      {-1, 0, 0},
      {0, VariantFromInt32(10), VariantFromInt32(100)},
      {1, VariantFromInt32(20), VariantFromInt32(200)},
      {2, 0, 0},
  };
  for (const Row& r : rows) {
    size_t before = capture.count();
    EXPECT_EQ(ValueMapKeyAt(map_, r.index), r.key) << r.index;
    EXPECT_EQ(ValueMapValueAt(map_, r.index), r.value) << r.index;
    // KeyAt and ValueAt each raise once for a bad index, hence two. The integers returned for good
    // indexes hold no references and need no release.
    EXPECT_EQ(capture.count() - before, r.key ? 0u : 2u) << r.index;
    if (!r.key) {
      EXPECT_EQ(capture.lastClassName(), "OutOfBoundsException");
    }
  }
}

TEST_F(ValueMapTest, GrowsAtThreeQuartersAndHonoursAFixedCount) {
  EXPECT_EQ(map_->bucketCount, kValueMapInitialBuckets);
  // Integer division makes the limit 61 * 3 / 4 = 45, so these keys fill the map to the point just
  // before it grows.
  for (int32_t i = 0; i < 45; ++i) ValueMapSet(map_, VariantFromInt32(i), VariantFromInt32(i));
  EXPECT_EQ(map_->bucketCount, 61u) << "45 = 61 * 3 / 4 entries still fit";
  ValueMapSet(map_, VariantFromInt32(45), VariantFromInt32(45));
  EXPECT_EQ(map_->bucketCount, kValueMapPrimes[0]) << "the 46th key resizes";
  EXPECT_EQ(map_->entries.growStep, kValueMapPrimes[0] / 4);

  // A nonzero count turns automatic sizing off. The entries already stored must be spread over the
  // 7 buckets again, and 300 keys later share them, so the lookups below walk long chains.
  ValueMapSetBinCount(map_, 7);
  EXPECT_EQ(map_->bucketCount, 7u);
  for (int32_t i = 46; i < 300; ++i) ValueMapSet(map_, VariantFromInt32(i), VariantFromInt32(i));
  EXPECT_EQ(map_->bucketCount, 7u) << "a fixed count stays under load";
  for (int32_t i = 0; i < 300; ++i) {
    ASSERT_TRUE(ValueMapHasKey(map_, VariantFromInt32(i))) << i;
  }

  // Zero restores automatic sizing and resizes at once, using the number of entries present,
  // without waiting for the next insertion.
  ValueMapSetBinCount(map_, 0);
  EXPECT_EQ(map_->bucketCount, kValueMapPrimes[2]) << "300 * 4 / 3 = 400 -> third prime";
  for (int32_t i = 0; i < 300; ++i) {
    VariantValue v = ValueMapGet(map_, VariantFromInt32(i));
    ASSERT_EQ(v, VariantFromInt32(i)) << i;
  }
  ValueMapClear(map_);
  EXPECT_EQ(ValueMapCount(map_), 0u);
  // Clearing also gives up the larger table: the map is back at 61 buckets, and the grow step is
  // 61 / 4 = 15.
  EXPECT_EQ(map_->bucketCount, 61u);
  EXPECT_EQ(map_->fixedBucketCount, 0);
  EXPECT_EQ(map_->entries.growStep, 15u);
}

TEST_F(ValueMapTest, KeysAndValuesAreArraysOfDynamicValues) {
  RuntimeArray* empty = ValueMapKeys(map_);
  ASSERT_NE(empty, nullptr);
  // An empty map gives a real array whose upper bound is -1, not null, and the caller still has to
  // release it.
  EXPECT_EQ(ArrayUBound(empty), -1);
  ArrayRelease(empty);

  // Immediates and tagged strings: an object array would treat them as
  // object pointers.
  VariantValue name = Str("name");
  VariantValue pi = VariantFromDouble(3.14);
  kept_.push_back(pi);
  ValueMapSet(map_, VariantFromInt32(1), name);
  ValueMapSet(map_, name, pi);
  ValueMapSet(map_, kVariantTrue, 0);
  RuntimeArray* keys = ValueMapKeys(map_);
  RuntimeArray* values = ValueMapValues(map_);
  ASSERT_TRUE(keys && values);
  EXPECT_EQ(ArrayKindOf(keys), kArrayKindVariant);
  EXPECT_EQ(ArrayUBound(values), 2);
  // Both arrays follow entry order, so k[i] and v[i] belong to the same entry.
  auto* k = static_cast<VariantValue*>(keys->data);
  auto* v = static_cast<VariantValue*>(values->data);
  EXPECT_EQ(k[0], VariantFromInt32(1));
  EXPECT_EQ(k[1], name);
  EXPECT_EQ(k[2], kVariantTrue);
  EXPECT_EQ(v[0], name);
  EXPECT_EQ(v[1], pi);
  EXPECT_EQ(v[2], 0u) << "a nil value leaves its element nil";
  EXPECT_EQ(Record(name)->count, 5) << "kept, key, value, and one per array";
  ArrayRelease(keys);
  ArrayRelease(values);
  // Releasing the arrays returns their two references. What remains is one in kept_, one as a key
  // and one as a value.
  EXPECT_EQ(Record(name)->count, 3);
}

TEST_F(ValueMapTest, DestroyingTheMapReleasesEverything) {
  ValueMap* other = ValueMapNew();
  VariantValue key = Str("key"), value = Str("value");
  RuntimeObject* object = NewObject(&gPlainClass);
  VariantValue objectValue = VariantFromObject(object);
  // The variant holds its own reference, so dropping the creator's leaves a count of 1. Using the
  // object once as a value and once as a key then brings it to 3.
  ObjectRelease(object);
  kept_.push_back(objectValue);
  ValueMapSet(other, key, objectValue);
  ValueMapSet(other, objectValue, value);
  EXPECT_EQ(object->count, 3);
  // The map is itself a counted object, and releasing its last reference through the header frees
  // the entries with their keys and values.
  ObjectRelease(&other->header);
  EXPECT_EQ(object->count, 1);
  EXPECT_EQ(Record(key)->count, 1);
  EXPECT_EQ(Record(value)->count, 1);
}

TEST_F(ValueMapTest, NilMapRaisesNilObject) {
  RaiseCapture capture;
  ValueMapSet(nullptr, 0, 0);
  EXPECT_EQ(ValueMapGet(nullptr, 0), 0u);
  EXPECT_EQ(ValueMapKeys(nullptr), nullptr);
  // Each of the three calls raises once for the null map and then returns without touching it.
  EXPECT_EQ(capture.count(), 3u);
  EXPECT_EQ(capture.lastClassName(), "NilObjectException");
}

}  // namespace
