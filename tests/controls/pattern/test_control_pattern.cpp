// The control pattern: the shapes of the event raisers against a peer that
// logs its brackets, rectangle intersection, the class-reference getters,
// the sink's replacement and the re-layering of siblings.
#include "controls/pattern/control_event_sink.h"

#include <string>
#include <vector>

#include "tests/controls/control_classes.h"
#include "tests/support/harness.h"

namespace {

// Drives the event raisers, rectangle helpers, sink pointer and sibling re-layering directly,
// mostly through tables of cases whose expected results stand beside their inputs. A peer and the
// handlers append words to one shared log string, so a single comparison checks both which calls
// happened and their order. Handlers are plain functions stored in a control's event slots, so
// their answers and what they observed also travel through globals. A test must therefore clear or
// set those globals before each raise, and release each control and peer it made.
std::string g_log;
int32_t g_result = 0;
RuntimeObject* g_seen = nullptr;
int32_t g_x = 0, g_y = 0;

// Stored as an untyped pointer in an event slot, so its signature has to match what the XY raisers
// call: control first, then two 32-bit coordinates. The answer comes from g_result, which each row
// sets before raising.
int32_t XYHandler(RuntimeObject* c, int32_t x, int32_t y) {
  g_log += "handler,";
  g_seen = c;
  g_x = x;
  g_y = y;
  return g_result;
}

class LoggingPeer final : public ControlPeer {
 public:
  // The last two arguments pack the bounds as 16-bit halves, vertical in the low half and
  // horizontal in the high: top 10, left 20, bottom 50, right 120. A press at (25, 14) therefore
  // reaches a handler as (25-20, 14-10) = (5, 4).
  LoggingPeer()
      : ControlPeer(nullptr, nullptr, 0, nullptr, 0, 0, true, 10 | 20 << 16, 50 | 120 << 16) {}
  bool EventEnter() noexcept override {
    g_log += "enter,";
    return enterResult;
  }
  bool EventLeave() noexcept override {
    g_log += "leave,";
    return endResult;
  }
  void EventBegin() noexcept override { g_log += "begin,"; }
  bool EventEnd() noexcept override {
    g_log += "end,";
    return endResult;
  }
  // Logs the tag instead of a word, so the log shows which peers were re-layered and in what
  // order.
  void Relayer() noexcept override { g_log += std::to_string(tag) + ","; }
  // endResult answers for both EventEnd and EventLeave, which lets one table column serve the
  // bracketed and the enter/leave shapes.
  bool enterResult = true, endResult = false;
  int tag = 0;
};

class ControlPatternTest : public LeakCheckedTest {
 protected:
  void SetUp() override {
    AppControls();
    LeakCheckedTest::SetUp();
    g_log.clear();
    g_seen = nullptr;
  }
};

enum Shape { kMouseDown, kMouseDownEnterLeave, kBracketedXY, kEnterLeaveXY, kUnbracketedXY };

TEST_F(ControlPatternTest, RaiserShapesBracketTheHandlerAndReadItsLowByte) {
  struct Row {
    Shape shape;
    bool handler;
    int32_t result;
    // `end` is what the closing bracket answers. For the mouse-down shapes true means the peer has
    // gone, which stops tracking but leaves the returned value at 1; for the bracketed and
    // enter/leave XY shapes it is itself the returned value.
    bool enter, end, enabled;
    const char* log;
    // Whether the peer is the capture peer once the raise has returned.
    bool tracking;
    int32_t returned;
    const char* why;
  } const rows[] = {
      {kMouseDown, false, 1, true, false, true, "", false, 0, "no handler: the peer is not touched"},
      {kMouseDown, true, 1, true, false, true, "begin,handler,end,", true, 1, "taken: tracking starts"},
      {kMouseDown, true, 0x100, true, false, true, "begin,handler,end,", false, 0, "only the low byte counts"},
      {kMouseDown, true, 1, true, true, true, "begin,handler,end,", false, 1, "closed in the handler: no tracking"},
      {kMouseDown, true, 1, true, false, false, "", false, 0, "a disabled shape refuses the press"},
      {kMouseDownEnterLeave, true, 1, false, false, true, "enter,", false, 1, "enter refuses: taken, no call"},
      {kMouseDownEnterLeave, true, 1, true, false, true, "enter,handler,leave,", true, 1, "taken with enter/leave"},
      {kMouseDownEnterLeave, true, 1, true, true, true, "enter,handler,leave,", false, 1, "leave reports the peer gone"},
      {kBracketedXY, true, 0, true, true, true, "begin,handler,end,", false, 1, "the result is EventEnd's"},
      {kBracketedXY, true, 1, true, false, true, "begin,handler,end,", false, 0, "the handler's answer is ignored"},
      {kEnterLeaveXY, true, 1, false, false, true, "enter,", false, 0, "enter refuses: no call, its result"},
      {kEnterLeaveXY, true, 0, true, true, true, "enter,handler,leave,", false, 1, "the result is EventLeave's"},
      {kUnbracketedXY, true, 0x1234, true, true, true, "handler,", false, 0x1234, "the handler's whole answer"},
      {kUnbracketedXY, false, 7, true, true, true, "", false, 0, "no handler: 0"},
  };
  for (const Row& row : rows) {
    g_log.clear();
    g_result = row.result;
    // A new control and peer for each row, so no handler, flag or capture carries over from the
    // row before.
    RuntimeObject* c = NewTestControl(AppControls().pushButton, "b", 0, 0, 10, 10);
    if (row.handler)
      SetControlHandler(c, kPushButton, kButtonEventMouseDown, reinterpret_cast<void*>(&XYHandler));
    const int32_t slot = ControlEventSlot(kPushButton, kButtonEventMouseDown);
    auto* peer = new LoggingPeer();
    peer->enterResult = row.enter;
    peer->endResult = row.end;
    peer->enabled = row.enabled ? 1 : 0;
    int32_t got = 0;
    switch (row.shape) {
      case kMouseDown: got = RaiseMouseDown(c, slot, peer, 25, 14, true); break;
      case kMouseDownEnterLeave: got = RaiseMouseDownEnterLeave(c, slot, peer, 25, 14); break;
      case kBracketedXY: got = RaiseBracketedXY(c, slot, peer, 25, 14); break;
      case kEnterLeaveXY: got = RaiseEnterLeaveXY(c, slot, peer, 25, 14); break;
      case kUnbracketedXY: got = RaiseUnbracketedXY(c, slot, peer, 25, 14); break;
    }
    EXPECT_EQ(got, row.returned) << row.why;
    EXPECT_EQ(g_log, row.log) << row.why;
    EXPECT_EQ(CapturePeer() == peer, row.tracking) << row.why;
    // g_seen, g_x and g_y keep the values of an earlier row when the handler is not called, so
    // they are compared only if the log shows that it ran.
    if (g_log.find("handler") != std::string::npos) {
      EXPECT_EQ(g_seen, c) << "the control comes first";
      EXPECT_EQ(g_x, 5) << "x is relative to the peer's left edge";
      EXPECT_EQ(g_y, 4) << "y is relative to the peer's top edge";
    }
    // The capture is cleared before the delete; rows that start tracking would otherwise leave it
    // pointing at a freed peer.
    CapturePeerSet(nullptr);
    delete peer;
    ObjectRelease(c);
  }
}

TEST_F(ControlPatternTest, AnUnresolvedEventGivesNoHandlerAndNoFailedCheck) {
  RuntimeObject* c = NewTestControl(AppControls().pushButton, "b", 0, 0, 10, 10);
  LoggingPeer peer;
  // The peer's endResult is false, so a false return would also follow a completed bracket. The
  // empty log below is what shows that nothing was raised, for slot 0 and for a null control
  // alike.
  EXPECT_FALSE(RaiseBracketed(c, 0, &peer));
  EXPECT_FALSE(RaiseBracketed(nullptr, 4, &peer));
  EXPECT_EQ(g_log, "");
  // The getter resolved the class's own events once, by name.
  for (int i = 1; i <= ControlClassEventCount(kPushButton); ++i)
    EXPECT_EQ(ControlEventSlot(kPushButton, i), ControlClassEventCount(kControlBase) + i)
        << "own events follow the inherited ones";
  {
    // The test programs bring every class of the table, so the missing
    // class is one of no table.
    ClassRef missing{nullptr, nullptr};
    EventIndexPair pair{"Change", 0};
    ClassRefGetterEnsure(&missing, "NoSuchPanel", &pair, 1);
    EXPECT_EQ(pair.slot, 0) << "a class the application does not bring";
    // The reference is a local of this test, so the name it holds after the getter ran has to be
    // released by hand.
    StringRelease(missing.name);
  }
  EXPECT_EQ(ControlEventSlot(kPushButton, 6), 0) << "past the class's events";
  ObjectRelease(c);
}

// The raiser's own lookup and hold: a slot past the class's, a control
// without a table of its own, and a handler that drops the last other
// reference to its control.
std::vector<RuntimeObject*> g_freed;
size_t g_freedInHandler = 0;
bool g_dropInHandler = false;
// The count of freed objects is taken after the release. Had the raiser no reference of its own,
// the release would free the control at once and the count would be 1 instead of 0.
int32_t DroppingHandler(RuntimeObject* c) {
  g_log += "handler,";
  if (g_dropInHandler) ObjectRelease(c);
  g_freedInHandler = g_freed.size();
  return 0;
}

TEST_F(ControlPatternTest, RaisersLookUpTheSlotAndHoldTheControlAcrossTheHandler) {
  // The hook is process-wide state: the previous one is kept and put back at the end of the test.
  const ObjectFreedHook old = ObjectFreedHookSet([](RuntimeObject* o) { g_freed.push_back(o); });
  const int32_t action = ControlEventSlot(kPushButton, kButtonEventAction);
  // Slots count from 1, so eventSlotCount is itself the last valid slot and one more is the first
  // invalid one.
  const int32_t past = int32_t(AppControls().pushButton->eventSlotCount) + 1;
  struct Row {
    const char* why;
    int32_t slot;
    bool noTable, drop;
    std::string log;
    int checks;
  } rows[] = {
      {"a slot past the class's: a failed check, nothing raised", past, false, false, "", 1},
      {"no table of its own: nothing raised, no check", action, true, false, "", 0},
      {"the handler drops the last other reference", action, false, true,
       "begin,handler,end,", 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    g_log.clear();
    g_freed.clear();
    g_dropInHandler = row.drop;
    RuntimeObject* c = NewTestControl(AppControls().pushButton, "b", 0, 0, 10, 10);
    SetControlHandler(c, kPushButton, kButtonEventAction, reinterpret_cast<void*>(&DroppingHandler));
    // Kept so that the row which takes the table away can give it back before the control is
    // released.
    EventSlotEntry* table = c->eventSlots;
    if (row.noTable) c->eventSlots = nullptr;
    // Failed checks accumulate over the rows, so each row compares the difference from its own
    // starting count.
    const size_t checks = ChecksSinceStart();
    ExpectChecks(size_t(row.checks));
    LoggingPeer peer;
    EXPECT_FALSE(RaiseBracketed(c, row.slot, &peer));
    EXPECT_EQ(g_log, row.log);
    EXPECT_EQ(ChecksSinceStart() - checks, size_t(row.checks));
    // In this case the handler has already spent the test's only reference. The control must not
    // be released again, and `c` serves below only as an address to compare.
    if (row.drop) {
      EXPECT_EQ(g_freedInHandler, 0u) << "alive while its handler runs";
      EXPECT_EQ(g_freed, std::vector<RuntimeObject*>{c}) << "gone with the raise";
    } else {
      c->eventSlots = table;
      ObjectRelease(c);
    }
  }
  ObjectFreedHookSet(old);
}

TEST_F(ControlPatternTest, ShortRectIntersectNeedsAStrictOverlap) {
  struct Row {
    // The fields run top, left, bottom, right. In the touching row b's left of 10 equals a's right
    // of 10, which leaves no width and so counts as no overlap.
    ShortRect a, b;
    RtBool overlap;
    ShortRect out;
    const char* why;
  } const rows[] = {
      {{0, 0, 10, 10}, {5, 5, 15, 15}, 1, {5, 5, 10, 10}, "overlap"},
      {{0, 0, 10, 10}, {0, 10, 10, 20}, 0, {0, 0, 0, 0}, "touching along an edge"},
      {{0, 0, 20, 20}, {5, 5, 10, 10}, 1, {5, 5, 10, 10}, "containment"},
      {{0, 0, 10, 10}, {20, 20, 30, 30}, 0, {0, 0, 0, 0}, "disjoint"},
  };
  for (const Row& row : rows) {
    // Starts as ones, so the zeros expected without an overlap prove that the output is written in
    // that case too.
    ShortRect out{1, 1, 1, 1};
    EXPECT_EQ(ShortRectIntersect(&row.a, &row.b, &out), row.overlap) << row.why;
    EXPECT_EQ(out.top, row.out.top) << row.why;
    EXPECT_EQ(out.left, row.out.left) << row.why;
    EXPECT_EQ(out.bottom, row.out.bottom) << row.why;
    EXPECT_EQ(out.right, row.out.right) << row.why;
    ShortRect alias = row.a;
    // The output may be one of the inputs: in the containment row the bottom must go from 20 to 10
    // although the same rectangle is being read.
    ShortRectIntersect(&alias, &row.b, &alias);
    EXPECT_EQ(alias.bottom, row.out.bottom) << row.why << " (output aliasing an input)";
  }
  ShortRect set{};
  // The arguments go left, top, right, bottom, unlike the field order; four different values
  // expose any swap.
  ShortRectSet(&set, 1, 2, 3, 4);
  EXPECT_EQ(set.left, 1);
  EXPECT_EQ(set.top, 2);
  EXPECT_EQ(set.right, 3);
  EXPECT_EQ(set.bottom, 4);
}

TEST_F(ControlPatternTest, ReplacingAGenericSinkDeletesItAndReleasesItsControl) {
  RuntimeObject* c = NewTestControl(AppControls().pushButton, "b", 0, 0, 10, 10);
  LoggingPeer peer;
  PeerPointerSetOnce(&peer, new GenericControlEventSink(c), 1);
  // One reference from the creation and one from the sink.
  EXPECT_EQ(c->count, 2) << "the generic sink retains its control";
  // Replacing a sink that is already set counts as one failed check, yet the new sink is still
  // installed.
  ExpectChecks(1);
  ControlEventSink other(c);
  PeerPointerSetOnce(&peer, &other, 0);
  // `other` was built on the same control and is still alive, so a count of 1 also shows that the
  // plain sink takes no reference.
  EXPECT_EQ(c->count, 1) << "the replaced generic sink is gone with its reference";
  EXPECT_EQ(PeerSink(&peer), &other);
  ObjectRelease(c);
}

TEST_F(ControlPatternTest, SiblingsRelayerInsideTheInnermostEnclosingSibling) {
  LoggingPeer parent;
  // Takes the edges in the field order of the bounds. Tag, bounds and page are set before the peer
  // opens among its siblings.
  auto make = [&](int tag, int16_t top, int16_t left, int16_t bottom, int16_t right, int32_t page) {
    auto* p = new LoggingPeer();
    p->tag = tag;
    p->bounds = {top, left, bottom, right};
    p->page = page;
    p->OpenIn(&parent);
    return p;
  };
  // Peers 1, 2 and 5 all enclose peer 6 at (40,40)-(50,50). Peer 5 is the tightest but lies on
  // page 1, so peer 2 is the innermost that counts. Peer 3 lies inside peer 2 and is re-layered as
  // well, though it does not touch peer 6; peer 4 lies inside peer 1 only and is left alone.
  LoggingPeer* outer = make(1, 0, 0, 200, 200, 0);
  LoggingPeer* inner = make(2, 10, 10, 100, 100, 0);
  LoggingPeer* inside = make(3, 20, 20, 30, 30, 0);
  LoggingPeer* elsewhere = make(4, 150, 150, 160, 160, 0);
  LoggingPeer* otherPage = make(5, 15, 15, 90, 90, 1);
  LoggingPeer* self = make(6, 40, 40, 50, 50, 0);
  // Drops whatever opening the peers may have logged, so that only the call under test is
  // compared.
  g_log.clear();
  PeerSiblingsRelayer(self);
  EXPECT_EQ(g_log, "2,3,") << "the innermost encloser and what lies inside it, same page only";
  // The siblings are deleted here while their parent, a local of the test, still exists.
  for (LoggingPeer* p : {outer, inner, inside, elsewhere, otherPage, self}) delete p;
}

}  // namespace
