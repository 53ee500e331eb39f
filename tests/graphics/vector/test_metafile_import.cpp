// Metafile import through Windows: metafiles recorded through GDI and
// written record by record, the paths that give nothing, ANSI text, bitmap
// records, and the oracle: a recorded metafile imported, drawn back through
// a depth-0 picture, and compared with the metafile played directly.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/strings/string_core.h"
#include "core/strings/utf8_wide.h"
#include "graphics/context/drawing_context.h"
#include "graphics/objects/graphics_object.h"
#include "graphics/objects/picture_object.h"
#include "graphics/vector/metafile_import.h"
#include "graphics/vector/vector_shapes.h"
#include "tests/support/emf_builder.h"
#include "tests/support/harness.h"
#include "tests/support/picture_files.h"
#include "tests/support/picture_pixels.h"
#include "tests/support/strings.h"

namespace {

struct ObjectReleaser {
  void operator()(RuntimeObject* o) const { ObjectRelease(o); }
};
using ObjectPtr = std::unique_ptr<RuntimeObject, ObjectReleaser>;

std::wstring TempPath(const std::wstring& name) {
  wchar_t base[MAX_PATH];
  GetTempPathW(MAX_PATH, base);
  return std::wstring(base) + L"mfi-" + std::to_wstring(GetCurrentProcessId()) + L"-" + name;
}

void WriteBytes(const std::wstring& path, const std::vector<uint8_t>& bytes) {
  HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD written = 0;
  if (!bytes.empty()) WriteFile(f, bytes.data(), DWORD(bytes.size()), &written, nullptr);
  CloseHandle(f);
}

// Records the drawing into an enhanced metafile at `path` whose frame is
// width x height pixels of the screen.
void RecordMetafile(const std::wstring& path, int32_t width, int32_t height,
                    const std::function<void(HDC)>& draw) {
  HDC screen = GetDC(nullptr);
  RECT frame{0, 0,
             LONG(int64_t(width) * GetDeviceCaps(screen, HORZSIZE) * 100 /
                  GetDeviceCaps(screen, HORZRES)),
             LONG(int64_t(height) * GetDeviceCaps(screen, VERTSIZE) * 100 /
                  GetDeviceCaps(screen, VERTRES))};
  HDC dc = CreateEnhMetaFileW(screen, path.c_str(), &frame, nullptr);
  ReleaseDC(nullptr, screen);
  ASSERT_NE(dc, nullptr);
  draw(dc);
  DeleteEnhMetaFile(CloseEnhMetaFile(dc));
}

struct Imported {
  ObjectPtr group;
  int32_t width = -7, height = -7;
};
Imported Import(const std::wstring& path) {
  Imported out;
  Str text(UTF8FromWide(path), Encoding::UTF8);
  out.group.reset(MetafileImport(text.get(), &out.width, &out.height));
  return out;
}

VectorShapeData* Shape(const Imported& i, uint32_t index) {
  return VectorShapeDataOf(VectorGroupAt(i.group.get(), index));
}

std::string Utf8Of(StringRecord* s) {
  return s ? std::string(reinterpret_cast<const char*>(StringBytes(s)), StringByteLength(s))
           : std::string();
}

constexpr int32_t kW = 90, kH = 84;

// Figures of every kind the oracle compares, with stock, null and made
// pens and brushes.
void DrawFigures(HDC dc) {
  // A picture's own device context aligns text on its baseline; a
  // metafile's starts at the top, as the figures are written for.
  SetTextAlign(dc, TA_TOP | TA_LEFT | TA_NOUPDATECP);
  // Everything white first, so the recorded bounds cover the frame.
  SelectObject(dc, GetStockObject(WHITE_PEN));
  Rectangle(dc, 0, 0, kW, kH);
  SelectObject(dc, GetStockObject(BLACK_PEN));
  HBRUSH red = CreateSolidBrush(RGB(220, 0, 0));
  HBRUSH blue = CreateSolidBrush(RGB(0, 0, 200));
  HBRUSH yellow = CreateSolidBrush(RGB(250, 230, 0));
  HPEN green = CreatePen(PS_SOLID, 1, RGB(0, 160, 0));
  HPEN none = CreatePen(PS_NULL, 1, 0);
  SelectObject(dc, red);
  Rectangle(dc, 5, 5, 30, 25);
  SelectObject(dc, blue);
  SelectObject(dc, none);
  Ellipse(dc, 35, 5, 80, 30);
  SelectObject(dc, green);
  SelectObject(dc, GetStockObject(NULL_BRUSH));
  RoundRect(dc, 5, 32, 35, 62, 10, 10);
  SelectObject(dc, yellow);
  SelectObject(dc, GetStockObject(BLACK_PEN));
  const POINT triangle[] = {{45, 38}, {82, 44}, {55, 64}};
  Polygon(dc, triangle, 3);
  SelectObject(dc, GetStockObject(NULL_PEN));
  SelectObject(dc, GetStockObject(GRAY_BRUSH));
  Rectangle(dc, 12, 40, 28, 56);
  SelectObject(dc, GetStockObject(BLACK_PEN));
  SelectObject(dc, GetStockObject(WHITE_BRUSH));
  HFONT font = CreateFontW(-13, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0,
                           NONANTIALIASED_QUALITY, 0, L"Tahoma");
  HGDIOBJ oldFont = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(0, 0, 160));
  TextOutW(dc, 40, 66, L"Text", 4);
  SelectObject(dc, oldFont);
  DeleteObject(font);
  for (HGDIOBJ o : {HGDIOBJ(red), HGDIOBJ(blue), HGDIOBJ(yellow), HGDIOBJ(green), HGDIOBJ(none)})
    DeleteObject(o);
}

