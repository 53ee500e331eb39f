/*
 * Implements one struct that serves two kinds of block: those owning a heap buffer and those
 * pointing at a foreign address. The `bounded` flag tells them apart, and both the freeing of a
 * block's data and the range checks depend on it. Numeric access runs through Load and Store,
 * which get their address from At, so null and range errors are raised in one place; string and
 * 24-bit colour access calls At directly. New blocks begin in ByteBlockMakeEmpty, and copies of a
 * part end in CopyOf, which carries the byte order along.
 */
#include "files/blocks/byte_block.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/base/memory.h"
#include "core/exceptions/raise.h"
#include "core/strings/string_core.h"
#include "files/streams/byte_cursor.h"
#include "text/encodings/text_encoding_object.h"

namespace {

// The host's byte order, set when the first block is made.
uint8_t g_hostLittleEndian = 0;

// Marks both the new block and the host as little-endian, so a fresh block needs no byte reversal.
// It does not set `bounded`; ByteBlockMakeEmpty and ByteBlockConstruct do that.
void BlockInitialise(void*, RuntimeObject* object) {
  reinterpret_cast<ByteBlock*>(object)->littleEndian = 1;
  g_hostLittleEndian = 1;
}

void BlockFinalise(void*, RuntimeObject* object) {
  ByteBlock* block = reinterpret_cast<ByteBlock*>(object);
  // Only an owned buffer is freed. A wrapped address belongs to someone else, and freeing it would
  // corrupt that owner's memory.
  if (block->bounded && block->size >= 0) RtFree(block->data);
  block->data = nullptr;
  block->size = 0;
}

const ClassDescriptorOperations kBlockOperations = {&BlockInitialise, &BlockFinalise};

// Tells Load and Store whether to reverse the bytes of a value. On a little-endian host a block
// switched to big-endian holds the int32 0x01020304 as 01 02 03 04.
bool Swapped(const ByteBlock* block) { return block->littleEndian != g_hostLittleEndian; }

// The address of `width` bytes at `offset`, or null after the raise.
uint8_t* At(ByteBlock* block, int32_t offset, int64_t width) {
  // Null is tested first so that a null block raises its own exception rather than the
  // out-of-bounds one.
  if (!block) {
    RaiseNilObject();
    return nullptr;
  }
  // A block without data fails here whichever kind it is, so wrapping a null address also ends in
  // the raise. `width` is 64-bit so that callers can pass a string length plus its terminator
  // without wrapping round.
  if (block->data && (!block->bounded || ByteRangeFits(offset, width, block->size)))
    return block->data + offset;
  RaiseOutOfBounds();
  return nullptr;
}

// Copies through a byte array instead of casting the address, because an offset need not be
// aligned for T. After a raise the result is zero, so callers such as ByteBlockPtrGet need no
// error check of their own.
template <typename T>
T Load(ByteBlock* block, int32_t offset) {
  T value{};
  uint8_t* at = At(block, offset, sizeof(T));
  if (!at) return value;
  uint8_t bytes[sizeof(T)];
  std::memcpy(bytes, at, sizeof(T));
  if (Swapped(block)) std::reverse(bytes, bytes + sizeof(T));
  std::memcpy(&value, bytes, sizeof(T));
  return value;
}

// The mirror of Load. The whole width is checked before anything is copied, so a value that would
// cross the end of a bounded block is not written in part.
template <typename T>
void Store(ByteBlock* block, int32_t offset, T value) {
  uint8_t* at = At(block, offset, sizeof(T));
  if (!at) return;
  uint8_t bytes[sizeof(T)];
  std::memcpy(bytes, &value, sizeof(T));
  if (Swapped(block)) std::reverse(bytes, bytes + sizeof(T));
  std::memcpy(at, bytes, sizeof(T));
}

// A new bounded block holding a copy of `n` bytes at `bytes` (n > 0), in
// `littleEndian` order; null when memory is short.
ByteBlock* CopyOf(const uint8_t* bytes, int32_t n, uint8_t littleEndian) {
  // No zero fill is asked for, since all n bytes are overwritten at once.
  ByteBlock* copy = ByteBlockNew(n, false);
  if (!copy) return nullptr;
  if (n > 0) std::memcpy(copy->data, bytes, size_t(n));
  // ByteBlockNew gives a little-endian block, so the source's order must be set here or typed
  // reads from the copy would come out reversed.
  copy->littleEndian = littleEndian;
  return copy;
}

StringRecord* StringOfBytes(const uint8_t* bytes, uint32_t n, TextEncoding encoding) {
  return StringMake(bytes, n, encoding);
}

StringRecord* HeldString(StringRecord** text) { return text ? *text : nullptr; }

}  // namespace

