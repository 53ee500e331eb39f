// The file dialogs reach the platform through the shell's hook table.
#include <gtest/gtest.h>
#include <windows.h>
#include <commdlg.h>

#include <cstring>

#include "files/dialogs/file_dialog.h"
#include "files/items/file_item_methods.h"
#include "shell/platform/platform_hooks.h"
#include "tests/support/harness.h"
#include "tests/support/strings.h"

namespace {

// Installs two fake callbacks in the hook table, shows an open dialog and a folder dialog, and
// checks that each request reaches its own fake once and that the fake's answer decides the
// result: a path becomes a file item, a cancel becomes null. The table that was there before goes
// back in at the end.
int g_fileCalls = 0, g_folderCalls = 0;
int32_t TableFileDialog(void* record, int32_t) {
  ++g_fileCalls;
  auto* open = static_cast<OPENFILENAMEW*>(record);
  // The size of the literal counts its terminating zero, so the copy leaves a complete string in
  // the buffer.
  std::memcpy(open->lpstrFile, u"C:\\t.txt", sizeof(u"C:\\t.txt"));
  return 1;
}
int32_t TableFolderDialog(void*, char16_t*) {
  ++g_folderCalls;
  return 0;  // cancelled
}

class FileDialogPlatform : public LeakCheckedTest {
 protected:
  static void SetUpTestSuite() {
    FileDialogOpenClassRef();
    FileDialogFolderClassRef();
  }
};

TEST_F(FileDialogPlatform, TheTableDecides) {
  PlatformHooks hooks;
  hooks.fileDialog = &TableFileDialog;
  hooks.folderDialog = &TableFolderDialog;
  const PlatformHooks saved = PlatformHooksSet(hooks);
  RuntimeObject* chosen = FileDialogShowOpen(nullptr);
  ASSERT_NE(chosen, nullptr);
  EXPECT_EQ(Take(FileItemObjectNativePath(chosen)), "C:\\t.txt");
  ObjectRelease(chosen);
  EXPECT_EQ(FileDialogShowFolder(), nullptr);
  EXPECT_EQ(g_fileCalls, 1);
  EXPECT_EQ(g_folderCalls, 1);
  PlatformHooksSet(saved);
}

}  // namespace