// A new 32-bit picture with the group drawn into it through a depth-0
// picture that holds it, as an application draws such a picture.
ObjectPtr DrawBack(RuntimeObject* group, int32_t width, int32_t height) {
  ObjectPtr vector(PictureNew(width, height, 0));
  PictureVectorSet(vector.get(), group);
  ObjectPtr drawn(PictureNew(width, height, 32));
  {
    ObjectPtr graphics(PictureGraphics(drawn.get()));
    GraphicsDrawPicture(graphics.get(), vector.get(), 0, 0, width, height, 0, 0, width, height);
  }
  ActivePeerStateReset();
  return drawn;
}

class MetafileImportTest : public LeakCheckedTest {
 protected:
  // Fonts, class names and GDI's own caches are made once per process.
  static void SetUpTestSuite() {
    const std::wstring path = TempPath(L"warm.emf");
    RecordMetafile(path, kW, kH, &DrawFigures);
    Imported i = Import(path);
    DrawBack(i.group.get(), kW, kH);
    RuntimeObject* vector = PictureNew(kW, kH, 0);
    PictureVectorSet(vector, i.group.get());
    StringRelease(PicturePixelString(vector));
    ObjectRelease(vector);
    DeleteFileW(path.c_str());
    ActivePeerStateReset();
  }
  void TearDown() override {
    for (const std::wstring& p : made_) DeleteFileW(p.c_str());
    ActivePeerStateReset();
    LeakCheckedTest::TearDown();
  }
  std::wstring Made(const std::wstring& name) {
    made_.push_back(TempPath(name));
    return made_.back();
  }
  std::vector<std::wstring> made_;
};

TEST_F(MetafileImportTest, GdiRecordedRectangleAndEllipseImportInOrder) {
  const std::wstring path = Made(L"two.emf");
  RecordMetafile(path, 80, 80, [](HDC dc) {
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    HGDIOBJ old = SelectObject(dc, red);
    Rectangle(dc, 10, 10, 50, 40);
    SelectObject(dc, old);
    DeleteObject(red);
    Ellipse(dc, 20, 20, 60, 70);
  });
  const Imported i = Import(path);
  ASSERT_NE(i.group, nullptr);
  ASSERT_EQ(VectorGroupCount(i.group.get()), 2u);
  const VectorShapeData* rect = Shape(i, 0);
  const VectorShapeData* oval = Shape(i, 1);
  ASSERT_NE(rect, nullptr);
  ASSERT_NE(oval, nullptr);
  EXPECT_EQ(rect->kind, int32_t(VectorShapeKind::kRectangle));
  EXPECT_EQ(rect->centreX, 30);
  EXPECT_EQ(rect->centreY, 25);
  EXPECT_EQ(rect->width, 40) << "Rectangle's right and bottom are outside it";
  EXPECT_EQ(rect->height, 30);
  EXPECT_EQ(rect->fill, 1);
  EXPECT_EQ(rect->fillColour, 0xFF0000u);
  EXPECT_EQ(rect->border, 1);
  EXPECT_EQ(rect->borderColour, 0u);
  EXPECT_EQ(rect->borderWidth, 1);
  EXPECT_EQ(oval->kind, int32_t(VectorShapeKind::kOval));
  EXPECT_EQ(oval->fillColour, 0xFFFFFFu) << "the stock white brush selected back";
  EXPECT_EQ(oval->centreX, 40);
  EXPECT_EQ(oval->centreY, 45);
  // The size is the recorded bounds' extent: the shapes' union.
  EXPECT_GE(i.width, 49);
  EXPECT_LE(i.width, 50);
  EXPECT_GE(i.height, 59);
  EXPECT_LE(i.height, 60);
}

