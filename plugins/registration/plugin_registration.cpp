/*
 * Turns the definition tables a plug-in hands over (classes, class extensions, controls, modules,
 * global methods) into entries of one member table, keyed by text that PluginSymbolFind later
 * looks up. A definition's name becomes a prefix, the table functions append member names to it
 * and Insert stores the function or constant. Where a compiled class of that name exists, classes
 * and controls are also tied to it: event slots are numbered, and data offsets or control nodes
 * are recorded. The current plug-in's API level decides which calls take effect, and level-1
 * methods need its function table set beforehand. Controls and named factories are also kept in
 * two process-wide lists.
 */
#include "plugins/registration/plugin_registration.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "core/base/memory.h"
#include "core/base/check.h"
#include "core/strings/owned_string.h"
#include "core/strings/string_core.h"
#include "plugins/declarations/declaration.h"
#include "plugins/symbols/symbol_tables.h"

namespace {

// Heads of two singly linked lists. New nodes go in at the front, so a walk meets the latest
// registration first; nothing here unlinks a node.
PluginControlListNode* g_controls = nullptr;
NamedFactory* g_factories = nullptr;

// Returns a new record that the caller must release or adopt. It can be null when memory runs out,
// which is why Insert and NamedFactoryRegister test it.
StringRecord* Ascii(const char* text, size_t length) {
  return StringMake(text, uint32_t(length), Encoding::ASCII);
}
StringRecord* Ascii(const std::string& text) { return Ascii(text.data(), text.size()); }

// A null record reads as empty text, so a table registered under a null prefix gets keys that
// begin with the separator.
std::string TextOf(const StringRecord* record) {
  return record ? std::string(reinterpret_cast<const char*>(StringBytes(record)), record->length)
                : std::string();
}

// Key = prefix + rest (the table keeps its own copy).
void Insert(const std::string& key, void* value) {
  StringRecord* record = Ascii(key);
  // Only this one member is lost on failure; the calling loop goes on with the next entry.
  if (!record) {
    RT_CHECK_FAILED("Out of memory for a plug-in member key");
    return;
  }
  PluginMemberTableInsert(&record, value);
  StringRelease(record);
}

// A table is read only when it is there and its count is sane; a count of
// 0 reads nothing, whatever the pointer.
bool TableUsable(const void* table, int32_t count) {
  if (count == 0) return false;
  if (count < 0 || count > kPluginTableCountLimit) {
    RT_CHECK_FAILED("A plug-in table count is out of range");
    return false;
  }
  if (!table) {
    RT_CHECK_FAILED("A plug-in table is missing but has a count");
    return false;
  }
  return true;
}

// Steps by the stride of the plug-in's declared version, not by sizeof(Entry), because older
// versions have shorter entries: with a 12-byte stride, entry 2 starts at byte 24. A field past
// the stride would be read from the next entry, so callers must use the stride that matches the
// table's version. The const is cast away because event entries are written to.
template <typename Entry>
Entry* At(const void* table, int32_t index, uint32_t stride) {
  return reinterpret_cast<Entry*>(const_cast<uint8_t*>(static_cast<const uint8_t*>(table)) +
                                  size_t(index) * stride);
}

// Gives 0 when no plug-in is current. The level tests below all turn 0 away, so the calls they
// guard do nothing outside a plug-in's registration.
int32_t CurrentApiLevel() {
  const PluginNode* current = PluginCurrent();
  return current ? current->apiLevel : 0;
}

// The function of record `index` of the current plug-in's function table.
// The table carries no count, so only a missing table and a negative index
// can be refused.
bool FunctionFromTable(int32_t index, void** function) {
  // The output is stored only on success; after false the caller must skip the method, since its
  // function is unknown.
  const PluginNode* current = PluginCurrent();
  if (!current || !current->functionTable) {
    RT_CHECK_FAILED("A level-1 plug-in registered a method before setting its function table");
    return false;
  }
  if (index < 0) {
    RT_CHECK_FAILED("A plug-in method names a negative function index");
    return false;
  }
  *function = current->functionTable[index].function;
  return true;
}

// Slot numbers are written straight into the plug-in's own event table, so the table must be
// writable and the stride must fit its real layout.
void BindEvents(RuntimeClass* cls, void* events, int32_t count, uint32_t stride) {
  if (!TableUsable(events, count)) return;
  for (int32_t i = 0; i < count; ++i) PluginEventBindIndex(cls, At<PluginEventEntry>(events, i, stride));
}

// A class's plug-in data begins where its parent's instance ends, or just after the object header
// for a class without a parent. With a parent instanceSize of 48 the offset is 48.
// PluginClassDataGet uses the same rule, so it agrees with the dataOffset stored in the
// definition.
int32_t DataOffsetOf(const RuntimeClass* cls) {
  return cls->parent ? int32_t(cls->parent->instanceSize) : int32_t(sizeof(RuntimeObject));
}

// Keys are built in std::string; running out of memory there must not end
// the process from inside a plug-in's entry.
template <typename F>
void Guarded(F&& work) {
  // The callers are noexcept, so an exception that got out would terminate the process. Members
  // inserted before the failure stay registered. Guarded calls nest: an inner table that fails is
  // caught there, and the outer work carries on with the next table.
  try {
    work();
  } catch (...) {
    RT_CHECK_FAILED("Out of memory registering a plug-in's members");
  }
}

}  // namespace

