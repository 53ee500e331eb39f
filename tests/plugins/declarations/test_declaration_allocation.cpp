// Lack of memory while a plug-in declaration is parsed: the parse fails or
// gives the whole record, never one with a name or type missing, and the
// part parsed before the failure is released by the caller without a leak.
#include <string>

#include "core/strings/string_core.h"
#include "plugins/declarations/declaration.h"
#include "plugins/symbols/symbol_tables.h"
#include "tests/support/allocation_sweep.h"
#include "tests/support/strings.h"

namespace {

std::string TextOf(const StringRecord* record) {
  return record ? BytesOf(record) : std::string("-");
}

// name(params) -> result, each parameter as [&]name[dims]:Type[=].
std::string Describe(const ParsedDeclaration& d) {
  std::string out = TextOf(d.name) + "(";
  for (uint32_t i = 0; i < d.parameters.count; ++i) {
    const auto& p = static_cast<const ParameterDescriptor*>(d.parameters.items)[i];
    if (i) out += ", ";
    if (p.byReference) out += "&";
    out += TextOf(p.name);
    if (p.isArray) out += "[" + std::to_string(p.isArray) + "]";
    out += ":" + TextOf(p.typeName);
    if (p.hasDefault) out += "=";
  }
  out += ")";
  if (d.resultType) out += " -> " + TextOf(d.resultType);
  return out;
}

class DeclarationSweep : public AllocationSweepTest {
 protected:
  void TearDown() override {
    PluginClassCacheReset();
    AllocationSweepTest::TearDown();
  }
};

TEST_F(DeclarationSweep, AParseIsWholeOrFails) {
  const char* const text =
      "Function Add(ByRef a As Integer, b() As String, c As Double = 2.5) As Boolean";
  const std::string whole = "Add(&a:Integer, b[1]:String, c:Double=) -> Boolean";
  Sweep("a function with three parameters", [&](int32_t n) {
    StringRecord* declaration = NewAscii(text);  // handed over
    ParsedDeclaration parsed{};
    bool ok;
    {
      FailingAllocation fail(n);
      ok = PluginDeclarationParse(&parsed, declaration) != 0;
    }
    if (ok) {
      EXPECT_EQ(Describe(parsed), whole) << "a parse that succeeded is whole";
    }
    ParsedDeclarationRelease(&parsed);
  });
}

}  // namespace