TEST_F(MetafileImportTest, PathsThatGiveNothing) {
  const std::wstring emf = Made(L"ok.emf");
  RecordMetafile(emf, 20, 20, [](HDC dc) { Rectangle(dc, 1, 1, 9, 9); });
  const std::vector<uint8_t> bytes = FileBytes(UTF8FromWide(emf));
  const std::wstring wmf = Made(L"old.wmf");
  HDC dc = CreateMetaFileW(wmf.c_str());
  Rectangle(dc, 1, 1, 9, 9);
  DeleteMetaFile(CloseMetaFile(dc));
  const std::wstring upper = Made(L"UP.EMF"), text = Made(L"emf.txt"), junk = Made(L"junk.emf");
  const std::wstring truncated = Made(L"cut.emf");
  WriteBytes(upper, bytes);
  WriteBytes(text, bytes);
  WriteBytes(junk, std::vector<uint8_t>(200, 0x41));
  WriteBytes(truncated, std::vector<uint8_t>(bytes.begin(), bytes.begin() + 60));
  struct Case {
    std::wstring path;
    bool imports;
    const char* why;
  } cases[] = {
      {emf, true, "an enhanced metafile"},
      {upper, true, "the extension's letter case does not matter"},
      {wmf, false, "a Windows metafile has no vector content"},
      {text, false, "neither metafile extension, whatever the bytes"},
      {junk, false, "bytes that are no metafile"},
      {truncated, false, "a metafile cut inside its header"},
      {Made(L"missing.emf"), false, "no such file"},
      {L"a", false, "a path shorter than an extension"},
  };
  for (const Case& c : cases) {
    const Imported i = Import(c.path);
    EXPECT_EQ(i.group != nullptr, c.imports) << c.why;
    if (!c.imports) {
      EXPECT_EQ(i.width, -7) << c.why << ": the size is left alone";
      EXPECT_EQ(i.height, -7) << c.why;
    }
  }
  EXPECT_EQ(MetafileImport(nullptr, nullptr, nullptr), nullptr);
}

TEST_F(MetafileImportTest, TextIsStoredAsUtf8) {
  ASSERT_EQ(GetACP(), 1252u) << "the rows below are written for the Western code page";
  EmfBuilder b;
  b.Raw(kEmrExtCreateFontIndirectW, EmfBuilder::FontBody(1, -12, 700, false, true, u"Tahoma"));
  b.Record(kEmrSelectObject, {1});
  b.Record(kEmrSetTextColor, {0x00FF00});
  b.Raw(kEmrExtTextOutA, EmfBuilder::TextBody(4, 5, u"caf\u00e9 \u0080", false));
  b.Raw(kEmrExtTextOutW, EmfBuilder::TextBody(4, 25, u"na\u00efve \u20ac", true));
  const std::wstring path = Made(L"text.emf");
  WriteBytes(path, b.Finish());
  const Imported i = Import(path);
  ASSERT_NE(i.group, nullptr);
  ASSERT_EQ(VectorGroupCount(i.group.get()), 2u);
  const VectorShapeData* ansi = Shape(i, 0);
  const VectorShapeData* wide = Shape(i, 1);
  EXPECT_EQ(ansi->kind, int32_t(VectorShapeKind::kText));
  // 0xE9 and 0x80 of code page 1252 are U+00E9 and the euro sign, not the
  // bytes of ill-formed UTF-8.
  EXPECT_EQ(Utf8Of(ansi->text), "caf\xC3\xA9 \xE2\x82\xAC");
  EXPECT_EQ(StringEncodingTag(ansi->text), Encoding::UTF8);
  EXPECT_EQ(Utf8Of(wide->text), "na\xC3\xAFve \xE2\x82\xAC");
  EXPECT_EQ(ansi->textColour, 0x00FF00u);
  EXPECT_EQ(ansi->x1, 4);
  EXPECT_EQ(ansi->y1, 5);
  EXPECT_EQ(Utf8Of(ansi->fontName), "Tahoma");
  EXPECT_EQ(ansi->fontSize, 12);
  EXPECT_EQ(ansi->bold, 1);
  EXPECT_EQ(ansi->italic, 0);
  EXPECT_EQ(ansi->underline, 1);
}

