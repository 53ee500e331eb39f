// FileSystemItemObject and the direct entry points over it.
#include "files/items/file_item_object.h"

#include "values/arrays/array.h"
#include "core/objects/class_descriptor.h"
#include "tests/files/items/fake_item.h"
#include "files/items/item_factories.h"
#include "files/native/native_file_item.h"
#include "tests/files/temp_tree.h"
#include "tests/support/harness.h"

namespace {
// Tests item objects, the counted runtime objects that own one file system item, on real files in
// a temporary tree and on fake items that count their destructions. A test makes an object from
// text or by wrapping an item, calls the entry points on it and releases it, so that the leak
// check of the base class comes out even. The shared counters tell when a replaced item dies. The
// last fixture asks for the object of the running program's own file.
class ItemObjectTest : public LeakCheckedTest {
 protected:
  static std::string PathOfObject(RuntimeObject* object) {
    // The cast is unchecked: the object has to hold a native item or none, so an object that still
    // wraps a fake item must not be passed here.
    auto* item = static_cast<NativeFileItem*>(FileItemObjectItem(object));
    return item ? std::string(item->path()) : "<none>";
  }
  TempTree tree_;
  FakeCounters counters_;
};

TEST_F(ItemObjectTest, FromTextTable) {
  tree_.File(L"there.txt", "t");
  StringRecord* app = nullptr;
  // Asked for at run time, because the folder depends on where the test program lies.
  AppFolderPath(&app);
  const std::string appFolder = Take(app);
  // A null expected means that no object may come back. Otherwise it is a tag: "path" wants the
  // row's own text, "app" the application folder and "blob" an empty path. Texts with a zero byte
  // are built with an explicit length; without it, the 6 bytes of "C:\\a\0b" would end after 4.
  struct { int32_t kind; std::string text; const char* expected; const char* why; } const cases[] = {
      {3, tree_.PathUTF8(L"there.txt"), "path", "a path becomes an item"},
      {3, tree_.PathUTF8(L"not-there.txt"), "path", "whether or not the file exists"},
      {2, tree_.PathUTF8(L"there.txt"), nullptr, "only kind 3 is taken"},
      {0, tree_.PathUTF8(L"there.txt"), nullptr, "kind 0 is not this entry point's"},
      {3, std::string("\x00\xF1\xD1\x73" "C:\\x", 8), "blob", "a saved reference is never read as a path: this one holds no path record"},
      {3, std::string("C:\\a\0b", 6), nullptr, "an embedded zero byte"},
      {3, "", "app", "the empty text is a path: the application folder"},
  };
  for (const auto& c : cases) {
    // The text is handed over on refused rows too, so nothing is released here, and a refusal that
    // kept the text would show as a leak.
    RuntimeObject* object = ItemObjectFromText(c.kind, NewUtf8(c.text));
    if (!c.expected) {
      EXPECT_EQ(object, nullptr) << c.why;
      continue;
    }
    ASSERT_NE(object, nullptr) << c.why;
    const std::string expected = c.expected;
    EXPECT_EQ(PathOfObject(object), expected == "app" ? appFolder : expected == "blob" ? "" : c.text) << c.why;
    // One reference comes back, so the single release below has to end the object.
    EXPECT_EQ(object->count, 1);
    ObjectRelease(object);
  }
}

TEST_F(ItemObjectTest, ChildrenArrayHoldsTheOnlyReferences) {
  tree_.Folder(L"empty");
  tree_.Folder(L"three");
  for (const wchar_t* n : {L"three\\a", L"three\\b", L"three\\c"}) tree_.File(n, "x");
  // The upper bound is the last index: -1 for an empty folder, 2 for three children. The loop
  // below then runs no times or three times.
  struct { const wchar_t* folder; int32_t ubound; } const cases[] = {{L"empty", -1}, {L"three", 2}};
  for (const auto& c : cases) {
    // The wrapper takes over the new item, which is why the object is released at the end but the
    // item is never destroyed by hand.
    RuntimeObject* folder = FileItemObjectWrap(FileItemFromPath(NewUtf8(tree_.PathUTF8(c.folder))));
    RuntimeArray* children = ItemObjectChildren(folder, 0);
    ASSERT_NE(children, nullptr);
    EXPECT_EQ(ArrayUBound(children), c.ubound);
    for (int32_t i = 0; i <= c.ubound; ++i) {
      auto* element = static_cast<RuntimeObject**>(children->data)[i];
      ASSERT_NE(element, nullptr);
      // A count of 1 means that the array holds the sole reference. One more would keep the
      // element alive after the array is gone.
      EXPECT_EQ(element->count, 1) << "element " << i;
      EXPECT_TRUE(ItemObjectExists(element));
    }
    // Releasing the array has to release its elements as well, since nothing else here does.
    ObjectRelease(&children->header);
    ObjectRelease(folder);
  }
}

TEST_F(ItemObjectTest, AssignmentReplacesTheItemOnce) {
  tree_.File(L"new.txt", "n");
  RuntimeObject* object = FileItemObjectWrap(new FakeItem(FakeItem::Node("old", false), &counters_));
  ASSERT_NE(object, nullptr);
  {
    // The capture has its own scope, so its count covers this one failing call.
    RaiseCapture raises;
    StringRecord* bad = NewUtf8(std::string("x\0y", 3));
    ItemObjectAssignFromText(object, &bad, 3);
    StringRelease(bad);
    EXPECT_EQ(raises.count(), 1u);
    EXPECT_EQ(raises.lastClassName(), "InvalidArgumentException");
    EXPECT_EQ(counters_.destroyed, 0) << "a failed assignment keeps the item";
  }
  StringRecord* good = NewUtf8(tree_.PathUTF8(L"new.txt"));
  ItemObjectAssignFromText(object, &good, 3);
  EXPECT_EQ(good->count, 1) << "the caller's text stays the caller's";
  StringRelease(good);
  EXPECT_EQ(counters_.destroyed, 1) << "the old item is destroyed exactly once";
  EXPECT_EQ(PathOfObject(object), tree_.PathUTF8(L"new.txt"));

  FileSystemItem* before = FileItemObjectItem(object);
  // If the old item were destroyed before the source is cloned, nothing would be left to clone
  // here. The unchanged item pointer shows that this case is caught first.
  ItemObjectAssignCopy(object, object);
  EXPECT_EQ(FileItemObjectItem(object), before) << "assigning an object to itself changes nothing";
  EXPECT_TRUE(ItemObjectExists(object));

  RuntimeObject* copy = FileItemObjectWrap(new FakeItem(FakeItem::Node("other", false), &counters_));
  ItemObjectAssignCopy(copy, object);
  // The first destruction was that of "old", the second is that of "other". The clone that takes
  // its place is a native item and does not count.
  EXPECT_EQ(counters_.destroyed, 2);
  // Two objects with the same item would both destroy it on release, so the copy needs an item of
  // its own.
  EXPECT_NE(FileItemObjectItem(copy), FileItemObjectItem(object));
  EXPECT_EQ(PathOfObject(copy), tree_.PathUTF8(L"new.txt"));

  RuntimeObject* empty = nullptr;
  // An instance made straight from the class descriptor has no item until one is assigned.
  ClassNewInstance(&FileSystemItemObjectDescriptor, &empty);
  {
    RaiseCapture raises;
    // An item-less source and a null target raise once each, which makes 2.
    ItemObjectAssignCopy(copy, empty);
    ItemObjectAssignCopy(nullptr, object);
    EXPECT_EQ(raises.count(), 2u);
    EXPECT_EQ(raises.lastClassName(), "NilObjectException");
  }
  EXPECT_EQ(PathOfObject(copy), tree_.PathUTF8(L"new.txt")) << "unchanged after the raise";
  ObjectRelease(empty);
  ObjectRelease(copy);
  ObjectRelease(object);
}

TEST_F(ItemObjectTest, AnObjectWithoutAnItemGivesNeutralResults) {
  RuntimeObject* empty = nullptr;
  ClassNewInstance(&FileSystemItemObjectDescriptor, &empty);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(ItemObjectLastError(empty), 0);
  EXPECT_EQ(ItemObjectName(empty), nullptr);
  EXPECT_EQ(ItemObjectPath(empty, 0), nullptr);
  EXPECT_EQ(ItemObjectExists(empty), 0);
  // Both option flag calls answer 1 without an item, unlike the 0 of their neighbours.
  EXPECT_EQ(ItemObjectOptionFlag(empty), 1);
  EXPECT_EQ(ItemObjectSetOptionFlag(empty, 0), 1);
  EXPECT_EQ(ItemObjectSetLocked(empty, 1), 0);
  EXPECT_EQ(ItemObjectLength(empty), 0);
  EXPECT_EQ(ItemObjectParent(empty), nullptr);
  EXPECT_EQ(ItemObjectResolveAlias(empty), nullptr);
  EXPECT_EQ(ItemObjectDelete(empty), 0);
  EXPECT_EQ(ItemObjectCopyTo(empty, nullptr), 0);
  StringRecord* name = NewUtf8("x");
  EXPECT_EQ(ItemObjectRename(empty, &name), 0);
  EXPECT_EQ(ItemObjectLaunch(empty, &name, 1), 0);
  // Announced ahead of the calls: Child, Children and Enumerator account for the 3, while the
  // entry points above give their neutral result without a check.
  ExpectChecks(3);
  EXPECT_EQ(ItemObjectChild(empty, &name, 0), nullptr);
  EXPECT_EQ(ItemObjectChildren(empty, 0), nullptr);
  EXPECT_EQ(ItemObjectEnumerator(empty), nullptr);
  // The calls above take the name by address and leave it with the test, so one text serves them
  // all and is released once.
  StringRelease(name);
  ObjectRelease(empty);
  ExpectChecks(1);
  ItemObjectAssignFromText(nullptr, nullptr, 3);
}

TEST_F(ItemObjectTest, ResolveAliasAndPathKinds) {
  tree_.File(L"p.txt", "p");
  RuntimeObject* native = FileItemObjectWrap(FileItemFromPath(NewUtf8(tree_.PathUTF8(L"p.txt"))));
  RuntimeObject* resolved = ItemObjectResolveAlias(native);
  ASSERT_NE(resolved, nullptr);
  EXPECT_NE(resolved, native) << "the native kind always makes a new item";
  ObjectRelease(resolved);

  RuntimeObject* fake = FileItemObjectWrap(new FakeItem(FakeItem::Node("f", false), &counters_));
  EXPECT_EQ(ItemObjectResolveAlias(fake), fake) << "an item that is its own target";
  // The same object comes back with its count raised from 1 to 2, so two releases follow.
  EXPECT_EQ(fake->count, 2);
  ObjectRelease(fake);
  ObjectRelease(fake);

  // Kinds 0 and 3 and the negative -1 give the plain native path, while kind 2 gives a file URL
  // and kind 1 a short path.
  for (int32_t kind : {0, 3, -1})
    EXPECT_EQ(Take(ItemObjectPath(native, kind)), tree_.PathUTF8(L"p.txt")) << "kind " << kind;
  EXPECT_EQ(Take(ItemObjectPath(native, 2)).substr(0, 8), "file:///");
  EXPECT_FALSE(Take(ItemObjectPath(native, 1)).empty()) << "a short path comes back";
  RuntimeObject* parent = ItemObjectParent(native);
  EXPECT_EQ(PathOfObject(parent), tree_.rootUTF8());
  StringRecord* name = NewUtf8("p.txt");
  // Goes back down from the parent by name and has to reach the file it started from, whose length
  // is 1 for the single byte "p".
  RuntimeObject* child = ItemObjectChild(parent, &name, 1);
  StringRelease(name);
  EXPECT_EQ(PathOfObject(child), tree_.PathUTF8(L"p.txt"));
  EXPECT_EQ(ItemObjectLength(child), 1);
  ObjectRelease(child);
  ObjectRelease(parent);
  ObjectRelease(native);
}
}  // namespace

#include "shell/app/app_executable.h"

namespace {
// Needs no temporary tree, because the file it looks at is the running program.
class AppExecutableTest : public LeakCheckedTest {};

TEST_F(AppExecutableTest, NamesTheRunningProgram) {
  wchar_t exe[1024];
  // The returned length leaves out the terminating zero, so n characters make up the whole path.
  const DWORD n = GetModuleFileNameW(nullptr, exe, 1024);
  RuntimeObject* object = AppExecutableFile(0);
  ASSERT_NE(object, nullptr);
  auto* item = static_cast<NativeFileItem*>(FileItemObjectItem(object));
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(std::string(item->path()), UTF8FromWide(std::wstring(exe, n)));
  EXPECT_TRUE(ItemObjectExists(object));
  EXPECT_FALSE(ItemObjectIsFolder(object));
  ObjectRelease(object);
}
}  // namespace
