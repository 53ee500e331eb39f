// VolumeEntryItem over an in-memory engine: a tree of nodes whose kind is
// the node's id (2 the root), so that records tell entries apart.
#include "files/volume/volume_entry_item.h"

#include <cmath>
#include <limits>
#include <map>
#include <string>

#include "tests/support/harness.h"
#include "tests/support/strings.h"

namespace {
constexpr uint32_t kText = 0x54455854;  // 'TEXT'

// The parent is the id of the containing node. The root has parent 0, an id given to no node, so
// looking up its parent finds nothing. The three numbers default to 0 so that a node can be
// written with its first four members alone.
struct Node {
  int32_t parent;
  std::string name;
  uint32_t type;
  std::string data;
  double creation = 0, modification = 0, length = 0;
};

// The nodes live in the test; the engine only works on them, so the test
// sees every change.
class TreeEngine final : public VolumeEngine {
 public:
  // The map is held by reference, so it must outlive the engine.
  explicit TreeEngine(std::map<int32_t, Node>* nodes) : nodes_(*nodes) {}
  int calls = 0;
  bool refuseMoves = false;

  // NewUtf8 makes a string for each record, so whoever ends up with the record has to release its
  // name, as SetUp does with rootRecord.
  static VolumeEntryRecord Record(int32_t id, const Node& n) {
    return {id, NewUtf8(n.name), n.type};
  }
  // The result tells whether the folder's id is known, not whether anything was found: an empty
  // folder gives true and an empty list.
  bool VolumeListFolder(const VolumeEntryRecord& folder, VolumeEntryList* out) noexcept override {
    ++calls;
    // The map is ordered by id, so children come out in ascending id order: for the root that is 3
    // ("a"), then 5 ("c").
    for (auto& [id, n] : nodes_)
      if (n.parent == folder.kind && id != folder.kind) out->push_back(VolumeEntry::Adopt(Record(id, n)));
    return nodes_.count(folder.kind) != 0;
  }
  // For an unknown id, out stays as the caller prepared it, and that is the only sign that the
  // entry is missing.
  void VolumeEntryInfoGet(VolumeEntryInfo* out, const VolumeEntryRecord& entry) noexcept override {
    auto it = nodes_.find(entry.kind);
    if (it == nodes_.end()) return;
    *out->entry.out() = Record(it->first, it->second);
    out->creation = it->second.creation;
    out->modification = it->second.modification;
    out->length = it->second.length;
  }
  // Only the dates and the length are copied; name, type and parent change through their own
  // calls. The length is a number apart from the data: node 4 holds "bee" but has length 0 until
  // one is set, and writing through a stream does not alter it.
  bool VolumeEntryInfoSet(const VolumeEntryInfo& info) noexcept override {
    auto it = nodes_.find(info.entry.record().kind);
    if (it == nodes_.end()) return false;
    it->second.creation = info.creation;
    it->second.modification = info.modification;
    it->second.length = info.length;
    return true;
  }
  // Siblings are not compared here as they are in rename and move, so a caller that wants names to
  // be unique looks for the entry first.
  void VolumeCreateEntry(VolumeEntryRecord* out, const VolumeEntryRecord& folder, StringRecord* name,
                         uint32_t type) noexcept override {
    const int32_t id = next_++;
    nodes_[id] = Node{folder.kind, Take(name), type, {}};
    *out = Record(id, nodes_[id]);
  }
  void VolumeCreateFolder(VolumeCreateResult* out, const VolumeEntryRecord& folder,
                          StringRecord* name) noexcept override {
    VolumeCreateEntry(out->entry.out(), folder, name, kVolumeFolderType);
    out->success = 1;
  }
  bool VolumeDeleteEntry(const VolumeEntryRecord& entry) noexcept override {
    return nodes_.erase(entry.kind) == 1;
  }
  // The comparison with siblings is exact, so names differing in case count as different. The
  // entry itself is skipped, which lets it be renamed to the name it already has.
  bool VolumeRenameEntry(VolumeEntryRecord* entry, StringRecord* name) noexcept override {
    auto it = nodes_.find(entry->kind);
    // The name is taken before the lookup can fail, so it is dealt with in the same way on every
    // path.
    const std::string text = Take(name);
    if (it == nodes_.end()) return false;
    for (auto& [id, n] : nodes_)
      if (id != entry->kind && n.parent == it->second.parent && n.name == text) return false;
    it->second.name = text;
    // The caller's record must follow the node: its old string is released before the pointer is
    // overwritten, or that string would leak.
    StringRelease(entry->name);
    entry->name = NewUtf8(text);
    return true;
  }
  // Only the parent id changes. Children refer to their folder by id, so a moved folder brings its
  // contents along. A different entry of the same name in the target blocks the move: node 4
  // cannot enter folder 5, where node 6 is also called "b".
  bool VolumeMoveEntry(const VolumeEntryRecord& entry, const VolumeEntryRecord& folder) noexcept override {
    if (refuseMoves) return false;
    auto it = nodes_.find(entry.kind);
    if (it == nodes_.end() || !nodes_.count(folder.kind)) return false;
    for (auto& [id, n] : nodes_)
      if (id != entry.kind && n.parent == folder.kind && n.name == it->second.name) return false;
    it->second.parent = folder.kind;
    return true;
  }
  void VolumeParentEntry(VolumeEntryRecord* out, const VolumeEntryRecord& entry) noexcept override {
    auto it = nodes_.find(entry.kind);
    if (it == nodes_.end() || entry.kind == kVolumeRootKind) return;
    auto parent = nodes_.find(it->second.parent);
    if (parent != nodes_.end()) *out = Record(parent->first, parent->second);
  }
  // Defined below NodeStream, because the body creates one and needs the complete type.
  VolumeEntryStream* VolumeOpenEntry(const VolumeEntryRecord& entry) noexcept override;
  bool VolumeSetEntryType(const VolumeEntryRecord& entry, uint32_t type) noexcept override {
    auto it = nodes_.find(entry.kind);
    if (it == nodes_.end()) return false;
    it->second.type = type;
    return true;
  }

