/*
 * Reads and writes text through a ByteStream, with input passing through a buffer in the
 * TextInputStream. Refill moves unread bytes to the front of that buffer and reads more behind
 * them; ReadLineBytes scans it for line ends, while ReadCountBytes and ReadAllBytes empty it and
 * then read directly from the stream. Results gather in a ByteRun and become a string or a text
 * tagged with the encoding ReadEncoding chose. The stream's own position therefore runs ahead of
 * the reader's by the unread bytes, which Position, Seek and EOF must allow for. Output has no
 * buffer here and goes straight to the stream.
 */
#include "files/stream_objects/text_streams.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include <emmintrin.h>

#include "core/base/memory.h"
#include "core/base/check.h"
#include "core/objects/object.h"
#include "core/strings/string_core.h"
#include "core/strings/string_services.h"
#include "files/stream_objects/stream_object.h"
#include "files/streams/buffered_stream.h"
#include "text/encodings/text_encoding_object.h"
#include "text/records/text_conversions.h"

namespace {

// The longest result a read makes: string records count bytes in 32 bits
// and compiled code reads lengths as signed.
constexpr size_t kMaxResult = size_t(INT32_MAX) - 64;

// A growable run of bytes on the C heap; a failed growth stops it growing
// (what came before is kept).
class ByteRun {
 public:
  ByteRun() = default;
  // data_ may point at the object's own inline bytes, so a copied run would point into the other
  // object or free the same memory twice.
  ByteRun(const ByteRun&) = delete;
  ByteRun& operator=(const ByteRun&) = delete;
  ~ByteRun() {
    if (data_ != small_) RtFree(data_);
  }

  // On failure the run is unchanged and still usable. The cap also keeps later casts of the size
  // to int32_t in range.
  bool Reserve(size_t capacity) {
    if (capacity <= capacity_) return true;
    if (capacity > kMaxResult) return false;
    // Short lines stay in the inline bytes: no allocation per line.
    void* grown = data_ == small_ ? RtAlloc(capacity) : RtRealloc(data_, capacity);
    if (!grown) return false;
    // Inline bytes are not a heap block and cannot be reallocated, so the first growth copies them
    // by hand.
    if (data_ == small_ && size_) std::memcpy(grown, small_, size_);
    data_ = static_cast<uint8_t*>(grown);
    capacity_ = capacity;
    return true;
  }
  bool Append(const void* bytes, size_t n) {
    if (n == 0) return true;
    // Growing to at least double plus 256 keeps the number of reallocations low: one byte added to
    // a full 256-byte run asks for 768.
    if (size_ + n > capacity_ && !Reserve(std::max(size_ + n, capacity_ * 2 + 256))) return false;
    std::memcpy(data_ + size_, bytes, n);
    size_ += n;
    return true;
  }
  uint8_t* data() const { return data_; }
  size_t size() const { return size_; }
  // Room after the bytes, for a read straight into the run.
  uint8_t* tail() const { return data_ + size_; }
  size_t room() const { return capacity_ - size_; }
  // Counts bytes the caller has already placed at tail(); n must not exceed room().
  void Grow(size_t n) { size_ += n; }

