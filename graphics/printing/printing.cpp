/*
 * Runs print jobs through a graphics object and manages the setups they start from. Both open
 * calls go through Open, which makes the setup current, gets a device context from the platform
 * table, wraps it in a page and a drawing context scaled to 72 dpi, and starts the document with
 * its first page. PrintNextPage moves the job on, and destroying the page ends it. Later calls
 * find the page again from the graphics object through PageOf. A use count in the native setup
 * tells SetupDestruct whether a page still depends on it. The platform table and the current setup
 * are shared by the whole process.
 */
#include "graphics/printing/printing.h"

#include <commdlg.h>
#include <winspool.h>

#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "core/base/check.h"
#include "core/objects/object.h"
#include "core/strings/string_core.h"
#include "core/strings/utf8_wide.h"
#include "core/windows/window_services.h"
#include "graphics/context/drawing_context.h"
#include "graphics/gdi/gdi_context.h"
#include "graphics/objects/graphics_object.h"

namespace {

// ---- Platform defaults ----
bool NoPrintDialog(NativePrinterSetup*, void*) { return false; }
int32_t NoPageSetupDialog(NativePrinterSetup*) { return 0; }
int32_t NoPlatformCall(NativePrinterSetup*, int32_t) { return 0; }

// Without a DEVMODE the driver gets null and uses its own defaults. Once DEVNAMES are present they
// alone decide the printer: if their block cannot be locked, the result is null, not the default
// printer.
HDC DefaultDcCreate(NativePrinterSetup* setup) {
  const DEVMODEA* mode =
      setup->hasDevMode && setup->devMode ? static_cast<DEVMODEA*>(GlobalLock(setup->devMode)) : nullptr;
  HDC dc = nullptr;
  if (setup->devNames) {
    if (auto* names = static_cast<DEVNAMES*>(GlobalLock(setup->devNames))) {
      const char* base = reinterpret_cast<const char*>(names);
      // DEVNAMES offsets count characters from the start of the structure, which are bytes in this
      // ANSI form. Both names point into the block, so it stays locked until CreateDCA returns.
      dc = CreateDCA(base + names->wDriverOffset, base + names->wDeviceOffset, nullptr, mode);
      GlobalUnlock(setup->devNames);
    }
  } else {
    char name[512];
    DWORD size = sizeof(name);
    if (GetDefaultPrinterA(name, &size)) dc = CreateDCA("WINSPOOL", name, nullptr, mode);
  }
  // mode points into the locked DEVMODE, so the unlock has to wait until the device context has
  // been created.
  if (mode) GlobalUnlock(setup->devMode);
  return dc;
}
int DefaultDocStart(HDC dc, const wchar_t* name) {
  DOCINFOW info{};
  info.cbSize = sizeof(info);
  info.lpszDocName = name;
  return StartDocW(dc, &info);
}
int DefaultPageStart(HDC dc) { return StartPage(dc); }
int DefaultPageEnd(HDC dc) { return EndPage(dc); }
int DefaultDocEnd(HDC dc) { return EndDoc(dc); }
void DefaultDcDelete(HDC dc) { DeleteDC(dc); }

// The initialisers are positional and must follow the field order of PrinterPlatform. The table is
// constant so that a reset can copy it over the writable one.
constexpr PrinterPlatform kDefaults = {&NoPrintDialog,   &NoPageSetupDialog, &NoPlatformCall,
                                       &DefaultDcCreate, &DefaultDocStart,   &DefaultPageStart,
                                       &DefaultPageEnd,  &DefaultDocEnd,     &DefaultDcDelete};
PrinterPlatform g_platform = kDefaults;
// Holds one reference of its own, or null.
RuntimeObject* g_currentSetup = nullptr;

struct PrinterSetupData {
  NativePrinterSetup* native;
};

void SetupConstruct(void* privateData, RuntimeObject*) {
  auto* data = static_cast<PrinterSetupData*>(privateData);
  data->native = new (std::nothrow) NativePrinterSetup{};
  // The braces zero the other fields, so a new setup has no DEVMODE and no DEVNAMES, and this
  // makes it portrait. After a failed allocation native stays null, which Native reports on use.
  if (data->native) data->native->orientation = 2;
}
void SetupDestruct(void* privateData, RuntimeObject*) {
  auto* data = static_cast<PrinterSetupData*>(privateData);
  NativePrinterSetup* native = data->native;
  data->native = nullptr;
  if (!native) return;
  // Page contexts hold a reference on their setup, so this is a fault in
  // whoever released it; the setup is then kept rather than freed under them.
  if (native->inUse != 0) {
    RT_CHECK_FAILED("A printer setup still in use was destroyed; it is kept");
    return;
  }
  if (native->devMode) GlobalFree(native->devMode);
  if (native->devNames) GlobalFree(native->devNames);
  delete native;
}
const ClassDescriptorOperations kOperations = {&SetupConstruct, &SetupDestruct};

// The reporting form of PrinterSetupNative. The entry points still test its result and do nothing
// further on null.
NativePrinterSetup* Native(RuntimeObject* setup) {
  NativePrinterSetup* native = PrinterSetupNative(setup);
  if (!native) RT_CHECK_FAILED("No printer setup");
  return native;
}

// The cast separates a page from other drawing targets, so null, an object without a context and
// one drawing elsewhere all give null.
PrintPageContext* PageOf(RuntimeObject* graphics) {
  DrawingContext* context = graphics ? GraphicsObjectContext(graphics) : nullptr;
  return context ? dynamic_cast<PrintPageContext*>(context->Target()) : nullptr;
}

// The front window is asked only when no window is given; a given window without a title goes
// straight to the fallback. Titles are cut at 511 characters, as the buffer also holds the
// terminator.
std::wstring DocumentName(void* window) {
  if (!window) window = FrontWindowHandleGet();
  if (window) {
    wchar_t title[512];
    const int length = GetWindowTextW(static_cast<HWND>(window), title, 512);
    if (length > 0) return std::wstring(title, size_t(length));
  }
  return L"Document";
}

// Ownership moves as the job is built: first the DC is freed by hand, then by the page, then by
// the context that owns the page. A failure at any step must release the outermost owner made so
// far, and nothing inside it a second time.
RuntimeObject* Open(RuntimeObject* setup, bool dialog, void* window) {
  RuntimeObject* chosen = setup;
  if (chosen) {
    // Retained before the old setup is released, so reopening with the current setup cannot drop
    // its count to zero in between. The reference then belongs to g_currentSetup.
    ObjectRetain(chosen);
  } else {
    chosen = ClassRefNewInstance(PrinterSetupClassRef());
    if (!chosen) return nullptr;
  }
  // The current setup is only what the next open starts from; each page
  // holds its own reference, so replacing it never frees a running job's.
  RuntimeObject* old = g_currentSetup;
  g_currentSetup = chosen;
  ObjectRelease(old);
  NativePrinterSetup* native = Native(chosen);
  if (!native) return nullptr;
  if (dialog && !g_platform.printDialog(native, window)) return nullptr;
  const std::wstring name = DocumentName(window);
  HDC dc = g_platform.dcCreate(native);
  if (!dc) {
    RT_CHECK_FAILED("The printer gave no device context");
    return nullptr;
  }
  // The page in 72 dpi units, whatever the printer's resolution.
  const int dpiX = GetDeviceCaps(dc, LOGPIXELSX), dpiY = GetDeviceCaps(dc, LOGPIXELSY);
  // At 600 dpi, 4800 printable pixels give 4800 * 72 / 600 = 576 units. The product is formed in
  // 64 bits, and a resolution of 0 gives a size of 0 instead of a division by zero.
  const int64_t width = dpiX > 0 ? int64_t(GetDeviceCaps(dc, HORZRES)) * 72 / dpiX : 0;
  const int64_t height = dpiY > 0 ? int64_t(GetDeviceCaps(dc, VERTRES)) * 72 / dpiY : 0;
  // ShortRect takes 16-bit edges, so larger pages are clamped to 32767 instead of wrapping to
  // negative sizes. The order is top, left, bottom, right.
  const ShortRect bounds{0, 0, int16_t(height > 32767 ? 32767 : height),
                         int16_t(width > 32767 ? 32767 : width)};
  auto* page = new (std::nothrow) PrintPageContext(chosen, dc, bounds);
  if (!page) {
    g_platform.dcDelete(dc);
    return nullptr;
  }
  // 72 logical units span dpiX by dpiY device pixels, so at 600 dpi one unit is about 8.3 pixels.
  // The anisotropic mode must come first, because other mapping modes ignore the extents or
  // constrain them.
  SetMapMode(dc, MM_ANISOTROPIC);
  SetWindowExtEx(dc, 72, 72, nullptr);
  SetViewportExtEx(dc, dpiX, dpiY, nullptr);
  DrawingContext* context = new (std::nothrow) GdiDrawingContext(page, dc);
  if (!context) {
    // The page already owns the DC; its destructor deletes it and lowers the setup's use count.
    delete page;
    return nullptr;
  }
  // The context owns the page: the page ends with the last graphics reference.
  context->OwnsTargetSet(true);
  context->PrintingSet(true);
  // This can fail after the document has started but before its first page has. Releasing the
  // context then destroys the page, which still ends the document.
  if (!page->StartJob(name.c_str())) {
    RT_CHECK_FAILED("The print job could not start");
    DrawingContextRelease(context);
    return nullptr;
  }
  RuntimeObject* graphics = GraphicsObjectNew(context);
  // Gives up the local reference, leaving the graphics object to keep the context, and with it the
  // job, alive.
  DrawingContextRelease(context);
  if (!graphics) RT_CHECK_FAILED("No graphics object for the print job");
  return graphics;
}

}  // namespace

