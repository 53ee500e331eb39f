/*
 * Implements the operations on reference-counted strings held in slots, where a null slot reads as
 * the empty string. Results leave through one of two routes: Deliver fills an out holder, and
 * Replace swaps the record of a live holder and releases the old one. New text is built before an
 * old record is released, so a source may alias its target. Parameters of type StringByValue hand
 * their reference to the function, which stores or releases it. Texts of different encodings are
 * brought to a common one before they are joined, and before they are compared unless their bytes
 * can be compared as they stand.
 */
#include "core/strings/string_core.h"

#include <windows.h>

#include <emmintrin.h>

#include <cstring>
#include <new>

#include "core/base/check.h"
#include "core/strings/byte_text.h"
#include "core/strings/owned_string.h"
#include "core/strings/string_factory.h"
#include "core/strings/string_services.h"
#include "core/base/memory.h"

namespace {

// The text of a null string: zero bytes enough to end text of any unit size.
const uint8_t kEmptyText[4] = {0, 0, 0, 0};
// Handed out by StringWritableByteAt when there is no byte to give.
uint8_t g_scratchByte = 0;

// Makes a null holder look like a holder of a null string, so that callers have one case to test
// instead of two.
StringRecord* Held(StringRecord** holder) { return holder ? *holder : nullptr; }
bool IsEmpty(const StringRecord* record) { return !record || record->length == 0; }

// Stores a result in an out holder. When the out holder is also one of the
// inputs, its old record is released after the store (the result may be
// that very record with one more reference).
StringRecord** Deliver(StringRecord** out, StringRecord* result, StringRecord** in1 = nullptr,
                       StringRecord** in2 = nullptr) {
  // Without a holder nobody could own the result, so its reference is dropped here.
  if (!out) {
    StringRelease(result);
    return nullptr;
  }
  // An `out` that is no input may be raw storage: its old content is neither read nor released, so
  // it must not own a record. Callers that allow writing over an input have to name that input
  // here, or its reference would be lost.
  if (out == in1 || out == in2) {
    StringRecord* old = *out;
    *out = result;
    // In StringConcat(&s, &s, &t) with an empty t the result is s's own record with one more
    // reference; this release brings the count back to what it was.
    StringRelease(old);
  } else {
    *out = result;
  }
  return out;
}

// Replaces the holder's record, releasing the old one last.
void Replace(StringRecord** holder, StringRecord* record) {
  // Storing first means that the holder never shows a released record, and `record` may be the
  // held one as long as it carries a reference of its own.
  StringRecord* old = *holder;
  *holder = record;
  StringRelease(old);
}

// The added reference belongs to whoever receives the return value, usually Deliver or Replace.
StringRecord* Retained(StringRecord* record) {
  StringRetainRecord(record);
  return record;
}

// Reads the code unit at byte offset `at` of text in an encoding of `unit`
// bytes per unit.
uint32_t UnitAt(const uint8_t* text, uint32_t at, uint32_t unit, bool bigEndian) {
  if (unit == 1) return text[at];
  // Both byte orders give the same unit value: the bytes 00 41 read as big-endian and 41 00 read
  // as little-endian are both 0x41. The caller must make sure that `unit` bytes are there from
  // `at` on.
  uint32_t value = 0;
  for (uint32_t i = 0; i < unit; ++i) {
    const uint32_t byte = text[at + i];
    value |= bigEndian ? byte << (8 * (unit - 1 - i)) : byte << (8 * i);
  }
  return value;
}

bool IsSpaceOrTab(uint32_t unit) { return unit == 0x20 || unit == 0x09; }

}  // namespace

// ---- Internal helpers -------------------------------------------------------------

