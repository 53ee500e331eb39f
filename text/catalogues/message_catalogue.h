// Message catalogues: translations of an application's messages, looked up
// by key in the catalogue of a language (first language and country, then
// the language alone), each catalogue read once on first use and kept for
// the process.
#pragma once

#include <cstdint>
#include <vector>

#include "core/containers/string_hash_table.h"

// Message keys to translations, both UTF-8; the table holds one reference
// per translation (a replaced translation loses it).
class MessageCatalogTable : public StringHashTableCaseSensitive {
 public:
  MessageCatalogTable() noexcept : StringHashTableCaseSensitive(256) {}
  ~MessageCatalogTable() override;
};

// Where catalogue files come from: the bytes of the catalogue file for a
// language and country (UTF-8, borrowed; the country may be empty). False
// when there is none. The layer that knows the application's files
// installs it; until then every catalogue is empty.
using MessageCatalogFileReader = bool (*)(StringRecord* language, StringRecord* country,
                                          std::vector<uint8_t>* bytes);
void MessageCatalogFileReaderSet(MessageCatalogFileReader reader) noexcept;

// The translation of `key` in the catalogue for the language tag ("de",
// "de_AT"; empty: the user's language and country), or the default, as a
// new reference. Holders are borrowed. A tag whose language or country
// holds anything but ASCII letters, digits and "-" gives the default (a
// tag never reaches a file name unfiltered).
RT_ENTRY StringRecord* LocalizedStringLookup(StringRecord** key, StringRecord** defaultText,
                                             StringRecord** tag) noexcept;

// A new table read from the catalogue for language and country (both taken
// over): empty when there is no such file or it holds nothing readable;
// null when the table cannot be allocated.
RT_ENTRY MessageCatalogTable* MessageCatalogLoad(StringByValue language,
                                                 StringByValue country) noexcept;

// The user's ISO 639 language and ISO 3166 country (UTF-8), read once from
// the user locale, stored into the holders (their old records released).
// Either is empty when the locale does not say.
RT_ENTRY void UserLanguageCountryGet(StringRecord** language, StringRecord** country) noexcept;

// Inserts or replaces; the translation's reference passes to the table. A
// null table is a failed check (the translation is released).
RT_ENTRY void MessageCatalogTableInsert(MessageCatalogTable* table, StringRecord** key,
                                        StringByValue translation) noexcept;
// True with the translation in *out (one new reference; the old content is
// released) when the key is present; false leaves *out alone.
RT_ENTRY RtBool MessageCatalogTableLookup(MessageCatalogTable* table, StringRecord** key,
                                          StringRecord** out) noexcept;

// The process-wide cache of tables by tag; tables are never freed.
RT_ENTRY void MessageCatalogCacheInsert(StringRecord** tag, MessageCatalogTable* table) noexcept;
RT_ENTRY RtBool MessageCatalogCacheLookup(StringRecord** tag, MessageCatalogTable** out) noexcept;

// Fills a table from catalogue bytes (the .mo reader); returns the number
// of entries read. A later duplicate key replaces an earlier one.
uint32_t MessageCatalogTableFill(MessageCatalogTable* table, const uint8_t* data,
                                 size_t size) noexcept;
