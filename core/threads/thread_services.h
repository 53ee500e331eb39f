// Thread services the upper layers use: waiting on the running framework
// thread, the thread records and the frame records of stops.
#pragma once

#include "core/base/api.h"
#include "core/threads/thread.h"

// Waits `milliseconds` (a negative count counts as 0) on the running
// framework thread, letting the other framework threads run meanwhile; a
// count of 0 yields once.
RT_ENTRY void CurrentThreadWait(int32_t milliseconds) noexcept;
// Test seam: replaces the wait (null: the real one). Returns the previous.
using ThreadWaitFn = void (*)(int32_t milliseconds);
ThreadWaitFn CurrentThreadWaitSeamSet(ThreadWaitFn wait) noexcept;

// The thread record the scheduler runs now (the same as CurrentThreadGet
// while only one Windows thread runs framework code).
RT_ENTRY RuntimeThread* RunningThreadGet() noexcept;

// ---- Thread records and the frames of stops ---------------------------------------

struct RuntimeObject;
struct StringRecord;

// The frame record of the caller's caller of CallerFrameGet (the function
// that calls the function that calls it): its frame in EAX, the return
// address into it in EDX (a 64-bit result); 0 when the caller has no outer
// frame. Frame pointers everywhere make the chain readable. Library code
// unpacks it with FrameRecordOf.
RT_ENTRY __attribute__((noinline, noipa)) uint64_t CallerFrameGet() noexcept;
inline FrameRecord FrameRecordOf(uint64_t packed) {
  return FrameRecord{uintptr_t(uint32_t(packed)), uintptr_t(uint32_t(packed >> 32))};
}
// Keeps `record` (copied; null clears) as the latest stop of the running
// thread, in its thread record (RuntimeThread::LatestFrame), where the
// debugger reads it.
RT_ENTRY void ThreadFrameNote(const FrameRecord* record) noexcept;
// The latest stop noted for `thread` (null: the running one) in *out; false
// (and *out zeroed) when none was noted.
RT_ENTRY RtBool ThreadFrameRecordGet(RuntimeThread* thread, FrameRecord* out) noexcept;
// The stack address that bounds the thread's frames (null: the running one).
RT_ENTRY uintptr_t ThreadStackLimitGet(RuntimeThread* thread) noexcept;
// The thread at `index` (0 = the main thread) in scheduling order: its
// record, its framework thread object (null: the library keeps none) and
// its number as shown (index + 1). False past the last; outs may be null.
RT_ENTRY RtBool ThreadListEntryGet(int32_t index, RuntimeThread** record, RuntimeObject** object,
                                   int32_t* number) noexcept;

// Locals of a frame of generated code. The code image carries no
// description of a function's locals, so no frame has any: the visit is
// never called and the result is false. The contract stays for images that
// will carry one: visit(entry, context) for each local in order until it
// returns true; true when a visit stopped the walk.
using FrameLocalVisit = RtBool (*)(const void* entry, void* context);
RT_ENTRY RtBool FrameLocalsEnumerate(const FrameRecord* frame, uintptr_t stackLimit,
                                     FrameLocalVisit visit, void* context) noexcept;
// Decodes an entry of FrameLocalsEnumerate: the name (a new record), the
// 32-bit type code and the word (the local's address). False for entries
// that describe no local (every entry, as long as there are none).
RT_ENTRY RtBool FrameLocalDecode(const void* entry, StringRecord** name, int32_t* typeCode,
                                 uint32_t* word) noexcept;
