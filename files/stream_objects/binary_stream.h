// The framework's binary stream: integers of 1, 2, 4 and 8 bytes, floats,
// Booleans, Pascal strings and raw runs over a file, a memory block or a
// string, in its own byte order (big-endian unless little-endian is set);
// the byte-order flags of the ByteStream it holds are not used.
//
// Entry-point conventions: the object comes first. Reads give 0, false or
// null when the object has no stream or fewer bytes than needed came (the
// bytes that did come are consumed). Entry points marked "checked" report a
// failed check for a null object; the others treat it as one without a
// stream. Nothing raises except the constructors.
#pragma once

#include "core/objects/class_descriptor.h"
#include "core/objects/class_ref.h"
#include "core/strings/text_record.h"
#include "files/blocks/byte_block.h"
#include "files/streams/byte_stream.h"

struct BinaryStream {
  RuntimeObject header;
  ByteStream* stream;    // owned; null after Close
  uint8_t littleEndian;  // 0 (at creation): big-endian
  uint8_t reserved[3];
  int32_t lastError;     // saved by Close
};
static_assert(sizeof(void*) != 4 || offsetof(BinaryStream, littleEndian) == 28);
static_assert(sizeof(void*) != 4 || offsetof(BinaryStream, lastError) == 32);
static_assert(sizeof(void*) != 4 || sizeof(BinaryStream) == 36);

// BinaryStreamClass / BinaryStreamDescriptor ("BinaryStream"). Destroying
// the object closes and destroys its stream (a block stream so trims its
// block, a file stream closes its handle).
RT_DECLARE_BUILTIN_CLASS(BinaryStream);
RT_ENTRY ClassRef* BinaryStreamClassRef() noexcept;

// A new object holding `stream` (taken over); null when none can be made.
RuntimeObject* BinaryStreamNew(ByteStream* stream) noexcept;

// ---- Constructors --------------------------------------------------------------

// Reads and writes the block (retained) from position 0 with the block's
// byte order; a null block raises NilObjectException.
RT_ENTRY void BinaryStreamOverByteBlock(BinaryStream* object, ByteBlock* block) noexcept;
// Reads the string's bytes (retained; null is empty); writes fail with 100.
RT_ENTRY void BinaryStreamOverString(BinaryStream* object, StringRecord** text) noexcept;

// ---- Reads ---------------------------------------------------------------------

RT_ENTRY int32_t BinaryStreamReadByte(BinaryStream* object) noexcept;    // checked; zero-extended
RT_ENTRY int32_t BinaryStreamReadInt8(BinaryStream* object) noexcept;    // checked; sign-extended
RT_ENTRY int32_t BinaryStreamReadUInt8(BinaryStream* object) noexcept;   // checked; zero-extended
RT_ENTRY int32_t BinaryStreamReadUInt16(BinaryStream* object) noexcept;  // zero-extended
RT_ENTRY int32_t BinaryStreamReadInt16(BinaryStream* object) noexcept;   // sign-extended
RT_ENTRY int32_t BinaryStreamReadInt32(BinaryStream* object) noexcept;
RT_ENTRY int64_t BinaryStreamReadInt64(BinaryStream* object) noexcept;
RT_ENTRY float BinaryStreamReadSingle(BinaryStream* object) noexcept;
RT_ENTRY double BinaryStreamReadDouble(BinaryStream* object) noexcept;
RT_ENTRY RtBool BinaryStreamReadBoolean(BinaryStream* object) noexcept;  // checked
// A length byte, then that many bytes as ReadString. Checked.
RT_ENTRY StringRecord* BinaryStreamReadPString(BinaryStream* object,
                                               RuntimeObject* encoding) noexcept;
// Up to `count` bytes tagged with the converter's encoding (0xFFFF for
// null); null for a count of 0 or below or when no byte came. Checked.
// (A caller that pushes a 64-bit count of at most 2^31 - 1 and no converter
// lands on the same words: the count, then a null converter.)
RT_ENTRY StringRecord* BinaryStreamReadString(BinaryStream* object, int32_t count,
                                              RuntimeObject* encoding) noexcept;
// The same bytes decoded into a text. Checked.
RT_ENTRY TextRecord* BinaryStreamReadText(BinaryStream* object, int32_t count,
                                          RuntimeObject* encoding) noexcept;

// ---- Writes (1-byte writes store the argument's low byte) ----------------------

RT_ENTRY void BinaryStreamWriteByte(BinaryStream* object, int32_t value) noexcept;   // checked
RT_ENTRY void BinaryStreamWriteInt8(BinaryStream* object, int32_t value) noexcept;   // checked
RT_ENTRY void BinaryStreamWriteUInt8(BinaryStream* object, int32_t value) noexcept;  // checked
RT_ENTRY void BinaryStreamWriteInt16(BinaryStream* object, int32_t value) noexcept;
RT_ENTRY void BinaryStreamWriteInt32(BinaryStream* object, int32_t value) noexcept;
RT_ENTRY void BinaryStreamWriteInt64(BinaryStream* object, int64_t value) noexcept;
// The double rounded to single precision.
RT_ENTRY void BinaryStreamWriteSingle(BinaryStream* object, double value) noexcept;
RT_ENTRY void BinaryStreamWriteDouble(BinaryStream* object, double value) noexcept;
RT_ENTRY void BinaryStreamWriteBoolean(BinaryStream* object, RtBool value) noexcept;  // checked
// A length byte L = min(byte length, 255), then the first L bytes; a null
// string writes the byte 0. Checked.
RT_ENTRY void BinaryStreamWritePString(BinaryStream* object, StringRecord** text) noexcept;
// The string's bytes, no length. Checked.
RT_ENTRY void BinaryStreamWriteString(BinaryStream* object, StringRecord** text) noexcept;

// ---- The stream ------------------------------------------------------------------

RT_ENTRY void BinaryStreamClose(BinaryStream* object) noexcept;                     // checked
RT_ENTRY RtBool BinaryStreamEOF(BinaryStream* object) noexcept;                     // checked; true without a stream
RT_ENTRY int64_t BinaryStreamLength(BinaryStream* object) noexcept;                 // checked; 0 without
RT_ENTRY RtBool BinaryStreamSetLength(BinaryStream* object, int64_t length) noexcept;  // checked
RT_ENTRY int64_t BinaryStreamPosition(BinaryStream* object) noexcept;               // checked; 0 without
RT_ENTRY RtBool BinaryStreamSeek(BinaryStream* object, int64_t position) noexcept;  // checked
RT_ENTRY RtBool BinaryStreamFlush(BinaryStream* object) noexcept;
// The stream's last error while open, else the one Close saved. Checked.
RT_ENTRY int32_t BinaryStreamLastError(BinaryStream* object) noexcept;
