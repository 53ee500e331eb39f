// Printing: printer setups that carry the settings between jobs, and print
// jobs whose pages are drawn through a graphics object at 72 dpi. The
// printer driver side (dialogs, the job's device context, pages) goes
// through the printer platform table: the dialogs are the shell's to fill
// (nothing here waits for a person), tests replace the job calls.
#pragma once

#include <windows.h>

#include <cstdint>

#include "core/base/api.h"
#include "core/objects/class_descriptor.h"
#include "core/objects/class_ref.h"
#include "core/strings/string_record.h"
#include "graphics/pictures/picture_port.h"

// The native setup. The DEVMODE is of the ANSI layout (dmFields at 40,
// dmOrientation at 44), as the print dialog's ANSI form returns it.
struct NativePrinterSetup {
  int32_t values[2];        // index 0 and 1
  int32_t codedValues[2];   // codes 10 and 11
  uint8_t hasDevMode;
  HGLOBAL devMode;          // DEVMODEA, owned
  HGLOBAL devNames;         // DEVNAMES, owned (null: the default printer)
  int32_t inUse;            // page contexts printing with this setup
  int32_t orientation;      // without a DEVMODE: 1 landscape, 2 portrait
};

// What the library asks of the printer driver side. Every entry has a
// default; replace entries (tests, the shell's install), never the table.
struct PrinterPlatform {
  // The print dialog on the setup (may fill devMode and devNames); true
  // when the user chose to print. Default: false (no dialog without the shell).
  bool (*printDialog)(NativePrinterSetup* setup, void* ownerWindow);
  // The page-setup dialog; its result. Default: 0.
  int32_t (*pageSetupDialog)(NativePrinterSetup* setup);
  // The one further platform operation; its result. Default: 0.
  int32_t (*platformCall)(NativePrinterSetup* setup, int32_t value);
  // The job's device context (deleted by dcDelete), or null. Default: the
  // setup's printer (its DEVNAMES, else the default printer) with its DEVMODE.
  HDC (*dcCreate)(NativePrinterSetup* setup);
  // StartDocW, StartPage, EndPage, EndDoc, DeleteDC by default; > 0 is success.
  int (*docStart)(HDC dc, const wchar_t* documentName);
  int (*pageStart)(HDC dc);
  int (*pageEnd)(HDC dc);
  int (*docEnd)(HDC dc);
  void (*dcDelete)(HDC dc);
};
// The process's table (never null).
PrinterPlatform* PrinterPlatformGet() noexcept;
// Puts every entry back to its default.
void PrinterPlatformReset() noexcept;

RT_DECLARE_BUILTIN_CLASS(PrinterSetup);
RT_ENTRY ClassRef* PrinterSetupClassRef() noexcept;
// The native setup of a setup object (borrowed), or null (a failed check
// for null or another class).
NativePrinterSetup* PrinterSetupNative(RuntimeObject* setup) noexcept;
// Releases the process-wide current setup (the last one opened with).
void PrinterSetupCurrentClear() noexcept;
// The current setup, borrowed; null when none.
RuntimeObject* PrinterSetupCurrent() noexcept;

// The target of a print job: the page, in 72 dpi units.
class PrintPageContext final : public PictureBase {
 public:
  // Takes its own reference on `setup` and marks it in use.
  PrintPageContext(RuntimeObject* setup, HDC dc, ShortRect bounds) noexcept;
  // Ends the page and then the document when a job runs, deletes the DC,
  // and gives back its setup reference.
  ~PrintPageContext() override;
  bool StartJob(const wchar_t* documentName) noexcept;
  bool NextPage() noexcept;
  HDC Dc() const noexcept { return dc_; }
  bool JobRunning() const noexcept { return job_; }
  RuntimeObject* Setup() const noexcept { return setup_; }
  int32_t HorizontalResolution() const noexcept { return 72; }
  int32_t VerticalResolution() const noexcept { return 72; }

 private:
  RuntimeObject* setup_;
  HDC dc_;
  bool job_ = false, pageOpen_ = false;
};

// A graphics object (the caller's reference) on the first page of a new
// job, or null when the dialog is cancelled or no job can start. `setup`
// (borrowed; null: a new one) becomes the current setup. The document is
// named after `window` (HWND), else the front window, else "Document".
RT_ENTRY RuntimeObject* PrinterOpen(RuntimeObject* setup, void* window) noexcept;
RT_ENTRY RuntimeObject* PrinterOpenNoDialog(RuntimeObject* setup) noexcept;
// Ends the page and starts the next one; a graphics object not printing is
// a failed check.
RT_ENTRY void PrintNextPage(RuntimeObject* graphics) noexcept;
// The page's width and height in 72 dpi units (0 when not printing).
RT_ENTRY void PrintPageSize(RuntimeObject* graphics, int32_t* width, int32_t* height) noexcept;
// The page's device context (0 when not printing); *word becomes 0.
RT_ENTRY HDC PrintPageContextNative(RuntimeObject* graphics, int32_t* word) noexcept;
RT_ENTRY RtBool PrinterSetupLandscapeGet(RuntimeObject* setup) noexcept;
RT_ENTRY void PrinterSetupLandscapeSet(RuntimeObject* setup, int32_t ignored, RtBool landscape) noexcept;
// The setup as text (one reference), read back by PrinterSetupTextSet
// (which ignores text it cannot read).
RT_ENTRY StringRecord* PrinterSetupTextGet(RuntimeObject* setup) noexcept;
RT_ENTRY void PrinterSetupTextSet(RuntimeObject* setup, StringRecord** text) noexcept;
RT_ENTRY void PrinterSetupValueSet(RuntimeObject* setup, int32_t index, int32_t value) noexcept;
RT_ENTRY void PrinterSetupCodedValueSet(RuntimeObject* setup, int32_t code, int32_t value) noexcept;
RT_ENTRY int32_t PrinterSetupPageDialog(RuntimeObject* setup) noexcept;
RT_ENTRY int32_t PrinterSetupPlatformCall(RuntimeObject* setup, int32_t value) noexcept;
