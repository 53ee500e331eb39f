#include "text/catalogues/catalogue_table.h"

#include <cstring>
#include <new>

#include "core/base/check.h"
#include "core/base/memory.h"
#include "core/strings/owned_string.h"
#include "core/strings/string_core.h"
#include "text/catalogues/mo_file.h"

namespace {

MessageCatalogFileReader g_reader = nullptr;
MessageCatalogCache g_processCache;

// A UTF-8 record of the bytes, or null when memory is short. Made here
// rather than by the string services so that the fuzz build has the very
// records the library has.
StringRecord* Utf8Record(const uint8_t* bytes, uint32_t length) {
  StringRecord* record = StringRecordAllocate(length);
  if (!record) return nullptr;
  if (bytes && length) std::memcpy(StringBytes(record), bytes, length);
  record->encoding = Encoding::UTF8;
  return record;
}

// The cache key of a language and a country: language "_" country.
StringRecord* TagOf(StringRecord* language, StringRecord* country) {
  const uint64_t length = uint64_t(language->length) + 1 + country->length;
  if (length > 0x7FFFFFF0u) return nullptr;
  StringRecord* tag = Utf8Record(nullptr, uint32_t(length));
  if (!tag) return nullptr;
  uint8_t* at = StringBytes(tag);
  std::memcpy(at, StringBytes(language), language->length);
  at[language->length] = '_';
  std::memcpy(at + language->length + 1, StringBytes(country), country->length);
  return tag;
}

void FillEntry(void* context, const uint8_t* key, uint32_t keyLength, const uint8_t* text,
               uint32_t textLength) {
  auto* table = static_cast<MessageCatalogTable*>(context);
  OwnedString k = OwnedString::Adopt(Utf8Record(key, keyLength));
  StringRecord* translation = Utf8Record(text, textLength);
  if (!k.get() || !translation) {
    StringRelease(translation);
    return;
  }
  MessageCatalogTableInsert(table, k.holder(), translation);
}

// The cached table of a tag, read on its first request. Null when memory is
// short: nothing is cached then.
MessageCatalogTable* CachedTable(MessageCatalogCache* cache, StringRecord* tag,
                                 StringRecord* language, StringRecord* country) {
  void* found = nullptr;
  if (cache->tags && StringHashTableLookup(cache->tags, tag, &found))
    return static_cast<MessageCatalogTable*>(found);
  if (!cache->tags) cache->tags = StringHashTableNew(256, true);
  if (!cache->tags) return nullptr;
  MessageCatalogTable* table = MessageCatalogTableRead(language, country);
  if (!table) return nullptr;
  StringHashTableInsert(cache->tags, tag, table);
  // The insertion reports a lack of memory only as a failed check; a table
  // the cache does not hold would be lost, so it goes now.
  if (!StringHashTableLookup(cache->tags, tag, &found) || found != table) {
    delete table;
    return nullptr;
  }
  return table;
}

}  // namespace

MessageCatalogTable::~MessageCatalogTable() {
  for (StringHashNode* n = first; n; n = n->orderNext) StringRelease(static_cast<StringRecord*>(n->value));
}

bool MessageCatalogTagPartIsPlain(const StringRecord* part) noexcept {
  const uint32_t n = StringByteLength(part);
  for (uint32_t i = 0; i < n; ++i) {
    const uint8_t c = StringBytes(part)[i];
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-'))
      return false;
  }
  return true;
}

void MessageCatalogFileReaderSet(MessageCatalogFileReader reader) noexcept { g_reader = reader; }

MessageCatalogTable* MessageCatalogTableRead(StringRecord* language, StringRecord* country) noexcept {
  // Every allocation of the read goes through the counted allocator, so a
  // change of the refusal count says that something was left out.
  const uint32_t refused = RtAllocFailureCount();
  auto* table = new (std::nothrow) MessageCatalogTable();
  if (!table) return nullptr;
  uint8_t* bytes = nullptr;
  size_t size = 0;
  if (g_reader && g_reader(language, country, &bytes, &size)) {
    MessageCatalogTableFill(table, bytes, size);
    RtFree(bytes);
  }
  if (RtAllocFailureCount() != refused) {
    delete table;
    return nullptr;
  }
  return table;
}

