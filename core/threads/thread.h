// Cooperative framework threads.
//
// Every framework thread runs on a fiber of the one Windows thread that runs
// the application, with its own stack and thread record. A thread keeps the
// processor until it gives it up through SchedulerYield; nothing here takes a
// lock, because only one framework thread ever runs at a time.
#pragma once

#include "core/base/api.h"

struct RuntimeObject;

// A stop's view of one call: the calling function's frame position (its
// frame pointer; outer frames lie higher) and the return address into it.
struct FrameRecord {
  uintptr_t framePosition;
  uintptr_t returnAddress;
};
static_assert(sizeof(void*) != 4 || sizeof(FrameRecord) == 8);

// The record of one framework thread. The main thread's record is built at
// start-up (MainThreadRecordInit); the others by ThreadCreate.
class RuntimeThread {
 public:
  virtual ~RuntimeThread();
  // An address at or above every frame of this thread's stack (the top of
  // its stack). The frame walk of exception dispatch stops there.
  virtual uintptr_t StackLimit() const noexcept;

  bool IsMain() const noexcept { return isMain_; }
  // True once the thread's entry function has returned.
  bool IsFinished() const noexcept { return state_ == State::finished; }
  // The frame of the thread's latest debugger stop (ThreadFrameNote); zero
  // until the first.
  const FrameRecord& LatestFrame() const noexcept { return latestFrame_; }
  // The thread's number, counted from 1 (the main thread) in creation order.
  uint32_t Number() const noexcept { return number_; }
  // The framework thread object that runs on this record, or null; not
  // retained. The thread class sets it and clears it before the object dies.
  RuntimeObject* FrameworkObject() const noexcept { return frameworkObject_; }
  void FrameworkObjectSet(RuntimeObject* object) noexcept { frameworkObject_ = object; }

 protected:
  RuntimeThread() = default;

 private:
  friend struct ThreadScheduler;
  friend void MainThreadRecordInit() noexcept;
  friend RuntimeThread* ThreadCreate(void (*)(void*), void*, uint32_t) noexcept;
  friend void ThreadRelease(RuntimeThread*) noexcept;
  friend int32_t ThreadListCount() noexcept;
  friend RuntimeThread* ThreadListAt(int32_t) noexcept;
  friend bool ThreadListContains(const void*) noexcept;
  enum class State { ready, running, finished };
  State state_ = State::ready;
  bool isMain_ = false;
  bool released_ = false;      // the owner has let go; the scheduler frees it
  bool started_ = false;       // its entry function has been entered
  void* fiber_ = nullptr;      // null for the main thread until the first switch
  uintptr_t stackBase_ = 0;    // top of the stack, known once the thread ran
  void (*entry_)(void* context) = nullptr;
  void* context_ = nullptr;
  RuntimeThread* next_ = nullptr;  // ring of live threads in scheduling order
  FrameRecord latestFrame_{};
  uint32_t number_ = 0;
  RuntimeObject* frameworkObject_ = nullptr;
  friend void ThreadLatestFrameSet(RuntimeThread*, const FrameRecord&) noexcept;
};

// The framework thread now running, where the scheduler keeps it. In the
// header so that the debugger's statement hook, which runs before every
// statement of debug-compiled code, notes its frame without a call.
struct RunningThreadSlot {
  static inline RuntimeThread* record = nullptr;
};

// Builds the main thread's record for the calling (Windows) thread; the
// scheduler's current-thread pointer then points at it. Called once by the
// start-up code before any framework code runs; later calls return at once.
void MainThreadRecordInit() noexcept;

// The main thread's record, or null before MainThreadRecordInit.
RuntimeThread* MainThreadGet() noexcept;

// The framework thread now running; null only before MainThreadRecordInit.
RT_ENTRY RuntimeThread* CurrentThreadGet() noexcept;

// The stack limit of the running thread; before MainThreadRecordInit, the
// top of the calling Windows thread's stack.
uintptr_t CurrentStackLimit() noexcept;

// Lets every other ready framework thread run once and returns when this
// thread is scheduled again; returns at once when no other thread is ready
// or before MainThreadRecordInit. `flag` is accepted for the callers that
// pass it (the event-processing entry sets it) and changes nothing yet.
RT_ENTRY void SchedulerYield(RtBool flag) noexcept;

// A new framework thread that will run entry(context) on its own stack of
// `stackSize` bytes (0 = the default size) from the next SchedulerYield of
// a running thread. The caller owns the record and hands it back with
// ThreadRelease. Null when the fiber cannot be made (a failed check) or
// before MainThreadRecordInit.
RuntimeThread* ThreadCreate(void (*entry)(void* context), void* context,
                            uint32_t stackSize) noexcept;

// Lets go of a record made by ThreadCreate: a finished or never started
// thread is freed at once, a thread that is still running somewhere in its
// entry function is freed by the scheduler when it finishes. Null is ignored;
// the main thread's record is refused with a failed check.
void ThreadRelease(RuntimeThread* thread) noexcept;

// Number of framework threads alive (the main thread included); for tests.
int32_t ThreadLiveCount() noexcept;

// Keeps `record` as `thread`'s latest stop (a zero record: none). Null is
// ignored. The exported form for the running thread is ThreadFrameNote
// (core/threads/thread_services.h).
inline void ThreadLatestFrameSet(RuntimeThread* thread, const FrameRecord& record) noexcept {
  if (thread) thread->latestFrame_ = record;
}
// The same for the running thread (what ThreadFrameNote does), in line.
inline void RunningThreadFrameNote(const FrameRecord& record) noexcept {
  ThreadLatestFrameSet(RunningThreadSlot::record, record);
}

// ---- The thread list, for the debugger ----------------------------------------------
// The exported form with numbers and framework objects is ThreadListEntryGet
// (core/threads/thread_services.h).

// The number of live framework threads, the main thread first; 0 before
// MainThreadRecordInit.
int32_t ThreadListCount() noexcept;
// The live thread at `index` in scheduling order from the main thread (0),
// or null past the last (and for a negative index).
RuntimeThread* ThreadListAt(int32_t index) noexcept;
// True when `record` is a live framework thread's record. Lets callers test
// a pointer that came from outside before they use it as a record.
bool ThreadListContains(const void* record) noexcept;
