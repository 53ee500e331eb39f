// Pictures to and from memory blocks: each format name writes a block of
// its format that reads back as the same picture, the temporary file is
// gone afterwards, and blocks without bytes or without a known size are
// refused before any decoder sees them.
#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "files/blocks/byte_block.h"
#include "files/items/item_services.h"
#include "graphics/install/graphics_install.h"
#include "graphics/objects/picture_blocks.h"
#include "graphics/objects/picture_object.h"
#include "graphics/saving/picture_save.h"
#include "graphics/surface/pixel_surface.h"
#include "tests/support/harness.h"
#include "tests/support/picture_files.h"
#include "tests/support/private_temp_folder.h"
#include "tests/support/sample_picture.h"
#include "tests/support/strings.h"

namespace {

struct BlockReleaser {
  void operator()(ByteBlock* b) const { ObjectRelease(&b->header); }
};
using BlockPtr = std::unique_ptr<ByteBlock, BlockReleaser>;

BlockPtr BlockOf(const std::vector<uint8_t>& bytes) {
  BlockPtr block(ByteBlockNew(int32_t(bytes.size()), 0));
  if (block && !bytes.empty()) std::memcpy(block->data, bytes.data(), bytes.size());
  return block;
}

// Runs the test with the temporary folder moved to a folder of its own, so
// that what the conversions leave behind can be seen.
class PictureBlocks : public LeakCheckedTest {
 protected:
  static void SetUpTestSuite() {
    GraphicsInstall();
    ObjectPtr picture = SamplePicture();
    Str png(NewAscii("image/png"));
    BlockPtr block(PictureToByteBlock(picture.get(), png.h(), -1));
    if (block) ObjectRelease(PictureFromByteBlock(block.get()));
  }
  void SetUp() override {
    temp_.Enter(L"blocks-");
    LeakCheckedTest::SetUp();
  }
  void TearDown() override {
    LeakCheckedTest::TearDown();
    temp_.Leave();
  }
  std::vector<std::wstring> Left() const { return temp_.Left(); }
  PrivateTempFolder temp_;
};

TEST_F(PictureBlocks, EachFormatWritesItsFileAndReadsBack) {
  ObjectPtr picture = SamplePicture();
  const PpmImage want = PictureImage(picture.get());
  struct Case {
    const char* name;
    int32_t value;
    std::string signature;
    int32_t tolerance;  // -1: not read back; -2: only its size compared
    const char* why;
  } const cases[] = {
      {"image/bmp", -1, "BM", 0, "BMP"},
      {"image/png", -1, "\x89PNG", 0, "PNG"},
      // Wine's encoder subsamples colour: saturated 1-pixel colours blur.
      {"image/jpeg", 100, "\xFF\xD8", -2, "JPEG with a quality"},
      // Wine's GIF encoder writes a header without image data.
      {"image/gif", -1, "GIF8", -1, "GIF"},
      {"image/tiff", -1, std::string("II*\0", 4), 0, "TIFF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Str name(NewAscii(c.name));
    BlockPtr block(PictureToByteBlock(picture.get(), name.h(), c.value));
    ASSERT_TRUE(block);
    ASSERT_GE(block->size, int32_t(c.signature.size()));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(block->data), c.signature.size()),
              c.signature);
    EXPECT_TRUE(Left().empty()) << "the temporary file is deleted";
    if (c.tolerance == -1) continue;
    ObjectPtr back(PictureFromByteBlock(block.get()));
    ASSERT_TRUE(back);
    EXPECT_EQ(PictureWidth(back.get()), 3);
    EXPECT_EQ(PictureHeight(back.get()), 2);
    if (c.tolerance < 0) continue;
    const int32_t distance = ImageDistance(PictureImage(back.get()), want);
    EXPECT_GE(distance, 0);
    EXPECT_LE(distance, c.tolerance);
  }
}

TEST_F(PictureBlocks, BmpWriterFallbackLeavesNoFileBehind) {
  // Without encoders the library's BMP writer gives the file a .bmp name of
  // its own; the file first made must go too.
  PictureSaveEncodersDisable(true);
  ObjectPtr picture = SamplePicture();
  Str name(NewAscii("image/bmp"));
  BlockPtr block(PictureToByteBlock(picture.get(), name.h(), -1));
  PictureSaveEncodersDisable(false);
  ASSERT_TRUE(block);
  EXPECT_EQ(block->data[0], 'B');
  EXPECT_TRUE(Left().empty());
}

TEST_F(PictureBlocks, RefusalsRaiseAndGiveNull) {
  ObjectPtr picture = SamplePicture();
  const std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  BlockPtr empty(ByteBlockNew(0, 0));
  BlockPtr wrapped(ByteBlockWrapPointer(const_cast<uint8_t*>(png.data())));
  BlockPtr junk = BlockOf(std::vector<uint8_t>(64, 0x5A));
  BlockPtr cut = BlockOf(png);
  struct Case {
    ByteBlock* block;
    const char* raised;
    const char* why;
  } const cases[] = {
      {nullptr, "NilObjectException", "no block"},
      {empty.get(), "OperationFailedException", "a block of no bytes"},
      {wrapped.get(), "OperationFailedException", "an address without a size"},
      {junk.get(), "", "bytes of no format: null, nothing raised"},
      {cut.get(), "", "a PNG signature alone"},
  };
  for (const Case& c : cases) {
    RaiseCapture raised;
    EXPECT_FALSE(PictureFromByteBlock(c.block)) << c.why;
    EXPECT_EQ(raised.lastClassName(), c.raised) << c.why;
  }
  RaiseCapture raised;
  Str unknown(NewAscii("image/x-pict"));
  EXPECT_FALSE(PictureToByteBlock(picture.get(), unknown.h(), -1));
  EXPECT_EQ(raised.lastClassName(), "InvalidArgumentException");
  raised.clear();
  Str png8(NewAscii("image/png"));
  EXPECT_FALSE(PictureToByteBlock(nullptr, png8.h(), -1));
  EXPECT_EQ(raised.lastClassName(), "NilObjectException");
  EXPECT_TRUE(Left().empty());
}

}  // namespace
