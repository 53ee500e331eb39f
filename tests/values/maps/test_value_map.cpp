// The value map: semantics with observable counts, sizing, entries by index
// and the key and value arrays.
#include <cstdlib>
#include <string>
#include <vector>

#include "core/base/memory.h"
#include "values/arrays/array.h"
#include "core/strings/string_core.h"
#include "values/maps/value_map.h"
#include "values/variants/variant_services.h"
#include "tests/support/harness.h"
#include "tests/support/plain_class.h"
#include "tests/support/runtime_class_builder.h"
#include "tests/values/kept_variants_test.h"

namespace {

// Exercises the value map through its public calls and its internal steps, using reference counts,
// entry indexes, bucket counts and captured raises as evidence. The fixture gives each test a new
// map, and values handed to Keep stay alive until after that map is released, so a count of 1
// means the map has let go. A second fixture stores objects whose finaliser calls back into the
// map. Test and finaliser talk through one global probe, which must be filled in after the entries
// are stored and before the operation under test, and reset afterwards.
class ValueMapTest : public KeptVariantsTest {
 protected:
  void SetUp() override {
    LeakCheckedTest::SetUp();
    map_ = ValueMapNew();
    ASSERT_NE(map_, nullptr);
  }
  // The map goes first, while the kept values still hold their own references; the base class then
  // releases those and does its leak check. In the other order the map would still count as live
  // memory at the check.
  void TearDown() override {
    ObjectRelease(&map_->header);
    KeptVariantsTest::TearDown();
  }
  // Hides the base version so that strings default to ASCII here. The value is still kept, so
  // callers must not release it.
  VariantValue StringValue(const char* text) {
    return KeptVariantsTest::StringValue(text, Encoding::ASCII);
  }
  // Adds no reference, so reading a count through it does not disturb that count.
  StringRecord* Record(VariantValue v) { return VariantStringPayload(v); }
  ValueMap* map_ = nullptr;
};

TEST_F(ValueMapTest, SetGetReplaceAndOwnership) {
  VariantValue key = StringValue("k"), v1 = StringValue("one"), v2 = StringValue("two");
  ValueMapSet(map_, key, v1);
  // One reference belongs to the fixture and one to the map's node.
  EXPECT_EQ(Record(key)->count, 2) << "the node holds the key";
  EXPECT_EQ(Record(v1)->count, 2);
  ValueMapSet(map_, VariantFromInt32(7), VariantFromInt32(70));

  ValueMapSet(map_, key, v2);
  EXPECT_EQ(Record(v1)->count, 1) << "the replaced value is released once";
  EXPECT_EQ(Record(v2)->count, 2);
  EXPECT_EQ(Record(key)->count, 2) << "the entry keeps its first key";
  EXPECT_EQ(ValueMapCount(map_), 2u);
  VariantValue k0 = ValueMapKeyAt(map_, 0);
  EXPECT_EQ(k0, key) << "replacing keeps the entry index";
  // KeyAt returned its own reference to the key, which would otherwise leak and spoil later
  // counts.
  VariantRelease(k0);

  VariantValue got = ValueMapGet(map_, key);
  EXPECT_EQ(got, v2);
  // Three holders: the fixture, the node and the caller of Get.
  EXPECT_EQ(Record(v2)->count, 3) << "Get gives the caller a reference";
  VariantRelease(got);
  EXPECT_TRUE(ValueMapHasKey(map_, key));
  EXPECT_FALSE(ValueMapHasKey(map_, StringValue("other")));
}

TEST_F(ValueMapTest, KeysMatchAcrossKinds) {
  VariantValue boxed = VariantFromInt64(1);
  kept_.push_back(boxed);
  ValueMapSet(map_, VariantFromInt32(1), StringValue("int"));
  EXPECT_TRUE(ValueMapHasKey(map_, boxed)) << "Int64 1 is the key Int32 1";
  VariantValue dbl = VariantFromDouble(1.0);
  kept_.push_back(dbl);
  // The double 1.0 equals the existing key Int32 1, so this replaces a value and the count below
  // stays at 1.
  ValueMapSet(map_, dbl, StringValue("double"));
  EXPECT_EQ(ValueMapCount(map_), 1u);
  ValueMapSet(map_, StringValue("Name"), VariantFromInt32(1));
  EXPECT_TRUE(ValueMapHasKey(map_, StringValue("NAME"))) << "letter case of ASCII is ignored";
  // Nil, written as 0, is an ordinary key. It becomes the third entry after 1 and "Name".
  ValueMapSet(map_, 0, StringValue("nil key"));
  EXPECT_TRUE(ValueMapHasKey(map_, 0));
  EXPECT_EQ(ValueMapCount(map_), 3u);
}

TEST_F(ValueMapTest, MissingKeysRaiseOrGiveTheDefault) {
  RaiseCapture capture;
  VariantValue fallback = StringValue("default");
  EXPECT_EQ(ValueMapGet(map_, StringValue("absent")), 0u);
  EXPECT_EQ(capture.count(), 1u);
  EXPECT_EQ(capture.lastClassName(), "KeyNotFoundException");

  // Lookup differs from Get in that a missing key does not raise: the capture holds 1 before this
  // call, and the failed Remove below brings it to just 2.
  VariantValue got = ValueMapLookup(map_, StringValue("absent"), fallback);
  EXPECT_EQ(got, fallback);
  EXPECT_EQ(Record(fallback)->count, 2) << "the default comes back with +1";
  VariantRelease(got);

  ValueMapRemove(map_, StringValue("absent"));
  EXPECT_EQ(capture.count(), 2u);
  EXPECT_EQ(capture.lastClassName(), "KeyNotFoundException");

  ValueMapSet(map_, StringValue("present"), VariantFromInt32(5));
  EXPECT_EQ(ValueMapLookup(map_, StringValue("present"), fallback), VariantFromInt32(5));
  EXPECT_EQ(capture.count(), 2u);
}

TEST_F(ValueMapTest, RemoveMovesTheLastEntryIntoTheHole) {
  VariantValue k1 = StringValue("k1"), k2 = StringValue("k2"), k3 = StringValue("k3"), value = StringValue("v");
  for (VariantValue k : {k1, k2, k3}) ValueMapSet(map_, k, value);
  // One reference from the fixture plus one from each of the three nodes that share the value.
  EXPECT_EQ(Record(value)->count, 4);
  ValueMapRemove(map_, k1);
  EXPECT_EQ(Record(k1)->count, 1) << "key released";
  EXPECT_EQ(Record(value)->count, 3) << "value released";
  // Indexes are not a stable order. Removing k1 at index 0 moves the last entry, k3, from index 2
  // to 0, while k2 stays at 1.
  VariantValue first = ValueMapKeyAt(map_, 0), second = ValueMapKeyAt(map_, 1);
  EXPECT_EQ(first, k3);
  EXPECT_EQ(second, k2);
  VariantRelease(first);
  VariantRelease(second);
  EXPECT_FALSE(ValueMapHasKey(map_, k1));
  EXPECT_TRUE(ValueMapHasKey(map_, k3)) << "the moved entry is still found";
  ValueMapRemove(map_, k3);
  ValueMapRemove(map_, k2);
  EXPECT_EQ(ValueMapCount(map_), 0u);
}

TEST_F(ValueMapTest, EntriesByIndexCheckBoundsUnsigned) {
  ValueMapSet(map_, VariantFromInt32(10), VariantFromInt32(100));
  ValueMapSet(map_, VariantFromInt32(20), VariantFromInt32(200));
  RaiseCapture capture;
  // Read as unsigned, -1 becomes 4294967295, so a single comparison with the count of 2 can refuse
  // both ends of the range.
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
    // A bad index raises twice per row, once from KeyAt and once from ValueAt. A key of 0 can mark
    // the raising rows because neither stored key is nil.
    EXPECT_EQ(capture.count() - before, r.key ? 0u : 2u) << r.index;
    if (!r.key) {
      EXPECT_EQ(capture.lastClassName(), "OutOfBoundsException");
    }
  }
}

