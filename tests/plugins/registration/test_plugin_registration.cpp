// Registration of plug-in controls, classes, modules and members: strides by
// version, the version-1 upgrade, module nesting, the API-level gates and
// the look-ups, and one plug-in library end to end.
#include <windows.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "core/strings/string_core.h"
#include "files/native/native_file_item.h"
#include "plugins/loading/plugin_loader.h"
#include "plugins/registration/plugin_registration.h"
#include "plugins/symbols/symbol_tables.h"
#include "tests/files/temp_tree.h"
#include "tests/support/harness.h"
#include "tests/support/runtime_class_builder.h"
#include "tests/support/strings.h"

namespace {

void* Word(uintptr_t n) { return reinterpret_cast<void*>(n); }

// The member table keeps its keys for the process: these tests use names of
// their own and do not count records.
bool Find(const std::string& key, void** value = nullptr) {
  // Str holds the key for the length of the look-up.
  Str k(NewAscii(key.c_str()));
  void* found = nullptr;
  const bool hit = PluginMemberTableFind(k.h(), &found);
  // Written on a miss as well, so an earlier result cannot linger in the caller's variable.
  if (value) *value = found;
  return hit;
}

// Walks the whole table along its order links and keeps the keys that begin with the prefix. Tests
// pass the prefix with its final dot, so that "Mod1." would not pick up keys of "Mod12.".
std::set<std::string> KeysWithPrefix(const std::string& prefix) {
  std::set<std::string> keys;
  for (StringHashNode* node = PluginMemberTable()->first; node; node = node->orderNext) {
    // The length comes from the record, so the copy does not depend on a terminating zero.
    std::string key(reinterpret_cast<const char*>(StringBytes(node->key)), node->key->length);
    // Searching backwards from position 0 can match only at the start, which makes this a plain
    // "starts with".
    if (key.rfind(prefix, 0) == 0) keys.insert(key);
  }
  return keys;
}

// Makes classes visible to ClassFindByName for one test.
class ClassesOnList {
 public:
  // Declare this after the class builders: it is then destroyed first and takes the classes off
  // the list while they still exist.
  explicit ClassesOnList(std::vector<RuntimeClass*> classes) : classes_(std::move(classes)) {
    for (RuntimeClass* c : classes_) ClassListPush(c);
  }
  ~ClassesOnList() {
    for (RuntimeClass* c : classes_) ClassListRemove(c);
    // Look-ups may have cached a class that has just left the list; the reset keeps later tests
    // from being given it.
    PluginClassCacheReset();
  }

 private:
  std::vector<RuntimeClass*> classes_;
};

// A current plug-in of a given API level for one test.
class CurrentPlugin {
 public:
  // Only the API level and the function table matter to the tests, and the rest of the node is
  // zero. The node lives inside this object, so pointers to it are good only within the test's
  // scope.
  explicit CurrentPlugin(int32_t level, PluginFunctionRecord* table = nullptr) {
    std::memset(&node_, 0, sizeof node_);
    node_.apiLevel = level;
    node_.functionTable = table;
    PluginCurrentSet(&node_);
  }
  // Leaves no current plug-in behind, which is also the state the level 0 row of ApiLevelGates
  // needs.
  ~CurrentPlugin() { PluginCurrentSet(nullptr); }
  PluginNode* node() { return &node_; }