PrinterPlatform* PrinterPlatformGet() noexcept { return &g_platform; }
void PrinterPlatformReset() noexcept { g_platform = kDefaults; }

RT_DEFINE_BUILTIN_CLASS(PrinterSetup, nullptr, nullptr, sizeof(RuntimeObject), PrinterSetupData,
                        &kOperations);

RT_ENTRY ClassRef* PrinterSetupClassRef() noexcept {
  static ClassRefStatic s;
  return ClassRefGetterEnsure(&s.ref, "PrinterSetup", nullptr, 0);
}

// Null gives null without a report, which lets the page's constructor and destructor call it
// directly.
NativePrinterSetup* PrinterSetupNative(RuntimeObject* setup) noexcept {
  if (!setup) return nullptr;
  auto* data = static_cast<PrinterSetupData*>(ClassPrivateData(&PrinterSetupDescriptor, setup));
  return data ? data->native : nullptr;
}

void PrinterSetupCurrentClear() noexcept {
  // The global is emptied before the release, so nothing run by the release can find the old setup
  // through it.
  RuntimeObject* old = g_currentSetup;
  g_currentSetup = nullptr;
  ObjectRelease(old);
}
RuntimeObject* PrinterSetupCurrent() noexcept { return g_currentSetup; }

PrintPageContext::PrintPageContext(RuntimeObject* setup, HDC dc, ShortRect bounds) noexcept
    : PictureBase(bounds), setup_(setup), dc_(dc) {
  ObjectRetain(setup_);
  // Counted in addition to the reference, so SetupDestruct can detect a setup released once too
  // often. The destructor undoes both.
  if (NativePrinterSetup* native = PrinterSetupNative(setup_)) ++native->inUse;
}