 private:
  std::map<int32_t, Node>& nodes_;
  // Starts above the fixture's ids 2 to 6, so a created node cannot overwrite one of them.
  int32_t next_ = 100;
};

// Writes append to the node's data; reads are not needed here.
class NodeStream final : public VolumeEntryStream {
 public:
  explicit NodeStream(std::string* data) : data_(data) {}
  bool Read(void*, uint32_t, uint32_t* got) noexcept override {
    if (got) *got = 0;
    return false;
  }
  bool Write(const void* b, uint32_t n) noexcept override {
    data_->append(static_cast<const char*>(b), n);
    return true;
  }
  bool Close() noexcept override { return true; }
  bool Seek(int64_t) noexcept override { return true; }
  int64_t Length() noexcept override { return int64_t(data_->size()); }
  bool SetLength(int64_t) noexcept override { return false; }
  int64_t Position() noexcept override { return 0; }
  bool Flush() noexcept override { return true; }

 private:
  std::string* data_;
};

// The stream points straight into the node's string. A std::map does not move its elements when
// others are added or erased, so the pointer holds until this very entry is erased.
VolumeEntryStream* TreeEngine::VolumeOpenEntry(const VolumeEntryRecord& entry) noexcept {
  auto it = nodes_.find(entry.kind);
  if (it == nodes_.end() || it->second.type == kVolumeFolderType) return nullptr;
  return new NodeStream(&it->second.data);
}

// The tree is R (2) with folders a (3) and c (5), each holding a file "b" (4 and 6). The equal
// names provoke collisions, and the different data shows which file survived.
class VolumeItemTest : public LeakCheckedTest {
 protected:
  void SetUp() override {
    LeakCheckedTest::SetUp();
    nodes_ = {
        {2, {0, "R", kVolumeFolderType, {}}},
        {3, {2, "a", kVolumeFolderType, {}}},
        {4, {3, "b", kText, "bee"}},
        {5, {2, "c", kVolumeFolderType, {}}},
        {6, {5, "b", kText, "other bee"}},
    };
    // The fixture never deletes the engine; it passes it to the volume and keeps the pointer to
    // set refuseMoves later.
    engine_ = new TreeEngine(&nodes_);
    volume_ = VolumeObjectNew(engine_);
    ASSERT_NE(volume_, nullptr);
    VolumeEntryRecord rootRecord = TreeEngine::Record(2, nodes_[2]);
    root_ = VolumeEntryItemConstruct(storage_, volume_, &rootRecord);
    StringRelease(rootRecord.name);
  }
  void TearDown() override {
    // The root item was built in storage_, memory that belongs to the fixture, so it is ended with
    // Destroy(0) and not with ItemDestroy. It goes before the volume it was built on, and the base
    // class comes last, after everything made here is released.
    root_->Destroy(0);
    ObjectRelease(volume_);
    LeakCheckedTest::TearDown();
  }
  // root/<names...>, owned by the caller.
  FileSystemItem* At(std::initializer_list<const char*> names) {
    // Starting from a clone lets the loop destroy each item it steps away from without touching
    // root_.
    FileSystemItem* item = root_->Clone();
    for (const char* name : names) {
      FileSystemItem* child = item->Child(OwnedString::Adopt(NewUtf8(name)), 0);
      ItemDestroy(item);
      item = child;
    }
    return item;
  }
  static std::string PathOf(FileSystemItem* item) {
    StringRecord* path = nullptr;
    item->NativePath(&path);
    return Take(path);
  }
  // Gives 0 when nothing matches. Indexing nodes_ with that result would add an empty node under
  // 0, so a missing entry shows up as a failed comparison of its data.
  int32_t IdOf(int32_t parent, const std::string& name) {
    for (auto& [id, n] : nodes_)
      if (n.parent == parent && n.name == name) return id;
    return 0;
  }

