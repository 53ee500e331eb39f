/*
 * Speaks the text of a string variant through one voice that is made on first use and then kept.
 * The text is converted to UTF-16 before a voice is sought, so empty or unconvertible text creates
 * none. Only a wrong variant type raises an error; the other failures end in silence.
 */
#include "files/speech/speech_output.h"

#include <windows.h>
#include <sapi.h>

#include <string>

#include "core/exceptions/raise.h"
#include "core/strings/string_core.h"
#include "core/windows/window_services.h"
#include "files/system/wide_text.h"
#include "values/variants/variant_kinds.h"
#include "values/variants/variant_services.h"

namespace {

// The voice class and its interface (not in the import libraries).
constexpr CLSID kSpVoiceClass = {0x96749377, 0x3391, 0x11D2,
                                 {0x9E, 0xE3, 0x00, 0xC0, 0x4F, 0x79, 0x73, 0x96}};
constexpr IID kSpVoiceInterface = {0x6C44DF74, 0x72B9, 0x4992,
                                   {0xA1, 0xEC, 0xEF, 0x99, 0x6E, 0x04, 0x22, 0xD4}};

class SystemVoice final : public SpeechVoice {
 public:
  // Takes over the caller's reference without adding one; the destructor gives it back.
  explicit SystemVoice(ISpVoice* voice) : voice_(voice) {}
  ~SystemVoice() override { voice_->Release(); }
  long Speak(const char16_t* text, uint32_t flags) noexcept override {
    return voice_->Speak(reinterpret_cast<LPCWSTR>(text), flags, nullptr);
  }

 private:
  ISpVoice* voice_;
};

SpeechVoice* SystemFactory() {
  ComInitialise();
  void* made = nullptr;
  if (FAILED(CoCreateInstance(kSpVoiceClass, nullptr, CLSCTX_ALL, kSpVoiceInterface, &made)) ||
      !made)
    return nullptr;
  auto* voice = new (std::nothrow) SystemVoice(static_cast<ISpVoice*>(made));
  // Without a wrapper nobody owns the interface, so its reference is dropped here.
  if (!voice) static_cast<ISpVoice*>(made)->Release();
  return voice;
}

SpeechVoiceFactory g_factory = &SystemFactory;
// Kept for the life of the process (COM may be gone at exit: never released
// then).
SpeechVoice* g_voice = nullptr;

}  // namespace

RT_ENTRY void SpeakText(VariantValue value, RtBool interrupt) noexcept {
  if (!value) return;
  const int32_t type = VariantTypeCode(value, 0);
  if (type != kTypeString) {
    RaiseTypeMismatch();
    return;
  }
  StringRecord* text = VariantToString(value);
  std::u16string wide;
  const bool converted = WideOfString(text, &wide);
  // Released before the tests below, so each way out leaves no text behind.
  StringRelease(text);
  if (!converted || wide.empty()) return;
  // A failed creation leaves null, so the next call tries again.
  if (!g_voice) g_voice = g_factory();
  if (!g_voice) return;
  // Asynchronous speech queues behind earlier text; the purge flag discards that text first.
  const uint32_t flags = interrupt ? kSpeakAsync | kSpeakPurgeBeforeSpeak : kSpeakAsync;
  g_voice->Speak(wide.c_str(), flags);
}

void SpeechVoiceFactorySet(SpeechVoiceFactory factory) noexcept {
  // Dropping the old voice makes the next call build one with the new factory.
  delete g_voice;
  g_voice = nullptr;
  g_factory = factory ? factory : &SystemFactory;
}
