// The inspection commands: typed reads and writes, the text kinds of a
// slot, class names, value descriptions, locals, threads, memory blocks and
// array shapes.
#include <cstring>
#include <utility>
#include <vector>

#include "core/base/check.h"
#include "core/base/memory.h"
#include "core/strings/string_core.h"
#include "core/strings/string_factory.h"
#include "core/strings/owned_string.h"
#include "core/threads/thread_services.h"
#include "core/threads/thread.h"
#include "debugger/agent/debug_agent.h"
#include "debugger/commands/data_commands.h"
#include "debugger/commands/peer_memory.h"
#include "debugger/protocol/debug_text_value.h"
#include "plugins/plugin_interface.h"
#include "text/edit/text_substring.h"
#include "text/iterators/character_iterator.h"
#include "text/records/text_conversions.h"
#include "text/records/text_holder.h"
#include "values/arrays/array.h"
#include "values/variants/variant.h"
#include "values/variants/variant_convert.h"
#include "values/variants/variant_services.h"

namespace {

using DebugProtocol::Command;

// Record word 9 holds a name, word 10 an object (compiled records).
constexpr uint32_t kRecordNameOffset = 9 * 4;
constexpr uint32_t kRecordObjectOffset = 10 * 4;

// The fixed element type names, by array element kind: the canonical type
// names the declaration language shares, and two of the debugger's own for
// the kinds it has no name for.
constexpr const char* kElementTypeNames[kArrayKindCount] = {
    TYPE_NAME_INTEGER, TYPE_NAME_SINGLE, TYPE_NAME_DOUBLE,  TYPE_NAME_STRING, TYPE_NAME_OBJECT,
    TYPE_NAME_UINT8,   TYPE_NAME_INT8,   TYPE_NAME_UINT16,  TYPE_NAME_INT16,  TYPE_NAME_UINT32,
    TYPE_NAME_UINT64,  TYPE_NAME_INT64,  "Structure",       TYPE_NAME_PTR,    TYPE_NAME_COLOR,
    "Currency",        TYPE_NAME_BOOLEAN, TYPE_NAME_Y,      TYPE_NAME_V};
static_assert(sizeof(kElementTypeNames) / sizeof(kElementTypeNames[0]) == 19);

uint32_t Argument(const std::string& message, int k) {
  return HexToUInt32(MessageArgumentField(message, k));
}

DebugMessage Reply(const char* tag, uint32_t a0) {
  DebugMessage reply = tag;
  MessageAppendHexPointer(reply, a0);
  return reply;
}

// ---- Typed reads and writes ---------------------------------------------------------

void ReadTyped(const std::string& message, uint32_t width, const char* tag) {
  const uint32_t address = Argument(message, 0);
  uint8_t bytes[8] = {};
  if (!PeerRead(address, bytes, width)) return;
  DebugMessage reply = Reply(tag, address);
  MessageAppendField(reply, BytesToHex(bytes, width));
  DebugSend(reply);
}

void WriteTyped(const std::string& message, uint32_t width) {
  uint8_t bytes[8];
  HexToBytes(MessageArgumentField(message, 1), width, bytes);
  PeerWrite(Argument(message, 0), bytes, width);
}

// ---- Text kinds of a slot -------------------------------------------------------------

// Inspection looks at copies of the program's records (PeerStringCopy,
// PeerTextCopy), so a record in a read-only page, or one whose count is 0,
// is never written or freed. A reply built while memory ran short is not
// sent: a shortened text would pass for the real one.

void StringPrefix(const std::string& message) {
  const uint32_t slot = Argument(message, 0);
  const int32_t count = int32_t(Argument(message, 1));
  uint32_t word = 0;
  if (!PeerReadWord(slot, &word)) return;
  OwnedString string;
  if (word && PeerStringCopy(word, string.holder()) != PeerCopy::copied) return;
  const uint32_t failures = RtAllocFailureCount();
  OwnedString text = string.get() && count >= 1
                         ? OwnedString::Adopt(StringFactoryGet()->LeftChars(string.get(), count))
                         : std::move(string);
  if (RtAllocFailureCount() != failures) return;
  DebugMessage reply = Reply(DebugProtocol::kStringPrefixTag, slot);
  MessageAppendHexInt32(reply, uint32_t(count));
  MessageAppendHexString(reply, text.release());
  DebugSend(reply);
}

void TextPreview(const std::string& message) {
  const uint32_t slot = Argument(message, 0);
  uint32_t word = 0;
  if (slot && !PeerReadWord(slot, &word)) return;
  DebugMessage reply = Reply(DebugProtocol::kTextPreviewTag, slot);
  MessageAppendHexPointer(reply, word);
  if (AppendTextPreview(reply, word)) DebugSend(reply);
}

// A text kind read through the pointer in the slot.
void PointerText(const std::string& message, const char* tag,
                 bool (*append)(DebugMessage&, uintptr_t)) {
  const uint32_t slot = Argument(message, 0);
  uint32_t pointer = 0;
  if (!PeerReadWord(slot, &pointer)) return;
  DebugMessage reply = Reply(tag, slot);
  if (!append(reply, pointer)) return;
  DebugSend(reply);
}

void NullText(const std::string& message) {
  DebugMessage reply = Reply(DebugProtocol::kNullTextTag, Argument(message, 0));
  AppendNullText(reply);
  DebugSend(reply);
}

// ---- Objects, values, records -------------------------------------------------------

void SlotClassName(const std::string& message) {
  const uint32_t slot = Argument(message, 0);
  uint32_t word = 0;
  if (!slot || !PeerReadWord(slot, &word)) return;
  RuntimeObject* object = PeerObject(word);
  if (word && !object) return;
  DebugMessage reply = Reply(DebugProtocol::kSlotClassNameTag, slot);
  MessageAppendHexPointer(reply, word);
  if (object) MessageAppendField(reply, PeerClassName(object));
  DebugSend(reply);
}

void ValueDescribe(const std::string& message) {
  const uint32_t slot = Argument(message, 0);
  uint32_t value = 0;
  if (!slot || !PeerReadWord(slot, &value) || !PeerValueWord(value)) return;
  DebugMessage reply = MessageReplyEchoArguments(message, DebugProtocol::kValueDescribeTag);
  AppendValueDescription(reply, value);
  DebugSend(reply);
}

void SlotValueType(const std::string& message) {
  const uint32_t slot = Argument(message, 0);
  uint32_t value = 0;
  if (!slot || !PeerReadWord(slot, &value) || !PeerValueWord(value)) return;
  DebugMessage reply = Reply(DebugProtocol::kSlotValueTypeTag, slot);
  AppendTypedValueDescription(reply, value);
  DebugSend(reply);
}

void ObjectClassName(const std::string& message) {
  const uint32_t address = Argument(message, 0);
  RuntimeObject* object = PeerObject(address);
  if (!object) return;
  DebugMessage reply = Reply(DebugProtocol::kObjectClassNameTag, address);
  MessageAppendField(reply, PeerClassName(object));
  DebugSend(reply);
}

void RawBytes(const std::string& message, Command command) {
  const uint32_t address = Argument(message, 0);
  uint32_t count = Argument(message, 1);
  if (!address && command == Command::RawBytes) return;
  if (count > kPeerByteLimit) count = kPeerByteLimit;
  DebugHost* host = DebugAgent().host;
  if (!host) return;
  const std::vector<uint8_t> bytes = host->GuardedRead(address, count);
  if (bytes.empty()) return;
  DebugMessage reply = Reply(command == Command::RawBytes ? DebugProtocol::kRawBytesTag
                                                          : DebugProtocol::kMemoryBlockTag,
                             address);
  MessageAppendHexInt32(reply, count);
  MessageAppendTextValue(reply, Encoding::Unknown, bytes.data(), bytes.size());
  DebugSend(reply);
}

void RecordName(const std::string& message) {
  const uint32_t address = Argument(message, 0);
  uint32_t name = 0;
  if (!address || !PeerReadWord(address + kRecordNameOffset, &name)) return;
  std::string text;
  if (name && !PeerReadTerminated(name, 1, false, &text)) return;
  DebugMessage reply = Reply(DebugProtocol::kRecordNameTag, address);
  if (name)
    MessageAppendTextValue(reply, Encoding::ASCII, reinterpret_cast<const uint8_t*>(text.data()),
                           text.size());
  else
    AppendNullText(reply);
  DebugSend(reply);
}

void ObjectField(const std::string& message) {
  const uint32_t address = Argument(message, 0);
  uint32_t word = 0;
  if (!address || !PeerReadWord(address + kRecordObjectOffset, &word)) return;
  DebugMessage reply = Reply(DebugProtocol::kObjectFieldTag, address);
  MessageAppendHexPointer(reply, word);
  DebugSend(reply);
}

// ---- Writes of texts --------------------------------------------------------------------

void StringSlotSet(const std::string& message) {
  const uint32_t slot = Argument(message, 0);
  uint32_t old = 0;
  if (!PeerReadWord(slot, &old) || !DebugHost::RangeAccessible(slot, 4, true)) return;
  StringRecord* previous = PeerString(old);
  // A slot holding something that is no string is left alone: releasing it
  // would free memory the program still uses. So is one whose string cannot
  // take the release's write to its count.
  if (old && (!previous || !DebugHost::RangeAccessible(old, sizeof(StringRecord), true))) return;
  const uint32_t failures = RtAllocFailureCount();
  StringRecord* replacement = StringFromHexField(message);
  // Short of memory the text reads as null: the slot keeps its string
  // rather than lose it to an empty one.
  if (RtAllocFailureCount() != failures) {
    StringRelease(replacement);
    return;
  }
  const uint32_t word = uint32_t(reinterpret_cast<uintptr_t>(replacement));
  if (!PeerWrite(slot, &word, sizeof word)) {
    StringRelease(replacement);
    return;
  }
  // The slot took the new string's own reference.
  StringFactoryGet()->Release(previous);
}

void BytesWrite(const std::string& message) {
  const uint32_t address = Argument(message, 0);
  StringRecord* text = StringFromHexField(message);
  if (address && text && text->length <= kPeerByteLimit)
    PeerWrite(address, StringBytes(text), text->length);
  StringRelease(text);
}

// ---- Text records ---------------------------------------------------------------------

// Code points of a cluster's UTF-16 units.
int32_t CodePointCount(const TextRecord* cluster) {
  int32_t n = 0;
  for (int32_t i = 0; i < cluster->length; ++i) {
    const char16_t u = cluster->units[i];
    const bool trail = u >= 0xDC00 && u <= 0xDFFF && i > 0 && cluster->units[i - 1] >= 0xD800 &&
                       cluster->units[i - 1] <= 0xDBFF;
    if (!trail) ++n;
  }
  return n;
}

void TextLayout(const std::string& message) {
  TextHolder text;
  if (PeerTextCopy(Argument(message, 0), text.out()) != PeerCopy::copied) return;
  const uint32_t failures = RtAllocFailureCount();
  DebugMessage reply = MessageReplyEchoArguments(message, DebugProtocol::kTextLayoutTag);
  CharacterIterator walk;
  TextRecord* walked = text.get();
  CharacterIteratorInit(&walk, &walked, 0);
  int32_t previous = 1, offset = 0;
  while (walk.current) {
    const int32_t n = CodePointCount(walk.current);
    if (n != previous) {
      MessageAppendHexInt32(reply, uint32_t(offset));
      MessageAppendHexInt32(reply, uint32_t(n));
      previous = n;
    }
    offset += n;
    CharacterIteratorNext(&walk);
  }
  CharacterIteratorDestroy(&walk);
  // A walk that ran out of memory ends early and would show fewer pairs.
  if (RtAllocFailureCount() == failures) DebugSend(reply);
}

void TextFull(const std::string& message) {
  TextHolder text;
  if (PeerTextCopy(Argument(message, 0), text.out()) != PeerCopy::copied) return;
  StringRecord* utf8 = TextToString(text.get());
  if (!utf8) return;
  DebugMessage reply = MessageReplyEchoArguments(message, DebugProtocol::kTextFullTag);
  MessageAppendHexString(reply, utf8);
  DebugSend(reply);
}

// ---- Locals and threads -------------------------------------------------------------------

struct LocalsWalk {
  int32_t count = 0;
};

RtBool VisitLocal(const void* entry, void* context) {
  auto* walk = static_cast<LocalsWalk*>(context);
  StringRecord* name = nullptr;
  uint32_t word = 0;
  int32_t typeCode = 0;
  if (FrameLocalDecode(entry, &name, &typeCode, &word)) {
    const OwnedString held = OwnedString::Adopt(name);
    try {
      DebugMessage reply = DebugProtocol::kLocalEntryTag;
      MessageAppendHexPointer(reply, *static_cast<const uint32_t*>(entry));
      MessageAppendTextValue(reply, Encoding::UTF8,
                             name ? StringBytes(name) : reinterpret_cast<const uint8_t*>(""),
                             StringByteLength(name));
      MessageAppendHexInt32(reply, uint32_t(typeCode));
      DebugSend(reply);
    } catch (...) {
    }
  }
  return RtBoolOf(++walk->count >= DebugProtocol::kLocalsLimit);
}

void Locals(const std::string& message) {
  uint32_t word = Argument(message, 0);
  RuntimeThread* thread = word ? reinterpret_cast<RuntimeThread*>(uintptr_t(word)) : CurrentThreadGet();
  // The record is the debugger's word: only a live thread's record is asked.
  if (!thread || !ThreadListContains(thread)) return;
  LocalsWalk walk;
  FrameLocalsEnumerate(&thread->LatestFrame(), thread->StackLimit(), &VisitLocal, &walk);
  DebugMessage reply = DebugProtocol::CommandName(Command::Locals);
  MessageAppendHexPointer(reply, uint32_t(reinterpret_cast<uintptr_t>(thread)));
  DebugSend(reply);
}

void Threads() {
  const int32_t n = ThreadListCount();
  for (int32_t j = 0; j < n; ++j) {
    RuntimeThread* record = nullptr;
    RuntimeObject* object = nullptr;
    int32_t number = 0;
    if (!ThreadListEntryGet(j, &record, &object, &number)) break;
    DebugMessage reply = DebugProtocol::kThreadEntryTag;
    MessageAppendHexPointer(reply, uint32_t(reinterpret_cast<uintptr_t>(record)));
    MessageAppendHexInt32(reply, uint32_t(number));
    MessageAppendHexPointer(reply, uint32_t(reinterpret_cast<uintptr_t>(object)));
    if (object) {
      const std::string name = PeerClassName(object);
      MessageAppendTextValue(reply, Encoding::ASCII, reinterpret_cast<const uint8_t*>(name.data()),
                             name.size());
    }
    DebugSend(reply);
  }
  DebugMessage reply = DebugProtocol::CommandName(Command::Threads);
  MessageAppendHexPointer(reply, uint32_t(reinterpret_cast<uintptr_t>(CurrentThreadGet())));
  DebugSend(reply);
}

void ArrayShape(const std::string& message) {
  const uint32_t address = Argument(message, 0);
  RuntimeArray* array = PeerArray(address);
  if (!array) return;
  DebugMessage reply = Reply(DebugProtocol::kArrayShapeTag, address);
  AppendArrayShape(reply, array);
  DebugSend(reply);
}

}  // namespace

