// Value services: type codes, always-succeeding conversions, Try forms,
// makers, and the hash and equality of keyed containers.
#include "values/variants/variant_services.h"

#include <cmath>
#include <cstring>

#include "core/base/ascii.h"
#include "core/base/memory.h"
#include "core/strings/number_text.h"
#include "core/exceptions/raise.h"
#include "core/objects/class_ref.h"
#include "core/strings/string_core.h"
#include "values/variants/variant_convert.h"
#include "values/variants/variant_numeric.h"
#include "text/dates/date_record.h"
#include "text/dates/date_text.h"
#include "text/numbers/double_text.h"

namespace {

// Texts, strings, four-character codes and the three text blocks.
bool HasText(int32_t kind) {
  // kValueForeignText lies just past this range and does not count as text, so the conversions
  // here give 0 or null for it, and it is hashed and compared by identity.
  return kind == kValueText || kind == kValueString ||
         (kind >= kValueFourCharCode && kind <= kValuePStringBlock);
}

// Relies on the numeric kinds being contiguous in the enum. Boolean and Colour lie outside, so a
// function that accepts them needs a branch of its own.
bool IsNumeric(int32_t kind) { return kind >= kValueInt8 && kind <= kValueCurrency; }

// The UTF-8 string of a value of a kind with text (a new reference; null for
// the empty text). Conversions of these kinds never raise.
// The value's text in UTF-8; *complete false when memory for it ran out (the
// empty result then stands for a text that could not be read).
StringRecord* Utf8Of(VariantValue value, bool* complete = nullptr) {
  // An empty text and a failed conversion can both end as null, so the failure counter is read
  // before and after the work; a change means the text cannot be relied on.
  const uint32_t refused = RtAllocFailureCount();
  StringRecord* string = VariantAsString(value);
  StringRecord* utf8 = nullptr;
  StringToUTF8(&string, &utf8);
  // VariantAsString hands over a reference, which ends here; the caller releases only the UTF-8
  // result.
  StringRelease(string);
  if (complete) *complete = RtAllocFailureCount() == refused;
  return utf8;
}

StringRecord* AsciiString(const char* text, size_t length) {
  return StringMake(text, uint32_t(length), Encoding::ASCII);
}

StringRecord* CurrencyText(int64_t count) {
  bool negative = count < 0;
  // Unsigned subtraction also gives the magnitude of INT64_MIN, which has no positive int64_t:
  // that count prints as -922337203685477.5808.
  uint64_t magnitude = negative ? 0u - uint64_t(count) : uint64_t(count);
  char digits[32];
  int n = NumberTextDecimal(digits, magnitude / 10000u, false);
  char text[48];
  size_t length = 0;
  if (negative) text[length++] = '-';
  std::memcpy(text + length, digits, size_t(n));
  length += size_t(n);
  unsigned fraction = unsigned(magnitude % 10000u);
  // Decimals are written only when some are nonzero. A count of -12500 has whole part 1 and
  // fraction 2500, cut to 25, so the text is -1.25; a count of 20000 gives plain 2.
  if (fraction) {
    text[length++] = '.';
    char four[4];
    // Filled from the last digit backwards to keep leading zeros: fraction 50 becomes 0050, which
    // the trim then cuts to 005.
    for (int i = 3; i >= 0; --i, fraction /= 10) four[i] = char('0' + fraction % 10);
    // The fraction is not zero, so a nonzero digit stops the trim before keep reaches 0.
    int keep = 4;
    while (four[keep - 1] == '0') --keep;
    std::memcpy(text + length, four, size_t(keep));
    length += size_t(keep);
  }
  return AsciiString(text, length);
}

// A number at the start of a NUL-terminated text (after spaces): exact for
// plain integers, through the double reading otherwise.
struct TextNumber {
  bool found = false;     // a number starts the text
  bool whole = false;     // ... and only spaces follow it
  bool integer = false;   // a plain integer that fits 64 bits
  // Set together with magnitude for plain integers only; on the double path the sign is in d
  // alone.
  bool negative = false;
  uint64_t magnitude = 0;
  // Filled on both paths. For a large plain integer it is rounded, while magnitude stays exact.
  double d = 0.0;
};

// Line breaks are not blanks, so a plain integer followed by one is found but not whole.
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Scans digits first, since a double cannot hold every 64-bit integer exactly, and falls back to
// CLocaleReadDouble from the same starting point. Trailing characters do not fail the reading,
// they only leave whole false: "12 pm" gives found, magnitude 12 and whole false.
TextNumber ReadTextNumber(const char* text) {
  TextNumber number;
  if (!text) return number;
  const char* p = text;
  while (IsBlank(*p)) ++p;
  const char* q = p;
  bool negative = false;
  // Only q steps over the sign; p stays on it so that the double reading below sees the sign too.
  if (*q == '+' || *q == '-') negative = *q++ == '-';
  if (*q >= '0' && *q <= '9') {
    uint64_t magnitude = 0;
    bool overflow = false;
    while (*q >= '0' && *q <= '9') {
      uint64_t digit = uint64_t(*q - '0');
      // Tested before multiplying, because unsigned arithmetic wraps silently. With digit 5 the
      // largest magnitude allowed is 1844674407370955161, which gives exactly UINT64_MAX; with
      // digit 6 the same magnitude overflows.
      if (magnitude > (UINT64_MAX - digit) / 10u) overflow = true;
      magnitude = magnitude * 10u + digit;
      ++q;
    }
    // A fraction, an exponent or a value past 64 bits is left to the double reading; otherwise
    // "1e3" would be taken as 1 followed by other text.
    if (!overflow && *q != '.' && *q != 'e' && *q != 'E') {
      number.found = number.integer = true;
      number.negative = negative;
      number.magnitude = magnitude;
      number.d = negative ? -double(magnitude) : double(magnitude);
      while (IsBlank(*q)) ++q;
      number.whole = *q == 0;
      return number;
    }
  }
  size_t consumed = CLocaleReadDouble(p, &number.d);
  // No number here: found stays false, and callers test it before they use d.
  if (consumed == 0) return number;
  number.found = true;
  q = p + consumed;
  while (IsBlank(*q)) ++q;
  number.whole = *q == 0;
  return number;
}

TextNumber ValueTextNumber(VariantValue value) {
  StringRecord* utf8 = Utf8Of(value);
  TextNumber number = ReadTextNumber(reinterpret_cast<const char*>(StringTextOf(utf8)));
  // TextNumber keeps no pointer into the text, so the string can go before the result is used.
  StringRelease(utf8);
  return number;
}

// The integer of a text number, if it fits the signed 64-bit range.
bool TextNumberInt64(const TextNumber& number, int64_t* result) {
  if (number.integer) {
    // The two limits differ by one: 9223372036854775808 passes with a minus sign and fails without
    // it.
    if (number.negative ? number.magnitude > (uint64_t(1) << 63)
                        : number.magnitude > uint64_t(INT64_MAX)) {
      return false;
    }
    *result = number.negative ? int64_t(0u - number.magnitude) : int64_t(number.magnitude);
    return true;
  }
  if (!(number.d > -9223372036854775809.0 && number.d < 9223372036854775808.0)) return false;
  *result = DoubleTruncatedToInt64(number.d);
  return true;
}

// The low 64 bits of a value for the always-succeeding integer reads.
uint64_t IntegerBitsOf(VariantValue value) {
  int32_t kind = VariantKindOf(value);
  VariantNumber number{};
  if (VariantReadNumber(value, &number)) {
    // Doubles from 2^63 up take the unsigned reading, so 1e19 keeps its unsigned bit pattern; a
    // signed truncation would stop at INT64_MAX.
    return number.form == VariantNumber::kFloat && number.d >= 9223372036854775808.0
               ? DoubleTruncatedToUInt64(number.d)
               : VariantNumberBits(number);
  }
  if (kind == kValueBoolean) return VariantAsBoolean(value) ? 1u : 0u;
  if (kind == kValueColour) return VariantKind16Payload(value);
  if (HasText(kind)) {
    TextNumber text = ValueTextNumber(value);
    if (!text.found) return 0;
    // Negation wraps in 64 bits, so "-5" gives the bits of int64_t -5. The signed range is not
    // checked: "18446744073709551615" comes out of VariantToInt64 as -1.
    if (text.integer) return text.negative ? 0u - text.magnitude : text.magnitude;
    // Text that is not a plain integer saturates to the signed range, unlike a Double value:
    // "1e19" gives INT64_MAX.
    return uint64_t(DoubleTruncatedToInt64(text.d));
  }
  return 0;
}

// Hashing ----------------------------------------------------------------------

uint32_t Mix(uint32_t h) {
  // Xor-shifts and multiplications by odd constants are each reversible modulo 2^32, so distinct
  // inputs keep distinct outputs; 0 maps to 0.
  h ^= h >> 16;
  h *= 0x7FEB352Du;
  h ^= h >> 15;
  h *= 0x846CA68Bu;
  h ^= h >> 16;
  return h;
}

uint32_t HashBytes(uint32_t h, const uint8_t* bytes, size_t n, bool foldAscii) {
  for (size_t i = 0; i < n; ++i) {
    // This folding and the one in TextsEqual must change together, or keys that compare equal
    // would get different hashes.
    uint8_t c = foldAscii ? AsciiToLower(bytes[i]) : bytes[i];
    h = (h ^ c) * 16777619u;
  }
  return h;
}

uint32_t Hash64(uint32_t h, uint64_t v) {
  // The high half is mixed first and fed into the low half, so the two halves are not
  // interchangeable.
  return Mix(h ^ Mix(uint32_t(v) ^ Mix(uint32_t(v >> 32) + 0x9E3779B9u)));
}

// Equality of the UTF-8 texts, ignoring the case of ASCII letters.
bool TextsEqual(VariantValue a, VariantValue b) {
  bool completeA, completeB;
  StringRecord* sa = Utf8Of(a, &completeA);
  StringRecord* sb = Utf8Of(b, &completeB);
  // Byte lengths can be compared before folding, because lowering an ASCII letter does not change
  // its size.
  uint32_t n = StringByteLength(sa);
  // Texts that could not be read are equal to nothing.
  bool equal = completeA && completeB && n == StringByteLength(sb);
  const uint8_t* x = StringTextOf(sa);
  const uint8_t* y = StringTextOf(sb);
  // Exactly the folding the hash applies: ASCII letters only.
  for (uint32_t i = 0; equal && i < n; ++i) equal = AsciiToLower(x[i]) == AsciiToLower(y[i]);
  StringRelease(sa);
  StringRelease(sb);
  return equal;
}

// Same name, same size, same bytes (no report for different sizes: keys of
// one name may differ in size).
bool StructuresEqual(VariantValue a, VariantValue b) {
  const char *nameA = nullptr, *nameB = nullptr;
  const void *dataA = nullptr, *dataB = nullptr;
  uint32_t sizeA = 0, sizeB = 0;
  VariantStructurePayload(a, &nameA, &dataA, &sizeA);
  VariantStructurePayload(b, &nameB, &dataB, &sizeB);
  // Names compare with case, and a missing name counts as an empty one. The sizes must agree
  // before memcmp, which reads sizeA bytes from both blocks.
  if (std::strcmp(nameA ? nameA : "", nameB ? nameB : "") != 0 || sizeA != sizeB) return false;
  // Structures of size zero are equal without a look at the data pointers, which may then be null.
  return sizeA == 0 || (dataA && dataB && std::memcmp(dataA, dataB, sizeA) == 0);
}

// A new date object with a record, or null (the stand-in of a failed
// allocation has none).
RuntimeObject* NewDateObject() {
  RuntimeClass* cls = ClassRefResolve(DateClassRef());
  RuntimeObject* date = cls ? NewObject(cls) : nullptr;
  // DateOf writes to the record straight away, so an object without one is released and reported
  // as null.
  if (date && DateObjectImpl(date)) return date;
  if (date) ObjectRelease(date);
  return nullptr;
}

// The date of a value that is not nil, with one reference; null when it
// does not convert.
RuntimeObject* DateOf(VariantValue value) {
  const int32_t kind = VariantKindOf(value);
  if (kind == kValueObject) {
    RuntimeObject* object = VariantObjectOf(value);
    // An existing date is shared, not copied: the caller gets the same object with one more
    // reference. An object that is no date gives null.
    if (!DateObjectImpl(object)) return nullptr;
    ObjectRetain(object);
    return object;
  }
  double seconds = 0;
  const bool number = IsNumeric(kind) && VariantToDoubleTry(value, &seconds);
  // Numbers are taken as total seconds and texts are parsed. Boolean, Colour, arrays and
  // structures are neither, and are refused before a date object is made.
  if (!number && !HasText(kind)) return nullptr;
  RuntimeObject* date = NewDateObject();
  if (!date) return nullptr;
  DateImpl* record = DateObjectImpl(date);
  bool converted;
  if (number) {
    // Setting the seconds leaves a record alone when they lie outside the
    // platform's dates; starting from no date shows whether they did.
    record->valid = 0;
    DateImplTotalSecondsSet(record, seconds);
    converted = record->valid != 0;
  } else {
    // The parse keeps the time of day when the text names the date held
    // already; from the first counted moment every text lands at midnight.
    DateImplTotalSecondsSet(record, 0);
    converted = DateImplParse(record, VariantToString(value));
  }
  if (converted) return date;
  // The new object has not been handed to anyone yet, so a failed conversion must release it here.
  ObjectRelease(date);
  return nullptr;
}

}  // namespace

