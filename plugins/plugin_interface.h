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


// ---- Registration: the definition structures -------------------------------
// Definitions are read by byte offset; entry sizes depend on the version
// word of the definition that holds the table. The host WRITES into them
// (the result word, the data offset, event slot indexes and a replacement
// class name), so they must not be const: a definition placed in read-only
// data faults at registration. They must live as long as the process.
// A pointer-sized word of -1 means "none".
#define PLUGIN_NONE ((void*)(intptr_t)-1)

// Property entry: 40 bytes up to version 9, 48 above.
typedef struct PluginPropertyEntry {
  const char* name;
  uint32_t pluginWords[3];
  void* getter;  // PLUGIN_NONE for none
  void* setter;  // PLUGIN_NONE for none
  uint32_t moreWords[6];
} PluginPropertyEntry;
#define PLUGIN_PROPERTY_ENTRY_SIZE(version) ((version) <= 9 ? 40u : 48u)

// Method entry: 12 bytes up to version 6, 16 for 7 to 9, 24 above.
typedef struct PluginMethodEntry {
  void* function;     // must not be PLUGIN_NONE
  void* second;       // the assigning form, PLUGIN_NONE for none
  const char* declaration;
  uint32_t moreWords[3];
} PluginMethodEntry;
#define PLUGIN_METHOD_ENTRY_SIZE(version) ((version) <= 6 ? 12u : (version) <= 9 ? 16u : 24u)

// Event entry: 8 bytes up to version 9, 16 above. The host writes the
// 0-based index of the event's slot in the class's event-slot table.
typedef struct PluginEventEntry {
  const char* declaration;
  int32_t slotIndex;
  uint32_t moreWords[2];
} PluginEventEntry;
#define PLUGIN_EVENT_ENTRY_SIZE(version) ((version) <= 9 ? 8u : 16u)

typedef struct PluginConstantEntry {
  const char* name;
  int32_t value;
} PluginConstantEntry;

// Control definition, version 3 and above (the host's upgraded form of a
// version-1 definition is version 13).
typedef struct PluginControlDefinition {
  int32_t version;
  const char* className;
  uint32_t pluginWord8;
  uint32_t flags;  // bit 8: the native peer is made with its second creation flag clear
  uint32_t pluginWords16[2];
  int32_t defaultWidth, defaultHeight;
  void* properties;
  int32_t propertyCount;
  void* methods;
  int32_t methodCount;
  void* events;
  int32_t eventCount;
  void* callbacks;
  int32_t result;  // the host writes PLUGIN_CONTROL_BOUND when the class was found
  void* constants;
  int32_t constantCount;
  uint32_t moreWords[5];
} PluginControlDefinition;
#define PLUGIN_CONTROL_BOUND 128
#define PLUGIN_CONTROL_UPGRADED_VERSION 13

// The words of a control definition's callback table the host calls with
// the control: when it is constructed, destroyed and opened in a window.
#define PLUGIN_CONTROL_CALLBACK_CONSTRUCT 0
#define PLUGIN_CONTROL_CALLBACK_DESTROY 1
#define PLUGIN_CONTROL_CALLBACK_OPEN 9
typedef void (*PluginControlCallback)(void* control);

// A graphics object's text style as plug-ins read and set it. Reading
// releases the font name the record held and stores a new reference.
typedef struct PluginTextStyle {
  uint32_t reserved;
  void* fontName;  // StringRecord
  int32_t size;
  uint32_t colour;  // 0xTTRRGGBB
  uint8_t bold, italic, underline;
  uint8_t fourthFlag;  // read only: the context's style bit 8
} PluginTextStyle;

// The pixel buffer of a picture as plug-ins see it: the native image (kind
// 5 packed DIB in global memory, 7 DIB section, 11 GDI+ bitmap; its handle,
// width and height), the picture's depth and its transparency word.
typedef struct PluginPixelInfo {
  int32_t kind;
  int32_t handle;
  int32_t width, height;
  int32_t depth;
  int32_t transparent;
} PluginPixelInfo;

// Pixel formats of pictures made from a plug-in's pixels: 3-byte red,
// green, blue; 3-byte blue, green, red; 4-byte alpha, red, green, blue;
// 4-byte pixels copied as they are (blue, green, red, unused).
#define PLUGIN_PIXELS_RGB 1
#define PLUGIN_PIXELS_BGR 2
#define PLUGIN_PIXELS_ARGB 3
#define PLUGIN_PIXELS_NATIVE 4

// Version-1 control definition: 20-byte properties, 8-byte methods naming a
// function by its index in the plug-in's function table, 8-byte events.
typedef struct PluginControlPropertyV1 {
  const char* name;
  uint32_t words[3];
  uint32_t lastWord;
} PluginControlPropertyV1;
typedef struct PluginControlMethodV1 {
  int32_t functionIndex;
  const char* declaration;
} PluginControlMethodV1;
typedef struct PluginControlDefinitionV1 {
  int32_t version;  // 1
  const char* className;
  uint32_t pluginWord8;
  uint32_t flags;
  uint32_t pluginWords16[2];
  PluginControlPropertyV1* properties;
  int32_t propertyCount;
  PluginControlMethodV1* methods;
  int32_t methodCount;
  PluginEventEntry* events;  // 8-byte entries
  int32_t eventCount;
  void* callbacks;
  int32_t result;
} PluginControlDefinitionV1;

