// A message-catalogue file as the catalogue lookups meet it: any bytes, read
// as a .mo file in either byte order into the catalogue tables of two tags
// (language and country, then the language alone) through a cache of its
// own. Every key the file holds must then be found with the translation its
// last entry gives, keys it lacks must not be, a second round must be
// answered from the cache without reading the file again, and clearing the
// cache must give back every record and block.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "core/base/memory.h"
#include "core/strings/owned_string.h"
#include "text/catalogues/catalogue_table.h"
#include "text/catalogues/mo_file.h"

namespace {

const uint8_t* g_file = nullptr;
size_t g_size = 0;
int g_reads = 0;

// A block of exactly the file's size, as the library's reader gives it, so
// that a read one byte past the end is caught.
bool ReadFuzzFile(StringRecord*, StringRecord*, uint8_t** bytes, size_t* size) {
  ++g_reads;
  auto* block = static_cast<uint8_t*>(RtAlloc(g_size));
  if (!block) return false;
  if (g_size) std::memcpy(block, g_file, g_size);
  *bytes = block;
  *size = g_size;
  return true;
}

OwnedString Utf8(const std::string& text) {
  StringRecord* record = StringRecordAllocate(uint32_t(text.size()));
  if (!record) std::abort();
  if (!text.empty()) std::memcpy(StringBytes(record), text.data(), text.size());
  record->encoding = Encoding::UTF8;
  return OwnedString::Adopt(record);
}

// Keys to translations as the table must hold them: a later duplicate wins.
using Entries = std::map<std::string, std::string>;

void Collect(void* context, const uint8_t* key, uint32_t keyLength, const uint8_t* text,
             uint32_t textLength) {
  (*static_cast<Entries*>(context))[std::string(reinterpret_cast<const char*>(key), keyLength)] =
      std::string(reinterpret_cast<const char*>(text), textLength);
}

// The lookup's answer, "\x01<none>" for no translation.
std::string Translate(MessageCatalogCache* cache, const std::string& key, StringRecord* language,
                      StringRecord* country) {
  OwnedString k = Utf8(key);
  OwnedString got =
      OwnedString::Adopt(MessageCatalogTranslate(cache, k.holder(), language, country));
  return got.get() ? std::string(got.bytes()) : std::string("\x01<none>");
}

constexpr size_t kLookupsPerRound = 64;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const int32_t strings = StringLiveRecordCount(), blocks = RtLiveBlockCount();
  g_file = data;
  g_size = size;
  g_reads = 0;
  MessageCatalogFileReaderSet(&ReadFuzzFile);
  Entries expected;
  MoFileRead(data, size, &Collect, &expected);
  {
    MessageCatalogCache cache;
    OwnedString language = Utf8("xx"), country = Utf8("YY");
    for (int round = 0; round < 2; ++round) {
      size_t lookups = 0;
      for (const auto& [key, text] : expected) {
        if (++lookups > kLookupsPerRound) break;
        if (Translate(&cache, key, language.get(), country.get()) != text) std::abort();
        // A key one byte longer that the file lacks: found in neither tag.
        const std::string longer = key + '\x01';
        if (!expected.count(longer) &&
            Translate(&cache, longer, language.get(), country.get()) != "\x01<none>")
          std::abort();
      }
      // Always one miss, so that both tags are read even for an empty file.
      const std::string absent = "\x02" "absent";
      const auto it = expected.find(absent);
      if (Translate(&cache, absent, language.get(), country.get()) !=
          (it == expected.end() ? "\x01<none>" : it->second))
        std::abort();
      // The language alone is a tag of its own, read once too.
      if (!expected.empty() &&
          Translate(&cache, expected.begin()->first, language.get(), nullptr) !=
              expected.begin()->second)
        std::abort();
    }
    // One read for "xx_YY" and one for "xx": the second round and the
    // language-only lookups are answered from the cache.
    if (g_reads > 2) std::abort();
    MessageCatalogCacheClear(&cache);
  }
  if (StringLiveRecordCount() != strings || RtLiveBlockCount() != blocks) std::abort();
  return 0;
}
