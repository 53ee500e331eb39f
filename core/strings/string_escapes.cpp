// Code points to UTF-8 and percent escapes of string records.
#include <cstring>

#include "core/base/ascii.h"
#include "core/strings/owned_string.h"
#include "core/strings/string_core.h"
#include "core/strings/string_services.h"

// ---- UTF-8 and percent escapes -------------------------------------------------------------

RT_ENTRY int32_t CodePointToUTF8(uint32_t code, uint8_t* buffer) noexcept {
  // The result is the number of bytes written, 0 when nothing was. No terminator is added, and a
  // caller needs room for up to 4 bytes.
  if (!buffer) return 0;
  // A surrogate's 3-byte form is not UTF-8, and the result is tagged UTF-8.
  if (code >= 0xD800 && code <= 0xDFFF) code = 0xFFFD;
  if (code < 0x80) {
    buffer[0] = uint8_t(code);
    return 1;
  }
  if (code < 0x800) {
    buffer[0] = uint8_t(0xC0 | (code >> 6));
    buffer[1] = uint8_t(0x80 | (code & 0x3F));
    return 2;
  }
  // Three-byte form, for example 0x20AC: the top 4 bits give 0xE2, the middle 6 give 0x82 and the
  // low 6 give 0xAC.
  if (code < 0x10000) {
    buffer[0] = uint8_t(0xE0 | (code >> 12));
    buffer[1] = uint8_t(0x80 | ((code >> 6) & 0x3F));
    buffer[2] = uint8_t(0x80 | (code & 0x3F));
    return 3;
  }
  if (code <= 0x10FFFF) {
    buffer[0] = uint8_t(0xF0 | (code >> 18));
    buffer[1] = uint8_t(0x80 | ((code >> 12) & 0x3F));
    buffer[2] = uint8_t(0x80 | ((code >> 6) & 0x3F));
    buffer[3] = uint8_t(0x80 | (code & 0x3F));
    return 4;
  }
  // Values above 0x10FFFF lie outside Unicode; the buffer is left untouched.
  return 0;
}

namespace {
bool Unreserved(uint8_t c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~';
}
}  // namespace

RT_ENTRY StringRecord** StringPercentEncode(StringRecord** out, StringByValue text,
                                            int32_t /*reserved*/) noexcept {
  // The by-value argument is adopted here, so its reference is dropped on return whichever path is
  // taken.
  OwnedString source = OwnedString::Adopt(text);
  // URL components are UTF-8: other text is converted first.
  if (source.get() && source.get()->encoding != Encoding::UTF8 &&
      source.get()->encoding != Encoding::ASCII) {
    StringRecord* converted = nullptr;
    // The conversion takes over the old reference, hence release(). If it yields null, the result
    // stays null too.
    StringConvertEncoding(&converted, Encoding::UTF8, source.release());
    source = OwnedString::Adopt(converted);
  }
  StringRecord* result = nullptr;
  if (const StringRecord* from = source.get()) {
    const uint8_t* bytes = StringBytes(from);
    uint64_t size = 0;
    // Sizes the result exactly before allocating: "a b" needs 1 + 3 + 1 = 5 bytes for "a%20b". The
    // sum is 64-bit because tripling a 32-bit length could wrap.
    for (uint32_t i = 0; i < from->length; ++i) size += Unreserved(bytes[i]) ? 1 : 3;
    if (size <= 0x7FFFFFF0u) result = StringMake(nullptr, uint32_t(size), from->encoding);
    if (result) {
      uint8_t* w = StringBytes(result);
      for (uint32_t i = 0; i < from->length; ++i) {
        const uint8_t c = bytes[i];
        if (Unreserved(c)) {
          *w++ = c;
        } else {
          *w++ = '%';
          *w++ = uint8_t(kHexDigits[c >> 4]);
          *w++ = uint8_t(kHexDigits[c & 15]);
        }
      }
    }
  }
  if (out)
    *out = result;
  else
    StringRelease(result);
  return out;
}

RT_ENTRY StringRecord** StringPercentDecode(StringRecord** out, TextEncoding encoding,
                                            StringByValue text) noexcept {
  StringRecord* result = nullptr;
  if (text) {
    // The text length is an upper bound, since an escape shrinks from three bytes to one. The
    // decoded bytes are tagged with the requested encoding, not converted to it.
    result = StringMake(nullptr, text->length, encoding);
    if (result) {
      const uint8_t* r = StringBytes(text);
      uint8_t* w = StringBytes(result);
      uint32_t n = 0;
      for (uint32_t i = 0; i < text->length; ++i) {
        int hi, lo;
        // A percent sign without two hex digits after it is copied as it stands, so "%4" and "%zz"
        // come through unchanged.
        if (r[i] == '%' && i + 2 < text->length && (hi = HexDigitValue(r[i + 1])) >= 0 &&
            (lo = HexDigitValue(r[i + 2])) >= 0) {
          w[n++] = uint8_t(hi * 16 + lo);
          i += 2;
        } else {
          w[n++] = r[i];
        }
      }
      // The record was made for the undecoded length, so the length, the leading length byte and
      // the terminating zeros are set again: "%41b" was made with 4 bytes and ends with 2.
      result->length = n;
      result->buffer[0] = uint8_t(n);
      std::memset(w + n, 0, 4);
    }
    StringRelease(text);
  }
  if (out)
    *out = result;
  else
    StringRelease(result);
  return out;
}
