// The object interface plug-ins use: methods by declaration and by
// interface, events, string export, the guarded call and timers; and a
// plug-in library end to end, registering a class that the application's
// code then uses, and working with an application object.
#include <windows.h>

#include <cstring>
#include <string>

#include "core/exceptions/exception_dispatch.h"
#include "core/exceptions/raise.h"
#include "core/strings/string_core.h"
#include "core/timers/tick_clock.h"
#include "core/timers/timer_record.h"
#include "files/native/native_file_item.h"
#include "plugins/loading/plugin_loader.h"
#include "plugins/objects/plugin_objects.h"
#include "plugins/properties/property_access.h"
#include "plugins/registration/plugin_registration.h"
#include "plugins/symbols/class_lookup.h"
#include "plugins/symbols/symbol_tables.h"
#include "tests/core/exceptions/exception_builder.h"
#include "tests/files/temp_tree.h"
#include "tests/plugins/plugin_fixtures.h"
#include "tests/support/harness.h"
#include "tests/support/runtime_class_builder.h"
#include "tests/support/strings.h"

namespace {

// Makes a recognisable fake address from a small number. The tests only compare such addresses and
// never call them; 0 gives null, which the row tables use for "not found".
void* Fn(uintptr_t n) { return reinterpret_cast<void*>(n); }

// A compiled method entry with its signature text.
NamedMethodEntry Method(const char* name, const char* signature, uintptr_t function,
                        uint32_t parameterCount = 0, const void* parameters = nullptr) {
  NamedMethodEntry e{};
  e.name = name;
  e.signature = signature;
  e.function = Fn(function);
  // These two words carry the parameter count and the address of the parameter records. The
  // address survives the cast to uint32_t only where pointers have 32 bits.
  e.unread[0] = parameterCount;
  e.unread[1] = uint32_t(uintptr_t(parameters));
  return e;
}

class PluginObjects : public LeakCheckedTest {
 protected:
  // The cache is emptied first, while the base class has yet to check what the test left behind.
  // It also drops classes whose builders end with the test.
  void TearDown() override {
    PluginClassCacheReset();
    LeakCheckedTest::TearDown();
  }
};

TEST_F(PluginObjects, MethodLookupByDeclaration) {
  // Marks the parameter of the first Move entry below as a structure, which the lookup has to pass
  // over.
  static const MethodParameterRecord kStructure[1] = {{kExcludedParameterType, {0, 0}}};
  RuntimeClassBuilder base("LookupBase");
  base.Method("Draw", nullptr);
  RuntimeClassBuilder cls("LookupChild", &base);
  cls.Method("Draw", nullptr);
  RuntimeClass* parent = base.Build();
  // The builder makes the entry with a name only; it is replaced here by one with a signature,
  // since the lookup by declaration compares types.
  parent->methods[0] = Method("Draw", "m|i4|", 0x10);
  RuntimeClass* c = cls.Build();
  // Parameter codes stand between the two bars and the result code after the second: "m|f8|" takes
  // a Double and returns nothing, "m||i4" takes nothing and returns an Integer. Entries 0x30 and
  // 0x32 share name and signature, so only skipping the structure entry leads to 0x32.
  NamedMethodEntry methods[] = {
      Method("Draw", "m|i4|", 0x20),
      Method("Move", "m|i4|", 0x30, 1, kStructure),
      Method("Move", "m|f8|", 0x31),
      Method("Move", "m|i4|", 0x32),
      Method("Size", "m||i4", 0x40),
  };
  // The class now points at the local array, so the object must not be used for lookups once this
  // function ends. The count has to match the array's five entries.
  c->methods = methods;
  c->methodCount = 5;
  RuntimeObject* object = NewObject(c);
  struct Row {
    const char* declaration;
    uintptr_t function;
    const char* why;
  } rows[] = {
      {"Sub Draw(n As Integer)", 0x20, "the class's own implementation"},
      {"Super.Draw(n As Integer)", 0x10, "the parent qualifier finds the parent's"},
      {"sub move(x As Double)", 0x31, "overloads by parameter type, letter case ignored"},
      {"Sub Move(x As Integer)", 0x32, "an entry with a structure parameter is skipped"},
      {"Function Size() As Integer", 0x40, "Int32 stands for Integer"},
      {"Function Size() As String", 0, "a different result"},
      {"Sub Draw(n As Integer", 0, "an unparsable declaration"},
      {"Sub Missing()", 0, "no such method"},
  };
  for (const Row& row : rows)
    EXPECT_EQ(MethodLookupByDeclaration(object, row.declaration), Fn(row.function)) << row.why;
  EXPECT_EQ(MethodLookupByDeclaration(nullptr, "Sub Draw(n As Integer)"), nullptr);
  ObjectRelease(object);
}

TEST_F(PluginObjects, InterfaceMethodLookupByName) {
  RuntimeClassBuilder first("Printable"), second("Sortable");
  RuntimeClassBuilder cls("Document");
  // Both methods belong to the one class; the interfaces are only names that it implements. The
  // lookup therefore has to check the interface as well as the method.
  cls.Method("Print", Fn(0x1)).Method("Compare", Fn(0x2));
  cls.Implements(first.Build()).Implements(second.Build());
  RuntimeObject* object = NewObject(cls.Build());
  EXPECT_EQ(InterfaceMethodLookupByName(object, "Sortable", "Compare"), Fn(0x2)) << "the second interface";
  EXPECT_EQ(InterfaceMethodLookupByName(object, "Sortable", "compare"), nullptr) << "byte for byte";
  // The class does have a Print method, but that is not enough when it does not implement the
  // interface asked for.
  EXPECT_EQ(InterfaceMethodLookupByName(object, "Drawable", "Print"), nullptr) << "not implemented";
  EXPECT_EQ(InterfaceMethodLookupByName(object, "Printable", "Missing"), nullptr);
  ObjectRelease(object);
}

// Both handlers store their argument here, so a test can tell that the value passed through the
// slot call arrived.
int64_t g_lastArgument = 0;
int64_t FirstHandler(RuntimeObject*, uint32_t argument, uint32_t) {
  g_lastArgument = argument;
  // Both 32-bit halves are 1. A call path that kept only the low half would return 1 and fail the
  // comparison.
  return 0x100000001LL;
}
int64_t SecondHandler(RuntimeObject*, uint32_t argument, uint32_t) {
  g_lastArgument = argument;
  return 2;
}

TEST_F(PluginObjects, EventSlotsAreSearchedLastToFirst) {
  RuntimeClassBuilder cls("Eventful");
  // Two slots share one name: slot 0 holds FirstHandler and slot 1 holds SecondHandler. The search
  // by name has to end at slot 1, while slot 0 stays reachable by its index.
  cls.Event("Fired", reinterpret_cast<void*>(&FirstHandler)).Event("Fired", reinterpret_cast<void*>(&SecondHandler));
  RuntimeObject* object = NewObject(cls.Build());
  Str name(NewAscii("Fired"));
  EXPECT_EQ(PluginEventSlotInvoke(object, name.get(), 9), 2) << "the last slot of that name";
  EXPECT_EQ(g_lastArgument, 9);
  EXPECT_EQ(ObjectEventSlotCall(object, 0, 4, 0), 0x100000001LL) << "the 64-bit result";
  // PluginEventHandlerGet counts from 1, unlike ObjectEventSlotCall, which counts from 0. So 1
  // gives the handler in slot 0, and 0 gives null.
  EXPECT_EQ(PluginEventHandlerGet(object, 1), reinterpret_cast<void*>(&FirstHandler));
  EXPECT_EQ(PluginEventHandlerGet(object, 0), nullptr);
  Str missing(NewAscii("Gone"));
  ExpectChecks(1);
  // A name without a slot returns 0 and reports the single check announced above. The report's
  // detail is the prefix, the name and the suffix; for "Gone" that is 11 + 4 + 6 = 21 characters.
  EXPECT_EQ(PluginEventSlotInvoke(object, missing.get(), 1), 0);
  EXPECT_EQ(CheckCapture::Instance().reports.back().detail,
            std::string(kMissingEventPrefix) + "Gone" + kMissingEventSuffix);
  EXPECT_EQ(std::strlen(kMissingEventPrefix), 11u);
  EXPECT_EQ(std::strlen(kMissingEventSuffix), 6u);
  ObjectRelease(object);
}

TEST_F(PluginObjects, StringExport) {
  // "result" is what the export returns, "active" whether the record holds text, and "shared"
  // whether the record keeps the source string itself. They differ: a null string succeeds without
  // an active record, while an empty string fails.
  struct Row {
    const char* why;
    StringRecord* string;
    TextEncoding wanted;
    bool result, active, shared;
    std::string bytes;
  } rows[] = {
      {"null", nullptr, Encoding::UTF8, true, false, false, ""},
      {"empty in the wanted encoding: nothing retained", NewBytes("", Encoding::UTF8), Encoding::UTF8, false,
       false, false, ""},
      {"same encoding: the string's own bytes", NewBytes("abc", Encoding::UTF8), Encoding::UTF8, true, true,
       true, "abc"},
      {"other encoding: a copy", NewBytes("\xC3\xA9", Encoding::UTF8), Encoding::UTF16LE, true, true, false,
       std::string("\xE9\x00", 2)},
      {"empty in another encoding", NewBytes("", Encoding::ASCII), Encoding::UTF8, false, false, false, ""},
  };
  for (Row& row : rows) {
    // The count is taken before the export, so the checks below measure only what the export and
    // its release change.
    const int32_t countBefore = row.string ? row.string->count : 0;
    PluginStringExportRecord record{};
    EXPECT_EQ(PluginStringExport(row.string, row.wanted, &record) != 0, row.result) << row.why;
    EXPECT_EQ(record.active != 0, row.active) << row.why;
    EXPECT_EQ(record.source != nullptr, row.shared) << row.why;
    if (row.string) {
      // A shared export points at the string's own bytes and so must hold a reference on it. A
      // converted copy stands alone and leaves the source's count as it was.
      EXPECT_EQ(row.string->count, countBefore + (row.shared ? 1 : 0)) << row.why;
    }
    if (row.active) {
      // The length counts bytes, not characters. The two UTF-8 bytes C3 A9 are the character
      // U+00E9, which becomes E9 00 in UTF-16LE: length 2 again, with a zero byte that only a
      // comparison by length keeps.
      EXPECT_EQ(std::string(static_cast<const char*>(record.text), size_t(record.length)), row.bytes) << row.why;
      // The literal has three written zeros and its own terminator, so comparing four bytes stays
      // inside it. Four zeros are enough to end text of one-, two- or four-byte units.
      EXPECT_EQ(std::memcmp(static_cast<const char*>(record.text) + record.length, "\0\0\0", 4), 0)
          << row.why << ": four zero bytes follow";
      EXPECT_EQ(record.encoding, row.wanted);
    }
    // The release is called for every row, also where the export failed or gave an inactive
    // record, so it has to cope with both.
    PluginStringExportRelease(&record);
    // Only the null row expects false here: its export succeeds without an active record, and the
    // fields do not all end up at their cleared values. The two empty rows expect a cleared record
    // although nothing was exported.
    EXPECT_EQ(record.text == nullptr && record.length == 0 && record.encoding == 0xFFFF &&
                  record.source == nullptr && record.active == 0,
              row.active || !row.result)
        << row.why << ": released records are cleared";
    if (row.string) {
      EXPECT_EQ(row.string->count, countBefore) << row.why << ": the release balances";
    }
    // Drops the reference the row itself got when its string was made; the first row passes null.
    StringRelease(row.string);
  }
  ExpectChecks(2);
  EXPECT_FALSE(PluginStringExport(nullptr, Encoding::UTF8, nullptr));
  PluginStringExportRelease(nullptr);
}

TEST_F(PluginObjects, StringHelpers) {
  StringRecord* s = PluginStringFromBytes("hello", 5, Encoding::UTF8);
  EXPECT_STREQ(StringTextPointerForPlugin(s), "hello");
  // A Pascal string starts with its length byte, so "hello" gives 5 and a null string gives 0.
  EXPECT_EQ(StringPascalBuffer(s)[0], 5);
  EXPECT_STREQ(StringTextPointerForPlugin(nullptr), "");
  EXPECT_EQ(StringPascalBuffer(nullptr)[0], 0);
  // The string starts with one reference. The two different retains bring it to 3, and the two
  // factory releases take it back to 1, which the check after the conversion relies on.
  EXPECT_EQ(StringRetainForPlugin(s), s);
  PluginStringRetain(s);
  EXPECT_EQ(s->count, 3);
  StringReleaseViaFactory(s);
  StringReleaseViaFactory(s);
  StringEncodingSet(s, Encoding::Unknown);
  EXPECT_EQ(StringEncodingGet(s), Encoding::Unknown);
  EXPECT_EQ(StringEncodingGet(nullptr), Encoding::ASCII);
  // The encoding is put back before converting, because the conversion has to know what the source
  // bytes mean.
  StringEncodingSet(s, Encoding::UTF8);
  StringRecord* wide = PluginStringConvert(s, Encoding::UTF16LE);
  // Five characters of two bytes each make ten bytes. The length is given because the text
  // contains zero bytes.
  EXPECT_EQ(BytesOf(wide), std::string("h\0e\0l\0l\0o\0", 10));
  EXPECT_EQ(s->count, 1) << "the source is borrowed";
  StringRelease(wide);
  StringRelease(s);
  // A negative length counts as no bytes; a real, empty string record still comes back and has to
  // be released.
  StringRecord* unknown = PluginStringFromBytesUnknown("x", -4);
  EXPECT_EQ(StringByteLength(unknown), 0u);
  EXPECT_EQ(StringEncodingGet(unknown), Encoding::Unknown);
  StringRelease(unknown);
  EXPECT_EQ(BytesOf(Str(PluginFixedTextA()).get()).size(), 6u);
  EXPECT_EQ(BytesOf(Str(PluginFixedTextB()).get()).size(), 8u);
  EXPECT_EQ(PluginApiVersionGet(), 12);
  EXPECT_EQ(PluginTextEncodingQuery("utf-8"), Encoding::UTF8);
  EXPECT_EQ(PluginTextEncodingQuery("no-such-set"), Encoding::Unknown);
}

TEST_F(PluginObjects, ClassesByNameCacheMisses) {
  // This first lookup is part of the test: it stores the miss. Pushing the class afterwards no
  // longer changes the answer, neither for the lookup nor for making an instance by name.
  EXPECT_EQ(PluginClassByName("LateComer"), nullptr);
  RuntimeClassBuilder late("LateComer");
  ClassListPush(late.Build());
  EXPECT_EQ(PluginClassByName("LateComer"), nullptr) << "a miss stays a miss";
  EXPECT_EQ(PluginNewInstanceByName("LateComer"), nullptr);
  // The class belongs to the local builder, so it has to leave the class list before the builder
  // ends.
  ClassListRemove(late.Build());
  RuntimeClassBuilder cls("Present");
  ClassListPush(cls.Build());
  // Making the instance is what puts "Present" into the cache; the lookup in capitals below
  // depends on that earlier hit.
  RuntimeObject* made = PluginNewInstanceByName("Present");
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(PluginClassByName("PRESENT"), cls.Build()) << "once cached, any spelling finds it";
  RuntimeObject* like = PluginNewInstanceLike(made);
  EXPECT_EQ(like->cls, made->cls);
  EXPECT_EQ(PluginNewInstanceLike(nullptr), nullptr);
  ObjectRelease(like);
  ObjectRelease(made);
  ClassListRemove(cls.Build());
}

void Raises(void* argument) {
  *static_cast<int*>(argument) += 1;
  RaiseNilObject();
  RaiseOutOfBounds();  // a raise returns: the later one is what ended the call
}
// Adds 10 where Raises adds 1, so the sum of 11 below shows that each function ran exactly once.
void Returns(void* argument) { *static_cast<int*>(argument) += 10; }

TEST_F(PluginObjects, CallCatchingStopsEveryRaise) {
  int calls = 0;
  EXPECT_EQ(PluginCallCatching(&Returns, &calls), nullptr);
  RuntimeObject* caught = PluginCallCatching(&Raises, &calls);
  ASSERT_NE(caught, nullptr);
  EXPECT_STREQ(caught->cls->name, "OutOfBoundsException") << "the last raise ended the call";
  EXPECT_EQ(caught->count, 1) << "the plug-in owns the one reference";
  EXPECT_EQ(calls, 11);
  ObjectRelease(caught);
  // A null function gives null, the same answer as a call that raised nothing.
  EXPECT_EQ(PluginCallCatching(nullptr, nullptr), nullptr);
}

// The function called from generated code takes no arguments and its result is not passed on, so
// the caught exception travels through this global.
RuntimeObject* g_caught = nullptr;
void RaisesNil(void*) { RaiseNilObject(); }
void CatchingFromLibrary() { g_caught = PluginCallCatching(&RaisesNil, nullptr); }
RuntimeObject* g_innerResult = nullptr;
// The generated function returns the exception its handler took, or 0 when the handler was not
// entered. The value goes to a global because the guarded call accepts only functions returning
// void.
void RunsGenerated(void* code) { g_innerResult = reinterpret_cast<RuntimeObject*>(reinterpret_cast<CodeEntry>(code)()); }

TEST_F(PluginObjects, CallCatchingKeepsRaisesFromOuterHandlersButNotFromInnerOnes) {
  ExecutablePages pages(1);
  {
    // Generated code calls a plug-in that runs a raising call under guard:
    // the generated handler outside the guard never sees the exception.
    CodeEntry outer = MarkerFunction(pages, reinterpret_cast<const void*>(&CatchingFromLibrary));
    // The raise happens two levels further in: the generated code calls CatchingFromLibrary, which
    // runs RaisesNil under guard. The guard is nearer to the raise than the generated handler, so
    // it takes the exception and the marker stays 0.
    EXPECT_EQ(outer(), 0) << "the handler outside the guarded call was not entered";
    ASSERT_NE(g_caught, nullptr);
    EXPECT_STREQ(g_caught->cls->name, "NilObjectException");
    ObjectRelease(g_caught);
    g_caught = nullptr;
  }
  {
    // Generated code inside the guarded call handles its own raise.
    CodeEntry inner = MarkerFunction(pages, reinterpret_cast<const void*>(&RaiseNilObject));
    // Here the nesting is reversed: the guard surrounds RunsGenerated, which enters the generated
    // code, which raises. The generated handler is now the nearer one, so the guard has nothing to
    // return.
    EXPECT_EQ(PluginCallCatching(&RunsGenerated, reinterpret_cast<void*>(inner)), nullptr)
        << "nothing escaped the call";
    ASSERT_NE(g_innerResult, nullptr) << "the handler inside the call took the exception";
    EXPECT_EQ(g_innerResult->count, 1);
    ObjectRelease(g_innerResult);
    g_innerResult = nullptr;
  }
  // The range of generated code is cleared while the pages still exist; they go at the end of this
  // function, and the dispatcher must not take their old addresses for generated code later.
  ExceptionCodeRangeSet(nullptr, 0);
}

int g_ticks[2] = {0, 0};
// The timer's data pointer leads to the counter that belongs to it, so one callback serves both
// timers.
void Tick(void* data) { ++*static_cast<int*>(data); }
uint64_t g_milliseconds = 0;
uint64_t FakeMilliseconds() { return g_milliseconds; }

TEST_F(PluginObjects, TimersFireThroughTheYieldEntryAndGoOnce) {
  // The injected clock drives polling alone: the native timers (10 s) never
  // come due, and nothing here pumps messages.
  TickClockSource previous = TickClockSourceSet(&FakeMilliseconds);
  g_milliseconds = 1000000;
  g_ticks[0] = g_ticks[1] = 0;
  const int32_t countBefore = TimerArrayCount();
  // Periods are given in ticks of 1/60 second: 600 ticks are 10,000 ms and 900 ticks are 15,000
  // ms. Starting from 1,000,000, the timers are due at 1,010,000 and 1,015,000.
  const int32_t first = PluginTimerCreate(&Tick, 600, &g_ticks[0]);
  const int32_t second = PluginTimerCreate(&Tick, 900, &g_ticks[1]);
  EXPECT_EQ(second, first + 1);
  EXPECT_EQ(TimerArrayCount(), countBefore + 2);
  struct Step {
    uint64_t milliseconds;
    int first, second;
    const char* why;
  } const steps[] = {
      {1000000, 0, 0, "nothing fires when it is made"},
      {1009999, 0, 0, "one tick short of the first period"},
      {1010000, 1, 0, "the first timer's period has passed"},
      {1010000, 1, 0, "a timer fires once per period, however often the entry polls"},
      {1015000, 1, 1, "the second timer's period has passed"},
      {1020000, 2, 1, "one period after the first firing"},
  };
  // Each step sets an absolute time and polls once. At 1,009,999 only 599 whole ticks have passed,
  // so nothing fires. At 1,020,000 the first timer is due again, while the second waits until
  // 1,030,000.
  for (const Step& step : steps) {
    g_milliseconds = step.milliseconds;
    YieldEntry();
    EXPECT_EQ(g_ticks[0], step.first) << step.why;
    EXPECT_EQ(g_ticks[1], step.second) << step.why;
  }
  PluginTimerDestroy(first);
  // Destroying a timer a second time, or with a number never given out, must not disturb the
  // others; the array count below would show it.
  PluginTimerDestroy(first);
  PluginTimerDestroy(second);
  PluginTimerDestroy(12345678);
  EXPECT_EQ(TimerArrayCount(), countBefore);
  // A minute is six periods of the first timer, so a timer still alive would certainly fire in
  // this poll.
  g_milliseconds += 60000;
  YieldEntry();
  EXPECT_EQ(g_ticks[0], 2) << "a destroyed timer no longer fires";
  // The real clock comes back only after the last poll, which still depends on the fake one.
  TickClockSourceSet(previous);
}

TEST_F(PluginObjects, SmallServices) {
  void* chain[2] = {nullptr, nullptr};
  // The first word of a list node is the address of the next one, which is all that PluginListNext
  // reads.
  chain[0] = &chain[1];
  EXPECT_EQ(PluginListNext(chain), &chain[1]);
  EXPECT_EQ(PluginListNext(nullptr), nullptr);
  RuntimeClassBuilder cls("WithField");
  // 28 bytes are the 24-byte object header and one 32-bit field. That field is what lies at object
  // + 1.
  cls.Size(28);
  RuntimeObject* object = NewObject(cls.Build());
  *reinterpret_cast<uint32_t*>(object + 1) = 0xC0FFEE;
  EXPECT_EQ(PluginObjectFirstFieldGet(object), 0xC0FFEEu);
  EXPECT_EQ(PluginObjectFirstFieldGet(nullptr), 0u);
  ObjectRelease(object);
  EXPECT_FALSE(PluginDebuggerEnabled());
  PluginDebuggerEnabledQuerySet([] { return true; });
  EXPECT_TRUE(PluginDebuggerEnabled());
  // Null brings back the default answer; otherwise later tests in the process would see a
  // debugger.
  PluginDebuggerEnabledQuerySet(nullptr);
}

// ---- End to end ----------------------------------------------------------------------

// The application's side: a Widget whose compiled accessors keep their
// values in statics, and the Resized handler.
int32_t g_width = 0;
StringRecord* g_title = nullptr;
int32_t WidthGet(RuntimeObject*, uint32_t) { return g_width; }
void WidthSet(RuntimeObject*, uint32_t, int32_t value) { g_width = value; }
StringRecord* TitleGet(RuntimeObject*, uint32_t) {
  // The getter hands out a reference that the caller must release. The check on g_title's count at
  // the end of the test relies on this.
  StringRetainRecord(g_title);
  return g_title;
}
int32_t Area(RuntimeObject*, int32_t scale) { return g_width * scale; }
// Adding 1000 makes the result show that this handler ran and also which width it was given.
int64_t Resized(RuntimeObject*, uint32_t width, uint32_t) { return int64_t(width) + 1000; }

PropertyEntry Property(const char* name, const char* code, void* getter, void* setter) {
  CompiledPropertyEntry e{};
  e.name = name;
  e.typeCode = code;
  e.getter = getter;
  e.setter = setter;
  PropertyEntry entry;
  // The two structures describe the same entry, so the bytes are copied across. This needs the
  // same layout in both, and a CompiledPropertyEntry at least as large as a PropertyEntry.
  std::memcpy(&entry, &e, sizeof entry);
  return entry;
}

template <typename T>
T Export(const PluginNode* node, const char* name) {
  return reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(node->module), name)));
}

