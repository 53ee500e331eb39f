// TextEncodingObject: a framework object that encodes and decodes one
// character set; also the converter objects cached per TextEncoding.
#pragma once

#include "core/objects/class_descriptor.h"
#include "text/encodings/charset_converter.h"

// Private data: the converter first (owned; null when this system has none
// for the encoding), then the encoding id.
struct TextEncodingObjectData {
  CharsetConverter* converter;
  TextEncoding encoding;
};
static_assert(sizeof(TextEncodingObjectData) == 8);
static_assert(offsetof(TextEncodingObjectData, converter) == 0);
static_assert(offsetof(TextEncodingObjectData, encoding) == 4);

// TextEncodingObjectClass and TextEncodingObjectDescriptor.
RT_DECLARE_BUILTIN_CLASS(TextEncodingObject);

// Private data of a TextEncodingObject, or null for null or another class.
TextEncodingObjectData* TextEncodingObjectDataOf(RuntimeObject* object) noexcept;

// A new text reference decoded from the bytes up to the first zero byte.
// Null bytes or a null object raise NilObjectException; a converter error is
// raised; all give null.
RT_ENTRY TextRecord* TextEncodingObjectDecode(const char* bytes, RuntimeObject* encoding) noexcept;
// An RtAlloc block of the encoded bytes plus one zero byte (so reading it as
// a C string stops at the first zero byte, while the block holds all of
// them), entered in the dynamic values' C-text map with count 1 (the caller
// drops it with CStringBlockRelease); null after a raise (null object,
// converter error, no memory). A null text encodes as empty.
RT_ENTRY char* TextEncodingObjectEncode(TextRecord* text, RuntimeObject* encoding) noexcept;

// The cache of converter objects, one per TextEncoding.
// Lookup: true and *out = the cached object (one new reference for the
// caller) when there is one; false and *out = null otherwise.
RT_ENTRY RtBool TextConverterLookup(TextEncoding encoding, RuntimeObject** out) noexcept;
// Prepares a new converter object (from NewObject of TextEncodingObjectClass)
// for `encoding`: stores the id and opens its converter (left null when the
// encoding has no converter here). Returns true when a converter was opened.
RT_ENTRY RtBool TextConverterInit(RuntimeObject* object, TextEncoding encoding) noexcept;
// Stores a prepared object (borrowed; the cache takes a reference) for later
// lookups of its encoding, replacing an earlier one.
RT_ENTRY void TextConverterRegister(RuntimeObject* object) noexcept;
// Drops every cached object (process exit, tests).
void TextConverterCacheClear() noexcept;

// Entry points that make text-encoding objects (caller's reference): by
// TextEncoding id (through the cache) and by character-set name (borrowed
// text holder; a new object each time). An id without a name, or a name or
// id without a converter on this system, raises UnsupportedFormatException
// and gives null.
RT_ENTRY RuntimeObject* TextEncodingObjectFromId(TextEncoding encoding) noexcept;
RT_ENTRY RuntimeObject* TextEncodingObjectFromName(TextRecord** name) noexcept;
