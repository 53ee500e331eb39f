// The process-wide string factory: makes, retains and releases string
// records and offers the character-level services on them.
//
// Conventions of every operation:
// - Record arguments are borrowed; null is the empty string. A record result
//   carries one reference that the caller owns (it may be an argument itself
//   with one more reference when the slice is the whole text). Zero bytes
//   give a record of length 0 in ASCII (not null), so callers can tell "no
//   slice" (null from a null source) from "empty slice" only by length.
// - Character forms count code points of the record's encoding: UTF-8 and
//   UTF-16 (any byte order) sequences, UTF-32 units, double-byte characters
//   of the double-byte code pages, one byte in every other 8-bit encoding
//   (0xFFFF read as the system code page). A malformed sequence counts as one
//   character per byte (per unit in UTF-16/32). Byte forms count bytes.
// - Positions and counts are 1-based; a start below 1 counts as 1.
// - Slices keep the source's encoding. Character forms that take a second
//   string (find, fields, replace, split) first convert the strings to one
//   encoding as StringPairReconcile would, so their slices come in that one.
// - Nothing raises; misuse gives the neutral result (0, null, empty).
//
// Choices this library makes for the operations whose meaning is open:
// - CaseMapUpper maps to upper case, CaseMapLower to lower case (full Unicode
//   mapping of the root locale for Unicode encodings; ASCII letters only in
//   ASCII; other 8-bit encodings map through UTF-16 and come back in their
//   own encoding when every character fits it, else in UTF-8).
// - Trim removes the Unicode White_Space characters (tab, line feed, vertical
//   tab, form feed, carriage return, space, U+0085, U+00A0, U+1680,
//   U+2000-U+200A, U+2028, U+2029, U+202F, U+205F, U+3000) at the chosen ends.
// - CompareWithFlags (a, b, ignoreCase, reserved): ignoreCase non-zero is
//   Compare; zero compares case-sensitively as StringCompareCaseSensitive.
//   The second flag is reserved and ignored.
// - IntegerQuery (record) -> the decimal value of the text's leading digits
//   (optional sign, as CTextToInteger); BooleanQuery (record) -> true for a
//   non-empty string; FromValue (int32) -> its decimal text; ValueQuery
//   (word) -> the word unchanged.
#pragma once

#include "core/strings/string_record.h"
#include "core/base/memory.h"

// Reads the code points of a slice of a string, one at a time. The caller
// owns it and deletes it; the string is retained while the scanner lives.
class CodePointScanner {
 public:
  RT_HEAP_ALLOCATED
  virtual ~CodePointScanner() = default;
  // True when no code point is left.
  virtual bool AtEnd() noexcept = 0;
  // The next code point (0 at the end). Malformed bytes read as U+FFFD.
  virtual uint32_t Next() noexcept = 0;
};

// Element getter of Join: the element at a zero-based index with one
// reference that Join releases (an array's `get`).
using StringJoinGetter = StringRecord* (*)(void* array, int32_t index);
// Callback of Split: called once per slice in order; the slice is lent (an
// empty slice is an empty record, never null). A null slice means memory ran
// out: it is the last call, and the slices before it are not the whole split.
using StringSplitCallback = void (*)(void* context, StringRecord* slice);

class StringFactory {
 public:
  virtual ~StringFactory() = default;