PrintPageContext::~PrintPageContext() {
  if (job_) {
    if (pageOpen_) g_platform.pageEnd(dc_);
    g_platform.docEnd(dc_);
  }
  if (dc_) g_platform.dcDelete(dc_);
  // The count must fall before the reference goes: this release may be the last, and SetupDestruct
  // keeps a setup whose count is not 0.
  if (NativePrinterSetup* native = PrinterSetupNative(setup_)) --native->inUse;
  ObjectRelease(setup_);
}

// job_ is set as soon as the document starts, so the destructor ends it even when the first page
// fails.
bool PrintPageContext::StartJob(const wchar_t* documentName) noexcept {
  if (g_platform.docStart(dc_, documentName) <= 0) return false;
  job_ = true;
  pageOpen_ = g_platform.pageStart(dc_) > 0;
  return pageOpen_;
}

// After a failed page start the job still runs with no page open. A later call then skips pageEnd
// and tries to start a page again.
bool PrintPageContext::NextPage() noexcept {
  if (!job_) return false;
  if (pageOpen_) g_platform.pageEnd(dc_);
  pageOpen_ = g_platform.pageStart(dc_) > 0;
  return pageOpen_;
}

RT_ENTRY RuntimeObject* PrinterOpen(RuntimeObject* setup, void* window) noexcept {
  return Open(setup, true, window);
}

