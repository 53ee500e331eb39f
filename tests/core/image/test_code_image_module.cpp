// Loading the code image from an application module end to end: resource
// 101 of a real module, the image appended to its file, then running it.
#include <windows.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/image/code_image.h"
#include "core/image/resource_table.h"
#include "core/startup/exit_cleanup.h"
#include "core/startup/startup.h"
#include "tests/support/harness.h"
#include "tools/imagetool/image_writer.h"

namespace {

// Runs code images end to end through real modules. A fixture DLL's bytes are read into memory, an
// image built with ImageWriter is attached to a copy, the copy is written to the temp folder and
// loaded, and its handle goes to MainCodeImageLoad or ApplicationStart. The fixture class owns the
// image, its private resource table, the loaded modules and their files, and TearDown releases
// them in that order. The last test looks at the process-wide image alone, so whatever loads that
// image has to empty it again.
std::wstring BesideTheTest(const wchar_t* name) {
  wchar_t path[MAX_PATH];
  DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring folder(path, n);
  return folder.substr(0, folder.rfind(L'\\') + 1) + name;
}

// An unopenable file gives an empty vector, which SetUp turns into a failed assertion.
std::vector<uint8_t> ReadAll(const std::wstring& path) {
  std::vector<uint8_t> bytes;
  HANDLE f = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                         nullptr);
  if (f == INVALID_HANDLE_VALUE) return bytes;
  LARGE_INTEGER size{};
  GetFileSizeEx(f, &size);
  bytes.resize(size_t(size.QuadPart));
  DWORD got = 0;
  ReadFile(f, bytes.data(), DWORD(bytes.size()), &got, nullptr);
  CloseHandle(f);
  return bytes;
}