RT_ENTRY RuntimeObject* VariantToDate(VariantValue value) noexcept {
  // Null stands both for nil and for a value that does not convert; VariantToDateTry tells the two
  // apart.
  return value ? DateOf(value) : nullptr;
}

RT_ENTRY RtBool VariantToDateTry(VariantValue value, RuntimeObject** result) noexcept {
  if (!result) return 0;
  if (!value) {
    *result = nullptr;
    // Nil is a successful conversion to no date.
    return 1;
  }
  RuntimeObject* date = DateOf(value);
  // On failure the caller's variable keeps its contents. On success it is overwritten without
  // releasing what it held.
  if (!date) return 0;
  *result = date;
  return 1;
}

RT_ENTRY int32_t VariantTypeCode(VariantValue value, int32_t) noexcept {
  int32_t kind = VariantKindOf(value);
  if (kind == kValueArray) {
    RuntimeArray* array = reinterpret_cast<RuntimeArray*>(VariantObjectOf(value));
    // A table without a kind slot gives -1, which TypeCodeOfArrayElementKind turns into the bare
    // array bit. An Int16 array gives 0x1002.
    int32_t elementKind = array->table && array->table->kind ? array->table->kind(array) : -1;
    return TypeCodeOfArrayElementKind(elementKind);
  }
  return ValueKindInfoOf(kind).typeCode;
}

