/*
 * Converts between UTF-16 text and bytes in three ways: Unicode functions for UTF-8, an ICU
 * converter handle for character sets in ICU's data, and the Windows code page calls for what
 * remains. A conversion clears the result record and answers empty input at once. Apart from UTF-8
 * decoding, it then runs twice: the first pass measures, the storage is sized, and the second pass
 * fills it. Encoders append to the sink and cut it back to its old size when the second pass
 * fails. CharsetConverterOpenNamed picks the implementation for a name, trying ICU first.
 */
#include "text/encodings/charset_converter.h"

#include <windows.h>

#include <unicode/ucnv.h>
#include <unicode/ustring.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "core/strings/encoding_table.h"
#include "text/records/text_conversions.h"
#include "text/records/text_exceptions.h"
#include "core/base/memory.h"

CharsetConverter::~CharsetConverter() = default;

namespace {

constexpr const char* kDecodeFailed = "The bytes could not be converted to text.";
constexpr const char* kEncodeFailed = "The text could not be converted to bytes.";

ResultRecord* Failed(ResultRecord* out, const char* message) {
  ResultSetError(out, TextExceptionNew(&UnsupportedFormatExceptionDescriptor, message));
  return out;
}

ResultRecord* OutOfMemory(ResultRecord* out) {
  ResultSetError(out, ResultOutOfMemoryError());
  return out;
}

ResultRecord* Done(ResultRecord* out) {
  ResultSetDone(out);
  return out;
}

ResultRecord* DecodedEmpty(ResultRecord* out) {
  // A null text stands for the empty one, so no record is allocated.
  ResultSetText(out, nullptr);
  return out;
}

// Fills a new text of exactly `length` units through `fill` (which returns
// false on failure) and stores it as the result's value.
template <typename Fill>
ResultRecord* DecodeInto(ResultRecord* out, int32_t length, Fill fill) {
  if (length <= 0) return DecodedEmpty(out);
  // The extra unit leaves room for a terminating zero; IcuConverter passes length + 1 as the
  // capacity and relies on it.
  char16_t* buffer = TextBufferAlloc(length + 1);
  if (!buffer) return OutOfMemory(out);
  if (!fill(buffer)) {
    // No text record owns the buffer yet, so a failed fill has to free it here.
    RtFree(buffer);
    return Failed(out, kDecodeFailed);
  }
  TextRecord* text = nullptr;
  TextWrapBuffer(&text, buffer, length, 0);
  ResultSetText(out, text);
  return out;
}

// UTF-8 without ICU converter data: ill-formed input becomes U+FFFD.
class UTF8Converter final : public CharsetConverter {
 public:
  ResultRecord* Encode(ResultRecord* out, TextRecord** text, int32_t, ByteVectorSink* sink) noexcept
      override {
    *out = ResultRecord{};
    TextRecord* source = text ? *text : nullptr;
    if (!source || source->length < 1) return Done(out);
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = 0;
    // Measuring pass: with no buffer ICU only counts, and reports U_BUFFER_OVERFLOW_ERROR as the
    // expected outcome. The two units of "Aé" give a length of 3; a lone surrogate counts 3 bytes,
    // those of U+FFFD.
    u_strToUTF8WithSub(nullptr, 0, &length, source->units, source->length, 0xFFFD, nullptr, &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) return Failed(out, kEncodeFailed);
    const size_t old = sink->Size();
    if (!sink->Resize(old + size_t(length))) return OutOfMemory(out);
    // ICU calls return at once when the status already holds a failure, so the overflow of the
    // first pass must be cleared.
    status = U_ZERO_ERROR;
    // The capacity is exactly the measured length. ICU then reports the lack of a terminating zero
    // as a warning, which U_FAILURE does not count.
    u_strToUTF8WithSub(reinterpret_cast<char*>(sink->Data() + old), length, nullptr, source->units,
                       source->length, 0xFFFD, nullptr, &status);
    if (U_FAILURE(status)) {
      // Removes the partly written bytes, so the sink again holds just what it held before the
      // call.
      sink->Resize(old);
      return Failed(out, kEncodeFailed);
    }
    return Done(out);
  }
  ResultRecord* Decode(ResultRecord* out, const uint8_t* bytes, int32_t count, int32_t) noexcept
      override {
    *out = ResultRecord{};
    if (!bytes || count <= 0) return DecodedEmpty(out);
    TextRecord* text = nullptr;
    // This call makes the text record itself, so neither a measuring pass nor DecodeInto is
    // needed.
    switch (TextDecodeUTF8(reinterpret_cast<const char*>(bytes), count, &text)) {
      case UTF8DecodeStatus::NoMemory: return OutOfMemory(out);
      case UTF8DecodeStatus::Refused: return Failed(out, kDecodeFailed);
      case UTF8DecodeStatus::Done: break;
    }
    ResultSetText(out, text);
    return out;
  }
};

// A converter of ICU's data; substitutes what the character set cannot hold.
class IcuConverter final : public CharsetConverter {
 public:
  // Takes over the open handle, which the destructor closes. The handle keeps conversion state
  // between calls, so one object must not be used by two threads at once.
  explicit IcuConverter(UConverter* converter) noexcept : converter_(converter) {}
  ~IcuConverter() override { ucnv_close(converter_); }

