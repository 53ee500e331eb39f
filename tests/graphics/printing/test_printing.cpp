// Printing through a stand-in printer: a memory DC whose pages are counted
// and whose ink is measured as each page ends. Jobs, pages at 72 dpi,
// orientation with and without a DEVMODE, the setup text, and overlapping
// jobs that each keep their own setup.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/strings/string_core.h"
#include "graphics/context/drawing_context.h"
#include "graphics/objects/graphics_object.h"
#include "graphics/printing/printing.h"
#include "tests/support/harness.h"
#include "tests/support/strings.h"

namespace {

constexpr int kPageSide = 300;  // device pixels of the stand-in page

struct Printer {
  // Callback names in call order, with a slash marking an end, so a one-page job without a dialog
  // reads doc, page, /page, /doc, delete.
  std::vector<std::string> calls;
  std::vector<int> inkPerPage;  // non-white pixels when each page ended
  std::wstring documentName;
  bool acceptDialog = true;
  struct Sheet {
    HDC dc;
    HBITMAP bitmap, old;
    uint32_t* bits;
  };
  // One entry for each DC created. Entries stay after dcDelete, when their handles are no longer
  // valid.
  std::vector<Sheet> sheets;
};
Printer* g_printer = nullptr;

// The pointer leads into the sheets vector, so it is good only until the next dcCreate. The
// callbacks use it without a null test and therefore rely on being given a DC that dcCreate made.
Printer::Sheet* SheetOf(HDC dc) {
  for (auto& s : g_printer->sheets)
    if (s.dc == dc) return &s;
  return nullptr;
}
void Clear(Printer::Sheet* s) {
  // At 32 bits a pixel the rows have no padding, so one flat loop covers the sheet.
  for (int i = 0; i < kPageSide * kPageSide; ++i) s->bits[i] = 0xFFFFFF;
}

void InstallFakePrinter() {
  PrinterPlatform* p = PrinterPlatformGet();
  p->printDialog = [](NativePrinterSetup*, void*) {
    g_printer->calls.push_back("dialog");
    return g_printer->acceptDialog;
  };
  p->dcCreate = [](NativePrinterSetup*) -> HDC {
    BITMAPINFO info{};
    // The negative height makes the rows run from the top down.
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), kPageSide, -kPageSide, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    Printer::Sheet s{};
    s.dc = CreateCompatibleDC(nullptr);
    s.bitmap = CreateDIBSection(s.dc, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&s.bits),
                                nullptr, 0);
    // The DC's first bitmap is kept because ours cannot be deleted while it is selected; dcDelete
    // puts the old one back first.
    s.old = HBITMAP(SelectObject(s.dc, s.bitmap));
    g_printer->sheets.push_back(s);
    // Anything but white counts as ink, so the sheet has to start white.
    Clear(&g_printer->sheets.back());
    return s.dc;
  };
  p->docStart = [](HDC, const wchar_t* name) {
    g_printer->calls.push_back("doc");
    g_printer->documentName = name;
    return 1;
  };
  p->pageStart = [](HDC) {
    g_printer->calls.push_back("page");
    return 1;
  };
  p->pageEnd = [](HDC dc) {
    g_printer->calls.push_back("/page");
    // GDI may still hold batched drawing calls; they must reach the bitmap before its bits are
    // read directly.
    GdiFlush();
    Printer::Sheet* s = SheetOf(dc);
    int ink = 0;
    for (int i = 0; i < kPageSide * kPageSide; ++i) ink += (s->bits[i] & 0xFFFFFF) != 0xFFFFFF;
    g_printer->inkPerPage.push_back(ink);
    // Wiped so that the next page's count does not include this page's ink.
    Clear(s);
    return 1;
  };
  p->docEnd = [](HDC) {
    g_printer->calls.push_back("/doc");
    return 1;
  };
  p->dcDelete = [](HDC dc) {
    g_printer->calls.push_back("delete");
    Printer::Sheet* s = SheetOf(dc);
    SelectObject(s->dc, s->old);
    DeleteObject(s->bitmap);
    DeleteDC(s->dc);
  };
}

// Gives back one reference instead of deleting, so an object that a job also holds lives on after
// its ObjectPtr is reset.
struct ObjectReleaser {
  void operator()(RuntimeObject* o) const { ObjectRelease(o); }
};
using ObjectPtr = std::unique_ptr<RuntimeObject, ObjectReleaser>;

class PrintingTest : public LeakCheckedTest {
 protected:
  static void SetUpTestSuite() {
    // Makes and drops one of each before any test starts counting, so that what first use keeps
    // for the process does not look like a leak.
    ObjectRelease(ClassRefNewInstance(PrinterSetupClassRef()));
    ObjectRelease(GraphicsObjectNew(nullptr));
  }
  void SetUp() override {
    LeakCheckedTest::SetUp();
    g_printer = &printer_;
    InstallFakePrinter();
  }
  void TearDown() override {
    ActivePeerStateReset();
    PrinterSetupCurrentClear();
    PrinterPlatformReset();
    g_printer = nullptr;
    LeakCheckedTest::TearDown();
  }
  ObjectPtr NewSetup() { return ObjectPtr(ClassRefNewInstance(PrinterSetupClassRef())); }
  Printer printer_;
};

