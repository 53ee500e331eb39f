// The item object's stream entry points over real files, and the code
// image's symbol map written through an item.
#include "files/items/item_stream_objects.h"

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "files/image/symbol_map.h"
#include "files/items/file_item_object.h"
#include "files/items/item_factories.h"
#include "files/stream_objects/binary_stream.h"
#include "files/stream_objects/text_streams.h"
#include "tests/files/temp_tree.h"
#include "tests/support/harness.h"
#include "tests/support/strings.h"

namespace {

// Runs an item object's text and binary streams, and then a code image's symbol map, over real
// files in a temporary tree. Each round trip wraps a path as an item object, asks it for a stream,
// works through the stream and releases it before the file's bytes are compared. SetUp touches the
// stream classes ahead of the base fixture, so that what they set up on first use falls outside
// the leak count.
class ItemStreamTest : public LeakCheckedTest {
 protected:
  void SetUp() override {
    BinaryStreamClassRef();
    ObjectRelease(TextInputStreamNew(nullptr));
    LeakCheckedTest::SetUp();
  }
  RuntimeObject* ItemObject(const wchar_t* name) {
    return FileItemObjectWrap(FileItemFromPath(NewUtf8(tree_.PathUTF8(name))));
  }
  TempTree tree_;
};

TEST_F(ItemStreamTest, TextOutputThenTextInput) {
  RuntimeObject* item = ItemObject(L"notes.txt");
  RuntimeObject* out = ItemObjectCreateTextOutput(item);
  ASSERT_NE(out, nullptr);
  Str line(NewAscii("hello"));
  TextOutputStreamWriteLine(reinterpret_cast<TextOutputStream*>(out), line.h());
  ObjectRelease(out);
  // WriteLine ends the line with CR LF, and ReadLine below hands back the text without it.
  EXPECT_EQ(TempTree::Read(tree_.Path(L"notes.txt")), "hello\r\n");
  RuntimeObject* in = ItemObjectOpenTextInput(item);
  ASSERT_NE(in, nullptr);
  Str back(TextInputStreamReadLine(reinterpret_cast<TextInputStream*>(in), nullptr));
  EXPECT_EQ(back.bytes(), "hello");
  ObjectRelease(in);
  ObjectRelease(item);
}

TEST_F(ItemStreamTest, BinaryCreateOpenReadOnlyAndReadWrite) {
  RuntimeObject* item = ItemObject(L"data.bin");
  Str type(NewAscii("BINA"));
  RuntimeObject* created = ItemObjectCreateBinary(item, type.h());
  ASSERT_NE(created, nullptr);
  // The number is stored with its highest byte first: 0x41 0x42 0x43 0x44 reads as "ABCD".
  BinaryStreamWriteInt32(reinterpret_cast<BinaryStream*>(created), 0x41424344);
  ObjectRelease(created);
  EXPECT_EQ(TempTree::Read(tree_.Path(L"data.bin")), "ABCD");

  RuntimeObject* reading = ItemObjectOpenBinary(item, false);
  ASSERT_NE(reading, nullptr);
  auto* r = reinterpret_cast<BinaryStream*>(reading);
  EXPECT_EQ(BinaryStreamReadInt32(r), 0x41424344);
  // The read left the position at 4, so a write that got through would add four bytes and spoil
  // the "ABCDEF" comparison at the end.
  BinaryStreamWriteInt32(r, 1);
  EXPECT_NE(BinaryStreamLastError(r), 0) << "opened for reading only";
  ObjectRelease(reading);

  RuntimeObject* writing = ItemObjectOpenBinary(item, true);
  ASSERT_NE(writing, nullptr);
  // Opening for writing keeps the old content: the seek passes the four bytes already there, and
  // 0x4546 adds "EF" after them.
  BinaryStreamSeek(reinterpret_cast<BinaryStream*>(writing), 4);
  BinaryStreamWriteInt16(reinterpret_cast<BinaryStream*>(writing), 0x4546);
  ObjectRelease(writing);
  EXPECT_EQ(TempTree::Read(tree_.Path(L"data.bin")), "ABCDEF");
  ObjectRelease(item);
}

TEST_F(ItemStreamTest, MissingFilesAndItems) {
  RuntimeObject* item = ItemObject(L"absent.txt");
  EXPECT_EQ(ItemObjectOpenTextInput(item), nullptr);
  EXPECT_EQ(ItemObjectOpenBinary(item, false), nullptr);
  EXPECT_NE(ItemObjectLastError(item), 0) << "the platform's error stays on the item";
  ObjectRelease(item);
  // Announces the failed checks in advance: the four calls without an item below account for one
  // each.
  ExpectChecks(4);
  EXPECT_EQ(ItemObjectOpenTextInput(nullptr), nullptr);
  EXPECT_EQ(ItemObjectCreateTextOutput(nullptr), nullptr);
  EXPECT_EQ(ItemObjectOpenBinary(nullptr, true), nullptr);
  EXPECT_EQ(ItemObjectCreateBinary(nullptr, nullptr), nullptr);
}

// An image whose symbol cache and code base the test chooses.
class SymbolImage final : public CodeImage {
 public:
  // Takes over the references of the names in the list; the destructor gives them back, so the
  // image must outlive every use of its symbols.
  explicit SymbolImage(std::vector<CodeImageSymbol> symbols) : symbols_(std::move(symbols)) {}
  ~SymbolImage() override {
    for (CodeImageSymbol& s : symbols_) StringRelease(s.name);
  }
  const CodeImageSymbol* Symbols(int32_t* count) noexcept override {
    *count = int32_t(symbols_.size());
    // An image without symbols reports count 0 and a null pointer.
    return symbols_.empty() ? nullptr : symbols_.data();
  }
  // A fixed base makes the written addresses predictable: base 0x00401000 plus offset 0x10 gives
  // 0x00401010.
  uint8_t* CodeBase() noexcept override { return reinterpret_cast<uint8_t*>(uintptr_t(0x00401000)); }