// ---- Member tables -----------------------------------------------------------------

void PluginPropertyTableRegister(StringRecord* prefix, const void* table, int32_t count,
                                 int32_t version) noexcept {
  Guarded([&] {
    if (!TableUsable(table, count)) return;
    // For a prefix P and a property Width, the keys are P, the separator, Width, then the get or
    // set suffix. The part shared by the whole table is built once.
    const std::string owner = TextOf(prefix) + PLUGIN_KEY_SEPARATOR;
    const uint32_t stride = PLUGIN_PROPERTY_ENTRY_SIZE(version);
    for (int32_t i = 0; i < count; ++i) {
      const auto* entry = At<const PluginPropertyEntry>(table, i, stride);
      // A nameless entry is reported and skipped without stopping the rest of the table.
      if (!entry->name) {
        RT_CHECK_FAILED("A plug-in property has no name");
        continue;
      }
      const std::string key = owner + entry->name;
      // Getter and setter are separate keys, so a read-only property has just the first.
      // PLUGIN_NONE marks an absent accessor; properties upgraded from version 1 carry it in both
      // places and add no keys here.
      if (entry->getter != PLUGIN_NONE) Insert(key + PLUGIN_SUFFIX_GET, entry->getter);
      if (entry->setter != PLUGIN_NONE) Insert(key + PLUGIN_SUFFIX_SET, entry->setter);
    }
  });
}

void PluginMethodTableRegister(StringRecord* prefix, const void* table, int32_t count,
                               int32_t version) noexcept {
  Guarded([&] {
    if (!TableUsable(table, count)) return;
    const std::string owner = TextOf(prefix) + PLUGIN_KEY_SEPARATOR;
    const uint32_t stride = PLUGIN_METHOD_ENTRY_SIZE(version);
    for (int32_t i = 0; i < count; ++i) {
      const auto* entry = At<const PluginMethodEntry>(table, i, stride);
      if (entry->function == PLUGIN_NONE || !entry->declaration) {
        RT_CHECK_FAILED("A plug-in method has no function or no declaration");
        continue;
      }
      // The key holds the whole declaration text, not just the method's name, so methods whose
      // declarations differ get different keys. A lookup must use the same text.
      const std::string key = owner + entry->declaration;
      Insert(key, entry->function);
      // A 12-byte entry ends before the declaration's successor words; its
      // second word is still the assigning form.
      if (entry->second != PLUGIN_NONE) Insert(key + PLUGIN_SUFFIX_SET, entry->second);
    }
  });
}

