// Byte-level operations on string records and their one-word holders.
//
// Conventions of every operation here:
// - A holder is a `StringRecord**` (one word holding a record pointer or
//   null, owning one reference). A holder argument is borrowed.
// - A holder passed "by value" (`StringByValue`) is the record pointer
//   itself; its reference passes to the callee, which releases it or hands
//   it on.
// - An out holder receives a record with one reference that the caller owns.
//   Its previous content is NOT read or released (compiled code passes a
//   fresh slot), so the caller empties it first if it held anything. An
//   operation that returns a holder returns the out holder's address. When
//   the out holder is also one of the operation's input holders, the record
//   it held is released once the result is stored, so StringConcat(&s, &s, &t)
//   is s = s + t.
// - A null record is the empty string; a null holder address counts as a
//   holder of the empty string.
// - Nothing here raises. Misuse reports a failed check and gives a neutral
//   result.
#pragma once

#include "core/strings/string_record.h"
#include "core/base/memory.h"

// ---- Holders --------------------------------------------------------------

// Sets the holder to null (no release: the holder is assumed uninitialised).
RT_ENTRY void StringHolderConstruct(StringRecord** holder) noexcept;
// holder = source's record, retained. The old content is not released.
RT_ENTRY void StringHolderCopy(StringRecord** holder, StringRecord** source) noexcept;
// holder = record, retained. The old content is not released.
RT_ENTRY void StringHolderFromRecord(StringRecord** holder, StringRecordRef record) noexcept;
// Moves the source's pointer into the holder and nulls the source; nothing is
// retained or released (the old content is not released).
RT_ENTRY void StringHolderTake(StringRecord** holder, StringRecord** source) noexcept;
// Releases the holder's record, moves the source's pointer in and nulls the
// source. Moving a holder into itself changes nothing.
RT_ENTRY void StringHolderMove(StringRecord** holder, StringRecord** source) noexcept;
// Releases the holder's record and stores `record` without retaining it (the
// caller's reference passes to the holder). Adopting the record already held
// drops the surplus reference, so the holder still owns exactly one.
RT_ENTRY void StringHolderAdopt(StringRecord** holder, StringByValue record) noexcept;
// Releases a non-null record and nulls the holder.
RT_ENTRY void StringHolderDestroy(StringRecord** holder) noexcept;

// out = the bytes of `text` up to its zero, tagged `encoding`; a null text
// gives null. Returns out.
RT_ENTRY StringRecord** StringFromCString(StringRecord** out, const char* text,
                                          TextEncoding encoding) noexcept;
// out = a one-byte string: ASCII for bytes below 0x80, 0xFFFF (unknown) for
// the others. Returns out.
RT_ENTRY StringRecord** StringHolderFromChar(StringRecord** out, uint8_t byte) noexcept;

// ---- Accessors --------------------------------------------------------------

// Byte length, 0 for null.
RT_ENTRY uint32_t StringLength(StringRecord** holder) noexcept;
// The byte at a zero-based index, sign-extended; 0 for null. The index is not
// checked: callers stay below the length.
RT_ENTRY int32_t StringByteAt(StringRecord** holder, int32_t index) noexcept;
// The encoding, ASCII for null.
RT_ENTRY TextEncoding StringEncodingOf(StringRecord** holder) noexcept;
// Address of the text (followed by a zero byte), a shared empty text for null.
// StringTextPointerAlt is the same operation under a second name.
RT_ENTRY const char* StringTextPointer(StringRecord** holder) noexcept;
RT_ENTRY const char* StringTextPointerAlt(StringRecord** holder) noexcept;
// False for a null C string (even for an empty holder); otherwise whether the
// text up to its first zero byte equals the C string (strcmp: stops at the
// first zero byte, so never use it where embedded zeros matter).
RT_ENTRY RtBool StringEqualsCString(StringRecord** holder, const char* text) noexcept;
// StringCompare(a, b) == 0.
RT_ENTRY RtBool StringEquals(StringRecord** a, StringRecord** b) noexcept;
// True when the text is plain 7-bit ASCII bytes: null and empty give true;
// text in a 16-bit or 32-bit encoding gives false.
RT_ENTRY RtBool StringIsASCII(StringRecord** holder) noexcept;
// Address of the UTF-16 units of text in 0x0100 or UTF-16LE; null gives the
// shared empty text; any other encoding is a failed check and gives the
// shared empty text.
RT_ENTRY const char16_t* StringUTF16Pointer(StringRecord** holder) noexcept;

