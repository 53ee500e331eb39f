// Lack of memory while a metafile imports: the group is whole (every shape
// with its text, font name and picture) or there is none, and nothing is
// left behind either way.
#include <windows.h>

#include "core/strings/utf8_wide.h"
#include "graphics/objects/picture_object.h"
#include "graphics/vector/metafile_import.h"
#include "graphics/vector/vector_shapes.h"
#include "tests/support/allocation_sweep.h"
#include "tests/support/emf_builder.h"
#include "tests/support/strings.h"

namespace {

class MetafileSweep : public AllocationSweepTest {
 protected:
  // The picture class's name is made once per process, not by a run.
  static void SetUpTestSuite() { ObjectRelease(PictureNew(1, 1, 32)); }
};

// The number of shapes in the group and in its polygon groups, and whether
// every text, face and picture is there.
uint32_t ShapesIn(RuntimeObject* group, bool* whole) {
  uint32_t n = 0;
  for (uint32_t i = 0; i < VectorGroupCount(group); ++i) {
    RuntimeObject* shape = VectorGroupAt(group, i);
    const VectorShapeData* d = VectorShapeDataOf(shape);
    ++n;
    if (d->kind == int32_t(VectorShapeKind::kText) && (!d->text || !d->fontName)) *whole = false;
    if (d->kind == int32_t(VectorShapeKind::kPicture) && !d->picture) *whole = false;
    n += ShapesIn(shape, whole);
  }
  return n;
}

TEST_F(MetafileSweep, AnImportIsWholeOrAbsent) {
  EmfBuilder b;
  b.Record(kEmrRectangle, {1, 1, 9, 9});
  b.Record(kEmrPolygon, {0, 0, 9, 9, 3, 0, 0, 9, 0, 4, 9});
  b.Raw(kEmrExtCreateFontIndirectW, EmfBuilder::FontBody(1, -11, 400, false, false, u"Tahoma"));
  b.Record(kEmrSelectObject, {1});
  b.Raw(kEmrExtTextOutW, EmfBuilder::TextBody(2, 2, u"text", true));
  b.Raw(kEmrStretchDiBits, EmfBuilder::StretchBody(1, 1, 3, 3, 0x808080));
  const std::vector<uint8_t> bytes = b.Finish();
  wchar_t base[MAX_PATH];
  GetTempPathW(MAX_PATH, base);
  const std::wstring path =
      std::wstring(base) + L"msweep-" + std::to_wstring(GetCurrentProcessId()) + L".emf";
  HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD written = 0;
  WriteFile(f, bytes.data(), DWORD(bytes.size()), &written, nullptr);
  CloseHandle(f);
  const int32_t failures = Sweep("an import", [&](int32_t n) {
    RaiseCapture raised;
    Str text(UTF8FromWide(path), Encoding::UTF8);
    int32_t width = 0, height = 0;
    RuntimeObject* group = nullptr;
    {
      FailingAllocation fail(n);
      group = MetafileImport(text.get(), &width, &height);
    }
    if (!group) return;
    bool whole = true;
    EXPECT_EQ(ShapesIn(group, &whole), 7u) << "rectangle, polygon of 3 edges, text, picture";
    EXPECT_TRUE(whole);
    EXPECT_EQ(width, 100);
    ObjectRelease(group);
  });
  EXPECT_GT(failures, 10);
  DeleteFileW(path.c_str());
}

}  // namespace
