/*
 * Reads the user's separators through a replaceable query and returns them as UTF-8, with a fixed
 * fallback for each item. LocaleSeparatorText does the work: it queries UTF-16 units, converts
 * them and copies the bytes out. LocaleSeparatorsGet runs it once for each non-null holder. Both
 * go through the shared g_query, so a replaced query stays in effect until the next
 * LocaleInfoQuerySet.
 */
#include "text/numbers/locale_separators.h"

#include <windows.h>

#include "core/strings/string_core.h"
#include "core/strings/string_factory.h"

namespace {

int SystemQuery(uint32_t item, char16_t* buffer, int capacity) {
  return GetLocaleInfoW(LOCALE_USER_DEFAULT, item, reinterpret_cast<wchar_t*>(buffer), capacity);
}

LocaleInfoQuery g_query = SystemQuery;

const char* Fallback(LocaleSeparatorItem item) {
  switch (item) {
    case kLocaleDecimalSeparator:
      return ".";
    case kLocaleThousandsSeparator:
      return ",";
    case kLocaleDateSeparator:
      return "/";
    default:
      return ":";
  }
}

void Store(StringRecord** holder, LocaleSeparatorItem item) {
  if (!holder) return;
  const std::string text = LocaleSeparatorText(item);
  // The old string is released only after the holder has its new one, so the holder does not point
  // at a released string in between.
  StringRecord* old = *holder;
  *holder = StringMake(text.data(), uint32_t(text.size()), Encoding::UTF8);
  StringRelease(old);
}

}  // namespace

std::string LocaleSeparatorText(LocaleSeparatorItem item) noexcept {
  // The settings allow 3 units; a larger buffer keeps an overlong custom
  // separator whole instead of failing the query.
  char16_t units[32] = {};
  const int written = g_query(item, units, 32);
  // The count includes the terminator: 0 is a failure and 1 an empty separator, and both take the
  // fallback.
  if (written <= 1) return Fallback(item);
  StringRecord* wide = nullptr;
  StringFromUTF16Units(&wide, units, written - 1);
  StringRecord* utf8 = nullptr;
  StringToUTF8(&wide, &utf8);
  uint32_t length = 0;
  const char* bytes = StringFactoryGet()->TextPointerOf(utf8, &length);
  // Copies the bytes while `utf8` still owns them; the releases must come after.
  std::string text(bytes, length);
  StringRelease(utf8);
  StringRelease(wide);
  return text.empty() ? std::string(Fallback(item)) : text;
}

RT_ENTRY void LocaleSeparatorsGet(StringRecord** thousands, StringRecord** decimal,
                                  StringRecord** date, StringRecord** time) noexcept {
  Store(thousands, kLocaleThousandsSeparator);
  Store(decimal, kLocaleDecimalSeparator);
  Store(date, kLocaleDateSeparator);
  Store(time, kLocaleTimeSeparator);
}

LocaleInfoQuery LocaleInfoQuerySet(LocaleInfoQuery query) noexcept {
  LocaleInfoQuery previous = g_query;
  g_query = query ? query : SystemQuery;
  return previous;
}
