// Encoding ids, the converters behind them, code points of a string and
// conversions between encodings.
#include "core/strings/string_services.h"

#include <windows.h>

#include <unicode/ucnv.h>

#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "core/base/ascii.h"
#include "core/base/check.h"
#include "core/strings/encoding_table.h"
#include "core/strings/string_core.h"
#include "core/base/memory.h"

namespace {

// ---- Encoding ids and the converters behind them ------------------------------

enum class Codec { UTF8, UTF16LE, UTF16BE, UTF32LE, UTF32BE, Latin1, ASCII, CodePage, Icu, None };

// `codePage` is also read for Icu entries, where IcuOpen builds its second name from it; `name`
// may be null there. The remaining codecs carry zero and null.
struct CodecInfo {
  Codec codec;
  uint32_t codePage;  // CodePage
  const char* name;   // Icu
};

bool CodePageAvailable(uint32_t codePage) { return IsValidCodePage(codePage) != 0; }

// Order matters: the ids named in the switch are answered first, so the range test below it sees
// just the 16-bit ids with no case of their own. The encoding table is asked last.
CodecInfo CodecLookup(TextEncoding encoding) {
  switch (encoding) {
    case Encoding::UTF8: return {Codec::UTF8, 0, nullptr};
    case Encoding::UTF16LE: return {Codec::UTF16LE, 0, nullptr};
    case Encoding::UTF16Swapped: return {Codec::UTF16BE, 0, nullptr};
    case Encoding::UTF32: case Encoding::UTF32LE: return {Codec::UTF32LE, 0, nullptr};
    case Encoding::UTF32BE: return {Codec::UTF32BE, 0, nullptr};
    case 0x0201: return {Codec::Latin1, 0, nullptr};
    case Encoding::ASCII: return {Codec::ASCII, 0, nullptr};
    // The system code page is read at the time of the call, which is why CodecOf must not remember
    // this answer.
    case Encoding::Unknown: return {Codec::CodePage, GetACP(), nullptr};
    default: break;
  }
  if (encoding >= 0x0100 && encoding <= 0x01FF) return {Codec::UTF16LE, 0, nullptr};
  // The system's converter first; where the system lacks the code page,
  // ICU's table of the same character set.
  const EncodingTableEntry* entry = EncodingTableFind(encoding);
  if (entry && entry->codePage) {
    if (CodePageAvailable(entry->codePage)) return {Codec::CodePage, entry->codePage, nullptr};
    return {Codec::Icu, entry->codePage, entry->charsetName};
  }
  // With no converter, Decode and Encode return false, and StringConvertEncoding turns that into a
  // failed check or an empty string.
  return {Codec::None, 0, nullptr};
}

// Character loops ask for the same encoding over and over: remember the last
// answer (framework code runs on one thread at a time). 0xFFFF is not kept,
// since it follows the system code page.
CodecInfo CodecOf(TextEncoding encoding) {
  // The initial pair is a placeholder: 0xFFFF returns before the comparison, so the first real
  // encoding differs from it and is looked up.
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
// Opens the ICU converter of an entry that Windows could not serve: by its
// character-set name, else by ICU's name of its code page.
UConverter* IcuOpen(const CodecInfo& info) {
  // The caller owns the converter and must close it. Null means that neither name could be opened.
  UErrorCode status = U_ZERO_ERROR;
  UConverter* converter = info.name ? ucnv_open(info.name, &status) : nullptr;
  if (converter && U_SUCCESS(status)) return converter;
  if (converter) ucnv_close(converter);
  char name[16];
  std::snprintf(name, sizeof name, "cp%u", unsigned(info.codePage));
  // ICU functions return at once when the status passed in already holds an error, so the failure
  // of the first attempt has to be cleared before the second.
  status = U_ZERO_ERROR;
  converter = ucnv_open(name, &status);
  if (U_FAILURE(status)) {
    if (converter) ucnv_close(converter);
    return nullptr;
  }
  return converter;
}

// Expects a code no higher than 0x10FFFF; StringCharDecode replaces larger ones first. Example:
// 0x1F600 less 0x10000 is 0xF600, whose upper bits 0x3D give 0xD83D and whose lower ten bits 0x200
// give 0xDE00.
void AppendCodePoint(std::u16string& units, uint32_t code) {
  if (code >= 0x10000) {
    code -= 0x10000;
    units.push_back(char16_t(0xD800 + (code >> 10)));
    units.push_back(char16_t(0xDC00 + (code & 0x3FF)));
  } else {
    units.push_back(char16_t(code));
  }
}

// Measures with a first call, then grows `units` and writes behind what is already there. On
// failure `units` has its old length again, which the ASCII branch of Decode relies on. A length
// of zero counts as failure, since Windows refuses it.
bool DecodeCodePage(uint32_t codePage, const uint8_t* bytes, uint32_t length,
                    std::u16string& units) {
  const int n = MultiByteToWideChar(codePage, 0, reinterpret_cast<const char*>(bytes), int(length),
                                    nullptr, 0);
  if (n <= 0) return false;
  const size_t at = units.size();
  units.resize(at + size_t(n));
  const int written = MultiByteToWideChar(codePage, 0, reinterpret_cast<const char*>(bytes),
                                          int(length), reinterpret_cast<wchar_t*>(&units[at]), n);
  units.resize(at + size_t(written > 0 ? written : 0));
  return written > 0;
}

// Same contract as DecodeCodePage: text is appended on success, and `units` is left alone on
// failure.
bool DecodeIcu(const CodecInfo& info, const uint8_t* bytes, uint32_t length, std::u16string& units) {
  UConverter* converter = IcuOpen(info);
  if (!converter) return false;
  UErrorCode status = U_ZERO_ERROR;
  // A call with no destination measures the text. ICU reports the needed length together with a
  // buffer overflow error, so that status is expected here and does not mean failure.
  const int32_t n = ucnv_toUChars(converter, nullptr, 0, reinterpret_cast<const char*>(bytes),
                                  int32_t(length), &status);
  bool ok = false;
  if (n > 0 && (status == U_BUFFER_OVERFLOW_ERROR || status == U_STRING_NOT_TERMINATED_WARNING ||
                U_SUCCESS(status))) {
    // One unit more than measured leaves room for ICU's terminating zero; the append below takes
    // `written` units and so leaves it out.
    std::u16string buffer(size_t(n) + 1, u'\0');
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
  // Empty text must succeed here, because both DecodeCodePage and DecodeIcu report failure when
  // there is nothing to convert.
  if (length == 0) return true;
  const CodecInfo info = CodecOf(encoding);
  switch (info.codec) {
    case Codec::UTF8: {
      uint32_t at = 0;
      while (at < length) {
        uint32_t code = 0;
        // The loop ends because StringCharDecode consumes at least one byte while any remain, even
        // for malformed input. It calls back into Decode for other 8-bit encodings but not for
        // UTF-8, so there is no endless recursion.
        at += StringCharDecode(bytes + at, length - at, Encoding::UTF8, &code);
        AppendCodePoint(units, code);
      }
      return true;
    }
    case Codec::UTF16LE:
    case Codec::UTF16BE: {
      const bool big = info.codec == Codec::UTF16BE;
      // Units are copied without pairing surrogates, so a lone one survives. The bytes 20 AC read
      // as big-endian give 0x20AC. A single byte left over at the end becomes one U+FFFD.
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
        at += StringCharDecode(bytes + at, length - at, e, &code);
        AppendCodePoint(units, code);
      }
      return true;
    }
    case Codec::Latin1:
      // Each Latin-1 byte value is its own Unicode code, so no table is needed.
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
        // A run of high bytes is converted in one call, since a double-byte code page may need two
        // of them for one character.
        uint32_t j = i;
        while (j < length && bytes[j] >= 0x80) ++j;
        // A failed conversion has left `units` as it was, so one U+FFFD per byte of the run goes
        // exactly where the text would have been.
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
  // The caller guarantees at < count; `at` moves on by one unit, or by two for a pair. Example:
  // 0xD83D 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
  const uint32_t unit = units[at++];
  if (unit >= 0xD800 && unit < 0xDC00 && at < count && units[at] >= 0xDC00 && units[at] < 0xE000)
    return 0x10000 + ((unit - 0xD800) << 10) + (units[at++] - 0xDC00);
  return unit;
}

// Replaces the content of `bytes`. `lossless` is only ever lowered, so the caller sets it to true
// beforehand.
bool EncodeCodePage(uint32_t codePage, const char16_t* units, size_t count,
                    std::vector<uint8_t>& bytes, bool& lossless) {
  const wchar_t* wide = reinterpret_cast<const wchar_t*>(units);
  BOOL usedDefault = FALSE;
  // For UTF-8 and UTF-7 Windows rejects a call that asks whether the default character was used,
  // so both the flag and the pointer are left out for them.
  const bool canAsk = codePage != CP_UTF8 && codePage != CP_UTF7;
  // No best-fit look-alikes: a character the code page lacks becomes its
  // default character and is reported as such.
  const DWORD flags = canAsk ? WC_NO_BEST_FIT_CHARS : 0;
  int n = WideCharToMultiByte(codePage, flags, wide, int(count), nullptr, 0, nullptr,
                              canAsk ? &usedDefault : nullptr);
  if (n <= 0) return false;
  bytes.resize(size_t(n));
  // Cleared again so that the answer comes from the call that writes the bytes, not from the
  // measuring one.
  usedDefault = FALSE;
  n = WideCharToMultiByte(codePage, flags, wide, int(count), reinterpret_cast<char*>(bytes.data()),
                          n, nullptr, canAsk ? &usedDefault : nullptr);
  if (n <= 0) return false;
  bytes.resize(size_t(n));
  if (usedDefault) lossless = false;
  return true;
}

// When the strict pass stops at a character the set lacks, `lossless` is lowered and the second
// pass writes a substitute for it. False is returned only if both passes fail or no converter
// opens.
bool EncodeIcu(const CodecInfo& info, const char16_t* units, size_t count,
               std::vector<uint8_t>& bytes, bool& lossless) {
  UConverter* converter = IcuOpen(info);
  if (!converter) return false;
  const UChar* source = reinterpret_cast<const UChar*>(units);
  bool ok = false;
  // First strictly, to learn whether everything fits; then with substitutes.
  for (int pass = 0; pass < 2 && !ok; ++pass) {
    UErrorCode status = U_ZERO_ERROR;
    if (pass == 0)
      ucnv_setFromUCallBack(converter, UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr,
                            &status);
    else
      ucnv_setFromUCallBack(converter, UCNV_FROM_U_CALLBACK_SUBSTITUTE, nullptr, nullptr, nullptr,
                            &status);
    status = U_ZERO_ERROR;
    const int32_t n = ucnv_fromUChars(converter, nullptr, 0, source, int32_t(count), &status);
    // The overflow status is the normal outcome of measuring; any other error ends this pass.
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) {
      if (pass == 0) lossless = false;
      continue;
    }
    // The spare bytes hold ICU's terminator; the later resize cuts back to the bytes of the text.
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

// Writes the low `size` bytes of the value. For 0x20AC and size 2, big-endian shifts by 8 then 0
// and gives 20 AC; little-endian shifts by 0 then 8 and gives AC 20.
void PutUnit(std::vector<uint8_t>& bytes, uint32_t value, uint32_t size, bool big) {
  for (uint32_t i = 0; i < size; ++i) {
    const uint32_t shift = big ? 8 * (size - 1 - i) : 8 * i;
    bytes.push_back(uint8_t(value >> shift));
  }
}

// Counterpart of Decode, but it replaces `bytes` instead of appending. `lossless` is lowered when
// a character is replaced and is not raised here. False means that no conversion took place.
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
        const int32_t n = CodePointToUTF8(code, buffer);
        bytes.insert(bytes.end(), buffer, buffer + n);
      }
      return true;
    case Codec::UTF16LE:
    case Codec::UTF16BE:
      // Units are written one by one, with no look at surrogate pairing; just the byte order
      // differs between the two codecs.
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
        // Reading whole code points makes a surrogate pair outside the limit a single '?', not
        // two.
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
  // The result does not depend on the order of the arguments. ASCII gives way to a compatible
  // partner, and 0xFFFF gives way to a known encoding that is not wide.
  if (a == b) return a;
  if (a == Encoding::ASCII && EncodingIsASCIICompatible(b)) return b;
  if (b == Encoding::ASCII && EncodingIsASCIICompatible(a)) return a;
  if (a == Encoding::Unknown && !EncodingIsWide(b)) return b == Encoding::ASCII ? a : b;
  if (b == Encoding::Unknown && !EncodingIsWide(a)) return a == Encoding::ASCII ? b : a;
  // Reached when neither side can simply adopt the other's tag. A wide side leads to UTF-16 in
  // host order, even if that side was UTF-16LE; two different 8-bit encodings, such as 0x0201 and
  // UTF-8, meet in UTF-8.
  if (EncodingIsWide(a) || EncodingIsWide(b)) return Encoding::UTF16;
  return Encoding::UTF8;
}

}  // namespace


// ---- Code points of a string ----------------------------------------------------------

uint32_t StringCharDecode(const uint8_t* bytes, uint32_t remaining, TextEncoding encoding,
                          uint32_t* code) noexcept {
  // A null `code` is allowed for callers that want just the size, as StringCharSize does.
  uint32_t dummy;
  if (!code) code = &dummy;
  if (remaining == 0) {
    *code = 0;
    // Zero is returned for no input and in no other case, so loops that advance by the result make
    // progress.
    return 0;
  }
  const uint32_t unit = EncodingUnitSize(encoding);
  const bool big = EncodingIsBigEndian(encoding);
  if (unit == 4) {
    if (remaining < 4) {
      *code = 0xFFFD;
      // A cut-off unit at the end uses up all remaining bytes, which ends the caller's loop with
      // one U+FFFD.
      return remaining;
    }
    const uint32_t value = ReadCodeUnit(bytes, 4, big);
    *code = value > 0x10FFFF ? 0xFFFD : value;
    return 4;
  }
  if (unit == 2) {
    if (remaining < 2) {
      *code = 0xFFFD;
      return remaining;
    }
    const uint32_t first = ReadCodeUnit(bytes, 2, big);
    // Both halves must be present, hence the four bytes. Otherwise the high surrogate is returned
    // alone and just its two bytes are consumed.
    if (first >= 0xD800 && first < 0xDC00 && remaining >= 4) {
      const uint32_t second = ReadCodeUnit(bytes + 2, 2, big);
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
    // `minimum` is the smallest code that needs this many bytes. 0xC0 and 0xC1 could only start
    // overlong forms, and leads above 0xF4 would exceed 0x10FFFF, so they are refused like stray
    // continuation bytes.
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
    if (remaining < need + 1) {
      *code = 0xFFFD;
      return 1;
    }
    for (uint32_t i = 1; i <= need; ++i) {
      // Just the lead byte is consumed on an error, so the following bytes get their own chance.
      // E2 82 41 gives U+FFFD, U+FFFD and then 'A'.
      if ((bytes[i] & 0xC0) != 0x80) {
        *code = 0xFFFD;
        return 1;
      }
      value = (value << 6) | (bytes[i] & 0x3F);
    }
    // E2 82 AC builds 0x2, 0x82, 0x20AC and passes the minimum of 0x800; E0 80 80 builds 0 and is
    // refused as overlong.
    if (value < minimum || value > 0x10FFFF) {
      *code = 0xFFFD;
      return 1;
    }
    *code = value;
    return need + 1;
  }
  // Encodings that may use low bytes for other characters skip this shortcut and go through their
  // converter.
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
  // If the bytes convert to several characters, the first one is returned. On failure the size is
  // still returned, so the caller can step over the bytes.
  if (Decode(bytes, size, encoding, units) && !units.empty()) {
    size_t at = 0;
    *code = NextUnitCode(units.data(), units.size(), at);
  } else {
    *code = 0xFFFD;
  }
  return size;
}

// Gives the size of the next character, without converting it in 8-bit encodings other than UTF-8.
// Loops may mix it with StringCharDecode, so changes to the size rules belong in both.
uint32_t StringCharSize(const uint8_t* bytes, uint32_t remaining, TextEncoding encoding) noexcept {
  if (remaining == 0) return 0;
  const uint32_t unit = EncodingUnitSize(encoding);
  if (unit != 1 || encoding == Encoding::UTF8) return StringCharDecode(bytes, remaining, encoding, nullptr);
  if (bytes[0] < 0x80 || remaining < 2) return 1;
  const CodecInfo info = CodecOf(encoding == Encoding::ASCII ? Encoding::Unknown : encoding);
  if (info.codec == Codec::CodePage && IsDBCSLeadByteEx(info.codePage, bytes[0])) return 2;
  return 1;
}

// Looks at the bytes and not at the tag: UTF-16LE "A" is 41 00 and passes. Callers must check the
// encoding themselves, as StringConvertEncoding does.
bool StringIsSevenBit(const StringRecord* record) noexcept {
  const uint8_t* text = StringTextOf(record);
  for (uint32_t i = 0; i < StringByteLength(record); ++i)
    if (text[i] & 0x80) return false;
  return true;
}

// ---- Encodings ----------------------------------------------------------------------------

bool EncodingIsASCIICompatible(TextEncoding encoding) noexcept {
  // StringCharDecode's shortcut, the retagging in StringConvertEncoding and the choice in
  // ReconcileTarget all rest on this answer. A wrong true would let bytes be relabelled without
  // conversion.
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

RT_ENTRY TextEncoding TextEncodingFromCodePage(uint32_t codePage) noexcept {
  const EncodingTableEntry* entry = EncodingTableFindCodePage(codePage);
  return entry ? entry->encoding : Encoding::Unknown;
}

// The 16-bit ids, UTF-32 and 0xFFFF are answered before the table is consulted. 0 means no code
// page is known; Windows calls take 0 as the system code page, so test for it first.
uint32_t CodePageFromTextEncoding(TextEncoding encoding) noexcept {
  if (encoding == Encoding::Unknown) return GetACP();
  if (encoding >= 0x0100 && encoding <= 0x01FF) return 1200;
  if (encoding == Encoding::UTF16LE) return 1200;
  if (encoding == Encoding::UTF32) return 12000;
  const EncodingTableEntry* entry = EncodingTableFind(encoding);
  return entry ? entry->codePage : 0;
}

// Gives 0xFFFF when the table has no encoding for the system code page.
RT_ENTRY TextEncoding SystemTextEncodingGet() noexcept { return TextEncodingFromCodePage(GetACP()); }

// Decides from the tags alone. StringPairReconcile may choose differently because it also lets an
// empty string adopt the other's encoding.
RT_ENTRY TextEncoding TextEncodingCommon(TextEncoding a, TextEncoding b) noexcept {
  return ReconcileTarget(a, b);
}

// Replaces the content of `units`; a null record succeeds with no text. Exceptions from growing
// the buffer must stop here because the function is noexcept, and partial text is dropped.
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

// The caller owns the returned record. `lossless` false with a record means characters were
// replaced; false with null means nothing could be produced.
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

// The source's reference is used up on every path: it is either handed on as the result or
// released after the new record has been made from its bytes.
RT_ENTRY StringRecord** StringConvertEncoding(StringRecord** out, TextEncoding target,
                                              StringByValue source) noexcept {
  StringRecord* result = nullptr;
  if (!source || source->encoding == target) {
    result = source;
  } else if (source->length == 0) {
    result = StringMake(nullptr, 0, target);
    StringRelease(source);
  } else if (source->encoding == Encoding::ASCII && EncodingIsASCIICompatible(target) &&
             StringIsSevenBit(source)) {
    // 7-bit ASCII reads the same in the target: only the tag changes.
    result = StringMake(StringBytes(source), source->length, target);
    StringRelease(source);
  } else {
    std::u16string units;
    if (StringDecodeToUTF16(source, units)) {
      // A null result can mean a refused allocation or a missing converter. An unchanged count
      // points to the latter, and the result is then an empty string in the target encoding.
      const uint32_t refused = RtAllocFailureCount();
      result = StringEncodeFromUTF16(units.data(), units.size(), target, nullptr);
      // Without memory the result stays null, never an empty text that
      // would pass for the conversion of this one.
      if (!result && RtAllocFailureCount() == refused) result = StringMake(nullptr, 0, target);
    } else {
      RT_CHECK_FAILED("no converter for the string's encoding");
      result = StringMake(nullptr, 0, target);
    }
    StringRelease(source);
  }
  // With nowhere to store it, the result is released, so a null `out` does not leak the reference.
  if (out)
    *out = result;
  else
    StringRelease(result);
  return out;
}

// Converts the holders in place so that both texts share one encoding, and returns it. ASCII "abc"
// beside non-empty UTF-8 text gives UTF-8, and only the ASCII holder is changed.
RT_ENTRY TextEncoding StringPairReconcile(StringRecord** a, StringRecord** b) noexcept {
  StringRecord* ra = a ? *a : nullptr;
  StringRecord* rb = b ? *b : nullptr;
  const TextEncoding ea = StringEncodingTag(ra), eb = StringEncodingTag(rb);
  // Passing the same holder twice ends here, so it cannot be converted a second time through a
  // stale pointer.
  if (ea == eb) return ea;
  // An empty side simply takes the other's encoding.
  TextEncoding target;
  if (StringByteLength(ra) == 0)
    target = eb;
  else if (StringByteLength(rb) == 0)
    target = ea;
  else
    target = ReconcileTarget(ea, eb);
  // The holder's reference passes to the conversion, which releases it or returns it, so the
  // holder is overwritten without a release of its own. A null record stays null.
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
