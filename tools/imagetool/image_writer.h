// Writer of code images: the application's machine code, data, fix-ups,
// symbols, embedded resources and texts, as the library's loader reads them.
//
// Pure C++ (no Windows header): it is built for the target, so that tests
// running under Wine can make tiny images by hand, and natively, so that the
// build can make the sample application's image.
//
// How to build an image by hand (for instance a test of exception handling
// that needs a 1041 handler marker):
//
//   imagetool::ImageWriter w;
//   imagetool::CodeWriter& c = w.code();
//   c.PushEbp(); c.MovEbpEsp();
//   c.PushImm32(5);
//   c.CallLib("RaiseOutOfBounds");        // E8 + a kind-1 relative chain site
//   c.AddEsp(4);
//   auto h = c.HandlerBegin(-8);          // E9 over the handler, marker 1041,
//   c.MovEaxImm32(1);                     //   exception variable at [ebp-8],
//   c.Leave(); c.Ret();                   //   handler code from here ...
//   c.HandlerEnd(h);                      // ... to here
//   c.XorEaxEax(); c.Leave(); c.Ret();
//   std::vector<uint8_t> image = w.Serialize();
//
// Then write `image` to a file and load it with the loader core
// (core/code_image.h: CodeImageLoadFrom(image, file, offset, library module)),
// or append it to a module whose resource 101 holds the placeholder with
// AttachImage below. Code offset 0 is the entry of the image; CodeImageRun
// (image) jumps there, so the code sees the image as its first argument.
//
// Which copy of the library the code talks to: kind-1 names resolve with
// GetProcAddress on the library module given to the loader. A test program
// links the library statically AND can load apprt.dll; the two copies have
// separate state (MainCodeImage, the class list, the raise counter...).
// - Code that only needs the DLL's entry points: CodeImageLoadFrom(&image,
//   path, offset, LoadLibraryW(RTL_DLL_FILE)) with a CodeImage of the test.
// - Code whose raises must find its handler markers through the DLL's own
//   MainCodeImage (dispatch scans only addresses inside the main image):
//   read bin/image_fixture.dll (a module holding only the placeholder
//   resource, built beside the tests), AttachImage, write it to a temporary
//   .dll, LoadLibraryW it, and call the DLL's exported MainCodeImageLoad
//   (GetProcAddress) with (the DLL's MainCodeImage(), that module, the DLL).
//   See tests/core/test_code_image_module.cpp.
// - Code that must reach the test program's own (static) copy: load it into
//   a CodeImage subclass whose SymbolAddress returns the test's functions.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace imagetool {

// Section order inside an image; each is a 32-bit LE size then its bytes.
enum Section : int { kCode = 0, kData, kFixups, kSymbols, kResources, kTexts, kSectionCount };

// Fix-up kinds (the kind byte of each record).
enum FixupKind : uint8_t {
  kFixLibrary = 1,       // chain patched with a library entry point found by name
  kFixData = 2,          // word += data address
  kFixCode = 3,          // word += code address
  kFixExternal = 4,      // chain patched (relative) with a function of another DLL
  kFixDataRecord24 = 5,  // word += data address; word v+4 set to v+24 when 0
  kFixConstString = 6,   // word += data address; word v+4 set to v+20 when 0
  kFixData7 = 7,         // word += data address (same effect as kind 2)
};

// Reference count given to constant string records in the data section. It
// cannot reach 0 through releases in any realistic program, so the library
// never frees a record that lives inside the image.
constexpr int32_t kConstStringCount = 0x40000000;

// Handler markers of generated code (the word after a skipped jump).
constexpr uint32_t kMarkerHandler = 1041;
constexpr uint32_t kMarkerRegionOpen = 1042;
constexpr uint32_t kMarkerRegionClose = 1043;

// Little-endian helpers shared by the writers.
void Put8(std::vector<uint8_t>& out, uint8_t v);
void Put16(std::vector<uint8_t>& out, uint16_t v);
void Put32(std::vector<uint8_t>& out, uint32_t v);
void PutBytes(std::vector<uint8_t>& out, const void* bytes, size_t n);
uint32_t Get32(const std::vector<uint8_t>& in, size_t at);
void Set32(std::vector<uint8_t>& out, size_t at, uint32_t v);

class ImageWriter;

// The code section with a few x86 emitters. Every emitter appends at the end;
// offsets are code-section offsets.
class CodeWriter {
 public:
  explicit CodeWriter(ImageWriter& image) : image_(image) {}

