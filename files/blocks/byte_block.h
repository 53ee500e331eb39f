// Memory blocks: a run of bytes that the block owns and bounds-checks, or a
// bare address that it only wraps, with typed access at byte offsets in the
// block's own byte order.
//
// Conventions of the entry points: the block comes first; offsets are
// 0-based byte offsets. A null block raises NilObjectException; an access
// outside a bounded block (or to a block without data) raises
// OutOfBoundsException; both then give 0, false or null and touch nothing.
// A wrapped address is never checked: the caller answers for it. Strings
// passed in are borrowed holders; string and block results are new
// references owned by the caller.
#pragma once

#include "core/objects/class_descriptor.h"
#include "core/objects/class_ref.h"
#include "core/strings/string_record.h"

// The object as compiled code and plug-ins see it.
struct ByteBlock {
  RuntimeObject header;
  int32_t size;          // bytes; 0 for a wrapped address; never negative
  uint8_t* data;         // null for a bounded block of size 0
  uint8_t bounded;       // 1: owns data (C run-time heap) and checks every access
  uint8_t littleEndian;  // 1 at creation
  uint8_t reserved[2];
};
static_assert(offsetof(ByteBlock, size) == 24);
static_assert(sizeof(void*) != 4 || offsetof(ByteBlock, data) == 28);
static_assert(sizeof(void*) != 4 || offsetof(ByteBlock, bounded) == 32);
static_assert(sizeof(void*) != 4 || offsetof(ByteBlock, littleEndian) == 33);
static_assert(sizeof(void*) != 4 || sizeof(ByteBlock) == 36);

// MemoryBlockClass / MemoryBlockDescriptor: the framework class "MemoryBlock".
RT_DECLARE_BUILTIN_CLASS(MemoryBlock);

// The class reference of memory blocks (resolves to the application's class
// of that name when it brings one).
RT_ENTRY ClassRef* ByteBlockClassRef() noexcept;

// ---- Internal ----------------------------------------------------------------

// The block, or null when `object` is null or no memory block.
ByteBlock* ByteBlockOf(RuntimeObject* object) noexcept;
// A new bounded, little-endian block without data (the caller's reference);
// null after OutOfMemoryException was raised.
ByteBlock* ByteBlockMakeEmpty() noexcept;
// Puts `n` bytes (n >= 0) into a bounded block: copies min(size, n) of the
// old ones, zero-fills the rest, frees the old data when owned. False (and
// OutOfMemoryException raised, the block unchanged) when memory is short.
bool ByteBlockResizeTo(ByteBlock* block, int32_t n) noexcept;

// ---- Construction --------------------------------------------------------------

// A new bounded block of `size` bytes (zeroed when asked); size 0 has no
// data. Null for a negative size or when memory is short (nothing raised).
RT_ENTRY ByteBlock* ByteBlockNew(int32_t size, RtBool zeroFill) noexcept;
RT_ENTRY ByteBlock* ByteBlockNewZeroed(int32_t size) noexcept;
// The constructor with a size: gives the new object max(size, 0) zeroed
// bytes (replacing any it owned). No memory raises OutOfMemoryException.
RT_ENTRY void ByteBlockConstruct(ByteBlock* block, int32_t size) noexcept;
// The constructor from a string: a copy of the string's bytes. No memory
// raises OutOfMemoryException.
RT_ENTRY void ByteBlockFromString(ByteBlock* block, StringRecord** text) noexcept;
// A new unbounded block wrapping `address` (size 0, nothing checked or freed).
RT_ENTRY ByteBlock* ByteBlockWrapPointer(void* address) noexcept;
// n equal to the size does nothing; n < 0 raises OutOfBoundsException; 0
// leaves a bounded block without data; otherwise a bounded block of n bytes
// keeping min(old size, n) of the old ones and zeroing the rest (a wrapped
// block becomes an owned block of zeros). No memory raises
// OutOfMemoryException and leaves the block as it was.
RT_ENTRY void ByteBlockResize(ByteBlock* block, int32_t size) noexcept;

// ---- Whole blocks ---------------------------------------------------------------

// The size, -1 for a wrapped address.
RT_ENTRY int32_t ByteBlockSize(ByteBlock* block) noexcept;
RT_ENTRY RtBool ByteBlockLittleEndianGet(ByteBlock* block) noexcept;
RT_ENTRY void ByteBlockLittleEndianSet(ByteBlock* block, RtBool littleEndian) noexcept;
// The bytes as a string of unknown encoding (0xFFFF); null for no bytes.
RT_ENTRY StringRecord* ByteBlockToString(ByteBlock* block) noexcept;
// A new bounded little-endian block of a's bytes then b's (null or wrapped
// operands add none); null when memory is short.
RT_ENTRY ByteBlock* ByteBlockConcat(ByteBlock* a, ByteBlock* b) noexcept;
// Negative, 0 or positive: the same block, two nulls, or equal bytes give 0;
// null sorts before every block with bytes (and equals an empty one);
// otherwise unsigned bytes up to the shorter size, then the shorter first.
RT_ENTRY int32_t ByteBlockCompare(ByteBlock* a, ByteBlock* b) noexcept;
// Copies of a part, with the source's byte order; null when the part is
// empty or memory is short. A negative start is added to the length and
// becomes 0. MidToEnd and Right give null for a wrapped address.
RT_ENTRY ByteBlock* ByteBlockLeftBytes(ByteBlock* block, int32_t count) noexcept;
RT_ENTRY ByteBlock* ByteBlockMidBytes(ByteBlock* block, int32_t start, int32_t length) noexcept;
RT_ENTRY ByteBlock* ByteBlockMidToEnd(ByteBlock* block, int32_t start) noexcept;
RT_ENTRY ByteBlock* ByteBlockRightBytes(ByteBlock* block, int32_t count) noexcept;