RT_DEFINE_BUILTIN_CLASS(MemoryBlock, nullptr, nullptr, sizeof(ByteBlock), EmptyPrivateData,
                        &kBlockOperations);

RT_ENTRY ClassRef* ByteBlockClassRef() noexcept {
  static ClassRefStatic s;
  return ClassRefGetterEnsure(&s.ref, "MemoryBlock", nullptr, 0);
}

ByteBlock* ByteBlockOf(RuntimeObject* object) noexcept {
  RuntimeClass* cls = MemoryBlockDescriptor.linkedClass;
  // Without a linked class there is nothing to test the object against, so the answer is null, as
  // for an object of another class.
  if (!object || !cls) return nullptr;
  return ObjectIsA(object, cls) ? reinterpret_cast<ByteBlock*>(object) : nullptr;
}

ByteBlock* ByteBlockMakeEmpty() noexcept {
  const uint32_t mark = RaiseMark();
  RuntimeObject* object = nullptr;
  ClassNewInstance(&MemoryBlockDescriptor, &object);
  // An out-of-memory stand-in is shared and immortal: never fill it.
  if (!object || RaisedSince(mark)) return nullptr;
  ByteBlock* block = reinterpret_cast<ByteBlock*>(object);
  // Makes the block an owning one. ByteBlockWrapPointer clears the flag again before it stores a
  // foreign address.
  block->bounded = 1;
  return block;
}

bool ByteBlockResizeTo(ByteBlock* block, int32_t n) noexcept {
  // Size 0 needs no allocation and so cannot fail. A wrapped block is merely detached from its
  // address and becomes an empty owned one.
  if (n == 0) {
    if (block->bounded) RtFree(block->data);
    block->data = nullptr;
    block->size = 0;
    block->bounded = 1;
    return true;
  }
  uint8_t* grown = static_cast<uint8_t*>(RtAlloc(size_t(n)));
  if (!grown) {
    RaiseOutOfMemory();
    return false;
  }
  // Growing from 4 to 6 bytes keeps 4 and zeroes 2; shrinking from 4 to 2 keeps 2 and zeroes none.
  // A wrapped address has no known length, so nothing is taken from it.
  const int32_t kept = block->bounded && block->data ? std::min(block->size, n) : 0;
  if (kept > 0) std::memcpy(grown, block->data, size_t(kept));
  std::memset(grown + kept, 0, size_t(n - kept));
  // This must come after the copy, which still reads the old buffer, and before `bounded` becomes
  // 1, or a wrapped address would be freed.
  if (block->bounded) RtFree(block->data);
  block->data = grown;
  block->size = n;
  block->bounded = 1;
  return true;
}

// ---- Construction --------------------------------------------------------------

RT_ENTRY ByteBlock* ByteBlockNew(int32_t size, RtBool zeroFill) noexcept {
  if (size < 0) return nullptr;
  uint8_t* data = nullptr;
  if (size > 0) {
    // The buffer is obtained before the object, so a shortage here leaves no half-made block
    // behind. If the object then fails, the buffer has no owner yet and is freed by hand.
    data = static_cast<uint8_t*>(zeroFill ? RtCalloc(size_t(size), 1) : RtAlloc(size_t(size)));
    if (!data) return nullptr;
  }
  ByteBlock* block = ByteBlockMakeEmpty();
  if (!block) {
    RtFree(data);
    return nullptr;
  }
  block->data = data;
  block->size = size;
  return block;
}

