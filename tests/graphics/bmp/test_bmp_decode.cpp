// BMP files and packed DIBs into pictures and back: ImageMagick's files in
// every form against ImageMagick's own reading of them, hand-made forms it
// does not write, refused corrupt data read at a page end, and the
// conversions between packed DIBs, 5-5-5 pixels and bitmaps.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "graphics/bmp/bmp_decode.h"
#include "graphics/bmp/dib_conversions.h"
#include "tests/support/harness.h"
#include "tests/support/picture_pixels.h"

namespace {

using Bytes = std::vector<uint8_t>;

std::wstring FixtureFolder() {
  wchar_t path[MAX_PATH];
  const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring full(path, n);
  return full.substr(0, full.find_last_of(L"\\/") + 1) + L"bmp-fixtures\\";
}

Bytes ReadFixture(const std::string& name) {
  const std::wstring path = FixtureFolder() + std::wstring(name.begin(), name.end());
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return {};
  Bytes out(GetFileSize(file, nullptr));
  DWORD read = 0;
  if (!out.empty() && !ReadFile(file, out.data(), DWORD(out.size()), &read, nullptr)) read = 0;
  CloseHandle(file);
  out.resize(read);
  return out;
}

// A PPM (P6, maxval 255) as 0xRRGGBB pixels, rows top-down.
struct Reference {
  int32_t width = 0, height = 0;
  std::vector<uint32_t> pixels;
};
Reference ReadPpm(const std::string& name) {
  const Bytes b = ReadFixture(name);
  Reference r;
  int maxval = 0, used = 0;
  const std::string text(b.begin(), b.end());
  if (sscanf(text.c_str(), "P6 %d %d %d%n", &r.width, &r.height, &maxval, &used) != 3) return r;
  const uint8_t* p = b.data() + used + 1;
  for (int32_t i = 0; i < r.width * r.height; ++i, p += 3)
    r.pixels.push_back(uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]);
  return r;
}

uint32_t U32(const Bytes& b, size_t at) {
  uint32_t v;
  memcpy(&v, b.data() + at, 4);
  return v;
}
void PutU32(Bytes& b, size_t at, uint32_t v) { memcpy(b.data() + at, &v, 4); }

// The same uncompressed file with its rows stored top-down.
Bytes TopDown(const Bytes& file) {
  Bytes out = file;
  const int32_t width = int32_t(U32(file, 18)), height = int32_t(U32(file, 22));
  const uint32_t offset = U32(file, 10);
  const uint32_t bits = file[28] | file[29] << 8;
  const size_t stride = (size_t(width) * bits + 31) / 32 * 4;
  for (int32_t y = 0; y < height; ++y)
    memcpy(out.data() + offset + size_t(y) * stride,
           file.data() + offset + size_t(height - 1 - y) * stride, stride);
  PutU32(out, 22, uint32_t(-height));
  return out;
}

// The packed DIB of a file: its bytes after the file header, in global memory.
HGLOBAL PackedOf(const Bytes& file) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, file.size() - 14);
  memcpy(GlobalLock(block), file.data() + 14, file.size() - 14);
  GlobalUnlock(block);
  return block;
}

// Every pixel of the picture within `tolerance` per channel of the reference.
void ExpectPixels(const DibPicture* picture, const Reference& ref, int tolerance,
                  const std::string& what) {
  ASSERT_NE(picture, nullptr) << what;
  ASSERT_EQ(picture->Width(), ref.width) << what;
  ASSERT_EQ(picture->Height(), ref.height) << what;
  ASSERT_EQ(picture->Depth(), 32) << what;
  int wrong = 0;
  for (int32_t y = 0; y < ref.height; ++y)
    for (int32_t x = 0; x < ref.width; ++x) {
      const uint32_t got = PixelAt(picture, x, y), want = ref.pixels[size_t(y * ref.width + x)];
      for (int shift : {0, 8, 16}) {
        const int d = int((got >> shift) & 0xFF) - int((want >> shift) & 0xFF);
        if ((d < 0 ? -d : d) > tolerance && wrong++ < 3)
          ADD_FAILURE() << what << " pixel (" << x << "," << y << ") got " << std::hex << got
                        << " want " << want;
      }
    }
  EXPECT_EQ(wrong, 0) << what;
}

