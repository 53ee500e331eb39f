// Speech through a fake voice factory: what is spoken, with which flags,
// what is refused, and a missing voice tried again on the next call.
#include "files/speech/speech_output.h"

#include <string>
#include <vector>

#include "tests/support/harness.h"
#include "tests/support/strings.h"
#include "values/variants/variant.h"
#include "values/variants/variant_services.h"

namespace {

// Drives SpeakText with a voice that records each text and its flags instead of making sound.
// MakeVoice counts how often a voice is asked for and can return null, so the tests see both the
// voice that is kept and the retry after a failure. The fixture clears these globals and installs
// the factory before each test, and TearDown takes the factory out again.
struct Spoken {
  std::u16string text;
  uint32_t flags;
  bool operator==(const Spoken&) const = default;
};
std::vector<Spoken> g_spoken;
int g_made = 0;
bool g_noVoice = false;

class FakeVoice final : public SpeechVoice {
 public:
  long Speak(const char16_t* text, uint32_t flags) noexcept override {
    g_spoken.push_back({text, flags});
    return 0;
  }
};
SpeechVoice* MakeVoice() {
  ++g_made;
  return g_noVoice ? nullptr : new FakeVoice;
}

class SpeechOutputTest : public LeakCheckedTest {
 protected:
  void SetUp() override {
    LeakCheckedTest::SetUp();
    g_spoken.clear();
    g_made = 0;
    g_noVoice = false;
    // This also has to drop a voice kept from an earlier test: with one still held, g_made would
    // stay 0 where the first test expects 1.
    SpeechVoiceFactorySet(&MakeVoice);
  }
  void TearDown() override {
    SpeechVoiceFactorySet(nullptr);
    LeakCheckedTest::TearDown();
  }
};

TEST_F(SpeechOutputTest, WhatIsSpokenAndHow) {
  RaiseCapture raises;
  // Each accented letter is two UTF-8 bytes but one UTF-16 unit, so the table also shows that the
  // text is converted on its way to the voice.
  Str hello("hello \xC3\xA9t\xC3\xA9", Encoding::UTF8);
  Str empty("", Encoding::UTF8);
  const VariantValue text = VariantFromString(hello.get());
  const VariantValue blank = VariantFromString(empty.get());
  const VariantValue number = VariantMakeInt32(5);
  struct Row {
    VariantValue value;
    RtBool interrupt;
    std::vector<Spoken> spoken;
    const char* raised;
    const char* why;
  } rows[] = {
      {0, 0, {}, "", "nil: nothing"},
      {blank, 0, {}, "", "the empty string: nothing"},
      {text, 0, {{u"hello \u00e9t\u00e9", 1}}, "", "queued after what is spoken"},
      {text, 1, {{u"hello \u00e9t\u00e9", 3}}, "", "interrupting: purge first"},
      {number, 0, {}, "TypeMismatchException", "not a string"},
  };
  // Interrupting adds 2 to the flags, so the same text goes out with 1 in one row and 3 in the
  // next.
  for (const Row& row : rows) {
    g_spoken.clear();
    raises.clear();
    SpeakText(row.value, row.interrupt);
    EXPECT_EQ(g_spoken, row.spoken) << row.why;
    EXPECT_EQ(raises.lastClassName(), row.raised) << row.why;
  }
  // Two rows speak, so a voice made for each spoken text would have counted 2.
  EXPECT_EQ(g_made, 1) << "one voice, kept";
  VariantRelease(text);
  VariantRelease(blank);
  VariantRelease(number);
}

TEST_F(SpeechOutputTest, NoVoiceSpeaksNothingAndIsTriedAgain) {
  RaiseCapture raises;
  Str hello("hi", Encoding::ASCII);
  const VariantValue text = VariantFromString(hello.get());
  g_noVoice = true;
  SpeakText(text, 0);
  SpeakText(text, 0);
  EXPECT_EQ(g_made, 2) << "each call tries to make the voice";
  EXPECT_TRUE(g_spoken.empty());
  EXPECT_EQ(raises.count(), 0u) << "no voice is no error";
  // The failure must not be remembered: the next call has to speak without the factory being set
  // again.
  g_noVoice = false;
  SpeakText(text, 0);
  EXPECT_EQ(g_spoken.size(), 1u);
  VariantRelease(text);
}

TEST_F(SpeechOutputTest, SystemVoiceAbsentIsNotACrash) {
  // The machine's own factory: a headless prefix may have no voice at all.
  SpeechVoiceFactorySet(nullptr);
  RaiseCapture raises;
  Str hello("hi", Encoding::ASCII);
  const VariantValue text = VariantFromString(hello.get());
  SpeakText(text, 1);
  // Only the absence of an exception is checked, since whether anything is spoken depends on the
  // machine.
  EXPECT_EQ(raises.count(), 0u);
  VariantRelease(text);
}

}  // namespace
