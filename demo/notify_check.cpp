// Shows one notification icon for real and says whether the shell took it.
// It needs a shell with a notification area (a Wine virtual desktop with
// its shell, run by scripts/notify-icon.sh); the suite's prefix has none,
// so the tests reach the icon through the platform hook instead.
//   notify_check [seconds to keep the icon]
#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "core/objects/class_ref.h"
#include "core/objects/object.h"
#include "core/strings/string_core.h"
#include "shell/notify/notify_icon.h"

int main(int argc, char** argv) {
  const int hold = argc > 1 ? std::atoi(argv[1]) : 0;
  RuntimeObject* icon = NewObject(ClassRefResolve(NotifyIconClassRef()));
  if (!icon) {
    std::printf("notification icon: no icon object could be made\n");
    return 2;
  }
  StringRecord* tip = nullptr;
  StringFromCString(&tip, "apprt notification icon", Encoding::UTF8);
  NotifyIconTooltipSet(icon, 0, tip);
  StringRelease(tip);
  const bool shown = NotifyIconShow(0, icon) != 0;
  std::printf("notification icon shown: %s\n", shown ? "yes" : "no (the shell refused it)");
  std::fflush(stdout);
  for (int i = 0; shown && i < hold * 10; ++i) {
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
    Sleep(100);
  }
  NotifyIconHide(0, icon);
  ObjectRelease(icon);
  return shown ? 0 : 1;
}
