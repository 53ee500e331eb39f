// Message catalogues end to end: catalogues made by msgfmt (both byte
// orders) in the resources folder beside this program, looked up by tag.
// The process keeps every catalogue it read, so each case uses its own tag.
#include <windows.h>

#include <cstring>
#include <string>

#include "core/strings/owned_string.h"
#include "core/strings/string_core.h"
#include "tests/support/harness.h"
#include "text/catalogues/message_catalogue.h"

namespace {

std::wstring ProgramFolder(std::wstring* base) {
  wchar_t path[MAX_PATH];
  const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring full(path, n);
  const size_t slash = full.find_last_of(L"\\/");
  std::wstring name = full.substr(slash + 1);
  *base = name.substr(0, name.size() - 4);  // without ".exe"
  return full.substr(0, slash + 1);
}

OwnedString Utf8(const char* text) {
  return OwnedString::Adopt(StringMake(text, uint32_t(std::strlen(text)), Encoding::UTF8));
}

class CatalogueFilesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::wstring base;
    const std::wstring folder = ProgramFolder(&base);
    fixtures = folder + L"catalogue-fixtures\\";
    resources = folder + base + L" Resources\\";
    CreateDirectoryW(resources.c_str(), nullptr);
    Place(L"de.little.mo", L"de.mo");
    Place(L"de.big.mo", L"xb.mo");  // the same catalogue, big-endian
    Place(L"de_AT.big.mo", L"de_AT.mo");
    Place(L"de.little.mo", L"xc.mo");
  }
  static void TearDownTestSuite() {
    for (const wchar_t* name : {L"de.mo", L"xb.mo", L"de_AT.mo", L"xc.mo", L"xh.mo", L"mo"})
      DeleteFileW((resources + name).c_str());
    RemoveDirectoryW(resources.c_str());
  }
  static void Place(const wchar_t* fixture, const wchar_t* name) {
    ASSERT_TRUE(CopyFileW((fixtures + fixture).c_str(), (resources + name).c_str(), FALSE))
        << "missing msgfmt fixture";
  }
  // The lookup's result as bytes, and whether it was the default record.
  static std::string Lookup(const char* key, const char* tag, bool* wasDefault = nullptr) {
    OwnedString k = Utf8(key), t = Utf8(tag), d = Utf8("(default)");
    const int32_t before = d.get()->count;
    OwnedString got = OwnedString::Adopt(LocalizedStringLookup(k.holder(), d.holder(), t.holder()));
    if (wasDefault) *wasDefault = got.get() == d.get() && d.get()->count == before + 1;
    return std::string(got.bytes());
  }
  static std::wstring fixtures, resources;
};
std::wstring CatalogueFilesTest::fixtures, CatalogueFilesTest::resources;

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
  ASSERT_TRUE(DeleteFileW((resources + L"xc.mo").c_str()));
  EXPECT_EQ(Lookup("Save", "xc"), "Speichern") << "the second lookup does not touch the file";
  // A missing catalogue is kept as empty too: it appearing later changes nothing.
  EXPECT_EQ(Lookup("Hello", "xd"), "(default)");
  Place(L"de.little.mo", L"xd.mo");
  EXPECT_EQ(Lookup("Hello", "xd"), "(default)");
  DeleteFileW((resources + L"xd.mo").c_str());
}

TEST_F(CatalogueFilesTest, HostileFileGivesTheDefault) {
  // A header claiming 2^32 - 1 entries at offsets past the end.
  const uint8_t bytes[] = {0xDE, 0x12, 0x04, 0x95, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF,
                           0xF0, 0xFF, 0xFF, 0x7F, 0xF0, 0xFF, 0xFF, 0x7F};
  HANDLE h = CreateFileW((resources + L"xh.mo").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  WriteFile(h, bytes, sizeof bytes, &written, nullptr);
  CloseHandle(h);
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

}  // namespace
