// Message catalogues end to end: catalogues made by msgfmt (both byte
// orders) in the resources folder beside this program, looked up by tag.
// The process keeps every catalogue it read, so each case uses its own tag.
#include <windows.h>

#include <cstring>
#include <string>

#include "core/base/memory.h"
#include "core/strings/owned_string.h"
#include "core/strings/string_core.h"
#include "shell/catalogues/catalogue_files.h"
#include "tests/shell/catalogues/catalogue_resources.h"
#include "tests/support/harness.h"
#include "text/catalogues/message_catalogue.h"

namespace {

OwnedString Utf8(const char* text) {
  return OwnedString::Adopt(StringMake(text, uint32_t(std::strlen(text)), Encoding::UTF8));
}

class CatalogueFilesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    resources = new CatalogueResources();
    Place(L"de.little.mo", L"de.mo");
    Place(L"de.big.mo", L"xb.mo");  // the same catalogue, big-endian
    Place(L"de_AT.big.mo", L"de_AT.mo");
    Place(L"de.little.mo", L"xc.mo");
  }
  static void TearDownTestSuite() {
    resources->Remove({L"de.mo", L"xb.mo", L"de_AT.mo", L"xc.mo", L"xh.mo", L"mo", L"..\\evil.mo",
                       L"sub\\x.mo", L"sub"});
    delete resources;
  }
  static void Place(const wchar_t* fixture, const wchar_t* name) { resources->Place(fixture, name); }
  // The lookup's result as bytes, and whether it was the default record.
  static std::string Lookup(const char* key, const char* tag, bool* wasDefault = nullptr) {
    OwnedString k = Utf8(key), t = Utf8(tag), d = Utf8("(default)");
    const int32_t before = d.get()->count;
    OwnedString got = OwnedString::Adopt(LocalizedStringLookup(k.holder(), d.holder(), t.holder()));
    if (wasDefault) *wasDefault = got.get() == d.get() && d.get()->count == before + 1;
    return std::string(got.bytes());
  }
  static CatalogueResources* resources;
};
CatalogueResources* CatalogueFilesTest::resources = nullptr;

TEST_F(CatalogueFilesTest, LooksUpByLanguageAndCountryThenLanguage) {
  struct Row {
    const char* key;
    const char* tag;
    const char* expected;
    const char* why;
  } rows[] = {
      {"Hello", "de", "Hallo", "the language catalogue"},
      {"Size", "de", "Gr\xC3\xB6\xC3\x9F" "e", "UTF-8 translations"},
      {"Hello", "de_AT", "Servus", "the country catalogue first"},
      {"Save", "de_AT", "Speichern", "then the language catalogue"},
      {"Save", "de_CH", "Speichern", "no country file: the language file answers both steps"},
      {"Hello", "xb", "Hallo", "a big-endian catalogue reads the same"},
      {"Close window", "xb", "Fenster schlie\xC3\x9F" "en", "a key with a space"},
      {"hello", "de", "(default)", "keys compare by bytes"},
      {"Missing", "de", "(default)", "a key no catalogue has"},
      {"Hello", "fr", "(default)", "a language without a catalogue"},
      {"Hello", "..\\..\\x", "(default)", "a path in the tag never reaches a file name"},
      {"Hello", "de_..\\x", "(default)", "nor in the country"},
      {"Hello", "de/AT", "(default)", "nor a slash"},
      {"Hello", "_AT", "(default)", "no language"},
  };
  for (const Row& r : rows) EXPECT_EQ(Lookup(r.key, r.tag), r.expected) << r.why << " (" << r.tag << ")";
  // A tag in UTF-16 names the same catalogue.
  OwnedString key = Utf8("Hello"), fallback = Utf8("(default)");
  OwnedString wide;
  StringFromUTF16Units(wide.out(), u"de_AT", 5);
  OwnedString got = OwnedString::Adopt(LocalizedStringLookup(key.holder(), fallback.holder(), wide.holder()));
  EXPECT_EQ(got.bytes(), "Servus");
  bool wasDefault = false;
  Lookup("Missing", "de", &wasDefault);
  EXPECT_TRUE(wasDefault) << "the default itself with one more reference";
}

TEST_F(CatalogueFilesTest, ACatalogueIsReadOnceAndKept) {
  EXPECT_EQ(Lookup("Hello", "xc"), "Hallo");
  ASSERT_TRUE(DeleteFileW((resources->folder + L"xc.mo").c_str()));
  EXPECT_EQ(Lookup("Save", "xc"), "Speichern") << "the second lookup does not touch the file";
  // A missing catalogue is kept as empty too: it appearing later changes nothing.
  EXPECT_EQ(Lookup("Hello", "xd"), "(default)");
  Place(L"de.little.mo", L"xd.mo");
  EXPECT_EQ(Lookup("Hello", "xd"), "(default)");
  DeleteFileW((resources->folder + L"xd.mo").c_str());
}