HGLOBAL DevMode(short orientation) {
  // Zeroed memory leaves dmFields without DM_ORIENTATION. The tests put the handle in a setup and
  // do not free it themselves.
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DEVMODEA));
  auto* mode = static_cast<DEVMODEA*>(GlobalLock(block));
  mode->dmSize = sizeof(DEVMODEA);
  mode->dmOrientation = orientation;
  GlobalUnlock(block);
  return block;
}

TEST_F(PrintingTest, LandscapeWithAndWithoutADevMode) {
  // The DEVMODE fields sit where the ANSI layout puts them.
  static_assert(offsetof(DEVMODEA, dmFields) == 40 && offsetof(DEVMODEA, dmOrientation) == 44);
  for (const bool withDevMode : {false, true}) {
    ObjectPtr setup = NewSetup();
    NativePrinterSetup* native = PrinterSetupNative(setup.get());
    ASSERT_NE(native, nullptr);
    if (withDevMode) {
      native->devMode = DevMode(DMORIENT_PORTRAIT);
      native->hasDevMode = 1;
    }
    EXPECT_EQ(PrinterSetupLandscapeGet(setup.get()), 0) << withDevMode;
    PrinterSetupLandscapeSet(setup.get(), 0, 1);
    EXPECT_EQ(PrinterSetupLandscapeGet(setup.get()), 1) << withDevMode;
    EXPECT_EQ(native->orientation, 1);
    if (withDevMode) {
      auto* mode = static_cast<DEVMODEA*>(GlobalLock(native->devMode));
      EXPECT_EQ(mode->dmOrientation, DMORIENT_LANDSCAPE);
      // The bit was clear in the block DevMode made, so the setter must have set it together with
      // dmOrientation.
      EXPECT_TRUE(mode->dmFields & DM_ORIENTATION);
      GlobalUnlock(native->devMode);
    }
    PrinterSetupLandscapeSet(setup.get(), 0, 0);
    EXPECT_EQ(PrinterSetupLandscapeGet(setup.get()), 0) << withDevMode;
  }
}

TEST_F(PrintingTest, SetupTextAndValuesRoundTrip) {
  ObjectPtr setup = NewSetup();
  NativePrinterSetup* native = PrinterSetupNative(setup.get());
  native->devMode = DevMode(DMORIENT_LANDSCAPE);
  native->hasDevMode = 1;
  PrinterSetupValueSet(setup.get(), 1, 17);
  // Code 11 is stored in codedValues[1], as the restored copy shows below.
  PrinterSetupCodedValueSet(setup.get(), 11, -5);
  PrinterSetupValueSet(setup.get(), 2, 99);       // no such index: nothing
  PrinterSetupCodedValueSet(setup.get(), 12, 99);  // no such code: nothing
  StringRecord* text = PrinterSetupTextGet(setup.get());

  ObjectPtr copy = NewSetup();
  PrinterSetupTextSet(copy.get(), &text);
  StringRelease(text);
  NativePrinterSetup* restored = PrinterSetupNative(copy.get());
  EXPECT_EQ(restored->values[1], 17);
  EXPECT_EQ(restored->codedValues[1], -5);
  EXPECT_EQ(restored->values[0], 0);
  EXPECT_EQ(PrinterSetupLandscapeGet(copy.get()), 1) << "the DEVMODE came back";

  // Text that lies about its DEVMODE is refused whole.
  struct Case {
    std::string text;
    const char* why;
  } const bad[] = {
      {"PS1;1;2;3;4;5;00", "a DEVMODE shorter than its orientation field"},
      {"PS1;1;2;3;4;5;0", "half a byte"},
      {"nonsense", "not a setup text"},
      {"PS1;1;2;3;4;5;" + std::string(2 * 48, 'F'), "dmSize past the bytes"},
  };
  // The copy already holds 17 and landscape, so a text that was applied in part before being
  // refused would show here. The last case has 48 bytes of 0xFF: long enough to contain
  // dmOrientation, which ends at byte 46, but its dmSize reads 65535.
  for (const Case& c : bad) {
    StringRecord* t = NewAscii(c.text.c_str());
    PrinterSetupTextSet(copy.get(), &t);
    StringRelease(t);
    EXPECT_EQ(restored->values[1], 17) << c.why;
    EXPECT_EQ(PrinterSetupLandscapeGet(copy.get()), 1) << c.why;
  }
}

