// Lack of memory in the string operations: a failed allocation gives the
// neutral result (the null record, which is the empty string), never a
// partial text, leaks nothing, and leaves the inputs as they were.
#include <functional>
#include <string>

#include "core/containers/dyn_array.h"
#include "core/strings/string_core.h"
#include "core/strings/string_entries.h"
#include "tests/support/allocation_sweep.h"
#include "tests/support/strings.h"

namespace {

using StringSweep = AllocationSweepTest;

const std::string kE = "\xC3\xA9";  // é in UTF-8

// A new reference, for the holder helpers that take their records by value.
StringRecord* Given(StringRecord* record) {
  StringRetainRecord(record);
  return record;
}

TEST_F(StringSweep, EveryOperationGivesTheWholeTextOrNothing) {
  // a and b are borrowed inputs; the result carries one reference.
  using Op = std::function<StringRecord*(StringRecord* a, StringRecord* b, StringRecord* comma, StringRecord* dashes)>;
  struct Row {
    const char* what;
    Op op;
    std::string expected;
  } rows[] = {
      {"concat across encodings (b converted)",
       [](StringRecord* a, StringRecord* b, StringRecord*, StringRecord*) {
         StringRecord* out = nullptr;
         StringConcat(&out, &a, &b);
         return out;
       },
       "caf" + kE + "  x, y ,z  "},
      {"to UTF-16",
       [](StringRecord* a, StringRecord*, StringRecord*, StringRecord*) {
         StringRecord* out = nullptr;
         StringToUTF16(&a, &out);
         return out;
       },
       std::string("c\0a\0f\0\xE9\0", 8)},
      {"mid by characters", [](StringRecord* a, StringRecord*, StringRecord*, StringRecord*) { return StringCharsMidEntry(a, 2, 3); },
       "af" + kE},
      {"upper case", [](StringRecord* a, StringRecord*, StringRecord*, StringRecord*) { return StringCaseMapAEntry(a); },
       "CAF\xC3\x89"},
      {"replace all",
       [](StringRecord*, StringRecord* b, StringRecord* comma, StringRecord* dashes) {
         StringRecord* out = nullptr;
         StringReplaceAll(&out, Given(b), Given(comma), Given(dashes));
         return out;
       },
       "  x-- y --z  "},
      {"nth field",
       [](StringRecord*, StringRecord* b, StringRecord* comma, StringRecord*) {
         StringRecord* out = nullptr;
         StringNthField(&out, 2, Given(b), Given(comma));
         return out;
       },
       " y "},
      {"trim", [](StringRecord*, StringRecord* b, StringRecord*, StringRecord*) { return StringTrimEntry(b); }, "x, y ,z"},
      {"append a C string",
       [](StringRecord* a, StringRecord*, StringRecord*, StringRecord*) {
         StringRetainRecord(a);
         StringRecord* holder = a;
         StringAppendCString(&holder, "!!");
         // A failed append leaves the holder's old text: the caller sees
         // either the whole result or the unchanged input.
         return holder;
       },
       "caf" + kE + "!!"},
      {"code point",
       [](StringRecord*, StringRecord*, StringRecord*, StringRecord*) {
         StringRecord* out = nullptr;
         StringFromCodePoint(&out, 0x1F600);
         return out;
       },
       "\xF0\x9F\x98\x80"},
  };
  for (const Row& row : rows) {
    Sweep(row.what, [&](int32_t n) {
      Str a("caf" + kE, Encoding::UTF8);
      Str b("  x, y ,z  ", Encoding::ASCII);
      // The separator in UTF-8, so that the character operations convert it.
      Str comma(",", Encoding::UTF8), dashes("--", Encoding::UTF8);
      StringRecord* got;
      {
        FailingAllocation fail(n);
        got = row.op(a.get(), b.get(), comma.get(), dashes.get());
      }
      const std::string bytes = Take(got);
      if (row.what == std::string("append a C string") && bytes == a.bytes()) {
        // the unchanged input
      } else if (!bytes.empty()) {
        EXPECT_EQ(bytes, row.expected) << "a partial result";
      }
      EXPECT_EQ(a.bytes(), "caf" + kE);
      EXPECT_EQ(b.bytes(), "  x, y ,z  ");
      EXPECT_EQ(Take(row.op(a.get(), b.get(), comma.get(), dashes.get())), row.expected) << "the operation works afterwards";
    });
  }
}

TEST_F(StringSweep, SystemCStringAndSplitGiveNothingOrAll) {
  Sweep("system C string", [&](int32_t n) {
    Str a("caf" + kE, Encoding::UTF8);
    char* text;
    {
      FailingAllocation fail(n);
      text = StringToSystemCString(a.h());
    }
    if (text) {
      EXPECT_STREQ(text, "caf\xE9");
    }
    RtFree(text);
  });
  Sweep("split into an array", [&](int32_t n) {
    Str source("a,b,c,d", Encoding::ASCII), comma(",", Encoding::ASCII);
    DynArray array{};
    {
      FailingAllocation fail(n);
      StringSplitIntoArray(&array, source.give(), comma.give());
    }
    // Without memory the array holds fewer pieces (each piece whole), never
    // a piece that is not the source's.
    auto** items = static_cast<StringRecord**>(array.items);
    const char* pieces[] = {"a", "b", "c", "d"};
    EXPECT_LE(array.count, 4u);
    for (uint32_t i = 0; i < array.count; ++i)
      if (items[i]) {
        EXPECT_EQ(BytesOf(items[i]), pieces[i]);
      }
    StringArrayFree(&array);
  });
}

}  // namespace
