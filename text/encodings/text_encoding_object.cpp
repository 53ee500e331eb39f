/*
 * Wraps one CharsetConverter in a framework object and keeps a cache of such objects by encoding
 * id. TextEncodingObjectFromId asks the cache first and, on a miss, creates an object, opens its
 * converter and registers it; TextEncodingObjectFromName builds a fresh object that stays out of
 * the cache. Encoding and decoding get the converter through ConverterOf, run it into a
 * ResultRecord and raise the error it may hold. An object owns its converter, and the cache holds
 * one reference to each object it lists.
 */
#include "text/encodings/text_encoding_object.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/exceptions/exception_classes.h"
#include "core/exceptions/raise.h"
#include "core/strings/counted_blocks.h"
#include "text/records/text_conversions.h"
#include "text/encodings/text_encoding_names.h"
#include "text/records/text_exceptions.h"
#include "text/records/text_holder.h"
#include "core/base/memory.h"

namespace {

// Runs when the object is destroyed. The field is cleared before the delete, so the object never
// points to a converter that is being destroyed; a null converter is fine.
void TextEncodingObjectDestruct(void* privateData, RuntimeObject*) {
  auto* data = static_cast<TextEncodingObjectData*>(privateData);
  CharsetConverter* converter = data->converter;
  data->converter = nullptr;
  delete converter;
}

const ClassDescriptorOperations kOperations = {nullptr, &TextEncodingObjectDestruct};

}  // namespace

RT_DEFINE_BUILTIN_CLASS(TextEncodingObject, nullptr, nullptr, sizeof(RuntimeObject),
                        TextEncodingObjectData, &kOperations);

namespace {

constexpr const char* kNullBytes = "The bytes to decode are nil.";
constexpr const char* kNullEncoding = "The text encoding object is nil.";
constexpr const char* kUnnamedEncoding = "The text encoding is not supported.";
constexpr const char* kNoConverter = "The text encoding is not available on this system.";

// The converter of an encoding object, raising when there is none.
CharsetConverter* ConverterOf(RuntimeObject* encoding) {
  // The data is also null for an object of another class, which is therefore reported like a nil
  // one.
  TextEncodingObjectData* data = TextEncodingObjectDataOf(encoding);
  if (!data) {
    TextRaise(&NilObjectExceptionDescriptor, kNullEncoding);
    return nullptr;
  }
  // An object can exist without a converter, when it was never prepared or its encoding has none
  // here, so this case has its own message.
  if (!data->converter) {
    TextRaise(&UnsupportedFormatExceptionDescriptor, kNoConverter);
    return nullptr;
  }
  return data->converter;
}

// Made by the first registration. TextConverterCacheClear empties the map but keeps it for later
// use.
std::map<TextEncoding, RuntimeObject*>* g_cache = nullptr;

}  // namespace

TextEncodingObjectData* TextEncodingObjectDataOf(RuntimeObject* object) noexcept {
  if (!object) return nullptr;
  RuntimeClass* cls = TextEncodingObjectDescriptor.linkedClass;
  if (!cls || !ObjectIsA(object, cls)) return nullptr;
  return static_cast<TextEncodingObjectData*>(
      ClassPrivateData(&TextEncodingObjectDescriptor, object));
}

RT_ENTRY TextRecord* TextEncodingObjectDecode(const char* bytes, RuntimeObject* encoding) noexcept {
  if (!bytes) {
    TextRaise(&NilObjectExceptionDescriptor, kNullBytes);
    return nullptr;
  }
  if (!encoding) {
    TextRaise(&NilObjectExceptionDescriptor, kNullEncoding);
    return nullptr;
  }
  CharsetConverter* converter = ConverterOf(encoding);
  if (!converter) return nullptr;
  const size_t length = std::strlen(bytes);
  ResultRecord result{};
  // Decode counts in int32_t, so the length is limited to INT32_MAX; a plain cast of a larger size
  // could turn negative and read as empty input.
  converter->Decode(&result, reinterpret_cast<const uint8_t*>(bytes),
                    length > size_t(INT32_MAX) ? INT32_MAX : int32_t(length), 1);
  TextRecord* text = ResultTakeTextOrRaise(&result);
  return text;
}

RT_ENTRY char* TextEncodingObjectEncode(TextRecord* text, RuntimeObject* encoding) noexcept {
  if (!encoding) {
    TextRaise(&NilObjectExceptionDescriptor, kNullEncoding);
    return nullptr;
  }
  CharsetConverter* converter = ConverterOf(encoding);
  if (!converter) return nullptr;
  std::vector<uint8_t> bytes;
  ByteVectorSink sink(&bytes);
  // Keeps the text alive during the conversion. Encode wants the address of a record pointer, so
  // held is a plain alias whose reference stays with copy.
  TextHolder copy = TextHolder::Share(text);
  TextRecord* held = copy.get();
  ResultRecord result{};
  converter->Encode(&result, &held, 1, &sink);
  char* block = nullptr;
  // An encoder succeeds without a box, so hasValue alone tells success from error. The error stays
  // in the record, which is cleaned up at the end on every path.
  if (!result.hasValue) {
    RtRaiseException(result.error);
  } else if (!(block = static_cast<char*>(RtAlloc(bytes.size() + 1)))) {
    RuntimeObject* exception = ResultOutOfMemoryError();
    RtRaiseException(exception);
    ObjectRelease(exception);
  } else {
    // An empty vector may have a null data pointer, which memcpy must not get even for 0 bytes. An
    // empty text thus gives a one-byte block holding just the zero.
    if (!bytes.empty()) std::memcpy(block, bytes.data(), bytes.size());
    block[bytes.size()] = 0;
    // The block itself is entered in the C-text map, not a copy that would
    // stop at its first zero byte.
    if (!CStringBlockAdopt(block)) {
      block = nullptr;  // freed by the map
      RuntimeObject* exception = ResultOutOfMemoryError();
      RtRaiseException(exception);
      ObjectRelease(exception);
    }
  }
  ResultDestroyPlain(&result);
  return block;
}

