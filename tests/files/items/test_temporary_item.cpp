// Temporary file items: each call makes a new empty file of its own.
#include "files/items/temporary_item.h"

#include "files/items/file_item_object.h"
#include "files/items/file_system_item.h"
#include "files/native/native_file_item.h"
#include "tests/support/harness.h"

namespace {

// Makes two temporary file items and checks that each stands for an existing file of its own until
// Delete removes it.
class TemporaryItemTest : public LeakCheckedTest {};

TEST_F(TemporaryItemTest, FreshFiles) {
  RuntimeObject* a = TemporaryFileItemNew();
  RuntimeObject* b = TemporaryFileItemNew();
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  // Both items are borrowed from their objects, so a and b are released only after the last use.
  FileSystemItem* ia = FileItemObjectItem(a);
  FileSystemItem* ib = FileItemObjectItem(b);
  ASSERT_NE(ia, nullptr);
  EXPECT_TRUE(ia->Exists()) << "the file is made, not only named";
  EXPECT_TRUE(NativeFileItemExists(static_cast<NativeFileItem*>(ia)));
  EXPECT_FALSE(ia->SameFileAs(ib)) << "two calls, two files";
  // The files lie outside any test tree, so the test removes them itself.
  ia->Delete();
  ib->Delete();
  EXPECT_FALSE(NativeFileItemExists(static_cast<NativeFileItem*>(ia)));
  EXPECT_FALSE(NativeFileItemExists(nullptr));
  ObjectRelease(a);
  ObjectRelease(b);
}

}  // namespace