RT_ENTRY StringRecord* VariantToString(VariantValue value) noexcept {
  int32_t kind = VariantKindOf(value);
  StringRecord* out = nullptr;
  switch (kind) {
    case kValueInt8: case kValueInt16: case kValueInt32: case kValueInt64:
      Int64ToString(&out, VariantSignedPayload(value));
      return out;
    case kValueUInt8: case kValueUInt16: case kValueUInt32: case kValueUInt64:
      UInt64ToString(&out, VariantUnsignedPayload(value));
      return out;
    case kValueSingle: case kValueDouble: {
      // Single and Double both use a precision of 7, so the text of a Double need not read back as
      // the same value.
      std::string text = DoubleToTextWithPrecision(VariantFloatPayload(value), 7);
      return AsciiString(text.data(), text.size());
    }
    case kValueCurrency:
      return CurrencyText(VariantCurrencyPayload(value));
    case kValueBoolean:
      return VariantAsBoolean(value) ? AsciiString("True", 4) : AsciiString("False", 5);
    case kValueColour: {
      char digits[72];
      int n = NumberTextRadix(digits, VariantKind16Payload(value), 4, 32);
      // Always eight digits: the radix writer leaves out leading zeros.
      char text[10] = {'&', 'h', '0', '0', '0', '0', '0', '0', '0', '0'};
      // The digits are right-aligned over the zeros: payload 0x1234 has n = 4 and replaces the
      // last four, giving &h00001234.
      std::memcpy(text + 10 - n, digits, size_t(n));
      return AsciiString(text, 10);
    }
    default:
      break;
  }
  // Tested before the call, because VariantAsString raises for kinds it does not accept. Nil,
  // objects, arrays and structures give null here with nothing raised.
  if (HasText(kind)) return VariantAsString(value);
  return nullptr;
}