  std::map<int32_t, Node> nodes_;
  TreeEngine* engine_ = nullptr;
  RuntimeObject* volume_ = nullptr;
  alignas(VolumeEntryItem) unsigned char storage_[sizeof(VolumeEntryItem)];
  VolumeEntryItem* root_ = nullptr;
};

TEST_F(VolumeItemTest, RootAndNavigation) {
  EXPECT_TRUE(root_->Exists());
  EXPECT_TRUE(root_->IsFolder());
  EXPECT_TRUE(root_->IsVolumeEntry());
  EXPECT_EQ(root_->Parent(), nullptr);
  // Only direct children count: a and c, not the two files inside them.
  EXPECT_EQ(root_->Count(), 2);
  FileSystemItem* b = At({"a", "b"});
  ASSERT_NE(b, nullptr);
  EXPECT_TRUE(b->Exists());
  EXPECT_FALSE(b->IsFolder());
  EXPECT_EQ(b->TypeCode(), kText);
  EXPECT_EQ(PathOf(b), "R/a/b");
  EXPECT_EQ(b->NumberPropertyB(), 4) << "the kind of the stored record";
  EXPECT_EQ(root_->NumberPropertyB(), 2);
  FileSystemItem* first = root_->ChildAt(0, 0);
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(first->IsFolder());
  EXPECT_EQ(root_->ChildAt(2, 0), nullptr);
  EXPECT_EQ(root_->ResolveAlias(0), root_) << "a volume entry is its own target";
  ItemDestroy(first);
  ItemDestroy(b);
}

TEST_F(VolumeItemTest, MissingChildIsCreatedOnceAsUnknownType) {
  // Child gives an item for a name that has no entry yet; the entry appears only with
  // CreateStream.
  FileSystemItem* n = At({"a", "new"});
  ASSERT_NE(n, nullptr);
  EXPECT_FALSE(n->Exists());
  EXPECT_EQ(n->TypeCode(), kUnknownTypeCode);
  EXPECT_EQ(n->Length(), 0);
  EXPECT_FALSE(n->SetLength(4)) << "setters need an existing entry";
  ByteStream* out = n->CreateStream(OwnedString());
  ASSERT_NE(out, nullptr);
  EXPECT_NE(out->swap, 0) << "a created stream has the byte order of an opened one";
  EXPECT_EQ(out->swapDoubles, 1);
  EXPECT_TRUE(out->Write("xy", 2));
  ByteStreamDestroy(out);
  EXPECT_TRUE(n->Exists());
  EXPECT_EQ(n->TypeCode(), kUnknownTypeCode);
  EXPECT_EQ(nodes_[IdOf(3, "new")].data, "xy");
  EXPECT_EQ(n->CreateStream(OwnedString()), nullptr) << "a second create finds the entry";
  ItemDestroy(n);

  FileSystemItem* folder = At({"a"});
  EXPECT_EQ(folder->OpenStream(1), nullptr) << "a folder has no data";
  ItemDestroy(folder);
  FileSystemItem* b = At({"a", "b"});
  ByteStream* in = b->OpenStream(1);
  ASSERT_NE(in, nullptr);
  EXPECT_NE(in->swap, 0);
  EXPECT_EQ(in->swapDoubles, 1);
  EXPECT_EQ(static_cast<VolumeEntryStream*>(in)->volume(), volume_) << "the stream holds the volume";
  ByteStreamDestroy(in);
  ItemDestroy(b);
}

TEST_F(VolumeItemTest, LengthsAreClampedToUnsignedCounts) {
  struct {
    double stored;
    uint64_t expected;
    const char* why;
  } const cases[] = {
      {12.0, 12, "an ordinary length"},
      {9223372036854775808.0, uint64_t(1) << 63, "2^63 comes back as that unsigned value"},
      {-5.0, 0, "negative lengths are clamped"},
      {std::numeric_limits<double>::quiet_NaN(), 0, "NaN is clamped"},
      {1e30, UINT64_MAX, "beyond 2^64 gives the largest count"},
  };
  FileSystemItem* b = At({"a", "b"});
  for (const auto& c : cases) {
    // The node is changed behind the item's back, so this also shows that Length asks the engine
    // again instead of keeping an earlier answer.
    nodes_[4].length = c.stored;
    EXPECT_EQ(uint64_t(b->Length()), c.expected) << c.why;
  }
  EXPECT_TRUE(b->SetLength(-1));
  // A double has 53 significant bits, so 2^64 - 1 cannot be held exactly and rounds up to 2^64,
  // which is 18446744073709551616.
  EXPECT_EQ(nodes_[4].length, 18446744073709551616.0) << "int64 -1 is stored as 2^64 - 1";
  EXPECT_TRUE(b->SetModificationDate(1234.5));
  EXPECT_EQ(b->ModificationDate(), 1234.5);
  ItemDestroy(b);
}

TEST_F(VolumeItemTest, MoveTable) {
  // The rows run in order on one tree, and later ones need the earlier results. Row 2 turns node 4
  // into a/renamed, row 3 puts node 6 in its place, and row 4 finds node 6 again through a name
  // that differs only in case, leaving its spelling as it was.
  struct {
    std::initializer_list<const char*> source, destination;
    int32_t parent;
    const char* name;
    bool ok;
    const char* why;
  } const cases[] = {
      {{"a", "b"}, {"c"}, 5, "b", false, "into a folder holding a b of its own: the engine refuses, nothing lost"},
      {{"a", "b"}, {"a", "renamed"}, 3, "renamed", true, "to a new name in the same folder"},
      {{"c", "b"}, {"a", "renamed"}, 3, "renamed", true, "onto an existing file: it is replaced"},
      {{"a", "renamed"}, {"a", "RENAMED"}, 3, "renamed", true, "onto itself through another item"},
  };
  for (const auto& c : cases) {
    FileSystemItem* source = At(c.source);
    FileSystemItem* destination = At(c.destination);
    const bool ok = source->MoveTo(destination);
    EXPECT_EQ(ok, c.ok) << c.why;
    EXPECT_NE(IdOf(c.parent, c.name), 0) << c.why;
    ItemDestroy(source);
    ItemDestroy(destination);
  }
  // Every piece of data is still somewhere: only the replaced file went.
  std::map<std::string, int> data;
  for (auto& [id, n] : nodes_) ++data[n.data];
  EXPECT_EQ(data.count("other bee"), 1u);
  EXPECT_EQ(data.count("bee"), 0u) << "the replaced file";
  // Nodes 2, 3, 5 and 6 remain; node 4 was the one replaced.
  EXPECT_EQ(nodes_.size(), 4u);
}

TEST_F(VolumeItemTest, FailedMoveOntoAFileLosesNeither) {
  // This stops VolumeMoveEntry alone. Renaming and deleting still work, so the test would notice a
  // destination that was renamed or deleted before the move failed.
  engine_->refuseMoves = true;
  FileSystemItem* source = At({"c", "b"});
  FileSystemItem* destination = At({"a", "b"});
  EXPECT_FALSE(source->MoveTo(destination));
  EXPECT_EQ(nodes_[IdOf(3, "b")].data, "bee") << "the destination is back under its name";
  EXPECT_EQ(nodes_[IdOf(5, "b")].data, "other bee");
  ItemDestroy(source);
  ItemDestroy(destination);
}

TEST_F(VolumeItemTest, RenameDeleteAndFolders) {
  FileSystemItem* b = At({"a", "b"});
  EXPECT_TRUE(b->Rename(OwnedString::Adopt(NewUtf8("z"))));
  EXPECT_EQ(PathOf(b), "R/a/z");
  EXPECT_TRUE(b->Exists()) << "the item follows its new name";
  EXPECT_TRUE(b->Delete());
  EXPECT_FALSE(b->Exists());
  EXPECT_FALSE(b->Delete());
  ItemDestroy(b);
  FileSystemItem* d = At({"d"});
  EXPECT_TRUE(d->CreateAsFolder());
  EXPECT_TRUE(d->IsFolder());
  EXPECT_FALSE(d->CreateAsFolder()) << "it exists now";
  EXPECT_FALSE(d->SetLength(1)) << "a folder has no length to set";
  ItemDestroy(d);
}

TEST_F(VolumeItemTest, AnItemWithoutEngineGivesNeutralResults) {
  VolumeEntryRecord record = {kVolumeRootKind, NewUtf8("R"), kVolumeFolderType};
  alignas(VolumeEntryItem) unsigned char storage[sizeof(VolumeEntryItem)];
  VolumeEntryItem* orphan = VolumeEntryItemConstruct(storage, nullptr, &record);
  EXPECT_FALSE(orphan->Exists());
  EXPECT_EQ(orphan->Count(), 0);
  EXPECT_EQ(orphan->TypeCode(), kUnknownTypeCode);
  orphan->Destroy(0);

  record.kind = 7;
  // Announced before the construction, which is the call expected to raise the check. This time
  // there is a volume, so the refusal comes from the record.
  ExpectChecks(1);
  VolumeEntryItem* wrong = VolumeEntryItemConstruct(storage, volume_, &record);
  EXPECT_FALSE(wrong->Exists()) << "an entry of another kind is refused";
  wrong->Destroy(0);
  // Both items were built from this one record, yet its name is released once, here, by the test
  // that made it.
  StringRelease(record.name);
}
}  // namespace