RT_ENTRY ByteBlock* ByteBlockNewZeroed(int32_t size) noexcept { return ByteBlockNew(size, true); }

RT_ENTRY void ByteBlockConstruct(ByteBlock* block, int32_t size) noexcept {
  if (!block) {
    RaiseNilObject();
    return;
  }
  // Any owned buffer is dropped before the new one is requested, so a failed allocation leaves an
  // empty block, not the old contents.
  if (block->bounded) RtFree(block->data);
  block->data = nullptr;
  block->size = 0;
  block->bounded = 1;
  if (size > 0) ByteBlockResizeTo(block, size);
}

RT_ENTRY void ByteBlockFromString(ByteBlock* block, StringRecord** text) noexcept {
  if (!block) {
    RaiseNilObject();
    return;
  }
  StringRecord* record = HeldString(text);
  const uint32_t length = StringByteLength(record);
  // Sizes are int32_t, so a longer string cannot be described by a block. The test comes before
  // the block is emptied, which leaves the old bytes in place.
  if (length > uint32_t(INT32_MAX)) {
    RaiseOutOfMemory();
    return;
  }
  // Frees what the block owned and makes it bounded, so that the buffer attached below will be
  // freed with it.
  ByteBlockConstruct(block, 0);
  if (length == 0) return;
  uint8_t* data = static_cast<uint8_t*>(RtAlloc(length));
  if (!data) {
    RaiseOutOfMemory();
    return;
  }
  std::memcpy(data, StringBytes(record), length);
  block->data = data;
  block->size = int32_t(length);
}

RT_ENTRY ByteBlock* ByteBlockWrapPointer(void* address) noexcept {
  ByteBlock* block = ByteBlockMakeEmpty();
  if (!block) return nullptr;
  block->bounded = 0;
  block->data = static_cast<uint8_t*>(address);
  return block;
}

RT_ENTRY void ByteBlockResize(ByteBlock* block, int32_t size) noexcept {
  if (!block) {
    RaiseNilObject();
    return;
  }
  // A wrapped block has size 0, so resizing it to 0 stops here and it stays wrapped.
  if (size == block->size) return;
  if (size < 0) {
    RaiseOutOfBounds();
    return;
  }
  ByteBlockResizeTo(block, size);
}

// ---- Whole blocks ---------------------------------------------------------------

RT_ENTRY int32_t ByteBlockSize(ByteBlock* block) noexcept {
  if (!block) {
    RaiseNilObject();
    return 0;
  }
  return block->bounded ? block->size : -1;
}

RT_ENTRY RtBool ByteBlockLittleEndianGet(ByteBlock* block) noexcept {
  if (!block) {
    RaiseNilObject();
    return false;
  }
  return block->littleEndian != 0;
}

RT_ENTRY void ByteBlockLittleEndianSet(ByteBlock* block, RtBool littleEndian) noexcept {
  if (!block) {
    RaiseNilObject();
    return;
  }
  block->littleEndian = littleEndian ? 1 : 0;
}

RT_ENTRY StringRecord* ByteBlockToString(ByteBlock* block) noexcept {
  if (!block) {
    RaiseNilObject();
    return nullptr;
  }
  // The size test also catches wrapped addresses, whose size is 0: they give null because their
  // length is unknown.
  if (block->size <= 0 || !block->data) return nullptr;
  return StringOfBytes(block->data, uint32_t(block->size), Encoding::Unknown);
}

RT_ENTRY ByteBlock* ByteBlockConcat(ByteBlock* a, ByteBlock* b) noexcept {
  // The sum is kept in 64 bits because two sizes that each fit an int32_t can together exceed it.
  const int64_t sizeA = a && a->data ? a->size : 0;
  const int64_t sizeB = b && b->data ? b->size : 0;
  const int64_t total = sizeA + sizeB;
  if (total > INT32_MAX) return nullptr;
  ByteBlock* joined = ByteBlockNew(int32_t(total), false);
  if (!joined) return nullptr;
  if (sizeA) std::memcpy(joined->data, a->data, size_t(sizeA));
  if (sizeB) std::memcpy(joined->data + sizeA, b->data, size_t(sizeB));
  return joined;
}