void PluginConstantTableRegister(StringRecord* prefix, const void* table, int32_t count) noexcept {
  Guarded([&] {
    if (!TableUsable(table, count)) return;
    const std::string owner = TextOf(prefix) + PLUGIN_CONSTANT_INFIX;
    for (int32_t i = 0; i < count; ++i) {
      const auto* entry = At<const PluginConstantEntry>(table, i, sizeof(PluginConstantEntry));
      if (!entry->name) {
        RT_CHECK_FAILED("A plug-in constant has no name");
        continue;
      }
      // The number itself is stored in the pointer: a constant of 7 is kept as the pointer value
      // 7. Whoever reads the entry must convert it back and not dereference it.
      Insert(owner + entry->name, reinterpret_cast<void*>(intptr_t(entry->value)));
    }
  });
}

void PluginEventBindIndex(RuntimeClass* cls, PluginEventEntry* entry) noexcept {
  if (!cls || !entry || !entry->declaration) return;
  // Starts zeroed because the release at the end also runs when parsing fails or finds no name.
  ParsedDeclaration parsed{};
  if (PluginDeclarationParse(&parsed, Ascii(entry->declaration, std::strlen(entry->declaration))) &&
      parsed.name && cls->eventSlots) {
    // The search covers only the slots this class adds, but the stored index counts from the root
    // class. With 3 slots in the parent and 5 in total, slots 3 and 4 are tried, and a match on
    // the second gives 4. Without a match the entry's slotIndex keeps its old value.
    const uint32_t first = cls->parent ? cls->parent->eventSlotCount : 0;
    for (uint32_t i = first; i < cls->eventSlotCount; ++i) {
      // Comparing lengths first keeps Open from matching Opened and bounds the byte compare.
      // Letter case must agree.
      const char* slotName = cls->eventSlots[i].name;
      if (slotName && std::strlen(slotName) == parsed.name->length &&
          std::memcmp(slotName, StringBytes(parsed.name), parsed.name->length) == 0) {
        entry->slotIndex = int32_t(i);
        break;
      }
    }
  }
  ParsedDeclarationRelease(&parsed);
}

// ---- Controls ----------------------------------------------------------------------

PluginControlDefinition* PluginControlDefinitionUpgrade(PluginControlDefinitionV1* from) noexcept {
  if (!from) return nullptr;
  // An unusable table counts as empty, so the control is still upgraded with whatever remains.
  const bool propertiesUsable = TableUsable(from->properties, from->propertyCount);
  const bool methodsUsable = TableUsable(from->methods, from->methodCount);
  const int32_t propertyCount = propertiesUsable ? from->propertyCount : 0;
  const int32_t methodCount = methodsUsable ? from->methodCount : 0;
  // One block, never freed: the control table points into it for the life
  // of the process.
  const size_t bytes = sizeof(PluginControlDefinition) + size_t(propertyCount) * sizeof(PluginPropertyEntry) +
                       size_t(methodCount) * sizeof(PluginMethodEntry);
  // The zero fill matters: the constants table is never assigned below, so its count stays 0 and
  // registration passes over it.
  auto* block = static_cast<uint8_t*>(RtCalloc(1, bytes));
  if (!block) {
    RT_CHECK_FAILED("Out of memory upgrading a plug-in control");
    return nullptr;
  }
  auto* to = reinterpret_cast<PluginControlDefinition*>(block);
  // The block holds the definition, then the properties, then the methods. The arrays use the full
  // entry structures, whatever the size of the old ones.
  auto* properties = reinterpret_cast<PluginPropertyEntry*>(block + sizeof(PluginControlDefinition));
  auto* methods = reinterpret_cast<PluginMethodEntry*>(properties + propertyCount);
  // Registration derives its property and method strides from this version, so it must be one
  // whose entry sizes equal the full structures laid out above.
  to->version = PLUGIN_CONTROL_UPGRADED_VERSION;
  to->className = from->className;
  to->pluginWord8 = from->pluginWord8;
  to->flags = from->flags;
  to->pluginWords16[0] = from->pluginWords16[0];
  to->pluginWords16[1] = from->pluginWords16[1];
  to->defaultWidth = 100;
  to->defaultHeight = 100;
  for (int32_t i = 0; i < propertyCount; ++i) {
    const PluginControlPropertyV1& old = from->properties[i];
    properties[i].name = old.name;
    std::memcpy(properties[i].pluginWords, old.words, sizeof old.words);
    // These version-1 entries bring no accessors over, and the marker keeps registration from
    // adding get or set keys for them.
    properties[i].getter = PLUGIN_NONE;
    properties[i].setter = PLUGIN_NONE;
    properties[i].moreWords[0] = old.lastWord;
  }
  // Methods without a usable function are dropped and the later ones move up: if the second of
  // three is refused, the first and third fill places 0 and 1 and the count is 2.
  int32_t kept = 0;
  for (int32_t i = 0; i < methodCount; ++i) {
    void* function = nullptr;
    if (!FunctionFromTable(from->methods[i].functionIndex, &function)) continue;
    methods[kept].function = function;
    methods[kept].second = nullptr;
    methods[kept].declaration = from->methods[i].declaration;
    ++kept;
  }
  to->properties = propertyCount ? properties : nullptr;
  to->propertyCount = propertyCount;
  to->methods = kept ? methods : nullptr;
  to->methodCount = kept;
  // The event table is shared, not copied, so slot indexes bound later land in the plug-in's own
  // entries. Their stride must therefore come from version 1 and not from the upgraded version.
  to->events = from->events;
  to->eventCount = from->eventCount;
  to->callbacks = from->callbacks;
  to->result = from->result;
  return to;
}

