// NativeFileItem on a real temporary tree: navigation, a path over 300
// characters, shortcuts, and the constructor's invalid byte.
#include "files/native/native_file_item.h"

#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <algorithm>
#include <vector>

#include "files/streams/byte_stream.h"
#include "tests/files/kept_items_test.h"
#include "tests/files/temp_tree.h"
#include "tests/support/harness.h"

namespace {
// Tests lay out entries through tree_, make items from absolute UTF-8 paths, and compare what the
// items report with the disk and with paths built by TempTree. Item records what it makes in
// made_, and items that a navigation call returns go through Keep, so the tests leave freeing
// those to the fixture. Name and NativePath deliver their text through an out pointer, which the
// two static helpers start at null and turn into a std::string with Take. The shortcut test needs
// a real .lnk file, which MakeShortcut writes through COM.
class NativeFileItemTest : public KeptItemsTest {
 protected:
  NativeFileItem* Item(const std::string& utf8, bool relative = false) {
    NativeFileItem* item = NativeFileItemNew(OwnedString::Adopt(NewUtf8(utf8)), relative, false, nullptr);
    made_.push_back(item);
    return item;
  }
  static std::string NameOf(FileSystemItem* item) {
    StringRecord* name = nullptr;
    item->Name(&name);
    return Take(name);
  }
  static std::string NativePathOf(FileSystemItem* item) {
    StringRecord* path = nullptr;
    item->NativePath(&path);
    return Take(path);
  }
};

TEST_F(NativeFileItemTest, ParentChainEndsAtTheDriveRoot) {
  tree_.Folder(L"a");
  tree_.File(L"a\\x.txt", "x");
  FileSystemItem* level = Item(tree_.PathUTF8(L"a\\x.txt"));
  EXPECT_FALSE(level->IsFolder());
  EXPECT_EQ(NativePathOf(level), tree_.PathUTF8(L"a\\x.txt"));
  int steps = 0;
  // level trails one step behind parent, so when Parent gives null the loop leaves level on the
  // topmost item, which the checks below use. The limit of 40 steps turns a root that returned
  // itself as its parent into a failure instead of an endless loop.
  for (FileSystemItem* parent = Keep(level->Parent()); parent; parent = Keep(parent->Parent())) {
    level = parent;
    EXPECT_TRUE(level->IsFolder()) << NativePathOf(level);
    ASSERT_LT(++steps, 40) << "the parent chain does not end";
  }
  auto* root = static_cast<NativeFileItem*>(level);
  // For a tree at C:\Temp\t, substr(0, 2) is "C:" and substr(0, 3) is "C:\". The stored path and
  // the name use the first form and the native path the second. This presumes a tree on a drive
  // letter, not on a network share.
  EXPECT_EQ(root->path(), tree_.rootUTF8().substr(0, 2)) << "the root is stored as the bare drive";
  EXPECT_EQ(root->rootFlag, 1);
  EXPECT_TRUE(root->Exists()) << "a drive root exists";
  EXPECT_EQ(NativePathOf(root), tree_.rootUTF8().substr(0, 3)) << "a folder's native path ends with the separator";
  EXPECT_EQ(NameOf(root), tree_.rootUTF8().substr(0, 2));
}

TEST_F(NativeFileItemTest, ChildrenAreCountedWithoutDotEntries) {
  tree_.Folder(L"empty");
  tree_.Folder(L"full");
  for (const wchar_t* name : {L"full\\1.txt", L"full\\2.txt", L"full\\3.txt"}) tree_.File(name, "n");
  FileSystemItem* empty = Item(tree_.PathUTF8(L"empty"));
  FileSystemItem* full = Item(tree_.PathUTF8(L"full"));
  EXPECT_EQ(empty->Count(), 0);
  EXPECT_EQ(full->Count(), 3);
  EXPECT_EQ(empty->ChildAt(0, 0), nullptr);
  EXPECT_EQ(full->ChildAt(3, 0), nullptr) << "beyond the last entry";
  EXPECT_EQ(full->ChildAt(-1, 0), nullptr);
  std::vector<std::string> names;
  for (int i = 0; i < 3; ++i) {
    FileSystemItem* child = Keep(full->ChildAt(i, 0));
    ASSERT_NE(child, nullptr);
    EXPECT_TRUE(child->Exists());
    names.push_back(NameOf(child));
  }
  // Windows promises no order for directory entries, so the names are sorted before they are
  // compared; ChildAt's index is just a position in the scan.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"1.txt", "2.txt", "3.txt"}));

  ItemList list;
  full->ChildList(list, 0);
  EXPECT_EQ(list.count(), 3u);
}

TEST_F(NativeFileItemTest, ChildOfAFileIsNullAndOfAFolderNeedNotExist) {
  tree_.File(L"f.txt", "f");
  FileSystemItem* file = Item(tree_.PathUTF8(L"f.txt"));
  FileSystemItem* folder = Item(tree_.rootUTF8());
  EXPECT_EQ(file->Child(OwnedString::Adopt(NewUtf8("x")), 0), nullptr);
  // The child is built from the folder's path and the name alone. Its full path is what later lets
  // a caller create a file or folder through it.
  FileSystemItem* missing = Keep(folder->Child(OwnedString::Adopt(NewUtf8("nothing.here")), 0));
  ASSERT_NE(missing, nullptr);
  EXPECT_FALSE(missing->Exists());
  EXPECT_EQ(NativePathOf(missing), tree_.PathUTF8(L"nothing.here"));
}

TEST_F(NativeFileItemTest, RelativePathIsTakenInTheApplicationFolder) {
  wchar_t exe[MAX_PATH];
  const DWORD n = GetModuleFileNameW(nullptr, exe, MAX_PATH);
  std::wstring folder(exe, n);
  // Cuts the program's name and the backslash before it: C:\bin\t.exe becomes C:\bin, so the
  // expected texts below add the separator themselves.
  folder.resize(folder.rfind(L'\\'));
  NativeFileItem* item = Item("x.txt", true);
  EXPECT_EQ(std::string(item->path()), UTF8FromWide(folder) + "\\x.txt");

  // A one-shot override wins once.
  AppFolderOverrideSet(OwnedString::Adopt(NewUtf8("D:\\elsewhere")));
  // The override has no closing separator, so the item must insert one. The second item shows that
  // the first used the override up, which also leaves nothing behind for later tests.
  EXPECT_EQ(std::string(Item("y.txt", true)->path()), "D:\\elsewhere\\y.txt");
  EXPECT_EQ(std::string(Item("y.txt", true)->path()), UTF8FromWide(folder) + "\\y.txt");
}

TEST_F(NativeFileItemTest, FileAtAPathOverThreeHundredCharacters) {
  std::string path = tree_.rootUTF8();
  // Each round adds a separator and 50 letters, so six rounds add 306 characters and the file name
  // 14 more: 320 beyond the root, well over the usual MAX_PATH of 260. Folders are made from the
  // top down because each needs its parent on the disk.
  for (char c : {'p', 'q', 'r', 's', 't', 'u'}) {
    path += "\\" + std::string(50, c);
    FileSystemItem* folder = Item(path);
    ASSERT_TRUE(folder->CreateAsFolder()) << "error " << folder->lastError << " at " << path.size();
  }
  path += "\\long-file.bin";
  ASSERT_GT(path.size(), 300u);
  FileSystemItem* file = Item(path);
  EXPECT_FALSE(file->Exists());
  ByteStream* out = file->CreateStream(OwnedString());
  ASSERT_NE(out, nullptr) << "error " << file->lastError;
  ASSERT_TRUE(out->Write("far away", 8));
  ByteStreamDestroy(out);

  // A second item on the same path shares no state with the one that wrote, so the length and
  // contents it reports come from the disk. The writing stream is destroyed first.
  FileSystemItem* again = Item(path);
  EXPECT_TRUE(again->Exists());
  EXPECT_FALSE(again->IsFolder());
  EXPECT_EQ(again->Length(), 8);
  ByteStream* in = again->OpenStream(1);
  ASSERT_NE(in, nullptr);
  char buffer[16] = {};
  uint32_t got = 0;
  // The buffer holds 16 bytes and the file 8. A read that meets the end early still succeeds, and
  // only got tells how much of the buffer counts.
  EXPECT_TRUE(in->Read(buffer, sizeof buffer, &got));
  EXPECT_EQ(std::string(buffer, got), "far away");
  ByteStreamDestroy(in);
  // Found by its parent's scan as well.
  FileSystemItem* parent = Keep(again->Parent());
  ASSERT_NE(parent, nullptr);
  EXPECT_EQ(parent->Count(), 1);
  EXPECT_EQ(TempTree::Read(WideFromUTF8(path)), "far away");
}

// Writes a shortcut at `link` to `target` the way the shell does.
bool MakeShortcut(const std::wstring& link, const std::wstring& target) {
  // S_OK and S_FALSE both add a reference that CoUninitialize must give back. A failure, such as a
  // thread already initialized in another mode, adds none and must not be balanced. The interfaces
  // are released before that.
  const HRESULT init = CoInitialize(nullptr);
  bool ok = false;
  IShellLinkW* shell = nullptr;
  if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                 reinterpret_cast<void**>(&shell)))) {
    IPersistFile* file = nullptr;
    if (SUCCEEDED(shell->SetPath(target.c_str())) &&
        SUCCEEDED(shell->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
      ok = SUCCEEDED(file->Save(link.c_str(), TRUE));
      file->Release();
    }
    shell->Release();
  }
  if (init == S_OK || init == S_FALSE) CoUninitialize();
  return ok;
}

