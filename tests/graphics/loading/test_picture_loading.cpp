// Picture loading: files ImageMagick wrote in each format read back pixel
// for pixel through GDI+, through the OLE fallback and as bytes through the
// imaging component; alpha split into masks (straight and premultiplied
// sources); every image of an animation or a multi-page TIFF as a
// sub-image; sizes beyond the picture bounds and broken files refused; and
// the vector request on a Windows metafile falling back to pixels.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/exceptions/exception_classes.h"
#include "files/items/file_item_object.h"
#include "graphics/loading/picture_loading.h"
#include "graphics/objects/picture_object.h"
#include "graphics/pictures/dib_picture.h"
#include "tests/support/harness.h"
#include "tests/support/picture_files.h"
#include "tests/support/strings.h"

namespace {

struct ObjectReleaser {
  void operator()(RuntimeObject* o) const { ObjectRelease(o); }
};
using ObjectPtr = std::unique_ptr<RuntimeObject, ObjectReleaser>;
struct PortReleaser {
  void operator()(PicturePort* p) const { PicturePortRelease(p); }
};
using PortPtr = std::unique_ptr<DibPicture, PortReleaser>;

std::string Fixture(const std::string& name) { return FixtureFile("loading-fixtures", name); }
ObjectPtr Item(const std::string& path) { return ObjectPtr(ItemObjectFromText(3, NewUtf8(path))); }

// A file of the test's own in the temporary folder, removed afterwards.
class ScratchFile {
 public:
  ScratchFile(const std::wstring& name, const std::vector<uint8_t>& bytes) {
    wchar_t folder[MAX_PATH];
    GetTempPathW(MAX_PATH, folder);
    path_ = UTF8FromWide(std::wstring(folder) + L"load-" +
                         std::to_wstring(GetCurrentProcessId()) + L"-" + name);
    FileWrite(path_, bytes.data(), bytes.size());
  }
  ~ScratchFile() { DeleteFileW(WideFromUTF8(path_).c_str()); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

class PictureLoading : public LeakCheckedTest {
 protected:
  static void SetUpTestSuite() {
    // First uses that keep what they make for the process (class
    // references, GDI+, COM) happen before any test counts.
    ObjectRelease(PictureNew(1, 1, 32));
    ObjectRelease(ItemObjectFromText(3, NewUtf8("C:\\x")));
    const std::vector<uint8_t> png = FileBytes(Fixture("png24.png"));
    ObjectRelease(PictureDecodeWic(png.data(), int32_t(png.size())));
    Str path(NewUtf8(Fixture("png24.png")));
    PicturePortRelease(PictureLoadGdiplus(path.get()));
    PictureLoadGdiplusDisable(true);
    PicturePortRelease(PictureLoadGdiplus(path.get()));
    PictureLoadGdiplusDisable(false);
  }
  void TearDown() override {
    PictureLoadGdiplusDisable(false);
    ActivePeerStateReset();
    LeakCheckedTest::TearDown();
  }
  static PpmImage Source() { return PpmRead(Fixture("source8.ppm")); }
};

enum Route { kGdiplus, kOle, kWic };
const char* RouteName(Route r) { return r == kGdiplus ? "GDI+" : r == kOle ? "OLE" : "WIC"; }

// The file through one route, as a picture object.
ObjectPtr Load(const std::string& path, Route route) {
  if (route == kWic) {
    const std::vector<uint8_t> bytes = FileBytes(path);
    return ObjectPtr(PictureDecodeWic(bytes.data(), int32_t(bytes.size())));
  }
  PictureLoadGdiplusDisable(route == kOle);
  ObjectPtr item = Item(path);
  ObjectPtr picture(PictureOpen(item.get(), 0));
  PictureLoadGdiplusDisable(false);
  return picture;
}

TEST_F(PictureLoading, OpaqueFilesMatchTheirSourcePixelForPixel) {
  const PpmImage source = Source();
  ASSERT_EQ(source.width, 13);
  struct Case {
    const char* file;
    int32_t tolerance;  // largest channel difference from the source allowed
    bool ole;           // OLE picture loading reads the format too
    const char* why;
    const char* decoded = nullptr;  // ImageMagick's reading, when lossy
  } const cases[] = {
      {"png24.png", 0, false, "24-bit PNG: the HBITMAP path"},
      {"png8.png", 0, false, "paletted PNG"},
      {"gif.gif", 0, true, "paletted GIF: the HBITMAP path, top row first"},
      {"tiff.tif", 0, false, "uncompressed TIFF"},
      {"tifflzw.tif", 0, false, "LZW TIFF"},
      {"bmp.bmp", 0, true, "24-bit BMP, stored bottom-up"},
      {"jpeg.jpg", 24, true, "JPEG at quality 95 without chroma subsampling", "jpeg.ppm"},
      {"ico.ico", 0, true, "icon"},
  };
  for (const Case& c : cases)
    for (Route route : {kGdiplus, kOle, kWic}) {
      if (route == kOle && !c.ole) continue;
      SCOPED_TRACE(std::string(c.file) + " through " + RouteName(route) + ": " + c.why);
      ObjectPtr picture = Load(Fixture(c.file), route);
      ASSERT_TRUE(picture);
      const PpmImage got = PictureImage(picture.get());
      const int32_t distance = ImageDistance(got, source);
      EXPECT_GE(distance, 0) << got.width << "x" << got.height;
      EXPECT_LE(distance, c.tolerance);
      if (c.decoded) {
        // Decoders of one file may round their transforms differently,
        // never by much.
        const int32_t fromDecoded = ImageDistance(got, PpmRead(Fixture(c.decoded)));
        EXPECT_GE(fromDecoded, 0);
        EXPECT_LE(fromDecoded, 3);
      }
      EXPECT_EQ(PicturePortOf(picture.get())->Mask(), nullptr) << "opaque files have no mask";
    }
}

TEST_F(PictureLoading, ResolutionIsRoundedHalfUp) {
  // 144 dpi is stored as 5669 pixels a metre, 143.99 dpi read back.
  ObjectPtr picture = Load(Fixture("png24.png"), kGdiplus);
  ASSERT_TRUE(picture);
  EXPECT_EQ(PictureHorizontalResolution(picture.get()), 144);
  EXPECT_EQ(PictureVerticalResolution(picture.get()), 144);
}

// Pixels of the alpha fixture: colour, alpha.
struct AlphaPixel {
  uint32_t rgb;
  uint8_t alpha;
};
constexpr AlphaPixel kAlpha[6] = {{0xFF0000, 0},   {0x00FF00, 200}, {0x0000FF, 255},
                                  {0x0A141E, 255}, {0x28323C, 128}, {0xC86432, 1}};

uint32_t PortPixel(PicturePort* port, int32_t x, int32_t y, uint8_t* fourth = nullptr) {
  int32_t depth = 0, rowBytes = 0;
  uint8_t* bits = nullptr;
  GdiFlush();
  if (!port || !port->PixelBufferGet(&depth, &bits, &rowBytes) || depth != 32) return 0xDEAD;
  const uint8_t* p = bits + size_t(y) * size_t(rowBytes) + 4 * size_t(x);
  const uint32_t rgb = uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
  if (fourth) *fourth = p[3];
  port->PixelBufferRelease();
  return rgb;
}

int32_t ChannelDistance(uint32_t a, uint32_t b) {
  int32_t worst = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    int32_t d = int32_t((a >> shift) & 0xFF) - int32_t((b >> shift) & 0xFF);
    if (d < 0) d = -d;
    if (d > worst) worst = d;
  }
  return worst;
}

TEST_F(PictureLoading, AlphaBecomesTheMaskAndTheImageTurnsOpaque) {
  struct Case {
    const char* file;
    Route route;
    int32_t tolerance;  // premultiplied sources lose precision at low alpha
    const char* why;
  } const cases[] = {
      {"alpha.png", kGdiplus, 0, "straight alpha locked as ARGB"},
      {"alpha.png", kWic, 0, "the same bytes through the imaging component"},
      {"alpha.tif", kGdiplus, 2, "premultiplied alpha: un-premultiplied, not darkened"},
      {"alpha.tif", kWic, 2, "premultiplied alpha through the imaging component"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " through " + RouteName(c.route) + ": " + c.why);
    ObjectPtr picture = Load(Fixture(c.file), c.route);
    ASSERT_TRUE(picture);
    PicturePort* port = PicturePortOf(picture.get());
    ASSERT_TRUE(port && port->Mask());
    ASSERT_EQ(port->Width(), 3);
    ObjectPtr maskObject(PictureMask(picture.get(), 0));
    EXPECT_TRUE(maskObject) << "the picture object holds a mask object";
    for (int32_t i = 0; i < 6; ++i) {
      const int32_t x = i % 3, y = i / 3;
      uint8_t fourth = 0;
      const uint32_t rgb = PortPixel(port, x, y, &fourth);
      EXPECT_EQ(fourth, 255) << "pixel " << i << ": the image itself is opaque";
      const uint32_t mask = PortPixel(port->Mask(), x, y);
      const uint32_t want = 255u - kAlpha[i].alpha;
      EXPECT_EQ(mask, want << 16 | want << 8 | want) << "pixel " << i << ": 255 - alpha";
      // Colour under alpha 0 is not kept by every encoder, and a
      // premultiplied alpha of 1 keeps no colour worth comparing.
      if (kAlpha[i].alpha >= (c.tolerance ? 128 : 1)) {
        EXPECT_LE(ChannelDistance(rgb, kAlpha[i].rgb), c.tolerance)
            << "pixel " << i << std::hex << ": got " << rgb << " want " << kAlpha[i].rgb;
      }
    }
  }
}

// PNG chunks for hand-made files.
uint32_t Crc32(const uint8_t* p, size_t n) {
  uint32_t c = 0xFFFFFFFF;
  for (size_t i = 0; i < n; ++i) {
    c ^= p[i];
    for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320 ^ (c >> 1) : c >> 1;
  }
  return ~c;
}
void PutBig32(std::vector<uint8_t>* b, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) b->push_back(uint8_t(v >> shift));
}
void PngChunk(std::vector<uint8_t>* b, const char* type, const std::vector<uint8_t>& data) {
  PutBig32(b, uint32_t(data.size()));
  const size_t start = b->size();
  b->insert(b->end(), type, type + 4);
  b->insert(b->end(), data.begin(), data.end());
  PutBig32(b, Crc32(b->data() + start, b->size() - start));
}
std::vector<uint8_t> PngHeaderOnly(uint32_t width, uint32_t height) {
  std::vector<uint8_t> b = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  std::vector<uint8_t> header;
  PutBig32(&header, width);
  PutBig32(&header, height);
  header.insert(header.end(), {8, 2, 0, 0, 0});
  PngChunk(&b, "IHDR", header);
  PngChunk(&b, "IEND", {});
  return b;
}
// A whole, valid PNG of red pixels, its rows in stored (uncompressed)
// deflate blocks.
std::vector<uint8_t> PngStored(uint32_t width, uint32_t height) {
  std::vector<uint8_t> raw;
  for (uint32_t y = 0; y < height; ++y) {
    raw.push_back(0);  // filter: none
    for (uint32_t x = 0; x < width; ++x) raw.insert(raw.end(), {0xFF, 0, 0});
  }
  std::vector<uint8_t> z = {0x78, 0x01};
  for (size_t at = 0; at < raw.size(); at += 65535) {
    const size_t n = std::min<size_t>(65535, raw.size() - at);
    z.push_back(at + n == raw.size() ? 1 : 0);
    z.insert(z.end(), {uint8_t(n), uint8_t(n >> 8), uint8_t(~n), uint8_t(~n >> 8)});
    z.insert(z.end(), raw.begin() + ptrdiff_t(at), raw.begin() + ptrdiff_t(at + n));
  }
  uint32_t a = 1, b = 0;
  for (uint8_t v : raw) {
    a = (a + v) % 65521;
    b = (b + a) % 65521;
  }
  PutBig32(&z, b << 16 | a);
  std::vector<uint8_t> png = PngHeaderOnly(width, height);
  png.resize(png.size() - 12);  // before IEND
  PngChunk(&png, "IDAT", z);
  PngChunk(&png, "IEND", {});
  return png;
}
std::vector<uint8_t> FirstHalf(const std::string& fixture) {
  std::vector<uint8_t> bytes = FileBytes(Fixture(fixture));
  bytes.resize(bytes.size() / 2);
  return bytes;
}

TEST_F(PictureLoading, OversizedAndBrokenFilesGiveNull) {
  // The hand-made PNG itself decodes when its size fits.
  const std::vector<uint8_t> fits = PngStored(300, 2);
  ObjectPtr control(PictureDecodeWic(fits.data(), int32_t(fits.size())));
  ASSERT_TRUE(control);
  EXPECT_EQ(PictureWidth(control.get()), 300);
  const std::vector<uint8_t> wide = PngStored(40000, 1);
  struct Case {
    const wchar_t* name;
    std::vector<uint8_t> bytes;
    const char* why;
  } const cases[] = {
      {L"wide.png", wide, "a whole, valid PNG of 40000 x 1: wider than a picture may be"},
      {L"claim.png", PngHeaderOnly(40000, 1), "a header claiming 40000 x 1 and no pixels"},
      {L"huge.png", PngHeaderOnly(0x7FFFFFFF, 0x7FFFFFFF), "sides whose product overflows"},
      {L"half.png", FirstHalf("png24.png"), "a PNG cut in half"},
      {L"half.gif", FirstHalf("gif.gif"), "a GIF cut in half"},
      {L"half.tif", FirstHalf("tiff.tif"), "a TIFF cut in half"},
      {L"empty.png", {}, "an empty file"},
      {L"junk.jpg", std::vector<uint8_t>(300, 0xA5), "bytes of no format"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    ScratchFile file(c.name, c.bytes);
    for (Route route : {kGdiplus, kOle, kWic}) {
      SCOPED_TRACE(RouteName(route));
      EXPECT_FALSE(Load(file.path(), route));
    }
  }
}

TEST_F(PictureLoading, BytesWithoutACountGiveNull) {
  const std::vector<uint8_t> png = FileBytes(Fixture("png24.png"));
  EXPECT_FALSE(PictureDecodeWic(nullptr, 10));
  EXPECT_FALSE(PictureDecodeWic(png.data(), 0));
  EXPECT_FALSE(PictureDecodeWic(png.data(), -1)) << "an unbounded block's size";
  EXPECT_FALSE(PictureLoadGdiplus(nullptr));
}

// A placeable Windows metafile of 40 x 20 units at 96 units an inch with a
// black rectangle over its left half.
std::vector<uint8_t> Wmf() {
  HDC dc = CreateMetaFileW(nullptr);
  SetWindowOrgEx(dc, 0, 0, nullptr);
  SetWindowExtEx(dc, 40, 20, nullptr);
  HGDIOBJ brush = SelectObject(dc, GetStockObject(BLACK_BRUSH));
  Rectangle(dc, 0, 0, 20, 20);
  SelectObject(dc, brush);
  HMETAFILE metafile = CloseMetaFile(dc);
  std::vector<uint8_t> records(GetMetaFileBitsEx(metafile, 0, nullptr));
  GetMetaFileBitsEx(metafile, UINT(records.size()), records.data());
  DeleteMetaFile(metafile);
  // The placeable header: key, handle, box, units an inch, reserved, and
  // the XOR of its first ten words.
  const uint16_t words[10] = {0xCDD7, 0x9AC6, 0, 0, 0, 40, 20, 96, 0, 0};
  uint16_t checksum = 0;
  std::vector<uint8_t> bytes;
  for (uint16_t w : words) {
    checksum ^= w;
    bytes.push_back(uint8_t(w));
    bytes.push_back(uint8_t(w >> 8));
  }
  bytes.push_back(uint8_t(checksum));
  bytes.push_back(uint8_t(checksum >> 8));
  bytes.insert(bytes.end(), records.begin(), records.end());
  return bytes;
}

TEST_F(PictureLoading, WindowsMetafileAsVectorFallsBackToPixels) {
  const std::vector<uint8_t> wmf = Wmf();
  ASSERT_GT(wmf.size(), 18u);
  ScratchFile file(L"shape.wmf", wmf);
  ObjectPtr item = Item(file.path());
  ObjectPtr picture(PictureOpen(item.get(), 1));
  ASSERT_TRUE(picture);
  EXPECT_GT(PictureDepth(picture.get()), 0) << "pixels, not vector content";
  EXPECT_FALSE(PictureVectorGet(picture.get()));
  EXPECT_GT(PictureWidth(picture.get()), 0);
  EXPECT_GT(PictureHeight(picture.get()), 0);
  // Both readers of the file draw the metafile: black on its left half.
  PictureLoadGdiplusDisable(true);
  ObjectPtr played(PictureOpen(item.get(), 1));
  PictureLoadGdiplusDisable(false);
  for (RuntimeObject* each : {picture.get(), played.get()}) {
    const PpmImage image = PictureImage(each);
    ASSERT_GE(image.width, 8);
    int32_t wrong = 0;
    for (int32_t y = 0; y < image.height; ++y)
      for (int32_t x = 0; x < image.width; ++x) {
        const int32_t fromMiddle = 2 * x - image.width;
        if (fromMiddle >= -2 && fromMiddle <= 2) continue;  // the edge may round either way
        wrong += image.pixels[size_t(y) * size_t(image.width) + size_t(x)] !=
                 (fromMiddle < 0 ? 0x000000u : 0xFFFFFFu);
      }
    EXPECT_EQ(wrong, 0) << (each == played.get() ? "OLE" : "GDI+");
  }
}

// An enhanced metafile asked for as vector content opens as shapes with its
// bounds' size; asked for as pixels, the same file is drawn by the readers.
TEST_F(PictureLoading, EnhancedMetafileOpensAsShapesOrAsPixels) {
  wchar_t folder[MAX_PATH];
  GetTempPathW(MAX_PATH, folder);
  const std::wstring wide =
      std::wstring(folder) + L"load-" + std::to_wstring(GetCurrentProcessId()) + L"-shape.emf";
  HDC reference = GetDC(nullptr);
  const int32_t mmX = GetDeviceCaps(reference, HORZSIZE), pxX = GetDeviceCaps(reference, HORZRES);
  const int32_t mmY = GetDeviceCaps(reference, VERTSIZE), pxY = GetDeviceCaps(reference, VERTRES);
  // A 40 x 30 pixel frame in the 0.01 mm units the frame is given in.
  const RECT frame = {0, 0, 40 * mmX * 100 / pxX, 30 * mmY * 100 / pxY};
  HDC recorder = CreateEnhMetaFileW(reference, wide.c_str(), &frame, nullptr);
  ReleaseDC(nullptr, reference);
  ASSERT_TRUE(recorder);
  SelectObject(recorder, GetStockObject(BLACK_BRUSH));
  Rectangle(recorder, 0, 0, 20, 30);
  DeleteEnhMetaFile(CloseEnhMetaFile(recorder));
  const std::string path = UTF8FromWide(wide);

  ObjectPtr item = Item(path);
  ObjectPtr shapes(PictureOpen(item.get(), 1));
  ASSERT_TRUE(shapes);
  EXPECT_EQ(PictureDepth(shapes.get()), 0) << "vector content, no pixels";
  ObjectPtr group(PictureVectorGet(shapes.get()));
  EXPECT_TRUE(group);
  // The size is that of the header's bounds, which are inclusive: the
  // rectangle covers pixels 0..19 and 0..29.
  EXPECT_EQ(PictureWidth(shapes.get()), 19);
  EXPECT_EQ(PictureHeight(shapes.get()), 29);

  ObjectPtr pixels(PictureOpen(item.get(), 0));
  ASSERT_TRUE(pixels);
  EXPECT_GT(PictureDepth(pixels.get()), 0);
  EXPECT_FALSE(PictureVectorGet(pixels.get()));
  item.reset();
  DeleteFileW(wide.c_str());
}

// Image i of the three-image fixtures is kFrameColours[i] with a black
// pixel at (i, i).
constexpr uint32_t kFrameColours[3] = {0xFF0000, 0x00FF00, 0x0000FF};

testing::AssertionResult IsImage(RuntimeObject* picture, int32_t index) {
  const PpmImage got = PictureImage(picture);
  if (got.width != 4 || got.height != 3)
    return testing::AssertionFailure() << "size " << got.width << "x" << got.height;
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 0; x < 4; ++x) {
      const uint32_t want = x == index && y == index ? 0 : kFrameColours[index];
      const uint32_t pixel = got.pixels[size_t(y) * 4 + size_t(x)];
      if (pixel != want)
        return testing::AssertionFailure() << std::hex << "pixel " << x << "," << y << " is "
                                           << pixel << ", image " << index << " has " << want;
    }
  return testing::AssertionSuccess();
}

TEST_F(PictureLoading, EveryImageOfAFileIsASubImage) {
  struct Case {
    const char* file;
    Route route;
    int32_t count;
    bool threeImages;  // the fixture's images are the three of IsImage
    const char* why;
  } const cases[] = {
      {"frames.gif", kGdiplus, 3, true, "an animation: its frames"},
      {"frames.tif", kGdiplus, 3, true, "a TIFF: its pages"},
      {"frames.gif", kOle, 1, true, "OLE picture loading reads the first frame alone"},
      {"gif.gif", kGdiplus, 1, false, "a GIF of one image"},
      {"tiff.tif", kGdiplus, 1, false, "a TIFF of one page"},
      {"png24.png", kGdiplus, 1, false, "a format of single images"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " through " + RouteName(c.route) + ": " + c.why);
    ObjectPtr picture = Load(Fixture(c.file), c.route);
    ASSERT_TRUE(picture);
    ASSERT_EQ(PictureSubImageCount(picture.get()), c.count);
    for (int32_t i = 0; i < c.count; ++i) {
      SCOPED_TRACE(i);
      ObjectPtr sub(PictureSubImageGet(picture.get(), i));
      ASSERT_TRUE(sub);
      if (i == 0) {
        EXPECT_EQ(PicturePortOf(sub.get()), PicturePortOf(picture.get()))
            << "the first image is the picture's own";
      }
      if (c.threeImages) {
        EXPECT_TRUE(IsImage(sub.get(), i));
      }
    }
    if (c.count > 1) {
      EXPECT_FALSE(PictureSubImageGet(picture.get(), c.count));
      EXPECT_FALSE(PictureSubImageGet(picture.get(), -1));
    }
  }
}

TEST_F(PictureLoading, SubImagesAreReadOnceAndOutliveTheirPicture) {
  ScratchFile file(L"frames.gif", FileBytes(Fixture("frames.gif")));
  ObjectPtr picture = Load(file.path(), kGdiplus);
  ASSERT_TRUE(picture);
  ASSERT_EQ(PictureSubImageCount(picture.get()), 3);
  ObjectPtr second(PictureSubImageGet(picture.get(), 1));
  ObjectPtr again(PictureSubImageGet(picture.get(), 1));
  ASSERT_TRUE(second && again);
  EXPECT_EQ(PicturePortOf(second.get()), PicturePortOf(again.get())) << "one port, kept";
  EXPECT_EQ(PictureSubImageCount(second.get()), 1) << "a sub-image is its own only image";
  // The file is read again for an image not asked for yet: once it has
  // changed, that image is gone, while the one read before stays.
  const std::vector<uint8_t> single = FileBytes(Fixture("gif.gif"));
  ASSERT_TRUE(FileWrite(file.path(), single.data(), single.size()));
  EXPECT_FALSE(PictureSubImageGet(picture.get(), 2));
  again.reset(PictureSubImageGet(picture.get(), 1));
  EXPECT_EQ(PicturePortOf(again.get()), PicturePortOf(second.get()));
  picture.reset();
  EXPECT_TRUE(IsImage(second.get(), 1)) << "a sub-image holds its own reference";
}

TEST_F(PictureLoading, ItemsThatAreNoDiskFilesRaise) {
  RaiseCapture raised;
  EXPECT_FALSE(PictureOpen(nullptr, 0));
  EXPECT_EQ(raised.lastClassName(), "OperationFailedException");
  raised.clear();
  EXPECT_FALSE(PictureOpenRaster(nullptr));
  EXPECT_EQ(raised.lastClassName(), "OperationFailedException");
  raised.clear();
  // A missing file is an ordinary item: no picture, nothing raised.
  ObjectPtr missing = Item(Fixture("no-such-picture.png"));
  EXPECT_FALSE(PictureOpen(missing.get(), 1));
  EXPECT_FALSE(PictureOpenRaster(missing.get()));
  EXPECT_EQ(raised.count(), 0u);
}

TEST_F(PictureLoading, RasterOpenHoldsThePortWithItsMask) {
  ObjectPtr item = Item(Fixture("alpha.png"));
  ObjectPtr picture(PictureOpenRaster(item.get()));
  ASSERT_TRUE(picture);
  PicturePort* port = PicturePortOf(picture.get());
  ASSERT_TRUE(port && port->Mask());
  // The mask object comes on first use, over the port's own mask.
  ObjectPtr mask(PictureMask(picture.get(), 1));
  ASSERT_TRUE(mask);
  EXPECT_EQ(PicturePortOf(mask.get()), port->Mask());
}

}  // namespace
