#include "core/threads/thread.h"

#include <windows.h>

#include <new>

#include "core/base/check.h"

namespace {

// The top of the stack that is running now. Switching fibers moves the
// thread block's stack bounds to the fiber's own stack.
uintptr_t RunningStackTop() noexcept {
  uintptr_t top;
  // NT_TIB.StackBase, read straight from the thread block at fs:4.
  asm volatile("movl %%fs:4, %0" : "=r"(top));
  return top;
}

// The running fiber (NT_TIB.FiberData); GetCurrentFiber's own inline read
// trips the compiler's bounds warning.
void* RunningFiber() noexcept {
  void* fiber;
  asm volatile("movl %%fs:0x10, %0" : "=r"(fiber));
  return fiber;
}

class FiberThread final : public RuntimeThread {};

}  // namespace

// All scheduler state, in one place so that the thread records can befriend it.
struct ThreadScheduler {
  static inline RuntimeThread*& current = RunningThreadSlot::record;
  static inline RuntimeThread* main = nullptr;
  static inline RuntimeThread* zombies = nullptr;  // finished, fiber not yet deleted
  static inline DWORD windowsThread = 0;
  static inline int32_t live = 0;
  static inline uint32_t numbers = 0;

  // Unlinks `thread` from the ring of live threads; returns its successor.
  static RuntimeThread* Unlink(RuntimeThread* thread) noexcept {
    RuntimeThread* prev = thread;
    while (prev->next_ != thread) prev = prev->next_;
    RuntimeThread* next = thread->next_;
    prev->next_ = next;
    thread->next_ = nullptr;
    return next == thread ? nullptr : next;
  }

  // Deletes the fibers of finished threads; must run on another fiber.
  static void Reap() noexcept {
    while (zombies) {
      RuntimeThread* thread = zombies;
      zombies = thread->next_;
      thread->next_ = nullptr;
      DeleteFiber(thread->fiber_);
      thread->fiber_ = nullptr;
      if (thread->released_) Free(thread);
    }
  }

  static void Free(RuntimeThread* thread) noexcept {
    delete thread;
    --live;
  }

  // Makes `next` the running thread and switches to its fiber; returns when
  // some thread switches back to the caller's fiber.
  static void SwitchTo(RuntimeThread* next) noexcept {
    if (current->state_ == RuntimeThread::State::running)
      current->state_ = RuntimeThread::State::ready;
    current = next;
    next->state_ = RuntimeThread::State::running;
    SwitchToFiber(next->fiber_);
    Reap();
  }

  static void YieldFrom(RuntimeThread* self) noexcept {
    if (self->next_ != self) SwitchTo(self->next_);
  }

  static void WINAPI FiberStart(void* parameter) {
    auto* self = static_cast<RuntimeThread*>(parameter);
    Reap();
    self->started_ = true;
    self->stackBase_ = RunningStackTop();
    self->entry_(self->context_);
    // Finished: leave the ring and hand the processor on for good. The
    // fiber is deleted by whichever thread runs next.
    self->state_ = RuntimeThread::State::finished;
    RuntimeThread* next = Unlink(self);
    self->next_ = zombies;
    zombies = self;
    current = next;  // never null: the main thread stays in the ring
    next->state_ = RuntimeThread::State::running;
    SwitchToFiber(next->fiber_);
  }

  // Turns the Windows thread into a fiber so that others can switch back to
  // the main thread; false (a failed check) when that is refused.
  static bool MainFiberEnsure() noexcept {
    if (main->fiber_) return true;
    void* fiber = ConvertThreadToFiber(nullptr);
    if (!fiber && GetLastError() == ERROR_ALREADY_FIBER) fiber = RunningFiber();
    if (!fiber) {
      RT_CHECK_FAILED("the main thread cannot become a fiber");
      return false;
    }
    main->fiber_ = fiber;
    return true;
  }
};

RuntimeThread::~RuntimeThread() = default;

uintptr_t RuntimeThread::StackLimit() const noexcept {
  if (ThreadScheduler::current == this) return RunningStackTop();
  return stackBase_;
}

