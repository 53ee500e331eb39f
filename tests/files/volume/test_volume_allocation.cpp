// Lack of memory in the virtual-volume items over the library's volume
// file. A change either reaches the file whole and is reported, or leaves
// the file byte for byte as it was (no new file left beside it) and the
// engine with it; the items used stay usable (the same change then works),
// and the file opens afresh and reads back every entry. A derived item or
// text is of the right entry or is none.
#include <windows.h>

#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "files/items/item_factories.h"
#include "files/native/native_file_item.h"
#include "files/volume/volume_file_engine.h"
#include "tests/files/item_sweep_test.h"
#include "tests/files/temp_tree.h"

namespace {

// Repeats changes, openings and questions on a small volume while an allocation failure, placed by
// the number the sweep passes in, hits the step under test. Start writes the encoded seed into a
// fresh folder and opens its root item; the acting items are found from there, and only the step
// itself runs inside the failing window. The outcome is then read from two sides, the bytes on
// disk and a walk through the items, and both must agree. The tables of changes and questions
// supply the cases, and expected volumes come from editing the seed.
constexpr uint32_t kText = 0x54455854;  // 'TEXT'

// The volume every run starts from: ids 3 to 6, the next free id 7.
VolumeFileImage Seed() {
  VolumeFileImage image = VolumeFileEmpty("disk.vol", 10.0);
  // The fields are id, parent, type, creation, modification, name and data. The dates all differ,
  // so a value taken from the wrong entry or the wrong field shows up.
  image.nodes.push_back({3, 2, kVolumeFileFolderType, 11, 12, "docs", ""});
  image.nodes.push_back({4, 3, kText, 13, 14, "a.txt", "alpha"});
  image.nodes.push_back({5, 2, kText, 15, 16, "b.txt", "beta"});
  image.nodes.push_back({6, 2, kVolumeFileFolderType, 17, 18, "empty", ""});
  // The nodes are pushed in directly, so the next id is set by hand; Add counts on from it.
  image.nextId = 7;
  return image;
}
// Must equal the seed's nextId: Describe tells seed entries from new ones by it.
constexpr uint32_t kSeedNextId = 7;

// Highest byte first: 0x54455854 gives "TEXT".
std::string TypeText(uint32_t type) {
  std::string text;
  for (int shift = 24; shift >= 0; shift -= 8) text.push_back(char(type >> shift));
  return text;
}

// Climbs to the root and leaves the root's own name out, so entry 4 gives "docs/a.txt".
std::string PathIn(const VolumeFileImage& image, const VolumeFileNode& node) {
  std::string path = node.name;
  for (const VolumeFileNode* up = image.Find(node.parent); up && up->id != kVolumeFileRootId;
       up = image.Find(up->parent))
    path = up->name + "/" + path;
  return path;
}

// One line per entry below the root, in path order: type, data, and the
// times of the entries the seed had (`modification`: the modification time
// too; writing data stamps it with the time of day).
std::string Describe(const VolumeFileImage& image, bool modification) {
  // The map sorts by path, so the order of nodes in the file does not matter to a comparison. Ids
  // are left out of the text as well, since a repeated change may use other ones.
  std::map<std::string, std::string> lines;
  for (const VolumeFileNode& node : image.nodes) {
    if (node.id == kVolumeFileRootId) continue;
    std::string line = TypeText(node.type) + " " + node.data;
    // An entry made during a test carries times that can't be foretold, so only seed entries show
    // theirs.
    if (node.id < kSeedNextId) {
      char times[64];
      std::snprintf(times, sizeof times, " c=%g", node.creation);
      line += times;
      if (modification) {
        std::snprintf(times, sizeof times, " m=%g", node.modification);
        line += times;
      }
    }
    lines[PathIn(image, node)] = line;
  }
  std::string text;
  for (const auto& [path, line] : lines) text += path + ": " + line + "; ";
  return text;
}

// A stream that can't be opened gives a marker text, so it is not mistaken for an empty entry. A
// read that fails ends the loop like the end of the data, and the short text then differs from
// what is expected.
std::string ReadAll(FileSystemItem* item) {
  ByteStream* in = item->OpenStream(1);
  if (!in) return "<no stream>";
  std::string bytes;
  char buffer[64];
  uint32_t got = 0;
  while (in->Read(buffer, sizeof buffer, &got) && got) bytes.append(buffer, got);
  ByteStreamDestroy(in);
  return bytes;
}

// Path -> data ("/" for a folder) of everything below a folder item, read
// through the items.
void Walk(FileSystemItem* folder, const std::string& prefix,
          std::map<std::string, std::string>* out) {
  const int32_t count = folder->Count();
  for (int32_t i = 0; i < count; ++i) {
    HeldItem child(folder->ChildAt(i, 0));
    // A child that is counted but can't be had is recorded, not skipped, so the comparison fails
    // instead of passing on a shorter list.
    if (!child) {
      (*out)[prefix + "<missing child>"] = "";
      continue;
    }
    StringRecord* name = nullptr;
    child->Name(&name);
    const std::string path = prefix + Take(name);
    if (child->IsFolder()) {
      (*out)[path] = "/";
      Walk(child.get(), path + "/", out);
    } else {
      (*out)[path] = ReadAll(child.get());
    }
  }
}

// Gives the same format as DescribeData, path=data with "/" for a folder; the two are compared as
// text, so a change to one needs the same change in the other.
std::string DescribeThroughItems(FileSystemItem* root) {
  std::map<std::string, std::string> entries;
  Walk(root, "", &entries);
  std::string text;
  for (const auto& [path, data] : entries) text += path + "=" + data + "; ";
  return text;
}

// The counterpart of DescribeThroughItems, built from a decoded image without asking the items.
std::string DescribeData(const VolumeFileImage& image) {
  std::map<std::string, std::string> entries;
  for (const VolumeFileNode& node : image.nodes)
    if (node.id != kVolumeFileRootId)
      entries[PathIn(image, node)] = node.type == kVolumeFileFolderType ? "/" : node.data;
  std::string text;
  for (const auto& [path, data] : entries) text += path + "=" + data + "; ";
  return text;
}

class VolumeSweep : public ItemSweepTest {
 protected:
  void SetUp() override {
    ItemSweepTest::SetUp();
    // These are the names the tests here pass to SweepText.
    KeepTexts({"c.txt", "new", "n.bin", "a.txt", "x"});
  }
  // A volume file of the seed, a native file beside it, and the root item.
  struct Run {
    TempTree tree;
    // Declared after the tree so that it is destroyed first: the volume is let go before its
    // folder is deleted.
    HeldItem root;
    std::wstring file() const { return tree.Path(L"disk.vol"); }
    std::string OnDisk() const { return TempTree::Read(file()); }
    // Follows the path one name at a time from a clone of the root, so an empty path gives the
    // root itself. For "docs/a.txt" the slash is at 4, the next name starts at 5 and ends at 10,
    // and position 11 ends the loop. The last name need not exist yet: the move onto docs/b2.txt
    // starts from such an item.
    HeldItem Entry(const std::string& path) const {
      HeldItem item(root->Clone());
      size_t at = 0;
      while (item && !path.empty() && at <= path.size()) {
        const size_t slash = std::min(path.find('/', at), path.size());
        item.reset(item->Child(Utf8Text(path.substr(at, slash - at)), 0));
        at = slash + 1;
      }
      return item;
    }
    // The file need not exist either: out.txt is only made by the change that copies to it.
    HeldItem Native(const std::wstring& relative) const {
      return HeldItem(NativeFileItemNew(Utf8Text(tree.PathUTF8(relative)), false, false, nullptr));
    }
  };
  // The volume file must be on disk before the root item opens it. The result is not checked here,
  // so callers test run.root first.
  static void Start(Run& run) {
    run.tree.File(L"disk.vol", VolumeFileEncode(Seed()));
    run.tree.File(L"outside.txt", "from outside");
    run.root.reset(VolumeFileRootItem(Utf8Text(UTF8FromWide(run.file())), false));
  }
  // Bytes that don't decode give a text that no description equals, so a damaged file fails the
  // comparison.
  static std::string Decoded(const std::string& bytes, bool modification) {
    VolumeFileImage image;
    if (!VolumeFileDecode(bytes, &image)) return "<no volume>";
    return Describe(image, modification);
  }
};

// ---- Changes ----------------------------------------------------------------------

// What a change leaves besides the entries, where a row needs more than
// the defaults.
struct Also {
  bool stampsData = false;  // writing data stamps the time: modification times not compared
  // A step that fails after the volume changed is undone by a change of its
  // own: the entries are as they were, the next free id need not be.
  bool undone = false;
  const char* nativeAfter = nullptr;  // outside.txt afterwards (null: unchanged)
  const char* nativeCopy = nullptr;   // out.txt beside the volume afterwards (null: none)
  const char* pathAfter = nullptr;    // the acting item's path after success (null: not read)
};

// One row of the change test. The entries become items in the same order, with items[0] as the one
// that acts. After a failure, act is called a second time on the same items, so it must not use up
// anything it needs again.
struct Change {
  const char* what;
  std::vector<std::string> entries;  // made first: paths in the volume, or "native:<name>"
  std::function<bool(std::vector<HeldItem>& items)> act;
  std::function<void(VolumeFileImage&)> expect;  // the seed as the change leaves it
  Also also = {};
};

// The pointer leads into the node vector, so it must be fetched anew after Remove or Add has
// changed that vector.
VolumeFileNode* NodeAt(VolumeFileImage& image, uint32_t id) { return image.Find(id); }
// The survivors are collected while the image is still whole, because whether an entry lies within
// another depends on its parents being there. Removing 3 takes entry 4 along.
void Remove(VolumeFileImage& image, uint32_t id) {
  std::vector<VolumeFileNode> kept;
  for (VolumeFileNode& node : image.nodes)
    if (!image.IsWithin(node.id, id)) kept.push_back(node);
  image.nodes = kept;
}
// Takes the next free id, which is at least kSeedNextId, so Describe leaves the two zero times
// out.
void Add(VolumeFileImage& image, uint32_t parent, uint32_t type, const char* name,
         const char* data) {
  image.nodes.push_back({image.nextId++, parent, type, 0, 0, name, data});
}

// Close counts towards the result, since a write can still fail there. The stream is destroyed on
// either path, and after a failed write Close is not called.
bool WriteAnew(FileSystemItem* item, const std::string& bytes) {
  ByteStream* out = item->CreateStream(OwnedString());
  if (!out) return false;
  const bool ok = out->Write(bytes.data(), uint32_t(bytes.size())) && out->Close();
  ByteStreamDestroy(out);
  return ok;
}

const Change kChanges[] = {
    {"rename an entry", {"docs/a.txt"},
     [](std::vector<HeldItem>& i) { return i[0]->Rename(SweepText("c.txt")); },
     [](VolumeFileImage& v) { NodeAt(v, 4)->name = "c.txt"; },
     {.pathAfter = "disk.vol/docs/c.txt"}},
    {"delete a file entry", {"b.txt"},
     [](std::vector<HeldItem>& i) { return i[0]->Delete(); },
     [](VolumeFileImage& v) { Remove(v, 5); }},
    {"delete a folder entry with its contents", {"docs"},
     [](std::vector<HeldItem>& i) { return i[0]->Delete(); },
     [](VolumeFileImage& v) { Remove(v, 3); }},
    {"delete a folder by walking it", {"docs"},
     [](std::vector<HeldItem>& i) { return i[0]->DeleteAll(); },
     [](VolumeFileImage& v) { Remove(v, 3); }},
    {"make a folder as a child", {""},
     [](std::vector<HeldItem>& i) {
       // The item comes before the entry it names. Getting no item counts as a failed change, like
       // a failed CreateAsFolder.
       HeldItem child(i[0]->Child(SweepText("new"), 0));
       return child && child->CreateAsFolder();
     },
     [](VolumeFileImage& v) { Add(v, 2, kVolumeFileFolderType, "new", ""); }},
    {"write a new entry through a child", {"empty"},
     [](std::vector<HeldItem>& i) {
       HeldItem child(i[0]->Child(SweepText("n.bin"), 0));
       return child && WriteAnew(child.get(), "payload");
     },
     [](VolumeFileImage& v) { Add(v, 6, kUnknownTypeCode, "n.bin", "payload"); }},
    {"overwrite an entry's data", {"b.txt"},
     [](std::vector<HeldItem>& i) {
       ByteStream* s = i[0]->OpenStream(3);
       if (!s) return false;
       // Two bytes written at the start leave the rest in place, so "beta" becomes "BEta" and is
       // not cut to "BE".
       const bool ok = s->Write("BE", 2) && s->Close();
       ByteStreamDestroy(s);
       return ok;
     },
     [](VolumeFileImage& v) { NodeAt(v, 5)->data = "BEta"; }, {.stampsData = true}},
    {"set the creation date", {"b.txt"},
     [](std::vector<HeldItem>& i) { return i[0]->SetCreationDate(99.0); },
     [](VolumeFileImage& v) { NodeAt(v, 5)->creation = 99.0; }},
    {"set the modification date", {"b.txt"},
     [](std::vector<HeldItem>& i) { return i[0]->SetModificationDate(98.0); },
     [](VolumeFileImage& v) { NodeAt(v, 5)->modification = 98.0; }},
    {"cut an entry's length", {"docs/a.txt"},
     [](std::vector<HeldItem>& i) { return i[0]->SetLength(2); },
     [](VolumeFileImage& v) { NodeAt(v, 4)->data = "al"; }},
    {"set the type code", {"b.txt"},
     [](std::vector<HeldItem>& i) { return i[0]->SetTypeCode(0x44415441); },
     [](VolumeFileImage& v) { NodeAt(v, 5)->type = 0x44415441; }},
    {"move an entry into a folder", {"docs/a.txt", "empty"},
     [](std::vector<HeldItem>& i) { return i[0]->MoveTo(i[1].get()); },
     [](VolumeFileImage& v) { NodeAt(v, 4)->parent = 6; }},
    {"move an entry onto a new name", {"b.txt", "docs/b2.txt"},
     [](std::vector<HeldItem>& i) { return i[0]->MoveTo(i[1].get()); },
     [](VolumeFileImage& v) {
       // A move inside the volume keeps the entry with its dates and data; only parent and name
       // change.
       NodeAt(v, 5)->parent = 3;
       NodeAt(v, 5)->name = "b2.txt";
     }},
    {"move an entry onto an existing file", {"b.txt", "docs/a.txt"},
     [](std::vector<HeldItem>& i) { return i[0]->MoveTo(i[1].get()); },
     [](VolumeFileImage& v) {
       // The entry in the way goes and the moved one takes its name. Entry 5 is looked up after
       // the removal, which replaces the node vector.
       Remove(v, 4);
       NodeAt(v, 5)->parent = 3;
       NodeAt(v, 5)->name = "a.txt";
     }},
    {"copy an entry into a folder", {"b.txt", "empty"},
     [](std::vector<HeldItem>& i) { return i[0]->CopyTo(i[1].get()); },
     [](VolumeFileImage& v) { Add(v, 6, kText, "b.txt", "beta"); }, {.undone = true}},
    {"copy a native file into the volume", {"native:outside.txt", "empty"},
     [](std::vector<HeldItem>& i) { return i[0]->CopyTo(i[1].get()); },
     [](VolumeFileImage& v) { Add(v, 6, kUnknownTypeCode, "outside.txt", "from outside"); },
     {.undone = true}},
    {"move a native file into the volume", {"native:outside.txt", ""},
     [](std::vector<HeldItem>& i) { return i[0]->MoveTo(i[1].get()); },
     [](VolumeFileImage& v) { Add(v, 2, kUnknownTypeCode, "outside.txt", "from outside"); },
     {.undone = true, .nativeAfter = "<missing>"}},
    {"copy an entry out to a native file", {"b.txt", "native:out.txt"},
     [](std::vector<HeldItem>& i) { return i[0]->CopyTo(i[1].get()); },
     [](VolumeFileImage&) {}, {.nativeCopy = "beta"}},
    {"move an entry out to a native file", {"b.txt", "native:out.txt"},
     [](std::vector<HeldItem>& i) { return i[0]->MoveTo(i[1].get()); },
     [](VolumeFileImage& v) { Remove(v, 5); }, {.nativeCopy = "beta"}},
};

TEST_F(VolumeSweep, AChangeReachesTheFileWholeOrLeavesItAsItWas) {
  const std::string seedBytes = VolumeFileEncode(Seed());
  for (const Change& change : kChanges) {
    SCOPED_TRACE(change.what);
    VolumeFileImage after = Seed();
    change.expect(after);
    const bool stamps = change.also.stampsData;
    // Modification times are left out on both sides when the change stamps the time of day, as no
    // fixed value could match.
    const std::string expected = Describe(after, !stamps);
    Sweep(change.what, [&](int32_t n) {
      // Every step of the sweep gets its own folder and volume, since the one before may have
      // changed them.
      Run run;
      Start(run);
      ASSERT_NE(run.root, nullptr);
      std::vector<HeldItem> items;
      for (const std::string& path : change.entries) {
        // The search is limited to position 0, so this is a test for the prefix; its seven
        // characters are cut off below.
        const bool native = path.rfind("native:", 0) == 0;
        items.push_back(native ? run.Native(WideFromUTF8(path.substr(7))) : run.Entry(path));
        ASSERT_NE(items.back(), nullptr) << path;
      }
      // The error of the acting item is checked only when that is a native file.
      const bool nativeActs = change.entries[0].rfind("native:", 0) == 0;
      bool ok;
      {
        // The window closes with this block, so the checks below have memory and can't fail for
        // lack of it.
        FailingAllocation fail(n);
        ok = change.act(items);
      }
      const std::string outside = TempTree::Read(run.tree.Path(L"outside.txt"));
      const std::string copy = TempTree::Read(run.tree.Path(L"out.txt"));
      EXPECT_FALSE(TempTree::Exists(run.tree.Path(L"disk.vol.new"))) << "a new file left beside";
      EXPECT_TRUE(Stray().empty()) << "a file landed outside the tree";
      // Success is allowed even when an allocation failed on the way, as long as the whole change
      // is on disk.
      if (ok) {
        EXPECT_EQ(Decoded(run.OnDisk(), !stamps), expected) << "success with the change not made";
        EXPECT_EQ(outside, change.also.nativeAfter ? change.also.nativeAfter : "from outside");
        EXPECT_EQ(copy, change.also.nativeCopy ? change.also.nativeCopy : "<missing>");
        if (nativeActs) {
          EXPECT_EQ(items[0]->lastError, 0);
        }
        if (change.also.pathAfter) {
          StringRecord* path = nullptr;
          items[0]->NativePath(&path);
          EXPECT_EQ(Take(path), change.also.pathAfter) << "the item lost track of its entry";
        }
      } else {
        if (change.also.undone) {
          // The bytes may differ here because the undoing can leave another next free id, so the
          // decoded entries are compared, with both times.
          EXPECT_EQ(Decoded(run.OnDisk(), true), Decoded(seedBytes, true))
              << "a failure that changed the volume's entries";
        } else {
          EXPECT_EQ(run.OnDisk(), seedBytes) << "a failure that changed the volume file";
        }
        EXPECT_EQ(outside, "from outside") << "a failure that changed the native file";
        EXPECT_EQ(copy, "<missing>") << "a failure that left a native file behind";
        if (nativeActs) {
          EXPECT_NE(items[0]->lastError, 0) << "a failure the error does not show";
        }
      }
      // The engine holds what the file holds.
      VolumeFileImage onDisk;
      ASSERT_TRUE(VolumeFileDecode(run.OnDisk(), &onDisk));
      // Compared with the file as it is now, not with the expected volume, so this holds after
      // success and after failure.
      EXPECT_EQ(DescribeThroughItems(run.root.get()), DescribeData(onDisk));
      if (!ok) {
        // Uses the very items that just failed, which shows that they still point at their entries
        // and that the engine kept no half-made change.
        EXPECT_TRUE(change.act(items)) << "the items make the change once memory is back";
        EXPECT_EQ(Decoded(run.OnDisk(), !stamps), expected);
      }
      // The file opens afresh and reads back every entry.
      items.clear();
      // Items and root are released before the second opening, so that it has to rely on what is
      // in the file.
      run.root.reset();
      HeldItem again(VolumeFileRootItem(Utf8Text(UTF8FromWide(run.file())), false));
      ASSERT_NE(again, nullptr) << "the volume no longer opens";
      // Decoded once more, because the repeated change may have rewritten the file since the first
      // decoding.
      ASSERT_TRUE(VolumeFileDecode(run.OnDisk(), &onDisk));
      EXPECT_EQ(DescribeThroughItems(again.get()), DescribeData(onDisk));
    });
    // Stops at the first failing row, so that its messages are not buried under those of the rows
    // after it.
    if (HasFailure()) return;
  }
}

// ---- Opening -------------------------------------------------------------------------

TEST_F(VolumeSweep, AVolumeOpensWholeOrNotAtAll) {
  const std::string seedBytes = VolumeFileEncode(Seed());
  Sweep("open a volume file", [&](int32_t n) {
    Run run;
    run.tree.File(L"disk.vol", seedBytes);
    // Made before the window, so that the failure falls into the opening and not into preparing
    // its argument.
    OwnedString path = Utf8Text(UTF8FromWide(run.file()));
    HeldItem root;
    {
      FailingAllocation fail(n);
      root.reset(VolumeFileRootItem(std::move(path), false));
    }
    // No root is an accepted outcome. A root that is returned must show every entry and its name,
    // for a partly loaded volume would otherwise pass as a good one.
    if (root) {
      EXPECT_EQ(DescribeThroughItems(root.get()), DescribeData(Seed()));
      StringRecord* name = nullptr;
      root->Name(&name);
      EXPECT_EQ(Take(name), "disk.vol");
    }
    EXPECT_EQ(run.OnDisk(), seedBytes) << "opening changed the file";
  });
  Sweep("make a new volume file", [&](int32_t n) {
    Run run;
    OwnedString path = Utf8Text(UTF8FromWide(run.file()));
    HeldItem root;
    {
      FailingAllocation fail(n);
      // The same call with true makes the volume when there is no file yet.
      root.reset(VolumeFileRootItem(std::move(path), true));
    }
    if (root) {
      EXPECT_TRUE(root->IsFolder());
      EXPECT_EQ(root->Count(), 0);
      // The temporary item lives until the end of the whole expression, so it outlasts the
      // writing. The write shows that a volume made under failure is usable and not just present.
      EXPECT_TRUE(WriteAnew(HeldItem(root->Child(SweepText("x"), 0)).get(), "x"));
      EXPECT_EQ(DescribeThroughItems(root.get()), "x=x; ");
    } else {
      EXPECT_FALSE(TempTree::Exists(run.file())) << "no volume, yet a file was made";
    }
    // Holds for both outcomes: neither a made volume nor a failed attempt may leave the side file.
    EXPECT_FALSE(TempTree::Exists(run.tree.Path(L"disk.vol.new")));
  });
}

// ---- Derived items and answers -----------------------------------------------------

// What a question about docs/a.txt (or its folder) gives: an item, read
// once the failing window has closed, or the answer as text.
struct Answer {
  FileSystemItem* item = nullptr;
  std::string text = "<none>";
};

// The item is passed on unread, because asking for its path inside the window could fail by itself
// and hide whether the item was right.
Answer AnItem(FileSystemItem* item) { return {item}; }
Answer Said(const std::string& text) { return {nullptr, text}; }

// Destroys the item it reads, so an answer can be read only once. An item without a path gives
// "<no path>", which is neither the right nor the neutral answer of a question and so fails.
std::string Read(Answer answer) {
  if (!answer.item) return answer.text;
  StringRecord* path = nullptr;
  answer.item->NativePath(&path);
  ItemDestroy(answer.item);
  return path ? Take(path) : "<no path>";
}

// The neutral text is the one wrong answer a question may give, and only while memory fails. With
// memory back the same question must give the full answer.
struct Question {
  const char* what;
  Answer (*ask)(FileSystemItem* file, FileSystemItem* folder);
  const char* answer;
  const char* neutral;  // the answer without memory
};

const Question kQuestions[] = {
    {"the native path",
     [](FileSystemItem* f, FileSystemItem*) {
       StringRecord* path = nullptr;
       f->NativePath(&path);
       return Said(path ? Take(path) : "<none>");
     },
     "disk.vol/docs/a.txt", "<none>"},
    {"a clone", [](FileSystemItem* f, FileSystemItem*) { return AnItem(f->Clone()); },
     "disk.vol/docs/a.txt", "<none>"},
    {"the parent", [](FileSystemItem* f, FileSystemItem*) { return AnItem(f->Parent()); },
     "disk.vol/docs", "<none>"},
    {"the parent's parent",
     [](FileSystemItem*, FileSystemItem* d) { return AnItem(d->Parent()); }, "disk.vol", "<none>"},
    {"a child by name",
     [](FileSystemItem*, FileSystemItem* d) { return AnItem(d->Child(SweepText("a.txt"), 0)); },
     "disk.vol/docs/a.txt", "<none>"},
    {"a child by index",
     [](FileSystemItem*, FileSystemItem* d) { return AnItem(d->ChildAt(0, 0)); },
     "disk.vol/docs/a.txt", "<none>"},
    {"the count",
     [](FileSystemItem*, FileSystemItem* d) { return Said(std::to_string(d->Count())); }, "1", "0"},
    {"existence",
     [](FileSystemItem* f, FileSystemItem*) { return Said(std::to_string(f->Exists())); }, "1",
     "0"},
    {"the folder test",
     [](FileSystemItem*, FileSystemItem* d) { return Said(std::to_string(d->IsFolder())); }, "1",
     "0"},
    {"the type code",
     [](FileSystemItem* f, FileSystemItem*) { return Said(TypeText(f->TypeCode())); }, "TEXT",
     "????"},
    {"the length",
     [](FileSystemItem* f, FileSystemItem*) { return Said(std::to_string(f->Length())); }, "5",
     "0"},
    {"the creation date",
     [](FileSystemItem* f, FileSystemItem*) {
       return Said(std::to_string(int(f->CreationDate())));
     },
     "13", "0"},
    {"the data", [](FileSystemItem* f, FileSystemItem*) { return Said(ReadAll(f)); }, "alpha",
     "<no stream>"},
};

TEST_F(VolumeSweep, AnAnswerIsRightOrNeutral) {
  // One volume serves all the questions, as asking must not change it; the bytes kept below are
  // compared at the end to prove that.
  Run run;
  Start(run);
  ASSERT_NE(run.root, nullptr);
  // Fetched with memory at hand and used by every question, so harm done to an item by one failure
  // shows in the questions after it.
  HeldItem file = run.Entry("docs/a.txt"), folder = run.Entry("docs");
  ASSERT_NE(file, nullptr);
  ASSERT_NE(folder, nullptr);
  const std::string bytes = run.OnDisk();
  for (const Question& q : kQuestions) {
    SCOPED_TRACE(q.what);
    Sweep(q.what, [&](int32_t n) {
      Answer answer;
      {
        FailingAllocation fail(n);
        answer = q.ask(file.get(), folder.get());
      }
      // Read after the window has closed, so a missing path is the item's own doing.
      const std::string got = Read(answer);
      if (got != q.neutral) {
        EXPECT_EQ(got, q.answer);
      }
      // A failed question must not leave its neutral answer stored in the item.
      EXPECT_EQ(Read(q.ask(file.get(), folder.get())), q.answer)
          << "the items answer once memory is back";
    });
    if (HasFailure()) return;
  }
  EXPECT_EQ(run.OnDisk(), bytes) << "a question changed the file";
}

}  // namespace
