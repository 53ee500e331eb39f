// A popup menu through the DLL, as compiled code shows one: with no window
// of the library active the popup makes its own owner, a real menu opens
// under the null driver, and a message ends it.
#include <windows.h>

#include "tests/support/dll_fixture.h"
#include "tests/support/thread_windows.h"

namespace {

struct Object;
struct Record;
struct ClassRefRecord;

bool g_sawMenu = false;

void CALLBACK CloseTheMenu(HWND, UINT, UINT_PTR id, DWORD) {
  KillTimer(nullptr, id);
  // The system's popup-menu window class.
  g_sawMenu = FindWindowW(L"#32768", nullptr) != nullptr;
  EndMenu();
}

class MenuPopupDllTest : public DllFixture {};

TEST_F(MenuPopupDllTest, ARealPopupOpensAndAMessageEndsIt) {
  auto classRef = Get<ClassRefRecord* (*)()>("MenuItemClassRef");
  auto newInstance = Get<Object* (*)(ClassRefRecord*)>("ClassRefNewInstance");
  auto fromCString = Get<Record** (*)(Record**, const char*, uint32_t)>("StringFromCString");
  auto release = Get<void (*)(Record*)>("StringRelease");
  auto textSet = Get<void (*)(Object*, int32_t, Record*)>("MenuItemTextSet");
  auto append = Get<void (*)(Object*, Object*)>("MenuItemAppend");
  auto popup = Get<Object* (*)(Object*, int32_t, int32_t)>("MenuItemPopup");
  auto objectRelease = Get<void (*)(Object*)>("ObjectRelease");
  ASSERT_TRUE(classRef && newInstance && fromCString && release && textSet && append && popup &&
              objectRelease);

  Object* menu = newInstance(classRef());
  Object* item = newInstance(classRef());
  ASSERT_NE(menu, nullptr);
  Record* text = nullptr;
  fromCString(&text, "Only", 0x0600);
  textSet(item, 0, text);
  release(text);
  append(menu, item);
  objectRelease(item);

  const int windows = ThreadWindows();
  SetTimer(nullptr, 0, 100, &CloseTheMenu);
  EXPECT_EQ(popup(menu, 20, 20), nullptr) << "ended without a choice";
  EXPECT_TRUE(g_sawMenu) << "the menu was really shown";
  EXPECT_EQ(ThreadWindows(), windows) << "the popup's owner went with it";
  objectRelease(menu);
}

}  // namespace
