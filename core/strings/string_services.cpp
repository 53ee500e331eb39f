/*
 * Converts text between encodings with UTF-16 as the middle form, and builds comparison, search,
 * splitting and percent escaping around that. CodecOf maps an encoding id to a codec; Decode then
 * turns bytes into UTF-16 and Encode turns UTF-16 back into bytes, with loops here, the Windows
 * code page calls or ICU. ReconcileTarget picks the shared encoding when two strings differ.
 * StringConvertEncoding, StringPairReconcile, StringSplitAtByte and the percent functions use up
 * the caller's reference to their input, while the search functions leave it with the caller.
 */
#include "core/strings/string_services.h"

#include <windows.h>

#include <unicode/ucnv.h>

#include <cstdio>
#include <cstring>
#include <string_view>
#include <new>
#include <vector>

#include "core/base/check.h"
#include "core/strings/string_core.h"

namespace {

// Takes one more reference and returns the same pointer, so that a local variable can own the
// record and release it, or swap it for a converted one, without touching the caller's reference.
StringRecord* Retained(StringRecord* record) {
  StringRetainRecord(record);
  return record;
}

// ---- Encoding ids and the converters behind them ------------------------------

struct CodePageEntry {
  TextEncoding encoding;
  uint32_t codePage;
};

// Ids with a Windows code page, in the order TextEncodingFromCodePage
// prefers them when two ids share one.
const CodePageEntry kCodePages[] = {
    {Encoding::UTF8, 65001},   {Encoding::UTF16, 1200},   {Encoding::UTF16Swapped, 1201},
    {Encoding::UTF32LE, 12000}, {Encoding::UTF32BE, 12001}, {Encoding::ASCII, 20127},
    {0x0500, 1252}, {0x0501, 1250}, {0x0502, 1251}, {0x0503, 1253}, {0x0504, 1254},
    {0x0505, 1255}, {0x0506, 1256}, {0x0507, 1257}, {0x0508, 1258}, {0x0510, 1361},
    {0x0201, 28591}, {0x0202, 28592}, {0x0203, 28593}, {0x0204, 28594}, {0x0205, 28595},
    {0x0206, 28596}, {0x0207, 28597}, {0x0208, 28598}, {0x0209, 28599}, {0x020A, 28600},
    {0x020D, 28603}, {0x020E, 28604}, {0x020F, 28605},
    {0x0400, 437}, {0x0405, 737}, {0x0406, 775}, {0x0410, 850}, {0x0411, 851}, {0x0412, 852},
    {0x0413, 855}, {0x0414, 857}, {0x0415, 860}, {0x0416, 861}, {0x0417, 862}, {0x0418, 863},
    {0x0419, 864}, {0x041A, 865}, {0x041B, 866}, {0x041C, 869}, {0x041D, 874}, {0x0420, 932},
    {0x0421, 936}, {0x0422, 949}, {0x0423, 950},
    {0x0A01, 932}, {0x0A02, 20866},
    {Encoding::MacRoman, 10000}, {1, 10001}, {2, 10002}, {3, 10003}, {4, 10004}, {5, 10005},
    {6, 10006}, {7, 10007}, {21, 10021}, {25, 10008}, {29, 10029}, {35, 10081}, {36, 10082},
    {37, 10079}, {38, 10010},
};

// ICU converter names for ids whose code page Windows may lack.
struct IcuNameEntry {
  TextEncoding encoding;
  const char* name;
};
const IcuNameEntry kIcuNames[] = {
    {Encoding::MacRoman, "macintosh"},   {6, "x-mac-greek"},   {7, "x-mac-cyrillic"},
    {29, "x-mac-centraleurroman"},       {35, "x-mac-turkish"}, {0x0A02, "KOI8-R"},
    {0x0A01, "Shift_JIS"},                {0x020A, "ISO-8859-10"}, {0x020E, "ISO-8859-14"},
    {0x0411, "ibm-851"},
};

// None means that no converter is known; Decode and Encode then return false instead of guessing.
enum class Codec { UTF8, UTF16LE, UTF16BE, UTF32LE, UTF32BE, Latin1, ASCII, CodePage, Icu, None };

struct CodecInfo {
  Codec codec;
  // With Codec::Icu and a null name this field counts too: IcuOpen builds the converter name from
  // it.
  uint32_t codePage;  // CodePage
  const char* name;   // Icu
};

bool CodePageAvailable(uint32_t codePage) { return IsValidCodePage(codePage) != 0; }

// Goes from the most direct route to the last resort: codecs handled by name, then an installed
// Windows code page, then a listed ICU name, then an ICU name made from the page number. Ids
// caught by the switch do not reach the tables, so 0x0201 is decoded here and not through page
// 28591.
CodecInfo CodecLookup(TextEncoding encoding) {
  switch (encoding) {
    case Encoding::UTF8: return {Codec::UTF8, 0, nullptr};
    case Encoding::UTF16LE: return {Codec::UTF16LE, 0, nullptr};
    case Encoding::UTF16Swapped: return {Codec::UTF16BE, 0, nullptr};
    case Encoding::UTF32: case Encoding::UTF32LE: return {Codec::UTF32LE, 0, nullptr};
    case Encoding::UTF32BE: return {Codec::UTF32BE, 0, nullptr};
    case 0x0201: return {Codec::Latin1, 0, nullptr};
    case Encoding::ASCII: return {Codec::ASCII, 0, nullptr};
    case Encoding::Unknown: return {Codec::CodePage, GetACP(), nullptr};
    default: break;
  }
  if (encoding >= 0x0100 && encoding <= 0x01FF) return {Codec::UTF16LE, 0, nullptr};
  // An entry whose page is not installed is passed over, not treated as the answer, which leaves
  // the id to the ICU steps below. For 0x0411 without page 851, the next loop finds "ibm-851".
  for (const CodePageEntry& entry : kCodePages)
    if (entry.encoding == encoding && CodePageAvailable(entry.codePage))
      return {Codec::CodePage, entry.codePage, nullptr};
  for (const IcuNameEntry& entry : kIcuNames)
    if (entry.encoding == encoding) return {Codec::Icu, 0, entry.name};
  // Reached when Windows lacks the page and kIcuNames has no entry. 0x020D, for example, yields
  // page 28603 with a null name, which IcuOpen turns into "cp28603".
  for (const CodePageEntry& entry : kCodePages)
    if (entry.encoding == encoding) return {Codec::Icu, entry.codePage, nullptr};
  return {Codec::None, 0, nullptr};
}

// Character loops ask for the same encoding over and over: remember the last
// answer (framework code runs on one thread at a time). 0xFFFF is not kept,
// since it follows the system code page.
CodecInfo CodecOf(TextEncoding encoding) {
  // Starting from Unknown makes the first real lookup a miss, because Unknown itself returns
  // before the comparison. The placeholder None in lastInfo is therefore not handed out as an
  // answer.
  static TextEncoding lastEncoding = Encoding::Unknown;
  static CodecInfo lastInfo = {Codec::None, 0, nullptr};
  if (encoding == Encoding::Unknown) return CodecLookup(encoding);
  if (encoding != lastEncoding) {
    lastInfo = CodecLookup(encoding);
    lastEncoding = encoding;
  }
  return lastInfo;
}

// Opens the ICU converter of an entry that Windows could not serve.
UConverter* IcuOpen(const CodecInfo& info) {
  UErrorCode status = U_ZERO_ERROR;
  UConverter* converter = nullptr;
  if (info.name) {
    converter = ucnv_open(info.name, &status);
  } else {
    char name[16];
    std::snprintf(name, sizeof name, "cp%u", unsigned(info.codePage));
    converter = ucnv_open(name, &status);
  }
  // A null result tells DecodeIcu and EncodeIcu that there is no converter. Otherwise the caller
  // owns the converter and has to close it.
  if (U_FAILURE(status)) {
    if (converter) ucnv_close(converter);
    return nullptr;
  }
  return converter;
}

// Expects a code of at most 0x10FFFF. Larger codes than 0xFFFF become a surrogate pair: 0x1F600
// less 0x10000 is 0xF600, whose upper bits 0x3D give 0xD83D and whose lower ten bits 0x200 give
// 0xDE00. A lone surrogate passes through as a single unit.
void AppendCodePoint(std::u16string& units, uint32_t code) {
  if (code >= 0x10000) {
    code -= 0x10000;
    units.push_back(char16_t(0xD800 + (code >> 10)));
    units.push_back(char16_t(0xDC00 + (code & 0x3FF)));
  } else {
    units.push_back(char16_t(code));
  }
}

// Appends to units and leaves what was there before. The first call only measures, the second
// writes. Windows returns 0 for a length of zero, which would count as failure here, so Decode
// deals with empty text before calling.
bool DecodeCodePage(uint32_t codePage, const uint8_t* bytes, uint32_t length,
                    std::u16string& units) {
  const int n = MultiByteToWideChar(codePage, 0, reinterpret_cast<const char*>(bytes), int(length),
                                    nullptr, 0);
  if (n <= 0) return false;
  const size_t at = units.size();
  // The cast below relies on wchar_t being 16 bits wide on Windows, the same as char16_t.
  units.resize(at + size_t(n));
  const int written = MultiByteToWideChar(codePage, 0, reinterpret_cast<const char*>(bytes),
                                          int(length), reinterpret_cast<wchar_t*>(&units[at]), n);
  // Cuts the string back to what was really written; if the second call failed, this restores the
  // length units had on entry.
  units.resize(at + size_t(written > 0 ? written : 0));
  return written > 0;
}

bool DecodeIcu(const CodecInfo& info, const uint8_t* bytes, uint32_t length, std::u16string& units) {
  UConverter* converter = IcuOpen(info);
  if (!converter) return false;
  UErrorCode status = U_ZERO_ERROR;
  // A measuring call: with no buffer, ICU reports an overflow error and returns the length needed.
  // That is why U_BUFFER_OVERFLOW_ERROR counts as success in the test below.
  const int32_t n = ucnv_toUChars(converter, nullptr, 0, reinterpret_cast<const char*>(bytes),
                                  int32_t(length), &status);
  bool ok = false;
  if (n > 0 && (status == U_BUFFER_OVERFLOW_ERROR || status == U_STRING_NOT_TERMINATED_WARNING ||
                U_SUCCESS(status))) {
    // The extra unit leaves room for ICU's terminating zero. The count returned excludes it, so it
    // is not appended to units.
    std::u16string buffer(size_t(n) + 1, u'\0');
    // ICU functions do nothing when the status passed in already holds a failure, so the overflow
    // from measuring must be cleared first.
    status = U_ZERO_ERROR;
    const int32_t written = ucnv_toUChars(converter, reinterpret_cast<UChar*>(&buffer[0]), n + 1,
                                          reinterpret_cast<const char*>(bytes), int32_t(length),
                                          &status);
    if (U_SUCCESS(status)) {
      units.append(buffer.data(), size_t(written));
      ok = true;
    }
  }
  ucnv_close(converter);
  return ok;
}

// Text of `length` bytes in `encoding` appended to `units` as UTF-16.
bool Decode(const uint8_t* bytes, uint32_t length, TextEncoding encoding, std::u16string& units) {
  if (length == 0) return true;
  const CodecInfo info = CodecOf(encoding);
  switch (info.codec) {
    case Codec::UTF8: {
      uint32_t at = 0;
      while (at < length) {
        uint32_t code = 0;
        // The loop ends because StringCharDecode consumes at least one byte while any remain, even
        // for malformed input.
        at += StringCharDecode(bytes + at, length - at, Encoding::UTF8, &code);
        AppendCodePoint(units, code);
      }
      return true;
    }
    case Codec::UTF16LE:
    case Codec::UTF16BE: {
      const bool big = info.codec == Codec::UTF16BE;
      // Testing at + 1 keeps the loop from reading past an odd length. With five bytes it makes
      // two units, and the fifth byte becomes the U+FFFD below.
      for (uint32_t at = 0; at + 1 < length; at += 2)
        units.push_back(char16_t(big ? (bytes[at] << 8) | bytes[at + 1]
                                     : bytes[at] | (bytes[at + 1] << 8)));
      if (length & 1) units.push_back(u'\xFFFD');
      return true;
    }
    case Codec::UTF32LE:
    case Codec::UTF32BE: {
      const TextEncoding e = info.codec == Codec::UTF32BE ? Encoding::UTF32BE : Encoding::UTF32LE;
      uint32_t at = 0;
      while (at < length) {
        uint32_t code = 0;
        // A tail of one to three bytes is consumed in one step and gives a single U+FFFD.
        at += StringCharDecode(bytes + at, length - at, e, &code);
        AppendCodePoint(units, code);
      }
      return true;
    }
    case Codec::Latin1:
      for (uint32_t i = 0; i < length; ++i) units.push_back(char16_t(bytes[i]));
      return true;
    case Codec::ASCII: {
      // Text tagged ASCII sometimes carries high bytes; they are read in the
      // system code page rather than lost.
      uint32_t i = 0;
      while (i < length) {
        if (bytes[i] < 0x80) {
          units.push_back(char16_t(bytes[i++]));
          continue;
        }
        // The whole run of high bytes goes to the code page in one call, so that characters made
        // of several such bytes stay together. If the call fails, each byte of the run becomes one
        // U+FFFD.
        uint32_t j = i;
        while (j < length && bytes[j] >= 0x80) ++j;
        if (!DecodeCodePage(GetACP(), bytes + i, j - i, units)) units.append(j - i, u'\xFFFD');
        i = j;
      }
      return true;
    }
    case Codec::CodePage: return DecodeCodePage(info.codePage, bytes, length, units);
    case Codec::Icu: return DecodeIcu(info, bytes, length, units);
    case Codec::None: return false;
  }
  return false;
}

// Reads one code point from UTF-16 units; lone surrogates stand for themselves.
uint32_t NextUnitCode(const char16_t* units, size_t count, size_t& at) {
  const uint32_t unit = units[at++];
  if (unit >= 0xD800 && unit < 0xDC00 && at < count && units[at] >= 0xDC00 && units[at] < 0xE000)
    return 0x10000 + ((unit - 0xD800) << 10) + (units[at++] - 0xDC00);
  return unit;
}

// Replaces the contents of bytes. Like the other encoders it only ever lowers lossless, so the
// caller must set it to true beforehand.
bool EncodeCodePage(uint32_t codePage, const char16_t* units, size_t count,
                    std::vector<uint8_t>& bytes, bool& lossless) {
  const wchar_t* wide = reinterpret_cast<const wchar_t*>(units);
  BOOL usedDefault = FALSE;
  // For UTF-8 and UTF-7 Windows rejects a pointer for the used-default answer, and the no-best-fit
  // flag as well. Passing either would make the call fail, so with these pages lossless stays as
  // it was.
  const bool canAsk = codePage != CP_UTF8 && codePage != CP_UTF7;
  // No best-fit look-alikes: a character the code page lacks becomes its
  // default character and is reported as such.
  const DWORD flags = canAsk ? WC_NO_BEST_FIT_CHARS : 0;
  int n = WideCharToMultiByte(codePage, flags, wide, int(count), nullptr, 0, nullptr,
                              canAsk ? &usedDefault : nullptr);
  if (n <= 0) return false;
  bytes.resize(size_t(n));
  // The measuring call may have set the flag already; only the answer of the writing call is used.
  usedDefault = FALSE;
  n = WideCharToMultiByte(codePage, flags, wide, int(count), reinterpret_cast<char*>(bytes.data()),
                          n, nullptr, canAsk ? &usedDefault : nullptr);
  if (n <= 0) return false;
  bytes.resize(size_t(n));
  if (usedDefault) lossless = false;
  return true;
}

bool EncodeIcu(const CodecInfo& info, const char16_t* units, size_t count,
               std::vector<uint8_t>& bytes, bool& lossless) {
  UConverter* converter = IcuOpen(info);
  if (!converter) return false;
  const UChar* source = reinterpret_cast<const UChar*>(units);
  bool ok = false;
  // First strictly, to learn whether everything fits; then with substitutes.
  for (int pass = 0; pass < 2 && !ok; ++pass) {
    UErrorCode status = U_ZERO_ERROR;
    // Under the STOP callback a character the converter lacks makes the conversion fail, which
    // ends pass 0 with lossless set to false. Under SUBSTITUTE the same character is written as
    // the converter's substitute, so pass 1 can succeed.
    if (pass == 0)
      ucnv_setFromUCallBack(converter, UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr,
                            &status);
    else
      ucnv_setFromUCallBack(converter, UCNV_FROM_U_CALLBACK_SUBSTITUTE, nullptr, nullptr, nullptr,
                            &status);
    status = U_ZERO_ERROR;
    const int32_t n = ucnv_fromUChars(converter, nullptr, 0, source, int32_t(count), &status);
    // An overflow is the normal outcome of measuring without a buffer, so only other failures lead
    // to the next pass.
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) {
      if (pass == 0) lossless = false;
      continue;
    }
    // The four spare bytes give ICU room for a terminator, which can be longer than one byte in
    // wide encodings. The resize after the conversion removes them.
    bytes.assign(size_t(n) + 4, 0);
    status = U_ZERO_ERROR;
    const int32_t written = ucnv_fromUChars(converter, reinterpret_cast<char*>(bytes.data()),
                                            n + 4, source, int32_t(count), &status);
    if (U_FAILURE(status)) {
      if (pass == 0) lossless = false;
      continue;
    }
    bytes.resize(size_t(written));
    ok = true;
  }
  ucnv_close(converter);
  return ok;
}