uint32_t MessageCatalogTableFill(MessageCatalogTable* table, const uint8_t* data,
                                 size_t size) noexcept {
  if (!table) return 0;
  return MoFileRead(data, size, &FillEntry, table);
}

RT_ENTRY void MessageCatalogTableInsert(MessageCatalogTable* table, StringRecord** key,
                                        StringByValue translation) noexcept {
  if (!table) {
    RT_CHECK_FAILED("null message catalogue table");
    StringRelease(translation);
    return;
  }
  // Converted once here: the insertion and the look-ups after it then make
  // no allocation of their own, so whether the translation was stored is
  // known for certain.
  OwnedString utf8;
  StringToUTF8(key, utf8.out());
  if (!utf8.get() && key && StringByteLength(*key) > 0) {
    StringRelease(translation);
    return;
  }
  void* old = nullptr;
  const bool had = StringHashTableLookup(table, utf8.get(), &old);
  StringHashTableInsert(table, utf8.get(), translation);
  void* now = nullptr;
  if (!StringHashTableLookup(table, utf8.get(), &now) || now != translation) {
    StringRelease(translation);
    return;
  }
  if (had) StringRelease(static_cast<StringRecord*>(old));
}

RT_ENTRY RtBool MessageCatalogTableLookup(MessageCatalogTable* table, StringRecord** key,
                                          StringRecord** out) noexcept {
  if (!table || !out) return 0;
  // A failed conversion must not be looked up as the null key: that is the
  // empty key, whose translation is the catalogue's header.
  OwnedString utf8;
  StringToUTF8(key, utf8.out());
  if (!utf8.get() && key && StringByteLength(*key) > 0) return 0;
  void* value = nullptr;
  if (!StringHashTableLookup(table, utf8.get(), &value)) return 0;
  auto* translation = static_cast<StringRecord*>(value);
  StringRetainRecord(translation);
  StringRelease(*out);
  *out = translation;
  return 1;
}

MessageCatalogCache* MessageCatalogProcessCache() noexcept { return &g_processCache; }

void MessageCatalogCacheClear(MessageCatalogCache* cache) noexcept {
  if (!cache || !cache->tags) return;
  for (StringHashNode* n = cache->tags->first; n; n = n->orderNext)
    delete static_cast<MessageCatalogTable*>(n->value);
  StringHashTableDelete(cache->tags, 1);
  cache->tags = nullptr;
}

StringRecord* MessageCatalogTranslate(MessageCatalogCache* cache, StringRecord** key,
                                      StringRecord* language, StringRecord* country) noexcept {
  if (!cache || StringByteLength(language) == 0) return nullptr;
  // Converted once for both steps: a key lost in the first step's
  // conversion would let the language's translation answer for the
  // country's.
  OwnedString utf8;
  StringToUTF8(key, utf8.out());
  if (!utf8.get() && key && StringByteLength(*key) > 0) return nullptr;
  StringRecord* found = nullptr;
  if (StringByteLength(country) > 0) {
    OwnedString tag = OwnedString::Adopt(TagOf(language, country));
    // Without the country's catalogue the language's answer could be the
    // wrong one: a lack of memory here gives nothing.
    MessageCatalogTable* table = tag.get() ? CachedTable(cache, tag.get(), language, country) : nullptr;
    if (!table) return nullptr;
    if (MessageCatalogTableLookup(table, utf8.holder(), &found)) return found;
  }
  MessageCatalogTable* table = CachedTable(cache, language, language, nullptr);
  if (table && MessageCatalogTableLookup(table, utf8.holder(), &found)) return found;
  return nullptr;
}

RT_ENTRY void MessageCatalogCacheInsert(StringRecord** tag, MessageCatalogTable* table) noexcept {
  MessageCatalogCache* cache = &g_processCache;
  if (!cache->tags) cache->tags = StringHashTableNew(256, true);
  if (!cache->tags) return;
  StringHashTableInsert(cache->tags, tag ? *tag : nullptr, table);
}

RT_ENTRY RtBool MessageCatalogCacheLookup(StringRecord** tag, MessageCatalogTable** out) noexcept {
  MessageCatalogCache* cache = &g_processCache;
  void* value = nullptr;
  const bool found = cache->tags && StringHashTableLookup(cache->tags, tag ? *tag : nullptr, &value);
  if (out) *out = found ? static_cast<MessageCatalogTable*>(value) : nullptr;
  return found ? 1 : 0;
}
