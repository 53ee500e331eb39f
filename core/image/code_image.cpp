/*
 * Brings an application's code image from its module file into memory and makes it ready to jump
 * into. MainCodeImageLoad finds the image's file offset in a resource, CodeImageLoadFrom reads the
 * sections one after another, and ProcessSections patches the code and data, registers the
 * resources and reads the texts. Small visitor and resolver classes carry what the format walkers
 * find back into the image, the resource table or the process-wide text state. Symbol names are
 * turned into records later, on the first lookup, and stay cached until Clear. The library module
 * must be set before the fix-ups run, because library names resolve against it.
 */
#include "core/image/code_image.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "core/base/check.h"
#include "core/containers/string_hash_table.h"
#include "core/image/resource_table.h"
#include "core/base/memory.h"

namespace {

// A record holding `n` bytes, tagged `encoding`; null when memory is short.
StringRecord* MakeRecord(const void* bytes, uint32_t n, TextEncoding encoding) {
  // The caller owns the one new record. With n of 0 the source is not read, so it may be null
  // then.
  StringRecord* record = StringRecordAllocate(n);
  if (!record) return nullptr;
  if (n) std::memcpy(StringBytes(record), bytes, n);
  record->encoding = encoding;
  return record;
}

// The process-wide image text state.
StringRecord* g_imageText = nullptr;
// Kept apart from g_imageText because an entry without text sets this flag and leaves no record:
// seen can be true while the last text is null.
bool g_imageTextSeen = false;

// The name and tail come as views without a terminator, so the message is assembled in a string
// first. For a missing export Foo it reads: Function 'Foo' is not exported.
void ReportName(const char* before, std::string_view name, const char* after,
                std::string_view tail = {}) {
  std::string message;
  message.reserve(64);
  message.append(before).append(name).append(after).append(tail);
  CheckFailed(__FILE__, __LINE__, message.c_str(), "", "");
}

// Where the use sites of names that did not resolve lead: a call through
// one is reported and returns 0 (the caller pops its own arguments).
int32_t UnresolvedEntryCalled() noexcept {
  RT_CHECK_FAILED("Call of a function that did not resolve when the image was loaded");
  return 0;
}

// Resolves names for the fix-ups of one image.
class ImageResolver final : public FixupResolver {
 public:
  explicit ImageResolver(CodeImage& image) : image_(image) {}

  uint32_t UnresolvedTarget() noexcept override {
    // Addresses fit in 32 bits here: the image is x86 code, as the jump in CodeImageRun shows.
    return uint32_t(uintptr_t(&UnresolvedEntryCalled));
  }

  uint32_t LibraryAddress(std::string_view name) noexcept override {
    // GetProcAddress wants a terminated name and the view has none, hence the copy on the stack.
    char buffer[256];
    CopyName(name, buffer);
    void* address = image_.SymbolAddress(buffer);
    if (!address) ReportName("Function '", name, "' is not exported.");
    return uint32_t(uintptr_t(address));
  }

  // Goes through CodeImage::Library, so several symbols of one library share a single load. Both
  // failures give 0, but a missing symbol is reported here and a missing library there.
  uint32_t ExternalAddress(std::string_view library, std::string_view symbol) noexcept override {
    char libraryName[256], symbolName[256];
    CopyName(library, libraryName);
    CopyName(symbol, symbolName);
    ExternalLibrary* lib = image_.Library(libraryName);
    if (!lib) return 0;  // reported when the library failed to load
    void* address = lib->Symbol(symbolName);
    if (!address) ReportName("Function '", symbol, "' not found in ", library);
    return uint32_t(uintptr_t(address));
  }