 private:
  uint8_t small_[256];
  uint8_t* data_ = small_;
  size_t size_ = 0, capacity_ = sizeof small_;
};

// Gives a new input stream UTF-8 as its default encoding. A registered converter is used if there
// is one; otherwise one is made, set up and then registered for later lookups. The object holds a
// reference that InputDestruct releases.
void InputConstruct(void*, RuntimeObject* object) {
  TextInputStream* self = reinterpret_cast<TextInputStream*>(object);
  RuntimeObject* utf8 = nullptr;
  if (!TextConverterLookup(Encoding::UTF8, &utf8)) {
    utf8 = NewObject(&TextEncodingObjectClass);
    if (utf8 && utf8->count != 0) {
      TextConverterInit(utf8, Encoding::UTF8);
      TextConverterRegister(utf8);
    } else {
      utf8 = nullptr;
    }
  }
  self->encoding = utf8;
}

// The encoding is released here and not in Close, so a closed object still has it.
void InputDestruct(void*, RuntimeObject* object) {
  TextInputStream* self = reinterpret_cast<TextInputStream*>(object);
  TextInputStreamClose(self);
  ObjectRelease(self->encoding);
  self->encoding = nullptr;
}

void OutputDestruct(void*, RuntimeObject* object) {
  TextOutputStream* self = reinterpret_cast<TextOutputStream*>(object);
  TextOutputStreamClose(self);
  StringRelease(self->lineEnd);
  self->lineEnd = nullptr;
}

// Output needs no set-up: a null lineEnd makes WriteLine use CR LF.
const ClassDescriptorOperations kInputOperations = {&InputConstruct, &InputDestruct};
const ClassDescriptorOperations kOutputOperations = {nullptr, &OutputDestruct};

TextEncoding EncodingOf(RuntimeObject* object) {
  // A read asks for the stream's encoding once per line; an object of the
  // converter class itself (nearly always the case) needs no class walk.
  if (object && object->cls && object->cls == TextEncodingObjectDescriptor.linkedClass)
    return static_cast<const TextEncodingObjectData*>(
               ObjectPrivateDataUnchecked(object, &TextEncodingObjectDescriptor))
        ->encoding;
  const TextEncodingObjectData* data = TextEncodingObjectDataOf(object);
  return data ? data->encoding : Encoding::Unknown;
}

// A converter passed in wins even when it yields Unknown; the stream's own encoding is consulted
// just when none is passed.
TextEncoding ReadEncoding(TextInputStream* self, RuntimeObject* given) {
  if (given) return EncodingOf(given);
  if (self->encoding) return EncodingOf(self->encoding);
  return Encoding::Unknown;
}

// Keeps the unread bytes (fewer than a unit) at the front and reads after
// them; true when new bytes came.
bool Refill(TextInputStream* self) {
  // With 2-byte units, readPosition 9 and end 10, the one odd byte moves to index 0 and the read
  // continues at index 1, so the split unit is whole again. The ranges can overlap, hence memmove.
  const int32_t kept = std::max(0, self->end - self->readPosition);
  if (kept > 0) std::memmove(self->buffer, self->buffer + self->readPosition, size_t(kept));
  self->readPosition = 0;
  self->end = kept;
  uint32_t got = 0;
  if (!self->stream || !self->stream->Read(self->buffer + kept, uint32_t(kTextInputBufferSize - kept), &got))
    got = 0;
  // The clamp keeps `end` inside the buffer whatever count the stream reports.
  self->end = kept + int32_t(std::min<uint32_t>(got, uint32_t(kTextInputBufferSize - kept)));
  return got > 0;
}

// The unit at `at` of a scan in `unit`-byte units of that byte order.
uint32_t UnitAt(const uint8_t* at, uint32_t unit, bool bigEndian) {
  switch (unit) {
    case 1:
      return at[0];
    case 2:
      return bigEndian ? (uint32_t(at[0]) << 8) | at[1] : (uint32_t(at[1]) << 8) | at[0];
    default:
      return bigEndian ? (uint32_t(at[0]) << 24) | (uint32_t(at[1]) << 16) | (uint32_t(at[2]) << 8) | at[3]
                       : (uint32_t(at[3]) << 24) | (uint32_t(at[2]) << 16) | (uint32_t(at[1]) << 8) | at[0];
  }
}

// The first CR or LF in [p, stop), or stop. Sixteen bytes at a time: lines
// are read through here byte for byte otherwise.
const uint8_t* FindLineEnd(const uint8_t* p, const uint8_t* stop) {
  const __m128i cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n');
  // A block is loaded just when 16 bytes remain, so nothing beyond `stop` is touched; the loop
  // below handles the rest.
  while (stop - p >= 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    // Bit k of the mask is set when byte k is CR or LF, so the lowest set bit is the first line
    // end. For a block starting "ab\r\n" bits 2 and 3 are set, and counting trailing zeros gives
    // 2.
    const int mask = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf)));
    if (mask) return p + __builtin_ctz(unsigned(mask));
    p += 16;
  }
  while (p < stop && *p != '\r' && *p != '\n') ++p;
  return p;
}