RT_ENTRY int32_t VariantToInt32(VariantValue value) noexcept {
  // Keeps the low 32 bits instead of saturating: an Int64 of 4294967297 gives 1, where
  // VariantToInt32Try fails.
  return static_cast<int32_t>(IntegerBitsOf(value));
}

RT_ENTRY int64_t VariantToInt64(VariantValue value) noexcept {
  return static_cast<int64_t>(IntegerBitsOf(value));
}

RT_ENTRY RtBool VariantToBoolean(VariantValue value) noexcept {
  int32_t kind = VariantKindOf(value);
  if (kind == kValueBoolean) return VariantAsBoolean(value);
  VariantNumber number{};
  // Zero is decided on the double, so 0.5 is true although it truncates to the integer 0.
  if (VariantReadNumber(value, &number)) return RtBoolOf(VariantNumberDouble(number) != 0.0);
  if (HasText(kind)) {
    StringRecord* utf8 = Utf8Of(value);
    const char* text = reinterpret_cast<const char*>(StringTextOf(utf8));
    bool result;
    // The length is tested first because the bytes are then indexed directly. Only the exact word
    // matches, in any letter case; "true" with a space after it goes on to the number reading.
    if (StringByteLength(utf8) == 4 && AsciiToLower(uint8_t(text[0])) == 't' &&
        AsciiToLower(uint8_t(text[1])) == 'r' && AsciiToLower(uint8_t(text[2])) == 'u' &&
        AsciiToLower(uint8_t(text[3])) == 'e') {
      result = true;
    } else {
      TextNumber parsed = ReadTextNumber(text);
      // Trailing text is tolerated, so "1x" is true. A text that starts with no number is false,
      // "false" and "yes" alike.
      result = parsed.found && parsed.d != 0.0;
    }
    StringRelease(utf8);
    return RtBoolOf(result);
  }
  return 0;
}

