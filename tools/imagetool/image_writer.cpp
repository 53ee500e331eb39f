/*
 * Builds a program image in memory: CodeWriter appends 32-bit x86 instructions to a byte buffer,
 * and ImageWriter gathers data, symbols, resources and texts beside it. An operand that depends on
 * a final address is written as a provisional word, and its place is reported to ImageWriter as an
 * offset fixup or as a link in a symbol's chain. Sections turns all this into one byte vector per
 * section, SerializeSections joins them with length prefixes, and AttachImage appends an image to
 * a module. Multi-byte values are stored low byte first.
 */
#include "tools/imagetool/image_writer.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace imagetool {

void Put8(std::vector<uint8_t>& out, uint8_t v) { out.push_back(v); }
void Put16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(uint8_t(v));
  out.push_back(uint8_t(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}
void PutBytes(std::vector<uint8_t>& out, const void* bytes, size_t n) {
  const uint8_t* p = static_cast<const uint8_t*>(bytes);
  out.insert(out.end(), p, p + n);
}
// Reading through at() makes a word that runs past the end throw std::out_of_range.
uint32_t Get32(const std::vector<uint8_t>& in, size_t at) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= uint32_t(in.at(at + i)) << (8 * i);
  return v;
}
// Overwrites four bytes that must already exist; it never grows the buffer, and at() throws when
// the word does not fit.
void Set32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.at(at + i) = uint8_t(v >> (8 * i));
}

// ---- CodeWriter -------------------------------------------------------------

void CodeWriter::PushEbp() { Byte(0x55); }
void CodeWriter::PopEbp() { Byte(0x5D); }
void CodeWriter::MovEbpEsp() { Bytes({0x89, 0xE5}); }
void CodeWriter::SubEsp(uint8_t n) { Bytes({0x83, 0xEC, n}); }
void CodeWriter::AddEsp(uint8_t n) { Bytes({0x83, 0xC4, n}); }
void CodeWriter::PushImm32(uint32_t v) { Byte(0x68); Word32(v); }
void CodeWriter::PushEax() { Byte(0x50); }
void CodeWriter::PopEax() { Byte(0x58); }
void CodeWriter::MovEaxEspDisp(uint8_t k) { Bytes({0x8B, 0x44, 0x24, k}); }
// The displacement is one signed byte in two's complement: k = -4 gives 8B 45 FC, which is mov
// eax, [ebp-4].
void CodeWriter::MovEaxEbpDisp(int8_t k) { Bytes({0x8B, 0x45, uint8_t(k)}); }
void CodeWriter::LeaEaxEbpDisp(int8_t k) { Bytes({0x8D, 0x45, uint8_t(k)}); }
void CodeWriter::PushEbpDisp(int8_t k) { Bytes({0xFF, 0x75, uint8_t(k)}); }
void CodeWriter::MovEbpDispImm32(int8_t k, uint32_t v) {
  Bytes({0xC7, 0x45, uint8_t(k)});
  Word32(v);
}
void CodeWriter::MovEbpDispEax(int8_t k) { Bytes({0x89, 0x45, uint8_t(k)}); }
void CodeWriter::MovEaxEaxDisp(int8_t k) { Bytes({0x8B, 0x40, uint8_t(k)}); }
void CodeWriter::MovEdxEbpDisp(int8_t k) { Bytes({0x8B, 0x55, uint8_t(k)}); }
// Names put the destination before the source, so this stores edx at [eax + k].
void CodeWriter::MovEaxDispEdx(int8_t k) { Bytes({0x89, 0x50, uint8_t(k)}); }
void CodeWriter::TestEaxEax() { Bytes({0x85, 0xC0}); }
// Returns the offset of the displacement word, not of the opcode, for PatchRel32 once the target
// is known. Condition 4 (equal) gives 0F 84; until patched, the zero displacement leads to the
// next instruction either way.
size_t CodeWriter::JccRel32(uint8_t condition) {
  Bytes({0x0F, uint8_t(0x80 | (condition & 15))});
  size_t site = size();
  Word32(0);
  return site;
}
void CodeWriter::CallEax() { Bytes({0xFF, 0xD0}); }
// Both the address written to and the value stored need relocating, so one instruction produces
// two fixups.
void CodeWriter::MovDataWordAddress(uint32_t dataOffset, uint32_t valueOffset, bool codeValue) {
  Bytes({0xC7, 0x05});
  DataRef(dataOffset);
  if (codeValue)
    CodeRef(valueOffset);
  else
    DataRef(valueOffset);
}
void CodeWriter::XorEaxEax() { Bytes({0x31, 0xC0}); }
void CodeWriter::MovEaxImm32(uint32_t v) { Byte(0xB8); Word32(v); }
void CodeWriter::CmpEaxImm32(uint32_t v) { Byte(0x3D); Word32(v); }
void CodeWriter::TestAlImm8(uint8_t v) { Bytes({0xA8, v}); }
void CodeWriter::CmpEaxEbpDisp(int8_t k) { Bytes({0x3B, 0x45, uint8_t(k)}); }
void CodeWriter::ImulEaxImm8(int8_t v) { Bytes({0x6B, 0xC0, uint8_t(v)}); }
void CodeWriter::AddEaxImm32(uint32_t v) { Byte(0x05); Word32(v); }
// setcc writes only al, so movzx then clears the upper 24 bits and eax ends as exactly 0 or 1.
// Condition 4 gives 0F 94 C0, then 0F B6 C0.
void CodeWriter::SetEaxIf(uint8_t condition) {
  Bytes({0x0F, uint8_t(0x90 | (condition & 15)), 0xC0, 0x0F, 0xB6, 0xC0});
}
void CodeWriter::MovzxEaxByteAtEax() { Bytes({0x0F, 0xB6, 0x00}); }