 private:
  static void CopyName(std::string_view name, char (&out)[256]) {
    // At most 255 bytes are copied so that the terminator fits: a name of 300 bytes keeps its
    // first 255 and the zero lands in out[255].
    size_t n = name.size() < 255 ? name.size() : 255;
    std::memcpy(out, name.data(), n);
    out[n] = 0;
  }
  CodeImage& image_;
};

// Turns each image resource it is handed into a record of the table. RegisterResources reads the
// count afterwards to decide whether the section has to outlive the image.
class ResourceRegistrar final : public ImageResourceVisitor {
 public:
  ResourceRegistrar(ResourceTable* table, uint32_t fileOffset) : table_(table), fileOffset_(fileOffset) {}
  bool Visit(const ImageResourceEntry& e) noexcept override {
    ResourceRecord record{};
    record.type = e.type;
    // The field holds either the numeric id or, when the entry has a name, the address of the
    // name's copy made below.
    record.idOrName = e.id;
    if (e.nameLength > 0) {
      // The image stores the name's bytes only; the table needs a
      // terminated name that lives as long as the process.
      char* name = static_cast<char*>(RtAlloc(uint32_t(e.nameLength) + 1));
      if (!name) {
        RT_CHECK_FAILED("Out of memory for a resource name");
        return false;
      }
      std::memcpy(name, e.name, uint32_t(e.nameLength));
      name[e.nameLength] = 0;
      record.idOrName = uintptr_t(name);
    }
    record.data = e.data;
    record.size = e.dataSize;
    // Offsets in the entry count from the start of the section, while the record wants a position
    // in the file: a section at 4096 with data at 32 gives 4128.
    record.fileOffset = fileOffset_ + e.dataOffset;
    if (!ResourceArrayGrow(table_, &record)) {
      RT_CHECK_FAILED("Out of memory for the resource table");
      // The record did not get into the table, so nothing else refers to the name copy. After a
      // successful append the copy must stay allocated.
      if (e.nameLength > 0) RtFree(reinterpret_cast<char*>(record.idOrName));
      return false;
    }
    ++registered;
    return true;
  }
  uint32_t registered = 0;

 private:
  ResourceTable* table_;
  uint32_t fileOffset_;
};

// Keeps the last non-empty text of the image in the process-wide state; an earlier one is released
// when the next arrives.
class TextReader final : public ImageTextVisitor {
 public:
  void Visit(const ImageTextEntry& e) noexcept override {
    g_imageTextSeen = true;
    // An empty entry counts as seen but leaves the text of an earlier entry in place.
    if (e.length < 1) return;
    StringRelease(g_imageText);
    // The encoding passed here does not last: the entry's own is set as soon as the record exists.
    g_imageText = MakeRecord(e.bytes, uint32_t(e.length), Encoding::UTF8);
    if (g_imageText)
      g_imageText->encoding = e.encoding;
    else
      RT_CHECK_FAILED("Out of memory for an image text");
  }
};

// The section's memory: the code in executable pages, the data 16-aligned
// (dynamic values tag 8-aligned record pointers, doubles want 8), the others
// plain heap blocks. At least one byte (one page for the code), so that an
// empty section still has an address.
uint8_t* SectionAllocate(int index, uint32_t size) {
  if (index == ImageSection::Code)
    return static_cast<uint8_t*>(VirtualAlloc(nullptr, size ? size : 4096, MEM_COMMIT | MEM_RESERVE,
                                              PAGE_EXECUTE_READWRITE));
  if (index == ImageSection::Data) return static_cast<uint8_t*>(_aligned_malloc(size ? size : 1, 16));
  return static_cast<uint8_t*>(RtAlloc(size ? size : 1));
}

// Must mirror SectionAllocate: a block has to go back to the allocator its index chose, so a
// change to one function needs the same change in the other. Skipped and unread sections have a
// null address and are passed over.
void SectionFree(int index, uint8_t* address) {
  if (!address) return;
  // VirtualFree with MEM_RELEASE demands a size of 0 and gives back the whole reservation.
  if (index == ImageSection::Code)
    VirtualFree(address, 0, MEM_RELEASE);
  else if (index == ImageSection::Data)
    _aligned_free(address);
  else
    RtFree(address);
}

// ReadFile may deliver less than asked, so the loop goes on until the size is used up. A read of 0
// bytes means the end of the file: asking for 10 bytes with 6 left reads 6, then 0, and returns
// false with the buffer partly filled.
bool ReadExactly(HANDLE file, void* into, uint32_t size) {
  uint8_t* p = static_cast<uint8_t*>(into);
  while (size > 0) {
    DWORD got = 0;
    if (!ReadFile(file, p, size, &got, nullptr) || got == 0) return false;
    p += got;
    size -= got;
  }
  return true;
}

void ReportLoad(const char* message, int section) {
  // Sections are numbered from 1 in messages, so index 0 is reported as section 1.
  CheckFailedFormat(__FILE__, __LINE__, message, "", "section %d", section + 1);
}

}  // namespace

// ---- CodeImage ------------------------------------------------------------------