RT_ENTRY int32_t ByteBlockCompare(ByteBlock* a, ByteBlock* b) noexcept {
  if (a == b) return 0;
  // Null sorts first, in either order, so that the comparison stays
  // antisymmetric for sorts; it equals a block without bytes.
  if (!a || !b) {
    ByteBlock* other = a ? a : b;
    const bool hasBytes = other->bounded ? other->size > 0 : other->data != nullptr;
    if (!hasBytes) return 0;
    return a ? 1 : -1;
  }
  // Shared data counts as equal before sizes are looked at. This covers two blocks without data
  // and a wrapped address that points at the other block's buffer.
  if (a->data == b->data) return 0;
  const int32_t sizeA = a->data ? a->size : 0, sizeB = b->data ? b->size : 0;
  const int32_t shorter = std::min(sizeA, sizeB);
  // The first differing byte decides, as an unsigned difference: 0x80 against 0x7F gives 1. Only
  // when the common part is equal do the sizes count.
  for (int32_t i = 0; i < shorter; ++i)
    if (a->data[i] != b->data[i]) return int32_t(a->data[i]) - int32_t(b->data[i]);
  return sizeA < sizeB ? -1 : sizeA > sizeB ? 1 : 0;
}

RT_ENTRY ByteBlock* ByteBlockMidBytes(ByteBlock* block, int32_t start, int32_t length) noexcept {
  if (!block) {
    RaiseNilObject();
    return nullptr;
  }
  // 64-bit arithmetic keeps the additions below from overflowing for extreme starts and lengths.
  int64_t from = start, n = length;
  // Bytes asked for before the block are taken off the length: start -2 with length 5 becomes
  // start 0 with length 3.
  if (from < 0) {
    n += from;
    from = 0;
  }
  // Only a bounded block can clip the request to its end. With a wrapped address the caller's
  // start and length are used as they are.
  if (block->bounded) {
    if (from >= block->size) return nullptr;
    n = std::min<int64_t>(n, block->size - from);
  }
  if (n <= 0 || !block->data) return nullptr;
  return CopyOf(block->data + from, int32_t(n), block->littleEndian);
}

RT_ENTRY ByteBlock* ByteBlockLeftBytes(ByteBlock* block, int32_t count) noexcept {
  if (!block) {
    RaiseNilObject();
    return nullptr;
  }
  int32_t n = count;
  if (block->bounded) {
    if (block->size <= 0) return nullptr;
    // A count above the size gives the whole block. A wrapped address has no size to clip to, so
    // its count is taken as given.
    n = std::min(n, block->size);
  }
  if (n <= 0 || !block->data) return nullptr;
  return CopyOf(block->data, n, block->littleEndian);
}

RT_ENTRY ByteBlock* ByteBlockMidToEnd(ByteBlock* block, int32_t start) noexcept {
  if (!block) {
    RaiseNilObject();
    return nullptr;
  }
  if (!block->bounded) return nullptr;
  // A negative start makes this longer than the block, and ByteBlockMidBytes takes the excess off
  // again: size 10 and start -3 give 13, then 10 from offset 0. The cap keeps the narrowing to
  // int32_t in range.
  const int64_t length = int64_t(block->size) - start;
  return ByteBlockMidBytes(block, start, int32_t(std::min<int64_t>(length, INT32_MAX)));
}

RT_ENTRY ByteBlock* ByteBlockRightBytes(ByteBlock* block, int32_t count) noexcept {
  if (!block) {
    RaiseNilObject();
    return nullptr;
  }
  if (!block->bounded || count <= 0) return nullptr;
  // Size 10 and count 4 become start 6, length 4. Clipping the count first keeps the start from
  // going negative.
  const int32_t n = std::min(count, block->size);
  return ByteBlockMidBytes(block, block->size - n, n);
}

// ---- Typed access ------------------------------------------------------------------

