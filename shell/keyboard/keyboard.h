// Keys as the framework names them: Mac virtual key codes and Mac modifier
// bits, translated to Windows virtual keys and key states at this edge.
#pragma once

#include <cstdint>

#include "core/base/api.h"
#include "core/objects/class_ref.h"
#include "core/strings/string_record.h"

// Mac modifier bits, and the pseudo-masks for the platform's shortcut
// modifier (control here) and the extend modifier (shift).
constexpr int32_t kModifierCommand = 256, kModifierShift = 512, kModifierOption = 2048,
                  kModifierControl = 4096, kModifierShortcut = -1, kModifierExtend = -2;

// The framework's key text of a typed character (a code point): below 128
// its one byte, tagged ASCII (the byte reads the same in every system
// encoding); above, the code point's UTF-8, a surrogate or a value past the
// code space read as U+FFFD. One reference for the caller. Every KeyDown and
// KeyUp text of windows and controls is made here.
StringRecord* KeyTextOfCharacter(uint32_t code) noexcept;
// The character a virtual key types without modifiers, 0 for a key that
// types none (the key-up events carry it: WM_KEYUP has no character).
uint32_t KeyCharacterOfVirtualKey(uint32_t virtualKey) noexcept;

// The asynchronous key state as GetAsyncKeyState gives it (high bit = down).
// Under the null driver the real state sees only injected input, so tests
// install their own reader.
using AsyncKeyStateReader = int16_t (*)(int32_t virtualKey);
// Installs `reader` (null: the platform's) and returns the one it replaced
// (null when the platform's was in use).
AsyncKeyStateReader AsyncKeyStateReaderSet(AsyncKeyStateReader reader) noexcept;

// The Windows virtual key of a Mac key code: 0 for a key Windows lacks (and
// for a negative code), -1 for code 81; above 127 the code carries the
// virtual key plus 1 in its upper 16 bits (so 128..65535 give -1).
RT_ENTRY int32_t MacKeyCodeToVirtualKey(int32_t code) noexcept;
// True when the modifiers of the event being processed have a bit of
// `mask` (-1 tests control, -2 shift).
RT_ENTRY RtBool ModifierKeyDownAtEvent(int32_t ignored, int32_t mask) noexcept;
// True when the modifier of `mask` is down now: command is the left Windows
// key, or the right one; shift, option (alt), control; -2 as shift, -1 as
// control; any other mask false.
RT_ENTRY RtBool ModifierKeyDownNow(int32_t ignored, int32_t mask) noexcept;
// True when the key of Mac code `code` is down now. A negative code raises
// the out-of-bounds exception and gives false; a code without a Windows key
// gives false.
RT_ENTRY RtBool KeyDownNow(int32_t ignored, int32_t code) noexcept;
// With `now`: the control key's state now; otherwise at the event.
RT_ENTRY RtBool ControlKeyDown(RtBool now) noexcept;
// With `now`: the shift key's state now; otherwise at the event.
RT_ENTRY RtBool ShiftKeyDown(RtBool now) noexcept;
// The fixed name of a key (ASCII, one reference for the caller), or null
// when the key has no fixed name. Code 81 has the empty name.
RT_ENTRY StringRecord* KeyNameLookup(int32_t code) noexcept;
// The fixed name of a key, else the system keyboard layout's name for it
// (UTF-8; empty when the system has none). The caller owns the result.
RT_ENTRY StringRecord* KeyNameGet(int32_t ignored, int32_t code) noexcept;
inline constexpr char kKeyboardClassName[] = "KeyStates";
static_assert(sizeof(kKeyboardClassName) - 1 == 9);

// The keyboard class, by its 9-character name.
RT_ENTRY ClassRef* KeyboardClassRef() noexcept;
// A new keyboard object (the caller's reference); a missing class is a
// failed check: null.
RT_ENTRY RuntimeObject* KeyboardObjectNew() noexcept;

// The native part of a named framework object: one owned name.
struct NamedNativeBase {
  StringRecord* name = nullptr;
  NamedNativeBase() noexcept = default;
  NamedNativeBase(const NamedNativeBase&) = delete;
  NamedNativeBase& operator=(const NamedNativeBase&) = delete;
  ~NamedNativeBase() { if (name) StringRelease(name); }
  // Retains the new name (null allowed) before releasing the old one, so
  // setting the same record again is safe.
  void NameSet(StringRecord* value) noexcept;
};
