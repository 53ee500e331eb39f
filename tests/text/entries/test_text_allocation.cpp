// Lack of memory in the text operations: the result is the whole text or
// the neutral null (after OutOfMemoryException where the operation raises),
// never part of it; inputs stay as they were and nothing leaks.
#include <functional>
#include <string>

#include "text/entries/text_entries.h"
#include "text/records/text_conversions.h"
#include "tests/support/allocation_sweep.h"
#include "tests/support/strings.h"
#include "tests/support/texts.h"

namespace {

using TextSweep = AllocationSweepTest;

// Runs each operation once under failing allocation and once more under normal conditions, on the
// same inputs.
TEST_F(TextSweep, EveryOperationGivesTheWholeTextOrNothing) {
  using Op = std::function<TextRecord*(TextRecord* a, TextRecord* b, TextRecord* find)>;
  struct Row {
    const char* what;
    Op op;
    std::u16string expected;
  } rows[] = {
      {"concat", [](TextRecord* a, TextRecord* b, TextRecord*) { return TextConcatEntry(a, b); },
       u"Caf\u00E9 \U0001F600  one, two  "},
      {"mid by clusters",
       [](TextRecord* a, TextRecord*, TextRecord*) { return TextMidEntry(a, 3, 3); },
       u"\u00E9 \U0001F600"},
      {"upper case",
       [](TextRecord* a, TextRecord*, TextRecord*) { return TextCaseMapAEntry(a, nullptr); },
       u"CAF\u00C9 \U0001F600"},
      {"replace all",
       [](TextRecord*, TextRecord* b, TextRecord* find) {
         // The comma serves as find text and as replacement, so a complete result equals the
         // source, while one that breaks off is shorter.
         return TextReplaceAllEntry(b, find, find, 1, nullptr);
       },
       u"  one, two  "},
      {"trim", [](TextRecord*, TextRecord* b, TextRecord*) { return TextTrimEntry(b); },
       u"one, two"},
  };
  for (const Row& row : rows) {
    Sweep(row.what, [&](int32_t n) {
      // Built anew for each n and before the failure is armed, so that only the operation itself
      // can run out of memory.
      TextHolder a = MakeText(u"Caf\u00E9 \U0001F600"), b = MakeText(u"  one, two  "),
                 find = MakeText(u",");
      RaiseCapture raised;
      TextRecord* got;
      {
        // The braces end the failing state before the checks, which allocate strings of their own.
        FailingAllocation fail(n);
        got = row.op(a.get(), b.get(), find.get());
      }
      // No exception at all is accepted too, but any other class than lack of memory fails.
      for (RuntimeObject* e : raised.all())
        EXPECT_STREQ(e && e->cls ? e->cls->name : "", "OutOfMemoryException");
      if (got) {
        EXPECT_EQ(UnitsOf(got), row.expected) << "a partial result";
      }
      TextRelease(got);
      EXPECT_EQ(UnitsOf(a.get()), u"Caf\u00E9 \U0001F600");
      // With memory available again, the same records must still give the full result.
      TextRecord* again = row.op(a.get(), b.get(), find.get());
      EXPECT_EQ(UnitsOf(again), row.expected) << "the operation works afterwards";
      TextRelease(again);
    });
  }
}

TEST_F(TextSweep, TextToStringGivesTheWholeStringOrNothing) {
  Sweep("to a UTF-8 string", [&](int32_t n) {
    TextHolder text = MakeText(u"\u00E9t\u00E9 \U0001F600");
    StringRecord* string;
    {
      FailingAllocation fail(n);
      string = TextToString(text.get());
    }
    if (string) {
      // The six UTF-16 units become ten bytes: two for each accented e, four for the face, one
      // each for t and the space.
      EXPECT_EQ(BytesOf(string), "\xC3\xA9t\xC3\xA9 \xF0\x9F\x98\x80");
    }
    StringRelease(string);
  });
}

}  // namespace
