/*
 * Implements StringFactory's operations on reference-counted string records: slicing, searching,
 * splitting, replacing, case mapping, joining and export. Character forms that take a separator or
 * a find text first bring the operands to one encoding through Unified, then work on byte offsets
 * from Occurrences; byte forms compare the raw bytes without conversion. Pieces are cut by Slice,
 * which hands back the same record when the whole text is wanted, so a result may share its record
 * with the argument. Record arguments are borrowed, except by Release, and record results carry a
 * reference for the caller. Exceptions from the vectors and from Unified are caught before they
 * reach the noexcept methods.
 */
#include "core/strings/string_factory.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <cstring>
#include <string_view>
#include <initializer_list>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "core/base/ascii.h"
#include "core/strings/byte_text.h"
#include "core/strings/number_text.h"
#include "core/exceptions/raise.h"
#include "core/strings/string_core.h"
#include "core/strings/string_services.h"

namespace {

// Turns a borrowed record into an owned reference. Callers also pass null, as Unified does for its
// default third operand.
StringRecord* Retained(StringRecord* record) {
  StringRetainRecord(record);
  return record;
}

// Treats null and zero length alike; operations that answer the two differently test for null
// first.
bool IsEmpty(const StringRecord* record) { return !record || record->length == 0; }

// The bytes [begin, end) of a record: the record itself for the whole text,
// the empty ASCII string for nothing, null for a null record.
StringRecord* Slice(StringRecord* record, uint32_t begin, uint32_t end) {
  if (!record) return nullptr;
  // Tested before the empty range, so an empty record comes back as itself with its own encoding
  // instead of as the empty ASCII string.
  if (begin == 0 && end == record->length) return Retained(record);
  if (begin >= end) return StringMakeEmpty();
  return StringMake(StringBytes(record) + begin, end - begin, record->encoding);
}

// Converts every non-empty record of the holders (owned references) to one
// encoding, as a chain of concatenations would. False when a conversion ran
// out of memory (that holder is then null).
bool Unify(std::initializer_list<StringRecord**> holders) {
  bool any = false;
  TextEncoding target = Encoding::ASCII;
  for (StringRecord** h : holders) {
    if (IsEmpty(*h)) continue;
    // The first non-empty record sets the target outright; later ones widen it. The initial ASCII
    // value thus has no influence on the choice.
    target = any ? TextEncodingCommon(target, (*h)->encoding) : (*h)->encoding;
    any = true;
  }
  if (!any) return true;
  bool complete = true;
  for (StringRecord** h : holders) {
    if (IsEmpty(*h) || (*h)->encoding == target) continue;
    StringRecord* converted = nullptr;
    // The conversion takes over the old reference, so the holder is overwritten without a release.
    // After a failure it holds null and no longer refers to the old record.
    StringConvertEncoding(&converted, target, *h);
    *h = converted;
    if (!converted) complete = false;
  }
  return complete;
}

// The references taken by a character-level operation on up to three
// records, converted to one encoding; released at the end of the scope.
class Unified {
 public:
  Unified(StringRecord* a, StringRecord* b, StringRecord* c = nullptr)
      : a_(Retained(a)), b_(Retained(b)), c_(Retained(c)) {
    // A text that lost its conversion would silently take part as empty.
    if (!Unify({&a_, &b_, &c_})) {
      // A destructor does not run for an object whose constructor throws, so the references taken
      // above are dropped by hand.
      StringRelease(a_);
      StringRelease(b_);
      StringRelease(c_);
      throw std::bad_alloc();
    }
  }
  ~Unified() {
    StringRelease(a_);
    StringRelease(b_);
    StringRelease(c_);
  }
  Unified(const Unified&) = delete;
  Unified& operator=(const Unified&) = delete;
  // The accessors lend the records: they stay valid while the Unified object lives, and whoever
  // needs one longer must retain it.
  StringRecord* a() const { return a_; }
  StringRecord* b() const { return b_; }
  StringRecord* c() const { return c_; }

