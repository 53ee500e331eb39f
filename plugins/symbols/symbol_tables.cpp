/*
 * Holds the look-up state behind plug-in registration: string-keyed hash tables made on first use,
 * an ordered map from definition address to class, and a hand-linked hash map for timers. When a
 * string table could not be made, an insert does nothing and a find reports a miss. The
 * string-table and timer finds return presence apart from the value, since null can be stored.
 */
#include "plugins/symbols/symbol_tables.h"

#include <cstdlib>
#include <map>

#include "core/base/check.h"
#include "core/startup/startup.h"
#include "core/base/memory.h"

namespace {

constexpr uint32_t kStringTableBuckets = 256;

// The slot is the global itself, passed by reference: a new table stays there for later calls, and
// after a failure it stays null so the next call tries again.
StringHashTable* MakeTable(StringHashTable*& slot, bool caseSensitive) {
  if (!slot) {
    slot = StringHashTableNew(kStringTableBuckets, caseSensitive);
    if (!slot) RT_CHECK_FAILED("Out of memory for a plug-in table");
  }
  return slot;
}

StringHashTable* g_controls = nullptr;
StringHashTable* g_members = nullptr;
StringHashTable* g_classes = nullptr;

void Insert(StringHashTable* table, StringRecord** key, void* value) {
  if (table) StringHashTableInsert(table, key ? *key : nullptr, value);
}

// A miss also sets the caller's value to null, so only the return value tells a stored null from a
// miss.
RtBool Find(StringHashTable* table, StringRecord** key, void** value) {
  void* found = nullptr;
  const RtBool hit = table ? StringHashTableLookup(table, key ? *key : nullptr, &found) : 0;
  if (value) *value = hit ? found : nullptr;
  return hit;
}

}  // namespace

StringHashTable* PluginControlTable() noexcept { return MakeTable(g_controls, true); }
StringHashTable* PluginMemberTable() noexcept { return MakeTable(g_members, true); }
StringHashTable* PluginClassCache() noexcept { return MakeTable(g_classes, false); }

void PluginClassCacheReset() noexcept {
  if (g_classes) StringHashTableDelete(g_classes, 1);
  // Cleared so that the next PluginClassCache call makes a fresh table instead of returning the
  // deleted one.
  g_classes = nullptr;
}

void PluginControlTableInsert(StringRecord** key, void* node) noexcept {
  Insert(PluginControlTable(), key, node);
}
RtBool PluginControlTableFind(StringRecord** key, void** node) noexcept {
  return Find(PluginControlTable(), key, node);
}
void PluginMemberTableInsert(StringRecord** key, void* value) noexcept {
  Insert(PluginMemberTable(), key, value);
}
RtBool PluginMemberTableFind(StringRecord** key, void** value) noexcept {
  return Find(PluginMemberTable(), key, value);
}
void PluginClassTableInsert(StringRecord** key, RuntimeClass* cls) noexcept {
  Insert(PluginClassCache(), key, cls);
}
RtBool PluginClassTableFind(StringRecord** key, RuntimeClass** cls) noexcept {
  void* value = nullptr;
  const RtBool hit = Find(PluginClassCache(), key, &value);
  if (cls) *cls = static_cast<RuntimeClass*>(value);
  return hit;
}

// ---- Class map --------------------------------------------------------------------

namespace {
std::map<const void*, RuntimeClass*>& ClassMap() {
  // Starts empty without allocating; grows only in PluginClassMapSet.
  static std::map<const void*, RuntimeClass*> map;
  return map;
}
}  // namespace

// Adding an entry can throw, and an exception leaving a noexcept function would end the process,
// so it becomes false here.
bool PluginClassMapSet(const void* definition, RuntimeClass* cls) noexcept {
  try {
    ClassMap()[definition] = cls;
    return true;
  } catch (...) {
    RT_CHECK_FAILED("Out of memory for the plug-in class map");
    return false;
  }
}

RuntimeClass* PluginClassMapFind(const void* definition) noexcept {
  const auto& map = ClassMap();
  const auto found = map.find(definition);
  return found == map.end() ? nullptr : found->second;
}

// ---- Timer map --------------------------------------------------------------------

namespace {

// Each node sits on two lists: chainNext links its bucket, orderNext links the whole map in
// insertion order.
struct TimerNode {
  TimerNode* chainNext;
  TimerNode* orderNext;
  int32_t key;
  void* value;
};
static_assert(sizeof(TimerNode) == 16);

struct TimerMap {
  TimerNode* buckets[kPluginTimerBuckets] = {};
  TimerNode* first = nullptr;
  TimerNode* last = nullptr;
  uint32_t count = 0;
  bool cleanupRegistered = false;

  TimerNode* Find(int32_t id) const {
    // Different ids can share a bucket: 1 and 5 both give 1 << 8 = 256, so the full key is
    // compared.
    for (TimerNode* node = buckets[PluginTimerBucket(uint32_t(id))]; node; node = node->chainNext)
      if (node->key == id) return node;
    return nullptr;
  }
  void FreeAll() {
    for (TimerNode* node = first; node;) {
      // Read before the node is freed, since the link lies inside it.
      TimerNode* next = node->orderNext;
      RtFreeKept(node);
      node = next;
    }
    *this = TimerMap{};
  }
};

TimerMap g_timers;

}  // namespace

void PluginTimerMapSet(int32_t id, void* timer) noexcept {
  if (TimerNode* node = g_timers.Find(id)) {
    node->value = timer;
    return;
  }
  auto* node = static_cast<TimerNode*>(RtAlloc(sizeof(TimerNode)));
  if (!node) {
    RT_CHECK_FAILED("Out of memory for a plug-in timer");
    return;
  }
  // An id stays filed after its timer goes (a later lookup must still find
  // it ended), so the node lasts as long as the process.
  RtBlockKeep(node);
  // A reference to the bucket's slot: the node takes the old head as chainNext, then replaces it,
  // so the newest id comes first in its chain.
  TimerNode*& head = g_timers.buckets[PluginTimerBucket(uint32_t(id))];
  *node = TimerNode{head, nullptr, id, timer};
  head = node;
  if (g_timers.last)
    g_timers.last->orderNext = node;
  else
    g_timers.first = node;
  g_timers.last = node;
  ++g_timers.count;
  // The nodes go with the library's statics at exit, after the timers that
  // still point nowhere near them.
  if (!g_timers.cleanupRegistered)
    g_timers.cleanupRegistered =
        StartupCleanups().Register([](void*) { g_timers.FreeAll(); }, nullptr);
}

RtBool PluginTimerMapFind(int32_t id, void** timer) noexcept {
  const TimerNode* node = g_timers.Find(id);
  if (timer) *timer = node ? node->value : nullptr;
  return RtBoolOf(node != nullptr);
}

uint32_t PluginTimerMapCount() noexcept { return g_timers.count; }

// Walks from the oldest node, so the cost grows with the index. An index at or past the count
// gives -1, as a stored id of -1 would.
int32_t PluginTimerMapIdAt(uint32_t index) noexcept {
  const TimerNode* node = g_timers.first;
  for (uint32_t i = 0; node && i < index; ++i) node = node->orderNext;
  return node ? node->key : -1;
}
