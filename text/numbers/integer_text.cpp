// One template per reader and writer family; the entry points only fix the
// width, the signedness and the base.
#include "text/numbers/integer_text.h"

#include <unicode/utf16.h>

#include <string>
#include <type_traits>

#include "core/exceptions/raise.h"
#include "core/strings/number_text.h"
#include "text/numbers/number_conversion.h"
#include "text/records/text_conversions.h"
#include "text/records/text_exceptions.h"
#include "text/records/text_holder.h"
#include "text/records/text_length.h"

// These constants get external linkage from the extern declarations in the included header. A
// namespace-scope const is otherwise local to its file, and other users of the names would fail to
// link.
const char kNumberTextEmptyMessage[] = "The text is empty.";
const char kNumberTextLoneMinusMessage[] = "A minus sign alone is not a number.";
const char kNumberTextUnsignedTooLargeMessage[] =
    "The value is too large for the locale's number formatter.";

namespace {

const char kNeedsLocaleMessage[] = "A locale is required to format with a pattern.";

// Accepts ASCII characters only, so a full-width digit such as U+FF11 gives -1. The letter
// branches run whatever the base, and the final range check sorts them out: '9' in base 8 has the
// value 9, 9 < 8 fails, and the result is -1.
int DigitValue(UChar32 c, unsigned base) {
  int digit = -1;
  if (c >= '0' && c <= '9')
    digit = c - '0';
  else if (c >= 'A' && c <= 'F')
    digit = c - 'A' + 10;
  else if (c >= 'a' && c <= 'f')
    digit = c - 'a' + 10;
  return digit >= 0 && unsigned(digit) < base ? digit : -1;
}

// The quote that starts these texts closes the one RaiseNotADigit opens before the character, so
// '9' read as octal gives: The character "9" is not an octal digit. Base 10 takes the default
// branch.
const char* DigitTrail(unsigned base) {
  switch (base) {
    case 2:
      return "\" is not a binary digit.";
    case 8:
      return "\" is not an octal digit.";
    case 16:
      return "\" is not a hexadecimal digit.";
    default:
      return "\" is not a decimal digit.";
  }
}

// Accumulates digits in the unsigned type of the width, so carries out of
// the top are simply dropped. `allowMinus` accepts one leading minus sign.
// `ok` is false after a raise.
template <typename T>
T ReadDigits(TextRecord* text, unsigned base, bool allowMinus, bool* ok) {
  using U = std::make_unsigned_t<T>;
  *ok = false;
  // Null counts as empty here, so past this check `text` can be dereferenced and units[0] exists.
  if (TextIsEmpty(text)) {
    TextRaise(&EmptyArgumentExceptionDescriptor, kNumberTextEmptyMessage);
    return 0;
  }
  const char16_t* units = text->units;
  const int32_t length = text->length;
  int32_t i = 0;
  bool negative = false;
  // When `allowMinus` is false the sign stays in place and the loop rejects it as a non-digit. The
  // second minus of "--5" is rejected there too.
  if (allowMinus && units[0] == u'-') {
    negative = true;
    i = 1;
    // Without this check a lone "-" would skip the loop and read as 0.
    if (i == length) {
      TextRaise(&UnsupportedFormatExceptionDescriptor, kNumberTextLoneMinusMessage);
      return 0;
    }
  }
  U value = 0;
  while (i < length) {
    UChar32 c;
    // Takes a whole code point and moves `i` past its one or two units, so an error names a
    // supplementary character in full. An unpaired surrogate comes out as itself and fails the
    // digit test.
    U16_NEXT(units, i, length, c);
    const int digit = DigitValue(c, base);
    if (digit < 0) {
      RaiseNotADigit(uint32_t(c), DigitTrail(base));
      return 0;
    }
    // `base` is unsigned, so the 8- and 16-bit types also multiply in unsigned arithmetic, and the
    // cast cuts the result to the width. Hex "1FF" in an 8-bit type runs 0x01, 0x1F, then 0x1FF
    // cut to 0xFF, which is -1 for Int8.
    value = U(value * base + U(digit));
  }
  // Negating in the unsigned type keeps the lowest value in reach: "-128" as Int8 collects 0x80, 0
  // - 0x80 is 0x80 again, and that is -128. The same wrap turns "-129" into 127.
  if (negative) value = U(U(0) - value);
  *ok = true;
  return T(value);
}

// Negative values enter as bit patterns, not with a sign: "-1" raises, while hex "FF" gives -1 for
// Int8 and 255 for UInt8.
template <typename T>
T RadixReader(TextRecord* text, unsigned base) {
  TextHolder held = TextHolder::Share(text);
  bool ok;
  return ReadDigits<T>(held.get(), base, false, &ok);
}

// The value goes through the unsigned type of its own width before it widens to 64 bits, which
// prevents sign extension: Int8 -1 becomes 0xFF and is written as hex "FF", not as sixteen F
// digits. The buffer has room for the longest case, 64 binary digits.
template <typename T>
TextRecord* RadixWriter(T value, int radixBits, int32_t minimumDigits) {
  using U = std::make_unsigned_t<T>;
  char digits[72];
  const int count = NumberTextRadix(digits, uint64_t(U(value)), radixBits, int(sizeof(T) * 8));
  TextRecord* out = nullptr;
  // The entry points are noexcept, so an allocation failure that escaped from here would end the
  // process.
  try {
    std::string text;
    // The comparison comes first so that the difference is positive when cast to size_t. For 0xFF
    // in hex `count` is 2: a minimum of 4 adds two zeros and gives "00FF", while 1 or -5 adds
    // nothing.
    if (minimumDigits > count) text.assign(size_t(minimumDigits - count), '0');
    text.append(digits, size_t(count));
    TextFromUTF8Bytes(&out, text.data(), int32_t(text.size()));
  } catch (...) {
    // An absurd minimum that memory cannot hold gives null.
  }
  return out;
}

// The empty check stands before the formatter lookup, so an empty text raises the same exception
// with or without a locale. The digit reader runs when no formatter is found. There "-1" as UInt8
// raises, whereas a -1 parsed by a formatter is cut to 255.
template <typename T>
T DecimalReader(TextRecord* text, RuntimeObject* locale) {
  TextHolder held = TextHolder::Share(text);
  if (TextIsEmpty(held.get())) {
    TextRaise(&EmptyArgumentExceptionDescriptor, kNumberTextEmptyMessage);
    return 0;
  }
  if (NumberFormatterHandle formatter = LocaleNumberFormatterOf(locale)) {
    ResultRecord result{};
    // The formatter is given a reference of its own, apart from the one `held` keeps.
    // NumberResultInt64 then raises any error in the record and gives 0, so the result needs no
    // check here.
    formatter->ParseInteger(&result, TextRetain(held.get()));
    // The formatter's value is cut to the width, like the digit reader's.
    return T(NumberResultInt64(&result));
  }
  bool ok;
  return ReadDigits<T>(held.get(), 10, std::is_signed_v<T>, &ok);
}

// Takes the sign apart from the magnitude so that signed and unsigned values share one path. The
// longest texts, "18446744073709551615" and "-9223372036854775808", have 20 characters each.
TextRecord* CLocaleDecimal(uint64_t magnitude, bool negative) {
  char digits[72];
  const int count = NumberTextDecimal(digits, magnitude, negative);
  TextRecord* out = nullptr;
  TextFromUTF8Bytes(&out, digits, count);
  return out;
}

// Subtracts in unsigned arithmetic because -value would overflow for the lowest int64_t. For that
// value 0 - 2^63 wraps to 2^63, the right magnitude; -5 gives 5.
uint64_t Magnitude(int64_t value) {
  return value < 0 ? uint64_t(0) - uint64_t(value) : uint64_t(value);
}

// 9223372036854775808, one more than the largest int64_t; from here up a value would turn negative
// when taken as signed.
constexpr uint64_t kFormatterLimit = uint64_t(1) << 63;

}  // namespace