RT_ENTRY RuntimeObject* PrinterOpenNoDialog(RuntimeObject* setup) noexcept {
  return Open(setup, false, nullptr);
}

RT_ENTRY void PrintNextPage(RuntimeObject* graphics) noexcept {
  PrintPageContext* page = PageOf(graphics);
  if (!page || !page->JobRunning()) {
    RT_CHECK_FAILED("The graphics object is not printing");
    return;
  }
  // Drawing still pending on the old page lands there, not on the next one.
  DrawingContext* context = GraphicsObjectContext(graphics);
  // Pending state needs resetting only if this context is the active one, and it must happen
  // before NextPage ends the old page.
  if (DrawingActiveContext() == context) ActivePeerStateReset();
  if (!page->NextPage()) RT_CHECK_FAILED("The printer could not start the next page");
}

RT_ENTRY void PrintPageSize(RuntimeObject* graphics, int32_t* width, int32_t* height) noexcept {
  PrintPageContext* page = PageOf(graphics);
  const ShortRect b = page ? page->Bounds() : ShortRect{0, 0, 0, 0};
  if (width) *width = b.right - b.left;
  if (height) *height = b.bottom - b.top;
}

RT_ENTRY HDC PrintPageContextNative(RuntimeObject* graphics, int32_t* word) noexcept {
  if (word) *word = 0;
  PrintPageContext* page = PageOf(graphics);
  return page ? page->Dc() : nullptr;
}

RT_ENTRY RtBool PrinterSetupLandscapeGet(RuntimeObject* setup) noexcept {
  NativePrinterSetup* native = Native(setup);
  if (!native) return 0;
  // A DEVMODE takes precedence over the orientation field, which is read only without one. If the
  // block cannot be locked, the answer is portrait.
  if (native->hasDevMode && native->devMode) {
    auto* mode = static_cast<DEVMODEA*>(GlobalLock(native->devMode));
    const bool landscape = mode && mode->dmOrientation == DMORIENT_LANDSCAPE;
    if (mode) GlobalUnlock(native->devMode);
    return landscape ? 1 : 0;
  }
  return native->orientation == 1 ? 1 : 0;
}

RT_ENTRY void PrinterSetupLandscapeSet(RuntimeObject* setup, int32_t ignored,
                                       RtBool landscape) noexcept {
  (void)ignored;
  NativePrinterSetup* native = Native(setup);
  if (!native) return;
  // Both places are written, so the field agrees with the DEVMODE and still holds if that is later
  // dropped.
  native->orientation = landscape ? 1 : 2;
  if (native->hasDevMode && native->devMode) {
    if (auto* mode = static_cast<DEVMODEA*>(GlobalLock(native->devMode))) {
      // A driver heeds dmOrientation only when its bit is set in dmFields.
      mode->dmFields |= DM_ORIENTATION;
      mode->dmOrientation = landscape ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
      GlobalUnlock(native->devMode);
    }
  }
}

// Text form: "PS1;orientation;v0;v1;v10;v11;" and the DEVMODE in hex.
RT_ENTRY StringRecord* PrinterSetupTextGet(RuntimeObject* setup) noexcept {
  NativePrinterSetup* native = Native(setup);
  if (!native) return nullptr;
  char head[96];
  // Five int values of at most 11 characters, their separators and the prefix need 64 characters
  // plus the terminator, so 96 are enough.
  std::snprintf(head, sizeof(head), "PS1;%d;%d;%d;%d;%d;", int(native->orientation),
                int(native->values[0]), int(native->values[1]), int(native->codedValues[0]),
                int(native->codedValues[1]));
  std::string text = head;
  if (native->hasDevMode && native->devMode) {
    const auto* bytes = static_cast<const uint8_t*>(GlobalLock(native->devMode));
    if (bytes) {
      static const char kHex[] = "0123456789ABCDEF";
      // GlobalSize may exceed the size asked for at allocation, so the hex can carry a few bytes
      // beyond the DEVMODE. Reading accepts such a surplus.
      const size_t size = GlobalSize(native->devMode);
      for (size_t i = 0; i < size; ++i) {
        text += kHex[bytes[i] >> 4];
        text += kHex[bytes[i] & 15];
      }
      GlobalUnlock(native->devMode);
    }
  }
  return StringMake(text.data(), uint32_t(text.size()), Encoding::ASCII);
}

