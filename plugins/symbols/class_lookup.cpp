/*
 * Answers from the class cache when the name was asked for before, otherwise walks the class list
 * and caches the outcome. ClassFindByName consumes the reference it is given, so PluginClassByName
 * makes a record and does not release it.
 */
#include "plugins/symbols/class_lookup.h"

#include <cstring>

#include "core/strings/string_core.h"
#include "plugins/symbols/symbol_tables.h"

RuntimeClass* ClassFindByName(StringByValue name) noexcept {
  RuntimeClass* cls = nullptr;
  if (PluginClassTableFind(&name, &cls)) {
    StringRelease(name);
    return cls;
  }
  const uint8_t* text = name ? StringBytes(name) : reinterpret_cast<const uint8_t*>("");
  const size_t length = StringByteLength(name);
  for (RuntimeClass* c = ClassListHead(); c; c = c->next) {
    const char* className = c->name ? c->name : "";
    // Lengths are compared first, so memcmp never reads past either name.
    if (std::strlen(className) == length && std::memcmp(className, text, length) == 0) {
      cls = c;
      break;
    }
  }
  // Every class of the application is on the list before plug-ins load, so
  // a miss stays a miss.
  PluginClassTableInsert(&name, cls);
  StringRelease(name);
  return cls;
}

RuntimeClass* PluginClassByName(const char* name) noexcept {
  const char* text = name ? name : "";
  StringRecord* record = StringMake(text, uint32_t(std::strlen(text)), Encoding::ASCII);
  return ClassFindByName(record);
}