// The event stride is passed separately because an upgraded definition carries a new version
// number but still points at old event entries.
void PluginControlDefinitionRegister(StringRecord* name, PluginControlDefinition* definition,
                                     uint32_t eventStride) noexcept {
  if (!definition) {
    RT_CHECK_FAILED("No plug-in control definition");
    return;
  }
  PluginPropertyTableRegister(name, definition->properties, definition->propertyCount, definition->version);
  PluginMethodTableRegister(name, definition->methods, definition->methodCount, definition->version);
  PluginConstantTableRegister(name, definition->constants, definition->constantCount);
  StringRetainRecord(name);
  RuntimeClass* cls = ClassFindByName(name);
  // The member keys are already in place and stay there. Without a compiled class the result is
  // left alone, no event is bound and no node is made.
  if (!cls) return;
  definition->result = PLUGIN_CONTROL_BOUND;
  BindEvents(cls, definition->events, definition->eventCount, eventStride);
  // The node keeps a pointer to the definition, not a copy, so the definition must live as long as
  // the list. It also records which plug-in was current at this moment.
  auto* node = static_cast<PluginControlListNode*>(RtAlloc(sizeof(PluginControlListNode)));
  if (!node) {
    RT_CHECK_FAILED("Out of memory for a plug-in control node");
    return;
  }
  *node = PluginControlListNode{g_controls, definition, definition->callbacks, PluginCurrent()};
  g_controls = node;
  PluginControlTableInsert(&name, node);
}

int32_t PluginControlRegister(void* definition) noexcept {
  if (!definition) {
    RT_CHECK_FAILED("No plug-in control definition");
    return 0;
  }
  // The version is the first word of both layouts, so it can be read before deciding which
  // structure the pointer refers to.
  const int32_t version = *static_cast<const int32_t*>(definition);
  if (version == 1) {
    auto* old = static_cast<PluginControlDefinitionV1*>(definition);
    if (!old->className) {
      RT_CHECK_FAILED("A plug-in control has no class name");
      return old->result;
    }
    PluginControlDefinition* upgraded = PluginControlDefinitionUpgrade(old);
    // When the upgrade fails, the plug-in gets back the result it came in with.
    if (!upgraded) return old->result;
    OwnedString name = OwnedString::Adopt(Ascii(old->className, std::strlen(old->className)));
    // Version-1 events keep their 8-byte entries in the upgraded copy.
    PluginControlDefinitionRegister(name.get(), upgraded, PLUGIN_EVENT_ENTRY_SIZE(1));
    // Registration marks the upgraded copy, so the mark is carried back to the plug-in's own
    // structure. The copy began with the old result, so an unknown class leaves it unchanged.
    old->result = upgraded->result;
    return old->result;
  }
  // Version 2, and anything below 1, registers nothing and just gets its version back.
  if (version < 3) return version;
  auto* current = static_cast<PluginControlDefinition*>(definition);
  if (!current->className) {
    RT_CHECK_FAILED("A plug-in control has no class name");
    return version;
  }
  OwnedString name = OwnedString::Adopt(Ascii(current->className, std::strlen(current->className)));
  PluginControlDefinitionRegister(name.get(), current, PLUGIN_EVENT_ENTRY_SIZE(version));
  return version;
}

