/*
 * Exported entry points over the cooperative scheduler and the debugger's view of threads: timed
 * waits, frame notes, stack limits, the thread list and the locals of a frame. Thread queries go
 * to the records kept by core/threads/thread.h, while waiting and locals can be redirected through
 * hooks held in file-level variables. Without an enumerator installed, the locals calls report
 * false.
 */
#include "core/threads/thread_services.h"

#include <windows.h>

#include "core/strings/string_factory.h"
#include "core/threads/thread.h"

namespace {
ThreadWaitFn g_waitSeam = nullptr;
}  // namespace

RT_ENTRY void CurrentThreadWait(int32_t milliseconds) noexcept {
  if (g_waitSeam) {
    g_waitSeam(milliseconds);
    return;
  }
  // A negative wait counts as 0, which still yields once before returning.
  const ULONGLONG end = GetTickCount64() + ULONGLONG(milliseconds < 0 ? 0 : milliseconds);
  for (;;) {
    SchedulerYield(0);
    const ULONGLONG now = GetTickCount64();
    if (now >= end) return;
    // Other threads had their turn; sleep in short steps so that one that
    // becomes ready is not kept waiting long.
    const ULONGLONG left = end - now;
    // Sleep blocks the one Windows thread that all framework threads share, hence the 10 ms cap.
    // If yields take no time, a 25 ms wait sleeps 10, 10 and 5.
    Sleep(DWORD(left < 10 ? left : 10));
  }
}

ThreadWaitFn CurrentThreadWaitSeamSet(ThreadWaitFn wait) noexcept {
  ThreadWaitFn previous = g_waitSeam;
  g_waitSeam = wait;
  return previous;
}

RT_ENTRY RuntimeThread* RunningThreadGet() noexcept { return CurrentThreadGet(); }

// Must stay a real call with its own frame: inlined, own[0] would no longer be the caller's frame
// pointer. The caller must keep a frame pointer too.
RT_ENTRY __attribute__((noinline, noipa)) uint64_t CallerFrameGet() noexcept {
  // Our frame -> the caller's frame -> its saved frame pointer and the
  // return address into the caller's caller.
  auto* own = static_cast<uintptr_t*>(__builtin_frame_address(0));
  auto* caller = reinterpret_cast<uintptr_t*>(own[0]);
  if (!caller) return 0;
  // Frame position in the low half, return address in the high half, the field order of
  // FrameRecord: 0x0019FF00 and 0x00401234 give 0x004012340019FF00.
  return uint64_t(uint32_t(caller[0])) | uint64_t(uint32_t(caller[1])) << 32;
}

RT_ENTRY void ThreadFrameNote(const FrameRecord* record) noexcept {
  ThreadLatestFrameSet(CurrentThreadGet(), record ? *record : FrameRecord{0, 0});
}

// A null thread means the running one. *out is written even when the result is false, with zeros
// if no stop was noted.
RT_ENTRY RtBool ThreadFrameRecordGet(RuntimeThread* thread, FrameRecord* out) noexcept {
  if (!thread) thread = CurrentThreadGet();
  const FrameRecord record = thread ? thread->LatestFrame() : FrameRecord{0, 0};
  if (out) *out = record;
  return RtBoolOf(record.framePosition != 0 || record.returnAddress != 0);
}

RT_ENTRY uintptr_t ThreadStackLimitGet(RuntimeThread* thread) noexcept {
  return thread ? thread->StackLimit() : CurrentStackLimit();
}

RT_ENTRY RtBool ThreadListEntryGet(int32_t index, RuntimeThread** record, RuntimeObject** object,
                                   int32_t* number) noexcept {
  RuntimeThread* thread = ThreadListAt(index);
  if (record) *record = thread;
  if (object) *object = thread ? thread->FrameworkObject() : nullptr;
  if (number) *number = thread ? int32_t(thread->Number()) : 0;
  return RtBoolOf(thread != nullptr);
}

namespace {
FrameLocalsEnumerator g_localsEnumerator;
}  // namespace

FrameLocalsEnumerator FrameLocalsEnumeratorSet(const FrameLocalsEnumerator& enumerator) noexcept {
  FrameLocalsEnumerator previous = g_localsEnumerator;
  g_localsEnumerator = enumerator;
  return previous;
}

RT_ENTRY RtBool FrameLocalsEnumerate(const FrameRecord* frame, uintptr_t stackLimit,
                                     FrameLocalVisit visit, void* context) noexcept {
  if (!frame || !visit || !g_localsEnumerator.enumerate) return 0;
  return RtBoolOf(g_localsEnumerator.enumerate(*frame, stackLimit, visit, context));
}

RT_ENTRY RtBool FrameLocalDecode(const void* entry, StringRecord** name, int32_t* typeCode,
                                 uint32_t* word) noexcept {
  const char* bytes = nullptr;
  uint32_t length = 0;
  int32_t type = 0;
  uint32_t first = 0;
  const bool decoded = g_localsEnumerator.decode &&
                       g_localsEnumerator.decode(entry, &bytes, &length, &type, &first);
  // The decoder may have filled some outputs before failing, so they are all reset and the caller
  // sees null and zeros.
  if (!decoded) {
    bytes = nullptr;
    length = 0;
    type = 0;
    first = 0;
  }
  if (name) *name = decoded && bytes ? StringFactoryGet()->Make(bytes, Encoding::UTF8, length) : nullptr;
  if (typeCode) *typeCode = type;
  if (word) *word = first;
  return RtBoolOf(decoded);
}
