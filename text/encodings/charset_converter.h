// Converters between UTF-16 text and the bytes of one character set.
#pragma once

#include "core/strings/string_record.h"
#include "text/encodings/byte_vector_sink.h"
#include "text/records/result_record.h"
#include "core/base/memory.h"

// The flag is 0 from the string conversions and 1 from text-encoding
// objects; both substitute what cannot be converted (U+FFFD when decoding,
// the character set's substitute when encoding) rather than fail.
class CharsetConverter {
 public:
  RT_HEAP_ALLOCATED
  virtual ~CharsetConverter();
  // Appends the bytes of the whole text (*text, borrowed; null = empty) to
  // the sink, with no terminating zero. *out: done (no box), or an error.
  virtual ResultRecord* Encode(ResultRecord* out, TextRecord** text, int32_t flag,
                               ByteVectorSink* sink) noexcept = 0;
  // *out: a box holding the new text (null for no bytes), or an error.
  virtual ResultRecord* Decode(ResultRecord* out, const uint8_t* bytes, int32_t count,
                               int32_t flag) noexcept = 0;
};

// The process-wide UTF-8 converter; never null, never destroyed by callers.
RT_ENTRY CharsetConverter* UTF8TextConverterGet() noexcept;

// A new converter (caller deletes it) for the character-set name in
// **name (borrowed), stored in *out and returned; null (in both) when no
// converter of this system knows the name or memory is short.
RT_ENTRY CharsetConverter* CharsetConverterOpen(CharsetConverter** out, TextRecord** name) noexcept;
// The same from a NUL-terminated ASCII name.
CharsetConverter* CharsetConverterOpenNamed(const char* name) noexcept;