TEST_F(CatalogueFilesTest, HostileFileGivesTheDefault) {
  // A header claiming 2^32 - 1 entries at offsets past the end.
  const uint8_t bytes[] = {0xDE, 0x12, 0x04, 0x95, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF,
                           0xF0, 0xFF, 0xFF, 0x7F, 0xF0, 0xFF, 0xFF, 0x7F};
  resources->Write(L"xh.mo", bytes, sizeof bytes);
  EXPECT_EQ(Lookup("Hello", "xh"), "(default)");
  // A stray file named by the extension alone never answers a language.
  Place(L"de.little.mo", L"mo");
  EXPECT_EQ(Lookup("Hello", "xe"), "(default)");
}

TEST_F(CatalogueFilesTest, TheUserLanguageIsAPlainTag) {
  OwnedString language, country;
  UserLanguageCountryGet(language.holder(), country.holder());
  ASSERT_FALSE(language.empty()) << "Wine's user locale names a language";
  for (char c : language.bytes()) EXPECT_TRUE((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) << language.bytes();
  // An empty tag is the user's language: a lookup falls through to the default here.
  EXPECT_EQ(Lookup("Hello", ""), language.bytes() == "de" ? "Hallo" : "(default)");
}

TEST_F(CatalogueFilesTest, OnlyPlainNamesReachAFile) {
  // Catalogues where a name that steers the path would find them: beside
  // the resources folder and in a folder inside it.
  Place(L"de_AT.big.mo", L"..\\evil.mo");
  ASSERT_TRUE(CreateDirectoryW((resources->folder + L"sub").c_str(), nullptr));
  Place(L"de_AT.big.mo", L"sub\\x.mo");
  char program[MAX_PATH * 3];
  const int n = WideCharToMultiByte(CP_UTF8, 0, resources->program.c_str(), -1, program,
                                    int(sizeof program), nullptr, nullptr);
  ASSERT_GT(n, 0);
  const std::string absolute = std::string(program) + "evil";
  struct Row {
    std::string language, country;
    const char* hello;  // the translation of "Hello" found, null for none
    const char* why;
  } rows[] = {
      {"de", "", "Hallo", "a language"},
      {"de", "AT", "Servus", "a language and a country"},
      {"", "de", "Hallo", "the country alone names a file too"},
      {"de-CH", "", nullptr, "a plain name without a file"},
      {"", "", nullptr, "no name at all"},
      {"..\\evil", "", nullptr, "up out of the folder"},
      {"../evil", "", nullptr, "up with a slash"},
      {"zz", "..\\evil", nullptr, "up through the country, which names a file alone"},
      {"de", "AT\\..\\..\\evil", nullptr, "a country that climbs back out"},
      {"..\\evil", "AT", nullptr, "one hostile part refuses the whole name"},
      {absolute, "", nullptr, "an absolute path"},
      {"C:", "", nullptr, "a drive"},
      {"C:evil", "", nullptr, "a path relative to a drive"},
      {"sub\\x", "", nullptr, "a backslash"},
      {"sub/x", "", nullptr, "a slash"},
      {"de.", "", nullptr, "a dot"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.why << " (" << r.language << ", " << r.country << ")");
    const std::string expected = r.hello ? r.hello : "(none)";
    OwnedString lang = Utf8(r.language.c_str()), ctry = Utf8(r.country.c_str());
    // The file reader itself, as any caller of it meets it.
    uint8_t* bytes = nullptr;
    size_t size = 0;
    EXPECT_EQ(MessageCatalogFileRead(lang.get(), ctry.get(), &bytes, &size), r.hello != nullptr);
    RtFree(bytes);
    // The exported load.
    MessageCatalogTable* table =
        MessageCatalogLoad(Utf8(r.language.c_str()).release(), Utf8(r.country.c_str()).release());
    ASSERT_NE(table, nullptr);
    OwnedString key = Utf8("Hello"), got;
    EXPECT_EQ(MessageCatalogTableLookup(table, key.holder(), got.holder()) ? std::string(got.bytes())
                                                                            : "(none)",
              expected);
    delete table;
    // The lookup by tag, where the tag can name the pair.
    if (!r.language.empty()) {
      const std::string tag = r.country.empty() ? r.language : r.language + "_" + r.country;
      EXPECT_EQ(Lookup("Hello", tag.c_str()), r.hello ? r.hello : "(default)");
    }
  }
}

}  // namespace
