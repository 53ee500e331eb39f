// Lack of memory while a code image loads: a section the loader cannot hold
// leaves the image empty; a table it cannot copy (a resource name, the
// symbols) is cut short; either way with a failed check, without a leak,
// and the next load of the same image works.
#include <windows.h>

#include <cstring>

#include "core/image/code_image.h"
#include "core/image/resource_table.h"
#include "tests/support/allocation_sweep.h"
#include "tests/support/strings.h"
#include "tests/support/temp_image_file.h"
#include "tools/imagetool/image_writer.h"

namespace {

// An image with a private resource table that frees what it was given.
class SweptImage : public CodeImage {
 public:
  SweptImage() { resourceTable = &table; }
  ~SweptImage() override {
    for (uint32_t i = 0; i < table.count; ++i)
      if (!ResourceIdIsNumber(table.items[i].idOrName))
        RtFree(reinterpret_cast<void*>(table.items[i].idOrName));
    ResourceArrayFree(&table);
  }
  ResourceTable table{};
};

class CodeImageSweep : public AllocationSweepTest {
 protected:
  void SetUp() override {
    AllocationSweepTest::SetUp();
    dll_ = LoadLibraryW(RTL_DLL_FILE);
    ASSERT_NE(dll_, nullptr);
  }
  void TearDown() override {
    ImageTextsReset();
    if (dll_) FreeLibrary(dll_);
    AllocationSweepTest::TearDown();
  }
  HMODULE dll_ = nullptr;
};

TEST_F(CodeImageSweep, ALoadIsWholeEmptyOrCutShortWithACheck) {
  imagetool::ImageWriter w;
  w.code().Ret();
  w.AddSymbol(0, "Main");
  w.AddResource(imagetool::FourCC("TEXT"), 0, "First", {'a'});
  w.AddResource(imagetool::FourCC("TEXT"), 0, "Second", {'b', 'c'});
  w.AddText("hello");
  const std::vector<uint8_t> bytes = w.Serialize();
  TempImageFile file(bytes);
  Sweep("loading an image with symbols, named resources and a text", [&](int32_t n) {
    SweptImage image;
    bool loaded;
    {
      FailingAllocation fail(n);
      loaded = CodeImageLoadFrom(&image, file.path, file.offset, dll_);
    }
    if (FailingAllocation::LastHit()) {
      EXPECT_GT(checksInRun(), 0u) << "a refusal is reported";
    }
    if (!loaded) {
      for (const CodeImageSection& section : image.sections) EXPECT_EQ(section.address, nullptr);
      EXPECT_EQ(image.table.count, 0u) << "an empty image registers nothing";
    } else {
      EXPECT_NE(image.CodeBase(), nullptr);
      EXPECT_LE(image.table.count, 2u);
      for (uint32_t i = 0; i < image.table.count; ++i)
        EXPECT_STREQ(reinterpret_cast<const char*>(image.table.items[i].idOrName),
                     i == 0 ? "First" : "Second");
    }
    ImageTextsReset();
    // The same image loads whole afterwards.
    SweptImage again;
    ASSERT_TRUE(CodeImageLoadFrom(&again, file.path, file.offset, dll_));
    EXPECT_EQ(again.table.count, 2u);
    EXPECT_STREQ(CodeImageSymbolNameAt(&again, again.CodeBase()), "Main");
    ImageTextsReset();
  });
}

}  // namespace
