// The framework's text streams: TextInputStream reads bytes by counts or by
// lines (CR, LF or CR LF) through a 1024-byte buffer and decodes them in the
// stream's encoding; TextOutputStream writes strings and lines.
//
// Entry-point conventions: the object comes first; a null object is a
// failed check and gives the neutral result; an object without a stream
// (closed) gives it silently. Nothing raises: a short or failed read gives
// a shorter or empty result, a failed write shows only in the last error.
// Converter arguments are text-encoding objects (borrowed) or null; the
// encoding of a read is the argument's, else the stream's, else 0xFFFF.
#pragma once

#include "core/objects/class_descriptor.h"
#include "core/objects/class_ref.h"
#include "core/strings/text_record.h"
#include "files/streams/byte_stream.h"

constexpr int32_t kTextInputBufferSize = 1024;

struct TextInputStream {
  RuntimeObject header;
  ByteStream* stream;                     // owned; null after Close
  RuntimeObject* encoding;                // a text-encoding object (one reference), UTF-8 at first
  int32_t readPosition;                   // next unread byte of the buffer
  int32_t end;                            // valid bytes in the buffer
  uint8_t buffer[kTextInputBufferSize];
  int32_t lastError;                      // saved by Close
  RtBool property;                        // kept for the application
};
static_assert(sizeof(void*) != 4 || offsetof(TextInputStream, encoding) == 28);
static_assert(sizeof(void*) != 4 || offsetof(TextInputStream, buffer) == 40);
static_assert(sizeof(void*) != 4 || offsetof(TextInputStream, lastError) == 1064);
static_assert(sizeof(void*) != 4 || sizeof(TextInputStream) == 1072);

struct TextOutputStream {
  RuntimeObject header;
  ByteStream* stream;      // owned; null after Close
  StringRecord* lineEnd;   // one reference; null or empty: CR LF
  int32_t lastError;       // saved by Close
  RtBool property;         // kept for the application
};
static_assert(sizeof(void*) != 4 || offsetof(TextOutputStream, lineEnd) == 28);
static_assert(sizeof(void*) != 4 || sizeof(TextOutputStream) == 40);

// TextInputStreamClass / ...Descriptor ("TextInputStream") and
// TextOutputStreamClass / ...Descriptor ("TextOutputStream").
RT_DECLARE_BUILTIN_CLASS(TextInputStream);
RT_DECLARE_BUILTIN_CLASS(TextOutputStream);
RT_ENTRY ClassRef* TextInputStreamClassRef() noexcept;
RT_ENTRY ClassRef* TextOutputStreamClassRef() noexcept;

// New objects holding `stream` (taken over); null when none can be made.
RuntimeObject* TextInputStreamNew(ByteStream* stream) noexcept;
RuntimeObject* TextOutputStreamNew(ByteStream* stream) noexcept;

// ---- Input -------------------------------------------------------------------

// The next `count` bytes (fewer at the end); null for a count of 0 or below.
RT_ENTRY StringRecord* TextInputStreamRead(TextInputStream* object, int32_t count,
                                           RuntimeObject* encoding) noexcept;
RT_ENTRY TextRecord* TextInputStreamReadText(TextInputStream* object, int32_t count,
                                             RuntimeObject* encoding) noexcept;
// The next line without its end. Lines of a UTF-16 or UTF-32 encoding are
// scanned in whole units of its byte order; any other encoding by bytes.
// The line's bytes are decoded once, so a character split by a refill stays
// whole. At the end of the stream the last, unterminated line comes as it is.
RT_ENTRY StringRecord* TextInputStreamReadLine(TextInputStream* object,
                                               RuntimeObject* encoding) noexcept;
RT_ENTRY TextRecord* TextInputStreamReadLineText(TextInputStream* object,
                                                 RuntimeObject* encoding) noexcept;
// Everything from the read position to the end of the stream.
RT_ENTRY StringRecord* TextInputStreamReadAll(TextInputStream* object,
                                              RuntimeObject* encoding) noexcept;
RT_ENTRY TextRecord* TextInputStreamReadAllText(TextInputStream* object,
                                                RuntimeObject* encoding) noexcept;
// True when the buffer is used up and the stream is at its end.
RT_ENTRY RtBool TextInputStreamEOF(TextInputStream* object) noexcept;
// Byte position of the next unread byte.
RT_ENTRY int64_t TextInputStreamPosition(TextInputStream* object) noexcept;
// Moves the stream and refills the buffer there.
RT_ENTRY void TextInputStreamSeek(TextInputStream* object, int64_t position) noexcept;
RT_ENTRY void TextInputStreamClose(TextInputStream* object) noexcept;
// The stream's last error while open, else the one Close saved.
RT_ENTRY int32_t TextInputStreamLastError(TextInputStream* object) noexcept;

// ---- Output ------------------------------------------------------------------

// Writes the text's bytes (borrowed holder).
RT_ENTRY void TextOutputStreamWrite(TextOutputStream* object, StringRecord** text) noexcept;
// Writes the text and the line end in the text's encoding (a null text
// counts as ASCII). A line end of 0xFFFF, or of the text's own encoding, is
// written as it is.
RT_ENTRY void TextOutputStreamWriteLine(TextOutputStream* object, StringRecord** text) noexcept;
RT_ENTRY void TextOutputStreamFlush(TextOutputStream* object) noexcept;
RT_ENTRY void TextOutputStreamClose(TextOutputStream* object) noexcept;
RT_ENTRY int32_t TextOutputStreamLastError(TextOutputStream* object) noexcept;