void CodeWriter::MovEaxDataWord(uint32_t dataOffset) { Byte(0xA1); DataRef(dataOffset); }
void CodeWriter::MovDataWordEax(uint32_t dataOffset) { Byte(0xA3); DataRef(dataOffset); }
void CodeWriter::PushDataWord(uint32_t dataOffset) {
  Bytes({0xFF, 0x35});
  DataRef(dataOffset);
}
void CodeWriter::MovDataWordImm32(uint32_t dataOffset, uint32_t v) {
  Bytes({0xC7, 0x05});
  DataRef(dataOffset);
  Word32(v);
}
void CodeWriter::IncDataWord(uint32_t dataOffset) {
  Bytes({0xFF, 0x05});
  DataRef(dataOffset);
}
void CodeWriter::CmpDataWordImm32(uint32_t dataOffset, uint32_t v) {
  Bytes({0x81, 0x3D});
  DataRef(dataOffset);
  Word32(v);
}
void CodeWriter::CmpEaxDataWord(uint32_t dataOffset) {
  Bytes({0x3B, 0x05});
  DataRef(dataOffset);
}
void CodeWriter::DecDataWord(uint32_t dataOffset) {
  Bytes({0xFF, 0x0D});
  DataRef(dataOffset);
}
void CodeWriter::MovEaxDispCodeAddress(int32_t disp, uint32_t codeOffset) {
  Bytes({0xC7, 0x80});
  Word32(uint32_t(disp));
  CodeRef(codeOffset);
}
void CodeWriter::MovEaxDataAddress(uint32_t dataOffset) { Byte(0xB8); DataRef(dataOffset); }

void CodeWriter::Push(const Arg& arg) {
  switch (arg.kind) {
    case Arg::kImm: PushImm32(arg.value); break;
    case Arg::kDataAddress: PushDataAddress(arg.value); break;
    case Arg::kConstString: PushConstString(arg.value); break;
    case Arg::kDataWord: PushDataWord(arg.value); break;
    // Frame offsets are narrowed to a signed byte, so only -128 to 127 can be expressed.
    case Arg::kFrameWord: PushEbpDisp(int8_t(arg.value)); break;
    // The address is computed in eax and overwrites it. Arguments are pushed from the last to the
    // first, so a kEax argument must stand to the right of any kFrameAddress in the list.
    case Arg::kFrameAddress:
      LeaEaxEbpDisp(int8_t(arg.value));
      PushEax();
      break;
    case Arg::kEax: PushEax(); break;
    case Arg::kCodeAddress: Byte(0x68); CodeRef(arg.value); break;
  }
}
namespace {
// The caller pops with one `add esp, n`, whose n is a byte.
uint8_t ArgumentBytes(std::initializer_list<CodeWriter::Arg> args) {
  // Three arguments give 12. The processor sign-extends the byte in add esp, so a list must stay
  // within 31 arguments (124 bytes).
  return uint8_t(4 * args.size());
}
}  // namespace
void CodeWriter::CallLib(const std::string& name, std::initializer_list<Arg> args) {
  // Pushing in reverse leaves the first argument at the lowest address, where cdecl and stdcall
  // functions look for it.
  for (auto it = std::rbegin(args); it != std::rend(args); ++it) Push(*it);
  CallLib(name);
  if (args.size()) AddEsp(ArgumentBytes(args));
}
void CodeWriter::ExtCall(const std::string& library, const std::string& symbol,
                         std::initializer_list<Arg> args, bool calleePops) {
  for (auto it = std::rbegin(args); it != std::rend(args); ++it) Push(*it);
  ExtCall(library, symbol);
  // A callee that pops its own arguments has already restored esp; adding to it again would
  // unbalance the stack.
  if (args.size() && !calleePops) AddEsp(ArgumentBytes(args));
}
void CodeWriter::Leave() { Byte(0xC9); }
void CodeWriter::Ret() { Byte(0xC3); }

