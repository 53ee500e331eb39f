// Registration of what a plug-in implements: controls, classes, class
// extensions, modules, global methods and named factories, each entered
// under qualified keys in the member table, and the look-ups generated code
// and the database layer make in what was registered.
//
// Definitions are outside input: versions, counts and tables are checked
// before they are read, and declaration texts go through the parser.
#pragma once

#include <cstddef>

#include "core/objects/object.h"
#include "core/strings/string_record.h"
#include "plugins/loading/plugin_loader.h"
#include "plugins/plugin_interface.h"

static_assert(sizeof(PluginPropertyEntry) == 48);
static_assert(offsetof(PluginPropertyEntry, getter) == 16);
static_assert(offsetof(PluginPropertyEntry, setter) == 20);
static_assert(sizeof(PluginMethodEntry) == 24);
static_assert(offsetof(PluginMethodEntry, declaration) == 8);
static_assert(sizeof(PluginEventEntry) == 16);
static_assert(offsetof(PluginEventEntry, slotIndex) == 4);
static_assert(sizeof(PluginConstantEntry) == 8);
static_assert(sizeof(PluginControlDefinition) == 92);
static_assert(offsetof(PluginControlDefinition, flags) == 12);
static_assert(offsetof(PluginControlDefinition, defaultWidth) == 24);
static_assert(offsetof(PluginControlDefinition, properties) == 32);
static_assert(offsetof(PluginControlDefinition, methods) == 40);
static_assert(offsetof(PluginControlDefinition, events) == 48);
static_assert(offsetof(PluginControlDefinition, callbacks) == 56);
static_assert(offsetof(PluginControlDefinition, result) == 60);
static_assert(offsetof(PluginControlDefinition, constants) == 64);
static_assert(sizeof(PluginControlPropertyV1) == 20);
static_assert(sizeof(PluginControlMethodV1) == 8);
static_assert(sizeof(PluginControlDefinitionV1) == 56);
static_assert(offsetof(PluginControlDefinitionV1, properties) == 24);
static_assert(offsetof(PluginControlDefinitionV1, methods) == 32);
static_assert(offsetof(PluginControlDefinitionV1, events) == 40);
static_assert(offsetof(PluginControlDefinitionV1, callbacks) == 48);
static_assert(offsetof(PluginControlDefinitionV1, result) == 52);
static_assert(sizeof(PluginClassDefinition) == 100);
static_assert(offsetof(PluginClassDefinition, dataOffset) == 16);
static_assert(offsetof(PluginClassDefinition, special1) == 20);
static_assert(offsetof(PluginClassDefinition, properties) == 28);
static_assert(offsetof(PluginClassDefinition, methods) == 36);
static_assert(offsetof(PluginClassDefinition, events) == 44);
static_assert(offsetof(PluginClassDefinition, constants) == 52);
static_assert(offsetof(PluginClassDefinition, properties2) == 84);
static_assert(offsetof(PluginClassDefinition, methods2) == 92);
static_assert(sizeof(PluginClassExtension) == 44);
static_assert(offsetof(PluginClassExtension, properties) == 28);
static_assert(offsetof(PluginClassExtension, methods) == 36);
static_assert(sizeof(PluginModuleDefinition) == 96);
static_assert(offsetof(PluginModuleDefinition, methods) == 8);
static_assert(offsetof(PluginModuleDefinition, properties) == 24);
static_assert(offsetof(PluginModuleDefinition, classes) == 64);
static_assert(offsetof(PluginModuleDefinition, modules) == 80);
static_assert(offsetof(PluginModuleDefinition, controls) == 88);
static_assert(sizeof(PluginGlobalMethodEntry) == 12);
static_assert(sizeof(PluginGlobalMethodEntryV1) == 8);
static_assert(sizeof(PluginStringExportRecord) == 20);

// Host-owned, never freed: newest first, each also in the control table
// under the control's (qualified) class name.
struct PluginControlListNode {
  PluginControlListNode* next;
  PluginControlDefinition* definition;
  void* callbacks;
  PluginNode* owner;
};
static_assert(sizeof(PluginControlListNode) == 16);

struct NamedFactory {
  NamedFactory* next;
  PluginNode* owner;
  StringRecord* typeName;  // ASCII, owned
  PluginNamedFactoryCallback callback;
};
static_assert(sizeof(NamedFactory) == 16);

