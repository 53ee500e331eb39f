// The plug-in controls' tests share: the application's classes of the
// fixture plug-in's controls (registered, then the plug-in loaded, once per
// program) and a window to open them in.
#pragma once

#include <windows.h>

#include <string>

#include "core/strings/owned_string.h"
#include "core/strings/utf8_wide.h"
#include "files/native/native_file_item.h"
#include "graphics/objects/graphics_object.h"
#include "plugins/controls/plugin_controls.h"
#include "plugins/loading/plugin_loader.h"
#include "tests/controls/control_classes.h"
#include "tests/controls/control_window_test.h"
#include "tests/plugins/plugin_fixtures.h"

// What the fixture plug-in's callbacks recorded.
struct TpControlRecord {
  int32_t constructs, destroys, opens;
  void* lastConstructed;
  void* lastDestroyed;
  void* lastOpened;
  void (*openHook)(void* control);
};

// The application's classes: the library's plug-in control class and three
// classes derived from it, two of which the plug-in registers.
struct PluginControlClasses {
  RuntimeClassBuilder base{"PluginControl", &AppControls().control};
  RuntimeClassBuilder gauge{"Gauge", &base};
  RuntimeClassBuilder flatGauge{"FlatGauge", &base};
  RuntimeClassBuilder stray{"Stray", &base};
  TpControlRecord* record = nullptr;
  bool bound = false;
  PluginControlClasses() {
    for (RuntimeClassBuilder* b : {&base, &gauge, &flatGauge, &stray}) ClassRegister(b->Build());
    const std::wstring path = BesideTheTest(L"tp_controls.dll");
    FileSystemItem* item = NativeFileItemNew(
        OwnedString::Adopt(NewUtf8(UTF8FromWide(path))), false, false, nullptr);
    PluginNode* node = PluginLoadFromFile(item);
    delete item;
    HMODULE module = node ? GetModuleHandleW(path.c_str()) : nullptr;
    if (!module) return;
    record = reinterpret_cast<TpControlRecord* (*)()>(
        reinterpret_cast<void*>(GetProcAddress(module, "TpControlRecordGet")))();
    bound = reinterpret_cast<int32_t (*)()>(
                reinterpret_cast<void*>(GetProcAddress(module, "TpControlsBound")))() == 1;
  }
};

inline PluginControlClasses& Classes() {
  static PluginControlClasses* classes = new PluginControlClasses();
  return *classes;
}

class PluginControlsTest : public ControlWindowTest {
 protected:
  static void SetUpTestSuite() {
    AppControls();
    Classes();
    GraphicsClassRefGet();  // its name lives for the process
  }
  void SetUp() override {
    ASSERT_NE(Classes().record, nullptr) << "tp_controls.dll is built beside the tests";
    ASSERT_TRUE(Classes().bound) << "both classes were found when the plug-in registered them";
    *Classes().record = TpControlRecord{};
    ControlWindowTest::SetUp();
  }
  void TearDown() override {
    WindowClose(window_, 1);
    ControlWindowTest::TearDown();
  }
  RuntimeObject* Add(RuntimeClass* cls, const char* name, int32_t left = 10, int32_t top = 20,
                     RuntimeObject* parent = nullptr, int32_t size = 30) {
    RuntimeObject* c = NewTestControl(cls, name, left, top, size + 10, size);
    UserControlOf(c)->parent = parent;
    return Insert(c);
  }
  TpControlRecord& Record() { return *Classes().record; }
};