RT_ENTRY int64_t ByteBlockInt64Get(ByteBlock* block, int32_t offset) noexcept {
  return Load<int64_t>(block, offset);
}
RT_ENTRY void ByteBlockInt64Set(ByteBlock* block, int32_t offset, int64_t value) noexcept {
  Store<int64_t>(block, offset, value);
}
RT_ENTRY int32_t ByteBlockInt32Get(ByteBlock* block, int32_t offset) noexcept {
  return Load<int32_t>(block, offset);
}
RT_ENTRY void ByteBlockInt32Set(ByteBlock* block, int32_t offset, int32_t value) noexcept {
  Store<int32_t>(block, offset, value);
}
// The signed type makes the widening extend the sign: the stored value 0xFFFE reads as -2 here and
// as 65534 through ByteBlockUInt16Get.
RT_ENTRY int32_t ByteBlockInt16Get(ByteBlock* block, int32_t offset) noexcept {
  return Load<int16_t>(block, offset);
}
// Keeps the low 16 bits, so 0x12345 is stored as 0x2345. One setter serves both the signed and the
// unsigned getter.
RT_ENTRY void ByteBlockInt16Set(ByteBlock* block, int32_t offset, int32_t value) noexcept {
  Store<uint16_t>(block, offset, uint16_t(value));
}
RT_ENTRY int32_t ByteBlockUInt16Get(ByteBlock* block, int32_t offset) noexcept {
  return Load<uint16_t>(block, offset);
}
RT_ENTRY int32_t ByteBlockByteGet(ByteBlock* block, int32_t offset) noexcept {
  return Load<int8_t>(block, offset);
}
RT_ENTRY void ByteBlockByteSet(ByteBlock* block, int32_t offset, int32_t value) noexcept {
  Store<uint8_t>(block, offset, uint8_t(value));
}
RT_ENTRY int32_t ByteBlockUInt8Get(ByteBlock* block, int32_t offset) noexcept {
  return Load<uint8_t>(block, offset);
}
RT_ENTRY float ByteBlockSingleGet(ByteBlock* block, int32_t offset) noexcept {
  return Load<float>(block, offset);
}
RT_ENTRY void ByteBlockSingleSet(ByteBlock* block, int32_t offset, double value) noexcept {
  Store<float>(block, offset, float(value));
}
RT_ENTRY double ByteBlockDoubleGet(ByteBlock* block, int32_t offset) noexcept {
  return Load<double>(block, offset);
}
RT_ENTRY void ByteBlockDoubleSet(ByteBlock* block, int32_t offset, double value) noexcept {
  Store<double>(block, offset, value);
}
RT_ENTRY RtBool ByteBlockBooleanGet(ByteBlock* block, int32_t offset) noexcept {
  return Load<uint8_t>(block, offset) != 0;
}
RT_ENTRY void ByteBlockBooleanSet(ByteBlock* block, int32_t offset, RtBool value) noexcept {
  Store<uint8_t>(block, offset, value ? 1 : 0);
}

RT_ENTRY ByteBlock* ByteBlockPtrGet(ByteBlock* block, int32_t offset) noexcept {
  const uint32_t address = Load<uint32_t>(block, offset);
  // Zero also stands for a failed Load, so no wrapper is made after a raise.
  if (address == 0) return nullptr;
  return ByteBlockWrapPointer(reinterpret_cast<void*>(uintptr_t(address)));
}

// Only the address is stored and no reference is taken: the target must stay alive, and must not
// be resized, for as long as the address is in use. A target without data stores 0, like null.
RT_ENTRY void ByteBlockPtrSet(ByteBlock* block, int32_t offset, ByteBlock* target) noexcept {
  Store<uint32_t>(block, offset, target ? uint32_t(uintptr_t(target->data)) : 0u);
}

