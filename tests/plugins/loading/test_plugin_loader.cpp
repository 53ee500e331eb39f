// Plug-in libraries loaded from files and from the embedded references,
// with real plug-in DLLs built beside the tests.
#include <windows.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/image/resource_table.h"
#include "files/native/native_file_item.h"
#include "plugins/loading/plugin_loader.h"
#include "plugins/lookup/function_lookup.h"
#include "plugins/symbols/symbol_tables.h"
#include "tests/files/temp_tree.h"
#include "tests/plugins/plugin_fixtures.h"
#include "tests/support/harness.h"
#include "tests/support/runtime_class_builder.h"
#include "tests/support/strings.h"

namespace {

// The debug output hook is a plain function pointer, so the messages are collected in a global
// that SetUp empties.
std::vector<std::wstring> g_messages;
void Capture(const wchar_t* message) { g_messages.push_back(message); }

std::wstring ModuleName(const PluginNode* node) {
  wchar_t path[MAX_PATH];
  const DWORD length = GetModuleFileNameW(static_cast<HMODULE>(node->module), path, MAX_PATH);
  const std::wstring full(path, length);
  // Keeps what follows the last backslash. With no backslash, npos + 1 wraps to 0 and the whole
  // path is returned.
  return full.substr(full.find_last_of(L'\\') + 1);
}

// The nodes made since `before`, oldest first, as their modules' file names.
std::vector<std::wstring> NodesSince(PluginNode* before) {
  std::vector<std::wstring> names;
  // New nodes go in at the head of the list, so the walk meets the newest first; inserting each
  // name at the front turns that into load order. A null `before` walks the whole list.
  for (PluginNode* node = PluginListHead(); node && node != before; node = node->next)
    names.insert(names.begin(), ModuleName(node));
  return names;
}

// T has to match the real signature of the export, since nothing checks the cast. A missing name
// gives a null pointer, which must not be called.
template <typename T>
T Export(const PluginNode* node, const char* name) {
  return reinterpret_cast<T>(
      reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(node->module), name)));
}

// The caller owns the item and calls Destroy on it once the load has returned.
FileSystemItem* ItemFor(const std::wstring& path) {
  return NativeFileItemNew(OwnedString::Adopt(NewUtf8(UTF8FromWide(path))), false, false, nullptr);
}

// Loaded libraries stay loaded, so every test copies the plug-ins it loads
// under names of its own into a fresh folder.
class PluginLoading : public ::testing::Test {
 protected:
  void SetUp() override {
    g_messages.clear();
    PluginDebugOutputSet(&Capture);
    // Nodes and records may remain from earlier, so tests compare with this starting state and do
    // not expect an empty list or table.
    resourcesBefore_ = ResourceTableGet()->count;
    headBefore_ = PluginListHead();
  }
  void TearDown() override {
    // Cutting the count back drops the references a test appended, even when it stopped early on a
    // failed assertion.
    ResourceTableGet()->count = resourcesBefore_;
    PluginDebugOutputSet(nullptr);
    PluginClassCacheReset();
  }
  void CopyPlugin(const wchar_t* fixture, const std::wstring& relative) {
    ASSERT_TRUE(CopyFileW(BesideTheTest(fixture).c_str(), tree_.Path(relative).c_str(), FALSE))
        << "the test plug-ins are built beside the tests";
  }

  TempTree tree_;
  uint32_t resourcesBefore_ = 0;
  PluginNode* headBefore_ = nullptr;
};

