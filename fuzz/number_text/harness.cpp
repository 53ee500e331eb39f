// The integer readers against plain reference readings, and the writers
// against the readers: radix text of any width reads back to the low 32
// bits of the value.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/strings/number_text.h"

namespace {

int Digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 99;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 9) return 0;
  const int radixBits = data[0] % 3 == 0 ? 4 : data[0] % 3 == 1 ? 3 : 1;
  uint64_t value;
  std::memcpy(&value, data + 1, 8);
  const char* digits = reinterpret_cast<const char*>(data + 9);
  const int32_t count = int32_t(size - 9);

  // Radix reading: digits until the first that is not of the radix.
  uint8_t error = 7;
  const int32_t got = NumberTextReadRadix(digits, count, radixBits, &error);
  uint32_t expected = 0;
  bool stopped = count == 0;
  for (int32_t i = 0; i < count; ++i) {
    const int d = Digit(digits[i]);
    if (d >= (1 << radixBits)) {
      stopped = true;
      break;
    }
    expected = (expected << radixBits) | uint32_t(d);
  }
  if (uint32_t(got) != expected || error != (stopped ? 1 : 0)) __builtin_trap();

  // Decimal reading of the same bytes as a C text.
  const std::string text(digits, size_t(count));
  const char* p = text.c_str();
  while (*p == ' ' || *p == '\t') ++p;
  bool negative = false;
  if (*p == '-' || *p == '+') negative = *p++ == '-';
  uint32_t decimal = 0;
  while (*p >= '0' && *p <= '9') decimal = decimal * 10 + uint32_t(*p++ - '0');
  if (CTextToInteger(text.c_str()) != int32_t(negative ? 0 - decimal : decimal)) __builtin_trap();

  // Writers: decimal text is what strtoull reads back; radix text of each
  // width reads back to the low 32 bits of the value at that width.
  char buffer[72];
  int n = NumberTextDecimal(buffer, value, false);
  buffer[n] = 0;
  if (std::strtoull(buffer, nullptr, 10) != value) __builtin_trap();
  for (int bits : {8, 16, 32, 64}) {
    n = NumberTextRadix(buffer, value, radixBits, bits);
    uint8_t e = 0;
    const uint64_t masked = bits < 64 ? value & ((uint64_t(1) << bits) - 1) : value;
    // Octal digits do not split 64 bits evenly: the top digit carries one bit.
    const int32_t back = NumberTextReadRadix(buffer, n, radixBits, &e);
    if (e != 0 || uint32_t(back) != uint32_t(masked)) __builtin_trap();
  }

  // The exported writers make records that hold the same text.
  StringRecord* record = nullptr;
  IntegerToHexText(&record, &value, kWidthUInt64);
  n = NumberTextRadix(buffer, value, 4, 64);
  if (!record || record->length != uint32_t(n) || std::memcmp(StringBytes(record), buffer, size_t(n)))
    __builtin_trap();
  StringRelease(record);
  return 0;
}