CodeImage::CodeImage() noexcept : resourceTable(ResourceTableGet()) {}

CodeImage::~CodeImage() {
  Clear();
  // The map stores plain pointers, so the libraries are deleted by hand, and before the table,
  // whose nodes the loop still walks.
  if (libraries) {
    for (StringHashNode* node = libraries->first; node; node = node->orderNext)
      delete static_cast<ExternalLibrary*>(node->value);
    StringHashTableDelete(libraries, 1);
  }
}

// Leaves the library map and libraryModule alone, so a reload into the same image reuses the
// libraries already loaded. Pointers into the sections or the symbol cache are invalid afterwards,
// apart from those into a kept resource section.
void CodeImage::Clear() noexcept {
  for (int i = 0; i < ImageSection::Count; ++i) {
    // The resource table points into the resource section once it was
    // registered: that block stays for the life of the process.
    if (!(i == ImageSection::Resources && resourcesKept_)) SectionFree(i, sections[i].address);
    // A kept resource block is forgotten here as well; from now on just the resource table's
    // records lead to it.
    sections[i] = {};
  }
  // Reset after the loop, which still needs it. The next image's resource section starts out as
  // freeable again.
  resourcesKept_ = false;
  // The symbol cache belongs to the sections it was read from.
  if (symbols_) {
    for (int32_t i = 0; i < symbolCount_; ++i) StringRelease(symbols_[i].name);
    RtFree(symbols_);
  }
  symbols_ = nullptr;
  symbolCount_ = 0;
  // Lets the next Symbols call build the cache from the new sections.
  symbolsBuilt_ = false;
}

bool CodeImage::ApplyFixups(const uint8_t* table, uint32_t size) noexcept {
  const CodeImageSection& code = sections[ImageSection::Code];
  const CodeImageSection& data = sections[ImageSection::Data];
  ImageResolver resolver(*this);
  // Each section is described by its pointer, its size and its address as a 32-bit number. The
  // sections lie wherever the allocators put them, so these addresses are known only now.
  return ImageFixupsApply({code.address, code.size, uint32_t(uintptr_t(code.address))},
                          {data.address, data.size, uint32_t(uintptr_t(data.address))}, table, size,
                          resolver);
}

void CodeImage::ReadTexts(const uint8_t* section, uint32_t size) noexcept {
  TextReader reader;
  ImageTextsWalk(section, size, reader);
}

void CodeImage::RegisterResources(const uint8_t* section, uint32_t size,
                                  uint32_t fileOffset) noexcept {
  ResourceRegistrar registrar(resourceTable, fileOffset);
  ImageResourcesWalk(section, size, registrar);
  // With no record appended nothing points into the section and Clear may free it. The address
  // test matters because a caller may pass a buffer the image does not own, and such a buffer must
  // not be marked as kept.
  if (registrar.registered && section == sections[ImageSection::Resources].address &&
      !resourcesKept_) {
    // The table's records point into the section for the rest of the run.
    resourcesKept_ = true;
    RtBlockKeep(const_cast<uint8_t*>(section));
  }
}

void CodeImage::ProcessSections() noexcept {
  // Fix-ups run before anything is published: when they fail, no resource record yet points into
  // the sections that Clear is about to free.
  const CodeImageSection& fixups = sections[ImageSection::Fixups];
  if (!ApplyFixups(fixups.address, fixups.size)) {
    // Half-patched code must never run.
    Clear();
    return;
  }
  const CodeImageSection& resources = sections[ImageSection::Resources];
  RegisterResources(resources.address, resources.size, resources.fileOffset);
  const CodeImageSection& texts = sections[ImageSection::Texts];
  ReadTexts(texts.address, texts.size);
}

ExternalLibrary* CodeImage::LoadExternal(const char* name, StringRecord** error) noexcept {
  return ExternalLibraryLoad(name, error);
}