TEST_F(ValueMapTest, GrowsAtThreeQuartersAndHonoursAFixedCount) {
  EXPECT_EQ(map_->bucketCount, kValueMapInitialBuckets);
  // 61 * 3 / 4 is 45 in integer arithmetic, so these inserts land exactly on the limit without
  // crossing it.
  for (int32_t i = 0; i < 45; ++i) ValueMapSet(map_, VariantFromInt32(i), VariantFromInt32(i));
  EXPECT_EQ(map_->bucketCount, 61u) << "45 = 61 * 3 / 4 entries still fit";
  ValueMapSet(map_, VariantFromInt32(45), VariantFromInt32(45));
  EXPECT_EQ(map_->bucketCount, kValueMapPrimes[0]) << "the 46th key resizes";
  EXPECT_EQ(map_->entries.growStep, kValueMapPrimes[0] / 4);

  // A non-zero count pins the table at that size and turns off growth by load.
  ValueMapSetBinCount(map_, 7);
  EXPECT_EQ(map_->bucketCount, 7u);
  for (int32_t i = 46; i < 300; ++i) ValueMapSet(map_, VariantFromInt32(i), VariantFromInt32(i));
  EXPECT_EQ(map_->bucketCount, 7u) << "a fixed count stays under load";
  // With 300 keys in 7 buckets the chains average about 43 nodes, so this also tests finding keys
  // deep in a chain.
  for (int32_t i = 0; i < 300; ++i) {
    ASSERT_TRUE(ValueMapHasKey(map_, VariantFromInt32(i))) << i;
  }

  // Zero returns to automatic sizing and picks a size for the entries already held; the loop below
  // proves that they survived the re-linking.
  ValueMapSetBinCount(map_, 0);
  EXPECT_EQ(map_->bucketCount, kValueMapPrimes[2]) << "300 * 4 / 3 = 400 -> third prime";
  for (int32_t i = 0; i < 300; ++i) {
    VariantValue v = ValueMapGet(map_, VariantFromInt32(i));
    ASSERT_EQ(v, VariantFromInt32(i)) << i;
  }
  // Clearing restores the starting sizes as well as dropping the entries: 61 buckets and a grow
  // step of 61 / 4 = 15.
  ValueMapClear(map_);
  EXPECT_EQ(ValueMapCount(map_), 0u);
  EXPECT_EQ(map_->bucketCount, 61u);
  EXPECT_EQ(map_->fixedBucketCount, 0);
  EXPECT_EQ(map_->entries.growStep, 15u);
}