// Tables larger than this are taken as corrupt definitions (failed check,
// table skipped): no plug-in declares anywhere near so many members.
constexpr int32_t kPluginTableCountLimit = 65536;
// The detail of a missing-symbol report, followed by the name.
constexpr const char* kMissingSymbolText = "Plug-in symbol not found ";

// ---- Offered to plug-ins (C convention) ---------------------------------------------
// Each reads the definition (the plug-in's; it must stay alive and writable)
// and enters its members. A null definition is a failed check. The
// API-level gates read the current plug-in: with none, nothing registers.

// Version 1: upgraded into a host-owned version-13 copy, registered, and the
// copy's result word copied back and returned. Versions 2 and below 1: the
// version is returned and nothing registers. Others: registered as they are;
// the result word (128 when the class was found) tells the outcome and the
// return value carries no meaning.
RT_ENTRY int32_t PluginControlRegister(void* definition) noexcept;
// At API level 3 or more.
RT_ENTRY void PluginClassDefine(PluginClassDefinition* definition) noexcept;
RT_ENTRY void PluginClassExtend(PluginClassExtension* extension) noexcept;
// At API level 4 or more.
RT_ENTRY void PluginModuleDefine(PluginModuleDefinition* definition) noexcept;
// At API level 1 the entry is a PluginGlobalMethodEntryV1 whose function is
// read from the plug-in's function table (no table yet: failed check,
// nothing registered); at 3 or more a PluginGlobalMethodEntry; otherwise
// nothing. Keyed by the declaration alone.
RT_ENTRY void PluginGlobalMethodRegister(void* entry) noexcept;
// Prepends a factory owned by the current plug-in. A null name or callback
// is a failed check.
RT_ENTRY void NamedFactoryRegister(const char* typeName, PluginNamedFactoryCallback callback) noexcept;
// Where the plug-in class's own data starts in the object: the object plus
// the parent's instance size, or plus 24 without a parent. Null object: 0;
// null class: failed check, 0.
RT_ENTRY void* PluginClassDataGet(RuntimeObject* object, RuntimeClass* cls) noexcept;

// ---- Host operations ---------------------------------------------------------------
// The value registered under the qualified name (taken over). The reserved
// name gives null silently; a miss is a failed check (kMissingSymbolText and
// the name) and null. Generated code calls it as an exported entry point
// the first time it reaches a plug-in member and keeps the result.
RT_ENTRY void* PluginSymbolFind(StringByValue name) noexcept;
// The result of the newest factory whose type name equals `typeName`
// (borrowed; letter case ignored) called with (data, size); null when none.
RT_ENTRY void* NamedFactoryCreate(StringRecord** typeName, const void* data, int32_t size) noexcept;

// ---- Internal (the parts the operations above are made of) -------------------------
// Member tables under `prefix` (borrowed). Entries are read with the stride
// of `version`.
void PluginPropertyTableRegister(StringRecord* prefix, const void* table, int32_t count,
                                 int32_t version) noexcept;
void PluginMethodTableRegister(StringRecord* prefix, const void* table, int32_t count,
                               int32_t version) noexcept;
void PluginConstantTableRegister(StringRecord* prefix, const void* table, int32_t count) noexcept;
// Writes the class's slot index (0-based) of the event the entry declares,
// searched among the class's own slots; leaves the entry alone otherwise.
void PluginEventBindIndex(RuntimeClass* cls, PluginEventEntry* entry) noexcept;
// Registers a control (version 3 or more) under `name` (borrowed).
void PluginControlDefinitionRegister(StringRecord* name, PluginControlDefinition* definition,
                                     uint32_t eventStride) noexcept;
// The version-13 copy of a version-1 definition (host-owned, never freed);
// null when memory is short.
PluginControlDefinition* PluginControlDefinitionUpgrade(PluginControlDefinitionV1* definition) noexcept;
// Registers a class under the qualified name (borrowed).
void PluginClassDefinitionRegister(PluginClassDefinition* definition, StringRecord* name) noexcept;
// Registers a module under `prefix` (borrowed), nested items from version 13.
void PluginModuleRegister(StringRecord* prefix, PluginModuleDefinition* definition) noexcept;

// The list heads (tests and the plug-in control construction).
PluginControlListNode* PluginControlListHead() noexcept;
NamedFactory* NamedFactoryListHead() noexcept;
