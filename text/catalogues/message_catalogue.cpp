/*
 * Finds an application message in a tag's or the user's language and falls back to the caller's
 * default text. A tag is split at "_" into language and country; without one the pair comes from
 * the Windows user locale, held in two process-wide records that are filled on demand. The pair
 * must pass the plain-name test before the process cache is searched, because it goes on to name a
 * catalogue file.
 */
#include "text/catalogues/message_catalogue.h"

#include <windows.h>

#include "core/base/memory.h"
#include "core/strings/owned_string.h"
#include "core/strings/string_core.h"
#include "core/strings/string_services.h"

namespace {

StringRecord* g_language = nullptr;
StringRecord* g_country = nullptr;

StringRecord* LocaleName(LCTYPE type) {
  const int size = GetLocaleInfoW(LOCALE_USER_DEFAULT, type, nullptr, 0);
  // No size: leave the name empty rather than make a string of size - 1.
  if (size <= 1) return nullptr;
  auto* buffer = static_cast<wchar_t*>(RtAlloc(size_t(size) * sizeof(wchar_t)));
  if (!buffer) return nullptr;
  StringRecord* utf8 = nullptr;
  const int got = GetLocaleInfoW(LOCALE_USER_DEFAULT, type, buffer, size);
  // Both counts include the terminating zero: "de" gives 3, so 2 units are converted. A failed
  // second call leaves the result null.
  if (got > 1) {
    OwnedString utf16;
    StringFromUTF16Units(utf16.out(), reinterpret_cast<const char16_t*>(buffer), got - 1);
    StringToUTF8(utf16.holder(), &utf8);
  }
  RtFree(buffer);
  return utf8;
}

}  // namespace

RT_ENTRY MessageCatalogTable* MessageCatalogLoad(StringByValue language, StringByValue country) noexcept {
  OwnedString lang = OwnedString::Adopt(language), ctry = OwnedString::Adopt(country);
  return MessageCatalogTableRead(lang.get(), ctry.get());
}

RT_ENTRY void UserLanguageCountryGet(StringRecord** language, StringRecord** country) noexcept {
  // A null or empty language is asked for again on the next call, and the country is replaced with
  // it so that both come from one reading. A missing country alone causes no new reading.
  if (!g_language || g_language->length == 0) {
    StringRelease(g_language);
    g_language = LocaleName(LOCALE_SISO639LANGNAME);
    StringRelease(g_country);
    g_country = LocaleName(LOCALE_SISO3166CTRYNAME);
  }
  if (language) StringAssign(language, &g_language);
  if (country) StringAssign(country, &g_country);
}

RT_ENTRY StringRecord* LocalizedStringLookup(StringRecord** key, StringRecord** defaultText,
                                             StringRecord** tag) noexcept {
  StringRecord* fallback = defaultText ? *defaultText : nullptr;
  OwnedString language, country;
  // A piece of the tag lost for lack of memory would name another
  // catalogue: "de_AT" read as "de" answers with the wrong translation.
  const uint32_t refused = RtAllocFailureCount();
  if (tag && *tag && (*tag)->length > 0) {
    DynArray pieces{};
    // Split and filtered in UTF-8, whatever the tag's own encoding.
    StringRecord* utf8 = nullptr;
    StringToUTF8(tag, &utf8);
    StringSplitAtByte('_', &pieces, utf8);
    // "de_AT" gives "de" and "AT"; a third piece would be ignored. Both are shared before the
    // array is freed, so they outlive it.
    if (pieces.count > 0) language = OwnedString::Share(StringArrayGet(&pieces, 0));
    if (pieces.count > 1) country = OwnedString::Share(StringArrayGet(&pieces, 1));
    StringArrayFree(&pieces);
  } else {
    UserLanguageCountryGet(language.holder(), country.holder());
  }
  StringRecord* found = nullptr;
  if (RtAllocFailureCount() == refused && MessageCatalogTagPartIsPlain(language.get()) &&
      MessageCatalogTagPartIsPlain(country.get()))
    found = MessageCatalogTranslate(MessageCatalogProcessCache(), key, language.get(), country.get());
  if (found) return found;
  StringRetainRecord(fallback);
  return fallback;
}
