// Lack of memory in the message catalogues, over real msgfmt files: a load
// gives the whole table or none, a lookup the translation or nothing (never
// another entry's), the cache keeps no catalogue that was read short, and
// after each run the same request gives the whole answer.
#include <cstring>
#include <string>

#include "core/strings/owned_string.h"
#include "core/strings/string_core.h"
#include "tests/shell/catalogues/catalogue_resources.h"
#include "tests/support/allocation_sweep.h"
#include "text/catalogues/message_catalogue.h"

namespace {

OwnedString Utf8(const char* text) {
  return OwnedString::Adopt(StringMake(text, uint32_t(std::strlen(text)), Encoding::UTF8));
}

// A key in UTF-16: the lookup converts it, so even a lookup allocates.
OwnedString Wide(const char16_t* units) {
  OwnedString s;
  StringFromUTF16Units(s.out(), units, int32_t(std::char_traits<char16_t>::length(units)));
  return s;
}

// An ASCII key as UTF-8 or as UTF-16.
OwnedString Key(const char* ascii, bool wide) {
  if (!wide) return Utf8(ascii);
  std::u16string units(ascii, ascii + std::strlen(ascii));
  return Wide(units.c_str());
}

std::string Found(MessageCatalogTable* table, StringRecord** key) {
  OwnedString got;
  return MessageCatalogTableLookup(table, key, got.holder()) ? std::string(got.bytes()) : "(none)";
}

class CatalogueSweep : public AllocationSweepTest {
 protected:
  static void SetUpTestSuite() {
    resources = new CatalogueResources();
    resources->Place(L"de.little.mo", L"de.mo");
    resources->Place(L"de_AT.big.mo", L"de_AT.mo");
    // The process cache keeps what it reads for good: read before the leak
    // checks start, so that the sweeps over it see only its hits.
    for (const char* tag : {"de_AT", "de"}) {
      OwnedString key = Utf8("Hello"), fallback = Utf8("-"), t = Utf8(tag);
      StringRelease(LocalizedStringLookup(key.holder(), fallback.holder(), t.holder()));
    }
  }
  static void TearDownTestSuite() {
    resources->Remove({L"de.mo", L"de_AT.mo"});
    delete resources;
  }
  static CatalogueResources* resources;
};
CatalogueResources* CatalogueSweep::resources = nullptr;

TEST_F(CatalogueSweep, LoadGivesTheWholeTableOrNone) {
  struct Row {
    const char* language;
    const char* country;
    uint32_t entries;  // the header entry counts
    const char* hello;
  } rows[] = {
      {"de", "AT", 2, "Servus"},  // big-endian, found under language and country
      {"de", "", 5, "Hallo"},
      {"fr", "", 0, "(none)"},    // no file: the empty table is the whole result
  };
  for (const Row& r : rows) {
    Sweep(r.language, [&](int32_t n) {
      MessageCatalogTable* table;
      {
        OwnedString language = Utf8(r.language), country = Utf8(r.country);
        FailingAllocation fail(n);
        table = MessageCatalogLoad(language.release(), country.release());
      }
      OwnedString hello = Utf8("Hello");
      if (table) {
        EXPECT_EQ(table->entryCount, r.entries) << "a partial table";
        EXPECT_EQ(Found(table, hello.holder()), r.hello);
      }
      delete table;
      table = MessageCatalogLoad(Utf8(r.language).release(), Utf8(r.country).release());
      ASSERT_NE(table, nullptr);
      EXPECT_EQ(Found(table, hello.holder()), r.hello) << "the load works afterwards";
      delete table;
    });
  }
}

TEST_F(CatalogueSweep, TableLookupAndInsertGiveTheEntryOrNothing) {
  struct Row {
    const char* what;
    const char16_t* key;      // in UTF-16, so that even a lookup allocates
    const char* translation;  // inserted under the key first; null: a lookup only
    const char* whole;        // the key's translation with memory enough
    const char* neutral;      // the only other result allowed
  } rows[] = {
      {"present key", u"Hello", nullptr, "Hallo", "(none)"},
      // A failed conversion read as the null key would find the empty key:
      // the catalogue's header.
      {"absent key", u"Missing", nullptr, "(none)", "(none)"},
      {"replacing insert", u"Hello", "Servus", "Servus", "Hallo"},
      {"new insert", u"Open", "\xC3\x96" "ffnen", "\xC3\x96" "ffnen", "(none)"},
  };
  for (const Row& r : rows) {
    Sweep(r.what, [&](int32_t n) {
      MessageCatalogTable* table = MessageCatalogLoad(Utf8("de").release(), nullptr);
      ASSERT_NE(table, nullptr);
      OwnedString key = Wide(r.key), translation = Utf8(r.translation ? r.translation : "");
      std::string got;
      {
        FailingAllocation fail(n);
        if (r.translation) MessageCatalogTableInsert(table, key.holder(), translation.release());
        else got = Found(table, key.holder());
      }
      if (r.translation) got = Found(table, key.holder());
      if (got != r.whole) {
        EXPECT_EQ(got, r.neutral);
      }
      EXPECT_EQ(Found(table, Utf8("Save").holder()), "Speichern") << "the other entries stay";
      if (r.translation)
        MessageCatalogTableInsert(table, key.holder(), Utf8(r.translation).release());
      EXPECT_EQ(Found(table, key.holder()), r.whole) << "the table works afterwards";
      delete table;
    });
  }
}

TEST_F(CatalogueSweep, TheCacheKeepsOnlyWholeCatalogues) {
  struct Row {
    const char* key;
    bool wide;
    const char* country;
    const char* whole;  // null: no translation
  } rows[] = {
      {"Hello", false, "AT", "Servus"},    // the country's catalogue
      {"Save", false, "AT", "Speichern"},  // missing there: the language's
      {"Missing", false, "AT", nullptr},   // both read, in neither
      {"Save", false, "", "Speichern"},
      {"Hello", true, "AT", "Servus"},     // a key lost to its conversion would find "Hallo"
  };
  for (const Row& r : rows) {
    Sweep(r.key, [&](int32_t n) {
      MessageCatalogCache cache;
      OwnedString key = Key(r.key, r.wide), language = Utf8("de"), country = Utf8(r.country);
      StringRecord* got;
      {
        FailingAllocation fail(n);
        got = MessageCatalogTranslate(&cache, key.holder(), language.get(), country.get());
      }
      if (got) {
        EXPECT_EQ(OwnedString::Share(got).bytes(), r.whole ? r.whole : "(none)");
      }
      StringRelease(got);
      // A catalogue cached after a short read would now answer wrongly.
      got = MessageCatalogTranslate(&cache, key.holder(), language.get(), country.get());
      EXPECT_EQ(got ? std::string(OwnedString::Share(got).bytes()) : "(none)",
                r.whole ? r.whole : "(none)");
      StringRelease(got);
      MessageCatalogCacheClear(&cache);
    });
  }
}

TEST_F(CatalogueSweep, LookupByTagGivesTheTranslationOrTheDefault) {
  struct Row {
    const char* key;
    bool wide;
    const char* tag;
    const char* whole;
  } rows[] = {
      {"Hello", false, "de_AT", "Servus"},  // a lost country would answer "Hallo"
      {"Save", false, "de_AT", "Speichern"},
      {"Missing", false, "de_AT", "(default)"},
      {"Hello", true, "de_AT", "Servus"},
  };
  for (const Row& r : rows) {
    Sweep(r.tag, [&](int32_t n) {
      OwnedString key = Key(r.key, r.wide), fallback = Utf8("(default)"), tag = Utf8(r.tag);
      OwnedString got;
      {
        FailingAllocation fail(n);
        got = OwnedString::Adopt(LocalizedStringLookup(key.holder(), fallback.holder(), tag.holder()));
      }
      if (got.get() != fallback.get()) {
        EXPECT_EQ(got.bytes(), r.whole);
      }
      got = OwnedString::Adopt(LocalizedStringLookup(key.holder(), fallback.holder(), tag.holder()));
      EXPECT_EQ(got.bytes(), r.whole) << "the lookup works afterwards";
    });
  }
}

}  // namespace
