/*
 * Supplies the line-ending strings, one shared line-ending object with its string operators, and a
 * conversion that rewrites the line ends within a string. The operators ignore the object passed
 * to them and work with a fresh CR LF string from LineEndingDefault, which they release
 * afterwards. The CR, LF and CR LF getters instead share kept records, made on first use.
 */
#include "text/line_endings/line_endings.h"

#include <string>

#include "core/base/check.h"
#include "core/strings/string_core.h"
#include "core/strings/string_services.h"

RT_DEFINE_BUILTIN_CLASS(EndOfLine, nullptr, nullptr, sizeof(RuntimeObject), EmptyPrivateData,
                        nullptr);

namespace {

// A kept string, released when the process ends.
struct KeptString {
  StringRecord* record = nullptr;
  ~KeptString() { StringRelease(record); }
};

// The kept record holds one reference for itself and gains another for the caller on each call.
// When the record cannot be made the result is null, and the next call tries again.
StringRecord* Kept(KeptString& kept, const char* text) {
  if (!kept.record) kept.record = StringMake(text, uint32_t(std::char_traits<char>::length(text)),
                                             Encoding::ASCII);
  if (!kept.record) return nullptr;
  kept.record->encoding = Encoding::ASCII;
  StringRetainRecord(kept.record);
  return kept.record;
}

KeptString g_cr, g_crlf, g_lf;

// There is no destructor here, unlike in KeptString, so the object's reference is held until the
// process ends.
struct KeptObject {
  RuntimeObject* object = nullptr;
};
KeptObject g_object;

uint32_t ReadUnit(const uint8_t* p, uint32_t size, bool bigEndian) {
  uint32_t v = 0;
  // The first byte is the highest in big-endian order and the lowest otherwise: 00 0A read
  // big-endian and 0A 00 read little-endian both give 10.
  for (uint32_t i = 0; i < size; ++i) v |= uint32_t(p[i]) << (8 * (bigEndian ? size - 1 - i : i));
  return v;
}

}  // namespace

RT_ENTRY StringRecord* LineEndingCR() noexcept { return Kept(g_cr, "\r"); }
RT_ENTRY StringRecord* LineEndingCRLF() noexcept { return Kept(g_crlf, "\r\n"); }
RT_ENTRY StringRecord* LineEndingLF() noexcept { return Kept(g_lf, "\n"); }
RT_ENTRY StringRecord* LineEndingDefault() noexcept { return StringMake("\r\n", 2, Encoding::ASCII); }

RT_ENTRY ClassRef* LineEndingClassRef() noexcept {
  static ClassRefStatic s;
  return ClassRefGetterEnsure(&s.ref, "EndOfLine", nullptr, 0);
}

RT_ENTRY RuntimeObject* LineEndingObjectGet() noexcept {
  if (!g_object.object) {
    RuntimeClass* cls = ClassRefResolve(LineEndingClassRef());
    if (!cls) {
      RT_CHECK_FAILED("the line-ending class does not resolve");
      return nullptr;
    }
    g_object.object = NewObject(cls);
  }
  ObjectRetain(g_object.object);
  return g_object.object;
}

RT_ENTRY StringRecord* LineEndingPlusString(RuntimeObject*, StringRecord** s) noexcept {
  StringRecord* ending = LineEndingDefault();
  StringRecord* out = nullptr;
  StringConcat(&out, &ending, s);
  StringRelease(ending);
  return out;
}

RT_ENTRY StringRecord* StringPlusLineEnding(RuntimeObject*, StringRecord** s) noexcept {
  StringRecord* ending = LineEndingDefault();
  StringRecord* out = nullptr;
  StringConcat(&out, s, &ending);
  StringRelease(ending);
  return out;
}

RT_ENTRY int32_t LineEndingCompareString(RuntimeObject*, StringRecord** s) noexcept {
  StringRecord* ending = LineEndingDefault();
  // The line ending is the left operand, so the sign tells how it orders against the string.
  const int32_t result = StringCompareCaseSensitive(&ending, s);
  StringRelease(ending);
  return result;
}

RT_ENTRY StringRecord* LineEndingsConvert(StringRecord** s, StringRecord** ending) noexcept {
  StringRecord* source = s ? *s : nullptr;
  if (!source || source->length == 0) return nullptr;
  const TextEncoding encoding = source->encoding;
  StringRecord* target = nullptr;
  if (ending && *ending) {
    StringRetainRecord(*ending);
    // The ending is brought to the source's encoding because its bytes are spliced into the output
    // as they are.
    StringConvertEncoding(&target, encoding, *ending);
  }
  const uint32_t unit = EncodingUnitSize(encoding);
  const bool big = EncodingIsBigEndian(encoding);
  const uint8_t* bytes = StringBytes(source);
  // Only whole units are scanned: 7 bytes of a two-byte encoding give 6, and the odd byte is
  // appended at the end. Going by units also keeps U+010A, stored as 0A 01 in little-endian order,
  // from being taken for a line feed.
  const uint32_t length = source->length - source->length % unit;
  const uint8_t* replacement = target ? StringBytes(target) : nullptr;
  const uint32_t replacementLength = StringByteLength(target);
  std::string out;
  try {
    out.reserve(source->length + source->length / 8);
    // Runs between line ends are copied whole.
    uint32_t run = 0;
    for (uint32_t at = 0; at < length; at += unit) {
      const uint32_t code = unit == 1 ? bytes[at] : ReadUnit(bytes + at, unit, big);
      if (code != '\r' && code != '\n') continue;
      out.append(reinterpret_cast<const char*>(bytes + run), at - run);
      out.append(reinterpret_cast<const char*>(replacement), replacementLength);
      // CR LF counts as one line end, so its LF is skipped. For a, CR, LF, b the match at 1 moves
      // on to 2 and the next run starts at 3, giving a, one ending, b. LF followed by CR gives two
      // endings.
      if (code == '\r' && at + unit < length && ReadUnit(bytes + at + unit, unit, big) == '\n') at += unit;
      run = at + unit;
    }
    out.append(reinterpret_cast<const char*>(bytes + run), length - run);
    // A trailing partial unit is kept as it was.
    out.append(reinterpret_cast<const char*>(bytes + length), source->length - length);
  } catch (...) {
    // Appending can throw when memory runs out, and an exception must not leave a noexcept
    // function; the converted ending is released on this path as well.
    StringRelease(target);
    return nullptr;
  }
  StringRelease(target);
  return StringMake(out.data(), uint32_t(out.size()), encoding);
}