RT_ENTRY uint32_t VariantToWord32(VariantValue value) noexcept {
  // The same low 32 bits as VariantToInt32, read as unsigned: the text "-1" gives 4294967295.
  return static_cast<uint32_t>(IntegerBitsOf(value));
}

RT_ENTRY RtBool VariantToInt64Try(VariantValue value, int64_t* result) noexcept {
  if (!result) return 0;
  int32_t kind = VariantKindOf(value);
  VariantNumber number{};
  if (VariantReadNumber(value, &number)) {
    switch (number.form) {
      case VariantNumber::kSigned: *result = number.i; return 1;
      case VariantNumber::kUnsigned:
        // The upper half of the unsigned range fails here, where VariantToInt64 would return it as
        // a negative number.
        if (number.u > uint64_t(INT64_MAX)) return 0;
        *result = int64_t(number.u);
        return 1;
      // Integer division drops the fraction toward zero: a count of -15000, which is -1.5, gives
      // -1.
      case VariantNumber::kCurrency: *result = number.i / 10000; return 1;
      case VariantNumber::kFloat:
        if (!(number.d > -9223372036854775809.0 && number.d < 9223372036854775808.0)) return 0;
        *result = DoubleTruncatedToInt64(number.d);
        return 1;
    }
  }
  if (HasText(kind)) {
    TextNumber text = ValueTextNumber(value);
    int64_t parsed = 0;
    // Unlike VariantToInt64, this needs the number to be the whole text: "12 pm" fails here and
    // gives 12 there.
    if (text.found && text.whole && TextNumberInt64(text, &parsed)) {
      *result = parsed;
      return 1;
    }
  }
  return 0;
}

