// Thread services: the wait, the thread list, noted stops and the caller's
// frame record.
#include "core/threads/thread_services.h"

#include <cstring>
#include <string>
#include <vector>

#include "core/strings/string_record.h"
#include "core/threads/thread.h"
#include "tests/support/harness.h"

namespace {

// Each test here runs on the main thread and has that thread's record in place before its first
// call. The base fixture's SetUp comes first, so its check also covers that call.
class ThreadServicesTest : public LeakCheckedTest {
 protected:
  void SetUp() override {
    LeakCheckedTest::SetUp();
    MainThreadRecordInit();
  }
};

__attribute__((noinline)) uint64_t Middle() {
  // The result waits in a local across the barrier. A direct return could become a jump that drops
  // Middle's own frame, and inlining would lose it too; either way the answer would be one level
  // off.
  uint64_t r = CallerFrameGet();
  asm volatile("" ::: "memory");  // keeps this a real call with its own frame
  return r;
}

TEST_F(ThreadServicesTest, CallerFrameIsTheCallersCaller) {
  // Level 0 is the frame of the test body itself, which is what Middle's caller should turn out to
  // be.
  auto* own = static_cast<uintptr_t*>(__builtin_frame_address(0));
  const FrameRecord record = FrameRecordOf(Middle());
  // Middle's caller is this test body: the record is its frame and the
  // return address into it (inside this function, after the call).
  EXPECT_EQ(record.framePosition, uintptr_t(own));
  EXPECT_NE(record.returnAddress, 0u);
}

// There is one noted stop at a time: noting replaces it and null withdraws it. A lookup with a
// null thread gives the same answers here as one with the main thread.
TEST_F(ThreadServicesTest, NotedStops) {
  // Filled with ones so that the zero checked below shows a failed lookup clears the record
  // instead of leaving it alone.
  FrameRecord out{1, 1};
  EXPECT_FALSE(ThreadFrameRecordGet(nullptr, &out));
  EXPECT_EQ(out.framePosition, 0u);
  const FrameRecord a{0x1000, 0x2000}, b{0x3000, 0x4000};
  ThreadFrameNote(&a);
  ThreadFrameNote(&b);  // the latest stop replaces the one before
  ASSERT_TRUE(ThreadFrameRecordGet(MainThreadGet(), &out));
  EXPECT_EQ(out.framePosition, 0x3000u);
  EXPECT_EQ(out.returnAddress, 0x4000u);
  // After this the lookup fails as it did before the first note, and no stop is left over for a
  // later test.
  ThreadFrameNote(nullptr);
  EXPECT_FALSE(ThreadFrameRecordGet(nullptr, &out));
  EXPECT_EQ(ThreadStackLimitGet(nullptr), ThreadStackLimitGet(MainThreadGet()));
}

// The main thread takes place 0 and the created one place 1, while their numbers count from 1.
TEST_F(ThreadServicesTest, ThreadList) {
  RuntimeThread* second = ThreadCreate([](void*) {}, nullptr, 0);
  ASSERT_NE(second, nullptr);
  RuntimeThread* record = nullptr;
  // A non-null start value, so the null checked below must have been written by the call.
  RuntimeObject* object = reinterpret_cast<RuntimeObject*>(1);
  int32_t number = 0;
  ASSERT_TRUE(ThreadListEntryGet(0, &record, &object, &number));
  EXPECT_EQ(record, MainThreadGet());
  EXPECT_EQ(object, nullptr);
  EXPECT_EQ(number, 1);
  ASSERT_TRUE(ThreadListEntryGet(1, &record, nullptr, &number));
  EXPECT_EQ(record, second);
  EXPECT_EQ(number, 2);
  // Two threads fill places 0 and 1, so 2 is the first place past the end. The failing call still
  // nulls the record, and outputs that are not wanted may be null.
  EXPECT_FALSE(ThreadListEntryGet(2, &record, nullptr, nullptr));
  EXPECT_EQ(record, nullptr);
  EXPECT_FALSE(ThreadListEntryGet(-1, nullptr, nullptr, nullptr));
  SchedulerYield(0);  // lets it run and finish
  ThreadRelease(second);
}

// One thread ends while the other is held alive, so the survivor moves from place 2 to place 1.
// Its number and its object must come along unchanged.
TEST_F(ThreadServicesTest, NumbersAndObjectsStayWithTheirThreads) {
  RuntimeThread* first = ThreadCreate([](void*) {}, nullptr, 0);
  // Static because a lambda passed as a plain function pointer can't capture. A static keeps its
  // value between runs in one process, hence the reset on the next line.
  static bool letGo;
  letGo = false;
  RuntimeThread* second = ThreadCreate(
      [](void*) {
        while (!letGo) SchedulerYield(0);
      },
      nullptr, 0);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  int32_t firstNumber = 0, secondNumber = 0;
  ASSERT_TRUE(ThreadListEntryGet(1, nullptr, nullptr, &firstNumber));
  ASSERT_TRUE(ThreadListEntryGet(2, nullptr, nullptr, &secondNumber));
  EXPECT_GT(secondNumber, firstNumber);
  // A made-up address that the test only compares; there is no object behind it.
  RuntimeObject* const fake = reinterpret_cast<RuntimeObject*>(0x1000);
  second->FrameworkObjectSet(fake);

  SchedulerYield(0);  // the first finishes, the second waits
  ThreadRelease(first);
  RuntimeThread* record = nullptr;
  RuntimeObject* object = nullptr;
  int32_t number = 0;
  ASSERT_TRUE(ThreadListEntryGet(1, &record, &object, &number));
  EXPECT_EQ(record, second) << "the dead thread left the list";
  EXPECT_EQ(number, secondNumber) << "a number is the thread's own, not its place in the list";
  EXPECT_EQ(object, fake);
  EXPECT_TRUE(ThreadListContains(second));
  EXPECT_FALSE(ThreadListContains(first)) << "compared, never read";
  EXPECT_FALSE(ThreadListContains(&number)) << "an address that is no record";
  // Takes the made-up address off the record before the thread ends and is released.
  second->FrameworkObjectSet(nullptr);
  // Must come before the yield: the thread tests the flag when it resumes, leaves its loop and
  // finishes. Otherwise it would yield again and still be unfinished at its release.
  letGo = true;
  SchedulerYield(0);
  ThreadRelease(second);
}

// The other thread needs a single turn, so one yield inside the wait is enough to bring the
// counter from 0 to 1.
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

// Covers the state with no test enumerator installed. The visitor fails the test if it is called
// at all, and its return of 1 would also turn the result true.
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

namespace {

// The walk hands out pointers to these as opaque entries, and only the decoder knows their layout.
struct FakeLocal {
  uint32_t address;
  const char* name;  // null: an entry that describes no local
};
const FakeLocal g_fakeLocals[] = {{0x10, "first"}, {0x20, nullptr}, {0x30, "third"}};

// Passes on whether a visit ended the walk: true as soon as one returns nonzero, false after the
// last entry.
bool EnumerateFakeLocals(const FrameRecord&, uintptr_t, FrameLocalVisit visit, void* context) {
  for (const FakeLocal& local : g_fakeLocals)
    if (visit(&local, context)) return true;
  return false;
}
// Type and word both derive from the address, so a mix-up of entries shows: 0x30 gives type 3 and
// word 48. The name is lent as pointer and length, and no string is allocated here.
bool DecodeFakeLocal(const void* entry, const char** name, uint32_t* length, int32_t* type,
                     uint32_t* word) {
  const auto* local = static_cast<const FakeLocal*>(entry);
  if (!local->name) return false;
  *name = local->name;
  *length = uint32_t(std::strlen(local->name));
  *type = int32_t(local->address / 0x10);
  *word = local->address;
  return true;
}

// One name is added per visit, "-" for an entry that doesn't decode, so the list shows order and
// gaps.
struct Visits {
  int stopAfter;
  std::vector<std::string> names;
  int seen = 0;
};

// Writes an entry as name:type:word, so {0x10, "first"} becomes "first:1:16".
RtBool VisitDecoded(const void* entry, void* context) {
  auto* visits = static_cast<Visits*>(context);
  StringRecord* name = nullptr;
  int32_t type = 0;
  uint32_t word = 0;
  if (FrameLocalDecode(entry, &name, &type, &word)) {
    visits->names.push_back(std::string(reinterpret_cast<const char*>(StringBytes(name)),
                                        StringByteLength(name)) +
                            ":" + std::to_string(type) + ":" + std::to_string(word));
    EXPECT_EQ(name->encoding, Encoding::UTF8);
    // A successful decode leaves the string with the caller, so each visit has to release its own.
    StringRelease(name);
  } else {
    EXPECT_EQ(name, nullptr);
    visits->names.push_back("-");
  }
  // The current entry is counted before the comparison: stopAfter 2 stops at the second visit,
  // while 9 is more than the three entries and lets the walk finish.
  return RtBoolOf(++visits->seen >= visits->stopAfter);
}

TEST_F(ThreadServicesTest, LocalsComeFromTheInstalledEnumerator) {
  // The enumerator is shared by the whole process. The previous one goes back at the end, or
  // FramesCarryNoLocals would find locals when run afterwards.
  const FrameLocalsEnumerator previous =
      FrameLocalsEnumeratorSet({&EnumerateFakeLocals, &DecodeFakeLocal});
  const FrameRecord frame{uintptr_t(__builtin_frame_address(0)), 0};
  struct Row {
    int stopAfter;
    bool stopped;
    std::vector<std::string> names;
    const char* why;
  } rows[] = {
      {9, false, {"first:1:16", "-", "third:3:48"}, "every entry in order, the undecodable one too"},
      {2, true, {"first:1:16", "-"}, "a visit that returns true ends the walk"},
  };
  for (const Row& row : rows) {
    Visits visits{row.stopAfter, {}};
    EXPECT_EQ(bool(FrameLocalsEnumerate(&frame, ThreadStackLimitGet(nullptr), &VisitDecoded,
                                        &visits)),
              row.stopped)
        << row.why;
    EXPECT_EQ(visits.names, row.names) << row.why;
  }
  Visits none{9, {}};
  // A full walk would return false as well, so it is the empty name list below that proves nothing
  // was visited.
  EXPECT_FALSE(FrameLocalsEnumerate(nullptr, 0, &VisitDecoded, &none)) << "no frame, no walk";
  EXPECT_TRUE(none.names.empty());
  FrameLocalsEnumeratorSet(previous);
}

}  // namespace