  // New record with count 1 of `length` bytes tagged `encoding`; the bytes
  // are copied, or left for the caller to fill when null. Length byte and
  // terminating zero set. Null only when memory is short.
  virtual StringRecord* Make(const void* bytes, TextEncoding encoding, uint32_t length) noexcept;
  // One reference more (returns the record) or less (StringRelease).
  virtual StringRecord* Retain(StringRecord* record) noexcept;
  virtual void Release(StringRecord* record) noexcept;
  virtual int32_t CharCount(StringRecord* record) noexcept;
  virtual int32_t ByteCount(StringRecord* record) noexcept;
  // Address of the first text byte (a shared empty text for null), followed
  // by a zero byte; stores the byte length in *byteCount when given.
  virtual const char* TextPointerOf(StringRecord* record, uint32_t* byteCount) noexcept;
  virtual StringRecord* CharsMid(StringRecord* record, int32_t start, int32_t count) noexcept;
  virtual StringRecord* BytesMid(StringRecord* record, int32_t start, int32_t count) noexcept;
  virtual StringRecord* CaseMapUpper(StringRecord* record) noexcept;  // upper case
  virtual StringRecord* CaseMapLower(StringRecord* record) noexcept;  // lower case
  virtual int32_t IntegerQuery(StringRecord* record) noexcept;
  // Position of the first occurrence at or after start, 0 when none. An
  // empty pattern is found at start when start is within the text + 1.
  // FindChars ignores the letter case of ASCII letters (as Compare does) and
  // reconciles the encodings first; FindBytes matches the bytes exactly.
  virtual int32_t FindChars(StringRecord* source, StringRecord* pattern, int32_t start) noexcept;
  virtual int32_t FindBytes(StringRecord* source, StringRecord* pattern, int32_t start) noexcept;
  // getter (array, i) for i = 0..upperBound joined by separator (null: none).
  // Stops with null when a getter raises. Null for upperBound < 0.
  virtual StringRecord* Join(StringJoinGetter getter, void* array, int32_t upperBound,
                             StringRecord* separator) noexcept;
  virtual StringRecord* Trim(StringRecord* record, bool left, bool right) noexcept;
  // One character in that encoding (0xFFFF: the code is a byte of the system
  // code page when below 256). Codes the encoding cannot hold give null.
  virtual StringRecord* CharFromCode(uint32_t code, TextEncoding encoding) noexcept;
  virtual StringRecord* FromValue(int32_t value) noexcept;
  virtual bool BooleanQuery(StringRecord* record) noexcept;
  virtual int32_t CompareWithFlags(StringRecord* a, StringRecord* b, int32_t ignoreCase,
                                   int32_t reserved) noexcept;
  // As StringCompare (letter case of ASCII letters ignored).
  virtual int32_t Compare(StringRecord* a, StringRecord* b) noexcept;
  // Null buffer: the bytes needed for the text in `encoding` plus a
  // terminating zero (of the encoding's unit size). Otherwise writes at most
  // `capacity` bytes and returns the count of text bytes written; the text
  // is always zero-terminated when capacity allows at least the terminator
  // (a text that does not fit is cut at a whole character). 0xFFFF is the
  // system encoding.
  virtual int32_t Export(StringRecord* record, void* buffer, int32_t capacity,
                         TextEncoding encoding) noexcept;
  // A scanner over `count` characters from 1-based `start` (count -1: to
  // the end). Null only when memory is short.
  virtual CodePointScanner* CodePointScannerNew(StringRecord* record, int32_t start,
                                                int32_t count) noexcept;
  virtual intptr_t ValueQuery(intptr_t word) noexcept;
  virtual StringRecord* LeftChars(StringRecord* record, int32_t n) noexcept;
  virtual StringRecord* LeftBytes(StringRecord* record, int32_t n) noexcept;
  virtual StringRecord* RightChars(StringRecord* record, int32_t n) noexcept;
  virtual StringRecord* RightBytes(StringRecord* record, int32_t n) noexcept;
  virtual StringRecord* CharsFrom(StringRecord* record, int32_t start) noexcept;
  virtual StringRecord* BytesFrom(StringRecord* record, int32_t start) noexcept;
  // Fields are the slices between separators; an empty separator or empty
  // text gives 1 field (the text itself). NthField out of range gives the
  // empty string.
  virtual int32_t FieldCount(StringRecord* record, StringRecord* separator) noexcept;
  virtual int32_t FieldCountBytes(StringRecord* record, StringRecord* separator) noexcept;
  virtual StringRecord* NthField(StringRecord* record, StringRecord* separator, int32_t n) noexcept;
  virtual StringRecord* NthFieldBytes(StringRecord* record, StringRecord* separator,
                                      int32_t n) noexcept;
  // Character forms find case-insensitively (ASCII letters); byte forms find
  // exact bytes. An empty find text leaves the source unchanged.
  virtual StringRecord* ReplaceFirst(StringRecord* source, StringRecord* find,
                                     StringRecord* replacement) noexcept;
  virtual StringRecord* ReplaceFirstBytes(StringRecord* source, StringRecord* find,
                                          StringRecord* replacement) noexcept;
  virtual StringRecord* ReplaceAll(StringRecord* source, StringRecord* find,
                                   StringRecord* replacement) noexcept;
  virtual StringRecord* ReplaceAllBytes(StringRecord* source, StringRecord* find,
                                        StringRecord* replacement) noexcept;
  // callback (context, slice) once per slice in order. An empty separator
  // splits into single characters (bytes); a null or empty source gives no
  // slice. Stops when a callback raises.
  virtual void Split(StringRecord* source, StringRecord* separator, StringSplitCallback callback,
                     void* context) noexcept;
  virtual void SplitBytes(StringRecord* source, StringRecord* separator,
                          StringSplitCallback callback, void* context) noexcept;
  // Unicode code of the first character, 0 for the empty string.
  virtual uint32_t FirstCharCode(StringRecord* record) noexcept;
  // Address of the record's own text when it is in `encoding` (0xFFFF
  // matches only 0xFFFF), else null; null for null.
  virtual const char* OwnTextIfEncoded(StringRecord* record, TextEncoding encoding) noexcept;
};

// The process-wide factory, made on first use, never null.
RT_ENTRY StringFactory* StringFactoryGet() noexcept;
