// Texts to and from byte strings, C strings, wide strings and code points.
#pragma once

#include <string>

#include "core/strings/string_record.h"
#include "core/strings/text_record.h"

// *out (no reference held) receives the text of **string (borrowed; any
// encoding, read through UTF-8). Null or zero-length strings give the empty
// text; ill-formed UTF-8 bytes become U+FFFD. Returns out.
RT_ENTRY TextRecord** TextFromString(TextRecord** out, StringRecord** string) noexcept;
// Texts of a C string / byte range in `encoding` (made into a string first).
// A null pointer or an empty C string gives the empty text. Return out.
RT_ENTRY TextRecord** TextFromCString(TextRecord** out, const char* text,
                                      TextEncoding encoding) noexcept;
RT_ENTRY TextRecord** TextFromBytes(TextRecord** out, const void* bytes, int32_t count,
                                    TextEncoding encoding) noexcept;
// The UTF-8 forms.
RT_ENTRY TextRecord** TextFromUTF8(TextRecord** out, const char* text) noexcept;
RT_ENTRY TextRecord** TextFromUTF8Bytes(TextRecord** out, const char* bytes,
                                        int32_t count) noexcept;
// Constructs a holder in place (whatever *holder held is ignored).
RT_ENTRY TextRecord** TextHolderFromUTF8(TextRecord** holder, const char* text) noexcept;
// The units of a NUL-terminated UTF-16 string; null gives the empty text.
RT_ENTRY TextRecord** TextFromWideCString(TextRecord** out, const char16_t* text) noexcept;

// A new text reference decoded from `string` (borrowed) by the converter of
// its encoding. 0xFFFF, ids without a character-set name and names without a
// converter raise UnsupportedFormatException and give null; a converter
// error is raised and gives null.
RT_ENTRY TextRecord* TextFromStringByEncoding(StringRecordRef string) noexcept;

// A one-code-point text (cache 1), or null for surrogates, negative values
// and values beyond U+10FFFF.
RT_ENTRY TextRecord* TextFromCodePoint(int32_t codePoint) noexcept;
// The first code point of a text (borrowed); 0 for the empty text; a lone
// surrogate unit is given as itself.
RT_ENTRY int32_t TextFirstCodePoint(TextRecord* text) noexcept;

// A new UTF-8 (0x08000100) string of the text (borrowed); null for the empty
// text.
RT_ENTRY StringRecord* TextToString(TextRecord* text) noexcept;
// *out := the UTF-8 bytes of **text (borrowed); empty when conversion fails.
RT_ENTRY void TextToUTF8ByteString(TextRecord** text, std::string* out) noexcept;

// *out receives the printf-style formatting (C locale) of the arguments as
// UTF-8 text. Returns out.
RT_ENTRY TextRecord** TextFormatCLocale(TextRecord** out, const char* format, ...) noexcept;

// The units and unit length of a text; the empty text gives null and 0.
// UTF-8 bytes to a new text in *out (null for no bytes); ill-formed
// sequences become U+FFFD, so one bad byte does not cost the rest of the
// text. On failure *out is null and the status tells why.
enum class UTF8DecodeStatus { Done, NoMemory, Refused };
UTF8DecodeStatus TextDecodeUTF8(const char* bytes, int32_t count, TextRecord** out) noexcept;

inline const char16_t* TextUnits(const TextRecord* text) { return text ? text->units : nullptr; }
inline int32_t TextUnitLength(const TextRecord* text) { return text ? text->length : 0; }
