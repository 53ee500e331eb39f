// Embedded-resource readers over a table of synthetic records.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "core/image/resource_table.h"
#include "core/startup/exit_cleanup.h"
#include "files/items/file_system_item.h"
#include "files/resources/resource_formats.h"
#include "files/resources/resource_readers.h"
#include "tests/support/harness.h"
#include "tests/support/strings.h"

namespace {

// Looks up text and database records in a resource table, parses database records, picks a movie
// extension from leading bytes and extracts bytes to temporary files. The fixture owns one table;
// Add fills it with records that point into strings of the test, so those strings have to stay
// alive while lookups run. A database lookup goes from the table through the parser to the
// installed maker, here FakeEngine, which notes its arguments in the shared g_calls. TearDown
// frees the table before the base class's teardown runs.
class Resources : public LeakCheckedTest {
 protected:
  void TearDown() override {
    ResourceArrayFree(&table_);
    LeakCheckedTest::TearDown();
  }
  // idOrName holds a number or, for the named types, the address of a zero-terminated name cast to
  // an integer. Null bytes give a record with a null pointer and size 0. A failed ASSERT_TRUE
  // leaves this helper, not the test that called it.
  void Add(uint32_t type, uintptr_t idOrName, const std::string* bytes) {
    ResourceRecord record{type, idOrName,
                          bytes ? reinterpret_cast<const uint8_t*>(bytes->data()) : nullptr,
                          bytes ? uint32_t(bytes->size()) : 0, 0};
    ASSERT_TRUE(ResourceArrayGrow(&table_, &record));
  }
  ResourceTable table_{};
};

// Lowest byte first: Le32(4) is 04 00 00 00. The braces build the string from four separate chars,
// so zero bytes stay in it.
std::string Le32(uint32_t v) {
  return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
}

TEST_F(Resources, TextsByIdAndName) {
  // E9 followed by "l" is not valid UTF-8, so getting the same bytes back with an Unknown encoding
  // shows that the text is handed out unconverted.
  const std::string hello = "h\xE9llo";
  Add(ResourceType::Text, 128, &hello);
  Add(ResourceType::Text, 129, nullptr);
  Add(ResourceType::NamedText, reinterpret_cast<uintptr_t>("greeting"), &hello);
  Str byId(ResourceTextGet(&table_, 128));
  EXPECT_EQ(byId.bytes(), hello);
  EXPECT_EQ(byId.enc(), Encoding::Unknown);
  Str name(NewAscii("greeting")), other(NewAscii("Greeting"));
  EXPECT_EQ(Take(ResourceTextGetByName(&table_, name.get())), hello);
  EXPECT_EQ(ResourceTextGetByName(&table_, other.get()), nullptr) << "names match byte for byte";
  EXPECT_EQ(ResourceTextGet(&table_, 129), nullptr) << "a record without bytes";
  EXPECT_EQ(ResourceTextGet(&table_, 7), nullptr) << "no record";
}

TEST(DatabaseRecords, LengthsAreCheckedAgainstTheRecord) {
  // Name length, name, payload size, payload: 4 + 4 + 4 + 3 = 15 bytes.
  const std::string good = Le32(4) + "Lite" + Le32(3) + "abc";
  // The length 0xFFFFFFF0 is close enough to 2^32 that adding 16 to it in 32 bits gives 0, so a
  // parser has to compare lengths with the bytes that remain, not with a sum.
  struct Row { std::string bytes; bool ok; const char* why; } rows[] = {
      {good, true, "engine and payload"},
      {good + "tail", true, "bytes after the payload are ignored"},
      {Le32(4) + "Lite" + Le32(0), true, "an empty payload"},
      {good.substr(0, good.size() - 1), false, "payload cut short"},
      {Le32(0xFFFFFFF0u) + "Lite" + Le32(3) + "abc", false, "a name length past the end"},
      {Le32(4) + "Lite" + Le32(0x7FFFFFFF), false, "a payload size past the end"},
      {Le32(4) + "Li", false, "name cut short"},
      {"\x04", false, "no room for L"},
  };
  for (const Row& row : rows) {
    DatabaseResourceView view{};
    EXPECT_EQ(DatabaseResourceParse(reinterpret_cast<const uint8_t*>(row.bytes.data()),
                                    uint32_t(row.bytes.size()), &view),
              row.ok)
        << row.why;
    // The view is looked at after a successful parse alone; a refused record promises nothing
    // about its content.
    if (row.ok) {
      EXPECT_EQ(view.engine, "Lite") << row.why;
    }
  }
}

struct DatabaseCall {
  std::string engine, payload;
};
std::vector<DatabaseCall> g_calls;
// The call is noted before the name is judged, so an unknown engine counts as a call too. The list
// is global because the maker is a plain function with no context argument.
RuntimeObject* FakeEngine(StringRecord* engine, const uint8_t* payload, uint32_t size) {
  g_calls.push_back({BytesOf(engine), std::string(reinterpret_cast<const char*>(payload), size)});
  static RuntimeObject connection{};  // immortal (count 0): nothing to release
  return BytesOf(engine) == "Lite" ? &connection : nullptr;
}

TEST_F(Resources, DatabasesReachTheEngineOfTheirName) {
  const std::string good = Le32(4) + "Lite" + Le32(3) + "abc";
  const std::string unknown = Le32(5) + "Other" + Le32(1) + "x";
  // Claims 30 payload bytes but carries 3.
  const std::string truncated = Le32(4) + "Lite" + Le32(30) + "abc";
  Add(ResourceType::Database, 1, &good);
  Add(ResourceType::Database, 2, &unknown);
  Add(ResourceType::Database, 3, &truncated);
  Add(ResourceType::NamedDatabase, reinterpret_cast<uintptr_t>("main"), &good);
  g_calls.clear();
  EXPECT_EQ(ResourceDatabaseGet(&table_, 1), nullptr) << "no engine host installed";
  // The setter returns the maker it replaces, which the last line of the test puts back.
  ResourceDatabaseMaker old = ResourceDatabaseMakerSet(&FakeEngine);
  EXPECT_NE(ResourceDatabaseGet(&table_, 1), nullptr);
  ASSERT_EQ(g_calls.size(), 1u);
  EXPECT_EQ(g_calls[0].engine, "Lite");
  EXPECT_EQ(g_calls[0].payload, "abc");
  EXPECT_EQ(ResourceDatabaseGet(&table_, 2), nullptr) << "an engine nobody registered";
  EXPECT_EQ(ResourceDatabaseGet(&table_, 3), nullptr);
  EXPECT_EQ(g_calls.size(), 2u) << "a truncated record never reaches the engine";
  Str name(NewAscii("main"));
  EXPECT_NE(ResourceDatabaseGetByName(&table_, name.get()), nullptr);
  ResourceDatabaseMakerSet(old);
}

TEST(MovieSniffing, SignaturesChooseTheExtension) {
  // The explicit sizes keep the zero bytes; without them the string would end after "RIFF". That
  // word alone does not decide: the bytes from offset 8 must read "AVI ", so WAVE falls back to
  // ".mov".
  struct Row { std::string bytes; const char* extension; } rows[] = {
      {std::string("RIFF\0\0\0\0AVI LIST", 16), ".avi"},
      {std::string("RIFF\0\0\0\0WAVE", 12), ".mov"},
      {std::string("\x30\x26\xB2\x75\x8E\x66\xCF\x11", 8), ".asf"},
      {"moov", ".mov"},
      {"", ".mov"},
  };
  for (const Row& row : rows)
    EXPECT_STREQ(MovieExtensionSniff(reinterpret_cast<const uint8_t*>(row.bytes.data()),
                                     uint32_t(row.bytes.size())),
                 row.extension);
}

std::wstring PathOf(FileSystemItem* item) {
  Str path;
  item->NativePath(path.h());
  std::string utf8 = path.bytes();
  return std::wstring(utf8.begin(), utf8.end());  // the temporary folder's path is ASCII here
}

TEST_F(Resources, TemporaryFilesAreDistinctAndRemovedAtExit) {
  const std::string bytes = std::string("RIFF\0\0\0\0AVI data", 16);
  const int32_t before = ResourceTempFileCount();
  FileSystemItem* a = ResourceTempFileExtract(reinterpret_cast<const uint8_t*>(bytes.data()),
                                              uint32_t(bytes.size()));
  FileSystemItem* b = ResourceTempFileExtract(reinterpret_cast<const uint8_t*>(bytes.data()),
                                              uint32_t(bytes.size()));
  ASSERT_TRUE(a && b);
  // The paths are copied out now because the items are destroyed before the files are looked for
  // again.
  const std::wstring pathA = PathOf(a), pathB = PathOf(b);
  EXPECT_NE(pathA, pathB);
  EXPECT_EQ(pathA.substr(pathA.size() - 4), L".avi");
  EXPECT_TRUE(a->Exists() && b->Exists());
  EXPECT_EQ(a->Length(), int64_t(bytes.size()));
  EXPECT_EQ(ResourceTempFileCount(), before + 2);
  ItemDestroy(a);
  ItemDestroy(b);
  // The items are already gone, so the cleanup has to find the files without them. It brings the
  // count to 0, not back to the earlier value.
  ExitCleanupRun();
  EXPECT_EQ(GetFileAttributesW(pathA.c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetFileAttributesW(pathB.c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(ResourceTempFileCount(), 0);
  EXPECT_EQ(ResourceTempFileExtract(nullptr, 0), nullptr);
}

}  // namespace