  size_t size() const { return bytes_.size(); }
  std::vector<uint8_t>& bytes() { return bytes_; }
  const std::vector<uint8_t>& bytes() const { return bytes_; }

  void Byte(uint8_t b) { Put8(bytes_, b); }
  void Word32(uint32_t w) { Put32(bytes_, w); }
  void Bytes(std::initializer_list<uint8_t> bs) { bytes_.insert(bytes_.end(), bs); }

  // Plain instructions.
  void PushEbp();                  // 55
  void PopEbp();                   // 5D
  void MovEbpEsp();                // 89 E5
  void SubEsp(uint8_t n);          // 83 EC n
  void AddEsp(uint8_t n);          // 83 C4 n
  void PushImm32(uint32_t v);      // 68 v
  void PushEax();                  // 50
  void PopEax();                   // 58
  void MovEaxEspDisp(uint8_t k);   // 8B 44 24 k   eax = [esp+k]
  void MovEaxEbpDisp(int8_t k);    // 8B 45 k      eax = [ebp+k]
  void LeaEaxEbpDisp(int8_t k);    // 8D 45 k      eax = ebp+k
  void PushEbpDisp(int8_t k);      // FF 75 k      push [ebp+k]
  void MovEbpDispImm32(int8_t k, uint32_t v);  // C7 45 k v   [ebp+k] = v
  void MovEbpDispEax(int8_t k);    // 89 45 k      [ebp+k] = eax
  void MovEaxEaxDisp(int8_t k);    // 8B 40 k      eax = [eax+k]
  void MovEdxEbpDisp(int8_t k);    // 8B 55 k      edx = [ebp+k]
  void MovEaxDispEdx(int8_t k);    // 89 50 k      [eax+k] = edx
  void TestEaxEax();               // 85 C0
  void CallEax();                  // FF D0
  // C7 05: the data word at `dataOffset` = the data address `valueOffset`
  // (both words fixed up with kind 2), or = the code address `valueOffset`
  // (kind 3) when `codeValue`. Generated code fills pointers inside its
  // data section this way: fix-ups patch code words only.
  void MovDataWordAddress(uint32_t dataOffset, uint32_t valueOffset, bool codeValue = false);
  // Jcc rel32 (0F 8x): `condition` is the low nibble (4 = e/z, 5 = ne/nz,
  // 0xC = l, 0xD = ge).
  // Returns the offset of its rel32, for PatchRel32 once the target is known.
  size_t JccRel32(uint8_t condition);
  void XorEaxEax();                // 31 C0
  void CmpEaxImm32(uint32_t v);    // 3D v
  void TestAlImm8(uint8_t v);      // A8 v
  void CmpEaxEbpDisp(int8_t k);    // 3B 45 k      cmp eax, [ebp+k]
  void ImulEaxImm8(int8_t v);      // 6B C0 v      eax *= v
  void AddEaxImm32(uint32_t v);    // 05 v
  // eax = 1 when `condition` (a Jcc low nibble) holds, else 0: setcc al,
  // movzx eax, al (0F 9x C0 0F B6 C0).
  void SetEaxIf(uint8_t condition);
  void MovzxEaxByteAtEax();        // 0F B6 00     eax = byte [eax]
  void MovEaxImm32(uint32_t v);    // B8 v
  void Leave();                    // C9
  void Ret();                      // C3
  void CallRel32(size_t target);   // E8 to a code offset already known or later patched
  void JmpRel32(size_t target);    // E9
  // Patches the rel32 whose 4 bytes start at `site` to reach `target`.
  void PatchRel32(size_t site, size_t target);

  // Words of the data section as variables (each address fixed up with
  // kind 2): what generated code does with its globals.
  void MovEaxDataWord(uint32_t dataOffset);                 // A1      eax = [d]
  void MovDataWordEax(uint32_t dataOffset);                 // A3      [d] = eax
  void PushDataWord(uint32_t dataOffset);                   // FF 35   push [d]
  void MovDataWordImm32(uint32_t dataOffset, uint32_t v);   // C7 05   [d] = v
  void IncDataWord(uint32_t dataOffset);                    // FF 05   [d] += 1
  void CmpDataWordImm32(uint32_t dataOffset, uint32_t v);   // 81 3D   cmp [d], v
  void CmpEaxDataWord(uint32_t dataOffset);                 // 3B 05   cmp eax, [d]
  void DecDataWord(uint32_t dataOffset);                    // FF 0D   [d] -= 1
  void MovEaxDataAddress(uint32_t dataOffset);              // B8      eax = &d
  // C7 80: [eax+disp] = the code address `codeOffset` (kind 3); how code
  // puts a generated handler into an object's own event slot table.
  void MovEaxDispCodeAddress(int32_t disp, uint32_t codeOffset);

