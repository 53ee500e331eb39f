/*
 * Moves numbers, Booleans, Pascal strings and raw byte runs between callers and the ByteStream an
 * object owns. The numeric entry points are thin instances of ReadValue and WriteValue, which get
 * the stream through StreamOf and reverse the bytes when the object is not little-endian; strings
 * pass through untouched. A read first tries the read-ahead block of a buffered stream and then
 * falls back to the stream's Read. A constructor must hand over a stream through StreamObjectAdopt
 * before data can flow. Close and the destructor share one routine that destroys the stream and
 * leaves its last error in the object.
 */
#include "files/stream_objects/binary_stream.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "core/base/memory.h"
#include "core/base/check.h"
#include "core/exceptions/raise.h"
#include "core/strings/string_core.h"
#include "files/blocks/byte_block_stream.h"
#include "files/stream_objects/stream_object.h"
#include "files/streams/buffered_stream.h"
#include "files/streams/memory_stream.h"
#include "text/encodings/text_encoding_object.h"
#include "text/records/text_conversions.h"

namespace {

// Destruction takes the same path as BinaryStreamClose, so an object closed earlier has a null
// stream and nothing is closed twice. The cast to StreamObject holds because both structs place
// the stream directly after the header.
void BinaryDestruct(void*, RuntimeObject* object) {
  BinaryStream* self = reinterpret_cast<BinaryStream*>(object);
  StreamObjectCloseStream(reinterpret_cast<StreamObject*>(self), &self->lastError);
}

// The null first slot means there is no set-up step: a zero littleEndian already stands for
// big-endian, and a null stream for a closed object.
const ClassDescriptorOperations kBinaryOperations = {nullptr, &BinaryDestruct};

// The stream of an object, null without one; `checked` reports a null object.
ByteStream* StreamOf(BinaryStream* object, bool checked) {
  // A null object and an object without a stream both come back as null, so callers need one test
  // for the two cases.
  if (!object) {
    if (checked) RT_CHECK_FAILED("binary stream is null");
    return nullptr;
  }
  return object->stream;
}

// The unsigned word of a value's size, in which the byte order is applied.
template <size_t N> struct WordOf;
// The primary template has no body, so a value type of another size fails to compile instead of
// being read wrongly.
template <> struct WordOf<1> { using Type = uint8_t; };
template <> struct WordOf<2> { using Type = uint16_t; };
template <> struct WordOf<4> { using Type = uint32_t; };
template <> struct WordOf<8> { using Type = uint64_t; };

// The one-byte overload changes nothing; it exists so that the templates can reverse without a
// special case for bytes.
inline uint8_t Reversed(uint8_t w) { return w; }
inline uint16_t Reversed(uint16_t w) { return __builtin_bswap16(w); }
inline uint32_t Reversed(uint32_t w) { return __builtin_bswap32(w); }
inline uint64_t Reversed(uint64_t w) { return __builtin_bswap64(w); }

// The value of `word` in the object's byte order.
template <typename T>
T Ordered(const BinaryStream* object, typename WordOf<sizeof(T)>::Type word) {
  // The word holds the stream's bytes as the processor loads them, which is little-endian here, so
  // big-endian data is what needs the swap. The bytes 00 00 01 00 load as 0x00010000 and become
  // 0x00000100, that is 256.
  if (!object->littleEndian) word = Reversed(word);
  T value;
  // The order is applied to an integer and the bits are copied afterwards, so a float or double is
  // never held with its bytes reversed, and the copy breaks no aliasing rule.
  std::memcpy(&value, &word, sizeof value);
  return value;
}

// A value that is not wholly inside a read-ahead block: through the
// stream's Read.
template <typename T>
[[gnu::noinline]] T ReadValueThroughStream(BinaryStream* object, ByteStream* stream) {
  // A short read is dropped whole, not padded: an Int32 with three bytes left gives 0. The result
  // alone does not tell this from a stored 0.
  typename WordOf<sizeof(T)>::Type word;
  uint32_t got = 0;
  if (!stream->Read(&word, sizeof word, &got) || got != sizeof word) return T{};
  return Ordered<T>(object, word);
}

// Applications read files value by value, so the common case (the value
// inside the read-ahead block) stays a bounds check, a load and a swap;
// the rest goes out of line, so that this path needs no stack frame of
// its own.
template <typename T>
T ReadValue(BinaryStream* object, bool checked) {
  ByteStream* stream = StreamOf(object, checked);
  if (!stream) return T{};
  typename WordOf<sizeof(T)>::Type word;
  // The cast depends on readsAhead being set just for streams that are a BufferedStream. When
  // TakeAhead refuses, the whole value is read again below, so a refusal must not consume
  // anything.
  if (stream->readsAhead && static_cast<BufferedStream*>(stream)->TakeAhead(&word, sizeof word))
    return Ordered<T>(object, word);
  return ReadValueThroughStream<T>(object, stream);
}

// The mirror of ReadValue: the bits go into an integer word, which is reversed for a big-endian
// object. The 16-bit value 258 (0x0102) is written as 01 02, or as 02 01 when littleEndian is set.
// No result is returned, so a caller asks BinaryStreamLastError about failures.
template <typename T>
void WriteValue(BinaryStream* object, T value, bool checked) {
  ByteStream* stream = StreamOf(object, checked);
  if (!stream) return;
  typename WordOf<sizeof(T)>::Type word;
  std::memcpy(&word, &value, sizeof word);
  if (!object->littleEndian) word = Reversed(word);
  StreamWriteSmall(stream, &word, sizeof word);
}

// Without converter data the bytes are tagged Unknown; the read itself still goes ahead.
TextEncoding EncodingOf(RuntimeObject* converter) {
  const TextEncodingObjectData* data = TextEncodingObjectDataOf(converter);
  return data ? data->encoding : Encoding::Unknown;
}

// String arguments come as the address of a string variable. A null address and a null string both
// become null, and no reference is taken.
StringRecord* HeldString(StringRecord** text) { return text ? *text : nullptr; }

}  // namespace

