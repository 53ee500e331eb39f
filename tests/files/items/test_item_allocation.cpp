// Lack of memory in the file items: an item, item object or children array
// that cannot be made is null (after OutOfMemoryException where the entry
// point raises), never an item of another path or an array short of
// children, and nothing leaks.
#include "files/items/file_item_object.h"
#include "files/items/item_factories.h"
#include "files/native/native_file_item.h"
#include "values/arrays/array.h"
#include "tests/files/temp_tree.h"
#include "tests/support/allocation_sweep.h"

namespace {

// Runs item entry points while an allocation is made to fail. The sweep calls its body with a
// number n, and a scoped guard uses n to make memory fail inside the call under test; set-up and
// checks stay outside the guard. Whatever n is, the result has to be null or complete, and an
// exception raised on the way has to be OutOfMemoryException.
class ItemSweep : public AllocationSweepTest {
 protected:
  static std::string PathOfObject(RuntimeObject* object) {
    auto* item = static_cast<NativeFileItem*>(FileItemObjectItem(object));
    return item ? std::string(item->path()) : "<none>";
  }
  static void ExpectOnlyOutOfMemory(const RaiseCapture& raised) {
    // A null entry or one without a class compares as the empty name and so fails. An empty
    // capture passes, since a run may also succeed.
    for (RuntimeObject* e : raised.all())
      EXPECT_STREQ(e && e->cls ? e->cls->name : "", "OutOfMemoryException");
  }
  TempTree tree_;
};

TEST_F(ItemSweep, AnItemObjectIsOfItsPathOrNull) {
  tree_.File(L"there.txt", "t");
  const std::string path = tree_.PathUTF8(L"there.txt");
  Sweep("an item object from a path", [&](int32_t n) {
    StringRecord* text = NewUtf8(path);  // handed over
    RaiseCapture raised;
    RuntimeObject* object;
    {
      FailingAllocation fail(n);
      object = ItemObjectFromText(3, text);
    }
    ExpectOnlyOutOfMemory(raised);
    if (object) {
      EXPECT_EQ(PathOfObject(object), path);
      EXPECT_TRUE(ItemObjectExists(object));
    }
    // Releasing null is accepted, so failed and successful runs share this line.
    ObjectRelease(object);
  });
}

TEST_F(ItemSweep, ChildrenAreAllThereOrNone) {
  tree_.Folder(L"three");
  for (const wchar_t* name : {L"three\\a", L"three\\b", L"three\\c"}) tree_.File(name, "x");
  const std::string path = tree_.PathUTF8(L"three");
  Sweep("the children of a folder", [&](int32_t n) {
    RuntimeObject* folder = FileItemObjectWrap(FileItemFromPath(NewUtf8(path)));
    // ASSERT leaves only the lambda, not the whole test.
    ASSERT_NE(folder, nullptr);
    RaiseCapture raised;
    RuntimeArray* children;
    {
      // The folder object was made with full memory, so a null result can come from the listing
      // alone.
      FailingAllocation fail(n);
      children = ItemObjectChildren(folder, 0);
    }
    ExpectOnlyOutOfMemory(raised);
    if (children) {
      EXPECT_EQ(ArrayUBound(children), 2) << "three children or no array";
      for (int32_t i = 0; i <= ArrayUBound(children); ++i) {
        RuntimeObject* child = static_cast<RuntimeObject**>(children->data)[i];
        ASSERT_NE(child, nullptr) << "child " << i;
        EXPECT_TRUE(ItemObjectExists(child));
      }
      ObjectRelease(&children->header);
    }
    // Listing again without the guard shows that a failed listing leaves no half-built state in
    // the folder object.
    RuntimeArray* again = ItemObjectChildren(folder, 0);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(ArrayUBound(again), 2) << "the folder reads whole afterwards";
    ObjectRelease(&again->header);
    ObjectRelease(folder);
  });
}

}  // namespace
