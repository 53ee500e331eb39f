// Special folders against the shell's own answers under the same prefix.
#include "files/folders/system_folder.h"

#include <windows.h>
#include <shlobj.h>

#include <string>

#include "files/native/native_file_item.h"
#include "tests/files/kept_items_test.h"

namespace {
// Compares the paths that SpecialFolderItemGet gives for its folder codes with what Windows itself
// answers, so no path is written into the tests. PathOf turns a code into a path and a null item
// into the text "<null>", which lets both cases be compared as strings. Codes without a shell
// folder of their own are checked against the call or the item they are derived from.
class SpecialFolderTest : public KeptItemsTest {
 protected:
  std::string PathOf(int32_t code) {
    FileSystemItem* item = Keep(SpecialFolderItemGet(code));
    // A real path cannot contain < or >, so this text is never mistaken for one.
    if (!item) return "<null>";
    return std::string(static_cast<NativeFileItem*>(item)->path());
  }
};

TEST_F(SpecialFolderTest, EveryShellCodeMatchesTheShell) {
  int found = 0;
  for (int32_t code = SpecialFolderCode::First; code <= SpecialFolderCode::Last; ++code) {
    const int32_t csidl = SpecialFolderShellId(code);
    // A negative id means the code has no shell folder to compare with; DocumentsParent is checked
    // in DerivedFolders.
    if (csidl < 0 || code == SpecialFolderCode::DocumentsParent) continue;
    wchar_t buffer[MAX_PATH] = {};
    std::string expected = "<null>";
    if (SUCCEEDED(SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, buffer)) && buffer[0]) {
      expected = UTF8FromWide(buffer);
      // Item paths carry no trailing separator except for a root: "C:\" is 3 characters long and
      // keeps its own.
      if (expected.size() > 3 && expected.back() == '\\') expected.pop_back();
      ++found;
    }
    const std::string got = PathOf(code);
    // A folder the shell has no path for may still fall back (system and
    // Windows folders); every other code gives what the shell gives.
    if (expected != "<null>" || got == "<null>") {
      EXPECT_EQ(got, expected) << "code " << code << " (CSIDL " << csidl << ")";
    }
  }
  // Guards against a run in which the shell answers nothing and the comparisons above prove
  // nothing.
  EXPECT_GT(found, 10) << "the prefix should know most shell folders";
}

TEST_F(SpecialFolderTest, CodeTable) {
  struct {
    int32_t a, b;
    const char* why;
  } const pairs[] = {
      {1003, 1006, "application data"},
      {1013, 1046, "common application data"},
      {1007, 1012, "the system folder"},
      {1027, 1028, "the Windows folder"},
  };
  for (const auto& p : pairs) {
    // Two unknown codes would also compare equal, both as "<null>", so this is checked first.
    EXPECT_NE(PathOf(p.a), "<null>") << p.why;
    EXPECT_EQ(PathOf(p.a), PathOf(p.b)) << p.why;
  }
  for (int32_t code : {999, 1004, 1008, 1034, 1040, 1042, 1045, 1049, -1})
    EXPECT_EQ(SpecialFolderItemGet(code), nullptr) << "code " << code;
}

TEST_F(SpecialFolderTest, DerivedFolders) {
  FileSystemItem* documents = Keep(SpecialFolderItemGet(SpecialFolderCode::Documents));
  ASSERT_NE(documents, nullptr);
  FileSystemItem* parent = Keep(documents->Parent());
  ASSERT_NE(parent, nullptr);
  EXPECT_EQ(PathOf(SpecialFolderCode::DocumentsParent),
            std::string(static_cast<NativeFileItem*>(parent)->path()));

  wchar_t temp[MAX_PATH + 1];
  // GetTempPathW fills the buffer and returns the length, and as an argument it is evaluated
  // before the string is built from the buffer.
  std::string expected = UTF8FromWide(std::wstring(temp, GetTempPathW(MAX_PATH + 1, temp)));
  expected.pop_back();
  EXPECT_EQ(PathOf(SpecialFolderCode::Temporary), expected) << "without the trailing separator";

  // The current directory belongs to the whole process, so it is saved here and put back before
  // the test goes on.
  wchar_t before[MAX_PATH];
  GetCurrentDirectoryW(MAX_PATH, before);
  tree_.Folder(L"here");
  ASSERT_TRUE(SetCurrentDirectoryW(tree_.Path(L"here").c_str()));
  EXPECT_EQ(PathOf(SpecialFolderCode::CurrentDirectory), tree_.PathUTF8(L"here"));
  SetCurrentDirectoryW(before);

  FileSystemItem* trash = Keep(SpecialFolderItemGet(SpecialFolderCode::Trash));
  ASSERT_NE(trash, nullptr);
  EXPECT_TRUE(trash->IsTrash());
  EXPECT_TRUE(trash->Exists());
  FileSystemItem* clone = Keep(trash->Clone());
  EXPECT_TRUE(clone->IsTrash());
}
}  // namespace