namespace {

// Most records are made for short texts (a line, a word, a field), where
// the call of the C run time's memcpy costs more than the copy: up to 64
// bytes move in a few overlapping loads and stores, all loads first.
void CopyShortText(uint8_t* to, const uint8_t* from, uint32_t n) {
  if (n > 64) {
    std::memcpy(to, from, n);
  } else if (n >= 16) {
    auto load = [](const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
    auto store = [](uint8_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); };
    // The two 16-byte blocks overlap when n is below 32: for n = 20 they cover bytes 0 to 15 and 4
    // to 19, so no byte loop is needed for the rest.
    const __m128i head = load(from), tail = load(from + n - 16);
    // Above 32 bytes the outer blocks leave a gap. For n = 40 they cover 0 to 15 and 24 to 39, and
    // the inner ones add 16 to 31 and 8 to 23.
    if (n > 32) {
      const __m128i second = load(from + 16), third = load(from + n - 32);
      store(to + 16, second);
      store(to + n - 32, third);
    }
    store(to, head);
    store(to + n - 16, tail);
  } else if (n >= 8) {
    // The same overlap with 8-byte words: for n = 10 they cover bytes 0 to 7 and 2 to 9.
    uint64_t head, tail;
    std::memcpy(&head, from, 8);
    std::memcpy(&tail, from + n - 8, 8);
    std::memcpy(to, &head, 8);
    std::memcpy(to + n - 8, &tail, 8);
  } else {
    for (uint32_t i = 0; i < n; ++i) to[i] = from[i];
  }
}

}  // namespace

// With null `bytes` the length is only reserved and the caller must fill the text, as the appends
// and StringConcat do. A failed allocation gives null, which holders read as the empty string.
StringRecord* StringMake(const void* bytes, uint32_t length, TextEncoding encoding) noexcept {
  StringRecord* record = StringRecordAllocate(length);
  if (!record) return nullptr;
  if (bytes && length) CopyShortText(StringBytes(record), static_cast<const uint8_t*>(bytes), length);
  record->encoding = encoding;
  return record;
}

// A real record of length zero. Functions here that return null for a null source use it to tell
// "nothing left" from "no string".
StringRecord* StringMakeEmpty() noexcept { return StringMake(nullptr, 0, Encoding::ASCII); }

const uint8_t* StringTextOf(const StringRecord* record) noexcept {
  return record ? StringBytes(record) : kEmptyText;
}

// ---- Holders ----------------------------------------------------------------------

RT_ENTRY void StringHolderConstruct(StringRecord** holder) noexcept {
  // The slot is treated as raw storage: whatever it holds is overwritten without a release.
  if (holder) *holder = nullptr;
}

RT_ENTRY void StringHolderCopy(StringRecord** holder, StringRecord** source) noexcept {
  // A copy into itself would add a reference nobody owns.
  if (holder && holder != source) *holder = Retained(Held(source));
}

RT_ENTRY void StringHolderFromRecord(StringRecord** holder, StringRecordRef record) noexcept {
  if (holder) *holder = Retained(record);
}

RT_ENTRY void StringHolderTake(StringRecord** holder, StringRecord** source) noexcept {
  // The reference changes hands without a change of count. The old content of `holder` is not
  // released, which is the difference from StringHolderMove, so this is for a slot that owns
  // nothing yet.
  if (!holder || holder == source) return;
  *holder = Held(source);
  if (source) *source = nullptr;
}

RT_ENTRY void StringHolderMove(StringRecord** holder, StringRecord** source) noexcept {
  // Into itself: releasing first would leave a freed pointer in the holder.
  if (!holder || holder == source) return;
  // When two holders share one record, the release in Replace drops the target's old reference and
  // the moved one stays, so the record survives.
  StringRecord* moved = Held(source);
  if (source) *source = nullptr;
  Replace(holder, moved);
}

RT_ENTRY void StringHolderAdopt(StringRecord** holder, StringByValue record) noexcept {
  // The reference belongs to this function from the call on, so it is released even when there is
  // no slot to keep it.
  if (!holder) {
    StringRelease(record);
    return;
  }
  Replace(holder, record);
}

RT_ENTRY void StringHolderDestroy(StringRecord** holder) noexcept {
  if (!holder) return;
  // Clearing the slot before the release makes a second call on the same holder do nothing more
  // than release null.
  StringRecord* record = *holder;
  *holder = nullptr;
  StringRelease(record);
}

RT_ENTRY StringRecord** StringFromCString(StringRecord** out, const char* text,
                                          TextEncoding encoding) noexcept {
  // A null text gives the null string, while "" gives a record of length zero.
  StringRecord* result = text ? StringMake(text, uint32_t(std::strlen(text)), encoding) : nullptr;
  return Deliver(out, result);
}

RT_ENTRY StringRecord** StringHolderFromChar(StringRecord** out, uint8_t byte) noexcept {
  // A high byte is not ASCII; its encoding is unknown.
  return Deliver(out, StringMake(&byte, 1, byte < 0x80 ? Encoding::ASCII : Encoding::Unknown));
}

