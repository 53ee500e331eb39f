// The dynamic value: one 32-bit word holding a value of any ValueKind.
//
// Word encoding (the tag is found in this order):
//   low 2 bits 01 / 10    Int32 n*4+1 (-2^29..2^29-1) / UInt32 n*4+2
//   low 3 bits 000        null, a VariantBox, a RuntimeArray or another object
//   low 3 bits 011 / 100  TextRecord pointer + 3 / StringRecord pointer + 4
//   low byte 7,15,...,47  immediates: Int8 n<<24|7, Int16 n<<16|15,
//                         UInt8 n<<24|23, UInt16 n<<16|31, Colour n<<8|39,
//                         Boolean 47 (false) / 0x0100002F (true)
// Any other word is invalid: its tag test reports a failed check and reads
// it as nil; it is never dereferenced.
//
// A value word owns one reference to what it points at (object, box, text
// or string record); VariantRetain and VariantRelease count it. Words 3 and
// 4 are the empty Text and the empty String (null record).
#pragma once

#include "core/objects/class_descriptor.h"
#include "core/objects/object.h"
#include "core/strings/string_record.h"
#include "values/variants/variant_kinds.h"
#include "core/strings/text_record.h"

using VariantValue = uint32_t;

// The box of a value that no word form holds: a run-time object of the
// built-in class VariantBox.
struct VariantBox {
  RuntimeObject header;
  int32_t kind;          // ValueKind
  uint32_t payload[3];   // 64-bit payloads in words 0-1, low word first
};
static_assert(sizeof(VariantBox) == 40);
static_assert(offsetof(VariantBox, kind) == 24);
static_assert(offsetof(VariantBox, payload) == 28);
static_assert(offsetof(VariantBox, payload) + 4 == 32);
static_assert(offsetof(VariantBox, payload) + 8 == 36);

// VariantBoxClass and VariantBoxDescriptor; a dying box frees its payload.
RT_DECLARE_BUILTIN_CLASS(VariantBox);

// Tag words of the immediates.
constexpr VariantValue kVariantFalse = 47;
constexpr VariantValue kVariantTrue = 0x0100002F;
constexpr VariantValue kVariantEmptyText = 3;
constexpr VariantValue kVariantEmptyString = 4;

// ---- Kinds ---------------------------------------------------------------------

// The ValueKind of a word (an invalid word: failed check, kValueNil).
RT_ENTRY int32_t VariantKindOf(VariantValue value) noexcept;

// ---- Constructors: a new word owning one reference where the kind has one ---

RT_ENTRY VariantValue VariantFromInt8(int8_t value) noexcept;
RT_ENTRY VariantValue VariantFromInt16(int16_t value) noexcept;
RT_ENTRY VariantValue VariantFromInt32(int32_t value) noexcept;
RT_ENTRY VariantValue VariantFromInt64(int64_t value) noexcept;
RT_ENTRY VariantValue VariantFromUInt8(uint8_t value) noexcept;
RT_ENTRY VariantValue VariantFromUInt16(uint16_t value) noexcept;
RT_ENTRY VariantValue VariantFromUInt32(uint32_t value) noexcept;
RT_ENTRY VariantValue VariantFromUInt64(uint64_t value) noexcept;
RT_ENTRY VariantValue VariantFromSingle(float value) noexcept;
RT_ENTRY VariantValue VariantFromDouble(double value) noexcept;
// `count` ten-thousandths.
RT_ENTRY VariantValue VariantFromCurrency(int64_t count) noexcept;
// Retain the record (borrowed); null gives the word 3 / 4.
RT_ENTRY VariantValue VariantFromText(TextRecord* text) noexcept;
RT_ENTRY VariantValue VariantFromString(StringRecordRef string) noexcept;
// Any non-zero byte is true.
RT_ENTRY VariantValue VariantFromBoolean(uint8_t value) noexcept;
RT_ENTRY VariantValue VariantFromKind16(uint32_t value) noexcept;
// Retains the object (borrowed); null gives nil. A pointer that is not
// 8-aligned cannot be told from a tagged word: failed check, nil, nothing
// retained.
RT_ENTRY VariantValue VariantFromObject(RuntimeObject* object) noexcept;
RT_ENTRY VariantValue VariantFromOpaqueWordA(uint32_t word) noexcept;
RT_ENTRY VariantValue VariantFromFourCharCode(uint32_t code) noexcept;
RT_ENTRY VariantValue VariantFromOpaqueWordB(uint32_t word) noexcept;
// Boxes holding a fresh counted copy of the text (null text: null payload).
RT_ENTRY VariantValue VariantFromCString(const char* text) noexcept;
RT_ENTRY VariantValue VariantFromWString(const char16_t* text) noexcept;
// `text` is length-prefixed (first byte = length).
RT_ENTRY VariantValue VariantFromPString(const uint8_t* text) noexcept;
// A box with a copy of `size` bytes of `data` (null when size is 0) and of
// the zero-terminated name (null is read as ""). size > 0 with null data is
// a failed check and gives an empty structure of that name.
RT_ENTRY VariantValue VariantFromStructure(uint32_t size, const void* data,
                                           const char* name) noexcept;

