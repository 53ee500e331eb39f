// A fixture for tests of items on a real temporary tree.
#pragma once

#include <vector>

#include "files/items/file_system_item.h"
#include "tests/files/temp_tree.h"
#include "tests/support/harness.h"

// Leak-checked, with a fresh temporary tree per test; the items the test
// keeps are destroyed at its end, before the leak check.
class KeptItemsTest : public LeakCheckedTest {
 protected:
  // Keeps an item the code under test made (null passes through); returns it.
  FileSystemItem* Keep(FileSystemItem* item) {
    if (item) made_.push_back(item);
    return item;
  }
  void TearDown() override {
    for (FileSystemItem* item : made_) ItemDestroy(item);
    made_.clear();
    LeakCheckedTest::TearDown();
  }
  TempTree tree_;
  std::vector<FileSystemItem*> made_;
};