// A line's bytes: inside the stream's buffer when the line lay in one
// piece there (the common case, no copy), else in the run. Valid until the
// stream is used again.
struct LineView {
  const uint8_t* data;
  size_t size;
};

// Reads the next line; its bytes are collected in `line` when they span
// refills.
LineView ReadLineBytes(TextInputStream* self, TextEncoding encoding, ByteRun& line) {
  // Encodings that are not wide are scanned by bytes, which is right for UTF-8, whose multi-byte
  // characters never contain the bytes 0D or 0A.
  const uint32_t unit = EncodingIsWide(encoding) ? EncodingUnitSize(encoding) : 1;
  const bool bigEndian = EncodingIsBigEndian(encoding);
  if (self->readPosition >= self->end) Refill(self);
  for (;;) {
    int32_t i = self->readPosition;
    // The last index at which a whole unit still fits. It is negative when fewer bytes than a unit
    // are buffered, and the wide scan then does not run.
    const int32_t last = self->end - int32_t(unit);
    uint32_t found = 0;
    if (unit == 1) {
      const uint8_t* stop = self->buffer + self->end;
      const uint8_t* p = FindLineEnd(self->buffer + i, stop);
      i = int32_t(p - self->buffer);
      if (p < stop) found = *p;
    } else {
      for (; i <= last; i += int32_t(unit)) {
        // Whole units are compared, so the 0D byte inside U+0D41 is not mistaken for a CR.
        const uint32_t c = UnitAt(self->buffer + i, unit, bigEndian);
        if (c == '\r' || c == '\n') {
          found = c;
          break;
        }
      }
    }
    if (found) {
      // Pieces saved from earlier refills come first; when there are none, the view points into
      // the buffer and nothing is copied.
      LineView view{self->buffer + self->readPosition, size_t(i - self->readPosition)};
      if (line.size()) {
        line.Append(view.data, view.size);
        view = {line.data(), line.size()};
      }
      self->readPosition = i + int32_t(unit);
      if (found == '\r') {
        // CR LF counts as one line end, but the LF may not be buffered yet. If "ab\r" ends the
        // buffer and "\n" follows, the refill fetches the LF so that it is skipped here; left
        // unread, it would show up as an extra empty line. A CR followed by anything else leaves
        // that unit unread.
        if (self->readPosition + int32_t(unit) > self->end) {
          // The refill moves the buffer's bytes: keep the line apart first.
          if (view.data != line.data()) {
            line.Append(view.data, view.size);
            view = {line.data(), line.size()};
          }
          Refill(self);
        }
        if (self->readPosition + int32_t(unit) <= self->end &&
            UnitAt(self->buffer + self->readPosition, unit, bigEndian) == '\n')
          self->readPosition += int32_t(unit);
      }
      return view;
    }
    // No line end so far: the whole units scanned are saved, and a split unit stays for Refill to
    // complete. With five bytes of 2-byte units, four are saved and one is kept.
    line.Append(self->buffer + self->readPosition, size_t(i - self->readPosition));
    self->readPosition = i;
    // A refill that brings nothing ends the line, whether the stream is at
    // its end or failed below it: waiting for more would never stop.
    if (!Refill(self)) {
      // Bytes too few for a unit still belong to the last line. At the end of the stream the
      // result is an empty line, so callers need EOF to tell the two apart.
      line.Append(self->buffer + self->readPosition, size_t(self->end - self->readPosition));
      self->readPosition = self->end;
      return {line.data(), line.size()};
    }
  }
}

// `count` bytes: the buffered ones first, then straight from the stream.
void ReadCountBytes(TextInputStream* self, int32_t count, ByteRun& out) {
  // Room is made before anything is taken, so when memory is lacking the read position does not
  // move.
  if (!out.Reserve(size_t(count))) return;
  const int32_t available = self->end - self->readPosition;
  const int32_t buffered = std::min(available, count);
  out.Append(self->buffer + self->readPosition, size_t(buffered));
  self->readPosition += buffered;
  // A stream may deliver less than asked without being at its end, so reading goes on until the
  // count is met or nothing comes.
  while (out.size() < size_t(count)) {
    uint32_t got = 0;
    const uint32_t want = uint32_t(size_t(count) - out.size());
    if (!self->stream->Read(out.tail(), want, &got) || got == 0) break;
    out.Grow(std::min(got, want));
  }
}

