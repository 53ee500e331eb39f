// The base behaviour every item kind inherits, seen through a fake kind, and
// the error codes of file items.
#include "files/items/file_system_item.h"

#include "tests/files/items/fake_item.h"
#include "files/items/item_child_enumerator.h"
#include "tests/support/harness.h"

namespace {
// Checks how Windows error codes turn into the item error codes, then the behaviour an item kind
// gets from the base class. The base is reached through fake items that stand on in-memory nodes.
// A node holds the name, whether the file exists and how often it was deleted, so a test acts on
// the item and then looks at the node. Counters in the fixture record destructions and the flags
// passed down to children.
TEST(FileErrorTable, WindowsCodesMapToFrameworkCodes) {
  // The codes 101 to 105 gather several Windows codes each, so the original cannot be told from
  // the result. Codes such as 80 and 183 come through unchanged, and callers can still test for
  // them.
  struct { uint32_t win32; int32_t expected; const char* why; } const cases[] = {
      {0, 0, "no error stays 0"},
      {1, 1, "1 passes through"},
      {2, 101, "file not found"}, {3, 101, "path not found"}, {15, 101, "invalid drive"},
      {5, 102, "access denied"}, {16, 102, "current directory"}, {19, 102, "write protected"},
      {29, 102, "write fault"}, {30, 102, "read fault"}, {65, 102, "network access denied"},
      {108, 102, "drive locked"}, {148, 102, "path busy"}, {266, 102, "cannot copy"},
      {8, 103, "not enough memory"}, {14, 103, "out of memory"}, {39, 103, "disk full"},
      {26, 104, "not a DOS disk"}, {32, 104, "sharing violation"}, {33, 104, "lock violation"},
      {123, 105, "bad name"}, {161, 105, "bad path name"}, {267, 105, "directory name"},
      {1006, 105, "file invalid"},
      {80, 80, "file exists passes through"}, {183, 183, "already exists passes through"},
  };
  for (const auto& c : cases) EXPECT_EQ(FileErrorFromWin32(c.win32), c.expected) << c.why;
}

class BaseItemTest : public LeakCheckedTest {
 protected:
  FakeCounters counters_;
};

TEST_F(BaseItemTest, DefaultsOfTheInterface) {
  auto node = FakeItem::Node("leaf.txt", false);
  FakeItem item(node, &counters_);
  EXPECT_FALSE(item.IsAlias());
  EXPECT_FALSE(item.IsVolumeEntry());
  EXPECT_FALSE(item.IsTrash());
  EXPECT_EQ(item.TypeCode(), 0x3F3F3F3Fu);
  EXPECT_EQ(item.CreatorCode(), 0x3F3F3F3Fu);
  EXPECT_EQ(item.CreationDate(), 0.0);
  EXPECT_EQ(item.ModificationDate(), 0.0);
  EXPECT_EQ(item.Length(), 0);
  EXPECT_EQ(item.OpenStream(1), nullptr);
  // Adopt passes ownership on, so a default that makes no stream still has to free the text. The
  // leak check of the fixture is what proves it.
  EXPECT_EQ(item.CreateStream(OwnedString::Adopt(NewUtf8("TEXT"))), nullptr) << "the type text is released";
  EXPECT_EQ(item.Child(OwnedString::Adopt(NewUtf8("x")), 0), nullptr) << "the name is released";
  // The item itself comes back when there is nothing to resolve, so a caller must compare the
  // pointers before it destroys either one.
  EXPECT_EQ(item.ResolveAlias(kResolveAliases), &item);
  EXPECT_FALSE(item.Launch(OwnedString::Adopt(NewUtf8("-x")), true));
  EXPECT_EQ(item.IntegerProperty(), -1);
  StringRecord* text = nullptr;
  // The getter writes a new record to the holder, and Take releases it before the holder is used
  // again.
  item.AbsolutePath(&text);
  EXPECT_EQ(Take(text), "leaf.txt") << "AbsolutePath falls back to NativePath";
  item.DisplayName(&text);
  EXPECT_EQ(Take(text), "leaf.txt") << "DisplayName falls back to Name";
  item.SaveInfo(&text, nullptr, 1);
  // The empty text is a null pointer here, so there is nothing to take or release.
  EXPECT_EQ(text, nullptr) << "the empty text";
  EXPECT_EQ(item.ChildEnumerator(0), nullptr) << "no enumerator for a non-folder";
}

TEST_F(BaseItemTest, ChildListKeepsIndexOrderAndPassesTheFlags) {
  auto folder = FakeItem::Node("f", true);
  // Added as c, a, b so that index order differs from sorted order: a list that sorted its items
  // would give "abc".
  for (const char* name : {"c", "a", "b"}) FakeItem::Node(name, false, folder.get());
  FakeItem item(folder, &counters_);
  for (int32_t flags : {0, kResolveAliases}) {
    // Emptied for each pass, so that the vector compared below holds the three calls of this pass
    // and no earlier ones.
    counters_.childAtFlags.clear();
    // The list owns the items it is filled with and ends with the pass, so none is destroyed by
    // hand.
    ItemList list;
    item.ChildList(list, flags);
    ASSERT_EQ(list.count(), 3u);
    std::string order;
    for (uint32_t i = 0; i < list.count(); ++i) {
      StringRecord* name = nullptr;
      list.at(i)->Name(&name);
      order += Take(name);
    }
    EXPECT_EQ(order, "cab");
    EXPECT_EQ(counters_.childAtFlags, std::vector<int32_t>(3, flags)) << "the caller's flags reach ChildAt";
  }
}

TEST_F(BaseItemTest, MoveNeverDeletesAfterAFailedCopy) {
  // The fake has no streams, so the base copy fails.
  auto source = FakeItem::Node("s.txt", false);
  auto target = FakeItem::Node("t.txt", false);
  FakeItem from(source, &counters_), to(target, &counters_);
  EXPECT_FALSE(from.MoveTo(&to));
  // The base move is a copy followed by a delete, so the failed copy has to stop it before the
  // source is lost.
  EXPECT_EQ(source->deletes, 0);
  EXPECT_TRUE(source->exists);
  EXPECT_FALSE(from.MoveTo(nullptr));
  EXPECT_EQ(from.lastError, FileError::InvalidArgument);
  // Reset so that the next check sees a code set by CopyTo and not the one MoveTo left.
  from.lastError = 0;
  EXPECT_FALSE(from.CopyTo(nullptr));
  EXPECT_EQ(from.lastError, FileError::InvalidArgument);
  EXPECT_TRUE(from.MoveTo(&from)) << "moving onto itself is done";
  EXPECT_EQ(source->deletes, 0) << "and never deletes the only copy";
}

TEST_F(BaseItemTest, DestroyEndsAnItemOnce) {
  auto node = FakeItem::Node("x", false);
  FileSystemItem* item = new FakeItem(node, &counters_);
  // The clone reports to the same counters, so the count reaches 2 once both are gone.
  FileSystemItem* clone = item->Clone();
  ItemDestroy(item);
  EXPECT_EQ(counters_.destroyed, 1);
  // Takes the pointer by address, because resolving may put another item in its place.
  ItemResolveInPlace(&clone, kResolveAliases);  // resolves to itself: kept
  EXPECT_EQ(counters_.destroyed, 1);
  ItemDestroy(clone);
  EXPECT_EQ(counters_.destroyed, 2);
  // Null is accepted, so callers need no test of their own.
  ItemDestroy(nullptr);
}
}  // namespace
