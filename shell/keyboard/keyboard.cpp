/*
 * Translates Mac key codes to Windows virtual keys and builds on that to tell whether a key is
 * down and what it is called; it also makes the text of typed characters. Codes pass through
 * MacKeyCodeToVirtualKey before the platform sees them, whereas the fixed names are looked up by
 * the untranslated code. Questions about the present go through VirtualKeyDown and so follow the
 * replaceable reader in g_keyState; questions about the current event read EventModifiersGet and
 * ignore that reader. Strings are returned as references that the caller must release.
 */
#include "shell/keyboard/keyboard.h"

#include <windows.h>

#include <cstring>

#include "core/base/check.h"
#include "core/exceptions/raise.h"
#include "core/strings/string_core.h"
#include "core/strings/utf8_wide.h"
#include "shell/windowing/native_peer.h"

namespace {

// Mac key code -> Windows virtual key; 0 = no Windows key, -1 = code 81.
constexpr int16_t kMacToVirtualKey[128] = {
    65,  83,  68,  70,  72,  71,  90,  88,  67,  86,  0,   66,  81,  87,  69,  82,   // 0
    89,  84,  49,  50,  51,  52,  54,  53,  187, 57,  55,  189, 56,  48,  221, 79,   // 16
    85,  219, 73,  80,  13,  76,  74,  222, 75,  186, 220, 188, 191, 78,  77,  190,  // 32
    9,   32,  192, 8,   0,   27,  0,   91,  160, 20,  164, 162, 161, 165, 163, 0,    // 48
    0,   110, 0,   106, 0,   107, 0,   144, 0,   0,   0,   111, 13,  0,   109, 0,    // 64
    0,   -1,  96,  97,  98,  99,  100, 101, 102, 103, 0,   104, 105, 0,   0,   0,    // 80
    116, 117, 118, 114, 119, 120, 0,   122, 0,   44,  0,   145, 0,   121, 0,   123,  // 96
    0,   19,  45,  36,  33,  46,  115, 35,  113, 34,  112, 37,  39,  40,  38,  0,    // 112
};

// Pairs an untranslated Mac key code with its name. KeyNameLookup measures the name with strlen
// and tags it ASCII, so a name must be plain ASCII without an embedded zero.
struct KeyName {
  int32_t code;
  const char* name;
};
// Searched in order: the first entry of a code wins.
constexpr KeyName kKeyNames[] = {
    {53, "Esc"},         {48, "Tab"},        {57, "CapsLock"},    {56, "Shift"},
    {59, "Control"},     {58, "Alt"},        {55, "Win"},         {60, "Shift(R)"},
    {61, "Alt(R)"},      {62, "Control(R)"}, {36, "Enter"},       {49, "Space"},
    {52, "Enter"},       {63, "Fn"},         {51, "Backspace"},   {114, "Insert"},
    {115, "Home"},       {116, "PageUp"},    {117, "Delete"},     {119, "End"},
    {121, "PageDown"},   {122, "F1"},        {120, "F2"},         {99, "F3"},
    {118, "F4"},         {96, "F5"},         {97, "F6"},          {98, "F7"},
    {100, "F8"},         {101, "F9"},        {109, "F10"},        {103, "F11"},
    {111, "F12"},        {105, "PrintScreen"}, {107, "ScrollLock"}, {113, "Pause/Break"},
    {71, "NumLock"},     {75, "KP/"},        {81, ""},            {67, "KP*"},
    {89, "KP7"},         {91, "KP8"},        {92, "KP9"},         {78, "KP-"},
    {86, "KP4"},         {87, "KP5"},        {88, "KP6"},         {69, "KP+"},
    {83, "KP1"},         {84, "KP2"},        {85, "KP3"},         {82, "KP0"},
    {65, "KP."},         {76, "Enter"},      {126, "Up"},         {123, "Left"},
    {125, "Down"},       {124, "Right"},
};
// Adding or removing a name means changing this count too. Names are not unique: codes 36, 52 and
// 76 are all "Enter", so a name cannot be turned back into one code.
static_assert(sizeof(kKeyNames) / sizeof(kKeyNames[0]) == 58);

// While this is null, VirtualKeyDown asks GetAsyncKeyState.
AsyncKeyStateReader g_keyState = nullptr;

// The down bit is the sign bit of the 16-bit state, so 0x8000 reads as negative and means down. A
// state of 1 has only the low bit set and counts as up, which a test for nonzero would get wrong.
bool VirtualKeyDown(int32_t virtualKey) {
  const int16_t state = g_keyState ? g_keyState(virtualKey) : GetAsyncKeyState(virtualKey);
  return state < 0;
}

// -1 and -2 stand for the modifiers they are treated as.
int32_t ModifierOfPseudoMask(int32_t mask) {
  // The pseudo-masks must be replaced before any bit test: as unsigned values -1 has every bit set
  // and -2 all but the lowest, so either would match whichever modifier is held. Only the exact
  // values are replaced.
  if (mask == kModifierShortcut) return kModifierControl;
  if (mask == kModifierExtend) return kModifierShift;
  return mask;
}

}  // namespace

