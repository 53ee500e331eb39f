// Lack of memory while loading pictures, reading the other images of a
// file, converting pictures to and from memory blocks and opening sound
// files: each gives its whole result (a picture with its mask or with all
// its images, an image, a block that reads back, a sound with its bytes)
// or nothing, and leaks nothing.
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "files/items/file_item_object.h"
#include "graphics/install/graphics_install.h"
#include "graphics/loading/picture_loading.h"
#include "graphics/media/media_files.h"
#include "graphics/objects/picture_blocks.h"
#include "graphics/objects/picture_object.h"
#include "tests/support/allocation_sweep.h"
#include "tests/support/picture_files.h"
#include "tests/support/strings.h"

namespace {

// Each test gives Sweep a step that takes n, arms FailingAllocation(n) in an inner scope around
// the call under test, and checks the outcome after that scope has closed. A null result is
// accepted there; a half-built one is not.
class LoadingSweep : public AllocationSweepTest {
 protected:
  // GoogleTest runs this once, ahead of the suite's first test. One load by each route here makes
  // whatever the loaders keep from their first use, so that it does not count as a leak in a
  // sweep.
  static void SetUpTestSuite() {
    GraphicsInstall();
    SoundClassRef();
    const std::vector<uint8_t> png = FileBytes(Alpha());
    ObjectRelease(PictureDecodeWic(png.data(), int32_t(png.size())));
    RuntimeObject* item = ItemObjectFromText(3, NewUtf8(Alpha()));
    ObjectRelease(PictureOpen(item, 0));
    ObjectRelease(item);
  }
  static std::string Alpha() { return FixtureFile("loading-fixtures", "alpha.png"); }
};

// A picture object that came out of a load holds the port and, since the
// file has alpha, its mask and a mask object.
void ExpectWholeAlphaPicture(RuntimeObject* picture) {
  PicturePort* port = PicturePortOf(picture);
  // A failed ASSERT leaves this function alone; the calling step still goes on to release the
  // picture.
  ASSERT_TRUE(port);
  EXPECT_EQ(port->Width(), 3);
  EXPECT_TRUE(port->Mask());
  RuntimeObject* mask = PictureMask(picture, 0);
  EXPECT_TRUE(mask);
  ObjectRelease(mask);
}

TEST_F(LoadingSweep, PicturesFromBytesAndFiles) {
  const std::vector<uint8_t> png = FileBytes(Alpha());
  Sweep("bytes through the imaging component", [&](int32_t n) {
    RaiseCapture raised;
    RuntimeObject* picture;
    {
      // Only the decoding runs short of memory. The checks below allocate too, for instance in
      // PictureMask, so they wait until this scope ends.
      FailingAllocation fail(n);
      picture = PictureDecodeWic(png.data(), int32_t(png.size()));
    }
    if (picture) ExpectWholeAlphaPicture(picture);
    ObjectRelease(picture);
  });
  // Made once with memory at hand and shared by the runs, so the failures fall on PictureOpen and
  // not on building the item.
  RuntimeObject* item = ItemObjectFromText(3, NewUtf8(Alpha()));
  Sweep("a file through GDI+", [&](int32_t n) {
    RaiseCapture raised;
    RuntimeObject* picture;
    {
      FailingAllocation fail(n);
      picture = PictureOpen(item, 0);
    }
    if (picture) ExpectWholeAlphaPicture(picture);
    ObjectRelease(picture);
  });
  ObjectRelease(item);
}

TEST_F(LoadingSweep, FilesOfSeveralImagesAndEachImage) {
  RuntimeObject* item =
      ItemObjectFromText(3, NewUtf8(FixtureFile("loading-fixtures", "frames.gif")));
  Sweep("a three-image file through GDI+", [&](int32_t n) {
    RaiseCapture raised;
    RuntimeObject* picture;
    {
      FailingAllocation fail(n);
      picture = PictureOpen(item, 0);
    }
    if (picture) {
      // Losing one of the later images must fail the whole load: null passes, but a picture
      // reporting 1 or 2 images does not.
      EXPECT_EQ(PictureSubImageCount(picture), 3) << "a picture comes with all its images";
    }
    ObjectRelease(picture);
  });
  Sweep("an image read when first asked for", [&](int32_t n) {
    RaiseCapture raised;
    // A new picture for each run, opened before memory runs short: a picture keeps the images it
    // has read, so a reused one would have nothing left to read.
    RuntimeObject* fresh = PictureOpen(item, 0);
    RuntimeObject* sub;
    {
      FailingAllocation fail(n);
      sub = PictureSubImageGet(fresh, 2);
    }
    // The failed read must not be remembered as final: the same picture is asked again, now with
    // memory.
    if (!sub) sub = PictureSubImageGet(fresh, 2);
    EXPECT_TRUE(sub) << "the image is read once memory is there";
    EXPECT_EQ(PictureWidth(sub), 4);
    ObjectRelease(sub);
    ObjectRelease(fresh);
  });
  ObjectRelease(item);
}

TEST_F(LoadingSweep, PictureBlocksRoundTrip) {
  const std::vector<uint8_t> png = FileBytes(Alpha());
  RuntimeObject* picture = PictureDecodeWic(png.data(), int32_t(png.size()));
  ASSERT_TRUE(picture);
  Str format(NewAscii("image/png"));
  Sweep("a picture to a block and back", [&](int32_t n) {
    RaiseCapture raised;
    ByteBlock* block;
    // Starts as null because no reading is tried when the block could not be made.
    RuntimeObject* back = nullptr;
    {
      FailingAllocation fail(n);
      block = PictureToByteBlock(picture, format.h(), -1);
      // Writing and reading back share one failure scope, so the failure can fall in either half.
      if (block) back = PictureFromByteBlock(block);
    }
    if (block) {
      EXPECT_EQ(std::memcmp(block->data, "\x89PNG", 4), 0);
      if (!back) back = PictureFromByteBlock(block);
      ASSERT_TRUE(back) << "the block reads back once memory is there";
      EXPECT_EQ(PictureWidth(back), 3);
      ObjectRelease(&block->header);
    }
    ObjectRelease(back);
  });
  ObjectRelease(picture);
}

TEST_F(LoadingSweep, WaveSoundsHoldTheirBytes) {
  wchar_t folder[MAX_PATH], name[MAX_PATH];
  GetTempPathW(MAX_PATH, folder);
  GetTempFileNameW(folder, L"snd", 0, name);
  // The length 12 is given because the literal holds zero bytes; without it the string would end
  // after 5 characters. The file is 12 + 100 = 112 bytes.
  const std::string bytes = std::string("RIFF\x10\0\0\0WAVE", 12) + std::string(100, '\x7F');
  FileWrite(UTF8FromWide(name), bytes.data(), bytes.size());
  RuntimeObject* item = ItemObjectFromText(3, NewUtf8(UTF8FromWide(name)));
  Sweep("a wave file into memory", [&](int32_t n) {
    RaiseCapture raised;
    RuntimeObject* sound;
    {
      FailingAllocation fail(n);
      sound = SoundFromFile(item);
    }
    if (sound) {
      SoundPrivate* state = SoundStateOf(sound);
      EXPECT_TRUE(state && state->data && state->item);
      if (state && state->data) {
        // The whole file is expected, 112 bytes, although the size field in its header says 16.
        EXPECT_EQ(state->data->length, bytes.size());
      }
    }
    ObjectRelease(sound);
  });
  ObjectRelease(item);
  DeleteFileW(name);
}

}  // namespace