  // Calls and addresses that the loader fixes up.
  // E8 + a relative site on the chain of library entry point `name`.
  void CallLib(const std::string& name);
  // A 4-byte absolute site on the chain of `name` (for `push imm32` or a
  // table word, after the caller's own opcode bytes).
  void AbsLib(const std::string& name);
  // E8 + a relative site on the chain of `symbol` in the DLL `library`.
  void ExtCall(const std::string& library, const std::string& symbol);
  // A 4-byte word holding `dataOffset` that becomes a data address (kind 2,
  // or kind 7 when `kind7`).
  void DataRef(uint32_t dataOffset, bool kind7 = false);
  // A 4-byte word holding `codeOffset` that becomes a code address (kind 3).
  void CodeRef(uint32_t codeOffset);
  // A 4-byte word holding `dataOffset` of a constant string record (kind 6).
  void ConstStringRef(uint32_t dataOffset);
  // A 4-byte word holding `dataOffset` of a record whose word +4 is its
  // buffer, 24 bytes in (kind 5).
  void Record24Ref(uint32_t dataOffset);
  // One argument word of a call, pushed as it is. Only a frame address
  // touches EAX (lea eax, then push eax), so an argument may be EAX wherever
  // it stands in a list without frame addresses.
  struct Arg {
    enum Kind : uint8_t {
      kImm, kDataAddress, kConstString, kDataWord, kFrameWord, kFrameAddress, kEax, kCodeAddress
    };
    Kind kind;
    uint32_t value;
    static Arg Imm(uint32_t v) { return {kImm, v}; }
    static Arg DataAddress(uint32_t dataOffset) { return {kDataAddress, dataOffset}; }
    static Arg ConstString(uint32_t dataOffset) { return {kConstString, dataOffset}; }
    static Arg DataWord(uint32_t dataOffset) { return {kDataWord, dataOffset}; }
    static Arg FrameWord(int8_t k) { return {kFrameWord, uint32_t(int32_t(k))}; }
    // ebp+k: a holder of the frame passed by address.
    static Arg FrameAddress(int8_t k) { return {kFrameAddress, uint32_t(int32_t(k))}; }
    static Arg Eax() { return {kEax, 0}; }
    static Arg CodeAddress(uint32_t codeOffset) { return {kCodeAddress, codeOffset}; }
  };
  void Push(const Arg& arg);
  // The C calling convention in one line: pushes `args` right to left,
  // calls the library entry point (or the other DLL's symbol), pops them.
  void CallLib(const std::string& name, std::initializer_list<Arg> args);
  // `calleePops`: a WINAPI (stdcall) function pops its arguments itself.
  void ExtCall(const std::string& library, const std::string& symbol,
               std::initializer_list<Arg> args, bool calleePops = false);

  // push imm32 of a data address / of a constant string record address.
  void PushDataAddress(uint32_t dataOffset) { Byte(0x68); DataRef(dataOffset); }
  void PushConstString(uint32_t dataOffset) { Byte(0x68); ConstStringRef(dataOffset); }

  // Handler markers: HandlerBegin emits E9 rel32 over the handler, the word
  // 1041, 2 pad bytes and the signed 16-bit exception variable offset; the
  // handler code follows (13 bytes after the E9) until HandlerEnd, which
  // points the jump past it. RegionOpen/RegionClose emit 1042/1043 blocks.
  size_t HandlerBegin(int16_t variableOffset);
  void HandlerEnd(size_t begin);
  void RegionOpen();
  void RegionClose();

 private:
  void MarkerJump(uint32_t marker);
  ImageWriter& image_;
  std::vector<uint8_t> bytes_;
};

// A whole image. The writer keeps chains of use sites per name: every site
// holds the code offset of the next site of the same target (0 ends it), and
// the fix-up record holds the head. Records are written at Serialize time.
class ImageWriter {
 public:
  ImageWriter() : code_(*this) {}
  ImageWriter(const ImageWriter&) = delete;
  ImageWriter& operator=(const ImageWriter&) = delete;

