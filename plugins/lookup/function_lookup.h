// The run-time functions plug-ins reach by name, and the built-in functions
// of the language found by declaration.
#pragma once

#include "core/strings/string_record.h"

// One entry of a name table: the first entry whose name is null ends it.
struct PluginApiEntry {
  const char* name;
  void* function;
};
static_assert(sizeof(void*) != 4 || sizeof(PluginApiEntry) == 8);

// One entry of the built-in table: a declaration of the language (null for
// an empty slot) and the function, C convention, whose C signature is the
// declaration's.
struct BuiltinFunctionEntry {
  const char* declaration;
  void* function;
};
constexpr int32_t kBuiltinFunctionCount = 232;

// The four tables (tests check them against each other).
const PluginApiEntry* PluginApiTable() noexcept;
const PluginApiEntry* PluginApiTableLogged() noexcept;
const PluginApiEntry* PluginApiTableAux() noexcept;
const BuiltinFunctionEntry* BuiltinFunctionTable() noexcept;

// What a slot holds whose function belongs to a part of the library not
// built yet: calling it reports a failed check and returns 0.
RT_ENTRY uint32_t PluginFunctionNotAvailable() noexcept;

// The lookup every plug-in entry receives: the function named `name` (byte
// for byte) in the first table, else in the second table, else null. Hits
// in the second table and misses are printed (one line each) when the
// environment variable kPluginLookupLogVariable, read once at the first
// such lookup, holds a non-zero number. A null name is a miss.
RT_ENTRY void* PluginRuntimeFunctionLookup(const char* name) noexcept;
constexpr const char* kPluginLookupLogVariable = "APPRT_LOG_PLUGIN_LOOKUPS";
// The same over the third table, never printed.
RT_ENTRY void* PluginAuxFunctionLookup(const char* name) noexcept;

// The declaration of built-in entry `index` (0 to 231) as a new ASCII
// record the caller owns; null for an empty slot or an index out of range
// (the latter a failed check).
RT_ENTRY StringRecord* BuiltinFunctionDeclarationAt(int32_t index) noexcept;
// The function of the first built-in entry whose declaration matches
// (DeclarationsEqual) the NUL-terminated declaration; null when none does
// or the declaration does not parse.
RT_ENTRY void* BuiltinFunctionByDeclaration(const char* declaration) noexcept;

// ---- Seams -------------------------------------------------------------------------
// Where the lookup's log lines go (null: standard output, flushed); the
// sink gets one whole line without its line end.
using PluginLookupLogSink = void (*)(const char* line);
void PluginLookupLogSinkSet(PluginLookupLogSink sink) noexcept;
// Forgets that the environment was read, so that the next logged lookup
// reads it again (tests).
void PluginLookupLogReset() noexcept;
