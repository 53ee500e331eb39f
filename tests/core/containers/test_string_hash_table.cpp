// StringHashTable: keys, ordered iteration that survives removal, growth,
// destruction with live iterators.
#include <cstring>
#include <string>
#include <vector>

#include "core/strings/string_core.h"
#include "core/containers/string_hash_table.h"
#include "tests/support/harness.h"
#include "tests/support/strings.h"

namespace {

// The caller owns the returned record and must release it. The length comes from strlen and so
// ends at the first zero byte. UTF-16 text, whose ASCII units each hold a zero byte, therefore
// goes to StringMake directly with a byte count.
StringRecord* Key(const char* text, TextEncoding encoding = Encoding::ASCII) {
  return StringMake(text, uint32_t(std::strlen(text)), encoding);
}

// Packs a small integer into the table's pointer-sized value, which is compared but never
// dereferenced. V(0) equals a null pointer.
void* V(intptr_t v) { return reinterpret_cast<void*>(v); }

class StringHashTableTest : public LeakCheckedTest {
 protected:
  // Gives up its own key reference right after the insertion. The tests read node keys later, so
  // the table has to keep a key that doesn't depend on the caller's.
  void Insert(StringHashTable& t, const char* key, intptr_t value) {
    StringRecord* k = Key(key);
    StringHashTableInsert(&t, k, V(value));
    StringRelease(k);
  }
  // The result is saved first because the key must stay alive until the removal has finished.
  bool Remove(StringHashTable& t, const char* key) {
    StringRecord* k = Key(key);
    const bool removed = StringHashTableRemove(&t, k);
    StringRelease(k);
    return removed;
  }
  // Advances and records the key it stands on.
  static std::string Step(StringHashTableIterator* it) {
    // The key is read only after a successful advance. A failed one gives "(end)", so a list of
    // visits can show where iteration stopped.
    return StringHashTableIteratorNext(it) ? BytesOf(StringHashTableIteratorKey(it)) : "(end)";
  }
};

TEST_F(StringHashTableTest, KeyTable) {
  StringHashTable folding;
  StringHashTableCaseSensitive sensitive;
  StringRecord* key = Key("Key");
  StringRecord* upper = Key("KEY");
  StringRecord* utf8 = Key("Key", Encoding::UTF8);
  const char16_t units[] = u"Key";
  // The length is in bytes: three units of two bytes make 6, without the terminator.
  StringRecord* utf16 = StringMake(units, 6, Encoding::UTF16);
  // The two letters differ only in their second UTF-8 byte, A9 against 89. Folding covers just A
  // to Z, so they remain separate keys.
  StringRecord* eAcute = Key("\xC3\xA9", Encoding::UTF8);
  StringRecord* eAcuteUpper = Key("\xC3\x89", Encoding::UTF8);

  // Four insertions give three entries: KEY folds onto Key, replaces its value 1 with 2 and leaves
  // the stored spelling alone.
  StringHashTableInsert(&folding, key, V(1));
  StringHashTableInsert(&folding, upper, V(2));
  StringHashTableInsert(&folding, eAcute, V(3));
  StringHashTableInsert(&folding, eAcuteUpper, V(4));
  EXPECT_EQ(folding.entryCount, 3u) << "Key and KEY are one entry; é and É are two";
  EXPECT_EQ(BytesOf(folding.first->key), "Key") << "the first spelling stays";
  EXPECT_EQ(folding.first->key->encoding, Encoding::UTF8) << "stored keys are UTF-8";

  struct Row {
    StringHashTable* table;
    StringRecord* key;
    bool found;
    intptr_t value;
    const char* why;
  } rows[] = {
      {&folding, key, true, 2, "replaced value"},
      {&folding, upper, true, 2, "case folded"},
      {&folding, utf8, true, 2, "ASCII and UTF-8 with the same bytes"},
      {&folding, utf16, true, 2, "a UTF-16 key is converted"},
      {&folding, eAcute, true, 3, "é"},
      {&folding, eAcuteUpper, true, 4, "É is not folded"},
      {&sensitive, key, false, 0, "empty table"},
  };
  for (const Row& row : rows) {
    // Reset for each row, so a value left by an earlier hit can't pass for this row's result. The
    // row that misses expects V(0), which is null.
    void* value = nullptr;
    EXPECT_EQ(StringHashTableLookup(row.table, row.key, &value), RtBool(row.found)) << row.why;
    EXPECT_EQ(value, V(row.value)) << row.why;
  }

  // Filled only after the loop, because the last row needs this table to be empty.
  StringHashTableInsert(&sensitive, key, V(1));
  StringHashTableInsert(&sensitive, upper, V(2));
  EXPECT_EQ(sensitive.entryCount, 2u) << "the case-sensitive kind keeps both";
  void* value = nullptr;
  // The UTF-16 units spell "Key", so the exact-case match must give 1 and not the 2 stored under
  // "KEY".
  EXPECT_TRUE(StringHashTableLookup(&sensitive, utf16, &value));
  EXPECT_EQ(value, V(1));
  for (StringRecord* r : {key, upper, utf8, utf16, eAcute, eAcuteUpper}) StringRelease(r);
}

TEST_F(StringHashTableTest, HashFoldsAsciiLettersOfSignedBytes) {
  StringRecord* lower = Key("ab\xE9");
  StringRecord* upper = Key("AB\xE9");
  // h = ((0 * 31 + 'A') * 31 + 'B') * 31 + (signed) 0xE9
  const uint32_t expected = (uint32_t('A') * 31 + 'B') * 31 + uint32_t(int32_t(int8_t(0xE9)));
  // Worked through: 65 * 31 + 66 = 2081, times 31 is 64511, and the last byte counts as -23,
  // giving 64488. Read as unsigned 233 it would give 64744, so the signedness of the byte is part
  // of the expected hash.
  EXPECT_EQ(StringHashCaseInsensitive(lower), expected);
  EXPECT_EQ(StringHashCaseInsensitive(upper), expected);
  EXPECT_NE(StringHashCaseSensitive(lower), expected);
  EXPECT_EQ(StringHashCaseInsensitive(nullptr), 0u);
  StringRelease(lower);
  StringRelease(upper);
}

TEST_F(StringHashTableTest, RemovalWhileIterating) {
  // The run member is a plain function pointer, so the lambdas can't capture anything. The table,
  // both iterators and the list of visits all arrive as parameters.
  struct Scenario {
    const char* why;
    std::vector<std::string> visits;
    void (*run)(StringHashTable&, StringHashTableIterator*, StringHashTableIterator*,
                std::vector<std::string>&);
  } scenarios[] = {
      {"removing B through the table while standing on B: next is C",
       {"A", "B", "C", "(end)"},
       [](StringHashTable& t, StringHashTableIterator* it, StringHashTableIterator*,
          std::vector<std::string>& v) {
         v.push_back(Step(it));
         v.push_back(Step(it));
         StringRecord* b = Key("B");
         // This frees the node the iterator stands on, so the iterator must already have been
         // moved to a place from which the next advance reaches C.
         EXPECT_TRUE(StringHashTableRemove(&t, b));
         StringRelease(b);
         v.push_back(Step(it));
         v.push_back(Step(it));
       }},
      {"removing through the iterator at A: next stands on B; a second remove does nothing",
       {"A", "B", "C", "(end)"},
       [](StringHashTable& t, StringHashTableIterator* it, StringHashTableIterator*,
          std::vector<std::string>& v) {
         v.push_back(Step(it));
         StringHashTableIteratorRemove(it);
         // The iterator no longer stands on a visited node. If this call took B as well, the count
         // below would be 1 and B would be absent from the visits.
         StringHashTableIteratorRemove(it);
         EXPECT_EQ(t.entryCount, 2u);
         v.push_back(Step(it));
         v.push_back(Step(it));
         v.push_back(Step(it));
       }},
      {"a fresh iterator, A removed through the table: the first advance stands on B",
       {"B", "C", "(end)"},
       [](StringHashTable& t, StringHashTableIterator* it, StringHashTableIterator*,
          std::vector<std::string>& v) {
         StringRecord* a = Key("A");
         // The iterator hasn't been advanced yet, but its starting point was the front of the
         // list, which is the node that goes away here.
         StringHashTableRemove(&t, a);
         StringRelease(a);
         v.push_back(Step(it));
         v.push_back(Step(it));
         v.push_back(Step(it));
       }},
      {"a second iterator on the removed node moves on too",
       {"B", "B", "C", "C"},
       [](StringHashTable& t, StringHashTableIterator* it, StringHashTableIterator* other,
          std::vector<std::string>& v) {
         // These two results are dropped on purpose: they only bring both iterators to A, so the
         // recorded visits begin at B.
         Step(it);
         Step(other);
         v.push_back(Step(it));
         v.push_back(Step(other));
         // Both iterators stand on B, and only one of them asks for the removal. The other must be
         // adjusted too, or its next step would start from a removed node.
         StringHashTableIteratorRemove(it);
         EXPECT_EQ(t.entryCount, 2u);
         v.push_back(Step(it));
         v.push_back(Step(other));
       }},
  };
  for (const Scenario& s : scenarios) {
    StringHashTable t;
    Insert(t, "A", 1);
    Insert(t, "B", 2);
    Insert(t, "C", 3);
    // Both iterators exist before the scenario runs, so the table knows about them when nodes are
    // removed. One lives on the heap and the other in caller storage, hence the different calls
    // that end them below.
    StringHashTableIterator* it = StringHashTableIteratorNew(&t);
    StringHashTableIterator other;
    StringHashTableIteratorConstruct(&other, &t);
    std::vector<std::string> visits;
    s.run(t, it, &other, visits);
    EXPECT_EQ(visits, s.visits) << s.why;
    StringHashTableIteratorDelete(it, 1);
    StringHashTableIteratorDestroy(&other);
    // Ending an iterator must unlink it from the table; a leftover entry would point to an
    // iterator that is gone.
    EXPECT_EQ(t.iterators, nullptr) << s.why;
  }
}

TEST_F(StringHashTableTest, GrowsAtThreeQuartersKeepingOrder) {
  StringHashTable t;
  EXPECT_EQ(t.buckets, nullptr) << "buckets are made at the first insertion";
  char name[16];
  // Fills the table exactly to its limit: 256 * 3 / 4 = 192 keys, key0 to key191, which must not
  // trigger growth yet.
  for (int i = 0; i < 192; ++i) {
    std::snprintf(name, sizeof name, "key%d", i);
    Insert(t, name, i);
  }
  EXPECT_EQ(t.bucketCount, 256u) << "192 is exactly three quarters";
  Insert(t, "key192", 192);
  EXPECT_EQ(t.bucketCount, 512u) << "the 193rd key doubles the buckets";
  int i = 0;
  // Follows the insertion-order links rather than the buckets, while the lookup inside goes
  // through the buckets. Together they show that growth rehashed every node without disturbing the
  // order.
  for (StringHashNode* n = t.first; n; n = n->orderNext, ++i) {
    std::snprintf(name, sizeof name, "key%d", i);
    ASSERT_EQ(BytesOf(n->key), name) << "insertion order is kept";
    StringRecord* k = Key(name);
    void* value = nullptr;
    ASSERT_TRUE(StringHashTableLookup(&t, k, &value)) << name;
    EXPECT_EQ(value, V(i));
    StringRelease(k);
  }
  // Shows the walk didn't end early: a broken link would stop the loop without failing any check
  // inside it.
  EXPECT_EQ(i, 193);
  // Accounts for the failed check from the rehash to zero buckets, which must leave the bucket
  // count as it was.
  ExpectChecks(1);
  StringHashTableRehash(&t, 0);
  EXPECT_EQ(t.bucketCount, 512u);
}

TEST_F(StringHashTableTest, RemoveKeepsListEndsRight) {
  StringHashTable t;
  Insert(t, "A", 1);
  Insert(t, "B", 2);
  EXPECT_FALSE(Remove(t, "Z"));
  // Lower-case b folds to B, the last node, so the tail has to move back to A.
  EXPECT_TRUE(Remove(t, "b"));
  EXPECT_EQ(t.last, t.first);
  // Appending right after the tail was removed shows that the new node is linked behind A and not
  // behind the freed one.
  Insert(t, "C", 3);
  EXPECT_EQ(BytesOf(t.last->key), "C");
  // Removes the head while C remains; the next removal takes the only node, so both ends must
  // become null.
  EXPECT_TRUE(Remove(t, "A"));
  EXPECT_TRUE(Remove(t, "C"));
  EXPECT_EQ(t.first, nullptr);
  EXPECT_EQ(t.last, nullptr);
  EXPECT_EQ(t.entryCount, 0u);
  StringHashTable empty;
  EXPECT_FALSE(Remove(empty, "A")) << "no buckets yet";
}

TEST_F(StringHashTableTest, DestroyDetachesLiveIterators) {
  auto* table = StringHashTableNew(8, false);
  ASSERT_NE(table, nullptr);
  Insert(*table, "A", 1);
  Insert(*table, "B", 2);
  StringHashTableIterator* heapIterator = StringHashTableIteratorNew(table);
  StringHashTableIterator callerIterator;
  StringHashTableIteratorConstruct(&callerIterator, table);
  // Puts this iterator on A while the other has never advanced, so destruction meets one of each
  // kind.
  StringHashTableIteratorNext(heapIterator);
  // The table's memory is gone after this, so everything below may touch only the iterators.
  StringHashTableDelete(table, 1);
  // Their users still hold them: they read as ended and free only themselves.
  EXPECT_EQ(heapIterator->table, nullptr);
  EXPECT_FALSE(StringHashTableIteratorNext(heapIterator));
  EXPECT_EQ(StringHashTableIteratorKey(&callerIterator), nullptr);
  StringHashTableIteratorRemove(heapIterator);  // nothing to remove
  StringHashTableIteratorDelete(heapIterator, 1);
  StringHashTableIteratorDestroy(&callerIterator);
}

TEST_F(StringHashTableTest, NullTableIsAFailedCheck) {
  // One failed check for each of the three calls given a null table. The final advance, on an
  // iterator without a table, just reports the end.
  ExpectChecks(3);
  StringHashTableInsert(nullptr, nullptr, nullptr);
  EXPECT_EQ(StringHashTableIteratorNew(nullptr), nullptr);
  StringHashTableIterator it;
  StringHashTableIteratorConstruct(&it, nullptr);
  EXPECT_FALSE(StringHashTableIteratorNext(&it));
}

}  // namespace
