/*
 * Builds texts from byte strings, C strings, UTF-16 and code points, and turns texts back into
 * strings. Bytes with an encoding tag are wrapped in a temporary string, converted to UTF-8 and
 * decoded by TextDecodeUTF8, where the UTF-8 entry points also end. TextFromStringByEncoding goes
 * through a charset converter instead and raises when there is none, whereas the other makers
 * report failure as a null text. The way back passes through a UTF-16 string, or through the UTF-8
 * encoder and a byte sink.
 */
#include "text/records/text_conversions.h"

#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/base/check.h"
#include "core/exceptions/exception_classes.h"
#include "core/exceptions/raise.h"
#include "core/strings/string_core.h"
#include "text/encodings/byte_vector_sink.h"
#include "text/encodings/charset_converter.h"
#include "text/records/result_record.h"
#include "text/encodings/text_encoding_names.h"
#include "text/numbers/c_locale_format.h"
#include "text/records/text_exceptions.h"
#include "core/base/memory.h"

namespace {

constexpr const char* kUnknownEncoding = "The text has no known encoding.";
constexpr const char* kUnnamedEncoding = "The text encoding is not supported.";
constexpr const char* kNoConverter = "The text encoding is not available on this system.";

// Drops the status, so an empty input, a refusal and a lack of memory come out alike as null.
TextRecord* FromUTF8(const char* bytes, int32_t count) {
  TextRecord* text = nullptr;
  TextDecodeUTF8(bytes, count, &text);
  return text;
}

}  // namespace

UTF8DecodeStatus TextDecodeUTF8(const char* bytes, int32_t count, TextRecord** out) noexcept {
  *out = nullptr;
  if (!bytes || count <= 0) return UTF8DecodeStatus::Done;
  // Two passes: the first writes nothing and measures, the second fills a buffer with one unit
  // more for the terminator. The bytes C3 A9 measure 1 unit and get a buffer of 2. Malformed bytes
  // become U+FFFD rather than an error.
  UErrorCode status = U_ZERO_ERROR;
  int32_t length = 0;
  u_strFromUTF8WithSub(nullptr, 0, &length, bytes, count, 0xFFFD, nullptr, &status);
  // A null target of size 0 makes ICU report a buffer overflow along with the length, so that code
  // is the expected outcome here.
  if (U_FAILURE(status) && status != U_BUFFER_OVERFLOW_ERROR) return UTF8DecodeStatus::Refused;
  if (length <= 0) return UTF8DecodeStatus::Done;
  char16_t* buffer = TextBufferAlloc(length + 1);
  if (!buffer) return UTF8DecodeStatus::NoMemory;
  // ICU functions return at once when the status already holds a failure, so the overflow from
  // measuring must be cleared.
  status = U_ZERO_ERROR;
  u_strFromUTF8WithSub(buffer, length + 1, nullptr, bytes, count, 0xFFFD, nullptr, &status);
  if (U_FAILURE(status)) {
    RtFree(buffer);
    return UTF8DecodeStatus::Refused;
  }
  TextWrapBuffer(out, buffer, length, 0);
  return UTF8DecodeStatus::Done;
}

RT_ENTRY TextRecord** TextFromString(TextRecord** out, StringRecord** string) noexcept {
  *out = nullptr;
  StringRecord* source = string ? *string : nullptr;
  if (!source || source->length == 0) return out;
  StringRecord* utf8 = nullptr;
  StringToUTF8(&source, &utf8);
  if (StringEncodingTag(utf8) != Encoding::UTF8) RT_CHECK_FAILED("string did not convert to UTF-8");
  // The decoder counts in int32_t, so a longer string leaves null.
  if (utf8 && utf8->length <= uint32_t(INT32_MAX))
    *out = FromUTF8(reinterpret_cast<const char*>(StringBytes(utf8)), int32_t(utf8->length));
  StringRelease(utf8);
  return out;
}

RT_ENTRY TextRecord** TextFromBytes(TextRecord** out, const void* bytes, int32_t count,
                                    TextEncoding encoding) noexcept {
  *out = nullptr;
  if (!bytes || count <= 0) return out;
  StringRecord* string = StringMake(bytes, uint32_t(count), encoding);
  TextFromString(out, &string);
  StringRelease(string);
  return out;
}

RT_ENTRY TextRecord** TextFromCString(TextRecord** out, const char* text,
                                      TextEncoding encoding) noexcept {
  *out = nullptr;
  if (!text || !*text) return out;
  // strlen stops at the first zero byte, so an encoding with zero bytes inside its characters,
  // such as UTF-16, needs TextFromBytes and a count.
  size_t length = std::strlen(text);
  if (length > size_t(INT32_MAX)) return out;
  return TextFromBytes(out, text, int32_t(length), encoding);
}

RT_ENTRY TextRecord** TextFromUTF8(TextRecord** out, const char* text) noexcept {
  *out = nullptr;
  if (!text) return out;
  size_t length = std::strlen(text);
  if (length > size_t(INT32_MAX)) return out;
  *out = FromUTF8(text, int32_t(length));
  return out;
}