// ---- Shared pieces --------------------------------------------------------------------

void AppendNullText(DebugMessage& reply) noexcept {
  MessageAppendTextValue(reply, Encoding::ASCII, nullptr, 0);
}

bool AppendCTextAt(DebugMessage& reply, uintptr_t pointer) noexcept {
  if (!pointer) {
    AppendNullText(reply);
    return true;
  }
  std::string bytes;
  if (!PeerReadTerminated(pointer, 1, true, &bytes)) return false;
  MessageAppendTextValue(reply, Encoding::Unknown, reinterpret_cast<const uint8_t*>(bytes.data()),
                         bytes.size());
  return true;
}

bool AppendLengthPrefixedAt(DebugMessage& reply, uintptr_t pointer) noexcept {
  if (!pointer) {
    AppendNullText(reply);
    return true;
  }
  uint8_t bytes[256];
  if (!PeerRead(pointer, bytes, 1) || !PeerRead(pointer, bytes, uint32_t(bytes[0]) + 1))
    return false;
  MessageAppendTextValue(reply, Encoding::Unknown, bytes, size_t(bytes[0]) + 1);
  return true;
}

bool AppendWideCTextAt(DebugMessage& reply, uintptr_t pointer) noexcept {
  if (!pointer) {
    AppendNullText(reply);
    return true;
  }
  std::string bytes;
  if (!PeerReadTerminated(pointer, 2, false, &bytes)) return false;
  StringRecord* text = nullptr;
  const uint32_t failures = RtAllocFailureCount();
  StringFromUTF16Units(&text, reinterpret_cast<const char16_t*>(bytes.data()),
                       int32_t(bytes.size() / 2));
  if (RtAllocFailureCount() != failures) {
    StringRelease(text);
    return false;  // the units are there, the text of them is not
  }
  if (text)
    MessageAppendHexString(reply, text);
  else
    MessageAppendTextValue(reply, Encoding::UTF16, reinterpret_cast<const uint8_t*>(""), 0);
  return true;
}