// Class definition (registered at API level 3 or more).
typedef struct PluginClassDefinition {
  int32_t version;
  const char* name;
  uint32_t pluginWords8[2];
  int32_t dataOffset;  // written by the host: where the class's own data starts in an object
  void* special1;      // 0 for none; registered under name + PLUGIN_SUFFIX_C1
  void* special2;      // 0 for none; registered under name + PLUGIN_SUFFIX_C2
  void* properties;
  int32_t propertyCount;
  void* methods;
  int32_t methodCount;
  void* events;
  int32_t eventCount;
  void* constants;
  int32_t constantCount;
  uint32_t pluginWords60[6];
  void* properties2;  // read from version 9
  int32_t propertyCount2;
  void* methods2;     // read from version 9
  int32_t methodCount2;
} PluginClassDefinition;

// Class extension: members added to a class of the application by name.
typedef struct PluginClassExtension {
  int32_t version;
  const char* className;  // the host may replace it (PLUGIN_EXTENSION_RENAMED_FROM)
  uint32_t pluginWords8[5];
  void* properties;
  int32_t propertyCount;
  void* methods;
  int32_t methodCount;
} PluginClassExtension;

// Module definition (API level 4 or more); the nested arrays are read from
// version 13.
typedef struct PluginModuleDefinition {
  int32_t version;
  const char* name;
  void* methods;
  int32_t methodCount;
  uint32_t pluginWords16[2];
  void* properties;
  int32_t propertyCount;
  uint32_t pluginWords32[8];
  PluginClassDefinition** classes;
  int32_t classCount;
  uint32_t pluginWords72[2];
  struct PluginModuleDefinition** modules;
  int32_t moduleCount;
  PluginControlDefinition** controls;
  int32_t controlCount;
} PluginModuleDefinition;

// Global method entry at API level 3 or more; at level 1 the entry is
// {function index into the plug-in's function table, declaration}.
typedef struct PluginGlobalMethodEntry {
  void* function;
  void* second;
  const char* declaration;
} PluginGlobalMethodEntry;
typedef struct PluginGlobalMethodEntryV1 {
  int32_t functionIndex;
  const char* declaration;
} PluginGlobalMethodEntryV1;

// A named factory's callback: (data, size) -> a new object or null.
typedef void* (*PluginNamedFactoryCallback)(const void* data, int32_t size);

// Member keys: owner, separator, member text (a method's whole declaration
// as written); getters and setters (and a method's assigning form) get a
// suffix; constants are owner + infix + name. The compiled application
// spells its references the same way.
#define PLUGIN_KEY_SEPARATOR "."
#define PLUGIN_SUFFIX_GET "#Get"        // 4 characters
#define PLUGIN_SUFFIX_SET "#Set"        // 4 characters
#define PLUGIN_SUFFIX_C1 "#Create"      // 7 characters
#define PLUGIN_SUFFIX_C2 "#Delete"      // 7 characters
#define PLUGIN_CONSTANT_INFIX ".#Const."  // 8 characters
// The name PluginSymbolFind answers with null without a report.
#define PLUGIN_RESERVED_SYMBOL "#None"
// The class name an extension may use for the application class.
#define PLUGIN_EXTENSION_RENAMED_FROM "Application"
#define PLUGIN_EXTENSION_RENAMED_TO "App"

// ---- The object interface ----------------------------------------------------
// What PluginStringExport fills: the text (zero-terminated by 4 zero bytes
// when it is a copy), its byte length, its encoding, the source string when
// the text points into it (null for a copy) and whether the record must be
// released with PluginStringExportRelease.
typedef struct PluginStringExportRecord {
  const void* text;
  int32_t length;
  uint32_t encoding;
  void* source;
  int32_t active;
} PluginStringExportRecord;

// A plug-in timer's callback: called with the timer's user data.
typedef void (*PluginTimerCallback)(void* userData);

// The API version PluginApiVersionGet reports.
#define PLUGIN_HOST_API_VERSION 12

// Type names accepted only by the typed property access.
#define TYPE_NAME_REF_A "WindowPtr"
#define TYPE_NAME_REF_B "GraphicsPtr"
#define TYPE_NAME_REF_C "PicturePtr"
#define TYPE_NAME_REF_D "HandlePtr"
#define TYPE_NAME_NUMBER_EXTRA "Long"        // a 32-bit integer
#define TYPE_NAME_VALUE_EXTRA "Dictionary"  // held as a dynamic value

#ifdef __cplusplus
}
#endif

#endif  // PLUGINS_PLUGIN_INTERFACE_H
