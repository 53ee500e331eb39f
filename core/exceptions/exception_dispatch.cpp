#include "core/exceptions/exception_dispatch.h"

#include <cstdlib>
#include <cstring>

#include "core/base/check.h"
#include "core/image/code_image.h"
#include "core/exceptions/exception_classes.h"
#include "core/threads/thread.h"
#include "core/base/memory.h"

namespace {

ExceptionHook g_exceptionHook = nullptr;
CatchPoint* g_catchPoints = nullptr;  // innermost first

// The innermost catch point of the thread whose stack holds `frame` (its
// frame lies between the walk's start and the stack's limit).
CatchPoint* InnermostCatchPoint(uintptr_t frame, uintptr_t limit) {
  for (CatchPoint* p = g_catchPoints; p; p = p->outer)
    if (p->frame > frame && p->frame <= limit) return p;
  return nullptr;
}


// Registered FDEs in registration order. Process-wide: cooperative threads
// never touch it at the same time.
const uint8_t** g_entries = nullptr;
uint32_t g_entryCount = 0;
uint32_t g_entryCapacity = 0;

RuntimeObject* g_pending = nullptr;  // one reference, for the next landing pad

const uint8_t* g_rangeBegin = nullptr;
uint32_t g_rangeSize = 0;
CodeImage* g_image = nullptr;  // null: the main code image

CodeImage* Image() { return g_image ? g_image : MainCodeImage(); }

// The code section to look for markers in: [begin, end), empty when no
// image is loaded.
void CodeRange(const uint8_t** begin, const uint8_t** end) {
  if (g_rangeSize) {
    *begin = g_rangeBegin;
    *end = g_rangeBegin + g_rangeSize;
    return;
  }
  CodeImage* image = Image();
  const uint8_t* code = CodeImageCodeBase(image);
  *begin = code;
  *end = code ? code + CodeImageCodeSize(image) : nullptr;
}

bool InCodeRange(uintptr_t address, const uint8_t** begin, const uint8_t** end) {
  CodeRange(begin, end);
  return *begin && address >= uintptr_t(*begin) && address < uintptr_t(*end);
}

// The end of the symbol covering `address` (the next symbol's start), or
// `end` when the image has no symbols or none follows. Only the loaded
// image has symbols; a range set by hand has none.
const uint8_t* SymbolEnd(const uint8_t* address, const uint8_t* begin, const uint8_t* end) {
  if (g_rangeSize) return end;
  int32_t count = 0;
  const CodeImageSymbol* symbols = CodeImageSymbols(Image(), &count);
  if (!symbols) return end;
  uint32_t relative = uint32_t(address - begin);
  uint32_t next = uint32_t(end - begin);
  for (int32_t i = 0; i < count; ++i)
    if (symbols[i].offset > relative && symbols[i].offset < next) next = symbols[i].offset;
  return begin + next;
}

}  // namespace

// ---- Registry -------------------------------------------------------------------------

RT_ENTRY void FrameEntryRegister(const uint8_t* fde) noexcept {
  if (!fde) return;
  if (g_entryCount == g_entryCapacity) {
    uint32_t capacity = g_entryCapacity ? g_entryCapacity * 2 : 16;
    auto* grown = static_cast<const uint8_t**>(RtReallocKept(g_entries, capacity * sizeof *g_entries));
    if (!grown) {
      RT_CHECK_FAILED("no memory to register a frame-description entry");
      return;
    }
    g_entries = grown;
    g_entryCapacity = capacity;
  }
  g_entries[g_entryCount++] = fde;
}

RT_ENTRY void FrameEntryUnregister(const uint8_t* fde) noexcept {
  for (uint32_t i = 0; i < g_entryCount; ++i) {
    if (g_entries[i] != fde) continue;
    std::memmove(g_entries + i, g_entries + i + 1, (g_entryCount - i - 1) * sizeof *g_entries);
    --g_entryCount;
    return;
  }
}

