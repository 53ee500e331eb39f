// The named-getter commands: a getter found by name (the registered table
// first, then the object's own class properties) is called on an object of
// the stopped program and its result sent in the form its kind needs.
#include <cstring>
#include <new>

#include "core/base/check.h"
#include "core/base/memory.h"
#include "core/exceptions/exception_dispatch.h"
#include "debugger/agent/debug_agent.h"
#include "debugger/commands/data_commands.h"
#include "debugger/commands/getter_lookup.h"
#include "debugger/commands/peer_memory.h"
#include "debugger/protocol/debug_text_value.h"
#include "values/arrays/array.h"
#include "values/variants/variant.h"

namespace {

using DebugProtocol::Command;

enum class ResultWidth { word8, word16, word32, word64, single, double_ };

struct GetterCall {
  GetterFunction function;
  RuntimeObject* object;
  uint32_t parameter;
  ResultWidth width;
  uint64_t bits = 0;  // the result's bits, zero-extended
};

void RunGetter(void* context) {
  auto* call = static_cast<GetterCall*>(context);
  RuntimeObject* o = call->object;
  const uint32_t p = call->parameter;
  switch (call->width) {
    case ResultWidth::word8:
      call->bits = reinterpret_cast<uint8_t (*)(RuntimeObject*, uint32_t)>(call->function)(o, p);
      break;
    case ResultWidth::word16:
      call->bits = reinterpret_cast<uint16_t (*)(RuntimeObject*, uint32_t)>(call->function)(o, p);
      break;
    case ResultWidth::word32:
      call->bits = reinterpret_cast<uint32_t (*)(RuntimeObject*, uint32_t)>(call->function)(o, p);
      break;
    case ResultWidth::word64:
      call->bits = reinterpret_cast<uint64_t (*)(RuntimeObject*, uint32_t)>(call->function)(o, p);
      break;
    case ResultWidth::single: {
      const float f = reinterpret_cast<float (*)(RuntimeObject*, uint32_t)>(call->function)(o, p);
      uint32_t b;
      std::memcpy(&b, &f, 4);
      call->bits = b;
      break;
    }
    case ResultWidth::double_: {
      const double d = reinterpret_cast<double (*)(RuntimeObject*, uint32_t)>(call->function)(o, p);
      std::memcpy(&call->bits, &d, 8);
      break;
    }
  }
}

void RunGlobal(void* context) {
  auto* call = static_cast<GetterCall*>(context);
  call->bits = reinterpret_cast<uint32_t (*)(uint32_t)>(call->function)(call->parameter);
}

class GuardedRun final : public CatchingCallable {
 public:
  RT_HEAP_ALLOCATED
  GuardedRun(GetterCall& call, void (*run)(void*)) : call_(call), run_(run) {}
  void Invoke() noexcept override { run_(&call_); }

