// The run-time function lookup plug-ins receive, its logging switch, and
// the built-in functions found by declaration.
#include <cmath>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "core/objects/object.h"
#include "plugins/declarations/declaration.h"
#include "plugins/loading/plugin_loader.h"
#include "plugins/lookup/function_lookup.h"
#include "plugins/symbols/symbol_tables.h"
#include "tests/support/harness.h"
#include "tests/support/strings.h"
#include "values/numeric/numeric_builtins.h"

namespace {

// Capture adds each line the lookup logs. The sink is a plain function with no user data, so the
// lines have to go to a global; tests must clear it before they count.
std::vector<std::string> g_lines;
void Capture(const char* line) { g_lines.push_back(line); }

// A null value gives "NAME=", the same as an empty one. The lookup remembers the switch it has
// read, so a change made here counts only after PluginLookupLogReset.
void SetLogVariable(const char* value) {
  std::string assignment = std::string(kPluginLookupLogVariable) + "=" + (value ? value : "");
  _putenv(assignment.c_str());  // "NAME=" removes the variable
}

// The variable, the remembered switch and the sink are all process-wide. TearDown puts back all
// three, so that neither the setting nor a pointer to Capture reaches a later test.
class Lookup : public ::testing::Test {
 protected:
  void SetUp() override {
    PluginLookupLogSinkSet(&Capture);
    g_lines.clear();
  }
  void TearDown() override {
    SetLogVariable(nullptr);
    PluginLookupLogReset();
    PluginLookupLogSinkSet(nullptr);
  }
};

TEST_F(Lookup, TablesInOrderAndTheLoggingSwitch) {
  void* const second = reinterpret_cast<void*>(&ObjectRetain);
  struct Row {
    const char* name;
    void* function;
    bool loggedWhenOn;
    const char* why;
  } rows[] = {
      {"PluginSetApiLevel", reinterpret_cast<void*>(&PluginSetApiLevel), false,
       "first table: never logged"},
      {"ObjectRetain", second, true, "second table: logged"},
      {"NoSuchRuntimeFunction", nullptr, true, "a miss: logged"},
      {"pluginsetapilevel", nullptr, true, "letter case counts"},
      {nullptr, nullptr, true, "null is a miss"},
  };
  // Each of the three settings runs against all five rows. The cast is needed because a bare
  // nullptr beside string literals would leave the list without one element type.
  for (const char* setting : {static_cast<const char*>(nullptr), "0", "1"}) {
    for (const Row& row : rows) {
      // The order matters: the variable is set first, then the remembered switch is dropped, so
      // that the lookup below reads the new value. Clearing g_lines makes its size count this one
      // lookup.
      SetLogVariable(setting);
      PluginLookupLogReset();
      g_lines.clear();
      EXPECT_EQ(PluginRuntimeFunctionLookup(row.name), row.function) << row.why;
      const bool on = setting && std::string(setting) == "1";
      // For example, "1" with ObjectRetain expects one line, while "1" with PluginSetApiLevel
      // expects none. Unset and "0" expect none for every row.
      EXPECT_EQ(g_lines.size(), on && row.loggedWhenOn ? 1u : 0u)
          << row.why << " with the variable " << (setting ? setting : "unset");
      if (!g_lines.empty()) {
        EXPECT_NE(g_lines[0].find(row.name ? row.name : "(null)"), std::string::npos) << g_lines[0];
      }
    }
  }
}

TEST_F(Lookup, TheVariableIsReadOnce) {
  SetLogVariable("0");
  PluginLookupLogReset();
  PluginRuntimeFunctionLookup("NoSuchRuntimeFunction");
  // Without a reset the "0" read by the first miss still holds, so neither a miss nor a
  // second-table hit may log now.
  SetLogVariable("1");
  PluginRuntimeFunctionLookup("NoSuchRuntimeFunction");
  PluginRuntimeFunctionLookup("ObjectRetain");
  EXPECT_TRUE(g_lines.empty()) << "the first logged lookup fixed the switch";

  SetLogVariable("1");
  PluginLookupLogReset();
  PluginRuntimeFunctionLookup("PluginMarkCurrent");  // first table: does not read it
  // Had the first-table lookup already read the variable, it would have kept "1" and the miss
  // below would log a line.
  SetLogVariable("0");
  PluginRuntimeFunctionLookup("NoSuchRuntimeFunction");
  EXPECT_TRUE(g_lines.empty()) << "the switch is read at the first logged lookup, not before";
}

// Neither lookup falls back on the other's tables: a name known to one is a miss in the other.
TEST_F(Lookup, TheAuxiliaryTableIsSeparate) {
  EXPECT_EQ(PluginAuxFunctionLookup("ClassFindByName"), reinterpret_cast<void*>(&ClassFindByName));
  EXPECT_EQ(PluginRuntimeFunctionLookup("ClassFindByName"), nullptr);
  EXPECT_EQ(PluginAuxFunctionLookup("PluginSetApiLevel"), nullptr);
  EXPECT_EQ(PluginAuxFunctionLookup(nullptr), nullptr);
  EXPECT_TRUE(g_lines.empty());
}

class LookupTables : public LeakCheckedTest {
 protected:
  // The class cache is emptied before the base class's TearDown, so that what the cache holds is
  // not counted as left over by the test.
  void TearDown() override {
    PluginClassCacheReset();
    LeakCheckedTest::TearDown();
  }
};

TEST_F(LookupTables, NamesAreUniqueAndResolveToTheirOwnFunction) {
  // One set spans both tables because PluginRuntimeFunctionLookup searches both: a name listed
  // twice would hide its second entry. Each table ends at an entry with a null name.
  std::set<std::string> names;
  for (const PluginApiEntry* table : {PluginApiTable(), PluginApiTableLogged()}) {
    for (const PluginApiEntry* e = table; e->name; ++e) {
      EXPECT_TRUE(names.insert(e->name).second) << e->name << " is listed twice";
      EXPECT_NE(e->function, nullptr) << e->name;
      EXPECT_EQ(PluginRuntimeFunctionLookup(e->name), e->function) << e->name;
    }
  }
  // The auxiliary names stay out of the set, since they have a lookup of their own and may repeat
  // a name from the other tables.
  for (const PluginApiEntry* e = PluginApiTableAux(); e->name; ++e)
    EXPECT_EQ(PluginAuxFunctionLookup(e->name), e->function) << e->name;
}

TEST_F(LookupTables, NoEntryIsTheStubThatReports) {
  void* const stub = reinterpret_cast<void*>(&PluginFunctionNotAvailable);
  for (const PluginApiEntry* table : {PluginApiTable(), PluginApiTableLogged(), PluginApiTableAux()})
    for (const PluginApiEntry* e = table; e->name; ++e) EXPECT_NE(e->function, stub) << e->name;
  for (int32_t i = 0; i < kBuiltinFunctionCount; ++i)
    EXPECT_NE(BuiltinFunctionTable()[i].function, stub) << BuiltinFunctionTable()[i].declaration;
  // This direct call is the single check that ExpectChecks(1) allows for.
  EXPECT_EQ(PluginFunctionNotAvailable(), 0u) << "the stub itself still reports";
  ExpectChecks(1);
}

TEST_F(LookupTables, EveryBuiltinDeclarationParsesAndFindsItsFirstEqual) {
  // Everything is parsed before anything is compared, because each slot is measured against the
  // slots before it. The parsed declarations stay alive until the release loop below.
  std::vector<ParsedDeclaration> parsed(kBuiltinFunctionCount);
  for (int32_t i = 0; i < kBuiltinFunctionCount; ++i) {
    ParsedDeclarationInit(&parsed[i]);
    StringRecord* text = BuiltinFunctionDeclarationAt(i);
    ASSERT_NE(text, nullptr) << "slot " << i;
    EXPECT_TRUE(PluginDeclarationParse(&parsed[i], text)) << BuiltinFunctionTable()[i].declaration;
  }
  for (int32_t i = 0; i < kBuiltinFunctionCount; ++i) {
    // The search needs no bound: a declaration equals itself, so it stops at i at the latest. If
    // slot 5 equalled slot 2, looking up slot 5's text would have to give slot 2's function.
    int32_t first = 0;
    while (!DeclarationsEqual(&parsed[i], &parsed[first])) ++first;
    EXPECT_EQ(BuiltinFunctionByDeclaration(BuiltinFunctionTable()[i].declaration),
              BuiltinFunctionTable()[first].function)
        << BuiltinFunctionTable()[i].declaration;
  }
  for (ParsedDeclaration& d : parsed) ParsedDeclarationRelease(&d);
  // Valid slots run from 0 to kBuiltinFunctionCount - 1. The index on either side gives null and
  // reports one check, which makes the two expected below.
  EXPECT_EQ(BuiltinFunctionDeclarationAt(-1), nullptr);
  EXPECT_EQ(BuiltinFunctionDeclarationAt(kBuiltinFunctionCount), nullptr);
  ExpectChecks(2);
}

TEST_F(LookupTables, DeclarationEquivalences) {
  void* const atan2 = reinterpret_cast<void*>(&MathATan2);
  void* const sign = reinterpret_cast<void*>(&MathSign);
  // The rows show what has to agree: name without letter case, number of parameters, their types,
  // ByRef, arrays and the result type. Parameter names do not count.
  struct Row {
    const char* wanted;
    void* function;
    const char* why;
  } rows[] = {
      {"Function Atan2(y As Double, x As Double) As Double", atan2, "as written"},
      {"function ATAN2(a as double, b as DOUBLE) as double", atan2, "letter case and parameter names"},
      {"Function Sign(v As Double) As Int32", sign, "Int32 for Integer"},
      {"Function Atan2(y As Double, x As Double, z As Double) As Double", nullptr, "one parameter more"},
      {"Function Atan2(ByRef y As Double, x As Double) As Double", nullptr, "by reference"},
      {"Function Sqrt(values() As Double) As Double", nullptr, "an array for a scalar"},
      {"Function Atan2(y As Double", nullptr, "does not parse"},
      {"Function Atan2(y As Double, x As Double) As Single", nullptr, "another result"},
  };
  for (const Row& row : rows) EXPECT_EQ(BuiltinFunctionByDeclaration(row.wanted), row.function) << row.why;
  EXPECT_EQ(BuiltinFunctionByDeclaration(nullptr), nullptr);
  // Calling through the found pointer shows that it is the real function with the plain
  // double-to-double signature, not just an address that matches.
  auto root = reinterpret_cast<double (*)(double)>(
      BuiltinFunctionByDeclaration("Function Sqrt(x As Double) As Double"));
  ASSERT_NE(root, nullptr);
  EXPECT_DOUBLE_EQ(root(81.0), 9.0);
}

}  // namespace
