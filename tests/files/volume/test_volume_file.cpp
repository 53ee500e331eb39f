// Virtual volumes kept in one file: the format as pure code, and entries
// used through items on a real volume file.
#include "files/volume/volume_file_engine.h"

#include <windows.h>

#include <string>

#include "files/items/item_factories.h"
#include "tests/files/kept_items_test.h"

namespace {
using namespace std::string_literals;

// The tests rely on the positions: nodes[0] is the root with id 2, nodes[1] the folder docs,
// nodes[2] the file a.txt. The next id, 5, lies just above the highest one in use.
VolumeFileImage Sample() {
  VolumeFileImage image = VolumeFileEmpty("V", 10.0);
  image.nodes.push_back({3, 2, kVolumeFileFolderType, 11, 12, "docs", ""});
  image.nodes.push_back({4, 3, 0x54455854, 13, 14, "a.txt", "alpha"});
  image.nextId = 5;
  return image;
}

TEST(VolumeFileFormat, RoundTripsAndRefusesInconsistentVolumes) {
  const std::string good = VolumeFileEncode(Sample());
  VolumeFileImage back;
  ASSERT_TRUE(VolumeFileDecode(good, &back));
  ASSERT_EQ(back.nodes.size(), 3u);
  EXPECT_EQ(back.nodes[2].data, "alpha");
  EXPECT_EQ(back.nodes[2].modification, 14.0);

  // Encoding does not object to an inconsistent image, so each change reaches the decoder as
  // well-formed bytes with a single thing wrong.
  auto with = [](auto change) {
    VolumeFileImage image = Sample();
    change(image);
    return VolumeFileEncode(image);
  };
  // The first five rows damage the bytes: offset 4 holds the version, offsets 9 to 12 the count.
  // The others damage the image. The row adding "A.TXT" beside "a.txt" shows that names clash
  // regardless of case; it also raises the next id to 6, so that the name is the only reason to
  // refuse.
  struct {
    std::string bytes;
    const char* why;
  } const bad[] = {
      {"", "empty"},
      {good.substr(0, good.size() - 1), "cut short by one byte"},
      {good + "x", "bytes after the last entry"},
      {"VVol\x02"s + good.substr(5), "another version"},
      {good.substr(0, 9) + "\xFF\xFF\xFF\xFF"s + good.substr(13), "a count past the end"},
      {with([](VolumeFileImage& i) { i.nodes[2].parent = 9; }), "a missing parent"},
      {with([](VolumeFileImage& i) { i.nodes[2].parent = 4; }), "a parent that is no folder"},
      {with([](VolumeFileImage& i) { i.nodes[1].parent = 3; }), "a folder inside itself"},
      {with([](VolumeFileImage& i) { i.nodes.push_back({5, 3, 1, 0, 0, "A.TXT", ""}); i.nextId = 6; }),
       "two names in one folder"},
      {with([](VolumeFileImage& i) { i.nodes[2].id = 3; }), "a repeated id"},
      {with([](VolumeFileImage& i) { i.nodes[2].name.clear(); }), "an empty name"},
      {with([](VolumeFileImage& i) { i.nextId = 4; }), "a next id that is in use"},
      {with([](VolumeFileImage& i) { std::swap(i.nodes[0], i.nodes[1]); }), "the root not first"},
  };
  for (const auto& c : bad) {
    VolumeFileImage out;
    EXPECT_FALSE(VolumeFileDecode(c.bytes, &out)) << c.why;
  }
  // A two-folder cycle that never reaches the root.
  VolumeFileImage cycle = Sample();
  // Nodes 5 and 6 are each other's parent. Both parents exist and are folders, so checking one
  // link at a time finds nothing wrong; only following the links upwards shows that the root is
  // never reached.
  cycle.nodes.push_back({5, 6, kVolumeFileFolderType, 0, 0, "x", ""});
  cycle.nodes.push_back({6, 5, kVolumeFileFolderType, 0, 0, "y", ""});
  cycle.nextId = 7;
  VolumeFileImage out;
  EXPECT_FALSE(VolumeFileDecode(VolumeFileEncode(cycle), &out)) << "a cycle";
}

// Items pass through Keep, so the tests do not destroy them; streams are still destroyed by hand.
class VolumeFileTest : public KeptItemsTest {
 protected:
  FileSystemItem* Open(bool create = false) {
    return Keep(VolumeFileRootItem(OwnedString::Adopt(NewUtf8(tree_.PathUTF8(L"disk.vol"))), create));
  }
  FileSystemItem* Child(FileSystemItem* folder, const char* name) {
    return Keep(folder->Child(OwnedString::Adopt(NewUtf8(name)), 0));
  }
  static std::string ReadAll(FileSystemItem* item) {
    ByteStream* in = item->OpenStream(1);
    // The marker keeps an entry that cannot be opened apart from one that is empty.
    if (!in) return "<none>";
    std::string bytes;
    char buffer[64];
    uint32_t got = 0;
    while (in->Read(buffer, sizeof buffer, &got) && got) bytes.append(buffer, got);
    ByteStreamDestroy(in);
    return bytes;
  }
  static bool Write(FileSystemItem* item, const std::string& bytes) {
    ByteStream* out = item->CreateStream(OwnedString());
    if (!out) return false;
    // Close counts towards the result because stored data can still fail to reach the file at that
    // point. The stream is destroyed whether or not this succeeds.
    const bool ok = out->Write(bytes.data(), uint32_t(bytes.size())) && out->Close();
    ByteStreamDestroy(out);
    return ok;
  }
};

TEST_F(VolumeFileTest, EntriesBehaveLikeFilesAndFoldersAndPersist) {
  EXPECT_EQ(Open(false), nullptr) << "no volume file yet";
  FileSystemItem* root = Open(true);
  ASSERT_NE(root, nullptr);
  EXPECT_TRUE(root->IsFolder());
  FileSystemItem* docs = Child(root, "docs");
  ASSERT_TRUE(docs->CreateAsFolder());
  FileSystemItem* note = Child(docs, "note.txt");
  ASSERT_TRUE(Write(note, "hello volume"));
  EXPECT_EQ(note->Length(), 12);
  EXPECT_EQ(ReadAll(note), "hello volume");
  StringRecord* path = nullptr;
  note->NativePath(&path);
  EXPECT_EQ(Take(path), "disk.vol/docs/note.txt");
  EXPECT_EQ(docs->Count(), 1);

  // A native file copied in, and an entry moved out of a folder.
  tree_.File(L"outside.txt", "from outside");
  FileSystemItem* outside =
      Keep(NativeFileItemNew(OwnedString::Adopt(NewUtf8(tree_.PathUTF8(L"outside.txt"))), false, false, nullptr));
  FileSystemItem* copied = Child(root, "outside.txt");
  ASSERT_TRUE(outside->CopyTo(copied));
  EXPECT_EQ(ReadAll(copied), "from outside");
  // The target is an existing folder, so the entry goes into it under its own name, from
  // docs/note.txt to note.txt.
  ASSERT_TRUE(note->MoveTo(root));
  EXPECT_FALSE(note->Exists()) << "the item still names docs/note.txt";
  EXPECT_EQ(ReadAll(Child(root, "note.txt")), "hello volume");

  // All of it is in the file: another engine reads it back.
  FileSystemItem* again = Open(false);
  ASSERT_NE(again, nullptr);
  // The three are docs, outside.txt and the moved note.txt. Deleting docs below leaves two, since
  // the note is no longer inside it.
  EXPECT_EQ(again->Count(), 3);
  EXPECT_EQ(ReadAll(Child(again, "outside.txt")), "from outside");
  EXPECT_TRUE(Child(again, "docs")->Delete());
  EXPECT_EQ(again->Count(), 2);
}

TEST_F(VolumeFileTest, AFailedWriteLeavesTheFileAndTheVolumeAsTheyWere) {
  FileSystemItem* root = Open(true);
  ASSERT_NE(root, nullptr);
  FileSystemItem* kept = Child(root, "kept.txt");
  ASSERT_TRUE(Write(kept, "precious"));
  const std::string before = TempTree::Read(tree_.Path(L"disk.vol"));

  // The casts hold because Open builds its root item on a volume file, whose engine is of this
  // class.
  auto* engine = static_cast<VolumeFileEngine*>(
      VolumeObjectEngine(static_cast<VolumeEntryItem*>(root)->volume()));
  // Arms one failure only: after the failed Flush further down, the next Flush succeeds without
  // any reset.
  engine->FailNextWrite();
  EXPECT_FALSE(kept->Rename(OwnedString::Adopt(NewUtf8("gone.txt"))));
  EXPECT_TRUE(kept->Exists()) << "the engine kept the old state";
  EXPECT_EQ(TempTree::Read(tree_.Path(L"disk.vol")), before) << "the file was not touched";
  EXPECT_FALSE(TempTree::Exists(tree_.Path(L"disk.vol.new")));

  // Opened on the existing data, the stream starts at the beginning and overwrites without
  // cutting: "XX" over "precious" gives "XXecious", still eight bytes.
  ByteStream* out = kept->OpenStream(3);
  ASSERT_NE(out, nullptr);
  ASSERT_TRUE(out->Write("XX", 2));
  engine->FailNextWrite();
  EXPECT_FALSE(out->Flush());
  EXPECT_EQ(TempTree::Read(tree_.Path(L"disk.vol")), before);
  EXPECT_TRUE(out->Flush()) << "the data waits for the next flush";
  ByteStreamDestroy(out);
  EXPECT_EQ(ReadAll(kept), "XXecious");

  // A damaged file opens as nothing, and is left as it is.
  tree_.File(L"disk.vol", before.substr(0, before.size() - 3));
  // Even with create set, a file that does not decode must not be replaced by an empty volume; the
  // size check shows that it was left alone.
  EXPECT_EQ(Open(true), nullptr);
  EXPECT_EQ(TempTree::Read(tree_.Path(L"disk.vol")).size(), before.size() - 3);
}
}  // namespace