  ResultRecord* Encode(ResultRecord* out, TextRecord** text, int32_t, ByteVectorSink* sink) noexcept
      override {
    *out = ResultRecord{};
    TextRecord* source = text ? *text : nullptr;
    if (!source || source->length < 1) return Done(out);
    // Both passes start from a reset handle; state left by an earlier text could make the written
    // length differ from the measured one.
    ucnv_resetFromUnicode(converter_);
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = ucnv_fromUChars(converter_, nullptr, 0, source->units, source->length, &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) return Failed(out, kEncodeFailed);
    const size_t old = sink->Size();
    // One spare byte: ucnv_fromUChars writes a terminating zero when it fits.
    if (!sink->Resize(old + size_t(length) + 1)) return OutOfMemory(out);
    status = U_ZERO_ERROR;
    ucnv_resetFromUnicode(converter_);
    ucnv_fromUChars(converter_, reinterpret_cast<char*>(sink->Data() + old), length + 1,
                    source->units, source->length, &status);
    // Drops the spare byte, so the sink grows by just the encoded length. With 10 bytes already
    // there and 3 encoded, the size goes from 10 to 14 and then to 13.
    sink->Resize(old + size_t(length));
    if (U_FAILURE(status)) {
      sink->Resize(old);
      return Failed(out, kEncodeFailed);
    }
    return Done(out);
  }
  ResultRecord* Decode(ResultRecord* out, const uint8_t* bytes, int32_t count, int32_t) noexcept
      override {
    *out = ResultRecord{};
    if (!bytes || count <= 0) return DecodedEmpty(out);
    const char* source = reinterpret_cast<const char*>(bytes);
    ucnv_resetToUnicode(converter_);
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = ucnv_toUChars(converter_, nullptr, 0, source, count, &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) return Failed(out, kDecodeFailed);
    // A measured length of 0 is no error: DecodeInto turns it into the empty text without calling
    // the function passed here.
    return DecodeInto(out, length, [&](char16_t* buffer) {
      UErrorCode again = U_ZERO_ERROR;
      ucnv_resetToUnicode(converter_);
      ucnv_toUChars(converter_, buffer, length + 1, source, count, &again);
      return U_SUCCESS(again);
    });
  }

 private:
  UConverter* converter_;
};

// A Windows code page that ICU's data lacks (the Mac code pages 100xx).
class CodePageConverter final : public CharsetConverter {
 public:
  explicit CodePageConverter(UINT codePage) noexcept : codePage_(codePage) {}

