// Text read aloud by the system's speech voice: one voice per process, made
// through COM on first use and kept; speaking is asynchronous.
#pragma once

#include <cstdint>

#include "core/base/api.h"
#include "values/variants/variant.h"

// Speaks the value's string (a null value or an empty string: nothing);
// `interrupt` cuts off speech in progress, otherwise the text is queued. A
// value that is not a string raises TypeMismatchException. Without a voice
// (none installed, or COM refused) nothing is spoken and nothing raised;
// the next call tries to make the voice again.
RT_ENTRY void SpeakText(VariantValue value, RtBool interrupt) noexcept;

// What SpeakText needs of a voice; the system's wraps ISpVoice.
class SpeechVoice {
 public:
  virtual ~SpeechVoice() = default;
  // ISpVoice::Speak (text, flags, no stream number): an HRESULT.
  virtual long Speak(const char16_t* text, uint32_t flags) noexcept = 0;
};
// Makes the voice (null when there is none); tests replace it. Installing a
// factory (null: the system's) drops the kept voice.
using SpeechVoiceFactory = SpeechVoice* (*)();
void SpeechVoiceFactorySet(SpeechVoiceFactory factory) noexcept;

constexpr uint32_t kSpeakAsync = 1;              // SPF_ASYNC
constexpr uint32_t kSpeakPurgeBeforeSpeak = 2;   // SPF_PURGEBEFORESPEAK