// Appends the low size bytes of value in the wanted byte order. For 0x1234 with size 2, big-endian
// shifts by 8 and then 0, giving 12 34; little-endian gives 34 12. ReadUnit is the reverse.
void PutUnit(std::vector<uint8_t>& bytes, uint32_t value, uint32_t size, bool big) {
  for (uint32_t i = 0; i < size; ++i) {
    const uint32_t shift = big ? 8 * (size - 1 - i) : 8 * i;
    bytes.push_back(uint8_t(value >> shift));
  }
}

// Clears bytes first and returns false only if no converter could do the work. Characters the
// encoding lacks do not fail: they are replaced, and lossless becomes false.
bool Encode(const char16_t* units, size_t count, TextEncoding encoding, std::vector<uint8_t>& bytes,
            bool& lossless) {
  bytes.clear();
  if (count == 0) return true;
  const CodecInfo info = CodecOf(encoding);
  switch (info.codec) {
    case Codec::UTF8:
      for (size_t at = 0; at < count;) {
        uint32_t code = NextUnitCode(units, count, at);
        if (code >= 0xD800 && code < 0xE000) {
          code = 0xFFFD;  // a lone surrogate has no UTF-8 form
          lossless = false;
        }
        uint8_t buffer[8];
        // The code is at most 0x10FFFF and no surrogate at this point, so between one and four
        // bytes come back.
        const int32_t n = CodePointToUTF8(code, buffer);
        bytes.insert(bytes.end(), buffer, buffer + n);
      }
      return true;
    case Codec::UTF16LE:
    case Codec::UTF16BE:
      // Units are copied one by one without pairing surrogates, so lone ones survive and the
      // result counts as lossless.
      for (size_t i = 0; i < count; ++i) PutUnit(bytes, units[i], 2, info.codec == Codec::UTF16BE);
      return true;
    case Codec::UTF32LE:
    case Codec::UTF32BE:
      for (size_t at = 0; at < count;)
        PutUnit(bytes, NextUnitCode(units, count, at), 4, info.codec == Codec::UTF32BE);
      return true;
    case Codec::Latin1:
    case Codec::ASCII: {
      const uint32_t limit = info.codec == Codec::Latin1 ? 0xFF : 0x7F;
      for (size_t at = 0; at < count;) {
        // Reading whole code points makes a surrogate pair cost one '?' and not two. U+00E9 is
        // kept under the limit 0xFF, but becomes '?' under 0x7F.
        const uint32_t code = NextUnitCode(units, count, at);
        if (code > limit) lossless = false;
        bytes.push_back(code > limit ? uint8_t('?') : uint8_t(code));
      }
      return true;
    }
    case Codec::CodePage: return EncodeCodePage(info.codePage, units, count, bytes, lossless);
    case Codec::Icu: return EncodeIcu(info, units, count, bytes, lossless);
    case Codec::None: return false;
  }
  return false;
}