// ---- Reference counting ------------------------------------------------------------

// One reference more / less on what the word points at; immediates, nil
// and the empty Text and String words do nothing.
RT_ENTRY void VariantRetain(VariantValue value) noexcept;
RT_ENTRY void VariantRelease(VariantValue value) noexcept;
// Retains `newValue`, then releases `oldValue`.
RT_ENTRY void VariantAssign(VariantValue newValue, VariantValue oldValue) noexcept;
// Releases what a box's payload owns (text, string, counted block, structure
// copies) and clears the payload; run when a box dies. Null: nothing.
RT_ENTRY void VariantFreePayload(VariantBox* box) noexcept;

// ---- Payload readers -------------------------------------------------------------
// Each reports a failed check and gives 0 or null for a word not of its
// kinds. Records come back borrowed.

// The box of a tag-0 word, or null (failed check) when it is not a box.
RT_ENTRY VariantBox* VariantBoxCheck(VariantValue value) noexcept;
RT_ENTRY TextRecord* VariantTextPayload(VariantValue value) noexcept;       // kind 12
RT_ENTRY StringRecord* VariantStringPayload(VariantValue value) noexcept;   // kind 17
RT_ENTRY int64_t VariantSignedPayload(VariantValue value) noexcept;         // kinds 1-4
RT_ENTRY uint64_t VariantUnsignedPayload(VariantValue value) noexcept;      // kinds 5-8
RT_ENTRY double VariantFloatPayload(VariantValue value) noexcept;           // kinds 9, 10
RT_ENTRY int64_t VariantCurrencyPayload(VariantValue value) noexcept;       // kind 11
RT_ENTRY uint32_t VariantKind16Payload(VariantValue value) noexcept;        // kind 16
// A Structure's stored name, data and size (borrowed); any out may be null.
// Another kind: failed check naming the kind, null/0 stored.
RT_ENTRY void VariantStructurePayload(VariantValue value, const char** name, const void** data,
                                      uint32_t* size) noexcept;
// The array of a kind-25 word with one more reference; anything else:
// failed check, null.
RT_ENTRY RuntimeArray* VariantKind25Payload(VariantValue value) noexcept;

// ---- Internal helpers ---------------------------------------------------------------

// The word's tag: 0, 1, 2, 3, 4 or the immediate low byte (7, 15, ..., 47).
// An invalid word is reported as a failed check and gives 0; callers that
// would dereference a tag-0 word test VariantWordIsValid (or use
// VariantObjectOf) first.
uint32_t VariantTag(VariantValue value) noexcept;
bool VariantWordIsValid(VariantValue value) noexcept;
// The object of a tag-0 word, not reported (null for nil, immediates and
// invalid words).
RuntimeObject* VariantObjectOf(VariantValue value) noexcept;
// A new box of `kind` with a zero payload, or null when no object can be
// made (the caller gives nil then).
VariantBox* VariantBoxNew(int32_t kind) noexcept;
// 64-bit payload access (the payload is not 8-aligned).
uint64_t VariantBoxPayload64(const VariantBox* box) noexcept;
void VariantBoxSetPayload64(VariantBox* box, uint64_t value) noexcept;