 private:
  StringRecord *a_, *b_, *c_;
};

// Byte offsets in `text` of the non-overlapping occurrences of `separator`,
// tried at character starts (char forms, letter case of ASCII letters
// ignored) or at every byte (exact). At most `limit` are collected.
std::vector<uint32_t> Occurrences(StringRecord* text, StringRecord* separator, bool byChars,
                                  size_t limit) {
  std::vector<uint32_t> found;
  const uint32_t n = StringByteLength(separator);
  // An empty separator must stop here: in the byte loop below, the search would resume at the same
  // position without end.
  if (!text || n == 0) return found;
  const uint8_t* bytes = StringBytes(text);
  const uint8_t* pattern = StringTextOf(separator);
  const TextEncoding encoding = text->encoding;
  auto matches = [&](uint32_t at) {
    // Written as a subtraction because at does not exceed the length, while at + n could wrap in
    // 32 bits.
    if (text->length - at < n) return false;
    if (!byChars) return std::memcmp(bytes + at, pattern, n) == 0;
    // The pattern is read in the text's encoding, so both must already share one; the
    // character-level callers see to that with Unified.
    return UnitCompare(bytes + at, n, pattern, n, encoding, true) == 0;
  };
  if (byChars) {
    // The list has one entry more than the text has characters, the last being the end of the
    // text. This is why loops here stop at size() - 1.
    const std::vector<uint32_t> starts = StringCharStarts(text);
    for (size_t i = 0; i + 1 < starts.size() && found.size() < limit; ++i) {
      const uint32_t at = starts[i];
      // Skips character starts inside the previous hit: "aa" in "aaa" is found at 0, and offset 1
      // is passed over because 1 < 0 + 2.
      if (!found.empty() && at < found.back() + n) continue;
      if (matches(at)) found.push_back(at);
    }
  } else {
    const std::string_view haystack(reinterpret_cast<const char*>(bytes), text->length);
    const std::string_view needle(reinterpret_cast<const char*>(pattern), n);
    for (size_t at = haystack.find(needle); at != std::string_view::npos && found.size() < limit;
         at = haystack.find(needle, at + n))
      found.push_back(uint32_t(at));
  }
  return found;
}

int32_t CountFields(StringRecord* record, StringRecord* separator, bool byChars) {
  // Nothing to divide counts as one field, and an out-of-memory failure below gives the same
  // answer.
  if (IsEmpty(record) || IsEmpty(separator)) return 1;
  try {
    if (byChars) {
      Unified u(record, separator);
      // Fields are one more than separators, so adjacent or trailing separators delimit empty
      // fields: "a,,b," has three commas and four fields.
      return int32_t(Occurrences(u.a(), u.b(), true, SIZE_MAX).size()) + 1;
    }
    return int32_t(Occurrences(record, separator, false, SIZE_MAX).size()) + 1;
  } catch (...) {
    return 1;
  }
}

StringRecord* FieldOf(StringRecord* text, StringRecord* separator, int32_t n, bool byChars) {
  if (!text) return nullptr;
  if (n < 1) return StringMakeEmpty();
  if (IsEmpty(separator)) return n == 1 ? Retained(text) : StringMakeEmpty();
  // Field n ends at the n-th separator at the latest, so the search can stop after n hits.
  const std::vector<uint32_t> at = Occurrences(text, separator, byChars, size_t(n));
  if (size_t(n) > at.size() + 1) return StringMakeEmpty();
  // For "a,bc,d" the separators are at 1 and 4. Field 2 begins at 1 + 1 = 2 and ends at 4, giving
  // "bc"; field 3 begins at 5 and, with no further separator, runs to the end of the text.
  const uint32_t begin = n == 1 ? 0 : at[size_t(n) - 2] + separator->length;
  const uint32_t end = size_t(n) - 1 < at.size() ? at[size_t(n) - 1] : text->length;
  return Slice(text, begin, end);
}

// Exact bytes: one pass counts the occurrences and a second writes the
// result, so that nothing but the result is allocated.
StringRecord* ReplaceBytesIn(StringRecord* source, StringRecord* find, StringRecord* replacement,
                             bool all) {
  const uint8_t* s = StringBytes(source);
  const uint32_t length = source->length;
  const uint8_t* pattern = StringBytes(find);
  const uint32_t n = find->length;
  uint64_t hits = 0;
  // The search resumes behind the whole match, so hits do not overlap. The find text must not be
  // empty, or at + n would not advance; ReplaceBytes filters that case out.
  for (uint32_t at = ByteTextFind(s, length, 0, pattern, n); at != UINT32_MAX;
       at = ByteTextFind(s, length, at + n, pattern, n)) {
    ++hits;
    if (!all) break;
  }
  if (hits == 0) return Retained(source);
  const uint32_t r = StringByteLength(replacement);
  // When the replacement is shorter, r - n wraps, but the sum modulo 2^64 still comes out right:
  // length 10 with 2 hits, n = 3 and r = 1 gives 10 - 4 = 6.
  const uint64_t total = uint64_t(length) + hits * (uint64_t(r) - n);
  if (total > 0x7FFFFFF0u) return nullptr;
  StringRecord* result = StringMake(nullptr, uint32_t(total), source->encoding);
  if (!result) return nullptr;
  uint8_t* w = StringBytes(result);
  uint32_t from = 0;
  for (uint64_t k = 0; k < hits; ++k) {
    // Repeats the searches of the counting pass from the same positions, so it finds the same
    // hits. The loop is bounded by their count and therefore does not see the not-found value.
    const uint32_t hit = ByteTextFind(s, length, from, pattern, n);
    std::memcpy(w, s + from, hit - from);
    w += hit - from;
    // The replacement may be null, which counts as empty; the test keeps its bytes from being
    // asked for then.
    if (r) std::memcpy(w, StringBytes(replacement), r);
    w += r;
    from = hit + n;
  }
  std::memcpy(w, s + from, length - from);
  return result;
}

StringRecord* ReplaceIn(StringRecord* source, StringRecord* find, StringRecord* replacement,
                        bool byChars, bool all) {
  // Below this line the operands must share one encoding, because offsets, pattern length and
  // replacement bytes are used without conversion.
  if (!byChars) return ReplaceBytesIn(source, find, replacement, all);
  const size_t limit = all ? SIZE_MAX : 1;
  const std::vector<uint32_t> at = Occurrences(source, find, byChars, limit);
  if (at.empty()) return Retained(source);
  const uint32_t n = find->length;
  const uint32_t r = StringByteLength(replacement);
  // Uses the same wrapping arithmetic as ReplaceBytesIn: a negative change in length per hit
  // cancels out modulo 2^64.
  const uint64_t total = uint64_t(source->length) + at.size() * (uint64_t(r) - n);
  if (total > 0x7FFFFFF0u) return nullptr;
  StringRecord* result = StringMake(nullptr, uint32_t(total), source->encoding);
  if (!result) return nullptr;
  uint8_t* w = StringBytes(result);
  const uint8_t* s = StringBytes(source);
  uint32_t from = 0;
  for (uint32_t hit : at) {
    std::memcpy(w, s + from, hit - from);
    w += hit - from;
    if (r) std::memcpy(w, StringBytes(replacement), r);
    w += r;
    from = hit + n;
  }
  std::memcpy(w, s + from, source->length - from);
  return result;
}

// Maps a record's case through UTF-16 (ICU, root locale).
StringRecord* CaseMap(StringRecord* record, bool upper) {
  if (!record) return nullptr;
  if (record->length == 0) return Retained(record);
  if (record->encoding == Encoding::ASCII) {
    StringRecord* result = StringMake(StringBytes(record), record->length, Encoding::ASCII);
    if (!result) return nullptr;
    uint8_t* p = StringBytes(result);
    // ASCII letters map one to one, so the copy can be changed in place without going through ICU.
    for (uint32_t i = 0; i < result->length; ++i) p[i] = upper ? AsciiToUpper(p[i]) : AsciiToLower(p[i]);
    return result;
  }
  try {
    std::u16string units;
    // Text that cannot be decoded is handed back unchanged rather than as a failure.
    if (!StringDecodeToUTF16(record, units)) return Retained(record);
    // Case mapping can lengthen a text, as when the German sharp s becomes "SS". The 8 spare units
    // absorb small growth and also keep the buffer non-empty.
    std::u16string mapped(units.size() + 8, u'\0');
    for (int attempt = 0; attempt < 2; ++attempt) {
      UErrorCode status = U_ZERO_ERROR;
      UChar* dest = reinterpret_cast<UChar*>(&mapped[0]);
      const UChar* src = reinterpret_cast<const UChar*>(units.data());
      const int32_t n = upper ? u_strToUpper(dest, int32_t(mapped.size()), src,
                                             int32_t(units.size()), "", &status)
                              : u_strToLower(dest, int32_t(mapped.size()), src,
                                             int32_t(units.size()), "", &status);
      // On overflow ICU reports the full length needed, so the second attempt gets a buffer that
      // fits, with one unit for the terminator.
      if (status == U_BUFFER_OVERFLOW_ERROR) {
        mapped.assign(size_t(n) + 1, u'\0');
        continue;
      }
      if (U_FAILURE(status)) return Retained(record);
      // Cuts off the spare units, which would otherwise be encoded as trailing zero characters.
      mapped.resize(size_t(n));
      break;
    }
    bool lossless = true;
    StringRecord* result =
        StringEncodeFromUTF16(mapped.data(), mapped.size(), record->encoding, &lossless);
    if (result && lossless) return result;
    // A mapped character the encoding cannot hold: UTF-8 holds them all.
    StringRelease(result);
    // The result then has a different encoding from the argument, so callers cannot rely on case
    // mapping to keep it.
    return StringEncodeFromUTF16(mapped.data(), mapped.size(), Encoding::UTF8, nullptr);
  } catch (...) {
    return nullptr;
  }
}

// Walks the code points of a byte range whose ends are character starts. It holds its own
// reference, so the caller may release the record while scanning. Next returns 0 past the end,
// which a zero character in the text could also give; AtEnd is what tells them apart.
class RecordScanner final : public CodePointScanner {
 public:
  RecordScanner(StringRecord* record, uint32_t begin, uint32_t end)
      : record_(Retained(record)), at_(begin), end_(end) {}
  ~RecordScanner() override { StringRelease(record_); }
  bool AtEnd() noexcept override { return at_ >= end_; }
  uint32_t Next() noexcept override {
    if (at_ >= end_) return 0;
    uint32_t code = 0;
    at_ += StringCharDecode(StringBytes(record_) + at_, end_ - at_, record_->encoding, &code);
    return code;
  }

