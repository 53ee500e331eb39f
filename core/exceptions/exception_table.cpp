#include "core/exceptions/exception_table.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "core/base/check.h"
#include "core/base/memory.h"

namespace {

uintptr_t Address(const uint8_t* p) { return reinterpret_cast<uintptr_t>(p); }

uintptr_t CursorEnd(const EhCursor* cursor) { return Address(cursor->start) + cursor->size; }

// Bytes left before the end; computed from the offset so that it cannot wrap.
uint32_t Remaining(const EhCursor* cursor) {
  uintptr_t used = Address(cursor->position) - Address(cursor->start);
  return used < cursor->size ? uint32_t(cursor->size - used) : 0;
}

void Refuse(EhCursor* cursor, const char* message) {
  ++cursor->failures;
  cursor->position = reinterpret_cast<const uint8_t*>(CursorEnd(cursor));
  RT_CHECK_FAILED(message);
}

// Copies n bytes from the cursor when they lie within it; otherwise ends it.
bool Take(EhCursor* cursor, void* out, uint32_t n) {
  if (Remaining(cursor) < n) {
    Refuse(cursor, "exception table read past its end");
    return false;
  }
  std::memcpy(out, cursor->position, n);
  cursor->position += n;
  return true;
}

template <typename T>
T TakeValue(EhCursor* cursor) {
  T value{};
  Take(cursor, &value, sizeof value);
  return value;
}

bool FormKnown(uint8_t lowNibble) {
  return (lowNibble >= 1 && lowNibble <= 4) || (lowNibble >= 9 && lowNibble <= 12);
}

bool Inside(const EhMemory& memory, uintptr_t at, uint32_t n) {
  return at >= memory.begin && at < memory.end && memory.end - at >= n;
}

// The length word of a CIE or FDE at `entry`, when the entry with its
// length word lies inside memory; 0 otherwise (0 also ends a table).
uint32_t EntryLength(const uint8_t* entry, const EhMemory& memory) {
  if (!entry || !Inside(memory, Address(entry), 4)) return 0;
  uint32_t length;
  std::memcpy(&length, entry, 4);
  // 0xFFFFFFFF announces the 64-bit form, which 32-bit code never uses.
  if (length == 0xFFFFFFFF || length > memory.end - Address(entry) - 4) return 0;
  return length;
}

}  // namespace

EhCursor EhCursorMake(const uint8_t* start, uint32_t size, const EhMemory& memory) noexcept {
  EhCursor cursor{start, start, 0, 0};
  uintptr_t at = Address(start);
  if (at < memory.begin || at >= memory.end) return cursor;
  uintptr_t room = memory.end - at;
  cursor.size = room < size ? uint32_t(room) : size;
  return cursor;
}

RT_ENTRY uint8_t EhReadByte(EhCursor* cursor) noexcept { return TakeValue<uint8_t>(cursor); }
RT_ENTRY uint16_t EhReadU16(EhCursor* cursor) noexcept { return TakeValue<uint16_t>(cursor); }
RT_ENTRY uint32_t EhReadU32(EhCursor* cursor) noexcept { return TakeValue<uint32_t>(cursor); }
RT_ENTRY uint64_t EhReadU64(EhCursor* cursor) noexcept { return TakeValue<uint64_t>(cursor); }

namespace {

// Shared by both LEB128 forms: the value's low 32 bits and the shift after
// the last byte.
uint32_t ReadLeb(EhCursor* cursor, uint32_t* shiftOut, uint8_t* lastByte) {
  uint32_t value = 0, shift = 0;
  uint8_t byte = 0;
  do {
    if (!Take(cursor, &byte, 1)) {
      byte = 0;
      break;
    }
    // Shifts of 32 or more would be undefined; those bits are dropped.
    if (shift < 32) value |= uint32_t(byte & 0x7F) << shift;
    shift += 7;
  } while (byte & 0x80);
  *shiftOut = shift;
  *lastByte = byte;
  return value;
}

}  // namespace

RT_ENTRY uint32_t EhReadUleb128(EhCursor* cursor) noexcept {
  uint32_t shift;
  uint8_t last;
  return ReadLeb(cursor, &shift, &last);
}

RT_ENTRY int32_t EhReadSleb128(EhCursor* cursor) noexcept {
  uint32_t shift;
  uint8_t last;
  uint32_t value = ReadLeb(cursor, &shift, &last);
  if ((last & 0x40) && shift < 32) value |= ~uint32_t(0) << shift;
  return int32_t(value);
}