// ---- Accessors ------------------------------------------------------------------------

RT_ENTRY uint32_t StringLength(StringRecord** holder) noexcept {
  return StringByteLength(Held(holder));
}

RT_ENTRY int32_t StringByteAt(StringRecord** holder, int32_t index) noexcept {
  StringRecord* record = Held(holder);
  if (!record) return 0;
  // The byte is sign-extended, so 0xE9 comes back as -23. The caller must keep `index` within the
  // record's text.
  return int8_t(StringBytes(record)[index]);
}

RT_ENTRY TextEncoding StringEncodingOf(StringRecord** holder) noexcept {
  return StringEncodingTag(Held(holder));
}

RT_ENTRY const char* StringTextPointer(StringRecord** holder) noexcept {
  // The pointer is borrowed from the held record and is good only while that record lives. A null
  // string gives static zero bytes, so the result can be read without a null test.
  return reinterpret_cast<const char*>(StringTextOf(Held(holder)));
}

RT_ENTRY const char* StringTextPointerAlt(StringRecord** holder) noexcept {
  return StringTextPointer(holder);
}

RT_ENTRY RtBool StringEqualsCString(StringRecord** holder, const char* text) noexcept {
  // A null `text` equals nothing, not even the empty string. Otherwise raw bytes are compared up
  // to the first zero byte, with letter case and without regard to the encoding.
  if (!text) return 0;
  return RtBoolOf(std::strcmp(StringTextPointer(holder), text) == 0);
}

RT_ENTRY RtBool StringEquals(StringRecord** a, StringRecord** b) noexcept {
  // StringCompare ignores letter case, so "Abc" equals "aBC" here. Where case matters, test
  // StringCompareCaseSensitive for 0 instead.
  return RtBoolOf(StringCompare(a, b) == 0);
}

RT_ENTRY RtBool StringIsASCII(StringRecord** holder) noexcept {
  StringRecord* record = Held(holder);
  if (IsEmpty(record)) return 1;
  // Text of 16-bit or 32-bit units is never plain ASCII bytes, whatever its
  // units hold.
  if (EncodingIsWide(record->encoding)) return 0;
  // In the byte encodings the bytes decide and not the tag: a UTF-8 record with plain letters
  // passes, and one byte from 0x80 up fails.
  const uint8_t* text = StringBytes(record);
  for (uint32_t i = 0; i < record->length; ++i)
    if (text[i] & 0x80) return 0;
  return 1;
}

RT_ENTRY const char16_t* StringUTF16Pointer(StringRecord** holder) noexcept {
  StringRecord* record = Held(holder);
  if (!record) return reinterpret_cast<const char16_t*>(kEmptyText);
  // This is a view of the bytes and not a conversion, so only these two tags qualify. An empty
  // record with another tag also reaches the check below.
  if (record->encoding == Encoding::UTF16 || record->encoding == Encoding::UTF16LE)
    return reinterpret_cast<const char16_t*>(StringBytes(record));
  RT_CHECK_FAILED("UTF-16 units asked of a string in another encoding");
  return reinterpret_cast<const char16_t*>(kEmptyText);
}

// ---- Records --------------------------------------------------------------------------

RT_ENTRY StringRecord* StringFactoryRetainHeld(StringRecord** holder) noexcept {
  StringRecord* record = Held(holder);
  return record ? StringFactoryGet()->Retain(record) : nullptr;
}

RT_ENTRY StringRecord** StringAssign(StringRecord** holder, StringRecord** source) noexcept {
  if (!holder || holder == source) return holder;
  StringRecord* record = Held(source);
  // Both holders already own a reference to the same record, so there is nothing to change.
  if (*holder == record) return holder;
  // The new reference is taken before Replace drops the old one, so the source record cannot
  // vanish in between.
  Replace(holder, Retained(record));
  return holder;
}

RT_ENTRY void StringAssignFromBytes(StringRecord** holder, const void* bytes, uint32_t length,
                                    TextEncoding encoding) noexcept {
  if (!holder) return;
  // Made first: the bytes may be the held record's own.
  Replace(holder, StringMake(bytes, length, encoding));
}