RT_ENTRY RtBool VariantToDoubleTry(VariantValue value, double* result) noexcept {
  if (!result) return 0;
  int32_t kind = VariantKindOf(value);
  VariantNumber number{};
  // Integers beyond 2^53 may be rounded on the way to a double, which still counts as success.
  if (VariantReadNumber(value, &number)) {
    *result = VariantNumberDouble(number);
    return 1;
  }
  if (HasText(kind)) {
    TextNumber text = ValueTextNumber(value);
    if (text.found && text.whole) {
      *result = text.d;
      return 1;
    }
  }
  return 0;
}

RT_ENTRY RtBool VariantToObjectTry(VariantValue value, RuntimeObject** result) noexcept {
  if (!result) return 0;
  int32_t kind = VariantKindOf(value);
  // Arrays pass as objects. Nil passes too, so a result of 1 alone does not promise an object.
  if (kind != kValueNil && kind != kValueObject && kind != kValueArray) return 0;
  RuntimeObject* object = VariantObjectOf(value);
  ObjectRetain(object);
  *result = object;
  return 1;
}

RT_ENTRY VariantValue VariantMakeInt32(int32_t value) noexcept { return VariantFromInt32(value); }

RT_ENTRY VariantValue VariantMakeInt64(int64_t value) noexcept { return VariantFromInt64(value); }

RT_ENTRY VariantValue VariantMakeString(StringRecordRef string) noexcept {
  return VariantFromString(string);
}

RT_ENTRY VariantValue VariantMakeObject(RuntimeObject* object) noexcept {
  // A box or an array is its own value word: the same word comes back.
  return VariantFromObject(object);
}

namespace {
uint32_t ValueHashOf(VariantValue value, uint32_t seed) noexcept;
}  // namespace

RT_ENTRY uint32_t ValueHash(VariantValue value, uint32_t seed) noexcept {
  uint32_t hash = 0;
  // A text that could not be read may hash like an empty one; the report of that is dropped here
  // and is available only from ValueHashComplete.
  ValueHashComplete(value, seed, &hash);
  return hash;
}

bool ValueHashComplete(VariantValue value, uint32_t seed, uint32_t* hash) noexcept {
  // Hashing a text converts it to UTF-8 and can run out of memory, so the failure counter is
  // compared around the whole computation.
  const uint32_t refused = RtAllocFailureCount();
  *hash = ValueHashOf(value, seed);
  return RtAllocFailureCount() == refused;
}

