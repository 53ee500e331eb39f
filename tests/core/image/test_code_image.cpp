// The code image loader: fix-ups of every kind, libraries of other DLLs,
// resources, texts, symbols, running the code, and malformed images.
#include <windows.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/base/memory.h"
#include "core/image/code_image.h"
#include "core/image/resource_table.h"
#include "tests/support/harness.h"
#include "tests/support/temp_image_file.h"
#include "tools/imagetool/image_writer.h"

using imagetool::ImageWriter;
using Sections = std::array<std::vector<uint8_t>, imagetool::kSectionCount>;

namespace {

// Patched words may start at odd offsets such as 1, 6 and 11, so the bytes are copied out instead
// of being read through a uint32_t pointer.
uint32_t Word(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

// An image with a private resource table, whose library loads are counted
// (and can be made to fail) so that kind-4 tests see each load.
class TestImage : public CodeImage {
 public:
  // The loader adds resources to whatever table this points at. With a table of its own, an image
  // starts at a count of 0 and the tests can check indexes and counts exactly.
  TestImage() {
    resourceTable = &table;
  }
  ~TestImage() override {
    // idOrName holds either a number or a pointer to a name allocated for the table. Only the
    // pointers may go to RtFree, and they must go before the array that holds them is freed.
    for (uint32_t i = 0; i < table.count; ++i)
      if (!ResourceIdIsNumber(table.items[i].idOrName))
        RtFree(reinterpret_cast<void*>(table.items[i].idOrName));
    ResourceArrayFree(&table);
  }
  ExternalLibrary* LoadExternal(const char* name, StringRecord** error) noexcept override {
    // The name is noted before the load is tried, so failed attempts count too.
    loads.push_back(name);
    return CodeImage::LoadExternal(name, error);
  }
  ResourceTable table{};
  std::vector<std::string> loads;
};

class CodeImageTest : public LeakCheckedTest {
 public:
  // The verify lambdas in the fix-up table are not members of the fixture. This public method lets
  // them announce reports that they cause themselves.
  void ExpectMore(size_t n) { ExpectChecks(n); }
  // Addresses are cut to 32 bits because the image format patches 32-bit words. A name that the
  // DLL does not export gives 0.
  uint32_t Export(const char* name) {
    return uint32_t(uintptr_t(GetProcAddress(dll_, name)));
  }

 protected:
  void SetUp() override {
    LeakCheckedTest::SetUp();
    dll_ = LoadLibraryW(RTL_DLL_FILE);
    ASSERT_NE(dll_, nullptr);
  }
  void TearDown() override {
    // The texts kept by a load belong to no single image, as ImageTextLast takes none. They are
    // dropped here so that the next test does not find them.
    ImageTextsReset();
    if (dll_) FreeLibrary(dll_);
    LeakCheckedTest::TearDown();
  }
  // Loads `image` from a temporary file into `into`.
  bool Load(TestImage& into, const std::vector<uint8_t>& image) {
    // This object is destroyed on return while the tests go on reading and running `into`, so a
    // loaded image must not rely on the file still being there.
    TempImageFile file(image);
    return CodeImageLoadFrom(&into, file.path, file.offset, dll_);
  }
  HMODULE dll_ = nullptr;
};

std::string LastCheckMessage() {
  auto& reports = CheckCapture::Instance().reports;
  return reports.empty() ? "" : reports.back().message;
}

// ---- Fix-ups ----------------------------------------------------------------------

struct FixupCase {
  const char* why;
  std::function<void(ImageWriter&)> build;
  // Counts the reports made during the load alone. Reports caused later by verify have to be
  // announced through ExpectMore.
  size_t checks;
  // (test, loaded image) -> adds failures
  std::function<void(CodeImageTest&, CodeImage&)> verify;
};

TEST_F(CodeImageTest, EveryFixupKindPatchesItsSites) {
  const uint32_t marker = 0x5A5A0000;
  const FixupCase cases[] = {
      {"kind 1 relative: a chain of three calls, each site a displacement to the export",
       [](ImageWriter& w) {
         // Each call takes 5 bytes, an opcode and a 4-byte displacement, which puts the words to
         // patch at offsets 1, 6 and 11.
         for (int i = 0; i < 3; ++i) w.code().CallLib("StringRelease");
       },
       0,
       [](CodeImageTest& t, CodeImage& image) {
         uint8_t* code = image.CodeBase();
         uint32_t target = t.Export("StringRelease");
         // A relative call counts from the end of its displacement word. With the code at 0x1000,
         // the word at offset 6 ends at 0x100A, so it must hold target - 0x100A.
         for (uint32_t site : {1u, 6u, 11u})
           EXPECT_EQ(Word(code + site), target - (uint32_t(uintptr_t(code)) + site + 4))
               << "site " << site;
       }},
      {"kind 1 absolute: a chain of three words, each the export's address",
       [](ImageWriter& w) {
         // Until it is patched, a site holds the offset of the next one and 0 ends the chain. This
         // filler word moves the three sites to offsets 4, 8 and 12.
         w.code().Word32(0);  // offset 0 cannot start a chain
         for (int i = 0; i < 3; ++i) w.code().AbsLib("StringConcat");
       },
       0,
       [](CodeImageTest& t, CodeImage& image) {
         uint32_t target = t.Export("StringConcat");
         for (uint32_t site : {4u, 8u, 12u}) EXPECT_EQ(Word(image.CodeBase() + site), target);
       }},
      {"kinds 2 and 7 add the data address, kind 3 the code address",
       [](ImageWriter& w) {
         w.AddData32(0);
         w.AddData32(0);
         w.code().DataRef(4);
         // The data section is 8 bytes long, so offset 8 is its end. Such a reference is applied
         // without a report.
         w.code().DataRef(8, true);
         w.code().CodeRef(2);
       },
       0,
       [](CodeImageTest&, CodeImage& image) {
         uint32_t data = uint32_t(uintptr_t(image.DataBase()));
         uint32_t code = uint32_t(uintptr_t(image.CodeBase()));
         EXPECT_EQ(Word(image.CodeBase() + 0), data + 4);
         EXPECT_EQ(Word(image.CodeBase() + 4), data + 8);
         EXPECT_EQ(Word(image.CodeBase() + 8), code + 2);
         EXPECT_EQ(uintptr_t(image.DataBase()) % 16, 0u) << "data section 16-aligned";
       }},
      {"kind 5: a zero buffer word becomes v+24, a set one is left",
       [marker](ImageWriter& w) {
         // The patched code word gets the record's address, and the word 4 bytes into the record
         // is looked at as well. For the record at 0 that word is 0 and becomes data + 24. For the
         // record at 8 it holds the marker and stays. The 24 is plain address arithmetic: it may
         // point past these 16 bytes of data.
         w.AddData32(7);
         w.AddData32(0);   // record at 0, buffer word at 4
         w.AddData32(1);
         w.AddData32(marker);  // record at 8, buffer word at 12 already set
         w.code().Record24Ref(0);
         w.code().Record24Ref(8);
       },
       0,
       [marker](CodeImageTest&, CodeImage& image) {
         uint32_t data = uint32_t(uintptr_t(image.DataBase()));
         EXPECT_EQ(Word(image.CodeBase() + 0), data);
         EXPECT_EQ(Word(image.CodeBase() + 4), data + 8);
         EXPECT_EQ(Word(image.DataBase() + 4), data + 24);
         EXPECT_EQ(Word(image.DataBase() + 12), marker);
       }},
      {"kind 6: a constant string record gets its buffer 20 bytes in and reads as text",
       [](ImageWriter& w) {
         uint32_t at = w.AddConstString("constant");
         w.code().ConstStringRef(at);
       },
       0,
       [](CodeImageTest&, CodeImage& image) {
         auto* record = reinterpret_cast<StringRecord*>(Word(image.CodeBase()));
         ASSERT_EQ(reinterpret_cast<uint8_t*>(record), image.DataBase());
         EXPECT_EQ(record->buffer, reinterpret_cast<uint8_t*>(record) + 20);
         // Reading the text through StringBytes and length shows that the patched buffer address
         // can be used, not merely that it has the right value.
         EXPECT_EQ(std::string(reinterpret_cast<char*>(StringBytes(record)), record->length),
                   "constant");
         // A release never brings a constant to 0 (it would free the data section).
         StringRelease(record);
         EXPECT_GT(record->count, 0);
       }},
      {"kind 6 misaligned: reported, still applied",
       [](ImageWriter& w) {
         // The record starts at 2, so its buffer word is at 2 + 4 = 6 and receives data + 2 + 20 =
         // data + 22.
         for (int i = 0; i < 16; ++i) w.data().push_back(0);
         w.code().ConstStringRef(2);
       },
       1,
       [](CodeImageTest&, CodeImage& image) {
         uint32_t data = uint32_t(uintptr_t(image.DataBase()));
         EXPECT_EQ(Word(image.CodeBase()), data + 2);
         EXPECT_EQ(Word(image.DataBase() + 6), data + 22);
       }},
      {"an unknown kind byte is reported and skipped byte by byte",
       [](ImageWriter& w) {
         w.AddData32(0);
         w.code().DataRef(0);
         // An unknown kind tells nothing about the length of its record, so reading resumes one
         // byte further on. Both bytes are therefore reported, and the valid record behind them is
         // still found.
         w.AddRawFixupBytes({9, 0});  // two unknown bytes: two reports
         w.AddRawFixupBytes({3, 0, 0, 0, 0});  // then a valid kind 3 at offset 0
       },
       2,
       [](CodeImageTest&, CodeImage& image) {
         // Kinds 2 and 3 both add to the word at offset 0. The sum of the two base addresses
         // proves that the record before the unknown bytes and the one after them were both
         // applied.
         EXPECT_EQ(Word(image.CodeBase()),
                   uint32_t(uintptr_t(image.DataBase())) + uint32_t(uintptr_t(image.CodeBase())));
       }},
      {"an unresolved name is reported; its sites lead to a reporting stub, the others apply",
       [](ImageWriter& w) {
         // The first call covers bytes 0 to 4, the return is at 5 and the second call starts at 6.
         // Its word is thus at 7 and ends at 11. When the code runs, the return comes before the
         // second call is reached.
         w.code().CallLib("NoSuchEntryPoint");
         w.code().Ret();
         w.code().CallLib("StringRelease");
       },
       1,
       [](CodeImageTest& t, CodeImage& image) {
         EXPECT_NE(LastCheckMessage().find("'NoSuchEntryPoint' is not exported"), std::string::npos);
         uint32_t target = t.Export("StringRelease");
         EXPECT_EQ(Word(image.CodeBase() + 7), target - (uint32_t(uintptr_t(image.CodeBase())) + 11));
         // A call through the unresolved site is reported and gives 0
         // instead of jumping to the unpatched chain link.
         size_t before = CheckCount();
         EXPECT_EQ(CodeImageRun(&image), 0);
         EXPECT_EQ(CheckCount() - before, 1u);
         // The load's reports were passed to the fixture before verify ran, so the one made by
         // this run has to be added separately.
         t.ExpectMore(1);
       }},
  };
  for (const FixupCase& c : cases) {
    SCOPED_TRACE(c.why);
    ImageWriter w;
    c.build(w);
    TestImage image;
    size_t before = CheckCount();
    ASSERT_TRUE(Load(image, w.Serialize()));
    EXPECT_EQ(CheckCount() - before, c.checks);
    // The number that really occurred is passed on, so a wrong count fails once, in the line
    // above, and not a second time as an unexpected report.
    ExpectChecks(CheckCount() - before);
    c.verify(*this, image);
  }
}

// ---- Other DLLs --------------------------------------------------------------------

TEST_F(CodeImageTest, ExternalLibraryIsLoadedOnceWhateverItsLetterCase) {
  // The second call spells the DLL name in other letter case and asks for another function. The
  // third repeats the first pair. One entry in loads shows that the library is looked up without
  // regard to case before it is loaded again.
  ImageWriter w;
  w.code().ExtCall("KERNEL32.dll", "GetTickCount");
  w.code().ExtCall("kernel32.DLL", "GetCurrentProcessId");
  w.code().ExtCall("KERNEL32.dll", "GetTickCount");
  TestImage image;
  ASSERT_TRUE(Load(image, w.Serialize()));
  EXPECT_EQ(image.loads.size(), 1u);
  // GetModuleHandleW adds no reference to the module, so there is nothing to free afterwards.
  HMODULE k32 = GetModuleHandleW(L"kernel32.dll");
  uint32_t code = uint32_t(uintptr_t(image.CodeBase()));
  // The three words start at 1, 6 and 11, so their displacements count from code + 5, code + 10
  // and code + 15.
  EXPECT_EQ(Word(image.CodeBase() + 1),
            uint32_t(uintptr_t(GetProcAddress(k32, "GetTickCount"))) - (code + 5));
  EXPECT_EQ(Word(image.CodeBase() + 6),
            uint32_t(uintptr_t(GetProcAddress(k32, "GetCurrentProcessId"))) - (code + 10));
  EXPECT_EQ(Word(image.CodeBase() + 11),
            uint32_t(uintptr_t(GetProcAddress(k32, "GetTickCount"))) - (code + 15));
}

TEST_F(CodeImageTest, MissingLibraryAndMissingSymbolAreReportedByName) {
  ImageWriter w;
  w.code().ExtCall("nosuch_library_x.dll", "Anything");
  w.code().ExtCall("kernel32.dll", "NoSuchKernelFunction");
  w.code().Ret();
  TestImage image;
  size_t before = CheckCount();
  // Names that cannot be resolved do not make the load fail. They are reported, and the image
  // stays runnable.
  ASSERT_TRUE(Load(image, w.Serialize()));
  ExpectChecks(2);
  ASSERT_EQ(CheckCount() - before, 2u);
  const auto& reports = CheckCapture::Instance().reports;
  // Joining the two messages lets the checks pass in whichever order the reports arrive.
  const std::string both = reports[before].message + "|" + reports[before + 1].message;
  EXPECT_NE(both.find("Could not load library nosuch_library_x.dll: "), std::string::npos) << both;
  EXPECT_NE(both.find("'NoSuchKernelFunction' not found in kernel32.dll"), std::string::npos) << both;
  // Both sites lead to the reporting stub.
  EXPECT_EQ(CodeImageRun(&image), 0);
  // These two come from the run: the code passes through both calls before its return, and each
  // stub reports once.
  ExpectChecks(2);
}

TEST_F(CodeImageTest, ExternalLibraryLoadComposesItsErrorText) {
  StringRecord* error = nullptr;
  EXPECT_EQ(ExternalLibraryLoad("nosuch_library_y.dll", &error), nullptr);
  ASSERT_NE(error, nullptr);
  std::string text(reinterpret_cast<char*>(StringBytes(error)), error->length);
  // rfind with position 0 asks whether the text starts with this prefix. What follows the colon is
  // left open.
  EXPECT_EQ(text.rfind("Could not load library nosuch_library_y.dll: ", 0), 0u) << text;
  // The error text belongs to the caller, who must release it. Passing null for the error, as the
  // next load does, is allowed.
  StringRelease(error);
  ExternalLibrary* k32 = ExternalLibraryLoad("kernel32.dll", nullptr);
  ASSERT_NE(k32, nullptr);
  EXPECT_EQ(ExternalLibrarySymbol(k32, "GetTickCount"),
            reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetTickCount")));
  // A missing symbol gives null without a report here. It is the image loader that turns a missing
  // symbol into one.
  EXPECT_EQ(ExternalLibrarySymbol(k32, "NoSuchKernelFunction"), nullptr);
  // The caller owns the library object that ExternalLibraryLoad returns.
  delete k32;
}

// ---- Resources and texts --------------------------------------------------------------

TEST_F(CodeImageTest, ResourcesLandInTheTableWithTheirFileOffsets) {
  ImageWriter w;
  w.code().Ret();
  w.AddResource(imagetool::FourCC("TEXT"), 128, "", {'a', 'b', 'c'});
  w.AddResource(ResourceType::NamedPicture, 0, "Logo", {1, 2, 3, 4, 5});
  std::vector<uint8_t> bytes = w.Serialize();
  TestImage image;
  // The file is made here and not through Load, because the expected offsets count from the start
  // of the file and need file.offset.
  TempImageFile file(bytes);
  ASSERT_TRUE(CodeImageLoadFrom(&image, file.path, file.offset, dll_));
  ASSERT_EQ(image.table.count, 2u);
  const CodeImageSection& section = image.sections[ImageSection::Resources];
  // The section starts after code (4 + 1), data, fix-ups and symbols (4 each).
  EXPECT_EQ(section.fileOffset, file.offset + 5 + 4 + 4 + 4 + 4);
  const ResourceRecord& id = image.table.items[0];
  EXPECT_EQ(id.type, ResourceType::Text);
  EXPECT_EQ(id.idOrName, 128u);
  EXPECT_EQ(id.size, 3u);
  EXPECT_EQ(std::memcmp(id.data, "abc", 3), 0);
  // A record's header takes 14 bytes: type 4, number 2, name length 4 and data length 4. The data
  // follows directly.
  EXPECT_EQ(id.fileOffset, section.fileOffset + 14);
  const ResourceRecord& named = image.table.items[1];
  ASSERT_FALSE(ResourceIdIsNumber(named.idOrName));
  // The image stores the name without its zero; the table gets a terminated copy.
  EXPECT_STREQ(reinterpret_cast<const char*>(named.idOrName), "Logo");
  EXPECT_EQ(named.size, 5u);
  // The first record takes 14 + 3 bytes and the second header another 14, so this data starts 31
  // bytes into the section. The name is stored behind the data and does not shift it.
  EXPECT_EQ(named.data, section.address + 14 + 3 + 14);
  EXPECT_EQ(named.fileOffset, section.fileOffset + 14 + 3 + 14);
  // The bytes the record points at are the file's.
  EXPECT_EQ(bytes[named.fileOffset - file.offset], 1);
  ResourceRecord found{};
  ResourceFindByName(&found, &image.table, ResourceType::NamedPicture, "Logo");
  EXPECT_EQ(found.size, 5u);
}

TEST_F(CodeImageTest, ImageTextsKeepTheLastTextWithItsEncoding) {
  struct Row {
    const char* why;
    std::vector<std::pair<std::string, uint32_t>> texts;
    bool seen;
    const char* last;
    uint32_t encoding;
  } rows[] = {
      {"no text section: nothing seen", {}, false, nullptr, 0},
      {"n = 0 sets the flag, carries no text or encoding", {{"", 0}}, true, nullptr, 0},
      {"the last of several wins, with its encoding word", {{"first", Encoding::UTF8}, {"zweite", Encoding::MacRoman}},
       true, "zweite", Encoding::MacRoman},
      {"an n = 0 record after a text keeps the text", {{"kept", Encoding::ASCII}, {"", 0}}, true, "kept",
       Encoding::ASCII},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    // The kept text outlives the image it came from. Without this reset, the rows that expect no
    // text would find the one from the row before.
    ImageTextsReset();
    ImageWriter w;
    w.code().Ret();
    for (const auto& [text, encoding] : row.texts) w.AddText(text, encoding);
    TestImage image;
    ASSERT_TRUE(Load(image, w.Serialize()));
    EXPECT_EQ(ImageTextsSeen(), row.seen);
    // The record is borrowed from the store, so it is not released here.
    StringRecord* last = ImageTextLast();
    if (!row.last) {
      EXPECT_EQ(last, nullptr);
      continue;
    }
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(StringBytes(last)), last->length), row.last);
    EXPECT_EQ(last->encoding, row.encoding);
  }
}

TEST_F(CodeImageTest, UnknownTextKindIsSkippedByteByByte) {
  ImageWriter w;
  w.code().Ret();
  // 7 is no known text kind. One byte is skipped with one report, and the record behind it is read
  // as usual, which gives the 5 letters of \"after\".
  w.AddRawTextBytes({7});
  w.AddText("after", Encoding::UTF8);
  TestImage image;
  ASSERT_TRUE(Load(image, w.Serialize()));
  ExpectChecks(1);
  ASSERT_NE(ImageTextLast(), nullptr);
  EXPECT_EQ(ImageTextLast()->length, 5u);
}

// ---- Symbols ----------------------------------------------------------------------------

TEST_F(CodeImageTest, SymbolsAnswerWhichFunctionCoversAnAddress) {
  ImageWriter w;
  w.code().bytes().assign(200, 0x90);
  // The symbols are added out of order, yet the lookups work and symbols[0] has offset 0, so the
  // table comes out sorted by offset. A function reaches up to the next symbol, and the last one
  // up to the end of the code: offset 199 is Second + 99.
  w.AddSymbol(100, "Second");
  w.AddSymbol(0, "First");
  TestImage image;
  ASSERT_TRUE(Load(image, w.Serialize()));
  uint8_t* code = image.CodeBase();
  struct Row {
    const char* why;
    int32_t at;
    bool found;
    const char* name;
    int32_t offset;
  } rows[] = {
      {"the first byte", 0, true, "First", 0},
      {"the last byte of the first", 99, true, "First", 99},
      {"the first byte of the second", 100, true, "Second", 0},
      {"the last byte of the code", 199, true, "Second", 99},
      {"one byte before the code", -1, false, nullptr, 0},
      {"one byte past the code", 200, false, nullptr, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    // Neither this pointer nor the -77 is a possible answer, so the checks can tell an output left
    // alone from one set to null or 0. The pointer is only compared.
    StringRecord* name = reinterpret_cast<StringRecord*>(uintptr_t(1));  // untouched on false
    int32_t offset = -77;
    RtBool found = CodeImageSymbolForAddress(&image, code + row.at, &name, &offset);
    EXPECT_EQ(found, RtBoolOf(row.found));
    const char* nameAt = CodeImageSymbolNameAt(&image, code + row.at);
    if (!row.found) {
      EXPECT_EQ(name, reinterpret_cast<StringRecord*>(uintptr_t(1)));
      EXPECT_EQ(offset, -77);
      EXPECT_EQ(nameAt, nullptr);
      continue;
    }
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(StringBytes(name)), name->length), row.name);
    EXPECT_EQ(name->encoding, Encoding::UTF8);
    EXPECT_EQ(offset, row.offset);
    EXPECT_STREQ(nameAt, row.name);
    // CodeImageSymbolForAddress hands out a reference that the caller must release. The C string
    // from CodeImageSymbolNameAt is only borrowed.
    StringRelease(name);
  }
  int32_t count = 0;
  const CodeImageSymbol* symbols = CodeImageSymbols(&image, &count);
  ASSERT_EQ(count, 2);
  EXPECT_EQ(symbols[0].offset, 0u);
  EXPECT_EQ(CodeImageSymbols(&image, &count), symbols) << "built once, then cached";
}