  ResultRecord* Encode(ResultRecord* out, TextRecord** text, int32_t, ByteVectorSink* sink) noexcept
      override {
    *out = ResultRecord{};
    TextRecord* source = text ? *text : nullptr;
    if (!source || source->length < 1) return Done(out);
    // wchar_t is a 16-bit unit on Windows, so the text's units can be passed without copying.
    auto* wide = reinterpret_cast<const wchar_t*>(source->units);
    // Because the source length is given, no terminating zero is counted or written. The text is
    // not empty here, so a result of 0 can only mean failure.
    int length = WideCharToMultiByte(codePage_, 0, wide, source->length, nullptr, 0, nullptr, nullptr);
    if (length <= 0) return Failed(out, kEncodeFailed);
    const size_t old = sink->Size();
    if (!sink->Resize(old + size_t(length))) return OutOfMemory(out);
    // The second call must give the measured count again; any other number is treated as a failure
    // and the growth undone.
    if (WideCharToMultiByte(codePage_, 0, wide, source->length,
                            reinterpret_cast<char*>(sink->Data() + old), length, nullptr,
                            nullptr) != length) {
      sink->Resize(old);
      return Failed(out, kEncodeFailed);
    }
    return Done(out);
  }
  ResultRecord* Decode(ResultRecord* out, const uint8_t* bytes, int32_t count, int32_t) noexcept
      override {
    *out = ResultRecord{};
    if (!bytes || count <= 0) return DecodedEmpty(out);
    auto* source = reinterpret_cast<const char*>(bytes);
    int length = MultiByteToWideChar(codePage_, 0, source, count, nullptr, 0);
    if (length <= 0) return Failed(out, kDecodeFailed);
    return DecodeInto(out, length, [&](char16_t* buffer) {
      return MultiByteToWideChar(codePage_, 0, source, count, reinterpret_cast<wchar_t*>(buffer),
                                 length) == length;
    });
  }

 private:
  UINT codePage_;
};

// The code page of a "windows-<n>" or "ibm-<n>" name, or of a name in the
// encoding table; 0 for other names.
UINT CodePageOfName(const char* name) {
  // A table entry settles the code page, even for a name that also has one of the prefixes below.
  if (const EncodingTableEntry* entry = EncodingTableFindName(name)) return entry->codePage;
  const char* digits = nullptr;
  if (std::strncmp(name, "windows-", 8) == 0) digits = name + 8;
  else if (std::strncmp(name, "ibm-", 4) == 0) digits = name + 4;
  if (!digits || !*digits) return 0;
  unsigned long value = 0;
  for (const char* p = digits; *p; ++p) {
    // The bound is tested before the multiplication, so value never exceeds 655359 and cannot
    // overflow; the last line then refuses 65536 and above. For names outside the table,
    // "windows-10000" gives 10000 and "ibm-850a" gives 0.
    if (*p < '0' || *p > '9' || value > 65535) return 0;
    value = value * 10 + unsigned(*p - '0');
  }
  return value <= 65535 ? UINT(value) : 0;
}

}  // namespace

RT_ENTRY CharsetConverter* UTF8TextConverterGet() noexcept {
  // Built once, on the first call. It has no fields of its own, so callers can share it, but none
  // may delete it.
  static UTF8Converter converter;
  return &converter;
}

CharsetConverter* CharsetConverterOpenNamed(const char* name) noexcept {
  if (!name || !*name) return nullptr;
  UErrorCode status = U_ZERO_ERROR;
  UConverter* converter = ucnv_open(name, &status);
  // A fallback warning means ICU picked a different table than the name:
  // accept only exact matches and aliases.
  if (converter && U_SUCCESS(status)) {
    CharsetConverter* result = new (std::nothrow) IcuConverter(converter);
    // Without a converter object nothing owns the handle, so it is closed here.
    if (!result) ucnv_close(converter);
    return result;
  }
  if (converter) ucnv_close(converter);
  // Names that ICU cannot open get a second try as a Windows code page. The 0 for "no page" must
  // be caught first, since Windows reads 0 as its default ANSI page.
  UINT codePage = CodePageOfName(name);
  if (codePage && IsValidCodePage(codePage)) return new (std::nothrow) CodePageConverter(codePage);
  return nullptr;
}

RT_ENTRY CharsetConverter* CharsetConverterOpen(CharsetConverter** out, TextRecord** name) noexcept {
  CharsetConverter* converter = nullptr;
  std::string utf8;
  try {
    // Building the byte string can throw when memory is short. The exception must not leave this
    // noexcept function, so it becomes a null result.
    TextToUTF8ByteString(name, &utf8);
    converter = CharsetConverterOpenNamed(utf8.c_str());
  } catch (...) {
    converter = nullptr;
  }
  // The stored and the returned pointer are the same converter, so the caller deletes it once.
  if (out) *out = converter;
  return converter;
}
