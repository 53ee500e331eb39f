#include <cstring>
#include <string>

#include "core/strings/string_core.h"
#include "core/strings/string_entries.h"
#include "shell/menus/menu_item.h"

namespace {

// The platform's shortcut modifier is Control: a one-character shortcut
// implies it, and the command keywords of other platforms map to it.
constexpr const char* kGroupA[5] = {"Ctrl", "Cmd", "Command", "Control", "Accel"};
constexpr const char* kGroupB[3] = {"Shift", "AltShift", "Shft"};
constexpr const char* kGroupC[2] = {"Option", "Alt"};
constexpr char kWordA[] = "Ctrl+";
constexpr char kWordB[] = "Shift+";
constexpr char kWordC[] = "Alt+";
static_assert(sizeof(kWordA) - 1 == 5);

struct KeyRule {
  const char* variants[4];
  const char* display;
};
// Tested in order; a key equal (byte for byte) to a variant shows as the
// rule's display name.
constexpr KeyRule kKeyRules[10] = {
    {{"Delete"}, "Del"},
    {{"PageUp", "Page Up"}, "PgUp"},
    {{"PageDown"}, "PgDn"},
    {{"Return"}, "Enter"},
    {{"LeftArrow", "Left", "ArrowLeft"}, "Left"},
    {{"RightArrow", "Right", "ArrowRight"}, "Right"},
    {{"UpArrow", "Up", "ArrowUp"}, "Up"},
    {{"DownArrow", "Down", "ArrowDown"}, "Down"},
    {{"Escape", "escape", "ESCAPE"}, "Esc"},
    {{"BackSpace", "BACKSPACE", "BS", "Back"}, "Backspace"},
};

// StringIndexOf takes both records over: the shortcut is retained for each
// search.
bool Contains(StringRecord* shortcut, const char* keyword) {
  StringRetainRecord(shortcut);
  StringRecord* pattern = StringMake(keyword, uint32_t(std::strlen(keyword)), Encoding::ASCII);
  return StringIndexOf(1, shortcut, pattern) >= 0;
}

bool AnyOf(StringRecord* shortcut, const char* const* keywords, int n) {
  for (int i = 0; i < n; ++i)
    if (Contains(shortcut, keywords[i])) return true;
  return false;
}

}  // namespace

RT_ENTRY void MenuAcceleratorText(StringByValue shortcut, StringRecord** out) noexcept {
  const uint32_t length = StringByteLength(shortcut);
  if (!out || length == 0) {
    StringRelease(shortcut);
    return;
  }
  const uint8_t* bytes = StringBytes(shortcut);
  std::string text;
  TextEncoding encoding = StringEncodingTag(shortcut);
  try {
    if (length == 1) {
      text = kWordA;
    } else {
      if (AnyOf(shortcut, kGroupA, 5)) text += kWordA;
      if (AnyOf(shortcut, kGroupB, 3)) text += kWordB;
      if (Contains(shortcut, kGroupC[0]) ||
          (Contains(shortcut, kGroupC[1]) && !Contains(shortcut, kGroupB[1])))
        text += kWordC;
      encoding = Encoding::UTF8;
    }
  } catch (...) {
    StringRelease(shortcut);
    return;
  }
  // Neither the first nor the last byte separates, so a key of "+" or "-"
  // survives ("Ctrl++").
  uint32_t keyStart = 0;
  for (uint32_t k = length - 1; k-- > 1;) {
    if (bytes[k] == '-' || bytes[k] == '+') {
      keyStart = k + 1;
      break;
    }
  }
  const char* key = reinterpret_cast<const char*>(bytes + keyStart);
  uint32_t keyLength = length - keyStart;
  if (keyStart > 0) {
    for (const KeyRule& rule : kKeyRules) {
      bool matched = false;
      for (const char* variant : rule.variants)
        if (variant && std::strlen(variant) == keyLength && std::memcmp(variant, key, keyLength) == 0)
          matched = true;
      if (matched) {
        key = rule.display;
        keyLength = uint32_t(std::strlen(rule.display));
        break;
      }
    }
  }
  StringRecord* result = nullptr;
  try {
    text.append(key, keyLength);
    result = StringMake(text.data(), uint32_t(text.size()), encoding);
  } catch (...) {
  }
  StringRelease(shortcut);
  if (result) *out = result;
}
