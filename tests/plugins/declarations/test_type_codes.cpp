// Type codes of compiled method entries read as type names, and the
// declarations rebuilt from entries parsed back.
#include <string>
#include <utility>

#include "core/strings/string_core.h"
#include "plugins/declarations/declaration.h"
#include "plugins/symbols/symbol_tables.h"
#include "tests/support/harness.h"
#include "tests/support/strings.h"

namespace {

std::string TextOf(const StringRecord* record) {
  return record ? std::string(reinterpret_cast<const char*>(StringBytes(record)), record->length)
                : std::string("<none>");
}

class TypeCodes : public LeakCheckedTest {
 protected:
  // The class cache is reset before the base teardown runs, so nothing it held is still there when
  // the base fixture closes the test.
  void TearDown() override {
    PluginClassCacheReset();
    LeakCheckedTest::TearDown();
  }
};

TEST_F(TypeCodes, OneCodeAtATime) {
  struct Row {
    const char* codes;
    const char* name;  // "<none>" when the code names no type
    const char* rest;  // "<none>" when nothing is left
    // How far CheckCount must rise during the call: 0 for codes that are simply unknown, 1 for the
    // array codes that are reported.
    size_t checks;
    const char* why;
  } rows[] = {
      {"b", "Boolean", "<none>", 0, "one letter"},
      {"cs", "Color", "s", 0, "the rest stays"},
      {"e", "Enum", "<none>", 0, "enumerations"},
      {"p", "Ptr", "<none>", 0, "pointers"},
      {"vxy", "Variant", "xy", 0, "the value kinds"},
      {"f4", "Single", "<none>", 0, "32-bit float"},
      {"f8i4", "Double", "i4", 0, "64-bit float"},
      {"f9", "<none>", "<none>", 0, "f with another digit consumes two"},
      {"i1", "Int8", "<none>", 0, "signed"},
      {"i8", "Int64", "<none>", 0, "signed 64"},
      {"u2", "UInt16", "<none>", 0, "unsigned"},
      {"i3", "<none>", "<none>", 0, "a width that does not exist"},
      {"i3<Foo>s", "Foo", "s", 0, "a bad width followed by a name reads the name"},
      {"i<Short>s", "Short", "s", 0, "a name straight after the letter: the Int16 alias"},
      {"u<Byte>", "Byte", "<none>", 0, "a name straight after the letter: the UInt8 alias"},
      {"o<Foo>s", "Foo", "s", 0, "a class name"},
      {"t<Point>", "Point", "<none>", 0, "a structure name"},
      {"o<Unclosed", "Unclosed", "<none>", 0, "an unclosed name runs to the end"},
      {"A2i4", "Int32(,)", "<none>", 0, "two dimensions: one comma, all four consumed"},
      {"a1s", "String()", "<none>", 0, "one dimension"},
      {"A3o<Foo>b", "Foo(,,)", "b", 0, "an array of a class"},
      {"A0i4", "Int32()", "<none>", 1, "no dimensions is reported and read as one"},
      {"A99999999999i4", "Int32()", "<none>", 1, "a huge count is refused, not allocated"},
      {"AA1i4", "<none>", "1i4", 1, "arrays of arrays have no code"},
      {"z", "<none>", "<none>", 0, "an unknown letter consumes one"},
      {"i", "<none>", "<none>", 0, "a lone width letter"},
  };
  for (const Row& row : rows) {
    StringRecord* codes = NewAscii(row.codes);
    StringRecord* name = reinterpret_cast<StringRecord*>(1);
    const size_t before = CheckCount();
    // The code string is passed by address and replaced by what is left of it. For "cs" the name
    // becomes "Color" and codes becomes "s"; for "A3o<Foo>b" they become "Foo(,,)" and "b".
    TypeCodeToTypeName(&name, &codes);
    EXPECT_EQ(TextOf(name), row.name) << row.codes << ": " << row.why;
    EXPECT_EQ(TextOf(codes), row.rest) << row.codes << ": " << row.why;
    EXPECT_EQ(CheckCount() - before, row.checks) << row.codes;
    ExpectChecks(row.checks);
    StringRelease(name);
    StringRelease(codes);
  }
}

// Calls the array reader directly, which hands back the dimension count and the bare element name
// apart. TypeCodeToTypeName would fold the same code into "Shape(,,)".
TEST_F(TypeCodes, ArrayCodesGiveDimensionsAndElement) {
  StringRecord* codes = NewAscii("A3o<Shape>i4");
  int32_t dimensions = 0;
  StringRecord* element = nullptr;
  TypeCodeArrayRead(&codes, &dimensions, &element);
  EXPECT_EQ(dimensions, 3);
  EXPECT_EQ(TextOf(element), "Shape");
  EXPECT_EQ(TextOf(codes), "i4");
  StringRelease(element);
  StringRelease(codes);
}

// A compiled method entry with its signature text.
struct Entry {
  NamedMethodEntry e{};
  Entry(const char* name, uint32_t flags, const char* signature) {
    e.name = name;
    e.flags = flags;
    e.signature = signature;
    // A non-null address is needed because an entry without a function is refused. The tests only
    // compare this pointer and do not call through it.
    e.function = reinterpret_cast<void*>(&MemberDeclarationText);
  }
};

// Parses on construction and releases the declaration at the end of the scope, whether or not the
// parse succeeded. The text is handed over: callers do not release it after passing it in.
struct Parsed {
  ParsedDeclaration d{};
  bool ok = false;
  explicit Parsed(StringRecord* text) { ok = PluginDeclarationParse(&d, text) != 0; }
  ~Parsed() { ParsedDeclarationRelease(&d); }
};

TEST_F(TypeCodes, RebuiltDeclarationsParseBack) {
  struct Row {
    const char* name;
    // Modifiers land on the trailing parameters. Assigns goes to the last one; ParamArray also
    // goes to the last, or to the one before it when both flags are set, as in "Both", where
    // param1 is the ParamArray and param2 is assigned.
    uint32_t flags;
    // Three parts split by bars: a lead, the parameter codes and the result code. In "m|&i4s|b"
    // the "&i4" gives ByRef param0 As Int32, "s" gives param1 As String and "b" the Boolean
    // result. An empty result part makes a Sub.
    const char* signature;
    const char* rebuilt;
    // These differ from the rebuilt text in parameter names, letter case, aliases such as Integer
    // for Int32, the empty parentheses, or the Shared, Assigns and ParamArray words. The
    // comparison has to overlook all of these.
    const char* handWritten;  // a declaration that must equal the rebuilt one
  } rows[] = {
      {"Now", 0, "m||f8", "Function Now() As Double", "Function now() As Double"},
      {"Beep", 0, "m||", "Sub Beep()", "Sub Beep"},
      {"Add", 0, "m|&i4s|b", "Function Add(ByRef param0 As Int32, param1 As String) As Boolean",
       "Function Add(ByRef n As Integer, s As String) As Boolean"},
      {"Fill", 0, "m|A2f8A1o<Shape>|",
       "Sub Fill(param0(,) As Double, param1() As Shape)",
       "Sub Fill(grid(,) As Double, shapes() As Shape)"},
      {"Count", kMethodFlagShared, "m||i4", "Shared Function Count() As Int32",
       "Function Count() As Integer"},
      {"Value", kMethodFlagAssigns, "m|i4i4|", "Sub Value(param0 As Int32, Assigns param1 As Int32)",
       "Sub Value(a As Integer, b As Integer)"},
      {"Sum", kMethodFlagParamArray, "m|A1f8|f8", "Function Sum(ParamArray param0() As Double) As Double",
       "Function Sum(values() As Double) As Double"},
      {"Both", kMethodFlagAssigns | kMethodFlagParamArray, "m|sA1i4i4|",
       "Sub Both(param0 As String, ParamArray param1() As Int32, Assigns param2 As Int32)",
       "Sub Both(s As String, v() As Integer, x As Integer)"},
      {"Names", 0, "m|x|A1y", "Function Names(param0 As Auto) As Text()",
       "Function Names(v As Auto) As Text()"},
  };
  for (const Row& row : rows) {
    Entry entry(row.name, row.flags, row.signature);
    void* function = nullptr;
    StringRecord* text = nullptr;
    ASSERT_TRUE(MemberDeclarationText(&entry.e, &function, &text)) << row.name;
    EXPECT_EQ(function, entry.e.function);
    // The text is compared before the next line gives it away to the parser.
    EXPECT_EQ(TextOf(text), row.rebuilt);
    Parsed rebuilt(text);
    Parsed hand(NewAscii(row.handWritten));
    ASSERT_TRUE(rebuilt.ok) << row.rebuilt << " must parse back";
    ASSERT_TRUE(hand.ok) << row.handWritten;
    EXPECT_TRUE(DeclarationsEqual(&hand.d, &rebuilt.d)) << row.handWritten << " vs " << row.rebuilt;
  }
}

// Every code that names a type, as a parameter (plain, by reference, as a
// 1- to 3-dimensional array) and as a result, rebuilds into a text that
// parses back to that type.
TEST_F(TypeCodes, EveryNamedCodeRoundTrips) {
  const std::pair<const char*, const char*> codes[] = {
      {"b", "Boolean"}, {"c", "Color"},  {"e", "Enum"},     {"p", "Ptr"},     {"s", "String"},
      {"v", "Variant"}, {"x", "Auto"},   {"y", "Text"},     {"f4", "Single"}, {"f8", "Double"},
      {"i1", "Int8"},   {"i2", "Int16"}, {"i4", "Int32"},   {"i8", "Int64"},  {"u1", "UInt8"},
      {"u2", "UInt16"}, {"u4", "UInt32"}, {"u8", "UInt64"}, {"o<Shape>", "Shape"},
      {"t<Point>", "Point"},
  };
  for (const auto& [code, name] : codes) {
    // Twenty codes under five prefixes make 100 signatures. The array letter is tried in both
    // cases, since "a2" must work like "A2".
    for (const std::string& prefix : {std::string(), std::string("&"), std::string("A1"),
                                      std::string("a2"), std::string("A3")}) {
      // Kept in a named string because the entry is given its c_str() and must be able to read it
      // until the rebuild is done. Prefix "A3" with code "i4" gives "m|A3i4|i4".
      const std::string signature = "m|" + prefix + code + "|" + code;
      Entry entry("Round", 0, signature.c_str());
      StringRecord* text = nullptr;
      void* function = nullptr;
      ASSERT_TRUE(MemberDeclarationText(&entry.e, &function, &text));
      // Copied out now, because the parser takes the text over and the failure messages below
      // still need it.
      const std::string rebuilt = TextOf(text);
      Parsed p(text);
      ASSERT_TRUE(p.ok) << signature << " rebuilt as " << rebuilt;
      ASSERT_EQ(p.d.parameters.count, 1u) << rebuilt;
      const auto& parameter = *ParameterArrayAt(&p.d.parameters, 0);
      // The element type stands alone here: the commas of an array show up in isArray, not in the
      // type name.
      EXPECT_EQ(TextOf(parameter.typeName), name) << rebuilt;
      EXPECT_EQ(TextOf(p.d.resultType), name) << rebuilt;
      EXPECT_EQ(parameter.byReference, prefix == "&") << rebuilt;
      // Only the array prefixes are two characters long, so their digit gives the expected
      // dimensions: "A3" gives '3' - '0' = 3. The empty prefix and "&" expect 0.
      EXPECT_EQ(parameter.isArray, prefix.size() == 2 ? prefix[1] - '0' : 0) << rebuilt;
    }
  }
}

// Takes away one requirement at a time: the entry itself, then its function, then its name. Each
// gap alone must make the rebuild return false.
TEST_F(TypeCodes, RebuildRefusesIncompleteEntries) {
  Entry entry("F", 0, "m||");
  void* function = reinterpret_cast<void*>(1);
  EXPECT_FALSE(MemberDeclarationText(nullptr, &function, nullptr));
  entry.e.function = nullptr;
  EXPECT_FALSE(MemberDeclarationText(&entry.e, &function, nullptr));
  // The function is filled in again, so the missing name is the only reason left for the refusal.
  entry.e.function = &function;
  entry.e.name = nullptr;
  EXPECT_FALSE(MemberDeclarationText(&entry.e, &function, nullptr));
  // A modifier flag with no parameter to carry it is reported; the text
  // still comes back.
  Entry lone("G", kMethodFlagAssigns, "m||");
  StringRecord* text = nullptr;
  EXPECT_TRUE(MemberDeclarationText(&lone.e, &function, &text));
  EXPECT_EQ(TextOf(text), "Sub G()");
  StringRelease(text);
  ExpectChecks(1);
}

}  // namespace