// Bytes that end exactly at a page end (the next page is inaccessible), so
// a read past them faults.
class PageEndBuffer {
 public:
  explicit PageEndBuffer(const Bytes& bytes) {
    const size_t pages = (bytes.size() + 4095) / 4096 + 1;
    base_ = static_cast<uint8_t*>(VirtualAlloc(nullptr, pages * 4096, MEM_COMMIT | MEM_RESERVE,
                                               PAGE_READWRITE));
    DWORD old;
    VirtualProtect(base_ + (pages - 1) * 4096, 4096, PAGE_NOACCESS, &old);
    data_ = base_ + (pages - 1) * 4096 - bytes.size();
    if (!bytes.empty()) memcpy(data_, bytes.data(), bytes.size());
  }
  ~PageEndBuffer() { VirtualFree(base_, 0, MEM_RELEASE); }
  const uint8_t* data() const { return data_; }

 private:
  uint8_t* base_;
  uint8_t* data_;
};

class BmpDecodeTest : public LeakCheckedTest {};

struct FileForm {
  const char* name;
  int tolerance;
  bool topDownToo;  // uncompressed with an info header: also tried top-down
  const char* why;
};

TEST_F(BmpDecodeTest, EveryFormImageMagickWritesDecodesAsItReadsIt) {
  const FileForm forms[] = {
      {"rgb24", 0, true, "24 bits, 40-byte header, odd width (row padding)"},
      {"rgb24v5", 0, true, "24 bits, 124-byte header"},
      {"rgb32", 0, true, "32 bits, the fourth byte dropped"},
      {"argb32v5", 0, true, "32-bit bit fields inside a V5 header"},
      {"rgb565", 1, true, "16-bit 5-6-5 bit fields (5 and 6 bits widened)"},
      {"rgb555", 1, true, "16-bit 5-5-5 bit fields"},
      {"pal8", 0, true, "8 bits with a palette"},
      {"rle8", 0, false, "RLE8"},
      {"pal4", 0, true, "4 bits"},
      {"mono1", 0, true, "1 bit through its palette"},
      {"core4", 0, false, "12-byte core header, 3-byte palette entries"},
      {"core24", 0, false, "core header, 24 bits"},
  };
  for (const FileForm& form : forms) {
    const std::string name = form.name;
    const Bytes file = ReadFixture(name + ".bmp");
    ASSERT_FALSE(file.empty()) << name;
    const Reference ref = ReadPpm(name + ".ppm");
    ASSERT_EQ(ref.pixels.size(), size_t(ref.width * ref.height)) << name;
    PicturePtr picture(BmpDecodeToRgb24(file.data(), uint32_t(file.size()), 1));
    ExpectPixels(picture.get(), ref, form.tolerance, name + ": " + form.why);
    if (form.topDownToo) {
      const Bytes topDown = TopDown(file);
      PicturePtr flipped(BmpDecodeToRgb24(topDown.data(), uint32_t(topDown.size()), 1));
      ExpectPixels(flipped.get(), ref, form.tolerance, name + " top-down");
    }
    // Packed: the colour table and masks locate the pixels, no data offset.
    HGLOBAL block = PackedOf(file);
    PicturePtr packed(PackedDibToPicture(block));
    GlobalFree(block);
    ExpectPixels(packed.get(), ref, form.tolerance, name + " as a packed DIB");
  }
}

// A packed DIB of 40-byte header, `palette` entries (biClrUsed) and rows.
Bytes Dib(int32_t width, int32_t height, uint16_t bits, uint32_t compression,
          const std::vector<uint32_t>& palette, const Bytes& rows, uint32_t clrUsed) {
  Bytes b(40);
  PutU32(b, 0, 40);
  PutU32(b, 4, uint32_t(width));
  PutU32(b, 8, uint32_t(height));
  b[12] = 1;
  b[14] = uint8_t(bits);
  PutU32(b, 16, compression);
  PutU32(b, 20, uint32_t(rows.size()));
  PutU32(b, 32, clrUsed);
  for (uint32_t c : palette) {
    b.resize(b.size() + 4);
    PutU32(b, b.size() - 4, c);
  }
  b.insert(b.end(), rows.begin(), rows.end());
  return b;
}

struct HandForm {
  const char* why;
  Bytes dib;
  std::vector<uint32_t> expect;  // 0xRRGGBB, rows top-down
  int32_t width;
};