RT_ENTRY TextRecord** TextFromUTF8Bytes(TextRecord** out, const char* bytes, int32_t count) noexcept {
  *out = FromUTF8(bytes, count);
  return out;
}

RT_ENTRY TextRecord** TextHolderFromUTF8(TextRecord** holder, const char* text) noexcept {
  return TextFromUTF8(holder, text);
}

RT_ENTRY TextRecord** TextFromWideCString(TextRecord** out, const char16_t* text) noexcept {
  *out = nullptr;
  if (!text) return out;
  return TextFromUTF16Copy(out, text, u_strlen(text));
}

RT_ENTRY TextRecord* TextFromStringByEncoding(StringRecordRef string) noexcept {
  // The refusals concern a byte string: their messages are ASCII strings.
  const TextEncoding encoding = StringEncodingTag(string);
  if (encoding == Encoding::Unknown) {
    RaiseWithCMessage(&UnsupportedFormatExceptionDescriptor, 0, kUnknownEncoding);
    return nullptr;
  }
  const char* name = TextEncodingCharsetName(encoding);
  if (!name) {
    RaiseWithCMessage(&UnsupportedFormatExceptionDescriptor, 0, kUnnamedEncoding);
    return nullptr;
  }
  CharsetConverter* converter = CharsetConverterOpenNamed(name);
  if (!converter) {
    // Named, but this system has no converter for it.
    RaiseWithCMessage(&UnsupportedFormatExceptionDescriptor, 0, kNoConverter);
    return nullptr;
  }
  const uint32_t length = StringByteLength(string);
  ResultRecord result{};
  converter->Decode(&result, string ? StringBytes(string) : nullptr,
                    length > uint32_t(INT32_MAX) ? INT32_MAX : int32_t(length), 0);
  // Settling destroys the record on both paths, and the converter, owned here, is deleted whether
  // or not the decoding raised.
  TextRecord* text = ResultTakeTextOrRaise(&result);
  delete converter;
  return text;
}

RT_ENTRY TextRecord* TextFromCodePoint(int32_t codePoint) noexcept {
  UChar units[6] = {};
  int32_t length = 0;
  UErrorCode status = U_ZERO_ERROR;
  const UChar32 source = codePoint;
  // ICU refuses surrogates and values above 0x10FFFF, which gives null. U+1F600 becomes D83D DE00,
  // so the length is 2 and the buffer has 3 units.
  u_strFromUTF32(units, int32_t(std::size(units)), &length, &source, 1, &status);
  if (U_FAILURE(status) || length <= 0) return nullptr;
  char16_t* buffer = TextBufferAlloc(length + 1);
  if (!buffer) return nullptr;
  u_strcpy(buffer, units);
  TextRecord* text = nullptr;
  return *TextWrapBuffer(&text, buffer, length, 1);
}

RT_ENTRY int32_t TextFirstCodePoint(TextRecord* text) noexcept {
  if (!text || !text->units || text->length < 1) return 0;
  // Decoded here rather than through u_strToUTF32, which writes nothing for a
  // lone surrogate.
  const char16_t lead = text->units[0];
  // D83D DE00 combines to 0x1F600; a lead with no trail behind it, or a stray trail, is returned
  // as it stands.
  if (U16_IS_LEAD(lead) && text->length > 1 && U16_IS_TRAIL(text->units[1]))
    return int32_t(U16_GET_SUPPLEMENTARY(lead, text->units[1]));
  return lead;
}

RT_ENTRY StringRecord* TextToString(TextRecord* text) noexcept {
  if (!text || !text->units || text->length < 1) return nullptr;
  StringRecord* utf16 = nullptr;
  StringFromUTF16Units(&utf16, text->units, text->length);
  StringRecord* utf8 = nullptr;
  StringToUTF8(&utf16, &utf8);
  // The UTF-16 string is just a step towards UTF-8 and ends here; the caller gets the reference to
  // the second string.
  StringRelease(utf16);
  return utf8;
}

RT_ENTRY void TextToUTF8ByteString(TextRecord** text, std::string* out) noexcept {
  if (!out) return;
  out->clear();
  std::vector<uint8_t> bytes;
  ByteVectorSink sink(&bytes);
  ResultRecord result{};
  UTF8TextConverterGet()->Encode(&result, text, 0, &sink);
  // The encoder's output is in the sink, so the record serves to tell success from failure. An
  // error is released with the record and not raised here, and *out stays empty.
  if (result.hasValue) {
    try {
      out->assign(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    } catch (...) {
      out->clear();
    }
  }
  ResultDestroyPlain(&result);
}

RT_ENTRY TextRecord** TextFormatCLocale(TextRecord** out, const char* format, ...) noexcept {
  *out = nullptr;
  if (!format) return out;
  va_list arguments;
  va_start(arguments, format);
  std::string text;
  const bool ok = CLocaleFormatV(&text, format, arguments);
  // Ended before the outcome is looked at, so success and failure both pass through va_end.
  va_end(arguments);
  // What was formatted before a failure is still made into the text.
  if (!ok) CheckFailedFormat(__FILE__, __LINE__, "text could not be formatted", "", "%s", format);
  *out = FromUTF8(text.data(), int(text.size()));
  return out;
}