RT_ENTRY TextRecord* SignedToText(int64_t value, RuntimeObject* locale) noexcept {
  if (NumberFormatterHandle formatter = LocaleNumberFormatterOf(locale)) {
    TextRecord* text = nullptr;
    formatter->FormatSigned(&text, value);
    return text;
  }
  return CLocaleDecimal(Magnitude(value), value < 0);
}

RT_ENTRY TextRecord* UnsignedToText(uint64_t value, RuntimeObject* locale) noexcept {
  // Without a locale the limit does not apply, and values up to 2^64 - 1 are written as plain
  // digits.
  if (locale && value >= kFormatterLimit) {
    TextRaise(&RuntimeExceptionBaseDescriptor, kNumberTextUnsignedTooLargeMessage);
    return nullptr;
  }
  if (NumberFormatterHandle formatter = LocaleNumberFormatterOf(locale)) {
    TextRecord* text = nullptr;
    formatter->FormatUnsigned(&text, value);
    return text;
  }
  return CLocaleDecimal(value, false);
}

namespace {

// The patterned conversions differ only in the formatter call, which
// `format(formatter, result)` makes once the locale's formatter is known.
template <typename Format>
TextRecord* PatternedText(RuntimeObject* locale, Format format) noexcept {
  if (!locale) {
    TextRaise(&EmptyArgumentExceptionDescriptor, kNeedsLocaleMessage);
    return nullptr;
  }
  // This lookup raises by itself when there is no formatter, hence the bare return below.
  NumberFormatterHandle formatter = LocaleNumberFormatterOrRaise(locale);
  if (!formatter) return nullptr;
  ResultRecord result{};
  format(*formatter, &result);
  // A failure of the formatter arrives in the record; this call raises it, returns null and
  // destroys the record.
  return NumberResultText(&result);
}

}  // namespace

