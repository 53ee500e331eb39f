// The named getters: lookup (the registered table, then the object's own
// class properties), result kinds, getters that raise, what each kind
// keeps alive until the program runs on, and the library's own getters.
#include <cmath>
#include <cstring>
#include <string>

#include "core/exceptions/exception_dispatch.h"
#include "core/exceptions/raise.h"
#include "debugger/commands/getter_lookup.h"
#include "graphics/objects/graphics_object.h"
#include "tests/debugger/commands/command_session.h"
#include "tests/support/picture_pixels.h"
#include "tests/support/runtime_class_builder.h"
#include "tests/support/texts.h"
#include "values/arrays/array.h"
#include "values/variants/variant.h"

namespace {

// Functions with different results share one table type here. A getter must be requested with the
// command that matches its real result, as GETI8 does for GetMinus2.
template <typename F>
GetterFunction G(F f) {
  return reinterpret_cast<GetterFunction>(f);
}

// Small negative results show the width of a reply: -2 in 8 bits is FE, -3 in 16 bits is FFFD.
int8_t GetMinus2(RuntimeObject*, uint32_t) { return -2; }
int16_t GetMinus3(RuntimeObject*, uint32_t) { return -3; }
int32_t GetParameter(RuntimeObject*, uint32_t p) { return int32_t(p); }
int64_t GetMinus5(RuntimeObject*, uint32_t) { return -5; }
float GetSingle(RuntimeObject*, uint32_t) { return -1.5f; }
// The value is built from its bits, with the lowest one set, so that the reply shows whether they
// pass through unchanged; a comparison of values would not work, since NaN is unequal to itself.
double GetNaN(RuntimeObject*, uint32_t) {
  const uint64_t bits = 0x7FF8000000000001ull;
  double d;
  std::memcpy(&d, &bits, 8);
  return d;
}
int32_t GetRaising(RuntimeObject*, uint32_t) {
  RaiseNilObject();
  return 0;
}
uint32_t GlobalRaising(uint32_t) {
  RaiseOutOfBounds();
  return 0;
}
// A global getter takes the parameter alone, without an object in front of it.
uint32_t GlobalTwice(uint32_t p) { return p * 2; }
const char* GetNullPointer(RuntimeObject*, uint32_t) { return nullptr; }
const char* GetCText(RuntimeObject*, uint32_t) { return "ok"; }
int32_t PropertyFirst(RuntimeObject*, uint32_t) { return 1; }
int32_t PropertySecond(RuntimeObject*, uint32_t) { return 2; }

RuntimeClass* g_freshClass = nullptr;
RuntimeObject* GetFreshObject(RuntimeObject*, uint32_t) { return NewObject(g_freshClass); }
// The value takes a reference of its own, so after the release it is the sole owner of the new
// object and the caller gets nothing else to free.
uint32_t GetFreshValue(RuntimeObject*, uint32_t) {
  RuntimeObject* object = NewObject(g_freshClass);
  const uint32_t value = VariantFromObject(object);
  ObjectRelease(object);
  return value;
}
TextRecord* GetFreshText(RuntimeObject*, uint32_t) { return NewText("abc"); }
RuntimeArray* g_array = nullptr;
// The extra reference goes to the caller, while g_array keeps the test's own. Without it the
// agent's release at the resume would take the test's reference.
RuntimeArray* GetHeldArray(RuntimeObject*, uint32_t) {
  ObjectRetain(&g_array->header);
  return g_array;
}

int g_unhandled = 0;
// This is called for an exception that nobody caught, so a count of 0 proves that the agent caught
// those raised by the getters.
RtBool CountUnhandled(RuntimeObject*) {
  ++g_unhandled;
  return 1;
}

// Just two words of the entry are filled, 0 with the name and 6 with the getter; the rest stay
// zero.
PropertyEntry Property(const char* name, void* getter) {
  PropertyEntry entry{};
  entry.words[0] = uint32_t(reinterpret_cast<uintptr_t>(name));
  entry.words[6] = uint32_t(reinterpret_cast<uintptr_t>(getter));
  return entry;
}

class Getters : public CommandSessionTest {
 protected:
  void SetUp() override {
    GraphicsClassRefGet();  // its class name lives for the whole run
    CommandSessionTest::SetUp();
    const GetterRow rows[] = {
        {"T.I8.Get()", G(&GetMinus2)},       {"T.I16.Get()", G(&GetMinus3)},
        {"T.Param.Get()", G(&GetParameter)}, {"T.I64.Get()", G(&GetMinus5)},
        {"T.Sgl.Get()", G(&GetSingle)},      {"T.Dbl.Get()", G(&GetNaN)},
        {"T.Raise.Get()", G(&GetRaising)},   {"Raise", G(&GlobalRaising)},
        {"Twice", G(&GetMinus2)},            {"Twice", G(&GlobalTwice)},
        {"T.Null.Get()", G(&GetNullPointer)}, {"T.CText.Get()", G(&GetCText)},
        {"T.Object.Get()", G(&GetFreshObject)}, {"T.Value.Get()", G(&GetFreshValue)},
        {"T.Text.Get()", G(&GetFreshText)},  {"T.Array.Get()", G(&GetHeldArray)},
        {"T.Unbound.Get()", kGetterNotYetBound},
    };
    // Registration succeeds although one name occurs twice and one row is not yet bound; the
    // lookup test below shows what becomes of them.
    ASSERT_TRUE(DebugGetterRegisterTable(DebugAgent().getters, rows, sizeof rows / sizeof rows[0]));
    g_freshClass = fresh_;
    previousDecision_ = UnhandledExceptionDecisionSet(&CountUnhandled);
    g_unhandled = 0;
  }
  void TearDown() override {
    // The earlier decision function is put back before the base is torn down, so that the counter
    // does not stay installed for other tests.
    UnhandledExceptionDecisionSet(previousDecision_);
    CommandSessionTest::TearDown();
  }
  RuntimeClassBuilder fresh_{"FreshThing"};
  UnhandledExceptionDecision previousDecision_ = nullptr;
};

// A table hit does not depend on the object. If the table has no such name, the member name is cut
// out of the request and looked up among the properties of the object's own class, where the later
// of two equal names wins.
TEST_F(Getters, LookupFindsTheTableFirstThenTheObjectsOwnProperties) {
  RuntimeClassBuilder parent("PropParent");
  parent.Property(Property("Inherited", reinterpret_cast<void*>(&PropertyFirst)));
  RuntimeClassBuilder child("PropChild", &parent);
  child.Property(Property("Size", reinterpret_cast<void*>(&PropertyFirst)))
      .Property(Property("Size", reinterpret_cast<void*>(&PropertySecond)))
      .Property(Property("Other", reinterpret_cast<void*>(&PropertyFirst)));
  RuntimeObject* object = NewObject(child);
  struct Row {
    const char* why;
    const char* name;
    RuntimeObject* object;
    GetterFunction found;
  } rows[] = {
      {"a registered name with a null object", "T.Param.Get()", nullptr, G(&GetParameter)},
      {"a registered name with any object", "T.Param.Get()", object, G(&GetParameter)},
      {"a name registered twice keeps the later function", "Twice", nullptr, G(&GlobalTwice)},
      {"an unbound row is not registered", "T.Unbound.Get()", nullptr, nullptr},
      {"an unregistered name with a null object", "Win.Size.Get()", nullptr, nullptr},
      {"an empty name", "", object, nullptr},
      {"the property fallback: the later of two equal names", "Win.Size.Get()", object,
       G(&PropertySecond)},
      {"the cut keeps what lies before the four characters", "Size.Get(3)", object,
       G(&PropertySecond)},
      {"without a name end the whole name is the member", "X.Other", object, G(&PropertyFirst)},
      {"parents' properties are not searched", "X.Inherited.Get()", object, nullptr},
      {"letter case matters", "X.size.Get()", object, nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    EXPECT_EQ(DebugGetterLookup(row.name, row.object), row.found);
  }
  // The cut removes the opening bracket, everything after it and the four characters before it,
  // then keeps what follows the dot. "A.B.Get()" becomes "A.B" and then "B". "abcd(" has exactly
  // four characters to remove and leaves nothing, while "abc(" has too few and stays whole.
  struct Cut {
    const char* name;
    const char* member;
  } cuts[] = {{"A.B.Get()", "B"}, {"B.Get(", "B"}, {"abc(", "abc("}, {"abcd(", ""},
              {"A.B", "B"},       {"noseparator", "noseparator"}};
  for (const Cut& cut : cuts) EXPECT_EQ(GetterMemberName(cut.name), cut.member) << cut.name;
  ObjectRelease(object);
}

// A reply repeats the object, name and parameter and then adds the result in the full width of its
// kind: -1.5 as a single is BFC00000. CALLGLOBAL has no object field, and 15 doubled in
// hexadecimal is 2A. GETNULLTEXT sends the null text although the getter returned "ok".
TEST_F(Getters, ResultKindsGiveExactFields) {
  struct Row {
    const char* request;
    const char* reply;
  } rows[] = {
      {"GETI8|00000000|T.I8.Get()|00000000", "GINT08|00000000|T.I8.Get()|00000000|FE"},
      {"GETI16|00000000|T.I16.Get()|00000000", "GINT16|00000000|T.I16.Get()|00000000|FFFD"},
      {"GETI32|00000000|T.Param.Get()|0000002A", "GINT32|00000000|T.Param.Get()|0000002A|0000002A"},
      {"GETI64|00000000|T.I64.Get()|00000000",
       "GINT64|00000000|T.I64.Get()|00000000|FFFFFFFFFFFFFFFB"},
      {"GETSGL|00000000|T.Sgl.Get()|00000000", "GSINGL|00000000|T.Sgl.Get()|00000000|BFC00000"},
      {"GETDBL|00000000|T.Dbl.Get()|00000000",
       "GDOUBL|00000000|T.Dbl.Get()|00000000|7FF8000000000001"},
      {"GETCTEXT|00000000|T.CText.Get()|00000000",
       "GSTRNG|00000000|T.CText.Get()|00000000|0000FFFF:6F6B00"},
      {"GETCTEXT|00000000|T.Null.Get()|00000000", "GSTRNG|00000000|T.Null.Get()|00000000|00000600:"},
      {"GETWCTEXT|00000000|T.Null.Get()|00000000",
       "GSTRNG|00000000|T.Null.Get()|00000000|00000600:"},
      {"GETNULLTEXT|00000000|T.CText.Get()|00000000",
       "GSTRNG|00000000|T.CText.Get()|00000000|00000600:"},
      {"CALLGLOBAL|Twice|00000015", "CGLOBL|Twice|00000015|0000002A"},
      {"GETI32|00000000|T.Missing.Get()|00000000", ""},
  };
  for (const Row& row : rows) EXPECT_EQ(One(row.request), row.reply) << row.request;
}

// The exception must end inside the agent: no reply is sent, the program does not run on, and the
// decision function for uncaught exceptions is never reached.
TEST_F(Getters, AGetterThatRaisesCostsOnlyTheReply) {
  uint8_t result = 9;
  EXPECT_TRUE(Run("GETI32|00000000|T.Raise.Get()|00000000", &result).empty());
  EXPECT_EQ(result, 0) << "the program stays stopped";
  EXPECT_TRUE(Run("CALLGLOBAL|Raise|00000000", &result).empty());
  EXPECT_EQ(result, 0);
  EXPECT_EQ(g_unhandled, 0) << "the exceptions never left the getter calls";
  EXPECT_EQ(One("GETI32|00000000|T.Param.Get()|00000001"),
            "GINT32|00000000|T.Param.Get()|00000001|00000001")
      << "the next request is served";
}

// A getter may return the sole reference to a new object, so releasing it straight after the reply
// would leave the debugger with a dead address. The agent holds such results until the resume and
// then gives them all up.
TEST_F(Getters, ResultsLiveUntilTheProgramRunsOnAndNoLonger) {
  const int32_t live = ObjectLiveCount();
  const std::string object = One("GETOBJ|00000000|T.Object.Get()|00000000");
  const std::string echo = "GOBJCT|00000000|T.Object.Get()|00000000|";
  EXPECT_EQ(object.substr(0, echo.size()), echo);
  // The address of the new object is not known beforehand, so the reply is checked from both ends;
  // "|FreshThing" is eleven characters long.
  EXPECT_EQ(object.substr(object.size() - 11), "|FreshThing");
  EXPECT_EQ(One("GETVAL|00000000|T.Value.Get()|00000000").substr(0, 7), "GVALUEV");
  EXPECT_EQ(One("GETVALTYPED|00000000|T.Value.Get()|00000000").substr(0, 6), "GVTYPE");
  // The three requests GETOBJ, GETVAL and GETVALTYPED each created one object, and all of them are
  // still alive.
  EXPECT_EQ(ObjectLiveCount(), live + 3) << "each fresh result is kept for the stop";
  const int32_t texts = TextLiveRecordCount();
  const std::string text = One("GETTEXT|00000000|T.Text.Get()|00000000");
  EXPECT_EQ(text.substr(text.size() - 16), "|08000100:616263");
  EXPECT_EQ(TextLiveRecordCount(), texts + 1);

  // The array is created after the count of live objects was checked, which is why one object more
  // than at the start remains after the resume.
  g_array = ArrayNew1(kArrayKindInt32, 4);
  const std::string array = One("GETARRAY|00000000|T.Array.Get()|00000000");
  EXPECT_EQ(array, "GARRAY|00000000|T.Array.Get()|00000000|" + P(g_array) + "|" +
                       P(g_array->data) + "|00000004|00000004");
  ReleaseRetained();  // the resume
  EXPECT_EQ(ObjectLiveCount(), live + 1) << "only the test's array is left";
  EXPECT_EQ(TextLiveRecordCount(), texts);
  // The getter added one reference and the resume took it back, so the test's own is the one left
  // to release below.
  EXPECT_EQ(g_array->header.count, 1) << "no reference of the getter's is left over";
  ObjectRelease(&g_array->header);
}

// These names come from the library's table and not from SetUp. The expected fields follow from
// the picture: 40 is 00000028 and 30 is 0000001E, and the colour comes back as it was set.
TEST_F(Getters, TheLibrarysGraphicsGettersAnswer) {
  PicturePtr picture = MakePicture(40, 30);
  ContextPtr context(DrawingContextCreate(picture.get()));
  RuntimeObject* graphics = GraphicsObjectNew(context.get());
  GraphicsColourSet(graphics, 0, 0x00112233);
  const std::string g = P(graphics);
  EXPECT_EQ(One("GETI32|" + g + "|Graphics.Width.Get()|00000000"),
            "GINT32|" + g + "|Graphics.Width.Get()|00000000|00000028");
  EXPECT_EQ(One("GETI32|" + g + "|Graphics.Height.Get()|00000000"),
            "GINT32|" + g + "|Graphics.Height.Get()|00000000|0000001E");
  EXPECT_EQ(One("GETI32|" + g + "|Graphics.ForeColor.Get()|00000000"),
            "GINT32|" + g + "|Graphics.ForeColor.Get()|00000000|00112233");
  EXPECT_EQ(One("GETI32|" + g + "|NoSuchClass.Left.Get()|00000000"), "") << "no such row";
  // The graphics object was created over the context, so it is released first. The context is then
  // reset by hand, because waiting for the end of the scope would destroy it after the peer state
  // has been reset.
  ObjectRelease(graphics);
  context.reset();
  ActivePeerStateReset();
}

}  // namespace
