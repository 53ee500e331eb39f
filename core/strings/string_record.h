// The reference-counted byte string shared with compiled code.
#pragma once

#include "core/base/api.h"

using TextEncoding = uint32_t;

// Encoding ids carried by every string.
namespace Encoding {
constexpr TextEncoding MacRoman = 0x0000;
constexpr TextEncoding UTF16 = 0x0100;          // host order
constexpr TextEncoding ASCII = 0x0600;          // library literals, empty strings
constexpr TextEncoding Unknown = 0xFFFF;        // bytes of unknown encoding
constexpr TextEncoding UTF8 = 0x08000100;
constexpr TextEncoding UTF32 = 0x0C000100;
constexpr TextEncoding UTF16Swapped = 0x10000100;
constexpr TextEncoding UTF16LE = 0x14000100;
constexpr TextEncoding UTF32BE = 0x18000100;
constexpr TextEncoding UTF32LE = 0x1C000100;
}  // namespace Encoding

// True for every encoding whose text is made of 16-bit or 32-bit code units:
// the ids 0x0100-0x01FF, UTF-16LE, byte-swapped UTF-16 and the three UTF-32
// ids. Byte-level operations (trims, case folding, the ASCII test, appending
// single bytes) must treat such text as whole code units, never as bytes.
constexpr bool EncodingIsWide(TextEncoding e) {
  return (e >= 0x0100 && e <= 0x01FF) || e == Encoding::UTF16LE || e == Encoding::UTF16Swapped ||
         e == Encoding::UTF32 || e == Encoding::UTF32LE || e == Encoding::UTF32BE;
}
// Bytes per code unit: 4 for the UTF-32 ids, 2 for the other wide ids, else 1.
constexpr uint32_t EncodingUnitSize(TextEncoding e) {
  return (e == Encoding::UTF32 || e == Encoding::UTF32LE || e == Encoding::UTF32BE) ? 4
         : EncodingIsWide(e)                                                          ? 2
                                                                                      : 1;
}
// True when the code units are stored most significant byte first.
constexpr bool EncodingIsBigEndian(TextEncoding e) {
  return e == Encoding::UTF16Swapped || e == Encoding::UTF32BE;
}

// One heap block: these five words, then the buffer {length byte, text, 0}.
// Freed with the C run-time's free when the last reference goes.
// Records are 8-aligned (dynamic values tag record pointers in their low bits).
struct StringRecord {
  int32_t count;      // plain integer, 1 at creation
  uint8_t* buffer;    // buffer[0] = length % 256, text at buffer + 1
  uint32_t unused;    // never read or written by the string operations
  uint32_t length;    // byte length
  TextEncoding encoding;
};
// The layout compiled code sees (checked on the 32-bit target; pure code that
// includes this header may also be built natively for fuzzing).
static_assert(sizeof(void*) != 4 || sizeof(StringRecord) == 20);
static_assert(offsetof(StringRecord, count) == 0);
static_assert(sizeof(void*) != 4 || offsetof(StringRecord, buffer) == 4);
static_assert(sizeof(void*) != 4 || offsetof(StringRecord, unused) == 8);
static_assert(sizeof(void*) != 4 || offsetof(StringRecord, length) == 12);
static_assert(sizeof(void*) != 4 || offsetof(StringRecord, encoding) == 16);

// How an exported entry point takes a string, spelled in its parameter type
// so that the tree check, not a reader, tells the three apart (a bare
// StringRecord* parameter of an entry point fails the build's checks):
// - StringRecord**: a holder passed by address, borrowed, or an out holder;
// - StringByValue: the record itself, and the caller's reference passes to
//   the callee, which releases or keeps it (generated code clears its slot);
// - StringRecordRef: the record itself, lent for the call; the caller keeps
//   its reference and the callee retains what it keeps (the forwarding
//   string entry points, property setters, the plug-ins' string services,
//   the retain and encoding primitives).
using StringByValue = StringRecord*;
using StringRecordRef = StringRecord*;

// The text bytes of a non-null record.
inline uint8_t* StringBytes(const StringRecord* record) { return record->buffer + 1; }
inline uint32_t StringByteLength(const StringRecord* record) { return record ? record->length : 0; }
inline TextEncoding StringEncodingTag(const StringRecord* record) {
  return record ? record->encoding : Encoding::ASCII;
}
inline void StringRetainRecord(StringRecord* record) {
  if (record) ++record->count;
}

// Returns a record with count 1 and room for `length` text bytes, the length
// byte and a terminating zero, or null when memory is short. The byte length
// and length byte are set and the terminating zero written (four zero bytes,
// so that 16-bit and 32-bit text ends in a zero unit too); the caller writes
// the text and the encoding (ASCII until then). The block is 8-aligned.
RT_ENTRY StringRecord* StringRecordAllocate(uint32_t length) noexcept;

// Drops one reference; frees the block at zero. A record whose count is
// already 0 is reported as a failed check and never freed. Null is ignored.
RT_ENTRY void StringRelease(StringByValue record) noexcept;

// The record with one more reference (null stays null): what a getter
// hands out of a field it keeps.
inline StringRecord* StringRetained(StringRecord* record) {
  StringRetainRecord(record);
  return record;
}
// Stores `record` in the field with a reference of its own and releases
// what the field held; storing what it already holds is safe.
inline void StringFieldAssign(StringRecord** field, StringRecord* record) {
  StringRetainRecord(record);
  StringRecord* old = *field;
  *field = record;
  StringRelease(old);
}

// Number of string records alive in this module (a leak or a double release
// shows in tests as a change of this count).
int32_t StringLiveRecordCount() noexcept;