bool AppendTextPreview(DebugMessage& reply, uintptr_t text) noexcept {
  if (!text) {
    AppendNullText(reply);
    return true;
  }
  TextHolder copy;
  if (PeerTextCopy(text, copy.out()) != PeerCopy::copied) return false;
  const uint32_t failures = RtAllocFailureCount();
  TextHolder left;
  TextRecord* source = copy.get();
  TextLeft(left.out(), &source, DebugProtocol::kTextPreviewLength);
  StringRecord* utf8 = TextToString(left.get());
  if (!utf8 || RtAllocFailureCount() != failures) {
    StringRelease(utf8);
    return false;
  }
  MessageAppendHexString(reply, utf8);
  return true;
}

std::string ArrayElementTypeName(RuntimeArray* array) noexcept {
  std::string name;
  try {
    const ArrayMethodTable* table = array ? array->table : nullptr;
    if (!table || !table->kind) {
      RT_CHECK_FAILED("Array without an element kind");
      return name;
    }
    const int32_t kind = table->kind(array);
    if (kind == kArrayKindObject) {
      auto* cls = table->elementType ? static_cast<RuntimeClass*>(table->elementType(array)) : nullptr;
      name = cls && cls->name ? cls->name : kElementTypeNames[kArrayKindObject];
    } else if (kind == kArrayKindRecord) {
      const char* structure =
          table->elementType ? static_cast<const char*>(table->elementType(array)) : nullptr;
      name = table->elementType ? (structure ? structure : "") : kElementTypeNames[kArrayKindVariant];
    } else if (kind >= 0 && kind < kArrayKindCount) {
      name = kElementTypeNames[kind];
    }
    name += DebugProtocol::kArrayTypeSuffix;
  } catch (...) {
  }
  return name;
}