TEST_F(MetafileImportTest, BitmapRecordsBecomePictures) {
  // A blit from a memory device context, recorded by GDI.
  PicturePtr source = MakePicture(4, 3);
  {
    HDC dc = source->PictureDcLock(nullptr);
    HBRUSH brush = CreateSolidBrush(RGB(0x12, 0x34, 0x56));
    RECT all{0, 0, 4, 3};
    ::FillRect(dc, &all, brush);
    DeleteObject(brush);
    source->PictureDcUnlock(0);
  }
  const std::wstring blit = Made(L"blit.emf");
  RecordMetafile(blit, 40, 40, [&](HDC dc) {
    HDC from = source->PictureDcLock(nullptr);
    BitBlt(dc, 10, 20, 4, 3, from, 0, 0, SRCCOPY);
    source->PictureDcUnlock(0);
  });
  // Bitmaps written byte by byte: a good one, one whose header the decoder
  // refuses (no shape picture), and one whose offsets lie (no shape).
  EmfBuilder b;
  b.Raw(kEmrStretchDiBits, EmfBuilder::StretchBody(5, 6, 3, 2, 0x112233));
  std::vector<uint8_t> badDepth = EmfBuilder::StretchBody(0, 0, 2, 2, 0);
  badDepth[72 + 14] = 7;  // biBitCount
  b.Raw(kEmrStretchDiBits, badDepth);
  b.Raw(kEmrStretchDiBits, EmfBuilder::StretchBody(0, 0, 2, 2, 0, 4000));
  const std::wstring written = Made(L"dib.emf");
  WriteBytes(written, b.Finish());

  const Imported fromGdi = Import(blit);
  ASSERT_NE(fromGdi.group, nullptr);
  ASSERT_EQ(VectorGroupCount(fromGdi.group.get()), 1u);
  const VectorShapeData* p = Shape(fromGdi, 0);
  EXPECT_EQ(p->kind, int32_t(VectorShapeKind::kPicture));
  EXPECT_EQ(p->centreX, 12);
  EXPECT_EQ(p->centreY, 21.5);
  ASSERT_NE(p->picture, nullptr);
  EXPECT_EQ(PictureWidth(p->picture), 4);
  EXPECT_EQ(PictureHeight(p->picture), 3);
  EXPECT_EQ(p->sourceWidth, 4);
  EXPECT_EQ(PixelAt(static_cast<DibPicture*>(PicturePortOf(p->picture)), 3, 2), 0x123456u);

  const Imported fromBytes = Import(written);
  ASSERT_NE(fromBytes.group, nullptr);
  ASSERT_EQ(VectorGroupCount(fromBytes.group.get()), 2u);
  const VectorShapeData* good = Shape(fromBytes, 0);
  ASSERT_NE(good->picture, nullptr);
  EXPECT_EQ(PixelAt(static_cast<DibPicture*>(PicturePortOf(good->picture)), 0, 0), 0x112233u);
  EXPECT_EQ(Shape(fromBytes, 1)->picture, nullptr) << "a bit count of 7 is refused";
}