RT_ENTRY TextRecord* SignedToTextFormat(int64_t value, RuntimeObject* locale,
                                        TextRecord* pattern) noexcept {
  // Capturing by reference holds because PatternedText calls the lambda before it returns.
  return PatternedText(locale, [&](LocaleNumberFormatter& formatter, ResultRecord* result) {
    formatter.FormatSignedWithPattern(result, value, TextRetain(pattern));
  });
}

RT_ENTRY TextRecord* UnsignedToTextFormat(uint64_t value, RuntimeObject* locale,
                                          TextRecord* pattern) noexcept {
  // Stands ahead of the locale check in PatternedText, so a value that is too large together with
  // a null locale reports the value, not the locale.
  if (value >= kFormatterLimit) {
    TextRaise(&RuntimeExceptionBaseDescriptor, kNumberTextUnsignedTooLargeMessage);
    return nullptr;
  }
  return PatternedText(locale, [&](LocaleNumberFormatter& formatter, ResultRecord* result) {
    formatter.FormatUnsignedWithPattern(result, value, TextRetain(pattern));
  });
}

// Narrow arguments arrive as full words: the cast to the width's own type
// is what makes, say, 0x1FF an Int8 of -1.
#define RT_RADIX_FAMILY(Base, base, bits)                                     \
  RT_ENTRY int32_t Int8From##Base##Text(TextRecord* t) noexcept {             \
    return RadixReader<int8_t>(t, base);                                      \
  }                                                                           \
  RT_ENTRY int32_t Int16From##Base##Text(TextRecord* t) noexcept {            \
    return RadixReader<int16_t>(t, base);                                     \
  }                                                                           \
  RT_ENTRY int32_t Int32From##Base##Text(TextRecord* t) noexcept {            \
    return RadixReader<int32_t>(t, base);                                     \
  }                                                                           \
  RT_ENTRY int64_t Int64From##Base##Text(TextRecord* t) noexcept {            \
    return RadixReader<int64_t>(t, base);                                     \
  }                                                                           \
  RT_ENTRY uint32_t UInt8From##Base##Text(TextRecord* t) noexcept {           \
    return RadixReader<uint8_t>(t, base);                                     \
  }                                                                           \
  RT_ENTRY uint32_t UInt16From##Base##Text(TextRecord* t) noexcept {          \
    return RadixReader<uint16_t>(t, base);                                    \
  }                                                                           \
  RT_ENTRY uint32_t UInt32From##Base##Text(TextRecord* t) noexcept {          \
    return RadixReader<uint32_t>(t, base);                                    \
  }                                                                           \
  RT_ENTRY uint64_t UInt64From##Base##Text(TextRecord* t) noexcept {          \
    return RadixReader<uint64_t>(t, base);                                    \
  }                                                                           \
  RT_ENTRY TextRecord* Int8To##Base##Text(int32_t v, int32_t m) noexcept {    \
    return RadixWriter<int8_t>(int8_t(v), bits, m);                           \
  }                                                                           \
  RT_ENTRY TextRecord* Int16To##Base##Text(int32_t v, int32_t m) noexcept {   \
    return RadixWriter<int16_t>(int16_t(v), bits, m);                         \
  }                                                                           \
  RT_ENTRY TextRecord* Int32To##Base##Text(int32_t v, int32_t m) noexcept {   \
    return RadixWriter<int32_t>(v, bits, m);                                  \
  }                                                                           \
  RT_ENTRY TextRecord* Int64To##Base##Text(int64_t v, int32_t m) noexcept {   \
    return RadixWriter<int64_t>(v, bits, m);                                  \
  }                                                                           \
  RT_ENTRY TextRecord* UInt8To##Base##Text(uint32_t v, int32_t m) noexcept {  \
    return RadixWriter<uint8_t>(uint8_t(v), bits, m);                         \
  }                                                                           \
  RT_ENTRY TextRecord* UInt16To##Base##Text(uint32_t v, int32_t m) noexcept { \
    return RadixWriter<uint16_t>(uint16_t(v), bits, m);                       \
  }                                                                           \
  RT_ENTRY TextRecord* UInt32To##Base##Text(uint32_t v, int32_t m) noexcept { \
    return RadixWriter<uint32_t>(v, bits, m);                                 \
  }                                                                           \
  RT_ENTRY TextRecord* UInt64To##Base##Text(uint64_t v, int32_t m) noexcept { \
    return RadixWriter<uint64_t>(v, bits, m);                                 \
  }

