/*
 * Loads plug-in libraries and keeps a process-wide list of them. PluginLoadPending goes through
 * the resource table's reference records, turns each path into a file item and passes items that
 * exist to PluginLoadFromFile. That loads the library, links a node at the head of the list and
 * runs the library's entry with the lookup function. While the entry runs, g_current points to the
 * new node, and the table, level and mark setters act through that pointer. A library that does
 * not load or has no entry is reported as text, and the next record goes on.
 */
#include "plugins/loading/plugin_loader.h"

#include <windows.h>

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "core/base/check.h"
#include "core/image/resource_table.h"
#include "core/strings/string_core.h"
#include "core/strings/utf8_wide.h"
#include "files/native/native_file_item.h"
#include "plugins/lookup/function_lookup.h"
#include "core/base/memory.h"

namespace {

PluginNode* g_head = nullptr;
PluginNode* g_current = nullptr;
PluginDebugOutputSink g_debugOutput = nullptr;

// The texts of the loading reports.
constexpr const wchar_t* kCannotLoad = L"Cannot load plug-in at ";       // then path, ": ", system text
constexpr const wchar_t* kSystemTextSeparator = L": ";
constexpr const wchar_t* kNoEntry = L"Plug-in has no entry " PLUGIN_ENTRY_NAME L": ";  // then path
constexpr const wchar_t* kNotFound = L"No plug-in at: ";                   // then the reference
constexpr const wchar_t* kNoItem = L"Cannot make an item for the plug-in at ";  // then the reference
// The counts include the trailing space, because the path or reference is appended straight after
// it.
static_assert(std::char_traits<wchar_t>::length(L"Cannot load plug-in at ") == 23);
static_assert(std::char_traits<wchar_t>::length(L"No plug-in at: ") == 15);
static_assert(std::char_traits<wchar_t>::length(L"Cannot make an item for the plug-in at ") == 39);

void Report(const std::wstring& message) {
  if (g_debugOutput)
    g_debugOutput(message.c_str());
  else
    OutputDebugStringW(message.c_str());
}

// Swallows an allocation failure while the message is built. Otherwise the exception would leave
// LoadRelative before its DestroyItem and end PluginLoadPending's loop for the remaining records.
void ReportNoThrow(const wchar_t* lead, const std::string& utf8) noexcept {
  try {
    Report(lead + WideFromUTF8(utf8));
  } catch (...) {
  }
}

}  // namespace

std::wstring PluginSystemErrorText(uint32_t code) {
  wchar_t* buffer = nullptr;
  // No arguments are passed, so inserts must be ignored: a system text holding %1 would otherwise
  // call for one. The system allocates the buffer, which LocalFree returns below after the copy.
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_FROM_SYSTEM,
      nullptr, code, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<wchar_t*>(&buffer),
      0, nullptr);
  std::wstring text;
  if (length && buffer) text.assign(buffer, length);
  if (buffer) LocalFree(buffer);
  while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' '))
    text.pop_back();
  // A code without a system text, say 123456789, becomes its digits, so the report still tells
  // something after its separator.
  if (text.empty()) text = std::to_wstring(code);
  return text;
}

namespace {

std::string NativePathOf(FileSystemItem* item) {
  StringRecord* path = nullptr;
  item->NativePath(&path);
  std::string text = PathTextUTF8(path);
  StringRelease(path);
  return text;
}

}  // namespace

PluginNode* PluginNodeConstruct(PluginNode* node) noexcept {
  if (!node) return nullptr;
  // The zeroing has to come before the linking, since it would wipe out next.
  std::memset(node, 0, sizeof(PluginNode));
  node->next = g_head;
  g_head = node;
  g_current = node;
  return node;
}

PluginNode* PluginLoadFromFile(FileSystemItem* item) noexcept {
  if (!item) {
    RT_CHECK_FAILED("No item to load a plug-in from");
    return nullptr;
  }
  try {
    const std::string path = NativePathOf(item);
    HMODULE module = LoadLibraryW(WideFromUTF8(path).c_str());
    if (!module) {
      // Read at once, because building the message below makes calls that may overwrite the
      // thread's last error.
      const DWORD error = GetLastError();
      Report(kCannotLoad + WideFromUTF8(path) + kSystemTextSeparator + PluginSystemErrorText(error));
      return nullptr;
    }
    auto entry = reinterpret_cast<PluginEntryFunction>(
        reinterpret_cast<void*>(GetProcAddress(module, PLUGIN_ENTRY_NAME)));
    if (!entry) {
      Report(kNoEntry + WideFromUTF8(path));
      g_current = nullptr;
      return nullptr;
    }
    // Never freed: registrations point into the node for the life of the
    // process.
    auto* node = static_cast<PluginNode*>(RtAlloc(sizeof(PluginNode)));
    RtBlockKeep(node);
    if (!node) {
      RT_CHECK_FAILED("Out of memory for a plug-in");
      return nullptr;
    }
    PluginNodeConstruct(node);
    // These fields are filled before the entry runs, so that a level or table which the plug-in
    // sets from its entry is not overwritten afterwards.
    node->apiLevel = 1;
    node->reservedA = -1;
    node->reservedB = -1;
    node->reservedC = 0;
    node->module = module;
    node->name = StringMakeEmpty();
    node->reservedF = 0;
    // The plug-in calls the setters from inside this call, while g_current still names its node.
    // Clearing the pointer afterwards turns later setter calls into no-ops instead of changes to
    // this node.
    entry(&PluginRuntimeFunctionLookup);
    g_current = nullptr;
    return node;
  } catch (...) {
    RT_CHECK_FAILED("Out of memory while loading a plug-in");
    return nullptr;
  }
}