RT_ENTRY int32_t ByteBlockColourGet(ByteBlock* block, int32_t offset, int32_t depth) noexcept {
  switch (depth) {
    case 16: {
      const uint32_t d = Load<uint16_t>(block, offset);
      // Each 5-bit part moves to the top of its 8-bit place and the low three bits stay 0, so
      // 0x7FFF reads as 0xF8F8F8, not full white.
      return int32_t((((d >> 10) & 0x1F) << 19) | (((d >> 5) & 0x1F) << 11) | ((d & 0x1F) << 3));
    }
    case 24: {
      // Load has no 3-byte type, so the range is checked here and the byte order is handled by
      // hand. Green is in the middle either way.
      const uint8_t* at = At(block, offset, 3);
      if (!at) return 0;
      const bool little = block->littleEndian != 0;
      const uint32_t red = little ? at[2] : at[0], green = at[1], blue = little ? at[0] : at[2];
      return int32_t((red << 16) | (green << 8) | blue);
    }
    case 32:
      return int32_t(Load<uint32_t>(block, offset) & 0x00FFFFFFu);
    default:
      return 0;
  }
}

RT_ENTRY void ByteBlockColourSet(ByteBlock* block, int32_t offset, int32_t depth,
                                 int32_t colour) noexcept {
  const uint32_t c = uint32_t(colour);
  const uint32_t red = (c >> 16) & 0xFF, green = (c >> 8) & 0xFF, blue = c & 0xFF;
  switch (depth) {
    case 16:
      // Drops the low three bits of each part: 0xFF8040 is stored as 0x7E08 and reads back as
      // 0xF88040.
      Store<uint16_t>(block, offset, uint16_t(((red >> 3) << 10) | ((green >> 3) << 5) | (blue >> 3)));
      return;
    case 24: {
      uint8_t* at = At(block, offset, 3);
      if (!at) return;
      const bool little = block->littleEndian != 0;
      at[0] = uint8_t(little ? blue : red);
      at[1] = uint8_t(green);
      at[2] = uint8_t(little ? red : blue);
      return;
    }
    case 32:
      // The top byte of the colour is stored too, though ByteBlockColourGet masks it off.
      Store<uint32_t>(block, offset, c);
      return;
    default:
      return;
  }
}

// ---- Strings ----------------------------------------------------------------------

RT_ENTRY StringRecord* ByteBlockPStringGet(ByteBlock* block, int32_t offset) noexcept {
  const uint8_t* at = At(block, offset, 1);
  if (!at) return nullptr;
  const uint8_t length = *at;
  // A second check is needed because the length is known only after the first byte is read. It
  // covers the length byte and the text together.
  if (!At(block, offset, 1 + int64_t(length))) return nullptr;
  return StringOfBytes(at + 1, length, Encoding::Unknown);
}

RT_ENTRY void ByteBlockPStringSet(ByteBlock* block, int32_t offset, StringRecord** text) noexcept {
  StringRecord* record = HeldString(text);
  // One byte holds the length, so 255 is the most it can express. Without the cap a 256-byte
  // string would record length 0.
  const uint32_t length = std::min<uint32_t>(StringByteLength(record), 255);
  uint8_t* at = At(block, offset, 1 + int64_t(length));
  if (!at) return;
  at[0] = uint8_t(length);
  if (length) std::memcpy(at + 1, StringBytes(record), length);
}

RT_ENTRY StringRecord* ByteBlockCStringGet(ByteBlock* block, int32_t offset) noexcept {
  const uint8_t* at = At(block, offset, 1);
  if (!at) return nullptr;
  if (!block->bounded)
    return StringOfBytes(at, uint32_t(std::strlen(reinterpret_cast<const char*>(at))),
                         Encoding::ASCII);
  // At has already shown that the offset lies inside the block, so at least one byte is searched
  // and the search ends at the block's size.
  const void* zero = std::memchr(at, 0, size_t(block->size - offset));
  if (!zero) {
    RaiseOutOfBounds();
    return nullptr;
  }
  return StringOfBytes(at, uint32_t(static_cast<const uint8_t*>(zero) - at), Encoding::Unknown);
}

RT_ENTRY void ByteBlockCStringSet(ByteBlock* block, int32_t offset, StringRecord** text) noexcept {
  StringRecord* record = HeldString(text);
  const uint32_t length = StringByteLength(record);
  // Room for the terminator is checked along with the text, so a string that fits without its 0
  // byte is refused whole.
  uint8_t* at = At(block, offset, int64_t(length) + 1);
  if (!at) return;
  if (length) std::memcpy(at, StringBytes(record), length);
  at[length] = 0;
}

