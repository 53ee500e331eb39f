// Lack of memory in the native file items. A file operation either changes
// the disk the whole way and reports success, or leaves the disk as it was
// and says in the item's error that it failed; a derived item or text is of
// the right path or is none; and the item used stays usable: the same
// operation then succeeds on it. (Children arrays and items from texts are
// swept with the item objects.)
#include <windows.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "files/items/file_item_object.h"
#include "files/items/item_stream_objects.h"
#include "files/native/native_file_item.h"
#include "files/streams/byte_stream.h"
#include "tests/files/item_sweep_test.h"
#include "tests/files/temp_tree.h"

namespace {

// Relative path -> contents, with kFolder for a folder.
using Layout = std::map<std::wstring, std::string>;
const std::string kFolder = "<folder>";

void Lay(const TempTree& tree, const Layout& layout) {
  // The map's order puts every folder before what it holds.
  for (const auto& [path, contents] : layout) {
    if (contents == kFolder)
      tree.Folder(path);
    else
      tree.File(path, contents);
  }
}

// What is on the disk below `folder`, read with plain Windows calls.
void Scan(const std::wstring& folder, const std::wstring& prefix, Layout* out) {
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    const std::wstring name = data.cFileName;
    if (name == L"." || name == L"..") continue;
    const std::wstring relative = prefix + name;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      (*out)[relative] = kFolder;
      Scan(folder + L"\\" + name, relative + L"\\", out);
    } else {
      (*out)[relative] = TempTree::Read(folder + L"\\" + name);
    }
  } while (FindNextFileW(find, &data));
  FindClose(find);
}

Layout OnDisk(const TempTree& tree) {
  Layout layout;
  Scan(tree.root(), L"", &layout);
  return layout;
}

std::string Describe(const Layout& layout) {
  std::string text;
  for (const auto& [path, contents] : layout)
    text += UTF8FromWide(path) + "=" + contents + " ";
  return text.empty() ? "<nothing>" : text;
}

std::string NativePathOf(FileSystemItem* item) {
  StringRecord* path = nullptr;
  item->NativePath(&path);
  return Take(path);
}

// The outcome of one operation: its result and the error of the item that
// carried it out (kNoItem when the operation made no item to carry it).
struct Outcome {
  bool ok = false;
  int32_t error = kNoItem;
  static constexpr int32_t kNoItem = -1;
};

class NativeSweep : public ItemSweepTest {
 protected:
  static void SetUpTestSuite() {
    // The first text input stream registers the UTF-8 converter for the
    // rest of the process: that is no test's leak.
    TempTree tree;
    tree.File(L"f.txt", "f");
    RuntimeObject* item = FileItemObjectWrap(Item(tree, L"f.txt").release());
    ObjectRelease(ItemObjectOpenTextInput(item));
    ObjectRelease(item);
  }
  void SetUp() override {
    ItemSweepTest::SetUp();
    KeepTexts({"b.txt", "f.txt", "made", "x.txt", "new.bin"});
  }
  // An item of a path below the tree, made outside any failing window.
  static HeldItem Item(const TempTree& tree, const std::wstring& relative) {
    return HeldItem(NativeFileItemNew(Utf8Text(tree.PathUTF8(relative)), false, false, nullptr));
  }
};

// ---- File operations --------------------------------------------------------------

struct FileOperation {
  const char* what;
  Layout before;
  std::vector<std::wstring> items;  // made first; the first one acts
  std::function<Outcome(std::vector<HeldItem>&)> act;
  Layout after;
};

Outcome ByItem(FileSystemItem* item, bool ok) { return {ok, item->lastError}; }

// Child `name` of the folder, then `step` on it; no child is a failure
// that needs no error of its own.
Outcome OnChild(FileSystemItem* folder, const char* name,
                const std::function<bool(FileSystemItem*)>& step) {
  HeldItem child(folder->Child(SweepText(name), 0));
  if (!child) return {};
  const bool ok = step(child.get());
  return {ok, child->lastError};
}

const Layout kAlphaAndFolder = {{L"a.txt", "alpha"}, {L"dir", kFolder}};

