// Library work run through CallCatchingException: the exception it raises
// stops at the call and never reaches the frames around it.
#include "core/exceptions/exception_classes.h"
#include "core/exceptions/exception_dispatch.h"
#include "core/exceptions/raise.h"
#include "tests/support/harness.h"

namespace {

// The library's callers hand over a function and its context.
class FunctionCall final : public CatchingCallable {
 public:
  FunctionCall(void (*function)(void*), void* context) : function_(function), context_(context) {}
  // Raising functions return to their caller here instead of unwinding as C++ exceptions, so
  // noexcept doesn't get in the way of a raise inside the function.
  void Invoke() noexcept override { function_(context_); }

 private:
  void (*function_)(void*);
  void* context_;
};
// The new callable isn't deleted here: the call takes it over. A null function becomes a null
// callable, which tests the case with nothing to run.
void CatchFrom(RuntimeObject** caught, void (*function)(void*), void* context) {
  CallCatchingException(caught, function ? new FunctionCall(function, context) : nullptr);
}

int g_unhandled = 0;
// Counts the raises that found no catching call, and answers that they were handled.
RtBool CountUnhandled(RuntimeObject*) {
  ++g_unhandled;
  return 1;
}

// Carries results out of the inner call, since the callable itself no longer exists once that call
// returns.
struct Nested {
  RuntimeObject* inner = nullptr;
  bool innerRan = false;
};

void RaiseTwice(void*) {
  RaiseNilObject();
  RaiseOutOfBounds();  // the library goes on after a raise: the later one counts
}
void RaiseNothing(void* ran) { *static_cast<bool*>(ran) = true; }
void InnerCatchesItsOwn(void* context) {
  auto* nested = static_cast<Nested*>(context);
  CatchFrom(&nested->inner, &RaiseTwice, nullptr);
  nested->innerRan = true;
}
void RaiseUnwatched(void*) { RaiseNilObject(); }

class CallCatching : public LeakCheckedTest {
 protected:
  void SetUp() override {
    LeakCheckedTest::SetUp();
    previous_ = UnhandledExceptionDecisionSet(&CountUnhandled);
    g_unhandled = 0;
  }
  void TearDown() override {
    UnhandledExceptionDecisionSet(previous_);
    LeakCheckedTest::TearDown();
  }
  UnhandledExceptionDecision previous_ = nullptr;
};

TEST_F(CallCatching, CatchesWhatItsCallableRaisesAndNothingElse) {
  // Starts as a non-null marker that is never dereferenced, so null afterwards proves the call
  // wrote to the holder.
  RuntimeObject* caught = reinterpret_cast<RuntimeObject*>(1);
  bool ran = false;
  CatchFrom(&caught, &RaiseNothing, &ran);
  EXPECT_TRUE(ran);
  EXPECT_EQ(caught, nullptr) << "a normal return";

  Nested nested;
  // RaiseTwice runs two catching calls deep. Its exception must end up in nested.inner, and
  // InnerCatchesItsOwn must carry on to set innerRan.
  CatchFrom(&caught, &InnerCatchesItsOwn, &nested);
  EXPECT_TRUE(nested.innerRan);
  EXPECT_EQ(caught, nullptr) << "the inner call kept its exceptions";
  ASSERT_NE(nested.inner, nullptr);
  EXPECT_TRUE(ObjectIsA(nested.inner, &OutOfBoundsExceptionClass)) << "the later raise";
  EXPECT_EQ(nested.inner->count, 1) << "one reference, the caller's";
  ObjectRelease(nested.inner);

  // With no holder to receive it, the exception has to be released by the call.
  CatchFrom(nullptr, &RaiseUnwatched, nullptr);  // released, not lost
  CatchFrom(&caught, nullptr, nullptr);
  EXPECT_EQ(caught, nullptr);
  EXPECT_EQ(g_unhandled, 0);

  // The same raise without a catching call around it reaches CountUnhandled, which shows that the
  // zero above wasn't due to a decision function that is never asked.
  RaiseNilObject();
  EXPECT_EQ(g_unhandled, 1) << "outside a catching call the walk goes on as before";
}

}  // namespace