TEST_F(PluginLoading, TheProbeRunsWithTheLookupAndCallsBack) {
  RuntimeClassBuilder target("ProbeTarget");
  // The class is listed before the load, so the plug-in can find it by name as early as its entry
  // call.
  ScopedClass onList(target);
  CopyPlugin(L"tp_probe.dll", L"probe_entry.dll");
  FileSystemItem* item = ItemFor(tree_.Path(L"probe_entry.dll"));
  PluginNode* node = PluginLoadFromFile(item);
  // The item goes away before any check, so the node has to be usable without it.
  item->Destroy();
  ASSERT_NE(node, nullptr) << (g_messages.empty() ? L"" : g_messages[0]).c_str();
  EXPECT_EQ(PluginListHead(), node);
  // The new node is put in front and linked to the former head.
  EXPECT_EQ(node->next, headBefore_);
  EXPECT_EQ(PluginCurrent(), nullptr) << "cleared once the entry returned";
  EXPECT_EQ(node->apiLevel, 4) << "the plug-in raised its level through the lookup";
  EXPECT_EQ(node->marked, 1);
  EXPECT_EQ(node->reservedA, -1);
  EXPECT_EQ(node->reservedB, -1);
  EXPECT_NE(node->name, nullptr);
  EXPECT_EQ(StringByteLength(node->name), 0u);
  EXPECT_EQ(Export<PluginFunctionLookup (*)()>(node, "ProbeLookup")(), &PluginRuntimeFunctionLookup);
  EXPECT_EQ(Export<void* (*)()>(node, "ProbeClass")(), target.Build()) << "a class found by name";
  EXPECT_EQ(Export<void* (*)()>(node, "ProbeMissing")(), nullptr) << "a miss is null";
  EXPECT_DOUBLE_EQ(Export<double (*)()>(node, "ProbeSqrt")(), std::sqrt(2.0))
      << "a built-in found by declaration and called";
  EXPECT_TRUE(g_messages.empty());
}

TEST_F(PluginLoading, ALibraryWithoutTheEntryGetsNoNode) {
  CopyPlugin(L"tp_noentry.dll", L"noentry.dll");
  PluginNode sentinel{};
  // A non-null current plug-in is set first, so the null expected afterwards shows that the loader
  // changed it. Here the library did load and only the entry was missing, unlike the next test,
  // where the sentinel must survive.
  PluginCurrentSet(&sentinel);
  FileSystemItem* item = ItemFor(tree_.Path(L"noentry.dll"));
  EXPECT_EQ(PluginLoadFromFile(item), nullptr);
  item->Destroy();
  EXPECT_EQ(PluginListHead(), headBefore_);
  EXPECT_EQ(PluginCurrent(), nullptr);
  ASSERT_EQ(g_messages.size(), 1u);
  EXPECT_EQ(g_messages[0], L"Plug-in has no entry PluginEntry: " + tree_.Path(L"noentry.dll"));
}

TEST_F(PluginLoading, AFileThatIsNoLibraryIsReportedWithTheSystemText) {
  // Plain text under a .dll name makes the system's own load fail, before any entry is looked for.
  tree_.File(L"bad.dll", "this is not a library");
  PluginNode sentinel{};
  PluginCurrentSet(&sentinel);
  FileSystemItem* item = ItemFor(tree_.Path(L"bad.dll"));
  EXPECT_EQ(PluginLoadFromFile(item), nullptr);
  item->Destroy();
  EXPECT_EQ(PluginCurrent(), &sentinel) << "a library that never loaded leaves the current plug-in";
  // The sentinel is a local, so the current plug-in must be cleared before it goes out of scope.
  PluginCurrentSet(nullptr);
  EXPECT_EQ(PluginListHead(), headBefore_);
  ASSERT_EQ(g_messages.size(), 1u);
  const std::wstring lead = L"Cannot load plug-in at " + tree_.Path(L"bad.dll") + L": ";
  // Asserted, because the next line cuts the message at this length. The remaining text depends on
  // the system's language, so only its presence and its ending are checked.
  ASSERT_EQ(g_messages[0].substr(0, lead.size()), lead);
  const std::wstring systemText = g_messages[0].substr(lead.size());
  EXPECT_FALSE(systemText.empty());
  EXPECT_NE(systemText.back(), L'\n') << "the line end is dropped";
}