// The encoding two texts of these (different) encodings are converted to.
TextEncoding ReconcileTarget(TextEncoding a, TextEncoding b) {
  if (a == b) return a;
  if (a == Encoding::ASCII && EncodingIsASCIICompatible(b)) return b;
  if (b == Encoding::ASCII && EncodingIsASCIICompatible(a)) return a;
  if (a == Encoding::Unknown && !EncodingIsWide(b)) return b == Encoding::ASCII ? a : b;
  if (b == Encoding::Unknown && !EncodingIsWide(a)) return a == Encoding::ASCII ? b : a;
  if (EncodingIsWide(a) || EncodingIsWide(b)) return Encoding::UTF16;
  return Encoding::UTF8;
}

bool AllBelow80(const StringRecord* record) {
  const uint8_t* text = StringTextOf(record);
  for (uint32_t i = 0; i < StringByteLength(record); ++i)
    if (text[i] & 0x80) return false;
  return true;
}

// Folds ASCII letters only, and upwards, which also affects order: '_' (95) sorts before 'a' (97)
// as it stands, but after it once 'a' has become 'A' (65).
uint8_t FoldByte(uint8_t byte) { return byte >= 'a' && byte <= 'z' ? uint8_t(byte - 32) : byte; }

// Returns -1, 0 or 1, comparing bytes as unsigned. If one text is the beginning of the other, the
// shorter one sorts first.
int32_t CompareBytes(const uint8_t* a, uint32_t la, const uint8_t* b, uint32_t lb, bool fold) {
  const uint32_t n = la < lb ? la : lb;
  if (!fold) {
    // Either pointer may be null when its length is 0, and memcmp must not be given null even for
    // zero bytes.
    const int order = n ? std::memcmp(a, b, n) : 0;
    if (order != 0) return order < 0 ? -1 : 1;
    return la < lb ? -1 : la > lb ? 1 : 0;
  }
  // Folding only matters where the bytes differ: skip equal words first.
  uint32_t i = 0;
  for (; i + 4 <= n; i += 4) {
    uint32_t x, y;
    // Copying with memcpy permits any alignment. The words are only tested for equality, so byte
    // order does not matter; at the first difference the byte loop resumes at the start of that
    // word and finds the deciding byte.
    std::memcpy(&x, a + i, 4);
    std::memcpy(&y, b + i, 4);
    if (x != y) break;
  }
  for (; i < n; ++i) {
    const uint8_t x = fold ? FoldByte(a[i]) : a[i];
    const uint8_t y = fold ? FoldByte(b[i]) : b[i];
    if (x != y) return x < y ? -1 : 1;
  }
  return la < lb ? -1 : la > lb ? 1 : 0;
}