uint32_t FrameEntryCount() noexcept { return g_entryCount; }

RT_ENTRY const uint8_t* FrameEntryFind(uintptr_t address) noexcept {
  for (uint32_t i = 0; i < g_entryCount; ++i) {
    uintptr_t start;
    uint32_t range;
    if (!EhFdeFunction(g_entries[i], &start, &range)) continue;
    if (start <= address && address - start <= range) return g_entries[i];
  }
  return nullptr;
}

RT_ENTRY uintptr_t LandingPadFind(const uint8_t* fde, uintptr_t address) noexcept {
  uint32_t count = 0;
  CallSiteRecord* records = EhCallSitesRead(fde, &count);
  uintptr_t pad = 0;
  for (uint32_t i = 0; i < count; ++i) {
    uint64_t length = records[i].length;
    if (records[i].start <= address && uint64_t(address - records[i].start) <= length) {
      pad = records[i].landingPad;
      break;
    }
  }
  RtFree(records);
  return pad;
}

// ---- Pending slot ------------------------------------------------------------------------

RT_ENTRY RuntimeObject* PendingExceptionTake() noexcept {
  RuntimeObject* exception = g_pending;
  g_pending = nullptr;
  return exception;
}

RuntimeObject* PendingExceptionPeek() noexcept { return g_pending; }

RT_ENTRY RtBool ExceptionDispatchToFrame(uintptr_t returnAddress, uintptr_t* slot,
                                         RuntimeObject* exception) noexcept {
  const uint8_t* entry = FrameEntryFind(returnAddress);
  if (!entry) return 0;
  uintptr_t pad = LandingPadFind(entry, returnAddress);
  if (!pad) {
    CheckFailedFormat(__FILE__, __LINE__, "no call-site record for a return address", "",
                      "return address %p", reinterpret_cast<void*>(returnAddress));
    return 0;
  }
  uintptr_t functionStart;
  uint32_t range;
  EhFdeFunction(entry, &functionStart, &range);
  if (pad == functionStart) return 0;  // a call site without a landing pad
  // A pad that never took its exception must not leak it. Its release may
  // run a finaliser that raises, so it happens before the saved return
  // address is rewritten: a nested walk then meets this frame's own call
  // site, not a pad address that no call site covers. Whatever such a raise
  // left pending is superseded by the exception under way, which is
  // retained first because it may be the pending one itself.
  ObjectRetain(exception);
  while (RuntimeObject* overwritten = g_pending) {
    g_pending = nullptr;
    ObjectRelease(overwritten);
  }
  *slot = pad;
  g_pending = exception;
  return 1;
}

// ---- Handler markers ----------------------------------------------------------------------

RT_ENTRY RtBool CodeImageContains(uintptr_t address) noexcept {
  const uint8_t *begin, *end;
  return RtBoolOf(InCodeRange(address, &begin, &end));
}

RT_ENTRY RtBool HandlerMarkersScan(const uint8_t* codeAddress, int16_t* variableOffset,
                                   const uint8_t** handler) noexcept {
  const uint8_t *begin, *end;
  if (!variableOffset || !handler || !InCodeRange(uintptr_t(codeAddress), &begin, &end)) return 0;
  return RtBoolOf(
      HandlerMarkersScanIn(codeAddress, SymbolEnd(codeAddress, begin, end), variableOffset, handler));
}

// ---- The walk ------------------------------------------------------------------------------