RT_ENTRY void StringAssignFromBytesRecord(StringRecord** holder, StringRecordRef record) noexcept {
  // Makes a separate record with the same bytes and tag, where StringHolderFromRecord would share
  // the given one.
  StringAssignFromBytes(holder, StringTextOf(record), StringByteLength(record),
                        StringEncodingTag(record));
}

RT_ENTRY void StringFromUTF16Units(StringRecord** holder, const char16_t* units,
                                   int32_t count) noexcept {
  if (!holder) return;
  // Cast to unsigned, a negative count would become a huge length, so it is reported and then
  // taken as 0.
  if (count < 0) {
    RT_CHECK_FAILED("negative count of UTF-16 units");
    count = 0;
  }
  // No units leave the holder null here, whereas StringAssignFromUTF16 passes a zero count on to
  // the factory.
  if (count == 0) {
    Replace(holder, nullptr);
    return;
  }
  // Made and copied before the old record goes: the units may be its own.
  Replace(holder, StringMake(units, uint32_t(count) * 2, Encoding::UTF16));
}

RT_ENTRY void StringAssignFromUTF16(StringRecord** holder, const char16_t* units,
                                    int32_t count) noexcept {
  if (!holder) return;
  if (count < 0) {
    RT_CHECK_FAILED("negative count of UTF-16 units");
    count = 0;
  }
  // Doubling cannot overflow: the largest int32_t count gives 4294967294 bytes, which still fits
  // in uint32_t.
  Replace(holder, StringFactoryGet()->Make(units, Encoding::UTF16, uint32_t(count) * 2));
}

RT_ENTRY StringRecord** StringFromCodePoint(StringRecord** out, uint32_t code) noexcept {
  uint8_t buffer[8] = {};
  // A code for which the encoder yields no bytes becomes an empty record instead of a null string.
  const int32_t n = CodePointToUTF8(code, buffer);
  return Deliver(out, n > 0 ? StringMake(buffer, uint32_t(n), Encoding::UTF8) : StringMakeEmpty());
}

// ---- Conversions ------------------------------------------------------------------------

RT_ENTRY StringRecord** StringToUTF8(StringRecord** holder, StringRecord** out) noexcept {
  StringRecord* record = Held(holder);
  // Null or already UTF-8: the same record is shared instead of copied. Naming `holder` as an
  // input makes conversion in place work, since Deliver then releases the record it held.
  if (!record || record->encoding == Encoding::UTF8) return Deliver(out, Retained(record), holder);
  StringRecord* result = nullptr;
  StringConvertEncoding(&result, Encoding::UTF8, Retained(record));
  return Deliver(out, result, holder);
}

RT_ENTRY StringRecord** StringToUTF16(StringRecord** holder, StringRecord** out) noexcept {
  StringRecord* record = Held(holder);
  if (!record || record->encoding == Encoding::UTF16)
    return Deliver(out, Retained(record), holder);
  if (record->encoding != Encoding::UTF8) {
    // 0xFFFF is read in the system encoding by the conversion itself, so the
    // source keeps its tag.
    StringRecord* result = nullptr;
    StringConvertEncoding(&result, Encoding::UTF16, Retained(record));
    return Deliver(out, result, holder);
  }
  const char* text = reinterpret_cast<const char*>(StringBytes(record));
  // The first pass has no output buffer and only counts UTF-16 units: the bytes C3 A9 make one
  // unit, hence 2 bytes below. Empty text is kept away from the call, which treats a length of 0
  // as an error.
  const int units =
      record->length ? MultiByteToWideChar(CP_UTF8, 0, text, int(record->length), nullptr, 0) : 0;
  // Allocated at the final size so that the second pass can write straight into the record without
  // a temporary buffer.
  StringRecord* result = StringRecordAllocate(uint32_t(units) * 2);
  if (result) {
    const int written =
        units ? MultiByteToWideChar(CP_UTF8, 0, text, int(record->length),
                                    reinterpret_cast<wchar_t*>(StringBytes(result)), units)
              : 0;
    // A conversion that writes nothing leaves no unwritten bytes behind.
    const uint32_t length = written > 0 ? uint32_t(written) * 2 : 0;
    // The length, the first buffer byte and the terminator must all describe what was really
    // written, so they are set again after the conversion.
    result->length = length;
    // Holds the low 8 bits of the length: 300 bytes store 44.
    result->buffer[0] = uint8_t(length);
    // Four zero bytes end the text for readers of any unit size up to 32 bits.
    std::memset(StringBytes(result) + length, 0, 4);
    result->encoding = Encoding::UTF16;
  }
  return Deliver(out, result, holder);
}

