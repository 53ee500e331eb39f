// Lack of memory in the debugger agent and its commands: a request answered
// while its Nth allocation fails gets its whole reply or none (a shortened
// text would pass for the real one), a write leaves the old value or the
// new one, a stop still ends with the resume, nothing leaks, and the next
// request is answered in full.
#include <algorithm>
#include <string>
#include <vector>

#include "tests/debugger/commands/command_session.h"
#include "tests/support/allocation_sweep.h"
#include "tests/support/runtime_class_builder.h"
#include "tests/support/strings.h"
#include "tests/support/texts.h"
#include "values/variants/variant.h"

namespace {

// The table stores getters under one function type whatever they return. The command that asks for
// a getter decides how it is called, so its kind must fit the function's real signature.
template <typename F>
GetterFunction G(F f) {
  return reinterpret_cast<GetterFunction>(f);
}

int32_t GetParameter(RuntimeObject*, uint32_t p) { return int32_t(p); }
// Getters are plain functions and cannot reach the fixture, so SetUp lends them its text and
// string through globals that own no reference.
TextRecord* g_text = nullptr;
// The getter hands over a reference of its own, so what the agent later releases is not the
// fixture's.
TextRecord* GetHeldText(RuntimeObject*, uint32_t) { return TextRetain(g_text); }
StringRecord* g_string = nullptr;
StringRecord* GetHeldString(RuntimeObject*, uint32_t) {
  StringRetainRecord(g_string);
  return g_string;
}

class DebuggerSweep : public CommandSessionOn<AllocationSweepTest> {
 protected:
  // The base must be set up first: the three getters are added to the agent that it prepares.
  void SetUp() override {
    CommandSessionOn<AllocationSweepTest>::SetUp();
    const GetterRow rows[] = {{"T.Param.Get()", G(&GetParameter)},
                              {"T.Text.Get()", G(&GetHeldText)},
                              {"T.String.Get()", G(&GetHeldString)}};
    ASSERT_TRUE(DebugGetterRegisterTable(DebugAgent().getters, rows, 3));
    g_text = text_.get();
    g_string = string_.get();
  }
  // True when every message sent is one of the whole run's.
  static bool AllWhole(const std::vector<std::string>& sent, const std::vector<std::string>& whole) {
    // Missing messages are accepted, and an empty list passes too. A message that was cut short or
    // altered matches nothing in the full run and fails.
    for (const std::string& message : sent)
      if (std::find(whole.begin(), whole.end(), message) == whole.end()) return false;
    return true;
  }