// The oracle: what the importer makes of a metafile that GDI recorded,
// drawn back through a depth-0 picture, against the metafile played by
// GDI itself and against the same figures drawn directly. Fills and
// rectangles match pixel for pixel; a polygon's edges drawn one by one as
// lines step differently from GDI's outline in places, and a few pixels
// along outlines may differ (the tolerances below).
TEST_F(MetafileImportTest, ImportedShapesDrawLikeTheMetafilePlayed) {
  const std::wstring path = Made(L"oracle.emf");
  RecordMetafile(path, kW, kH, &DrawFigures);

  // Played directly.
  PicturePtr played = MakePicture(kW, kH);
  {
    HENHMETAFILE metafile = GetEnhMetaFileW(path.c_str());
    ASSERT_NE(metafile, nullptr);
    HDC dc = played->PictureDcLock(nullptr);
    const RECT all{0, 0, kW, kH};
    ASSERT_TRUE(PlayEnhMetaFile(dc, metafile, &all));
    played->PictureDcUnlock(0);
    DeleteEnhMetaFile(metafile);
  }

  // Imported, held by a picture without pixels, and drawn.
  const Imported i = Import(path);
  ASSERT_NE(i.group, nullptr);
  EXPECT_EQ(VectorGroupCount(i.group.get()), 7u);
  ObjectPtr drawn = DrawBack(i.group.get(), kW, kH);
  ObjectPtr vector(PictureNew(kW, kH, 0));
  PictureVectorSet(vector.get(), i.group.get());
  const DibPicture* mine = static_cast<DibPicture*>(PicturePortOf(drawn.get()));

  // Drawn directly, as the recording was asked to.
  PicturePtr direct = MakePicture(kW, kH);
  DrawFigures(direct->PictureDcLock(nullptr));
  direct->PictureDcUnlock(0);

  const auto differing = [&](const DibPicture* a, const DibPicture* b, std::string* map) {
    int32_t n = 0;
    for (int32_t y = 0; y < kH; ++y, *map += '\n')
      for (int32_t x = 0; x < kW; ++x) {
        const bool same = PixelAt(a, x, y) == PixelAt(b, x, y);
        n += same ? 0 : 1;
        *map += same ? '.' : 'x';
      }
    return n;
  };
  std::string mapPlayed, mapDirect, mapPlayedDirect;
  const int32_t vsPlayed = differing(mine, played.get(), &mapPlayed);
  const int32_t vsDirect = differing(mine, direct.get(), &mapDirect);
  const int32_t playedVsDirect = differing(played.get(), direct.get(), &mapPlayedDirect);
  // Wine's player itself differs from drawing directly by more than the
  // import does (it plays a round rectangle's box one pixel smaller and
  // fills a borderless ellipse one pixel wider), so both comparisons have
  // their tolerance.
  EXPECT_LE(vsPlayed, kW * kH * 3 / 100) << "against the metafile played\n" << mapPlayed;
  EXPECT_LE(vsDirect, kW * kH * 2 / 100) << "against the figures drawn directly\n" << mapDirect;
  EXPECT_GT(playedVsDirect, 0) << "if the player now matches direct drawing, tighten the above";
  // Inside each figure, away from its outline, the pixels are the same.
  struct Probe {
    int32_t x, y;
    uint32_t colour;
    const char* why;
  } probes[] = {
      {17, 15, 0xDC0000, "the red rectangle"}, {5, 5, 0x000000, "its black outline"},
      {57, 17, 0x0000C8, "the blue ellipse"},   {8, 46, 0xFFFFFF, "inside the hollow round rectangle"},
      {20, 48, 0x808080, "the grey rectangle"}, {58, 48, 0xFAE600, "the yellow triangle"},
      {2, 80, 0xFFFFFF, "the white background"},
  };
  for (const Probe& p : probes) {
    EXPECT_EQ(PixelAt(played.get(), p.x, p.y), p.colour) << "played: " << p.why;
    EXPECT_EQ(PixelAt(mine, p.x, p.y), p.colour) << "imported: " << p.why;
  }
  // The text is there, as large as played (its glyphs may differ at edges).
  const size_t textMine = PixelsOf(mine, 0x0000A0).size();
  const size_t textPlayed = PixelsOf(played.get(), 0x0000A0).size();
  EXPECT_GT(textPlayed, 40u);
  EXPECT_NEAR(double(textMine), double(textPlayed), textPlayed * 0.2);
  // The pixel string of the picture without pixels reads the same drawing.
  StringRecord* pixels = PicturePixelString(vector.get());
  ASSERT_NE(pixels, nullptr);
  ASSERT_EQ(StringByteLength(pixels), 8u + 4u * kW * kH);
  uint32_t at = 0;
  std::memcpy(&at, reinterpret_cast<const uint8_t*>(StringBytes(pixels)) + 8 + 4 * (48 * kW + 58), 4);
  EXPECT_EQ(at, 0xFAE600u);
  StringRelease(pixels);
}

}  // namespace