 private:
  std::vector<CodeImageSymbol> symbols_;
};

TEST_F(ItemStreamTest, SymbolMapLinesParseBackToAddressesAndNames) {
  {
    SymbolImage image({{0, NewAscii("Start")}, {0x10, NewAscii("Second")}, {0xFFF0, NewAscii("Last")}});
    FileSystemItem* item = FileItemFromPath(NewUtf8(tree_.PathUTF8(L"map.txt")));
    CodeImageWriteSymbolMap(&image, item);
    // Writing the map leaves the item with the caller, so the test deletes it here.
    delete item;
  }
  std::istringstream lines(TempTree::Read(tree_.Path(L"map.txt")));
  std::vector<std::pair<unsigned long, std::string>> parsed;
  std::string line;
  while (std::getline(lines, line)) {
    ASSERT_FALSE(line.empty());
    // getline cuts at the LF and leaves the CR on the line. The check for an empty line has to
    // come first, because back() needs a character.
    ASSERT_EQ(line.back(), '\r');
    line.pop_back();
    // A line is eight hex digits, a separator of two characters and then the name from position 10
    // on.
    ASSERT_EQ(line.substr(8, 2), kSymbolMapSeparator);
    parsed.emplace_back(std::strtoul(line.substr(0, 8).c_str(), nullptr, 16), line.substr(10));
  }
  // Each address is the base plus the symbol's offset, for example 0x00401000 + 0xFFF0 =
  // 0x00410FF0.
  const std::vector<std::pair<unsigned long, std::string>> expected = {
      {0x00401000, "Start"}, {0x00401010, "Second"}, {0x00410FF0, "Last"}};
  EXPECT_EQ(parsed, expected);

  SymbolImage none({});
  FileSystemItem* item = FileItemFromPath(NewUtf8(tree_.PathUTF8(L"none.txt")));
  CodeImageWriteSymbolMap(&none, item);
  delete item;
  EXPECT_FALSE(TempTree::Exists(tree_.Path(L"none.txt"))) << "no symbols, no stream";
}

}  // namespace
