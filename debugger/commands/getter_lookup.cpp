/*
 * Fills the map of named getters and resolves names against it. The full name is tried in the map
 * first; failing that, the object's class record and property entries are copied through guarded
 * reads and compared with the member part of the name.
 */
#include "debugger/commands/getter_lookup.h"

#include <cstring>
#include <string>

#include "debugger/agent/debug_agent.h"
#include "debugger/commands/peer_memory.h"
#include "debugger/protocol/debug_protocol.h"

namespace {

// Words of a property entry: the name first, the getter seventh.
constexpr uint32_t kPropertyNameWord = 0;
constexpr uint32_t kPropertyGetterWord = 6;
// More entries than this is no property table.
constexpr uint32_t kPropertyLimit = 65536;

}  // namespace

bool DebugGetterRegisterTable(GetterMap& map, const GetterRow* rows, size_t count) noexcept {
  try {
    // A repeated name takes the function of its last bound row; a skipped row leaves an earlier
    // binding in place.
    for (size_t i = 0; i < count; ++i)
      if (rows[i].name && rows[i].function != kGetterNotYetBound)
        map[rows[i].name] = rows[i].function;
  } catch (...) {
    // Rows stored before the failure stay in the map.
    return false;
  }
  return true;
}

GetterFunction DebugGetterLookup(std::string_view name, RuntimeObject* object) noexcept {
  if (name.empty()) return nullptr;
  const GetterMap& map = DebugAgent().getters;
  auto found = map.find(name);
  if (found != map.end()) return found->second;
  // CallGlobal passes no object, so it reaches registered getters only.
  if (!object) return nullptr;
  const std::string_view member = GetterMemberName(name);
  RuntimeClass cls;
  uint32_t classWord = 0;
  if (!PeerReadWord(uintptr_t(object) + offsetof(RuntimeObject, cls), &classWord) ||
      !PeerRead(classWord, &cls, sizeof cls) || !cls.properties ||
      cls.propertyCount > kPropertyLimit)
    return nullptr;
  // Runs from the last entry down (count 3: 2, 1, 0), so the highest index wins among equal names.
  for (uint32_t i = cls.propertyCount; i-- > 0;) {
    PropertyEntry entry;
    // An unreadable entry ends the search, whereas an unreadable name skips just that entry.
    if (!PeerRead(uintptr_t(&cls.properties[i]), &entry, sizeof entry)) return nullptr;
    std::string entryName;
    if (!entry.words[kPropertyNameWord] ||
        !PeerReadTerminated(entry.words[kPropertyNameWord], 1, false, &entryName))
      continue;
    if (entryName == member)
      return reinterpret_cast<GetterFunction>(uintptr_t(entry.words[kPropertyGetterWord]));
  }
  return nullptr;
}