TEST_F(ValueMapTest, KeysAndValuesAreArraysOfDynamicValues) {
  RuntimeArray* empty = ValueMapKeys(map_);
  ASSERT_NE(empty, nullptr);
  // An upper bound of -1 means no elements. The caller gets a real array even from an empty map,
  // and has to release it.
  EXPECT_EQ(ArrayUBound(empty), -1);
  ArrayRelease(empty);

  // Immediates and tagged strings: an object array would treat them as
  // object pointers.
  VariantValue name = StringValue("name");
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
  // The elements are raw dynamic values in entry order, so keys and values at the same position
  // belong together.
  auto* k = static_cast<VariantValue*>(keys->data);
  auto* v = static_cast<VariantValue*>(values->data);
  EXPECT_EQ(k[0], VariantFromInt32(1));
  EXPECT_EQ(k[1], name);
  EXPECT_EQ(k[2], kVariantTrue);
  EXPECT_EQ(v[0], name);
  EXPECT_EQ(v[1], pi);
  EXPECT_EQ(v[2], 0u) << "a nil value leaves its element nil";
  // The string is the value of entry 0 and the key of entry 1. With the fixture's reference that
  // makes 3, and each array adds its own.
  EXPECT_EQ(Record(name)->count, 5) << "kept, key, value, and one per array";
  ArrayRelease(keys);
  ArrayRelease(values);
  EXPECT_EQ(Record(name)->count, 3);
}