class CodeImageModuleTest : public LeakCheckedTest {
 protected:
  void SetUp() override {
    LeakCheckedTest::SetUp();
    library_ = LoadLibraryW(RTL_DLL_FILE);
    ASSERT_NE(library_, nullptr);
    fixture_ = ReadAll(BesideTheTest(L"image_fixture.dll"));
    ASSERT_FALSE(fixture_.empty()) << "image_fixture.dll is built beside the tests";
    // Resources of the loaded image land in this table, so a test can count them exactly.
    image_.resourceTable = &table_;
  }
  void TearDown() override {
    image_.Clear();
    ResourceArrayFree(&table_);
    ImageTextsReset();
    // Modules are unloaded before their files are deleted: Windows refuses to delete a DLL that is
    // still mapped.
    for (HMODULE m : modules_) FreeLibrary(m);
    for (const std::wstring& p : files_) DeleteFileW(p.c_str());
    if (library_) FreeLibrary(library_);
    LeakCheckedTest::TearDown();
  }
  // Writes `bytes` as a module file of its own and loads it.
  HMODULE LoadModule(const std::vector<uint8_t>& bytes, const wchar_t* name) {
    wchar_t folder[MAX_PATH];
    GetTempPathW(MAX_PATH, folder);
    // The process id keeps two test processes running at once from writing the same file.
    std::wstring path = std::wstring(folder) + name + std::to_wstring(GetCurrentProcessId()) + L".dll";
    // The stream is a temporary, destroyed at the end of this statement; that flushes and closes
    // the file before LoadLibraryW opens it.
    std::ofstream(path.c_str(), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // Recorded before the load, so a file that fails to load is deleted as well.
    files_.push_back(path);
    HMODULE m = LoadLibraryW(path.c_str());
    if (m) modules_.push_back(m);
    return m;
  }
  // Both the address and the size of each section must be zero for the image to count as empty.
  bool Empty() {
    for (const CodeImageSection& s : image_.sections)
      if (s.address || s.size) return false;
    return true;
  }

  HMODULE library_ = nullptr;
  std::vector<uint8_t> fixture_;
  CodeImage image_;
  ResourceTable table_{};
  std::vector<HMODULE> modules_;
  std::vector<std::wstring> files_;
};

TEST_F(CodeImageModuleTest, AnAttachedImageLoadsAndRuns) {
  // int main(CodeImage* image) { return StringLength(&constant) * 100 + 7; }
  imagetool::ImageWriter w;
  uint32_t text = w.AddConstString("twelve bytes");
  imagetool::CodeWriter& c = w.code();
  c.PushEbp();
  c.MovEbpEsp();
  c.SubEsp(4);
  // Push and pop bring the string constant into eax. It is then stored in the local at ebp-4,
  // because StringLength takes the address of a string variable, not the string itself.
  c.PushConstString(text);
  c.PopEax();
  c.MovEbpDispEax(-4);
  c.LeaEaxEbpDisp(-4);
  c.PushEax();
  c.CallLib("StringLength");
  c.AddEsp(4);
  // The factor is a signed 8-bit operand, so it could not go above 127. "twelve bytes" has 12
  // characters, giving 12 * 100 + 7 = 1207.
  c.Bytes({0x6B, 0xC0, 100});  // imul eax, eax, 100
  c.Bytes({0x83, 0xC0, 7});    // add eax, 7
  c.Leave();
  c.Ret();
  w.AddResource(imagetool::FourCC("TEXT"), 5, "", {'x'});
  std::vector<uint8_t> module = fixture_;
  ASSERT_TRUE(imagetool::AttachImage(module, w.Serialize()));
  HMODULE app = LoadModule(module, L"image_fixture_attached");
  ASSERT_NE(app, nullptr) << "error " << GetLastError();

  MainCodeImageLoad(&image_, app, library_);
  ASSERT_FALSE(Empty());
  EXPECT_EQ(CodeImageRun(&image_), 12 * 100 + 7);
  // The resource's file offset counts from the start of the module file.
  ASSERT_EQ(table_.count, 1u);
  EXPECT_EQ(module[table_.items[0].fileOffset], 'x');
  // Later DLL loads search the library's folder (with its trailing separator).
  wchar_t dllDirectory[MAX_PATH] = {};
  GetDllDirectoryW(MAX_PATH, dllDirectory);
  std::wstring expected = BesideTheTest(L"");
  // Windows paths ignore case, so the folders are compared the same way.
  EXPECT_EQ(lstrcmpiW(dllDirectory, expected.c_str()), 0);
}

// When the application's code returns, the exit-cleanup list is ended
// before ApplicationStart hands back the exit code.
TEST_F(CodeImageModuleTest, ApplicationStartEndsTheExitCleanupListWhenTheCodeReturns) {
  struct Flagging final : ExitCleanupNode {
    explicit Flagging(bool* ended) : ended_(ended) {}
    ~Flagging() override { *ended_ = true; }
    bool* ended_;
  };
  imagetool::ImageWriter w;  // int main(CodeImage*) { return 42; }
  imagetool::CodeWriter& c = w.code();
  // The opcode takes a 32-bit operand, low byte first: 42, then three zero bytes.
  c.Bytes({0xB8, 42, 0, 0, 0});  // mov eax, 42
  c.Ret();
  std::vector<uint8_t> module = fixture_;
  ASSERT_TRUE(imagetool::AttachImage(module, w.Serialize()));
  HMODULE app = LoadModule(module, L"image_fixture_cleanup");
  ASSERT_NE(app, nullptr) << "error " << GetLastError();
  bool ended = false;
  // The pointer is not kept. Only the cleanup list can reach the node, and `ended` turns true when
  // ending the list destroys it.
  new Flagging(&ended);
  EXPECT_EQ(ApplicationStart(app), 42);
  EXPECT_TRUE(ended);
  EXPECT_EQ(ExitCleanupHead(), nullptr);
  // The MainCodeImage test below expects null bases and a null libraryModule; without this reset
  // its result would depend on the test order.
  MainCodeImage()->Clear();  // the main image is the process's: leave it as found
  MainCodeImage()->libraryModule = nullptr;
}

TEST_F(CodeImageModuleTest, ThePlaceholderAndAMissingResourceLeaveTheImageEmpty) {
  struct Row {
    const char* why;
    bool placeholder;
  } rows[] = {{"resource 101 still holds the placeholder", true},
              {"the module has no resource 101 at all", false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    // The library itself serves as the module without resource 101.
    HMODULE app = row.placeholder ? LoadModule(fixture_, L"image_fixture_plain") : library_;
    ASSERT_NE(app, nullptr);
    // Counted as a difference, so the second row does not include the check of the first.
    size_t before = CheckCount();
    MainCodeImageLoad(&image_, app, library_);
    EXPECT_EQ(CheckCount() - before, 1u);
    ExpectChecks(CheckCount() - before);
    EXPECT_TRUE(Empty());
  }
}

TEST(MainCodeImage, IsOneEmptyImageUntilLoaded) {
  CodeImage* image = MainCodeImage();
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(MainCodeImage(), image);
  EXPECT_EQ(CodeImageCodeBase(image), nullptr);
  EXPECT_EQ(CodeImageDataBase(image), nullptr);
  EXPECT_EQ(image->libraryModule, nullptr);
}

}  // namespace
