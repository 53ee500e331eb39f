// Test-side builders for exception tables and tiny machine code: bytes are
// written straight into executable memory at their final addresses, so
// that pc-relative fields can be computed as they are written.
#pragma once

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/exceptions/exception_dispatch.h"

// Pages of read-write-execute memory, optionally followed by one page that
// cannot be touched, so that a read past the bytes faults.
class ExecutablePages {
 public:
  explicit ExecutablePages(size_t pages, bool guard = false) : size_(pages * 4096) {
    base_ = static_cast<uint8_t*>(VirtualAlloc(nullptr, size_ + (guard ? 4096 : 0),
                                               MEM_COMMIT | MEM_RESERVE, PAGE_EXECUTE_READWRITE));
    if (base_ && guard) {
      DWORD old;
      VirtualProtect(base_ + size_, 4096, PAGE_NOACCESS, &old);
    }
    if (base_) std::memset(base_, 0xCC, size_);
  }
  ~ExecutablePages() { VirtualFree(base_, 0, MEM_RELEASE); }
  ExecutablePages(const ExecutablePages&) = delete;
  ExecutablePages& operator=(const ExecutablePages&) = delete;
  uint8_t* base() const { return base_; }
  size_t size() const { return size_; }
  // The last n bytes before the guard page.
  uint8_t* Tail(size_t n) const { return base_ + size_ - n; }

 private:
  uint8_t* base_;
  size_t size_;
};

// Appends bytes at a fixed place in memory.
class ByteWriter {
 public:
  ByteWriter(uint8_t* at) : start_(at), p_(at) {}
  uint8_t* here() const { return p_; }
  uintptr_t address() const { return reinterpret_cast<uintptr_t>(p_); }
  uint8_t* start() const { return start_; }

  void U8(uint8_t v) { *p_++ = v; }
  void U16(uint16_t v) { Raw(&v, 2); }
  void U32(uint32_t v) { Raw(&v, 4); }
  void Bytes(std::initializer_list<uint8_t> bytes) {
    for (uint8_t b : bytes) U8(b);
  }
  void Raw(const void* bytes, size_t n) {
    std::memcpy(p_, bytes, n);
    p_ += n;
  }
  void Uleb(uint32_t v) {
    do {
      uint8_t b = v & 0x7F;
      v >>= 7;
      U8(b | (v ? 0x80 : 0));
    } while (v);
  }
  void Sleb(int32_t v) {
    for (;;) {
      uint8_t b = v & 0x7F;
      v >>= 7;
      bool done = (v == 0 && !(b & 0x40)) || (v == -1 && (b & 0x40));
      U8(b | (done ? 0 : 0x80));
      if (done) return;
    }
  }
  void Text(const char* s) { Raw(s, std::strlen(s) + 1); }
  // A signed 4-byte pc-relative field (encoding 0x1B) that reaches `target`.
  void PcRel32(uintptr_t target) { U32(uint32_t(target - address())); }
  // A length word patched by EndEntry to the bytes after it.
  uint8_t* BeginEntry() {
    uint8_t* at = p_;
    U32(0);
    return at;
  }
  void EndEntry(uint8_t* entry) {
    uint32_t length = uint32_t(p_ - entry - 4);
    std::memcpy(entry, &length, 4);
  }

 private:
  uint8_t* start_;
  uint8_t* p_;
};

// A CIE: version 1, code alignment 1, data alignment -4, return register 8;
// the letters of `augmentation` after 'z' get their data (personality in
// encoding 0x1B, the given LSDA encoding, FDE encoding 0x1B).
inline uint8_t* WriteCie(ByteWriter& w, const char* augmentation, uint8_t lsdaEncoding = 0x1B,
                         uintptr_t personality = 0x1234) {
  uint8_t* cie = w.BeginEntry();
  w.U32(0);  // CIE id
  w.U8(1);   // version
  w.Text(augmentation);
  w.Uleb(1);
  w.Sleb(-4);
  w.U8(8);
  if (augmentation[0] == 'z') {
    uint8_t* lengthAt = w.here();
    w.U8(0);  // augmentation data length, patched below (always < 128 here)
    for (const char* letter = augmentation + 1; *letter; ++letter) {
      if (*letter == 'P') {
        w.U8(0x1B);
        w.PcRel32(personality);
      } else if (*letter == 'L') {
        w.U8(lsdaEncoding);
      } else if (*letter == 'R') {
        w.U8(0x1B);
      }
    }
    *lengthAt = uint8_t(w.here() - lengthAt - 1);
  }
  w.Bytes({0x0C, 0x04, 0x04});  // a call-frame instruction, as real CIEs carry
  w.EndEntry(cie);
  return cie;
}