// Reads exactly size bytes, so the caller checks that they exist. The bytes 12 34 give 0x1234 as
// big-endian and 0x3412 as little-endian.
uint32_t ReadUnit(const uint8_t* text, uint32_t size, bool big) {
  uint32_t value = 0;
  for (uint32_t i = 0; i < size; ++i) {
    const uint32_t shift = big ? 8 * (size - 1 - i) : 8 * i;
    value |= uint32_t(text[i]) << shift;
  }
  return value;
}

}  // namespace

// ---- Code points of a string ----------------------------------------------------------

uint32_t StringCharDecode(const uint8_t* bytes, uint32_t remaining, TextEncoding encoding,
                          uint32_t* code) noexcept {
  // Callers that want only the size may pass a null code; the local variable spares the branches
  // below from testing for it.
  uint32_t dummy;
  if (!code) code = &dummy;
  if (remaining == 0) {
    *code = 0;
    // Zero is returned only here. Loops that add the result to their position depend on this to
    // move forward.
    return 0;
  }
  const uint32_t unit = EncodingUnitSize(encoding);
  const bool big = EncodingIsBigEndian(encoding);
  if (unit == 4) {
    if (remaining < 4) {
      *code = 0xFFFD;
      return remaining;
    }
    const uint32_t value = ReadUnit(bytes, 4, big);
    *code = value > 0x10FFFF ? 0xFFFD : value;
    return 4;
  }
  if (unit == 2) {
    if (remaining < 2) {
      *code = 0xFFFD;
      return remaining;
    }
    const uint32_t first = ReadUnit(bytes, 2, big);
    // A high surrogate without a low one after it falls through and is returned alone with size 2,
    // so the following unit is read afresh.
    if (first >= 0xD800 && first < 0xDC00 && remaining >= 4) {
      const uint32_t second = ReadUnit(bytes + 2, 2, big);
      if (second >= 0xDC00 && second < 0xE000) {
        *code = 0x10000 + ((first - 0xD800) << 10) + (second - 0xDC00);
        return 4;
      }
    }
    *code = first;
    return 2;
  }
  const uint8_t lead = bytes[0];
  if (encoding == Encoding::UTF8) {
    if (lead < 0x80) {
      *code = lead;
      return 1;
    }
    uint32_t need, value, minimum;
    // The lead byte sets the number of continuation bytes, the first bits of the value and the
    // smallest value allowed for that length. C0 and C1 could only start overlong forms, and leads
    // above F4 would exceed 0x10FFFF, so both are refused with the stray continuation bytes.
    if (lead >= 0xC2 && lead <= 0xDF) {
      need = 1, value = lead & 0x1F, minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      need = 2, value = lead & 0x0F, minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      need = 3, value = lead & 0x07, minimum = 0x10000;
    } else {
      *code = 0xFFFD;
      return 1;
    }
    // A sequence cut off by the end consumes one byte, as do the other errors below, so decoding
    // resumes at the very next byte. E2 82 at the end of the text therefore gives two U+FFFD.
    if (remaining < need + 1) {
      *code = 0xFFFD;
      return 1;
    }
    for (uint32_t i = 1; i <= need; ++i) {
      if ((bytes[i] & 0xC0) != 0x80) {
        *code = 0xFFFD;
        return 1;
      }
      // Each continuation byte adds six bits. For E2 82 AC the value goes from 2 to 0x82 and then
      // to 0x20AC.
      value = (value << 6) | (bytes[i] & 0x3F);
    }
    // Rejects overlong forms: E0 80 80 has valid continuation bytes but gives 0, below the minimum
    // of 0x800 for three bytes.
    if (value < minimum || value > 0x10FFFF) {
      *code = 0xFFFD;
      return 1;
    }
    *code = value;
    return need + 1;
  }
  if (lead < 0x80 && EncodingIsASCIICompatible(encoding)) {
    *code = lead;
    return 1;
  }
  if (encoding == 0x0201) {
    *code = lead;
    return 1;
  }
  // Other 8-bit encodings: one byte, or two for a lead byte of a double-byte
  // code page; the code comes from the code page's own table.
  const CodecInfo info = CodecOf(encoding == Encoding::ASCII ? Encoding::Unknown : encoding);
  uint32_t size = 1;
  if (info.codec == Codec::CodePage && remaining >= 2 && IsDBCSLeadByteEx(info.codePage, lead))
    size = 2;
  std::u16string units;
  if (Decode(bytes, size, encoding, units) && !units.empty()) {
    size_t at = 0;
    *code = NextUnitCode(units.data(), units.size(), at);
  } else {
    *code = 0xFFFD;
  }
  return size;
}