// The state lives in the BinaryStream struct itself, hence the empty private data.
RT_DEFINE_BUILTIN_CLASS(BinaryStream, nullptr, nullptr, sizeof(BinaryStream), EmptyPrivateData,
                        &kBinaryOperations);

RT_ENTRY ClassRef* BinaryStreamClassRef() noexcept {
  static ClassRefStatic s;
  return ClassRefGetterEnsure(&s.ref, "BinaryStream", nullptr, 0);
}

// The stream is used up even when this returns null, so the caller must not delete it afterwards.
RuntimeObject* BinaryStreamNew(ByteStream* stream) noexcept {
  return StreamObjectNew(&BinaryStreamDescriptor, stream);
}

// ---- Constructors --------------------------------------------------------------

RT_ENTRY void BinaryStreamOverByteBlock(BinaryStream* object, ByteBlock* block) noexcept {
  if (!object) {
    RT_CHECK_FAILED("binary stream is null");
    return;
  }
  if (!block) {
    RaiseNilObject();
    return;
  }
  // The plain new would throw, and an exception leaving a noexcept function ends the process; the
  // nothrow form turns lack of memory into a failed check. The object still has its former stream
  // at that point.
  ByteBlockStream* stream = new (std::nothrow) ByteBlockStream(block);
  if (!stream) {
    RT_CHECK_FAILED("no memory for a block stream");
    return;
  }
  // Copied once: changing the block's byte order later does not reach this object.
  object->littleEndian = block->littleEndian ? 1 : 0;
  StreamObjectAdopt(&object->header, stream);
}

// A string carries no byte order, so littleEndian stays as it was.
RT_ENTRY void BinaryStreamOverString(BinaryStream* object, StringRecord** text) noexcept {
  if (!object) {
    RT_CHECK_FAILED("binary stream is null");
    return;
  }
  StringReadStream* stream = new (std::nothrow) StringReadStream(HeldString(text));
  if (!stream) {
    RT_CHECK_FAILED("no memory for a string stream");
    return;
  }
  StreamObjectAdopt(&object->header, stream);
}

// ---- Reads ---------------------------------------------------------------------

