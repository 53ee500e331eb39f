// The child enumerator over real folders: names taken once, vanished
// children skipped, shortcuts listed once as themselves.
#include "files/items/item_child_enumerator.h"

#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <algorithm>
#include <vector>

#include "files/items/file_item_object.h"
#include "files/items/item_factories.h"
#include "tests/files/temp_tree.h"
#include "tests/support/harness.h"

namespace {
// Walks real folders with the child enumerator, directly and through the object entry points over
// it. The enumerator reads the names when it is built and makes a child when Next reaches it, so
// changes on disk between the two show in the result. Walk calls Next until it gives false and
// collects the names. The folder item belongs to the fixture and is destroyed in TearDown, after
// the enumerators of the test body have ended.
class EnumeratorTest : public LeakCheckedTest {
 protected:
  // Overwrites folder_ without destroying an earlier item, so call it once in a test and use
  // folder_ from then on.
  FileSystemItem* Folder() {
    folder_ = FileItemFromPath(NewUtf8(tree_.rootUTF8()));
    return folder_;
  }
  // The names an enumerator gives until it ends (sorted: the listing order
  // is the file system's).
  static std::vector<std::string> Walk(ItemChildEnumerator& e) {
    std::vector<std::string> names;
    while (e.Next()) {
      StringRecord* name = nullptr;
      // The current item stays the enumerator's own; just the name text is taken and released
      // here.
      e.current()->Name(&name);
      names.push_back(Take(name));
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  void TearDown() override {
    // Done before the base class ends the test, so that the item no longer counts as alive there.
    ItemDestroy(folder_);
    LeakCheckedTest::TearDown();
  }
  TempTree tree_;
  FileSystemItem* folder_ = nullptr;
};

TEST_F(EnumeratorTest, ThreeChildrenThenTheEndForGood) {
  for (const wchar_t* n : {L"a.txt", L"b.txt", L"c.txt"}) tree_.File(n, "x");
  ItemChildEnumerator e(Folder(), 0);
  EXPECT_EQ(e.current(), nullptr) << "nothing before the first advance";
  EXPECT_EQ(Walk(e), (std::vector<std::string>{"a.txt", "b.txt", "c.txt"}));
  EXPECT_EQ(e.current(), nullptr) << "nothing after the end";
  EXPECT_FALSE(e.Next());
  EXPECT_FALSE(e.Next());
  // The position stays at 3, the number of children: the further calls after the end do not move
  // it.
  EXPECT_EQ(e.position(), 3);
}

TEST_F(EnumeratorTest, NamesAreTakenOnceAtConstruction) {
  for (const wchar_t* n : {L"keep.txt", L"gone.txt"}) tree_.File(n, "x");
  ItemChildEnumerator e(Folder(), 0);
  // The enumerator exists by now, so this delete and the new file below both come after its names
  // were read.
  DeleteFileW(tree_.Path(L"gone.txt").c_str());
  tree_.File(L"late.txt", "x");
  EXPECT_EQ(Walk(e), (std::vector<std::string>{"keep.txt"}))
      << "a deleted child is skipped; one made afterwards is not seen";
}

TEST_F(EnumeratorTest, ShortcutIsListedOnceAsItself) {
  tree_.Folder(L"sub");
  tree_.File(L"sub\\far.txt", "f");
  tree_.File(L"near.txt", "n");
  // Shortcuts to a file elsewhere and to a file of the same folder.
  const struct { const wchar_t* link; const wchar_t* target; } links[] = {
      {L"far.lnk", L"sub\\far.txt"}, {L"near.lnk", L"near.txt"}};
  // COM has to be initialised on this thread before the shell link objects can be created.
  CoInitialize(nullptr);
  for (const auto& l : links) {
    IShellLinkW* shell = nullptr;
    ASSERT_TRUE(SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER,
                                           IID_IShellLinkW, reinterpret_cast<void**>(&shell))));
    IPersistFile* file = nullptr;
    shell->SetPath(tree_.Path(l.target).c_str());
    // Saving goes through a second interface of the same link object. QueryInterface adds a
    // reference, so both pointers are released below.
    shell->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file));
    EXPECT_TRUE(SUCCEEDED(file->Save(tree_.Path(l.link).c_str(), TRUE)));
    file->Release();
    shell->Release();
  }
  CoUninitialize();
  // Without the flag the links keep their own names. The far.txt inside sub is absent, because the
  // enumerator does not go down into folders.
  ItemChildEnumerator plain(Folder(), 0);
  EXPECT_EQ(Walk(plain), (std::vector<std::string>{"far.lnk", "near.lnk", "near.txt", "sub"}));
  // near.txt is expected twice, once as the file itself and once as the target of near.lnk, so
  // duplicates are not removed. far.lnk comes up as far.txt although that file lies in another
  // folder.
  ItemChildEnumerator resolving(folder_, kResolveAliases);
  // Resolved when reached: each shortcut comes up once, as its target.
  EXPECT_EQ(Walk(resolving), (std::vector<std::string>{"far.txt", "near.txt", "near.txt", "sub"}));
}

TEST_F(EnumeratorTest, ObjectEntryPointsNeverTouchAMissingChild) {
  tree_.File(L"only.txt", "o");
  RuntimeObject* folderObject = FileItemObjectWrap(FileItemFromPath(NewUtf8(tree_.rootUTF8())));
  RuntimeObject* e = ItemObjectEnumerator(folderObject);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(ChildEnumeratorItem(e), nullptr) << "before the first advance";
  EXPECT_TRUE(ChildEnumeratorNext(e));
  // Makes a new object that the caller releases, while the enumerator keeps its current item.
  RuntimeObject* item = ChildEnumeratorItem(e);
  ASSERT_NE(item, nullptr);
  EXPECT_NE(FileItemObjectItem(item), ItemEnumeratorObjectEnumerator(e)->current())
      << "the object owns a clone";
  StringRecord* name = ItemObjectName(item);
  EXPECT_EQ(Take(name), "only.txt");
  ObjectRelease(item);
  EXPECT_FALSE(ChildEnumeratorNext(e));
  EXPECT_EQ(ChildEnumeratorItem(e), nullptr) << "after the end";
  ObjectRelease(e);

  // A file has no children: its enumerator object holds no enumerator.
  RuntimeObject* fileObject = FileItemObjectWrap(FileItemFromPath(NewUtf8(tree_.PathUTF8(L"only.txt"))));
  RuntimeObject* none = ItemObjectEnumerator(fileObject);
  // Even a file gives an enumerator object. Callers can walk it without a special case and get
  // false from the first advance.
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(ItemEnumeratorObjectEnumerator(none), nullptr);
  EXPECT_FALSE(ChildEnumeratorNext(none));
  EXPECT_EQ(ChildEnumeratorItem(none), nullptr);
  ObjectRelease(none);
  ObjectRelease(fileObject);
  ObjectRelease(folderObject);
  // Null in place of the object is answered like the end of a walk.
  EXPECT_FALSE(ChildEnumeratorNext(nullptr));
}
}  // namespace