 private:
  StringRecord* record_;
  uint32_t at_, end_;
};

// Adds nothing to the base class, whose methods are defined below; it is the concrete type that
// StringFactoryGet constructs.
class DefaultStringFactory final : public StringFactory {};

}  // namespace

// ---- Slots ---------------------------------------------------------------------------

StringRecord* StringFactory::Make(const void* bytes, TextEncoding encoding,
                                  uint32_t length) noexcept {
  // The encoding and length arguments change places between this slot and StringMake.
  return StringMake(bytes, length, encoding);
}

StringRecord* StringFactory::Retain(StringRecord* record) noexcept { return Retained(record); }

void StringFactory::Release(StringRecord* record) noexcept { StringRelease(record); }

int32_t StringFactory::CharCount(StringRecord* record) noexcept {
  if (IsEmpty(record)) return 0;
  const uint8_t* text = StringBytes(record);
  int32_t count = 0;
  // Character widths vary, so the count takes a walk over the whole text: a two-byte UTF-8
  // character followed by "a" is 3 bytes but 2 characters.
  for (uint32_t at = 0; at < record->length; ++count)
    at += StringCharSize(text + at, record->length - at, record->encoding);
  return count;
}

int32_t StringFactory::ByteCount(StringRecord* record) noexcept {
  return int32_t(StringByteLength(record));
}

