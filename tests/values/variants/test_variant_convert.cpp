// Reading dynamic values as concrete types: the numeric matrix, the other
// conversions, and the bounded structure copy.
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "values/arrays/array.h"
#include "core/strings/string_core.h"
#include "values/variants/variant_blocks.h"
#include "values/variants/variant_convert.h"
#include "tests/support/harness.h"
#include "tests/support/strings.h"
#include "text/compare/text_compare.h"
#include "text/records/text_conversions.h"

namespace {

// NaN is unequal to itself, so a row that expects it is checked through std::isnan in
// NumericMatrix and not by equality.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Takes the byte count from the record and not from a terminator, so a zero byte inside the text
// would take part in the comparison. A null record gives a readable marker, which lets a failed
// expectation print instead of crash. The caller keeps its reference and still has to release it.
std::string BytesOrNull(StringRecord* r) {
  return r ? std::string(reinterpret_cast<const char*>(StringBytes(r)), r->length) : "<null>";
}


// A value made fresh for each row and released after it.
using Maker = VariantValue (*)();

// The enumerators index kTargetNames and select the case in Convert, so a new target goes at the
// same position in both lists.
enum Target { kI8, kI16, kI32, kI64, kU8, kU16, kU32, kU64, kSgl, kDbl, kCur };
const char* const kTargetNames[] = {"Int8",   "Int16",  "Int32",  "Int64",  "UInt8",   "UInt16",
                                    "UInt32", "UInt64", "Single", "Double", "Currency"};

// Only one of the two value fields carries the answer, chosen by isFloat; Convert leaves the other
// at 0.
struct Result {
  bool isFloat;
  uint64_t bits;  // integer targets: the value's 64-bit pattern
  double d;       // floating-point targets
};

// Brings each target to one comparable form. Signed results pass through int64_t first, so the
// sign fills the upper bits: Int8 -128 becomes 0xFFFFFFFFFFFFFF80, the same pattern ROW_I makes
// from -128. Unsigned results are zero-extended. The value is only read here; the caller releases
// it.
Result Convert(Target target, VariantValue v) {
  switch (target) {
    case kI8: return {false, uint64_t(int64_t(VariantAsInt8Entry(v))), 0};
    // The Int16 target goes through the Int32 entry and keeps the low 16 bits, which are then
    // sign-extended again, so -300 stays -300.
    case kI16: return {false, uint64_t(int64_t(int16_t(VariantAsInt32Entry(v)))), 0};
    case kI32: return {false, uint64_t(int64_t(VariantAsInt32Entry(v))), 0};
    case kI64: return {false, uint64_t(VariantAsInt64Entry(v)), 0};
    case kU8: return {false, VariantAsUInt8Entry(v), 0};
    case kU16: return {false, VariantAsUInt16Entry(v), 0};
    case kU32: return {false, VariantAsUInt32Entry(v), 0};
    case kU64: return {false, VariantAsUInt64Entry(v), 0};
    // Widening a float to a double is exact, so the result can be compared without a tolerance as
    // long as the expected value was rounded to float too.
    case kSgl: return {true, 0, double(VariantAsSingleEntry(v))};
    case kDbl: return {true, 0, VariantAsDoubleEntry(v)};
    // Currency is compared as its scaled integer, in units of 1/10000: -2.7 is expected as -27000.
    case kCur: return {false, uint64_t(VariantAsCurrency(v)), 0};
  }
  // Not reached for the eleven targets, since each case returns.
  return {};
}

// A row holds a function that makes its value, not the value itself. The static table therefore
// allocates nothing, and rows with the same source each get a value of their own to release.
struct NumericRow {
  const char* source;
  Maker make;
  Target target;
  bool raises;
  uint64_t bits;  // expected integer pattern (integer targets)
  double d;       // expected value (floating-point targets; NaN means NaN)
};

// The cast decides the upper half of the pattern. A negative signed constant is sign-extended, so
// -128 matches a signed target, while an unsigned 32-bit one such as 0xFFFFFF80u keeps its upper
// 32 bits zero, as the UInt32 target does.
#define ROW_I(src, maker, target, value) {src, maker, target, false, uint64_t(value), 0}
// A float literal given as the value is rounded to float before it is widened. Rows for the Single
// target rely on this: -2.7f matches, the double -2.7 would not.
#define ROW_F(src, maker, target, value) {src, maker, target, false, 0, double(value)}
#define ROW_RAISE(src, maker, target) {src, maker, target, true, 0, 0}

VariantValue Int8Min() { return VariantFromInt8(-128); }
VariantValue Int16Neg() { return VariantFromInt16(-300); }
VariantValue Int32Max() { return VariantFromInt32(INT32_MAX); }
// The bytes all differ, so a narrowed result shows which ones were kept: the lowest is 0xF0, which
// reads as -16 in Int8 and 240 in UInt8.
VariantValue Int64Pattern() { return VariantFromInt64(0x123456789ABCDEF0); }
VariantValue Int64Neg() { return VariantFromInt64(-1); }
VariantValue UInt8Big() { return VariantFromUInt8(200); }
VariantValue UInt32Big() { return VariantFromUInt32(4000000000u); }
// Just above the signed range. The integer rows must keep the 5; the floating-point rows lose it,
// because neighbouring doubles at 2^63 are 2048 apart.
VariantValue UInt64Top() { return VariantFromUInt64((uint64_t(1) << 63) + 5); }
VariantValue SingleTenth() { return VariantFromSingle(0.1f); }
VariantValue DoubleNeg27() { return VariantFromDouble(-2.7); }
// Lies between the largest Int64, about 9.22e18, and the largest UInt64, about 1.84e19, so it fits
// the unsigned target and saturates the signed one.
VariantValue Double18e18() { return VariantFromDouble(1.8e19); }
VariantValue DoubleNaN() { return VariantFromDouble(kNaN); }
VariantValue DoubleInf() { return VariantFromDouble(kInf); }
VariantValue DoubleNegInf() { return VariantFromDouble(-kInf); }
// Times 10000 this is 12345.678, so rounding gives 12346 where truncation would give 12345.
VariantValue Double12345678() { return VariantFromDouble(1.2345678); }
// Times 10000 this is one half, the case that tells rounding away from zero (1) from rounding to
// even (0). The negative twin below expects -1.
VariantValue DoubleHalfUnit() { return VariantFromDouble(0.00005); }
VariantValue DoubleNegHalfUnit() { return VariantFromDouble(-0.00005); }
// The argument is already scaled: 25000 stands for 2.5.
VariantValue Currency25() { return VariantFromCurrency(25000); }
VariantValue CurrencyNeg25() { return VariantFromCurrency(-25000); }
VariantValue BooleanTrue() { return VariantFromBoolean(1); }
// Nil is the word 0; it has no box, and releasing it is part of the matrix as for the other rows.
VariantValue Nil() { return 0; }
// The value takes its own reference to the record, so the local one is dropped here and the value
// is left as the sole owner. The text is digits on purpose: even a String that looks like a number
// must raise.
VariantValue StringTwelve() {
  StringRecord* s = NewUtf8("12");
  VariantValue v = VariantFromString(s);
  StringRelease(s);
  return v;
}

// Some expected values, worked out: -128 in 16 bits is 0xFF80, or 65408. -300 is 0xFED4, whose low
// byte 0xD4 is -44. -2.7 truncates to -2, whose low byte is 254. Currency multiplies by 10000
// modulo 2^64, so 2^63 + 5 leaves 50000, because 2^63 times an even number vanishes. Minus
// infinity as Int32 gives 0, which equals the low half of INT64_MIN.
const NumericRow kNumericRows[] = {
    // Signed integers keep their low bits; floating point takes the value.
    ROW_I("Int8 -128", Int8Min, kI8, -128),
    ROW_I("Int8 -128", Int8Min, kI32, -128),
    ROW_I("Int8 -128", Int8Min, kU8, 128),
    ROW_I("Int8 -128", Int8Min, kU16, 65408),
    ROW_I("Int8 -128", Int8Min, kU32, 0xFFFFFF80u),
    ROW_I("Int8 -128", Int8Min, kU64, 0xFFFFFFFFFFFFFF80u),
    ROW_F("Int8 -128", Int8Min, kDbl, -128.0),
    ROW_I("Int8 -128", Int8Min, kCur, -1280000),
    ROW_I("Int16 -300", Int16Neg, kI8, -44),
    ROW_I("Int16 -300", Int16Neg, kI16, -300),
    ROW_I("Int32 max (boxed)", Int32Max, kI8, -1),
    ROW_I("Int32 max (boxed)", Int32Max, kI32, INT32_MAX),
    ROW_I("Int32 max (boxed)", Int32Max, kU16, 65535),
    ROW_F("Int32 max (boxed)", Int32Max, kSgl, 2147483648.0f),
    ROW_I("Int32 max (boxed)", Int32Max, kCur, 21474836470000),
    ROW_I("Int64 pattern", Int64Pattern, kI8, -16),
    ROW_I("Int64 pattern", Int64Pattern, kI32, int64_t(int32_t(0x9ABCDEF0u))),
    ROW_I("Int64 pattern", Int64Pattern, kU8, 0xF0),
    ROW_I("Int64 pattern", Int64Pattern, kI64, 0x123456789ABCDEF0),
    ROW_F("Int64 pattern", Int64Pattern, kDbl, 1311768467463790320.0),
    ROW_I("Int64 pattern: Currency wraps", Int64Pattern, kCur, 2049638230412001024),
    ROW_I("Int64 -1", Int64Neg, kU64, UINT64_MAX),
    ROW_F("Int64 -1", Int64Neg, kDbl, -1.0),
    // Unsigned integers convert as unsigned, also at 2^63 and above.
    ROW_I("UInt8 200", UInt8Big, kI8, -56),
    ROW_I("UInt8 200", UInt8Big, kI32, 200),
    ROW_I("UInt32 4e9", UInt32Big, kI32, int64_t(int32_t(4000000000u))),
    ROW_I("UInt32 4e9", UInt32Big, kI64, 4000000000),
    ROW_F("UInt32 4e9", UInt32Big, kDbl, 4e9),
    ROW_I("UInt32 4e9", UInt32Big, kCur, 40000000000000),
    ROW_I("UInt64 2^63+5", UInt64Top, kU64, (uint64_t(1) << 63) + 5),
    ROW_I("UInt64 2^63+5", UInt64Top, kI64, INT64_MIN + 5),
    ROW_F("UInt64 2^63+5", UInt64Top, kDbl, 9223372036854775808.0),
    ROW_F("UInt64 2^63+5", UInt64Top, kSgl, 9223372036854775808.0f),
    ROW_I("UInt64 2^63+5: Currency wraps", UInt64Top, kCur, 50000),
    // Doubles truncate toward zero.
    ROW_I("Double -2.7", DoubleNeg27, kI32, -2),
    ROW_I("Double -2.7", DoubleNeg27, kI8, -2),
    ROW_I("Double -2.7", DoubleNeg27, kU8, 254),
    ROW_I("Double -2.7", DoubleNeg27, kU32, 0xFFFFFFFEu),
    ROW_I("Double -2.7", DoubleNeg27, kU64, 0xFFFFFFFFFFFFFFFEu),
    ROW_I("Double -2.7", DoubleNeg27, kCur, -27000),
    ROW_F("Double -2.7", DoubleNeg27, kSgl, -2.7f),
    ROW_I("Double 1.8e19 above the signed range", Double18e18, kU64, 18000000000000000000u),
    ROW_I("Double 1.8e19 saturates Int64", Double18e18, kI64, INT64_MAX),
    ROW_I("Double 1.8e19 saturates Currency", Double18e18, kCur, INT64_MAX),
    ROW_I("Double NaN", DoubleNaN, kI32, 0),
    ROW_I("Double NaN", DoubleNaN, kU64, 0),
    ROW_I("Double NaN", DoubleNaN, kCur, 0),
    ROW_F("Double NaN", DoubleNaN, kDbl, kNaN),
    ROW_F("Double NaN", DoubleNaN, kSgl, kNaN),
    ROW_I("Double +inf", DoubleInf, kI64, INT64_MAX),
    ROW_I("Double +inf", DoubleInf, kU64, UINT64_MAX),
    ROW_F("Double +inf", DoubleInf, kSgl, kInf),
    ROW_I("Double -inf", DoubleNegInf, kI64, INT64_MIN),
    ROW_I("Double -inf", DoubleNegInf, kI32, 0),
    ROW_I("Double 1.2345678: Currency rounds", Double12345678, kCur, 12346),
    ROW_I("Double 0.00005: half rounds away from zero", DoubleHalfUnit, kCur, 1),
    ROW_I("Double -0.00005", DoubleNegHalfUnit, kCur, -1),
    ROW_F("Single 0.1 widened exactly", SingleTenth, kDbl, double(0.1f)),
    ROW_F("Single 0.1", SingleTenth, kSgl, 0.1f),
    ROW_I("Single 0.1", SingleTenth, kI32, 0),
    ROW_I("Single 0.1", SingleTenth, kCur, 1000),
    // Currency divides by 10000.
    ROW_I("Currency 2.5", Currency25, kI32, 2),
    ROW_I("Currency 2.5", Currency25, kI8, 2),
    ROW_I("Currency 2.5", Currency25, kU64, 2),
    ROW_F("Currency 2.5", Currency25, kDbl, 2.5),
    ROW_F("Currency 2.5", Currency25, kSgl, 2.5f),
    ROW_I("Currency 2.5", Currency25, kCur, 25000),
    ROW_I("Currency -2.5", CurrencyNeg25, kI32, -2),
    ROW_I("Currency -2.5", CurrencyNeg25, kU8, 254),
    // Kinds that are not numbers raise.
    ROW_RAISE("Boolean", BooleanTrue, kI32),
    ROW_RAISE("Boolean", BooleanTrue, kDbl),
    ROW_RAISE("Boolean", BooleanTrue, kCur),
    ROW_RAISE("String 12", StringTwelve, kI64),
    ROW_RAISE("String 12", StringTwelve, kSgl),
    ROW_RAISE("nil", Nil, kI8),
    ROW_RAISE("nil", Nil, kU64),
    ROW_RAISE("nil", Nil, kCur),
};

class VariantConvert : public LeakCheckedTest {};

// Runs each row through make, Convert and release. A raise that is captured does not unwind the
// test: the conversion still returns, so its fallback result can be checked as well.
TEST_F(VariantConvert, NumericMatrix) {
  for (const NumericRow& row : kNumericRows) {
    // Many rows share the same source text, so the target name is needed to tell which one failed.
    SCOPED_TRACE(std::string(row.source) + " -> " + kTargetNames[row.target]);
    VariantValue v = row.make();
    // Made after the value and anew for each row, so the count covers this one conversion and
    // nothing from the constructor or an earlier row.
    RaiseCapture capture;
    Result r = Convert(row.target, v);
    if (row.raises) {
      EXPECT_EQ(capture.count(), 1u);
      EXPECT_EQ(capture.lastClassName(), "TypeMismatchException");
      // A refused conversion must give zero. Convert sets the field that does not belong to the
      // target to 0 itself, so both fields can be checked without asking which kind the target is.
      EXPECT_EQ(r.bits, 0u);
      EXPECT_EQ(r.d, 0.0);
    } else {
      EXPECT_EQ(capture.count(), 0u);
      if (r.isFloat) {
        if (std::isnan(row.d)) {
          EXPECT_TRUE(std::isnan(r.d));
        } else {
          // Exact equality is intended: the expected value has been rounded to the target's
          // precision by the table.
          EXPECT_EQ(r.d, row.d);
        }
      } else {
        EXPECT_EQ(r.bits, row.bits);
      }
    }
    VariantRelease(v);
  }
}

// The narrow results fill the whole register: sign- or zero-extended.
TEST_F(VariantConvert, NarrowResultsAreExtendedToTheWord) {
  // Minus one has all its low bits set, so it tells the two extensions apart: Int8 must read -1,
  // while UInt8 and UInt16 must stop at 0xFF and 0xFFFF. The value fits in an immediate word, so
  // there is no box to release.
  VariantValue v = VariantFromInt32(-1);
  EXPECT_EQ(VariantAsInt8Entry(v), -1);
  EXPECT_EQ(VariantAsUInt8Entry(v), 0xFFu);
  EXPECT_EQ(VariantAsUInt16Entry(v), 0xFFFFu);
  // Any non-zero byte is stored as true, so 9 reads back as 1 and not as 9.
  EXPECT_EQ(VariantAsBoolean(VariantFromBoolean(9)), 1);
}

// ---- Non-numeric conversions ---------------------------------------------------------

TEST_F(VariantConvert, BooleanColourAndOpaqueWords) {
  // One capture spans the whole test, so the counts below are running totals. A raising call added
  // in the middle shifts each count after it.
  RaiseCapture capture;
  EXPECT_EQ(VariantAsBoolean(kVariantTrue), 1);
  EXPECT_EQ(VariantAsBoolean(kVariantFalse), 0);
  // A number is refused even when it is 1: the result is 0 and the raise counts.
  EXPECT_EQ(VariantAsBoolean(VariantFromInt32(1)), 0);
  EXPECT_EQ(capture.count(), 1u) << "numbers are not Booleans";

  // The top byte 0x80 is not zero, so this value needs a box and a release at the end. 0x123456
  // below has a zero top byte, stays an immediate word and can be used as a temporary.
  VariantValue boxedColour = VariantFromKind16(0x80FF8000);
  EXPECT_EQ(VariantAsKind16(boxedColour), 0x80FF8000u);
  EXPECT_EQ(VariantAsKind16(VariantFromKind16(0x123456)), 0x123456u);
  VariantRelease(boxedColour);

  VariantValue a = VariantFromOpaqueWordA(0xCAFE);
  VariantValue b = VariantFromOpaqueWordB(0xBEEF);
  EXPECT_EQ(VariantAsOpaqueWordA(a), 0xCAFEu);
  EXPECT_EQ(VariantAsOpaqueWordB(b), 0xBEEFu);
  // Nil is accepted by both readers and gives 0 quietly, whereas a value of the other opaque kind
  // gives 0 and raises. Only the raise count tells the two zeros apart.
  EXPECT_EQ(VariantAsOpaqueWordA(0), 0u) << "nil gives 0";
  EXPECT_EQ(VariantAsOpaqueWordB(0), 0u);
  EXPECT_EQ(capture.count(), 1u) << "nil does not raise";
  EXPECT_EQ(VariantAsOpaqueWordA(b), 0u);
  EXPECT_EQ(capture.count(), 2u) << "the two opaque words are different kinds";
  VariantRelease(a);
  VariantRelease(b);
}

TEST_F(VariantConvert, FourCharCodesAndStrings) {
  RaiseCapture capture;
  StringRecord* text = NewUtf8("TEXT");
  StringRecord* shortText = NewUtf8("ab");
  VariantValue s = VariantFromString(text);
  VariantValue shortS = VariantFromString(shortText);
  // The first character goes into the highest byte: T, E, X, T are 0x54, 0x45, 0x58, 0x54.
  EXPECT_EQ(VariantAsFourCharCode(s), 0x54455854u);
  // The two missing characters become 0x20 each, behind 0x61 and 0x62.
  EXPECT_EQ(VariantAsFourCharCode(shortS), 0x61622020u) << "padded with spaces";
  // An empty String gives 0 and not four spaces, 0x20202020.
  EXPECT_EQ(VariantAsFourCharCode(kVariantEmptyString), 0u);

  VariantValue code = VariantFromFourCharCode(0x6D6F6F76);  // 'moov'
  // The code has no record behind it, so the text is built for this call and the reference belongs
  // to the test.
  StringRecord* back = VariantAsString(code);
  EXPECT_EQ(BytesOrNull(back), "moov");
  EXPECT_EQ(back->encoding, Encoding::UTF8);
  StringRelease(back);
  EXPECT_EQ(VariantAsFourCharCode(code), 0x6D6F6F76u);
  // The number gives 0, as the empty String did, but it accounts for the single raise expected on
  // the next line.
  EXPECT_EQ(VariantAsFourCharCode(VariantFromInt32(1)), 0u);
  EXPECT_EQ(capture.count(), 1u);

  StringRecord* same = VariantAsString(s);
  EXPECT_EQ(same, text) << "a String gives its own record";
  // The three references are the test's own, the one inside the value s and the one just returned.
  EXPECT_EQ(text->count, 3);
  StringRelease(same);
  // The values give back their references before the test drops its own, which then are the last
  // ones on both records.
  for (VariantValue v : {s, shortS, code}) VariantRelease(v);
  StringRelease(text);
  StringRelease(shortText);
}

TEST_F(VariantConvert, TextsStringsAndBlocks) {
  RaiseCapture capture;
  TextRecord* t = nullptr;
  TextFromUTF8(&t, "h\xC3\xA9");  // hé
  // The value adds a reference to the record; with the test's own and the one returned by
  // VariantAsText below, that makes the count of 3.
  VariantValue vt = VariantFromText(t);
  StringRecord* s = VariantAsString(vt);
  EXPECT_EQ(BytesOrNull(s), "h\xC3\xA9");
  StringRelease(s);
  TextRecord* again = VariantAsText(vt);
  EXPECT_EQ(again, t);
  EXPECT_EQ(t->count, 3);
  TextRelease(again);

  // A null record still gives a value of kind String, so reading it as Text is a mismatch and
  // raises, while reading it as String gives null without a raise.
  VariantValue vs = VariantFromString(nullptr);
  EXPECT_EQ(VariantAsText(vs), nullptr);
  EXPECT_EQ(capture.count(), 1u) << "a String is not read as Text";
  EXPECT_EQ(VariantAsString(vs), nullptr) << "the empty String";
  EXPECT_EQ(VariantAsText(kVariantEmptyText), nullptr);
  EXPECT_EQ(capture.count(), 1u);

  VariantValue wide = VariantFromWString(u"h\u00E9");
  TextRecord* fromWide = VariantAsText(wide);
  // The wide text holds the accented letter as one 16-bit unit and t was made from two UTF-8
  // bytes, so the contents are compared and not the pointers.
  EXPECT_TRUE(TextEquals(fromWide, t));
  TextRelease(fromWide);
  StringRecord* wideString = VariantAsString(wide);
  EXPECT_EQ(BytesOrNull(wideString), "h\xC3\xA9");
  StringRelease(wideString);

  // A C block comes back counted once more; a String makes a new block.
  VariantValue c = VariantFromCString("abc");
  char* block = VariantAsCStringBlock(c);
  EXPECT_STREQ(block, "abc");
  // One count belongs to the box in c, the other to the caller. After the release below the box
  // still holds the block.
  EXPECT_EQ(CStringBlockCount(block), 2);
  CStringBlockRelease(block);
  StringRecord* abc = NewUtf8("xyz");
  VariantValue vabc = VariantFromString(abc);
  char* made = VariantAsCStringBlock(vabc);
  EXPECT_STREQ(made, "xyz");
  // The block was made for this call, so the caller is the only owner and its release frees it.
  EXPECT_EQ(CStringBlockCount(made), 1);
  CStringBlockRelease(made);
  uint8_t* pascal = VariantAsPStringBlock(vabc);
  // Stops the test before the length byte is read through a null pointer.
  ASSERT_NE(pascal, nullptr);
  // The length is in the first byte and the characters follow it, so the comparison below starts
  // at offset 1.
  EXPECT_EQ(pascal[0], 3);
  EXPECT_EQ(std::memcmp(pascal + 1, "xyz", 3), 0);
  PascalStringBlockRelease(pascal);
  // A Text does convert to a wide block, in contrast to the C block, which is refused with null
  // and a raise.
  char16_t* wideBlock = VariantAsWStringBlock(vt);
  EXPECT_EQ(std::u16string(wideBlock), u"h\u00E9");
  WideStringBlockRelease(wideBlock);
  EXPECT_EQ(VariantAsCStringBlock(vt), nullptr);
  EXPECT_EQ(capture.count(), 2u) << "a Text has no C block";

  for (VariantValue v : {vt, vs, wide, c, vabc}) VariantRelease(v);
  StringRelease(abc);
  TextRelease(t);
}

TEST_F(VariantConvert, ForeignTextReportsAndGivesNull) {
  // The box is built by hand, and its address alone is the value: boxes lie on the 8-byte grid, so
  // the low three bits are zero and read as no tag.
  VariantBox* box = VariantBoxNew(kValueForeignText);
  ASSERT_NE(box, nullptr);
  VariantValue v = VariantValue(uintptr_t(box));
  RaiseCapture capture;
  // This kind fails in another way than a type mismatch: each of the two reads reports a check and
  // gives null, and the raise count stays 0.
  ExpectChecks(2);
  EXPECT_EQ(VariantAsText(v), nullptr);
  EXPECT_EQ(VariantAsString(v), nullptr);
  EXPECT_EQ(capture.count(), 0u);
  VariantRelease(v);
}

TEST_F(VariantConvert, ObjectsAndArrays) {
  RaiseCapture capture;
  RuntimeArray* ints = ArrayNew1(kArrayKindInt32, 2);
  RuntimeArray* objects = ArrayNew1(kArrayKindObject, 0);
  RuntimeArray* points = StructArrayNew("Point", 1, 8, 1);
  // A fatal assertion, because the headers of all three arrays are used right after it.
  ASSERT_TRUE(ints && objects && points);
  VariantValue vi = VariantFromObject(&ints->header);
  VariantValue vo = VariantFromObject(&objects->header);
  VariantValue vp = VariantFromObject(&points->header);
  EXPECT_EQ(VariantKindOf(vi), kValueArray);

  // Asking for the kind does not raise, whatever the answer: the total is still only 1 after the
  // refused VariantAsArrayOfKind further down.
  EXPECT_TRUE(VariantIsArrayOfKind(vi, kArrayKindInt32));
  EXPECT_FALSE(VariantIsArrayOfKind(vi, kArrayKindDouble));
  EXPECT_EQ(VariantAsArrayOfKind(vi, kArrayKindInt32), ints);
  // One reference from ArrayNew1, one in the value and one returned by the conversion, which the
  // next line gives back.
  EXPECT_EQ(ints->header.count, 3);
  ArrayRelease(ints);
  EXPECT_EQ(VariantAsArrayOfKind(vi, kArrayKindString), nullptr);
  EXPECT_EQ(capture.count(), 1u);

  // For structure arrays the element name has to match as well: the same array is given out as
  // Point and refused as Rect.
  EXPECT_EQ(VariantAsStructureArray(vp, "Point"), points);
  ArrayRelease(points);
  EXPECT_EQ(VariantAsStructureArray(vp, "Rect"), nullptr);
  EXPECT_EQ(capture.count(), 2u);
  // A plain object array has no element class: only a null class matches.
  EXPECT_EQ(VariantAsObjectArray(vo, nullptr), objects);
  ArrayRelease(objects);
  EXPECT_EQ(VariantAsObjectArray(vo, &VariantBoxClass), nullptr);
  EXPECT_EQ(capture.count(), 3u);

  EXPECT_EQ(VariantToObject(0), nullptr);
  EXPECT_EQ(capture.count(), 3u) << "nil gives null without raising";
  // Unlike nil, an empty String is a value of another kind. This call and the one for the array
  // each raise, which takes the total from 3 to 5.
  EXPECT_EQ(VariantToObject(kVariantEmptyString), nullptr);
  EXPECT_EQ(VariantToObject(vi), nullptr) << "an array is kind 25, not 13";
  EXPECT_EQ(capture.count(), 5u);
  // Has no kind it accepts here: the number gives 0 and raises, with the same exception class as
  // the other mismatches.
  EXPECT_EQ(VariantAsUnconvertible(VariantFromInt32(1)), 0u);
  EXPECT_EQ(capture.count(), 6u);
  EXPECT_EQ(capture.lastClassName(), "TypeMismatchException");

  // Each value gives back the reference it took on construction; the array releases after it drop
  // the ones from creation.
  for (VariantValue v : {vi, vo, vp}) VariantRelease(v);
  ArrayRelease(ints);
  ArrayRelease(objects);
  ArrayRelease(points);
}

// ---- Structure copy ---------------------------------------------------------------

TEST_F(VariantConvert, StructureCopyNeverWritesPastTheDestination) {
  // No stored byte is 0 or 0xAA, so copied bytes, zeroed bytes and untouched guard bytes cannot be
  // mistaken for one another.
  const uint8_t stored[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  VariantValue v = VariantFromStructure(8, stored, "Pair");
  // The number copied is the smaller of the two sizes, and a check is reported whenever the sizes
  // differ, in either direction.
  struct Case {
    const char* why;
    uint32_t size;
    size_t copied;
    bool reports;
  } cases[] = {
      {"smaller destination: only its bytes", 4, 4, true},
      {"equal size", 8, 8, false},
      {"larger destination: stored bytes, the rest zeroed", 12, 8, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // Four guard bytes, room for the largest destination of 12, and four more guard bytes.
    uint8_t area[4 + 12 + 4];
    std::memset(area, 0xAA, sizeof area);
    uint8_t* destination = area + 4;
    // The counter runs on through the test, so the reports of one copy are measured as a
    // difference.
    size_t before = ChecksSinceStart();
    VariantAsStructureCopy(v, "Pair", c.size, destination);
    EXPECT_EQ(ChecksSinceStart() - before, c.reports ? 1u : 0u);
    // Only the rows with differing sizes announce a check to the fixture; the row of equal size
    // must stay silent.
    if (c.reports) ExpectChecks(1);
    EXPECT_EQ(std::memcmp(destination, stored, c.copied), 0);
    // Runs only for the larger destination, where bytes 8 to 11 must be zero. In the other rows
    // copied equals size.
    for (size_t i = c.copied; i < c.size; ++i) EXPECT_EQ(destination[i], 0) << i;
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(area[i], 0xAA) << "guard before";
    // The rear guard starts where this row's destination ends, not at a fixed offset. With size 4
    // it covers area[8] to area[19], so the four stored bytes that do not fit would be noticed.
    for (size_t i = 4 + c.size; i < sizeof area; ++i) EXPECT_EQ(area[i], 0xAA) << "guard " << i;
  }
  // A wrong name or kind raises, in contrast to the size differences above, which only report a
  // check.
  RaiseCapture capture;
  uint8_t untouched[8] = {};
  VariantAsStructureCopy(v, "Other", 8, untouched);
  VariantAsStructureCopy(VariantFromInt32(1), "Pair", 8, untouched);
  EXPECT_EQ(capture.count(), 2u) << "another name or kind raises";
  for (uint8_t b : untouched) EXPECT_EQ(b, 0);
  VariantRelease(v);
}

}  // namespace