// Gives the step size without decoding where it can. The lead byte test has to stay in line with
// the one in StringCharDecode, or walking a text and decoding it would disagree on where
// characters start.
uint32_t StringCharSize(const uint8_t* bytes, uint32_t remaining, TextEncoding encoding) noexcept {
  if (remaining == 0) return 0;
  const uint32_t unit = EncodingUnitSize(encoding);
  if (unit != 1 || encoding == Encoding::UTF8) return StringCharDecode(bytes, remaining, encoding, nullptr);
  // A lead byte in last place has no partner and counts as one byte.
  if (bytes[0] < 0x80 || remaining < 2) return 1;
  const CodecInfo info = CodecOf(encoding == Encoding::ASCII ? Encoding::Unknown : encoding);
  if (info.codec == Codec::CodePage && IsDBCSLeadByteEx(info.codePage, bytes[0])) return 2;
  return 1;
}

// ---- Encodings ----------------------------------------------------------------------------

bool EncodingIsASCIICompatible(TextEncoding encoding) noexcept {
  if (EncodingIsWide(encoding)) return false;
  // The Mac script encodings below 0x0100 other than Roman, and the
  // double-byte code pages, may hold bytes below 0x80 that are not ASCII
  // characters (trail bytes); Roman, the ISO, DOS and Windows pages are
  // supersets of ASCII.
  if (encoding == Encoding::MacRoman) return true;
  if (encoding < 0x0100) return false;
  switch (encoding) {
    case 0x0420: case 0x0421: case 0x0422: case 0x0423: case 0x0510: case 0x0A01: return false;
    default: return true;
  }
}

