// MIDI channels and messages against a recording output.
#include <gtest/gtest.h>

#include <vector>

#include "files/midi/midi_notes.h"
#include "tests/support/harness.h"

namespace {

// Drives MIDI voices against a fake output that records each open, short message and close in the
// running test's Recorder. The first player to acquire a channel opens the shared output, notes
// and instruments go out as packed messages, and the last release closes it. TearDown lets go of
// every player and then expects no users and no open output.
struct Recorder {
  std::vector<uint32_t> messages;
  std::vector<uint32_t> opens;
  int closes = 0;
  bool failDevice0 = false, failMapper = false;
};
// The backend's functions get no context argument, so they find the recorder here; it is set only
// while a test runs.
Recorder* g_rec = nullptr;
int g_token;

uint32_t FakeOpen(void** handle, uint32_t device) {
  g_rec->opens.push_back(device);
  // Device 0 fails by its own flag, any other device by the mapper's.
  const bool fail = device == 0 ? g_rec->failDevice0 : g_rec->failMapper;
  *handle = fail ? nullptr : &g_token;
  return fail ? 2 : 0;
}
uint32_t FakeShort(void*, uint32_t message) {
  g_rec->messages.push_back(message);
  return 0;
}
uint32_t FakeClose(void*) {
  ++g_rec->closes;
  return 0;
}
const MidiOutputBackend kFake = {&FakeOpen, &FakeShort, &FakeClose};

class Midi : public LeakCheckedTest {
 protected:
  void SetUp() override {
    LeakCheckedTest::SetUp();
    g_rec = &rec_;
    MidiOutputBackendSet(&kFake);
  }
  void TearDown() override {
    // Releases again what a test may already have released, which has no effect. g_rec must still
    // be set here, since the last release calls FakeClose.
    for (RuntimeObject* p : players_) {
      MidiChannelRelease(p);
      ObjectRelease(p);
    }
    EXPECT_EQ(MidiUserCount(), 0);
    EXPECT_FALSE(MidiOutputIsOpen());
    MidiOutputBackendSet(nullptr);
    g_rec = nullptr;
    LeakCheckedTest::TearDown();
  }
  RuntimeObject* Player() {
    RuntimeObject* p = nullptr;
    ClassNewInstance(&MidiVoiceDescriptor, &p);
    // The fixture owns the reference; tests must not release the object themselves.
    players_.push_back(p);
    return p;
  }
  Recorder rec_;
  std::vector<RuntimeObject*> players_;
};

TEST_F(Midi, SixteenChannelsThenNoneAndReuse) {
  std::vector<RuntimeObject*> p;
  for (int i = 0; i < 17; ++i) {
    p.push_back(Player());
    MidiChannelAcquire(p.back());
  }
  EXPECT_EQ(rec_.opens, std::vector<uint32_t>{0}) << "opened once, for the first player";
  for (int i = 0; i < 16; ++i) {
    ASSERT_TRUE(MidiVoiceStateOf(p[i])->hasChannel);
    EXPECT_EQ(MidiVoiceStateOf(p[i])->channel, i);
  }
  EXPECT_FALSE(MidiVoiceStateOf(p[16])->hasChannel);
  // The seventeenth player got no channel but still counts as a user of the output.
  EXPECT_EQ(MidiUserCount(), 17);

  MidiChannelRelease(p[5]);
  MidiChannelRelease(p[5]);  // a second release must not uncount anyone else
  EXPECT_EQ(MidiUserCount(), 16);
  RuntimeObject* late = Player();
  MidiChannelAcquire(late);
  EXPECT_EQ(MidiVoiceStateOf(late)->channel, 5) << "the freed channel";
  MidiChannelAcquire(late);  // asking again keeps its channel, counts once
  EXPECT_EQ(MidiUserCount(), 17);
  EXPECT_EQ(rec_.closes, 0);
}

TEST_F(Midi, MessagesArePackedAndMasked) {
  RuntimeObject* p = Player();
  MidiNotePlay(p, 60, 100);
  EXPECT_TRUE(rec_.messages.empty()) << "no channel, nothing sent";
  MidiChannelAcquire(p);
  RuntimeObject* q = Player();
  MidiChannelAcquire(q);  // channel 1
  // The low byte is the status plus the channel, then come the note and the velocity: note-on 0x90
  // + 1, 60 = 0x3C and 100 = 0x64 give 0x643C91. In the last row 200 & 0x7F = 0x48.
  struct Row { int note, velocity; uint32_t message; const char* why; } rows[] = {
      {60, 100, 0x643C91, "note-on on channel 1"},
      {60, 0, 0x403C81, "velocity 0 is note-off with release velocity 64"},
      {200, 255, 0x7F4891, "note and velocity keep their 7 bits"},
  };
  for (const Row& row : rows) {
    rec_.messages.clear();
    MidiNotePlay(q, row.note, row.velocity);
    ASSERT_EQ(rec_.messages.size(), 1u) << row.why;
    EXPECT_EQ(rec_.messages[0], row.message) << row.why;
  }
  rec_.messages.clear();
  MidiInstrumentSet(q, 0, 1);
  MidiInstrumentSet(q, 0, 1);
  MidiInstrumentSet(q, 0, 0);  // clamped to 1: the same again
  MidiInstrumentSet(q, 0, 129);
  // Instruments count from 1 but are sent from 0, and 129 is clamped to 128, sent as 0x7F. Setting
  // the current instrument again sends nothing, so four calls give two messages.
  EXPECT_EQ(rec_.messages, (std::vector<uint32_t>{0x00C1, 0x7FC1}));
}

TEST_F(Midi, NoDeviceMeansNoChannelAndNoCrash) {
  rec_.failDevice0 = rec_.failMapper = true;
  RuntimeObject* p = Player();
  MidiChannelAcquire(p);
  EXPECT_EQ(rec_.opens, (std::vector<uint32_t>{0, 0xFFFFFFFFu})) << "device 0, then the mapper";
  EXPECT_FALSE(MidiVoiceStateOf(p)->hasChannel);
  MidiNotePlay(p, 60, 100);
  EXPECT_TRUE(rec_.messages.empty());
  // The failed open counted no user, so this release has nothing to undo and closes nothing.
  MidiChannelRelease(p);
  EXPECT_EQ(rec_.closes, 0);
  MidiChannelAcquire(nullptr);
  EXPECT_EQ(MidiUserCount(), 0);
}

TEST_F(Midi, LastReleaseClosesTheOutput) {
  RuntimeObject* a = Player();
  RuntimeObject* b = Player();
  MidiChannelAcquire(a);
  MidiChannelAcquire(b);
  MidiChannelRelease(a);
  EXPECT_EQ(rec_.closes, 0);
  MidiChannelRelease(b);
  EXPECT_EQ(rec_.closes, 1);
  EXPECT_FALSE(MidiOutputIsOpen());
  MidiChannelAcquire(a);
  EXPECT_EQ(rec_.opens.size(), 2u) << "reopened for the next first player";
}

}  // namespace
