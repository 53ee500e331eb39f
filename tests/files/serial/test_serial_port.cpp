// The serial port object over a fake device: polling, the data and line
// events, reading and looking ahead, the port list, and handlers that drop
// their port during a poll.
#include "files/serial/serial_port.h"

#include <deque>
#include <string>

#include "core/strings/string_core.h"
#include "tests/support/harness.h"
#include "tests/support/strings.h"
#include "text/encodings/text_encoding_object.h"

namespace {

// Tests the serial port object against a scripted device. The functions in kFakeLayer stand in for
// the native calls and work on the shared g_device: a test fills arriving, a poll fetches it
// through FakeRead into the port's buffer and raises the data event, while written bytes pass
// through FakeWrite into sent. SetUp resets the device and the handlers' records and installs the
// layer; TearDown puts the previous one back. All ports share the one device, so the first port
// polled gets what has arrived.
struct FakeDevice {
  std::string arriving;      // handed out by the next read
  std::string sent;          // what the device accepted
  int32_t acceptLimit = -1;  // bytes taken per write (-1: all)
  uint8_t lines[6] = {};
  int reads = 0, writes = 0, purges = 0, opens = 0;
};
FakeDevice g_device;

bool FakeOpen(SerialPortRecord*) {
  ++g_device.opens;
  return true;
}
bool FakeApply(SerialPortRecord*) { return true; }
void FakeClose(SerialPortRecord*) {}
// Null stands for "nothing arrived". Clearing arriving hands each batch out once, so the next poll
// finds nothing new and raises no event.
StringRecord* FakeRead(SerialPortRecord*) {
  ++g_device.reads;
  if (g_device.arriving.empty()) return nullptr;
  StringRecord* bytes = NewBytes(g_device.arriving, Encoding::Unknown);
  g_device.arriving.clear();
  return bytes;
}
// Takes the smaller of count and acceptLimit: 4 of 10 bytes with a limit of 4, none with a limit
// of 0, all with -1. The return value tells the port how much it still has to keep.
int32_t FakeWrite(SerialPortRecord*, const uint8_t* bytes, int32_t count) {
  ++g_device.writes;
  const int32_t taken =
      g_device.acceptLimit < 0 || g_device.acceptLimit > count ? count : g_device.acceptLimit;
  g_device.sent.append(reinterpret_cast<const char*>(bytes), size_t(taken));
  return taken;
}
void FakePurge(SerialPortRecord*) { ++g_device.purges; }
// line is an index from 0, whereas watch lists and events use one bit per line: index 0 is code 1,
// index 2 is code 4.
uint8_t FakeLineState(SerialPortRecord*, int32_t line) { return g_device.lines[line]; }
void FakeLineOut(SerialPortRecord*, int32_t, bool) {}

// The entries are matched by position. Open and apply have the same signature, as do close and
// purge, so a swapped pair would still compile.
constexpr SerialNativeLayer kFakeLayer = {&FakeOpen,  &FakeApply, &FakeClose,     &FakeRead,
                                          &FakeWrite, &FakePurge, &FakeLineState, &FakeLineOut};

// What the handlers saw.
int g_dataEvents = 0;
// One entry per event, so a test can tell one event with two codes from two events.
std::deque<std::vector<int32_t>> g_lineEvents;
RuntimeObject* g_dropInHandler = nullptr;  // released by the data handler

// Does not read, so the bytes stay in the port and later counts include them. The global is
// cleared before the release, so an event raised during the release could not drop the same port
// again.
void OnData(RuntimeObject*) {
  ++g_dataEvents;
  if (RuntimeObject* drop = std::exchange(g_dropInHandler, nullptr)) ObjectRelease(drop);
}
void OnLines(RuntimeObject*, RuntimeArray* codes) {
  std::vector<int32_t> seen;
  const auto* data = static_cast<const int32_t*>(codes->data);
  for (int32_t i = 0; i <= ArrayUBound(codes); ++i) seen.push_back(data[i]);
  g_lineEvents.push_back(seen);
}
// A distinctive result, so that a test can see the handler's return value come back through
// SerialSecondEventRaise.
int32_t OnError(RuntimeObject*) { return 77; }

class SerialPortTest : public LeakCheckedTest {
 protected:
  void SetUp() override {
    SerialClassRef();
    // The converter cache keeps its object for the process: make it first.
    ObjectRelease(TextEncodingObjectFromId(Encoding::UTF8));
    LeakCheckedTest::SetUp();
    g_device = FakeDevice{};
    g_dataEvents = 0;
    g_lineEvents.clear();
    g_dropInHandler = nullptr;
    // The setter returns the former layer by value, and previous_ keeps it until TearDown.
    previous_ = SerialNativeLayerSet(&kFakeLayer);
  }
  void TearDown() override {
    SerialNativeLayerSet(&previous_);
    LeakCheckedTest::TearDown();
  }
  // An open port whose handlers are the test's.
  RuntimeObject* OpenPort() {
    RuntimeObject* port = NewObject(&SerialPortClass);
    // Slot 0 is data, 1 the handler that returns a number, 2 line changes. They are stored as
    // untyped pointers, so each function has to match its slot's signature by hand.
    port->eventSlots[0].handler = reinterpret_cast<void*>(&OnData);
    port->eventSlots[1].handler = reinterpret_cast<void*>(&OnError);
    port->eventSlots[2].handler = reinterpret_cast<void*>(&OnLines);
    EXPECT_TRUE(SerialOpen(port));
    return port;
  }
  // ArrayNew1 takes the last index, so two values ask for 1. The caller releases the array and may
  // do so right after SerialLinesMonitor.
  RuntimeArray* Lines(std::initializer_list<int32_t> values) {
    RuntimeArray* array = ArrayNew1(kArrayKindInt32, int32_t(values.size()) - 1);
    int32_t* data = static_cast<int32_t*>(array->data);
    for (int32_t v : values) *data++ = v;
    return array;
  }
  SerialNativeLayer previous_{};
};

TEST_F(SerialPortTest, PollSendsWhatTheDeviceTakesAndRaisesDataOncePerArrival) {
  RuntimeObject* port = OpenPort();
  g_device.acceptLimit = 4;
  Str text("0123456789", Encoding::ASCII);
  // Writing sends at once without waiting for a poll: the device takes 4 of the 10 bytes and the
  // port keeps the other 6.
  SerialWrite(port, text.h());
  EXPECT_EQ(g_device.sent, "0123");
  EXPECT_EQ(SerialBytesLeftToSend(port), 6) << "six bytes wait";
  EXPECT_FALSE(SerialSendComplete(port));

  g_device.acceptLimit = -1;
  SerialPoll(port);
  EXPECT_EQ(g_device.sent, "0123456789") << "the poll sends the rest";
  EXPECT_TRUE(SerialSendComplete(port));
  EXPECT_EQ(g_dataEvents, 0) << "nothing arrived: no event";

  g_device.arriving = "abc";
  // The event marks an arrival, not a filled buffer: the three bytes stay unread, yet the next
  // poll raises nothing.
  SerialPoll(port);
  EXPECT_EQ(g_dataEvents, 1) << "raised although nothing was read";
  SerialPoll(port);
  EXPECT_EQ(g_dataEvents, 1) << "no new bytes: no second event";
  EXPECT_EQ(SerialBytesAvailable(port), 3);

  // While polling is suspended the device is not even asked, so "d" waits there. After the resume
  // it joins the three unread bytes, which makes 4.
  SerialPollingSuspend();
  g_device.arriving = "d";
  const int readsBefore = g_device.reads;
  SerialPollAll();
  EXPECT_EQ(g_device.reads, readsBefore) << "suspended: the poll does nothing";
  SerialPollingResume();
  SerialPollAll();
  EXPECT_EQ(g_dataEvents, 2);
  EXPECT_EQ(SerialBytesAvailable(port), 4);
  ObjectRelease(port);
}

TEST_F(SerialPortTest, ReadsTakeFromTheFrontAndLookAheadCopies) {
  RuntimeObject* port = OpenPort();
  RuntimeObject* utf8 = TextEncodingObjectFromId(Encoding::UTF8);
  ASSERT_NE(utf8, nullptr);
  g_device.arriving = "xyz";
  Str ahead(SerialLookAhead(port, utf8));
  EXPECT_EQ(ahead.bytes(), "") << "look-ahead does not poll";

  // The rows depend on their order. The buffer starts empty; the read of 0 bytes polls and brings
  // in "xyz", the next takes "xy", and the third gets the "z" that is left. A null encoding leaves
  // the result tagged Unknown.
  struct Row {
    int32_t count;
    RuntimeObject* encoding;
    const char* result;
    TextEncoding tag;
    const char* why;
  } rows[] = {
      {0, nullptr, "", Encoding::Unknown, "n = 0 takes nothing (the poll ran)"},
      {2, utf8, "xy", Encoding::UTF8, "the converter's encoding"},
      {5, nullptr, "z", Encoding::Unknown, "5 asked, 1 left"},
      {-3, nullptr, "", Encoding::Unknown, "negative: empty"},
  };
  for (const Row& row : rows) {
    Str got(SerialRead(port, row.count, row.encoding));
    EXPECT_EQ(got.bytes(), row.result) << row.why;
    EXPECT_EQ(got.enc(), row.tag) << row.why;
  }
  EXPECT_EQ(SerialBytesAvailable(port), 0);

  g_device.arriving = "hello";
  SerialPoll(port);
  // Two results with different tags from the same buffer show that they do not share one string
  // whose tag the later call would change.
  Str first(SerialLookAhead(port, utf8));
  Str second(SerialLookAhead(port, nullptr));
  EXPECT_EQ(first.bytes(), "hello");
  EXPECT_EQ(first.enc(), Encoding::UTF8) << "a later look-ahead leaves it alone";
  EXPECT_EQ(second.enc(), Encoding::Unknown);
  Str all(SerialReadAll(port, nullptr));
  EXPECT_EQ(all.bytes(), "hello");
  EXPECT_EQ(first.bytes(), "hello") << "reading does not change an earlier result";
  EXPECT_EQ(SerialBytesAvailable(port), 0);

  g_device.arriving = "junk";
  Str pending("unsent", Encoding::ASCII);
  // With a limit of 0 the device takes nothing, so all six bytes of "unsent" are still in the port
  // for SerialReset to drop. The fake's purge just counts the call.
  g_device.acceptLimit = 0;
  SerialWrite(port, pending.h());
  SerialReset(port);
  EXPECT_EQ(SerialBytesAvailable(port), 0);
  EXPECT_EQ(SerialBytesLeftToSend(port), 0);
  EXPECT_EQ(g_device.purges, 1);
  ObjectRelease(utf8);
  ObjectRelease(port);
}

TEST_F(SerialPortTest, WatchedLinesRaiseTheirChangesFromTheBaseline) {
  RuntimeObject* port = OpenPort();
  g_device.lines[0] = 1;  // already up when watching starts: no event
  // Codes 1 and 4 watch the lines with index 0 and 2; index 1 is left out on purpose for the
  // second row below.
  RuntimeArray* watch = Lines({1, 4});
  SerialLinesMonitor(port, watch);
  ArrayRelease(watch);
  SerialPoll(port);
  EXPECT_TRUE(g_lineEvents.empty()) << "the baseline is the state at the start";

  struct Row {
    uint8_t lines[6];
    std::vector<int32_t> expected;  // empty: no event
    const char* why;
  } rows[] = {
      {{1, 0, 1, 0, 0, 0}, {4}, "line 2 changed"},
      {{1, 1, 1, 0, 0, 0}, {}, "line 1 is not watched"},
      {{0, 1, 0, 0, 0, 0}, {1, 4}, "both watched lines, in line order"},
  };
  for (const Row& row : rows) {
    std::copy(std::begin(row.lines), std::end(row.lines), g_device.lines);
    g_lineEvents.clear();
    SerialPoll(port);
    if (row.expected.empty()) {
      EXPECT_TRUE(g_lineEvents.empty()) << row.why;
    } else {
      // Two changes found in one poll arrive as one event with both codes.
      ASSERT_EQ(g_lineEvents.size(), 1u) << row.why;
      EXPECT_EQ(g_lineEvents.front(), row.expected) << row.why;
    }
  }

  RuntimeArray* stop = Lines({1, -1, 4});
  SerialLinesMonitor(port, stop);
  ArrayRelease(stop);
  g_device.lines[0] = g_device.lines[2] = 1;
  g_lineEvents.clear();
  SerialPoll(port);
  EXPECT_TRUE(g_lineEvents.empty()) << "an element -1 stops watching";
  EXPECT_EQ(SerialSecondEventRaise(port), 77);
  ObjectRelease(port);
}

TEST_F(SerialPortTest, PortListIsNewestFirst) {
  // Counts are taken relative to this, so ports that already exist do not disturb the test.
  const int32_t before = SerialPortCount();
  RuntimeObject* a = NewObject(&SerialPortClass);
  RuntimeObject* b = NewObject(&SerialPortClass);
  EXPECT_EQ(SerialPortCount(), before + 2);
  // SerialPortAt hands out a reference of its own, which the caller has to release.
  RuntimeObject* first = SerialPortAt(0);
  RuntimeObject* second = SerialPortAt(1);
  EXPECT_EQ(first, b);
  EXPECT_EQ(second, a);
  EXPECT_EQ(SerialPortAt(before + 2), nullptr);
  EXPECT_EQ(SerialPortAt(-1), nullptr);
  ObjectRelease(first);
  ObjectRelease(second);
  // This drops b's last reference. The list holds none itself, otherwise b would stay in it.
  ObjectRelease(b);
  EXPECT_EQ(SerialPortCount(), before + 1);
  first = SerialPortAt(0);
  EXPECT_EQ(first, a) << "b left the list";
  ObjectRelease(first);
  ObjectRelease(a);
}

TEST_F(SerialPortTest, HandlerMayDropItsOwnPortOrTheNextDuringPollAll) {
  // Newest first: the walk meets c, then b, then a.
  RuntimeObject* a = OpenPort();
  RuntimeObject* b = OpenPort();
  RuntimeObject* c = OpenPort();
  const int32_t before = SerialPortCount();
  // The fake hands its bytes out once, so b and a find nothing and the event count stays at 1.
  g_device.arriving = "!";  // only the first port polled (c) receives
  g_dropInHandler = c;      // c's handler drops c's last reference
  SerialPollAll();
  EXPECT_EQ(g_dataEvents, 1);
  EXPECT_EQ(SerialPortCount(), before - 1) << "c is gone, the walk went on";

  // b's handler drops a, the port the walk goes to next.
  g_device.arriving = "?";
  // The port list is now b, a. While b's event runs, a loses its last reference, so a pointer to
  // the next port fetched before the event would be stale afterwards.
  g_dropInHandler = a;
  SerialPollAll();
  EXPECT_EQ(SerialPortCount(), before - 2);
  RuntimeObject* only = SerialPortAt(0);
  EXPECT_EQ(only, b);
  ObjectRelease(only);
  ObjectRelease(b);
}

TEST_F(SerialPortTest, NullPortsAreCheckedAndNeutral) {
  ExpectChecks(4);
  // The neutral handle is -1, the value of INVALID_HANDLE_VALUE; the other calls answer false or
  // null.
  EXPECT_EQ(SerialHandle(nullptr), reinterpret_cast<void*>(-1));
  EXPECT_FALSE(SerialSendComplete(nullptr));
  SerialPoll(nullptr);
  SerialLineSet(nullptr, 1, 1);
  EXPECT_EQ(SerialRead(nullptr, 3, nullptr), nullptr);
}

TEST_F(SerialPortTest, ObjectPropertyHoldsOneReference) {
  RuntimeObject* port = NewObject(&SerialPortClass);
  RuntimeObject* thing = NewObject(&SerialPortClass);
  // The property takes a reference of its own, so the count goes from 1 to 2. The getter adds
  // another for its caller. After got and thing are released, the property holds the last one,
  // which goes with the port.
  SerialObjectPropertySet(port, thing);
  EXPECT_EQ(thing->count, 2);
  RuntimeObject* got = SerialObjectPropertyGet(port);
  EXPECT_EQ(got, thing);
  ObjectRelease(got);
  ObjectRelease(thing);
  ObjectRelease(port);  // releases the property's reference
}

}  // namespace