RT_ENTRY RtBool TextConverterLookup(TextEncoding encoding, RuntimeObject** out) noexcept {
  RuntimeObject* found = nullptr;
  if (g_cache) {
    auto entry = g_cache->find(encoding);
    if (entry != g_cache->end()) found = entry->second;
  }
  // The reference goes with the object handed out; a bare query takes none.
  if (out) {
    ObjectRetain(found);
    *out = found;
  }
  return RtBoolOf(found != nullptr);
}

RT_ENTRY RtBool TextConverterInit(RuntimeObject* object, TextEncoding encoding) noexcept {
  TextEncodingObjectData* data = TextEncodingObjectDataOf(object);
  if (!data) return 0;
  data->encoding = encoding;
  // An object may be prepared more than once, so its earlier converter is deleted first. The field
  // is then cleared because neither branch below need run, which leaves it null and gives false.
  delete data->converter;
  data->converter = nullptr;
  if (encoding == Encoding::UTF8) {
    // The shared UTF-8 converter is not owned; a private one is.
    data->converter = CharsetConverterOpenNamed("UTF-8");
  } else if (const char* name = TextEncodingCharsetName(encoding)) {
    data->converter = CharsetConverterOpenNamed(name);
  }
  return RtBoolOf(data->converter != nullptr);
}

RT_ENTRY void TextConverterRegister(RuntimeObject* object) noexcept {
  TextEncodingObjectData* data = TextEncodingObjectDataOf(object);
  if (!data) return;
  try {
    if (!g_cache) g_cache = new std::map<TextEncoding, RuntimeObject*>;
    // For a new encoding this inserts a null slot, so the same steps serve both a first entry and
    // a replacement.
    RuntimeObject*& slot = (*g_cache)[data->encoding];
    // Registering the same object again must not add a second reference, as the cache would later
    // release just one.
    if (slot == object) return;
    // The new object is retained and stored before the old one is released, since that release may
    // destroy the old object while the slot still names it.
    ObjectRetain(object);
    RuntimeObject* old = slot;
    slot = object;
    ObjectRelease(old);
  } catch (...) {
    // Not cached: later lookups make a new object.
  }
}

void TextConverterCacheClear() noexcept {
  if (!g_cache) return;
  std::map<TextEncoding, RuntimeObject*> cached;
  // Empties the shared map before anything is released, so code run by a release finds an empty
  // cache and cannot disturb the map being walked.
  cached.swap(*g_cache);
  for (auto& entry : cached) ObjectRelease(entry.second);
}

RT_ENTRY RuntimeObject* TextEncodingObjectFromId(TextEncoding encoding) noexcept {
  RuntimeObject* object = nullptr;
  // The lookup has already added the caller's reference. It comes before the name test, so an
  // object registered under an id without a name is still found.
  if (TextConverterLookup(encoding, &object)) return object;
  if (!TextEncodingCharsetName(encoding)) {
    TextRaise(&UnsupportedFormatExceptionDescriptor, kUnnamedEncoding);
    return nullptr;
  }
  ClassNewInstance(&TextEncodingObjectDescriptor, &object);
  if (!object) return nullptr;
  if (!TextConverterInit(object, encoding)) {
    ObjectRelease(object);
    TextRaise(&UnsupportedFormatExceptionDescriptor, kNoConverter);
    return nullptr;
  }
  // The cache adds a reference of its own; the one from creation goes to the caller.
  TextConverterRegister(object);
  return object;
}

RT_ENTRY RuntimeObject* TextEncodingObjectFromName(TextRecord** name) noexcept {
  std::string utf8;
  TextToUTF8ByteString(name, &utf8);
  CharsetConverter* converter = CharsetConverterOpenNamed(utf8.c_str());
  if (!converter) {
    TextRaise(&UnsupportedFormatExceptionDescriptor, kNoConverter);
    return nullptr;
  }
  RuntimeObject* object = nullptr;
  ClassNewInstance(&TextEncodingObjectDescriptor, &object);
  TextEncodingObjectData* data = TextEncodingObjectDataOf(object);
  // This one test covers a failed creation too, because a null object has no data. Nothing owns
  // the converter yet, so it is deleted here.
  if (!data) {
    delete converter;
    ObjectRelease(object);
    return nullptr;
  }
  data->converter = converter;
  // The id is just a label here: a name that ICU knows but the table spells differently gets
  // 0xFFFF, and its converter still works.
  data->encoding = TextEncodingOfCharsetName(utf8.c_str());
  return object;
}
