// Services around string records: encoding conversion, reconciling two
// encodings, byte comparison and search, splitting, code points and
// percent escapes (string_encodings.cpp, string_search.cpp,
// string_escapes.cpp). Holder conventions as in core/strings/string_core.h.
#pragma once

#include <string>
#include <vector>

#include "core/containers/dyn_array.h"
#include "core/strings/string_record.h"


// out = the source's text in `target` (0xFFFF as a target or source is the
// system encoding; the result of a 0xFFFF target is tagged 0xFFFF). The
// source is taken over (by value). The same record comes back when it is in
// the target already or is empty. Characters the target cannot hold become
// its substitute character; text that cannot be read at all gives the empty
// string; without memory for the result *out is null. Returns out.
RT_ENTRY StringRecord** StringConvertEncoding(StringRecord** out, TextEncoding target,
                                              StringByValue source) noexcept;

// The encoding of the system 8-bit code page (GetACP), the one 0xFFFF stands
// for; 0xFFFF itself when no id names that code page.
RT_ENTRY TextEncoding SystemTextEncodingGet() noexcept;

// The encoding id of a Windows code page; 0xFFFF for code pages no id names.
RT_ENTRY TextEncoding TextEncodingFromCodePage(uint32_t codePage) noexcept;
// The Windows code page of an encoding id, 0 when Windows has none for it.
uint32_t CodePageFromTextEncoding(TextEncoding encoding) noexcept;

// The encoding in which the concatenation of two texts of these encodings
// is tagged: the encoding itself when both agree, otherwise the one
// StringPairReconcile converts two non-empty texts of these encodings to.
RT_ENTRY TextEncoding TextEncodingCommon(TextEncoding a, TextEncoding b) noexcept;

// Converts the records in *a and *b (holders, borrowed) to one encoding,
// replacing either in its holder, and returns that encoding. Choice: equal
// encodings stay; an empty side takes the other's encoding; ASCII joins the
// other side when that is an 8-bit superset of ASCII (0xFFFF included); a
// 0xFFFF record joins any other 8-bit encoding (read as the system
// encoding); UTF-16 (0x0100) when either side is a 16-bit or 32-bit
// encoding; otherwise UTF-8.
RT_ENTRY TextEncoding StringPairReconcile(StringRecord** a, StringRecord** b) noexcept;

// Signed three-way comparison of two byte texts (shorter first on a common
// prefix). The second one folds exactly the ASCII letters a-z/A-Z, as the
// case-folding hash of string keys does. Null texts with length 0 are fine.
RT_ENTRY int32_t ByteCompare(const void* a, uint32_t lengthA, const void* b,
                             uint32_t lengthB) noexcept;
RT_ENTRY int32_t ByteCompareIgnoringCase(const void* a, uint32_t lengthA, const void* b,
                                         uint32_t lengthB) noexcept;
// The same over texts of one encoding: for 16-bit and 32-bit encodings the
// units are compared whole (ASCII letters folded as units by the second).
int32_t UnitCompare(const void* a, uint32_t lengthA, const void* b, uint32_t lengthB,
                    TextEncoding encoding, bool ignoreCase) noexcept;

// 1-based character position of `pattern` in `source` at or after `start`
// (below 1 counts as 1), 0 when it does not occur. Flag byte non-zero: ASCII
// letters match regardless of case; 0: exact. An empty pattern is found at
// start. Records borrowed.
RT_ENTRY int32_t StringFind(int32_t start, StringRecordRef source, StringRecordRef pattern,
                            uint8_t flag) noexcept;

// Appends to `out` (a string array, normally empty) the slices of the source
// between separators, in order, each in the source's encoding (an empty
// slice is an empty ASCII record). A trailing separator adds no empty last
// slice; a null or empty source adds nothing. In 16-bit and 32-bit text the
// separator is a whole code unit of that value. The source is taken over.
RT_ENTRY void StringSplitAtByte(uint8_t separator, DynArray* out, StringByValue source) noexcept;

// Writes the UTF-8 form of one code (up to 0x10FFFF) into an 8-byte buffer
// and returns the number of bytes written; a surrogate code (0xD800 to
// 0xDFFF) writes U+FFFD (EF BF BD), and codes above 0x10FFFF write nothing
// and give 0.
RT_ENTRY int32_t CodePointToUTF8(uint32_t code, uint8_t* buffer) noexcept;

// out = the text with every byte other than A-Z a-z 0-9 - . _ ~ written as
// %XX (upper-case hex). The text is taken over (by value); `reserved` is 0.
// The result is UTF-8 when the text was (or ASCII). Returns out.
RT_ENTRY StringRecord** StringPercentEncode(StringRecord** out, StringByValue text,
                                            int32_t reserved) noexcept;
// out = the text with its %XX escapes decoded (a '%' not followed by two hex
// digits is kept as it is), tagged `encoding`. Text by value. Returns out.
RT_ENTRY StringRecord** StringPercentDecode(StringRecord** out, TextEncoding encoding,
                                            StringByValue text) noexcept;

// ---- Internal helpers --------------------------------------------------------

// The code unit of `size` bytes (1, 2 or 4) at `text`, read big-endian when
// `big`, else little-endian.
inline uint32_t ReadCodeUnit(const uint8_t* text, uint32_t size, bool big) {
  uint32_t value = 0;
  for (uint32_t i = 0; i < size; ++i) {
    const uint32_t shift = big ? 8 * (size - 1 - i) : 8 * i;
    value |= uint32_t(text[i]) << shift;
  }
  return value;
}

// The text of a record as UTF-16 units (0xFFFF read in the system encoding).
// False when it cannot be read.
bool StringDecodeToUTF16(const StringRecord* record, std::u16string& units) noexcept;
// The same as a value: empty for null, for an empty record and for one that
// cannot be read.
inline std::u16string StringUnitsOf(const StringRecord* record) noexcept {
  std::u16string units;
  if (record && record->length && !StringDecodeToUTF16(record, units)) units.clear();
  return units;
}
// A new record holding `units` in `encoding` (0xFFFF: the system code page,
// tagged 0xFFFF). *lossless (when given) tells whether every character fitted.
// Null when memory is short or the encoding is unknown.
StringRecord* StringEncodeFromUTF16(const char16_t* units, size_t count, TextEncoding encoding,
                                    bool* lossless) noexcept;
// True when no byte of the record's text has its top bit set (null: true).
bool StringIsSevenBit(const StringRecord* record) noexcept;
// True when every byte below 0x80 of `encoding` is the ASCII character.
bool EncodingIsASCIICompatible(TextEncoding encoding) noexcept;

// The character that starts at `bytes` (with `remaining` bytes left, > 0) in
// `encoding`: returns its size in bytes and stores its code point in *code
// (when given). Malformed bytes are one character each (U+FFFD); 8-bit code
// pages are decoded through their table. 0 when nothing remains.
uint32_t StringCharDecode(const uint8_t* bytes, uint32_t remaining, TextEncoding encoding,
                          uint32_t* code) noexcept;
// The size only (cheaper for 8-bit text).
uint32_t StringCharSize(const uint8_t* bytes, uint32_t remaining, TextEncoding encoding) noexcept;
// The byte offset of each character of a record (null: none) in its own
// encoding, as StringCharSize steps, then the byte length: one more entry
// than there are characters.
std::vector<uint32_t> StringCharStarts(const StringRecord* record);
// The search behind StringFind and the factory's finds: 1-based position
// (characters when byChars, else bytes) at or after start, 0 when absent.
int32_t StringFindInRecord(int32_t start, StringRecord* source, StringRecord* pattern,
                           bool ignoreCase, bool byChars) noexcept;