TEST_F(ValueMapTest, DestroyingTheMapReleasesEverything) {
  ValueMap* other = ValueMapNew();
  VariantValue key = StringValue("key"), value = StringValue("value");
  RuntimeObject* object = NewObject(&g_plainClass);
  VariantValue objectValue = VariantFromObject(object);
  // The dynamic value took its own reference, so the creation reference can go. The raw pointer
  // stays valid through the value kept below.
  ObjectRelease(object);
  kept_.push_back(objectValue);
  ValueMapSet(other, key, objectValue);
  ValueMapSet(other, objectValue, value);
  // Held by the fixture, as the value of the first entry and as the key of the second. Destroying
  // the map must drop the last two.
  EXPECT_EQ(object->count, 3);
  ObjectRelease(&other->header);
  EXPECT_EQ(object->count, 1);
  EXPECT_EQ(Record(key)->count, 1);
  EXPECT_EQ(Record(value)->count, 1);
}

// What the finaliser of a value held by a map does to that map, and what it
// saw there.
struct FinaliserProbe {
  ValueMap* map = nullptr;
  // Reads the map saw, in order: HasKey of key 1, HasKey of key 2, KeyAt(0),
  // the entry count, Lookup of key 1 (fallback -1).
  bool reads = false;
  // The starting values here and below are ones an empty map would not give, so a finaliser that
  // skipped its reads cannot pass the checks by accident.
  bool hasKey1 = true, hasKey2 = true;
  VariantValue keyAt0 = 1, lookup1 = 1;
  uint32_t count = 99;
  size_t raises = 0;
  // Changes: remove `removeKey` (when not 0), store `setKey` -> `setValue`
  // (when setKey is not 0).
  VariantValue removeKey = 0, setKey = 0, setValue = 0;
  int runs = 0;
};
// Global because the finaliser receives nothing that could lead it to the running test.
FinaliserProbe g_probe;

// Runs while the object's last reference is being dropped. The reads come first, then the changes,
// and the lookup of key 1 comes last, so it reports the map as the finaliser leaves it.
void ProbeDestruct(void*, RuntimeObject*) {
  FinaliserProbe& p = g_probe;
  ++p.runs;
  // Without a map the run is counted and nothing else happens, which lets probed objects die
  // harmlessly outside the measured step.
  if (!p.map) return;
  // A capture of its own keeps the count to raises made inside this finaliser.
  RaiseCapture capture;
  if (p.reads) {
    p.hasKey1 = ValueMapHasKey(p.map, VariantFromInt32(1));
    p.hasKey2 = ValueMapHasKey(p.map, VariantFromInt32(2));
    p.keyAt0 = ValueMapKeyAt(p.map, 0);
    VariantRelease(p.keyAt0);
    p.count = ValueMapCount(p.map);
  }
  // Since 0 stands for "do nothing", the nil key cannot be used as a probe key.
  if (p.removeKey) ValueMapRemove(p.map, p.removeKey);
  if (p.setKey) ValueMapSet(p.map, p.setKey, p.setValue);
  p.lookup1 = ValueMapLookup(p.map, VariantFromInt32(1), VariantFromInt32(-1));
  p.raises = capture.count();
}
const ClassDescriptorOperations kProbeOps = {nullptr, &ProbeDestruct};