void MainThreadRecordInit() noexcept {
  if (ThreadScheduler::main) return;
  static FiberThread mainRecord;
  mainRecord.isMain_ = true;
  mainRecord.started_ = true;
  mainRecord.state_ = RuntimeThread::State::running;
  mainRecord.stackBase_ = RunningStackTop();
  mainRecord.next_ = &mainRecord;
  mainRecord.number_ = ++ThreadScheduler::numbers;
  ThreadScheduler::main = &mainRecord;
  ThreadScheduler::current = &mainRecord;
  ThreadScheduler::windowsThread = GetCurrentThreadId();
  ThreadScheduler::live = 1;
}

RuntimeThread* MainThreadGet() noexcept { return ThreadScheduler::main; }

RT_ENTRY RuntimeThread* CurrentThreadGet() noexcept { return ThreadScheduler::current; }

uintptr_t CurrentStackLimit() noexcept {
  RuntimeThread* thread = ThreadScheduler::current;
  // Callbacks on other Windows threads are not framework threads: their own
  // stack bounds them.
  if (!thread || GetCurrentThreadId() != ThreadScheduler::windowsThread) return RunningStackTop();
  return thread->StackLimit();
}

RT_ENTRY void SchedulerYield(RtBool) noexcept {
  RuntimeThread* self = ThreadScheduler::current;
  if (!self || GetCurrentThreadId() != ThreadScheduler::windowsThread) return;
  ThreadScheduler::YieldFrom(self);
}

RuntimeThread* ThreadCreate(void (*entry)(void* context), void* context,
                            uint32_t stackSize) noexcept {
  if (!ThreadScheduler::main) {
    RT_CHECK_FAILED("thread made before the main thread's record");
    return nullptr;
  }
  if (GetCurrentThreadId() != ThreadScheduler::windowsThread) {
    RT_CHECK_FAILED("thread made outside the application's own Windows thread");
    return nullptr;
  }
  if (!entry || !ThreadScheduler::MainFiberEnsure()) return nullptr;
  auto* thread = new (std::nothrow) FiberThread;
  if (!thread) return nullptr;
  thread->entry_ = entry;
  thread->context_ = context;
  thread->number_ = ++ThreadScheduler::numbers;
  thread->fiber_ = CreateFiber(stackSize, &ThreadScheduler::FiberStart, thread);
  if (!thread->fiber_) {
    RT_CHECK_FAILED("fiber for a framework thread not made");
    delete thread;
    return nullptr;
  }
  ++ThreadScheduler::live;
  // Last in the scheduling order: just before the running thread comes
  // round again.
  RuntimeThread* self = ThreadScheduler::current;
  RuntimeThread* prev = self;
  while (prev->next_ != self) prev = prev->next_;
  prev->next_ = thread;
  thread->next_ = self;
  return thread;
}

void ThreadRelease(RuntimeThread* thread) noexcept {
  if (!thread) return;
  if (thread->isMain_ || thread->released_) {
    RT_CHECK_FAILED("thread record released that is not the caller's");
    return;
  }
  if (thread == ThreadScheduler::current) {
    // Still running its entry function: freed once it finishes.
    thread->released_ = true;
    return;
  }
  if (!thread->started_) {
    ThreadScheduler::Unlink(thread);
    DeleteFiber(thread->fiber_);
    ThreadScheduler::Free(thread);
    return;
  }
  if (thread->state_ == RuntimeThread::State::finished && !thread->fiber_) {
    ThreadScheduler::Free(thread);
    return;
  }
  thread->released_ = true;  // suspended mid-way or awaiting its reaping
}

int32_t ThreadLiveCount() noexcept { return ThreadScheduler::live; }

RuntimeThread* ThreadListAt(int32_t index) noexcept {
  RuntimeThread* main = ThreadScheduler::main;
  if (!main || index < 0) return nullptr;
  // The ring starts at the main thread, in scheduling order.
  RuntimeThread* t = main;
  for (int32_t i = 0; i < index; ++i) {
    t = t->next_;
    if (!t || t == main) return nullptr;
  }
  return t;
}

// ---- The thread list --------------------------------------------------------------------

int32_t ThreadListCount() noexcept {
  RuntimeThread* main = ThreadScheduler::main;
  if (!main) return 0;
  int32_t n = 1;
  for (RuntimeThread* t = main->next_; t && t != main; t = t->next_) ++n;
  return n;
}

bool ThreadListContains(const void* record) noexcept {
  RuntimeThread* main = ThreadScheduler::main;
  if (!main || !record) return false;
  RuntimeThread* t = main;
  do {
    if (t == record) return true;
    t = t->next_;
  } while (t && t != main);
  return false;
}

