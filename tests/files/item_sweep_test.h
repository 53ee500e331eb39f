// A fixture for the allocation sweeps of file items on a real disk: TMP
// and the current directory are a folder of the test's own, the texts the
// operations take are made before any failing window, and items are held
// by an owner that destroys them.
#pragma once

#include <windows.h>

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "files/items/file_system_item.h"
#include "tests/support/allocation_sweep.h"
#include "tests/support/private_temp_folder.h"
#include "tests/support/strings.h"

struct ItemDeleter {
  void operator()(FileSystemItem* item) const { ItemDestroy(item); }
};
using HeldItem = std::unique_ptr<FileSystemItem, ItemDeleter>;

// A new UTF-8 text.
inline OwnedString Utf8Text(std::string_view text) { return OwnedString::Adopt(NewUtf8(text)); }

// Another reference to a text the running ItemSweepTest keeps (KeepTexts):
// taking it allocates nothing, as an application has its texts before it
// calls.
inline std::map<std::string, StringRecord*>& SweepTexts() {
  static std::map<std::string, StringRecord*> texts;
  return texts;
}
inline OwnedString SweepText(const char* text) {
  return OwnedString::Share(SweepTexts().at(text));
}

class ItemSweepTest : public AllocationSweepTest {
 protected:
  void TearDown() override {
    for (auto& [text, record] : SweepTexts()) StringRelease(record);
    SweepTexts().clear();
    AllocationSweepTest::TearDown();
  }
  // Makes the texts SweepText gives for the rest of the test.
  static void KeepTexts(std::initializer_list<const char*> texts) {
    for (const char* text : texts) SweepTexts()[text] = NewUtf8(text);
  }
  // The files that landed in the test's own folder itself, beside the
  // folders the runs make in it (a relative path lands there too).
  std::vector<std::wstring> Stray() const { return folder_.Left(); }

 private:
  struct EnteredFolder : PrivateTempFolder {
    EnteredFolder() {
      Enter(L"rtlitemsweep");
      GetCurrentDirectoryW(MAX_PATH, saved);
      wchar_t here[MAX_PATH];
      GetTempPathW(MAX_PATH, here);
      SetCurrentDirectoryW(here);
    }
    ~EnteredFolder() {
      SetCurrentDirectoryW(saved);
      Leave();
    }
    wchar_t saved[MAX_PATH] = {};
  };
  EnteredFolder folder_;
};