const FileOperation kFileOperations[] = {
    {"rename a file",
     {{L"a.txt", "alpha"}},
     {L"a.txt"},
     [](std::vector<HeldItem>& i) {
       const bool ok = i[0]->Rename(SweepText("b.txt"));
       return ByItem(i[0].get(), ok);
     },
     {{L"b.txt", "alpha"}}},
    {"copy a file into a folder",
     kAlphaAndFolder,
     {L"a.txt", L"dir"},
     [](std::vector<HeldItem>& i) { return ByItem(i[0].get(), i[0]->CopyTo(i[1].get())); },
     {{L"a.txt", "alpha"}, {L"dir", kFolder}, {L"dir\\a.txt", "alpha"}}},
    {"copy a file to a new name",
     {{L"a.txt", "alpha"}},
     {L"a.txt", L"c.txt"},
     [](std::vector<HeldItem>& i) { return ByItem(i[0].get(), i[0]->CopyTo(i[1].get())); },
     {{L"a.txt", "alpha"}, {L"c.txt", "alpha"}}},
    {"move a file into a folder",
     kAlphaAndFolder,
     {L"a.txt", L"dir"},
     [](std::vector<HeldItem>& i) { return ByItem(i[0].get(), i[0]->MoveTo(i[1].get())); },
     {{L"dir", kFolder}, {L"dir\\a.txt", "alpha"}}},
    {"make a folder as a folder's child",
     {{L"dir", kFolder}},
     {L"dir"},
     [](std::vector<HeldItem>& i) {
       return OnChild(i[0].get(), "made", [](FileSystemItem* c) { return c->CreateAsFolder(); });
     },
     {{L"dir", kFolder}, {L"dir\\made", kFolder}}},
    {"delete a folder's child",
     {{L"dir", kFolder}, {L"dir\\x.txt", "x"}},
     {L"dir"},
     [](std::vector<HeldItem>& i) {
       return OnChild(i[0].get(), "x.txt", [](FileSystemItem* c) { return c->Delete(); });
     },
     {{L"dir", kFolder}}},
    {"write a new file through a folder's child",
     {{L"dir", kFolder}},
     {L"dir"},
     [](std::vector<HeldItem>& i) {
       return OnChild(i[0].get(), "new.bin", [](FileSystemItem* c) {
         ByteStream* out = c->CreateStream(OwnedString());
         if (!out) return false;
         const bool ok = out->Write("payload", 7) && out->Close();
         ByteStreamDestroy(out);
         return ok;
       });
     },
     {{L"dir", kFolder}, {L"dir\\new.bin", "payload"}}},
    {"delete a folder with everything below it",
     {{L"top", kFolder},
      {L"top\\a.txt", "a"},
      {L"top\\sub", kFolder},
      {L"top\\sub\\b.txt", "b"},
      {L"top\\sub\\c.txt", "c"}},
     {L"top"},
     [](std::vector<HeldItem>& i) { return ByItem(i[0].get(), i[0]->DeleteAll()); },
     {}},
};

TEST_F(NativeSweep, AFileOperationChangesTheDiskWholeOrNotAtAll) {
  for (const FileOperation& op : kFileOperations) {
    SCOPED_TRACE(op.what);
    Sweep(op.what, [&](int32_t n) {
      TempTree tree;
      Lay(tree, op.before);
      std::vector<HeldItem> items;
      for (const std::wstring& path : op.items) items.push_back(Item(tree, path));
      for (const HeldItem& item : items) ASSERT_NE(item, nullptr);
      Outcome outcome;
      {
        FailingAllocation fail(n);
        outcome = op.act(items);
      }
      const Layout now = OnDisk(tree);
      EXPECT_TRUE(Stray().empty()) << "a file landed outside the tree";
      if (outcome.ok) {
        EXPECT_EQ(Describe(now), Describe(op.after)) << "success with the change not made";
        EXPECT_EQ(outcome.error, 0);
        return;
      }
      EXPECT_EQ(Describe(now), Describe(op.before)) << "a failure that changed the disk";
      EXPECT_NE(outcome.error, 0) << "a failure that the item's error does not show";
      // The same items carry the operation out once memory is back.
      const Outcome again = op.act(items);
      EXPECT_TRUE(again.ok) << "error " << again.error;
      EXPECT_EQ(Describe(OnDisk(tree)), Describe(op.after));
    });
    if (HasFailure()) return;
  }
}

TEST_F(NativeSweep, ARenamedItemNamesItsNewPath) {
  Sweep("rename, then the item's path", [&](int32_t n) {
    TempTree tree;
    tree.File(L"a.txt", "alpha");
    HeldItem item = Item(tree, L"a.txt");
    bool ok;
    {
      FailingAllocation fail(n);
      ok = item->Rename(SweepText("b.txt"));
    }
    EXPECT_EQ(NativePathOf(item.get()), tree.PathUTF8(ok ? L"b.txt" : L"a.txt"));
    EXPECT_TRUE(item->Exists()) << "the item names the file wherever it is";
  });
}