void AppendArrayShape(DebugMessage& reply, RuntimeArray* array) noexcept {
  MessageAppendHexPointer(reply, uint32_t(reinterpret_cast<uintptr_t>(array->data)));
  const int32_t dimensions = ArrayUBoundOfDimension(array, -1);
  for (int32_t d = 1; d <= dimensions; ++d)
    MessageAppendHexInt32(reply, uint32_t(ArrayUBoundOfDimension(array, d)));
  if (array->table->elementSize)
    MessageAppendHexInt32(reply, uint32_t(array->table->elementSize(array)));
}

void AppendValueDescription(DebugMessage& reply, uint32_t value) noexcept {
  MessageAppendHexPointer(reply, value);
  const int32_t kind = VariantKindOf(value);
  MessageAppendHexInt32(reply, uint32_t(kind));
  if (kind == kValueObject) {
    RuntimeObject* object = VariantToObject(value);
    MessageAppendField(reply, object ? PeerClassName(object) : std::string());
    ObjectRelease(object);
  } else if (kind == kValueArray) {
    RuntimeArray* array = VariantKind25Payload(value);
    MessageAppendField(reply, ArrayElementTypeName(array));
    ObjectRelease(reinterpret_cast<RuntimeObject*>(array));
  } else if (kind == kValueStructure) {
    const char* name = nullptr;
    const void* data = nullptr;
    VariantStructurePayload(value, &name, &data, nullptr);
    MessageAppendField(reply, name ? name : "");
    MessageAppendHexPointer(reply, uint32_t(reinterpret_cast<uintptr_t>(data)));
  }
}

