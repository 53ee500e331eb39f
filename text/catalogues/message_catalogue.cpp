#include "text/catalogues/message_catalogue.h"

#include <windows.h>

#include <new>

#include "core/base/check.h"
#include "core/strings/owned_string.h"
#include "core/strings/string_core.h"
#include "core/strings/string_services.h"
#include "text/catalogues/mo_file.h"

namespace {

MessageCatalogFileReader g_reader = nullptr;
StringHashTable* g_cache = nullptr;  // tag -> MessageCatalogTable*, never freed
StringRecord* g_language = nullptr;
StringRecord* g_country = nullptr;

// Letters, digits and "-" only: anything else could steer a file name.
bool IsPlainTagPart(const StringRecord* part) {
  const uint32_t n = StringByteLength(part);
  for (uint32_t i = 0; i < n; ++i) {
    const uint8_t c = StringBytes(part)[i];
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-'))
      return false;
  }
  return true;
}

StringRecord* LocaleName(LCTYPE type) {
  const int size = GetLocaleInfoW(LOCALE_USER_DEFAULT, type, nullptr, 0);
  // No size: leave the name empty rather than make a string of size - 1.
  if (size <= 1) return nullptr;
  std::vector<wchar_t> buffer;
  try {
    buffer.resize(size_t(size));
  } catch (...) {
    return nullptr;
  }
  const int got = GetLocaleInfoW(LOCALE_USER_DEFAULT, type, buffer.data(), size);
  if (got <= 1) return nullptr;
  OwnedString utf16;
  StringFromUTF16Units(utf16.out(), reinterpret_cast<const char16_t*>(buffer.data()), got - 1);
  StringRecord* utf8 = nullptr;
  StringToUTF8(utf16.holder(), &utf8);
  return utf8;
}

void FillEntry(void* context, const uint8_t* key, uint32_t keyLength, const uint8_t* text,
               uint32_t textLength) {
  auto* table = static_cast<MessageCatalogTable*>(context);
  OwnedString k = OwnedString::Adopt(StringMake(key, keyLength, Encoding::UTF8));
  StringRecord* translation = StringMake(text, textLength, Encoding::UTF8);
  if (!k.get() || !translation) {
    StringRelease(translation);
    return;
  }
  MessageCatalogTableInsert(table, k.holder(), translation);
}

// The cached table of a tag, loading it on the first request. Null only
// when no table can be made at all.
MessageCatalogTable* TableFor(StringRecord* cacheKey, StringRecord* language, StringRecord* country) {
  MessageCatalogTable* table = nullptr;
  if (MessageCatalogCacheLookup(&cacheKey, &table)) return table;
  StringRetainRecord(language);
  StringRetainRecord(country);
  table = MessageCatalogLoad(language, country);
  if (!table) table = new (std::nothrow) MessageCatalogTable();
  if (table) MessageCatalogCacheInsert(&cacheKey, table);
  return table;
}

}  // namespace

MessageCatalogTable::~MessageCatalogTable() {
  for (StringHashNode* n = first; n; n = n->orderNext) StringRelease(static_cast<StringRecord*>(n->value));
}

void MessageCatalogFileReaderSet(MessageCatalogFileReader reader) noexcept { g_reader = reader; }

RT_ENTRY void MessageCatalogTableInsert(MessageCatalogTable* table, StringRecord** key,
                                        StringByValue translation) noexcept {
  if (!table) {
    RT_CHECK_FAILED("null message catalogue table");
    StringRelease(translation);
    return;
  }
  void* old = nullptr;
  const bool had = StringHashTableLookup(table, key ? *key : nullptr, &old);
  StringHashTableInsert(table, key ? *key : nullptr, translation);
  if (had) StringRelease(static_cast<StringRecord*>(old));
}

RT_ENTRY RtBool MessageCatalogTableLookup(MessageCatalogTable* table, StringRecord** key,
                                          StringRecord** out) noexcept {
  if (!table || !out) return 0;
  void* value = nullptr;
  if (!StringHashTableLookup(table, key ? *key : nullptr, &value)) return 0;
  auto* translation = static_cast<StringRecord*>(value);
  StringRetainRecord(translation);
  StringRelease(*out);
  *out = translation;
  return 1;
}

RT_ENTRY void MessageCatalogCacheInsert(StringRecord** tag, MessageCatalogTable* table) noexcept {
  if (!g_cache) g_cache = StringHashTableNew(256, true);
  if (!g_cache) return;
  StringHashTableInsert(g_cache, tag ? *tag : nullptr, table);
}

RT_ENTRY RtBool MessageCatalogCacheLookup(StringRecord** tag, MessageCatalogTable** out) noexcept {
  void* value = nullptr;
  const bool found = g_cache && StringHashTableLookup(g_cache, tag ? *tag : nullptr, &value);
  if (out) *out = found ? static_cast<MessageCatalogTable*>(value) : nullptr;
  return found ? 1 : 0;
}

uint32_t MessageCatalogTableFill(MessageCatalogTable* table, const uint8_t* data,
                                 size_t size) noexcept {
  if (!table) return 0;
  return MoFileRead(data, size, &FillEntry, table);
}

RT_ENTRY MessageCatalogTable* MessageCatalogLoad(StringByValue language,
                                                 StringByValue country) noexcept {
  OwnedString lang = OwnedString::Adopt(language), ctry = OwnedString::Adopt(country);
  auto* table = new (std::nothrow) MessageCatalogTable();
  if (!table) return nullptr;
  std::vector<uint8_t> bytes;
  if (g_reader && g_reader(lang.get(), ctry.get(), &bytes))
    MessageCatalogTableFill(table, bytes.data(), bytes.size());
  return table;
}

RT_ENTRY void UserLanguageCountryGet(StringRecord** language, StringRecord** country) noexcept {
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
  if (tag && *tag && (*tag)->length > 0) {
    DynArray pieces{};
    // Split and filtered in UTF-8, whatever the tag's own encoding.
    StringRecord* utf8 = nullptr;
    StringToUTF8(tag, &utf8);
    StringSplitAtByte('_', &pieces, utf8);
    if (pieces.count > 0) language = OwnedString::Share(StringArrayGet(&pieces, 0));
    if (pieces.count > 1) country = OwnedString::Share(StringArrayGet(&pieces, 1));
    StringArrayFree(&pieces);
  } else {
    UserLanguageCountryGet(language.holder(), country.holder());
  }
  if (language.empty() || !IsPlainTagPart(language.get()) || !IsPlainTagPart(country.get())) {
    StringRetainRecord(fallback);
    return fallback;
  }
  StringRecord* found = nullptr;
  if (!country.empty()) {
    OwnedString cacheKey;
    StringFromCString(cacheKey.out(), "_", Encoding::ASCII);
    OwnedString withCountry;
    StringConcat(withCountry.out(), language.holder(), cacheKey.holder());
    StringConcat(cacheKey.out(), withCountry.holder(), country.holder());
    MessageCatalogTable* table = TableFor(cacheKey.get(), language.get(), country.get());
    if (table && MessageCatalogTableLookup(table, key, &found)) return found;
  }
  OwnedString none = OwnedString::Adopt(StringMake("", 0, Encoding::ASCII));
  MessageCatalogTable* table = TableFor(language.get(), language.get(), none.get());
  if (table && MessageCatalogTableLookup(table, key, &found)) return found;
  StringRetainRecord(fallback);
  return fallback;
}
