// The string entry points of compiled code: lengths, pieces by characters
// and by bytes, search, comparison, case mapping, trimming, replacing and
// fields, each forwarding to one StringFactory operation after its null
// rule; and the holder helpers that other parts of the library use for the
// same jobs.
//
// Entry points borrow their string arguments (null is the empty string); a
// string result carries one reference for the caller; positions are
// 1-based. Nothing here raises.
#pragma once

#include "core/containers/dyn_array.h"
#include "core/strings/string_record.h"

// ---- Forwarding entry points -----------------------------------------------
// Null `s` gives 0 or null as its result type says.
RT_ENTRY int32_t StringCharCountEntry(StringRecordRef s) noexcept;
RT_ENTRY int32_t StringByteCountEntry(StringRecordRef s) noexcept;
RT_ENTRY StringRecord* StringLeftCharsEntry(StringRecordRef s, int32_t n) noexcept;
RT_ENTRY StringRecord* StringLeftBytesEntry(StringRecordRef s, int32_t n) noexcept;
RT_ENTRY StringRecord* StringRightCharsEntry(StringRecordRef s, int32_t n) noexcept;
RT_ENTRY StringRecord* StringRightBytesEntry(StringRecordRef s, int32_t n) noexcept;
RT_ENTRY StringRecord* StringCharsFromEntry(StringRecordRef s, int32_t start) noexcept;
RT_ENTRY StringRecord* StringBytesFromEntry(StringRecordRef s, int32_t start) noexcept;
// Also null for n below 1.
RT_ENTRY StringRecord* StringCharsMidEntry(StringRecordRef s, int32_t start, int32_t n) noexcept;
RT_ENTRY StringRecord* StringBytesMidEntry(StringRecordRef s, int32_t start, int32_t n) noexcept;
// Upper and lower case.
RT_ENTRY StringRecord* StringCaseMapAEntry(StringRecordRef s) noexcept;
RT_ENTRY StringRecord* StringCaseMapBEntry(StringRecordRef s) noexcept;
RT_ENTRY uint32_t StringFirstCharCodeEntry(StringRecordRef s) noexcept;
// The decimal value of the leading digits.
RT_ENTRY int32_t StringIntegerQueryEntry(StringRecordRef s) noexcept;
// True (1) for a non-empty string.
RT_ENTRY RtBool StringBooleanQueryEntry(StringRecordRef s) noexcept;
// Note the argument orders: the ...Entry forms take the start first.
// Position of `pattern` at or after `start`, 0 when absent.
RT_ENTRY int32_t StringFindCharsEntry(int32_t start, StringRecordRef source,
                                      StringRecordRef pattern) noexcept;
RT_ENTRY int32_t StringFindCharsSourceFirst(StringRecordRef source, int32_t start,
                                            StringRecordRef pattern) noexcept;
RT_ENTRY int32_t StringFindBytesEntry(int32_t start, StringRecordRef source,
                                      StringRecordRef pattern) noexcept;
RT_ENTRY int32_t StringFindBytesSourceFirst(StringRecordRef source, int32_t start,
                                            StringRecordRef pattern) noexcept;
RT_ENTRY StringRecord* StringReplaceFirstEntry(StringRecordRef s, StringRecordRef find,
                                               StringRecordRef replacement) noexcept;
RT_ENTRY StringRecord* StringReplaceAllEntry(StringRecordRef s, StringRecordRef find,
                                             StringRecordRef replacement) noexcept;
RT_ENTRY StringRecord* StringReplaceFirstBytesEntry(StringRecordRef s, StringRecordRef find,
                                                    StringRecordRef replacement) noexcept;
RT_ENTRY StringRecord* StringReplaceAllBytesEntry(StringRecordRef s, StringRecordRef find,
                                                  StringRecordRef replacement) noexcept;
// Null `s`, null separator or n below 1 gives null.
RT_ENTRY StringRecord* StringNthFieldEntry(StringRecordRef s, StringRecordRef separator,
                                           int32_t n) noexcept;
RT_ENTRY StringRecord* StringNthFieldBytesEntry(StringRecordRef s, StringRecordRef separator,
                                                int32_t n) noexcept;
