// Encoding, boxing and reference counting of dynamic values.
#include "values/variants/variant.h"

#include <cstdlib>
#include <cstring>

#include "core/base/check.h"
#include "core/strings/string_factory.h"
#include "values/variants/variant_blocks.h"
#include "core/base/memory.h"

namespace {

// Tag of an invalid word inside this file; never leaves it.
constexpr uint32_t kTagInvalid = 0xFFFFFFFFu;

// The tests go from the shortest tag to the longest. Low bits 01 and 10 settle integers at once;
// of the rest, 000, 011 and 100 mark pointers, and 111 means the whole low byte is the tag. So
// 0x05000017 gives 23, while a low byte of 0x37 (55) is invalid.
uint32_t DecodeTag(VariantValue value) {
  uint32_t low2 = value & 3u;
  if (low2 == 1u || low2 == 2u) return low2;
  uint32_t low3 = value & 7u;
  if (low3 == 0u || low3 == 3u || low3 == 4u) return low3;
  uint32_t low8 = value & 0xFFu;
  if (low8 <= 47u) return low8;  // low 3 bits are 111 here: 7, 15, ..., 47
  return kTagInvalid;
}

void ReportInvalidWord(VariantValue value) {
  CheckFailedFormat(__FILE__, __LINE__, "dynamic value word with an unknown tag", "", "0x%08X",
                    value);
}

bool IsAligned8(const void* pointer) { return (reinterpret_cast<uintptr_t>(pointer) & 7u) == 0; }

// Keeps 32 bits of the address. A pointer survives the trip through here and PointerOf only if it
// fits in them.
VariantValue WordOf(const void* pointer) {
  return static_cast<VariantValue>(reinterpret_cast<uintptr_t>(pointer));
}

template <typename T>
T* PointerOf(uint32_t word) {
  return reinterpret_cast<T*>(static_cast<uintptr_t>(word));
}

VariantBox* BoxOfObject(RuntimeObject* object) {
  return object && ObjectIsA(object, &VariantBoxClass) ? reinterpret_cast<VariantBox*>(object)
                                                       : nullptr;
}

// Writes the first payload word only. Kinds read back with VariantBoxPayload64 must use Box64
// instead, which sets two words.
VariantValue BoxWord(int32_t kind, uint32_t word0) {
  VariantBox* box = VariantBoxNew(kind);
  if (!box) return 0;
  box->payload[0] = word0;
  return WordOf(box);
}

VariantValue Box64(int32_t kind, uint64_t payload) {
  VariantBox* box = VariantBoxNew(kind);
  if (!box) return 0;
  VariantBoxSetPayload64(box, payload);
  return WordOf(box);
}

// Copies the bit pattern, so NaN payloads and the sign of zero are kept in the box.
uint64_t DoubleBits(double value) {
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

double BitsDouble(uint64_t bits) {
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

void ReportWrongKind(const char* message, VariantValue value) {
  // VariantKindOf itself reports a word with an unknown tag, so such a word leads to two reports.
  CheckFailedFormat(__FILE__, __LINE__, message, "", "kind %d (word 0x%08X)",
                    VariantKindOf(value), value);
}

// The box of a word if it is one, without reporting.
VariantBox* BoxOf(VariantValue value) {
  // Nil also decodes to tag 0, so it is ruled out separately.
  if (DecodeTag(value) != 0u || value == 0u) return nullptr;
  return BoxOfObject(PointerOf<RuntimeObject>(value));
}

// Runs when the last reference to a box goes: the box owns its payload, and this is where a boxed
// text, string or block is let go.
void BoxDestruct(void*, RuntimeObject* object) {
  VariantFreePayload(reinterpret_cast<VariantBox*>(object));
}

const ClassDescriptorOperations kVariantBoxOperations = {nullptr, BoxDestruct};

}  // namespace

RT_DEFINE_BUILTIN_CLASS(VariantBox, nullptr, nullptr, sizeof(VariantBox), EmptyPrivateData,
                        &kVariantBoxOperations);

// ---- Internal helpers -------------------------------------------------------------

uint32_t VariantTag(VariantValue value) noexcept {
  uint32_t tag = DecodeTag(value);
  // An invalid word is reported and then given tag 0, the tag of nil and objects. A caller about
  // to follow the pointer must also ask VariantWordIsValid, as VariantKindOf does.
  if (tag != kTagInvalid) return tag;
  ReportInvalidWord(value);
  return 0;
}

bool VariantWordIsValid(VariantValue value) noexcept { return DecodeTag(value) != kTagInvalid; }

// Boxes and arrays are returned too, since they share tag 0 with other objects. Nil gives null,
// and no reference is added.
RuntimeObject* VariantObjectOf(VariantValue value) noexcept {
  return DecodeTag(value) == 0u ? PointerOf<RuntimeObject>(value) : nullptr;
}

VariantBox* VariantBoxNew(int32_t kind) noexcept {
  RuntimeObject* object = NewObject(&VariantBoxClass);
  // The stand-in NewObject gives when memory is short is shared: never fill it.
  if (!object || ObjectIsStandIn(object)) return nullptr;
  VariantBox* box = reinterpret_cast<VariantBox*>(object);
  box->kind = kind;
  return box;
}

uint64_t VariantBoxPayload64(const VariantBox* box) noexcept {
  uint64_t value;
  std::memcpy(&value, box->payload, sizeof value);
  return value;
}

void VariantBoxSetPayload64(VariantBox* box, uint64_t value) noexcept {
  std::memcpy(box->payload, &value, sizeof value);
}

// ---- Kinds ------------------------------------------------------------------------

RT_ENTRY int32_t VariantKindOf(VariantValue value) noexcept {
  switch (VariantTag(value)) {
    case 1: return kValueInt32;
    case 2: return kValueUInt32;
    case 3: return kValueText;
    case 4: return kValueString;
    case 7: return kValueInt8;
    case 15: return kValueInt16;
    case 23: return kValueUInt8;
    case 31: return kValueUInt16;
    case 39: return kValueColour;
    case 47: return kValueBoolean;
    default: break;
  }
  // Tag 0 from VariantTag can mean nil, an object or an invalid word; the first and last must
  // leave here before the word is used as a pointer.
  if (value == 0u || !VariantWordIsValid(value)) return kValueNil;
  RuntimeObject* object = PointerOf<RuntimeObject>(value);
  // Boxes are objects as well, so this test comes first; otherwise a boxed number would be
  // reported as an object.
  if (VariantBox* box = BoxOfObject(object)) {
    // A kind outside the known range reads as nil, which keeps callers that index or switch by
    // kind within bounds.
    return box->kind >= 0 && box->kind < kValueKindCount ? box->kind : kValueNil;
  }
  if (ArrayIsArray(object)) return kValueArray;
  return kValueObject;
}

// ---- Constructors -----------------------------------------------------------------

RT_ENTRY VariantValue VariantFromInt8(int8_t value) noexcept {
  // The value sits in the top byte so that an arithmetic shift by 24 restores it with its sign: -1
  // becomes 0xFF000007.
  return (static_cast<uint32_t>(static_cast<uint8_t>(value)) << 24) | 7u;
}

RT_ENTRY VariantValue VariantFromInt16(int16_t value) noexcept {
  return (static_cast<uint32_t>(static_cast<uint16_t>(value)) << 16) | 15u;
}

RT_ENTRY VariantValue VariantFromInt32(int32_t value) noexcept {
  // Two bits go to the tag, leaving 30 for the value: -536870912 to 536870911 fit inline. For
  // example, -1 becomes 0xFFFFFFFD, and shifting that right by 2 gives -1 again.
  if (value >= -(1 << 29) && value <= (1 << 29) - 1) {
    return static_cast<uint32_t>(value) * 4u + 1u;
  }
  // Widened with its sign to 64 bits, so VariantSignedPayload can read Int32 and Int64 boxes
  // alike.
  return Box64(kValueInt32, static_cast<uint64_t>(static_cast<int64_t>(value)));
}

RT_ENTRY VariantValue VariantFromInt64(int64_t value) noexcept {
  return Box64(kValueInt64, static_cast<uint64_t>(value));
}

RT_ENTRY VariantValue VariantFromUInt8(uint8_t value) noexcept {
  return (static_cast<uint32_t>(value) << 24) | 23u;
}

RT_ENTRY VariantValue VariantFromUInt16(uint16_t value) noexcept {
  return (static_cast<uint32_t>(value) << 16) | 31u;
}

RT_ENTRY VariantValue VariantFromUInt32(uint32_t value) noexcept {
  // Zero is the one value stored inline, as the bare tag 2; all others take a box, so this can
  // fail and give nil for them.
  if (value == 0u) return 2u;
  return Box64(kValueUInt32, value);
}

RT_ENTRY VariantValue VariantFromUInt64(uint64_t value) noexcept {
  return Box64(kValueUInt64, value);
}

RT_ENTRY VariantValue VariantFromSingle(float value) noexcept {
  // Stored as a double, which holds every float exactly, so VariantFloatPayload needs one decoding
  // for both floating kinds.
  return Box64(kValueSingle, DoubleBits(static_cast<double>(value)));
}

RT_ENTRY VariantValue VariantFromDouble(double value) noexcept {
  return Box64(kValueDouble, DoubleBits(value));
}

RT_ENTRY VariantValue VariantFromCurrency(int64_t count) noexcept {
  return Box64(kValueCurrency, static_cast<uint64_t>(count));
}

RT_ENTRY VariantValue VariantFromText(TextRecord* text) noexcept {
  // An 8-aligned address has three free low bits for the tag: a record at 0x00A01238 becomes
  // 0x00A0123B. A null text passes the test too and becomes the word 3.
  if (IsAligned8(text)) {
    TextRetain(text);
    return WordOf(text) + 3u;
  }
  // A record off the 8-byte grid has no room for the tag, so its address goes into a box. The box
  // is made before the retain, so a failure leaves no extra reference behind.
  VariantBox* box = VariantBoxNew(kValueText);
  if (!box) return 0;
  box->payload[0] = WordOf(TextRetain(text));
  return WordOf(box);
}

RT_ENTRY VariantValue VariantFromString(StringRecordRef string) noexcept {
  // The same scheme as for Text with tag 4. A null string becomes the word 4, and the factory is
  // not called for it.
  if (IsAligned8(string)) {
    if (string) StringFactoryGet()->Retain(string);
    return WordOf(string) + 4u;
  }
  VariantBox* box = VariantBoxNew(kValueString);
  if (!box) return 0;
  box->payload[0] = WordOf(StringFactoryGet()->Retain(string));
  return WordOf(box);
}

RT_ENTRY VariantValue VariantFromBoolean(uint8_t value) noexcept {
  return value ? kVariantTrue : kVariantFalse;
}

RT_ENTRY VariantValue VariantFromKind16(uint32_t value) noexcept {
  // The tag takes the low byte, so a value fits inline only if its top byte is zero: 0x00FF8000
  // becomes 0xFF800027. Others are boxed whole.
  if ((value >> 24) == 0u) return (value << 8) | 39u;
  return BoxWord(kValueColour, value);
}

RT_ENTRY VariantValue VariantFromObject(RuntimeObject* object) noexcept {
  if (!object) return 0;
  if (!IsAligned8(object)) {
    // Such a word would decode as an integer or a record: refuse it.
    CheckFailedFormat(__FILE__, __LINE__, "object pointer not 8-aligned", "", "%p", object);
    return 0;
  }
  // The returned word owns this reference; the caller's own reference is untouched.
  ObjectRetain(object);
  return WordOf(object);
}

RT_ENTRY VariantValue VariantFromOpaqueWordA(uint32_t word) noexcept {
  return BoxWord(kValueOpaqueWordA, word);
}

RT_ENTRY VariantValue VariantFromFourCharCode(uint32_t code) noexcept {
  return BoxWord(kValueFourCharCode, code);
}

RT_ENTRY VariantValue VariantFromOpaqueWordB(uint32_t word) noexcept {
  return BoxWord(kValueOpaqueWordB, word);
}

RT_ENTRY VariantValue VariantFromCString(const char* text) noexcept {
  VariantBox* box = VariantBoxNew(kValueCStringBlock);
  if (!box) return 0;
  // The box holds a duplicate, so the caller's buffer may change or go away afterwards. A null
  // text still gives a box, with no block attached.
  if (text) box->payload[0] = WordOf(CStringBlockDuplicate(text));
  return WordOf(box);
}

RT_ENTRY VariantValue VariantFromWString(const char16_t* text) noexcept {
  VariantBox* box = VariantBoxNew(kValueWStringBlock);
  if (!box) return 0;
  if (text) {
    size_t n = 0;
    while (text[n]) ++n;
    auto* copy = static_cast<char16_t*>(RtAlloc((n + 1) * sizeof(char16_t)));
    if (copy) {
      // When the full copy cannot be allocated, a single terminator is tried, so the value
      // degrades to an empty string before it ends up without a block.
      std::memcpy(copy, text, (n + 1) * sizeof(char16_t));
    } else if ((copy = static_cast<char16_t*>(RtAlloc(sizeof(char16_t))))) {
      copy[0] = 0;
    }
    if (copy && WideStringBlockAdopt(copy)) box->payload[0] = WordOf(copy);
  }
  return WordOf(box);
}

RT_ENTRY VariantValue VariantFromPString(const uint8_t* text) noexcept {
  VariantBox* box = VariantBoxNew(kValuePStringBlock);
  if (!box) return 0;
  // The first byte is the length, so three characters take 4 bytes and the largest string 256. A
  // null text needs just a zero length byte.
  size_t n = text ? size_t(text[0]) + 1 : 1;
  auto* copy = static_cast<uint8_t*>(RtAlloc(n));
  if (copy && text) {
    std::memcpy(copy, text, n);
  } else {
    if (!copy) copy = static_cast<uint8_t*>(RtAlloc(1));
    if (copy) copy[0] = 0;
  }
  if (copy && PascalStringBlockAdopt(copy)) box->payload[0] = WordOf(copy);
  return WordOf(box);
}

RT_ENTRY VariantValue VariantFromStructure(uint32_t size, const void* data,
                                           const char* name) noexcept {
  if (size > 0 && !data) {
    CheckFailedFormat(__FILE__, __LINE__, "structure value without data", "", "%u bytes", size);
    // After the report the value is still made, as a structure of no bytes.
    size = 0;
  }
  VariantBox* box = VariantBoxNew(kValueStructure);
  if (!box) return 0;
  const char* source = name ? name : "";
  size_t nameLength = std::strlen(source);
  auto* nameCopy = static_cast<char*>(RtAlloc(nameLength + 1));
  void* dataCopy = size ? RtAlloc(size) : nullptr;
  // Neither copy is in the payload yet, so they are freed here, and releasing the box cannot free
  // them a second time.
  if (!nameCopy || (size && !dataCopy)) {
    RtFree(nameCopy);
    RtFree(dataCopy);
    ObjectRelease(&box->header);
    return 0;
  }
  std::memcpy(nameCopy, source, nameLength + 1);
  if (size) std::memcpy(dataCopy, data, size);
  // The order name, data, size is shared with VariantFreePayload and VariantStructurePayload;
  // change all three together.
  box->payload[0] = WordOf(nameCopy);
  box->payload[1] = WordOf(dataCopy);
  box->payload[2] = size;
  return WordOf(box);
}

// ---- Reference counting --------------------------------------------------------------

namespace {
// Adds (retain) or drops one reference on what a word points at. Retain and
// release share this so that they always agree on which words are counted.
void CountReference(VariantValue value, bool retain) noexcept {
  switch (DecodeTag(value)) {
    // Boxes are counted here as plain objects. Retaining a value does not touch the record inside
    // its box, which is released once, when the box dies.
    case 0: {
      RuntimeObject* object = PointerOf<RuntimeObject>(value);
      if (retain) ObjectRetain(object);
      else ObjectRelease(object);
      break;
    }
    case 3: {
      TextRecord* text = PointerOf<TextRecord>(value - 3u);
      if (retain) TextRetain(text);
      else TextRelease(text);
      break;
    }
    case 4: {
      // Word 4 is the empty String: there is no record to count.
      if (value == kVariantEmptyString) break;
      StringRecord* record = PointerOf<StringRecord>(value - 4u);
      if (retain) StringFactoryGet()->Retain(record);
      else StringFactoryGet()->Release(record);
      break;
    }
    case kTagInvalid:
      ReportInvalidWord(value);
      break;
    // The remaining tags hold their value in the word itself, so there is nothing to count.
    default:
      break;
  }
}
}  // namespace

RT_ENTRY void VariantRetain(VariantValue value) noexcept { CountReference(value, true); }

RT_ENTRY void VariantRelease(VariantValue value) noexcept { CountReference(value, false); }

RT_ENTRY void VariantAssign(VariantValue newValue, VariantValue oldValue) noexcept {
  // Retain comes first because both words may name the same record. With a single reference left,
  // releasing first would destroy it before the retain. Storing the new word is left to the
  // caller.
  VariantRetain(newValue);
  VariantRelease(oldValue);
}

RT_ENTRY void VariantFreePayload(VariantBox* box) noexcept {
  if (!box) return;
  switch (box->kind) {
    case kValueText:
      TextRelease(PointerOf<TextRecord>(box->payload[0]));
      break;
    case kValueString:
      // The payload word is an untagged address here, unlike in an inline value, so it is used
      // without subtracting 4.
      if (box->payload[0]) StringFactoryGet()->Release(PointerOf<StringRecord>(box->payload[0]));
      break;
    case kValueCStringBlock:
      CStringBlockRelease(PointerOf<char>(box->payload[0]));
      break;
    case kValueWStringBlock:
      WideStringBlockRelease(PointerOf<char16_t>(box->payload[0]));
      break;
    case kValuePStringBlock:
      PascalStringBlockRelease(PointerOf<uint8_t>(box->payload[0]));
      break;
    case kValueStructure:
      // The name and the bytes are separate allocations. For a structure of size 0 the second
      // pointer is null.
      RtFree(PointerOf<char>(box->payload[0]));
      RtFree(PointerOf<void>(box->payload[1]));
      break;
    default:
      break;
  }
  // The kind is kept but the pointers are cleared, so a second call on the same box finds nothing
  // left to release.
  box->payload[0] = box->payload[1] = box->payload[2] = 0;
}

// ---- Payload readers --------------------------------------------------------------

RT_ENTRY VariantBox* VariantBoxCheck(VariantValue value) noexcept {
  // The box is borrowed from the value: no reference is added, so it must not be used after the
  // value is released.
  VariantBox* box = BoxOf(value);
  if (!box) {
    CheckFailedFormat(__FILE__, __LINE__, "dynamic value is not a box", "", "word 0x%08X",
                      value);
  }
  return box;
}

RT_ENTRY TextRecord* VariantTextPayload(VariantValue value) noexcept {
  // Handles both forms VariantFromText can make. The record is returned without a new reference,
  // and null may be either an empty inline text or a reported mismatch.
  if (DecodeTag(value) == 3u) return PointerOf<TextRecord>(value - 3u);
  VariantBox* box = BoxOf(value);
  if (box && box->kind == kValueText) return PointerOf<TextRecord>(box->payload[0]);
  ReportWrongKind("dynamic value is not a Text", value);
  return nullptr;
}

RT_ENTRY StringRecord* VariantStringPayload(VariantValue value) noexcept {
  // The word 4 gives a null record here without a report, matching what VariantFromString does
  // with null.
  if (DecodeTag(value) == 4u) return PointerOf<StringRecord>(value - 4u);
  VariantBox* box = BoxOf(value);
  if (box && box->kind == kValueString) return PointerOf<StringRecord>(box->payload[0]);
  ReportWrongKind("dynamic value is not a String", value);
  return nullptr;
}

RT_ENTRY int64_t VariantSignedPayload(VariantValue value) noexcept {
  switch (DecodeTag(value)) {
    // The cast to signed before the shift matters: it brings the sign bit down, where an unsigned
    // shift would turn -1 into a large positive number.
    case 1: return static_cast<int32_t>(value) >> 2;
    case 7: return static_cast<int32_t>(value) >> 24;
    case 15: return static_cast<int32_t>(value) >> 16;
    default: break;
  }
  VariantBox* box = BoxOf(value);
  // The range test relies on the signed kinds standing together in the enumeration, from Int8 to
  // Int64. The unsigned reader depends on the same for its own kinds.
  if (box && box->kind >= kValueInt8 && box->kind <= kValueInt64) {
    return static_cast<int64_t>(VariantBoxPayload64(box));
  }
  ReportWrongKind("dynamic value is not a signed integer", value);
  return 0;
}

RT_ENTRY uint64_t VariantUnsignedPayload(VariantValue value) noexcept {
  switch (DecodeTag(value)) {
    // Unsigned words are shifted without a cast, so zeros come in from the top: 0xFF000017 gives
    // 255.
    case 2: return value >> 2;
    case 23: return value >> 24;
    case 31: return value >> 16;
    default: break;
  }
  VariantBox* box = BoxOf(value);
  if (box && box->kind >= kValueUInt8 && box->kind <= kValueUInt64) {
    return VariantBoxPayload64(box);
  }
  ReportWrongKind("dynamic value is not an unsigned integer", value);
  return 0;
}

RT_ENTRY double VariantFloatPayload(VariantValue value) noexcept {
  VariantBox* box = BoxOf(value);
  // Both kinds hold the bits of a double, so a boxed Single needs no conversion back from float.
  if (box && (box->kind == kValueSingle || box->kind == kValueDouble)) {
    return BitsDouble(VariantBoxPayload64(box));
  }
  ReportWrongKind("dynamic value is not floating point", value);
  return 0.0;
}

RT_ENTRY int64_t VariantCurrencyPayload(VariantValue value) noexcept {
  VariantBox* box = BoxOf(value);
  if (box && box->kind == kValueCurrency) return static_cast<int64_t>(VariantBoxPayload64(box));
  ReportWrongKind("dynamic value is not a Currency", value);
  return 0;
}

RT_ENTRY uint32_t VariantKind16Payload(VariantValue value) noexcept {
  // The shift removes the tag byte and leaves the top byte zero, the condition under which
  // VariantFromKind16 chose the inline form.
  if (DecodeTag(value) == 39u) return value >> 8;
  VariantBox* box = BoxOf(value);
  if (box && box->kind == kValueColour) return box->payload[0];
  ReportWrongKind("dynamic value is not a Colour", value);
  return 0;
}

RT_ENTRY void VariantStructurePayload(VariantValue value, const char** name, const void** data,
                                      uint32_t* size) noexcept {
  VariantBox* box = BoxOf(value);
  bool ok = box && box->kind == kValueStructure;
  if (!ok) ReportWrongKind("dynamic value is not a Structure", value);
  // Each output is optional. On a mismatch those given are set to null or 0, so the caller never
  // reads old contents. The pointers belong to the box and last as long as it does.
  if (name) *name = ok ? PointerOf<const char>(box->payload[0]) : nullptr;
  if (data) *data = ok ? PointerOf<const void>(box->payload[1]) : nullptr;
  if (size) *size = ok ? box->payload[2] : 0;
}

RT_ENTRY RuntimeArray* VariantKind25Payload(VariantValue value) noexcept {
  // Nil is ruled out before the array test, and so are words with other tags, whose bits are not a
  // plain object address.
  RuntimeObject* object = value && DecodeTag(value) == 0u ? PointerOf<RuntimeObject>(value) : nullptr;
  if (!object || !ArrayIsArray(object)) {
    ReportWrongKind("dynamic value is not an array", value);
    return nullptr;
  }
  // Unlike the Text and String readers, this one adds a reference, which the caller must release.
  ObjectRetain(object);
  return reinterpret_cast<RuntimeArray*>(object);
}
