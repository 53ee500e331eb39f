// The plug-in host's process-wide tables. They only grow and live until the
// process ends.
#pragma once

#include "core/containers/string_hash_table.h"
#include "core/objects/object.h"

// ---- String-keyed tables ---------------------------------------------------------
// Keys are string holders (borrowed: the table keeps its own UTF-8 copy);
// inserting an existing key replaces its value and keeps its place in the
// insertion order.

// Control class name (qualified for controls nested in modules) to the
// plug-in's control list node. Keys compare with letter case.
RT_ENTRY void PluginControlTableInsert(StringRecord** key, void* node) noexcept;
RT_ENTRY RtBool PluginControlTableFind(StringRecord** key, void** node) noexcept;
// Qualified member key to the member's function or value word. Keys compare
// with letter case.
RT_ENTRY void PluginMemberTableInsert(StringRecord** key, void* value) noexcept;
RT_ENTRY RtBool PluginMemberTableFind(StringRecord** key, void** value) noexcept;
// The class cache of ClassFindByName: names as requested (letter case
// ignored) to a class or null, misses included.
RT_ENTRY void PluginClassTableInsert(StringRecord** key, RuntimeClass* cls) noexcept;
RT_ENTRY RtBool PluginClassTableFind(StringRecord** key, RuntimeClass** cls) noexcept;

// The tables themselves (made on first use; never null unless memory ran
// out at that first use), for the registration code and for tests.
StringHashTable* PluginControlTable() noexcept;
StringHashTable* PluginMemberTable() noexcept;
StringHashTable* PluginClassCache() noexcept;
// Forgets every cached class name, so that a test that looked up names
// ends with the records it made (tests only: the cache lives for the
// process otherwise).
void PluginClassCacheReset() noexcept;

// ---- The class map: a plug-in's class definition to its class ----------------------
// False when memory is short.
bool PluginClassMapSet(const void* definition, RuntimeClass* cls) noexcept;
// The class registered for the definition, or null.
RuntimeClass* PluginClassMapFind(const void* definition) noexcept;

// ---- The timer map: plug-in timer id to timer ---------------------------------------
// 1024 buckets; nodes kept in insertion order and freed at exit (the timers
// are not theirs to destroy).
constexpr uint32_t kPluginTimerBuckets = 1024;
// The bucket of an id.
constexpr uint32_t PluginTimerBucket(uint32_t id) {
  return ((((id & 3u) << 8) | ((id >> 8) & 0xFFu)) ^ ((id >> 16) & 0x3FFu)) % kPluginTimerBuckets;
}
// Replaces the value of an existing id, else adds the id.
RT_ENTRY void PluginTimerMapSet(int32_t id, void* timer) noexcept;
// True with *timer set when the id is present (its value may have been
// cleared to null).
RT_ENTRY RtBool PluginTimerMapFind(int32_t id, void** timer) noexcept;
// The ids in insertion order (tests).
uint32_t PluginTimerMapCount() noexcept;
int32_t PluginTimerMapIdAt(uint32_t index) noexcept;