// The second argument is the base for the readers, the third the bits per digit for the writers.
// They must agree as base = 2^bits (2^1, 2^3, 2^4), or written text would not read back.
RT_RADIX_FAMILY(Binary, 2, 1)
RT_RADIX_FAMILY(Octal, 8, 3)
RT_RADIX_FAMILY(Hex, 16, 4)
#undef RT_RADIX_FAMILY

RT_ENTRY int32_t Int8FromText(TextRecord* t, RuntimeObject* l) noexcept {
  // The int8_t result widens with its sign: "200" without a locale collects 0xC8 and returns -56.
  return DecimalReader<int8_t>(t, l);
}
RT_ENTRY int32_t Int16FromText(TextRecord* t, RuntimeObject* l) noexcept {
  return DecimalReader<int16_t>(t, l);
}
RT_ENTRY int32_t Int32FromText(TextRecord* t, RuntimeObject* l) noexcept {
  return DecimalReader<int32_t>(t, l);
}
RT_ENTRY int64_t Int64FromText(TextRecord* t, RuntimeObject* l) noexcept {
  return DecimalReader<int64_t>(t, l);
}
RT_ENTRY uint32_t UInt8FromText(TextRecord* t, RuntimeObject* l) noexcept {
  // The uint8_t result widens with zeros: "300" without a locale is 0x12C, cut to 0x2C, and
  // returns 44.
  return DecimalReader<uint8_t>(t, l);
}
RT_ENTRY uint32_t UInt16FromText(TextRecord* t, RuntimeObject* l) noexcept {
  return DecimalReader<uint16_t>(t, l);
}
RT_ENTRY uint32_t UInt32FromText(TextRecord* t, RuntimeObject* l) noexcept {
  return DecimalReader<uint32_t>(t, l);
}
RT_ENTRY uint64_t UInt64FromText(TextRecord* t, RuntimeObject* l) noexcept {
  // With a formatter the number travels as an int64_t, so a parsed -1 comes back as 2^64 - 1.
  return DecimalReader<uint64_t>(t, l);
}