// ---- Records ------------------------------------------------------------------

// The held record with one more reference for the caller; null for null.
RT_ENTRY StringRecord* StringFactoryRetainHeld(StringRecord** holder) noexcept;
// holder = source's record (retained; the old one released). Nothing happens
// when both are the same holder or hold the same record. Returns holder.
RT_ENTRY StringRecord** StringAssign(StringRecord** holder, StringRecord** source) noexcept;
// Replaces the holder's record by a new one of `length` bytes (copied) tagged
// `encoding`. The bytes may lie inside the held record: the new record is
// made before the old one is released.
RT_ENTRY void StringAssignFromBytes(StringRecord** holder, const void* bytes, uint32_t length,
                                    TextEncoding encoding) noexcept;
// The same with the text, length and encoding of `record` (borrowed).
RT_ENTRY void StringAssignFromBytesRecord(StringRecord** holder, StringRecordRef record) noexcept;
// Replace the holder's string by a UTF-16 (0x0100) string of `count` units
// (2 x count bytes); count 0 gives null. With null units the text is left for
// the caller to fill. The units may lie inside the held record (copied before
// the old record is released). Memory running out leaves null.
RT_ENTRY void StringFromUTF16Units(StringRecord** holder, const char16_t* units,
                                   int32_t count) noexcept;
RT_ENTRY void StringAssignFromUTF16(StringRecord** holder, const char16_t* units,
                                    int32_t count) noexcept;
// out = a UTF-8 string holding one character code (up to 4 bytes; a
// surrogate code gives U+FFFD, codes above 0x10FFFF the empty string).
// Returns out.
RT_ENTRY StringRecord** StringFromCodePoint(StringRecord** out, uint32_t code) noexcept;

// ---- Conversions ------------------------------------------------------------------

// out = the string in UTF-8 (the same record with one more reference when it
// already is, or for null). Returns out.
RT_ENTRY StringRecord** StringToUTF8(StringRecord** holder, StringRecord** out) noexcept;
// out = the string in UTF-16 host order (0x0100); the same record with one
// more reference when it already is, or for null; null when memory is short.
// A 0xFFFF source is read in the system encoding and keeps its tag. Returns out.
RT_ENTRY StringRecord** StringToUTF16(StringRecord** holder, StringRecord** out) noexcept;
// A new zero-terminated byte array (an RtAlloc block; the caller frees it
// with RtFree) of the text in the system encoding; null for null or empty.
RT_ENTRY char* StringToSystemCString(StringRecord** holder) noexcept;

// ---- Building --------------------------------------------------------------------

// Appends the bytes of a C string. An empty holder receives them tagged
// 0xFFFF; a holder in a 16-bit or 32-bit encoding receives them converted
// from the system encoding (so whole code units are appended). Returns holder.
RT_ENTRY StringRecord** StringAppendCString(StringRecord** holder, const char* text) noexcept;
// Appends source's text. Different encodings go through StringConcat; an
// empty holder receives a copy tagged with the source's encoding. Returns holder.
RT_ENTRY StringRecord** StringAppend(StringRecord** holder, StringRecord** source) noexcept;
// out = source's bytes followed by one byte. A high byte, or a source in a
// 16-bit or 32-bit encoding, gives 0xFFFF; otherwise the source's encoding is
// kept (ASCII for null). Returns out.
RT_ENTRY StringRecord** StringAppendByte(StringRecord** out, StringRecord** source,
                                         uint8_t byte) noexcept;