TEST_F(CodeImageTest, WithoutSymbolsTheLookupsSayNothing) {
  ImageWriter w;
  w.code().bytes().assign(16, 0x90);
  TestImage image;
  ASSERT_TRUE(Load(image, w.Serialize()));
  int32_t count = -1;
  EXPECT_EQ(CodeImageSymbols(&image, &count), nullptr);
  EXPECT_EQ(count, 0);
  // With no symbol section at all, the outputs are overwritten with null and 0. That differs from
  // an address outside the code and from an empty or refused table, which both leave them as they
  // were.
  StringRecord* name = reinterpret_cast<StringRecord*>(uintptr_t(1));
  int32_t offset = 5;
  EXPECT_EQ(CodeImageSymbolForAddress(&image, image.CodeBase(), &name, &offset), 0);
  EXPECT_EQ(name, nullptr);
  EXPECT_EQ(offset, 0);
  EXPECT_EQ(CodeImageSymbolNameAt(&image, image.CodeBase()), nullptr);
}

TEST_F(CodeImageTest, AnEmptyOrRefusedSymbolTableStillAnswersForTheCode) {
  struct Row {
    const char* why;
    // The layout is a count, then a code offset and a name offset per entry, then the names. In
    // the fourth row the one entry has name offset 9, but the names area is just 2 bytes long.
    std::vector<uint8_t> symbols;
    size_t checks;       // reported while the table is read
    int32_t at;          // from the code base; the code has 16 bytes
    const char* nameAt;  // expected CodeImageSymbolNameAt
  } rows[] = {
      {"a table of 0 entries, inside the code", {0, 0, 0, 0}, 0, 3, ""},
      {"a table of 0 entries, its names area not empty", {0, 0, 0, 0, 'f', 0}, 0, 0, ""},
      {"a count larger than the entries", {9, 0, 0, 0, 0, 0, 0, 0}, 1, 15, ""},
      {"a name offset outside the names", {1, 0, 0, 0, 0, 0, 0, 0, 9, 0, 0, 0, 'f', 0}, 1, 0, ""},
      {"a table of 0 entries, one byte past the code", {0, 0, 0, 0}, 0, 16, nullptr},
      {"a refused table, one byte before the code", {9, 0, 0, 0}, 1, -1, nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    Sections s{};
    // Raw sections are used so that the symbol bytes can contradict themselves. The code is there
    // to give 16 valid addresses, 0 to 15.
    s[imagetool::kCode].assign(16, 0x90);
    s[imagetool::kSymbols] = row.symbols;
    TestImage image;
    ASSERT_TRUE(Load(image, imagetool::SerializeSections(s)));
    // The mark is taken after the load because the table is read at the first lookup. Three calls
    // below need it and a refused table is still reported once, so the refusal is remembered.
    size_t before = CheckCount();
    // An empty table gives false and leaves the outputs as they were.
    StringRecord* name = reinterpret_cast<StringRecord*>(uintptr_t(1));
    int32_t offset = -77;
    uint8_t* address = image.CodeBase() + row.at;
    EXPECT_EQ(CodeImageSymbolForAddress(&image, address, &name, &offset), 0);
    EXPECT_EQ(name, reinterpret_cast<StringRecord*>(uintptr_t(1)));
    EXPECT_EQ(offset, -77);
    const char* nameAt = CodeImageSymbolNameAt(&image, address);
    // Inside the code the answer is an empty name, outside it is null. Callers can thus still tell
    // whether an address belongs to the image.
    if (row.nameAt) {
      EXPECT_STREQ(nameAt, row.nameAt);
    } else {
      EXPECT_EQ(nameAt, nullptr);
    }
    int32_t count = -1;
    EXPECT_EQ(CodeImageSymbols(&image, &count), nullptr);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(CheckCount() - before, row.checks);
    ExpectChecks(CheckCount() - before);
  }
}

// ---- Running ----------------------------------------------------------------------------

TEST_F(CodeImageTest, RunJumpsToTheCodeWhichCallsTheLibrary) {
  // int main(CodeImage* image) { return CodeImageCodeBase(image) + 1; }
  ImageWriter w;
  // The code follows the cdecl convention: it pushes the image, calls the library and then drops
  // the 4 argument bytes itself. The result stays in eax, is raised by one and becomes the return
  // value of CodeImageRun.
  imagetool::CodeWriter& c = w.code();
  c.PushEbp();
  c.MovEbpEsp();
  c.PushEbpDisp(8);  // the image, CodeImageRun's first argument
  c.CallLib("CodeImageCodeBase");
  c.AddEsp(4);
  c.Bytes({0x40});   // inc eax
  c.Leave();
  c.Ret();
  TestImage image;
  ASSERT_TRUE(Load(image, w.Serialize()));
  EXPECT_EQ(CodeImageRun(&image), int32_t(uintptr_t(image.CodeBase()) + 1));
}

TEST_F(CodeImageTest, RunOfAnEmptyImageIsReportedAndReturnsZero) {
  TestImage image;
  EXPECT_EQ(CodeImageRun(&image), 0);
  ExpectChecks(1);
}

TEST_F(CodeImageTest, AnEmptyCodeSectionStillHasAnAddress) {
  ImageWriter w;
  TestImage image;
  ASSERT_TRUE(Load(image, w.Serialize()));
  // An image that loaded with no code has a base address but size 0, whereas a refused one has a
  // null base. CodeImageRun must therefore look at the size too before it jumps.
  EXPECT_NE(image.CodeBase(), nullptr);
  EXPECT_NE(image.DataBase(), nullptr);
  EXPECT_EQ(image.CodeSize(), 0u);
  EXPECT_EQ(CodeImageRun(&image), 0) << "nothing to run";
  ExpectChecks(1);
}

// ---- Malformed images --------------------------------------------------------------------

std::vector<uint8_t> Bytes(std::initializer_list<uint8_t> b) { return b; }

TEST_F(CodeImageTest, MalformedImagesAreRefusedWithAnEmptyImage) {
  std::vector<uint8_t> code8(8, 0x90);
  auto image = [](Sections s) { return imagetool::SerializeSections(s); };
  // Puts a fix-up table behind 8 bytes of code and 16 of data. A site at 5 would need bytes 5 to 8
  // and so leaves the code by one byte.
  auto fixups = [&](std::vector<uint8_t> table) {
    return image({code8, std::vector<uint8_t>(16, 0), table, {}, {}, {}});
  };
  // 16 bytes of code whose chain runs from offset 4 to offset 5.
  std::vector<uint8_t> overlapping(16, 0);
  overlapping[4] = 5;
  auto libraryChain = [](uint8_t mode) {
    // The record holds the kind, the mode, the chain head 4 as four bytes, the name length 13 and
    // the name. The length does not count the closing zero.
    std::vector<uint8_t> t = {1, mode, 4, 0, 0, 0, 13};
    t.insert(t.end(), {'S', 't', 'r', 'i', 'n', 'g', 'R', 'e', 'l', 'e', 'a', 's', 'e', 0});
    return t;
  };
  struct Row {
    const char* why;
    std::vector<uint8_t> bytes;
  } rows[] = {
      {"the file ends inside the code", [&] {
         auto b = image({code8, {}, {}, {}, {}, {}});
         // The size word still promises 8 bytes of code, but just 3 of them are left in the file.
         b.resize(4 + 3);
         return b;
       }()},
      {"the file ends before a section size", [&] {
         auto b = image({code8, {}, {}, {}, {}, {}});
         b.resize(4 + 8 + 2);
         return b;
       }()},
      {"a section size beyond the file", [&] {
         auto b = image({code8, {}, {}, {}, {}, {}});
         b[4 + 8] = 0xFF;  // data size 255 with no bytes after it
         return b;
       }()},
      {"a section size above the limit", Bytes({0xFF, 0xFF, 0xFF, 0xFF})},
      {"a kind-1 record cut off", fixups({1, 1, 1, 0, 0, 0, 5, 'S', 't'})},
      {"a kind-4 record without its library name", fixups({4, 1, 0, 0, 0, 1, 'f', 0})},
      {"a kind-2 record cut off", fixups({2, 1, 0})},
      {"a kind-2 site whose word leaves the code", fixups({2, 5, 0, 0, 0})},
      {"a kind-3 site far outside the code", fixups({3, 0, 0, 0, 0x80})},
      {"a kind-6 target past the data", fixups({6, 0, 0, 0, 0})},
      {"a chain head outside the code", [&] {
         std::vector<uint8_t> t = {1, 1, 200, 0, 0, 0, 13};
         t.insert(t.end(), {'S', 't', 'r', 'i', 'n', 'g', 'R', 'e', 'l', 'e', 'a', 's', 'e', 0});
         return fixups(t);
       }()},
      {"a cyclic chain", [&] {
         // The site at 4 links to 8 and the one at 8 links back to 4, so a walk that waits for a
         // link of 0 would not end.
         std::vector<uint8_t> code = {0x90, 0x90, 0x90, 0x90, 8, 0, 0, 0, 4, 0, 0, 0};
         std::vector<uint8_t> t = {1, 0, 4, 0, 0, 0, 13};
         t.insert(t.end(), {'S', 't', 'r', 'i', 'n', 'g', 'R', 'e', 'l', 'e', 'a', 's', 'e', 0});
         return image({code, {}, t, {}, {}, {}});
       }()},
      // Patching the first site rewrites the second one's link, which the
      // walk must never follow.
      {"a kind-1 absolute chain whose second site starts inside the first",
       image({overlapping, {}, libraryChain(0), {}, {}, {}})},
      {"a kind-1 relative chain whose second site starts inside the first",
       image({overlapping, {}, libraryChain(1), {}, {}, {}})},
      {"a kind-4 chain whose second site starts inside the first", [&] {
         // A kind-4 record has no mode byte. After the chain head come the symbol and then the
         // library, each with its length in front and a zero behind.
         std::vector<uint8_t> t = {4, 4, 0, 0, 0, 12};
         t.insert(t.end(), {'G', 'e', 't', 'T', 'i', 'c', 'k', 'C', 'o', 'u', 'n', 't', 0, 12});
         t.insert(t.end(), {'k', 'e', 'r', 'n', 'e', 'l', '3', '2', '.', 'd', 'l', 'l', 0});
         return image({overlapping, {}, t, {}, {}, {}});
       }()},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    TestImage loaded;
    size_t before = CheckCount();
    EXPECT_FALSE(Load(loaded, row.bytes));
    EXPECT_GE(CheckCount() - before, 1u);
    ExpectChecks(CheckCount() - before);
    // A refusal clears every section, including those that had been read in full before the fault
    // was found.
    for (const CodeImageSection& s : loaded.sections) {
      EXPECT_EQ(s.address, nullptr);
      EXPECT_EQ(s.size, 0u);
    }
    if (!loaded.CodeBase()) {  // never run code that was refused
      EXPECT_EQ(CodeImageRun(&loaded), 0);
      ExpectChecks(1);
    }
  }
}

// Answers every name with one address, for the format code on plain bytes.
class FixedResolver final : public FixupResolver {
 public:
  explicit FixedResolver(uint32_t target) : target_(target) {}
  uint32_t LibraryAddress(std::string_view) noexcept override { return target_; }
  uint32_t ExternalAddress(std::string_view, std::string_view) noexcept override {
    return target_;
  }

 private:
  uint32_t target_;
};

TEST_F(CodeImageTest, ChainSitesCloserThanAWordAreRefusedBeforeAnyWrite) {
  // The code address is made up and has nothing to do with where the buffer lies. In relative mode
  // the site at 4 gets 0x00100040 - 0x00100008 = 0x38 and the one at 8 gets 0x34.
  const uint32_t target = 0x00100040, codeAddress = 0x00100000;
  struct Row {
    const char* why;
    uint8_t mode;       // of the kind-1 record (1 = relative)
    uint8_t secondSite; // the link held at offset 4, the chain's head
    bool accepted;
  } rows[] = {
      {"absolute, 1 byte apart: the patch would make the link 4096", 0, 5, false},
      {"relative, 1 byte apart: the second patch would overwrite the first", 1, 5, false},
      {"absolute, 3 bytes apart", 0, 7, false},
      {"relative, 3 bytes apart", 1, 7, false},
      {"absolute, 4 bytes apart: adjacent words are two sites", 0, 8, true},
      {"relative, 4 bytes apart", 1, 8, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    // The 16 code bytes sit at the start of a larger block, so that a write
    // past the code lands where it can be seen.
    std::vector<uint8_t> memory(8192, 0);
    // The site at 4 links to the second one, whose own link is 0 and ends the chain. In the first
    // row, writing 0x00100040 at 4 would leave the bytes 00 10 00 00 at 5, a link to 4096, which
    // still lies inside this block.
    memory[4] = row.secondSite;
    const std::vector<uint8_t> before = memory;
    const std::vector<uint8_t> table = {1, row.mode, 4, 0, 0, 0, 1, 'f', 0};
    FixedResolver resolver(target);
    size_t checks = CheckCount();
    EXPECT_EQ(ImageFixupsApply({memory.data(), 16, codeAddress}, {nullptr, 0, 0}, table.data(),
                               uint32_t(table.size()), resolver),
              row.accepted);
    EXPECT_EQ(CheckCount() - checks, row.accepted ? 0u : 1u);
    ExpectChecks(CheckCount() - checks);
    // For a refused chain the expected memory is the untouched copy. A loader that patched the
    // first site before it noticed the overlap would fail the comparison.
    std::vector<uint8_t> expected = before;
    if (row.accepted) {
      for (uint32_t site : {4u, uint32_t(row.secondSite)}) {
        const uint32_t v = row.mode == 1 ? target - (codeAddress + site + 4) : target;
        std::memcpy(expected.data() + site, &v, 4);
      }
    }
    EXPECT_TRUE(memory == expected) << "a refused chain is left as it was, inside and past the code";
  }
}

TEST_F(CodeImageTest, MalformedTablesAfterTheFixupsAreCutShort) {
  ImageWriter good;
  good.code().Ret();
  // A faulty fix-up table makes the whole load fail, but faults in the sections after it do not.
  // Each row replaces one section of this valid image, so its single report can come from nowhere
  // else.
  Sections base = good.Sections();
  struct Row {
    const char* why;
    int section;
    std::vector<uint8_t> bytes;
    uint32_t resources;  // records that still land in the table
    int32_t symbols;
  } rows[] = {
      {"symbol count larger than the entries", imagetool::kSymbols, {9, 0, 0, 0, 0, 0, 0, 0}, 0, 0},
      {"symbol name offset outside the names", imagetool::kSymbols,
       {1, 0, 0, 0, 0, 0, 0, 0, 9, 0, 0, 0, 'f', 0}, 0, 0},
      {"symbol name without its zero", imagetool::kSymbols, {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 'f'}, 0,
       0},
      {"resource data length past the section", imagetool::kResources,
       {'T', 'X', 'E', 'T', 1, 0, 0, 0, 0, 0, 50, 0, 0, 0, 'a'}, 0, 0},
      {"resource name length past the section", imagetool::kResources,
       {'T', 'X', 'E', 'T', 1, 0, 9, 0, 0, 0, 1, 0, 0, 0, 'a', 'n'}, 0, 0},
      {"a good record, then a cut-off header", imagetool::kResources,
       {'T', 'X', 'E', 'T', 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 'a', 'T', 'X'}, 1, 0},
      {"text length past the section", imagetool::kTexts, {0, 40, 0, 0, 0, 'a', 'b'}, 0, 0},
      {"text without its encoding word", imagetool::kTexts, {0, 2, 0, 0, 0, 'a', 'b', 0}, 0, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    ImageTextsReset();
    Sections s = base;
    s[row.section] = row.bytes;
    TestImage loaded;
    size_t before = CheckCount();
    ASSERT_TRUE(Load(loaded, imagetool::SerializeSections(s)));
    int32_t count = -1;
    // The symbol table is read on demand, so this call must come before the reports are counted.
    // In the rows for the other sections it finds no symbols and sets the count to 0.
    CodeImageSymbols(&loaded, &count);
    EXPECT_EQ(CheckCount() - before, 1u);
    ExpectChecks(CheckCount() - before);
    EXPECT_EQ(count, row.symbols);
    EXPECT_EQ(loaded.table.count, row.resources);
    // A text that is cut off is not kept in part: even the row that lacks just the encoding word
    // leaves no text behind.
    EXPECT_EQ(ImageTextLast(), nullptr);
  }
}

TEST_F(CodeImageTest, AFileThatCannotBeOpenedLeavesTheImageEmpty) {
  TestImage image;
  EXPECT_FALSE(CodeImageLoadFrom(&image, L"C:\\no\\such\\folder\\module.exe", 0, dll_));
  // The open fails before there is any section to read, and that alone has to produce one report
  // besides the false result.
  ExpectChecks(1);
  EXPECT_EQ(image.CodeBase(), nullptr);
}

TEST_F(CodeImageTest, ResourceOffsetRecordIsChecked) {
  struct Row {
    const char* why;
    std::vector<uint8_t> bytes;
    uint32_t offset;
  } rows[] = {
      {"an offset and the unused word", {0x10, 0x20, 0, 0, 9, 9, 9, 9}, 0x2010},
      {"the placeholder", {'P', 'I', 'C', 'K', 0, 0, 0, 0}, 0},
      {"an offset of 0", {0, 0, 0, 0, 0, 0, 0, 0}, 0},
      {"too short to hold an offset", {0x10, 0x20}, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    size_t before = CheckCount();
    // The offset is the first four bytes with the lowest first, so 0x10, 0x20, 0, 0 gives 0x2010.
    // The result 0 stands for no usable offset, which is why a stored 0 is reported just like the
    // placeholder and the short record.
    EXPECT_EQ(ImageOffsetFromResource(row.bytes.data(), uint32_t(row.bytes.size())), row.offset);
    EXPECT_EQ(CheckCount() - before, row.offset ? 0u : 1u);
    ExpectChecks(CheckCount() - before);
  }
}

}  // namespace
