// Sample program: uses the library as compiled code does, through its
// exported entry points, and prints what they return.
#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "core/strings/number_text.h"
#include "core/strings/string_core.h"
#include "core/strings/string_factory.h"
#include "core/strings/string_record.h"
#include "core/strings/string_services.h"
#include "core/objects/class_descriptor.h"
#include "core/strings/string_entries.h"
#include "shell/app/application.h"
#include "shell/windows/user_window.h"
#include "controls/buttons/buttons.h"
#include "controls/container/control_container.h"
#include "controls/install/controls_install.h"
#include "tools/app_classes/app_classes.h"

namespace {
void Show(const char* label, StringRecord* r) {
  std::printf("%-34s \"%.*s\" (%u bytes, encoding 0x%08X)\n", label, int(StringByteLength(r)),
              r ? reinterpret_cast<const char*>(StringBytes(r)) : "", unsigned(StringByteLength(r)),
              unsigned(StringEncodingTag(r)));
}

// Shows a result and drops the reference it carries.
void ShowAndRelease(const char* label, StringRecord*& r) {
  Show(label, r);
  StringRelease(r);
  r = nullptr;
}
// ---- The road of a click ---------------------------------------------------
//
// The framework's classes as compiled code lays them out: the window class
// with its events, the control base with 3 and the push button with 5 of
// its own after them (so its Action event is slot 4), the Action handler
// filled in.
AppClasses g_classes;

int32_t OnAction(RuntimeObject* button) {
  StringRecord* text = nullptr;
  StringFromCString(&text, "Hello, road", Encoding::ASCII);
  StringRecord* piece = StringCharsMidEntry(text, 8, 4);  // 1-based
  Show("button handler: StringCharsMidEntry", piece);
  ButtonCaptionSet(button, 0, piece);  // what the person sees on the button
  StringRelease(piece);
  StringRelease(text);
  return 0;
}

void RunTheRoad() {
  g_classes.Events(g_classes.pushButton)[3].handler = reinterpret_cast<void*>(&OnAction);
  g_classes.Register();

  RuntimeObject* window = NewObject(g_classes.window);
  StringRecord* title = nullptr;
  StringFromCString(&title, "The road of a click", Encoding::ASCII);
  WindowTitleSet(window, 0, title);
  StringRelease(title);
  WindowBoundsSet(window, 60, 60, 320, 120);
  RuntimeObject* button = NewObject(g_classes.pushButton);
  StringRecord* name = nullptr;
  StringFromCString(&name, "RoadButton", Encoding::ASCII);
  ControlNameSet(button, 0, name);
  StringRelease(name);
  StringRecord* caption = nullptr;
  StringFromCString(&caption, "Click me", Encoding::ASCII);
  ButtonCaptionSet(button, 0, caption);
  StringRelease(caption);
  ControlVisibleSet(button, 0, 1);
  ControlEnabledSet(button, 0, 1);
  ControlBoundsSet(button, 100, 40, 120, 32);
  WindowControlInsert(window, button);
  WindowCreateView(window);

  // The click a person would make, as a real message to the button.
  PushButtonPush(button);
  StringRecord* shown = ButtonCaptionGet(button, 0);
  Show("button caption after the click", shown);
  StringRelease(shown);

  // APPRT_DEMO_HOLD=<seconds> keeps the window up (for a screenshot).
  const char* hold = std::getenv("APPRT_DEMO_HOLD");
  const int seconds = hold ? std::atoi(hold) : 0;
  for (int i = 0; i < seconds * 20; ++i) ProcessEventsEntry(0, 50);

  WindowClose(window, 1);
  ObjectRelease(button);
  ObjectRelease(window);
}
}  // namespace

int main() {
  StringRecord *hello = nullptr, *world = nullptr, *padded = nullptr, *out = nullptr;
  StringFromCString(&hello, "Hello, ", Encoding::ASCII);
  StringFromCString(&world, "w\xC3\xB6rld", Encoding::UTF8);  // "wörld"
  StringFromCString(&padded, " \t trimmed \t", Encoding::ASCII);

  StringConcat(&out, &hello, &world);
  ShowAndRelease("StringConcat", out);

  StringRetainRecord(padded);  // StringTrim takes a reference over
  StringTrim(&out, padded);
  ShowAndRelease("StringTrim", out);

  StringMidBytes(&out, &hello, 1, 3);
  ShowAndRelease("StringMidBytes(1, 3)", out);

  StringRecord* upper = nullptr;
  StringFromCString(&upper, "HELLO, ", Encoding::ASCII);
  std::printf("%-34s %d\n", "StringCompare(Hello, HELLO)", int(StringCompare(&hello, &upper)));
  std::printf("%-34s %d\n", "StringCompareCaseSensitive", int(StringCompareCaseSensitive(&hello, &upper) != 0));
  StringRelease(upper);

  StringFactory* factory = StringFactoryGet();
  out = factory->CaseMapUpper(world);
  ShowAndRelease("factory CaseMapUpper (world, UTF-8)", out);
  std::printf("%-34s %d\n", "factory CharCount (world, UTF-8)", int(factory->CharCount(world)));
  std::printf("%-34s %d\n", "StringLength (world, UTF-8)", int(StringLength(&world)));

  IntegerToString(&out, -1234567);
  ShowAndRelease("IntegerToString(-1234567)", out);
  HexTextOfInt32(&out, -1);
  ShowAndRelease("HexTextOfInt32(-1)", out);
  const int16_t small = -2;
  IntegerToBinaryText(&out, &small, kWidthInt16);
  ShowAndRelease("IntegerToBinaryText(Int16 -2)", out);
  std::printf("%-34s %d\n", "HexTextToInt32(\"7fff\")", int(HexTextToInt32("7fff", 4, nullptr)));

  StringRelease(hello);
  StringRelease(world);
  StringRelease(padded);

  RunTheRoad();
  return 0;
}
