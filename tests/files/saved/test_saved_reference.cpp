// Saved references of real items: round trips, a base folder moved with its
// file, and the way the application meets them (ItemObjectFromText).
#include "files/saved/saved_reference.h"

#include <windows.h>

#include "files/items/file_item_object.h"
#include "files/items/item_factories.h"
#include "files/saved/save_info_format.h"
#include "tests/files/kept_items_test.h"

namespace {
// Saves real file items as blobs and reads them back, with the base folder present, absent,
// renamed or on another drive. Item and Read pass what they make through Keep, so the tests work
// with plain pointers and do not destroy them. Blob runs an item's SaveInfo and returns the bytes,
// which a test can inspect, hold across changes on disk and hand to Read with a different base.
// Later tests read handwritten blobs and go through the object the application uses.
class SavedReferenceTest : public KeptItemsTest {
 protected:
  NativeFileItem* Item(const std::wstring& relative) {
    return static_cast<NativeFileItem*>(Keep(NativeFileItemNew(
        OwnedString::Adopt(NewUtf8(tree_.PathUTF8(relative))), false, false, nullptr)));
  }
  static std::string Blob(NativeFileItem* item, FileSystemItem* base, int32_t mode) {
    StringRecord* blob = nullptr;
    item->SaveInfo(&blob, base, mode);
    return Take(blob);
  }
  // The bytes are tagged Unknown because a blob is binary data, not text. A null from the reader
  // comes through as null, which the tests use as the sign of a refused blob.
  NativeFileItem* Read(FileSystemItem* base, const std::string& blob) {
    return static_cast<NativeFileItem*>(
        Keep(NativeFileItemFromSaveInfo(base, NewBytes(blob, Encoding::Unknown))));
  }
};

TEST_F(SavedReferenceTest, EveryModeRoundTrips) {
  tree_.Folder(L"base");
  tree_.Folder(L"base\\sub");
  tree_.File(L"base\\sub\\f.txt", "f");
  NativeFileItem* file = Item(L"base\\sub\\f.txt");
  NativeFileItem* base = Item(L"base");
  // Mode 0 stores both paths, 1 the relative one and 2 the absolute one; with the base in place
  // all three must lead to the same file.
  for (int32_t mode : {0, 1, 2}) {
    NativeFileItem* back = Read(base, Blob(file, base, mode));
    ASSERT_NE(back, nullptr) << "mode " << mode;
    EXPECT_EQ(back->path(), file->path()) << "mode " << mode;
    EXPECT_TRUE(back->Exists());
  }
  NativeFileItem* self = Read(base, Blob(base, base, 1));
  ASSERT_NE(self, nullptr);
  EXPECT_EQ(self->path(), base->path()) << "a folder saved against itself is itself, not its own child";

  StringRecord* blob = nullptr;
  // Mode 1 asks for a relative path, but there is no base to build it from. Byte 5, after four
  // magic bytes and the version, is the mode actually written.
  file->SaveInfo(&blob, nullptr, 1);
  EXPECT_EQ(StringEncodingTag(blob), Encoding::Unknown);
  EXPECT_EQ(BytesOf(blob)[5], 2) << "no base forces mode 2";
  NativeFileItem* absolute = Read(nullptr, Take(blob));
  ASSERT_NE(absolute, nullptr);
  EXPECT_EQ(absolute->path(), file->path());
}

TEST_F(SavedReferenceTest, ABlobMovedWithItsBaseResolvesRelative) {
  tree_.Folder(L"doc");
  tree_.File(L"doc\\data.txt", "d");
  NativeFileItem* base = Item(L"doc");
  // Made while the folder is still called doc, with both paths inside. After the rename the stored
  // absolute path leads nowhere, so the file can be found through the relative path and the new
  // base alone.
  const std::string blob = Blob(Item(L"doc\\data.txt"), base, 0);
  ASSERT_TRUE(MoveFileW(tree_.Path(L"doc").c_str(), tree_.Path(L"moved").c_str()));
  NativeFileItem* found = Read(Item(L"moved"), blob);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(std::string(found->path()), tree_.PathUTF8(L"moved\\data.txt"));
  EXPECT_TRUE(found->Exists());

  // Neither path exists: the relative one wins.
  ASSERT_TRUE(DeleteFileW(tree_.Path(L"moved\\data.txt").c_str()));
  // With the file deleted, existence can no longer decide between the two paths, and an item for a
  // missing file still comes back.
  NativeFileItem* ghost = Read(Item(L"moved"), blob);
  ASSERT_NE(ghost, nullptr);
  EXPECT_EQ(std::string(ghost->path()), tree_.PathUTF8(L"moved\\data.txt"));
}

TEST_F(SavedReferenceTest, AnotherDriveFallsBackToTheAbsolutePath) {
  NativeFileItem* distant = static_cast<NativeFileItem*>(
      Keep(NativeFileItemNew(OwnedString::Adopt(NewUtf8("Q:\\far\\x.txt")), false, false, nullptr)));
  // Q: shares no root with the base, so the requested mode 1 cannot be kept.
  const std::string blob = Blob(distant, Item(L""), 1);
  EXPECT_EQ(blob[5], 2) << "no relative path exists: the blob holds the absolute one";
  NativeFileItem* back = Read(Item(L""), blob);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(std::string(back->path()), "Q:\\far\\x.txt");
}

TEST_F(SavedReferenceTest, ReadingRulesForOddBlobs) {
  using namespace std::string_literals;
  // A type 0 record of length 0, which ends the list.
  const std::string end = "\x00\x00\x00\x00\x00\x00"s;
  for (char mode : {'\x00', '\x01', '\x02'}) {
    // Adding a char appends exactly one byte, even when the mode is zero.
    NativeFileItem* empty = Read(Item(L""), "\x00\xF1\xD1\x73\x01"s + mode + end);
    // Type 0 first: an item with no path, in every mode.
    ASSERT_NE(empty, nullptr) << "mode " << int(mode);
    EXPECT_TRUE(empty->path().empty()) << "no path record: no path";
    EXPECT_FALSE(empty->Exists());
    EXPECT_FALSE(empty->Delete()) << "an item without a path is safe to use";
    EXPECT_FALSE(empty->IsReadable());
  }
  // One record of type 2 with five bytes. The literal is split after \x05 because the "a" would
  // otherwise be read as part of the escape.
  const std::string relativeOnly = "\x00\xF1\xD1\x73\x01\x01\x02\x00\x00\x00\x00\x05" "a\\b.c"s + end;
  NativeFileItem* bare = Read(nullptr, relativeOnly);
  ASSERT_NE(bare, nullptr);
  EXPECT_EQ(std::string(bare->path()), "a\\b.c") << "without a base the relative text is the path";
  std::string climb;
  // Forty steps up are more than the depth of the base folder.
  for (int i = 0; i < 40; ++i) climb += "..\\";
  climb += "x";
  EXPECT_EQ(Read(Item(L""), SaveInfoEncode(SaveInfoMode::RelativeOnly, "", climb, 0, 0)), nullptr)
      << "a relative path above the base's root names nothing";

  // Record 3 sets rootFlag and record 4 sets invalid. There is no path record, and the blob still
  // yields an item.
  const std::string flags = "\x00\xF1\xD1\x73\x01\x02\x03\x00\x00\x00\x00\x01\x01\x04\x00\x00\x00\x00\x01\x01"s + end;
  NativeFileItem* flagged = Read(nullptr, flags);
  ASSERT_NE(flagged, nullptr);
  EXPECT_EQ(flagged->rootFlag, 1);
  EXPECT_EQ(flagged->invalid, 1);
  EXPECT_EQ(flagged->CreateStream(OwnedString()), nullptr) << "an invalid item makes nothing";
  EXPECT_EQ(NativeFileItemFromSaveInfo(nullptr, NewAscii("not a blob")), nullptr);
  // Unlike the blobs above that begin with type 0 and yield an item without a path, two empty
  // paths in mode 0 yield no item.
  const std::string bothEmpty = SaveInfoEncode(SaveInfoMode::RelativeAndAbsolute, "", "", 0, 0);
  EXPECT_EQ(Read(Item(L""), bothEmpty), nullptr) << "mode 0 against a base with no usable path";
}

TEST_F(SavedReferenceTest, TheApplicationMeetsSavedReferencesAsItemObjects) {
  tree_.File(L"kept.txt", "k");
  const std::string blob = Blob(Item(L"kept.txt"), nullptr, 2);
  RuntimeObject* object = ItemObjectFromText(3, NewBytes(blob, Encoding::Unknown));
  ASSERT_NE(object, nullptr);
  // This item is reached through the object and is not passed to Keep, so its path is compared
  // before the object is released.
  auto* item = static_cast<NativeFileItem*>(FileItemObjectItem(object));
  EXPECT_EQ(std::string(item->path()), tree_.PathUTF8(L"kept.txt"));
  ObjectRelease(object);
  FileSystemItem* direct = Keep(FileItemFromSaveInfo(NewBytes(blob, Encoding::Unknown)));
  ASSERT_NE(direct, nullptr);
  EXPECT_TRUE(direct->Exists());
}
}  // namespace
