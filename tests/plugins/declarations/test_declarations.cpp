// Declaration strings parsed into records, and records compared.
#include <string>
#include <vector>

#include "core/strings/string_core.h"
#include "plugins/declarations/declaration.h"
#include "plugins/symbols/symbol_tables.h"
#include "tests/support/harness.h"
#include "tests/support/runtime_class_builder.h"
#include "tests/support/strings.h"

namespace {

// Parses declaration strings into records and checks the records, their comparison and the class
// tables they are matched with. Parsed hands a string to the parser and releases the record when
// it goes out of scope, and Describe prints a record as one line, so a table row can check many
// fields at once. The comparison tests parse both sides first and then compare the two records.
// The scanner, which the parser's tokens come from, is also driven on its own.
std::string TextOf(const StringRecord* record) {
  // The record's length decides how much is read, and a null record prints as a dash, so a missing
  // name differs from an empty one.
  return record ? std::string(reinterpret_cast<const char*>(StringBytes(record)), record->length)
                : std::string("-");
}

// One line per record: "^" for Super., each parameter as
// [modifier ][&]name[dims]:Type[=], then "-> Result[dims]".
std::string Describe(const ParsedDeclaration& d) {
  std::string out = d.lookInParent ? "^" : "";
  out += TextOf(d.name) + "(";
  for (uint32_t i = 0; i < d.parameters.count; ++i) {
    const auto& p = static_cast<const ParameterDescriptor*>(d.parameters.items)[i];
    if (i) out += ", ";
    if (p.modifierM1) out += "Assigns ";
    if (p.modifierM2) out += "ParamArray ";
    if (p.byReference) out += "&";
    out += TextOf(p.name);
    // isArray is a count of dimensions, not just a flag: items() prints as [1] and grid(,,) as
    // [3].
    if (p.isArray) out += "[" + std::to_string(p.isArray) + "]";
    out += ":" + TextOf(p.typeName);
    // Only the presence of a default is printed, so 2.5 and - 1 both show as a bare equals sign.
    if (p.hasDefault) out += "=";
  }
  out += ")";
  // A Sub has no result type and prints no arrow.
  if (d.resultType) {
    out += " -> " + TextOf(d.resultType);
    if (d.resultIsArray) out += "[" + std::to_string(d.resultIsArray) + "]";
  }
  return out;
}

// Owns one parsed record for the length of a scope. Copying is ruled out because two destructors
// would release the same record.
struct Parsed {
  // Starts zeroed, so the release in the destructor has a defined record to work on even when the
  // parse fails early.
  ParsedDeclaration d{};
  bool ok = false;
  // The string is handed over to the parser, so nothing here releases it.
  explicit Parsed(const char* text) { ok = PluginDeclarationParse(&d, NewAscii(text)) != 0; }
  // Runs after a failed parse too, since the parts read before the error may already be in the
  // record.
  ~Parsed() { ParsedDeclarationRelease(&d); }
  Parsed(const Parsed&) = delete;
  Parsed& operator=(const Parsed&) = delete;
};

// Identifier types go through the class cache, whose keys would otherwise
// outlive the test.
class Declarations : public LeakCheckedTest {
 protected:
  void TearDown() override {
    // The cache is emptied before the base class finishes the test, so that its keys are not
    // counted as leaks.
    PluginClassCacheReset();
    LeakCheckedTest::TearDown();
  }
};

struct ParseRow {
  const char* text;
  const char* expected;  // Describe() of the record, or null when it must fail
  const char* why;
};

// Each row gives the line the record must print as, or null when the text must be refused. Empty
// parentheses after a name count as one dimension and each comma adds one, so (,,) gives 3.
TEST_F(Declarations, ParseIntoEveryField) {
  const ParseRow rows[] = {
      {"Beep", "Beep()", "a bare name"},
      {"Sub Beep()", "Beep()", "an empty list"},
      {"Function Now() As Double", "Now() -> Double", "a result keyword type"},
      {"sub Add(a as integer, b as Int64)", "Add(a:Integer, b:Int64)",
       "keywords in any letter case; an identifier type keeps its text"},
      {"Sub F(a As Integer,)", "F(a:Integer)", "a trailing comma ends the list"},
      {"Sub F(ByRef s As String = - 1)", "F(&s:String=)", "by-reference with a negative default"},
      {"Sub F(s As CString = \"a, b)\")", "F(s:String=)",
       "the second string keyword, a quoted default holding list characters"},
      {"Sub F(ByVal x As Double = 2.5, y As Boolean = True)", "F(x:Double=, y:Boolean=)",
       "ByVal sets no flag"},
      {"Sub F(Assigns v As Color)", "F(Assigns v:Color)", "modifier M1"},
      {"Sub F(ParamArray v As Object)", "F(ParamArray v:Object)", "modifier M2"},
      {"Sub F(items() As String)", "F(items[1]:String)", "an array parameter"},
      {"Sub F(grid(,,) As Single)", "F(grid[3]:Single)", "three dimensions, as rebuilt texts write them"},
      {"Function Super.Open(path As String) As Boolean", "^Open(path:String) -> Boolean",
       "the parent qualifier"},
      {"Function Split(s As String) As String()", "Split(s:String) -> String[1]", "an array result"},
      {"Function Grid() As Double(,)", "Grid() -> Double[2]", "a two-dimensional result"},
      {"Function Make() As NoSuchClassAnywhere", "Make() -> NoSuchClassAnywhere",
       "an identifier result naming no class"},
      {"Shared Function Count() As Integer", "Count() -> Integer", "Shared is passed over"},
      {"Function F(x As Integer) As", nullptr, "As without a type"},
      {"", nullptr, "empty"},
      {"Sub", nullptr, "a lead keyword alone"},
      {"Sub 12()", nullptr, "the name is not an identifier"},
      {"Super Open()", nullptr, "the qualifier without a dot"},
      {"Sub F(ByRef Assigns x As Integer)", nullptr, "two modifiers"},
      {"Sub F(x Integer)", nullptr, "As missing"},
      {"Sub F(x As Integer", nullptr, "the input ends inside the list"},
      {"Sub F(x As Integer,", nullptr, "the input ends after a comma"},
      {"Sub F(x As 12)", nullptr, "a bad type token"},
      {"Sub F(x As Integer y As Integer)", nullptr, "a missing comma"},
      {"Sub F(x(1) As Integer)", nullptr, "a bound inside the array parentheses"},
      {"Sub F(, x As Integer)", nullptr, "a leading comma"},
      {"Sub F(x As Integer = )", nullptr, "the default consumes the closing parenthesis"},
      {"Function F() As \"x\"", nullptr, "a quoted result type"},
      {"Sub F(x As Integer) trailing", "F(x:Integer)", "text after the list is not read"},
  };
  for (const ParseRow& row : rows) {
    // The record is released at the end of each turn, so the rows that must fail also show whether
    // a partly filled record is released without a leak.
    Parsed p(row.text);
    EXPECT_EQ(p.ok, row.expected != nullptr) << row.text << " (" << row.why << ")";
    // A record is printed only if it was both expected and parsed; a mismatch between the two has
    // been reported just above.
    if (row.expected && p.ok) {
      EXPECT_EQ(Describe(p.d), row.expected) << row.why;
    }
  }
}

TEST_F(Declarations, IdentifierTypesResolveTheirClass) {
  RuntimeClassBuilder shape("DeclShape");
  // The class has to be registered before the parse, because the parser looks the type name up
  // while it fills the record.
  ScopedClass registered(shape);
  Parsed p("Function Pick(s As DeclShape) As DeclShape");
  ASSERT_TRUE(p.ok);
  EXPECT_EQ(p.d.resultClass, shape.Build());
  EXPECT_EQ(ParameterArrayAt(&p.d.parameters, 0)->cls, shape.Build());
  // Keyword types name no class, so Integer and Object leave the class fields null.
  Parsed keyword("Function Pick(s As Integer) As Object");
  EXPECT_EQ(ParameterArrayAt(&keyword.d.parameters, 0)->cls, nullptr);
  EXPECT_EQ(keyword.d.resultClass, nullptr);
}

TEST_F(Declarations, ParameterArraysGrowPastSixteen) {
  std::string text = "Sub Many(";
  // Every parameter is followed by a comma, the last one too; the parser takes a trailing comma as
  // the end of the list.
  for (int i = 0; i < 40; ++i) text += "p" + std::to_string(i) + " As Integer, ";
  text += ")";
  Parsed p(text.c_str());
  ASSERT_TRUE(p.ok);
  ASSERT_EQ(p.d.parameters.count, 40u);
  EXPECT_GE(p.d.parameters.capacity, 40u);
  EXPECT_EQ(TextOf(ParameterArrayAt(&p.d.parameters, 39)->name), "p39");
  // Index 40 is one past the last parameter. It gives null and makes the single report expected
  // below.
  EXPECT_EQ(ParameterArrayAt(&p.d.parameters, 40), nullptr);
  ExpectChecks(1);
}

TEST_F(Declarations, ScannerTokens) {
  const std::string text = "Function x.y(,)= - As ByRef ByVal Assigns ParamArray Super 12 \"q\" ? Obj";
  const int32_t expected[] = {DeclToken::Function, DeclToken::Identifier, DeclToken::Dot,
                              DeclToken::Identifier, DeclToken::OpenParen, DeclToken::Comma,
                              DeclToken::CloseParen, DeclToken::Equals, DeclToken::Minus,
                              DeclToken::As, DeclToken::ByRef, DeclToken::ByVal,
                              DeclToken::Assigns, DeclToken::ParamArray, DeclToken::Super,
                              DeclToken::Number, DeclToken::QuotedText, DeclToken::Other,
                              DeclToken::Identifier, DeclToken::End, DeclToken::End};
  // DeclTokenNext takes no argument, so the scanner's position is shared state and has to be set
  // here before the first token is asked for.
  DeclScannerStart(reinterpret_cast<const uint8_t*>(text.data()), uint32_t(text.size()));
  // The list ends with End twice: asking again after the end must repeat it and not read on.
  for (int32_t code : expected) EXPECT_EQ(DeclTokenNext(), code);
  // Resets the shared scanner before the local text it was started on goes out of scope.
  DeclScannerStart(nullptr, 0);
}

TEST_F(Declarations, ParameterTypesEqualTruthTable) {
  struct Row {
    const char* a;
    const char* b;
    bool equal;
    const char* why;
  } rows[] = {
      {"Int32", "Integer", true, "the language's two spellings"},
      {"Integer", "Int32", true, "either order"},
      {"string", "STRING", true, "letter case"},
      {"Int16", "Short", false, "the alias is not an equivalence here"},
      {"Int32", "UInt32", false, "signedness"},
      {"Int32", "int32x", false, "a longer name"},
  };
  // Both names are new strings handed over to the comparison, so the test keeps no reference to
  // release.
  for (const Row& row : rows)
    EXPECT_EQ(ParameterTypesEqual(NewAscii(row.a), NewAscii(row.b)) != 0, row.equal) << row.why;
}

// The first declaration is the one wanted and the second the one offered, and swapping them can
// change the answer: DeclDerived serves where DeclBase is wanted, but not the reverse.
TEST_F(Declarations, ResultCompatibilityIsOneWay) {
  RuntimeClassBuilder base("DeclBase");
  RuntimeClassBuilder derived("DeclDerived", &base);
  // Both classes stay registered for the whole table, since every row parses its texts anew and
  // resolves the class names then.
  ScopedClass b(base), d(derived);
  struct Row {
    const char* wanted;
    const char* candidate;
    bool compatible;
    const char* why;
  } rows[] = {
      {"Function F() As Object", "Function F() As DeclDerived", true, "Object takes any class"},
      {"Function F() As Object", "Function F() As Variant", true, "Object takes Variant"},
      {"Function F() As Variant", "Function F() As Object", false, "but not the other way"},
      {"Function F() As DeclDerived", "Function F() As Object", false, "a class wants a class"},
      {"Function F() As DeclBase", "Function F() As DeclDerived", true, "a subclass stands for its base"},
      {"Function F() As DeclDerived", "Function F() As DeclBase", false, "a base does not"},
      {"Function F() As Int32", "Function F() As integer", true, "type names by ParameterTypesEqual"},
      {"Function F() As String()", "Function F() As String()", true, "arrays of one type"},
      {"Function F() As String()", "Function F() As String", false, "array against scalar"},
      {"Function F() As String", "Function F() As String()", false,
       "scalar against array: the caller would read a reference as a string"},
      {"Function F() As Double(,)", "Function F() As Double()", false, "dimension counts differ"},
      {"Sub F()", "Sub F()", true, "no result on either side"},
      {"Sub F()", "Function F() As Integer", false, "a result where none is wanted"},
  };
  for (const Row& row : rows) {
    Parsed w(row.wanted), c(row.candidate);
    // Both sides must have parsed, or a row that expects false could pass merely because one
    // record is incomplete.
    ASSERT_TRUE(w.ok && c.ok) << row.wanted << " / " << row.candidate;
    EXPECT_EQ(DeclarationResultsCompatible(&w.d, &c.d) != 0, row.compatible) << row.why;
  }
}

// Name, parameter count, types, by-reference and dimension counts decide the answer. By-reference
// counts for scalars only: ByRef a differs from a, while ByRef a() equals a().
TEST_F(Declarations, DeclarationsEqualTruthTable) {
  struct Row {
    const char* wanted;
    const char* candidate;
    bool equal;
    const char* why;
  } rows[] = {
      {"Sub f(a As Integer)", "Sub F(b As Int32)", true, "name case, parameter names, Int32"},
      {"Sub F(a As Integer = 1)", "Sub F(Assigns a As Integer)", true, "defaults and M1 are not compared"},
      {"Sub F(a As Integer)", "Sub G(a As Integer)", false, "another name"},
      {"Sub F(a As Integer)", "Sub F(a As Integer, b As Integer)", false, "one parameter more"},
      {"Sub F(ByRef a As Integer)", "Sub F(a As Integer)", false, "by-reference differs"},
      {"Sub F(a() As Integer)", "Sub F(a As Integer)", false, "array wanted, scalar offered"},
      {"Sub F(a As Integer)", "Sub F(a() As Integer)", false,
       "scalar wanted, array offered: the callee would take an integer for an array"},
      {"Sub F(a(,) As Integer)", "Sub F(a() As Integer)", false, "dimension counts differ"},
      {"Sub F(a(,) As Integer)", "Sub F(b(,) As Int32)", true, "equal dimension counts"},
      {"Sub F(ByRef a() As Integer)", "Sub F(a() As Integer)", true,
       "arrays pass by reference either way"},
      {"Sub F(a As String)", "Sub F(a As CString)", true, "both string keywords"},
  };
  for (const Row& row : rows) {
    Parsed w(row.wanted), c(row.candidate);
    ASSERT_TRUE(w.ok && c.ok) << row.wanted << " / " << row.candidate;
    EXPECT_EQ(DeclarationsEqual(&w.d, &c.d) != 0, row.equal) << row.why;
  }
}

TEST_F(Declarations, ClassTableAccessorsReportBadArguments) {
  RuntimeClassBuilder cls("DeclAccess");
  // The address only fills the method's function slot; the test never calls it through the table.
  cls.Method("Run", reinterpret_cast<void*>(&ClassMethodCount)).Property();
  EXPECT_EQ(ClassMethodCount(cls), 1);
  EXPECT_EQ(ClassPropertyCount(cls), 1);
  EXPECT_EQ(ClassMethodEntryAt(cls, 0), &cls->methods[0]);
  // The table has one method, so index 1 is the first past its end.
  EXPECT_EQ(ClassMethodEntryAt(cls, 1), nullptr);
  EXPECT_EQ(ClassMethodCount(nullptr), 0);
  EXPECT_EQ(ClassPropertyCount(nullptr), 0);
  void* function = nullptr;
  EXPECT_FALSE(ClassMethodDeclarationAt(nullptr, 0, &function, nullptr));
  // Four reports: the index past the end, the two counts of a null class, and the declaration
  // asked of a null class.
  ExpectChecks(4);
}

TEST_F(Declarations, ParameterTypesAcceptableRefusesStructures) {
  MethodParameterRecord plain[] = {{"Integer", {}}, {"String", {}}};
  // The excluded type comes second, so the check has to go on past an acceptable first parameter
  // to find it.
  MethodParameterRecord structure[] = {{"Integer", {}}, {kExcludedParameterType, {}}};
  NamedMethodEntry entry{};
  // The first slot carries the number of parameters and the second the address of their records,
  // so the two must be changed together.
  entry.unread[0] = 2;
  entry.unread[1] = uint32_t(reinterpret_cast<uintptr_t>(plain));
  EXPECT_TRUE(ParameterTypesAcceptable(&entry));
  entry.unread[1] = uint32_t(reinterpret_cast<uintptr_t>(structure));
  EXPECT_FALSE(ParameterTypesAcceptable(&entry));
  // With no parameters and no list there is nothing to refuse, and the entry is acceptable.
  entry.unread[0] = 0;
  entry.unread[1] = 0;
  EXPECT_TRUE(ParameterTypesAcceptable(&entry));
}

}  // namespace
