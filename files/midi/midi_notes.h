// Notes on the system's MIDI output: sixteen channels shared by the players
// (MidiVoice objects), the output open while any player is counted.
#pragma once

#include <cstdint>

#include "core/objects/class_descriptor.h"
#include "core/objects/object.h"

RT_DECLARE_BUILTIN_CLASS(MidiVoice);

// The private data of a MidiVoice.
struct MidiVoiceState {
  uint8_t hasChannel;
  uint8_t channel;     // 0..15 while hasChannel
  uint8_t counted;     // 1 from an acquire to its release
  uint8_t reserved;
  int32_t instrument;  // 1-based; 0 until one is set
};
// The state of a player (borrowed), null for null or another class.
MidiVoiceState* MidiVoiceStateOf(RuntimeObject* player) noexcept;

// The system calls behind the output (tests put fakes in). Results are
// MMRESULT codes, 0 for success.
struct MidiOutputBackend {
  uint32_t (*open)(void** handle, uint32_t device);
  uint32_t (*shortMessage)(void* handle, uint32_t message);
  uint32_t (*close)(void* handle);
};
// Installs `backend` (null: the system's) and returns the one it replaces.
const MidiOutputBackend* MidiOutputBackendSet(const MidiOutputBackend* backend) noexcept;
// The number of counted players, and whether the output is open.
int32_t MidiUserCount() noexcept;
bool MidiOutputIsOpen() noexcept;

// Counts the player (once, however often it asks) and, the output being
// open (opened for the first player: device 0, else the mapper), gives it
// the first free channel; none when all sixteen are taken.
RT_ENTRY void MidiChannelAcquire(RuntimeObject* player) noexcept;
// Frees the player's channel and uncounts it; the last player closes the
// output. A player that is not counted changes nothing.
RT_ENTRY void MidiChannelRelease(RuntimeObject* player) noexcept;
// Note-on with the velocity, or note-off (release velocity 64) for velocity
// 0, on the player's channel; nothing without one. Note and velocity are
// cut to their 7 bits.
RT_ENTRY void MidiNotePlay(RuntimeObject* player, int32_t note, int32_t velocity) noexcept;
// Stores the instrument (1..128; others are clamped) and, on a channel,
// sends its program change; the same instrument again sends nothing.
RT_ENTRY void MidiInstrumentSet(RuntimeObject* player, int32_t ignored, int32_t instrument) noexcept;
