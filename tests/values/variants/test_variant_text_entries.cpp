// The text and object of a dynamic value, as compiled code asks for them.
#include <string>

#include "core/exceptions/exception_classes.h"
#include "core/strings/string_core.h"
#include "tests/support/harness.h"
#include "text/numbers/locale_separators.h"
#include "text/records/text_exceptions.h"
#include "values/variants/variant_text_entries.h"

namespace {

using VariantTextEntries = LeakCheckedTest;

// Answers for the locale in the tests: the count returned includes the terminating zero, and 0
// means the buffer is too small. Items other than the decimal separator get a point, so asking for
// the wrong one shows in the text.
int CommaDecimal(uint32_t item, char16_t* buffer, int capacity) {
  if (capacity < 2) return 0;
  buffer[0] = item == kLocaleDecimalSeparator ? u',' : u'.';
  buffer[1] = 0;
  return 2;
}

// Uses up the caller's reference, copying the bytes before the release. Null becomes "(null)" so
// that it differs from an empty text.
std::string Take(StringRecord* s) {
  std::string text = s ? std::string(reinterpret_cast<const char*>(StringBytes(s)), s->length) : "(null)";
  StringRelease(s);
  return text;
}

TEST_F(VariantTextEntries, NumbersTakeTheUserDecimalSeparator) {
  // The query stays replaced until it is set again, so the previous one is put back at the end for
  // later tests.
  LocaleInfoQuery previous = LocaleInfoQuerySet(&CommaDecimal);
  struct Row {
    VariantValue value;
    const char* text;
    const char* why;
  } rows[] = {
      {VariantFromDouble(2.5), "2,5", "a Double"},
      {VariantFromSingle(0.25f), "0,25", "a Single"},
      {VariantFromDouble(1234567.891), "1234568", "seven significant digits"},
      {VariantFromCurrency(12345678900), "1234567,89", "a Currency keeps every cent"},
      {VariantFromCurrency(-5), "-0,0005", "and its four decimals"},
      {VariantFromInt32(-42), "-42", "other kinds as the value's own text"},
      {0, "(null)", "nil"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(Take(VariantToStringEntry(row.value)), row.text) << row.why;
    VariantRelease(row.value);
  }
  LocaleInfoQuerySet(previous);
}

TEST_F(VariantTextEntries, ObjectsComeBackAndOtherKindsRaise) {
  RuntimeObject* object = TextExceptionNew(&InvalidArgumentExceptionDescriptor, "x");
  VariantValue value = VariantFromObject(object);
  // The result carries its own reference, so back, value and object are each released once.
  RuntimeObject* back = VariantToObjectEntry(value);
  EXPECT_EQ(back, object);
  ObjectRelease(back);
  VariantRelease(value);
  ObjectRelease(object);
  EXPECT_EQ(VariantToObjectEntry(0), nullptr);
  // Capturing starts just before the refused call, so the count of 1 belongs to that call.
  RaiseCapture raises;
  VariantValue number = VariantFromInt32(3);
  EXPECT_EQ(VariantToObjectEntry(number), nullptr);
  ASSERT_EQ(raises.count(), 1u);
  EXPECT_EQ(raises.lastClassName(), "TypeMismatchException");
}

}  // namespace