// ---- Classes -----------------------------------------------------------------------

void PluginClassDefinitionRegister(PluginClassDefinition* definition, StringRecord* name) noexcept {
  Guarded([&] {
    if (!definition) {
      RT_CHECK_FAILED("No plug-in class definition");
      return;
    }
    const int32_t version = definition->version;
    PluginPropertyTableRegister(name, definition->properties, definition->propertyCount, version);
    PluginMethodTableRegister(name, definition->methods, definition->methodCount, version);
    PluginConstantTableRegister(name, definition->constants, definition->constantCount);
    // The second pair of tables is read only from version 9 on; an older definition may end before
    // those fields.
    if (version >= 9) {
      PluginPropertyTableRegister(name, definition->properties2, definition->propertyCount2, version);
      PluginMethodTableRegister(name, definition->methods2, definition->methodCount2, version);
    }
    const std::string text = TextOf(name);
    // These keys join the class name and a suffix directly, with no separator. Null means the
    // entry is absent.
    if (definition->special1) Insert(text + PLUGIN_SUFFIX_C1, definition->special1);
    if (definition->special2) Insert(text + PLUGIN_SUFFIX_C2, definition->special2);
    StringRetainRecord(name);
    RuntimeClass* cls = ClassFindByName(name);
    // Past this point a compiled class is needed. Otherwise the keys remain, but the map, the data
    // offset and the events are left untouched.
    if (!cls) return;
    PluginClassMapSet(definition, cls);
    definition->dataOffset = DataOffsetOf(cls);
    BindEvents(cls, definition->events, definition->eventCount, PLUGIN_EVENT_ENTRY_SIZE(version));
  });
}

void PluginClassDefine(PluginClassDefinition* definition) noexcept {
  if (!definition) {
    RT_CHECK_FAILED("No plug-in class definition");
    return;
  }
  // Below level 3 the call is ignored without a report, even if the definition has no name.
  if (CurrentApiLevel() < 3) return;
  if (!definition->name) {
    RT_CHECK_FAILED("A plug-in class has no name");
    return;
  }
  OwnedString name = OwnedString::Adopt(Ascii(definition->name, std::strlen(definition->name)));
  PluginClassDefinitionRegister(definition, name.get());
}

// Adds properties and methods under an existing name. It looks up no class, so a target the
// program lacks goes unnoticed here and only the keys are added.
void PluginClassExtend(PluginClassExtension* extension) noexcept {
  if (!extension) {
    RT_CHECK_FAILED("No plug-in class extension");
    return;
  }
  if (!extension->className) {
    RT_CHECK_FAILED("A plug-in class extension has no class name");
    return;
  }
  // The new name is written into the plug-in's own structure, before the level test, so it stays
  // changed even when nothing is registered.
  if (std::strcmp(extension->className, PLUGIN_EXTENSION_RENAMED_FROM) == 0)
    extension->className = PLUGIN_EXTENSION_RENAMED_TO;
  if (CurrentApiLevel() < 3) return;
  OwnedString name = OwnedString::Adopt(Ascii(extension->className, std::strlen(extension->className)));
  PluginPropertyTableRegister(name.get(), extension->properties, extension->propertyCount,
                              extension->version);
  PluginMethodTableRegister(name.get(), extension->methods, extension->methodCount, extension->version);
}

// ---- Modules -----------------------------------------------------------------------

