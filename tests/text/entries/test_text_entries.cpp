// The text entry points' checks, results and reference counting, called as
// compiled code calls them (record pointers, full-word booleans).
#include <functional>
#include <string>

#include "tests/support/harness.h"
#include "tests/text/icu_locale_pin.h"
#include "tests/text/text_test_util.h"
#include "text/entries/text_entries.h"
#include "text/locales/locale.h"

namespace {

// What a call gave, as one line: "T:<text>" for a text (null is "T:"),
// "N:<n>" for a number, then " !<class>" for each exception raised.
std::string TextOutcome(TextRecord* result) {
  // The bytes are copied before the result is released. The release also matters for the reference
  // counts in ChecksAndResults, which would otherwise differ whenever an entry hands back one of
  // its arguments.
  std::string out = "T:" + Utf8Of(result);
  TextRelease(result);
  return out;
}
std::string NumberOutcome(int32_t n) { return "N:" + std::to_string(n); }

// The call is stored and run later, so the loop can clear the captured exceptions and note the
// reference counts just before it.
struct EntryCase {
  const char* what;
  std::function<std::string()> call;
  std::string expected;
};

}  // namespace

class TextEntriesTest : public LeakCheckedTest {};

// Bounds are counted in clusters. The accent text has three clusters in five units, so left 2
// gives the accented e and the x. A position equal to the length is still allowed and gives an
// empty result or no match; one more raises. A negative start is refused by the mid entries, but
// the index search accepts it and finds B in "abc" at 1.
TEST_F(TextEntriesTest, ChecksAndResults) {
  TextHolder abcHolder = MakeText(u"abc"), accentHolder = MakeText(u"e\u0301xe\u0301"),
             bHolder = MakeText(u"B"), padHolder = MakeText(u"  pad "),
             sharpHolder = MakeText(u"Stra\u00DFe"), ssHolder = MakeText(u"ss"),
             xHolder = MakeText(u"x"), abHolder = MakeText(u"AB");
  // The plain pointers are what the entries take. They borrow from the holders above, which stay
  // alive to the end of the test and own the references.
  TextRecord* ab = abHolder.get();
  TextRecord* abc = abcHolder.get();
  TextRecord* accent = accentHolder.get();
  TextRecord* b = bHolder.get();
  TextRecord* pad = padHolder.get();
  TextRecord* sharp = sharpHolder.get();
  TextRecord* ss = ssHolder.get();
  TextRecord* x = xHolder.get();
  // A record of units without clusters is not possible; null is the empty
  // argument, and a record with a zero length counts as empty as well.
  TextRecord* empty = nullptr;
  TextHolder idHolder;
  TextFromUTF8(idHolder.out(), "tr");
  TextRecord* id = idHolder.get();
  // This reference belongs to the test and is given back by the release after the loop.
  RuntimeObject* turkish = LocaleObjectFromIdentifier(&id);
  ASSERT_NE(turkish, nullptr);

  // Start 2 with count 0x7FFFFFFF adds up to more than 32 signed bits can hold; a wrapped sum
  // would be negative and slip past a comparison with the length 3. The case flag is a full word
  // in which 2 acts as false and 3 as true, so testing it against zero would be wrong. An empty
  // pattern gives the start in the plain index search but raises in the one with a locale, as it
  // does for the prefix, suffix and replace entries.
  const EntryCase cases[] = {
      {"left n = length", [&] { return TextOutcome(TextLeftEntry(abc, 3)); }, "T:abc"},
      {"left n = length + 1", [&] { return TextOutcome(TextLeftEntry(abc, 4)); },
       "T: !OutOfBoundsException"},
      {"left n < 0", [&] { return TextOutcome(TextLeftEntry(abc, -1)); },
       "T: !OutOfBoundsException"},
      {"left counts clusters", [&] { return TextOutcome(TextLeftEntry(accent, 2)); },
       "T:e\xCC\x81x"},
      {"right n = length", [&] { return TextOutcome(TextRightEntry(abc, 3)); }, "T:abc"},
      {"right n = length + 1", [&] { return TextOutcome(TextRightEntry(abc, 4)); },
       "T: !OutOfBoundsException"},
      {"mid start = length, n = 0", [&] { return TextOutcome(TextMidEntry(abc, 3, 0)); }, "T:"},
      {"mid start + n = length + 1", [&] { return TextOutcome(TextMidEntry(abc, 2, 2)); },
       "T: !OutOfBoundsException"},
      {"mid start + n overflows 32 bits",
       [&] { return TextOutcome(TextMidEntry(abc, 2, 0x7FFFFFFF)); },
       "T: !OutOfBoundsException"},
      {"mid n < 0", [&] { return TextOutcome(TextMidEntry(abc, 0, -1)); },
       "T: !OutOfBoundsException"},
      {"mid to end", [&] { return TextOutcome(TextMidToEndEntry(accent, 1)); },
       "T:xe\xCC\x81"},
      {"mid to end start = length", [&] { return TextOutcome(TextMidToEndEntry(abc, 3)); },
       "T:"},
      {"mid to end start = length + 1",
       [&] { return TextOutcome(TextMidToEndEntry(abc, 4)); }, "T: !OutOfBoundsException"},
      {"mid to end start < 0", [&] { return TextOutcome(TextMidToEndEntry(abc, -1)); },
       "T: !OutOfBoundsException"},
      {"index of, negative start", [&] { return NumberOutcome(TextIndexOfEntry(abc, b, -5)); },
       "N:1"},
      {"index of, start = length", [&] { return NumberOutcome(TextIndexOfEntry(abc, b, 3)); },
       "N:-1"},
      {"index of, start = length + 1",
       [&] { return NumberOutcome(TextIndexOfEntry(abc, b, 4)); },
       "N:-1 !OutOfBoundsException"},
      {"index of, empty pattern gives the start",
       [&] { return NumberOutcome(TextIndexOfEntry(abc, empty, 2)); }, "N:2"},
      {"index of with a locale, empty pattern",
       [&] { return NumberOutcome(TextIndexOfWithLocale(abc, 0, empty, 0, nullptr)); },
       "N:-1 !EmptyArgumentException"},
      {"index of with case flag 2 (false)",
       [&] { return NumberOutcome(TextIndexOfWithLocale(abc, 0, b, 2, nullptr)); }, "N:1"},
      {"index of with case flag 3 (true)",
       [&] { return NumberOutcome(TextIndexOfWithLocale(abc, 0, b, 3, nullptr)); }, "N:-1"},
      {"begins with an empty prefix",
       [&] { return NumberOutcome(TextBeginsWithEntry(abc, empty, 0, nullptr)); },
       "N:0 !EmptyArgumentException"},
      {"begins with, case ignored",
       [&] { return NumberOutcome(TextBeginsWithEntry(abc, ab, 0, nullptr)); }, "N:1"},
      {"begins with, case-sensitive",
       [&] { return NumberOutcome(TextBeginsWithEntry(abc, ab, 1, nullptr)); }, "N:0"},
      {"ends with an empty suffix",
       [&] { return NumberOutcome(TextEndsWithEntry(abc, empty, 1, nullptr)); },
       "N:0 !EmptyArgumentException"},
      {"ends with, case flag 2",
       [&] { return NumberOutcome(TextEndsWithEntry(pad, padHolder.get(), 2, nullptr)); },
       "N:1"},
      {"replace, empty find",
       [&] { return TextOutcome(TextReplaceEntry(abc, empty, x, 0, nullptr)); },
       "T: !EmptyArgumentException"},
      {"replace all, empty find",
       [&] { return TextOutcome(TextReplaceAllEntry(abc, empty, x, 0, nullptr)); },
       "T: !EmptyArgumentException"},
      {"replace the sharp s",
       [&] { return TextOutcome(TextReplaceEntry(sharp, ss, x, 0, nullptr)); }, "T:Straxe"},
      {"replace all, case-sensitive",
       [&] { return TextOutcome(TextReplaceAllEntry(abc, b, x, 1, nullptr)); }, "T:abc"},
      {"upper case, Turkish", [&] { return TextOutcome(TextCaseMapAEntry(abc, turkish)); },
       "T:ABC"},
      {"lower case", [&] { return TextOutcome(TextCaseMapBEntry(b, nullptr)); }, "T:b"},
      {"title case", [&] { return TextOutcome(TextTitleCaseEntry(abc, nullptr)); }, "T:Abc"},
      {"trim", [&] { return TextOutcome(TextTrimEntry(pad)); }, "T:pad"},
      {"trim left", [&] { return TextOutcome(TextTrimLeftEntry(pad)); }, "T:pad "},
      {"trim right", [&] { return TextOutcome(TextTrimRightEntry(pad)); }, "T:  pad"},
      {"concat", [&] { return TextOutcome(TextConcatEntry(abc, b)); }, "T:abcB"},
      {"compare, case ignored",
       [&] { return NumberOutcome(TextCompareWithLocale(b, bHolder.get(), 0, nullptr)); },
       "N:0"},
      {"compare the same record", [&] { return NumberOutcome(TextCompareWithLocale(abc, abc, 1,
                                                                                   turkish)); },
       "N:0"},
      {"equals", [&] { return NumberOutcome(TextEqualsEntry(sharp, sharp)); }, "N:1"},
      {"equals, case ignored", [&] { return NumberOutcome(TextEqualsEntry(x, b)); }, "N:0"},
  };
  RaiseCapture raises;
  for (const EntryCase& c : cases) {
    // Exceptions captured for the row before would otherwise be added to this row's outcome.
    raises.clear();
    // The locale is counted along with the texts: TextCaseMapAEntry only borrows it, while
    // TextCaseMapA takes its reference over, so passing it on without adding one would lower the
    // count here.
    const int32_t before[] = {abc->count, accent->count, b->count, pad->count, ab->count,
                              sharp->count, ss->count, x->count, turkish->count};
    std::string got = c.call();
    // The value is kept in front of the class name because an entry that raises still returns
    // something: a null text, -1 from the index searches, 0 from the prefix and suffix tests.
    if (raises.count() > 0) got += " !" + raises.lastClassName();
    EXPECT_EQ(got, c.expected) << c.what;
    // Must list the same records in the same order as the array before the call, since the two are
    // compared position by position.
    const int32_t after[] = {abc->count, accent->count, b->count, pad->count, ab->count,
                             sharp->count, ss->count, x->count, turkish->count};
    EXPECT_TRUE(std::equal(std::begin(before), std::end(before), std::begin(after)))
        << "reference counts changed: " << c.what;
  }
  raises.clear();
  ObjectRelease(turkish);
}
