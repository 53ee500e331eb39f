/* The binary contract between the library and database engine plug-ins:
 * the two tables of entries an engine supplies (one per connection, one per
 * cursor) and the lists the library hands to engines. Plain C, shared with
 * engine plug-ins, no Windows header.
 *
 * Both tables are owned by the engine and must live as long as any object
 * that holds them; the library never copies or frees them. A null entry is
 * "not offered": the library falls back (a neutral result, or a statement
 * run through execute). Every entry is C convention and takes the engine's
 * handle first. Byte results are read from the low byte only.
 */
#ifndef APPRT_DATABASE_INTERFACE_H
#define APPRT_DATABASE_INTERFACE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

struct StringRecord;
struct RuntimeObject;

typedef uint32_t DbEngineHandle;

/* 16 bytes: a pending edit of the current row (the cursor's list, newest
 * first, at most one per column). A null value is the SQL null. */
typedef struct DbPendingEdit {
  struct DbPendingEdit* next;
  int32_t column; /* 0-based */
  struct StringRecord* value;
  int32_t type; /* field type code; 255 = unspecified */
} DbPendingEdit;

/* 16 bytes: a named value of a row builder (newest first). */
typedef struct DbValueNode {
  struct DbValueNode* next;
  struct StringRecord* name;
  struct StringRecord* value; /* null = the SQL null */
  int32_t type;
} DbValueNode;

/* 24 bytes: one edited column for the update-rows entry. `first` is
 * "table!column", `second` the engine's condition that selects the row;
 * both are library-owned copies, valid during the call only. */
typedef struct DbEditItem {
  struct DbEditItem* next;
  uint8_t* first;
  int32_t firstLength;
  uint8_t* second;
  int32_t secondLength;
  struct StringRecord* value; /* null = the SQL null */
} DbEditItem;

/* Results that are "a cursor" are objects made by the engine through
 * DbCursorWrap, with one reference for the library. Texts handed out
 * (column names, error texts) carry one reference for the library. */
typedef struct DbEngineConnectionTable {
  uint32_t reserved00;
  uint32_t reserved04;
  void (*close)(DbEngineHandle handle);                                         /* 0x08 */
  uint32_t (*queryA)(DbEngineHandle handle);                                    /* 0x0C */
  struct RuntimeObject* (*openTable)(DbEngineHandle handle, struct StringRecord* table); /* 0x10 */
  struct RuntimeObject* (*select)(DbEngineHandle handle, struct StringRecord* statement); /* 0x14 */
  uint8_t (*execute)(DbEngineHandle handle, struct StringRecord* statement);   /* 0x18 */
  /* Optional: the rows of a statement whose parameters are bound, never
   * written into its text. Each `?` outside quotes and comments stands
   * for the next value of the list (in statement order); a null value is
   * the SQL null. The list is the library's, valid during the call. */
  struct RuntimeObject* (*selectBound)(DbEngineHandle handle, struct StringRecord* statement,
                                       DbValueNode* values);                    /* 0x1C */
  void (*insertRow)(DbEngineHandle handle, struct StringRecord* table, DbValueNode* values); /* 0x20 */
  uint32_t dataWord; /* 0x24: not a function; see DbConnectionSelect */
  uint32_t (*updateRows)(DbEngineHandle handle, DbEditItem* items);            /* 0x28 */
  uint32_t reserved2C;
  uint32_t (*queryC)(DbEngineHandle handle, uint32_t word);                    /* 0x30 */
  int32_t (*errorCode)(DbEngineHandle handle);                                  /* 0x34 */
  struct StringRecord* (*errorText)(DbEngineHandle handle);                    /* 0x38 */
  void (*commit)(DbEngineHandle handle);                                        /* 0x3C */
  void (*rollback)(DbEngineHandle handle);                                      /* 0x40 */
  uint32_t reserved44[8];
  uint32_t (*queryD)(DbEngineHandle handle, uint32_t word);                    /* 0x64 */
} DbEngineConnectionTable;

typedef struct DbEngineCursorTable {
  uint32_t reserved00;
  uint32_t reserved04;
  void (*close)(DbEngineHandle handle);                                          /* 0x08 */
  int32_t (*columnCount)(DbEngineHandle handle);                                 /* 0x0C */
  struct StringRecord* (*columnName)(DbEngineHandle handle, int32_t column);    /* 0x10 */
  int32_t (*rowCount)(DbEngineHandle handle);                                    /* 0x14 */
  /* `type` is in and out: 255 asks for the column's own type. The data
   * stays valid until releaseValue. */
  void (*columnValue)(DbEngineHandle handle, int32_t column, const void** data, uint8_t* type,
                      int32_t* length);                                          /* 0x18 */
  void (*releaseValue)(DbEngineHandle handle);                                   /* 0x1C */
  uint8_t (*next)(DbEngineHandle handle);                                        /* 0x20 */
  void (*deleteRow)(DbEngineHandle handle);                                      /* 0x24 */
  uint32_t reserved28;
  uint8_t (*columnIdentity)(DbEngineHandle handle, int32_t column, const uint8_t** first,
                            int32_t* firstLength, const uint8_t** second,
                            int32_t* secondLength);                              /* 0x2C */
  uint32_t (*update)(DbEngineHandle handle, DbPendingEdit* edits);              /* 0x30 */
  void (*beginEdit)(DbEngineHandle handle);                                      /* 0x34 */
  void (*previous)(DbEngineHandle handle);                                       /* 0x38 */
  void (*first)(DbEngineHandle handle);                                          /* 0x3C */
  void (*last)(DbEngineHandle handle);                                           /* 0x40 */
  int32_t (*moveTo)(DbEngineHandle handle, int32_t row);                         /* 0x44 */
  uint8_t (*atBeginning)(DbEngineHandle handle);                                 /* 0x48 */
  uint8_t (*atEnd)(DbEngineHandle handle);                                       /* 0x4C */
} DbEngineCursorTable;

/* What engines look up by name (PluginRuntimeFunctionLookup). */
#define PLUGIN_FN_DB_CONNECTION_WRAP "DbConnectionWrap"
#define PLUGIN_FN_DB_CURSOR_WRAP "DbCursorWrap"
#define PLUGIN_FN_DB_CONNECTION_SET_ERROR "DbConnectionSetError"
typedef struct RuntimeObject* (*DbConnectionWrapFn)(DbEngineHandle handle,
                                                    const DbEngineConnectionTable* table);
typedef struct RuntimeObject* (*DbCursorWrapFn)(DbEngineHandle handle,
                                                const DbEngineCursorTable* table);
typedef void (*DbConnectionSetErrorFn)(struct RuntimeObject* connection, int32_t code,
                                       const char* text);

#ifdef __cplusplus
}
#endif

#endif