// Everything left, read in large pieces until the stream gives no more (its
// Length may fail or be out of date, as for a pipe).
void ReadAllBytes(TextInputStream* self, ByteRun& out) {
  const int64_t length = self->stream->Length(), position = self->stream->Position();
  // The stream's position already lies past the buffered bytes, so these are not part of the
  // difference; the reservation below adds a buffer's size for them. A length that is unusable
  // gives 0.
  const int64_t hint = length > position && position >= 0 ? length - position : 0;
  // This is just a first guess at the size, so its failure is ignored and the loop grows the run
  // as needed.
  out.Reserve(size_t(std::min<int64_t>(hint + 1 + kTextInputBufferSize, int64_t(kMaxResult))));
  out.Append(self->buffer + self->readPosition, size_t(self->end - self->readPosition));
  self->readPosition = self->end;
  for (;;) {
    // Growth stops at kMaxResult. Once that much is reserved this succeeds without adding room,
    // and the next test ends the loop when the run is full.
    if (out.room() < 4096 && !out.Reserve(std::min(out.size() * 2 + 65536, kMaxResult))) break;
    if (out.room() == 0) break;
    uint32_t got = 0;
    // A single Read asks for at most 2^30 bytes.
    const uint32_t want = uint32_t(std::min<size_t>(out.room(), 1u << 30));
    if (!self->stream->Read(out.tail(), want, &got) || got == 0) break;
    out.Grow(std::min(got, want));
  }
}

// The run frees its bytes when the calling function returns, so the string cannot go on pointing
// at them.
StringRecord* AsString(const ByteRun& bytes, TextEncoding encoding) {
  return StringMake(bytes.data(), uint32_t(bytes.size()), encoding);
}

// An empty run gives a null text. The cast to int32_t fits because Reserve refuses more than
// kMaxResult.
TextRecord* AsText(const ByteRun& bytes, TextEncoding encoding) {
  TextRecord* text = nullptr;
  if (bytes.size()) TextFromBytes(&text, bytes.data(), int32_t(bytes.size()), encoding);
  return text;
}

// The object, or null (with a failed check for a null object); null too
// when it holds no stream.
TextInputStream* OpenInput(TextInputStream* object) {
  if (!object) {
    RT_CHECK_FAILED("text input stream is null");
    return nullptr;
  }
  return object->stream ? object : nullptr;
}

TextOutputStream* OpenOutput(TextOutputStream* object) {
  if (!object) {
    RT_CHECK_FAILED("text output stream is null");
    return nullptr;
  }
  return object->stream ? object : nullptr;
}

// Writes `a` then `b` in one Write when they are small together.
void WriteJoined(ByteStream* stream, const uint8_t* a, uint32_t na, const uint8_t* b, uint32_t nb) {
  // Sending a line and its end together saves a call to the stream: 80 bytes plus 2 go out as one
  // Write of 82. Above 4096 bytes the copy is skipped and the two parts are written in turn.
  uint8_t joined[4096];
  if (size_t(na) + nb <= sizeof joined) {
    if (na) std::memcpy(joined, a, na);
    if (nb) std::memcpy(joined + na, b, nb);
    if (na + nb) stream->Write(joined, na + nb);
    return;
  }
  if (na) stream->Write(a, na);
  if (nb) stream->Write(b, nb);
}

}  // namespace

// Both classes keep their state in their structs, hence the empty private data; they differ in the
// operations run at creation and destruction.
RT_DEFINE_BUILTIN_CLASS(TextInputStream, nullptr, nullptr, sizeof(TextInputStream),
                        EmptyPrivateData, &kInputOperations);
RT_DEFINE_BUILTIN_CLASS(TextOutputStream, nullptr, nullptr, sizeof(TextOutputStream),
                        EmptyPrivateData, &kOutputOperations);

RT_ENTRY ClassRef* TextInputStreamClassRef() noexcept {
  static ClassRefStatic s;
  return ClassRefGetterEnsure(&s.ref, "TextInputStream", nullptr, 0);
}

