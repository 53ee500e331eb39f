// The real open, save and folder dialogs, each driven by a helper thread that finds it, types a
// name and presses the button: nothing waits for a person. The helper
// cancels whatever it cannot finish, so the test never hangs.
#include <gtest/gtest.h>
#include <windows.h>
#include <commdlg.h>

#include <atomic>
#include <string>

#include "files/dialogs/file_dialog.h"
#include "files/items/file_item_methods.h"
#include "files/items/item_factories.h"
#include "files/items/file_item_object.h"
#include "tests/files/temp_tree.h"
#include "tests/support/harness.h"
#include "tests/support/strings.h"

namespace {

struct Driver {
  DWORD thread = 0;
  std::wstring name;
  std::atomic<bool> typed{false};
};

BOOL CALLBACK FindDialog(HWND window, LPARAM found) {
  wchar_t cls[16] = {};
  GetClassNameW(window, cls, 16);
  if (std::wstring(cls) == L"#32770" && IsWindowVisible(window)) {
    *reinterpret_cast<HWND*>(found) = window;
    return FALSE;
  }
  return TRUE;
}

DWORD WINAPI Drive(void* context) {
  auto* driver = static_cast<Driver*>(context);
  for (int attempt = 0; attempt < 200; ++attempt) {
    Sleep(50);
    HWND dialog = nullptr;
    EnumThreadWindows(driver->thread, &FindDialog, reinterpret_cast<LPARAM>(&dialog));
    if (!dialog) continue;
    if (!driver->typed && attempt < 120) {
      if (!driver->name.empty()) {  // the folder browser takes its start folder as it is
        SendMessageW(dialog, CDM_SETCONTROLTEXT, 0x47C, LPARAM(driver->name.c_str()));
        SendMessageW(dialog, CDM_SETCONTROLTEXT, 0x480, LPARAM(driver->name.c_str()));
      }
      driver->typed = true;
      PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    } else if (attempt >= 120) {
      PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    }
  }
  return 0;
}

class RealFileDialog : public LeakCheckedTest {
 protected:
  static void SetUpTestSuite() {
    FileDialogOpenClassRef();
    FileDialogSaveClassRef();
    FileDialogFolderClassRef();
  }
};

// Shows a dialog of the descriptor's class over the tree's folder while the
// helper types `name` (none for the folder browser) and confirms.
RuntimeObject* ShowDriven(ClassDescriptor* descriptor, TempTree& tree, const std::wstring& name,
                          bool* typed) {
  Driver driver;
  driver.thread = GetCurrentThreadId();
  driver.name = name;
  HANDLE helper = CreateThread(nullptr, 0, &Drive, &driver, 0, nullptr);
  if (!helper) return nullptr;
  RuntimeObject* dialog = nullptr;
  ClassNewInstance(descriptor, &dialog);
  RuntimeObject* folder = FileItemObjectWrap(FileItemFromPath(NewUtf8(tree.rootUTF8())));
  FileDialogInitialFolderSet(dialog, folder);
  RuntimeObject* chosen = FileDialogShowModal(dialog);
  TerminateThread(helper, 0);  // its work is done or moot once the dialog returned
  CloseHandle(helper);
  *typed = driver.typed;
  ObjectRelease(folder);
  ObjectRelease(dialog);
  return chosen;
}

TEST_F(RealFileDialog, EachKindReturnsItsChoice) {
  TempTree tree;
  tree.File(L"existing.txt", "x");
  struct Row {
    ClassDescriptor* descriptor;
    std::wstring name;
    std::string expected;  // the chosen item's name
    const char* why;
  } rows[] = {
      {&FileOpenDialogDescriptor, tree.Path(L"existing.txt"), "existing.txt", "open an existing file"},
      {&FileSaveDialogDescriptor, tree.Path(L"chosen.txt"), "chosen.txt", "save under a new name"},
      {&FolderSelectDialogDescriptor, L"", "", "the folder browser confirms its start folder"},
  };
  for (const Row& row : rows) {
    bool typed = false;
    RuntimeObject* chosen = ShowDriven(row.descriptor, tree, row.name, &typed);
    if (!typed) {
      if (chosen) ObjectRelease(chosen);
      GTEST_SKIP() << "no dialog window appeared on this display: " << row.why;
    }
    ASSERT_NE(chosen, nullptr) << row.why;
    if (!row.expected.empty()) {
      EXPECT_EQ(Take(FileItemObjectName(chosen)), row.expected) << row.why;
    } else {
      EXPECT_TRUE(FileItemObjectIsFolder(chosen)) << row.why;
    }
    ObjectRelease(chosen);
  }
}

}  // namespace