void CodeWriter::CallRel32(size_t target) {
  Byte(0xE8);
  size_t site = size();
  Word32(0);
  PatchRel32(site, target);
}
void CodeWriter::JmpRel32(size_t target) {
  Byte(0xE9);
  size_t site = size();
  Word32(0);
  PatchRel32(site, target);
}
void CodeWriter::PatchRel32(size_t site, size_t target) {
  // The processor counts from the end of the four-byte field, hence site + 4. Site 10 and target 4
  // give 4 - 14 = -10, stored as FFFFFFF6 by unsigned wraparound, so backward jumps need no
  // special case.
  Set32(bytes_, site, uint32_t(target) - uint32_t(site + 4));
}

void CodeWriter::CallLib(const std::string& name) {
  Byte(0xE8);
  uint32_t site = uint32_t(size());
  // The word must exist before the site is added, because Link writes into it.
  Word32(0);
  image_.AddLibrarySite(name, site, true);
}
// Emits just the address word, so the caller writes the opcode before it; the site joins the
// absolute chain instead of the relative one.
void CodeWriter::AbsLib(const std::string& name) {
  uint32_t site = uint32_t(size());
  Word32(0);
  image_.AddLibrarySite(name, site, false);
}
void CodeWriter::ExtCall(const std::string& library, const std::string& symbol) {
  Byte(0xE8);
  uint32_t site = uint32_t(size());
  Word32(0);
  image_.AddExternalSite(library, symbol, site);
}
void CodeWriter::DataRef(uint32_t dataOffset, bool kind7) {
  uint32_t site = uint32_t(size());
  // The word carries the data offset itself, so the fixup needs to record only its kind and where
  // the word is.
  Word32(dataOffset);
  image_.AddOffsetFixup(kind7 ? kFixData7 : kFixData, site);
}
void CodeWriter::CodeRef(uint32_t codeOffset) {
  uint32_t site = uint32_t(size());
  Word32(codeOffset);
  image_.AddOffsetFixup(kFixCode, site);
}
void CodeWriter::ConstStringRef(uint32_t dataOffset) {
  uint32_t site = uint32_t(size());
  Word32(dataOffset);
  image_.AddOffsetFixup(kFixConstString, site);
}
void CodeWriter::Record24Ref(uint32_t dataOffset) {
  uint32_t site = uint32_t(size());
  Word32(dataOffset);
  image_.AddOffsetFixup(kFixDataRecord24, site);
}

void CodeWriter::MarkerJump(uint32_t marker) {
  // E9 rel32 skipping the marker word itself.
  Byte(0xE9);
  Word32(4);
  Word32(marker);
}
// Writes 13 bytes ahead of the handler body: the jump (5), the marker (4) and two 16-bit words.
// Normal flow takes the jump past the body; the returned offset must go to HandlerEnd, which fills
// in the distance.
size_t CodeWriter::HandlerBegin(int16_t variableOffset) {
  size_t begin = size();
  Byte(0xE9);
  Word32(0);  // patched by HandlerEnd
  Word32(kMarkerHandler);
  Put16(bytes_, 0);
  Put16(bytes_, uint16_t(variableOffset));
  return begin;
}
// begin + 1 steps over the E9 opcode to its displacement; the target is the first byte after the
// body.
void CodeWriter::HandlerEnd(size_t begin) { PatchRel32(begin + 1, size()); }
void CodeWriter::RegionOpen() { MarkerJump(kMarkerRegionOpen); }
void CodeWriter::RegionClose() { MarkerJump(kMarkerRegionClose); }