ExternalLibrary* CodeImage::Library(const char* name) noexcept {
  if (!libraries) {
    libraries = StringHashTableNew(256, false);
    if (!libraries) {
      RT_CHECK_FAILED("Out of memory for the library map");
      return nullptr;
    }
  }
  StringRecord* key = MakeRecord(name, uint32_t(std::strlen(name)), Encoding::ASCII);
  if (!key) return nullptr;
  void* found = nullptr;
  // A hit needs the key just for the search, so it is released at once and the map keeps ownership
  // of the library.
  if (StringHashTableLookup(libraries, key, &found)) {
    StringRelease(key);
    return static_cast<ExternalLibrary*>(found);
  }
  StringRecord* error = nullptr;
  ExternalLibrary* library = LoadExternal(name, &error);
  // A failed load is not entered in the map, so the next request for that name tries again and
  // reports again.
  if (library) {
    StringHashTableInsert(libraries, key, library);
  } else {
    CheckFailed(__FILE__, __LINE__,
                error ? reinterpret_cast<const char*>(StringBytes(error)) : "Could not load library",
                "", "");
  }
  StringRelease(error);
  StringRelease(key);
  return library;
}

const CodeImageSymbol* CodeImage::Symbols(int32_t* count) noexcept {
  if (!symbolsBuilt_) {
    // Set before the work, so a refused table or a lack of memory is reported once and not retried
    // at each lookup; until Clear, later calls return null and 0.
    symbolsBuilt_ = true;
    const CodeImageSection& section = sections[ImageSection::Symbols];
    int32_t n = ImageSymbolsCheck(section.address, section.size);
    if (n > 0) {
      symbols_ = static_cast<CodeImageSymbol*>(RtCalloc(uint32_t(n), sizeof(CodeImageSymbol)));
      if (!symbols_) {
        RT_CHECK_FAILED("Out of memory for the symbol table");
      } else {
        int32_t made = 0;
        // At any moment made is the number of finished entries. If the name of entry 2 cannot be
        // allocated, the loop stops with made at 2 and the cleanup releases names 0 and 1.
        for (; made < n; ++made) {
          ImageSymbolEntry e = ImageSymbolAt(section.address, uint32_t(made));
          symbols_[made].offset = e.offset;
          const uint32_t length = uint32_t(std::strlen(e.name));
          symbols_[made].name = MakeRecord(e.name, length, Encoding::ASCII);
          // A null record is accepted for a name of length 0, since no text is lost; the lookups
          // cope with a null name.
          if (!symbols_[made].name && length) break;
        }
        if (made < n) {
          // A symbol without its name would answer for the wrong function:
          // the table is refused as a whole.
          RT_CHECK_FAILED("Out of memory for the symbol names");
          for (int32_t i = 0; i < made; ++i) StringRelease(symbols_[i].name);
          RtFree(symbols_);
          symbols_ = nullptr;
        } else {
          // Set only once the names are complete, because Clear releases exactly this many.
          symbolCount_ = n;
        }
      }
    }
  }
  if (count) *count = symbolCount_;
  return symbols_;
}

void* CodeImage::SymbolAddress(const char* name) noexcept {
  if (!libraryModule || !name) return nullptr;
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(libraryModule), name));
}

// ---- Loading --------------------------------------------------------------------

bool CodeImageLoadFrom(CodeImage* image, const wchar_t* path, uint32_t offset,
                       void* libraryModule) noexcept {
  if (!image || !path) {
    RT_CHECK_FAILED("No image or no file to load it from");
    return false;
  }
  image->Clear();
  // Clear does not touch this field, but it has to be in place before ProcessSections, where
  // SymbolAddress uses it.
  image->libraryModule = libraryModule;
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    CheckFailedFormat(__FILE__, __LINE__, "Cannot open the application's module file", "",
                      "error %d", int(GetLastError()));
    return false;
  }
  LARGE_INTEGER fileSize{}, position{};
  position.QuadPart = offset;
  // The offset must lie strictly inside the file; one equal to the file size is refused as well.
  bool ok = GetFileSizeEx(file, &fileSize) && offset < fileSize.QuadPart &&
            SetFilePointerEx(file, position, nullptr, FILE_BEGIN);
  if (!ok) RT_CHECK_FAILED("The code image offset lies beyond the module file");
  // Tracks the file position alongside the reads: 4 for each size field, then the section's bytes.
  int64_t at = offset;
  for (int i = 0; ok && i < ImageSection::Count; ++i) {
    uint32_t size = 0;
    if (!ReadExactly(file, &size, 4)) {
      ReportLoad("Short read of a code image section size", i);
      ok = false;
      break;
    }
    at += 4;
    // Checked before allocating, so a damaged size cannot ask for more memory than the file could
    // fill. In a file of 1000 bytes with the image at 100, the first section starts at 104 and may
    // have at most 896 bytes. The comparison is done in 64 bits so that it cannot wrap.
    if (size > kImageSectionLimit || int64_t(size) > fileSize.QuadPart - at) {
      ReportLoad("Code image section larger than the rest of the file", i);
      ok = false;
      break;
    }
    // From the symbol section on, an empty section gets no memory and its address stays null,
    // which is how HasSymbolSection tells that there is none. Earlier sections get a block even at
    // size 0.
    const bool skipped = size == 0 && i >= ImageSection::Symbols;
    if (!skipped) {
      uint8_t* address = SectionAllocate(i, size);
      if (!address) {
        ReportLoad("Out of memory for a code image section", i);
        ok = false;
        break;
      }
      // Stored before the read, so that after a short read the Clear below finds the block and
      // frees it.
      image->sections[i] = {address, size, 0};
      // Here at is already past the size field, so this is the position of the section's first
      // byte.
      if (i == ImageSection::Resources) image->sections[i].fileOffset = uint32_t(at);
      if (!ReadExactly(file, address, size)) {
        ReportLoad("Short read of a code image section", i);
        ok = false;
        break;
      }
    }
    at += size;
  }
  CloseHandle(file);
  if (!ok) {
    image->Clear();
    return false;
  }
  image->ProcessSections();
  // ProcessSections returns nothing; a rejected fix-up table shows as a null code base, because
  // Clear emptied the image.
  return image->CodeBase() != nullptr;
}

