/*
 * Reads the sections of a code image held in memory and patches its words into real addresses. The
 * fix-up, resource and text walks move a Reader over the section field by field, and the first
 * field that does not fit is reported and ends the walk. Fix-up addresses come from a
 * FixupResolver or from the base addresses of the spans, while resources and texts go out through
 * visitors as pointers into the section itself. Symbols work in two steps: ImageSymbolsCheck must
 * accept the section before ImageSymbolAt indexes it, because the latter checks nothing.
 */
#include "core/image/code_image_format.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/base/check.h"
#include "core/base/memory.h"

namespace {

// Built from single bytes, so the address needs no alignment and the order is little-endian on any
// host: 78 56 34 12 reads as 0x12345678.
uint32_t Read32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
void Write32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
  p[2] = uint8_t(v >> 16);
  p[3] = uint8_t(v >> 24);
}

// True when a 4-byte word at `offset` lies inside a section of `size` bytes.
bool WordInside(uint32_t offset, uint32_t size) { return size >= 4 && offset <= size - 4; }

void ReportMalformed(const char* what, uint32_t position) {
  char detail[64];
  std::snprintf(detail, sizeof detail, "at byte %u", unsigned(position));
  CheckFailed(__FILE__, __LINE__, what, detail, "");
}

// A cursor over one section that never reads past its end.
class Reader {
 public:
  Reader(const uint8_t* bytes, uint32_t size, uint32_t at = 0) : bytes_(bytes), size_(size), at_(at) {}
  uint32_t position() const { return at_; }
  // Cannot wrap, because at_ moves only after a check against this value. Testing left() < n also
  // holds for a huge n, where at_ + n could overflow.
  uint32_t left() const { return size_ - at_; }
  bool U8(uint8_t& v) {
    if (left() < 1) return false;
    v = bytes_[at_++];
    return true;
  }
  bool U16(uint16_t& v) {
    if (left() < 2) return false;
    v = uint16_t(bytes_[at_] | (bytes_[at_ + 1] << 8));
    at_ += 2;
    return true;
  }
  bool U32(uint32_t& v) {
    if (left() < 4) return false;
    v = Read32(bytes_ + at_);
    at_ += 4;
    return true;
  }
  bool Bytes(uint32_t n, const uint8_t*& p) {
    if (left() < n) return false;
    p = bytes_ + at_;
    at_ += n;
    return true;
  }
  // A name: length byte, the bytes, one terminator byte (counted, not read).
  bool Name(std::string_view& name) {
    // The view points into the section, so it is valid only as long as those bytes. A 3-byte name
    // uses up 5 bytes. A failure can leave the cursor inside the name, so callers end their walk.
    uint8_t n;
    const uint8_t* p;
    const uint8_t* terminator;
    if (!U8(n) || !Bytes(n, p) || !Bytes(1, terminator)) return false;
    name = std::string_view(reinterpret_cast<const char*>(p), n);
    return true;
  }

 private:
  const uint8_t* bytes_;
  uint32_t size_;
  uint32_t at_;
};

// Patches every site of a chain, or none. The whole walk is checked before
// the first write: every link must hold a word inside the code, and a chain
// longer than code size / 4 sites must be cyclic. The sites are kept and
// patched from that list, never by reading links again: a patched word is no
// longer a link, so two sites less than 4 bytes apart would let the first
// patch rewrite the second link into an address nobody checked. Such a chain
// is refused. Returns what is wrong with the chain, null when it was patched.
const char* PatchChain(ImageSpan code, uint32_t head, uint32_t target, bool relative) {
  if (head == 0) return nullptr;
  // At most size / 4 words fit without overlapping: 12 bytes of code hold 3 sites. A cycle 4, 8,
  // 4, 8 is then refused at its fourth step.
  const uint32_t limit = code.size / 4;
  uint32_t count = 0;
  for (uint32_t site = head; site != 0; site = Read32(code.bytes + site), ++count)
    if (count >= limit || !WordInside(site, code.size)) return "Fix-up chain leaves the code section";
  // The head is not 0, so count is at least 1, and count * 4 is at most code.size, so the product
  // cannot overflow.
  uint32_t* sites = static_cast<uint32_t*>(RtAlloc(count * sizeof(uint32_t)));
  if (!sites) return "Out of memory for the sites of a fix-up chain";
  uint32_t site = head;
  for (uint32_t i = 0; i < count; ++i, site = Read32(code.bytes + site)) sites[i] = site;
  std::sort(sites, sites + count);
  for (uint32_t i = 1; i < count; ++i) {
    // After sorting, the closest sites are neighbours, so one pass finds every overlap. Sites 8
    // and 10 differ by 2 and share two bytes.
    if (sites[i] - sites[i - 1] < 4) {
      RtFree(sites);
      return "Fix-up chain sites overlap";
    }
  }
  // A relative word counts from the byte after itself, as x86 near calls and jumps do: with code
  // at 0x1000, site 0x10 and target 0x2000 it becomes 0x2000 - 0x1014 = 0xFEC.
  for (uint32_t i = 0; i < count; ++i)
    Write32(code.bytes + sites[i], relative ? target - (code.address + sites[i] + 4) : target);
  RtFree(sites);
  return nullptr;
}

}  // namespace