RT_ENTRY char* StringToSystemCString(StringRecord** holder) noexcept {
  StringRecord* record = Held(holder);
  // Null stands for an empty string as well as for a failed conversion, so callers cannot tell the
  // two apart and must handle null.
  if (IsEmpty(record)) return nullptr;
  StringFactory* factory = StringFactoryGet();
  // Without a buffer, Export reports the size that is needed; the second call fills the array of
  // that size. The caller owns the returned array and gives it back with RtFree.
  const int32_t size = factory->Export(record, nullptr, 0, Encoding::Unknown);
  if (size <= 0) return nullptr;
  char* text = RtAllocArray<char>(size_t(size));
  if (!text) return nullptr;
  // The second pass converts again and may itself run out of memory: an
  // empty text would pass for a successful conversion.
  if (factory->Export(record, text, size, Encoding::Unknown) <= 0) {
    RtFree(text);
    return nullptr;
  }
  return text;
}

// ---- Building -----------------------------------------------------------------------------

RT_ENTRY StringRecord** StringAppendCString(StringRecord** holder, const char* text) noexcept {
  if (!holder || !text) return holder;
  // `text` may point into the held record: its bytes are copied on each path before the old record
  // is released.
  const uint32_t n = uint32_t(std::strlen(text));
  StringRecord* record = *holder;
  // Tested before the zero length below, so an empty holder gets a new record even for "". The tag
  // becomes Unknown, because nothing states the encoding of a C string.
  if (IsEmpty(record)) {
    Replace(holder, StringMake(text, n, Encoding::Unknown));
    return holder;
  }
  if (n == 0) return holder;
  if (EncodingIsWide(record->encoding)) {
    // Bytes behind 16-bit or 32-bit units would split them: convert the
    // C string (system encoding) through the concatenation instead.
    StringRecord* slice = StringMake(text, n, Encoding::Unknown);
    StringAppend(holder, &slice);
    StringRelease(slice);
    return holder;
  }
  // In byte encodings the two texts are joined as they stand and the holder's tag is kept.
  StringRecord* result = StringMake(nullptr, record->length + n, record->encoding);
  if (result) {
    std::memcpy(StringBytes(result), StringBytes(record), record->length);
    std::memcpy(StringBytes(result) + record->length, text, n);
  }
  Replace(holder, result);
  return holder;
}

RT_ENTRY StringRecord** StringAppend(StringRecord** holder, StringRecord** source) noexcept {
  if (!holder) return holder;
  // `source` may be `holder` itself, which doubles the text: both copies are made from the old
  // record before Replace lets it go.
  StringRecord* slice = Held(source);
  if (IsEmpty(slice)) return holder;
  StringRecord* record = *holder;
  // Bytes under different tags cannot simply be put side by side. StringConcat brings them to one
  // encoding, and with `holder` as both output and input Deliver releases the old record.
  if (!IsEmpty(record) && record->encoding != slice->encoding) {
    StringConcat(holder, holder, source);
    return holder;
  }
  // An empty holder takes the source's encoding (its own would mislabel the
  // source's bytes).
  const uint32_t length = StringByteLength(record);
  // Added in 64 bits, because the sum of two 32-bit lengths could wrap and pass the test. Text
  // over the limit leaves a null string and not a shortened one.
  if (uint64_t(length) + slice->length > 0x7FFFFFF0u) {
    Replace(holder, nullptr);
    return holder;
  }
  StringRecord* result =
      StringMake(nullptr, length + slice->length, IsEmpty(record) ? slice->encoding : record->encoding);
  if (result) {
    if (length) std::memcpy(StringBytes(result), StringBytes(record), length);
    std::memcpy(StringBytes(result) + length, StringBytes(slice), slice->length);
  }
  Replace(holder, result);
  return holder;
}