// ---- Derived items and texts -----------------------------------------------------

// What a derivation gives: an item or a text (or neither), read only once
// the failing window has closed.
struct Derived {
  FileSystemItem* item = nullptr;
  StringRecord* text = nullptr;
};

// The native path of the item or the text's bytes; "<none>" for neither.
std::string Read(Derived made) {
  if (made.item) {
    const std::string path = NativePathOf(made.item);
    ItemDestroy(made.item);
    return path;
  }
  return made.text ? Take(made.text) : "<none>";
}

std::string TextOrNone(StringRecord* text) { return text ? Take(text) : "<none>"; }

struct Derivation {
  const char* what;
  Derived (*make)(FileSystemItem* file, FileSystemItem* folder);
  std::wstring expected;  // relative to the tree
  const char* suffix;     // after the path (a folder's separator)
};

Derived AnItem(FileSystemItem* item) { return {item, nullptr}; }

const Derivation kDerivations[] = {
    {"a clone", [](FileSystemItem* f, FileSystemItem*) { return AnItem(f->Clone()); },
     L"dir\\f.txt", ""},
    {"a parent", [](FileSystemItem* f, FileSystemItem*) { return AnItem(f->Parent()); },
     L"dir", "\\"},
    {"a child by name",
     [](FileSystemItem*, FileSystemItem* d) { return AnItem(d->Child(SweepText("f.txt"), 0)); },
     L"dir\\f.txt", ""},
    {"a child by index",
     [](FileSystemItem*, FileSystemItem* d) { return AnItem(d->ChildAt(0, 0)); },
     L"dir\\f.txt", ""},
    {"a child by name, shortcuts resolved",
     [](FileSystemItem*, FileSystemItem* d) {
       return AnItem(d->Child(SweepText("f.txt"), kResolveAliases));
     },
     L"dir\\f.txt", ""},
    {"the target of a file that is no shortcut",
     [](FileSystemItem* f, FileSystemItem*) { return AnItem(f->ResolveAlias(kResolveAliases)); },
     L"dir\\f.txt", ""},
    {"the native path",
     [](FileSystemItem*, FileSystemItem* d) {
       Derived made;
       d->NativePath(&made.text);
       return made;
     },
     L"dir", "\\"},
};

TEST_F(NativeSweep, ADerivedItemOrTextIsOfTheRightPathOrNone) {
  TempTree tree;
  tree.Folder(L"dir");
  tree.File(L"dir\\f.txt", "f");
  HeldItem file = Item(tree, L"dir\\f.txt"), folder = Item(tree, L"dir");
  for (const Derivation& d : kDerivations) {
    SCOPED_TRACE(d.what);
    const std::string expected = tree.PathUTF8(d.expected) + d.suffix;
    Sweep(d.what, [&](int32_t n) {
      Derived made;
      {
        FailingAllocation fail(n);
        made = d.make(file.get(), folder.get());
      }
      const std::string got = Read(made);
      if (got != "<none>") {
        EXPECT_EQ(got, expected);
      }
      EXPECT_EQ(NativePathOf(file.get()), tree.PathUTF8(L"dir\\f.txt")) << "the item is unchanged";
    });
    if (HasFailure()) return;
  }
  Sweep("the name", [&](int32_t n) {
    StringRecord* name = nullptr;
    {
      FailingAllocation fail(n);
      file->Name(&name);
    }
    const std::string got = TextOrNone(name);
    if (got != "<none>") {
      EXPECT_EQ(got, "f.txt") << "a name is the leaf or nothing";
    }
  });
}

// ---- Path services -----------------------------------------------------------------

TEST_F(NativeSweep, ASplitPathGivesAllItsPartsOrNone) {
  Sweep("split a path into root, directory and leaf", [&](int32_t n) {
    StringRecord* path = NewUtf8("C:\\a\\b.txt");  // consumed
    StringRecord *root = nullptr, *directory = nullptr, *leaf = nullptr;
    {
      FailingAllocation fail(n);
      NativePathSplit(path, &root, &directory, &leaf);
    }
    const bool any = root || directory || leaf;
    const std::string parts =
        TextOrNone(root) + "|" + TextOrNone(directory) + "|" + TextOrNone(leaf);
    if (any) {
      EXPECT_EQ(parts, "C:\\|a\\|b.txt");
    }
  });
}

// ---- Children one by one ---------------------------------------------------------------

