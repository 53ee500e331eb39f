// The file-item class's exported methods: what a missing item gives, paths
// of each kind, codes, dates, children and appending to text files.
#include "files/items/file_item_methods.h"

#include <string>
#include <vector>

#include "core/exceptions/raise.h"
#include "files/items/file_item_object.h"
#include "files/items/item_factories.h"
#include "files/stream_objects/text_streams.h"
#include "tests/files/temp_tree.h"
#include "tests/support/dll_fixture.h"
#include "tests/support/harness.h"
#include "tests/support/strings.h"
#include "text/dates/date_text.h"

namespace {

// Calls the flat FileItemObject functions the way outside code does, with RuntimeObject pointers
// and string handles, and checks results, reported checks and raised exceptions. Item wraps a path
// inside a temporary tree, and Empty makes an object that holds no item, which is the case the
// long table walks through. Objects passed through Keep are released in TearDown; the others are
// released by the test that got them. A last test only looks up the functions by name in the DLL.
class ItemMethods : public LeakCheckedTest {
 protected:
  void SetUp() override {
    // These two calls come before the base SetUp, so that what the date and text stream classes
    // create on first use exists before LeakCheckedTest::SetUp and does not count as a leak of one
    // test.
    DateClassRef();
    ObjectRelease(TextInputStreamNew(nullptr));
    LeakCheckedTest::SetUp();
  }
  RuntimeObject* Item(const wchar_t* name) {
    // The path need not exist, so tests also use this for files still to be made.
    return Keep(FileItemObjectWrap(FileItemFromPath(NewUtf8(tree_.PathUTF8(name)))));
  }
  RuntimeObject* Empty() {
    // A plain new instance that has been given no path: the state in which the methods must cope
    // without an item.
    RuntimeObject* object = nullptr;
    ClassNewInstance(&FileSystemItemObjectDescriptor, &object);
    return Keep(object);
  }
  RuntimeObject* Keep(RuntimeObject* object) {
    // Null passes through unrecorded, so a call that may fail can be wrapped directly and its
    // result still compared with null.
    if (object) kept_.push_back(object);
    return object;
  }
  void TearDown() override {
    // Comes before the base TearDown, so the kept objects are gone when the base finishes the
    // test.
    for (RuntimeObject* object : kept_) ObjectRelease(object);
    LeakCheckedTest::TearDown();
  }
  // Destroyed with the fixture object, after TearDown, so the files are still there while the
  // objects are being released.
  TempTree tree_;
  std::vector<RuntimeObject*> kept_;
};

// One row per behaviour of an object that holds no item.
TEST_F(ItemMethods, AMissingItemGivesTheNeutralResult) {
  RuntimeObject* empty = Empty();
  RuntimeObject* other = Item(L"x.txt");
  Str text(NewAscii("ab"));
  // Three kinds of answer are told apart: a silent neutral value, a neutral value with one failed
  // check reported, and a raised exception. Changing a method from one kind to another breaks its
  // row even if it still returns 0.
  struct Row {
    const char* entry;
    uint32_t result;   // the result word
    size_t checks;     // failed checks reported
    bool raises;       // NilObjectException raised
    // One signature for all the rows, so a lambda ignores what its method does not need: the
    // object, a text handle and a second object. The lambdas capture nothing, which is what lets
    // them convert to this pointer. Pointer results are narrowed to 32 bits, and null becomes 0.
    uint32_t (*call)(RuntimeObject*, StringRecord**, RuntimeObject*);
  } rows[] = {
      {"Count", 0, 0, false, [](RuntimeObject* o, StringRecord**, RuntimeObject*) { return uint32_t(FileItemObjectCount(o)); }},
      {"Name", 0, 0, false, [](RuntimeObject* o, StringRecord**, RuntimeObject*) { return uint32_t(uintptr_t(FileItemObjectName(o))); }},
      {"ShortPath", 0, 1, false, [](RuntimeObject* o, StringRecord**, RuntimeObject*) { return uint32_t(uintptr_t(FileItemObjectShortPath(o))); }},
      {"TextPropertyA", 0, 0, false, [](RuntimeObject* o, StringRecord**, RuntimeObject*) { return uint32_t(uintptr_t(FileItemObjectTextPropertyA(o))); }},
      {"ActionB", 0, 1, false, [](RuntimeObject* o, StringRecord**, RuntimeObject*) { return uint32_t(FileItemObjectActionB(o)); }},
      {"Exists", 0, 0, false, [](RuntimeObject* o, StringRecord**, RuntimeObject*) { return uint32_t(FileItemObjectExists(o)); }},
      {"MacType", 0, 0, false, [](RuntimeObject* o, StringRecord**, RuntimeObject*) { return uint32_t(uintptr_t(FileItemObjectMacType(o))); }},
      {"CreationDate", 0, 0, false, [](RuntimeObject* o, StringRecord**, RuntimeObject*) { return uint32_t(uintptr_t(FileItemObjectCreationDate(o))); }},
      {"SaveInfo", 0, 1, false, [](RuntimeObject* o, StringRecord**, RuntimeObject*) { return uint32_t(uintptr_t(FileItemObjectSaveInfo(o, nullptr, 0))); }},
      {"VolumeProbe", 0, 1, false, [](RuntimeObject* o, StringRecord**, RuntimeObject*) { return uint32_t(FileItemObjectVolumeProbe(o)); }},
      {"NameSet", 0, 1, false, [](RuntimeObject* o, StringRecord** t, RuntimeObject*) { return uint32_t(FileItemObjectNameSet(o, 0, t)); }},
      {"VisibleSet", 0, 0, false, [](RuntimeObject* o, StringRecord**, RuntimeObject*) { return uint32_t(FileItemObjectVisibleSet(o, 0, 1)); }},
      {"MacTypeSet", 0, 1, false, [](RuntimeObject* o, StringRecord** t, RuntimeObject*) { return uint32_t(FileItemObjectMacTypeSet(o, 0, t)); }},
      {"LastErrorSet", 0, 0, true, [](RuntimeObject* o, StringRecord**, RuntimeObject*) { FileItemObjectLastErrorSet(o, 5); return 0u; }},
      {"Delete", 0, 1, false, [](RuntimeObject* o, StringRecord**, RuntimeObject*) { return uint32_t(FileItemObjectDelete(o)); }},
      {"CopyTo null", 0, 0, true, [](RuntimeObject* o, StringRecord**, RuntimeObject*) { return uint32_t(FileItemObjectCopyTo(o, nullptr)); }},
      {"CopyTo", 0, 1, false, [](RuntimeObject* o, StringRecord**, RuntimeObject* d) { return uint32_t(FileItemObjectCopyTo(o, d)); }},
      {"Parent", 0, 0, false, [](RuntimeObject* o, StringRecord**, RuntimeObject*) { return uint32_t(uintptr_t(FileItemObjectParent(o))); }},
      {"ChildAtResolved", 0, 1, false, [](RuntimeObject* o, StringRecord**, RuntimeObject*) { return uint32_t(uintptr_t(FileItemObjectChildAtResolved(o, 1))); }},
      {"OpenTextFile", 0, 1, false, [](RuntimeObject* o, StringRecord**, RuntimeObject*) { return uint32_t(uintptr_t(FileItemObjectOpenTextFile(o))); }},
      {"Cursor", 0, 0, false, [](RuntimeObject* o, StringRecord**, RuntimeObject*) { return uint32_t(uintptr_t(FileItemObjectCursor(o))); }},
      {"ServiceValue", 0, 1, false, [](RuntimeObject* o, StringRecord**, RuntimeObject*) { return FileItemObjectServiceValue(o); }},
  };
  for (const Row& row : rows) {
    // A new capture for each row keeps the raise count from adding up over the table.
    RaiseCapture raises;
    // Only the difference counts, since the total keeps running through the test.
    const size_t before = ChecksSinceStart();
    EXPECT_EQ(row.call(empty, text.h(), other), row.result) << row.entry;
    EXPECT_EQ(ChecksSinceStart() - before, row.checks) << row.entry;
    EXPECT_EQ(raises.count(), row.raises ? 1u : 0u) << row.entry;
    ExpectChecks(row.checks);
  }
  // A copy onto an object without an item is reported, the source untouched.
  const size_t before = ChecksSinceStart();
  // A null destination raises, as the "CopyTo null" row shows, but a destination object without an
  // item gives 0 and one failed check.
  EXPECT_EQ(FileItemObjectCopyTo(other, empty), 0);
  EXPECT_EQ(ChecksSinceStart() - before, 1u);
  ExpectChecks(1);
  // A null object is not the same as an empty one: the same method reports a check here, while its
  // row in the table expects none.
  EXPECT_EQ(FileItemObjectTextPropertyA(nullptr), nullptr);
  ExpectChecks(1);
}

TEST_F(ItemMethods, PathsOfEachKind) {
  tree_.File(L"a.txt", "x");
  RaiseCapture raises;
  // Two ways to fail are kept apart: a relative path with kind 1 raises InvalidArgumentException,
  // while a zero byte or an unknown kind gives null without that exception. The zero-byte path is
  // built with an explicit length of 6, because a string made from the bare literal would end at
  // the zero, as "C:\a", and be a valid path.
  struct Row { std::string path; int32_t kind; bool made; bool raises; const char* why; } rows[] = {
      {tree_.PathUTF8(L"a.txt"), 0, true, false, "a native path"},
      {std::string("C:\\x"), 1, true, false, "kind 1 takes an absolute path"},
      {std::string("relative\\x"), 1, false, true, "kind 1 refuses a relative one"},
      {"file:///C:/x", 2, true, false, "a file URL"},
      {std::string("C:\\a\0b", 6), 0, false, false, "a zero byte names nothing"},
      {tree_.PathUTF8(L"a.txt"), 7, false, false, "an unknown kind"},
  };
  for (const Row& row : rows) {
    Str path(NewUtf8(row.path));
    RuntimeObject* made = Keep(FileItemObjectFromPathResolved(path.h(), row.kind));
    EXPECT_EQ(made != nullptr, row.made) << row.why;
    EXPECT_EQ(raises.lastClassName() == "InvalidArgumentException", row.raises) << row.why;
    // The capture is shared by the rows, so a raise left in it would be taken for one by the next
    // row.
    raises.clear();
  }

  // A saved reference, exactly as SaveInfo hands it out (tagged 0xFFFF),
  // makes the item again through kinds 0 and 3.
  RuntimeObject* source = Item(L"a.txt");
  Str blob(FileItemObjectSaveInfo(source, nullptr, 2));
  ASSERT_NE(blob.get(), nullptr);
  // The tag marks the bytes as a reference and not as text. Kind 0 takes ordinary native paths as
  // well, so the same kind has to cope with both.
  EXPECT_EQ(blob.enc(), Encoding::Unknown);
  Str expected(FileItemObjectNativePath(source));
  for (int32_t kind : {0, 3}) {
    RuntimeObject* again = Keep(FileItemObjectFromPathUnresolved(blob.h(), kind));
    ASSERT_NE(again, nullptr) << kind;
    // The item made from the reference must lead to the same file, which is checked by its full
    // path.
    EXPECT_EQ(Take(FileItemObjectNativePath(again)), expected.bytes()) << kind;
  }

  // A failed assignment keeps the old item.
  Str bad(NewBytes(std::string("C:\\a\0b", 6), Encoding::UTF8));
  // The same bytes gave only null through FileItemObjectFromPathResolved; an assignment has no
  // result to return, so it raises. The source must still name a.txt afterwards, which means that
  // the new item has to be made before the old one is given up.
  FileItemObjectAssignPath(source, bad.h(), 0);
  EXPECT_EQ(raises.lastClassName(), "InvalidArgumentException");
  EXPECT_EQ(Take(FileItemObjectNativePath(source)), expected.bytes());
  Str other(NewUtf8(tree_.PathUTF8(L"b.txt")));
  // b.txt was never created: assigning needs a path that can be read, not an existing file.
  FileItemObjectAssignPath(source, other.h(), 0);
  EXPECT_EQ(Take(FileItemObjectName(source)), "b.txt");
}

TEST_F(ItemMethods, CodesAndDates) {
  tree_.File(L"c.txt", "x");
  RuntimeObject* item = Item(L"c.txt");
  Str ab(NewAscii("ab"));
  FileItemObjectMacTypeSet(item, 0, ab.h());
  Str type(FileItemObjectMacType(item));
  if (FileItemObjectItem(item)->TypeCode() != 0x3F3F3F3Fu) {  // only items that keep codes
    // Codes have four characters, so a shorter text is filled up with spaces: "ab" comes back as
    // "ab" and two spaces.
    EXPECT_EQ(type.bytes(), "ab  ");
  }
  // The length and the encoding hold for either kind of item, so they are checked outside the
  // condition.
  EXPECT_EQ(type.get()->length, 4u);
  EXPECT_EQ(type.enc(), Encoding::MacRoman);

  RuntimeObject* date = FileItemObjectModificationDate(item);
  ASSERT_NE(date, nullptr);
  // 86400 * 3 is 259200 seconds, so the target lies three days back, far enough from the file's
  // own time that a setter doing nothing would miss the tolerance below.
  const double seconds = DateTotalSeconds(date) - 86400 * 3;
  DateTotalSecondsSet(date, 0, seconds);
  EXPECT_TRUE(FileItemObjectModificationDateSet(item, 0, date));
  RuntimeObject* back = FileItemObjectModificationDate(item);
  // Two seconds of slack, since a file system may round the time it stores; FAT keeps write times
  // in steps of two seconds.
  EXPECT_NEAR(DateTotalSeconds(back), seconds, 2.0);
  ObjectRelease(date);
  ObjectRelease(back);
  EXPECT_FALSE(FileItemObjectModificationDateSet(item, 0, nullptr)) << "a null date does nothing";
}

TEST_F(ItemMethods, ChildrenByIndexAndName) {
  tree_.Folder(L"d");
  tree_.File(L"d\\one", "1");
  RuntimeObject* folder = Item(L"d");
  RaiseCapture raises;
  // Child indexes start at 1 here, so 0 is a caller's mistake and raises, unlike an index past the
  // end.
  EXPECT_EQ(FileItemObjectChildAtResolved(folder, 0), nullptr);
  EXPECT_EQ(raises.lastClassName(), "OutOfBoundsException");
  // Cleared so that the count of 0 further down speaks only for the calls after this one.
  raises.clear();
  RuntimeObject* first = Keep(FileItemObjectChildAtUnresolved(folder, 1));
  ASSERT_NE(first, nullptr);
  // The child gets the class of the object it was asked from.
  EXPECT_EQ(first->cls, folder->cls);
  EXPECT_EQ(FileItemObjectChildAtResolved(folder, FileItemObjectCount(folder) + 1), nullptr);
  EXPECT_EQ(raises.count(), 0u) << "past the end gives null without a raise";
  Str name(NewAscii("one"));
  RuntimeObject* byName = Keep(FileItemObjectChildResolved(folder, name.h()));
  EXPECT_TRUE(FileItemObjectExists(byName));
  RuntimeObject* parent = Keep(FileItemObjectParent(byName));
  // PathUTF8 gives the folder without a final separator, so one is added to the expected text.
  EXPECT_EQ(Take(FileItemObjectNativePath(parent)), tree_.PathUTF8(L"d") + "\\") << "folders end in a separator";
  // An assignment that let go of its old item before copying the source would lose the item here,
  // since both are the same object.
  FileItemObjectAssignCopy(byName, byName);  // assigning to itself changes nothing
  EXPECT_TRUE(FileItemObjectExists(byName));
}

TEST_F(ItemMethods, AppendToTextFileCreatesOrAppends) {
  RuntimeObject* item = Item(L"log.txt");
  Str line(NewAscii("first"));
  // The first call finds no file and makes one; the second must keep the line already there and
  // write behind it.
  RuntimeObject* out = FileItemObjectAppendToTextFile(item);
  ASSERT_NE(out, nullptr) << "a missing file is made";
  // The method returns a general object pointer, while the stream functions take their own type,
  // so the cast relies on the result being a text output stream.
  TextOutputStreamWriteLine(reinterpret_cast<TextOutputStream*>(out), line.h());
  // Releasing the stream ends its use of the file before the next call opens the same file again.
  ObjectRelease(out);
  Str second(NewAscii("second"));
  out = FileItemObjectAppendToTextFile(item);
  ASSERT_NE(out, nullptr);
  TextOutputStreamWriteLine(reinterpret_cast<TextOutputStream*>(out), second.h());
  ObjectRelease(out);
  // Each WriteLine ends its line with CR LF, and both lines in order show that the second call did
  // not empty the file.
  EXPECT_EQ(TempTree::Read(tree_.Path(L"log.txt")), "first\r\nsecond\r\n");
  FileItemObjectLockedSet(item, 0, 1);
  EXPECT_EQ(FileItemObjectAppendToTextFile(item), nullptr) << "a locked file";
  // Takes the lock off again before the tree with the file goes away.
  FileItemObjectLockedSet(item, 0, 0);
}

class ItemMethodExports : public DllFixture {};

// The methods are found by name, so renaming or dropping an export breaks callers even though
// everything still builds. A new export has to be added to the list by hand.
TEST_F(ItemMethodExports, EveryMethodIsExportedByName) {
  const char* names[] = {
      "FileItemObjectCount", "FileItemObjectName", "FileItemObjectDisplayName",
      "FileItemObjectAbsolutePath", "FileItemObjectNativePath", "FileItemObjectShortPath",
      "FileItemObjectURLPath", "FileItemObjectLength", "FileItemObjectExists",
      "FileItemObjectIsFolder", "FileItemObjectIsAlias", "FileItemObjectIsReadable",
      "FileItemObjectIsWriteable", "FileItemObjectLocked", "FileItemObjectVisible",
      "FileItemObjectOptionFlag", "FileItemObjectNumberPropertyA", "FileItemObjectNumberPropertyB",
      "FileItemObjectTextPropertyA", "FileItemObjectTextPropertyB", "FileItemObjectActionA",
      "FileItemObjectActionB", "FileItemObjectCreationDate", "FileItemObjectModificationDate",
      "FileItemObjectMacType", "FileItemObjectMacCreator", "FileItemObjectTypeName",
      "FileItemObjectLastError", "FileItemObjectSaveInfo", "FileItemObjectVolumeProbe",
      "FileItemObjectNameSet", "FileItemObjectLockedSet", "FileItemObjectVisibleSet",
      "FileItemObjectOptionFlagSet", "FileItemObjectTextPropertyASet",
      "FileItemObjectTextPropertyBSet", "FileItemObjectCreationDateSet",
      "FileItemObjectModificationDateSet", "FileItemObjectMacTypeSet",
      "FileItemObjectMacCreatorSet", "FileItemObjectLastErrorSet", "FileItemObjectDelete",
      "FileItemObjectCreateAsFolder", "FileItemObjectLaunch", "FileItemObjectLaunchWith",
      "FileItemObjectCopyTo", "FileItemObjectMoveTo", "FileItemObjectParent",
      "FileItemObjectChildResolved", "FileItemObjectChildUnresolved",
      "FileItemObjectChildAtResolved", "FileItemObjectChildAtUnresolved",
      "FileItemObjectFromPathResolved", "FileItemObjectFromPathUnresolved",
      "FileItemObjectFromCString", "FileItemObjectSpecialFolder", "FileItemObjectFromSaveInfo",
      "FileItemObjectAssignPath", "FileItemObjectAssignCopy", "FileItemObjectReset",
      "FileItemObjectNilCheck", "FileItemObjectOpenBinaryStream",
      "FileItemObjectCreateBinaryStream", "FileItemObjectCreateTextFile",
      "FileItemObjectAppendToTextFile", "FileItemObjectOpenTextFile", "FileItemObjectOpenPicture",
      "FileItemObjectSavePicture", "FileItemObjectSavePictureAs", "FileItemObjectCursor",
      "FileItemObjectServiceList", "FileItemObjectServiceFlagOff", "FileItemObjectServiceFlagOn",
      "FileItemObjectServiceValue", "FileItemObjectServiceObject", "FileItemObjectToControl",
      "FileItemObjectToControlFlagged"};
  // Makes a change of the list a deliberate one: an entry added or lost without changing 77 does
  // not compile.
  static_assert(sizeof(names) / sizeof(names[0]) == 77);
  // The function type is a placeholder, because the address is only looked up here and never
  // called; the real signatures differ.
  for (const char* name : names) Get<void (*)()>(name);
}

}  // namespace
