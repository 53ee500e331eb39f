// Thread services: the wait, the thread list, noted stops and the caller's
// frame record.
#include "core/threads/thread_services.h"

#include <vector>

#include "core/threads/thread.h"
#include "tests/support/harness.h"

namespace {

class ThreadServicesTest : public LeakCheckedTest {
 protected:
  void SetUp() override {
    LeakCheckedTest::SetUp();
    MainThreadRecordInit();
  }
};

__attribute__((noinline)) uint64_t Middle() {
  uint64_t r = CallerFrameGet();
  asm volatile("" ::: "memory");  // keeps this a real call with its own frame
  return r;
}

TEST_F(ThreadServicesTest, CallerFrameIsTheCallersCaller) {
  auto* own = static_cast<uintptr_t*>(__builtin_frame_address(0));
  const FrameRecord record = FrameRecordOf(Middle());
  // Middle's caller is this test body: the record is its frame and the
  // return address into it (inside this function, after the call).
  EXPECT_EQ(record.framePosition, uintptr_t(own));
  EXPECT_NE(record.returnAddress, 0u);
}

TEST_F(ThreadServicesTest, NotedStops) {
  FrameRecord out{1, 1};
  EXPECT_FALSE(ThreadFrameRecordGet(nullptr, &out));
  EXPECT_EQ(out.framePosition, 0u);
  const FrameRecord a{0x1000, 0x2000}, b{0x3000, 0x4000};
  ThreadFrameNote(&a);
  ThreadFrameNote(&b);  // the latest stop replaces the one before
  ASSERT_TRUE(ThreadFrameRecordGet(MainThreadGet(), &out));
  EXPECT_EQ(out.framePosition, 0x3000u);
  EXPECT_EQ(out.returnAddress, 0x4000u);
  ThreadFrameNote(nullptr);
  EXPECT_FALSE(ThreadFrameRecordGet(nullptr, &out));
  EXPECT_EQ(ThreadStackLimitGet(nullptr), ThreadStackLimitGet(MainThreadGet()));
}

TEST_F(ThreadServicesTest, ThreadList) {
  RuntimeThread* second = ThreadCreate([](void*) {}, nullptr, 0);
  ASSERT_NE(second, nullptr);
  RuntimeThread* record = nullptr;
  RuntimeObject* object = reinterpret_cast<RuntimeObject*>(1);
  int32_t number = 0;
  ASSERT_TRUE(ThreadListEntryGet(0, &record, &object, &number));
  EXPECT_EQ(record, MainThreadGet());
  EXPECT_EQ(object, nullptr);
  EXPECT_EQ(number, 1);
  ASSERT_TRUE(ThreadListEntryGet(1, &record, nullptr, &number));
  EXPECT_EQ(record, second);
  EXPECT_EQ(number, 2);
  EXPECT_FALSE(ThreadListEntryGet(2, &record, nullptr, nullptr));
  EXPECT_EQ(record, nullptr);
  EXPECT_FALSE(ThreadListEntryGet(-1, nullptr, nullptr, nullptr));
  SchedulerYield(0);  // lets it run and finish
  ThreadRelease(second);
}

TEST_F(ThreadServicesTest, WaitLetsOtherThreadsRun) {
  static int ran;
  ran = 0;
  RuntimeThread* other = ThreadCreate([](void*) { ++ran; }, nullptr, 0);
  CurrentThreadWait(0);
  EXPECT_EQ(ran, 1) << "a zero wait still yields";
  ThreadRelease(other);
  CurrentThreadWait(-5);  // a negative count returns at once
  EXPECT_EQ(RunningThreadGet(), CurrentThreadGet());
}

TEST_F(ThreadServicesTest, FramesCarryNoLocals) {
  const FrameRecord frame{uintptr_t(__builtin_frame_address(0)), 0};
  EXPECT_FALSE(FrameLocalsEnumerate(&frame, ThreadStackLimitGet(nullptr),
                                    [](const void*, void*) -> RtBool {
                                      ADD_FAILURE() << "no local to visit";
                                      return 1;
                                    },
                                    nullptr));
  StringRecord* name = reinterpret_cast<StringRecord*>(1);
  int32_t type = 5;
  uint32_t word = 5;
  EXPECT_FALSE(FrameLocalDecode(&frame, &name, &type, &word));
  EXPECT_EQ(name, nullptr);
}

}  // namespace