class ValueMapFinaliserTest : public ValueMapTest {
 protected:
  void SetUp() override {
    ValueMapTest::SetUp();
    cls_.Descriptor(&descriptor_);
    descriptor_.linkedClass = cls_;
    g_probe = {};
  }
  // The probe is cleared before the map is released, so a probed object that dies in that release
  // does not call into a map being torn down.
  void TearDown() override {
    g_probe = {};
    ValueMapTest::TearDown();
  }
  // A dynamic value holding a new probed object; the map it is stored in
  // holds its only reference once the test lets go of the returned value.
  VariantValue Probed() {
    RuntimeObject* object = NewObject(cls_);
    VariantValue value = VariantFromObject(object);
    // Drops the creation reference, leaving the returned value as the one owner. The test must
    // release it after storing it, or the finaliser will not run inside the operation being
    // tested.
    ObjectRelease(object);
    return value;
  }
  RuntimeClassBuilder cls_{"ProbedValue"};
  ClassDescriptor descriptor_ = {&kProbeOps, nullptr, 0, 4, "ProbedValue", nullptr, 0, nullptr,
                                 nullptr};
};

// Emptying a map releases what it held; a finaliser that reads the map then
// must find it empty, not walk nodes that are being freed.
TEST_F(ValueMapFinaliserTest, EmptyingTheMapSettlesItBeforeReleasing) {
  struct Row {
    bool destruct;       // false: ValueMapClear
    int probedEntry;     // the entry whose value is the probed object
    const char* why;
  } rows[] = {
      {false, 0, "clear; the finaliser runs before the other node is freed"},
      {false, 1, "clear; the finaliser runs after the first node was freed"},
      {true, 0, "destruct; the finaliser runs before the other node is freed"},
      {true, 1, "destruct; the finaliser runs after the first node was freed"},
  };
  for (const Row& r : rows) {
    // Each row needs its own map, because the destruct rows use it up.
    ValueMap* map = ValueMapNew();
    ASSERT_NE(map, nullptr);
    VariantValue probed = Probed();
    RuntimeObject* plainObject = NewObject(&g_plainClass);
    VariantValue plain = VariantFromObject(plainObject);
    ObjectRelease(plainObject);
    // The other entry holds an object too, and the probed one is placed first or second, so the
    // finaliser is tried at both points of the release loop.
    ValueMapSet(map, VariantFromInt32(1), r.probedEntry == 0 ? probed : plain);
    ValueMapSet(map, VariantFromInt32(2), r.probedEntry == 0 ? plain : probed);
    VariantRelease(probed);
    VariantRelease(plain);
    // Filled in after the inserts and releases, so just the emptying below is observed.
    g_probe = {};
    g_probe.map = map;
    g_probe.reads = true;
    if (r.destruct) {
      ObjectRelease(&map->header);
    } else {
      ValueMapClear(map);
    }
    EXPECT_EQ(g_probe.runs, 1) << r.why;
    EXPECT_FALSE(g_probe.hasKey1) << r.why;
    EXPECT_FALSE(g_probe.hasKey2) << r.why;
    EXPECT_EQ(g_probe.keyAt0, 0u) << r.why;
    EXPECT_EQ(g_probe.count, 0u) << r.why;
    EXPECT_EQ(g_probe.lookup1, VariantFromInt32(-1)) << r.why;
    // The finaliser's HasKey, Count and Lookup calls must not raise, which leaves KeyAt as the
    // single source.
    EXPECT_EQ(g_probe.raises, 1u) << "KeyAt(0) of an empty map is out of bounds; " << r.why;
    // After a destruct the pointer is dead, so the map may be inspected and released in the clear
    // rows alone.
    if (!r.destruct) {
      EXPECT_EQ(map->bucketCount, kValueMapInitialBuckets) << r.why;
      EXPECT_EQ(ValueMapCount(map), 0u) << r.why;
      g_probe = {};
      ObjectRelease(&map->header);
    }
  }
}