// ---- ImageWriter ------------------------------------------------------------

void ImageWriter::Link(Chain& chain, uint32_t site) {
  // A site at offset 0 could not be told from the end of a chain.
  if (site == 0) return;
  // The sites of one symbol form a list threaded through their own operand words: each holds the
  // offset of the next site, and 0 ends the list. Sites 5, 20 and 40 leave head 5 and the words
  // 20, 40 and 0.
  if (!chain.any) {
    chain.head = site;
    chain.any = true;
  } else {
    Set32(code_.bytes(), chain.last, site);
  }
  Set32(code_.bytes(), site, 0);
  chain.last = site;
}

void ImageWriter::AddLibrarySite(const std::string& name, uint32_t site, bool relative) {
  // The two kinds need separate chains because a chain is written with a single mode byte.
  // Indexing the map creates the chain at a name's first use.
  Link(relative ? relativeLib_[name] : absoluteLib_[name], site);
}
void ImageWriter::AddExternalSite(const std::string& library, const std::string& symbol,
                                  uint32_t site) {
  Link(external_[{library, symbol}], site);
}
void ImageWriter::AddOffsetFixup(FixupKind kind, uint32_t site) {
  offsetFixups_.push_back({kind, site});
}
void ImageWriter::AddRawFixupBytes(const std::vector<uint8_t>& bytes) {
  rawFixups_.insert(rawFixups_.end(), bytes.begin(), bytes.end());
}

// Pads with zero bytes to the next multiple and returns the new end: size 13 with alignment 8
// becomes 16. Alignment 0 adds nothing.
uint32_t ImageWriter::AlignData(uint32_t alignment) {
  while (alignment && data_.size() % alignment) data_.push_back(0);
  return uint32_t(data_.size());
}
uint32_t ImageWriter::AddData(const void* bytes, size_t n) {
  uint32_t at = uint32_t(data_.size());
  PutBytes(data_, bytes, n);
  return at;
}
uint32_t ImageWriter::AddData32(uint32_t v) {
  uint32_t at = uint32_t(data_.size());
  Put32(data_, v);
  return at;
}
uint32_t ImageWriter::AddCString(const std::string& text) {
  // The extra byte copies the terminating NUL.
  return AddData(text.c_str(), text.size() + 1);
}
uint32_t ImageWriter::AddConstString(const std::string& text, uint32_t encoding) {
  // 8-aligned like every record (dynamic values tag record pointers).
  uint32_t at = AlignData(8);
  Put32(data_, uint32_t(kConstStringCount));
  Put32(data_, 0);  // buffer: the loader points it just after the record
  Put32(data_, 0);
  Put32(data_, uint32_t(text.size()));
  Put32(data_, encoding);
  // This byte keeps the length modulo 256, while the 32-bit word above has it in full: a text of
  // 300 bytes stores 44 here.
  Put8(data_, uint8_t(text.size()));
  PutBytes(data_, text.data(), text.size());
  Put8(data_, 0);
  return at;
}

void ImageWriter::AddSymbol(uint32_t codeOffset, const std::string& name) {
  symbols_.push_back({codeOffset, name});
}
// Each entry is a 14-byte header, the data and then the name. Neither part has a terminator, so a
// reader needs both lengths to find the next entry.
void ImageWriter::AddResource(uint32_t type, uint16_t id, const std::string& name,
                              const std::vector<uint8_t>& bytes) {
  Put32(resources_, type);
  Put16(resources_, id);
  Put32(resources_, uint32_t(name.size()));
  Put32(resources_, uint32_t(bytes.size()));
  resources_.insert(resources_.end(), bytes.begin(), bytes.end());
  PutBytes(resources_, name.data(), name.size());
}
void ImageWriter::AddText(const std::string& text, uint32_t encoding) {
  Put8(texts_, 0);
  Put32(texts_, uint32_t(text.size()));
  // An empty text has no encoding word, so a reader must test the length before expecting one: an
  // empty entry takes 5 bytes, a three-byte text 12.
  if (!text.empty()) {
    PutBytes(texts_, text.data(), text.size());
    Put32(texts_, encoding);
  }
}
void ImageWriter::AddRawTextBytes(const std::vector<uint8_t>& bytes) {
  texts_.insert(texts_.end(), bytes.begin(), bytes.end());
}