RT_ENTRY int32_t BinaryStreamReadByte(BinaryStream* object) noexcept {
  return ReadValue<uint8_t>(object, true);
}
// The signed type makes the widening to 32 bits extend the sign: the byte FF gives -1 here and 255
// from ReadUInt8.
RT_ENTRY int32_t BinaryStreamReadInt8(BinaryStream* object) noexcept {
  return ReadValue<int8_t>(object, true);
}
RT_ENTRY int32_t BinaryStreamReadUInt8(BinaryStream* object) noexcept {
  return ReadValue<uint8_t>(object, true);
}
RT_ENTRY int32_t BinaryStreamReadUInt16(BinaryStream* object) noexcept {
  return ReadValue<uint16_t>(object, false);
}
// The big-endian bytes FF FE give -2 here and 65534 from ReadUInt16.
RT_ENTRY int32_t BinaryStreamReadInt16(BinaryStream* object) noexcept {
  return ReadValue<int16_t>(object, false);
}
RT_ENTRY int32_t BinaryStreamReadInt32(BinaryStream* object) noexcept {
  return ReadValue<int32_t>(object, false);
}
RT_ENTRY int64_t BinaryStreamReadInt64(BinaryStream* object) noexcept {
  return ReadValue<int64_t>(object, false);
}
RT_ENTRY float BinaryStreamReadSingle(BinaryStream* object) noexcept {
  return ReadValue<float>(object, false);
}
RT_ENTRY double BinaryStreamReadDouble(BinaryStream* object) noexcept {
  return ReadValue<double>(object, false);
}
// Any byte other than 0 counts as true, not just the 1 that WriteBoolean stores.
RT_ENTRY RtBool BinaryStreamReadBoolean(BinaryStream* object) noexcept {
  return ReadValue<uint8_t>(object, true) != 0;
}

RT_ENTRY StringRecord* BinaryStreamReadPString(BinaryStream* object,
                                               RuntimeObject* encoding) noexcept {
  // Tested up front so that a null object is reported once, not again by each call below.
  if (!StreamOf(object, true)) return nullptr;
  // A length byte of 0 and a missing length byte both give 0 here, for which
  // BinaryStreamReadString returns null.
  const int32_t length = ReadValue<uint8_t>(object, true);
  return BinaryStreamReadString(object, length, encoding);
}

RT_ENTRY StringRecord* BinaryStreamReadString(BinaryStream* object, int32_t count,
                                              RuntimeObject* encoding) noexcept {
  ByteStream* stream = StreamOf(object, true);
  if (!stream || count <= 0) return nullptr;
  // The record is sized for the full count before it is known how much will come; a short read
  // keeps the larger record and sets a smaller length.
  StringRecord* text = StringRecordAllocate(uint32_t(count));
  if (!text) return nullptr;
  uint32_t got = 0;
  if (!stream->Read(StringBytes(text), uint32_t(count), &got) || got == 0) {
    StringRelease(text);
    return nullptr;
  }
  // Keeps the length inside the record even if the stream reports more than was asked for.
  got = std::min(got, uint32_t(count));
  text->length = got;
  // Just the low byte fits here: for 300 bytes it is 44, so the true length has to be taken from
  // text->length.
  text->buffer[0] = uint8_t(got);
  // Four zero bytes end the string for character units of up to four bytes. They may lie beyond
  // `count`, so this depends on StringRecordAllocate leaving room for them.
  std::memset(StringBytes(text) + got, 0, 4);
  text->encoding = EncodingOf(encoding);
  return text;
}

RT_ENTRY TextRecord* BinaryStreamReadText(BinaryStream* object, int32_t count,
                                          RuntimeObject* encoding) noexcept {
  ByteStream* stream = StreamOf(object, true);
  if (!stream || count <= 0) return nullptr;
  // The bytes go through a temporary buffer because decoding builds a separate record; it is freed
  // whether or not anything came. The count is in bytes, so one that ends inside a multi-byte
  // character hands the decoder just that character's first part.
  uint8_t* bytes = static_cast<uint8_t*>(RtAlloc(size_t(count)));
  if (!bytes) return nullptr;
  uint32_t got = 0;
  TextRecord* text = nullptr;
  if (stream->Read(bytes, uint32_t(count), &got) && got > 0)
    TextFromBytes(&text, bytes, int32_t(std::min(got, uint32_t(count))), EncodingOf(encoding));
  RtFree(bytes);
  return text;
}

// ---- Writes ----------------------------------------------------------------------