RT_ENTRY StringRecord** StringAppendByte(StringRecord** out, StringRecord** source,
                                         uint8_t byte) noexcept {
  StringRecord* record = Held(source);
  const uint32_t length = StringByteLength(record);
  // One byte is added whatever the unit size. The final tag is worked out once the bytes are in
  // place.
  StringRecord* result = StringMake(nullptr, length + 1, Encoding::Unknown);
  if (result) {
    if (length) std::memcpy(StringBytes(result), StringBytes(record), length);
    StringBytes(result)[length] = byte;
    TextEncoding encoding = Encoding::Unknown;
    // A 7-bit byte leaves a byte encoding intact, so UTF-8 "ab" plus 'c' stays UTF-8. A byte from
    // 0x80 up could be part of a longer sequence or belong to another encoding, so the result is
    // tagged Unknown.
    if (!(byte & 0x80)) {
      if (!record)
        encoding = Encoding::ASCII;
      else if (EncodingIsWide(record->encoding))
        encoding = Encoding::Unknown;  // one byte breaks the code units
      else
        encoding = record->encoding;
    }
    result->encoding = encoding;
  }
  return Deliver(out, result, source);
}

RT_ENTRY uint8_t* StringWritableByteAt(StringRecord** holder, int32_t index) noexcept {
  StringRecord* record = Held(holder);
  if (!record) {
    // Byte 0 of a null string is served without a report, other indexes are reported. In both
    // cases the caller gets the shared scratch byte, a place that belongs to no string, so what it
    // holds means nothing.
    if (index != 0) RT_CHECK_FAILED("writable byte of a null string");
    return &g_scratchByte;
  }
  if (index < 0 || uint32_t(index) >= record->length) {
    RT_CHECK_FAILED("writable byte outside the string");
    return &g_scratchByte;
  }
  // With a count of one no other holder sees the record, so it can be written in place, and its
  // tag stays as it is.
  if (record->count == 1) return StringBytes(record) + index;
  // Shared: write into a copy of our own, tagged unknown since its bytes are
  // about to change.
  StringRecord* copy = StringFactoryGet()->Make(StringBytes(record), Encoding::Unknown, record->length);
  // If the copy fails, the holder keeps its shared record, which must not be written through this
  // pointer.
  if (!copy) return &g_scratchByte;
  // Gives up this holder's share of the old record; the other holders keep the unchanged text. The
  // returned pointer lasts only until the holder gets another record.
  Replace(holder, copy);
  return StringBytes(copy) + index;
}

// ---- Substrings by bytes ---------------------------------------------------------------------

RT_ENTRY StringRecord** StringLeftBytesTake(StringRecord** out, int32_t n,
                                            StringByValue source) noexcept {
  // `source` is consumed, so its reference is released on this path too.
  if (n <= 0 || !source) {
    StringRelease(source);
    return Deliver(out, StringMakeEmpty());
  }
  // The whole text is wanted: the reference that came in passes straight on to `out`, with no copy
  // and no change of count.
  if (uint32_t(n) >= source->length) return Deliver(out, source);
  // `n` counts bytes and not characters, so a cut can fall inside a multi-byte character: 1 byte
  // of the UTF-8 pair C3 A9 leaves only C3.
  StringRecord* result = StringMake(StringBytes(source), uint32_t(n), source->encoding);
  StringRelease(source);
  return Deliver(out, result);
}

RT_ENTRY StringRecord** StringFromByteOffset(StringRecord** out, StringRecord** source,
                                             int32_t offset) noexcept {
  StringRecord* record = Held(source);
  // A null source stays null, while an offset at or past the end gives an empty record.
  if (!record) return Deliver(out, nullptr, source);
  if (offset < 0) offset = 0;
  if (uint32_t(offset) >= record->length) return Deliver(out, StringMakeEmpty(), source);
  if (offset == 0) return Deliver(out, Retained(record), source);
  return Deliver(out,
                 StringMake(StringBytes(record) + offset, record->length - uint32_t(offset),
                            record->encoding),
                 source);
}

RT_ENTRY StringRecord** StringMidBytes(StringRecord** out, StringRecord** source, int32_t offset,
                                       int32_t n) noexcept {
  StringRecord* record = Held(source);
  if (!record) return Deliver(out, nullptr, source);
  // Widened to 64 bits so that the sum below cannot overflow. A negative offset uses up part of
  // the count: offset -2 with n = 5 becomes start 0 with count 3.
  int64_t start = offset, count = n;
  if (start < 0) {
    count += start;
    start = 0;
  }
  if (count <= 0 || uint64_t(start) >= record->length) return Deliver(out, StringMakeEmpty(), source);
  if (start == 0 && uint64_t(count) == record->length) return Deliver(out, Retained(record), source);
  const uint64_t rest = record->length - uint64_t(start);
  // The count is cut to what is left, so a very large `n` means "to the end": from offset 4 of 10
  // bytes at most 6 are taken.
  const uint32_t take = uint32_t(uint64_t(count) < rest ? uint64_t(count) : rest);
  return Deliver(out, StringMake(StringBytes(record) + start, take, record->encoding), source);
}