namespace {

// Nested modules refer to each other by pointer; a definition that loops
// back on itself would recurse without end.
constexpr int kModuleDepthLimit = 64;

// The prefix is the module's full path so far. Methods and properties go in directly under it, and
// nested definitions extend it, so class C in module B inside module A is registered as A, B and C
// joined by separators.
void ModuleRegister(StringRecord* prefix, PluginModuleDefinition* definition, int depth) {
  if (!definition) {
    RT_CHECK_FAILED("No plug-in module definition");
    return;
  }
  // The outermost module has depth 0, so depth 64 is still registered and depth 65 is refused.
  if (depth > kModuleDepthLimit) {
    RT_CHECK_FAILED("Plug-in modules nest too deeply");
    return;
  }
  const int32_t version = definition->version;
  PluginMethodTableRegister(prefix, definition->methods, definition->methodCount, version);
  PluginPropertyTableRegister(prefix, definition->properties, definition->propertyCount, version);
  // The nested lists are read only from version 13 on.
  if (version < 13) return;
  const std::string owner = TextOf(prefix) + PLUGIN_KEY_SEPARATOR;
  auto nestedName = [&](const char* name) -> StringRecord* {
    if (!name) {
      RT_CHECK_FAILED("A nested plug-in definition has no name");
      return nullptr;
    }
    return Ascii(owner + name);
  };
  if (TableUsable(definition->classes, definition->classCount))
    for (int32_t i = 0; i < definition->classCount; ++i) {
      PluginClassDefinition* cls = definition->classes[i];
      if (!cls) { RT_CHECK_FAILED("No plug-in class definition"); continue; }
      OwnedString name = OwnedString::Adopt(nestedName(cls->name));
      // A null name was already reported by nestedName; only that definition is skipped. Nested
      // definitions are registered directly, so the level tests of PluginClassDefine and
      // PluginModuleDefine do not apply again.
      if (name.get()) PluginClassDefinitionRegister(cls, name.get());
    }
  if (TableUsable(definition->modules, definition->moduleCount))
    for (int32_t i = 0; i < definition->moduleCount; ++i) {
      PluginModuleDefinition* module = definition->modules[i];
      if (!module) { RT_CHECK_FAILED("No plug-in module definition"); continue; }
      OwnedString name = OwnedString::Adopt(nestedName(module->name));
      if (name.get()) ModuleRegister(name.get(), module, depth + 1);
    }
  if (TableUsable(definition->controls, definition->controlCount))
    for (int32_t i = 0; i < definition->controlCount; ++i) {
      PluginControlDefinition* control = definition->controls[i];
      if (!control) { RT_CHECK_FAILED("No plug-in control definition"); continue; }
      // The version is tested before className is read, because a version-1 control has another
      // layout and this path does no upgrade.
      if (control->version < 3) {
        RT_CHECK_FAILED("A nested plug-in control has a version below 3");
        continue;
      }
      OwnedString name = OwnedString::Adopt(nestedName(control->className));
      if (name.get())
        PluginControlDefinitionRegister(name.get(), control, PLUGIN_EVENT_ENTRY_SIZE(control->version));
    }
}

}  // namespace

void PluginModuleRegister(StringRecord* prefix, PluginModuleDefinition* definition) noexcept {
  // Covers the key text that ModuleRegister builds itself. The table functions catch their own
  // failures, so running out of memory in one of them does not stop the walk.
  Guarded([&] {
    ModuleRegister(prefix, definition, 0);
  });
}

void PluginModuleDefine(PluginModuleDefinition* definition) noexcept {
  if (!definition) {
    RT_CHECK_FAILED("No plug-in module definition");
    return;
  }
  // Modules need level 4, one more than classes and extensions.
  if (CurrentApiLevel() < 4) return;
  if (!definition->name) {
    RT_CHECK_FAILED("A plug-in module has no name");
    return;
  }
  OwnedString name = OwnedString::Adopt(Ascii(definition->name, std::strlen(definition->name)));
  PluginModuleRegister(name.get(), definition);
}

// ---- Global methods and factories --------------------------------------------------

