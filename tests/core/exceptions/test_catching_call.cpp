// A library frame that catches: CallCatchingException takes the exception
// that ends its call (and only that one); the exception hook sees every
// raise before its handler is looked for.
#include <vector>

#include "core/exceptions/exception_classes.h"
#include "core/exceptions/exception_dispatch.h"
#include "core/exceptions/raise.h"
#include "core/threads/thread.h"
#include "tests/support/harness.h"

namespace {

int g_unhandled = 0;
// Answers that the exception was not handled; the tests rely only on the count.
RtBool CountUnhandled(RuntimeObject*) {
  ++g_unhandled;
  return 0;
}

std::vector<RuntimeObject*> g_hooked;
// Stores the bare pointer without retaining it, so an entry may be compared only while something
// else holds the exception.
void Hook(RuntimeObject* e) { g_hooked.push_back(e); }

// Runs a function; counts how far it got.
class Call final : public CatchingCallable {
 public:
  explicit Call(void (*body)(Call*), int* deleted = nullptr) : body_(body), deleted_(deleted) {}
  // The count lives outside the object, so a test can still read it after the callable has been
  // deleted.
  ~Call() override {
    if (deleted_) ++*deleted_;
  }
  void Invoke() noexcept override { body_(this); }
  int after = 0;
  // Lost when the callable is deleted, so it must be copied out before then; the reference it
  // holds passes to whoever copies it.
  RuntimeObject* innerCaught = nullptr;

 private:
  void (*body_)(Call*);
  int* deleted_;
};

class CatchingCallTest : public LeakCheckedTest {
 protected:
  void SetUp() override {
    LeakCheckedTest::SetUp();
    MainThreadRecordInit();
    previous_ = UnhandledExceptionDecisionSet(&CountUnhandled);
    g_unhandled = 0;
    g_hooked.clear();
  }
  void TearDown() override {
    UnhandledExceptionDecisionSet(previous_);
    ExceptionHookSet(nullptr);
    // Each test must leave no exception pending, or the next one would start with this one's
    // leftovers.
    EXPECT_EQ(PendingExceptionPeek(), nullptr);
    LeakCheckedTest::TearDown();
  }
  UnhandledExceptionDecision previous_ = nullptr;
};

TEST_F(CatchingCallTest, TakesTheExceptionThatEndsTheCall) {
  struct Row {
    void (*body)(Call*);
    const char* className;  // null: returns normally
    const char* why;
  } const rows[] = {
      {[](Call*) {}, nullptr, "a call that returns normally leaves the holder null"},
      {[](Call*) { RaiseNilObject(); }, "NilObjectException", "a raise inside the call"},
      {[](Call*) {
         RaiseOutOfBounds();
         RaiseNilObject();  // the raise returns: a later raise replaces it
       },
       "NilObjectException", "the last raise is the one that ended it"},
  };
  for (const Row& row : rows) {
    int deleted = 0;
    // A non-null marker, never dereferenced: the row that returns normally passes only if the call
    // itself clears the holder.
    RuntimeObject* caught = reinterpret_cast<RuntimeObject*>(1);
    // The call returns the address of the holder it was given, not the exception.
    EXPECT_EQ(CallCatchingException(&caught, new Call(row.body, &deleted)), &caught);
    EXPECT_EQ(deleted, 1) << row.why << ": the callable is taken over";
    if (!row.className) {
      EXPECT_EQ(caught, nullptr) << row.why;
    } else {
      // Checked before the name and count are read, since both go through the pointer.
      ASSERT_NE(caught, nullptr) << row.why;
      EXPECT_STREQ(caught->cls->name, row.className) << row.why;
      EXPECT_EQ(caught->count, 1) << row.why << ": the caller's reference only";
      ObjectRelease(caught);
    }
  }
  EXPECT_EQ(g_unhandled, 0) << "nothing reached the unhandled-exception decision";
}

TEST_F(CatchingCallTest, TheInnermostCatchingCallWins) {
  // Raises inside an inner catching call, then writes to its own fields through self to show that
  // it kept running.
  Call* outer = new Call([](Call* self) {
    CallCatchingException(&self->innerCaught, new Call([](Call*) { RaiseTypeMismatch(); }));
    self->after = 1;  // the inner catch ended the raise: the outer call goes on
  });
  RuntimeObject* outerCaught = nullptr;
  int after = 0;
  RuntimeObject* inner = nullptr;
  // Read the fields before the callable is deleted.
  struct Probe final : CatchingCallable {
    // Not owned by any catching call, as only the probe is handed over. That is why Invoke deletes
    // it, after copying both fields out.
    Call* call;
    int* after;
    RuntimeObject** inner;
    void Invoke() noexcept override {
      call->Invoke();
      *after = call->after;
      *inner = call->innerCaught;
      delete call;
    }
  };
  auto* probe = new Probe;
  probe->call = outer;
  probe->after = &after;
  probe->inner = &inner;
  // The probe wraps the outer callable, so this is the outer catching call. It must end with
  // nothing caught, since the inner one took the type mismatch.
  CallCatchingException(&outerCaught, probe);
  EXPECT_EQ(outerCaught, nullptr);
  EXPECT_EQ(after, 1);
  ASSERT_NE(inner, nullptr);
  EXPECT_STREQ(inner->cls->name, "TypeMismatchException");
  // The reference travelled from innerCaught through the probe to this variable, and it is
  // released once, here.
  ObjectRelease(inner);
}

TEST_F(CatchingCallTest, NullArguments) {
  RuntimeObject* caught = reinterpret_cast<RuntimeObject*>(1);
  CallCatchingException(&caught, nullptr);
  EXPECT_EQ(caught, nullptr) << "no callable: nothing ran, nothing caught";
  // Without a holder the exception still counts as caught: it is dropped, and the unhandled count
  // stays at zero.
  CallCatchingException(nullptr, new Call([](Call*) { RaiseNilObject(); }));  // released
  EXPECT_EQ(g_unhandled, 0);
}

TEST_F(CatchingCallTest, TheExceptionHookSeesEveryRaiseFirst) {
  ExceptionHookSet(&Hook);
  RuntimeObject* caught = nullptr;
  CallCatchingException(&caught, new Call([](Call*) { RaiseNilObject(); }));
  ASSERT_EQ(g_hooked.size(), 1u);
  // The hook was given the very object the holder receives. The comparison comes before the
  // release, while caught still keeps it alive.
  EXPECT_EQ(g_hooked[0], caught);
  RaiseOutOfBounds();  // no catch point: unhandled, hooked all the same
  EXPECT_EQ(g_hooked.size(), 2u);
  // Two raises were hooked but only the second was unhandled, so the hook runs whether or not a
  // catching call is there.
  EXPECT_EQ(g_unhandled, 1);
  ObjectRelease(caught);
}

}  // namespace
