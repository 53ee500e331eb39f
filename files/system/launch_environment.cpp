/*
 * Serves independent runtime calls that mostly translate between the library's strings and Windows
 * or plain bytes. Text bound for Windows is first converted to UTF-16, and a failed conversion
 * ends the call before Windows is asked; text coming back goes through StringOfWide. The radix
 * functions share one helper that picks the integer width, and the literal test is a single
 * left-to-right scan. No state is kept here between calls: the launch hook is fetched anew each
 * time.
 */
#include "files/system/launch_environment.h"

#include <windows.h>

#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <string>

#include "core/base/check.h"
#include "core/exceptions/raise.h"
#include "core/strings/number_text.h"
#include "core/strings/string_core.h"
#include "files/native/native_shell_hooks.h"
#include "files/system/wide_text.h"
#include "values/variants/variant_kinds.h"
#include "values/variants/variant_services.h"

namespace {

using RadixText = StringRecord** (*)(StringRecord**, const void*, int32_t);

StringRecord* RadixOf(VariantValue value, RadixText text) {
  StringRecord* out = nullptr;
  switch (VariantTypeCode(value, 0)) {
    case kTypeInt32: {
      const int32_t v = VariantToInt32(value);
      text(&out, &v, kWidthInt32);
      return out;
    }
    case kTypeInt64:
    case kTypeString: {
      int64_t v = 0;
      // The raise returns to this code, so the explicit return is what keeps an unset v from being
      // formatted as 0.
      if (!VariantToInt64Try(value, &v)) {
        RaiseTypeMismatch();
        return nullptr;
      }
      text(&out, &v, kWidthInt64);
      return out;
    }
    default:
      return nullptr;
  }
}

bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }

// The default case is hexadecimal; the caller has already reduced the radix to an upper-case B, H
// or O.
bool RadixDigit(uint8_t c, uint8_t radix) {
  switch (radix) {
    case 'B': return c == '0' || c == '1';
    case 'O': return c >= '0' && c <= '7';
    default:  return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
  }
}

// This is 2, which is below the 33 that marks a started launch, so callers see a failure.
constexpr intptr_t kLaunchNothing = ERROR_FILE_NOT_FOUND;

}  // namespace

RT_ENTRY StringRecord* ValueToHexText(VariantValue value) noexcept {
  return RadixOf(value, &IntegerToHexText);
}
RT_ENTRY StringRecord* ValueToOctalText(VariantValue value) noexcept {
  return RadixOf(value, &IntegerToOctalText);
}
RT_ENTRY StringRecord* ValueToBinaryText(VariantValue value) noexcept {
  return RadixOf(value, &IntegerToBinaryText);
}

RT_ENTRY intptr_t DocumentLaunch(StringRecord** text) noexcept {
  std::u16string wide;
  if (!WideOfString(text ? *text : nullptr, &wide)) {
    RT_CHECK_FAILED("launch text does not convert to UTF-16");
    return kLaunchNothing;
  }
  // Launching the empty text would open whatever folder is current.
  if (wide.empty()) return kLaunchNothing;
  // Without an installed hook the caller gets the same answer as for a document that was not
  // found.
  FileLaunchHook launch = FileLaunchHookGet();
  if (!launch) return kLaunchNothing;
  return launch(kLaunchVerb, wide.c_str(), nullptr, SW_SHOWNORMAL);
}

// One index moves through the bytes, and a literal counts only if the index ends exactly at the
// length. A leading sign is not part of a literal, so "-5" gives 0, while "12" gives 1 and "1.5e3"
// gives 2.
int32_t NumericLiteralClass(const uint8_t* bytes, uint32_t length) noexcept {
  if (!bytes || length == 0) return 0;
  uint32_t i = 0;
  if (bytes[0] == '&') {
    if (length < 2) return 0;
    uint8_t radix = bytes[1];
    // Folds lower case so that one comparison per radix is enough: 'h' becomes 'H'.
    if (radix >= 'a') radix = uint8_t(radix - 'a' + 'A');
    if (radix != 'B' && radix != 'H' && radix != 'O') return 0;
    for (i = 2; i < length && RadixDigit(bytes[i], radix); ++i) {
    }
    return i == length ? 1 : 0;
  }
  if (!IsDigit(bytes[0]) && bytes[0] != '.') return 0;
  bool real = false;
  // Shared by the integer and fraction loops, so "5." and ".5" are both real but a lone "." is
  // refused.
  bool anyDigit = false;
  double value = 0;
  // The integer part exactly as well: a double cannot tell 2^63 - 1 from 2^63.
  uint64_t whole = 0;
  bool wide = false;
  for (; i < length && IsDigit(bytes[i]); ++i) {
    anyDigit = true;
    value = value * 10 + (bytes[i] - '0');
    const uint64_t digit = uint64_t(bytes[i] - '0');
    // Asks whether whole * 10 + digit would pass UINT64_MAX, without computing it. With whole at
    // 1844674407370955161, a digit 5 gives exactly the maximum and is taken; a 6 sets wide. The
    // flag is never cleared, so whole no longer matters after that.
    if (whole > (UINT64_MAX - digit) / 10) wide = true;
    else whole = whole * 10 + digit;
  }
  if (i < length && bytes[i] == '.') {
    real = true;
    double scale = 0.1;
    for (++i; i < length && IsDigit(bytes[i]); ++i, scale *= 0.1) {
      anyDigit = true;
      value += (bytes[i] - '0') * scale;
    }
  }
  if (!anyDigit) return 0;
  if (i < length && (bytes[i] == 'e' || bytes[i] == 'E')) {
    real = true;
    ++i;
    bool negative = false;
    if (i < length && (bytes[i] == '+' || bytes[i] == '-')) negative = bytes[i++] == '-';
    // An exponent needs a digit: "1e" and "1e+" are not literals.
    if (i >= length || !IsDigit(bytes[i])) return 0;
    int32_t exponent = 0;
    // Digits past the cap are still stepped over, so a long exponent reaches the end of the text.
    // The last step that can be taken starts from 99999 and gives at most 999999, well inside
    // int32_t.
    for (; i < length && IsDigit(bytes[i]); ++i)
      if (exponent < 100000) exponent = exponent * 10 + (bytes[i] - '0');
    value *= std::pow(10.0, negative ? -exponent : exponent);
  }
  // Anything left over spoils the literal: "12x" stops at index 2 of 3 and gives 0.
  if (i != length) return 0;
  // Beyond the 64-bit integers, a literal is real.
  return real || wide || whole > uint64_t(INT64_MAX) ? 2 : 1;
}

