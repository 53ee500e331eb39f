#include "debugger/commands/peer_memory.h"

#include <cstring>
#include <vector>

#include "core/base/memory.h"
#include "debugger/agent/debug_agent.h"
#include "values/arrays/array.h"
#include "values/variants/variant.h"

namespace {

constexpr uint32_t kPageSize = 4096;
// A class name longer than this is not a class name.
constexpr uint32_t kClassNameLimit = 1024;

}  // namespace

bool PeerRead(uintptr_t address, void* out, uint32_t n) noexcept {
  DebugHost* host = DebugAgent().host;
  if (!host || n == 0) return false;
  const std::vector<uint8_t> bytes = host->GuardedRead(address, n);
  if (bytes.size() != n) return false;
  std::memcpy(out, bytes.data(), n);
  return true;
}

bool PeerReadWord(uintptr_t address, uint32_t* word) noexcept {
  return PeerRead(address, word, sizeof *word);
}

bool PeerWrite(uintptr_t address, const void* bytes, uint32_t n) noexcept {
  DebugHost* host = DebugAgent().host;
  return host && n && host->GuardedWrite(address, bytes, n);
}

bool PeerReadTerminated(uintptr_t address, uint32_t unitSize, bool withTerminator,
                        std::string* bytes) noexcept {
  DebugHost* host = DebugAgent().host;
  if (!host || (unitSize != 1 && unitSize != 2) || address % unitSize) return false;
  try {
    bytes->clear();
    // A page at a time: the text may end just before memory that cannot be read.
    uintptr_t at = address;
    while (bytes->size() < kPeerByteLimit) {
      const uint32_t chunk = uint32_t(kPageSize - at % kPageSize);
      const std::vector<uint8_t> piece = host->GuardedRead(at, chunk);
      if (piece.size() != chunk) return false;
      for (uint32_t i = 0; i + unitSize <= chunk; i += unitSize) {
        const bool zero = piece[i] == 0 && (unitSize == 1 || piece[i + 1] == 0);
        if (zero) {
          bytes->append(reinterpret_cast<const char*>(piece.data()), i);
          if (withTerminator) bytes->append(unitSize, '\0');
          return true;
        }
      }
      bytes->append(reinterpret_cast<const char*>(piece.data()), chunk);
      at += chunk;
    }
  } catch (...) {
  }
  return false;
}

RuntimeObject* PeerObject(uintptr_t word) noexcept {
  if (!word || word % 4) return nullptr;
  RuntimeObject header;
  if (!PeerRead(word, &header, sizeof header) || !header.cls) return nullptr;
  RuntimeClass cls;
  if (!PeerRead(uintptr_t(header.cls), &cls, sizeof cls)) return nullptr;
  return reinterpret_cast<RuntimeObject*>(word);
}

std::string PeerClassName(RuntimeObject* object) noexcept {
  uint32_t cls = 0, name = 0;
  std::string text;
  if (!PeerReadWord(uintptr_t(object) + offsetof(RuntimeObject, cls), &cls) ||
      !PeerReadWord(cls + offsetof(RuntimeClass, name), &name) || !name ||
      !PeerReadTerminated(name, 1, false, &text) || text.size() > kClassNameLimit)
    return {};
  return text;
}

namespace {

// The header of a string record of the program. A count below 1 is no live
// reference: such a record is being freed or was never counted, and one
// retain and release too many would free it.
bool ReadStringHeader(uintptr_t word, StringRecord* header) {
  if (!word || word % 4) return false;
  if (!PeerRead(word, header, sizeof *header) || !header->buffer || header->count < 1)
    return false;
  // The length byte, the text and its terminator.
  return header->length < kPeerByteLimit &&
         DebugHost::RangeAccessible(uintptr_t(header->buffer), header->length + 2, false);
}

// The header of a text record of the program (count as for strings; no
// record of zero units is ever made).
bool ReadTextHeader(uintptr_t word, TextRecord* header) {
  if (!word || word % 4) return false;
  if (!PeerRead(word, header, sizeof *header) || !header->units || header->length < 1 ||
      header->count < 1 || uint32_t(header->length) >= kPeerByteLimit / 2)
    return false;
  return DebugHost::RangeAccessible(uintptr_t(header->units), uint32_t(header->length + 1) * 2,
                                    false);
}

}  // namespace

StringRecord* PeerString(uintptr_t word) noexcept {
  StringRecord header;
  return ReadStringHeader(word, &header) ? reinterpret_cast<StringRecord*>(word) : nullptr;
}

TextRecord* PeerText(uintptr_t word) noexcept {
  TextRecord header;
  return ReadTextHeader(word, &header) ? reinterpret_cast<TextRecord*>(word) : nullptr;
}

PeerCopy PeerStringCopy(uintptr_t word, StringRecord** copy) noexcept {
  StringRecord header;
  if (!ReadStringHeader(word, &header)) return PeerCopy::unreadable;
  StringRecord* own = StringRecordAllocate(header.length);
  if (!own) return PeerCopy::noMemory;
  if (header.length &&
      !PeerRead(uintptr_t(header.buffer) + 1, StringBytes(own), header.length)) {
    StringRelease(own);
    return PeerCopy::unreadable;
  }
  own->encoding = header.encoding;
  *copy = own;
  return PeerCopy::copied;
}

PeerCopy PeerTextCopy(uintptr_t word, TextRecord** copy) noexcept {
  TextRecord header;
  if (!ReadTextHeader(word, &header)) return PeerCopy::unreadable;
  char16_t* units = TextBufferAlloc(header.length + 1);
  if (!units) return PeerCopy::noMemory;
  if (!PeerRead(uintptr_t(header.units), units, uint32_t(header.length) * 2)) {
    RtFree(units);
    return PeerCopy::unreadable;
  }
  // The program's cluster count is not trusted: the copy counts its own.
  TextRecord* own = TextRecordNew(units, header.length, 0);
  if (!own) return PeerCopy::noMemory;
  *copy = own;
  return PeerCopy::copied;
}

RuntimeArray* PeerArray(uintptr_t word) noexcept {
  RuntimeObject* object = PeerObject(word);
  if (!object || !ArrayIsArray(object)) return nullptr;
  // Every shape keeps its table, data, and at least one bound word.
  StructArray shape;
  if (!PeerRead(word, &shape, sizeof(RuntimeArray)) || !shape.table) return nullptr;
  ArrayMethodTable table;
  if (!PeerRead(uintptr_t(shape.table), &table, sizeof table)) return nullptr;
  return reinterpret_cast<RuntimeArray*>(word);
}

bool PeerValueWord(uint32_t value) noexcept {
  if (!VariantWordIsValid(value)) return false;
  switch (VariantTag(value)) {
    case 0: {
      if (value == 0) return true;
      RuntimeObject* object = PeerObject(value);
      if (!object) return false;
      // The value operations read a box's kind and payload, and an array's
      // table and bounds, beyond the header.
      uint32_t cls = 0;
      PeerReadWord(value + offsetof(RuntimeObject, cls), &cls);
      if (cls == uint32_t(reinterpret_cast<uintptr_t>(&VariantBoxClass)))
        return DebugHost::RangeAccessible(value, sizeof(VariantBox), false);
      if (cls == uint32_t(reinterpret_cast<uintptr_t>(&ArrayClass)))
        return PeerArray(value) != nullptr;
      return true;
    }
    case 3:
      return value == kVariantEmptyText || PeerText(value - 3) != nullptr;
    case 4:
      return value == kVariantEmptyString || PeerString(value - 4) != nullptr;
    default:
      return true;  // the word holds the whole value
  }
}