uint32_t ImageOffsetFromResource(const uint8_t* bytes, uint32_t size) noexcept {
  if (!bytes || size < 4) {
    CheckFailed(__FILE__, __LINE__, "The code image resource is too short", "", "");
    return 0;
  }
  // Tested before the offset is read, because these four letters would pass as a nonzero offset.
  if (std::memcmp(bytes, "PICK", 4) == 0) {
    CheckFailed(__FILE__, __LINE__, "The module holds no code image (placeholder resource)", "",
                "");
    return 0;
  }
  uint32_t offset = Read32(bytes);
  if (offset == 0) CheckFailed(__FILE__, __LINE__, "The code image offset is 0", "", "");
  return offset;
}

bool ImageFixupsApply(ImageSpan code, ImageSpan data, const uint8_t* table, uint32_t size,
                      FixupResolver& resolver) noexcept {
  Reader r(table, table ? size : 0);
  while (r.left() > 0) {
    const uint32_t start = r.position();
    uint8_t kind = 0;
    r.U8(kind);
    switch (kind) {
      case 1: {
        uint8_t mode;
        uint32_t head;
        std::string_view name;
        if (!r.U8(mode) || !r.U32(head) || !r.Name(name)) {
          ReportMalformed("Fix-up record cut off by the end of the table", start);
          return false;
        }
        uint32_t target = resolver.LibraryAddress(name);
        if (target == 0) target = resolver.UnresolvedTarget();  // reported
        // The record is already consumed, so the walk goes on at the next one and these sites keep
        // their chain links.
        if (target == 0) break;
        if (const char* problem = PatchChain(code, head, target, mode == 1)) {
          ReportMalformed(problem, start);
          return false;
        }
        break;
      }
      case 4: {
        uint32_t head;
        std::string_view symbol, library;
        if (!r.U32(head) || !r.Name(symbol) || !r.Name(library)) {
          ReportMalformed("Fix-up record cut off by the end of the table", start);
          return false;
        }
        uint32_t target = resolver.ExternalAddress(library, symbol);
        if (target == 0) target = resolver.UnresolvedTarget();  // reported
        if (target == 0) break;
        if (const char* problem = PatchChain(code, head, target, true)) {
          ReportMalformed(problem, start);
          return false;
        }
        break;
      }
      case 2:
      case 3:
      case 5:
      case 6:
      case 7: {
        uint32_t site;
        if (!r.U32(site)) {
          ReportMalformed("Fix-up record cut off by the end of the table", start);
          return false;
        }
        if (!WordInside(site, code.size)) {
          ReportMalformed("Fix-up site outside the code section", start);
          return false;
        }
        uint8_t* word = code.bytes + site;
        // Until it is patched, the word holds an offset into the code (kind 3) or the data
        // section. Adding the base makes it an address: 0x40 with a base of 0x1000 becomes 0x1040.
        // Applying the same table twice would add the base twice.
        uint32_t value = Read32(word);
        if (kind == 3) {
          Write32(word, value + code.address);
          break;
        }
        if (kind == 2 || kind == 7) {
          Write32(word, value + data.address);
          break;
        }
        // Kinds 5 and 6 point at a record of the data section whose second
        // word (its buffer) is filled in when it is 0.
        if (data.size < 8 || value > data.size - 8) {
          // A section under 8 bytes is caught first, since data.size - 8 would wrap to a huge
          // bound. With 32 bytes of data, 24 is the last offset accepted.
          ReportMalformed("Fix-up target outside the data section", start);
          return false;
        }
        const uint32_t v = value + data.address;
        if (kind == 6 && v % 4 != 0) {
          char detail[48];
          std::snprintf(detail, sizeof detail, "data offset %u", unsigned(value));
          CheckFailed(__FILE__, __LINE__, "Constant string record is not 4-byte aligned", detail,
                      "");
        }
        Write32(word, v);
        uint8_t* buffer = data.bytes + value + 4;
        // Several sites may point at the same record, so a buffer word that is already set stays.
        // For a record at 0x5000 it becomes 0x5018 with kind 5 and 0x5014 with kind 6.
        if (Read32(buffer) == 0) Write32(buffer, v + (kind == 5 ? 24 : 20));
        break;
      }
      default:
        CheckFailedFormat(__FILE__, __LINE__, "Unknown fix-up kind", "", "kind %d at byte %d",
                          int(kind), int(start));
        break;  // the walk goes on at the next byte
    }
  }
  return true;
}