RT_ENTRY TextRecord* Int8ToText(int32_t v, RuntimeObject* l) noexcept {
  // Only the low 8 bits count: an argument of 200 is 0xC8 and is written as -56.
  return SignedToText(int8_t(v), l);
}
RT_ENTRY TextRecord* Int16ToText(int32_t v, RuntimeObject* l) noexcept {
  return SignedToText(int16_t(v), l);
}
RT_ENTRY TextRecord* Int32ToText(int32_t v, RuntimeObject* l) noexcept {
  return SignedToText(v, l);
}
RT_ENTRY TextRecord* Int64ToText(int64_t v, RuntimeObject* l) noexcept {
  return SignedToText(v, l);
}
RT_ENTRY TextRecord* UInt8ToText(uint32_t v, RuntimeObject* l) noexcept {
  return UnsignedToText(uint8_t(v), l);
}
RT_ENTRY TextRecord* UInt16ToText(uint32_t v, RuntimeObject* l) noexcept {
  return UnsignedToText(uint16_t(v), l);
}
RT_ENTRY TextRecord* UInt32ToText(uint32_t v, RuntimeObject* l) noexcept {
  // The widened value stays below 2^32, so the formatter limit cannot be reached.
  return UnsignedToText(v, l);
}
RT_ENTRY TextRecord* UInt64ToText(uint64_t v, RuntimeObject* l) noexcept {
  return UnsignedToText(v, l);
}

RT_ENTRY TextRecord* Int8ToTextFormat(int32_t v, RuntimeObject* l, TextRecord* p) noexcept {
  // The cast comes before the widening to int64_t, so the formatter sees the 8-bit value with its
  // sign.
  return SignedToTextFormat(int8_t(v), l, p);
}
RT_ENTRY TextRecord* Int16ToTextFormat(int32_t v, RuntimeObject* l, TextRecord* p) noexcept {
  return SignedToTextFormat(int16_t(v), l, p);
}
RT_ENTRY TextRecord* Int32ToTextFormat(int32_t v, RuntimeObject* l, TextRecord* p) noexcept {
  return SignedToTextFormat(v, l, p);
}
RT_ENTRY TextRecord* Int64ToTextFormat(int64_t v, RuntimeObject* l, TextRecord* p) noexcept {
  return SignedToTextFormat(v, l, p);
}
RT_ENTRY TextRecord* UInt8ToTextFormat(uint32_t v, RuntimeObject* l, TextRecord* p) noexcept {
  return UnsignedToTextFormat(uint8_t(v), l, p);
}
RT_ENTRY TextRecord* UInt16ToTextFormat(uint32_t v, RuntimeObject* l, TextRecord* p) noexcept {
  return UnsignedToTextFormat(uint16_t(v), l, p);
}
RT_ENTRY TextRecord* UInt32ToTextFormat(uint32_t v, RuntimeObject* l, TextRecord* p) noexcept {
  return UnsignedToTextFormat(v, l, p);
}
RT_ENTRY TextRecord* UInt64ToTextFormat(uint64_t v, RuntimeObject* l, TextRecord* p) noexcept {
  // The one unsigned width whose values can reach the 2^63 limit.
  return UnsignedToTextFormat(v, l, p);
}
