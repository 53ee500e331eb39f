// Movies made from embedded resources through the installed movie maker.
#include <gtest/gtest.h>

#include <string>

#include "controls/movie/movie_object.h"
#include "core/image/resource_table.h"
#include "core/startup/exit_cleanup.h"
#include "files/items/file_system_item.h"
#include "files/resources/resource_readers.h"
#include "tests/support/harness.h"
#include "tests/support/strings.h"

namespace {

class Movies : public LeakCheckedTest {
 protected:
  // Asking for the class once up front keeps whatever it sets up for the process from counting
  // against the first test.
  static void SetUpTestSuite() { MovieClassRef(); }
  void TearDown() override {
    // The table's storage is given back before the base class tears down, even when an assertion
    // ended the test early.
    ResourceArrayFree(&table_);
    LeakCheckedTest::TearDown();
  }
  ResourceTable table_{};
};

TEST_F(Movies, EachExtractionIsItsOwnMovieOverItsOwnFile) {
  const std::string bytes = "moov movie bytes";
  // The record refers to the name and the 16 bytes by address, so both stay alive for the whole
  // test.
  ResourceRecord record{ResourceType::NamedMovie, reinterpret_cast<uintptr_t>("intro"),
                        reinterpret_cast<const uint8_t*>(bytes.data()), uint32_t(bytes.size()), 0};
  ASSERT_TRUE(ResourceArrayGrow(&table_, &record));
  Str name(NewAscii("intro")), missing(NewAscii("outro"));
  RuntimeObject* first = ResourceMovieExtractByName(&table_, name.get());
  // The same name is extracted again on purpose: the result must be a new object with its own
  // path, not the first one shared.
  RuntimeObject* second = ResourceMovieExtractByName(&table_, name.get());
  ASSERT_TRUE(first && second);
  EXPECT_NE(first, second);
  EXPECT_EQ(ClassRefIsInstance(first, MovieClassRef()), 1);
  MoviePrivate* a = MovieStateOf(first);
  MoviePrivate* b = MovieStateOf(second);
  EXPECT_EQ(a->typeCode, 0x6D6F6F76u);
  Str pathA, pathB;
  a->item->NativePath(pathA.h());
  b->item->NativePath(pathB.h());
  EXPECT_NE(pathA.bytes(), pathB.bytes());
  EXPECT_TRUE(a->item->Exists());
  // A name the table lacks gives null.
  EXPECT_EQ(ResourceMovieExtractByName(&table_, missing.get()), nullptr);
  ObjectRelease(first);
  ObjectRelease(second);
  ExitCleanupRun();  // the temporary files' list holds items until then
}

}  // namespace
