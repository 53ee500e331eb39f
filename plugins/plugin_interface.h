// What a plug-in library and the host share: the entry function, the lookup
// it receives, the reference records that name plug-ins, and the texts of
// the declaration language. Plain C, no Windows header, so that plug-ins
// built apart from the library (and the test plug-ins) include it as it is.
//
// Everything that crosses the boundary uses the C calling convention.
// Definition structures handed to the host must be writable and must live
// as long as the process: the host keeps pointers into them and writes a
// few result fields back.
#ifndef PLUGINS_PLUGIN_INTERFACE_H
#define PLUGINS_PLUGIN_INTERFACE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// The run-time function lookup: a NUL-terminated name to the function, or
// null when the library offers none under that name (names are compared
// byte for byte).
typedef void* (*PluginFunctionLookup)(const char* name);

// The entry every plug-in library exports undecorated under this name: it
// is called once, right after the library loads, with the lookup.
typedef void (*PluginEntryFunction)(PluginFunctionLookup lookup);
#define PLUGIN_ENTRY_NAME "PluginEntry"

// The folder beside the application that holds plug-ins named by relative
// references.
#define PLUGIN_FOLDER_NAME "Libs"

// Kinds of the embedded reference records that name plug-ins; the record's
// data is a NUL-terminated UTF-8 text.
#define PLUGIN_REFERENCE_FULL_PATH 0x51575078u  /* 'QWPx': a full native path */
#define PLUGIN_REFERENCE_RELATIVE 0x51576E78u   /* 'QWnx': backslash components */

// One record of an API-level-1 plug-in's function table: the host reads
// only the function word.
typedef struct PluginFunctionRecord {
  uint32_t reserved0;
  void* function;
  uint32_t reserved2;
} PluginFunctionRecord;

// Names under which the host's own plug-in operations are found through the
// lookup (more are listed in the host's table).
#define PLUGIN_FN_SET_FUNCTION_TABLE "PluginSetFunctionTable"  // void (PluginFunctionRecord*)
#define PLUGIN_FN_SET_API_LEVEL "PluginSetApiLevel"            // void (int32_t)
#define PLUGIN_FN_MARK_CURRENT "PluginMarkCurrent"             // void (void)
#define PLUGIN_FN_BUILTIN_BY_DECLARATION "BuiltinFunctionByDeclaration"  // void* (const char*)
#define PLUGIN_FN_CLASS_BY_NAME "PluginClassByName"            // RuntimeClass* (const char*)

// ---- The declaration language ----------------------------------------------
// Member declarations read like the language's own:
//   Function Name(ByRef count As Integer, items() As String = "x") As Boolean
//   Sub Name(Assigns value As Double)
//   Super.Name(...)              (look the member up in the parent class)
// Keywords are matched without regard to letter case.
#define DECL_KEYWORD_FUNCTION "Function"  // lead keyword: has a result
#define DECL_KEYWORD_SUB "Sub"            // lead keyword: no result
#define DECL_KEYWORD_AS "As"
#define DECL_KEYWORD_BYREF "ByRef"
#define DECL_KEYWORD_BYVAL "ByVal"
#define DECL_KEYWORD_ASSIGNS "Assigns"        // modifier M1
#define DECL_KEYWORD_PARAMARRAY "ParamArray"  // modifier M2
#define DECL_KEYWORD_SUPER "Super"            // parent qualifier
#define DECL_KEYWORD_SHARED "Shared"          // storage word the scanner passes over

// Canonical type names (the texts the compiled application's class tables
// use) with their one-letter type codes.
#define TYPE_NAME_BOOLEAN "Boolean"  // b
#define TYPE_NAME_COLOR "Color"      // c
#define TYPE_NAME_ENUM "Enum"        // e (32-bit)
#define TYPE_NAME_SINGLE "Single"    // f4
#define TYPE_NAME_DOUBLE "Double"    // f8
#define TYPE_NAME_INT8 "Int8"        // i1
#define TYPE_NAME_INT16 "Int16"      // i2
#define TYPE_NAME_INT32 "Int32"      // i4
#define TYPE_NAME_INT64 "Int64"      // i8
#define TYPE_NAME_UINT8 "UInt8"      // u1
#define TYPE_NAME_UINT16 "UInt16"    // u2
#define TYPE_NAME_UINT32 "UInt32"    // u4
#define TYPE_NAME_UINT64 "UInt64"    // u8
#define TYPE_NAME_PTR "Ptr"          // p
#define TYPE_NAME_STRING "String"    // s
#define TYPE_NAME_V "Variant"        // v
#define TYPE_NAME_X "Auto"           // x (dynamic value)
#define TYPE_NAME_Y "Text"           // y (UTF-16 text)
#define TYPE_NAME_INTEGER "Integer"  // the language's spelling of Int32
#define TYPE_NAME_OBJECT "Object"    // any object
#define TYPE_NAME_INT16_ALIAS "Short"
#define TYPE_NAME_UINT8_ALIAS "Byte"
// The second keyword that declares a string parameter.
#define DECL_KEYWORD_CSTRING "CString"

// The signature text of a compiled method entry: fields joined by this
// character; field 2 holds the parameters' type codes ("&" before a
// by-reference one), field 3 the result's code (empty for none).
#define SIGNATURE_SEPARATOR '|'

#ifdef __cplusplus
}
#endif

#endif  // PLUGINS_PLUGIN_INTERFACE_H