// A value's finaliser may change the map that released it: by then the
// operation has finished and the map is no longer busy.
TEST_F(ValueMapFinaliserTest, FinalisersCanChangeTheMapThatReleasedThem) {
  enum Op { kReplace, kRemove, kClear };
  struct Row {
    Op op;
    VariantValue removeKey, setKey;
    VariantValue lookup1;  // what the finaliser finds for key 1
    uint32_t countAfter;
    bool hasKey2After, hasKey3After;
    const char* why;
  } rows[] = {
      {kReplace, 0, 0, VariantFromInt32(10), 2, true, false,
       "the old value dies after the new one is stored"},
      {kReplace, VariantFromInt32(2), 0, VariantFromInt32(10), 1, false, false,
       "the old value's finaliser removes another key"},
      {kRemove, VariantFromInt32(2), 0, VariantFromInt32(-1), 0, false, false,
       "the removed value's finaliser removes another key"},
      {kRemove, 0, VariantFromInt32(3), VariantFromInt32(-1), 2, true, true,
       "the removed value's finaliser stores a key"},
      {kClear, 0, VariantFromInt32(3), VariantFromInt32(-1), 1, false, true,
       "a cleared value's finaliser stores into the cleared map"},
  };
  for (const Row& r : rows) {
    // Starts the row with an empty map. The probe was reset at the end of the previous row, so no
    // finaliser touches the map here.
    ValueMapClear(map_);
    VariantValue probed = Probed();
    ValueMapSet(map_, VariantFromInt32(1), probed);
    ValueMapSet(map_, VariantFromInt32(2), VariantFromInt32(20));
    // From here the map owns the probed object alone, so replacing, removing or clearing key 1
    // runs its finaliser at once.
    VariantRelease(probed);
    g_probe = {};
    g_probe.map = map_;
    g_probe.removeKey = r.removeKey;
    g_probe.setKey = r.setKey;
    g_probe.setValue = VariantFromInt32(30);
    switch (r.op) {
      // The new value 10 must be in place before the old one is released, which is why the
      // finaliser's lookup of key 1 finds 10 and not the fallback -1.
      case kReplace: ValueMapSet(map_, VariantFromInt32(1), VariantFromInt32(10)); break;
      case kRemove: ValueMapRemove(map_, VariantFromInt32(1)); break;
      case kClear: ValueMapClear(map_); break;
    }
    EXPECT_EQ(g_probe.runs, 1) << r.why;
    EXPECT_EQ(g_probe.lookup1, r.lookup1) << r.why;
    EXPECT_EQ(g_probe.raises, 0u) << r.why;
    // For example, removing key 1 leaves key 2, and the finaliser then stores key 3, giving 2.
    // After a clear, the same store gives 1.
    EXPECT_EQ(ValueMapCount(map_), r.countAfter) << r.why;
    EXPECT_EQ(bool(ValueMapHasKey(map_, VariantFromInt32(2))), r.hasKey2After) << r.why;
    EXPECT_EQ(bool(ValueMapHasKey(map_, VariantFromInt32(3))), r.hasKey3After) << r.why;
    g_probe = {};
  }
}