CodeImage* MainCodeImage() noexcept {
  // Built once on the first call and not deleted. If that allocation fails the pointer stays null
  // for good, and callers get null each time.
  static CodeImage* image = new (std::nothrow) CodeImage();
  return image;
}

namespace {

// Later DLL loads (kind-4 libraries among them) look in the library's own
// folder; the current directory stays the application's.
void LibraryFolderToSearchPath(void* libraryModule) {
  wchar_t path[MAX_PATH + 1];
  DWORD n = GetModuleFileNameW(static_cast<HMODULE>(libraryModule), path, MAX_PATH);
  // A result equal to the buffer size means the path was cut off, and a cut path would name the
  // wrong folder.
  if (n == 0 || n >= MAX_PATH) return;
  path[n] = 0;
  wchar_t* slash = std::wcsrchr(path, L'\\');
  if (!slash) return;
  slash[1] = 0;  // the folder keeps its trailing separator
  if (!SetDllDirectoryW(path)) RT_CHECK_FAILED("Cannot add the library's folder to the DLL path");
}

}  // namespace

void MainCodeImageLoad(CodeImage* image, void* appModule, void* libraryModule) noexcept {
  if (!image) {
    RT_CHECK_FAILED("No code image");
    return;
  }
  image->libraryModule = libraryModule;
  // Has to come before the load, since the fix-ups may already load other DLLs by name.
  LibraryFolderToSearchPath(libraryModule);
  HMODULE module = static_cast<HMODULE>(appModule);
  HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(kImageResourceId), L"CODEIMAGE");
  HGLOBAL loaded = found ? LoadResource(module, found) : nullptr;
  // The pointer refers to the mapped module, so it needs no release.
  const uint8_t* bytes = loaded ? static_cast<const uint8_t*>(LockResource(loaded)) : nullptr;
  if (!bytes) {
    RT_CHECK_FAILED("The application module has no code image resource");
    return;
  }
  uint32_t offset = ImageOffsetFromResource(bytes, SizeofResource(module, found));
  if (offset == 0) return;  // reported
  // The resource only says where the image lies; the bytes come from the module's file on disk, so
  // its path is needed.
  wchar_t path[MAX_PATH + 1];
  DWORD n = GetModuleFileNameW(module, path, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) {
    RT_CHECK_FAILED("Cannot find the application module's file");
    return;
  }
  path[n] = 0;
  CodeImageLoadFrom(image, path, offset, libraryModule);
}

// Where CodeImageRun jumps: the code base, or null (reported) for an empty
// image.
extern "C" uint8_t* CodeImageRunTarget(CodeImage* image) noexcept {
  // A code section of 0 bytes still has its page, but nothing to run.
  uint8_t* code = image && image->CodeSize() ? image->CodeBase() : nullptr;
  if (!code) RT_CHECK_FAILED("The code image is empty: nothing to run");
  return code;
}

