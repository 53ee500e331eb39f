// Reading and writing the stopped program's memory at addresses the
// debugger sent. Nothing here trusts an address: every access goes through
// the host's guarded read or write, and records are only handed to the
// run time's own operations once their headers and buffers read back.
#pragma once

#include <cstdint>
#include <string>

#include "core/objects/object.h"
#include "core/strings/string_record.h"
#include "core/strings/text_record.h"

struct RuntimeArray;

// The most bytes one request reads or writes (a block, raw bytes, the text
// behind a pointer): a reply is twice as many hex digits.
constexpr uint32_t kPeerByteLimit = 1u << 20;

// Copies n bytes at `address` into `out`; false (out untouched) when any
// byte cannot be read.
bool PeerRead(uintptr_t address, void* out, uint32_t n) noexcept;
// The 32-bit word at `address`.
bool PeerReadWord(uintptr_t address, uint32_t* word) noexcept;
// Copies n bytes to `address`; false (nothing written) unless the whole
// range is writable.
bool PeerWrite(uintptr_t address, const void* bytes, uint32_t n) noexcept;

// The units of `unitSize` bytes (1 or 2) from `address` up to the first
// zero unit, at most kPeerByteLimit bytes; `withTerminator` keeps the zero
// unit. False when the memory runs out before a zero unit.
bool PeerReadTerminated(uintptr_t address, uint32_t unitSize, bool withTerminator,
                        std::string* bytes) noexcept;

// `word`, as an object whose header and class record read back, or null.
RuntimeObject* PeerObject(uintptr_t word) noexcept;
// The class name of an object PeerObject accepted (empty when unreadable).
std::string PeerClassName(RuntimeObject* object) noexcept;
// `word` as a string record whose header and bytes read back and whose
// count is at least 1, or null.
StringRecord* PeerString(uintptr_t word) noexcept;
// `word` as a text record whose header and units read back, with a count
// and a length of at least 1, or null.
TextRecord* PeerText(uintptr_t word) noexcept;

// What copying a record of the stopped program came to.
enum class PeerCopy { copied, unreadable, noMemory };
// A record of the library's own (the caller's reference, in *copy only when
// copied) with the encoding and bytes of the string record at `word`, or
// the units of the text record there, read through the guarded read only.
// Inspection works on such copies: it must never write to the program's
// records, not even their counts. What PeerString or PeerText refuses is
// unreadable.
PeerCopy PeerStringCopy(uintptr_t word, StringRecord** copy) noexcept;
PeerCopy PeerTextCopy(uintptr_t word, TextRecord** copy) noexcept;
// `word` as an array (of any shape) that PeerObject accepts, or null.
RuntimeArray* PeerArray(uintptr_t word) noexcept;
// True when a dynamic value word may be handed to the value operations:
// immediates, and records and objects that read back.
bool PeerValueWord(uint32_t value) noexcept;