namespace {
uint32_t ValueHashOf(VariantValue value, uint32_t seed) noexcept {
  // Mix is one-to-one, so different seeds give different starting states.
  uint32_t h = 2166136261u ^ Mix(seed);
  if (value == 0u) return Mix(h);
  int32_t kind = VariantKindOf(value);
  if (IsNumeric(kind)) {
    // Equal numbers of any kinds are equal as doubles; -0 and +0 alike.
    VariantNumber number{};
    VariantReadNumber(value, &number);
    // The hash must agree with ValueEquals: Int32 3 and Double 3.0 are equal, so both hash the
    // bits of 3.0. Large integers that round to the same double share a hash, which costs a
    // collision, not a wrong match.
    double d = VariantNumberDouble(number);
    // A negative zero also passes this test and is replaced, since its sign bit would change the
    // hash.
    if (d == 0.0) d = 0.0;
    uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    return Hash64(h ^ 0x1u, bits);
  }
  if (HasText(kind)) {
    StringRecord* utf8 = Utf8Of(value);
    // The kind stays out of the hash, because a Text and a String with the same letters are equal
    // keys.
    h = HashBytes(h ^ 0x2u, StringTextOf(utf8), StringByteLength(utf8), true);
    StringRelease(utf8);
    return Mix(h);
  }
  switch (kind) {
    case kValueBoolean:
      return Hash64(h ^ 0x3u, VariantAsBoolean(value) ? 1u : 0u);
    case kValueOpaqueWordA: case kValueOpaqueWordB: case kValueColour: {
      uint32_t word = kind == kValueColour ? VariantKind16Payload(value)
                                           : VariantBoxCheck(value)->payload[0];
      // Here the kind goes into the hash, since ValueEquals does not equate different kinds of
      // this group.
      return Hash64(h ^ uint32_t(kind), word);
    }
    case kValueStructure: {
      const char* name = nullptr;
      const void* data = nullptr;
      uint32_t size = 0;
      VariantStructurePayload(value, &name, &data, &size);
      if (name) h = HashBytes(h, reinterpret_cast<const uint8_t*>(name), std::strlen(name), false);
      if (data) h = HashBytes(h, static_cast<const uint8_t*>(data), size, false);
      // Name and data are hashed without a separator, so the size is mixed in: it tells name "ab"
      // with one data byte from name "a" with two.
      return Mix(h ^ size);
    }
    default:
      // Objects, arrays, foreign text: identity.
      return Hash64(h ^ 0x4u, value);
  }
}
}  // namespace

RT_ENTRY int32_t ValueEquals(VariantValue a, VariantValue b) noexcept {
  // 0 means equal, as in a comparison, so the result must not be read as a truth value. A word
  // equals itself whatever it holds, a NaN included.
  if (a == b) return 0;
  if (a == 0u || b == 0u) return 1;
  int32_t kindA = VariantKindOf(a), kindB = VariantKindOf(b);
  if (kindA == kValueNil || kindB == kValueNil) return 1;  // invalid words
  // Numbers of different kinds can be equal, so this test and the one for texts come before the
  // check that the kinds match.
  if (IsNumeric(kindA) && IsNumeric(kindB)) return VariantCompare(a, b) == 0 ? 0 : 1;
  if (HasText(kindA) && HasText(kindB)) {
    if (kindA == kValueFourCharCode && kindB == kValueFourCharCode) {
      return VariantCompare(a, b) == 0 ? 0 : 1;
    }
    // Different text kinds are compared by content: a Text "Key" equals a String "KEY".
    return TextsEqual(a, b) ? 0 : 1;
  }
  if (kindA != kindB) return 1;
  switch (kindA) {
    case kValueBoolean: case kValueOpaqueWordA: case kValueOpaqueWordB: case kValueColour:
      return VariantCompare(a, b) == 0 ? 0 : 1;
    case kValueStructure:
      return StructuresEqual(a, b) ? 0 : 1;
    default:
      return 1;  // identity, and the words differ
  }
}

// ---- Conversions the shell and the plug-in host use ------------------------------------

RT_ENTRY double VariantToDouble(VariantValue value) noexcept {
  const int32_t kind = VariantKindOf(value);
  // Needs its own branch, because VariantReadNumber accepts only kinds 1-11.
  if (kind == kValueBoolean) return VariantAsBoolean(value) ? 1.0 : 0.0;
  VariantNumber number{};
  if (VariantReadNumber(value, &number)) return VariantNumberDouble(number);
  if (HasText(kind)) {
    const TextNumber text = ValueTextNumber(value);
    // A number at the start is enough: "2.5 kg" gives 2.5, where VariantToDoubleTry fails.
    if (text.found) return text.d;
  }
  return 0.0;
}

