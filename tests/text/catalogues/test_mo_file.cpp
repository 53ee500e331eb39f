// The .mo reader over byte ranges: both byte orders, and corrupt or hostile
// files that must give nothing (or fewer entries) without reading outside
// the range.
#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "core/strings/owned_string.h"
#include "core/strings/string_core.h"
#include "tests/support/harness.h"
#include "text/catalogues/message_catalogue.h"
#include "text/catalogues/mo_file.h"

namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;

// A catalogue laid out as msgfmt lays it out: header, key table,
// translation table, then the strings (each followed by a zero byte).
std::vector<uint8_t> Build(const Entries& entries, bool big) {
  std::vector<uint8_t> out;
  auto word = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (big ? 24 - 8 * i : 8 * i)));
  };
  const uint32_t n = uint32_t(entries.size());
  // The header is seven words, so the key table starts at byte 28. Each table has one 8-byte row
  // per entry, a length and then an offset: for three entries the tables start at 28 and 52 and
  // the strings at 76.
  const uint32_t keys = 28, texts = keys + 8 * n;
  uint32_t at = texts + 8 * n;
  word(kMoMagic);
  word(0);
  word(n);
  word(keys);
  word(texts);
  word(0);  // hash table size
  word(at);
  std::vector<uint32_t> offsets;
  // Keys take the first n offsets and translations the next n. This must be the order in which the
  // strings are appended below, or the tables point at the wrong text. The + 1 makes room for the
  // zero byte, which the lengths in the tables leave out.
  for (const auto& e : entries) offsets.push_back(at), at += uint32_t(e.first.size() + 1);
  for (const auto& e : entries) offsets.push_back(at), at += uint32_t(e.second.size() + 1);
  for (uint32_t i = 0; i < n; ++i) word(uint32_t(entries[i].first.size())), word(offsets[i]);
  for (uint32_t i = 0; i < n; ++i) word(uint32_t(entries[i].second.size())), word(offsets[n + i]);
  for (const auto& e : entries) out.insert(out.end(), e.first.begin(), e.first.end()), out.push_back(0);
  for (const auto& e : entries) out.insert(out.end(), e.second.begin(), e.second.end()), out.push_back(0);
  return out;
}

// Collects what the reader reports, in its order. Each string is copied by its explicit length, so
// the result stays valid after the bytes are gone and a zero byte inside a string would be kept.
Entries Read(const std::vector<uint8_t>& bytes) {
  Entries got;
  MoFileRead(bytes.data(), bytes.size(),
             [](void* context, const uint8_t* k, uint32_t kn, const uint8_t* t, uint32_t tn) {
               static_cast<Entries*>(context)->emplace_back(std::string(reinterpret_cast<const char*>(k), kn),
                                                            std::string(reinterpret_cast<const char*>(t), tn));
             },
             &got);
  return got;
}

// Overwrites one word, little-endian whatever the file's order, so it suits only catalogues built
// with big set to false. The offset must leave four bytes inside the vector.
void Poke(std::vector<uint8_t>& bytes, size_t offset, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[offset + size_t(i)] = uint8_t(value >> (8 * i));
}

const Entries kEntries = {{"", "Content-Type: text/plain; charset=UTF-8\n"},
                          {"Hello", "Hallo"},
                          {"Size", "Gr\xC3\xB6\xC3\x9F" "e"}};

TEST(MoFile, ReadsBothByteOrders) {
  EXPECT_EQ(Read(Build(kEntries, false)), kEntries);
  EXPECT_EQ(Read(Build(kEntries, true)), kEntries);
  // A magic that matches in neither order is read little-endian.
  std::vector<uint8_t> bytes = Build(kEntries, false);
  Poke(bytes, 0, 0x12345678);
  EXPECT_EQ(Read(bytes), kEntries);
}

