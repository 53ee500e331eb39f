// Splitting strings into String arrays and joining them back.
#include <string>
#include <vector>

#include "values/arrays/string_entries.h"
#include "tests/support/harness.h"
#include "tests/values/arrays/array_support.h"

namespace {

// Splits text into String arrays and joins such arrays back into one string, comparing the pieces
// as plain bytes. The split test runs both the character and the byte form over one table and
// checks that the text is only borrowed. The join test takes its input from a split, then tries
// the arrays that yield no string. Returned arrays and strings belong to the caller, so each test
// releases what it gets.
class ArrayStringEntriesTest : public LeakCheckedTest {};

std::vector<std::string> Pieces(RuntimeArray* a) {
  std::vector<std::string> out;
  // The upper bound is inclusive, and -1 for an empty array means no pass at all.
  for (int32_t k = 0; k <= ArrayUBound(a); ++k)
    out.push_back(BytesOf(static_cast<StringRecord**>(a->data)[k]));
  return out;
}

TEST_F(ArrayStringEntriesTest, SplitTable) {
  struct Row {
    const char *text, *separator;
    bool bytes;
    std::vector<std::string> expected;
    const char* why;
  } rows[] = {
      {"a,b,,c", ",", false, {"a", "b", "", "c"}, "empty pieces kept"},
      {"abc", "", false, {"a", "b", "c"}, "no separator: characters"},
      {"a--b", "--", true, {"a", "b"}, "byte form"},
      {"", ",", false, {}, "empty text: empty array"},
      {nullptr, ",", false, {}, "null text: empty array"},
  };
  for (const Row& r : rows) {
    // A null row stays a null record, so null and empty text are tested as separate inputs.
    StringRecord* text = r.text ? NewAscii(r.text) : nullptr;
    StringRecord* separator = NewAscii(r.separator);
    ArrayPtr a(r.bytes ? StringSplitBytesToArrayEntry(text, separator)
                       : StringSplitToArrayEntry(text, separator));
    // The lines below read through the pointer, so the test has to stop here if it is null.
    ASSERT_NE(a, nullptr) << r.why;
    EXPECT_EQ(a->table, ArrayMethodTableFor(1, kArrayKindString));
    EXPECT_EQ(Pieces(a.get()), r.expected) << r.why;
    if (text) {
      EXPECT_EQ(text->count, 1) << "the text is borrowed";
    }
    StringRelease(text);
    StringRelease(separator);
  }
}

TEST_F(ArrayStringEntriesTest, JoinTable) {
  StringRecord* text = NewAscii("x;y;z");
  StringRecord* semicolon = NewAscii(";");
  ArrayPtr a(StringSplitToArrayEntry(text, semicolon));
  StringRecord* plus = NewAscii("+");
  StringRecord* joined = StringJoinEntry(a.get(), plus);
  EXPECT_EQ(BytesOf(joined), "x+y+z");
  // The caller holds the sole reference to the joined string.
  EXPECT_EQ(joined->count, 1);
  StringRelease(joined);
  // A null separator puts nothing between the pieces.
  joined = StringJoinEntry(a.get(), nullptr);
  EXPECT_EQ(BytesOf(joined), "xyz");
  StringRelease(joined);

  // With no elements the result is null and not an empty string record.
  ArrayPtr empty(ArrayNew(1, kArrayKindString, -1));
  EXPECT_EQ(StringJoinEntry(empty.get(), plus), nullptr);
  EXPECT_EQ(StringJoinEntry(nullptr, plus), nullptr);
  // A text array's get gives text records, a grid's get wants two indexes.
  ArrayPtr texts(ArrayNew(1, kArrayKindText, 1));
  ArrayPtr grid(ArrayNew(2, kArrayKindString, 1, 1));
  EXPECT_EQ(StringJoinEntry(texts.get(), plus), nullptr);
  EXPECT_EQ(StringJoinEntry(grid.get(), plus), nullptr);
  // One failed check for the text array and one for the grid; the empty and null arrays before
  // them are accepted quietly.
  ExpectChecks(2);
  for (StringRecord* s : {text, semicolon, plus}) StringRelease(s);
}

}  // namespace