const char* StringFactory::TextPointerOf(StringRecord* record, uint32_t* byteCount) noexcept {
  if (byteCount) *byteCount = StringByteLength(record);
  return reinterpret_cast<const char*>(StringTextOf(record));
}

StringRecord* StringFactory::CharsMid(StringRecord* record, int32_t start, int32_t count) noexcept {
  if (!record) return nullptr;
  if (count <= 0) return StringMakeEmpty();
  try {
    const std::vector<uint32_t> starts = StringCharStarts(record);
    const size_t chars = starts.size() - 1;
    // A start below 1 is moved to the first character without shortening the count: start -2 with
    // count 3 still gives characters 1 to 3.
    const size_t first = start < 1 ? 0 : size_t(start - 1);
    if (first >= chars) return StringMakeEmpty();
    // Comparing the count with what remains avoids adding first. With 5 characters, start 4 and
    // count 10, first is 3, 2 remain, and last becomes 5.
    const size_t last = size_t(count) < chars - first ? first + size_t(count) : chars;
    return Slice(record, starts[first], starts[last]);
  } catch (...) {
    return nullptr;
  }
}

StringRecord* StringFactory::BytesMid(StringRecord* record, int32_t start, int32_t count) noexcept {
  if (!record) return nullptr;
  if (count <= 0) return StringMakeEmpty();
  const uint32_t first = start < 1 ? 0 : uint32_t(start - 1);
  if (first >= record->length) return StringMakeEmpty();
  const uint32_t rest = record->length - first;
  // The cut may fall inside a multibyte character; the piece keeps the record's encoding tag all
  // the same.
  return Slice(record, first, first + (uint32_t(count) < rest ? uint32_t(count) : rest));
}

StringRecord* StringFactory::CaseMapUpper(StringRecord* record) noexcept { return CaseMap(record, true); }

StringRecord* StringFactory::CaseMapLower(StringRecord* record) noexcept {
  return CaseMap(record, false);
}

int32_t StringFactory::IntegerQuery(StringRecord* record) noexcept {
  if (IsEmpty(record)) return 0;
  char buffer[64];
  // Export terminates the text and cuts it to the buffer, so at most 63 bytes of UTF-8 reach the
  // number parser.
  Export(record, buffer, sizeof buffer, Encoding::UTF8);
  return CTextToInteger(buffer);
}

int32_t StringFactory::FindChars(StringRecord* source, StringRecord* pattern,
                                 int32_t start) noexcept {
  // StringFindInRecord takes the start first, whereas this slot takes it last.
  return StringFindInRecord(start, source, pattern, true, true);
}

