// Icon and cursor files: the directory checks against lying sizes, icon
// files read into pictures with masks, cursors from files, and icons made
// from pictures with their alpha set explicitly.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/strings/utf8_wide.h"
#include "files/items/file_item_object.h"
#include "files/system/mouse_cursor.h"
#include "graphics/icons/icon_directory.h"
#include "graphics/icons/icon_files.h"
#include "graphics/objects/picture_object.h"
#include "graphics/pictures/dib_picture.h"
#include "tests/support/harness.h"
#include "tests/support/picture_files.h"
#include "tests/support/strings.h"

namespace {

// Gives back one reference in place of deleting the object, so an ObjectPtr may hold an object
// that others refer to as well.
struct ObjectReleaser {
  void operator()(RuntimeObject* o) const { ObjectRelease(o); }
};
using ObjectPtr = std::unique_ptr<RuntimeObject, ObjectReleaser>;

using Bytes = std::vector<uint8_t>;
// Icon files are little-endian, so the low byte goes first. Bits above the low 16 are dropped,
// which lets Put32 build on this.
void Put16(Bytes* b, uint32_t v) {
  b->push_back(uint8_t(v));
  b->push_back(uint8_t(v >> 8));
}
void Put32(Bytes* b, uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}

// One DIB icon image: header (height doubled), palette, colour rows and AND
// rows, bottom-up. `colour` gives a pixel's palette index (<= 8 bits) or
// 0xAARRGGBB (32 bits); `transparent` its AND bit.
Bytes DibImage(int32_t w, int32_t h, int32_t bits,
               const std::function<uint32_t(int32_t, int32_t)>& colour,
               const std::function<bool(int32_t, int32_t)>& transparent) {
  Bytes b;
  Put32(&b, 40);
  Put32(&b, uint32_t(w));
  // An icon's header counts the colour rows and the mask rows together, so a 16-pixel image says
  // 32. A reader has to halve it.
  Put32(&b, uint32_t(2 * h));
  Put16(&b, 1);
  Put16(&b, uint32_t(bits));
  // The six zeros are the rest of the 40-byte header: compression, image size, two resolutions and
  // two colour counts. A colour count of 0 means a full palette, which is what follows.
  for (int i = 0; i < 6; ++i) Put32(&b, 0);
  if (bits <= 8)
    for (int i = 0; i < (1 << bits); ++i) Put32(&b, i == 1 ? 0xFF0000 : i == 2 ? 0x0000FF : 0);
  // Rows are padded to whole 32-bit words. At 16 pixels a colour row of 4 bits takes 8 bytes, and
  // a mask row of 1 bit takes 4 bytes, not 2.
  const size_t xorRow = size_t((w * bits + 31) / 32 * 4), andRow = size_t((w + 31) / 32 * 4);
  for (int32_t y = h - 1; y >= 0; --y) {
    Bytes row(xorRow, 0);
    for (int32_t x = 0; x < w; ++x) {
      // Only 4 and 32 bits are written; at other depths the row stays 0. Two 4-bit pixels share a
      // byte with the left one in the high half, so x = 0 shifts its index up by 4.
      const uint32_t c = colour(x, y);
      if (bits == 32) std::memcpy(&row[size_t(x) * 4], &c, 4);
      if (bits == 4) row[size_t(x) / 2] |= uint8_t(x % 2 ? c : c << 4);
    }
    b.insert(b.end(), row.begin(), row.end());
  }
  for (int32_t y = h - 1; y >= 0; --y) {
    Bytes row(andRow, 0);
    // The leftmost pixel is the highest bit of its byte: x = 0 sets 0x80 and x = 9 sets 0x40 in
    // the second byte.
    for (int32_t x = 0; x < w; ++x)
      if (transparent(x, y)) row[size_t(x) / 8] |= uint8_t(0x80 >> (x % 8));
    b.insert(b.end(), row.begin(), row.end());
  }
  return b;
}

// A file of `type` holding the images, with entries as they should be.
Bytes IconFileBytes(uint16_t type, const std::vector<Bytes>& images, uint16_t hotX = 0,
                    uint16_t hotY = 0) {
  Bytes b;
  Put16(&b, 0);
  Put16(&b, type);
  Put16(&b, uint32_t(images.size()));
  // The first image follows the 6-byte header and one 16-byte entry per image, so with two images
  // it starts at 6 + 32 = 38.
  uint32_t offset = 6 + 16 * uint32_t(images.size());
  for (const Bytes& image : images) {
    // Sizes in the entries are left at 0 here, so the widths and heights that the tests expect can
    // only come from the images' own headers.
    Put32(&b, 0);  // width, height, colours, reserved
    // Cursor files keep the hotspot in the two fields where icon files keep planes and bits per
    // pixel.
    Put16(&b, type == 2 ? hotX : 1);
    Put16(&b, type == 2 ? hotY : 32);
    Put32(&b, uint32_t(image.size()));
    Put32(&b, offset);
    offset += uint32_t(image.size());
  }
  for (const Bytes& image : images) b.insert(b.end(), image.begin(), image.end());
  return b;
}

// Two images: 16x16 at 4 bits (left half index 1 = red, right half index 2
// = blue, the top row transparent) and 32x32 at 32 bits (green, the left
// column transparent).
Bytes TwoImageIcon() {
  // The first image takes 40 + 64 + 128 + 64 = 296 bytes: header, palette, colour rows and mask
  // rows. The second therefore starts at byte 38 + 296 = 334, and the directory test patches bytes
  // by these positions.
  return IconFileBytes(
      1, {DibImage(16, 16, 4, [](int32_t x, int32_t) { return x < 8 ? 1u : 2u; },
                   [](int32_t, int32_t y) { return y == 0; }),
          DibImage(32, 32, 32, [](int32_t, int32_t) { return 0xFF00FF00u; },
                   [](int32_t x, int32_t) { return x == 0; })});
}

class TempFolder {
 public:
  TempFolder() {
    wchar_t base[MAX_PATH];
    GetTempPathW(MAX_PATH, base);
    // The process id in the name keeps test programs that run at the same time out of each other's
    // folder.
    path_ = std::wstring(base) + L"icons-" + std::to_wstring(GetCurrentProcessId()) + L"\\";
    CreateDirectoryW(path_.c_str(), nullptr);
  }
  ~TempFolder() {
    // The files go first, because RemoveDirectoryW refuses a folder that is not empty.
    for (const std::wstring& f : files_) DeleteFileW(f.c_str());
    RemoveDirectoryW(path_.c_str());
  }
  // An existing file of the same name is replaced, and the path is noted for deletion. The result
  // is UTF-8, the form in which the tests hand paths to the icon functions.
  std::string Write(const std::wstring& name, const Bytes& bytes) {
    const std::wstring full = path_ + name;
    HANDLE f = CreateFileW(full.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    if (!bytes.empty()) WriteFile(f, bytes.data(), DWORD(bytes.size()), &written, nullptr);
    CloseHandle(f);
    files_.push_back(full);
    return UTF8FromWide(full);
  }
  // Gives a path without creating anything, which is how the tests name files that do not exist.
  std::string Path(const std::wstring& name) const { return UTF8FromWide(path_ + name); }

 private:
  std::wstring path_;
  std::vector<std::wstring> files_;
};

ObjectPtr Item(const std::string& path) { return ObjectPtr(ItemObjectFromText(3, NewUtf8(path))); }

// 0xRRGGBB of a picture object's 32-bit pixel.
uint32_t PixelOf(RuntimeObject* picture, int32_t x, int32_t y) {
  PicturePort* port = PicturePortOf(picture);
  int32_t depth = 0, rowBytes = 0;
  uint8_t* bits = nullptr;
  // The marker 0xDEADBEEF cannot be mistaken for a colour, as a pixel that was read has its top
  // byte cleared. It also comes back for depths other than 32, after the buffer has been released.
  if (!port || !port->PixelBufferGet(&depth, &bits, &rowBytes)) return 0xDEADBEEF;
  uint32_t v = 0xDEADBEEF;
  if (depth == 32) {
    std::memcpy(&v, bits + size_t(y) * size_t(rowBytes) + size_t(x) * 4, 4);
    v &= 0xFFFFFF;
  }
  port->PixelBufferRelease();
  return v;
}

class IconFilesTest : public LeakCheckedTest {
 protected:
  static void SetUpTestSuite() {
    // One picture, one mask and one cursor are made and released up front, so that what their
    // first use may set up is there before a test begins. PictureMask hands over a reference, so
    // its result is released too.
    RuntimeObject* picture = PictureNew(1, 1, 32);
    ObjectRelease(PictureMask(picture, 1));
    ObjectRelease(picture);
    ObjectRelease(MouseCursorObjectNew(LoadCursorW(nullptr, IDC_ARROW), false));
    ActivePeerStateReset();
  }
  void TearDown() override {
    ActivePeerStateReset();
    LeakCheckedTest::TearDown();
  }
  // Each test gets a folder of its own, removed with its files when the fixture is destroyed.
  TempFolder folder_;
};

TEST(IconDirectory, RefusesLyingDirectoriesAndSkipsLyingImages) {
  const Bytes good = TwoImageIcon();
  // Overwrites bytes in a copy of the good file, so each case differs from it in one place. In an
  // entry, byte 8 starts the image's size and byte 12 its offset.
  auto with = [&](size_t at, std::vector<uint8_t> patch) {
    Bytes b = good;
    std::memcpy(&b[at], patch.data(), patch.size());
    return b;
  };
  // The first image starts at 6 + 32 = 38; its header's biSize at 38.
  Bytes png = IconFileBytes(1, {Bytes{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13,
                                      'I', 'H', 'D', 'R', 0, 0, 0, 48, 0, 0, 0, 24, 8, 6, 0, 0,
                                      0}});
  // Two levels of result: an entry that points outside the file refuses the whole file and yields
  // no images, while a bad image inside its range is only marked and the next one still counts.
  // The patched width of 0x1000 needs 2048 bytes a row, far more than the image's 296 in all.
  struct Case {
    Bytes bytes;
    IconStatus status;
    std::vector<IconStatus> images;
    const char* why;
  } const cases[] = {
      {good, IconStatus::kOk, {IconStatus::kOk, IconStatus::kOk}, "a sound file"},
      {with(0, {1}), IconStatus::kBadReserved, {}, "reserved is not 0"},
      {with(2, {2}), IconStatus::kBadType, {}, "a cursor file is not an icon file"},
      {IconFileBytes(1, {}), IconStatus::kOk, {}, "count 0: an empty directory"},
      {Bytes(good.begin(), good.begin() + 5), IconStatus::kTruncatedHeader, {}, "5 bytes"},
      {Bytes(good.begin(), good.begin() + 30), IconStatus::kTruncatedDirectory, {},
       "the second entry is cut"},
      {with(6 + 12, {0xF0, 0xFF, 0, 0}), IconStatus::kImageOutsideFile, {},
       "an offset past the end"},
      {with(6 + 8, {0xFF, 0xFF, 0xFF, 0x7F}), IconStatus::kImageOutsideFile, {},
       "bytesInRes past the end"},
      {with(6 + 8, {39, 0, 0, 0}), IconStatus::kOk, {IconStatus::kImageTooSmall, IconStatus::kOk},
       "bytesInRes below a header: that image is left out"},
      {with(38 + 4, {0, 0x10, 0, 0}), IconStatus::kOk,
       {IconStatus::kImageBitsTruncated, IconStatus::kOk}, "a width whose bits are not there"},
      {with(38, {0xFF, 0xFF, 0, 0}), IconStatus::kOk,
       {IconStatus::kBadImageHeader, IconStatus::kOk}, "biSize past the image"},
      {with(38 + 14, {7}), IconStatus::kOk, {IconStatus::kBadImageHeader, IconStatus::kOk},
       "7 bits a pixel"},
      {png, IconStatus::kOk, {IconStatus::kOk}, "a PNG image"},
  };
  for (const Case& c : cases) {
    std::vector<IconDirectoryImage> images;
    EXPECT_EQ(IconDirectoryParse(c.bytes.data(), c.bytes.size(), 1, &images), c.status) << c.why;
    std::vector<IconStatus> got;
    for (const auto& i : images) got.push_back(i.status);
    EXPECT_EQ(got, c.images) << c.why;
  }
  std::vector<IconDirectoryImage> images;
  // The size is read from the PNG's own header, whose numbers are big-endian: 0, 0, 0, 48 is a
  // width of 48. The entry itself says 0.
  ASSERT_EQ(IconDirectoryParse(png.data(), png.size(), 1, &images), IconStatus::kOk);
  EXPECT_TRUE(images[0].png);
  EXPECT_EQ(images[0].width, 48);
  EXPECT_EQ(images[0].height, 24);
  // The same vector is passed again and its first element now describes the first image of this
  // file, so a parse replaces what an earlier one left.
  ASSERT_EQ(IconDirectoryParse(good.data(), good.size(), 1, &images), IconStatus::kOk);
  EXPECT_EQ(images[0].depth, 4);
  EXPECT_EQ(images[0].height, 16);
  // Offsets count from the start of the image, not of the file: 40 bytes of header and 16 palette
  // entries of 4 bytes. The mask then follows 16 colour rows of 8 bytes.
  EXPECT_EQ(images[0].xorOffset, 40u + 64u);
  EXPECT_EQ(images[0].andOffset, 40u + 64u + 8u * 16u);
}

TEST_F(IconFilesTest, ReadsTheFileWithAnyPath) {
  // Accented and Chinese letters in one name are unlikely to fit a single ANSI code page, so the
  // file is found only if the UTF-8 path is widened before it is opened.
  const std::string path = folder_.Write(L"\u00e9t\u00e9 \u4e2d.ico", TwoImageIcon());
  IconFile* file = IconFileRead(path.c_str());
  ASSERT_NE(file, nullptr) << "a path outside the ANSI code page";
  EXPECT_EQ(std::string(file->path), path);
  ASSERT_EQ(file->count, 2);
  EXPECT_EQ(file->images[1].width, 32);
  EXPECT_EQ(file->images[1].depth, 32);
  // A 32-bit image has no palette, so its colour rows begin right after the 40-byte header.
  EXPECT_EQ(file->images[1].xorBits - file->images[1].bytes, 40);
  IconFileFree(file);
  EXPECT_EQ(IconFileRead(folder_.Path(L"none.ico").c_str()), nullptr);
  // A cursor file gives null here even though it exists and can be read.
  EXPECT_EQ(IconFileRead(folder_.Write(L"cursor.ico", IconFileBytes(2, {})).c_str()), nullptr);
}

TEST_F(IconFilesTest, IconFileBecomesPicturesWithMasks) {
  ObjectPtr item = Item(folder_.Write(L"two.ico", TwoImageIcon()));
  RuntimeArray* pictures = IconFileToPictures(item.get());
  ASSERT_NE(pictures, nullptr);
  ASSERT_EQ(ArrayUBound(pictures), 1);
  // The slots are borrowed: the array owns the pictures, and releasing it at the end lets them go.
  // Data starts at element 0, so an upper bound of 1 means two pictures.
  auto** slots = static_cast<RuntimeObject**>(pictures->data);
  struct Case {
    int32_t width, depth;
    int32_t x, y;
    uint32_t colour, mask;
    const char* why;
  } const cases[] = {
      {16, 4, 2, 5, 0xFF0000, 0x000000, "4-bit red, opaque"},
      {16, 4, 12, 5, 0x0000FF, 0x000000, "4-bit blue, opaque"},
      {16, 4, 2, 0, 0x000000, 0xFFFFFF, "the top row is transparent: white in the mask"},
      {32, 32, 5, 5, 0x00FF00, 0x000000, "32-bit green"},
      {32, 32, 0, 9, 0x00FF00, 0xFFFFFF, "the left column is transparent (its colour stays)"},
  };
  for (const Case& c : cases) {
    RuntimeObject* picture = slots[c.width == 16 ? 0 : 1];
    EXPECT_EQ(PictureWidth(picture), c.width) << c.why;
    EXPECT_EQ(PictureHeight(picture), c.width) << c.why;
    EXPECT_EQ(PictureDepth(picture), c.depth) << c.why;
    // Masks work the other way round from alpha: black (0) is opaque and white is transparent. The
    // reference returned is ours to release.
    ObjectPtr mask(PictureMask(picture, 0));
    ASSERT_NE(mask, nullptr) << c.why;
    EXPECT_EQ(PixelOf(mask.get(), c.x, c.y), c.mask) << c.why;
    // PixelOf reads 32-bit pictures only, so the colours of the 4-bit one are checked further
    // down, through a copy.
    if (c.depth == 32) {
      EXPECT_EQ(PixelOf(picture, c.x, c.y), c.colour) << c.why;
    }
  }
  // The 4-bit picture's colours, through a 32-bit copy: the nearest entries
  // of the picture's fixed palette.
  ObjectPtr copy(PictureNew(16, 16, 32));
  // Copying into a 32-bit picture turns palette indexes into colours. The limits below are loose
  // because the nearest entry of a fixed palette need not be pure red or blue.
  DibPictureCopyFrom(static_cast<DibPicture*>(PicturePortOf(copy.get())), PicturePortOf(slots[0]));
  const uint32_t red = PixelOf(copy.get(), 2, 5), blue = PixelOf(copy.get(), 12, 5);
  EXPECT_TRUE((red >> 16) > 0xC0 && (red & 0xFFFF) < 0x2020) << std::hex << red;
  EXPECT_TRUE((blue & 0xFF) > 0xC0 && (blue >> 8) < 0x2020) << std::hex << blue;
  ArrayRelease(pictures);
}

TEST_F(IconFilesTest, MissingRefusedAndForeignItems) {
  struct Case {
    std::string path;
    const char* why;
  } const cases[] = {
      {folder_.Path(L"missing.ico"), "no such file"},
      {folder_.Write(L"empty.ico", IconFileBytes(1, {})), "no images"},
      {folder_.Write(L"bad.ico", Bytes{0, 0, 1, 0, 9, 0}), "a directory past the end"},
  };
  for (const Case& c : cases) {
    ObjectPtr item = Item(c.path);
    // Where the item exists but gives no icons, the answer is an empty array with upper bound -1
    // and not null. Null is kept for a null item, which also raises.
    RuntimeArray* pictures = IconFileToPictures(item.get());
    ASSERT_NE(pictures, nullptr) << c.why;
    EXPECT_EQ(ArrayUBound(pictures), -1) << c.why;
    ArrayRelease(pictures);
  }
  RaiseCapture raises;
  EXPECT_EQ(IconFileToPictures(nullptr), nullptr);
  EXPECT_EQ(raises.lastClassName(), "OperationFailedException");
  // Cleared so that the name checked next must come from the cursor call and not from the icon
  // call before it.
  raises.clear();
  EXPECT_EQ(CursorFileLoad(nullptr), nullptr);
  EXPECT_EQ(raises.lastClassName(), "OperationFailedException");
}

TEST_F(IconFilesTest, CursorFiles) {
  const Bytes cursor = IconFileBytes(
      2, {DibImage(32, 32, 32, [](int32_t x, int32_t) { return x < 16 ? 0xFF000000u : 0xFFFFFFFFu; },
                   [](int32_t, int32_t y) { return y > 20; })},
      3, 4);
  ObjectPtr item = Item(folder_.Write(L"arrow.cur", cursor));
  ObjectPtr loaded(CursorFileLoad(item.get()));
  ASSERT_NE(loaded, nullptr);
  // The handle still belongs to the loaded object, so it is used but not destroyed here.
  HCURSOR handle = static_cast<HCURSOR>(MouseCursorNativeHandle(loaded.get()));
  ASSERT_NE(handle, nullptr);
  ICONINFO info{};
  ASSERT_TRUE(GetIconInfo(handle, &info));
  EXPECT_EQ(info.fIcon, FALSE);
  EXPECT_EQ(info.xHotspot, 3u);
  EXPECT_EQ(info.yHotspot, 4u);
  // GetIconInfo makes new bitmaps that the caller must delete. A black-and-white cursor has no
  // colour bitmap, hence the test for null.
  if (info.hbmColor) DeleteObject(info.hbmColor);
  if (info.hbmMask) DeleteObject(info.hbmMask);

  ObjectPtr missing = Item(folder_.Path(L"missing.cur"));
  // A missing cursor file gives null, where a missing icon file gives an empty array.
  EXPECT_EQ(CursorFileLoad(missing.get()), nullptr);
}

// The colour bitmap of an icon as 32-bit top-down 0xAARRGGBB words.
std::vector<uint32_t> IconPixels(HICON icon, int32_t w, int32_t h) {
  ICONINFO info{};
  // Filled with a marker, so that a failed call shows up as wrong pixels and not as plausible
  // black ones.
  std::vector<uint32_t> pixels(size_t(w) * size_t(h), 0xDEADBEEF);
  if (!GetIconInfo(icon, &info)) return pixels;
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bi.bmiHeader.biWidth = w;
  // A negative height asks for rows from the top down, so pixel x, y is found at y x w + x.
  bi.bmiHeader.biHeight = -h;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  HDC dc = GetDC(nullptr);
  GetDIBits(dc, info.hbmColor, 0, UINT(h), pixels.data(), &bi, DIB_RGB_COLORS);
  ReleaseDC(nullptr, dc);
  DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);
  return pixels;
}

TEST_F(IconFilesTest, IconFromPictureSetsAlphaExplicitly) {
  // Three columns of one colour; the mask's columns 0, 128 and 255.
  ObjectPtr picture(PictureNew(3, 1, 32));
  ObjectPtr mask(PictureNew(3, 1, 32));
  auto fill = [](RuntimeObject* p, int32_t x, uint32_t v) {
    int32_t depth = 0, rowBytes = 0;
    uint8_t* bits = nullptr;
    PicturePort* port = PicturePortOf(p);
    ASSERT_TRUE(port->PixelBufferGet(&depth, &bits, &rowBytes));
    // The fourth byte starts as anything: 0 here, as GDI drawing leaves it.
    std::memcpy(bits + size_t(x) * 4, &v, 4);
    port->PixelBufferRelease();
    // The bytes were written behind the picture's back, so its change count is raised by hand;
    // anything that goes by that count would otherwise keep using the old pixels.
    port->ChangeCountBump();
  };
  for (int32_t x = 0; x < 3; ++x) {
    fill(picture.get(), x, 0x00C86432);
    // The mask is grey, with the same value in all three channels. Alpha is 255 minus it, so the
    // columns get 255, 127 and 0.
    const uint32_t m = x == 0 ? 0 : x == 1 ? 128 : 255;
    fill(mask.get(), x, m << 16 | m << 8 | m);
  }
  PictureMaskSet(picture.get(), mask.get());

  // The two switches differ only where the mask is not black. Premultiplying scales the
  // half-transparent column as well, while clearing touches just the pixels whose alpha is 0.
  struct Row {
    bool premultiply, clear;
    uint32_t want[3];
    const char* why;
  } const rows[] = {
      {false, false, {0xFFC86432, 0x7FC86432, 0x00C86432}, "alpha 255 - mask, colours kept"},
      // 200 x 127 / 255 = 99, 100 x 127 / 255 = 49, 50 x 127 / 255 = 24;
      // alpha 0 premultiplies to 0 too.
      {true, false, {0xFFC86432, 0x7F633118, 0x00000000}, "premultiplied as c x a / 255"},
      {false, true, {0xFFC86432, 0x7FC86432, 0x00000000}, "clear: transparent pixels zero"},
  };
  for (const Row& r : rows) {
    HICON icon = IconFromPicture(picture.get(), r.premultiply, r.clear);
    ASSERT_NE(icon, nullptr) << r.why;
    const std::vector<uint32_t> got = IconPixels(icon, 3, 1);
    for (int x = 0; x < 3; ++x) EXPECT_EQ(got[size_t(x)], r.want[x]) << r.why << " column " << x;
    DestroyIcon(icon);
  }

  // Without a mask: white is transparent when the setting is on, and every
  // other pixel is made opaque whatever its fourth byte held.
  ObjectPtr plain(PictureNew(2, 1, 32));
  fill(plain.get(), 0, 0x00FFFFFF);
  fill(plain.get(), 1, 0x00102030);
  // The setting is what makes white transparent: the same picture is turned into an icon again
  // below with it off, and its white pixel comes out opaque.
  PictureTransparentSet(plain.get(), 1);
  HICON icon = IconFromPicture(plain.get(), 0, 1);
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(IconPixels(icon, 2, 1), (std::vector<uint32_t>{0x00000000, 0xFF102030}));
  DestroyIcon(icon);
  PictureTransparentSet(plain.get(), 0);
  icon = IconFromPicture(plain.get(), 0, 0);
  EXPECT_EQ(IconPixels(icon, 2, 1), (std::vector<uint32_t>{0xFFFFFFFF, 0xFF102030}));
  DestroyIcon(icon);

  // An 8-bit picture is drawn into 32 bits first.
  ObjectPtr eight(PictureNew(2, 2, 8));
  icon = IconFromPicture(eight.get(), 0, 0);
  ASSERT_NE(icon, nullptr);
  // Index 3 is the last of the four pixels. Nothing was drawn into the new picture, so its blank
  // state must arrive as opaque white.
  EXPECT_EQ(IconPixels(icon, 2, 2)[3], 0xFFFFFFFFu) << "white, opaque";
  DestroyIcon(icon);
  EXPECT_EQ(IconFromPicture(nullptr, 0, 0), nullptr);
}

// ImageMagick's icons of one source picture, against ImageMagick's own
// reading of them: the colours Windows makes of each image, and for the
// 32-bit one the picture's pixels, pixel by pixel.
std::string FixturePath(const char* name) { return FixtureFile("icon-fixtures", name); }

std::vector<uint32_t> ReadPpm(const std::string& path, int32_t* w, int32_t* h) {
  PpmImage image = PpmRead(path);
  *w = image.width;
  *h = image.height;
  return image.pixels;
}

TEST_F(IconFilesTest, ImageMagickIconsMatchItsOwnReading) {
  for (const char* name : {"ico32", "ico4"}) {
    int32_t w = 0, h = 0;
    const std::vector<uint32_t> want = ReadPpm(FixturePath(name) + ".ppm", &w, &h);
    // An empty expectation would make the loop over its pixels pass without comparing anything, so
    // it stops the test here.
    ASSERT_FALSE(want.empty()) << name;
    IconFile* file = IconFileRead((FixturePath(name) + ".ico").c_str());
    ASSERT_NE(file, nullptr) << name;
    ASSERT_EQ(file->count, 1) << name;
    EXPECT_EQ(file->images[0].width, w) << name;
    EXPECT_EQ(file->images[0].height, h) << name;
    // The icon is made from the file's image data, so the file is freed only after the icon has
    // been made and read.
    HICON icon = IconImageCreate(&file->images[0]);
    ASSERT_NE(icon, nullptr) << name;
    const std::vector<uint32_t> got = IconPixels(icon, w, h);
    DestroyIcon(icon);
    IconFileFree(file);
    int wrong = 0;
    // The marker or alpha in the top byte is masked off, since the expected words hold colour
    // only. Mismatches are counted so that a bad image gives one failure and not one for each
    // pixel.
    for (size_t i = 0; i < want.size(); ++i) wrong += (got[i] & 0xFFFFFF) != want[i];
    EXPECT_EQ(wrong, 0) << name;
  }
  // The same image goes through the other route, from file item to picture object, and has to give
  // the same pixels as the icon made above.
  ObjectPtr item = Item(FixturePath("ico32.ico"));
  RuntimeArray* pictures = IconFileToPictures(item.get());
  ASSERT_NE(pictures, nullptr);
  ASSERT_EQ(ArrayUBound(pictures), 0);
  RuntimeObject* picture = static_cast<RuntimeObject**>(pictures->data)[0];
  int32_t w = 0, h = 0;
  const std::vector<uint32_t> want = ReadPpm(FixturePath("ico32.ppm"), &w, &h);
  int wrong = 0;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) wrong += PixelOf(picture, x, y) != want[size_t(y * w + x)];
  EXPECT_EQ(wrong, 0);
  ArrayRelease(pictures);
}

}  // namespace