void AppendTypedValueDescription(DebugMessage& reply, uint32_t value) noexcept {
  MessageAppendHexPointer(reply, value);
  const int32_t code = VariantTypeCode(value, 0);
  MessageAppendHexInt32(reply, uint32_t(code));
  if (code == kTypeObject) {
    RuntimeObject* object = VariantToObject(value);
    MessageAppendField(reply, object ? PeerClassName(object) : std::string());
    ObjectRelease(object);
  } else if (code & kTypeArrayBit) {
    RuntimeObject* array = nullptr;
    VariantToObjectTry(value, &array);
    MessageAppendField(reply, array ? ArrayElementTypeName(reinterpret_cast<RuntimeArray*>(array))
                                    : std::string());
    ObjectRelease(array);
  } else if (code == kTypeStringPayload) {
    VariantBox* box = VariantBoxCheck(value);
    auto* held = box ? reinterpret_cast<StringRecord*>(uintptr_t(box->payload[0])) : nullptr;
    StringRetainRecord(held);
    MessageAppendField(reply, held ? std::string(reinterpret_cast<const char*>(StringBytes(held)),
                                                 held->length)
                                   : std::string());
    StringRelease(held);
    StringRecord* text = VariantToString(value);
    MessageAppendHexPointer(reply, text ? uint32_t(reinterpret_cast<uintptr_t>(StringBytes(text))) : 0);
    StringRelease(text);
  }
  VariantRetain(value);
  DebugRetainedValueAdd(value);
}

