// Common kinds, three-way comparison, hash and equality of dynamic values.
#include <cmath>
#include <limits>
#include <string>

#include "core/strings/string_core.h"
#include "values/variants/variant_convert.h"
#include "values/variants/variant_services.h"
#include "tests/support/harness.h"
#include "tests/support/plain_class.h"
#include "tests/values/kept_variants_test.h"
#include "text/records/text_conversions.h"

namespace {

// Checks how dynamic values of different kinds relate: which kind two of them share, how they
// order, when they are equal and hash alike, and how they convert to strings, numbers and objects.
// Most tests are tables whose rows run through one loop, often with the operands swapped as well.
// Values that need releasing are passed to Keep, which holds them for the fixture, while small
// immediate values are used directly. The helpers here build Text values and UTF-16 strings in the
// same way.
class VariantCompareTest : public KeptVariantsTest {
 protected:
  // The local reference is dropped once the value exists, so the value has to hold one of its own.
  VariantValue TextValue(const char* utf8) {
    TextRecord* t = nullptr;
    TextFromUTF8(&t, utf8);
    VariantValue v = VariantFromText(t);
    TextRelease(t);
    return Keep(v);
  }
  // The units are counted up to the terminating zero, since the string maker takes an explicit
  // length.
  VariantValue Wide(const char16_t* units) {
    StringRecord* s = nullptr;
    StringFromUTF16Units(&s, units, int32_t(std::char_traits<char16_t>::length(units)));
    VariantValue v = VariantFromString(s);
    StringRelease(s);
    return Keep(v);
  }
};

TEST(ValueKindCommonTable, RulesInOrder) {
  // A common kind of nil means the two kinds cannot be brought together. Int32 with UInt32 needs
  // Int64 because neither 32-bit kind holds both -1 and 4294967295.
  struct Row {
    int32_t a, b, common;
    const char* why;
  } rows[] = {
      {kValueString, kValueString, kValueString, "equal kinds"},
      {kValueNil, kValueDouble, kValueDouble, "nil takes the other"},
      {kValueBoolean, kValueNil, kValueBoolean, "nil on the right"},
      {kValueInt8, kValueUInt8, kValueInt32, "narrow signed with unsigned"},
      {kValueUInt8, kValueUInt16, kValueUInt32, "narrow unsigned"},
      {kValueInt32, kValueUInt32, kValueInt64, "signed with UInt32 needs 64 bits"},
      {kValueInt8, kValueUInt32, kValueInt64, "any signed kind with UInt32"},
      {kValueInt64, kValueUInt64, kValueInt64, "signed 64-bit (compared sign-aware)"},
      {kValueUInt32, kValueUInt64, kValueUInt64, "both unsigned"},
      {kValueInt32, kValueDouble, kValueDouble, "integer with floating point"},
      {kValueCurrency, kValueInt64, kValueDouble, "Currency with an integer"},
      {kValueSingle, kValueDouble, kValueDouble, "Single with Double"},
      {kValueString, kValueFourCharCode, kValueString, "String with a code"},
      {kValueCStringBlock, kValueString, kValueString, "block with String"},
      {kValueText, kValueString, kValueString, "Text with String"},
      {kValueWStringBlock, kValueText, kValueText, "wide block with Text"},
      {kValueText, kValueForeignText, kValueText, "foreign text with Text"},
      {kValueText, kValueCStringBlock, kValueNil, "C block with Text: none"},
      {kValueBoolean, kValueInt32, kValueNil, "Boolean with a number: none"},
      {kValueObject, kValueArray, kValueNil, "object with array: none"},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(ValueKindCommon(r.a, r.b), r.common) << r.why;
    // The rule must not depend on the order of the operands.
    EXPECT_EQ(ValueKindCommon(r.b, r.a), r.common) << r.why << " (swapped)";
  }
}

TEST(CompareHelpers, SignedAndSingle) {
  EXPECT_EQ(CompareInt64(-1, 1), -1);
  // Rules out comparing by subtraction: INT64_MAX - INT64_MIN does not fit 64 bits and would wrap
  // to -1, the wrong sign.
  EXPECT_EQ(CompareInt64(INT64_MAX, INT64_MIN), 1);
  EXPECT_EQ(CompareInt64(7, 7), 0);
  float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(CompareSingle(1.0f, 1.0f), 0);
  EXPECT_EQ(CompareSingle(2.0f, 1.0f), 1);
  // A NaN on either side gives -1, so the answer cannot be turned round by swapping the operands.
  EXPECT_EQ(CompareSingle(nan, 1.0f), -1);
  EXPECT_EQ(CompareSingle(1.0f, nan), -1);
}

TEST_F(VariantCompareTest, CompareTable) {
  double nan = std::numeric_limits<double>::quiet_NaN();
  const uint8_t ab[2] = {1, 2}, ac[2] = {1, 3};
  // Braced rows are evaluated from left to right, so in the first row kept_.back() is the very
  // word StringValue has just made. Currency counts ten-thousandths: 25000 is 2.5. The rows
  // pairing -1 with unsigned maxima fail if the bits are compared without regard to sign, and 2^63
  // would look negative if read as Int64.
  struct Row {
    const char* why;
    VariantValue a, b;
    int32_t expected;
  } rows[] = {
      {"the same word", StringValue("x"), kept_.back(), 0},
      {"nil sorts after a value", 0, Keep(VariantFromInt32(1)), 1},
      {"a value sorts before nil", Keep(VariantFromInt32(1)), 0, -1},
      {"Int8 -1 below UInt8 255", VariantFromInt8(-1), VariantFromUInt8(255), -1},
      {"Int32 5 equals Double 5.0", VariantFromInt32(5), Keep(VariantFromDouble(5.0)), 0},
      {"UInt32 3e9 above Int32 0", Keep(VariantFromUInt32(3000000000u)), VariantFromInt32(0), 1},
      {"Int32 -1 below UInt32 4294967295", VariantFromInt32(-1),
       Keep(VariantFromUInt32(0xFFFFFFFFu)), -1},
      {"UInt64 2^63 above Int64 0", Keep(VariantFromUInt64(uint64_t(1) << 63)),
       Keep(VariantFromInt64(0)), 1},
      {"Int64 -1 below UInt64 max", Keep(VariantFromInt64(-1)), Keep(VariantFromUInt64(UINT64_MAX)),
       -1},
      {"Int64 5 equals UInt64 5", Keep(VariantFromInt64(5)), Keep(VariantFromUInt64(5)), 0},
      {"boxed and immediate Int32", Keep(VariantFromInt32(1 << 29)), VariantFromInt32(3), 1},
      {"Currency 2.5 above Int32 2", Keep(VariantFromCurrency(25000)), VariantFromInt32(2), 1},
      {"Currency to Currency by count", Keep(VariantFromCurrency(-1)),
       Keep(VariantFromCurrency(1)), -1},
      {"NaN is never equal", Keep(VariantFromDouble(nan)), Keep(VariantFromDouble(nan)), -1},
      {"NaN against a number", Keep(VariantFromDouble(1.0)), Keep(VariantFromDouble(nan)), -1},
      {"Single 0.5 equals Double 0.5", Keep(VariantFromSingle(0.5f)),
       Keep(VariantFromDouble(0.5)), 0},
      {"String and Text ignore case", StringValue("Hello"), TextValue("hELLO"), 0},
      {"strings ignore ASCII case", StringValue("abc"), StringValue("ABD"), -1},
      {"texts compare case-folded", TextValue("B"), TextValue("a"), 1},
      {"false before true", kVariantFalse, kVariantTrue, -1},
      {"Boolean with Int32: the words", kVariantTrue, VariantFromInt32(5), 1},
      {"colours by value", VariantFromKind16(1), Keep(VariantFromKind16(0xFF000000u)), -1},
      {"structures by bytes", Keep(VariantFromStructure(2, ab, "P")),
       Keep(VariantFromStructure(2, ac, "P")), -1},
      {"structures by name first", Keep(VariantFromStructure(2, ac, "A")),
       Keep(VariantFromStructure(2, ab, "B")), -1},
      {"empty structures are equal", Keep(VariantFromStructure(0, nullptr, "E")),
       Keep(VariantFromStructure(0, nullptr, "E")), 0},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(VariantCompare(r.a, r.b), r.expected) << r.why;
    // NaN answers -1 both ways round.
    bool symmetric = std::string(r.why).find("NaN") == std::string::npos;
    // Identical words have nothing to swap; for the rest the swapped result must be the exact
    // negative, and 0 stays 0.
    if (r.a != r.b && symmetric) {
      EXPECT_EQ(VariantCompare(r.b, r.a), -r.expected) << r.why << " (swapped)";
    }
  }
}

TEST_F(VariantCompareTest, StructuresOfDifferentSizesReportAndStayInBounds) {
  // The first bytes agree, so the result rests on the sizes alone.
  const uint8_t small[1] = {1}, large[3] = {1, 0, 0};
  VariantValue a = Keep(VariantFromStructure(1, small, "S"));
  VariantValue b = Keep(VariantFromStructure(3, large, "S"));
  // Each of the two comparisons reports the size mismatch once and still returns an order.
  ExpectChecks(2);
  EXPECT_EQ(VariantCompare(a, b), -1) << "equal prefix: the shorter first";
  EXPECT_EQ(VariantCompare(b, a), 1);
}

// Equal values must hash alike, also across kinds.
TEST_F(VariantCompareTest, HashAgreesWithEquality) {
  // Pairs with equal worth but different storage are the hard cases. -0.0 and 0 differ in their
  // bits, Currency 70000 stands for 7, and the code 0x54455854 is the bytes of "TEXT". A hash over
  // the raw representation would separate them.
  struct Row {
    const char* why;
    VariantValue a, b;
    bool equal;
  } rows[] = {
      {"Int32 1 and boxed Int64 1", VariantFromInt32(1), Keep(VariantFromInt64(1)), true},
      {"Int32 1 and Double 1.0", VariantFromInt32(1), Keep(VariantFromDouble(1.0)), true},
      {"UInt8 7 and Currency 7", VariantFromUInt8(7), Keep(VariantFromCurrency(70000)), true},
      {"-0.0 and 0", Keep(VariantFromDouble(-0.0)), VariantFromInt32(0), true},
      {"UInt32 3e9 and Int64 3e9", Keep(VariantFromUInt32(3000000000u)),
       Keep(VariantFromInt64(3000000000)), true},
      {"Int32 -1 and UInt32 max differ", VariantFromInt32(-1),
       Keep(VariantFromUInt32(0xFFFFFFFFu)), false},
      {"String and Text, other case", StringValue("Key"), TextValue("kEY"), true},
      {"UTF-16 string and UTF-8 string", Wide(u"abc"), StringValue("ABC"), true},
      {"code and its string", Keep(VariantFromFourCharCode(0x54455854)), StringValue("TEXT"), true},
      {"C block and string", Keep(VariantFromCString("blk")), StringValue("BLK"), true},
      {"strings that differ", StringValue("a"), StringValue("b"), false},
      {"Boolean true and Int32 1 differ", kVariantTrue, VariantFromInt32(1), false},
      {"equal structures", Keep(VariantFromStructure(1, "z", "N")),
       Keep(VariantFromStructure(1, "z", "N")), true},
      {"structures of other sizes", Keep(VariantFromStructure(1, "z", "N")),
       Keep(VariantFromStructure(2, "zz", "N")), false},
      {"nil and the empty String", 0, kVariantEmptyString, false},
  };
  for (const Row& r : rows) {
    // ValueEquals answers 0 for equal, like a comparison, so its result must not be read as a
    // truth value.
    EXPECT_EQ(ValueEquals(r.a, r.b) == 0, r.equal) << r.why;
    EXPECT_EQ(ValueEquals(r.b, r.a) == 0, r.equal) << r.why << " (swapped)";
    // Different values may share a hash, so just the equal rows are compared.
    if (r.equal) {
      EXPECT_EQ(ValueHash(r.a, 0), ValueHash(r.b, 0)) << r.why;
    }
  }
  RuntimeObject* a = NewObject(&g_plainClass);
  RuntimeObject* b = NewObject(&g_plainClass);
  VariantValue va = Keep(VariantFromObject(a)), vb = Keep(VariantFromObject(b));
  // Two instances of one class differ even though nothing was stored in either.
  EXPECT_NE(ValueEquals(va, vb), 0) << "objects by identity";
  EXPECT_EQ(ValueEquals(va, va), 0);
  // The kept values hold references of their own, so the local ones can go.
  ObjectRelease(a);
  ObjectRelease(b);
  EXPECT_NE(ValueHash(VariantFromInt32(1), 0), ValueHash(VariantFromInt32(1), 1))
      << "the seed is mixed in";
}

// ---- Value services -------------------------------------------------------------

TEST_F(VariantCompareTest, TypeCodes) {
  // The upper bound 0 makes one element; the type code depends on the element kind, not on the
  // contents.
  RuntimeArray* doubles = ArrayNew1(kArrayKindDouble, 0);
  RuntimeArray* values = ArrayNew1(kArrayKindVariant, 0);
  // Several kinds share a code: Int8 reports as Int32, UInt32 as Int64 because its upper half does
  // not fit 32 signed bits, and Text as String. An array's code is the array bit combined with the
  // code of its elements.
  struct Row {
    VariantValue v;
    int32_t code;
  } rows[] = {
      {0, kTypeNil},
      {VariantFromInt8(1), kTypeInt32},
      {VariantFromInt32(1), kTypeInt32},
      {Keep(VariantFromInt64(1)), kTypeInt64},
      {Keep(VariantFromUInt32(5)), kTypeInt64},
      {Keep(VariantFromSingle(1)), kTypeSingle},
      {Keep(VariantFromDouble(1)), kTypeDouble},
      {Keep(VariantFromCurrency(1)), kTypeCurrency},
      {StringValue("s"), kTypeString},
      {TextValue("t"), kTypeString},
      {kVariantTrue, kTypeBoolean},
      {VariantFromKind16(5), kTypeColour},
      {Keep(VariantFromObject(&doubles->header)), kTypeArrayBit | kTypeDouble},
      {Keep(VariantFromObject(&values->header)), kTypeArrayBit | kTypeVariant},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(VariantTypeCode(r.v, 0), r.code) << "kind " << VariantKindOf(r.v);
  }
  RuntimeObject* o = NewObject(&VariantBoxClass);
  VariantBox* box = reinterpret_cast<VariantBox*>(o);
  box->kind = kValueOpaqueWordA;  // a box is only an object while kind 13 is
  // The object's address serves directly as the value word and adds no reference, so the single
  // release below is enough.
  EXPECT_EQ(VariantTypeCode(VariantValue(uintptr_t(o)), 0), kTypePointer);
  ObjectRelease(o);
  ArrayRelease(doubles);
  ArrayRelease(values);
}

// Takes over the caller's reference and releases it after copying. A null record becomes "<null>",
// which keeps "no string" apart from an empty one.
std::string TextOf(StringRecord* r) {
  std::string s = r ? std::string(reinterpret_cast<const char*>(StringBytes(r)), r->length)
                    : "<null>";
  StringRelease(r);
  return s;
}

TEST_F(VariantCompareTest, ToStringOfEveryTextKind) {
  // Doubles show seven significant digits here: 1/3 gives 0.3333333, and 1e20 switches to exponent
  // form. Currency drops trailing zeros, so -25000 is -2.5 and 5 is 0.0005. The INT64_MIN rows
  // matter because that value has no positive counterpart in 64 bits. Nil and the opaque word give
  // no string at all.
  struct Row {
    VariantValue v;
    const char* text;
  } rows[] = {
      {VariantFromInt8(-5), "-5"},
      {Keep(VariantFromInt64(INT64_MIN)), "-9223372036854775808"},
      {Keep(VariantFromUInt64(UINT64_MAX)), "18446744073709551615"},
      {Keep(VariantFromDouble(123.456)), "123.456"},
      {Keep(VariantFromDouble(100.0)), "100"},
      {Keep(VariantFromDouble(-0.0)), "0"},
      {Keep(VariantFromDouble(1.0 / 3.0)), "0.3333333"},
      {Keep(VariantFromDouble(1e20)), "1.000000e+20"},
      {Keep(VariantFromSingle(0.1f)), "0.1"},
      {Keep(VariantFromCurrency(-25000)), "-2.5"},
      {Keep(VariantFromCurrency(5)), "0.0005"},
      {Keep(VariantFromCurrency(INT64_MIN)), "-922337203685477.5808"},
      {kVariantTrue, "True"},
      {kVariantFalse, "False"},
      {VariantFromKind16(0xFF8000), "&h00FF8000"},
      {StringValue("as is"), "as is"},
      {TextValue("t\xC3\xA9xt"), "t\xC3\xA9xt"},
      {0, "<null>"},
      {Keep(VariantFromOpaqueWordA(1)), "<null>"},
  };
  for (const Row& r : rows) EXPECT_EQ(TextOf(VariantToString(r.v)), r.text);
}

TEST_F(VariantCompareTest, AlwaysGivingConversionsAndTryForms) {
  RaiseCapture capture;
  // These forms read as far as they can: the blank is skipped, 42 is taken and the letters are
  // ignored. Text without a number gives 0.
  EXPECT_EQ(VariantToInt32(StringValue(" 42xyz")), 42);
  EXPECT_EQ(VariantToInt32(TextValue("-7.9")), -7);
  EXPECT_EQ(VariantToInt32(kVariantTrue), 1);
  EXPECT_EQ(VariantToInt32(StringValue("none")), 0);
  EXPECT_EQ(VariantToInt64(StringValue("9223372036854775807")), INT64_MAX);
  // Toward zero: -2.7 gives -2, where rounding down would give -3.
  EXPECT_EQ(VariantToInt64(Keep(VariantFromDouble(-2.7))), -2);
  EXPECT_TRUE(VariantToBoolean(StringValue("TRUE")));
  EXPECT_FALSE(VariantToBoolean(StringValue("false")));
  EXPECT_TRUE(VariantToBoolean(Keep(VariantFromDouble(0.5))));
  EXPECT_FALSE(VariantToBoolean(0));
  EXPECT_EQ(VariantToWord32(Keep(VariantFromKind16(0x80000001u))), 0x80000001u);
  EXPECT_EQ(capture.count(), 0u) << "these never raise";

  // 99 is a marker no conversion here produces, so an output written on failure would show.
  int64_t i = 99;
  EXPECT_TRUE(VariantToInt64Try(StringValue(" -12 "), &i));
  EXPECT_EQ(i, -12);
  i = 99;
  // Stricter than VariantToInt32: trailing letters make the whole conversion fail.
  EXPECT_FALSE(VariantToInt64Try(StringValue("12 apples"), &i));
  // Above INT64_MAX, so it is refused rather than wrapped to -1.
  EXPECT_FALSE(VariantToInt64Try(Keep(VariantFromUInt64(UINT64_MAX)), &i));
  EXPECT_FALSE(VariantToInt64Try(Keep(VariantFromDouble(1e30)), &i));
  EXPECT_FALSE(VariantToInt64Try(kVariantTrue, &i));
  EXPECT_EQ(i, 99) << "left alone when the value does not convert";
  EXPECT_TRUE(VariantToInt64Try(Keep(VariantFromCurrency(-25000)), &i));
  // -25000 stands for -2.5, and the fraction is cut off toward zero.
  EXPECT_EQ(i, -2);

  double d = 0;
  EXPECT_TRUE(VariantToDoubleTry(TextValue("2.5e1"), &d));
  EXPECT_EQ(d, 25.0);
  EXPECT_TRUE(VariantToDoubleTry(Keep(VariantFromCurrency(12345)), &d));
  EXPECT_EQ(d, 1.2345);
  // A comma is not taken as a decimal separator, and the text is refused instead of being read as
  // 1.
  EXPECT_FALSE(VariantToDoubleTry(StringValue("1,5"), &d));

  RuntimeObject* o = NewObject(&VariantBoxClass);
  reinterpret_cast<VariantBox*>(o)->kind = kValueOpaqueWordB;
  RuntimeArray* array = ArrayNew1(kArrayKindInt32, 0);
  RuntimeObject* got = nullptr;
  EXPECT_TRUE(VariantToObjectTry(Keep(VariantFromObject(&array->header)), &got));
  EXPECT_EQ(got, &array->header);
  // On success the caller receives a reference of its own.
  ObjectRelease(got);
  EXPECT_FALSE(VariantToObjectTry(VariantValue(uintptr_t(o)), &got)) << "a box is a value";
  EXPECT_FALSE(VariantToObjectTry(StringValue("x"), &got));
  // Nil does convert: the call succeeds and writes a null object.
  EXPECT_TRUE(VariantToObjectTry(0, &got));
  EXPECT_EQ(got, nullptr);
  ObjectRelease(o);
  ArrayRelease(array);
}

TEST_F(VariantCompareTest, Makers) {
  StringRecord* s = nullptr;
  StringFromCString(&s, "m", Encoding::ASCII);
  VariantValue vs = Keep(VariantMakeString(s));
  // One reference is the local one, the other belongs to the value.
  EXPECT_EQ(s->count, 2) << "the caller keeps its own reference";
  StringRelease(s);
  VariantValue big = Keep(VariantMakeInt64(1));
  // The kind stays Int64 although 1 would fit an Int32.
  EXPECT_EQ(VariantKindOf(big), kValueInt64);
  // A small Int32 sits in the word itself, with no box: 3 * 4 + 1 = 13.
  EXPECT_EQ(VariantMakeInt32(3), 13u);
  VariantValue boxed = Keep(VariantFromDouble(1.5));
  // The word of a boxed value is the address of its box, so it can be passed where an object is
  // expected.
  RuntimeObject* asObject = reinterpret_cast<RuntimeObject*>(uintptr_t(boxed));
  VariantValue again = VariantMakeObject(asObject);
  EXPECT_EQ(again, boxed) << "a value word given as an object comes back as itself";
  // No second box is made; the existing one gains a reference, which the release below gives back.
  EXPECT_EQ(asObject->count, 2);
  VariantRelease(again);
  // The string value is still intact after the local reference was released above.
  EXPECT_EQ(VariantKindOf(vs), kValueString);
}

}  // namespace