TEST_F(BmpDecodeTest, HandMadeFormsDecodeExactly) {
  const uint32_t red = 0xFF0000, blue = 0x0000FF, white = 0xFFFFFF, black = 0;
  const HandForm forms[] = {
      {"1 bit, palette (white, black): set bits are black",
       Dib(2, 1, 1, 0, {white, black}, {0x80, 0, 0, 0}, 2), {black, white}, 2},
      {"1 bit, palette (black, white): set bits are white",
       Dib(2, 1, 1, 0, {black, white}, {0x80, 0, 0, 0}, 2), {white, black}, 2},
      {"8 bits, biClrUsed 2 < 256: the pixels follow the short palette",
       Dib(2, 1, 8, 0, {red, blue}, {1, 0, 0, 0}, 2), {blue, red}, 2},
      {"8 bits, an index past the short palette is black",
       Dib(2, 1, 8, 0, {red}, {0, 7, 0, 0}, 1), {red, black}, 2},
      {"4 bits, bottom-up: the last stored row comes first",
       Dib(1, 2, 4, 0, std::vector<uint32_t>{red, blue}, {0x00, 0, 0, 0, 0x10, 0, 0, 0}, 2),
       {blue, red}, 1},
      {"RLE4: a run of alternating nibbles, then end of picture",
       Dib(3, 1, 4, 2, {red, blue}, {3, 0x01, 0, 1}, 2), {red, blue, red}, 3},
      {"RLE4: an absolute run padded to 16 bits",
       Dib(3, 1, 4, 2, {red, blue}, {0, 3, 0x10, 0x10, 0, 1}, 2), {blue, red, blue}, 3},
      {"RLE8: a delta skips pixels, which keep entry 0",
       Dib(3, 1, 8, 1, {red, blue}, {0, 2, 2, 0, 1, 1, 0, 1}, 2), {red, red, blue}, 3},
      {"RLE8: a run past the row's end is cut there",
       Dib(2, 1, 8, 1, {red, blue}, {9, 1, 0, 1}, 2), {blue, blue}, 2},
  };
  for (const HandForm& form : forms) {
    PicturePtr picture(BmpDecodeToRgb24(form.dib.data(), uint32_t(form.dib.size()), 0));
    ASSERT_NE(picture, nullptr) << form.why;
    std::vector<uint32_t> got;
    for (int32_t y = 0; y < picture->Height(); ++y)
      for (int32_t x = 0; x < picture->Width(); ++x) got.push_back(PixelAt(picture.get(), x, y));
    EXPECT_EQ(got, form.expect) << form.why;
  }
}

TEST_F(BmpDecodeTest, CorruptDataIsRefusedWithoutReadingPastIt) {
  // Each refusal gives null and reports one failed check.
  auto refused = [this](const Bytes& bytes, RtBool fileHeader, const std::string& why) {
    const PageEndBuffer buffer(bytes);
    const size_t checks = CheckCount();
    PicturePtr picture(BmpDecodeToRgb24(buffer.data(), uint32_t(bytes.size()), fileHeader));
    EXPECT_EQ(picture, nullptr) << why;
    EXPECT_EQ(CheckCount(), checks + 1) << why;
    ExpectChecks(1);
  };
  const Bytes good = ReadFixture("pal8.bmp");
  ASSERT_GT(good.size(), 1078u);
  // Every truncation of a valid file short of its last row's padding (the
  // last row needs none); the bytes end at a page end.
  const size_t lastRowPadding = 3;  // 13 one-byte pixels in a 16-byte row
  for (size_t n = 0; n < good.size() - lastRowPadding; ++n) {
    refused(Bytes(good.begin(), good.begin() + long(n)), 1, "truncated at " + std::to_string(n));
  }
  struct Lie {
    size_t at;
    uint32_t value;
    const char* why;
  };
  const Lie lies[] = {
      {18, 0, "width 0"},
      {18, 0xFFFFFFFF, "width -1"},
      {18, 40000, "width 40000 (beyond 16-bit bounds)"},
      {18, 0x7FFFFFFF, "width 0x7FFFFFFF"},
      {22, 0x80000000, "height INT32_MIN"},
      {22, 30000, "height 30000: rows past the data"},
      {10, 0x7FFFFFF0, "data offset past the end"},
      {10, 20, "data offset inside the header"},
      {14, 41, "header size 41"},
      {14, 0xFFFFFFFF, "header size 0xFFFFFFFF"},
      {28, 7, "bit count 7"},
      {30, 1, "RLE8 on 24 bits"},
  };
  const Bytes rgb = ReadFixture("rgb24.bmp");
  for (const Lie& lie : lies) {
    Bytes bad = rgb;
    if (lie.at == 28) bad[28] = uint8_t(lie.value);
    else PutU32(bad, lie.at, lie.value);
    refused(bad, 1, lie.why);
  }
  // Packed: a huge biClrUsed puts the pixels past the block.
  refused(Dib(2, 1, 8, 0, {0, 0}, {0, 0, 0, 0}, 0xFFFF), 0, "huge biClrUsed");
  // Bit fields under a header of 41 to 51 bytes: too short to hold the
  // masks, which would be read past the header (and here past the data).
  Bytes shortFields = Dib(1, 1, 32, 3, {}, {0, 0, 0, 0}, 0);
  PutU32(shortFields, 0, 44);
  refused(shortFields, 0, "bit fields under a 44-byte header");
  // RLE runs past the data: a repeat missing its value, an absolute run
  // longer than what is left, and a stream without its end mark.
  for (const Bytes& rle : {Bytes{2}, Bytes{0, 9, 1, 1}, Bytes{1, 1}})
    refused(Dib(4, 2, 8, 1, {0, 0}, rle, 2), 0, "RLE past the data");
  EXPECT_EQ(BmpDecodeToRgb24(nullptr, 10, 1), nullptr);  // nothing to refuse: no check
}