RT_ENTRY int32_t NumericLiteralTest(StringRecord** text) noexcept {
  const StringRecord* record = text ? *text : nullptr;
  if (!record) return 0;
  return NumericLiteralClass(StringBytes(record), record->length);
}

RT_ENTRY RtBool OSIsVersion6OrLater() noexcept {
  OSVERSIONINFOEXW info{};
  // 284 bytes are five 4-byte fields, 128 UTF-16 units and 8 bytes of service pack and product
  // fields. Windows uses the size to tell this structure from the shorter one.
  static_assert(sizeof info == 284);
  info.dwOSVersionInfoSize = sizeof info;
  info.dwMajorVersion = 6;
  info.dwMinorVersion = 0;
  info.wServicePackMajor = 0;
  DWORDLONG mask = 0;
  // Each call adds one field's condition to the mask, so the result must be passed on to the next.
  // Windows looks at a lesser field only when the greater one is equal: 10.0 passes on its major
  // version alone, and 5.1 fails there.
  mask = VerSetConditionMask(mask, VER_MAJORVERSION, VER_GREATER_EQUAL);
  mask = VerSetConditionMask(mask, VER_MINORVERSION, VER_GREATER_EQUAL);
  mask = VerSetConditionMask(mask, VER_SERVICEPACKMAJOR, VER_GREATER_EQUAL);
  return VerifyVersionInfoW(&info, VER_MAJORVERSION | VER_MINORVERSION | VER_SERVICEPACKMAJOR,
                            mask)
             ? 1
             : 0;
}

RT_ENTRY StringRecord* CommandLineGet() noexcept {
  const wchar_t* line = GetCommandLineW();
  const char16_t* units = reinterpret_cast<const char16_t*>(line ? line : L"");
  // Both character types are 16 bits wide on Windows, so the units are reinterpreted and not
  // converted.
  return StringOfWide(units, std::char_traits<char16_t>::length(units));
}

RT_ENTRY StringRecord* EnvironmentVariableGet(StringRecord** name) noexcept {
  std::u16string wideName;
  if (!name || !*name || !WideOfString(*name, &wideName) || wideName.empty()) return nullptr;
  const auto* key = reinterpret_cast<const wchar_t*>(wideName.c_str());
  try {
    std::wstring value(1024, L'\0');
    // On success the count leaves out the terminating zero: 1023 units fit this buffer, while 1024
    // make the call return 1025 and enter the loop. An unset variable returns 0 and skips it.
    DWORD n = GetEnvironmentVariableW(key, value.data(), DWORD(value.size()));
    // Too small: the answer is the size needed (with the zero); a value that
    // changes in between is asked for again.
    while (n >= value.size()) {
      value.resize(n + 1);
      n = GetEnvironmentVariableW(key, value.data(), DWORD(value.size()));
    }
    return StringOfWide(reinterpret_cast<const char16_t*>(value.data()), n);
  } catch (...) {
    // An allocation failure must not leave a noexcept function, so it becomes null.
    return nullptr;
  }
}

RT_ENTRY void EnvironmentVariableSet(StringRecord** name, StringRecord** value) noexcept {
  std::u16string wideName, wideValue;
  if (!name || !*name || !WideOfString(*name, &wideName) || wideName.empty()) return;
  const bool hasValue = value && *value && (*value)->length;
  // A value that does not convert leaves the variable as it was; going on would store a wrong
  // text.
  if (hasValue && !WideOfString(*value, &wideValue)) return;
  // Windows removes a variable when the value pointer is null, which is how an empty value deletes
  // it.
  SetEnvironmentVariableW(reinterpret_cast<const wchar_t*>(wideName.c_str()),
                          hasValue ? reinterpret_cast<const wchar_t*>(wideValue.c_str()) : nullptr);
}

RT_ENTRY StringRecord* IPv4ToText(uint32_t address) noexcept {
  char text[16];
  const int n = std::snprintf(text, sizeof text, "%u.%u.%u.%u", unsigned(address >> 24),
                              unsigned((address >> 16) & 0xFF), unsigned((address >> 8) & 0xFF),
                              unsigned(address & 0xFF));
  return StringMake(text, uint32_t(n), Encoding::UTF8);
}

RT_ENTRY StringRecord* IPv4TextAscii(uint32_t address) noexcept {
  StringRecord* text = IPv4ToText(address);
  // Digits and full stops are the same bytes in UTF-8 and ASCII, so changing the tag is enough.
  if (text) text->encoding = Encoding::ASCII;
  return text;
}

RT_ENTRY RtBool ReservedQueryA(int32_t* out) noexcept {
  if (out) *out = 0;
  return 0;
}

// Each pointer is tested by itself, so a null one does not keep the others from being zeroed.
RT_ENTRY void ReservedQueryB(int32_t* first, int32_t* second, int32_t* third) noexcept {
  for (int32_t* out : {first, second, third})
    if (out) *out = 0;
}