int32_t StringFactory::FindBytes(StringRecord* source, StringRecord* pattern,
                                 int32_t start) noexcept {
  return StringFindInRecord(start, source, pattern, false, false);
}

StringRecord* StringFactory::Join(StringJoinGetter getter, void* array, int32_t upperBound,
                                  StringRecord* separator) noexcept {
  // The upper bound is the last index, not a count: 2 means three elements. A negative bound, the
  // empty array, gives null.
  if (!getter || upperBound < 0) return nullptr;
  std::vector<StringRecord*> slices;
  StringRecord* result = nullptr;
  try {
    // Elements and the separators between them make 2 * upperBound + 1 slices, 5 for an upper
    // bound of 2. The reservation is capped at 2048; larger arrays let the vector grow.
    slices.reserve(upperBound < 1024 ? size_t(upperBound) * 2 + 1 : 2048);
    // A reference that could not be stored would be lost with the vector.
    auto keep = [&slices](StringRecord* record) {
      try {
        slices.push_back(record);
      } catch (...) {
        StringRelease(record);
        throw;
      }
    };
    // The getter can raise, so a mark is taken before the first call and checked after each one. A
    // raise abandons the join and drops the references gathered so far.
    const uint32_t mark = RaiseMark();
    for (int32_t i = 0; i <= upperBound; ++i) {
      if (i > 0) keep(Retained(separator));
      // The getter's result is kept as an owned reference and released with the others at the end.
      keep(getter(array, i));
      if (RaisedSince(mark)) {
        for (StringRecord* p : slices) StringRelease(p);
        return nullptr;
      }
    }
    // One common encoding, as successive concatenations would give.
    bool any = false;
    TextEncoding target = Encoding::ASCII;
    uint64_t total = 0;
    for (StringRecord* p : slices) {
      if (IsEmpty(p)) continue;
      target = any ? TextEncodingCommon(target, p->encoding) : p->encoding;
      any = true;
    }
    // Iterates by reference, because the conversion takes over the old record and the converted
    // one must replace it in the vector.
    for (StringRecord*& p : slices) {
      if (IsEmpty(p) || p->encoding == target) continue;
      StringRecord* converted = nullptr;
      StringConvertEncoding(&converted, target, p);
      p = converted;
    }
    // Lengths are added after the conversion, since changing the encoding can change the byte
    // count; the 64-bit sum cannot wrap before the limit is tested.
    for (StringRecord* p : slices) total += StringByteLength(p);
    if (total <= 0x7FFFFFF0u) result = StringMake(nullptr, uint32_t(total), target);
    if (result) {
      uint8_t* w = StringBytes(result);
      for (StringRecord* p : slices) {
        if (IsEmpty(p)) continue;
        std::memcpy(w, StringBytes(p), p->length);
        w += p->length;
      }
    }
  } catch (...) {
    StringRelease(result);
    result = nullptr;
  }
  // Reached after success and after an exception alike; only the early return for a raise releases
  // the slices itself.
  for (StringRecord* p : slices) StringRelease(p);
  return result;
}

StringRecord* StringFactory::Trim(StringRecord* record, bool left, bool right) noexcept {
  if (IsEmpty(record)) return Retained(record);
  const uint8_t* text = StringBytes(record);
  const uint32_t length = record->length;
  uint32_t begin = 0, end = length;
  uint32_t at = 0;
  bool seen = false;
  // One pass: the first non-blank character fixes begin, the last fixes end.
  uint32_t firstKept = length, lastKeptEnd = 0;
  while (at < length) {
    uint32_t code = 0;
    const uint32_t size = StringCharDecode(text + at, length - at, record->encoding, &code);
    // Uses Unicode's white space property, so blanks beyond ASCII, such as the no-break space, are
    // trimmed too.
    if (!u_isUWhiteSpace(UChar32(code))) {
      if (!seen) firstKept = at;
      seen = true;
      // Moves on with each non-blank character, so inner blanks are kept. For "  ab " the first
      // kept offset is 2 and the last kept end is 4: trimming the left gives "ab ", both sides
      // "ab".
      lastKeptEnd = at + size;
    }
    at += size;
  }
  // A text of blanks alone has no kept range; it becomes empty unless neither side was to be
  // trimmed.
  if (!seen) return (left || right) ? StringMakeEmpty() : Retained(record);
  if (left) begin = firstKept;
  if (right) end = lastKeptEnd;
  return Slice(record, begin, end);
}