StringRecord* KeyTextOfCharacter(uint32_t code) noexcept {
  if (code < 128) {
    const char byte = char(code);
    // The length is given explicitly, so code 0 still makes a string of one byte.
    return StringMake(&byte, 1, Encoding::ASCII);
  }
  // Surrogates and values past U+10FFFF have no valid UTF-8 form. 0xD800 therefore becomes U+FFFD,
  // while 0xE9 passes unchanged and becomes the two bytes C3 A9.
  if ((code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) code = 0xFFFD;
  StringRecord* text = nullptr;
  StringFromCodePoint(&text, code);
  return text;
}

// A dead key reported as 0x80000060 gives 0x60 after the mask; with the high bit left in,
// KeyTextOfCharacter would turn it into U+FFFD. UserWindowView::KeyReleased takes a result of 0 as
// a reason to raise no key-up event.
uint32_t KeyCharacterOfVirtualKey(uint32_t virtualKey) noexcept {
  // The high bit marks a dead key; its character is the one it would type.
  return MapVirtualKeyW(virtualKey, MAPVK_VK_TO_CHAR) & 0x7FFFFFFFu;
}

// Passing the returned reader back in restores the earlier state, null included.
AsyncKeyStateReader AsyncKeyStateReaderSet(AsyncKeyStateReader reader) noexcept {
  AsyncKeyStateReader old = g_keyState;
  g_keyState = reader;
  return old;
}

RT_ENTRY int32_t MacKeyCodeToVirtualKey(int32_t code) noexcept {
  if (code < 0) return 0;
  // The negative test above and this bound together keep the index within the 128 entries. Code 0
  // gives 65, and codes 36 and 76 both give 13.
  if (code < 128) return kMacToVirtualKey[code];
  // 0x00420000 has 66 in its upper half and gives 65. The result can reach 32766, far beyond the
  // virtual keys, so callers that need a real key must check the range.
  return int32_t(uint32_t(code) >> 16) - 1;
}

// One shared bit is enough: mask 768 (command and shift) is true with shift alone. A mask of 0 is
// false.
RT_ENTRY RtBool ModifierKeyDownAtEvent(int32_t, int32_t mask) noexcept {
  return RtBoolOf((uint32_t(ModifierOfPseudoMask(mask)) & EventModifiersGet()) != 0);
}

RT_ENTRY RtBool ModifierKeyDownNow(int32_t, int32_t mask) noexcept {
  // The mask must equal a single modifier here, unlike in ModifierKeyDownAtEvent: 768 matches no
  // case and gives false even with both keys held.
  switch (ModifierOfPseudoMask(mask)) {
    // Windows has no virtual key that covers both Windows keys, as VK_SHIFT, VK_MENU and
    // VK_CONTROL do for their pairs, so each side is asked.
    case kModifierCommand: return RtBoolOf(VirtualKeyDown(VK_LWIN) || VirtualKeyDown(VK_RWIN));
    case kModifierShift: return RtBoolOf(VirtualKeyDown(VK_SHIFT));
    case kModifierOption: return RtBoolOf(VirtualKeyDown(VK_MENU));
    case kModifierControl: return RtBoolOf(VirtualKeyDown(VK_CONTROL));
    default: return 0;
  }
}

RT_ENTRY RtBool KeyDownNow(int32_t, int32_t code) noexcept {
  // Tested before the translation, which would turn a negative code into 0 and make it look like
  // an ordinary key that is up.
  if (code < 0) {
    RaiseOutOfBounds();
    return 0;
  }
  const int32_t virtualKey = MacKeyCodeToVirtualKey(code);
  // 0 and -1 name no key; asking the platform about them would answer for
  // whatever it maps them to.
  if (virtualKey <= 0 || virtualKey > 255) return 0;
  // Keys that share a virtual key cannot be told apart: codes 36 and 76 both ask about 13, so
  // either key answers for both.
  return RtBoolOf(VirtualKeyDown(virtualKey));
}

RT_ENTRY RtBool ControlKeyDown(RtBool now) noexcept {
  if (now) return RtBoolOf(VirtualKeyDown(VK_CONTROL));
  return ModifierKeyDownAtEvent(0, kModifierControl);
}

// The two sources can disagree when the key has changed since the event, so the caller picks the
// moment with `now`.
RT_ENTRY RtBool ShiftKeyDown(RtBool now) noexcept {
  return now ? ModifierKeyDownNow(0, kModifierShift) : ModifierKeyDownAtEvent(0, kModifierShift);
}

// Codes above 127 have no entry and give null, even when they carry a virtual key that has a fixed
// name under its Mac code.
RT_ENTRY StringRecord* KeyNameLookup(int32_t code) noexcept {
  for (const KeyName& entry : kKeyNames) {
    if (entry.code == code) {
      return StringMake(entry.name, uint32_t(std::strlen(entry.name)), Encoding::ASCII);
    }
  }
  return nullptr;
}

RT_ENTRY StringRecord* KeyNameGet(int32_t, int32_t code) noexcept {
  if (StringRecord* fixed = KeyNameLookup(code)) return fixed;
  const int32_t virtualKey = MacKeyCodeToVirtualKey(code);
  // Zeroed so that a code without a virtual key, or a failed name query, ends as an empty name.
  wchar_t buffer[64] = {};
  if (virtualKey > 0) {
    const UINT scan = MapVirtualKeyW(UINT(virtualKey), MAPVK_VK_TO_VSC);
    // GetKeyNameTextW expects the lParam of a key message, where the scan code starts at bit 16:
    // scan code 0x1E is passed as 0x1E0000.
    GetKeyNameTextW(LONG(scan << 16), buffer, 64);
    buffer[63] = 0;
  }
  const std::string utf8 = UTF8FromWide(buffer);
  return StringMake(utf8.data(), uint32_t(utf8.size()), Encoding::UTF8);
}

RT_ENTRY ClassRef* KeyboardClassRef() noexcept {
  // Static, so that calls share one class reference record.
  static ClassRefStatic s;
  return ClassRefGetterEnsure(&s.ref, kKeyboardClassName, nullptr, 0);
}

RT_ENTRY RuntimeObject* KeyboardObjectNew() noexcept {
  return ClassRefNewInstance(KeyboardClassRef());
}

// The caller keeps its own reference to `value`. The field already holds the new record when the
// old one is released, so it never points at a released record. Setting the same record at a count
// of 1 goes to 2 and back to 1; releasing first would have dropped it to 0.
void NamedNativeBase::NameSet(StringRecord* value) noexcept {
  if (value) StringRetainRecord(value);
  StringRecord* old = name;
  name = value;
  if (old) StringRelease(old);
}