void PluginGlobalMethodRegister(void* entry) noexcept {
  Guarded([&] {
    if (!entry) {
      RT_CHECK_FAILED("No plug-in method entry");
      return;
    }
    // The plug-in's API level, not the entry, says which layout the pointer has: level 1 names an
    // index into the function table, level 3 and up gives the function directly. Other levels
    // register nothing.
    const int32_t level = CurrentApiLevel();
    void* function = nullptr;
    const char* declaration = nullptr;
    if (level == 1) {
      const auto* old = static_cast<const PluginGlobalMethodEntryV1*>(entry);
      if (!FunctionFromTable(old->functionIndex, &function)) return;
      declaration = old->declaration;
    } else if (level >= 3) {
      const auto* given = static_cast<const PluginGlobalMethodEntry*>(entry);
      function = given->function;
      declaration = given->declaration;
      if (function == PLUGIN_NONE) {
        RT_CHECK_FAILED("A plug-in method has no function");
        return;
      }
    } else {
      return;
    }
    if (!declaration) {
      RT_CHECK_FAILED("A plug-in method has no declaration");
      return;
    }
    // The key is the bare declaration, with no prefix or separator, which keeps global methods
    // apart from the members of a class or module.
    Insert(declaration, function);
  });
}

void NamedFactoryRegister(const char* typeName, PluginNamedFactoryCallback callback) noexcept {
  if (!typeName || !callback) {
    RT_CHECK_FAILED("A named factory needs a name and a callback");
    return;
  }
  auto* node = static_cast<NamedFactory*>(RtAlloc(sizeof(NamedFactory)));
  StringRecord* name = Ascii(typeName, std::strlen(typeName));
  // Both allocations are made before the test, so a half-built factory is never linked. On success
  // the node keeps the name's reference.
  if (!node || !name) {
    RtFree(node);
    StringRelease(name);
    RT_CHECK_FAILED("Out of memory for a named factory");
    return;
  }
  *node = NamedFactory{g_factories, PluginCurrent(), name, callback};
  g_factories = node;
}

void* NamedFactoryCreate(StringRecord** typeName, const void* data, int32_t size) noexcept {
  StringRecord* wanted = typeName ? *typeName : nullptr;
  // The first match decides, and the newest node comes first, so registering a type name again
  // hides the earlier factory. A null from the callback is returned as it is; no older factory is
  // tried.
  for (NamedFactory* node = g_factories; node; node = node->next)
    if (StringCompare(&node->typeName, &wanted) == 0) return node->callback(data, size);
  return nullptr;
}

void* PluginClassDataGet(RuntimeObject* object, RuntimeClass* cls) noexcept {
  if (!object) return nullptr;
  if (!cls) {
    RT_CHECK_FAILED("No plug-in class");
    return nullptr;
  }
  // The offset comes from the class passed in, not from the object's own class, so a derived
  // object still yields the block belonging to that class. If the parent's instanceSize is 40, the
  // data lies 40 bytes into the object. The object must be an instance of the class or of one
  // derived from it.
  return reinterpret_cast<uint8_t*>(object) + DataOffsetOf(cls);
}

void* PluginSymbolFind(StringByValue name) noexcept {
  // Takes over the caller's reference and drops it on return, whether or not the symbol is found.
  OwnedString held = OwnedString::Adopt(name);
  void* value = nullptr;
  if (PluginMemberTableFind(&name, &value)) return value;
  Guarded([&] {
    const std::string text = TextOf(name);
    // The reserved symbol may be missing without a report; the caller simply gets null.
    if (text == PLUGIN_RESERVED_SYMBOL) return;
    // Called directly so that the message can include the missing name, which is known only at run
    // time. If building that text runs out of memory, the result is still null.
    CheckFailed(__FILE__, __LINE__, "A plug-in symbol was not found", (kMissingSymbolText + text).c_str(), "");
  });
  return nullptr;
}

// Starting points for walking the lists through next; null until something has been registered.
PluginControlListNode* PluginControlListHead() noexcept { return g_controls; }
NamedFactory* NamedFactoryListHead() noexcept { return g_factories; }
