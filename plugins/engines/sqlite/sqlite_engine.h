/* What applications and tests share with the SQL engine plug-in: the
 * layout of the parameter block its factory reads, its option bits, and the
 * counters it exports. Plain C. */
#ifndef PLUGINS_ENGINES_SQLITE_ENGINE_H
#define PLUGINS_ENGINES_SQLITE_ENGINE_H

#include <stdint.h>

/* The name the plug-in registers its factory under. */
#define SQLITE_ENGINE_NAME "sqlite"

/* The factory's block: a little-endian 32-bit option word, then the
 * database's path in UTF-8 (":memory:" for a private in-memory database),
 * not terminated. */
#define SQLITE_ENGINE_NO_ROW_ENTRIES 0x1u /* no insert, update, commit or rollback entries */
#define SQLITE_ENGINE_NO_MOVES 0x2u       /* no row count, previous, first, last or move-to */
#define SQLITE_ENGINE_NO_BOUND_SELECT 0x4u /* no select with bound parameters */

/* Exported by the plug-in (C convention):
 *   int32_t SqliteEngineStrayCloses(void)  closes of handles that were not
 *                                           open (connections and cursors)
 *   int32_t SqliteEngineOpenHandles(void)  connections and cursors open now */
typedef int32_t (*SqliteEngineCounterFn)(void);

#endif