  CodeWriter& code() { return code_; }
  std::vector<uint8_t>& data() { return data_; }

  // Adds a use site at code offset `site` (its 4 bytes already in the code)
  // to the chain of library entry point `name`. Relative sites and absolute
  // sites form separate chains (one record each). A site at code offset 0
  // cannot be chained (0 ends a chain) and is left out: start the code with
  // an instruction before any absolute site. Names longer than 255 bytes are
  // cut to 255 (the format's limit).
  void AddLibrarySite(const std::string& name, uint32_t site, bool relative);
  // Adds a use site of `symbol` in DLL `library` (always relative).
  void AddExternalSite(const std::string& library, const std::string& symbol, uint32_t site);
  // Adds a one-offset record (kinds 2, 3, 5, 6, 7) for the word at `site`.
  void AddOffsetFixup(FixupKind kind, uint32_t site);
  // Appends raw bytes to the fix-up section after the records the writer
  // makes (malformed or unknown records in tests).
  void AddRawFixupBytes(const std::vector<uint8_t>& bytes);

  // Data section helpers; each returns the data offset of what it added.
  // Pads the data section with zeros to a multiple of `alignment`.
  uint32_t AlignData(uint32_t alignment);
  uint32_t AddData(const void* bytes, size_t n);
  uint32_t AddData32(uint32_t v);
  // A C text with its terminating zero.
  uint32_t AddCString(const std::string& text);
  // A constant string record (4-aligned): count kConstStringCount, buffer
  // word 0 (the loader points it 20 bytes in), unused word, byte length,
  // encoding; then the length byte, the text and a terminating zero.
  uint32_t AddConstString(const std::string& text, uint32_t encoding = 0x08000100);

  // Symbols: entries are written sorted by code offset.
  void AddSymbol(uint32_t codeOffset, const std::string& name);
  // Resources: type four-character code (first character in the high byte,
  // e.g. FourCC("TEXT")), id, optional name (its bytes only, after the
  // data, as the compiler writes it; an empty name keeps the id), data.
  void AddResource(uint32_t type, uint16_t id, const std::string& name,
                   const std::vector<uint8_t>& bytes);
  // Image texts: a kind-0 record with n bytes and the encoding word (n > 0),
  // or with n = 0 and no encoding word when `text` is empty.
  void AddText(const std::string& text, uint32_t encoding = 0x08000100);
  // Raw bytes appended to the texts section (malformed records in tests).
  void AddRawTextBytes(const std::vector<uint8_t>& bytes);

  // The six sections, built from what was added.
  std::array<std::vector<uint8_t>, kSectionCount> Sections() const;
  // The image: the six sections, each size-prefixed.
  std::vector<uint8_t> Serialize() const;

 private:
  struct Chain {
    uint32_t head = 0;
    uint32_t last = 0;  // last site, to append to the chain
    bool any = false;
  };
  void Link(Chain& chain, uint32_t site);

  CodeWriter code_;
  std::vector<uint8_t> data_;
  std::map<std::string, Chain> relativeLib_, absoluteLib_;
  std::map<std::pair<std::string, std::string>, Chain> external_;  // (library, symbol)
  std::vector<std::pair<FixupKind, uint32_t>> offsetFixups_;
  std::vector<uint8_t> rawFixups_;
  std::vector<std::pair<uint32_t, std::string>> symbols_;
  std::vector<uint8_t> resources_;
  std::vector<uint8_t> texts_;
};

// Four-character code with the first character in the most significant byte.
constexpr uint32_t FourCC(const char (&s)[5]) {
  return (uint32_t(uint8_t(s[0])) << 24) | (uint32_t(uint8_t(s[1])) << 16) |
         (uint32_t(uint8_t(s[2])) << 8) | uint32_t(uint8_t(s[3]));
}

// The six sections, each size-prefixed, from explicit bytes (tests that make
// malformed images). Returns the image.
std::vector<uint8_t> SerializeSections(const std::array<std::vector<uint8_t>, kSectionCount>& sections);

// Appends `image` to the module file bytes `module` and patches its resource
// 101: the one occurrence of the placeholder ("PICK" and four zero bytes)
// becomes (offset of the image, 0). Returns false, leaving `module` alone,
// when the placeholder is missing or occurs more than once.
bool AttachImage(std::vector<uint8_t>& module, const std::vector<uint8_t>& image);

}  // namespace imagetool