RT_ENTRY void BinaryStreamWriteByte(BinaryStream* object, int32_t value) noexcept {
  WriteValue<uint8_t>(object, uint8_t(value), true);
}
// Signed and unsigned writes can share uint8_t because the low byte is the same: -1 is stored as
// FF.
RT_ENTRY void BinaryStreamWriteInt8(BinaryStream* object, int32_t value) noexcept {
  WriteValue<uint8_t>(object, uint8_t(value), true);
}
RT_ENTRY void BinaryStreamWriteUInt8(BinaryStream* object, int32_t value) noexcept {
  WriteValue<uint8_t>(object, uint8_t(value), true);
}
// The upper 16 bits are dropped: 70000 is stored as 4464.
RT_ENTRY void BinaryStreamWriteInt16(BinaryStream* object, int32_t value) noexcept {
  WriteValue<uint16_t>(object, uint16_t(value), false);
}
RT_ENTRY void BinaryStreamWriteInt32(BinaryStream* object, int32_t value) noexcept {
  WriteValue<int32_t>(object, value, false);
}
RT_ENTRY void BinaryStreamWriteInt64(BinaryStream* object, int64_t value) noexcept {
  WriteValue<int64_t>(object, value, false);
}
RT_ENTRY void BinaryStreamWriteSingle(BinaryStream* object, double value) noexcept {
  WriteValue<float>(object, float(value), false);
}
RT_ENTRY void BinaryStreamWriteDouble(BinaryStream* object, double value) noexcept {
  WriteValue<double>(object, value, false);
}
// Any true value is stored as exactly 1.
RT_ENTRY void BinaryStreamWriteBoolean(BinaryStream* object, RtBool value) noexcept {
  WriteValue<uint8_t>(object, value ? 1 : 0, true);
}

RT_ENTRY void BinaryStreamWritePString(BinaryStream* object, StringRecord** text) noexcept {
  ByteStream* stream = StreamOf(object, true);
  if (!stream) return;
  StringRecord* record = HeldString(text);
  // One length byte plus at most 255 bytes of text fill this exactly. Building it here lets the
  // length and the text go out in a single Write; a 300-byte string is cut to its first 255 bytes,
  // wherever that falls in a character.
  uint8_t bytes[256];
  bytes[0] = uint8_t(std::min<uint32_t>(StringByteLength(record), 255));
  if (bytes[0]) std::memcpy(bytes + 1, StringBytes(record), bytes[0]);
  stream->Write(bytes, 1u + bytes[0]);
}

// The bytes go out in the string's own encoding, without conversion, so a reader has to know both
// the count and the encoding.
RT_ENTRY void BinaryStreamWriteString(BinaryStream* object, StringRecord** text) noexcept {
  ByteStream* stream = StreamOf(object, true);
  StringRecord* record = HeldString(text);
  if (!stream || !StringByteLength(record)) return;
  stream->Write(StringBytes(record), record->length);
}

// ---- The stream --------------------------------------------------------------------

RT_ENTRY void BinaryStreamClose(BinaryStream* object) noexcept {
  // StreamObjectCloseStream reads the object's stream field at once, so null has to be caught
  // before the call. Closing a second time leaves the saved error as it is.
  if (!object) {
    RT_CHECK_FAILED("binary stream is null");
    return;
  }
  StreamObjectCloseStream(reinterpret_cast<StreamObject*>(object), &object->lastError);
}

// StreamOf is not used because its null would merge two cases that differ here: a null object
// gives false, a closed one gives true.
RT_ENTRY RtBool BinaryStreamEOF(BinaryStream* object) noexcept {
  if (!object) {
    RT_CHECK_FAILED("binary stream is null");
    return false;
  }
  return !object->stream || object->stream->AtEnd();
}

RT_ENTRY int64_t BinaryStreamLength(BinaryStream* object) noexcept {
  ByteStream* stream = StreamOf(object, true);
  return stream ? stream->Length() : 0;
}

RT_ENTRY RtBool BinaryStreamSetLength(BinaryStream* object, int64_t length) noexcept {
  ByteStream* stream = StreamOf(object, true);
  return stream && stream->SetLength(length);
}

RT_ENTRY int64_t BinaryStreamPosition(BinaryStream* object) noexcept {
  ByteStream* stream = StreamOf(object, true);
  return stream ? stream->Position() : 0;
}

RT_ENTRY RtBool BinaryStreamSeek(BinaryStream* object, int64_t position) noexcept {
  ByteStream* stream = StreamOf(object, true);
  return stream && stream->Seek(position);
}

// Unchecked: a null object just gives false, with no failed check.
RT_ENTRY RtBool BinaryStreamFlush(BinaryStream* object) noexcept {
  ByteStream* stream = StreamOf(object, false);
  return stream && stream->Flush();
}

RT_ENTRY int32_t BinaryStreamLastError(BinaryStream* object) noexcept {
  if (!object) {
    RT_CHECK_FAILED("binary stream is null");
    return 0;
  }
  // Small writes may still be waiting; they are pushed out first so that a failure among them
  // shows in the error returned. The stream can be null here.
  StreamWritePending(object->stream);
  return object->stream ? object->stream->lastError : object->lastError;
}