RT_ENTRY StringRecord** StringRightBytes(StringRecord** out, StringRecord** source,
                                         int32_t n) noexcept {
  StringRecord* record = Held(source);
  if (!record) return Deliver(out, nullptr, source);
  if (n <= 0) return Deliver(out, StringMakeEmpty(), source);
  if (uint32_t(n) >= record->length) return Deliver(out, Retained(record), source);
  // The last 3 of 10 bytes start at byte 7. The earlier tests leave n between 1 and length - 1, so
  // the subtraction cannot go below zero.
  return Deliver(out,
                 StringMake(StringBytes(record) + record->length - uint32_t(n), uint32_t(n),
                            record->encoding),
                 source);
}

RT_ENTRY StringRecord** StringConcat(StringRecord** out, StringRecord** a,
                                     StringRecord** b) noexcept {
  StringRecord* ra = Held(a);
  StringRecord* rb = Held(b);
  // With one side empty the other record is shared as it is and keeps its own encoding. If both
  // are empty the result is b's record, which may be null.
  if (IsEmpty(ra)) return Deliver(out, Retained(rb), a, b);
  if (IsEmpty(rb)) return Deliver(out, Retained(ra), a, b);
  // The conversion works on these local holders and may put other records in them, so a and b keep
  // theirs. The local references are released when the function returns.
  OwnedString leftHeld = OwnedString::Share(ra);
  OwnedString rightHeld = OwnedString::Share(rb);
  TextEncoding encoding;
  if (ra->encoding == rb->encoding)
    encoding = TextEncodingCommon(ra->encoding, ra->encoding);
  else
    encoding = StringPairReconcile(leftHeld.holder(), rightHeld.holder());
  const StringRecord* left = leftHeld.get();
  const StringRecord* right = rightHeld.get();
  StringRecord* result = nullptr;
  // A side whose conversion ran out of memory comes back empty: joining
  // without it would hand out half the text as if it were the whole.
  if (!left || !right) return Deliver(out, nullptr, a, b);
  // Summed in 64 bits so that the limit below sees the true length. A total above it leaves
  // `result` null.
  const uint64_t total = uint64_t(StringByteLength(left)) + StringByteLength(right);
  if (total <= 0x7FFFFFF0u) {
    result = StringMake(nullptr, uint32_t(total), encoding);
    if (result) {
      if (left) std::memcpy(StringBytes(result), StringBytes(left), left->length);
      if (right)
        std::memcpy(StringBytes(result) + StringByteLength(left), StringBytes(right), right->length);
    }
  }
  // Both inputs are named, so `out` may be either of them and its old record is released after the
  // store.
  return Deliver(out, result, a, b);
}

// ---- Comparison ------------------------------------------------------------------------------

namespace {
// True when converting the ASCII side to the other's encoding would not
// change a byte, so the texts compare as they stand.
bool SameBytesEitherWay(const StringRecord* a, TextEncoding ea, const StringRecord* b,
                        TextEncoding eb) {
  // The ASCII tag alone is no proof, so the bytes of that side are tested for the high bit as
  // well.
  if (ea == Encoding::ASCII && EncodingIsASCIICompatible(eb)) return StringIsSevenBit(a);
  if (eb == Encoding::ASCII && EncodingIsASCIICompatible(ea)) return StringIsSevenBit(b);
  return false;
}

int32_t CompareRecords(StringRecord* a, StringRecord* b, bool ignoreCase) {
  // Covers two null strings and one record shared by both holders.
  if (a == b) return 0;
  int32_t order;
  // `order` is read only when this call reports that it has settled the comparison, which is why
  // it starts unset.
  if (StringCompareSameBytes(a, b, ignoreCase, &order)) return order;
  const TextEncoding ea = StringEncodingTag(a), eb = StringEncodingTag(b);
  // Without conversion the more telling tag picks the unit size: an Unknown or ASCII left side
  // defers to the right one, otherwise the left tag counts. Unknown against UTF-16 is thus
  // compared in UTF-16 units.
  if (ea == eb || ea == Encoding::Unknown || eb == Encoding::Unknown ||
      SameBytesEitherWay(a, ea, b, eb)) {
    // Bytes of unknown encoding match any encoding: compared as they stand,
    // in the units of the other side.
    const TextEncoding units = ea == Encoding::Unknown || ea == Encoding::ASCII ? eb : ea;
    return UnitCompare(StringTextOf(a), StringByteLength(a), StringTextOf(b), StringByteLength(b),
                       units, ignoreCase);
  }
  // Only here do the texts need converting. It is done through local references, so the caller's
  // records stay as they are.
  OwnedString left = OwnedString::Share(a);
  OwnedString right = OwnedString::Share(b);
  const TextEncoding encoding = StringPairReconcile(left.holder(), right.holder());
  return UnitCompare(StringTextOf(left.get()), StringByteLength(left.get()),
                     StringTextOf(right.get()), StringByteLength(right.get()), encoding, ignoreCase);
}
}  // namespace

