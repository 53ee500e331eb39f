#include <cstdlib>
#include <new>

#include "core/base/check.h"
#include "core/base/memory.h"
#include "databases/objects/database.h"

namespace {

DbRegistry* g_registry = nullptr;    // the one DbRegistryGet made
DbRegistry* g_registries = nullptr;  // every live registry, newest first

bool Unlink(DbRegistryNode** list, RuntimeObject* object) {
  for (DbRegistryNode** link = list; *link; link = &(*link)->next) {
    if ((*link)->object != object) continue;
    DbRegistryNode* node = *link;
    *link = node->next;
    RtFree(node);
    return true;
  }
  return false;
}

bool Lists(DbRegistryNode* list, RuntimeObject* object) {
  for (; list; list = list->next)
    if (list->object == object) return true;
  return false;
}

// Takes the node naming the object out of the list, without freeing it.
DbRegistryNode* Detach(DbRegistryNode** list, RuntimeObject* object) {
  for (DbRegistryNode** link = list; *link; link = &(*link)->next) {
    if ((*link)->object != object) continue;
    DbRegistryNode* node = *link;
    *link = node->next;
    return node;
  }
  return nullptr;
}

// Lists the object at the head of the global registry's list; a node it has
// in any registry moves there, so that only a new object needs memory.
bool Register(DbRegistryNode* DbRegistry::*list, RuntimeObject* object) {
  DbRegistryNode* node = nullptr;
  for (DbRegistry* r = g_registries; r && !node; r = r->nextRegistry) node = Detach(&(r->*list), object);
  DbRegistry* registry = DbRegistryGet();
  if (!node) node = static_cast<DbRegistryNode*>(RtAlloc(sizeof(DbRegistryNode)));
  if (!registry || !node) {
    RtFree(node);
    RT_CHECK_FAILED("Out of memory for the database registry");
    return false;
  }
  *node = DbRegistryNode{registry->*list, object};
  registry->*list = node;
  return true;
}

// The first listed cursor of `connection` (any connection when null).
DbCursor* FirstCursorOf(DbConnection* connection) {
  for (DbRegistry* r = g_registries; r; r = r->nextRegistry)
    for (DbRegistryNode* node = r->cursors; node; node = node->next) {
      auto* cursor = reinterpret_cast<DbCursor*>(node->object);
      if (!connection || cursor->connection == connection) return cursor;
    }
  return nullptr;
}

}  // namespace

DbRegistry::DbRegistry() noexcept {
  nextRegistry = g_registries;
  g_registries = this;
}

DbRegistry::~DbRegistry() {
  DbRegistryCloseAll(this);
  for (DbRegistry** link = &g_registries; *link; link = &(*link)->nextRegistry)
    if (*link == this) {
      *link = nextRegistry;
      break;
    }
  if (g_registry == this) g_registry = nullptr;
  // Whatever is still listed (connections without a table) is forgotten.
  while (connections) {
    DbRegistryNode* node = connections;
    connections = node->next;
    RtFree(node);
  }
}

RT_ENTRY DbRegistry* DbRegistryGet() noexcept {
  if (!g_registry) g_registry = new (std::nothrow) DbRegistry();
  return g_registry;
}

RT_ENTRY void DbRegistryConstruct(DbRegistry* registry) noexcept {
  if (!registry) {
    RT_CHECK_FAILED("No storage for a database registry");
    return;
  }
  new (registry) DbRegistry();
}

RT_ENTRY void DbRegistryRemoveCursor(DbCursor* cursor) noexcept {
  for (DbRegistry* r = g_registries; r; r = r->nextRegistry)
    if (Unlink(&r->cursors, &cursor->header)) return;
}

RT_ENTRY void DbRegistryRemoveConnection(DbConnection* connection) noexcept {
  for (DbRegistry* r = g_registries; r; r = r->nextRegistry)
    if (Unlink(&r->connections, &connection->header)) return;
}

RT_ENTRY void DbRegistryCloseConnectionCursors(DbConnection* connection) noexcept {
  if (!connection) return;
  // Closing unlinks the cursor (and may end other objects), so the search
  // starts from the head each time instead of holding a node.
  while (DbCursor* cursor = FirstCursorOf(connection)) DbCursorClose(cursor);
}

RT_ENTRY void DbRegistryCloseAll(DbRegistry* registry) noexcept {
  if (!registry) return;
  while (registry->cursors) DbCursorClose(reinterpret_cast<DbCursor*>(registry->cursors->object));
  for (;;) {
    DbConnection* connection = nullptr;
    for (DbRegistryNode* node = registry->connections; node; node = node->next) {
      auto* candidate = reinterpret_cast<DbConnection*>(node->object);
      if (candidate->connected) {
        connection = candidate;
        break;
      }
    }
    if (!connection) break;
    // Closing its cursors may drop the last reference of the connection;
    // the close unlinks it, so the next search starts from the head.
    ObjectRetain(&connection->header);
    DbConnectionClose(connection);
    ObjectRelease(&connection->header);
  }
}

bool DbRegistryAddConnection(DbConnection* connection) noexcept {
  return Register(&DbRegistry::connections, &connection->header);
}

bool DbRegistryAddCursor(DbCursor* cursor) noexcept {
  return Register(&DbRegistry::cursors, &cursor->header);
}

bool DbRegistryListsConnection(DbConnection* connection) noexcept {
  for (DbRegistry* r = g_registries; r; r = r->nextRegistry)
    if (Lists(r->connections, &connection->header)) return true;
  return false;
}

bool DbRegistryListsCursor(DbCursor* cursor) noexcept {
  for (DbRegistry* r = g_registries; r; r = r->nextRegistry)
    if (Lists(r->cursors, &cursor->header)) return true;
  return false;
}
