// Exception dispatch: the FDE registry, the handler-marker scan, the frame
// walk's stop rules, and raises from the library that reach handlers and
// landing pads in machine code, with the references counted throughout.
//
// No RaiseCapture here: the capture hook would bypass the walk.
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "values/arrays/array.h"
#include "core/image/code_image.h"
#include "core/exceptions/exception_classes.h"
#include "core/exceptions/exception_dispatch.h"
#include "core/threads/thread.h"
#include "shell/app/unhandled_exception.h"
#include "tests/support/harness.h"
#include "tests/support/temp_image_file.h"
#include "tests/core/exceptions/exception_builder.h"
#include "tools/imagetool/image_writer.h"

namespace {

// ---- Library frames between generated code and the raise ----------------------

// What the library layers saw: each returns its neutral value (0) at once
// after a raise, as every library function does.
int g_layerReturns = 0;
RuntimeObject* g_toRaise = nullptr;

extern "C" __attribute__((noinline)) int32_t LayerRaisingNil() noexcept {
  const uint32_t mark = RaiseMark();
  RaiseNilObject();
  if (RaisedSince(mark)) {
    ++g_layerReturns;
    return 0;
  }
  return 42;
}

extern "C" __attribute__((noinline)) int32_t LayerTwoDeep() noexcept {
  const uint32_t mark = RaiseMark();
  int32_t result = LayerRaisingNil();
  if (RaisedSince(mark)) {
    ++g_layerReturns;
    return 0;
  }
  return result + 1;
}

// Raises g_toRaise (borrowed) as RaiseException does for generated code.
extern "C" __attribute__((noinline)) int32_t LayerRaisingGiven() noexcept {
  const uint32_t mark = RaiseMark();
  RtRaiseException(g_toRaise);
  if (RaisedSince(mark)) {
    ++g_layerReturns;
    return 0;
  }
  return 42;
}

RuntimeObject* NewException(ClassDescriptor& descriptor) {
  RuntimeObject* exception = nullptr;
  ClassNewInstance(&descriptor, &exception);
  return exception;
}

// Holds a reference to every exception it was asked about: dispatch drops
// its own once the decision is made, and the test reads them afterwards.
struct UnhandledLog {
  std::vector<RuntimeObject*> asked;
  RtBool answer = 0;
  void Clear() {
    for (RuntimeObject* exception : asked) ObjectRelease(exception);
    asked.clear();
  }
};

RtBool CountUnhandled(RuntimeObject* exception, void* context) {
  auto* log = static_cast<UnhandledLog*>(context);
  ObjectRetain(exception);
  log->asked.push_back(exception);
  EXPECT_TRUE(InExceptionEvent());
  return log->answer;
}

class DispatchTest : public LeakCheckedTest {
 protected:
  void SetUp() override {
    LeakCheckedTest::SetUp();
    MainThreadRecordInit();
    g_layerReturns = 0;
    entriesAtStart_ = FrameEntryCount();
    UnhandledExceptionHandlerSet(&CountUnhandled, &unhandled_);
  }
  void TearDown() override {
    UnhandledExceptionHandlerSet(nullptr, nullptr);
    unhandled_.Clear();
    ExceptionCodeRangeSet(nullptr, 0);
    ExceptionCodeImageSet(nullptr);
    EXPECT_EQ(FrameEntryCount(), entriesAtStart_) << "a test left an FDE registered";
    EXPECT_EQ(PendingExceptionPeek(), nullptr) << "an exception was left pending";
    LeakCheckedTest::TearDown();
  }
  UnhandledLog unhandled_;
  uint32_t entriesAtStart_ = 0;
};


// ---- Registry -------------------------------------------------------------------

struct FindCase {
  const char* why;
  intptr_t offset;  // from the start of the functions
  int expected;     // 0 none, 1 entry A, 2 entry B
};

TEST_F(DispatchTest, RegistryFindsCoveringEntriesInRegistrationOrder) {
  ExecutablePages pages(1);
  const uintptr_t start = uintptr_t(pages.base()) + 0x100;
  ByteWriter w(pages.base() + 0x800);
  uint8_t* cie = WriteCie(w, "zR");
  uint8_t* a = WriteFde(w, cie, start, 0x40);
  uint8_t* b = WriteFde(w, cie, start, 0x40);  // the same function: order decides
  const uint8_t* entries[] = {nullptr, a, b};

  FrameEntryRegister(a);
  FrameEntryRegister(b);
  FrameEntryRegister(a);
  FrameEntryRegister(nullptr);  // ignored
  EXPECT_EQ(FrameEntryCount(), entriesAtStart_ + 3);
  const FindCase cases[] = {
      {"the function start", 0, 1},
      {"start + range: the end is inclusive", 0x40, 1},
      {"one before the start", -1, 0},
      {"one past start + range", 0x41, 0},
  };
  for (const FindCase& c : cases)
    EXPECT_EQ(FrameEntryFind(start + c.offset), entries[c.expected]) << c.why;

  // Removing A once leaves B, A: B is now found first.
  FrameEntryUnregister(a);
  EXPECT_EQ(FrameEntryCount(), entriesAtStart_ + 2);
  EXPECT_EQ(FrameEntryFind(start), b);
  FrameEntryUnregister(pages.base());  // never registered: no change
  EXPECT_EQ(FrameEntryCount(), entriesAtStart_ + 2);
  FrameEntryUnregister(b);
  EXPECT_EQ(FrameEntryFind(start), a);
  FrameEntryUnregister(a);
  EXPECT_EQ(FrameEntryFind(start), nullptr);
}

TEST_F(DispatchTest, LandingPadFindTakesTheFirstCoveringCallSite) {
  ExecutablePages pages(1);
  const uintptr_t f = uintptr_t(pages.base());
  ByteWriter w(pages.base() + 0x800);
  uint8_t* cie = WriteCie(w, "zPLR");
  uint8_t* lsda = WriteLsda(w, {{0x00, 0x10, 0x40}, {0x10, 0x10, 0x50}, {0x30, 0x08, 0}});
  uint8_t* fde = WriteFde(w, cie, f, 0x60, true, uintptr_t(lsda));
  EXPECT_EQ(LandingPadFind(fde, f + 0x08), f + 0x40);
  EXPECT_EQ(LandingPadFind(fde, f + 0x10), f + 0x40) << "the end of a call site is inclusive";
  EXPECT_EQ(LandingPadFind(fde, f + 0x11), f + 0x50);
  EXPECT_EQ(LandingPadFind(fde, f + 0x34), f) << "a pad of 0 is the function start";
  EXPECT_EQ(LandingPadFind(fde, f + 0x28), 0u) << "between call sites";
}

// ---- Handler markers ------------------------------------------------------------------

struct MarkerCase {
  const char* why;
  std::vector<uint8_t> code;
  bool found;
  int16_t offset;
  size_t handler;  // index in code
};

// E9 rel32, the marker word, 2 pad bytes, the variable offset.
std::vector<uint8_t> Block(uint32_t marker, int16_t offset = 0, uint8_t opcode = 0xE9) {
  std::vector<uint8_t> b = {opcode, 0x10, 0, 0, 0};
  for (int i = 0; i < 4; ++i) b.push_back(uint8_t(marker >> (8 * i)));
  b.push_back(0);
  b.push_back(0);
  b.push_back(uint8_t(offset));
  b.push_back(uint8_t(uint16_t(offset) >> 8));
  return b;
}

std::vector<uint8_t> Join(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

TEST_F(DispatchTest, HandlerMarkerScanFollowsNestingAndStopsAtTheFunctionEnd) {
  const std::vector<uint8_t> body = {0xB8, 1, 0, 0, 0, 0xC9, 0xC3};  // handler: mov eax,1; leave; ret
  const std::vector<uint8_t> nops = {0x90, 0x90};
  const std::vector<uint8_t> inner = {0xB8, 2, 0, 0, 0};  // an inner handler that carries on
  const MarkerCase cases[] = {
      {"a simple 1041 after two instructions", Join({nops, Block(1041, -8), body}), true, -8, 15},
      {"nested 1042/1041/1043/1041: the inner handler is skipped",
       Join({Block(1042), Block(1041, -4), inner, Block(1043), Block(1041, -12), body}), true, -12,
       13 + 13 + 5 + 13 + 13},
      {"a 1043 at depth 0 leaves the depth at 0",
       Join({Block(1043), Block(1041, -8), body}), true, -8, 26},
      {"a 1041 after leave; ret is never reached",
       Join({nops, {0xC9, 0xC3}, Block(1041, -8), body}), false, 0, 0},
      {"a 1041 after pop ebp; ret is never reached", Join({{0x5D, 0xC3}, Block(1041, -8), body}),
       false, 0, 0},
      {"a 1041 after pop ebp; ret 4 belongs to the next function",
       Join({{0x5D, 0xC2, 0x04, 0x00}, Block(1041, -8), body}), false, 0, 0},
      {"a 1041 after leave; ret 8 belongs to the next function",
       Join({nops, {0xC9, 0xC2, 0x08, 0x00}, Block(1041, -8), body}), false, 0, 0},
      {"E9 followed by another word is passed", Join({{0xE9, 0, 0, 0, 0, 0x90, 0x90, 0x90, 0x90},
                                                       Block(1041, 4), body}),
       true, 4, 22},
      {"EB followed by another word is passed (2 bytes from the opcode)",
       Join({{0xEB, 0x02, 0x90, 0x90, 0x90, 0x90, 0x90, 0x90, 0x90}, Block(1041, -8), body}), true,
       -8, 22},
      {"a short-jump marker block (EB) counts too", Join({Block(1041, -8, 0xEB), body}), true, -8,
       13},
      {"no marker before the end of the code", Join({nops, nops, nops}), false, 0, 0},
      {"a marker block cut off by the end of the code", Join({nops, Block(1041, -8)}), false, 0, 0},
  };
  ExecutablePages pages(1, /*guard=*/true);
  for (const MarkerCase& c : cases) {
    // The code ends right before a page that faults: the scan must stop at
    // the end of the code.
    uint8_t* at = pages.Tail(c.code.size());
    std::memcpy(at, c.code.data(), c.code.size());
    int16_t offset = 0x7777;
    const uint8_t* handler = nullptr;
    bool found = HandlerMarkersScanIn(at, at + c.code.size(), &offset, &handler);
    EXPECT_EQ(found, c.found) << c.why;
    if (found && c.found) {
      EXPECT_EQ(offset, c.offset) << c.why;
      EXPECT_EQ(handler, at + c.handler) << c.why;
    }
  }
}

TEST_F(DispatchTest, ScanOfTheLoadedImageIsBoundedByItsCodeAndItsSymbols) {
  // Two functions; the first ends in a tail jump, which is no end the scan
  // knows, so only the symbol of the second function bounds it.
  imagetool::ImageWriter w;
  imagetool::CodeWriter& c = w.code();
  w.AddSymbol(0, "First");
  c.PushEbp();
  c.MovEbpEsp();
  c.XorEaxEax();
  c.PopEbp();
  c.Bytes({0xE9, 0x00, 0x00, 0x00, 0x00});
  const uint32_t second = uint32_t(c.size());
  w.AddSymbol(second, "Second");
  c.PushEbp();
  c.MovEbpEsp();
  auto h = c.HandlerBegin(-8);
  c.MovEaxImm32(1);
  c.Leave();
  c.Ret();
  c.HandlerEnd(h);
  c.XorEaxEax();
  c.Leave();
  c.Ret();
  CodeImage loaded;
  CodeImage* main = &loaded;
  {
    TempImageFile file(w.Serialize(), 0);
    ASSERT_TRUE(CodeImageLoadFrom(main, file.path, file.offset, nullptr));
  }
  ExceptionCodeImageSet(main);
  uint8_t* code = CodeImageCodeBase(main);

  EXPECT_TRUE(CodeImageContains(uintptr_t(code)));
  EXPECT_TRUE(CodeImageContains(uintptr_t(code) + CodeImageCodeSize(main) - 1));
  EXPECT_FALSE(CodeImageContains(uintptr_t(code) + CodeImageCodeSize(main)));
  EXPECT_FALSE(CodeImageContains(uintptr_t(code) - 1));

  int16_t offset = 0;
  const uint8_t* handler = nullptr;
  EXPECT_FALSE(HandlerMarkersScan(code + 2, &offset, &handler))
      << "the scan from the first function must not take the second one's handler";
  EXPECT_TRUE(HandlerMarkersScan(code + second + 3, &offset, &handler));
  EXPECT_EQ(offset, -8);
  EXPECT_EQ(handler, code + second + 3 + 13);
  EXPECT_FALSE(HandlerMarkersScan(code - 16, &offset, &handler)) << "outside the code";
  ExceptionCodeImageSet(nullptr);
  EXPECT_FALSE(CodeImageContains(uintptr_t(code))) << "the main image is empty";
}

// ---- The walk's stop rules --------------------------------------------------------------

struct ChainCase {
  const char* why;
  // Frames as word indexes into a fake stack; each frame's first word gets
  // the address of the next index (or the raw value when `raw`).
  std::vector<int> frames;
  int last;           // what the last frame's saved frame pointer points at (-1: null)
  uintptr_t rawLast;  // used when last == -2
  bool handled;
};

TEST_F(DispatchTest, WalkEndsWithNotFoundOnEveryBrokenChain) {
  ExecutablePages pages(1);
  // A function whose landing pad takes every return address inside it.
  const uintptr_t f = uintptr_t(pages.base());
  ByteWriter w(pages.base() + 0x800);
  uint8_t* cie = WriteCie(w, "zPLR");
  uint8_t* lsda = WriteLsda(w, {{0, 0x40, 0x40}});
  uint8_t* fde = WriteFde(w, cie, f, 0x80, true, uintptr_t(lsda));

  // The fake stack ends right before a page that faults: a walk that read
  // past its limit would crash.
  ExecutablePages stackPage(1, /*guard=*/true);
  uintptr_t* stack = reinterpret_cast<uintptr_t*>(stackPage.Tail(64 * sizeof(uintptr_t)));
  const uintptr_t limit = uintptr_t(&stack[64]);
  auto at = [&](int i) { return uintptr_t(&stack[i]); };
  const ChainCase cases[] = {
      {"downward: the caller frame lies below the frame", {10}, 4, 0, false},
      {"pointing at itself", {10}, 10, 0, false},
      {"the caller's two words would pass the limit", {10}, 63, 0, false},
      {"the caller is the limit itself", {10}, -3, 0, false},
      {"null", {10, 20}, -1, 0, false},
      {"a misaligned caller", {10}, -2, 0, false},
      {"a sound chain up to a frame of the registered function", {10, 20, 30}, 40, 0, true},
  };
  FrameEntryRegister(fde);
  for (const ChainCase& c : cases) {
    std::fill(stack, stack + 64, uintptr_t(0));
    for (size_t i = 0; i < c.frames.size(); ++i) {
      int frame = c.frames[i];
      uintptr_t next;
      if (i + 1 < c.frames.size()) next = at(c.frames[i + 1]);
      else if (c.last == -1) next = 0;
      else if (c.last == -2) next = at(30) + 2;
      else if (c.last == -3) next = limit;
      else next = at(c.last);
      stack[frame] = next;
      stack[frame + 1] = 0x1000;  // a return address nobody handles ...
    }
    // ... except, in the sound chain, the one of the frame below the last.
    if (c.handled) stack[c.frames.back() + 1] = f + 0x10;
    RuntimeObject* exception = NewException(NilObjectExceptionDescriptor);
    EXPECT_EQ(StackWalkFrom(&stack[c.frames[0]], limit, exception), c.handled) << c.why;
    if (c.handled) {
      EXPECT_EQ(stack[c.frames.back() + 1], f + 0x40) << "the saved return address now leads to the pad";
      RuntimeObject* taken = PendingExceptionTake();
      EXPECT_EQ(taken, exception);
      ObjectRelease(taken);
    }
    ObjectRelease(exception);
  }
  FrameEntryUnregister(fde);
}

// ---- Raises that reach generated code ------------------------------------------------------

TEST_F(DispatchTest, NilObjectRaiseArrivesAtTheMarkerHandlerPastLibraryFrames) {
  ExecutablePages pages(1);
  CodeEntry run = MarkerFunction(pages, reinterpret_cast<const void*>(&LayerTwoDeep));
  const int32_t objects = ObjectLiveCount();
  auto* exception = reinterpret_cast<RuntimeObject*>(run());
  ASSERT_NE(exception, nullptr) << "control did not reach the handler";
  EXPECT_EQ(g_layerReturns, 2) << "both library frames returned normally after the raise";
  EXPECT_TRUE(ObjectIsA(exception, &NilObjectExceptionClass));
  EXPECT_EQ(exception->count, 1) << "the handler's variable holds the only reference";
  EXPECT_EQ(ObjectLiveCount(), objects + 1);
  EXPECT_TRUE(unhandled_.asked.empty());
  ObjectRelease(exception);
}

TEST_F(DispatchTest, GeneratedCodeCallingTheRaiserDirectlyIsRedirected) {
  // The image tool's code, linked to the library's own raiser.
  class LinkedImage : public CodeImage {
   public:
    void* SymbolAddress(const char* name) noexcept override {
      if (std::strcmp(name, "RaiseNilObject") == 0) return reinterpret_cast<void*>(&RaiseNilObject);
      return nullptr;
    }
  } image;
  imagetool::ImageWriter w;
  imagetool::CodeWriter& c = w.code();
  c.PushEbp();
  c.MovEbpEsp();
  c.SubEsp(16);
  c.MovEbpDispImm32(-8, 0);
  c.CallLib("RaiseNilObject");
  auto h = c.HandlerBegin(-8);
  c.MovEaxEbpDisp(-8);
  c.Leave();
  c.Ret();
  c.HandlerEnd(h);
  c.XorEaxEax();
  c.Leave();
  c.Ret();
  {
    TempImageFile file(w.Serialize(), 0);
    ASSERT_TRUE(CodeImageLoadFrom(&image, file.path, file.offset, nullptr));
  }
  ExceptionCodeRangeSet(image.CodeBase(), image.CodeSize());

  auto* exception = reinterpret_cast<RuntimeObject*>(reinterpret_cast<CodeEntry>(image.CodeBase())());
  ASSERT_NE(exception, nullptr);
  EXPECT_TRUE(ObjectIsA(exception, &NilObjectExceptionClass));
  EXPECT_EQ(exception->count, 1);
  ObjectRelease(exception);
}

TEST_F(DispatchTest, OutOfBoundsArrayAccessArrivesAtTheHandler) {
  RuntimeArray* array = ArrayNew1(kArrayKindInt32, 2);
  ASSERT_NE(array, nullptr);
  ExecutablePages pages(1);
  CodeWriter32 c(pages.base());
  c.Prologue(16);
  c.ZeroLocal(-8);
  c.U8(0x6A);  // push 5
  c.U8(5);
  c.U8(0x68);  // push array
  c.U32(uint32_t(uintptr_t(array)));
  c.CallAbsolute(reinterpret_cast<const void*>(&ArrayGetValue));
  c.Bytes({0x83, 0xC4, 0x08});  // add esp, 8
  uint8_t* h = c.HandlerBegin(-8);
  c.MovEaxLocal(-8);
  c.LeaveRet();
  c.HandlerEnd(h);
  c.MovEaxImm(0);
  c.LeaveRet();
  ExceptionCodeRangeSet(pages.base(), uint32_t(c.here() - pages.base()));

  auto* exception = reinterpret_cast<RuntimeObject*>(reinterpret_cast<CodeEntry>(pages.base())());
  ASSERT_NE(exception, nullptr);
  EXPECT_TRUE(ObjectIsA(exception, &OutOfBoundsExceptionClass));
  EXPECT_EQ(exception->count, 1);
  ObjectRelease(exception);
  ArrayRelease(array);
}

TEST_F(DispatchTest, RaiserKeepsItsReferenceAndTheHandlerGetsItsOwn) {
  ExecutablePages pages(1);
  g_toRaise = NewException(InvalidArgumentExceptionDescriptor);
  CodeEntry run = MarkerFunction(pages, reinterpret_cast<const void*>(&LayerRaisingGiven));
  auto* exception = reinterpret_cast<RuntimeObject*>(run());
  EXPECT_EQ(exception, g_toRaise);
  EXPECT_EQ(g_toRaise->count, 2) << "the test's own reference and the handler's";
  ObjectRelease(exception);
  ObjectRelease(g_toRaise);
  g_toRaise = nullptr;
}

TEST_F(DispatchTest, HandlerWithoutVariableLeavesNoReferenceBehind) {
  ExecutablePages pages(1);
  CodeEntry run = MarkerFunction(pages, reinterpret_cast<const void*>(&LayerRaisingNil), 0);
  // Nobody got the exception: the leak check sees that it was freed.
  EXPECT_EQ(run(), 1) << "control did not reach the handler";
  EXPECT_EQ(g_layerReturns, 1);
  EXPECT_TRUE(unhandled_.asked.empty());
}

// A function with a registered FDE whose landing pad returns what
// PendingExceptionTake gives; without a raise it returns 0.
struct PadFunction {
  CodeEntry run;
  uint8_t* fde;
};

PadFunction LandingPadFunction(ExecutablePages& pages, const void* target, bool withPad = true) {
  CodeWriter32 c(pages.base());
  c.Prologue(8);
  const uint32_t siteStart = uint32_t(c.here() - pages.base());
  const uintptr_t ret = c.CallAbsolute(target);
  const uint32_t siteLength = uint32_t(ret - uintptr_t(pages.base())) - siteStart;
  c.MovEaxImm(0);
  c.LeaveRet();
  const uint32_t pad = uint32_t(c.here() - pages.base());
  c.CallAbsolute(reinterpret_cast<const void*>(&PendingExceptionTake));
  c.LeaveRet();
  const uint32_t size = uint32_t(c.here() - pages.base());

  ByteWriter w(pages.base() + 0x800);
  uint8_t* cie = WriteCie(w, "zPLR");
  uint8_t* lsda = WriteLsda(w, {{siteStart, siteLength, withPad ? pad : 0}});
  uint8_t* fde = WriteFde(w, cie, uintptr_t(pages.base()), size, true, uintptr_t(lsda));
  FrameEntryRegister(fde);
  return {reinterpret_cast<CodeEntry>(pages.base()), fde};
}

TEST_F(DispatchTest, LandingPadTakesItsExceptionFromThePendingSlot) {
  ExecutablePages pages(1);
  PadFunction f = LandingPadFunction(pages, reinterpret_cast<const void*>(&LayerTwoDeep));
  auto* exception = reinterpret_cast<RuntimeObject*>(f.run());
  FrameEntryUnregister(f.fde);
  ASSERT_NE(exception, nullptr) << "control did not reach the landing pad";
  EXPECT_TRUE(ObjectIsA(exception, &NilObjectExceptionClass));
  EXPECT_EQ(exception->count, 1) << "the pad received the pending slot's reference";
  EXPECT_EQ(PendingExceptionPeek(), nullptr) << "the slot is empty once taken";
  EXPECT_EQ(g_layerReturns, 2);
  ObjectRelease(exception);
}

TEST_F(DispatchTest, CallSiteWithoutPadLeavesTheExceptionUnhandled) {
  ExecutablePages pages(1);
  PadFunction f = LandingPadFunction(pages, reinterpret_cast<const void*>(&LayerRaisingNil),
                                     /*withPad=*/false);
  EXPECT_EQ(f.run(), 0) << "the code after the call runs";
  FrameEntryUnregister(f.fde);
  ASSERT_EQ(unhandled_.asked.size(), 1u);
  EXPECT_TRUE(ObjectIsA(unhandled_.asked[0], &NilObjectExceptionClass));
}

TEST_F(DispatchTest, RegisteredFunctionWithoutACallSiteForTheAddressIsReported) {
  ExecutablePages pages(1);
  CodeWriter32 c(pages.base());
  c.Prologue(8);
  c.CallAbsolute(reinterpret_cast<const void*>(&LayerRaisingNil));
  c.MovEaxImm(7);
  c.LeaveRet();
  ByteWriter w(pages.base() + 0x800);
  uint8_t* cie = WriteCie(w, "zPLR");
  uint8_t* lsda = WriteLsda(w, {{0x100, 4, 0x110}});  // covers nothing of the call
  uint8_t* fde = WriteFde(w, cie, uintptr_t(pages.base()), 0x200, true, uintptr_t(lsda));
  FrameEntryRegister(fde);
  EXPECT_EQ(reinterpret_cast<CodeEntry>(pages.base())(), 7);
  FrameEntryUnregister(fde);
  ExpectChecks(1);
  EXPECT_EQ(unhandled_.asked.size(), 1u);
}

TEST_F(DispatchTest, OverwrittenPendingExceptionIsReleased) {
  RuntimeObject* first = NewException(NilObjectExceptionDescriptor);
  RuntimeObject* second = NewException(OutOfBoundsExceptionDescriptor);
  ExecutablePages pages(1);
  ByteWriter w(pages.base() + 0x800);
  uint8_t* cie = WriteCie(w, "zPLR");
  uint8_t* lsda = WriteLsda(w, {{0, 0x20, 0x30}});
  uint8_t* fde = WriteFde(w, cie, uintptr_t(pages.base()), 0x40, true, uintptr_t(lsda));
  FrameEntryRegister(fde);
  uintptr_t slot = 0;
  EXPECT_TRUE(ExceptionDispatchToFrame(uintptr_t(pages.base()) + 8, &slot, first));
  EXPECT_EQ(slot, uintptr_t(pages.base()) + 0x30);
  EXPECT_EQ(first->count, 2);
  EXPECT_TRUE(ExceptionDispatchToFrame(uintptr_t(pages.base()) + 8, &slot, second));
  EXPECT_EQ(first->count, 1) << "the pending slot let go of the exception no pad took";
  FrameEntryUnregister(fde);
  RuntimeObject* taken = PendingExceptionTake();
  EXPECT_EQ(taken, second);
  ObjectRelease(taken);
  ObjectRelease(first);
  ObjectRelease(second);
}

// ---- No handler --------------------------------------------------------------------------

struct UnhandledCase {
  const char* why;
  ClassDescriptor* descriptor;  // null: a null exception
  bool asked;
  RtBool answer;
  RtBool handled;
};

TEST_F(DispatchTest, UnhandledDecisionAsksTheApplicationOnlyForOrdinaryExceptions) {
  const UnhandledCase cases[] = {
      {"an ordinary exception goes to the application, which handles it",
       &NilObjectExceptionDescriptor, true, 1, 1},
      {"... or does not", &KeyNotFoundExceptionDescriptor, true, 0, 0},
      {"the quit request is not handled and the application is not asked",
       &QuitExceptionDescriptor, false, 1, 0},
      {"the second control-flow exception is handled without asking",
       &ControlFlowExceptionDescriptor, false, 0, 1},
      {"a null exception is asked about", nullptr, true, 1, 1},
  };
  for (const UnhandledCase& c : cases) {
    RuntimeObject* exception = c.descriptor ? NewException(*c.descriptor) : nullptr;
    unhandled_.Clear();
    unhandled_.answer = c.answer;
    EXPECT_EQ(AppUnhandledException(exception), c.handled) << c.why;
    EXPECT_EQ(unhandled_.asked.size(), c.asked ? 1u : 0u) << c.why;
    EXPECT_FALSE(InExceptionEvent());

    // Through a real raise with no handler anywhere on the stack: the same
    // decision, and the dispatch's reference is dropped afterwards (the
    // recorder keeps one of its own).
    unhandled_.Clear();
    const int32_t count = exception ? exception->count : 0;
    RtRaiseException(exception);
    EXPECT_EQ(unhandled_.asked.size(), c.asked ? 1u : 0u) << c.why;
    if (exception) {
      EXPECT_EQ(exception->count, count + (c.asked ? 1 : 0)) << c.why;
    }
    unhandled_.Clear();
    ObjectRelease(exception);
  }
}

// The application's handler raises again while it handles the event, and
// that exception is not handled either: the nested event must not end the
// outer one.
struct NestedEvent {
  int calls = 0;
  bool inEventAfterNested = false;
  bool inEventInNested = false;
};

RtBool RaiseFromTheEvent(RuntimeObject*, void* context) {
  auto* log = static_cast<NestedEvent*>(context);
  if (++log->calls == 1) {
    LayerRaisingNil();
    log->inEventAfterNested = InExceptionEvent();
  } else {
    log->inEventInNested = InExceptionEvent();
  }
  return 1;
}

TEST_F(DispatchTest, RaiseInsideTheUnhandledEventKeepsTheOuterEventFlagged) {
  NestedEvent log;
  UnhandledExceptionHandlerSet(&RaiseFromTheEvent, &log);
  EXPECT_EQ(LayerRaisingNil(), 0);
  EXPECT_EQ(log.calls, 2) << "the nested exception reached the application too";
  EXPECT_TRUE(log.inEventInNested);
  EXPECT_TRUE(log.inEventAfterNested) << "the outer handler is still running the event";
  EXPECT_FALSE(InExceptionEvent());
}

// An exception whose finaliser raises: dropping it from the pending slot
// while another raise is being dispatched starts a second dispatch.
int g_finalisedRaising = 0;
void RaisingDestruct(void*, RuntimeObject*) {
  ++g_finalisedRaising;
  RaiseNilObject();
}
const ClassDescriptorOperations kRaisingOps = {nullptr, &RaisingDestruct};
RuntimeClass g_raisingClass = [] {
  RuntimeClass c{};
  c.name = "RaisingOnFinalise";
  c.instanceSize = sizeof(RuntimeObject);
  return c;
}();
ClassDescriptor g_raisingDescriptor = {&kRaisingOps, nullptr, 0, 4, "RaisingOnFinalise",
                                       nullptr, 0, &g_raisingClass, nullptr};
RuntimeClass g_thingClass = [] {
  RuntimeClass c{};
  c.name = "PlainThing";
  c.instanceSize = sizeof(RuntimeObject);
  return c;
}();

TEST_F(DispatchTest, FinaliserRaisingWhileThePendingSlotIsOverwrittenSeesTheRealStack) {
  g_raisingClass.descriptor = &g_raisingDescriptor;
  g_finalisedRaising = 0;
  g_toRaise = NewException(InvalidArgumentExceptionDescriptor);
  ExecutablePages pages(1);
  PadFunction f = LandingPadFunction(pages, reinterpret_cast<const void*>(&LayerRaisingGiven));
  // A pad that never took its exception left this one pending, with the
  // slot's reference only.
  uintptr_t site = uintptr_t(pages.base());
  while (LandingPadFind(f.fde, site) == 0) ++site;
  uintptr_t slot = 0;
  RuntimeObject* stale = NewObject(&g_raisingClass);
  const bool staged = ExceptionDispatchToFrame(site, &slot, stale);
  ObjectRelease(stale);
  auto* received = staged ? reinterpret_cast<RuntimeObject*>(f.run()) : nullptr;
  FrameEntryUnregister(f.fde);
  ASSERT_TRUE(staged);
  // The finaliser's raise is walked while the frame still returns to its
  // call site: it finds the same pad (no report of a pad address without a
  // call site) and is superseded there by the exception under way.
  EXPECT_EQ(g_finalisedRaising, 1);
  EXPECT_EQ(received, g_toRaise) << "the pad receives the exception the code raised";
  EXPECT_EQ(g_toRaise->count, 2) << "the test's own reference and the pad's";
  EXPECT_TRUE(unhandled_.asked.empty());
  EXPECT_EQ(PendingExceptionPeek(), nullptr);
  ObjectRelease(received);
  ObjectRelease(g_toRaise);
  g_toRaise = nullptr;

  // The pending exception itself dispatched again, borrowed from the slot
  // that holds its only reference, must outlive the slot's release.
  FrameEntryRegister(f.fde);
  RuntimeObject* again = NewObject(&g_thingClass);
  const bool first = ExceptionDispatchToFrame(site, &slot, again);
  ObjectRelease(again);
  const bool second = first && ExceptionDispatchToFrame(site, &slot, PendingExceptionPeek());
  FrameEntryUnregister(f.fde);
  RuntimeObject* taken = PendingExceptionTake();
  EXPECT_TRUE(first && second);
  EXPECT_EQ(taken, again);
  if (taken) {
    EXPECT_EQ(taken->count, 1);
    ObjectRelease(taken);
  }
}

// ---- Cooperative threads ---------------------------------------------------------------------

struct FiberRaise {
  CodeEntry run;
  RuntimeObject* caught = nullptr;
  uintptr_t limit = 0;
};

void RunOnFiber(void* context) {
  auto* job = static_cast<FiberRaise*>(context);
  job->limit = CurrentStackLimit();
  SchedulerYield(0);  // the other thread runs in between
  job->caught = reinterpret_cast<RuntimeObject*>(job->run());
}

TEST_F(DispatchTest, ExceptionRaisedOnAThreadIsDispatchedWithinItsOwnFrames) {
  ExecutablePages pages(1);
  CodeEntry run = MarkerFunction(pages, reinterpret_cast<const void*>(&LayerTwoDeep));
  FiberRaise a{run}, b{run};
  RuntimeThread* ta = ThreadCreate(&RunOnFiber, &a, 0);
  RuntimeThread* tb = ThreadCreate(&RunOnFiber, &b, 0);
  ASSERT_NE(ta, nullptr);
  ASSERT_NE(tb, nullptr);
  for (int i = 0; i < 4 && !(ta->IsFinished() && tb->IsFinished()); ++i) SchedulerYield(0);
  ASSERT_TRUE(ta->IsFinished() && tb->IsFinished());
  EXPECT_NE(a.limit, b.limit);
  EXPECT_NE(a.limit, MainThreadGet()->StackLimit());
  for (FiberRaise* job : {&a, &b}) {
    ASSERT_NE(job->caught, nullptr);
    EXPECT_TRUE(ObjectIsA(job->caught, &NilObjectExceptionClass));
    EXPECT_EQ(job->caught->count, 1);
    ObjectRelease(job->caught);
  }
  EXPECT_NE(a.caught, b.caught);
  EXPECT_TRUE(unhandled_.asked.empty());
  ThreadRelease(ta);
  ThreadRelease(tb);
}

void RaiseUnhandledOnFiber(void* context) {
  *static_cast<int32_t*>(context) = LayerRaisingNil();
}

TEST_F(DispatchTest, WalkOnAThreadStopsAtTheBottomOfItsStack) {
  int32_t result = -1;
  RuntimeThread* t = ThreadCreate(&RaiseUnhandledOnFiber, &result, 0);
  ASSERT_NE(t, nullptr);
  SchedulerYield(0);
  EXPECT_TRUE(t->IsFinished());
  EXPECT_EQ(result, 0);
  EXPECT_EQ(unhandled_.asked.size(), 1u);
  ThreadRelease(t);
}

}  // namespace