// ---- Embedded references -------------------------------------------------------------

namespace {

// A heap item for a UTF-8 path (not relative), or null.
FileSystemItem* ItemAt(const std::string& path) {
  return NativeFileItemNew(OwnedString::Adopt(PathRecordFromUTF8(path, true)), false, false, nullptr);
}

void DestroyItem(FileSystemItem* item) {
  if (item) item->Destroy();
}

FileSystemItem* ChildOf(FileSystemItem* folder, const std::string& name) {
  return folder->Child(OwnedString::Adopt(PathRecordFromUTF8(name, true)), kResolveAliases);
}

// The caller has already split the text at backslashes, so only the other separators are tested
// here: libs/db.dll is refused for its slash.
bool ComponentIsSafe(const std::string& component) {
  return !component.empty() && component != "." && component != ".." &&
         component.find_first_of("/:") == std::string::npos;
}

void LoadIfExists(FileSystemItem* item) {
  if (item && item->Exists()) PluginLoadFromFile(item);
}

void LoadFullPath(const char* text) {
  FileSystemItem* item = ItemAt(text);
  LoadIfExists(item);
  DestroyItem(item);
}

void LoadRelative(const std::string& appFolder, const char* text) {
  std::vector<std::string> components;
  // Splits at each backslash: libs\db.dll gives "libs" and "db.dll". A leading or doubled
  // backslash gives an empty component, which the check below refuses.
  for (const char* at = text;;) {
    const char* slash = std::strchr(at, '\\');
    components.emplace_back(at, slash ? size_t(slash - at) : std::strlen(at));
    if (!slash) break;
    at = slash + 1;
  }
  for (const std::string& component : components) {
    if (!ComponentIsSafe(component)) {
      ReportNoThrow(kNoItem, text);
      return;
    }
  }
  // The walk counts only when it used every component: an item met on the
  // way (a file with components left, say) is not the plug-in.
  FileSystemItem* item = ItemAt(appFolder);
  size_t walked = 0;
  for (; item && walked < components.size(); ++walked) {
    // The child is fetched while its folder still exists and then takes the folder's place, so the
    // walk owns one item at a time.
    FileSystemItem* child = ChildOf(item, components[walked]);
    if (!child) break;
    DestroyItem(item);
    item = child;
  }
  FileSystemItem* candidate = nullptr;
  if (item && walked == components.size() && item->Exists()) {
    candidate = item;
  } else {
    DestroyItem(item);
    // The fallback keeps the last component alone: for libs\db.dll it tries db.dll in the plug-in
    // folder, then directly in the application's folder.
    const std::string& last = components.back();
    FileSystemItem* folder = ItemAt(appFolder + "\\" PLUGIN_FOLDER_NAME);
    if (folder && folder->Exists()) candidate = ChildOf(folder, last);
    DestroyItem(folder);
    if (!candidate || !candidate->Exists()) {
      DestroyItem(candidate);
      candidate = ItemAt(appFolder + "\\" + last);
    }
  }
  if (!candidate)
    ReportNoThrow(kNoItem, text);
  else if (candidate->Exists())
    PluginLoadFromFile(candidate);
  else
    ReportNoThrow(kNotFound, text);
  DestroyItem(candidate);
}

}  // namespace

void PluginLoadPending() noexcept {
  try {
    StringRecord* folder = nullptr;
    AppFolderPath(&folder);
    std::string appFolder = PathTextUTF8(folder);
    StringRelease(folder);
    while (!appFolder.empty() && appFolder.back() == '\\') appFolder.pop_back();
    ResourceTable* table = ResourceTableGet();
    // By index: a plug-in's entry may add records of its own.
    for (uint32_t i = 0; i < table->count; ++i) {
      // Copied, not referenced, because a table that grows during a load could move its items.
      const ResourceRecord record = table->items[i];
      if (!record.data) continue;
      const char* text = reinterpret_cast<const char*>(record.data);
      // The text is read as a C string from here on, so its terminator has to lie within the
      // record's bytes.
      if (record.size && !std::memchr(text, 0, record.size)) continue;  // not a text
      if (record.type == PLUGIN_REFERENCE_FULL_PATH)
        LoadFullPath(text);
      else if (record.type == PLUGIN_REFERENCE_RELATIVE)
        LoadRelative(appFolder, text);
    }
  } catch (...) {
    RT_CHECK_FAILED("Out of memory while loading plug-ins");
  }
}

void PluginSetFunctionTable(PluginFunctionRecord* table) noexcept {
  if (g_current) g_current->functionTable = table;
}

void PluginSetApiLevel(int32_t level) noexcept {
  if (g_current) g_current->apiLevel = level;
}

void PluginMarkCurrent() noexcept {
  if (g_current) g_current->marked = 1;
}

PluginNode* PluginListHead() noexcept { return g_head; }
PluginNode* PluginCurrent() noexcept { return g_current; }
void PluginDebugOutputSet(PluginDebugOutputSink sink) noexcept { g_debugOutput = sink; }
void PluginCurrentSet(PluginNode* node) noexcept { g_current = node; }