TEST(PluginSystemText, ACodeWithoutTextGivesItsNumber) {
  // 0x2000FFFF is 536936447 in decimal. Bit 29 marks application-defined codes, for which Windows
  // has no text, so the number itself comes back.
  EXPECT_EQ(PluginSystemErrorText(0x2000FFFFu), L"536936447");
  // ERROR_FILE_NOT_FOUND is 2, so a result other than "2" means that a text was found.
  EXPECT_NE(PluginSystemErrorText(ERROR_FILE_NOT_FOUND), L"2");
}

TEST(PluginState, OperationsActOnTheCurrentPluginOnly) {
  PluginNode node{};
  PluginFunctionRecord records[2] = {};
  // With no current plug-in the three calls must do nothing, and the node's level stays 0. The
  // same calls then take effect once the node is current.
  PluginCurrentSet(nullptr);
  PluginSetApiLevel(7);
  PluginMarkCurrent();
  PluginSetFunctionTable(records);
  EXPECT_EQ(node.apiLevel, 0);
  PluginCurrentSet(&node);
  PluginSetApiLevel(7);
  PluginMarkCurrent();
  PluginSetFunctionTable(records);
  PluginCurrentSet(nullptr);
  EXPECT_EQ(node.apiLevel, 7);
  EXPECT_EQ(node.marked, 1);
  EXPECT_EQ(node.functionTable, records);
}

struct Reference {
  // Becomes the type of the resource record, which decides whether the text is read as a full
  // path, as a relative path or not at all.
  uint32_t kind;
  const char* text;
};

// "{root}" stands for the application folder and "{t}" for a tag of the
// row, so that every row loads libraries of names of its own (a loaded
// library stays loaded).
struct PendingRow {
  const char* name;
  std::vector<std::wstring> folders;
  std::vector<std::wstring> plugins;  // copies of the probe
  std::vector<Reference> references;
  std::vector<std::wstring> loaded;   // module names, in record order
  // The complete list of expected messages; an empty one demands silence.
  std::vector<std::wstring> messages;
};

constexpr uint32_t kFull = PLUGIN_REFERENCE_FULL_PATH;
constexpr uint32_t kRelative = PLUGIN_REFERENCE_RELATIVE;
constexpr uint32_t kOther = 0x54455854;  // 'TEXT'

template <typename S>
S Fill(S text, const S& from, const S& to) {
  // Each search starts again from the beginning, so `to` must not contain `from` or the loop would
  // never end. With the tag "r1_", "{t}full.dll" becomes "r1_full.dll".
  for (size_t at; (at = text.find(from)) != S::npos;) text.replace(at, from.size(), to);
  return text;
}

