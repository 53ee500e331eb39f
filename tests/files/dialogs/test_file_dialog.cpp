// File dialogs: result collection, preparation, the hook procedure, and
// showing through fake dialog calls.
#include <gtest/gtest.h>
#include <windows.h>
#include <commdlg.h>

#include <string>
#include <vector>

#include "core/exceptions/raise.h"
#include "files/dialogs/file_dialog.h"
#include "files/items/file_item_methods.h"
#include "files/types/file_types.h"
#include "tests/support/harness.h"
#include "tests/support/strings.h"

namespace {

// Tests the file dialogs without showing one: the pure helpers are called directly, and whole runs
// go through FileDialogHooksSet, which puts FakeFileName and FakeFolder in place of the system
// calls. A test sets g_fake.answer before the run, the fake records the request and copies the
// answer back, and the test then reads g_fake and the resulting items. The hook procedure is
// tested apart from that, with real hidden windows and messages passed to it by hand. The fixture
// resets g_fake, the hooks and the type registry around each of its tests.
std::u16string U(const char* ascii) { return std::u16string(ascii, ascii + std::strlen(ascii)); }

// A multi-select buffer holds either one full path, or a folder followed by bare names, each ended
// by a NUL, with an empty entry at the end. What follows the first NUL decides which: "C:\d", "a",
// "b" gives C:\d\a and C:\d\b.
TEST(FileDialogPieces, ChosenPathsFromTheBuffer) {
  struct Row {
    std::u16string buffer;
    bool multi;
    std::vector<std::u16string> paths;
    const char* why;
  } rows[] = {
      {U("C:\\d\\a.txt") + u'\0', true, {U("C:\\d\\a.txt")}, "one file: the full path"},
      {U("C:\\d") + u'\0' + U("a") + u'\0' + U("b") + u'\0' + U("c") + u'\0' + u'\0', true,
       {U("C:\\d\\a"), U("C:\\d\\b"), U("C:\\d\\c")}, "three files, in buffer order"},
      {U("C:\\") + u'\0' + U("a") + u'\0' + u'\0', true, {U("C:\\a")}, "a root folder gets no second separator"},
      {U("C:\\d") + u'\0' + U("a") + u'\0' + u'\0', false, {U("C:\\d")}, "no multi-select: never split"},
      {std::u16string(1, u'\0'), true, {}, "cancel or nothing chosen"},
  };
  for (const Row& row : rows) {
    std::u16string buffer = row.buffer;
    // Pads with NULs to 64 units, so a single path is also followed by an empty entry, and the
    // size passed in is larger than the text, as with a real dialog buffer.
    buffer.resize(64, u'\0');
    EXPECT_EQ(FileDialogChosenPaths(buffer.data(), buffer.size(), row.multi), row.paths) << row.why;
  }
}

TEST(FileDialogPieces, FlagsAndSuggestedNames) {
  // The save flags (first argument 1) carry 0x2, OFN_OVERWRITEPROMPT, where the open flags carry
  // 0x1000, OFN_FILEMUSTEXIST. Multi-select adds 0x200, OFN_ALLOWMULTISELECT, which turns
  // 0x0088182C into 0x00881A2C.
  EXPECT_EQ(FileDialogFlags(1, false), 0x0088082Eu);
  EXPECT_EQ(FileDialogFlags(0, false), 0x0088182Cu);
  EXPECT_EQ(FileDialogFlags(0, true), 0x00881A2Cu);
  Str longName(NewAscii(std::string(300, 'n').c_str()));
  // 259 characters is MAX_PATH less the terminating NUL; the other 41 of the 300 are cut.
  EXPECT_EQ(FileDialogSuggestedNameClean(longName.get()).size(), 259u);
  Str odd(NewAscii("a/b:c.txt"));
  EXPECT_EQ(FileDialogSuggestedNameClean(odd.get()), U("abc.txt"));
}

// The fake dialog calls: what the last run saw and what to answer.
struct Fake {
  // A shallow copy: use its numbers only, since its text pointers lead to memory of the run and
  // may be stale afterwards. The texts are copied into the strings below for that reason.
  OPENFILENAMEW seen{};
  std::u16string filter, defaultExtension, file;
  int32_t save = -1;
  std::u16string answer;  // the buffer to hand back; empty: cancel
} g_fake;

// Stands in for both the open and the save call; the save argument tells them apart. Returning 0
// means cancelled, 1 means the file buffer was filled.
int32_t FakeFileName(void* record, int32_t save) {
  auto* open = static_cast<OPENFILENAMEW*>(record);
  g_fake.seen = *open;
  g_fake.save = save;
  g_fake.filter.clear();
  // The copy keeps the single NULs between the entries but stops before the closing pair, so
  // expected filters are written without a NUL at the end.
  if (open->lpstrFilter) {  // up to the double NUL
    const char16_t* f = reinterpret_cast<const char16_t*>(open->lpstrFilter);
    while (f[0] || f[1]) g_fake.filter.push_back(*f++);
  }
  g_fake.defaultExtension =
      open->lpstrDefExt ? std::u16string(reinterpret_cast<const char16_t*>(open->lpstrDefExt)) : u"";
  // Has to be read before the answer is copied, because the suggested name arrives in the same
  // buffer that carries the result back.
  g_fake.file = reinterpret_cast<const char16_t*>(open->lpstrFile);
  if (g_fake.answer.empty()) return 0;
  // Copies just the units in the answer and adds no terminator, so each test spells out its NULs,
  // including the double one after a list of names.
  std::memcpy(open->lpstrFile, g_fake.answer.data(), g_fake.answer.size() * 2);
  return 1;
}
int32_t FakeFolder(void*, char16_t* path) {
  if (g_fake.answer.empty()) return 0;
  // Unlike the file answer, this one is copied with its terminator, so a plain path is enough.
  std::memcpy(path, g_fake.answer.c_str(), (g_fake.answer.size() + 1) * 2);
  return 1;
}

class FileDialogs : public LeakCheckedTest {
 protected:
  // Runs once, ahead of the first SetUp, so that whatever the class references create on first use
  // is there before LeakCheckedTest::SetUp and is not charged to one test.
  static void SetUpTestSuite() {
    FileDialogOpenClassRef();
    FileDialogSaveClassRef();
    FileDialogFolderClassRef();
  }
  void SetUp() override {
    // The base goes first here and last in TearDown, so the type registered in between is made and
    // cleared inside the leak-checked span.
    LeakCheckedTest::SetUp();
    g_fake = Fake{};
    const FileDialogHooks hooks = {&FakeFileName, &FakeFolder, nullptr};
    // Keeps the hooks that were installed before, for TearDown to put back even when a test has
    // installed others.
    saved_ = FileDialogHooksSet(&hooks);
    Str name(NewAscii("Text")), type(NewAscii("TEXT")), ext(NewAscii(".txt;.text"));
    FileTypeRegister(name.h(), type.h(), nullptr, ext.h());
  }
  void TearDown() override {
    FileDialogHooksSet(&saved_);
    FileTypeRegistryClear();
    LeakCheckedTest::TearDown();
  }
  FileDialogHooks saved_{};
};

TEST_F(FileDialogs, OpenWithMultiSelectGivesEveryChosenFile) {
  RuntimeObject* dialog = nullptr;
  ClassNewInstance(&FileOpenDialogDescriptor, &dialog);
  Str title(NewAscii("Pick")), name(NewAscii("seed.txt"));
  FileDialogTitleSet(dialog, title.h());
  FileDialogSuggestedNameSet(dialog, name.h());
  FileDialogMultiSelectSet(dialog, 1);
  g_fake.answer = U("C:\\d") + u'\0' + U("a.txt") + u'\0' + U("b.txt") + u'\0' + u'\0';
  RuntimeObject* first = FileDialogShowModal(dialog);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(g_fake.save, 0);
  // 88 bytes is the size of OPENFILENAMEW in a 32-bit Windows build.
  EXPECT_EQ(g_fake.seen.lStructSize, 88u);
  EXPECT_EQ(g_fake.seen.Flags, 0x00881A2Cu);
  EXPECT_EQ(g_fake.seen.nMaxFile, 4096u);
  EXPECT_EQ(g_fake.file, U("seed.txt"));
  // The returned item is the first of the list. It is a reference of the caller's own, released
  // below separately from the dialog.
  EXPECT_EQ(Take(FileItemObjectNativePath(first)), "C:\\d\\a.txt");
  ASSERT_EQ(FileDialogResultCount(dialog), 2);
  RuntimeObject* second = FileDialogResultAt(dialog, 1);
  EXPECT_EQ(Take(FileItemObjectNativePath(second)), "C:\\d\\b.txt");
  RaiseCapture raises;
  // Result indexes start at 0, so with two results index 2 is the first one outside and raises
  // instead of just giving null.
  EXPECT_EQ(FileDialogResultAt(dialog, 2), nullptr);
  EXPECT_EQ(raises.lastClassName(), "OutOfBoundsException");
  ObjectRelease(first);
  ObjectRelease(second);

  g_fake.answer.clear();  // cancelled: the list is emptied and stays so
  EXPECT_EQ(FileDialogShowModal(dialog), nullptr);
  EXPECT_EQ(FileDialogResultCount(dialog), 0);
  ObjectRelease(dialog);
}

TEST_F(FileDialogs, SaveShowsTheFilterOfItsTypes) {
  Str filter(NewAscii("Text;Unknown")), name(NewAscii("report"));
  g_fake.answer = U("C:\\out\\report.txt") + u'\0';
  RuntimeObject* chosen = FileDialogShowSave(filter.h(), name.h());
  ASSERT_NE(chosen, nullptr);
  EXPECT_EQ(g_fake.save, 1);
  EXPECT_EQ(g_fake.seen.Flags, 0x0088082Eu);
  // Each type gives a pair, label and pattern. The registered ".txt;.text" turns into
  // "*.txt;*.text", and a name the registry does not know still gets a pair, with *.*.
  EXPECT_EQ(g_fake.filter, U("Text (*.txt, *.text)") + u'\0' + U("*.txt;*.text") + u'\0' +
                               U("Unknown (*.*)") + u'\0' + U("*.*"));
  // The first extension of the first type, without its dot.
  EXPECT_EQ(g_fake.defaultExtension, U("txt"));
  EXPECT_EQ(Take(FileItemObjectNativePath(chosen)), "C:\\out\\report.txt");
  ObjectRelease(chosen);
}

TEST_F(FileDialogs, FolderAndHeadlessRuns) {
  g_fake.answer = U("C:\\");
  RuntimeObject* folder = FileDialogShowFolder();
  ASSERT_NE(folder, nullptr);
  EXPECT_EQ(Take(FileItemObjectNativePath(folder)), "C:\\");
  ObjectRelease(folder);

  // With no dialog calls installed nothing is shown and nothing waits.
  FileDialogHooksSet(nullptr);
  Str filter(NewAscii("Text"));
  // Both calls must return at once with null; a real dialog here would block the test run.
  EXPECT_EQ(FileDialogShowOpen(filter.h()), nullptr);
  EXPECT_EQ(FileDialogShowFolder(), nullptr);
}

TEST_F(FileDialogs, HookMovesTheDialogOnce) {
  // A parent (the dialog) and a child (the hook's own window).
  HWND parent = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 10, 10, 50, 50, nullptr, nullptr,
                                nullptr, nullptr);
  HWND child = CreateWindowExW(0, L"STATIC", L"", WS_CHILD, 0, 0, 5, 5, parent, nullptr, nullptr,
                               nullptr);
  ASSERT_TRUE(parent && child);
  RuntimeObject* dialog = nullptr;
  ClassNewInstance(&FileSaveDialogDescriptor, &dialog);
  // -1 is a real coordinate here: with left set to 100 it must not be read as "no position given".
  FileDialogTopSet(dialog, -1);
  FileDialogLeftSet(dialog, 100);
  // The runner is reached through lCustData; a record of our own whose
  // first word is the settings stands in for it.
  struct { FileDialogSettings* settings; } runner = {FileDialogSettingsOf(dialog)};
  OPENFILENAMEW open{};
  open.lCustData = reinterpret_cast<LPARAM>(&runner);
  // The first message carries the record through which the hook finds the settings; the position
  // message that follows has no such pointer. The order of the two calls therefore matters.
  FileDialogHookProc(child, WM_INITDIALOG, 0, reinterpret_cast<intptr_t>(&open));
  FileDialogHookProc(child, WM_WINDOWPOSCHANGED, 0, 0);
  RECT r;
  GetWindowRect(parent, &r);
  EXPECT_EQ(r.left, 100);
  EXPECT_EQ(r.top, -1) << "top -1 with left 100 moves to (100, -1)";
  // Moves the window away by hand, as a user would. A second position message must then leave it
  // at 20 and not pull it back to 100.
  SetWindowPos(parent, nullptr, 20, 20, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  FileDialogHookProc(child, WM_WINDOWPOSCHANGED, 0, 0);
  GetWindowRect(parent, &r);
  EXPECT_EQ(r.left, 20) << "moved only once";
  // Destroying the parent destroys the child window with it.
  DestroyWindow(parent);
  ObjectRelease(dialog);
}


// A stand-in for the dialog window: answers CDM_GETSPEC with `g_spec` and
// records what CDM_SETCONTROLTEXT puts into the file-name field.
std::wstring g_spec, g_setName;
LRESULT CALLBACK SpyProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == CDM_GETSPEC) {
    // wParam is the room in characters. The value returned counts the terminating NUL, as
    // CDM_GETSPEC does, so "report.txt" answers 11.
    wcsncpy(reinterpret_cast<wchar_t*>(lParam), g_spec.c_str(), size_t(wParam));
    return LRESULT(g_spec.size() + 1);
  }
  // Only a text meant for control 0x480 is recorded; one sent to another control goes to
  // DefWindowProcW and leaves g_setName empty, which fails the row.
  if (message == CDM_SETCONTROLTEXT && wParam == 0x480) {
    g_setName = reinterpret_cast<const wchar_t*>(lParam);
    return 1;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

TEST_F(FileDialogs, TypeChangeGivesTheNameTheChosenTypesExtension) {
  Str web(NewAscii("Web")), webExt(NewAscii(".html;.htm"));
  FileTypeRegister(web.h(), nullptr, nullptr, webExt.h());
  WNDCLASSW cls{};
  cls.lpfnWndProc = &SpyProc;
  cls.lpszClassName = L"FileDialogSpy";
  RegisterClassW(&cls);
  HWND parent = CreateWindowExW(0, L"FileDialogSpy", L"", WS_POPUP, 0, 0, 10, 10, nullptr,
                                nullptr, nullptr, nullptr);
  HWND child = CreateWindowExW(0, L"STATIC", L"", WS_CHILD, 0, 0, 5, 5, parent, nullptr, nullptr,
                               nullptr);
  ASSERT_TRUE(parent && child);
  RuntimeObject* dialog = nullptr;
  ClassNewInstance(&FileSaveDialogDescriptor, &dialog);
  // An unregistered name in the middle keeps its filter entry: Web is entry 3.
  Str filter(NewAscii("Text;Unknown;Web"));
  FileDialogSettingsOf(dialog)->filter = filter.give();
  // Prepares the run without showing anything, which gives the hook a genuine runner and record to
  // work on.
  FileDialogRunner* runner = FileDialogRunnerPrepared(FileDialogSettingsOf(dialog));
  ASSERT_NE(runner, nullptr);
  auto* open = static_cast<OPENFILENAMEW*>(FileDialogRunnerOpenRecord(runner));
  // nFilterIndex counts from 1, so 3 means Web. An empty expected text means that the hook must
  // not set a name at all.
  struct Row { DWORD index; const wchar_t* typed; const wchar_t* expected; const char* why; } rows[] = {
      {3, L"report.txt", L"report.html", "Web's first extension replaces .txt"},
      {3, L"page.html", L"", "already carries the extension: left alone"},
      {1, L"report", L"report.txt", "a name without an extension gets one"},
      {2, L"report.txt", L"", "the unknown type has no extension to give"},
  };
  for (const Row& row : rows) {
    g_spec = row.typed;
    // Without this a name set by the previous row would pass for one set by this row.
    g_setName.clear();
    open->nFilterIndex = row.index;
    OFNOTIFYW notify{};
    // The notification comes from the dialog window, here the spy, while the hook is called with
    // the child's handle.
    notify.hdr.hwndFrom = parent;
    notify.hdr.code = UINT(CDN_TYPECHANGE);
    notify.lpOFN = open;
    FileDialogHookProc(child, WM_NOTIFY, 0, reinterpret_cast<intptr_t>(&notify));
    EXPECT_EQ(g_setName, row.expected) << row.why;
  }
  // The runner was prepared from the dialog's settings, so it goes before the dialog is released.
  FileDialogRunnerDestroy(runner);
  DestroyWindow(parent);
  ObjectRelease(dialog);
}

}  // namespace
