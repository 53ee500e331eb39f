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

// Locals of a frame of generated code. The run time knows no layout of
// them: the code image's description of locals fills the enumerator in when
// it lands (tests install fakes); until then no frame has any, the visit is
// never called and the result is false.
// FrameLocalsEnumerate calls visit(entry, context) for each local in order
// until it returns true; true when a visit stopped the walk. Null frame or
// visit: nothing is visited.
using FrameLocalVisit = RtBool (*)(const void* entry, void* context);
// The enumerator behind FrameLocalsEnumerate and FrameLocalDecode:
//   enumerate(frame, stackLimit, visit, context) walks the frame's entries
//     and returns true when a visit stopped it;
//   decode(entry, name, nameLength, typeCode, word) gives true when the
//     entry describes a local: its UTF-8 name (valid until the enumeration
//     ends), type code and word (the local's address).
struct FrameLocalsEnumerator {
  bool (*enumerate)(const FrameRecord& frame, uintptr_t stackLimit, FrameLocalVisit visit,
                    void* context) = nullptr;
  bool (*decode)(const void* entry, const char** name, uint32_t* nameLength, int32_t* typeCode,
                 uint32_t* word) = nullptr;
};
// Installs the enumerator (both null: frames have no locals); returns the
// previous one.
FrameLocalsEnumerator FrameLocalsEnumeratorSet(const FrameLocalsEnumerator& enumerator) noexcept;
RT_ENTRY RtBool FrameLocalsEnumerate(const FrameRecord* frame, uintptr_t stackLimit,
                                     FrameLocalVisit visit, void* context) noexcept;
// Decodes an entry of FrameLocalsEnumerate: the name (a new record), the
// 32-bit type code and the word (the local's address). False for entries
// that describe no local (every entry, as long as there are none).
RT_ENTRY RtBool FrameLocalDecode(const void* entry, StringRecord** name, int32_t* typeCode,
                                 uint32_t* word) noexcept;