void DebugInspectionCommandRun(Command command, const std::string& message) noexcept {
  try {
    switch (command) {
      case Command::ReadInt8: ReadTyped(message, 1, DebugProtocol::kReadInt8Tag); break;
      case Command::ReadInt16: ReadTyped(message, 2, DebugProtocol::kReadInt16Tag); break;
      case Command::ReadInt32: ReadTyped(message, 4, DebugProtocol::kReadInt32Tag); break;
      case Command::ReadInt64: ReadTyped(message, 8, DebugProtocol::kReadInt64Tag); break;
      case Command::StringPrefix: StringPrefix(message); break;
      case Command::TextPreview: TextPreview(message); break;
      case Command::CText: PointerText(message, DebugProtocol::kCTextTag, &AppendCTextAt); break;
      case Command::NullText: NullText(message); break;
      case Command::LengthPrefixedText:
        PointerText(message, DebugProtocol::kLengthPrefixedTextTag, &AppendLengthPrefixedAt);
        break;
      case Command::WideCText:
        PointerText(message, DebugProtocol::kWideCTextTag, &AppendWideCTextAt);
        break;
      case Command::SlotClassName: SlotClassName(message); break;
      case Command::ValueDescribe: ValueDescribe(message); break;
      case Command::ObjectClassName: ObjectClassName(message); break;
      case Command::RawBytes:
      case Command::MemoryBlock: RawBytes(message, command); break;
      case Command::RecordName: RecordName(message); break;
      case Command::WriteInt8: WriteTyped(message, 1); break;
      case Command::WriteInt16: WriteTyped(message, 2); break;
      case Command::WriteInt32:
      case Command::WriteSingle: WriteTyped(message, 4); break;
      case Command::WriteDouble:
      case Command::WriteInt64: WriteTyped(message, 8); break;
      case Command::Locals: Locals(message); break;
      case Command::TextLayout: TextLayout(message); break;
      case Command::TextFull: TextFull(message); break;
      case Command::Threads: Threads(); break;
      case Command::ArrayShape: ArrayShape(message); break;
      case Command::ObjectField: ObjectField(message); break;
      case Command::StringSlotSet: StringSlotSet(message); break;
      case Command::BytesWrite: BytesWrite(message); break;
      case Command::SlotValueType: SlotValueType(message); break;
      default: break;
    }
  } catch (...) {
    RT_CHECK_FAILED("Out of memory answering a debugger request");
  }
}
