// Lack of memory in the values layer: boxes, conversions, the value map and
// typed arrays. A failed allocation gives the neutral value after an
// OutOfMemoryException (or, for conversions to records, the empty record),
// leaks nothing, and leaves the map or array it hit whole and usable.
#include <string>

#include "text/dates/date_record.h"
#include "text/dates/date_text.h"
#include "values/arrays/array.h"
#include "values/arrays/string_entries.h"
#include "values/maps/value_map.h"
#include "values/variants/variant.h"
#include "values/variants/variant_convert.h"
#include "values/variants/variant_services.h"
#include "tests/support/allocation_sweep.h"
#include "tests/support/strings.h"
#include "tests/support/texts.h"

namespace {

using ValueSweep = AllocationSweepTest;

// A raise during the run must be the out-of-memory exception.
void ExpectOnlyOutOfMemory(const RaiseCapture& raised) {
  for (RuntimeObject* e : raised.all())
    EXPECT_STREQ(e && e->cls ? e->cls->name : "", "OutOfMemoryException");
}

TEST_F(ValueSweep, BoxesAndConversionsGiveTheValueOrNothing) {
  struct Row {
    const char* what;
    VariantValue (*make)();
    std::string text;  // VariantToString of the value made
  } rows[] = {
      {"a 64-bit integer box", [] { return VariantFromInt64(int64_t(1) << 40); }, "1099511627776"},
      {"a double box", [] { return VariantFromDouble(2.5); }, "2.5"},
      {"a C string (system code page)", [] { return VariantFromCString("h\xE9llo"); }, "h\xC3\xA9llo"},
      {"a currency box", [] { return VariantFromCurrency(123456); }, "12.3456"},
      {"a text",
       [] {
         TextRecord* text = NewText("text");  // borrowed by the value
         const VariantValue value = VariantFromText(text);
         TextRelease(text);
         return value;
       },
       "text"},
  };
  for (const Row& row : rows) {
    Sweep(row.what, [&](int32_t n) {
      RaiseCapture raised;
      VariantValue value;
      StringRecord* text = nullptr;
      {
        FailingAllocation fail(n);
        value = row.make();
        if (value) text = VariantToString(value);
      }
      ExpectOnlyOutOfMemory(raised);
      if (value && text) {
        EXPECT_EQ(BytesOf(text), row.text);
      }
      if (!value) {
        EXPECT_EQ(raised.count(), 1u) << "a box that could not be made raises";
      }
      StringRelease(text);
      VariantRelease(value);
    });
  }
}

TEST_F(ValueSweep, TheValueMapKeepsEveryEntryItAccepted) {
  constexpr int kEntries = 40;  // past the first growth of the buckets
  Sweep("forty string keys", [&](int32_t n) {
    ValueMap* map = ValueMapNew();
    ASSERT_NE(map, nullptr);
    std::vector<VariantValue> keys;
    for (int i = 0; i < kEntries; ++i) keys.push_back(VariantFromCString(("key " + std::to_string(i)).c_str()));
    RaiseCapture raised;
    {
      FailingAllocation fail(n);
      for (int i = 0; i < kEntries; ++i) ValueMapSet(map, keys[size_t(i)], VariantFromInt32(i));
    }
    ExpectOnlyOutOfMemory(raised);
    // Each key is there with its value, or absent: never a half entry.
    uint32_t present = 0;
    for (int i = 0; i < kEntries; ++i) {
      if (!ValueMapHasKey(map, keys[size_t(i)])) continue;
      ++present;
      EXPECT_EQ(VariantAsInt32Entry(ValueMapGet(map, keys[size_t(i)])), i);
    }
    EXPECT_EQ(present, ValueMapCount(map));
    EXPECT_EQ(present + raised.count(), uint32_t(kEntries)) << "each refused entry raised once";
    // Still usable: the refused entries go in now.
    for (int i = 0; i < kEntries; ++i) ValueMapSet(map, keys[size_t(i)], VariantFromInt32(i));
    EXPECT_EQ(ValueMapCount(map), uint32_t(kEntries));
    RuntimeArray* all = ValueMapKeys(map);
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(ArrayUBound(all), kEntries - 1);
    ArrayRelease(all);
    for (VariantValue key : keys) VariantRelease(key);
    ObjectRelease(&map->header);
  });
}

TEST_F(ValueSweep, ArraysGrowWholeOrNotAtAll) {
  Sweep("appending to an Int32 array", [&](int32_t n) {
    RuntimeArray* array = ArrayNew1(kArrayKindInt32, -1);
    ASSERT_NE(array, nullptr);
    RaiseCapture raised;
    {
      FailingAllocation fail(n);
      for (int32_t i = 0; i < 100; ++i) ArrayAppend(array, i);
    }
    ExpectOnlyOutOfMemory(raised);
    const int32_t ub = ArrayUBound(array);
    EXPECT_EQ(ub + 1 + int32_t(raised.count()), 100);
    auto* items = static_cast<const int32_t*>(array->data);
    for (int32_t i = 0, expected = 0; i <= ub; ++i, ++expected) {
      // A refused append leaves no slot behind: the next value follows on.
      while (expected < 100 && items[i] != expected) ++expected;
      EXPECT_LT(expected, 100) << "an element the array was never given";
    }
    ArrayAppend(array, 7);
    EXPECT_EQ(ArrayUBound(array), ub + 1);
    ArrayRelease(array);
  });
  Sweep("splitting into a String array", [&](int32_t n) {
    Str source("a,b,,c", Encoding::ASCII), comma(",", Encoding::ASCII);
    RaiseCapture raised;
    RuntimeArray* array;
    {
      FailingAllocation fail(n);
      array = StringSplitToArrayEntry(source.get(), comma.get());
    }
    ExpectOnlyOutOfMemory(raised);
    if (array) {
      EXPECT_EQ(ArrayUBound(array), 3) << "all four pieces or no array";
      auto** items = static_cast<StringRecord**>(array->data);
      EXPECT_EQ(BytesOf(items[0]) + "|" + BytesOf(items[1]) + "|" + BytesOf(items[2]) + "|" +
                    BytesOf(items[3]),
                "a|b||c");
      ArrayRelease(array);
    }
  });
}

class DateSweep : public AllocationSweepTest {
 protected:
  void SetUp() override {
    // A date in the user's own short-date layout; making it also makes the
    // date class's name, which lives for the process.
    RuntimeObject* date = DateFromComponents(2024, 2, 29, 0, 0, 0);
    dateText_ = Take(DateText(date, DateTextKind::ShortDate));
    ObjectRelease(date);
    AllocationSweepTest::SetUp();
  }
  std::string dateText_;
};

TEST_F(DateSweep, DateConversionsGiveTheDateOrNothing) {
  StringRecord* text = NewUtf8(dateText_);
  const VariantValue fromText = VariantFromString(text);
  StringRelease(text);
  const VariantValue fromSeconds = VariantFromInt32(86400);
  struct Row {
    const char* what;
    VariantValue value;
    const char* sql;
  } const rows[] = {
      {"a date text", fromText, "2024-02-29 00:00:00"},
      {"seconds", fromSeconds, "1904-01-02 00:00:00"},
  };
  for (const Row& row : rows) {
    Sweep(row.what, [&](int32_t n) {
      RaiseCapture raised;
      RuntimeObject* date = nullptr;
      {
        FailingAllocation fail(n);
        date = VariantToDate(row.value);
      }
      ExpectOnlyOutOfMemory(raised);
      if (date) {
        EXPECT_EQ(Take(DateFormatSqlStyle(date)), row.sql);
      }
      ObjectRelease(date);
    });
  }
  VariantRelease(fromText);
}

}  // namespace