// A jump, not a call: the image's code finds the caller's arguments and
// return address exactly as CodeImageRun received them.
asm(".text\n"
    ".globl _CodeImageRun\n"
    ".def _CodeImageRun; .scl 2; .type 32; .endef\n"
    "_CodeImageRun:\n"
    "  movl 4(%esp), %eax\n"
    "  pushl %eax\n"
    "  call _CodeImageRunTarget\n"
    "  addl $4, %esp\n"
    "  testl %eax, %eax\n"
    "  jz 1f\n"
    "  jmp *%eax\n"
    "1:\n"
    "  ret\n");

uint8_t* CodeImageCodeBase(CodeImage* image) noexcept { return image ? image->CodeBase() : nullptr; }
uint8_t* CodeImageDataBase(CodeImage* image) noexcept { return image ? image->DataBase() : nullptr; }
uint32_t CodeImageCodeSize(CodeImage* image) noexcept {
  return image && image->CodeBase() ? image->CodeSize() : 0;
}

// ---- Symbols --------------------------------------------------------------------

const CodeImageSymbol* CodeImageSymbols(CodeImage* image, int32_t* count) noexcept {
  if (!image) {
    if (count) *count = 0;
    return nullptr;
  }
  return image->Symbols(count);
}

namespace {

// The last entry at or below `relative`, -1 when none; the table is read in
// entry order, as the compiler writes it sorted by offset.
int32_t CoveringSymbol(const CodeImageSymbol* symbols, int32_t count, uint32_t relative) {
  // The scan does not stop at the first match, so the last one wins. With offsets 0, 16 and 48 an
  // address at 20 finds entry 1; of two entries with the same offset the later is taken.
  int32_t found = -1;
  for (int32_t i = 0; i < count; ++i)
    if (symbols[i].offset <= relative) found = i;
  return found;
}

}  // namespace

const char* CodeImageSymbolNameAt(CodeImage* image, uint8_t* address) noexcept {
  int32_t count = 0;
  const CodeImageSymbol* symbols = CodeImageSymbols(image, &count);
  if (!image || !image->HasSymbolSection()) return nullptr;
  uint8_t* code = image->CodeBase();
  // The end is exclusive: with a code size of 32, base + 31 is inside and base + 32 is not.
  if (!code || address < code || address >= code + image->CodeSize()) return nullptr;
  // A table that is empty (or was refused) covers no address of the code.
  int32_t i = symbols ? CoveringSymbol(symbols, count, uint32_t(address - code)) : -1;
  // The text returned otherwise belongs to the symbol cache, so it is valid until the image is
  // cleared or destroyed.
  if (i < 0 || !symbols[i].name) return "";
  return reinterpret_cast<const char*>(StringBytes(symbols[i].name));
}

RtBool CodeImageSymbolForAddress(CodeImage* image, uint8_t* address, StringRecord** name,
                                 int32_t* offset) noexcept {
  int32_t count = 0;
  const CodeImageSymbol* symbols = CodeImageSymbols(image, &count);
  if (!image || !image->HasSymbolSection()) {
    if (name) *name = nullptr;
    if (offset) *offset = 0;
    return 0;
  }
  uint8_t* code = image->CodeBase();
  if (!code || address < code || address >= code + image->CodeSize() || !symbols || count == 0)
    return 0;
  const uint32_t relative = uint32_t(address - code);
  int32_t i = CoveringSymbol(symbols, count, relative);
  StringRecord* record = i >= 0 ? symbols[i].name : nullptr;
  if (record) {
    // This changes the cached record itself, so later lookups see the new tag too. The names were
    // tagged ASCII when the cache was built.
    record->encoding = Encoding::UTF8;
    StringRetainRecord(record);
  }
  // The reference taken above goes to the caller, or is given back when the caller wants no name.
  if (name) *name = record;
  else StringRelease(record);
  // A symbol at 16 and an address at 20 give 4; without a covering symbol the result is 20,
  // counted from the code base.
  if (offset) *offset = int32_t(i >= 0 ? relative - symbols[i].offset : relative);
  return 1;
}

// ---- Image texts ------------------------------------------------------------------

StringRecord* ImageTextLast() noexcept { return g_imageText; }
bool ImageTextsSeen() noexcept { return g_imageTextSeen; }
// A pointer obtained earlier from ImageTextLast is borrowed, so it must not be used after this
// unless its holder took a reference.
void ImageTextsReset() noexcept {
  StringRelease(g_imageText);
  g_imageText = nullptr;
  g_imageTextSeen = false;
}