 private:
  PluginNode node_;
};

// Copies four bytes of the pointer, the whole of it in a 32-bit program, which is what these table
// layouts assume.
void Put(std::vector<uint8_t>& bytes, size_t offset, const void* word) {
  std::memcpy(bytes.data() + offset, &word, 4);
}
void PutInt(std::vector<uint8_t>& bytes, size_t offset, int32_t value) {
  std::memcpy(bytes.data() + offset, &value, 4);
}
// Copied rather than read through a cast pointer, so neither alignment nor aliasing rules are
// broken.
int32_t IntAt(const std::vector<uint8_t>& bytes, size_t offset) {
  int32_t value;
  std::memcpy(&value, bytes.data() + offset, 4);
  return value;
}

// ---- Strides -----------------------------------------------------------------------

TEST(PluginRegistration, EntryStridesFollowTheVersion) {
  // The rows stand on both sides of each change: methods grow from 12 to 16 bytes between versions
  // 6 and 8, and all three tables grow between 9 and 10. Version 13 keeps the sizes of version 10.
  struct Row {
    int32_t version;
    uint32_t propertyStride, methodStride, eventStride;
  } rows[] = {
      {6, 40, 12, 8}, {8, 40, 16, 8}, {9, 40, 16, 8}, {10, 48, 24, 16}, {13, 48, 24, 16},
  };
  for (const Row& row : rows) {
    // Each version gets its own class name, because keys entered for an earlier row are still in
    // the member table.
    const std::string name = "StrideV" + std::to_string(row.version);
    RuntimeClassBuilder parent(name + "Base");
    parent.Size(40).Event("Opened");
    RuntimeClassBuilder cls(name, &parent);
    cls.Event("Opened").Event("Closed");
    ClassesOnList on({parent.Build(), cls.Build()});

    // Tables as the plug-in lays them out, at explicit offsets.
    std::vector<uint8_t> properties(2 * row.propertyStride), methods(2 * row.methodStride),
        events(2 * row.eventStride), definition(100);
    // An entry has its name at 0, its getter at 16 and its setter at 20. Width has only a getter
    // and Height only a setter, so each should yield exactly one key.
    Put(properties, 0, "Width");
    Put(properties, 16, Word(0x101));
    Put(properties, 20, PLUGIN_NONE);
    // The second entry is where a wrong stride shows. For version 10 it begins at byte 48; a
    // reader stepping 40 bytes would land in the tail of the first entry.
    Put(properties, row.propertyStride, "Height");
    Put(properties, row.propertyStride + 16, PLUGIN_NONE);
    Put(properties, row.propertyStride + 20, Word(0x102));
    Put(methods, 0, Word(0x201));
    Put(methods, 4, PLUGIN_NONE);
    Put(methods, 8, "Function Run(n As Integer) As Integer");
    // Reset has both functions, so it is entered twice: under its declaration and again with
    // "#Set". Run has PLUGIN_NONE as its second function and gets one key.
    Put(methods, row.methodStride, Word(0x202));
    Put(methods, row.methodStride + 4, Word(0x203));
    Put(methods, row.methodStride + 8, "Sub Reset()");
    Put(events, 0, "Opened(x As Integer)");
    // -7 is neither a valid slot nor the -1 used for an unbound event, so a slot that was never
    // written back is noticed.
    PutInt(events, 4, -7);
    Put(events, row.eventStride, "Closed()");
    PutInt(events, row.eventStride + 4, -7);
    // The definition is also laid out by hand: version at 0, name at 4, then a pointer and a count
    // for each table from byte 28. The rest of the 100 bytes is zero, meaning absent.
    PutInt(definition, 0, row.version);
    Put(definition, 4, name.c_str());
    Put(definition, 28, properties.data());
    PutInt(definition, 32, 2);
    Put(definition, 36, methods.data());
    PutInt(definition, 40, 2);
    Put(definition, 44, events.data());
    PutInt(definition, 48, 2);

    // Level 3 is enough for classes, as ApiLevelGates shows.
    CurrentPlugin plugin(3);
    PluginClassDefine(reinterpret_cast<PluginClassDefinition*>(definition.data()));

    const std::string p = name + ".";
    // The complete set is compared, so a stray key from a misread entry fails the test as surely
    // as a missing one.
    EXPECT_EQ(KeysWithPrefix(p),
              (std::set<std::string>{p + "Width#Get", p + "Height#Set",
                                     p + "Function Run(n As Integer) As Integer", p + "Sub Reset()",
                                     p + "Sub Reset()#Set"}))
        << "version " << row.version;
    void* value = nullptr;
    EXPECT_TRUE(Find(p + "Sub Reset()#Set", &value));
    EXPECT_EQ(value, Word(0x203)) << "version " << row.version;
    // The parent's "Opened" is slot 0; the class's own slots are searched.
    EXPECT_EQ(IntAt(events, 4), 1) << "version " << row.version;
    EXPECT_EQ(IntAt(events, row.eventStride + 4), 2) << "version " << row.version;
    EXPECT_EQ(IntAt(definition, 16), 40) << "the data offset is the parent's instance size";
    // Build returns the same class each time it is called, so the pointers can be compared.
    EXPECT_EQ(PluginClassMapFind(definition.data()), cls.Build());
  }
}

// The same definition is registered as version 8 and as version 9. The second property table must
// be read only for the latter, while the special functions are handled alike.
TEST(PluginRegistration, SecondTablesFromVersionNineAndSpecialFunctions) {
  for (int32_t version : {8, 9}) {
    const std::string name = "Second" + std::to_string(version);
    PluginPropertyEntry second[1] = {{"Extra", {}, Word(0x301), PLUGIN_NONE, {}}};
    PluginClassDefinition definition{};
    definition.version = version;
    definition.name = name.c_str();
    // Only the first special function is set, so the first suffix must appear and the second must
    // not.
    definition.special1 = Word(0x401);
    definition.properties2 = second;
    definition.propertyCount2 = 1;
    CurrentPlugin plugin(3);
    PluginClassDefine(&definition);
    EXPECT_EQ(Find(name + ".Extra#Get"), version >= 9) << version;
    EXPECT_TRUE(Find(name + PLUGIN_SUFFIX_C1));
    EXPECT_FALSE(Find(name + PLUGIN_SUFFIX_C2)) << "a special function of 0 is not entered";
    EXPECT_EQ(definition.dataOffset, 0) << "no class: nothing written back";
  }
}

// ---- Version-1 controls ------------------------------------------------------------

TEST(PluginRegistration, VersionOneControlIsUpgradedAndBound) {
  RuntimeClassBuilder cls("LegacyKnob");
  cls.Event("Turned");
  ClassesOnList on({cls.Build()});
  // The function is the middle word of each record. Method index 2 must therefore resolve to 0x503
  // and index 0 to 0x501.
  PluginFunctionRecord table[3] = {{0, Word(0x501), 0}, {0, Word(0x502), 0}, {0, Word(0x503), 0}};
  // The last word, 4, is followed through the upgrade and must reappear as the first of moreWords.
  PluginControlPropertyV1 properties[1] = {{"Angle", {1, 2, 3}, 4}};
  PluginControlMethodV1 methods[2] = {{2, "Function Spin() As Integer"}, {0, "Sub Stop()"}};
  // The current entry type is larger than the old 8-byte entry, so this array serves only as room
  // for two old ones, written at bytes 0 and 8.
  PluginEventEntry eventsStorage[2] = {};  // 8-byte entries: read as two words each
  auto* events = reinterpret_cast<uint8_t*>(eventsStorage);
  const char* turned = "Turned(by As Integer)";
  std::memcpy(events, &turned, 4);
  // Marks both events as unbound. After registration the first must hold a real slot and the
  // second must still hold this value.
  const int32_t unset = -1;
  std::memcpy(events + 4, &unset, 4);
  const char* missing = "Missing()";
  std::memcpy(events + 8, &missing, 4);
  std::memcpy(events + 12, &unset, 4);
  PluginControlDefinitionV1 definition{};
  definition.version = 1;
  definition.className = "LegacyKnob";
  definition.properties = properties;
  definition.propertyCount = 1;
  definition.methods = methods;
  definition.methodCount = 2;
  definition.events = reinterpret_cast<PluginEventEntry*>(events);
  definition.eventCount = 2;

  // The function table belongs to the current plug-in, not to the definition, so it has to be in
  // place before the control is registered.
  CurrentPlugin plugin(1, table);
  EXPECT_EQ(PluginControlRegister(&definition), PLUGIN_CONTROL_BOUND);
  EXPECT_EQ(definition.result, PLUGIN_CONTROL_BOUND);
  void* value = nullptr;
  EXPECT_TRUE(Find("LegacyKnob.Function Spin() As Integer", &value));
  EXPECT_EQ(value, Word(0x503)) << "the function word of record 2";
  EXPECT_TRUE(Find("LegacyKnob.Sub Stop()#Set", &value)) << "upgraded entries carry a second function of 0";
  // A second function of 0 still produces a key, whose value is null; only PLUGIN_NONE suppresses
  // the key.
  EXPECT_EQ(value, nullptr);
  EXPECT_TRUE(KeysWithPrefix("LegacyKnob.Angle").empty()) << "upgraded properties have no accessors";
  int32_t slot;
  std::memcpy(&slot, events + 4, 4);
  // LegacyKnob has no parent here and Turned is its first event, hence slot 0. The slot is written
  // into the caller's own table.
  EXPECT_EQ(slot, 0) << "bound with the 8-byte stride";
  std::memcpy(&slot, events + 12, 4);
  EXPECT_EQ(slot, -1) << "an event without a slot is left alone";

  Str key(NewAscii("LegacyKnob"));
  void* found = nullptr;
  // An assertion, because the result is dereferenced below.
  ASSERT_TRUE(PluginControlTableFind(key.h(), &found));
  auto* node = static_cast<PluginControlListNode*>(found);
  // The control registered last stands at the head of the list.
  EXPECT_EQ(node, PluginControlListHead());
  EXPECT_EQ(node->owner, plugin.node());
  EXPECT_EQ(node->definition->version, 13);
  // Filled in by the upgrade; the test's definition never sets a width.
  EXPECT_EQ(node->definition->defaultWidth, 100);
  EXPECT_EQ(node->definition->propertyCount, 1);
  const auto* upgraded = static_cast<PluginPropertyEntry*>(node->definition->properties);
  EXPECT_STREQ(upgraded->name, "Angle");
  EXPECT_EQ(upgraded->moreWords[0], 4u);
}

// A refused control gets its own version number back as the return value, and its definition is
// not written to.
TEST(PluginRegistration, ControlVersionGates) {
  const size_t before = CheckCount();
  struct Row {
    int32_t version;
    int32_t returned;
    const char* why;
  } rows[] = {
      {2, 2, "version 2 is refused"},
      {0, 0, "below 1 is refused"},
      {-3, -3, "negative versions too"},
  };
  for (const Row& row : rows) {
    PluginControlDefinition definition{};
    definition.version = row.version;
    definition.className = "GateControl";
    // A value no row returns, so any write to the field would show.
    definition.result = 5;
    EXPECT_EQ(PluginControlRegister(&definition), row.returned) << row.why;
    EXPECT_EQ(definition.result, 5) << row.why;
  }
  EXPECT_EQ(PluginControlRegister(nullptr), 0);
  EXPECT_EQ(CheckCount(), before + 1) << "only the null definition is reported";
}

// Version-1 methods are only indexes, so without a function table they cannot be resolved. The
// control's method and the global method must each be reported once and neither entered.
TEST(PluginRegistration, LevelOneWithoutFunctionTableIsRefused) {
  const size_t before = CheckCount();
  PluginControlMethodV1 methods[1] = {{0, "Function Early() As Integer"}};
  PluginControlDefinitionV1 definition{};
  definition.version = 1;
  definition.className = "EarlyKnob";
  definition.methods = methods;
  definition.methodCount = 1;
  PluginGlobalMethodEntryV1 global = {0, "Function EarlyGlobal() As Integer"};
  {
    CurrentPlugin plugin(1, nullptr);
    PluginControlRegister(&definition);
    PluginGlobalMethodRegister(&global);
  }
  EXPECT_EQ(CheckCount(), before + 2);
  EXPECT_FALSE(Find("EarlyKnob.Function Early() As Integer"));
  EXPECT_FALSE(Find("Function EarlyGlobal() As Integer"));
}

// ---- Modules -----------------------------------------------------------------------

TEST(PluginRegistration, ModulesNestFromVersionThirteen) {
  for (int32_t version : {12, 13}) {
    const std::string name = "Mod" + std::to_string(version);
    PluginMethodEntry moduleMethods[1] = {{Word(1), PLUGIN_NONE, "Function Go() As Integer", {}}};
    PluginMethodEntry innerMethods[1] = {{Word(2), PLUGIN_NONE, "Function Ping() As Integer", {}}};
    PluginMethodEntry deepMethods[1] = {{Word(3), PLUGIN_NONE, "Function Deep() As Integer", {}}};
    PluginPropertyEntry knobProperties[1] = {{"Size", {}, Word(4), PLUGIN_NONE, {}}};
    PluginClassDefinition inner{};
    // The nested definitions keep versions of their own, which need not match the module's.
    inner.version = 10;
    inner.name = "Inner";
    inner.methods = innerMethods;
    inner.methodCount = 1;
    PluginModuleDefinition sub{};
    sub.version = 10;
    sub.name = "Sub";
    sub.methods = deepMethods;
    sub.methodCount = 1;
    PluginControlDefinition knob{};
    knob.version = 13;
    knob.className = "Knob";
    knob.properties = knobProperties;
    knob.propertyCount = 1;
    PluginClassDefinition* classes[] = {&inner};
    PluginModuleDefinition* modules[] = {&sub};
    PluginControlDefinition* controls[] = {&knob};
    PluginModuleDefinition module{};
    module.version = version;
    module.name = name.c_str();
    module.methods = moduleMethods;
    module.methodCount = 1;
    module.classes = classes;
    module.classCount = 1;
    module.modules = modules;
    module.moduleCount = 1;
    module.controls = controls;
    module.controlCount = 1;
    // Modules need level 4; at level 3 nothing here would be entered.
    CurrentPlugin plugin(4);
    PluginModuleDefine(&module);
    const std::string p = name + ".";
    // The module's own method is expected for both versions.
    std::set<std::string> expected{p + "Function Go() As Integer"};
    if (version >= 13)
      expected.insert({p + "Inner.Function Ping() As Integer", p + "Sub.Function Deep() As Integer",
                       p + "Knob.Size#Get"});
    EXPECT_EQ(KeysWithPrefix(p), expected) << "version " << version;
  }
}

// The module lists itself as its only submodule. Registration must notice the cycle and report it
// once; otherwise it would descend without end.
TEST(PluginRegistration, ModuleThatContainsItselfStops) {
  const size_t before = CheckCount();
  PluginModuleDefinition module{};
  module.version = 13;
  module.name = "Loop";
  PluginModuleDefinition* self[] = {&module};
  module.modules = self;
  module.moduleCount = 1;
  CurrentPlugin plugin(4);
  PluginModuleDefine(&module);
  EXPECT_EQ(CheckCount(), before + 1);
}

// ---- Gates, tables and look-ups ----------------------------------------------------

TEST(PluginRegistration, ApiLevelGates) {
  struct Row {
    int32_t level;  // 0: no current plug-in
    bool classes, modules;
  } rows[] = {{0, false, false}, {1, false, false}, {3, true, false}, {4, true, true}};
  for (const Row& row : rows) {
    const std::string name = "Gate" + std::to_string(row.level);
    PluginMethodEntry methods[1] = {{Word(9), PLUGIN_NONE, "Sub M()", {}}};
    PluginClassDefinition cls{};
    cls.version = 10;
    cls.name = name.c_str();
    cls.methods = methods;
    cls.methodCount = 1;
    const std::string moduleName = name + "Module";
    PluginModuleDefinition module{};
    module.version = 10;
    module.name = moduleName.c_str();
    module.methods = methods;
    module.methodCount = 1;
    const std::string extended = name + "Extended";
    PluginClassExtension extension{};
    extension.className = extended.c_str();
    extension.methods = methods;
    extension.methodCount = 1;
    {
      CurrentPlugin plugin(row.level);
      // CurrentPlugin always installs its node, so the row for no plug-in has to remove it again.
      if (row.level == 0) PluginCurrentSet(nullptr);
      PluginClassDefine(&cls);
      PluginModuleDefine(&module);
      PluginClassExtend(&extension);
    }
    EXPECT_EQ(Find(name + ".Sub M()"), row.classes) << row.level;
    // Extensions follow the same gate as classes, so both use one expectation.
    EXPECT_EQ(Find(extended + ".Sub M()"), row.classes) << row.level;
    EXPECT_EQ(Find(moduleName + ".Sub M()"), row.modules) << row.level;
  }
}

// An extension of the old class name is redirected to the new one. The name is replaced in the
// caller's structure, so that structure must be writable.
TEST(PluginRegistration, ExtensionOfTheRenamedClass) {
  PluginMethodEntry methods[1] = {{Word(11), PLUGIN_NONE, "Sub Hello()", {}}};
  PluginClassExtension extension{};
  extension.version = 10;
  extension.className = PLUGIN_EXTENSION_RENAMED_FROM;
  extension.methods = methods;
  extension.methodCount = 1;
  CurrentPlugin plugin(3);
  PluginClassExtend(&extension);
  EXPECT_STREQ(extension.className, PLUGIN_EXTENSION_RENAMED_TO);
  EXPECT_TRUE(Find(std::string(PLUGIN_EXTENSION_RENAMED_TO) + ".Sub Hello()"));
}

// Bad counts and pointers reject a whole table, while one bad entry costs only itself.
TEST(PluginRegistration, BadTablesAreReportedAndSkipped) {
  // Where "x" stands for the table, it is just a non-null address: the count must be rejected
  // before anything is read through it.
  struct Row {
    const void* table;
    int32_t count;
    size_t checks;
    const char* why;
  } rows[] = {
      {nullptr, 0, 0, "an empty table"},
      {nullptr, 2, 1, "a missing table with a count"},
      {"x", -1, 1, "a negative count"},
      {"x", kPluginTableCountLimit + 1, 1, "a count past any real table"},
  };
  Str prefix(NewAscii("BadTables"));
  for (const Row& row : rows) {
    const size_t before = CheckCount();
    PluginPropertyTableRegister(prefix.get(), row.table, row.count, 10);
    PluginMethodTableRegister(prefix.get(), row.table, row.count, 10);
    PluginConstantTableRegister(prefix.get(), row.table, row.count);
    // Three register calls run per row, each expected to report the row's number of checks; a
    // negative count therefore gives 3.
    EXPECT_EQ(CheckCount(), before + 3 * row.checks) << row.why;
  }
  const size_t before = CheckCount();
  // The faulty entry comes first, so finding the second proves that registration went on after the
  // report.
  PluginMethodEntry methods[2] = {{PLUGIN_NONE, PLUGIN_NONE, "Sub Gone()", {}},
                                  {Word(5), PLUGIN_NONE, "Sub Kept()", {}}};
  PluginMethodTableRegister(prefix.get(), methods, 2, 10);
  EXPECT_EQ(CheckCount(), before + 1) << "a method without a function";
  EXPECT_FALSE(Find("BadTables.Sub Gone()"));
  EXPECT_TRUE(Find("BadTables.Sub Kept()"));
  // A constant's number is kept in the table's pointer-sized value, so it is read back through
  // intptr_t and keeps its sign.
  PluginConstantEntry constants[1] = {{"Limit", -4}};
  PluginConstantTableRegister(prefix.get(), constants, 1);
  void* value = nullptr;
  EXPECT_TRUE(Find(std::string("BadTables") + PLUGIN_CONSTANT_INFIX + "Limit", &value));
  EXPECT_EQ(reinterpret_cast<intptr_t>(value), -4);
}

// Keeps the data pointer the factory was given, to show that it passes through unchanged.
void* g_factoryData = nullptr;
// The base tells which factory ran and the added part shows the size it received: 0x2003 is the
// second factory called with size 3.
void* FirstFactory(const void*, int32_t size) { return Word(0x1000 + uintptr_t(size)); }
void* SecondFactory(const void* data, int32_t size) {
  g_factoryData = const_cast<void*>(data);
  return Word(0x2000 + uintptr_t(size));
}

// Two names that differ only in letter case count as one. The later registration is found first
// and hides the earlier one.
TEST(PluginRegistration, NamedFactoriesNewestFirstLetterCaseIgnored) {
  CurrentPlugin plugin(4);
  NamedFactoryRegister("ProbeEngine", FirstFactory);
  NamedFactoryRegister("PROBEENGINE", SecondFactory);
  EXPECT_EQ(NamedFactoryListHead()->owner, plugin.node());
  int data = 0;
  Str wanted(NewAscii("probeengine"));
  EXPECT_EQ(NamedFactoryCreate(wanted.h(), &data, 3), Word(0x2003));
  EXPECT_EQ(g_factoryData, &data);
  Str other(NewAscii("OtherEngine"));
  // An unknown name gives null and runs no factory.
  EXPECT_EQ(NamedFactoryCreate(other.h(), nullptr, 0), nullptr);
  const size_t before = CheckCount();
  NamedFactoryRegister(nullptr, FirstFactory);
  EXPECT_EQ(CheckCount(), before + 1);
}

// A missing symbol gives null and one report naming it, except for the reserved name, which is
// looked up in silence.
TEST(PluginRegistration, SymbolFindReportsMissesButNotTheReservedName) {
  Str key(NewAscii("Found.Sub X()"));
  PluginMemberTableInsert(key.h(), Word(0x77));
  EXPECT_EQ(PluginSymbolFind(NewAscii("Found.Sub X()")), Word(0x77));
  const size_t before = CheckCount();
  EXPECT_EQ(PluginSymbolFind(NewAscii(PLUGIN_RESERVED_SYMBOL)), nullptr);
  EXPECT_EQ(CheckCount(), before);
  EXPECT_EQ(PluginSymbolFind(NewAscii("Nowhere.Sub Y()")), nullptr);
  // An assertion, because the next line takes the last report and the list must not be empty.
  ASSERT_EQ(CheckCount(), before + 1);
  EXPECT_EQ(CheckCapture::Instance().reports.back().detail, std::string(kMissingSymbolText) + "Nowhere.Sub Y()");
  // Pins the length of the message prefix, so a change to its text does not go unnoticed.
  EXPECT_EQ(std::strlen(kMissingSymbolText), 25u);
}

// A class's own data begins where its parent's instance ends: at 36 for the child, and at 24 for a
// class without a parent. Only addresses are computed and nothing is read through them, so a bare
// object is enough.
TEST(PluginRegistration, ClassDataAddress) {
  RuntimeClassBuilder base("DataBase");
  base.Size(36);
  RuntimeClassBuilder child("DataChild", &base);
  RuntimeObject object{};
  auto* at = reinterpret_cast<uint8_t*>(&object);
  EXPECT_EQ(PluginClassDataGet(&object, child.Build()), at + 36);
  EXPECT_EQ(PluginClassDataGet(&object, base.Build()), at + 24);
  EXPECT_EQ(PluginClassDataGet(nullptr, base.Build()), nullptr);
  const size_t before = CheckCount();
  // A null class gives null too, and this case must be reported.
  EXPECT_EQ(PluginClassDataGet(&object, nullptr), nullptr);
  EXPECT_EQ(CheckCount(), before + 1);
}

}  // namespace