// Address of a byte that may be written: in place for a record held once,
// in a fresh copy tagged 0xFFFF for a shared one (the holder then holds the
// copy). Null strings and indexes outside 0..length-1 give a scratch byte
// (with a failed check, except index 0 of a null string).
RT_ENTRY uint8_t* StringWritableByteAt(StringRecord** holder, int32_t index) noexcept;

// ---- Substrings by bytes (offsets zero-based) ----------------------------------

// First n bytes. n <= 0 or null gives the empty ASCII string; n >= length
// gives the source itself. Source by value. Returns out.
RT_ENTRY StringRecord** StringLeftBytesTake(StringRecord** out, int32_t n,
                                            StringByValue source) noexcept;
// Bytes from offset to the end: null gives null; negative offset counts as 0;
// offset >= length gives the empty ASCII string; offset 0 gives the source
// with one more reference. Returns out.
RT_ENTRY StringRecord** StringFromByteOffset(StringRecord** out, StringRecord** source,
                                             int32_t offset) noexcept;
// min(n, length - offset) bytes from offset: null gives null; a negative
// offset is added to n and set to 0; n <= 0 or offset >= length gives the
// empty ASCII string; the whole text gives the source with one more
// reference. Returns out.
RT_ENTRY StringRecord** StringMidBytes(StringRecord** out, StringRecord** source, int32_t offset,
                                       int32_t n) noexcept;
// Last n bytes: null gives null; n <= 0 gives the empty ASCII string; n >=
// length gives the source with one more reference. Returns out.
RT_ENTRY StringRecord** StringRightBytes(StringRecord** out, StringRecord** source,
                                         int32_t n) noexcept;

// out = a + b. An empty operand gives the other with one more reference;
// different encodings are reconciled first (StringPairReconcile). Returns out.
RT_ENTRY StringRecord** StringConcat(StringRecord** out, StringRecord** a,
                                     StringRecord** b) noexcept;

// ---- Comparison ------------------------------------------------------------------

// Signed three-way result (negative: a first). Different encodings are
// reconciled first unless either is 0xFFFF. StringCompare folds exactly the
// ASCII letters (whole code units in 16/32-bit text); the other one compares
// the bytes as they are.
RT_ENTRY int32_t StringCompare(StringRecord** a, StringRecord** b) noexcept;
RT_ENTRY int32_t StringCompareCaseSensitive(StringRecord** a, StringRecord** b) noexcept;

// ---- Trims of spaces (U+0020) and tabs (U+0009) ----------------------------------
// Source by value. Whole code units are trimmed in 16-bit and 32-bit text.
// A string of nothing but spaces and tabs gives the empty ASCII string; an
// untouched string comes back as itself. Return out.
RT_ENTRY StringRecord** StringTrimLeft(StringRecord** out, StringByValue source) noexcept;
RT_ENTRY StringRecord** StringTrimRight(StringRecord** out, StringByValue source) noexcept;
RT_ENTRY StringRecord** StringTrim(StringRecord** out, StringByValue source) noexcept;

// Reports a failed check whose detail is the string (in the system encoding);
// the detail is taken over (by value) and released.
RT_ENTRY void AssertionFailureWithString(const char* file, int32_t line, const char* message,
                                         StringByValue detail) noexcept;

// ---- Internal C++ helpers ----------------------------------------------------------

// A new record of `length` bytes copied from `bytes` (null: left unwritten)
// tagged `encoding`; null when memory is short. Same as the factory's Make.
StringRecord* StringMake(const void* bytes, uint32_t length, TextEncoding encoding) noexcept;
// The empty ASCII string as the factory makes it for zero bytes (a record of
// length 0 with one reference for the caller, or null when memory is short).
StringRecord* StringMakeEmpty() noexcept;
// The text of a record, the shared empty text for null.
const uint8_t* StringTextOf(const StringRecord* record) noexcept;
