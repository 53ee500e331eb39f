// Properties read and written by declared type through real cdecl accessors
// of every return width.
#include <cmath>
#include <cstring>
#include <functional>
#include <optional>
#include <sstream>
#include <string>

#include "core/strings/string_core.h"
#include "plugins/declarations/declaration.h"
#include "plugins/plugin_interface.h"
#include "plugins/properties/property_access.h"
#include "plugins/symbols/symbol_tables.h"
#include "tests/support/harness.h"
#include "tests/support/runtime_class_builder.h"
#include "tests/support/strings.h"
#include "tests/support/texts.h"
#include "values/variants/variant_services.h"

namespace {

// The compiled accessors' storage. Narrow getters return junk in the bits
// above their width, as compiled code may.
double g_d = 0;
// These globals are never reset by SetUp, and SettersByDeclaredType overwrites several of them.
// GettersByDeclaredType sets only the narrow and floating ones per row, so it needs the other
// starting values below and has to run before the setter test, as it does in definition order.
float g_f = 0;
int32_t g_i32 = -5;
// All bits set tells the two extensions apart: zero-extended into 64 bits it reads 4294967295,
// sign-extended it would read -1.
uint32_t g_u32 = 0xFFFFFFFFu;
// Too large for 32 bits, so an Int32 read shows the low word alone: -5000000000 + 2 * 4294967296 =
// 3589934592, which as a signed 32-bit number is -705032704.
int64_t g_i64 = -5000000000LL;
uint64_t g_u64 = 0xFFFFFFFFFFFFFFFFull;
// The narrow types are stored at full width; their getters cut the value down and the setter for
// I16 does the same.
int32_t g_i16 = 0, g_u16 = 0, g_i8 = 0, g_u8 = 0, g_b = 0, g_c = 0, g_e = 3;
StringRecord* g_s = nullptr;
TextRecord* g_t = nullptr;
void* g_p = reinterpret_cast<void*>(0x1234);
RuntimeObject* g_array = nullptr;

double GetD(RuntimeObject*, uint32_t) { return g_d; }
void SetD(RuntimeObject*, uint32_t, double v) { g_d = v; }
float GetF(RuntimeObject*, uint32_t) { return g_f; }
void SetF(RuntimeObject*, uint32_t, float v) { g_f = v; }
int32_t GetI32(RuntimeObject*, uint32_t) { return g_i32; }
void SetI32(RuntimeObject*, uint32_t, int32_t v) { g_i32 = v; }
uint32_t GetU32(RuntimeObject*, uint32_t) { return g_u32; }
int64_t GetI64(RuntimeObject*, uint32_t) { return g_i64; }
void SetI64(RuntimeObject*, uint32_t, int64_t v) { g_i64 = v; }
uint64_t GetU64(RuntimeObject*, uint32_t) { return g_u64; }
void SetU64(RuntimeObject*, uint32_t, uint64_t v) { g_u64 = v; }
// With g_i16 at -1 this returns 0xABCDFFFF. The reader gets -1 only if it drops the upper half and
// sign-extends the low 16 bits.
uint32_t GetI16(RuntimeObject*, uint32_t) { return 0xABCD0000u | uint16_t(g_i16); }
// Keeps the low 16 bits, so 70000 is stored as 70000 - 65536 = 4464.
void SetI16(RuntimeObject*, uint32_t, int32_t v) { g_i16 = int16_t(v); }
uint32_t GetU16(RuntimeObject*, uint32_t) { return 0x12340000u | uint16_t(g_u16); }
// For -128 the result is 0x7780: the low byte 0x80 sign-extends to -128, while the junk 0x77 above
// it must be ignored.
uint32_t GetI8(RuntimeObject*, uint32_t) { return 0x7700u | uint8_t(g_i8); }
// For 255 the result is 0x1FF, so a reader that kept more than the low byte would see 511.
uint32_t GetU8(RuntimeObject*, uint32_t) { return 0x100u | uint8_t(g_u8); }
uint32_t GetB(RuntimeObject*, uint32_t) { return uint32_t(g_b); }
// Stores the argument untouched. The row that sets 2 and finds 1 therefore shows that the value
// was reduced to 0 or 1 before this call.
void SetB(RuntimeObject*, uint32_t, int32_t v) { g_b = v; }
uint32_t GetC(RuntimeObject*, uint32_t) { return uint32_t(g_c); }
int32_t GetE(RuntimeObject*, uint32_t) { return g_e; }
void SetE(RuntimeObject*, uint32_t, int32_t v) { g_e = v; }
// Returns a reference the caller must give up; the one held by g_s itself lasts until TearDown.
StringRecord* GetS(RuntimeObject*, uint32_t) {
  StringRetainRecord(g_s);
  return g_s;
}
TextRecord* GetT(RuntimeObject*, uint32_t) { return TextRetain(g_t); }
void* GetP(RuntimeObject*, uint32_t) { return g_p; }
void SetP(RuntimeObject*, uint32_t, void* v) { g_p = v; }
// Adds a reference for the caller, which Read releases when it recognises the pointer.
RuntimeObject* GetArray(RuntimeObject*, uint32_t) {
  ObjectRetain(g_array);
  return g_array;
}
// Takes the pointer over without changing any reference count. TearDown releases whatever g_array
// then holds, so a test that lets this run has to deal with the array SetUp created.
void SetArray(RuntimeObject*, uint32_t, RuntimeObject* v) { g_array = v; }
int32_t g_setterCalls = 0;
// Stores nothing and only counts, so a refused write can be shown to have stopped before the
// accessor was called.
void CountingSet(RuntimeObject*, uint32_t, int32_t) { ++g_setterCalls; }

// Builds a table entry the way compiled code lays it out and returns it as the general entry type.
// Fields not set here stay zero, and leaving out the setter makes the property read-only.
template <typename G, typename S = std::nullptr_t>
PropertyEntry Entry(const char* name, const char* code, G getter, S setter = nullptr) {
  CompiledPropertyEntry e{};
  e.name = name;
  e.typeCode = code;
  e.getter = reinterpret_cast<void*>(getter);
  // The test has to be made at compile time, because reinterpret_cast cannot turn a nullptr_t into
  // a void*.
  if constexpr (!std::is_same_v<S, std::nullptr_t>) e.setter = reinterpret_cast<void*>(setter);
  PropertyEntry out;
  // A byte copy between two views of one entry: CompiledPropertyEntry must be at least as large as
  // PropertyEntry and agree with it in layout.
  std::memcpy(&out, &e, sizeof out);
  return out;
}

// Gives each test one object of a class with a property for each type code under test, plus a
// method pair named Level. What SetUp creates is released in TearDown before the base class
// finishes its own work.
class PropertyAccess : public LeakCheckedTest {
 protected:
  void SetUp() override {
    LeakCheckedTest::SetUp();
    // The order matters: MissesAreCachedPerClass renames the entry at index 3 and expects it to be
    // U32. Add new properties at the end.
    cls_.Property(Entry("D", "f8", &GetD, &SetD))
        .Property(Entry("F", "f4", &GetF, &SetF))
        .Property(Entry("I32", "i4", &GetI32, &SetI32))
        .Property(Entry("U32", "u4", &GetU32))
        .Property(Entry("I64", "i8", &GetI64, &SetI64))
        .Property(Entry("U64", "u8", &GetU64, &SetU64))
        .Property(Entry("I16", "i2", &GetI16, &SetI16))
        .Property(Entry("U16", "u2", &GetU16))
        .Property(Entry("I8", "i1", &GetI8))
        .Property(Entry("U8", "u1", &GetU8))
        .Property(Entry("Short", "o<Short>", &GetI16, &SetI16))
        .Property(Entry("ByteAlias", "o<Byte>", &GetU8))
        .Property(Entry("B", "b", &GetB, &SetB))
        .Property(Entry("C", "c", &GetC))
        .Property(Entry("E", "e", &GetE, &SetE))
        .Property(Entry("S", "s", &GetS))
        .Property(Entry("T", "y", &GetT))
        .Property(Entry("P", "p", &GetP, &SetP))
        .Property(Entry("Win", "o<" TYPE_NAME_REF_A ">", &GetP, &SetP))
        .Property(Entry("Arr", "A1i4", &GetArray, &SetArray))
        .Property(Entry("Counted", "i4", &GetI32, &CountingSet))
        .Method("Level", nullptr)
        .Method("Level", nullptr);
    RuntimeClass* c = cls_.Build();
    // Static, so that the two lambdas below can use it without a capture and still convert to
    // plain function pointers. It becomes 41 once per process, not once per test, so a value
    // written by one test remains for the next.
    static int32_t level = 41;
    // The reading form: no parameters and an Integer result. The unary plus turns the lambda into
    // a function pointer, which the cast to void* needs.
    methods_[0] = NamedMethodEntry{"Level", 0, {0, 0}, "m||i4",
                                   reinterpret_cast<void*>(+[](RuntimeObject*) { return level; }), 0};
    // The assigning form shares the name; the flag and the Integer parameter set it apart from the
    // reading form.
    methods_[1] = NamedMethodEntry{"Level", kMethodFlagAssigns, {0, 0}, "m|i4|",
                                   reinterpret_cast<void*>(+[](RuntimeObject*, int32_t v) { level = v; }), 0};
    // Puts the fixture's own table in place of the one the builder made, whose two Level entries
    // have no code. The table is a member, so it outlives object_.
    c->methods = methods_;
    c->methodCount = 2;
    object_ = NewObject(c);
    // The fixture owns one reference to each of these three; the getters add their own on top.
    g_s = NewAscii("text");
    g_t = NewText("utf16");
    g_array = NewObject(arrayClass_.Build());
  }
  void TearDown() override {
    ObjectRelease(object_);
    ObjectRelease(g_array);
    StringRelease(g_s);
    TextRelease(g_t);
    // Both caches are emptied while the classes built by cls_ and arrayClass_ still exist, so
    // nothing cached for them is carried into the next test.
    PropertyCacheReset();
    PluginClassCacheReset();
    LeakCheckedTest::TearDown();
  }
  RuntimeClassBuilder cls_{"Typed"};
  RuntimeClassBuilder arrayClass_{"ArrayStandIn"};
  NamedMethodEntry methods_[2];
  RuntimeObject* object_ = nullptr;
};

// Names the getter a row goes through, independently of the property's declared type; the rows
// test how the two combine.
enum class Via { Int32, UInt32, Int16, UInt16, Int8, UInt8, Int64, UInt64, Single, Double, String, Ptr, RefA, Value };

template <typename T>
std::string Text(T value) {
  std::ostringstream out;
  // One-byte integers would be streamed as characters, so they are widened first: int8_t(-128)
  // gives "-128".
  if constexpr (sizeof(T) == 1)
    out << int(value);
  else
    out << value;
  return out.str();
}

// Reads the property through the chosen getter and returns the result as text, so that one table
// can cover every type. An empty optional means the getter refused, which no text can be mistaken
// for.
std::optional<std::string> Read(RuntimeObject* o, const char* name, Via via) {
  // The second argument supplies both the starting value and, through decltype, the exact type the
  // getter writes to.
  auto as = [&](auto getter, auto zero) -> std::optional<std::string> {
    decltype(zero) value = zero;
    if (!getter(o, name, &value)) return std::nullopt;
    return Text(value);
  };
  switch (via) {
    case Via::Int32: return as(PropertyGetInt32, int32_t(0));
    case Via::UInt32: return as(PropertyGetUInt32, uint32_t(0));
    case Via::Int16: return as(PropertyGetInt16, int16_t(0));
    case Via::UInt16: return as(PropertyGetUInt16, uint16_t(0));
    case Via::Int8: return as(PropertyGetInt8, int8_t(0));
    case Via::UInt8: return as(PropertyGetUInt8, uint8_t(0));
    case Via::Int64: return as(PropertyGetInt64, int64_t(0));
    case Via::UInt64: return as(PropertyGetUInt64, uint64_t(0));
    case Via::Single: return as(PropertyGetSingle, 0.0f);
    case Via::Double: return as(PropertyGetDouble, 0.0);
    case Via::String: {
      StringRecord* s = nullptr;
      if (!PropertyGetString(o, name, &s)) return std::nullopt;
      return Take(s);
    }
    case Via::Ptr:
    case Via::RefA: {
      void* p = nullptr;
      // Both getters have the same signature, so the conditional picks the function and the call
      // is shared.
      if (!(via == Via::Ptr ? PropertyGetPtr : PropertyGetRefA)(o, name, &p)) return std::nullopt;
      // Of the pointer getters only GetArray adds a reference, so only this pointer is released.
      // It is also given a fixed name, since its address changes from run to run.
      if (p == g_array) {
        ObjectRelease(g_array);  // the getter's reference
        return "array";
      }
      // The expected "0x1234" depends on how the standard library prints a void*, which the
      // language leaves to the implementation.
      return Text(p);
    }
    case Via::Value: {
      VariantValue v = 0;
      if (!PropertyGetValue(o, name, &v)) return std::nullopt;
      // The text is made before the value is released, because the value may own what the text is
      // made from.
      StringRecord* s = VariantToString(v);
      VariantRelease(v);
      return s ? Take(s) : "(no text)";
    }
  }
  // Reached only by a Via without a case above; such a row would look like a refusal.
  return std::nullopt;
}

TEST_F(PropertyAccess, GettersByDeclaredType) {
  // Rows that expect this want the getter to return false, not some particular value.
  const std::optional<std::string> no;
  struct Row {
    const char* property;
    double d;  // stored in the Double and Single properties first
    Via via;
    std::optional<std::string> expected;
    const char* why;
  } rows[] = {
      {"D", 2.9, Via::Int32, "2", "doubles truncate toward zero"},
      {"D", -2.9, Via::Int32, "-2", "negative ones too"},
      {"D", -2.9, Via::Int64, "-2", "into 64 bits"},
      {"D", 2.5, Via::Double, "2.5", "as it is"},
      {"D", 1e20, Via::Int32, "2147483647", "out of range saturates"},
      {"F", 1.5, Via::Int32, "1", "singles come from ST(0) as floats"},
      {"F", 1.5, Via::Double, "1.5", "widened"},
      {"I16", -1, Via::Int32, "-1", "the low 16 bits sign-extended"},
      {"U16", 65535, Via::Int32, "65535", "the low 16 bits zero-extended"},
      {"I16", -1, Via::UInt16, "65535", "C conversion to the asked type"},
      {"I8", -128, Via::Int32, "-128", "the low 8 bits sign-extended"},
      {"U8", 255, Via::Int32, "255", "the low 8 bits"},
      {"Short", -1, Via::Int32, "-1", "the Int16 alias"},
      {"ByteAlias", 255, Via::Int32, "255", "the UInt8 alias"},
      {"U32", 0, Via::Int64, "4294967295", "unsigned 32-bit zero-extends"},
      {"I32", 0, Via::UInt32, "4294967291", "-5 as unsigned"},
      {"I64", 0, Via::Int64, "-5000000000", "EDX:EAX"},
      {"I64", 0, Via::Int32, "-705032704", "C conversion keeps the low word"},
      {"U64", 0, Via::UInt64, "18446744073709551615", "unsigned 64"},
      {"C", 0, Via::UInt32, "4278190080", "colours are 32-bit"},
      {"E", 0, Via::Int32, "3", "enumerations are 32-bit"},
      {"B", 0, Via::UInt8, "1", "Boolean only through UInt8"},
      {"B", 0, Via::Int32, no, "not through Int32"},
      {"S", 0, Via::String, "text", "strings through the string getter"},
      {"S", 0, Via::Int32, no, "only there"},
      {"I32", 0, Via::String, no, "numbers are no strings"},
      {"P", 0, Via::Ptr, "0x1234", "pointers"},
      {"Win", 0, Via::Ptr, no, "a reference type only through its own getter"},
      {"Win", 0, Via::RefA, "0x1234", "its own getter"},
      {"Arr", 0, Via::Int32, no, "an array is never read as a number"},
      {"Arr", 0, Via::Ptr, "array", "but as its reference"},
      {"I32", 0, Via::Value, "-5", "every type as a value"},
      {"S", 0, Via::Value, "text", "strings as values"},
      {"T", 0, Via::Value, "utf16", "texts as values"},
      {"T", 0, Via::String, no, "a text is no string"},
      {"Missing", 0, Via::Int32, no, "no property, method or value name"},
  };
  for (const Row& row : rows) {
    g_d = row.d;
    g_f = float(row.d);
    g_i16 = int32_t(row.d);
    g_u16 = int32_t(row.d);
    g_i8 = int32_t(row.d);
    g_u8 = int32_t(row.d);
    // The Boolean and the colour do not follow the row's number, because their rows leave it at 0.
    g_b = 1;
    // Only the top byte is set, giving 255 * 16777216 = 4278190080; the read must keep all 32 bits
    // and treat them as unsigned.
    g_c = int32_t(0xFF000000u);
    EXPECT_EQ(Read(object_, row.property, row.via), row.expected) << row.property << ": " << row.why;
  }
}

TEST_F(PropertyAccess, SettersByDeclaredType) {
  // Each row performs one write and then looks at the accessor's storage directly, so a getter
  // error cannot hide a setter error.
  struct Row {
    const char* why;
    std::function<RtBool(RuntimeObject*)> set;
    std::function<std::string()> stored;  // null: the setter must refuse
    std::string expected;
  } rows[] = {
      {"an int32 into an Int64 is sign-extended", [](RuntimeObject* o) { return PropertySetInt32(o, "I64", -5); },
       [] { return Text(g_i64); }, "-5"},
      {"an int32 into a Double", [](RuntimeObject* o) { return PropertySetInt32(o, "D", 7); },
       [] { return Text(g_d); }, "7"},
      {"a double into a Single", [](RuntimeObject* o) { return PropertySetDouble(o, "F", 2.25); },
       [] { return Text(g_f); }, "2.25"},
      {"a double into an Int32 truncates", [](RuntimeObject* o) { return PropertySetDouble(o, "I32", -2.9); },
       [] { return Text(g_i32); }, "-2"},
      {"enumerations take 32 bits", [](RuntimeObject* o) { return PropertySetInt32(o, "E", 4); },
       [] { return Text(g_e); }, "4"},
      {"an Int16 setter keeps its width", [](RuntimeObject* o) { return PropertySetInt32(o, "I16", 70000); },
       [] { return Text(g_i16); }, "4464"},
      {"the largest UInt64", [](RuntimeObject* o) { return PropertySetUInt64(o, "U64", ~0ull); },
       [] { return Text(g_u64); }, "18446744073709551615"},
      {"Boolean through UInt8", [](RuntimeObject* o) { return PropertySetUInt8(o, "B", 2); },
       [] { return Text(g_b); }, "1"},
      {"a value into a Double", [](RuntimeObject* o) { return PropertySetValue(o, "D", VariantFromInt32(9)); },
       [] { return Text(g_d); }, "9"},
      {"a pointer", [](RuntimeObject* o) { return PropertySetPtr(o, "P", reinterpret_cast<void*>(0x99)); },
       [] { return Text(g_p); }, "0x99"},
      {"Boolean not through Int32", [](RuntimeObject* o) { return PropertySetInt32(o, "B", 1); }, nullptr, ""},
      {"aliases are not set", [](RuntimeObject* o) { return PropertySetInt32(o, "Short", 1); }, nullptr, ""},
      {"strings are no numbers", [](RuntimeObject* o) { return PropertySetInt32(o, "S", 1); }, nullptr, ""},
      {"arrays are no numbers", [](RuntimeObject* o) { return PropertySetInt32(o, "Arr", 1); }, nullptr, ""},
      {"no setter", [](RuntimeObject* o) { return PropertySetInt32(o, "U32", 1); }, nullptr, ""},
      {"a value that is no number", [](RuntimeObject* o) { return PropertySetValue(o, "Counted", 0); }, nullptr, ""},
  };
  for (const Row& row : rows) {
    // Cleared for each row, so a count left by an earlier row cannot fail this one.
    g_setterCalls = 0;
    const RtBool done = row.set(object_);
    // An empty std::function tests false, which marks the rows that must be refused.
    if (row.stored) {
      EXPECT_TRUE(done) << row.why;
      EXPECT_EQ(row.stored(), row.expected) << row.why;
    } else {
      EXPECT_FALSE(done) << row.why;
      // Only "Counted" uses the counting setter, so this adds proof for that row; for the other
      // refusals the false return is the evidence.
      EXPECT_EQ(g_setterCalls, 0) << row.why;
    }
  }
}

// Names that are not properties: first a method pair used as a property, then the reserved value
// names on a boxed number.
TEST_F(PropertyAccess, AccessorMethodsAndValueNames) {
  int32_t level = 0;
  EXPECT_TRUE(PropertyGetInt32(object_, "Level", &level)) << "Level() As Integer";
  EXPECT_EQ(level, 41);
  EXPECT_TRUE(PropertySetInt32(object_, "Level", 12)) << "Level(Assigns val As Integer)";
  EXPECT_TRUE(PropertyGetInt32(object_, "Level", &level));
  // Reading back through the other method shows that the write reached the assigning form and its
  // shared variable.
  EXPECT_EQ(level, 12);
  EXPECT_FALSE(PropertySetString(object_, "Level", nullptr)) << "no assigning form for strings";

  VariantValue boxed = VariantFromInt64(5000000000LL);
  // The boxed value's own bits serve as the object pointer. No reference is added, so box is valid
  // only until boxed is released at the end of the test.
  auto* box = reinterpret_cast<RuntimeObject*>(uintptr_t(boxed));
  int64_t i64 = 0;
  EXPECT_TRUE(PropertyGetInt64(box, kValueNameInt64, &i64));
  EXPECT_EQ(i64, 5000000000LL);
  double d = 0;
  // The generic name leaves the conversion to the getter, so the 64-bit integer arrives as the
  // double 5e9.
  EXPECT_TRUE(PropertyGetDouble(box, kValueNameGeneric, &d));
  EXPECT_EQ(d, 5e9);
  int32_t code = -1;
  EXPECT_TRUE(PropertyGetInt32(box, kValueNameTypeCode, &code));
  EXPECT_EQ(code, VariantTypeCode(boxed, 0));
  StringRecord* text = nullptr;
  EXPECT_TRUE(PropertyGetString(box, kValueNameString, &text));
  EXPECT_EQ(Take(text), "5000000000");
  EXPECT_FALSE(PropertyGetInt64(box, kValueNameDouble, &i64)) << "each getter has its own names";
  VariantRelease(boxed);
}

TEST_F(PropertyAccess, MissesAreCachedPerClass) {
  int32_t value = 0;
  // The counter runs on across tests, so only differences from this starting point are compared.
  const uint32_t scans = PropertyCacheScanCount();
  EXPECT_FALSE(PropertyGetInt32(object_, "Ghost", &value));
  EXPECT_EQ(PropertyCacheScanCount(), scans + 1);
  // The class table changes after the miss: the cached miss stands.
  RuntimeClass* c = object_->cls;
  PropertyEntry* properties = c->properties;
  // Index 3 is U32. Renaming it means a fresh scan would now find "Ghost", so the next refusal can
  // only come from the cached miss.
  reinterpret_cast<CompiledPropertyEntry*>(&properties[3])->name = "Ghost";
  EXPECT_FALSE(PropertyGetInt32(object_, "ghost", &value)) << "letter case ignored: the same miss";
  EXPECT_EQ(PropertyCacheScanCount(), scans + 1) << "no second scan";
  // The first spelling costs one scan and the second none, which brings the total to two.
  EXPECT_TRUE(PropertyGetInt32(object_, "i32", &value));
  EXPECT_TRUE(PropertyGetInt32(object_, "I32", &value));
  EXPECT_EQ(PropertyCacheScanCount(), scans + 2) << "a found name is cached too";
  // Puts the entry back as SetUp built it.
  reinterpret_cast<CompiledPropertyEntry*>(&properties[3])->name = "U32";
}

// Reads table entries by index and then by name. Any output pointer the caller does not want may
// be null, except that the name look-up refuses a null type pointer.
TEST_F(PropertyAccess, EntryInfoAndLookup) {
  RuntimeClassBuilder grid("Grid");
  grid.Property(Entry("Cells", "A2f8", &GetD)).Property(Entry("Odd", "q", &GetD));
  StringRecord* declaration = nullptr;
  void* getter = nullptr;
  EXPECT_TRUE(PropertyEntryInfo(grid.Build(), 0, &getter, nullptr, nullptr, &declaration));
  // The 2 in the code is the number of dimensions, shown as one comma between the brackets.
  EXPECT_EQ(Take(declaration), "Cells(,) As Double");
  EXPECT_EQ(getter, reinterpret_cast<void*>(&GetD));
  EXPECT_FALSE(PropertyEntryInfo(grid.Build(), 1, nullptr, nullptr, nullptr, nullptr)) << "an unknown code";
  EXPECT_FALSE(PropertyEntryInfo(grid.Build(), 2, nullptr, nullptr, nullptr, nullptr)) << "past the count";

  StringRecord* type = nullptr;
  void* setter = nullptr;
  // The name is matched without regard to letter case, and the alias-free type name comes back as
  // a string the test owns.
  EXPECT_TRUE(PropertyLookupByName("u32", object_, &type, &getter, nullptr, nullptr));
  EXPECT_EQ(Take(type), "UInt32");
  EXPECT_FALSE(PropertyLookupByName("U32", object_, &type, nullptr, &setter, nullptr)) << "no setter";
  // Released although the look-up returned false: whatever it left in type belongs to the test.
  StringRelease(type);
  EXPECT_FALSE(PropertyLookupByName(nullptr, object_, &type, nullptr, nullptr, nullptr));
  ExpectChecks(1);
  EXPECT_FALSE(PropertyLookupByName("U32", object_, nullptr, nullptr, nullptr, nullptr));
}

}  // namespace
