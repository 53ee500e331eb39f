// Reader of the exception tables of generated code: common information
// entries (CIEs), frame-description entries (FDEs) and the call-site tables
// of their language-specific data areas (LSDAs), in the exception-handling
// frame form. It reads only what exception dispatch needs: the landing pad
// of the call site that covers a return address.
//
// Pure code: no Windows header, so that it can be built natively and fed
// arbitrary bytes. Every read is bounds-checked against its cursor; a read
// that would pass the end reads nothing, yields 0, leaves the cursor at the
// end and reports a failed check.
#pragma once

#include "core/base/api.h"

// The layouts below are those of the 32-bit target; a native build for
// fuzzing has wider pointers.
constexpr bool kEhTarget32 = sizeof(void*) == 4;

// A byte cursor over [start, start + size). Unbounded cursors use
// EhUnboundedSize. `failures` counts the refused reads on this cursor.
struct EhCursor {
  const uint8_t* start;
  const uint8_t* position;
  uint32_t size;
  uint32_t failures;
};
static_assert(!kEhTarget32 || sizeof(EhCursor) == 16);
static_assert(!kEhTarget32 || offsetof(EhCursor, position) == 4);
static_assert(!kEhTarget32 || offsetof(EhCursor, size) == 8);

constexpr uint32_t EhUnboundedSize = 0x7FFFFFFF;
constexpr uint8_t EhEncodingOmitted = 0xFF;

// What EhCieRead gives back.
struct CieRecord {
  const uint8_t* cie;
  uint32_t codeAlignment;
  int32_t dataAlignment;
  uint8_t returnRegister;
  uint8_t lsdaEncoding;      // 0 when the CIE has no 'L'
  uint8_t personalityEncoding;  // EhEncodingOmitted when the CIE has no 'P'
  uint8_t reserved;
  uintptr_t personality;     // 0 when none or refused
};
static_assert(!kEhTarget32 || sizeof(CieRecord) == 20);
static_assert(!kEhTarget32 || offsetof(CieRecord, returnRegister) == 12);
static_assert(!kEhTarget32 || offsetof(CieRecord, personality) == 16);

// One call-site record with absolute addresses; the length is 64-bit, low
// word first.
struct __attribute__((packed, aligned(4))) CallSiteRecord {
  uintptr_t start;
  uint64_t length;
  uintptr_t landingPad;  // the function start when the call site has none
};
static_assert(!kEhTarget32 || sizeof(CallSiteRecord) == 16);
static_assert(!kEhTarget32 || offsetof(CallSiteRecord, length) == 4);
static_assert(!kEhTarget32 || offsetof(CallSiteRecord, landingPad) == 12);

// ---- Exported reads ---------------------------------------------------------
//
// Each takes a cursor that must not be null and advances it by what it read.

RT_ENTRY uint8_t EhReadByte(EhCursor* cursor) noexcept;
RT_ENTRY uint16_t EhReadU16(EhCursor* cursor) noexcept;
RT_ENTRY uint32_t EhReadU32(EhCursor* cursor) noexcept;
RT_ENTRY uint64_t EhReadU64(EhCursor* cursor) noexcept;
// LEB128 into 32 bits: bits beyond the 32nd are dropped (the tables carry no
// wider values); a signed value is sign-extended from its last byte.
RT_ENTRY uint32_t EhReadUleb128(EhCursor* cursor) noexcept;
RT_ENTRY int32_t EhReadSleb128(EhCursor* cursor) noexcept;
// Moves the cursor n bytes on; past the end: a failed check, cursor at the end.
RT_ENTRY void EhCursorSkip(EhCursor* cursor, uint32_t n) noexcept;
// The NUL-terminated text at the cursor; the cursor ends after the NUL.
// Without a NUL before the end: "" (a failed check), cursor at the end.
RT_ENTRY const char* EhReadCString(EhCursor* cursor) noexcept;
// The value in the form the encoding's low nibble names (signed forms are
// sign-extended). 0xFF (omitted) reads nothing and gives 0. A low nibble
// that names no form is a failed check, gives 0 and ends the cursor (the
// width of the field is unknown, so nothing after it can be read).
RT_ENTRY uint64_t EhReadEncoded(EhCursor* cursor, uint8_t encoding) noexcept;
// The pointer the encoding gives: the value as read (high nibble 0) or plus
// the address at which it started (high nibble 1, pc-relative). 0xFF gives
// null without reading. Any other high nibble (indirect and aligned forms
// among them) is refused with a failed check and gives null, the cursor
// having passed the field when its width is known.
RT_ENTRY uintptr_t EhReadEncodedPointer(EhCursor* cursor, uint8_t encoding) noexcept;

// Reads the CIE at `cie` into *record (always filled; neutral values where
// refused). True when the CIE was read without a failed check.
RT_ENTRY RtBool EhCieRead(const uint8_t* cie, CieRecord* record) noexcept;

// The call-site records of the FDE at `fde`, in table order, as an RtAlloc
// array that the caller frees with RtFree(); the count goes to *count. An FDE
// without a language-specific table (a CIE without 'L', an omitted or null
// LSDA pointer) and an empty call-site table give null and count 0 without
// reading further; so does a malformed entry (after a failed check).
RT_ENTRY CallSiteRecord* EhCallSitesRead(const uint8_t* fde, uint32_t* count) noexcept;

// ---- Internal -------------------------------------------------------------------

// The memory the reader may touch: [begin, end). The exported reads allow
// the whole address space; a fuzzer or a test passes the buffer it built.
struct EhMemory {
  uintptr_t begin;
  uintptr_t end;
};
constexpr EhMemory EhAllMemory = {0, ~uintptr_t(0)};

// A cursor over [start, start + size) clipped to `memory`; a start outside
// it gives a cursor on which every read fails.
EhCursor EhCursorMake(const uint8_t* start, uint32_t size, const EhMemory& memory) noexcept;

// EhCieRead with every read kept inside `memory`.
bool EhCieReadIn(const uint8_t* cie, CieRecord* record, const EhMemory& memory) noexcept;

// The function an FDE covers: its start (the address of the PC-begin field
// plus its value) and its byte length. False (outputs 0) when the FDE's
// first 16 bytes lie outside `memory`.
bool EhFdeFunction(const uint8_t* fde, uintptr_t* start, uint32_t* range,
                   const EhMemory& memory = EhAllMemory) noexcept;

// EhCallSitesRead with every read kept inside `memory`; the CIE and the LSDA
// must lie inside it too (a pointer outside is a failed check and gives no
// records).
CallSiteRecord* EhCallSitesReadIn(const uint8_t* fde, uint32_t* count,
                                  const EhMemory& memory) noexcept;