namespace {
void PutName(std::vector<uint8_t>& out, const std::string& name) {
  // The length prefix is one byte, so longer names are cut to 255 bytes; the NUL is not counted in
  // it.
  size_t n = std::min<size_t>(name.size(), 255);
  Put8(out, uint8_t(n));
  PutBytes(out, name.data(), n);
  Put8(out, 0);
}
}  // namespace

// Works on copies and leaves the writer unchanged, so more can be added and the sections made
// again.
std::array<std::vector<uint8_t>, kSectionCount> ImageWriter::Sections() const {
  std::array<std::vector<uint8_t>, kSectionCount> s;
  s[kCode] = code_.bytes();
  s[kData] = data_;

  std::vector<uint8_t>& f = s[kFixups];
  auto library = [&](const std::map<std::string, Chain>& chains, uint8_t mode) {
    for (const auto& [name, chain] : chains) {
      Put8(f, kFixLibrary);
      Put8(f, mode);
      Put32(f, chain.head);
      PutName(f, name);
    }
  };
  library(relativeLib_, 1);
  library(absoluteLib_, 0);
  for (const auto& [key, chain] : external_) {
    Put8(f, kFixExternal);
    Put32(f, chain.head);
    // The map key is library then symbol, but the symbol is written first.
    PutName(f, key.second);
    PutName(f, key.first);
  }
  // These get one entry per site instead of a chain, since the word at the site is already taken
  // by the offset to relocate.
  for (const auto& [kind, site] : offsetFixups_) {
    Put8(f, kind);
    Put32(f, site);
  }
  f.insert(f.end(), rawFixups_.begin(), rawFixups_.end());

  if (!symbols_.empty()) {
    std::vector<std::pair<uint32_t, std::string>> sorted = symbols_;
    // Ordered by code offset; the stable sort keeps symbols at the same offset in the order they
    // were added.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<uint8_t>& y = s[kSymbols];
    std::vector<uint8_t> names;
    Put32(y, uint32_t(sorted.size()));
    for (const auto& [offset, name] : sorted) {
      Put32(y, offset);
      // Name offsets count from the start of the name block, which follows the count and 8 bytes
      // per symbol; with two symbols the block begins at byte 20.
      Put32(y, uint32_t(names.size()));
      PutBytes(names, name.c_str(), name.size() + 1);
    }
    y.insert(y.end(), names.begin(), names.end());
  }
  s[kResources] = resources_;
  s[kTexts] = texts_;
  return s;
}

std::vector<uint8_t> SerializeSections(
    const std::array<std::vector<uint8_t>, kSectionCount>& sections) {
  std::vector<uint8_t> out;
  for (const auto& section : sections) {
    // An empty section still writes its zero length, because sections are told apart only by their
    // position.
    Put32(out, uint32_t(section.size()));
    out.insert(out.end(), section.begin(), section.end());
  }
  return out;
}

std::vector<uint8_t> ImageWriter::Serialize() const { return SerializeSections(Sections()); }

bool AttachImage(std::vector<uint8_t>& module, const std::vector<uint8_t>& image) {
  static const uint8_t kPlaceholder[8] = {'P', 'I', 'C', 'K', 0, 0, 0, 0};
  size_t found = 0, at = 0;
  // Adding to i instead of subtracting from size() keeps a module shorter than 8 bytes from
  // wrapping around.
  for (size_t i = 0; i + 8 <= module.size(); ++i) {
    if (std::memcmp(module.data() + i, kPlaceholder, 8) == 0) {
      ++found;
      at = i;
    }
  }
  // With no match there is nowhere to store the offset, and with several the right one is unknown;
  // the module is left unchanged in both cases.
  if (found != 1) return false;
  // Taken before the insert, as the old end of the module is where the image will begin.
  uint32_t offset = uint32_t(module.size());
  Set32(module, at, offset);
  Set32(module, at + 4, 0);
  module.insert(module.end(), image.begin(), image.end());
  return true;
}

}  // namespace imagetool