bool StackWalkFrom(uintptr_t* frame, uintptr_t limit, RuntimeObject* exception) noexcept {
  CatchPoint* point = InnermostCatchPoint(uintptr_t(frame), limit);
  while (frame) {
    uintptr_t at = uintptr_t(frame);
    if ((at & 3) || at > limit || limit - at < 8) return false;
    // Every frame inside the catching call has been offered the exception:
    // the library frame that made the call takes it.
    if (point && at >= point->frame) {
      ObjectRetain(exception);
      ObjectRelease(point->caught);
      point->caught = exception;
      return true;
    }
    auto* caller = reinterpret_cast<uintptr_t*>(frame[0]);
    uintptr_t callerAt = uintptr_t(caller);
    // The chain must grow towards the stack top and stay below it, or the
    // walk could loop or read past the stack.
    if (callerAt <= at || callerAt > limit || limit - callerAt < 8) return false;
    uintptr_t returnAddress = frame[1];
    if (ExceptionDispatchToFrame(returnAddress, &frame[1], exception)) return true;
    int16_t offset;
    const uint8_t* handler;
    if (HandlerMarkersScan(reinterpret_cast<const uint8_t*>(returnAddress), &offset, &handler)) {
      if (offset != 0) {
        // The variable lives in the caller's frame: above this frame's two
        // words and below the stack top.
        uintptr_t variable = callerAt + uintptr_t(intptr_t(offset));
        if (variable < at + 8 || variable > limit - 4) {
          CheckFailedFormat(__FILE__, __LINE__, "handler variable outside the stack", "",
                            "offset %d", int(offset));
        } else {
          ObjectRetain(exception);
          *reinterpret_cast<RuntimeObject**>(variable) = exception;
        }
      }
      frame[1] = uintptr_t(handler);
      return true;
    }
    frame = caller;
  }
  return false;
}

RT_ENTRY __attribute__((noinline)) RtBool ExceptionDispatchStackWalk(RuntimeObject* exception) noexcept {
  auto* frame = static_cast<uintptr_t*>(__builtin_frame_address(0));
  return RtBoolOf(StackWalkFrom(frame, CurrentStackLimit(), exception));
}

void ExceptionCodeImageSet(CodeImage* image) noexcept { g_image = image; }

void ExceptionCodeRangeSet(const uint8_t* begin, uint32_t size) noexcept {
  g_rangeBegin = size ? begin : nullptr;
  g_rangeSize = begin ? size : 0;
}

// ---- Dispatch ------------------------------------------------------------------------------

namespace {
UnhandledExceptionDecision g_unhandledDecision = nullptr;
}  // namespace

UnhandledExceptionDecision UnhandledExceptionDecisionSet(
    UnhandledExceptionDecision decision) noexcept {
  UnhandledExceptionDecision previous = g_unhandledDecision;
  g_unhandledDecision = decision;
  return previous;
}

ExceptionHook ExceptionHookSet(ExceptionHook hook) noexcept {
  ExceptionHook previous = g_exceptionHook;
  g_exceptionHook = hook;
  return previous;
}

void ExceptionDispatch(RuntimeObject* exception) noexcept {
  if (g_exceptionHook) g_exceptionHook(exception);
  if (!ExceptionDispatchStackWalk(exception) && g_unhandledDecision)
    g_unhandledDecision(exception);
  // The handler's variable or the pending slot holds a reference of its own.
  ObjectRelease(exception);
}

namespace {

// The catch point's frame is this function's own: every frame of the
// callable lies below it.
__attribute__((noinline)) void RunAtCatchPoint(RuntimeObject** out, CatchingCallable* callable,
                                               bool takenOver) noexcept {
  CatchPoint point{uintptr_t(__builtin_frame_address(0)), nullptr, g_catchPoints};
  g_catchPoints = &point;
  if (callable) {
    callable->Invoke();
    if (takenOver) delete callable;
  }
  g_catchPoints = point.outer;
  if (out)
    *out = point.caught;
  else
    ObjectRelease(point.caught);
}

}  // namespace

RT_ENTRY RuntimeObject** CallCatchingException(RuntimeObject** out,
                                               CatchingCallable* callable) noexcept {
  RunAtCatchPoint(out, callable, true);
  return out;
}

RuntimeObject** CallCatchingExceptionBorrowed(RuntimeObject** out,
                                              CatchingCallable& callable) noexcept {
  RunAtCatchPoint(out, &callable, false);
  return out;
}
