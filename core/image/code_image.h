// The application's code image: loading it from the application's module
// file, linking it to the library and to other DLLs, and answering which
// symbol covers a code address.
//
// Image format: core/code_image_format.h; the writer: tools/imagetool.
//
// Constant string records inside the data section carry a reference count
// so large (0x40000000) that releases never bring it to 0; the image writer
// gives them that count, and so the library never frees them.
#pragma once

#include "core/base/api.h"
#include "core/image/code_image_format.h"
#include "core/image/external_library.h"
#include "core/strings/string_record.h"

class StringHashTable;
struct ResourceTable;

// One section in memory: {address, byte size, file offset}; the file offset
// is filled for the resource section only.
struct CodeImageSection {
  uint8_t* address;
  uint32_t size;
  uint32_t fileOffset;
};
static_assert(sizeof(CodeImageSection) == 12);

// One entry of the symbol cache: {code offset, name (ASCII)}.
struct CodeImageSymbol {
  uint32_t offset;
  StringRecord* name;
};
static_assert(sizeof(CodeImageSymbol) == 8);
static_assert(offsetof(CodeImageSymbol, name) == 4);

class CodeImage {
 public:
  CodeImage() noexcept;
  // Frees the sections (not the resource section: the resource table points
  // into it for the life of the process), the symbol cache and the library
  // map (its libraries are freed).
  virtual ~CodeImage();
  CodeImage(const CodeImage&) = delete;
  CodeImage& operator=(const CodeImage&) = delete;

  // Applies the fix-up table. False when it is malformed (reported).
  virtual bool ApplyFixups(const uint8_t* table, uint32_t size) noexcept;
  // Reads the image texts into the process-wide image text state.
  virtual void ReadTexts(const uint8_t* section, uint32_t size) noexcept;
  // Appends one resource record per image resource to resourceTable.
  virtual void RegisterResources(const uint8_t* section, uint32_t size,
                                 uint32_t fileOffset) noexcept;
  // Fix-ups, then resources, then texts. A malformed fix-up table empties
  // the image.
  virtual void ProcessSections() noexcept;
  // The ExternalLibraryLoad of this image (tests replace it).
  virtual ExternalLibrary* LoadExternal(const char* name, StringRecord** error) noexcept;
  virtual uint8_t* CodeBase() noexcept { return sections[ImageSection::Code].address; }
  virtual uint32_t CodeSize() noexcept { return sections[ImageSection::Code].size; }
  // The symbol cache, built on the first call (later calls return it).
  virtual const CodeImageSymbol* Symbols(int32_t* count) noexcept;
  // Address of a library entry point: GetProcAddress on libraryModule.
  virtual void* SymbolAddress(const char* name) noexcept;

  uint8_t* DataBase() noexcept { return sections[ImageSection::Data].address; }
  // Whether the image came with a symbol section (one of 0 bytes is skipped
  // by the loader). A section whose table is empty, or was refused as
  // malformed, is still there: the lookups then find no symbol in the code
  // rather than report that the image has no symbols.
  bool HasSymbolSection() noexcept { return sections[ImageSection::Symbols].address != nullptr; }
  // Frees every section and the symbol cache and leaves the image empty.
  void Clear() noexcept;
  // The library of that name, loaded once (case-insensitive names) and kept
  // in the library map; null after a failed check when it cannot be loaded.
  ExternalLibrary* Library(const char* name) noexcept;

  CodeImageSection sections[ImageSection::Count] = {};
  StringHashTable* libraries = nullptr;  // name -> ExternalLibrary*, case-folding
  void* libraryModule = nullptr;         // whose exports kind 1 resolves against
  ResourceTable* resourceTable;          // ResourceTableGet() unless a test sets its own

 private:
  CodeImageSymbol* symbols_ = nullptr;
  int32_t symbolCount_ = 0;
  bool symbolsBuilt_ = false;
  bool resourcesKept_ = false;
};

// ---- Loading ------------------------------------------------------------------

// The loader's core: reads the image at byte `offset` of the file `path`
// (UTF-16) into `image` (which must be empty), then processes it. Sections
// are read in order; the code goes into readable, writable and executable
// memory (at least one page). A file that cannot be opened, a section size
// beyond the file or the limit, a short read or a failed allocation stops the
// load with a failed check and leaves the image empty. Returns true when the
// image was loaded and processed with a well-formed fix-up table.
bool CodeImageLoadFrom(CodeImage* image, const wchar_t* path, uint32_t offset,
                       void* libraryModule) noexcept;

// The process-wide image (made empty, library module null, on first call).
RT_ENTRY CodeImage* MainCodeImage() noexcept;
// Keeps `libraryModule` in the image, hands the library's folder to the DLL
// search path (SetDllDirectoryW), finds resource 101 of `appModule` and
// loads the image from the application module's file at the offset it holds.
// No resource, the placeholder, an offset of 0 or any load failure: a failed
// check and an empty image.
RT_ENTRY void MainCodeImageLoad(CodeImage* image, void* appModule, void* libraryModule) noexcept;
// Jumps to the first byte of the code section with the caller's stack
// unchanged (the code sees the image as its first argument and returns to
// the caller of CodeImageRun). An empty image, or one whose code section has
// 0 bytes, is a failed check and returns 0.
RT_ENTRY int32_t CodeImageRun(CodeImage* image, ...) noexcept;

RT_ENTRY uint8_t* CodeImageCodeBase(CodeImage* image) noexcept;
RT_ENTRY uint8_t* CodeImageDataBase(CodeImage* image) noexcept;
// Size of the code section (0 for an empty image or null).
uint32_t CodeImageCodeSize(CodeImage* image) noexcept;

// ---- Symbols --------------------------------------------------------------------

// The symbol cache (built once): count in *count; without a symbol section
// the count is 0 and the result null. The records stay owned by the image.
RT_ENTRY const CodeImageSymbol* CodeImageSymbols(CodeImage* image, int32_t* count) noexcept;
// Name of the symbol covering `address` (the last entry whose offset is at or
// below address - code base); "" when none covers it (also when the table is
// empty or was refused); null without a symbol section or for an address
// outside the code.
RT_ENTRY const char* CodeImageSymbolNameAt(CodeImage* image, uint8_t* address) noexcept;
// `name` is an out holder (its old content is not read). Without a symbol
// section: *name = null (empty), *offset = 0, false. Address outside the
// code or an empty (or refused) table: false, outputs untouched. Otherwise true, *name = the
// covering symbol's name (one reference for the caller, the record tagged
// UTF-8) and *offset = address -
// code base - symbol offset; with no covering symbol the name is empty and
// the offset is address - code base.
RT_ENTRY RtBool CodeImageSymbolForAddress(CodeImage* image, uint8_t* address, StringRecord** name,
                                          int32_t* offset) noexcept;

// ---- Image texts ------------------------------------------------------------------

// The last image text read (borrowed; null when none) and whether any image
// text record was met.
StringRecord* ImageTextLast() noexcept;
bool ImageTextsSeen() noexcept;
// Test seam: releases the last text and clears the flag.
void ImageTextsReset() noexcept;
