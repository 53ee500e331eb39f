// Sorting: the quicksort of every sortable kind against std::sort, the
// string, text and byte orders, sortWith over parallel arrays and the
// permutation it applies.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "core/base/memory.h"
#include "values/arrays/array.h"
#include "values/arrays/sort.h"
#include "core/containers/dyn_array.h"
#include "tests/support/harness.h"
#include "tests/values/arrays/array_support.h"

namespace {

// Sorts arrays through their method tables and compares the result with std::sort, with an order
// worked out in the test, or with a fixed expected list. The sortWith tests sort a key array and
// check that the arrays listed with it follow the same permutation, and later tests call the
// permutation and index sorts directly. Filled and Elements move plain values in and out as raw
// bytes, so their type must have the width of the array's kind. The string tests also watch
// reference counts, because sorting must move references without retaining or releasing them.
class ArraySortTest : public LeakCheckedTest {};

// Lengths 16 and 17 sit on both sides of the point where sorting changes from insertion alone to
// partitioning first; 0 makes an array with upper bound -1.
const int32_t kLengths[] = {0, 1, 2, 15, 16, 17, 100, 1000};

// Fills a kind-`kind` array of n elements of T with values from a small
// range (many duplicates), sorts it through its table and compares the
// bytes with std::sort under `less`.
template <typename T, typename Less>
void CheckNumericKind(int32_t kind, T lo, T hi, Less less) {
  // A fixed seed per kind makes a failure repeatable.
  std::mt19937 random(1234 + uint32_t(kind));
  for (int32_t n : kLengths) {
    ArrayPtr a(ArrayNew(1, kind, n - 1));
    std::vector<T> values(static_cast<size_t>(n));
    for (T& v : values) {
      // Floating kinds ignore lo and hi and take quarters from -5 to 5. These are exact in binary
      // and contain neither NaN nor negative zero, so equal values have equal bytes and the memcmp
      // below is a fair test.
      if constexpr (std::is_floating_point_v<T>)
        v = T(std::uniform_int_distribution<int>(-20, 20)(random)) / T(4);
      else
        v = T(std::uniform_int_distribution<int64_t>(int64_t(lo), int64_t(hi))(random));
    }
    // An empty vector may hand out a null pointer, which memcpy must not be given even for zero
    // bytes.
    if (n) std::memcpy(a->data, values.data(), values.size() * sizeof(T));
    a->table->sort(a.get());
    std::sort(values.begin(), values.end(), less);
    ASSERT_EQ(n ? std::memcmp(a->data, values.data(), values.size() * sizeof(T)) : 0, 0)
        << "kind " << kind << ", " << n << " elements";
  }
}

TEST_F(ArraySortTest, EveryNumericKindAgainstStdSort) {
  CheckNumericKind<int32_t>(kArrayKindInt32, -50, 50, std::less<int32_t>());
  // The bounds are placeholders here, since the floating branch doesn't read them.
  CheckNumericKind<float>(kArrayKindSingle, 0, 0, std::less<float>());
  CheckNumericKind<double>(kArrayKindDouble, 0, 0, std::less<double>());
  CheckNumericKind<uint8_t>(kArrayKindUInt8, 0, 255, std::less<uint8_t>());
  CheckNumericKind<uint8_t>(kArrayKindBoolean, 0, 255, std::less<uint8_t>());
  CheckNumericKind<int8_t>(kArrayKindInt8, -128, 127, std::less<int8_t>());
  CheckNumericKind<uint16_t>(kArrayKindUInt16, 0, 65535, std::less<uint16_t>());
  CheckNumericKind<int16_t>(kArrayKindInt16, -300, 300, std::less<int16_t>());
  // Unsigned 32-bit kinds: words with the top bit set sort last.
  for (int32_t kind : {kArrayKindUInt32, kArrayKindPointer, kArrayKindColour})
    CheckNumericKind<uint32_t>(kind, 0x7FFFFFF0u, 0x80000010u, std::less<uint32_t>());
  CheckNumericKind<uint64_t>(kArrayKindUInt64, 0, 40, std::less<uint64_t>());
  // The range reaches 2^32 on both sides of zero, so a comparison that looked at the low words
  // alone would give a wrong order.
  CheckNumericKind<int64_t>(kArrayKindInt64, -0x100000000ll, 0x100000000ll, std::less<int64_t>());
  CheckNumericKind<int64_t>(kArrayKindCurrency, -40, 40, std::less<int64_t>());
}

TEST_F(ArraySortTest, ShortAndEqualRanges) {
  struct Row {
    std::vector<int32_t> values;
    const char* why;
  } rows[] = {
      {std::vector<int32_t>(1000, 7), "1000 equal elements"},
      {{16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1}, "16: insertion only"},
      {{17, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1}, "17: one partition first"},
      {{}, "empty"},
      {{5}, "one element"},
  };
  for (const Row& r : rows) {
    // The size is made signed before 1 is taken off, so the empty row gives -1 and not a huge
    // unsigned number.
    ArrayPtr a(ArrayNew(1, kArrayKindInt32, int32_t(r.values.size()) - 1));
    if (!r.values.empty()) std::memcpy(a->data, r.values.data(), r.values.size() * 4);
    a->table->sort(a.get());
    std::vector<int32_t> expected = r.values;
    std::sort(expected.begin(), expected.end());
    EXPECT_TRUE(r.values.empty() ||
                std::memcmp(a->data, expected.data(), expected.size() * 4) == 0)
        << r.why;
  }
  // Sorted and reverse-sorted input of a million elements would expose a
  // quadratic pivot; the median of three keeps it fast.
  ArrayPtr big(ArrayNew(1, kArrayKindInt32, 999999));
  auto* e = static_cast<int32_t*>(big->data);
  // Values run from 1000000 down to 1, so after sorting, position k must hold k + 1.
  for (int32_t k = 0; k < 1000000; ++k) e[k] = 1000000 - k;
  big->table->sort(big.get());
  for (int32_t k = 0; k < 1000000; ++k) ASSERT_EQ(e[k], k + 1);
  // The second call gets the array in ascending order, the other input that is hard on a naive
  // pivot choice.
  big->table->sort(big.get());
  EXPECT_EQ(e[999999], 1000000);
}

TEST_F(ArraySortTest, NaNsSortLast) {
  ArrayPtr d(ArrayNew(1, kArrayKindDouble, 39));
  auto* e = static_cast<double*>(d->data);
  // Every fifth slot, from 0 to 35, is a NaN: 8 of 40. The other 32 hold small repeating numbers;
  // k = 3, for instance, gives 21 % 11 = 10. After sorting, the numbers must fill 0 to 31 and the
  // NaNs 32 to 39.
  for (int k = 0; k < 40; ++k) e[k] = k % 5 == 0 ? std::nan("") : double((k * 7) % 11);
  d->table->sort(d.get());
  // The NaN check comes first because EXPECT_LE with a NaN on either side fails without telling
  // where the NaN was misplaced.
  for (int k = 0; k < 32; ++k) EXPECT_FALSE(std::isnan(e[k])) << k;
  for (int k = 1; k < 32; ++k) EXPECT_LE(e[k - 1], e[k]) << k;
  for (int k = 32; k < 40; ++k) EXPECT_TRUE(std::isnan(e[k])) << k;
}

TEST_F(ArraySortTest, StringAndTextOrders) {
  // Null first, identical records equal, letter case ignored.
  StringRecord* b = NewAscii("b");
  StringRecord* a = NewAscii("A");
  ArrayPtr s(ArrayNew(1, kArrayKindString, 3));
  // Slots 1 and 3 are left null, so two nulls have to move ahead of the two strings.
  SlotSet<StringRecord*>(s.get(), b, 0);
  SlotSet<StringRecord*>(s.get(), a, 2);
  s->table->sort(s.get());
  auto* e = static_cast<StringRecord**>(s->data);
  EXPECT_EQ(e[0], nullptr);
  EXPECT_EQ(e[1], nullptr);
  EXPECT_EQ(e[2], a);
  EXPECT_EQ(e[3], b);
  EXPECT_EQ(a->count, 2) << "sorting moves references without counting";
  EXPECT_EQ(b->count, 2);

  // A property check over many strings with duplicates in mixed case.
  std::mt19937 random(99);
  for (int32_t n : kLengths) {
    ArrayPtr many(ArrayNew(1, kArrayKindString, n - 1));
    for (int32_t k = 0; k < n; ++k) {
      std::string text;
      const int len = std::uniform_int_distribution<int>(0, 3)(random);
      // Three letters in two cases and at most three characters give many strings that are equal
      // once case is ignored.
      for (int c = 0; c < len; ++c)
        text += char((random() % 2 ? 'a' : 'A') + random() % 3);
      // About half of the empty texts are stored as null, so null entries meet real strings at
      // many positions.
      StringRecord* r = text.empty() && random() % 2 ? nullptr : NewAscii(text.c_str());
      SlotSet<StringRecord*>(many.get(), r, k);
      // From here the array holds the reference, and the record lives as long as its slot does.
      StringRelease(r);
    }
    many->table->sort(many.get());
    auto* m = static_cast<StringRecord**>(many->data);
    for (int32_t k = 1; k < n; ++k) {
      StringRecord *x = m[k - 1], *y = m[k];
      // A null on the left may stand before anything, but a null after a string is an error. Equal
      // strings may come in either order, hence <= 0.
      ASSERT_TRUE(!x || (y && StringCompare(&x, &y) <= 0)) << BytesOf(x) << " before " << BytesOf(y);
    }
  }

  TextRecord* z = NewText("zeta");
  TextRecord* al = NewText("Alpha");
  TextRecord* be = NewText("beta");
  ArrayPtr t(ArrayNew(1, kArrayKindText, 2));
  SlotSet<TextRecord*>(t.get(), z, 0);
  SlotSet<TextRecord*>(t.get(), al, 1);
  SlotSet<TextRecord*>(t.get(), be, 2);
  t->table->sort(t.get());
  auto* te = static_cast<TextRecord**>(t->data);
  EXPECT_EQ(te[0], al);
  EXPECT_EQ(te[1], be);
  EXPECT_EQ(te[2], z);
  // The array still holds its own references, so the records outlive this loop.
  for (TextRecord* x : {z, al, be}) TextRelease(x);
  StringRelease(a);
  StringRelease(b);
}

// Records of one 8-bit encoding are ordered by their bytes directly, mixed
// and wide ones through the factory: any mix must still come out in the
// order of the letters with case folded, which the check works out alone.
TEST_F(ArraySortTest, StringsOfEveryEncodingSortByTheirFoldedLetters) {
  const TextEncoding encodings[] = {Encoding::ASCII, Encoding::UTF8, Encoding::UTF16};
  std::mt19937 random(2024);
  for (int32_t n : kLengths) {
    ArrayPtr many(ArrayNew(1, kArrayKindString, n - 1));
    // Sorting moves the pointers and leaves the records where they are, so a record's address
    // still finds its upper-case text afterwards.
    std::map<StringRecord*, std::string> folded;
    for (int32_t k = 0; k < n; ++k) {
      // Up to 9 letters: past the first word, where the words compare whole.
      std::string text, upper;
      std::u16string units;
      const int len = std::uniform_int_distribution<int>(0, 9)(random);
      // The same letters are built in three forms: as bytes, as upper-case bytes for the expected
      // order, and as 16-bit units for the UTF-16 case.
      for (int c = 0; c < len; ++c) {
        const char letter = char((random() % 2 ? 'a' : 'A') + random() % 3);
        text += letter;
        upper += char(AsciiToUpper(uint8_t(letter)));
        units += char16_t(letter);
      }
      const TextEncoding encoding = encodings[random() % 3];
      // UTF-16 records get the bytes of the 16-bit units; ASCII and UTF-8 share the plain text,
      // since these letters are encoded alike in both.
      StringRecord* r = NewBytes(encoding == Encoding::UTF16 ? U16(units) : text, encoding);
      folded[r] = upper;
      SlotSet<StringRecord*>(many.get(), r, k);
      StringRelease(r);
    }
    many->table->sort(many.get());
    auto* m = static_cast<StringRecord**>(many->data);
    // The comparison uses std::string's own order on the upper-case texts and doesn't rely on the
    // library's string comparison.
    for (int32_t k = 1; k < n; ++k)
      ASSERT_LE(folded[m[k - 1]], folded[m[k]]) << n << " elements, at " << k;
  }
}

TEST_F(ArraySortTest, SignedAndUnsignedBytes) {
  // The byte 0x80 is -128 when signed and 128 when unsigned, so the same input has to come out
  // first in one kind and last in the other.
  const uint8_t input[3] = {127, 0x80, 0};
  struct Row {
    int32_t kind;
    uint8_t expected[3];
  } rows[] = {{kArrayKindInt8, {0x80, 0, 127}}, {kArrayKindUInt8, {0, 127, 0x80}}};
  for (const Row& r : rows) {
    ArrayPtr a(ArrayNew(1, r.kind, 2));
    std::memcpy(a->data, input, 3);
    a->table->sort(a.get());
    EXPECT_EQ(std::memcmp(a->data, r.expected, 3), 0) << r.kind;
  }
  int8_t raw[3] = {127, -128, 0};
  // The second argument is the index of the last element, not the count.
  Int8ArrayQuickSort(raw, 2);
  EXPECT_EQ(raw[0], -128);
  EXPECT_EQ(raw[2], 127);
}

TEST_F(ArraySortTest, KindsWithoutOrderReportIt) {
  // The slots are left at their initial values; the kind alone decides that there is no order to
  // sort by.
  ArrayPtr objects(ArrayNew(1, kArrayKindObject, 2));
  objects->table->sort(objects.get());
  ArrayPtr values(ArrayNew(1, kArrayKindVariant, 2));
  values->table->sort(values.get());
  // One failed check for each of the two calls.
  ExpectChecks(2);
  // Nil, empty and multi-dimensional arrays.
  ArrayPtr empty(ArrayNew(1, kArrayKindInt32, -1));
  empty->table->sort(empty.get());
  empty->table->sort(nullptr);
  // Bounds 2 and 1 make 3 x 2 elements, and the first three in storage are the first column.
  // Sorting turns 3, 2, 1 into 1, 2, 3 and must leave 9, 8, 7 untouched, though they are out of
  // order.
  ArrayPtr grid(ArrayNew(2, kArrayKindInt32, 2, 1));
  const int32_t g[6] = {3, 2, 1, 9, 8, 7};
  std::memcpy(grid->data, g, sizeof g);
  grid->table->sort(grid.get());
  ExpectChecks(1);
  const int32_t sortedFirstColumn[6] = {1, 2, 3, 9, 8, 7};
  EXPECT_EQ(std::memcmp(grid->data, sortedFirstColumn, sizeof g), 0) << "positions 0..ub1 only";
}

// sortWith through the table with a null-terminated list.
void SortWith(RuntimeArray* key, RuntimeArray* a = nullptr, RuntimeArray* b = nullptr,
              RuntimeArray* c = nullptr, RuntimeArray* d = nullptr) {
  // An argument left out is null and ends the list at that place, so arrays have to be passed
  // without gaps; the final null closes a full list of four.
  key->table->sortWith(key, a, b, c, d, nullptr);
}

template <typename T>
std::vector<T> Elements(RuntimeArray* a) {
  // The length comes from the first upper bound, so this is for one-dimensional arrays; a bound of
  // -1 gives an empty vector.
  const auto* e = static_cast<const T*>(a->data);
  return std::vector<T>(e, e + ArrayUBound(a) + 1);
}

template <typename T>
RuntimeArray* Filled(int32_t kind, std::vector<T> values) {
  RuntimeArray* a = ArrayNew(1, kind, int32_t(values.size()) - 1);
  // The bytes are copied without touching any reference count, so this suits plain values and not
  // strings or objects.
  std::memcpy(a->data, values.data(), values.size() * sizeof(T));
  return a;
}

TEST_F(ArraySortTest, SortWithParallelArraysOfEveryWidth) {
  StringRecord* names[3] = {NewAscii("c"), NewAscii("a"), NewAscii("b")};
  struct KeyRow {
    int32_t kind;
    std::vector<uint8_t> bytes;  // three keys whose order is 1, 2, 0
    const char* why;
  };
  // Appends the values' bytes as they lie in memory, which lets keys of different types share one
  // table. The values in a call must have the same type, because the braced list has one element
  // type.
  auto bytesOf = [](auto... v) {
    std::vector<uint8_t> out;
    for (auto x : {v...}) {
      const uint8_t* p = reinterpret_cast<const uint8_t*>(&x);
      out.insert(out.end(), p, p + sizeof x);
    }
    return out;
  };
  const KeyRow keys[] = {
      {kArrayKindInt32, bytesOf(int32_t(3), int32_t(-1), int32_t(2)), "signed 32-bit"},
      {kArrayKindUInt32, bytesOf(0xFFFFFFFFu, 1u, 2u), "unsigned 32-bit"},
      {kArrayKindInt8, bytesOf(int8_t(3), int8_t(-100), int8_t(2)), "signed bytes"},
      {kArrayKindUInt16, bytesOf(uint16_t(60000), uint16_t(1), uint16_t(2)), "unsigned 16-bit"},
      {kArrayKindDouble, bytesOf(3.5, -1.0, 2.0), "doubles"},
      {kArrayKindInt64, bytesOf(int64_t(1) << 40, int64_t(-5), int64_t(7)), "64-bit"},
  };
  for (const KeyRow& k : keys) {
    SCOPED_TRACE(k.why);
    ArrayPtr key(ArrayNew(1, k.kind, 2));
    std::memcpy(key->data, k.bytes.data(), k.bytes.size());
    // The companions cover one-byte, two-byte, reference and eight-byte elements in a single call,
    // so one permutation has to serve different widths.
    ArrayPtr b1(Filled<uint8_t>(kArrayKindUInt8, {10, 11, 12}));
    ArrayPtr b2(Filled<uint16_t>(kArrayKindInt16, {20, 21, 22}));
    ArrayPtr b4(ArrayNew(1, kArrayKindString, 2));
    for (int32_t i = 0; i < 3; ++i) SlotSet<StringRecord*>(b4.get(), names[i], i);
    ArrayPtr b8(Filled<double>(kArrayKindDouble, {0.5, 1.5, 2.5}));
    SortWith(key.get(), b1.get(), b2.get(), b4.get(), b8.get());
    // The key order 1, 2, 0 means position 0 takes old element 1, and so on: 10, 11, 12 becomes
    // 11, 12, 10.
    EXPECT_EQ(Elements<uint8_t>(b1.get()), (std::vector<uint8_t>{11, 12, 10}));
    EXPECT_EQ(Elements<uint16_t>(b2.get()), (std::vector<uint16_t>{21, 22, 20}));
    auto* s = static_cast<StringRecord**>(b4->data);
    EXPECT_EQ(BytesOf(s[0]) + BytesOf(s[1]) + BytesOf(s[2]), "abc");
    EXPECT_EQ(Elements<double>(b8.get()), (std::vector<double>{1.5, 2.5, 0.5}));
    // w is the width of one key. The smallest key was second in the input, so its bytes must now
    // stand at the front.
    const size_t w = k.bytes.size() / 3;
    EXPECT_EQ(std::memcmp(key->data, k.bytes.data() + w, w), 0) << "the key is sorted too";
  }
  // The arrays of each round are gone by now, so a count other than 1 would show a reference
  // gained or lost while sorting.
  for (StringRecord* n : names) EXPECT_EQ(n->count, 1) << "references moved, not counted";

  // String and text keys use their own orders.
  ArrayPtr skey(ArrayNew(1, kArrayKindString, 2));
  for (int32_t i = 0; i < 3; ++i) SlotSet<StringRecord*>(skey.get(), names[i], i);
  ArrayPtr ints(Filled<int32_t>(kArrayKindInt32, {3, 1, 2}));
  SortWith(skey.get(), ints.get());
  EXPECT_EQ(Elements<int32_t>(ints.get()), (std::vector<int32_t>{1, 2, 3}));
  for (StringRecord* n : names) StringRelease(n);
}

TEST_F(ArraySortTest, SortWithRecordsMismatchesAndDuplicates) {
  ArrayPtr key(Filled<int32_t>(kArrayKindInt32, {3, 1, 2}));
  ArrayPtr r8(StructArrayNew("Pair", 1, 8, 2));
  ArrayPtr r12(StructArrayNew("Triple", 1, 12, 2));
  // Each byte holds its record's index, so the first byte of a record tells where it came from.
  for (int i = 0; i < 24; ++i) static_cast<uint8_t*>(r8->data)[i] = uint8_t(i / 8);
  for (int i = 0; i < 36; ++i) static_cast<uint8_t*>(r12->data)[i] = uint8_t(i / 12);
  // The two record widths differ in outcome: the 8-byte records follow the key to 1, 2, 0, while
  // the 12-byte ones cause the failed check and stay put. The key and the other array are still
  // sorted.
  SortWith(key.get(), r8.get(), r12.get());
  ExpectChecks(1);
  const uint8_t* p8 = static_cast<uint8_t*>(r8->data);
  EXPECT_EQ(p8[0], 1);
  EXPECT_EQ(p8[8], 2);
  EXPECT_EQ(p8[16], 0);
  const uint8_t* p12 = static_cast<uint8_t*>(r12->data);
  EXPECT_EQ(p12[0], 0) << "12-byte records keep their order";
  EXPECT_EQ(p12[24], 2);
  EXPECT_EQ(Elements<int32_t>(key.get()), (std::vector<int32_t>{1, 2, 3}));

  // A different upper bound or a second dimension refuses the whole call.
  ArrayPtr longer(Filled<int32_t>(kArrayKindInt32, {7, 8, 9, 10}));
  // Bounds 2 and 0 give three elements and the same first bound as the key, so the number of
  // dimensions is the one thing that differs.
  ArrayPtr grid(ArrayNew(2, kArrayKindInt32, 2, 0));
  for (RuntimeArray* bad : {longer.get(), grid.get()}) {
    ArrayPtr k2(Filled<int32_t>(kArrayKindInt32, {3, 1, 2}));
    ArrayPtr ok(Filled<int32_t>(kArrayKindInt32, {30, 10, 20}));
    RaiseCapture raises;
    // The good array is listed before the bad one and must still be unchanged, so the arrays have
    // to be checked before the first element moves.
    SortWith(k2.get(), ok.get(), bad);
    EXPECT_EQ(raises.lastClassName(), "OutOfBoundsException");
    EXPECT_EQ(Elements<int32_t>(k2.get()), (std::vector<int32_t>{3, 1, 2}));
    EXPECT_EQ(Elements<int32_t>(ok.get()), (std::vector<int32_t>{30, 10, 20}));
  }

  // Listed twice, or the key listed again: each array is permuted once.
  ArrayPtr k3(Filled<int32_t>(kArrayKindInt32, {2, 0, 1}));
  ArrayPtr twice(Filled<int32_t>(kArrayKindInt32, {20, 0, 10}));
  // The order is 1, 2, 0. Applied once, 20, 0, 10 becomes 0, 10, 20; a second pass would turn that
  // into 10, 20, 0, and the expectation below would fail.
  SortWith(k3.get(), twice.get(), twice.get(), k3.get());
  EXPECT_EQ(Elements<int32_t>(k3.get()), (std::vector<int32_t>{0, 1, 2}));
  EXPECT_EQ(Elements<int32_t>(twice.get()), (std::vector<int32_t>{0, 10, 20}));
}

TEST_F(ArraySortTest, SortWithReachesAViewsLiveSource) {
  RuntimeClass cls = MakeTestClass("Item", nullptr);
  RuntimeObject* o[3] = {NewObject(&cls), NewObject(&cls), NewObject(&cls)};
  // The source starts empty, so the insertions below have to give it room after the view exists.
  ArrayPtr source(ArrayNew(1, kArrayKindObject, -1));
  ArrayPtr view(ArrayAliasNew(source.get(), &cls));
  // The source's buffer is replaced after the view was made.
  for (int32_t i = 0; i < 3; ++i) SlotInsert<RuntimeObject*>(source.get(), i, o[i]);
  ArrayPtr key(Filled<int32_t>(kArrayKindInt32, {3, 1, 2}));
  // The view is what gets listed, but the result is read from the source's current buffer.
  SortWith(key.get(), view.get());
  auto* e = static_cast<RuntimeObject**>(source->data);
  EXPECT_EQ(e[0], o[1]);
  EXPECT_EQ(e[1], o[2]);
  EXPECT_EQ(e[2], o[0]);
  for (RuntimeObject* x : o) {
    // One reference for the test and one for the source; the view adds none.
    EXPECT_EQ(x->count, 2);
    ObjectRelease(x);
  }
}

TEST_F(ArraySortTest, PermutationApplyTable) {
  struct Row {
    // Entry i names the old position whose element ends up at i. The test elements are numbered by
    // position, so the expected list equals the permutation.
    std::vector<int32_t> perm;
    std::vector<int32_t> expected;  // of the elements 0, 1, 2, ...
    const char* why;
  } rows[] = {
      {{0, 1, 2, 3}, {0, 1, 2, 3}, "identity"},
      {{2, 0, 1}, {2, 0, 1}, "one cycle: [x y z] gives [z x y]"},
      {{1, 0, 3, 2, 4}, {1, 0, 3, 2, 4}, "two swaps and a fixed point"},
      {{3, 0, 1, 2, 5, 4}, {3, 0, 1, 2, 5, 4}, "a 4-cycle and a 2-cycle"},
  };
  for (const Row& r : rows) {
    const int32_t n = int32_t(r.perm.size());
    for (int32_t width : {1, 2, 4, 8}) {
      std::vector<uint8_t> e(size_t(n * width));
      // All bytes of element i are set to i + 1, so an element moved in part shows at any width.
      for (int32_t i = 0; i < n; ++i) std::memset(&e[size_t(i * width)], i + 1, size_t(width));
      PermutationApply(e.data(), r.perm.data(), n, width);
      for (int32_t i = 0; i < n; ++i)
        for (int32_t b = 0; b < width; ++b)
          EXPECT_EQ(e[size_t(i * width + b)], r.expected[size_t(i)] + 1) << r.why << " width " << width;
    }
  }
  // Position 0 is named twice and 2 not at all, so this is no permutation and following its cycles
  // would lose an element.
  int32_t bad[3] = {0, 0, 1};
  int32_t e[3] = {5, 6, 7};
  PermutationApply(e, bad, 3, 4);
  // Here the permutation is valid and the width of 3 is what gets refused.
  PermutationApply(e, rows[1].perm.data(), 3, 3);
  ExpectChecks(2);
  EXPECT_EQ(e[0], 5);
}

TEST_F(ArraySortTest, IndexQuickSortWithAndWithoutComparison) {
  const uint32_t keys[5] = {5, 0xFFFFFFFFu, 1, 5, 0};
  int32_t perm[5] = {0, 1, 2, 3, 4};
  // The keys stay in place and the index list is rearranged; 4 is the last index. Without a
  // comparison function, keys are ordered as unsigned words. The two 5s may come in either order,
  // so neighbours are compared with <=.
  IndexQuickSort(keys, perm, 4, nullptr);
  for (int k = 1; k < 5; ++k) EXPECT_LE(keys[perm[k - 1]], keys[perm[k]]) << "unsigned order";
  int32_t perm2[5] = {0, 1, 2, 3, 4};
  // With this comparison the order is -1, 0, 1, 5, 5, so index 1 moves from last place to first.
  IndexQuickSort(keys, perm2, 4, [](uint32_t a, uint32_t b) {
    return int32_t(a) < int32_t(b) ? -1 : int32_t(a) > int32_t(b) ? 1 : 0;
  });
  EXPECT_EQ(perm2[0], 1) << "as signed, 0xFFFFFFFF is -1";

  StringRecord* s[3] = {NewAscii("b"), nullptr, NewAscii("a")};
  StringArrayQuickSort(s, 2);
  EXPECT_EQ(s[0], nullptr);
  EXPECT_EQ(BytesOf(s[1]), "a");
  // The records have changed places, so they are released by their new positions; s[0] is now the
  // null.
  StringRelease(s[1]);
  StringRelease(s[2]);
}

TEST_F(ArraySortTest, DynArrayAssignCopiesWords) {
  DynArray source = {8, RtCalloc(4, 4), 3, 4};
  const uint32_t words[3] = {7, 8, 9};
  std::memcpy(source.items, words, sizeof words);
  // The target starts with room for two words, fewer than the three to be copied, so its old
  // buffer can't simply be reused.
  DynArray copy = {0, RtCalloc(2, 4), 1, 2};
  DynArrayAssign(&copy, &source);
  EXPECT_EQ(copy.growStep, 8u);
  EXPECT_EQ(copy.count, 3u);
  EXPECT_EQ(copy.capacity, 4u);
  // An assertion, because with a shared buffer the two RtFree calls at the end would free the same
  // memory twice.
  ASSERT_NE(copy.items, source.items);
  EXPECT_EQ(std::memcmp(copy.items, words, sizeof words), 0);
  // Assigning an array to itself must not drop the buffer it is about to read.
  DynArrayAssign(&copy, &copy);
  EXPECT_EQ(copy.count, 3u);
  RtFree(copy.items);
  RtFree(source.items);
}

}  // namespace