StringRecord* StringFactory::CharFromCode(uint32_t code, TextEncoding encoding) noexcept {
  // With no known encoding the code is a raw byte, stored as it is, so values above 0xFF have no
  // form here.
  if (encoding == Encoding::Unknown) {
    if (code > 0xFF) return nullptr;
    const uint8_t byte = uint8_t(code);
    return StringMake(&byte, 1, Encoding::Unknown);
  }
  if (code > 0x10FFFF) return nullptr;
  char16_t units[2];
  size_t n = 1;
  if (code >= 0x10000) {
    // Splits a code beyond the 16-bit range into a surrogate pair: 0x1F600 less 0x10000 is 0xF600,
    // which gives 0xD83D and 0xDE00.
    units[0] = char16_t(0xD800 + ((code - 0x10000) >> 10));
    units[1] = char16_t(0xDC00 + ((code - 0x10000) & 0x3FF));
    n = 2;
  } else {
    units[0] = char16_t(code);
  }
  bool lossless = true;
  StringRecord* result = StringEncodeFromUTF16(units, n, encoding, &lossless);
  // Unlike case mapping, this does not fall back to UTF-8: the caller asked for one encoding, and
  // a character it cannot hold gives null.
  if (!lossless) {
    StringRelease(result);
    return nullptr;
  }
  return result;
}

StringRecord* StringFactory::FromValue(int32_t value) noexcept {
  char buffer[72];
  // The magnitude is formed in unsigned 64-bit arithmetic because the lowest int32_t has no
  // positive counterpart: -2147483648 becomes 2147483648 without signed overflow.
  const int n = NumberTextDecimal(buffer, value < 0 ? 0 - uint64_t(int64_t(value)) : uint64_t(value),
                                  value < 0);
  return StringMake(buffer, uint32_t(n), Encoding::ASCII);
}

// The content is not looked at, so "0" and "false" count as true.
bool StringFactory::BooleanQuery(StringRecord* record) noexcept { return !IsEmpty(record); }

int32_t StringFactory::CompareWithFlags(StringRecord* a, StringRecord* b, int32_t ignoreCase,
                                        int32_t /*reserved*/) noexcept {
  return ignoreCase ? StringCompare(&a, &b) : StringCompareCaseSensitive(&a, &b);
}

int32_t StringFactory::Compare(StringRecord* a, StringRecord* b) noexcept {
  // Gives the same order as CompareWithFlags with a non-zero ignoreCase.
  return StringCompare(&a, &b);
}

int32_t StringFactory::Export(StringRecord* record, void* buffer, int32_t capacity,
                              TextEncoding encoding) noexcept {
  // The terminator is one unit of the target encoding, so its size varies with the encoding.
  const uint32_t zero = EncodingUnitSize(encoding);
  // The conversion consumes a reference, so an own one is taken first; the borrowed argument stays
  // untouched.
  StringRecord* text = Retained(record);
  if (text && text->encoding != encoding) {
    StringRecord* converted = nullptr;
    StringConvertEncoding(&converted, encoding, text);
    text = converted;
  }
  const uint32_t length = StringByteLength(text);
  int32_t result = 0;
  // A null buffer asks for the size, terminator included; a filled buffer reports the bytes
  // without it. For "abc" in UTF-8 that is 4, then 3. A capacity too small for the terminator, or
  // negative, writes nothing and gives 0.
  if (!buffer) {
    result = int32_t(length + zero);
  } else if (capacity >= int32_t(zero)) {
    // The text is always terminated: a text that does not fit is cut at the
    // last whole character that leaves room for the zero.
    const uint32_t room = uint32_t(capacity) - zero;
    uint32_t n = length;
    if (n > room) {
      const uint8_t* bytes = StringBytes(text);
      n = 0;
      while (n < room) {
        const uint32_t size = StringCharSize(bytes + n, length - n, text->encoding);
        // A character that would pass the limit is left out whole: "a" followed by a two-byte
        // character, with capacity 3, leaves room for 2 bytes, so just "a" is copied.
        if (n + size > room) break;
        n += size;
      }
    }
    auto* out = static_cast<uint8_t*>(buffer);
    if (n) std::memcpy(out, StringBytes(text), n);
    std::memset(out + n, 0, zero);
    result = int32_t(n);
  }
  StringRelease(text);
  return result;
}

CodePointScanner* StringFactory::CodePointScannerNew(StringRecord* record, int32_t start,
                                                     int32_t count) noexcept {
  try {
    const std::vector<uint32_t> starts = StringCharStarts(record);
    const size_t chars = starts.size() - 1;
    const size_t first = start < 1 ? 0 : (size_t(start - 1) < chars ? size_t(start - 1) : chars);
    // A negative count means up to the end. With 10 characters, start 3 and count 2, first is 2
    // and last is 4; a start past the end gives an empty range.
    const size_t last = count < 0 || size_t(count) >= chars - first ? chars : first + size_t(count);
    return new (std::nothrow) RecordScanner(record, starts[first], starts[last]);
  } catch (...) {
    return nullptr;
  }
}