// An FDE for [functionStart, functionStart + range] pointing back at `cie`.
// With `lsda` the augmentation data holds it in pc-relative form (0x1B) or,
// with `absoluteLsda`, as a plain 4-byte word (0x03 / 0x0B CIEs).
inline uint8_t* WriteFde(ByteWriter& w, const uint8_t* cie, uintptr_t functionStart,
                         uint32_t range, bool augmented = true, uintptr_t lsda = 0,
                         bool absoluteLsda = false) {
  uint8_t* fde = w.BeginEntry();
  w.U32(uint32_t(w.here() - cie));
  w.PcRel32(functionStart);
  w.U32(range);
  if (augmented) {
    if (lsda || absoluteLsda) {
      w.Uleb(4);
      if (absoluteLsda)
        w.U32(uint32_t(lsda));
      else
        w.PcRel32(lsda);
    } else {
      w.Uleb(0);
    }
  }
  w.Bytes({0x41, 0x0E, 0x08});  // call-frame instructions
  w.EndEntry(fde);
  return fde;
}

struct CallSite {
  uint32_t start, length, pad;  // offsets from the function start; pad 0 = none
};

// An LSDA with omitted LP-start and type table and ULEB128 call sites.
inline uint8_t* WriteLsda(ByteWriter& w, const std::vector<CallSite>& sites) {
  uint8_t* lsda = w.here();
  w.U8(0xFF);
  w.U8(0xFF);
  w.U8(0x01);
  uint8_t table[256];
  ByteWriter t(table);
  for (const CallSite& s : sites) {
    t.Uleb(s.start);
    t.Uleb(s.length);
    t.Uleb(s.pad);
    t.Uleb(0);
  }
  w.Uleb(uint32_t(t.here() - table));
  w.Raw(table, size_t(t.here() - table));
  return lsda;
}

// Machine code, by the byte.
class CodeWriter32 : public ByteWriter {
 public:
  using ByteWriter::ByteWriter;
  void Prologue(uint8_t locals) {
    Bytes({0x55, 0x89, 0xE5});  // push ebp; mov ebp, esp
    if (locals) Bytes({0x83, 0xEC, locals});
  }
  void ZeroLocal(int8_t offset) {  // mov dword [ebp+offset], 0
    Bytes({0xC7, 0x45, uint8_t(offset)});
    U32(0);
  }
  // mov eax, target; call eax. Returns the return address.
  uintptr_t CallAbsolute(const void* target) {
    U8(0xB8);
    U32(uint32_t(reinterpret_cast<uintptr_t>(target)));
    Bytes({0xFF, 0xD0});
    return address();
  }
  void MovEaxImm(uint32_t v) {
    U8(0xB8);
    U32(v);
  }
  void MovEaxLocal(int8_t offset) { Bytes({0x8B, 0x45, uint8_t(offset)}); }
  void LeaveRet() { Bytes({0xC9, 0xC3}); }
  // E9 over a 1041 block with the variable offset; returns where the jump's
  // displacement goes, for HandlerEnd.
  uint8_t* HandlerBegin(int16_t variableOffset) {
    uint8_t* jump = here();
    U8(0xE9);
    U32(0);
    U32(1041);
    U16(0);
    U16(uint16_t(variableOffset));
    return jump;
  }
  void HandlerEnd(uint8_t* jump) {
    int32_t rel = int32_t(here() - (jump + 5));
    std::memcpy(jump + 1, &rel, 4);
  }
};

// A function of generated code, as machine code in `pages`: its frame has
// the exception variable at `variable` (0: none) and calls `target`; the
// handler returns the variable (1 when there is none), and without a raise
// it returns 0. The pages become the dispatch's code range.
using CodeEntry = int32_t (*)();
inline CodeEntry MarkerFunction(ExecutablePages& pages, const void* target, int16_t variable = -8) {
  CodeWriter32 c(pages.base());
  c.Prologue(16);
  c.ZeroLocal(-8);
  c.CallAbsolute(target);
  uint8_t* h = c.HandlerBegin(variable);
  if (variable)
    c.MovEaxLocal(int8_t(variable));
  else
    c.MovEaxImm(1);
  c.LeaveRet();
  c.HandlerEnd(h);
  c.MovEaxImm(0);
  c.LeaveRet();
  ExceptionCodeRangeSet(pages.base(), uint32_t(c.here() - pages.base()));
  return reinterpret_cast<CodeEntry>(pages.base());
}
