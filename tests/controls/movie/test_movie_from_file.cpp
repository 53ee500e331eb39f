// Movies opened from file items: a duplicate of an existing item, nothing
// for a missing one, a refusal for an item that is no file on a disk.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "controls/movie/movie_object.h"
#include "core/strings/utf8_wide.h"
#include "files/items/file_item_object.h"
#include "files/items/file_system_item.h"
#include "tests/support/harness.h"
#include "tests/support/strings.h"

namespace {

class MovieFiles : public LeakCheckedTest {
 protected:
  static void SetUpTestSuite() {
    MovieClassRef();
    ObjectRelease(ItemObjectFromText(3, NewUtf8("C:\\x")));
  }
};

TEST_F(MovieFiles, ExistingFilesOnlyAndEachMovieOwnsADuplicate) {
  wchar_t folder[MAX_PATH], name[MAX_PATH];
  GetTempPathW(MAX_PATH, folder);
  GetTempFileNameW(folder, L"mov", 0, name);
  const std::string path = UTF8FromWide(name);
  RuntimeObject* item = ItemObjectFromText(3, NewUtf8(path));
  RuntimeObject* movie = MovieFromFile(item);
  ASSERT_TRUE(movie);
  MoviePrivate* state = MovieStateOf(movie);
  ASSERT_TRUE(state && state->item);
  EXPECT_NE(state->item, FileItemObjectItem(item)) << "a duplicate, not the item itself";
  Str moviePath;
  state->item->NativePath(moviePath.h());
  EXPECT_EQ(moviePath.bytes(), path);
  // The movie keeps working after the item object is gone.
  ObjectRelease(item);
  EXPECT_TRUE(state->item->Exists());
  ObjectRelease(movie);

  DeleteFileW(name);
  RuntimeObject* missing = ItemObjectFromText(3, NewUtf8(path));
  RaiseCapture raised;
  EXPECT_FALSE(MovieFromFile(missing));
  EXPECT_EQ(raised.count(), 0u) << "a missing file gives no movie, quietly";
  ObjectRelease(missing);
  EXPECT_FALSE(MovieFromFile(nullptr));
  EXPECT_EQ(raised.lastClassName(), "OperationFailedException");
}

}  // namespace