int32_t ImageSymbolsCheck(const uint8_t* section, uint32_t size) noexcept {
  if (!section || size == 0) return 0;
  Reader r(section, size);
  uint32_t count;
  // Dividing what is left avoids count * 8, which could wrap: 0x20000001 entries would come out as
  // 8 bytes.
  if (!r.U32(count) || count > r.left() / 8) {
    ReportMalformed("Symbol table cut off by the end of its section", 0);
    return -1;
  }
  // The names follow the count and the 8-byte entries, so 2 entries put them at byte 20. The name
  // offsets count from there.
  const uint32_t namesAt = 4 + count * 8;
  const uint32_t namesSize = size - namesAt;
  const uint8_t* names = section + namesAt;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t nameOffset = Read32(section + 4 + i * 8 + 4);
    // The offset is tested first, so that the length given to memchr is at least 1 and cannot
    // wrap.
    if (nameOffset >= namesSize ||
        !std::memchr(names + nameOffset, 0, namesSize - nameOffset)) {
      ReportMalformed("Symbol name outside the symbol section", 4 + i * 8);
      return -1;
    }
  }
  return int32_t(count);
}

ImageSymbolEntry ImageSymbolAt(const uint8_t* section, uint32_t index) noexcept {
  uint32_t count = Read32(section);
  const uint8_t* entry = section + 4 + index * 8;
  return {Read32(entry),
          reinterpret_cast<const char*>(section + 4 + count * 8 + Read32(entry + 4))};
}

bool ImageResourcesWalk(const uint8_t* section, uint32_t size,
                        ImageResourceVisitor& visit) noexcept {
  Reader r(section, section ? size : 0);
  while (r.left() > 0) {
    const uint32_t start = r.position();
    ImageResourceEntry e{};
    uint32_t nameLength;
    if (!r.U32(e.type) || !r.U16(e.id) || !r.U32(nameLength) || !r.U32(e.dataSize)) {
      ReportMalformed("Resource record cut off by the end of its section", start);
      return false;
    }
    // A length with its top bit set turns negative and is treated like 0: no name bytes are read
    // and e.name stays null.
    e.nameLength = int32_t(nameLength);
    // Taken before Bytes moves the cursor past the data. The data lies ahead of the name, although
    // the header gives the name's length first.
    e.dataOffset = r.position();
    if (!r.Bytes(e.dataSize, e.data) ||
        (e.nameLength > 0 && !r.Bytes(uint32_t(e.nameLength), e.name))) {
      ReportMalformed("Resource record runs past the end of its section", start);
      return false;
    }
    if (!visit.Visit(e)) return true;
  }
  return true;
}

bool ImageTextsWalk(const uint8_t* section, uint32_t size, ImageTextVisitor& visit) noexcept {
  Reader r(section, section ? size : 0);
  while (r.left() > 0) {
    const uint32_t start = r.position();
    uint8_t kind = 0;
    r.U8(kind);
    if (kind != 0) {
      CheckFailedFormat(__FILE__, __LINE__, "Unknown image text kind", "", "kind %d at byte %d",
                        int(kind), int(start));
      continue;
    }
    ImageTextEntry e{};
    uint32_t length;
    if (!r.U32(length)) {
      ReportMalformed("Image text record cut off by the end of its section", start);
      return false;
    }
    e.length = int32_t(length);
    // A length below 1 reads nothing more, and the visitor still gets the entry, with null bytes
    // and encoding 0.
    if (e.length >= 1 && (!r.Bytes(uint32_t(e.length), e.bytes) || !r.U32(e.encoding))) {
      ReportMalformed("Image text runs past the end of its section", start);
      return false;
    }
    visit.Visit(e);
  }
  return true;
}
