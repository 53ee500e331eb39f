// Loading plug-in libraries: one node per loaded library, the current
// plug-in while its entry runs, and the embedded references that name the
// plug-ins an application needs.
#pragma once

#include <string>

#include "core/strings/string_record.h"
#include "plugins/plugin_interface.h"

class FileSystemItem;

// One per loaded library, never freed; the list is newest first.
struct PluginNode {
  PluginNode* next;
  PluginFunctionRecord* functionTable;  // set by an API-level-1 plug-in
  int32_t reservedA;                    // -1 after loading
  int32_t reservedB;                    // -1 after loading
  int32_t reservedC;
  uint8_t reservedByte;
  uint8_t marked;                       // PluginMarkCurrent
  int32_t apiLevel;                     // 1 after loading, then the plug-in's
  int32_t reservedD;
  uint8_t reservedByte2;
  StringRecord* name;                   // the empty ASCII text after loading
  int32_t reservedE, reservedF, reservedG;
  void* module;                         // the library's module handle
};
static_assert(sizeof(PluginNode) == 56);
static_assert(offsetof(PluginNode, functionTable) == 4);
static_assert(offsetof(PluginNode, reservedC) == 16);
static_assert(offsetof(PluginNode, reservedByte) == 20);
static_assert(offsetof(PluginNode, marked) == 21);
static_assert(offsetof(PluginNode, apiLevel) == 24);
static_assert(offsetof(PluginNode, reservedD) == 28);
static_assert(offsetof(PluginNode, reservedByte2) == 32);
static_assert(offsetof(PluginNode, name) == 36);
static_assert(offsetof(PluginNode, reservedE) == 40);
static_assert(offsetof(PluginNode, module) == 52);

// Zeroes the node, links it at the head of the plug-in list and makes it the
// current plug-in. Returns the node (null stays null).
RT_ENTRY PluginNode* PluginNodeConstruct(PluginNode* node) noexcept;

// Loads the library at the item's native path and runs its entry with the
// lookup. Returns the new node, or null: the library did not load (reported
// on the debug output with the system's text, the current plug-in left as
// it was) or has no entry (reported; the library stays loaded, the current
// plug-in is cleared). The item is borrowed.
RT_ENTRY PluginNode* PluginLoadFromFile(FileSystemItem* item) noexcept;

// Loads every plug-in named by the embedded reference records of the
// process-wide resource table, in record order. Records of other kinds are
// passed over; a plug-in that cannot be found or loaded is reported on the
// debug output and the next record goes on. Relative references are
// walked from the application's folder; a component that is empty, "." or
// "..", or holds "/" or ":", is refused (reported as not found), so that a
// reference never leaves the application's folder or the plug-in folder.
RT_ENTRY void PluginLoadPending() noexcept;

// Offered to plug-ins; each acts on the current plug-in and does nothing
// when there is none.
RT_ENTRY void PluginSetFunctionTable(PluginFunctionRecord* table) noexcept;
RT_ENTRY void PluginSetApiLevel(int32_t level) noexcept;
RT_ENTRY void PluginMarkCurrent() noexcept;

// The newest node (null when none loaded) and the current plug-in (null
// outside an entry call).
PluginNode* PluginListHead() noexcept;
PluginNode* PluginCurrent() noexcept;

// ---- Seams -------------------------------------------------------------------------
// Where loading failures are written (null: the debugger output stream).
using PluginDebugOutputSink = void (*)(const wchar_t* message);
void PluginDebugOutputSet(PluginDebugOutputSink sink) noexcept;
// The system's text for a Windows error code without its line end, or the
// code in decimal when the system has no text for it.
std::wstring PluginSystemErrorText(uint32_t code);
// Sets the current plug-in (tests of the state operations).
void PluginCurrentSet(PluginNode* node) noexcept;