void* Symbol(const char* name) { return PluginSymbolFind(NewAscii(name)); }

TEST(PluginEndToEnd, APluginClassUsedByTheApplicationAndApplicationObjectsUsedByThePlugin) {
  // The compiled application's classes: the plug-in's Gadget and its own Widget.
  RuntimeClassBuilder gadget("Gadget");
  // The size leaves four bytes after the 24-byte header for the plug-in's own data. The event has
  // no handler here, but its slot has to exist for the plug-in's registration to find it.
  gadget.Size(28).Event("Changed");
  RuntimeClassBuilder widget("Widget");
  widget.Event("Resized", reinterpret_cast<void*>(&Resized));
  widget.Property(Property("Width", "i4", reinterpret_cast<void*>(&WidthGet), reinterpret_cast<void*>(&WidthSet)));
  widget.Property(Property("Title", "s", reinterpret_cast<void*>(&TitleGet), nullptr));
  widget.Method("Area", reinterpret_cast<void*>(&Area));
  RuntimeClass* widgetClass = widget.Build();
  // The plug-in finds Area by its declaration, so the entry needs a signature: one Integer taken,
  // one Integer returned.
  widgetClass->methods[0].signature = "m|i4|i4";
  // Both classes must be listed before the plug-in is loaded, because registration matches the
  // plug-in's Gadget with the application's and writes its data offset and event slot back.
  ClassListPush(gadget.Build());
  ClassListPush(widgetClass);

  TempTree tree;
  ASSERT_TRUE(CopyFileW(BesideTheTest(L"tp_classes.dll").c_str(), tree.Path(L"classes.dll").c_str(), FALSE));
  FileSystemItem* item = NativeFileItemNew(OwnedString::Adopt(NewUtf8(tree.PathUTF8(L"classes.dll"))), false,
                                           false, nullptr);
  const size_t checksBefore = CheckCount();
  PluginNode* node = PluginLoadFromFile(item);
  // The loader only borrows the item, so it can go as soon as the load returns, even before the
  // result is checked.
  delete item;
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(CheckCount(), checksBefore + 1) << "the global method registered before the table";
  EXPECT_EQ(node->apiLevel, 4);

  // What registration wrote back, and what the application resolves.
  EXPECT_EQ(Export<int32_t (*)()>(node, "TpGadgetDataOffset")(), 24);
  EXPECT_EQ(Export<int32_t (*)()>(node, "TpGadgetEventSlot")(), 0);
  using Triple = int32_t (*)(int32_t);
  auto triple = reinterpret_cast<Triple>(Symbol("Function Triple(n As Integer) As Integer"));
  ASSERT_NE(triple, nullptr);
  EXPECT_EQ(triple(4), 12) << "level-1 functions come from the function table";
  // For a constant the symbol's "address" is the value itself, so it is turned into a number and
  // never followed.
  EXPECT_EQ(reinterpret_cast<intptr_t>(Symbol("Gadget.#Const.Max")), 99);

  // Loading and the symbol lookups may have filled the cache. It is emptied before the counts are
  // taken, and again before they are compared, so that both see the same state.
  PluginClassCacheReset();
  const int32_t objectsBefore = ObjectLiveCount();
  const int32_t stringsBefore = StringLiveRecordCount();
  StringRecord* maker = NewAscii("gadgetmaker");
  // The factory is asked for in lower case, so its name is matched without regard to case. The
  // size 5 ends up as the gadget's level, and the caller keeps its own reference on the name.
  auto* g = static_cast<RuntimeObject*>(NamedFactoryCreate(&maker, nullptr, 5));
  StringRelease(maker);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->cls, gadget.Build());
  auto levelGet = reinterpret_cast<int32_t (*)(RuntimeObject*)>(Symbol("Gadget.Level#Get"));
  auto levelSet = reinterpret_cast<void (*)(RuntimeObject*, int32_t)>(Symbol("Gadget.Level#Set"));
  auto twice = reinterpret_cast<int32_t (*)(RuntimeObject*, int32_t)>(
      Symbol("Gadget.Function Twice(n As Integer) As Integer"));
  ASSERT_TRUE(levelGet && levelSet && twice);
  EXPECT_EQ(levelGet(g), 5) << "the factory stored its size in the plug-in's data";
  levelSet(g, 8);
  EXPECT_EQ(levelGet(g), 8);
  // Index 6 of 32-bit words is byte 24, the offset the plug-in reported above. This shows that the
  // setter wrote into the object itself.
  EXPECT_EQ(reinterpret_cast<int32_t*>(g)[6], 8) << "the data begins after the 24-byte header";
  EXPECT_EQ(twice(g, 21), 42);
  ObjectRelease(g);
  EXPECT_EQ(Export<int32_t (*)()>(node, "TpMakeByName")(), 1);

  // The plug-in works with an application object.
  g_width = 7;
  g_title = NewAscii("Hi");
  RuntimeObject* w = NewObject(widgetClass);
  char title[32] = {};
  int32_t area = 0;
  const int32_t result = Export<int32_t (*)(void*, char*, int32_t*)>(node, "TpExercise")(w, title, &area);
  // The width starts at 7 and the plug-in doubles it to 14, so the handler returns 14 + 1000 =
  // 1014. The area of 140 is the same new width times a scale of 10, so the method ran after the
  // property was set.
  EXPECT_EQ(result, 1014) << "the Resized handler saw the doubled width";
  EXPECT_EQ(g_width, 14);
  EXPECT_EQ(area, 140);
  EXPECT_STREQ(title, "Hi");
  EXPECT_EQ(g_title->count, 1) << "every string the plug-in took was released";
  // The plug-in must also give back every reference it took on the object; only the test's own is
  // left.
  EXPECT_EQ(w->count, 1);
  ObjectRelease(w);
  // The test's own title goes before the counts are compared, since it was made after
  // stringsBefore was taken.
  StringRelease(g_title);
  g_title = nullptr;
  // The caches keep what they learnt (names, type names) for the process.
  PropertyCacheReset();
  PluginClassCacheReset();
  EXPECT_EQ(ObjectLiveCount(), objectsBefore);
  EXPECT_EQ(StringLiveRecordCount(), stringsBefore) << "strings balance across the plug-in's work";

  // The classes end with their local builders, so they have to leave the process-wide list first.
  ClassListRemove(gadget.Build());
  ClassListRemove(widgetClass);
  PluginClassCacheReset();
}

}  // namespace
