// Pictures from bitmap and named picture resources, and cursors made from
// pictures, through the services the drawing layer installs at start-up.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "core/image/resource_table.h"
#include "files/resources/resource_readers.h"
#include "files/system/mouse_cursor.h"
#include "graphics/objects/picture_object.h"
#include "graphics/pictures/picture_port.h"
#include "graphics/resources/picture_resources.h"
#include "tests/support/harness.h"
#include "tests/support/strings.h"

namespace {

// A small BMP built in memory is placed in a hand-made resource table or given straight to the
// picture decoder, so the tests need no resource file. Lookups by id or name go through the table,
// and the decoded picture is checked by size and by single pixels; the cursor test reads its
// result back from Windows. The records point into strings owned by the test, which stay alive
// during the lookups, and TearDown frees the table before the leak check. Numbers are written low
// byte first, as BMP fields require.
std::string Le16(uint32_t v) { return std::string{char(v), char(v >> 8)}; }
std::string Le32(uint32_t v) { return Le16(v & 0xFFFF) + Le16(v >> 16); }

// A 3x2 24-bit BMP file, bottom-up; the top-left pixel is red, the rest blue.
std::string SmallBmp() {
  // The fields add up to the 40 bytes given as the header's own size: 4+4+4+2+2+4 and 20 zeros.
  std::string header = Le32(40) + Le32(3) + Le32(2) + Le16(1) + Le16(24) + Le32(0) +
                       std::string(20, '\0');
  // The length 9 is passed because the literal contains zero bytes and would otherwise end at the
  // first. Pixels are stored blue, green, red, and each 9-byte row is padded to 12, a multiple of
  // four.
  std::string blueRow = std::string("\xFF\0\0\xFF\0\0\xFF\0\0", 9) + std::string(3, '\0');
  std::string topRow = std::string("\0\0\xFF\xFF\0\0\xFF\0\0", 9) + std::string(3, '\0');
  const std::string pixels = blueRow + topRow;
  // The file header takes 14 bytes, so the pixels start at 14 + 40 = 54 and the file is 54 + 24 =
  // 78 bytes long.
  return "BM" + Le32(uint32_t(14 + header.size() + pixels.size())) + Le32(0) +
         Le32(uint32_t(14 + header.size())) + header + pixels;
}

// The pixel at (x, y) from the top, 0xRRGGBB.
uint32_t PixelOf(RuntimeObject* picture, int x, int y) {
  PicturePort* port = PicturePortOf(picture);
  int32_t depth = 0, rowBytes = 0;
  uint8_t* bits = nullptr;
  // The marker value differs from both colours the tests expect, so a picture without readable
  // pixels fails the comparison.
  if (!port || !port->PixelBufferGet(&depth, &bits, &rowBytes)) return 0xDEAD;
  // Works for 24 and 32 bits a pixel, since the step is taken from the depth.
  const uint8_t* p = bits + y * rowBytes + x * (depth / 8);
  const uint32_t rgb = uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
  // Pairs with the successful PixelBufferGet; the colour has been copied out by now.
  port->PixelBufferRelease();
  return rgb;
}

class PictureResources : public LeakCheckedTest {
 protected:
  // Class references keep their names for the process: made before counting.
  static void SetUpTestSuite() {
    PictureClassRef();
    MouseCursorClassRef();
  }
  void TearDown() override {
    ResourceArrayFree(&table_);
    LeakCheckedTest::TearDown();
  }
  // The idOrName field carries either a number or the address of a name, depending on the type.
  // The record keeps a pointer to the bytes, so temporaries must not be passed.
  void Add(uint32_t type, uintptr_t idOrName, const std::string& bytes) {
    ResourceRecord record{type, idOrName, reinterpret_cast<const uint8_t*>(bytes.data()),
                          uint32_t(bytes.size()), 0};
    ASSERT_TRUE(ResourceArrayGrow(&table_, &record));
  }
  ResourceTable table_{};
};

TEST_F(PictureResources, BitmapsAndNamedPicturesDecodeOrGiveNull) {
  const std::string bmp = SmallBmp();
  std::string badHeader = bmp;
  // Byte 14 is the low byte of the header size, just after the file header; the other three are
  // zero, so the size changes from 40 to 20.
  badHeader[14] = 20;  // a DIB header size no decoder knows
  const std::string text = "not a picture";
  Add(ResourceType::Bitmap, 5, bmp);
  Add(ResourceType::Bitmap, 6, badHeader);
  Add(ResourceType::NamedPicture, reinterpret_cast<uintptr_t>("logo"), bmp);
  Add(ResourceType::NamedPicture, reinterpret_cast<uintptr_t>("words"), text);

  struct Row {
    int32_t id;            // 0: by name
    const char* name;
    bool picture;
    size_t checks;
    const char* why;
  } rows[] = {
      {5, nullptr, true, 0, "a 'BMP ' record decodes as a BMP file"},
      {6, nullptr, false, 1, "a refused header is reported once"},
      {7, nullptr, false, 0, "no record"},
      {0, "logo", true, 0, "a named picture goes through the installed item services"},
      {0, "words", false, 0, "bytes of no known picture format give null quietly"},
      {0, "none", false, 0, "no record of that name"},
  };
  for (const Row& row : rows) {
    // The count runs on through the whole test, so each row is judged by the difference.
    const size_t before = CheckCount();
    RuntimeObject* picture = nullptr;
    if (row.name) {
      Str name(NewAscii(row.name));
      picture = ResourcePictureByNameFrom(&table_, name.get());
    } else {
      picture = ResourceBitmapGet(&table_, row.id);
    }
    EXPECT_EQ(CheckCount() - before, row.checks) << row.why;
    ExpectChecks(row.checks);
    ASSERT_EQ(picture != nullptr, row.picture) << row.why;
    if (!picture) continue;
    EXPECT_EQ(ClassRefIsInstance(picture, PictureClassRef()), 1) << row.why;
    EXPECT_EQ(PictureWidth(picture), 3) << row.why;
    EXPECT_EQ(PictureHeight(picture), 2) << row.why;
    // Red is in the second row stored, so finding it at the top shows that the bottom-up file was
    // turned over.
    EXPECT_EQ(PixelOf(picture, 0, 0), 0xFF0000u) << row.why << ": rows top-down";
    EXPECT_EQ(PixelOf(picture, 2, 1), 0x0000FFu) << row.why;
    ObjectRelease(picture);
  }
}

TEST_F(PictureResources, CursorsAreMadeFromPicturesWithTheHotSpotInside) {
  const std::string bmp = SmallBmp();
  RuntimeObject* picture = PictureFromFileBytes(reinterpret_cast<const uint8_t*>(bmp.data()),
                                                uint32_t(bmp.size()));
  ASSERT_NE(picture, nullptr);
  RuntimeObject* cursor = nullptr;
  ClassNewInstance(&MouseCursorDescriptor, &cursor);
  ASSERT_NE(cursor, nullptr);
  RaiseCapture raises;
  // The hot spot lies past the right edge: it is moved onto the last column.
  MouseCursorConstruct(cursor, picture, 9, 1);
  EXPECT_EQ(raises.count(), 0u) << "the installed hook made a cursor";
  HCURSOR handle = static_cast<HCURSOR>(MouseCursorNativeHandle(cursor));
  ASSERT_NE(handle, nullptr);
  ICONINFO info{};
  ASSERT_TRUE(GetIconInfo(handle, &info));
  EXPECT_EQ(info.fIcon, FALSE);
  // The picture is 3 pixels wide, so x = 9 is moved to column 2; y = 1 already lies within the
  // height of 2 and stays.
  EXPECT_EQ(info.xHotspot, 2u);
  EXPECT_EQ(info.yHotspot, 1u);
  // GetIconInfo creates both bitmaps for the caller, who has to delete them. The cursor handle
  // itself is left to the cursor object.
  if (info.hbmColor) DeleteObject(info.hbmColor);
  if (info.hbmMask) DeleteObject(info.hbmMask);
  ObjectRelease(cursor);
  ObjectRelease(picture);
}

}  // namespace
