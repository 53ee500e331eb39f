// Entry points called through the DLL as generated code calls them: a
// borrowed string holder goes by address, and an operator of the line-ending
// object takes (object, holder) and returns the new record. Calls that
// passed a holder's address where a record was read gave garbage or faulted.
#include <cstdio>
#include <string>

#include "tests/support/dll_fixture.h"
#include "tests/support/strings.h"

// Looks up entry points by name in the DLL, casts them to the signature under test and passes the
// address of a Str's record pointer. The first test runs a table of conversions, turning each
// result into text so that one comparison fits them all; the second does the same for the
// line-ending operators. Both check that the holder's reference count is unchanged after the call.
// Records the DLL returns go back through its own StringRelease.
struct RuntimeObject;

namespace {

// 17 significant digits tell any two doubles apart, while %g drops trailing zeros, so 31 prints as
// "31" and 2.5 as "2.5".
std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

// TakeFromDll is public because the rows' lambdas call it through a HolderArguments reference,
// which protected access would not allow from the derived test class.
class HolderArguments : public DllFixture {
 public:
  // The DLL's own release, for records the DLL made.
  std::string TakeFromDll(StringRecord* record) {
    // The bytes are copied out first, since the record may be gone after the release.
    std::string bytes = BytesOf(record);
    auto release = Get<void (*)(StringRecord*)>("StringRelease");
    if (release) release(record);
    return bytes;
  }
};

TEST_F(HolderArguments, BorrowedHoldersGoByAddress) {
  using Call = std::string (*)(HolderArguments&, void* entry, StringRecord** holder);
  // A row's lambda carries the cast to its entry's real signature, so entries with different
  // results and extra arguments can share one loop.
  struct Row {
    const char* entry;
    const char* text;  // null: the holder holds the empty string
    std::string expected;
    Call call;
    const char* why;
  } rows[] = {
      {"StringToDouble", "&H1F", "31 flag 0",
       [](HolderArguments&, void* e, StringRecord** h) {
         // Starts at 9, a value no row expects, so the text shows that the entry really wrote the
         // flag. &H1F is read as hexadecimal: 1 x 16 + 15 = 31.
         uint8_t flag = 9;
         const double value = reinterpret_cast<double (*)(StringRecord**, uint8_t*)>(e)(h, &flag);
         return Number(value) + " flag " + std::to_string(flag);
       },
       "the text behind the holder, read with a prefix"},
      {"StringToDouble", nullptr, "0 flag 1",
       [](HolderArguments&, void* e, StringRecord** h) {
         uint8_t flag = 9;
         const double value = reinterpret_cast<double (*)(StringRecord**, uint8_t*)>(e)(h, &flag);
         return Number(value) + " flag " + std::to_string(flag);
       },
       "a holder of the empty string is not a number"},
      {"StringToDoubleEntry", "2.5", "2.5",
       [](HolderArguments&, void* e, StringRecord** h) {
         return Number(reinterpret_cast<double (*)(StringRecord**)>(e)(h));
       },
       "without a flag"},
      {"StringToDoubleLocale", "42", "42",
       [](HolderArguments&, void* e, StringRecord** h) {
         return Number(reinterpret_cast<double (*)(StringRecord**)>(e)(h));
       },
       "digits alone read alike in every locale"},
      {"StringToInt64", "-12x", "-12",
       [](HolderArguments&, void* e, StringRecord** h) {
         // Reading stops at the x and keeps the -12 before it.
         return std::to_string(reinterpret_cast<int64_t (*)(StringRecord**)>(e)(h));
       },
       "64 bits back in EDX:EAX"},
      {"StringToInt64", nullptr, "0",
       [](HolderArguments&, void* e, StringRecord** h) {
         return std::to_string(reinterpret_cast<int64_t (*)(StringRecord**)>(e)(h));
       },
       "the empty string"},
      {"DoubleToStringFormatted", "#,##0.0", "1,234,567.9",
       [](HolderArguments& test, void* e, StringRecord** h) {
         using Format = StringRecord* (*)(double, StringRecord**, uint32_t);
         // The one decimal in the pattern rounds .891 to .9. The result is a new record, so it
         // goes through TakeFromDll.
         return test.TakeFromDll(reinterpret_cast<Format>(e)(1234567.891, h, 0));
       },
       "the pattern after the two words of the double"},
  };
  for (const Row& row : rows) {
    void* entry = Get<void*>(row.entry);
    ASSERT_NE(entry, nullptr) << row.entry;
    // With no text the record pointer is null but the holder still exists, so the entry gets a
    // valid address with null behind it.
    Str held(row.text ? NewAscii(row.text) : nullptr);
    // Pointer and count are noted before the call, to show afterwards that the entry neither
    // replaced the record nor kept or dropped a reference.
    StringRecord* const before = held.get();
    const int32_t count = held.count();
    EXPECT_EQ(row.call(*this, entry, held.h()), row.expected) << row.entry << ": " << row.why;
    EXPECT_EQ(held.get(), before) << row.entry << " leaves the holder alone";
    EXPECT_EQ(held.count(), count) << row.entry << " borrows: the count is the caller's";
  }
}

TEST_F(HolderArguments, LineEndingOperatorsTakeTwoArguments) {
  auto objectGet = Get<RuntimeObject* (*)()>("LineEndingObjectGet");
  ASSERT_NE(objectGet, nullptr);
  RuntimeObject* object = objectGet();
  ASSERT_NE(object, nullptr);
  using Operator = StringRecord* (*)(RuntimeObject*, StringRecord**);
  // The object is the first argument for both entries, even where the string comes first in the
  // result: "ab" gives CR LF "ab" from one and "ab" CR LF from the other.
  struct Row {
    const char* entry;
    const char* text;
    const char* expected;
  } rows[] = {
      {"LineEndingPlusString", "ab", "\r\nab"},
      {"StringPlusLineEnding", "ab", "ab\r\n"},
      {"StringPlusLineEnding", nullptr, "\r\n"},
      {"LineEndingPlusString", nullptr, "\r\n"},
  };
  for (const Row& row : rows) {
    auto op = Get<Operator>(row.entry);
    ASSERT_NE(op, nullptr);
    Str held(row.text ? NewAscii(row.text) : nullptr);
    const int32_t count = held.count();
    StringRecord* result = op(object, held.h());
    ASSERT_NE(result, nullptr) << row.entry;
    EXPECT_NE(result, held.get()) << row.entry << ": a new record";
    // Checked before TakeFromDll, which gives this reference back and after which the record must
    // not be read.
    EXPECT_EQ(result->count, 1) << row.entry << ": one reference, the caller's";
    EXPECT_EQ(TakeFromDll(result), row.expected) << row.entry;
    EXPECT_EQ(held.count(), count) << row.entry << " borrows its string";
  }
  // Gives back the reference from LineEndingObjectGet through the DLL's own release.
  if (auto release = Get<void (*)(RuntimeObject*)>("ObjectRelease")) release(object);
}

}  // namespace
