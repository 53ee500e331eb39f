/*
 * Turns signed counts of ten-thousandths into text and back; in the C locale this is integer
 * arithmetic throughout, so no fraction is ever rounded. The two entries that take a locale ask
 * first for its number formatter and use the C-locale pair only when there is none. That pair
 * works on plain bytes, and the entries around it convert between bytes and text records and turn
 * a refused text into a raised exception.
 */
#include "text/numbers/currency_text.h"

#include <cstring>
#include <vector>

#include "core/strings/number_text.h"
#include "text/numbers/number_conversion.h"
#include "text/records/text_conversions.h"
#include "text/records/text_exceptions.h"
#include "text/records/text_holder.h"
#include "text/records/text_length.h"

namespace {

const char kEmptyMessage[] = "The text is empty.";
const char kNotCurrencyMessage[] = "The text is not a currency value.";

// INT64_MAX, 9223372036854775807, split before its last four digits. The reader compares the two
// parts separately, before it multiplies, so the test itself cannot overflow.
constexpr uint64_t kMaxWhole = 922337203685477ull;
constexpr uint64_t kMaxFraction = 5807;

}  // namespace

int CurrencyTextCLocale(char* buffer, int64_t value) noexcept {
  // The magnitude in unsigned arithmetic: INT64_MIN has no signed one.
  const bool negative = value < 0;
  const uint64_t magnitude = negative ? uint64_t(0) - uint64_t(value) : uint64_t(value);
  char digits[32];
  int count = NumberTextDecimal(digits, magnitude, false);
  int n = 0;
  if (negative) buffer[n++] = '-';
  const char* fraction;
  char padded[4];
  // The last four digits are the fraction: 12345 copies "1" as the whole part and leaves "2345" to
  // follow the point.
  if (magnitude >= 10000) {
    std::memcpy(buffer + n, digits, size_t(count - 4));
    n += count - 4;
    fraction = digits + count - 4;
  } else {
    // With four digits or fewer the number is right-aligned on zeros: 500 becomes "0500" and is
    // written 0.05, while 0 becomes "0000", loses all four digits below and is written without a
    // point.
    std::memset(padded, '0', 4);
    std::memcpy(padded + 4 - count, digits, size_t(count));
    buffer[n++] = '0';
    fraction = padded;
  }
  int fractionDigits = 4;
  while (fractionDigits > 0 && fraction[fractionDigits - 1] == '0') --fractionDigits;
  if (fractionDigits > 0) {
    buffer[n++] = '.';
    std::memcpy(buffer + n, fraction, size_t(fractionDigits));
    n += fractionDigits;
  }
  buffer[n] = 0;
  return n;
}

RT_ENTRY TextRecord* CurrencyToTextCLocale(int64_t value) noexcept {
  char buffer[32];
  const int n = CurrencyTextCLocale(buffer, value);
  TextRecord* out = nullptr;
  TextFromUTF8Bytes(&out, buffer, n);
  return out;
}

// A refusal can still return a number: "1.5x" gives 15000 with *ok at 0, so the flag decides, not
// the value.
RT_ENTRY int64_t CurrencyParseCString(const char* bytes, uint8_t* ok) noexcept {
  uint8_t dummy;
  if (!ok) ok = &dummy;
  *ok = 0;
  if (!bytes) return 0;
  const char* p = bytes;
  while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r') ++p;
  const bool negative = *p == '-';
  if (negative) ++p;
  if (*p < '0' || *p > '9') return 0;
  // The whole part saturates one past the limit: any longer run of digits,
  // leading zeros or not, stays above it without wrapping.
  uint64_t whole = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    if (whole <= kMaxWhole) whole = whole * 10 + uint64_t(*p - '0');
  }
  uint64_t fraction = 0;
  if (*p == '.') {
    ++p;
    int digits = 0;
    for (; digits < 4 && *p >= '0' && *p <= '9'; ++p, ++digits)
      fraction = fraction * 10 + uint64_t(*p - '0');
    if (digits == 0) return 0;
    // Scales a short fraction up to ten-thousandths: "1.5" reads 5 here, and three steps make it
    // 5000.
    for (; digits < 4; ++digits) fraction *= 10;
  }
  // The loop above takes at most four fraction digits, so a fifth is left at p and refuses the
  // text instead of being rounded away.
  bool good = *p == 0;
  if (whole > kMaxWhole || (whole == kMaxWhole && fraction > kMaxFraction)) {
    whole = kMaxWhole;
    fraction = kMaxFraction;
    good = false;
  }
  // After the limit above this is at most INT64_MAX, so neither the cast nor the negation can
  // overflow.
  const int64_t magnitude = int64_t(whole * 10000 + fraction);
  *ok = good ? 1 : 0;
  return negative ? -magnitude : magnitude;
}

RT_ENTRY TextRecord* CurrencyToText(int64_t value, RuntimeObject* locale) noexcept {
  if (NumberFormatterHandle formatter = LocaleNumberFormatterOf(locale)) {
    TextRecord* text = nullptr;
    formatter->FormatCurrency(&text, value);
    return text;
  }
  return CurrencyToTextCLocale(value);
}

RT_ENTRY int64_t CurrencyFromText(TextRecord* text, RuntimeObject* locale) noexcept {
  TextHolder held = TextHolder::Share(text);
  if (TextIsEmpty(held.get())) {
    TextRaise(&EmptyArgumentExceptionDescriptor, kEmptyMessage);
    return 0;
  }
  if (NumberFormatterHandle formatter = LocaleNumberFormatterOf(locale)) {
    ResultRecord result{};
    // The formatter takes over one reference to its text argument, so it gets an extra one and
    // held keeps its own.
    formatter->ParseCurrency(&result, TextRetain(held.get()));
    return NumberResultInt64(&result);
  }
  std::vector<uint8_t> bytes;
  if (!NumberTextUTF8(held.get(), &bytes)) return 0;
  uint8_t ok = 0;
  // Bytes after an embedded zero unit must not pass unseen.
  if (std::strlen(reinterpret_cast<const char*>(bytes.data())) + 1 != bytes.size())
    ok = 0;
  else {
    const int64_t value = CurrencyParseCString(reinterpret_cast<const char*>(bytes.data()), &ok);
    if (ok) return value;
  }
  TextRaise(&UnsupportedFormatExceptionDescriptor, kNotCurrencyMessage);
  return 0;
}