 private:
  GetterCall& call_;
  void (*run_)(void*);
};

// Runs `call` so that an exception it raises ends only this request.
bool CallGuarded(GetterCall& call, void (*run)(void*)) {
  auto* guarded = new GuardedRun(call, run);
  if (!guarded) return false;  // not run: no result to report
  RuntimeObject* caught = nullptr;
  CallCatchingException(&caught, guarded);
  if (!caught) return true;
  ObjectRelease(caught);
  return false;
}

// Looks the request's getter up and calls it on the request's object. True
// with the result bits when it returned normally.
bool Invoke(const std::string& message, ResultWidth width, uint64_t* bits) {
  const uint32_t word = HexToUInt32(MessageArgumentField(message, 0));
  RuntimeObject* object = reinterpret_cast<RuntimeObject*>(uintptr_t(word));
  // An object the debugger names must at least be readable as one.
  if (word && !PeerObject(word)) return false;
  GetterFunction function = DebugGetterLookup(MessageArgumentField(message, 1), object);
  if (!function) return false;
  GetterCall call{function, object, HexToUInt32(MessageArgumentField(message, 2)), width};
  if (!CallGuarded(call, &RunGetter)) return false;
  *bits = call.bits;
  return true;
}

DebugMessage Echo(const std::string& message, const char* tag) {
  return MessageReplyEchoArguments(message, tag);
}

void GetNumber(const std::string& message, Command command) {
  ResultWidth width = ResultWidth::word32;
  const char* tag = DebugProtocol::kGetInt32Tag;
  uint32_t bytes = 4;
  switch (command) {
    case Command::GetInt8: width = ResultWidth::word8, tag = DebugProtocol::kGetInt8Tag, bytes = 1; break;
    case Command::GetInt16: width = ResultWidth::word16, tag = DebugProtocol::kGetInt16Tag, bytes = 2; break;
    case Command::GetInt64: width = ResultWidth::word64, tag = DebugProtocol::kGetInt64Tag, bytes = 8; break;
    case Command::GetSingle: width = ResultWidth::single, tag = DebugProtocol::kGetSingleTag, bytes = 4; break;
    case Command::GetDouble: width = ResultWidth::double_, tag = DebugProtocol::kGetDoubleTag, bytes = 8; break;
    default: break;
  }
  uint64_t bits = 0;
  if (!Invoke(message, width, &bits)) return;
  DebugMessage reply = Echo(message, tag);
  MessageAppendField(reply, BytesToHex(&bits, bytes));
  DebugSend(reply);
}

void GetArray(const std::string& message) {
  uint64_t bits = 0;
  if (!Invoke(message, ResultWidth::word32, &bits)) return;
  auto* array = reinterpret_cast<RuntimeArray*>(uintptr_t(bits));
  DebugMessage reply = Echo(message, DebugProtocol::kGetArrayTag);
  MessageAppendHexPointer(reply, uint32_t(bits));
  if (array && ArrayIsArray(&array->header)) AppendArrayShape(reply, array);
  // Alive until the program runs on, through the retained list's reference;
  // the getter's own is not needed past this reply.
  if (array) {
    DebugRetainedObjectAdd(&array->header);
    ObjectRelease(&array->header);
  }
  DebugSend(reply);
}

void GetObject(const std::string& message) {
  uint64_t bits = 0;
  if (!Invoke(message, ResultWidth::word32, &bits)) return;
  auto* object = reinterpret_cast<RuntimeObject*>(uintptr_t(bits));
  DebugMessage reply = Echo(message, DebugProtocol::kGetObjectTag);
  MessageAppendHexPointer(reply, uint32_t(bits));
  if (object) {
    MessageAppendField(reply, PeerClassName(object));
    // Only the getter's reference keeps a fresh object alive: keep it for
    // the stop so the address sent stays valid.
    if (object->count <= 1) DebugRetainedObjectAdd(object);
    ObjectRelease(object);
  }
  DebugSend(reply);
}

void GetValue(const std::string& message, Command command) {
  uint64_t bits = 0;
  if (!Invoke(message, ResultWidth::word32, &bits)) return;
  const uint32_t value = uint32_t(bits);
  const bool typed = command == Command::GetValueTyped;
  DebugMessage reply = Echo(message, typed ? DebugProtocol::kGetValueTypedTag : DebugProtocol::kGetValueTag);
  if (typed) {
    AppendTypedValueDescription(reply, value);  // keeps a reference of its own
    VariantRelease(value);
  } else {
    AppendValueDescription(reply, value);
    // The debugger may look at the object behind the word it was sent: the
    // getter's reference lives until the program runs on.
    DebugRetainedValueAdd(value);
  }
  DebugSend(reply);
}

void GetString(const std::string& message) {
  uint64_t bits = 0;
  if (!Invoke(message, ResultWidth::word32, &bits)) return;
  DebugMessage reply = Echo(message, DebugProtocol::kGetStringTag);
  MessageAppendHexString(reply, reinterpret_cast<StringRecord*>(uintptr_t(bits)));
  DebugSend(reply);
}

void GetText(const std::string& message) {
  uint64_t bits = 0;
  if (!Invoke(message, ResultWidth::word32, &bits)) return;
  auto* text = reinterpret_cast<TextRecord*>(uintptr_t(bits));
  DebugMessage reply = Echo(message, DebugProtocol::kGetTextTag);
  MessageAppendHexPointer(reply, uint32_t(bits));
  const bool shown = AppendTextPreview(reply, uintptr_t(bits));
  // The retained list takes over the getter's reference.
  if (text) DebugRetainedTextAdd(text);
  if (shown) DebugSend(reply);
}

void GetPointerText(const std::string& message, Command command) {
  uint64_t bits = 0;
  if (!Invoke(message, ResultWidth::word32, &bits)) return;
  DebugMessage reply = Echo(message, DebugProtocol::kGetStringTag);
  const uintptr_t pointer = uintptr_t(bits);
  bool ok = true;
  switch (command) {
    case Command::GetCText: ok = AppendCTextAt(reply, pointer); break;
    case Command::GetWideCText: ok = AppendWideCTextAt(reply, pointer); break;
    case Command::GetLengthPrefixedText: ok = AppendLengthPrefixedAt(reply, pointer); break;
    default: AppendNullText(reply); break;
  }
  if (ok) DebugSend(reply);
}

void CallGlobal(const std::string& message) {
  GetterFunction function = DebugGetterLookup(MessageArgumentField(message, 0), nullptr);
  if (!function) return;
  GetterCall call{function, nullptr, HexToUInt32(MessageArgumentField(message, 1)),
                  ResultWidth::word32};
  // Guarded like the object getters: an exception must not reach the
  // program's handlers while it is stopped.
  if (!CallGuarded(call, &RunGlobal)) return;
  DebugMessage reply = Echo(message, DebugProtocol::kCallGlobalTag);
  MessageAppendHexInt32(reply, uint32_t(call.bits));
  DebugSend(reply);
}

}  // namespace

void DebugGetterCommandRun(Command command, const std::string& message) noexcept {
  try {
    switch (command) {
      case Command::GetArray: GetArray(message); break;
      case Command::GetInt8:
      case Command::GetInt16:
      case Command::GetInt32:
      case Command::GetInt64:
      case Command::GetSingle:
      case Command::GetDouble: GetNumber(message, command); break;
      case Command::GetObject: GetObject(message); break;
      case Command::GetValue:
      case Command::GetValueTyped: GetValue(message, command); break;
      case Command::GetString: GetString(message); break;
      case Command::GetText: GetText(message); break;
      case Command::GetCText:
      case Command::GetWideCText:
      case Command::GetLengthPrefixedText:
      case Command::GetNullText: GetPointerText(message, command); break;
      case Command::CallGlobal: CallGlobal(message); break;
      default: break;
    }
  } catch (...) {
    RT_CHECK_FAILED("Out of memory answering a debugger getter request");
  }
}