TEST(MoFile, HostileFilesGiveNothingUnsafe) {
  const std::vector<uint8_t> good = Build(kEntries, false);
  const size_t keyTable = 28, textTable = 28 + 8 * 3;
  // Row offsets 8, 12 and 16 hit the header's entry count, key table offset and translation table
  // offset. Inside a table, + 8 moves on by one entry and + 4 goes from a length to its offset, so
  // textTable + 16 is the length of the third translation.
  struct Row {
    size_t offset;
    uint32_t value;
    size_t expected;
    const char* why;
  } rows[] = {
      {8, 0xFFFFFFFF, 0, "a count of 2^32 - 1 entries"},
      {8, 0x20000000, 0, "a count whose tables wrap 32 bits (8 * N)"},
      {12, 0xFFFFFFF8, 0, "key table past the end"},
      {16, uint32_t(good.size()) - 8, 0, "translation table running off the end"},
      {keyTable + 8, 0x7FFFFFFF, 2, "a huge key length drops that entry only"},
      {keyTable + 12, 0xFFFFFFF0, 2, "a key offset whose end wraps 32 bits"},
      {textTable + 16, uint32_t(good.size()) + 1, 2, "a translation length one past the end"},
      {textTable + 4, uint32_t(good.size()), 3, "an empty translation at the very end is fine"},
  };
  for (const Row& r : rows) {
    std::vector<uint8_t> bytes = good;
    Poke(bytes, r.offset, r.value);
    // The moved translation must also become empty: its original 40 bytes, starting at the end of
    // the file, would run outside and drop the entry, giving 2 instead of 3.
    if (r.offset == textTable + 4) Poke(bytes, textTable, 0);
    EXPECT_EQ(Read(bytes).size(), r.expected) << r.why;
  }
  // Every truncation: never more than the whole, nothing read past the cut
  // (the vector's exact size lets the address checker see a stray read).
  for (size_t cut = 0; cut < good.size(); ++cut) {
    const std::vector<uint8_t> bytes(good.begin(), good.begin() + long(cut));
    const Entries got = Read(bytes);
    EXPECT_LE(got.size(), kEntries.size()) << cut;
    // A count alone would let through an entry whose string was cut short, so each reported pair
    // must equal one of the originals in full.
    for (const auto& e : got) EXPECT_NE(std::find(kEntries.begin(), kEntries.end(), e), kEntries.end()) << cut;
  }
  EXPECT_EQ(MoFileRead(nullptr, 100, [](void*, const uint8_t*, uint32_t, const uint8_t*, uint32_t) {}, nullptr), 0u);
}

class CatalogueTableTest : public LeakCheckedTest {};

TEST_F(CatalogueTableTest, FillsFromBytesAndOwnsItsTranslations) {
  auto* table = new MessageCatalogTable();
  const Entries entries = {{"Hello", "Hallo"}, {"Hello", "Servus"}, {"hello", "klein"}};
  // The result counts entries read, not distinct keys: the two Hello entries count twice. Both
  // temporary vectors live until the call has returned.
  EXPECT_EQ(MessageCatalogTableFill(table, Build(entries, true).data(), Build(entries, true).size()), 3u);
  struct Row {
    const char* key;
    bool found;
    const char* expected;
    const char* why;
  } rows[] = {
      {"Hello", true, "Servus", "a later duplicate replaces the earlier one"},
      {"hello", true, "klein", "keys compare by bytes"},
      {"HELLO", false, "", "no case folding"},
  };
  for (const Row& r : rows) {
    OwnedString key = OwnedString::Adopt(StringMake(r.key, uint32_t(std::strlen(r.key)), Encoding::UTF8));
    OwnedString out;
    EXPECT_EQ(bool(MessageCatalogTableLookup(table, key.holder(), out.holder())), r.found) << r.why;
    EXPECT_EQ(out.bytes(), r.expected) << r.why;
  }
  delete table;  // releases every translation: the leak check sees none left
}

}  // namespace