// A relative reference is walked component by component; if that fails, its last component is
// tried in Libs or beside the application. So "missing\{t}inlibs.dll" is found as
// "Libs\{t}inlibs.dll". A relative path found nowhere is reported, while a full path to nothing is
// passed over in silence.
TEST_F(PluginLoading, EmbeddedReferences) {
  const PendingRow rows[] = {
      {"a full path", {}, {L"{t}full.dll"}, {{kFull, "{root}\\{t}full.dll"}}, {L"{t}full.dll"}, {}},
      {"a full path to nothing: no node, no message", {}, {}, {{kFull, "{root}\\{t}gone.dll"}}, {}, {}},
      {"components walked from the application folder", {L"sub"}, {L"sub\\{t}walked.dll"},
       {{kRelative, "sub\\{t}walked.dll"}}, {L"{t}walked.dll"}, {}},
      {"the plug-in folder when the walk fails", {L"Libs"}, {L"Libs\\{t}inlibs.dll"},
       {{kRelative, "missing\\{t}inlibs.dll"}}, {L"{t}inlibs.dll"}, {}},
      {"the last component beside the application", {}, {L"{t}beside.dll"},
       {{kRelative, "missing\\{t}beside.dll"}}, {L"{t}beside.dll"}, {}},
      {"found nowhere", {L"Libs"}, {}, {{kRelative, "missing\\{t}nowhere.dll"}}, {},
       {L"No plug-in at: missing\\{t}nowhere.dll"}},
      {"a file met with components left is not the plug-in", {}, {L"{t}early.dll"},
       {{kRelative, "{t}early.dll\\inner.dll"}}, {}, {L"No plug-in at: {t}early.dll\\inner.dll"}},
      {"an unknown kind between two references", {}, {L"{t}one.dll", L"{t}two.dll"},
       {{kRelative, "{t}one.dll"}, {kOther, "{t}two.dll"}, {kRelative, "{t}two.dll"}},
       {L"{t}one.dll", L"{t}two.dll"}, {}},
      {"a component that climbs out is refused", {L"inner"}, {L"{t}escape.dll"},
       {{kRelative, "inner\\..\\{t}escape.dll"}}, {},
       {L"Cannot make an item for the plug-in at inner\\..\\{t}escape.dll"}},
      {"a drive in a component is refused", {}, {}, {{kRelative, "C:\\{t}x.dll"}}, {},
       {L"Cannot make an item for the plug-in at C:\\{t}x.dll"}},
  };
  // Static, so a repeated run in the same process goes on with new numbers and does not meet
  // library names that are already loaded.
  static int serial = 0;
  for (const PendingRow& row : rows) {
    SCOPED_TRACE(row.name);
    // Each row gets a fresh folder, so a file copied for one row cannot satisfy another.
    TempTree tree;
    const std::wstring tag = L"r" + std::to_wstring(++serial) + L"_";
    const std::string tag8 = UTF8FromWide(tag);
    for (const std::wstring& folder : row.folders) tree.Folder(folder);
    for (const std::wstring& plugin : row.plugins)
      ASSERT_TRUE(CopyFileW(BesideTheTest(L"tp_probe.dll").c_str(),
                            tree.Path(Fill(plugin, std::wstring(L"{t}"), tag)).c_str(), FALSE));
    // The table is cut back first, so the pending load sees just this row's references beyond the
    // starting ones.
    ResourceTableGet()->count = resourcesBefore_;
    std::vector<std::string> texts;
    // The records below keep pointers into these strings. Without the reserve, a growing vector
    // would move its strings and leave the earlier records pointing at freed or stale memory.
    texts.reserve(row.references.size());
    for (const Reference& reference : row.references) {
      texts.push_back(Fill(Fill(std::string(reference.text), std::string("{t}"), tag8),
                           std::string("{root}"), tree.rootUTF8()));
      // The size counts the closing NUL, hence the + 1.
      ResourceRecord record{reference.kind, 1, reinterpret_cast<const uint8_t*>(texts.back().c_str()),
                            uint32_t(texts.back().size() + 1), 0};
      ASSERT_TRUE(ResourceArrayGrow(ResourceTableGet(), &record));
    }
    PluginNode* before = PluginListHead();
    g_messages.clear();
    // Makes the row's folder the application folder, which relative references are resolved
    // against.
    AppFolderOverrideSet(OwnedString::Adopt(NewUtf8(tree.rootUTF8())));
    PluginLoadPending();
    std::vector<std::wstring> loaded, messages;
    for (const std::wstring& name : row.loaded) loaded.push_back(Fill(name, std::wstring(L"{t}"), tag));
    for (const std::wstring& m : row.messages) messages.push_back(Fill(m, std::wstring(L"{t}"), tag));
    // Compares order as well as content: in the row with an unknown kind, the first and third
    // references must load in that order, with nothing for the second.
    EXPECT_EQ(NodesSince(before), loaded);
    EXPECT_EQ(g_messages, messages);
    EXPECT_EQ(PluginCurrent(), nullptr);
    // The records point into `texts`, which is destroyed at the end of this pass, so they must
    // leave the table now.
    ResourceTableGet()->count = resourcesBefore_;
  }
}

}  // namespace