RT_ENTRY ClassRef* TextOutputStreamClassRef() noexcept {
  static ClassRefStatic s;
  return ClassRefGetterEnsure(&s.ref, "TextOutputStream", nullptr, 0);
}

// As for the other stream classes, the stream is used up even when null comes back.
RuntimeObject* TextInputStreamNew(ByteStream* stream) noexcept {
  return StreamObjectNew(&TextInputStreamDescriptor, stream);
}

RuntimeObject* TextOutputStreamNew(ByteStream* stream) noexcept {
  return StreamObjectNew(&TextOutputStreamDescriptor, stream);
}

// ---- Input ------------------------------------------------------------------

RT_ENTRY StringRecord* TextInputStreamRead(TextInputStream* object, int32_t count,
                                           RuntimeObject* encoding) noexcept {
  TextInputStream* self = OpenInput(object);
  // The count is in bytes, not characters, so a read can end in the middle of a multi-byte
  // character.
  if (!self || count <= 0) return nullptr;
  ByteRun bytes;
  ReadCountBytes(self, count, bytes);
  // No bytes gives null, not an empty string.
  return bytes.size() ? AsString(bytes, ReadEncoding(self, encoding)) : nullptr;
}

RT_ENTRY TextRecord* TextInputStreamReadText(TextInputStream* object, int32_t count,
                                             RuntimeObject* encoding) noexcept {
  TextInputStream* self = OpenInput(object);
  if (!self || count <= 0) return nullptr;
  ByteRun bytes;
  ReadCountBytes(self, count, bytes);
  return AsText(bytes, ReadEncoding(self, encoding));
}

RT_ENTRY StringRecord* TextInputStreamReadLine(TextInputStream* object,
                                               RuntimeObject* encoding) noexcept {
  TextInputStream* self = OpenInput(object);
  if (!self) return nullptr;
  // Settled before reading, because the encoding decides the unit size and byte order of the
  // search for the line end.
  const TextEncoding e = ReadEncoding(self, encoding);
  // Must outlive the view, which points either into this run or into the stream's buffer; the
  // string is made before either can change.
  ByteRun line;
  const LineView view = ReadLineBytes(self, e, line);
  return StringMake(view.data, uint32_t(view.size), e);
}

RT_ENTRY TextRecord* TextInputStreamReadLineText(TextInputStream* object,
                                                 RuntimeObject* encoding) noexcept {
  TextInputStream* self = OpenInput(object);
  if (!self) return nullptr;
  const TextEncoding e = ReadEncoding(self, encoding);
  ByteRun line;
  const LineView view = ReadLineBytes(self, e, line);
  TextRecord* text = nullptr;
  // An empty line leaves the text null, the same result as at the end of the stream.
  if (view.size) TextFromBytes(&text, view.data, int32_t(view.size), e);
  return text;
}

RT_ENTRY StringRecord* TextInputStreamReadAll(TextInputStream* object,
                                              RuntimeObject* encoding) noexcept {
  TextInputStream* self = OpenInput(object);
  if (!self) return nullptr;
  ByteRun bytes;
  // Bytes already buffered are included, so this continues exactly where a ReadLine stopped.
  ReadAllBytes(self, bytes);
  return bytes.size() ? AsString(bytes, ReadEncoding(self, encoding)) : nullptr;
}

RT_ENTRY TextRecord* TextInputStreamReadAllText(TextInputStream* object,
                                                RuntimeObject* encoding) noexcept {
  TextInputStream* self = OpenInput(object);
  if (!self) return nullptr;
  ByteRun bytes;
  ReadAllBytes(self, bytes);
  return AsText(bytes, ReadEncoding(self, encoding));
}

RT_ENTRY RtBool TextInputStreamEOF(TextInputStream* object) noexcept {
  TextInputStream* self = OpenInput(object);
  if (!self) return false;
  // The stream alone can be at its end while lines still wait in the buffer, so both have to be
  // used up. An object without a stream gives false, unlike BinaryStreamEOF.
  return self->readPosition >= self->end && self->stream->AtEnd();
}

RT_ENTRY int64_t TextInputStreamPosition(TextInputStream* object) noexcept {
  TextInputStream* self = OpenInput(object);
  if (!self) return 0;
  // Bytes read ahead but not yet handed out are taken off: with the stream at 4096 and 100 bytes
  // unread, the position is 3996.
  return self->stream->Position() - int64_t(self->end - self->readPosition);
}