RT_ENTRY int64_t VariantToCurrency(VariantValue value) noexcept {
  VariantNumber number{};
  if (VariantReadNumber(value, &number)) {
    switch (number.form) {
      case VariantNumber::kCurrency: return number.i;
      case VariantNumber::kSigned:
        // Beyond what a currency holds the value saturates rather than wraps.
        if (number.i > INT64_MAX / 10000) return INT64_MAX;
        if (number.i < INT64_MIN / 10000) return INT64_MIN;
        return number.i * 10000;
      case VariantNumber::kUnsigned:
        return number.u > uint64_t(INT64_MAX / 10000) ? INT64_MAX : int64_t(number.u) * 10000;
      case VariantNumber::kFloat: break;
    }
  }
  // Reached by doubles and by every kind that is not a number: true gives 10000, the text "1.5"
  // gives 15000 and an object gives 0.
  const double d = VariantToDouble(value) * 10000.0;
  // Only a NaN differs from itself. It has to go first, since both range tests below are false for
  // it and converting it to an integer is undefined.
  if (!(d == d)) return 0;
  // As a double this literal rounds to 2^63, the first value an int64_t cannot hold, so what
  // passes can be cast.
  if (d >= 9223372036854775807.0) return INT64_MAX;
  if (d <= -9223372036854775808.0) return INT64_MIN;
  // Half away from zero, as currency text rounds.
  return int64_t(d < 0 ? d - 0.5 : d + 0.5);
}

RT_ENTRY RtBool VariantToInt32Try(VariantValue value, int32_t* result) noexcept {
  int64_t wide = 0;
  // The conversion goes into a local 64-bit value, so the caller's variable stays untouched when
  // the range test fails.
  if (!result || !VariantToInt64Try(value, &wide)) return 0;
  if (wide < INT32_MIN || wide > INT32_MAX) return 0;
  *result = int32_t(wide);
  return 1;
}

RT_ENTRY RtBool VariantToBooleanTry(VariantValue value, RtBool* result) noexcept {
  if (!result) return 0;
  const int32_t kind = VariantKindOf(value);
  if (kind == kValueBoolean) {
    *result = VariantAsBoolean(value);
    return 1;
  }
  VariantNumber number{};
  if (VariantReadNumber(value, &number)) {
    *result = RtBoolOf(VariantNumberDouble(number) != 0.0);
    return 1;
  }
  if (!HasText(kind)) return 0;
  StringRecord* utf8 = Utf8Of(value);
  const char* text = reinterpret_cast<const char*>(StringTextOf(utf8));
  const uint32_t length = StringByteLength(utf8);
  // Compares the whole text with a word, which must be given in lower case because only the text
  // is folded.
  auto is = [&](const char* word) {
    const uint32_t n = uint32_t(std::strlen(word));
    if (n != length) return false;
    for (uint32_t i = 0; i < n; ++i)
      if (AsciiToLower(uint8_t(text[i])) != word[i]) return false;
    return true;
  };
  bool converted = true;
  if (is("true")) {
    *result = 1;
  } else if (is("false")) {
    *result = 0;
  } else {
    const TextNumber parsed = ReadTextNumber(text);
    // Stricter than VariantToBoolean: "yes" and "1x" fail here instead of giving false and true.
    converted = parsed.found && parsed.whole;
    if (converted) *result = RtBoolOf(parsed.d != 0.0 || parsed.magnitude != 0);
  }
  StringRelease(utf8);
  return RtBoolOf(converted);
}

RT_ENTRY VariantValue VariantMakeDouble(double value) noexcept { return VariantFromDouble(value); }
RT_ENTRY VariantValue VariantMakeBoolean(RtBool value) noexcept {
  // Only the low byte of the argument counts, and a nonzero one becomes 1: 2 gives true, 256 gives
  // false.
  return VariantFromBoolean(uint8_t(value & 0xFF) != 0 ? 1 : 0);
}
// Takes the stored count of ten-thousandths without scaling it: 15000 stands for 1.5.
RT_ENTRY VariantValue VariantMakeCurrency(int64_t units) noexcept { return VariantFromCurrency(units); }
