// The walk of an input mask over UTF-8 text: pure code (no Windows header),
// so that it builds natively for fuzzing. The locale's separators and the
// case mapping beyond ASCII come in from the caller.
//
// A character is one well-formed UTF-8 sequence, or a single byte where the
// bytes are not well-formed; characters are compared by their bytes (the
// encoding is unique, so equal bytes are equal code points) and appended as
// the bytes they were, so nothing is ever split into surrogates.
#pragma once

#include <cstdint>

struct MaskText {
  const uint8_t* bytes = nullptr;
  uint32_t length = 0;
};

// Thousands, decimal, date and time separator, each UTF-8. An empty one
// matches nothing, and the following text stops before it.
struct MaskSeparators {
  MaskText thousands, decimal, date, time;
};

// Maps one non-ASCII character (its UTF-8 bytes) to upper or lower case into
// `out` (room for `capacity` bytes). Returns the bytes written, 0 when the
// character stays as it is, or -1 when memory ran out. ASCII letters are
// mapped by the walk itself. A mapping to more than one character is not
// taken: the character stays as it was typed.
using MaskCaseMap = int32_t (*)(void* context, bool upper, const uint8_t* character,
                                uint32_t length, uint8_t* out, uint32_t capacity);

// Bytes that grow through the library's allocator.
class MaskBuffer {
 public:
  MaskBuffer() = default;
  ~MaskBuffer();
  MaskBuffer(const MaskBuffer&) = delete;
  MaskBuffer& operator=(const MaskBuffer&) = delete;
  // False when memory ran out (the bytes so far are kept).
  bool Append(const uint8_t* bytes, uint32_t length) noexcept;
  const uint8_t* bytes() const { return bytes_; }
  uint32_t length() const { return length_; }

 private:
  uint8_t* bytes_ = nullptr;
  uint32_t length_ = 0, capacity_ = 0;
};

enum class MaskOutcome {
  kFits,
  kFails,
  kReserved,  // the walk reached '~'
  kNoMemory,
};

// Walks `text` against `mask`. `accepted` (required) receives the text as
// far as it fitted, case conversions applied; `following` (null: not
// asked for) the literal text the mask expects next, only when the text
// fits. A separator in the mask takes as much of the whole separator as the
// text holds there (at least its first character): text already completed
// with a long separator goes on fitting, and text that ends inside the
// separator has the rest of it in the following text.
MaskOutcome MaskWalk(MaskText text, MaskText mask, const MaskSeparators& separators,
                     MaskCaseMap caseMap, void* caseContext, MaskBuffer* accepted,
                     MaskBuffer* following) noexcept;

// Bytes of the character at `offset` (1 for a byte that starts no
// well-formed sequence); 0 at or past the end.
uint32_t Utf8CharLength(const uint8_t* bytes, uint32_t length, uint32_t offset) noexcept;
// Number of characters, as the walk counts them.
uint32_t Utf8CharCount(const uint8_t* bytes, uint32_t length) noexcept;