RT_ENTRY void TextInputStreamSeek(TextInputStream* object, int64_t position) noexcept {
  TextInputStream* self = OpenInput(object);
  if (!self) return;
  self->stream->Seek(position);
  // The buffered bytes belong to the old position. They are dropped before Refill, which would
  // otherwise keep the unread ones in front of the new data.
  self->readPosition = self->end = 0;
  Refill(self);
}

RT_ENTRY void TextInputStreamClose(TextInputStream* object) noexcept {
  if (!object) {
    RT_CHECK_FAILED("text input stream is null");
    return;
  }
  StreamObjectCloseStream(reinterpret_cast<StreamObject*>(object), &object->lastError);
  // Clears the buffer as well, so that bytes of the old stream cannot be served after another
  // stream is adopted.
  object->readPosition = object->end = 0;
}

RT_ENTRY int32_t TextInputStreamLastError(TextInputStream* object) noexcept {
  if (!object) {
    RT_CHECK_FAILED("text input stream is null");
    return 0;
  }
  // While a stream is held its own error counts; after Close it is the one saved in the object.
  return object->stream ? object->stream->lastError : object->lastError;
}

// ---- Output -----------------------------------------------------------------

RT_ENTRY void TextOutputStreamWrite(TextOutputStream* object, StringRecord** text) noexcept {
  TextOutputStream* self = OpenOutput(object);
  if (!self) return;
  StringRecord* record = text ? *text : nullptr;
  // The bytes go out in the string's own encoding; an empty or null string makes no Write.
  if (StringByteLength(record)) self->stream->Write(StringBytes(record), record->length);
}

RT_ENTRY void TextOutputStreamWriteLine(TextOutputStream* object, StringRecord** text) noexcept {
  TextOutputStream* self = OpenOutput(object);
  if (!self) return;
  StringRecord* record = text ? *text : nullptr;
  // The line end has to match the text's encoding: after UTF-16 text, CR LF must be two 2-byte
  // units, or a reader would lose step with the units.
  const TextEncoding target = StringEncodingTag(record);
  StringRecord* lineEnd = nullptr;
  if (StringByteLength(self->lineEnd)) {
    // This reference ends up in lineEnd, released below, or is handed to StringConvertEncoding,
    // just as the freshly made CR LF string is in the default case.
    StringRetainRecord(self->lineEnd);
    // A line end of Unknown encoding is taken as raw bytes and written unconverted.
    if (self->lineEnd->encoding == Encoding::Unknown || self->lineEnd->encoding == target)
      lineEnd = self->lineEnd;
    else
      StringConvertEncoding(&lineEnd, target, self->lineEnd);
  } else {
    StringConvertEncoding(&lineEnd, target, StringMake("\r\n", 2, Encoding::ASCII));
  }
  // A null string still writes its line end, which makes an empty line.
  WriteJoined(self->stream, record ? StringBytes(record) : nullptr, StringByteLength(record),
              lineEnd ? StringBytes(lineEnd) : nullptr, StringByteLength(lineEnd));
  StringRelease(lineEnd);
}

RT_ENTRY void TextOutputStreamFlush(TextOutputStream* object) noexcept {
  TextOutputStream* self = OpenOutput(object);
  // A null or closed object flushes nothing; the stream's result is not passed on.
  if (self) self->stream->Flush();
}

RT_ENTRY void TextOutputStreamClose(TextOutputStream* object) noexcept {
  if (!object) {
    RT_CHECK_FAILED("text output stream is null");
    return;
  }
  // The line end is kept until the object is destroyed.
  StreamObjectCloseStream(reinterpret_cast<StreamObject*>(object), &object->lastError);
}

RT_ENTRY int32_t TextOutputStreamLastError(TextOutputStream* object) noexcept {
  if (!object) {
    RT_CHECK_FAILED("text output stream is null");
    return 0;
  }
  // Waiting small writes go out first, so their failure is part of the error returned.
  StreamWritePending(object->stream);
  return object->stream ? object->stream->lastError : object->lastError;
}