TEST_F(NativeFileItemTest, ShortcutIsAnAliasThatResolvesToItsTarget) {
  tree_.Folder(L"other");
  tree_.File(L"other\\target.txt", "t");
  tree_.File(L"plain.txt", "p");
  ASSERT_TRUE(MakeShortcut(tree_.Path(L"link.lnk"), tree_.Path(L"other\\target.txt")));
  FileSystemItem* link = Item(tree_.PathUTF8(L"link.lnk"));
  FileSystemItem* plain = Item(tree_.PathUTF8(L"plain.txt"));
  EXPECT_TRUE(link->IsAlias());
  EXPECT_FALSE(plain->IsAlias());
  FileSystemItem* target = Keep(link->ResolveAlias(kResolveAliases));
  ASSERT_NE(target, nullptr);
  EXPECT_NE(target, link);
  EXPECT_EQ(NameOf(target), "target.txt");
  EXPECT_TRUE(target->Exists());
  // A file that is no shortcut still yields an item of its own, which the caller has to free. Were
  // it plain itself, the pointer would be kept twice, as Item has already recorded it.
  FileSystemItem* same = Keep(plain->ResolveAlias(kResolveAliases));
  ASSERT_NE(same, nullptr);
  EXPECT_NE(same, plain) << "the native kind always makes a new item";
  EXPECT_EQ(NativePathOf(same), tree_.PathUTF8(L"plain.txt"));
  // Through a folder's Child with the resolve flag.
  FileSystemItem* folder = Item(tree_.rootUTF8());
  FileSystemItem* resolved = Keep(folder->Child(OwnedString::Adopt(NewUtf8("link.lnk")), kResolveAliases));
  ASSERT_NE(resolved, nullptr);
  EXPECT_EQ(NameOf(resolved), "target.txt");
}