intptr_t StringFactory::ValueQuery(intptr_t word) noexcept { return word; }

StringRecord* StringFactory::LeftChars(StringRecord* record, int32_t n) noexcept {
  if (!record) return nullptr;
  if (n <= 0) return StringMakeEmpty();
  return CharsMid(record, 1, n);
}

StringRecord* StringFactory::LeftBytes(StringRecord* record, int32_t n) noexcept {
  if (!record) return nullptr;
  if (n <= 0) return StringMakeEmpty();
  return Slice(record, 0, uint32_t(n) < record->length ? uint32_t(n) : record->length);
}

StringRecord* StringFactory::RightChars(StringRecord* record, int32_t n) noexcept {
  if (!record) return nullptr;
  if (n <= 0) return StringMakeEmpty();
  try {
    const std::vector<uint32_t> starts = StringCharStarts(record);
    const size_t chars = starts.size() - 1;
    const size_t take = size_t(n) < chars ? size_t(n) : chars;
    // For 5 characters and n = 2 the slice begins at starts[3]. An n of at least the character
    // count begins at 0 and so returns the record itself.
    return Slice(record, starts[chars - take], record->length);
  } catch (...) {
    return nullptr;
  }
}

StringRecord* StringFactory::RightBytes(StringRecord* record, int32_t n) noexcept {
  if (!record) return nullptr;
  if (n <= 0) return StringMakeEmpty();
  const uint32_t take = uint32_t(n) < record->length ? uint32_t(n) : record->length;
  return Slice(record, record->length - take, record->length);
}

StringRecord* StringFactory::CharsFrom(StringRecord* record, int32_t start) noexcept {
  if (!record) return nullptr;
  try {
    const std::vector<uint32_t> starts = StringCharStarts(record);
    const size_t chars = starts.size() - 1;
    // A start past the end is clamped to the final entry of the list, the text's end, which makes
    // Slice return an empty string.
    const size_t first = start < 1 ? 0 : (size_t(start - 1) < chars ? size_t(start - 1) : chars);
    return Slice(record, starts[first], record->length);
  } catch (...) {
    return nullptr;
  }
}

StringRecord* StringFactory::BytesFrom(StringRecord* record, int32_t start) noexcept {
  if (!record) return nullptr;
  const uint32_t first = start < 1 ? 0 : uint32_t(start - 1);
  return Slice(record, first < record->length ? first : record->length, record->length);
}

int32_t StringFactory::FieldCount(StringRecord* record, StringRecord* separator) noexcept {
  return CountFields(record, separator, true);
}

int32_t StringFactory::FieldCountBytes(StringRecord* record, StringRecord* separator) noexcept {
  return CountFields(record, separator, false);
}

StringRecord* StringFactory::NthField(StringRecord* record, StringRecord* separator,
                                      int32_t n) noexcept {
  try {
    // Empty operands go straight to FieldOf, which settles them without a comparison, so no common
    // encoding is needed.
    if (IsEmpty(separator) || IsEmpty(record)) return FieldOf(record, separator, n, true);
    Unified u(record, separator);
    // The field has the common encoding, which may differ from the record's. It holds its own
    // reference and so outlives u.
    return FieldOf(u.a(), u.b(), n, true);
  } catch (...) {
    return nullptr;
  }
}

StringRecord* StringFactory::NthFieldBytes(StringRecord* record, StringRecord* separator,
                                           int32_t n) noexcept {
  try {
    return FieldOf(record, separator, n, false);
  } catch (...) {
    return nullptr;
  }
}

namespace {
StringRecord* ReplaceChars(StringRecord* source, StringRecord* find, StringRecord* replacement,
                           bool all) {
  if (!source) return nullptr;
  if (IsEmpty(find) || IsEmpty(source)) return Retained(source);
  try {
    Unified u(source, find, replacement);
    // Even without a hit the result is the unified source, so a find text or replacement in
    // another encoding can change the encoding of the result.
    return ReplaceIn(u.a(), u.b(), u.c(), true, all);
  } catch (...) {
    return nullptr;
  }
}
StringRecord* ReplaceBytes(StringRecord* source, StringRecord* find, StringRecord* replacement,
                           bool all) {
  if (!source) return nullptr;
  // Keeps an empty find text away from ReplaceBytesIn, whose search moves forward by the length of
  // that text.
  if (IsEmpty(find) || IsEmpty(source)) return Retained(source);
  try {
    return ReplaceIn(source, find, replacement, false, all);
  } catch (...) {
    return nullptr;
  }
}
}  // namespace

