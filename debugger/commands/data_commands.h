// The data commands of the debugger (those obeyed only with the current
// sequence number): inspection of memory, texts, values, locals, threads
// and arrays, and the named getters. Each handler takes the whole request,
// replies through DebugSend at most once (locals and threads: once per entry
// and a closing message) and lets the program stay stopped.
//
// Every address comes from the debugger and is read or written through the
// host's guarded access: an address that cannot be read gives no reply,
// never a fault in the program being debugged.
#pragma once

#include <cstdint>
#include <string>

#include "core/strings/text_record.h"
#include "debugger/protocol/debug_message.h"
#include "debugger/protocol/debug_protocol.h"

struct RuntimeArray;

// Runs data command `command` (ReadInt8 and above).
void DebugInspectionCommandRun(DebugProtocol::Command command, const std::string& message) noexcept;
void DebugGetterCommandRun(DebugProtocol::Command command, const std::string& message) noexcept;

// ---- Shared by the inspection and getter replies ----------------------------------

// The value description: pointer value, HEX4 kind, then the class name of an
// object, the element type name of an array, or the name and data of a
// structure. The value (borrowed) must have passed PeerValueWord.
void AppendValueDescription(DebugMessage& reply, uint32_t value) noexcept;
// The typed value description: pointer value, HEX4 type code, then by code.
// The value (borrowed, checked as above) is kept alive until the program
// runs on (one more reference in the agent's retained values).
void AppendTypedValueDescription(DebugMessage& reply, uint32_t value) noexcept;
// Pointer data, HEX4 upper bound per dimension, HEX4 element size (when the
// table has the slot). The array (borrowed) must have passed PeerArray.
void AppendArrayShape(DebugMessage& reply, RuntimeArray* array) noexcept;
// The element type name of an array and the array suffix.
std::string ArrayElementTypeName(RuntimeArray* array) noexcept;
// Text values of the pointer kinds (a null pointer: the null text; memory
// that cannot be read, or too little memory for the wide text's string:
// false, nothing appended).
bool AppendCTextAt(DebugMessage& reply, uintptr_t pointer) noexcept;
bool AppendLengthPrefixedAt(DebugMessage& reply, uintptr_t pointer) noexcept;
bool AppendWideCTextAt(DebugMessage& reply, uintptr_t pointer) noexcept;
// The first 50 clusters of the text record at `text` as UTF-8 (0: the null
// text), made from a copy of the record, which stays untouched. False, and
// nothing appended, when the record cannot be read (PeerText) or memory ran
// short.
bool AppendTextPreview(DebugMessage& reply, uintptr_t text) noexcept;
// The null text value.
void AppendNullText(DebugMessage& reply) noexcept;