TEST_F(PrintingTest, CancelledDialogStartsNoJob) {
  printer_.acceptDialog = false;
  ObjectPtr setup = NewSetup();
  EXPECT_EQ(PrinterOpen(setup.get(), nullptr), nullptr);
  // No "delete" either, so no DC was handed back after the cancel.
  EXPECT_EQ(printer_.calls, std::vector<std::string>{"dialog"});
}

TEST_F(PrintingTest, PagesArriveAt72Dpi) {
  ObjectPtr graphics(PrinterOpen(nullptr, nullptr));
  ASSERT_NE(graphics, nullptr);
  DrawingContext* context = GraphicsObjectContext(graphics.get());
  EXPECT_TRUE(context->Printing());
  EXPECT_EQ(printer_.documentName, L"Document");
  HDC dc = PrintPageContextNative(graphics.get(), nullptr);
  int32_t width = 0, height = 0;
  PrintPageSize(graphics.get(), &width, &height);
  // Device pixels become units of 1/72 inch, rounded down: 1920 pixels at 96 dpi give 1440.
  EXPECT_EQ(width, GetDeviceCaps(dc, HORZRES) * 72 / GetDeviceCaps(dc, LOGPIXELSX));
  EXPECT_EQ(height, GetDeviceCaps(dc, VERTRES) * 72 / GetDeviceCaps(dc, LOGPIXELSY));
  // Read now because the DC is deleted with the job, and the ink checks below still need the
  // resolution.
  const int dpi = GetDeviceCaps(dc, LOGPIXELSX);

  // One inch square on page 1, two inches wide on page 2.
  GraphicsColourSet(graphics.get(), 0, 0x000000);
  GraphicsFillRect(graphics.get(), 0, 0, 72, 72);
  PrintNextPage(graphics.get());
  GraphicsFillRect(graphics.get(), 0, 0, 144, 72);
  graphics.reset();
  EXPECT_EQ(printer_.calls, (std::vector<std::string>{"dialog", "doc", "page", "/page", "page",
                                                      "/page", "/doc", "delete"}));
  ASSERT_EQ(printer_.inkPerPage.size(), 2u);
  // Ink is clipped at the sheet's edge. At 96 dpi page 1 expects 96 x 96 = 9216 pixels and page 2
  // 192 x 96 = 18432, each within 192; at 192 dpi two inches would be 384 pixels and are cut to
  // 300.
  const int inch = dpi < kPageSide ? dpi : kPageSide;
  EXPECT_NEAR(printer_.inkPerPage[0], inch * inch, 2 * inch) << "72 units are one inch";
  const int twoInches = 2 * dpi < kPageSide ? 2 * dpi : kPageSide;
  EXPECT_NEAR(printer_.inkPerPage[1], twoInches * inch, 2 * inch);

  // Without the dialog.
  printer_.calls.clear();
  ObjectPtr quiet(PrinterOpenNoDialog(nullptr));
  ASSERT_NE(quiet, nullptr);
  // The job is still open here, so the list shows that opening it also starts the first page.
  EXPECT_EQ(printer_.calls, (std::vector<std::string>{"doc", "page"}));
}

TEST_F(PrintingTest, OverlappingJobsKeepTheirOwnSetups) {
  ObjectPtr setupA = NewSetup(), setupB = NewSetup();
  NativePrinterSetup* nativeA = PrinterSetupNative(setupA.get());
  ObjectPtr jobA(PrinterOpenNoDialog(setupA.get()));
  ObjectPtr jobB(PrinterOpenNoDialog(setupB.get()));
  ASSERT_NE(jobA, nullptr);
  ASSERT_NE(jobB, nullptr);
  // The job opened last decides which setup is current.
  EXPECT_EQ(PrinterSetupCurrent(), setupB.get());
  EXPECT_EQ(nativeA->inUse, 1);
  // The user lets both setups go; the jobs still hold theirs.
  setupA.reset();
  setupB.reset();
  EXPECT_EQ(nativeA->inUse, 1) << "setup A lives on with its job";
  jobA.reset();  // frees setup A (only the job held it), not B
  ASSERT_NE(PrinterSetupCurrent(), nullptr);
  // Ending job A must leave B both current and in use.
  EXPECT_EQ(PrinterSetupNative(PrinterSetupCurrent())->inUse, 1);
  PrintNextPage(jobB.get());
  GraphicsFillRect(jobB.get(), 0, 0, 10, 10);
  jobB.reset();
  // The setup stays current after its job has ended, but is no longer marked as in use; TearDown
  // clears it.
  EXPECT_EQ(PrinterSetupNative(PrinterSetupCurrent())->inUse, 0);
  EXPECT_EQ(std::count(printer_.calls.begin(), printer_.calls.end(), "/doc"), 2);
}

TEST_F(PrintingTest, NextPageOfAGraphicsNotPrinting) {
  ObjectPtr graphics(GraphicsObjectNew(nullptr));
  // Asking for a next page outside a print job is reported as one failed check.
  ExpectChecks(1);
  PrintNextPage(graphics.get());
}

}  // namespace