// Everything is parsed and checked before the setup is changed, so rejected text leaves it as it
// was. DEVNAMES are not part of the text and keep their value.
RT_ENTRY void PrinterSetupTextSet(RuntimeObject* setup, StringRecord** text) noexcept {
  NativePrinterSetup* native = Native(setup);
  if (!native || !text || !*text) return;
  const std::string s(reinterpret_cast<const char*>(StringBytes(*text)), StringByteLength(*text));
  int orientation = 0, v0 = 0, v1 = 0, v10 = 0, v11 = 0, used = 0;
  // sscanf does not count %n, so 5 is returned even when the last semicolon is missing; used then
  // stays 0 and the text is refused. For "PS1;1;5;0;0;0;" used is 14, where the hex begins.
  if (std::sscanf(s.c_str(), "PS1;%d;%d;%d;%d;%d;%n", &orientation, &v0, &v1, &v10, &v11,
                  &used) != 5 || used <= 0)
    return;
  const std::string hex = s.substr(size_t(used));
  std::vector<uint8_t> bytes;
  auto digit = [](char c) {
    // Upper case only, as PrinterSetupTextGet writes it; lower-case digits are refused.
    return c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
  };
  if (hex.size() % 2) return;
  for (size_t i = 0; i < hex.size(); i += 2) {
    const int hi = digit(hex[i]), lo = digit(hex[i + 1]);
    if (hi < 0 || lo < 0) return;
    bytes.push_back(uint8_t(hi << 4 | lo));
  }
  // A DEVMODE must at least reach its orientation field, and its own sizes
  // must fit the bytes, before anything reads it.
  HGLOBAL mode = nullptr;
  if (!bytes.empty()) {
    // With dmOrientation at 44 this asks for at least 46 bytes, which also covers the two size
    // fields read next.
    if (bytes.size() < offsetof(DEVMODEA, dmOrientation) + 2) return;
    uint16_t size = 0, extra = 0;
    std::memcpy(&size, &bytes[offsetof(DEVMODEA, dmSize)], 2);
    std::memcpy(&extra, &bytes[offsetof(DEVMODEA, dmDriverExtra)], 2);
    if (size_t(size) + extra > bytes.size()) return;
    mode = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    if (!mode) return;
    std::memcpy(GlobalLock(mode), bytes.data(), bytes.size());
    GlobalUnlock(mode);
  }
  // Anything but 1 becomes portrait, so the field holds only 1 or 2.
  native->orientation = orientation == 1 ? 1 : 2;
  native->values[0] = v0;
  native->values[1] = v1;
  native->codedValues[0] = v10;
  native->codedValues[1] = v11;
  // The old block is freed only now that its replacement is ready. Text without hex leaves mode
  // null, which removes the DEVMODE.
  if (native->devMode) GlobalFree(native->devMode);
  native->devMode = mode;
  native->hasDevMode = mode ? 1 : 0;
}

RT_ENTRY void PrinterSetupValueSet(RuntimeObject* setup, int32_t index, int32_t value) noexcept {
  NativePrinterSetup* native = Native(setup);
  if (native && (index == 0 || index == 1)) native->values[index] = value;
}

RT_ENTRY void PrinterSetupCodedValueSet(RuntimeObject* setup, int32_t code, int32_t value) noexcept {
  NativePrinterSetup* native = Native(setup);
  // Codes 10 and 11 map to slots 0 and 1; other codes are ignored.
  if (native && (code == 10 || code == 11)) native->codedValues[code - 10] = value;
}

RT_ENTRY int32_t PrinterSetupPageDialog(RuntimeObject* setup) noexcept {
  NativePrinterSetup* native = Native(setup);
  return native ? g_platform.pageSetupDialog(native) : 0;
}

RT_ENTRY int32_t PrinterSetupPlatformCall(RuntimeObject* setup, int32_t value) noexcept {
  NativePrinterSetup* native = Native(setup);
  return native ? g_platform.platformCall(native, value) : 0;
}