// The first match wins, so page 932 gives 0x0420 and not 0x0A01. A page that is not listed gives
// Unknown.
RT_ENTRY TextEncoding TextEncodingFromCodePage(uint32_t codePage) noexcept {
  for (const CodePageEntry& entry : kCodePages)
    if (entry.codePage == codePage) return entry.encoding;
  return Encoding::Unknown;
}

// Returns 0 for an id without a code page. Whether the page is installed is not checked here,
// unlike in CodecLookup.
uint32_t CodePageFromTextEncoding(TextEncoding encoding) noexcept {
  if (encoding == Encoding::Unknown) return GetACP();
  if (encoding >= 0x0100 && encoding <= 0x01FF) return 1200;
  if (encoding == Encoding::UTF16LE) return 1200;
  if (encoding == Encoding::UTF32) return 12000;
  for (const CodePageEntry& entry : kCodePages)
    if (entry.encoding == encoding) return entry.codePage;
  return 0;
}

RT_ENTRY TextEncoding SystemTextEncodingGet() noexcept { return TextEncodingFromCodePage(GetACP()); }

RT_ENTRY TextEncoding TextEncodingCommon(TextEncoding a, TextEncoding b) noexcept {
  return ReconcileTarget(a, b);
}

// A null record counts as empty text and succeeds. An exception, such as running out of memory, is
// turned into false with units emptied, because it must not leave a noexcept function.
bool StringDecodeToUTF16(const StringRecord* record, std::u16string& units) noexcept {
  units.clear();
  if (!record) return true;
  try {
    return Decode(StringBytes(record), record->length, record->encoding, units);
  } catch (...) {
    units.clear();
    return false;
  }
}

// The caller owns the record returned. Null means that no converter was found, the bytes exceeded
// the size limit or memory ran out, and lossless is then false.
StringRecord* StringEncodeFromUTF16(const char16_t* units, size_t count, TextEncoding encoding,
                                    bool* lossless) noexcept {
  bool fits = true;
  StringRecord* result = nullptr;
  try {
    std::vector<uint8_t> bytes;
    if (Encode(units, count, encoding, bytes, fits) && bytes.size() <= 0x7FFFFFF0u)
      result = StringMake(bytes.data(), uint32_t(bytes.size()), encoding);
    else
      fits = false;
  } catch (...) {
    fits = false;
  }
  if (lossless) *lossless = fits;
  return result;
}

// Uses up the caller's reference to source on every path: either the record itself is passed on as
// the result or it is released. The previous content of *out is overwritten without being
// released.
RT_ENTRY StringRecord** StringConvertEncoding(StringRecord** out, TextEncoding target,
                                              StringRecord* source) noexcept {
  StringRecord* result = nullptr;
  if (!source || source->encoding == target) {
    result = source;
  } else if (source->length == 0) {
    result = StringMake(nullptr, 0, target);
    StringRelease(source);
  } else if (source->encoding == Encoding::ASCII && EncodingIsASCIICompatible(target) &&
             AllBelow80(source)) {
    // 7-bit ASCII reads the same in the target: only the tag changes.
    result = StringMake(StringBytes(source), source->length, target);
    StringRelease(source);
  } else {
    std::u16string units;
    if (StringDecodeToUTF16(source, units)) {
      // No lossless flag is requested, so characters missing from the target are replaced without
      // notice. Callers that must know use StringEncodeFromUTF16 directly.
      result = StringEncodeFromUTF16(units.data(), units.size(), target, nullptr);
      // If encoding fails, the result is an empty string tagged with the target, so callers can
      // still rely on the tag.
      if (!result) result = StringMake(nullptr, 0, target);
    } else {
      RT_CHECK_FAILED("no converter for the string's encoding");
      result = StringMake(nullptr, 0, target);
    }
    StringRelease(source);
  }
  if (out)
    *out = result;
  else
    StringRelease(result);
  return out;
}

// Replaces *a or *b in place where its encoding differs from the target, and returns the target.
// The old reference is used up by the conversion, so pointers into the old text must not be used
// afterwards.
RT_ENTRY TextEncoding StringPairReconcile(StringRecord** a, StringRecord** b) noexcept {
  StringRecord* ra = a ? *a : nullptr;
  StringRecord* rb = b ? *b : nullptr;
  const TextEncoding ea = StringEncodingTag(ra), eb = StringEncodingTag(rb);
  if (ea == eb) return ea;
  // An empty side simply takes the other's encoding.
  TextEncoding target;
  // If both sides are empty, this first test decides and b's encoding is taken.
  if (StringByteLength(ra) == 0)
    target = eb;
  else if (StringByteLength(rb) == 0)
    target = ea;
  else
    target = ReconcileTarget(ea, eb);
  if (a && ea != target) {
    StringRecord* converted = nullptr;
    StringConvertEncoding(&converted, target, ra);
    *a = converted;
  }
  if (b && eb != target) {
    StringRecord* converted = nullptr;
    StringConvertEncoding(&converted, target, rb);
    *b = converted;
  }
  return target;
}

