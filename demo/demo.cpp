// Sample program: uses the library as compiled code does, through its
// exported entry points, and prints what they return.
#include <cstdio>

#include "core/strings/number_text.h"
#include "core/strings/string_core.h"
#include "core/strings/string_factory.h"
#include "core/strings/string_record.h"
#include "core/strings/string_services.h"

namespace {
void Show(const char* label, StringRecord* r) {
  std::printf("%-34s \"%.*s\" (%u bytes, encoding 0x%08X)\n", label, int(StringByteLength(r)),
              r ? reinterpret_cast<const char*>(StringBytes(r)) : "", unsigned(StringByteLength(r)),
              unsigned(StringEncodingTag(r)));
}

// Shows a result and drops the reference it carries.
void ShowAndRelease(const char* label, StringRecord*& r) {
  Show(label, r);
  StringRelease(r);
  r = nullptr;
}
}  // namespace

int main() {
  StringRecord *hello = nullptr, *world = nullptr, *padded = nullptr, *out = nullptr;
  StringFromCString(&hello, "Hello, ", Encoding::ASCII);
  StringFromCString(&world, "w\xC3\xB6rld", Encoding::UTF8);  // "wörld"
  StringFromCString(&padded, " \t trimmed \t", Encoding::ASCII);

  StringConcat(&out, &hello, &world);
  ShowAndRelease("StringConcat", out);

  StringRetainRecord(padded);  // StringTrim takes a reference over
  StringTrim(&out, padded);
  ShowAndRelease("StringTrim", out);

  StringMidBytes(&out, &hello, 1, 3);
  ShowAndRelease("StringMidBytes(1, 3)", out);

  StringRecord* upper = nullptr;
  StringFromCString(&upper, "HELLO, ", Encoding::ASCII);
  std::printf("%-34s %d\n", "StringCompare(Hello, HELLO)", int(StringCompare(&hello, &upper)));
  std::printf("%-34s %d\n", "StringCompareCaseSensitive", int(StringCompareCaseSensitive(&hello, &upper) != 0));
  StringRelease(upper);

  StringFactory* factory = StringFactoryGet();
  out = factory->CaseMapUpper(world);
  ShowAndRelease("factory CaseMapUpper (world, UTF-8)", out);
  std::printf("%-34s %d\n", "factory CharCount (world, UTF-8)", int(factory->CharCount(world)));
  std::printf("%-34s %d\n", "StringLength (world, UTF-8)", int(StringLength(&world)));

  IntegerToString(&out, -1234567);
  ShowAndRelease("IntegerToString(-1234567)", out);
  HexTextOfInt32(&out, -1);
  ShowAndRelease("HexTextOfInt32(-1)", out);
  const int16_t small = -2;
  IntegerToBinaryText(&out, &small, kWidthInt16);
  ShowAndRelease("IntegerToBinaryText(Int16 -2)", out);
  std::printf("%-34s %d\n", "HexTextToInt32(\"7fff\")", int(HexTextToInt32("7fff", 4, nullptr)));

  StringRelease(hello);
  StringRelease(world);
  StringRelease(padded);
  return 0;
}