TEST_F(BmpDecodeTest, PackedDibsOfPicturesComeBackAsTheyWere) {
  // Colours every depth keeps exactly (the 1- and 4-bit palettes hold them).
  const uint32_t colours[] = {0x000000, 0xFFFFFF, 0xFF0000, 0x0000FF};
  for (int32_t depth : {1, 4, 8, 16, 24, 32}) {
    PicturePtr picture = MakePicture(5, 3, depth);
    ASSERT_TRUE(picture->IsValid()) << depth;
    HDC dc = picture->PictureDcLock(nullptr);
    for (int32_t x = 0; x < 5; ++x) {
      const uint32_t c = depth == 1 ? colours[x % 2] : colours[x % 4];
      SetPixel(dc, x, x % 3, RGB(c >> 16, (c >> 8) & 0xFF, c & 0xFF));
    }
    picture->PictureDcUnlock(0);
    HGLOBAL block = picture->DibToPackedDib(false);
    ASSERT_NE(block, nullptr) << depth;
    PicturePtr back(PackedDibToPicture(block));
    GlobalFree(block);
    ASSERT_NE(back, nullptr) << depth;
    PicturePtr want = MakePicture(5, 3, 32);
    DibPictureCopyFrom(want.get(), picture.get());
    for (int32_t y = 0; y < 3; ++y)
      for (int32_t x = 0; x < 5; ++x)
        EXPECT_EQ(PixelAt(back.get(), x, y), PixelAt(want.get(), x, y))
            << "depth " << depth << " at " << x << "," << y;
  }
}

TEST_F(BmpDecodeTest, Rgb555PixelsBecomeA24BitPackedDib) {
  struct Case {
    uint16_t pixel;
    uint8_t blue, green, red;
    const char* why;
  } cases[] = {
      {0x7FFF, 255, 255, 255, "white"},
      {0x0421, 8, 8, 8, "1 * 255 / 31 truncates to 8"},
      {0x7C00, 0, 0, 255, "red is bits 10-14"},
      {0x001F, 255, 0, 0, "blue is bits 0-4"},
  };
  for (const Case& c : cases) {
    // Two rows of one pixel each, stored as pairs; top-down source (height -2).
    const uint16_t pixels[] = {c.pixel, 0, 0, 0};
    HGLOBAL block = Rgb555ToPackedDib(1, -2, pixels);
    ASSERT_NE(block, nullptr);
    const auto* h = static_cast<const BITMAPINFOHEADER*>(GlobalLock(block));
    EXPECT_EQ(h->biHeight, 2);
    EXPECT_EQ(h->biBitCount, 24);
    EXPECT_EQ(h->biXPelsPerMeter, 2834);
    // Bottom-up: the first source row is the last stored row.
    const uint8_t* last = reinterpret_cast<const uint8_t*>(h + 1) + 4;
    EXPECT_EQ(last[0], c.blue) << c.why;
    EXPECT_EQ(last[1], c.green) << c.why;
    EXPECT_EQ(last[2], c.red) << c.why;
    GlobalUnlock(block);
    GlobalFree(block);
  }
  EXPECT_EQ(Rgb555ToPackedDib(0, 1, nullptr), nullptr);
}