// ---- Comparison and search ------------------------------------------------------------------

RT_ENTRY int32_t ByteCompare(const void* a, uint32_t lengthA, const void* b,
                             uint32_t lengthB) noexcept {
  return CompareBytes(static_cast<const uint8_t*>(a), a ? lengthA : 0,
                      static_cast<const uint8_t*>(b), b ? lengthB : 0, false);
}

RT_ENTRY int32_t ByteCompareIgnoringCase(const void* a, uint32_t lengthA, const void* b,
                                         uint32_t lengthB) noexcept {
  return CompareBytes(static_cast<const uint8_t*>(a), a ? lengthA : 0,
                      static_cast<const uint8_t*>(b), b ? lengthB : 0, true);
}

// Compares wide text by unit value, since byte order would mislead: in little-endian, U+00FF is FF
// 00 and U+0100 is 00 01, so a byte comparison would put U+0100 first.
int32_t UnitCompare(const void* a, uint32_t lengthA, const void* b, uint32_t lengthB,
                    TextEncoding encoding, bool ignoreCase) noexcept {
  const uint32_t size = EncodingUnitSize(encoding);
  const auto* x = static_cast<const uint8_t*>(a);
  const auto* y = static_cast<const uint8_t*>(b);
  if (!x) lengthA = 0;
  if (!y) lengthB = 0;
  if (size == 1) return CompareBytes(x, lengthA, y, lengthB, ignoreCase);
  const bool big = EncodingIsBigEndian(encoding);
  const uint32_t n = (lengthA < lengthB ? lengthA : lengthB) / size;
  for (uint32_t i = 0; i < n; ++i) {
    uint32_t u = ReadUnit(x + i * size, size, big);
    uint32_t v = ReadUnit(y + i * size, size, big);
    if (ignoreCase) {
      // Only whole units a-z fold; a byte 0x61 inside U+0161 is not a letter.
      if (u >= 'a' && u <= 'z') u -= 32;
      if (v >= 'a' && v <= 'z') v -= 32;
    }
    if (u != v) return u < v ? -1 : 1;
  }
  // A stray byte behind the last whole unit compares as a byte.
  return CompareBytes(x + n * size, lengthA - n * size, y + n * size, lengthB - n * size, false);
}

// Returns one more entry than there are characters, the last being the total length. UTF-8 "aéb"
// gives 0, 1, 3, 4, and an empty text gives just 0.
std::vector<uint32_t> StringCharStarts(const StringRecord* record) {
  std::vector<uint32_t> starts;
  const uint8_t* text = StringTextOf(record);
  const uint32_t length = StringByteLength(record);
  const TextEncoding encoding = StringEncodingTag(record);
  uint32_t at = 0;
  while (at < length) {
    starts.push_back(at);
    at += StringCharSize(text + at, length - at, encoding);
  }
  starts.push_back(length);
  return starts;
}

namespace {
bool MatchAt(const uint8_t* text, uint32_t length, uint32_t at, const uint8_t* pattern,
             uint32_t patternLength, TextEncoding encoding, bool ignoreCase) {
  // Requires at <= length, because the unsigned subtraction would wrap otherwise. Checking the
  // room first keeps both comparisons inside the text.
  if (length - at < patternLength) return false;
  if (!ignoreCase) return std::memcmp(text + at, pattern, patternLength) == 0;
  return UnitCompare(text + at, patternLength, pattern, patternLength, encoding, true) == 0;
}
}  // namespace

// Positions count from 1, and 0 means not found. In UTF-8 "aéb", 'b' is at 3 by characters but at
// 4 by bytes.
int32_t StringFindInRecord(int32_t start, StringRecord* source, StringRecord* pattern,
                           bool ignoreCase, bool byChars) noexcept {
  if (start < 1) start = 1;
  StringRecord* s = Retained(source);
  StringRecord* p = Retained(pattern);
  // Byte positions refer to the source as it is; characters survive the
  // conversion to a common encoding.
  if (byChars && StringEncodingTag(s) != StringEncodingTag(p) &&
      StringEncodingTag(s) != Encoding::Unknown &&
      StringEncodingTag(p) != Encoding::Unknown)
    StringPairReconcile(&s, &p);
  int32_t found = 0;
  try {
    // Text pointers are fetched only after the reconciling step, which may have replaced either
    // record.
    const uint8_t* text = StringTextOf(s);
    const uint32_t length = StringByteLength(s);
    const uint8_t* needle = StringTextOf(p);
    const uint32_t needleLength = StringByteLength(p);
    const TextEncoding encoding = StringEncodingTag(s);
    if (byChars) {
      const std::vector<uint32_t> starts = StringCharStarts(s);
      const size_t chars = starts.size() - 1;
      // Trying only character starts prevents a match on the second half of a double-byte
      // character. The loop includes the end position so that an empty pattern is found there: in
      // "abc" start 4 gives 4, while start 5 gives 0.
      for (size_t i = size_t(start - 1); i <= chars; ++i) {
        if (needleLength == 0 ||
            MatchAt(text, length, starts[i], needle, needleLength, encoding, ignoreCase)) {
          if (needleLength == 0 || i < chars) found = int32_t(i + 1);
          break;
        }
      }
    } else if (!ignoreCase && needleLength > 0) {
      // Exact bytes: the library's own substring search.
      const std::string_view haystack(reinterpret_cast<const char*>(text), length);
      const size_t at = uint32_t(start - 1) <= length
                            ? haystack.find(std::string_view(reinterpret_cast<const char*>(needle),
                                                             needleLength),
                                            size_t(start - 1))
                            : std::string_view::npos;
      if (at != std::string_view::npos) found = int32_t(at + 1);
    } else {
      // Handles case-insensitive searches and empty patterns. It also runs up to and including
      // length, so an empty pattern gives the same kind of answer as in character mode.
      for (uint32_t at = uint32_t(start - 1); at <= length; ++at) {
        if (needleLength == 0 ||
            (at < length && MatchAt(text, length, at, needle, needleLength, encoding, ignoreCase))) {
          found = int32_t(at + 1);
          break;
        }
      }
    }
  } catch (...) {
    found = 0;
  }
  StringRelease(s);
  StringRelease(p);
  return found;
}