RT_ENTRY void EhCursorSkip(EhCursor* cursor, uint32_t n) noexcept {
  if (Remaining(cursor) < n) {
    Refuse(cursor, "exception table skip past its end");
    return;
  }
  cursor->position += n;
}

RT_ENTRY const char* EhReadCString(EhCursor* cursor) noexcept {
  uint32_t left = Remaining(cursor);
  const void* nul = left ? std::memchr(cursor->position, 0, left) : nullptr;
  if (!nul) {
    Refuse(cursor, "exception table text without its end");
    return "";
  }
  const char* text = reinterpret_cast<const char*>(cursor->position);
  cursor->position = static_cast<const uint8_t*>(nul) + 1;
  return text;
}

RT_ENTRY uint64_t EhReadEncoded(EhCursor* cursor, uint8_t encoding) noexcept {
  if (encoding == EhEncodingOmitted) return 0;
  switch (encoding & 0x0F) {
    case 0x01: return EhReadUleb128(cursor);
    case 0x02: return EhReadU16(cursor);
    case 0x03: return EhReadU32(cursor);
    case 0x04: return EhReadU64(cursor);
    case 0x09: return uint64_t(int64_t(EhReadSleb128(cursor)));
    case 0x0A: return uint64_t(int64_t(int16_t(EhReadU16(cursor))));
    case 0x0B: return uint64_t(int64_t(int32_t(EhReadU32(cursor))));
    case 0x0C: return EhReadU64(cursor);
    default:
      Refuse(cursor, "exception table value form not accepted");
      return 0;
  }
}

RT_ENTRY uintptr_t EhReadEncodedPointer(EhCursor* cursor, uint8_t encoding) noexcept {
  if (encoding == EhEncodingOmitted) return 0;
  uint8_t application = encoding >> 4;
  uint8_t form = encoding & 0x0F;
  if (application > 1) {
    // Refused; pass over the field when its width is known, so that what
    // follows it can still be read.
    if (!FormKnown(form)) {
      Refuse(cursor, "exception table pointer encoding not accepted");
      return 0;
    }
    EhReadEncoded(cursor, form);
    ++cursor->failures;
    CheckFailedFormat(__FILE__, __LINE__, "exception table pointer encoding not accepted", "",
                      "encoding 0x%02X", unsigned(encoding));
    return 0;
  }
  uintptr_t at = Address(cursor->position);
  uint32_t failuresBefore = cursor->failures;
  uintptr_t value = uintptr_t(EhReadEncoded(cursor, form));
  if (cursor->failures != failuresBefore) return 0;
  if (application == 1) {
    if (!(form & 0x08))
      CheckFailedFormat(__FILE__, __LINE__, "pc-relative exception table pointer is unsigned", "",
                        "encoding 0x%02X", unsigned(encoding));
    value += at;
  }
  return value;
}

bool EhCieReadIn(const uint8_t* cie, CieRecord* record, const EhMemory& memory) noexcept {
  *record = CieRecord{cie, 0, 0, 0, 0, EhEncodingOmitted, 0, 0};
  uint32_t length = EntryLength(cie, memory);
  if (length < 5) {
    RT_CHECK_FAILED("common information entry malformed or out of reach");
    return false;
  }
  // Bounded by the entry's own length: nothing past it belongs to the CIE.
  EhCursor cursor = EhCursorMake(cie, 4 + length, memory);
  EhCursorSkip(&cursor, 9);  // length, CIE id, version
  const char* augmentation = EhReadCString(&cursor);
  record->codeAlignment = EhReadUleb128(&cursor);
  record->dataAlignment = EhReadSleb128(&cursor);
  record->returnRegister = EhReadByte(&cursor);
  if (augmentation[0] == 'z') {
    EhReadUleb128(&cursor);  // augmentation data length; the letters say it all
    for (const char* letter = augmentation + 1; *letter; ++letter) {
      if (*letter == 'P') {
        record->personalityEncoding = EhReadByte(&cursor);
        record->personality = EhReadEncodedPointer(&cursor, record->personalityEncoding);
      } else if (*letter == 'L') {
        record->lsdaEncoding = EhReadByte(&cursor);
      } else if (*letter == 'R') {
        EhCursorSkip(&cursor, 1);  // the FDE pointer encoding; FDEs are read by fixed rule
      } else {
        ++cursor.failures;
        CheckFailedFormat(__FILE__, __LINE__, "common information entry augmentation not known",
                          "", "letter '%c'", unsigned(uint8_t(*letter)));
        break;
      }
    }
  }
  return cursor.failures == 0;
}

RT_ENTRY RtBool EhCieRead(const uint8_t* cie, CieRecord* record) noexcept {
  if (!record) return 0;
  return RtBoolOf(EhCieReadIn(cie, record, EhAllMemory));
}