// ---- Typed access (ordered values follow the block's byte order) ---------------

RT_ENTRY int64_t ByteBlockInt64Get(ByteBlock* block, int32_t offset) noexcept;
RT_ENTRY void ByteBlockInt64Set(ByteBlock* block, int32_t offset, int64_t value) noexcept;
RT_ENTRY int32_t ByteBlockInt32Get(ByteBlock* block, int32_t offset) noexcept;
RT_ENTRY void ByteBlockInt32Set(ByteBlock* block, int32_t offset, int32_t value) noexcept;
// Sign-extended / zero-extended 16-bit values.
RT_ENTRY int32_t ByteBlockInt16Get(ByteBlock* block, int32_t offset) noexcept;
RT_ENTRY void ByteBlockInt16Set(ByteBlock* block, int32_t offset, int32_t value) noexcept;
RT_ENTRY int32_t ByteBlockUInt16Get(ByteBlock* block, int32_t offset) noexcept;
// The byte sign-extended / zero-extended; the setter stores the low byte.
RT_ENTRY int32_t ByteBlockByteGet(ByteBlock* block, int32_t offset) noexcept;
RT_ENTRY void ByteBlockByteSet(ByteBlock* block, int32_t offset, int32_t value) noexcept;
RT_ENTRY int32_t ByteBlockUInt8Get(ByteBlock* block, int32_t offset) noexcept;
// The setter rounds its double to single precision.
RT_ENTRY float ByteBlockSingleGet(ByteBlock* block, int32_t offset) noexcept;
RT_ENTRY void ByteBlockSingleSet(ByteBlock* block, int32_t offset, double value) noexcept;
RT_ENTRY double ByteBlockDoubleGet(ByteBlock* block, int32_t offset) noexcept;
RT_ENTRY void ByteBlockDoubleSet(ByteBlock* block, int32_t offset, double value) noexcept;
// A nonzero byte; the setter stores 1 or 0.
RT_ENTRY RtBool ByteBlockBooleanGet(ByteBlock* block, int32_t offset) noexcept;
RT_ENTRY void ByteBlockBooleanSet(ByteBlock* block, int32_t offset, RtBool value) noexcept;
// A 4-byte address: 0 gives null, anything else a new block wrapping it.
RT_ENTRY ByteBlock* ByteBlockPtrGet(ByteBlock* block, int32_t offset) noexcept;
// Stores the data address of `target` (0 for null).
RT_ENTRY void ByteBlockPtrSet(ByteBlock* block, int32_t offset, ByteBlock* target) noexcept;
// Colour 0x00RRGGBB in a pixel of depth 16 (5-5-5), 24 (B G R in a
// little-endian block, R G B in a big-endian one) or 32 (the top byte
// cleared on reading). Other depths read 0 and store nothing.
RT_ENTRY int32_t ByteBlockColourGet(ByteBlock* block, int32_t offset, int32_t depth) noexcept;
RT_ENTRY void ByteBlockColourSet(ByteBlock* block, int32_t offset, int32_t depth,
                                 int32_t colour) noexcept;

// ---- Strings -----------------------------------------------------------------------

// A length byte L, then L bytes (0xFFFF).
RT_ENTRY StringRecord* ByteBlockPStringGet(ByteBlock* block, int32_t offset) noexcept;
// A length byte L = min(byte length, 255) and the first L bytes: a longer
// string is cut, so what is stored reads back as what was written.
RT_ENTRY void ByteBlockPStringSet(ByteBlock* block, int32_t offset, StringRecord** text) noexcept;
// The bytes up to the first 0 byte: in a bounded block a missing 0 raises
// OutOfBoundsException (0xFFFF); a wrapped address is read to its 0 (ASCII).
RT_ENTRY StringRecord* ByteBlockCStringGet(ByteBlock* block, int32_t offset) noexcept;
// The bytes and one 0 byte.
RT_ENTRY void ByteBlockCStringSet(ByteBlock* block, int32_t offset, StringRecord** text) noexcept;
// Ordered 16-bit units up to the first 0 unit, as a UTF-16 string; a
// bounded block without a 0 unit raises OutOfBoundsException.
RT_ENTRY StringRecord* ByteBlockWStringGet(ByteBlock* block, int32_t offset) noexcept;
// The string in UTF-16, ordered, and one 0 unit; null or empty writes nothing.
RT_ENTRY void ByteBlockWStringSet(ByteBlock* block, int32_t offset, StringRecord** text) noexcept;
// `length` bytes tagged with the encoding of a text-encoding object (0xFFFF
// for null); a negative length raises OutOfBoundsException.
RT_ENTRY StringRecord* ByteBlockStringValueGet(ByteBlock* block, int32_t offset, int32_t length,
                                               RuntimeObject* encoding) noexcept;
// The string in a field of exactly `length` bytes: cut when longer, the rest
// zero-filled.
RT_ENTRY void ByteBlockCountedStringSet(ByteBlock* block, int32_t offset, int32_t length,
                                        StringRecord** text) noexcept;