RT_ENTRY int32_t StringFind(int32_t start, StringRecord* source, StringRecord* pattern,
                            uint8_t flag) noexcept {
  return StringFindInRecord(start, source, pattern, flag != 0, true);
}

// Appends to out without clearing it and releases source even if nothing is appended. "a,,b" gives
// "a", "" and "b"; "a,b," gives only "a" and "b", because no empty piece is added after a final
// separator.
RT_ENTRY void StringSplitAtByte(uint8_t separator, DynArray* out, StringRecord* source) noexcept {
  if (out && source && source->length) {
    const uint32_t unit = EncodingUnitSize(source->encoding);
    const bool big = EncodingIsBigEndian(source->encoding);
    const uint8_t* text = StringBytes(source);
    // Only whole units are tested as separators. A stray byte at the end still belongs to the last
    // piece, which runs to source->length.
    const uint32_t whole = source->length / unit * unit;
    auto add = [&](uint32_t begin, uint32_t end) {
      StringRecord* slice = begin >= end ? StringMakeEmpty()
                                         : StringMake(text + begin, end - begin, source->encoding);
      StringArrayAppend(out, &slice);
      // Drops this function's own reference once the slice has been appended.
      StringRelease(slice);
    };
    uint32_t from = 0;
    for (uint32_t at = 0; at < whole; at += unit) {
      // Comparing a whole unit keeps a separator such as 0x2C from matching one half of a wide
      // character like U+2C00.
      if (ReadUnit(text + at, unit, big) != separator) continue;
      add(from, at);
      from = at + unit;
    }
    if (from < source->length) add(from, source->length);
  }
  StringRelease(source);
}

// ---- UTF-8 and percent escapes -------------------------------------------------------------

RT_ENTRY int32_t CodePointToUTF8(uint32_t code, uint8_t* buffer) noexcept {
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
  return 0;
}

namespace {
bool Unreserved(uint8_t c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~';
}
// Returns -1 for anything that is not a hex digit, which StringPercentDecode uses to leave a
// malformed escape as it stands.
int HexValue(uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}
}  // namespace

// Escapes every byte outside the unreserved set, so a space becomes %20 and UTF-8 "é" becomes
// %C3%A9. An existing '%' becomes %25, so encoding twice is not the same as encoding once.
RT_ENTRY StringRecord** StringPercentEncode(StringRecord** out, StringRecord* text,
                                            int32_t /*reserved*/) noexcept {
  StringRecord* source = text;
  // URL components are UTF-8: other text is converted first.
  if (source && source->encoding != Encoding::UTF8 && source->encoding != Encoding::ASCII) {
    StringRecord* converted = nullptr;
    StringConvertEncoding(&converted, Encoding::UTF8, source);
    source = converted;
  }
  StringRecord* result = nullptr;
  if (source) {
    static const char kHex[] = "0123456789ABCDEF";
    const uint8_t* bytes = StringBytes(source);
    // Each byte may grow to three, which could exceed 32 bits, so the sum is kept in 64 bits and
    // checked before it is narrowed. This pass must count by the same rule as the writing loop,
    // which does no bounds check.
    uint64_t size = 0;
    for (uint32_t i = 0; i < source->length; ++i) size += Unreserved(bytes[i]) ? 1 : 3;
    if (size <= 0x7FFFFFF0u) result = StringMake(nullptr, uint32_t(size), source->encoding);
    if (result) {
      uint8_t* w = StringBytes(result);
      for (uint32_t i = 0; i < source->length; ++i) {
        const uint8_t c = bytes[i];
        if (Unreserved(c)) {
          *w++ = c;
        } else {
          *w++ = '%';
          *w++ = uint8_t(kHex[c >> 4]);
          *w++ = uint8_t(kHex[c & 15]);
        }
      }
    }
    StringRelease(source);
  }
  if (out)
    *out = result;
  else
    StringRelease(result);
  return out;
}

// Only tags the decoded bytes with encoding; nothing is converted. A '+' stays a '+'.
RT_ENTRY StringRecord** StringPercentDecode(StringRecord** out, TextEncoding encoding,
                                            StringRecord* text) noexcept {
  StringRecord* result = nullptr;
  if (text) {
    // Decoding cannot lengthen the text, so the input length is enough; the real length is set
    // after the loop.
    result = StringMake(nullptr, text->length, encoding);
    if (result) {
      const uint8_t* r = StringBytes(text);
      uint8_t* w = StringBytes(result);
      uint32_t n = 0;
      for (uint32_t i = 0; i < text->length; ++i) {
        int hi, lo;
        // Both digits must lie inside the text and be valid, otherwise the '%' is copied
        // literally. "%41%zz" gives "A%zz", and "%4" at the end stays "%4".
        if (r[i] == '%' && i + 2 < text->length && (hi = HexValue(r[i + 1])) >= 0 &&
            (lo = HexValue(r[i + 2])) >= 0) {
          w[n++] = uint8_t(hi * 16 + lo);
          i += 2;
        } else {
          w[n++] = r[i];
        }
      }
      // The length field, the low byte of the length in buffer[0] and the zeros behind the text
      // must all follow the shortened text. The four zeros can end text of any unit size up to
      // four bytes.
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