RT_ENTRY StringRecord* ByteBlockWStringGet(ByteBlock* block, int32_t offset) noexcept {
  const uint8_t* at = At(block, offset, 1);
  if (!at) return nullptr;
  // Units are whole only below the size: a last odd byte is no unit.
  const int64_t limit = block->bounded ? (int64_t(block->size) - offset) / 2 : INT64_MAX;
  // Units are tested byte by byte, which needs no alignment, and a zero unit is zero in either
  // byte order. A bounded block of 5 bytes read from offset 0 has a limit of 2 units.
  int64_t count = 0;
  while (count < limit && (at[2 * count] | at[2 * count + 1]) != 0) ++count;
  if (count >= limit) {
    RaiseOutOfBounds();
    return nullptr;
  }
  // The byte length, twice the count, must also fit an int32_t.
  if (count > INT32_MAX / 2) return nullptr;
  StringRecord* out = nullptr;
  // The string is made with room for the units only; the bytes are copied in next.
  StringFromUTF16Units(&out, nullptr, int32_t(count));
  if (!out) return nullptr;
  std::memcpy(StringBytes(out), at, size_t(count) * 2);
  // The result holds little-endian units, so those from a big-endian block are swapped in the
  // copy, leaving the block itself untouched.
  if (block->littleEndian == 0) {
    uint8_t* units = StringBytes(out);
    for (int64_t i = 0; i < count; ++i) std::swap(units[2 * i], units[2 * i + 1]);
  }
  return out;
}

RT_ENTRY void ByteBlockWStringSet(ByteBlock* block, int32_t offset, StringRecord** text) noexcept {
  StringRecord* record = HeldString(text);
  if (StringByteLength(record) == 0) return;
  StringRecord* wide = nullptr;
  StringToUTF16(&record, &wide);
  if (!wide) {
    RaiseOutOfMemory();
    return;
  }
  // Clears the lowest bit so that only whole 16-bit units are written and the swap loop below
  // never splits a pair.
  const uint32_t length = wide->length & ~1u;
  uint8_t* at = At(block, offset, int64_t(length) + 2);
  if (at) {
    std::memcpy(at, StringBytes(wide), length);
    at[length] = at[length + 1] = 0;
    // The swap is done in place after the copy. The terminator is left out because it is the same
    // in both orders.
    if (block->littleEndian == 0)
      for (uint32_t i = 0; i < length; i += 2) std::swap(at[i], at[i + 1]);
  }
  // The converted string is a reference held here, so it is released whether or not the range
  // check passed.
  StringRelease(wide);
}

RT_ENTRY StringRecord* ByteBlockStringValueGet(ByteBlock* block, int32_t offset, int32_t length,
                                               RuntimeObject* encoding) noexcept {
  // A null block is let through so that At raises the null exception for it. The negative length
  // must be stopped before it is cast to unsigned below.
  if (block && length < 0) {
    RaiseOutOfBounds();
    return nullptr;
  }
  const uint8_t* at = At(block, offset, length);
  if (!at) return nullptr;
  const TextEncodingObjectData* data = TextEncodingObjectDataOf(encoding);
  return StringOfBytes(at, uint32_t(length), data ? data->encoding : Encoding::Unknown);
}

RT_ENTRY void ByteBlockCountedStringSet(ByteBlock* block, int32_t offset, int32_t length,
                                        StringRecord** text) noexcept {
  if (block && length < 0) {
    RaiseOutOfBounds();
    return;
  }
  uint8_t* at = At(block, offset, length);
  if (!at) return;
  StringRecord* record = HeldString(text);
  // In a field of 8 bytes a 5-byte string is followed by 3 zeros, while a 10-byte one is cut to 8
  // and gets no terminator.
  const uint32_t n = std::min<uint32_t>(StringByteLength(record), uint32_t(length));
  if (n) std::memcpy(at, StringBytes(record), n);
  std::memset(at + n, 0, size_t(uint32_t(length) - n));
}
