// The file-type registry: scores, tokens, dialog filters, extensions, codes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/containers/dyn_array.h"
#include "core/strings/string_services.h"
#include "files/types/file_types.h"
#include "tests/support/harness.h"
#include "tests/support/strings.h"

namespace {

// Exercises the process-wide list of file types, which Register fills and TearDown empties before
// the base class's own teardown, so that no test sees another's types or leaves strings behind.
// Lookups go from a file name to the best type, from a list of type names to dialog filters or a
// match, and from texts to four-byte codes. Registration order matters in many tests, since the
// first of equal candidates wins.
class FileTypes : public LeakCheckedTest {
 protected:
  void TearDown() override {
    FileTypeRegistryClear();
    LeakCheckedTest::TearDown();
  }
  // A null type, creator or extension list is passed on as no string at all, which differs from an
  // empty one; the name is required.
  static void Register(const char* name, const char* type, const char* creator,
                       const char* extensions) {
    Str n(NewAscii(name)), t(type ? NewAscii(type) : nullptr),
        c(creator ? NewAscii(creator) : nullptr), e(extensions ? NewAscii(extensions) : nullptr);
    FileTypeRegister(n.h(), t.h(), c.h(), e.h());
  }
  // The encoding only labels the bytes, so a UTF-16 name has to come in already widened by Utf16.
  static std::string ForName(const std::string& name, TextEncoding encoding = Encoding::UTF8) {
    Str n(name, encoding);
    return Take(FileTypeForName(n.get()));
  }
};

// A byte literal with its embedded NULs.
template <size_t N>
std::string Lit(const char (&bytes)[N]) { return std::string(bytes, N - 1); }

// Little-endian and for ASCII only: each character gets a zero high byte, so "txt" becomes six
// bytes.
std::string Utf16(const std::string& ascii) {
  std::string out;
  for (char c : ascii) out += std::string{c, '\0'};
  return out;
}

TEST_F(FileTypes, TheBestScoringFirstTypeNamesTheFile) {
  Register("Text", "TEXT", "ttxt", ".txt;.text");
  Register("Markdown", "TEXT", "????", ".md");
  Register("AlsoText", "TEXT", "????", ".txt");  // same score as Text: registered later, loses
  Register("Anything", "????", "????", "");      // scores 1 for every name
  // READ.TXT ends in "txt" as well, so the row expecting Text also shows that this later entry
  // does not outscore ".txt".
  Register("Bare", "????", "????", "txt");       // an entry without dot ends "atxt"
  struct Row { const char* name; const char* expected; const char* why; } rows[] = {
      {"READ.TXT", "Text", "letter case ignored; first of equal scores wins"},
      {"notes.md", "Markdown", "extension beats the catch-all"},
      {"book.text", "Text", "second extension of the list"},
      {"photo.jpg", "Anything", "no extension matches: the catch-all scores 1"},
      {"atxt", "Bare", "'.txt' is a plain ending, 'txt' matches"},
  };
  for (const Row& row : rows) EXPECT_EQ(ForName(row.name), row.expected) << row.why;
  EXPECT_EQ(ForName(Utf16("report.TXT"), Encoding::UTF16LE), "Text") << "UTF-16 names match too";
}

TEST_F(FileTypes, NoTypeOrNoMatchGivesTheEmptyText) {
  EXPECT_EQ(ForName("a.txt"), "");
  Register("Text", "TEXT", "ttxt", ".txt");
  EXPECT_EQ(ForName("a.doc"), "");
  // The matching takes the empty piece after the last ';' as an entry, unlike TokenListNext, which
  // gives no token there.
  Register("Loose", "????", "????", ".txt;");  // an empty entry ends every name
  EXPECT_EQ(ForName("a.doc"), "Loose");
}

TEST_F(FileTypes, UnregisterRemovesOnlyTheFirstOfThatName) {
  Register("Text", "TEXT", "a", ".txt");
  Register("Text", "TEXT", "b", ".txt");
  // Spelled in other letter case than the registered name, so removal must ignore case.
  Str name(NewAscii("TEXT"));
  FileTypeUnregister(name.h());
  ASSERT_NE(FileTypeRegistryHead(), nullptr);
  // Creator "b" at the head shows that the entry registered first went and the second moved up.
  EXPECT_EQ(BytesOf(FileTypeRegistryHead()->creatorCode), "b");
  Str missing(NewAscii("Nothing"));
  FileTypeUnregister(missing.h());
  EXPECT_NE(FileTypeRegistryHead(), nullptr);
}

TEST_F(FileTypes, TokensOfALists) {
  struct Row { const char* list; std::vector<std::string> tokens; const char* why; } rows[] = {
      {"a;;b", {"a", "", "b"}, "an empty token in the middle"},
      {"a;b;", {"a", "b"}, "a trailing ';' adds no empty last token"},
      {";a", {"", "a"}, "a leading ';' gives an empty first token"},
      {"", {}, "the empty list has none"},
  };
  for (const Row& row : rows) {
    Str list(NewAscii(row.list));
    // The position carries the walk from call to call; a new list starts at 0.
    uint32_t position = 0;
    Str token;
    std::vector<std::string> got;
    while (TokenListNext(list.get(), &position, token.h())) got.push_back(token.bytes());
    EXPECT_EQ(got, row.tokens) << row.why;
  }
  uint32_t position = 0;
  Str token;
  // A null list has no tokens and must leave the position at 0, as the UTF-16 walk below starts
  // from it.
  EXPECT_FALSE(TokenListNext(nullptr, &position, token.h()));
  // The bytes are 78 00 3B 00 79 00; a split at the single byte 3B would leave its zero half in
  // front of "y".
  Str wide(Utf16("x;y"), Encoding::UTF16LE);
  ASSERT_TRUE(TokenListNext(wide.get(), &position, token.h()));
  EXPECT_EQ(token.bytes(), Utf16("x")) << "UTF-16 lists are split in whole units";
  ASSERT_TRUE(TokenListNext(wide.get(), &position, token.h()));
  EXPECT_EQ(token.bytes(), Utf16("y"));
}

TEST_F(FileTypes, DialogFiltersKeepOneEntryPerToken) {
  Register("Text", "TEXT", "ttxt", ".txt;.text");
  Register("Any", "????", "????", "");
  Register("Pict", "PICT", "ogle", ".bmp");
  Str list(NewAscii("Text"));
  Str filter, extension;
  FileTypeDialogFilter(list.get(), filter.h(), extension.h());
  // One NUL ends the label, one the pattern, and two more close the list.
  EXPECT_EQ(filter.bytes(), Lit("Text (*.txt, *.text)\0*.txt;*.text\0\0\0"));
  // The default extension comes without its dot.
  EXPECT_EQ(extension.bytes(), "txt");

  // An unknown name in the middle must not end the list early (double NUL).
  Str mixed(NewAscii("Text;Unknown;Any;Pict"));
  // The outputs of the call before are replaced, not added to. An unknown name and a type without
  // extensions both get the pattern *.*.
  FileTypeDialogFilter(mixed.get(), filter.h(), extension.h());
  EXPECT_EQ(filter.bytes(), Lit("Text (*.txt, *.text)\0*.txt;*.text\0"
                                "Unknown (*.*)\0*.*\0"
                                "Any (*.*)\0*.*\0"
                                "Pict (*.bmp)\0*.bmp\0\0\0"));
  EXPECT_EQ(extension.bytes(), "bmp") << "the last token's first dotted extension";

  // The length is given because the text holds NULs: four bytes for the label and four for the
  // pattern.
  Str ready(std::string("All\0*.*\0", 8), Encoding::UTF8);
  FileTypeDialogFilter(ready.get(), filter.h(), extension.h());
  EXPECT_EQ(filter.get(), ready.get()) << "a finished filter is handed back";

  // One parser keeps a zero slot for an unknown name, so slot numbers match token numbers (Text 0,
  // Unknown 1, Any 2, Pict 3); the other drops it and returns three.
  DynArray slots{};
  FileTypeListParseByToken(&slots, mixed.get());
  ASSERT_EQ(slots.count, 4u);
  EXPECT_EQ(*DynArrayAt(&slots, 1), 0u) << "the unknown name keeps its slot";
  DynArray parsed{};
  FileTypeListParse(&parsed, mixed.get());
  EXPECT_EQ(parsed.count, 3u);
  // The arrays are emptied by hand before the fixture's teardown.
  DynArrayResize(&slots, 0);
  DynArrayResize(&parsed, 0);
}

TEST_F(FileTypes, ListMatchesByTypeByWildcardAndByCode) {
  Register("Text", "TEXT", "ttxt", ".txt");
  // PICT is not registered here, so its rows can match only by comparing the token's four bytes
  // with the code: 50 49 43 54 is "PICT".
  struct Row { const char* list; const char* name; uint32_t code; bool expected; const char* why; } rows[] = {
      {"Text", "a.TXT", 0, true, "a type of the list scores"},
      {"Text", "a.doc", 0, false, "nothing fits"},
      {"Other;????", "a.doc", 0, true, "the wildcard token"},
      {"PICT", "a.doc", 0x50494354, true, "a four-byte token equal to the item's code"},
      {"PICT", "a.doc", 0x54455854, false, "another code"},
  };
  for (const Row& row : rows) {
    Str list(NewAscii(row.list)), name(NewAscii(row.name));
    EXPECT_EQ(FileTypeListMatches(list.h(), name.h(), row.code), row.expected ? 1 : 0) << row.why;
  }
}

TEST_F(FileTypes, ApplyExtensionWorksInCharactersForEveryEncoding) {
  struct Row { std::string name; bool changed; std::string expected; const char* why; } rows[] = {
      {"report.doc", true, "report.txt", "replaces the extension"},
      {"report.TXT", false, "report.TXT", "already carries it, letter case ignored"},
      {".profile", true, ".profile.txt", "a leading dot starts no extension"},
      {"a.b.c", true, "a.b.txt", "only the last extension goes"},
  };
  Str ext(NewAscii("txt"));
  for (const Row& row : rows) {
    // The extension stays MacRoman in both passes, so the UTF-16 pass also covers joining texts of
    // different encodings; the name keeps its own.
    for (TextEncoding encoding : {Encoding::MacRoman, Encoding::UTF16LE}) {
      const bool wide = encoding == Encoding::UTF16LE;
      Str name(wide ? Utf16(row.name) : row.name, encoding);
      EXPECT_EQ(FileNameApplyExtension(name.h(), 260, ext.get(), ext.get()), row.changed)
          << row.why << (wide ? " (UTF-16)" : "");
      EXPECT_EQ(name.bytes(), wide ? Utf16(row.expected) : row.expected) << row.why;
      EXPECT_EQ(name.enc(), encoding);
    }
  }
  // 300 characters are 600 bytes; the limit of 260 characters leaves 520 bytes, where a limit in
  // bytes would leave 130 characters.
  Str longName(Utf16(std::string(300, 'n')), Encoding::UTF16LE);
  ASSERT_TRUE(FileNameApplyExtension(longName.h(), 260, ext.get(), ext.get()));
  EXPECT_EQ(longName.get()->length, 2u * 260) << "cut in characters to the maximum, not bytes";
  Str empty(NewAscii(""));
  Str name(NewAscii("a.doc"));
  // An empty extension counts as nothing to apply, so the name is reported unchanged.
  EXPECT_FALSE(FileNameApplyExtension(name.h(), 260, empty.get(), empty.get()));
}

TEST_F(FileTypes, CodesPadWithZerosOrSpaces) {
  // Short texts are filled with zero bytes at the low end, long ones cut after four bytes; the
  // empty text gives the unknown code.
  struct Row { const char* text; uint32_t code; } rows[] = {
      {"", kFourCharUnknown}, {"TEXT", 0x54455854}, {"ab", 0x61620000}, {"abcdef", 0x61626364}};
  for (const Row& row : rows) {
    Str text(NewAscii(row.text));
    EXPECT_EQ(FourCharCodeFromString(text.get()), row.code) << row.text;
  }
  // The same "ab" read from a registered type is padded with spaces instead, 0x61622020 and not
  // 0x61620000, so the two conversions can't replace each other.
  Register("X", "ab", "", nullptr);
  uint32_t type = 0, creator = 0;
  FileTypeCodes(FileTypeRegistryHead(), &type, &creator);
  EXPECT_EQ(type, 0x61622020u);
  EXPECT_EQ(creator, kFourCharUnknown);
  Str roman(FourCharCodeToString(0x61622020u));
  // The padding stays in the text on the way back.
  EXPECT_EQ(roman.bytes(), "ab  ");
  EXPECT_EQ(roman.enc(), Encoding::MacRoman);
}

TEST_F(FileTypes, FirstExtensionDropsTheDot) {
  // Spaces around an entry are dropped and a comma separates like a semicolon, so the first entry
  // is ".txt".
  Register("Text", nullptr, nullptr, " .txt , .asc;.text");
  EXPECT_EQ(Take(FileTypeFirstExtension(FileTypeRegistryHead())), "txt");
}

}  // namespace