TEST_F(BmpDecodeTest, PaletteBytesFollowTheHeaderKind) {
  struct Case {
    uint32_t size;
    uint16_t bits;
    uint32_t used;
    int32_t expect;
    const char* why;
  } cases[] = {
      {12, 1, 0, 6, "core: 3-byte entries"},
      {12, 8, 0, 768, "core, 8 bits"},
      {40, 8, 16, 64, "colours used"},
      {40, 4, 0, 64, "2^bits when none are given"},
      {40, 24, 0, 0, "true colour"},
      {108, 8, 0, 1024, "a V4 header is no core header"},
      {124, 1, 0, 8, "nor a V5 one"},
      {40, 8, 0x10010, 64, "colours used taken as 16 bits"},
  };
  for (const Case& c : cases) {
    BITMAPV5HEADER h{};
    h.bV5Size = c.size;
    if (c.size == 12) {
      auto* core = reinterpret_cast<BITMAPCOREHEADER*>(&h);
      core->bcBitCount = c.bits;
    } else {
      h.bV5BitCount = c.bits;
      h.bV5ClrUsed = c.used;
    }
    EXPECT_EQ(DibPaletteBytes(reinterpret_cast<BITMAPINFOHEADER*>(&h)), c.expect) << c.why;
  }
  EXPECT_EQ(DibPaletteBytes(nullptr), 0);
}

TEST_F(BmpDecodeTest, BitmapsAndPackedDibsConvertBothWays) {
  const Bytes file = ReadFixture("rgb24.bmp");
  const Reference ref = ReadPpm("rgb24.ppm");
  HGLOBAL block = PackedOf(file);
  HBITMAP bitmap = PackedDibToBitmap(block, nullptr);
  GlobalFree(block);
  ASSERT_NE(bitmap, nullptr);
  HGLOBAL again = BitmapToPackedDib(bitmap, nullptr);
  ASSERT_NE(again, nullptr);
  PicturePtr picture(PackedDibToPicture(again));
  ExpectPixels(picture.get(), ref, 0, "bitmap round trip");
  // The bitmap blits and the packed DIB draws into a picture the same way.
  PicturePtr blitted = MakePicture(ref.width, ref.height);
  PicturePtr drawn = MakePicture(ref.width, ref.height);
  const RECT whole{0, 0, ref.width, ref.height};
  HDC dc = blitted->PictureDcLock(nullptr);
  EXPECT_EQ(BitmapBlitDraw(dc, &whole, bitmap, &whole, nullptr), 1);
  blitted->PictureDcUnlock(0);
  dc = drawn->PictureDcLock(nullptr);
  // A partial source: rows counted from the top of the picture.
  const RECT part{2, 1, 6, 4}, target{2, 1, 6, 4};
  PackedDibDraw(dc, &target, again, &part, nullptr);
  drawn->PictureDcUnlock(0);
  for (int32_t y = 0; y < ref.height; ++y)
    for (int32_t x = 0; x < ref.width; ++x) {
      const uint32_t want = ref.pixels[size_t(y * ref.width + x)];
      EXPECT_EQ(PixelAt(blitted.get(), x, y), want) << x << "," << y;
      const bool inside = x >= 2 && x < 6 && y >= 1 && y < 4;
      EXPECT_EQ(PixelAt(drawn.get(), x, y), inside ? want : 0xFFFFFFu) << x << "," << y;
    }
  GlobalFree(again);
  DeleteObject(bitmap);
  EXPECT_EQ(PackedDibToBitmap(nullptr, nullptr), nullptr);
  EXPECT_EQ(BitmapToPackedDib(nullptr, nullptr), nullptr);
}

TEST_F(BmpDecodeTest, NoSystemPaletteOnATrueColourDisplay) {
  HDC screen = GetDC(nullptr);
  const int bits = GetDeviceCaps(screen, BITSPIXEL);
  ReleaseDC(nullptr, screen);
  HPALETTE palette = SystemPaletteCreate();
  EXPECT_EQ(palette != nullptr, bits <= 8);
  if (palette) DeleteObject(palette);
}

}  // namespace
