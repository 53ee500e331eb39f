/*
 * Plays notes through one MIDI output shared by players, each holding at most one of its sixteen
 * channels. The first acquire opens the output through g_backend, notes and program changes go out
 * through Send as packed short messages, and the last release closes it. g_users, g_channelInUse
 * and the players' MidiVoiceState must agree, so only acquire and release change them together.
 */
#include "files/midi/midi_notes.h"

#include <windows.h>
#include <mmsystem.h>

namespace {
uint32_t SystemOpen(void** handle, uint32_t device) {
  HMIDIOUT out = nullptr;
  const MMRESULT result = midiOutOpen(&out, device, 0, 0, CALLBACK_NULL);
  *handle = result == MMSYSERR_NOERROR ? out : nullptr;
  return result;
}
uint32_t SystemShortMessage(void* handle, uint32_t message) {
  return midiOutShortMsg(static_cast<HMIDIOUT>(handle), message);
}
uint32_t SystemClose(void* handle) { return midiOutClose(static_cast<HMIDIOUT>(handle)); }
const MidiOutputBackend kSystemBackend = {&SystemOpen, &SystemShortMessage, &SystemClose};

const MidiOutputBackend* g_backend = &kSystemBackend;
void* g_output = nullptr;
int32_t g_users = 0;
uint8_t g_channelInUse[16] = {};

void Send(uint32_t message) {
  if (g_output) g_backend->shortMessage(g_output, message);
}
}  // namespace

RT_DEFINE_BUILTIN_CLASS(MidiVoice, nullptr, nullptr, sizeof(RuntimeObject), MidiVoiceState,
                        nullptr);

MidiVoiceState* MidiVoiceStateOf(RuntimeObject* player) noexcept {
  return ClassPrivateDataIfInstance<MidiVoiceState>(MidiVoiceDescriptor, player);
}

const MidiOutputBackend* MidiOutputBackendSet(const MidiOutputBackend* backend) noexcept {
  const MidiOutputBackend* old = g_backend == &kSystemBackend ? nullptr : g_backend;
  // Swap backends only while the output is closed: the handle in g_output belongs to the backend
  // that opened it, but later sends and the close go to the current one.
  g_backend = backend ? backend : &kSystemBackend;
  return old;
}

int32_t MidiUserCount() noexcept { return g_users; }
bool MidiOutputIsOpen() noexcept { return g_output != nullptr; }

RT_ENTRY void MidiChannelAcquire(RuntimeObject* player) noexcept {
  MidiVoiceState* state = MidiVoiceStateOf(player);
  if (!state || state->counted) return;
  if (g_users == 0 && !g_output) {
    if (g_backend->open(&g_output, 0) != 0 || !g_output) {
      g_output = nullptr;
      if (g_backend->open(&g_output, MIDI_MAPPER) != 0) g_output = nullptr;
    }
  }
  // The player is counted even when no output opened or no channel is free, so its release still
  // balances. After a failed open, nothing is tried again until the count has returned to zero.
  state->counted = 1;
  ++g_users;
  if (!g_output) return;
  for (uint8_t channel = 0; channel < 16; ++channel) {
    if (g_channelInUse[channel]) continue;
    g_channelInUse[channel] = 1;
    state->channel = channel;
    state->hasChannel = 1;
    return;
  }
}

RT_ENTRY void MidiChannelRelease(RuntimeObject* player) noexcept {
  MidiVoiceState* state = MidiVoiceStateOf(player);
  if (!state || !state->counted) return;
  if (state->hasChannel) {
    g_channelInUse[state->channel & 15] = 0;
    state->hasChannel = 0;
  }
  state->counted = 0;
  if (--g_users > 0) return;
  g_users = 0;
  if (g_output) {
    g_backend->close(g_output);
    g_output = nullptr;
  }
}

RT_ENTRY void MidiNotePlay(RuntimeObject* player, int32_t note, int32_t velocity) noexcept {
  MidiVoiceState* state = MidiVoiceStateOf(player);
  if (!state || !state->hasChannel) return;
  // Unmasked bytes would spill into the status byte and send another message.
  const uint32_t key = uint32_t(note) & 0x7F, speed = uint32_t(velocity) & 0x7F;
  // Status and channel go in the low byte, then key, then velocity: note 60 at velocity 100 on
  // channel 2 gives 0x643C92.
  if (velocity != 0)
    Send(speed << 16 | key << 8 | (0x90u + state->channel));
  else
    Send(0x40u << 16 | key << 8 | (0x80u + state->channel));
}

RT_ENTRY void MidiInstrumentSet(RuntimeObject* player, int32_t, int32_t instrument) noexcept {
  MidiVoiceState* state = MidiVoiceStateOf(player);
  if (!state) return;
  if (instrument < 1) instrument = 1;
  if (instrument > 128) instrument = 128;
  if (instrument == state->instrument) return;
  state->instrument = instrument;
  // Programs count from 0 on the wire: instrument 41 on channel 3 sends 0x28C3.
  if (state->hasChannel) Send(uint32_t(instrument - 1) << 8 | (0xC0u + state->channel));
}