bool EhFdeFunction(const uint8_t* fde, uintptr_t* start, uint32_t* range,
                   const EhMemory& memory) noexcept {
  *start = 0;
  *range = 0;
  if (!fde || !Inside(memory, Address(fde), 16)) return false;
  int32_t begin;
  std::memcpy(&begin, fde + 8, 4);
  std::memcpy(range, fde + 12, 4);
  *start = Address(fde + 8) + uintptr_t(intptr_t(begin));
  return true;
}

CallSiteRecord* EhCallSitesReadIn(const uint8_t* fde, uint32_t* count,
                                  const EhMemory& memory) noexcept {
  *count = 0;
  uint32_t length = EntryLength(fde, memory);
  if (length < 12) {
    RT_CHECK_FAILED("frame-description entry malformed or out of reach");
    return nullptr;
  }
  uint32_t cieOffset;
  std::memcpy(&cieOffset, fde + 4, 4);
  if (cieOffset == 0) {
    RT_CHECK_FAILED("frame-description entry is a common information entry");
    return nullptr;
  }
  const uint8_t* cie = reinterpret_cast<const uint8_t*>(Address(fde + 4) - cieOffset);
  CieRecord record;
  EhCieReadIn(cie, &record, memory);
  // No 'L' (encoding 0) or an omitted LSDA: the function has no call-site
  // table, and there is nothing to read.
  if (record.lsdaEncoding == 0 || record.lsdaEncoding == EhEncodingOmitted) return nullptr;

  uintptr_t functionStart;
  uint32_t range;
  EhFdeFunction(fde, &functionStart, &range, memory);

  EhCursor entry = EhCursorMake(fde, 4 + length, memory);
  EhCursorSkip(&entry, 16);
  uint32_t dataLength = EhReadUleb128(&entry);
  if (dataLength == 0 || entry.failures) return nullptr;
  uintptr_t lsdaAddress = EhReadEncodedPointer(&entry, record.lsdaEncoding);
  if (!lsdaAddress || entry.failures) return nullptr;
  if (!Inside(memory, lsdaAddress, 1)) {
    RT_CHECK_FAILED("language-specific data out of reach");
    return nullptr;
  }

  const uint8_t* lsda = reinterpret_cast<const uint8_t*>(lsdaAddress);
  EhCursor header = EhCursorMake(lsda, EhUnboundedSize, memory);
  // Landing pads are always relative to the function start: LP-start is
  // read only to pass it.
  EhReadEncodedPointer(&header, EhReadByte(&header));
  uint8_t typeEncoding = EhReadByte(&header);
  if (typeEncoding != EhEncodingOmitted) EhReadUleb128(&header);
  uint8_t siteEncoding = EhReadByte(&header);
  uint32_t tableLength = EhReadUleb128(&header);
  if (header.failures || tableLength == 0) return nullptr;

  EhCursor table = EhCursorMake(header.position, tableLength, memory);
  if (table.size < tableLength) {
    RT_CHECK_FAILED("call-site table out of reach");
    return nullptr;
  }
  // A record takes at least 4 bytes (four LEB128 values), which bounds the count.
  uint32_t capacity = tableLength / 4 + 1;
  auto* records = static_cast<CallSiteRecord*>(RtAlloc(capacity * sizeof(CallSiteRecord)));
  if (!records) {
    RT_CHECK_FAILED("no memory for a call-site table");
    return nullptr;
  }
  uint32_t n = 0;
  // The three fields are offsets from the function start, read in the form
  // the encoding's low nibble names.
  while (Remaining(&table) > 0 && n < capacity) {
    uint64_t fields[3];
    for (uint64_t& field : fields) {
      if (!table.failures) field = EhReadEncoded(&table, siteEncoding);
    }
    // The action: which handler runs is the pad's own business.
    if (!table.failures) EhReadUleb128(&table);
    if (table.failures) break;  // a cut-off record is not a record
    const uint64_t start = fields[0], siteLength = fields[1], pad = fields[2];
    records[n++] = CallSiteRecord{functionStart + uintptr_t(start), siteLength,
                                  functionStart + uintptr_t(pad)};
  }
  if (n == 0) {
    RtFree(records);
    return nullptr;
  }
  *count = n;
  return records;
}

RT_ENTRY CallSiteRecord* EhCallSitesRead(const uint8_t* fde, uint32_t* count) noexcept {
  uint32_t ignored;
  if (!count) count = &ignored;
  return EhCallSitesReadIn(fde, count, EhAllMemory);
}