// As StringFieldCount: an empty text has 0 fields, an empty separator 1.
RT_ENTRY int32_t StringFieldCountEntry(StringRecordRef s, StringRecordRef separator) noexcept;
RT_ENTRY int32_t StringFieldCountBytesEntry(StringRecordRef s, StringRecordRef separator) noexcept;
RT_ENTRY StringRecord* StringTrimLeftEntry(StringRecordRef s) noexcept;
RT_ENTRY StringRecord* StringTrimRightEntry(StringRecordRef s) noexcept;
RT_ENTRY StringRecord* StringTrimEntry(StringRecordRef s) noexcept;
// The decimal text of the value.
RT_ENTRY StringRecord* StringFromValueEntry(int32_t value) noexcept;
// A one-character string tagged 0xFFFF (a byte of the system code page).
RT_ENTRY StringRecord* StringFromByteCodeEntry(uint32_t code) noexcept;
RT_ENTRY intptr_t StringValueQueryEntry(intptr_t value) noexcept;

// ---- Entry points with their own logic ---------------------------------------
// The same record (both null too) gives 0; a null string sorts before any
// record, even one of length 0. Mode 0 ignores ASCII letter case, mode 1
// compares case-sensitively, any other mode likewise.
RT_ENTRY int32_t StringCompareEntry(StringRecordRef a, StringRecordRef b, int32_t mode) noexcept;
// The order in which string arrays sort: case-insensitive, null first.
RT_ENTRY int32_t StringCompareForSort(StringRecordRef a, StringRecordRef b) noexcept;
// Key-value pairs of `text`: records separated by `recordSeparator`, each
// "key<pairSeparator>value" (text after a second pair separator is
// dropped; a record without the pair separator is skipped). *keys and
// *values receive arrays (new[]) of as many holders as the text has
// records, the first `result` of them filled; free them with
// StringHolderArrayFree. An empty text gives 0 and stores null in both.
RT_ENTRY int32_t StringSplitPairs(StringRecord*** keys, StringRecord*** values,
                                  StringRecordRef text,
                                  StringRecordRef pairSeparator,
                                  StringRecordRef recordSeparator) noexcept;
// Releases `count` holders of an array from StringSplitPairs and frees it.
void StringHolderArrayFree(StringRecord** holders, int32_t count) noexcept;

// ---- Holder helpers (strings passed by value are taken over) ---------------
// The marker that precedes an accelerator character in a caption.
constexpr char kAcceleratorMarker = '&';

// Zero-based position of `pattern` in `source`, -1 when absent. The flag as
// StringFind's (non-zero ignores ASCII letter case).
RT_ENTRY int32_t StringIndexOf(uint8_t flag, StringByValue source, StringByValue pattern) noexcept;
RT_ENTRY int32_t StringIndexOfFrom(int32_t start, StringByValue source,
                                   StringByValue pattern) noexcept;
// An empty source contains only the empty pattern.
RT_ENTRY RtBool StringContains(StringByValue source, StringByValue pattern) noexcept;
// An empty find text or source gives the source itself.
RT_ENTRY StringRecord** StringReplaceFirst(StringRecord** out, StringByValue source,
                                           StringByValue find, StringByValue replacement) noexcept;
RT_ENTRY StringRecord** StringReplaceAll(StringRecord** out, StringByValue source,
                                         StringByValue find, StringByValue replacement) noexcept;
RT_ENTRY StringRecord** StringReplaceAllBytes(StringRecord** out, StringByValue source,
                                              StringByValue find,
                                              StringByValue replacement) noexcept;
// 0 for an empty source, 1 for an empty separator.
RT_ENTRY int32_t StringFieldCount(StringByValue source, StringByValue separator) noexcept;
RT_ENTRY int32_t StringFieldCountBytes(StringByValue source, StringByValue separator) noexcept;
// An empty source or separator or n below 1 gives the empty ASCII string.
RT_ENTRY StringRecord** StringNthField(StringRecord** out, int32_t n, StringByValue source,
                                       StringByValue separator) noexcept;
// Empties `array` (a StringArray) and fills it with the pieces.
RT_ENTRY void StringSplitIntoArray(DynArray* array, StringByValue source,
                                   StringByValue separator) noexcept;
// Removes accelerator markers from the caption in *holder: a single marker
// goes and marks the next character, whose code is stored in *code (the
// last one wins; 0 when none); a doubled marker stands for one literal
// marker. `code` may be null.
RT_ENTRY void StringSplitRejoin(StringRecord** holder, int32_t* code) noexcept;
// The same on a copy of `source` placed in *out.
RT_ENTRY StringRecord** StringSplitRejoinToHolder(StringRecord** out, int32_t* code,
                                                  StringByValue source) noexcept;
