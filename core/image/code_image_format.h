// The code image format: reading its records and applying its fix-ups to
// bytes in memory.
//
// Pure code on byte buffers (no Windows header), so that it builds natively
// and can be fuzzed. Every reader keeps each record inside its section and
// bounds every walk; whatever is out of range is reported as a failed check
// and the caller drops the whole image rather than run half-patched code.
#pragma once

#include <cstdint>
#include <string_view>

// Section order of an image: six blocks, each a 32-bit LE size then its bytes.
namespace ImageSection {
constexpr int Code = 0;
constexpr int Data = 1;
constexpr int Fixups = 2;
constexpr int Symbols = 3;
constexpr int Resources = 4;
constexpr int Texts = 5;
constexpr int Count = 6;
}  // namespace ImageSection

// Resource 101 of the application module: {image file offset, unused word}
// or the placeholder "PICK".
constexpr uint32_t kImageResourceId = 101;

// Reads the image offset from the bytes of resource 101. Returns 0, after a
// failed check, for the placeholder, a record shorter than 4 bytes or an
// offset of 0 (there is then no image).
uint32_t ImageOffsetFromResource(const uint8_t* bytes, uint32_t size) noexcept;

// Largest section the loader accepts. A size above it (or beyond the end of
// the file) can only come from a damaged image.
constexpr uint32_t kImageSectionLimit = 0x10000000;

// Bytes of one section as they lie in memory: `address` is where `bytes`
// sits in the 32-bit address space the code runs in (the same pointer on the
// target; tests of the pure code may use other values).
struct ImageSpan {
  uint8_t* bytes;
  uint32_t size;
  uint32_t address;
};

// Where the fix-ups find their targets. Each lookup returns the address, or
// 0 when it cannot be found (the resolver reports it, and the other records
// are still applied). The use sites of a target that was not found are
// pointed at UnresolvedTarget, so that a call through them is reported
// instead of jumping to whatever the unpatched chain link means as an
// address; a resolver that returns 0 there leaves them as they are.
class FixupResolver {
 public:
  virtual ~FixupResolver() = default;
  virtual uint32_t UnresolvedTarget() noexcept { return 0; }
  // A library entry point (kind 1).
  virtual uint32_t LibraryAddress(std::string_view name) noexcept = 0;
  // `symbol` in the DLL `library` (kind 4).
  virtual uint32_t ExternalAddress(std::string_view library, std::string_view symbol) noexcept = 0;
};

// Applies the fix-up table to `code` (and to words in `data` for kinds 5
// and 6). Reports an unknown kind byte and skips it; reports and still
// applies a misaligned kind-6 target. Returns false after a failed check
// when the table is malformed: a record cut off by the end of the table, a
// site or chain link whose word does not lie inside the code, a chain longer
// than code size / 4 (or cyclic), a chain with two sites less than 4 bytes
// apart, a name without its terminator, or a kind-5 or kind-6 record whose
// target does not lie inside the data section (also when memory runs out
// for a chain's sites). A refused chain is left untouched, but the caller
// must drop the image: the records before it are already applied.
bool ImageFixupsApply(ImageSpan code, ImageSpan data, const uint8_t* table, uint32_t size,
                      FixupResolver& resolver) noexcept;

// One symbol-table entry; `name` points into the section.
struct ImageSymbolEntry {
  uint32_t offset;
  const char* name;
};

// Checks the symbol section: the count of entries fits the section and every
// name offset points at a NUL-terminated name inside the names area.
// Returns the number of entries, or -1 after a failed check.
int32_t ImageSymbolsCheck(const uint8_t* section, uint32_t size) noexcept;
// Entry `index` of a section that ImageSymbolsCheck accepted.
ImageSymbolEntry ImageSymbolAt(const uint8_t* section, uint32_t index) noexcept;

// One resource record of the resource section.
struct ImageResourceEntry {
  uint32_t type;
  uint16_t id;
  int32_t nameLength;       // <= 0: the record carries its id
  const uint8_t* name;      // nameLength bytes, not terminated
  const uint8_t* data;
  uint32_t dataSize;
  uint32_t dataOffset;      // of the data from the section's first byte
};

// Walks the resource records, handing each to `visit` (which returns false to
// stop). Returns false after a failed check when a record's header, data or
// name runs past the end of the section (the records before it were visited).
class ImageResourceVisitor {
 public:
  virtual ~ImageResourceVisitor() = default;
  virtual bool Visit(const ImageResourceEntry& entry) noexcept = 0;
};
bool ImageResourcesWalk(const uint8_t* section, uint32_t size,
                        ImageResourceVisitor& visit) noexcept;

// One record of the image texts: n < 1 carries no text and no encoding.
struct ImageTextEntry {
  int32_t length;
  const uint8_t* bytes;
  uint32_t encoding;
};
class ImageTextVisitor {
 public:
  virtual ~ImageTextVisitor() = default;
  virtual void Visit(const ImageTextEntry& entry) noexcept = 0;
};
// Walks the text records. A kind byte other than 0 is reported and skipped
// byte by byte. Returns false after a failed check when a record runs past
// the end of the section (the records before it were visited).
bool ImageTextsWalk(const uint8_t* section, uint32_t size, ImageTextVisitor& visit) noexcept;