TEST_F(NativeFileItemTest, InvalidByteFromTheAttributeTest) {
  tree_.File(L"here.txt", "h");
  struct { std::string path; uint8_t expected; const char* why; } const cases[] = {
      {tree_.PathUTF8(L"here.txt"), 7, "an existing file leaves the byte alone"},
      {tree_.PathUTF8(L"missing.txt"), 0, "not found (2) gives 0"},
      {tree_.PathUTF8(L"bad<name>.txt"), 1, "a bad name (123) gives 1"},
  };
  for (const auto& c : cases) {
    // The start value 7 is neither of the two results the constructor may write, so an untouched
    // byte can be told from a written 0 or 1. It is set afresh for each case.
    uint8_t invalid = 7;
    FileSystemItem* item = NativeFileItemNew(OwnedString::Adopt(NewUtf8(c.path)), false, false, &invalid);
    EXPECT_EQ(invalid, c.expected) << c.why;
    ItemDestroy(item);
  }
}

TEST_F(NativeFileItemTest, CloneTakesTheRootFlagFromThePath) {
  // Here the root comes from text such as "C:\" instead of by climbing from a file, so the flag
  // has to follow from the path itself.
  NativeFileItem* root = Item(tree_.rootUTF8().substr(0, 3));
  EXPECT_EQ(root->rootFlag, 1);
  auto* clone = static_cast<NativeFileItem*>(Keep(root->Clone()));
  EXPECT_EQ(clone->rootFlag, 1);
  EXPECT_EQ(clone->path(), root->path());
  EXPECT_TRUE(root->SameFileAs(clone));
  EXPECT_EQ(root->Parent(), nullptr);
}
}  // namespace
