// Catalogue tables and the cache of them by tag: pure code (no platform
// header), so that the native fuzz build drives the same reading, lookup
// and caching as the library.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/containers/string_hash_table.h"

// Message keys to translations, both UTF-8; the table holds one reference
// per translation (a replaced translation loses it).
class MessageCatalogTable : public StringHashTableCaseSensitive {
 public:
  MessageCatalogTable() noexcept : StringHashTableCaseSensitive(256) {}
  ~MessageCatalogTable() override;
};

// True when a language or country may become part of a catalogue's file
// name: ASCII letters, digits and "-" only (null and empty pass). Anything
// else (separators, dots, drive colons, text in a wide encoding) could steer
// the name out of the resources folder. Every road to a file name and the
// lookup by tag use this one test.
bool MessageCatalogTagPartIsPlain(const StringRecord* part) noexcept;

// Where catalogue files come from: the bytes of the catalogue file for a
// language and country (UTF-8, borrowed; the country may be null or empty),
// as a new RtAlloc block of *size bytes that the caller frees with RtFree.
// False when there is none. The layer that knows the application's files
// installs it; until then every catalogue is empty.
using MessageCatalogFileReader = bool (*)(StringRecord* language, StringRecord* country,
                                          uint8_t** bytes, size_t* size);
void MessageCatalogFileReaderSet(MessageCatalogFileReader reader) noexcept;

// A new table read through the file reader for language and country
// (borrowed): empty when there is no file or it holds nothing readable.
// Null when memory ran short on the way, whatever else was read: a table is
// whole or not made.
MessageCatalogTable* MessageCatalogTableRead(StringRecord* language, StringRecord* country) noexcept;

// Fills a table from catalogue bytes (the .mo reader); returns the number
// of entries read. A later duplicate key replaces an earlier one. An entry
// for which memory ran short is left out.
uint32_t MessageCatalogTableFill(MessageCatalogTable* table, const uint8_t* data,
                                 size_t size) noexcept;

// Inserts or replaces; the translation's reference passes to the table
// (released when it cannot be stored: the table then keeps what it had). A
// null table is a failed check.
RT_ENTRY void MessageCatalogTableInsert(MessageCatalogTable* table, StringRecord** key,
                                        StringByValue translation) noexcept;
// True with the translation in *out (one new reference; the old content is
// released) when the key is present; false leaves *out alone. A key that
// cannot be converted to UTF-8 for lack of memory is not found.
RT_ENTRY RtBool MessageCatalogTableLookup(MessageCatalogTable* table, StringRecord** key,
                                          StringRecord** out) noexcept;

// Tables by tag (the language, or language "_" country), each read once on
// its first request. The process has one (the entry points below and
// LocalizedStringLookup use it; its tables are never freed); the fuzz
// harness and the tests make their own and free them with
// MessageCatalogCacheClear.
struct MessageCatalogCache {
  StringHashTable* tags = nullptr;  // tag -> MessageCatalogTable*, made on first use
};
MessageCatalogCache* MessageCatalogProcessCache() noexcept;
// Frees every table of the cache and the cache's own table.
void MessageCatalogCacheClear(MessageCatalogCache* cache) noexcept;

// The translation of `key` (one new reference), first in the catalogue of
// language and country (when the country is not empty), then in that of
// the language alone; null when neither has it, the language is empty, or
// memory ran short. Language and country are borrowed, UTF-8 and plain
// (MessageCatalogTagPartIsPlain). A catalogue that could not be read whole
// for lack of memory is not cached, so a later lookup reads it again.
StringRecord* MessageCatalogTranslate(MessageCatalogCache* cache, StringRecord** key,
                                      StringRecord* language, StringRecord* country) noexcept;

// The process-wide cache of tables by tag; tables are never freed. An
// insertion that finds no memory stores nothing.
RT_ENTRY void MessageCatalogCacheInsert(StringRecord** tag, MessageCatalogTable* table) noexcept;
RT_ENTRY RtBool MessageCatalogCacheLookup(StringRecord** tag, MessageCatalogTable** out) noexcept;