StringRecord* StringFactory::ReplaceFirst(StringRecord* source, StringRecord* find,
                                          StringRecord* replacement) noexcept {
  return ReplaceChars(source, find, replacement, false);
}

StringRecord* StringFactory::ReplaceFirstBytes(StringRecord* source, StringRecord* find,
                                               StringRecord* replacement) noexcept {
  return ReplaceBytes(source, find, replacement, false);
}

StringRecord* StringFactory::ReplaceAll(StringRecord* source, StringRecord* find,
                                        StringRecord* replacement) noexcept {
  return ReplaceChars(source, find, replacement, true);
}

StringRecord* StringFactory::ReplaceAllBytes(StringRecord* source, StringRecord* find,
                                             StringRecord* replacement) noexcept {
  return ReplaceBytes(source, find, replacement, true);
}

namespace {
void SplitRecord(StringRecord* source, StringRecord* separator, StringSplitCallback callback,
                 void* context, bool byChars) {
  // An empty source yields no slices: the callback is not called at all.
  if (IsEmpty(source) || !callback) return;
  try {
    // The byte form passes no separator here, so the source alone sets the encoding and nothing is
    // converted; below it works on the original arguments.
    Unified u(source, byChars ? separator : nullptr);
    StringRecord* text = byChars ? u.a() : source;
    // The ranges are complete before the first callback, so running out of memory while gathering
    // them is reported before any slice is delivered.
    std::vector<std::pair<uint32_t, uint32_t>> ranges;
    if (IsEmpty(separator)) {
      // No separator: every character (byte) is a slice.
      if (byChars) {
        const std::vector<uint32_t> starts = StringCharStarts(text);
        for (size_t i = 0; i + 1 < starts.size(); ++i) ranges.emplace_back(starts[i], starts[i + 1]);
      } else {
        for (uint32_t i = 0; i < text->length; ++i) ranges.emplace_back(i, i + 1);
      }
    } else {
      StringRecord* sep = byChars ? u.b() : separator;
      uint32_t from = 0;
      for (uint32_t at : Occurrences(text, sep, byChars, SIZE_MAX)) {
        ranges.emplace_back(from, at);
        from = at + sep->length;
      }
      // The remainder is added even when empty, so a text without the separator gives one slice,
      // itself. "a,,b" gives the ranges 0-1, 2-2 and 3-4, the middle one empty.
      ranges.emplace_back(from, text->length);
    }
    const uint32_t mark = RaiseMark();
    for (const auto& range : ranges) {
      StringRecord* slice = Slice(text, range.first, range.second);
      // The slice is lent for the duration of the call and released afterwards, so a callback that
      // keeps it must retain it. A null slice reports a failure and ends the split.
      callback(context, slice);
      if (!slice) return;
      StringRelease(slice);
      // Checked after the release, so a callback that raises stops the remaining slices without
      // leaking the current one.
      if (RaisedSince(mark)) break;
    }
  } catch (...) {
    callback(context, nullptr);
  }
}
}  // namespace

void StringFactory::Split(StringRecord* source, StringRecord* separator,
                          StringSplitCallback callback, void* context) noexcept {
  SplitRecord(source, separator, callback, context, true);
}

void StringFactory::SplitBytes(StringRecord* source, StringRecord* separator,
                               StringSplitCallback callback, void* context) noexcept {
  SplitRecord(source, separator, callback, context, false);
}

uint32_t StringFactory::FirstCharCode(StringRecord* record) noexcept {
  // No character gives 0, the same value that a leading zero character has.
  if (IsEmpty(record)) return 0;
  uint32_t code = 0;
  StringCharDecode(StringBytes(record), record->length, record->encoding, &code);
  return code;
}

const char* StringFactory::OwnTextIfEncoded(StringRecord* record, TextEncoding encoding) noexcept {
  // The tags must be equal: an ASCII record asked for as UTF-8 gives null although its bytes would
  // serve. The pointer leads into the record and is good only as long as the record is held.
  if (!record || record->encoding != encoding) return nullptr;
  return reinterpret_cast<const char*>(StringBytes(record));
}

RT_ENTRY StringFactory* StringFactoryGet() noexcept {
  // Made on first use in static storage and never destroyed: strings are
  // still released while static destructors run.
  alignas(DefaultStringFactory) static unsigned char storage[sizeof(DefaultStringFactory)];
  // C++ initializes a function-local static once even when threads arrive together, and placement
  // new into raw storage registers no destructor to run at exit.
  static StringFactory* const factory = new (storage) DefaultStringFactory();
  return factory;
}
