// Small system services for applications: clocks, a beep, key and mouse
// state, the system colours in the framework's 0x00RRGGBB form, a random
// integer, pixel and HIMETRIC conversion, and the system singleton object.
// What tests cannot control on a headless machine (the key state, the
// screen's resolution, the seeding) reads through seams.
#pragma once

#include <cstdint>

#include "core/objects/class_descriptor.h"
#include "core/objects/class_ref.h"

// Framework ticks (60 a second) from the 32-bit millisecond counter.
RT_ENTRY int32_t TicksGet() noexcept;
// Microseconds of the performance counter.
RT_ENTRY double MicrosecondsGet() noexcept;
// Exported as Beep (the Windows headers declare another).
RT_ENTRY void SystemBeep() noexcept;

// True while Escape is down; each such call also removes one pending
// keyboard message (WM_KEYFIRST..WM_KEYLAST) from the queue, so the key
// press does not reach a window afterwards.
RT_ENTRY RtBool EscapeKeyDown() noexcept;
RT_ENTRY int32_t MouseX() noexcept;
RT_ENTRY int32_t MouseY() noexcept;
// The primary button (the right one when the buttons are swapped).
RT_ENTRY RtBool MouseButtonDown() noexcept;

// GetAsyncKeyState's contract; tests replace it (null: the system's).
using KeyStateSource = int16_t (*)(int32_t virtualKey);
void KeyStateSourceSet(KeyStateSource source) noexcept;

// The system colours as 0x00RRGGBB.
RT_ENTRY uint32_t SystemColourWindowFrame() noexcept;
RT_ENTRY uint32_t SystemColourHighlight() noexcept;
RT_ENTRY uint32_t SystemColourButtonFace() noexcept;
RT_ENTRY uint32_t SystemColourButtonShadow() noexcept;
RT_ENTRY uint32_t SystemColourGrayText() noexcept;
RT_ENTRY uint32_t SystemColourButtonText() noexcept;
RT_ENTRY uint32_t SystemColourButtonHighlight() noexcept;
RT_ENTRY uint32_t ConstantColourWhite() noexcept;
RT_ENTRY uint32_t ConstantColourGrey() noexcept;
// Pure: COLORREF 0x00BBGGRR <-> 0x00RRGGBB (its own inverse).
constexpr uint32_t ColourSwapRedBlue(uint32_t c) noexcept {
  return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

// The C run time's rand; the first call seeds it with the tick count.
RT_ENTRY int32_t RandomInteger() noexcept;
// The seeding call (srand's contract); tests replace it (null: srand).
using RandomSeeder = void (*)(uint32_t seed);
void RandomSeederSet(RandomSeeder seeder) noexcept;

// Converts *x and *y (null pointers are skipped) between screen pixels and
// HIMETRIC units (2540 an inch): toHimetric nonzero turns pixels into
// HIMETRIC. The screen's resolution is read once; a failed read counts as
// 96 pixels an inch and is tried again next time.
RT_ENTRY void PixelsHimetricConvert(RtBool toHimetric, int32_t* x, int32_t* y) noexcept;
// The screen's pixels an inch (false when it cannot be read); tests replace
// it (null: the screen device context). Installing one forgets the cache.
using ScreenDpiSource = bool (*)(int32_t* dpiX, int32_t* dpiY);
void ScreenDpiSourceSet(ScreenDpiSource source) noexcept;

// The system singleton ("SystemObject"), made on first use and kept; each
// call gives a new reference.
RT_DECLARE_BUILTIN_CLASS(SystemObject);
ClassRef* SystemObjectClassRef() noexcept;
RT_ENTRY RuntimeObject* SystemObjectGet() noexcept;