// Walks the enumerator object to its end or to the first raise, keeping the
// child objects it gives. `standing` says that the enumerator stands on a
// child not taken yet (the raise came when its object was made).
struct Walk {
  bool standing = false;
  std::vector<RuntimeObject*> children;

  void On(RuntimeObject* enumerator, const RaiseCapture& raised) {
    for (;;) {
      if (!standing) {
        const bool more = ChildEnumeratorNext(enumerator);
        if (raised.count() || !more) return;
        standing = true;
      }
      RuntimeObject* child = ChildEnumeratorItem(enumerator);
      if (!child) return;
      standing = false;
      children.push_back(child);
    }
  }
  std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (RuntimeObject* child : children) {
      names.push_back(TextOrNone(ItemObjectName(child)));
      ObjectRelease(child);
    }
    children.clear();
    return names;
  }
};

TEST_F(NativeSweep, AnEnumerationGivesEveryChildOrSaysMemoryRanOut) {
  TempTree tree;
  tree.Folder(L"three");
  for (const wchar_t* name : {L"three\\a", L"three\\b", L"three\\c"}) tree.File(name, "x");
  RuntimeObject* folder = FileItemObjectWrap(Item(tree, L"three").release());
  ASSERT_NE(folder, nullptr);
  const std::vector<std::string> all = {"a", "b", "c"};
  Sweep("enumerate the children of a folder", [&](int32_t n) {
    Walk walk;
    RuntimeObject* enumerator = nullptr;
    RaiseCapture raised;
    {
      FailingAllocation fail(n);
      enumerator = ItemObjectEnumerator(folder);
      if (enumerator) walk.On(enumerator, raised);
    }
    for (RuntimeObject* e : raised.all())
      EXPECT_STREQ(e && e->cls ? e->cls->name : "", "OutOfMemoryException");
    if (raised.count() == 0) {
      EXPECT_NE(enumerator, nullptr) << "no enumerator and no exception";
      EXPECT_EQ(walk.Names(), all) << "a short walk that nothing explains";
    } else if (enumerator) {
      // Where memory ran out the walk goes on, missing and repeating no child.
      raised.clear();
      walk.On(enumerator, raised);
      EXPECT_EQ(raised.count(), 0u);
      EXPECT_EQ(walk.Names(), all);
    }
    walk.Names();  // releases whatever is still held
    ObjectRelease(enumerator);
  });
  ObjectRelease(folder);
}

// ---- Stream objects made from items ----------------------------------------------------

struct StreamOpener {
  const char* what;
  RuntimeObject* (*open)(RuntimeObject* item, StringRecord** type);
  const char* afterOpen;  // the file once a stream object was made (and released)
};

const StreamOpener kStreamOpeners[] = {
    {"a text output stream",
     [](RuntimeObject* o, StringRecord**) { return ItemObjectCreateTextOutput(o); }, ""},
    {"a new binary stream",
     [](RuntimeObject* o, StringRecord** type) { return ItemObjectCreateBinary(o, type); }, ""},
    {"a text input stream",
     [](RuntimeObject* o, StringRecord**) { return ItemObjectOpenTextInput(o); }, "kept"},
    {"a read-write binary stream",
     [](RuntimeObject* o, StringRecord**) { return ItemObjectOpenBinary(o, 1); }, "kept"},
};

TEST_F(NativeSweep, AStreamObjectIsMadeOrTheFileIsLeftAlone) {
  for (const StreamOpener& s : kStreamOpeners) {
    SCOPED_TRACE(s.what);
    Sweep(s.what, [&](int32_t n) {
      TempTree tree;
      tree.File(L"f.txt", "kept");
      RuntimeObject* item = FileItemObjectWrap(Item(tree, L"f.txt").release());
      ASSERT_NE(item, nullptr);
      Str type("TEXT", Encoding::ASCII);
      RaiseCapture raised;
      RuntimeObject* stream;
      {
        FailingAllocation fail(n);
        stream = s.open(item, type.h());
      }
      for (RuntimeObject* e : raised.all())
        EXPECT_STREQ(e && e->cls ? e->cls->name : "", "OutOfMemoryException");
      const bool made = stream != nullptr;
      ObjectRelease(stream);
      EXPECT_EQ(TempTree::Read(tree.Path(L"f.txt")), made ? s.afterOpen : "kept");
      RuntimeObject* again = s.open(item, type.h());
      EXPECT_NE(again, nullptr) << "the item opens its file once memory is back";
      ObjectRelease(again);
      ObjectRelease(item);
    });
    if (HasFailure()) return;
  }
}

}  // namespace