  TextHolder text_ = MakeText(u"e\u0301tude \u00E0 la carte");
  Str string_{NewUtf8("h\xC3\xA9llo")};
};

// The sweep repeats a request with a failure at allocation n. Afterwards the same request must
// give the full reply, which shows that the failure left no half-built state behind.
TEST_F(DebuggerSweep, RequestsAreAnsweredWholeOrNotAtAll) {
  static const char16_t wide[] = u"wide";
  static StringRecord* stringSlot = nullptr;
  static TextRecord* textSlot = nullptr;
  static const char16_t* wideSlot = nullptr;
  static uint32_t valueSlot = 0;
  stringSlot = string_.get();
  textSlot = text_.get();
  wideSlot = wide;
  RuntimeClassBuilder builder("SweptThing");
  RuntimeObject* object = NewObject(builder);
  valueSlot = VariantFromObject(object);
  const std::string text = P(text_.get());
  const std::string rows[] = {
      "RD32|" + P(&valueSlot),
      "STRPREFIX|" + P(&stringSlot) + "|00000002",
      "STRPREFIX|" + P(&stringSlot) + "|00000000",
      "TEXTPREVIEW|" + P(&textSlot),
      "TEXTFULL|" + text,
      "TEXTLAYOUT|" + text,
      "WCTEXT|" + P(&wideSlot),
      "VALDESC|" + P(&valueSlot),
      "SLOTTYPE|" + P(&valueSlot),
      "THR",
      "GETI32|00000000|T.Param.Get()|00000007",
      "GETTEXT|00000000|T.Text.Get()|00000000",
      "GETSTR|00000000|T.String.Get()|00000000",
  };
  for (const std::string& request : rows) {
    SCOPED_TRACE(request);
    // Once in full first: caches made on first use are not the sweep's.
    const std::vector<std::string> whole = Run(request);
    ASSERT_FALSE(whole.empty());
    ReleaseRetained();
    Sweep(request.c_str(), [&](int32_t n) {
      // The list is declared outside the inner block so that the failing allocation is over before
      // the assertions run; they allocate as well and must not be the ones to fail.
      std::vector<std::string> sent;
      {
        FailingAllocation fail(n);
        sent = Run(request);
      }
      EXPECT_TRUE(AllWhole(sent, whole)) << (sent.empty() ? "" : sent[0]);
      ReleaseRetained();  // as the resume does
      EXPECT_EQ(Run(request), whole) << "answered in full afterwards";
      ReleaseRetained();
    });
  }
  VariantRelease(valueSlot);
  ObjectRelease(object);
}

TEST_F(DebuggerSweep, AStringSlotHoldsTheOldStringOrTheNew) {
  static StringRecord* slot = nullptr;
  Sweep("a string slot set", [&](int32_t n) {
    // The old string is made before the failure is armed, so the sweep covers the allocations of
    // the command alone.
    slot = NewAscii("old");
    bool hit;
    {
      FailingAllocation fail(n);
      // The seven digits 6E65770 are the bytes of "new" and the one extra digit the peer sends.
      Run("STRSLOTSET|" + P(&slot) + "|00000600:6E65770");
      hit = fail.Stop();
    }
    ASSERT_NE(slot, nullptr) << "never the empty string for want of memory";
    EXPECT_EQ(slot->count, 1);
    // No hit means that the command ran undisturbed, so the old string is no longer an acceptable
    // outcome.
    if (!hit) {
      EXPECT_EQ(BytesOf(slot), "new");
    }
    EXPECT_TRUE(BytesOf(slot) == "old" || BytesOf(slot) == "new") << BytesOf(slot);
    StringRelease(slot);
    slot = nullptr;
  });
}

// The number 1007 is sent as 000003EF and the text as UTF-8 bytes. The text is created before the
// failure is armed and belongs to the call from then on, so the test does not release it whether
// or not the event was sent.
TEST_F(DebuggerSweep, ValueEventsAreSentWholeOrNotAtAll) {
  Sweep("a value event", [&](int32_t n) {
    DebugAgent().enabled = 1;
    StringRecord* text = NewUtf8("logged");
    endpoint_->sent.clear();
    {
      FailingAllocation fail(n);
      DebugSendValueEvent(1007, text);  // taken over
    }
    EXPECT_TRUE(AllWhole(endpoint_->sent, {"VALUEEV|000003EF|08000100:6C6F67676564"}));
  });
}

TEST_F(DebuggerSweep, AHostThatCannotBeMadeLeavesTheOneInstalled) {
  GetterMap library;
  // The host's own getters are collected in a separate map, which gives the size that the agent's
  // table must have after a successful install.
  DebugAgent().host->GetterTable(library);
  Sweep("the host's install", [&](int32_t n) {
    DebugAgentState& agent = DebugAgent();
    // Clearing the flag makes the check below meaningful: a 1 can then come only from this round's
    // install.
    agent.enabled = 0;
    DebugHost* const before = agent.host;
    {
      FailingAllocation fail(n);
      DebugHostInstall();
    }
    ASSERT_NE(agent.host, nullptr);
    // The same pointer means that the install gave up and kept the old host, which must be
    // reported. Otherwise the new host has to be complete, with the agent enabled and the getter
    // table filled.
    if (agent.host == before) {
      EXPECT_GE(checksInRun(), 1u) << "the failure is reported";
    } else {
      EXPECT_EQ(agent.enabled, 1);
      EXPECT_EQ(agent.getters.size(), library.size()) << "the library's getters";
    }
    EXPECT_EQ(One("PID"), "PID|" + P(agent.host->SystemNumber())) << "the agent answers";
  });
}

// Reads may go unanswered when memory runs out, but the resume must still be obeyed, or the
// program would hang in its stop.
TEST_F(DebuggerSweep, AStopEndsWithItsResumeWhateverFails) {
  static const uint32_t word = 0x01020304;
  const std::string text = P(text_.get());
  DebugAgentState& agent = DebugAgent();
  agent.guard = 0;
  agent.enabled = 1;
  const std::vector<std::string> whole = {"PAUSE", "I32RD|" + P(&word) + "|01020304",
                                          One("TEXTFULL|" + text)};
  Sweep("a stop served in one delivery", [&](int32_t n) {
    // The counter is read afresh in each round, because the resume that ends a stop moves it on
    // and an old number would make both reads stale.
    const uint64_t counter = endpoint_->sequenceCounter;
    const std::string at = std::to_string(counter) + "|";
    // Both reads and the resume arrive together, so one poll is enough; a second one would mean
    // that the resume had been lost.
    endpoint_->delivery = {at + "RD32|" + P(&word), at + "TEXTFULL|" + text, at + "RESUME"};
    endpoint_->sent.clear();
    endpoint_->polls = 0;
    {
      FailingAllocation fail(n);
      DebugBreakNow();
    }
    EXPECT_EQ(endpoint_->polls, 1) << "the delivery's resume ended the stop";
    EXPECT_EQ(endpoint_->sequenceCounter, counter + 1);
    EXPECT_EQ(agent.guard, 0);
    EXPECT_TRUE(AllWhole(endpoint_->sent, whole));
  });
  // The guard was cleared so that DebugBreakNow could stop; it is set again before the fixture is
  // torn down.
  agent.guard = 1;
}

}  // namespace