RT_ENTRY int32_t StringCompare(StringRecord** a, StringRecord** b) noexcept {
  return CompareRecords(Held(a), Held(b), true);
}

RT_ENTRY int32_t StringCompareCaseSensitive(StringRecord** a, StringRecord** b) noexcept {
  return CompareRecords(Held(a), Held(b), false);
}

// ---- Trims ---------------------------------------------------------------------------------------

namespace {
// Trims whole code units of space or tab from either end; takes over `source`.
StringRecord* TrimUnits(StringRecord* source, bool left, bool right) {
  // Nothing to trim: the reference taken over goes straight back to the caller.
  if (IsEmpty(source)) return source;
  // Whole units have to be tested, not bytes: U+2041 in little-endian UTF-16 is 41 20, and its
  // second byte must not pass for a space.
  const uint32_t unit = EncodingUnitSize(source->encoding);
  const bool big = EncodingIsBigEndian(source->encoding);
  const uint8_t* text = StringBytes(source);
  // With 2-byte units and 7 bytes of text this is 6, so the left trim stops before the odd byte.
  const uint32_t whole = source->length / unit * unit;  // a stray odd byte is never trimmed
  uint32_t begin = 0, end = source->length;
  if (left)
    while (begin < whole && IsSpaceOrTab(UnitAt(text, begin, unit, big))) begin += unit;
  // Runs only when the text ends on a unit boundary, since stepping back from a stray byte would
  // read units that straddle two real ones. `end > begin` keeps it from crossing what the left
  // trim removed.
  if (right && end == whole)
    while (end > begin && IsSpaceOrTab(UnitAt(text, end - unit, unit, big))) end -= unit;
  // Unchanged text is handed back as the same record, without a copy.
  if (begin == 0 && end == source->length) return source;
  // Text made up wholly of blanks ends with begin equal to end and gives an empty record.
  StringRecord* result =
      begin >= end ? StringMakeEmpty() : StringMake(text + begin, end - begin, source->encoding);
  // `text` points into `source`, so the release must come after the copy.
  StringRelease(source);
  return result;
}
}  // namespace

RT_ENTRY StringRecord** StringTrimLeft(StringRecord** out, StringByValue source) noexcept {
  // TrimUnits has already used up `source`, so no input holder is named and the old content of
  // `out` is not released.
  return Deliver(out, TrimUnits(source, true, false));
}

RT_ENTRY StringRecord** StringTrimRight(StringRecord** out, StringByValue source) noexcept {
  return Deliver(out, TrimUnits(source, false, true));
}

RT_ENTRY StringRecord** StringTrim(StringRecord** out, StringByValue source) noexcept {
  return Deliver(out, TrimUnits(source, true, true));
}

RT_ENTRY void AssertionFailureWithString(const char* file, int32_t line, const char* message,
                                         StringByValue detail) noexcept {
  // The by-value parameter serves as a holder for the call, which only borrows it; its reference
  // is released below, after the report.
  char* text = StringToSystemCString(&detail);
  // An empty detail or a failed conversion gives null, and the report then gets an empty text in
  // its place.
  CheckFailed(file, line, message, text ? text : "", "");
  RtFree(text);
  StringRelease(detail);
}