// The steps of the operations, called as entry points with nodes made by
// the caller.
TEST_F(ValueMapTest, StepsAsEntryPoints) {
  // Builds a node as the map would, with its own references to key and value. The index 77 is a
  // dummy that insertion must overwrite. A successful insert takes over the node, so the test must
  // not free it while it is linked.
  auto makeNode = [](VariantValue key, VariantValue value) {
    auto* node = static_cast<ValueMapNode*>(RtAlloc(sizeof(ValueMapNode)));
    VariantRetain(key);
    VariantRetain(value);
    *node = {key, value, ValueHash(key, 0), 77, nullptr};
    return node;
  };
  VariantValue key = StringValue("key"), same = StringValue("KEY"), v1 = StringValue("one"), v2 = StringValue("two");

  ValueMapNode* first = makeNode(key, v1);
  ValueMapInsertNode(map_, first);
  EXPECT_EQ(ValueMapCount(map_), 1u);
  EXPECT_EQ(first->index, 0u) << "a new node gets the entry count as its index";
  EXPECT_EQ(map_->buckets[first->hash % map_->bucketCount], first) << "at its chain's head";
  EXPECT_EQ(Record(key)->count, 2);

  // "KEY" equals "key" because letter case is ignored. The node's pointer is deliberately not
  // saved, since the insert frees the node once its value has moved into the first entry.
  ValueMapInsertNode(map_, makeNode(same, v2));
  EXPECT_EQ(ValueMapCount(map_), 1u) << "an equal key replaces the value";
  EXPECT_EQ(first->value, v2);
  EXPECT_EQ(first->key, key) << "the entry keeps its first key";
  EXPECT_EQ(Record(same)->count, 1) << "the second node is freed with its key";
  EXPECT_EQ(Record(v1)->count, 1) << "and with the old value";
  EXPECT_EQ(Record(v2)->count, 2);

  // The grow step is a quarter of the bucket count with a ceiling: 7 / 4 gives 1, while 4100 / 4
  // would be 1025 and is held at 1024.
  struct RehashRow {
    int32_t n;
    uint32_t buckets, growStep;
    const char* why;
  } rehashRows[] = {
      {7, 7, 1, "an explicit count"},
      {4100, 4100, 1024, "the grow step stops at 1024"},
      {0, kValueMapPrimes[0], kValueMapPrimes[0] / 4, "automatic: the first prime for 1 entry"},
      {-5, kValueMapPrimes[0], kValueMapPrimes[0] / 4, "below 1 is automatic too"},
  };
  for (const RehashRow& r : rehashRows) {
    ValueMapRehash(map_, r.n);
    EXPECT_EQ(map_->bucketCount, r.buckets) << r.why;
    EXPECT_EQ(map_->entries.growStep, r.growStep) << r.why;
    EXPECT_EQ(map_->fixedBucketCount, 0) << "the fixed-count flag is left alone; " << r.why;
    EXPECT_TRUE(ValueMapHasKey(map_, key)) << "nodes are re-linked; " << r.why;
  }

  ValueMapNode* second = makeNode(VariantFromInt32(2), VariantFromInt32(20));
  ValueMapInsertNode(map_, second);
  // Unlinking takes the node out of its chain and the entry list but frees nothing, so the pointer
  // can still be used below.
  EXPECT_TRUE(ValueMapUnlink(map_, first));
  EXPECT_EQ(ValueMapCount(map_), 1u);
  EXPECT_EQ(second->index, 0u) << "the last entry moves into the hole";
  EXPECT_FALSE(ValueMapHasKey(map_, key));
  EXPECT_FALSE(ValueMapUnlink(map_, first)) << "a node not in its chain";
  // One reference is the fixture's and the other is the detached node's, so the test has to
  // release the key, the value and then the node itself.
  EXPECT_EQ(Record(key)->count, 2) << "an unlinked node stays the caller's";
  VariantRelease(first->key);
  VariantRelease(first->value);
  RtFree(first);

  RaiseCapture capture;
  ValueMapInsertNode(nullptr, nullptr);
  ValueMapRehash(nullptr, 0);
  // The nil map is reported before the node matters: the second node is still linked in the real
  // map, and it stays there for TearDown to free.
  EXPECT_FALSE(ValueMapUnlink(nullptr, second));
  EXPECT_EQ(capture.count(), 3u);
  EXPECT_EQ(capture.lastClassName(), "NilObjectException");
}

TEST_F(ValueMapTest, NilMapRaisesNilObject) {
  RaiseCapture capture;
  ValueMapSet(nullptr, 0, 0);
  // After a nil-map raise the call still returns, giving nil here and a null array from Keys.
  EXPECT_EQ(ValueMapGet(nullptr, 0), 0u);
  EXPECT_EQ(ValueMapKeys(nullptr), nullptr);
  EXPECT_EQ(capture.count(), 3u);
  EXPECT_EQ(capture.lastClassName(), "NilObjectException");
}

}  // namespace
