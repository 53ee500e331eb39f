// NativeFileItem's file operations, attributes, dates, launch and recycle
// bin on a real temporary tree. Launching and trashing go through a
// replaced platform-hook table: nothing real is ever opened or recycled.
#include <windows.h>
#include <shellapi.h>

#include <cmath>
#include <string>

#include "files/native/native_file_item.h"
#include "files/folders/system_folder.h"
#include "files/streams/byte_stream.h"
#include "shell/platform/platform_hooks.h"
#include "tests/files/kept_items_test.h"
#include "text/dates/date_record.h"

namespace {
// Changes are checked by what the call returns, by the item's lastError and by the disk as
// TempTree reads it, so a call that misreports its result is noticed. lastError stays on the item
// from call to call, so the order of steps within a test matters. The launch and trash tests use a
// derived fixture that installs Recorder's functions as hooks and puts the old table back
// afterwards. Recorder's values are static and outlive a test, so those tests set the answers they
// depend on. Two tests change the current directory or an Explorer setting and restore it at their
// end.
class NativeOperationsTest : public KeptItemsTest {
 protected:
  NativeFileItem* Item(const std::wstring& relative) {
    return static_cast<NativeFileItem*>(Keep(NativeFileItemNew(
        OwnedString::Adopt(NewUtf8(tree_.PathUTF8(relative))), false, false, nullptr)));
  }
  static std::string PathOf(NativeFileItem* item) { return std::string(item->path()); }
};

// The steps share one tree and build on each other: b.txt must come through the refused rename and
// copy intact before it is moved, and a.txt is renamed only after its copy into dir has been
// checked.
TEST_F(NativeOperationsTest, FileOperationTable) {
  tree_.File(L"a.txt", "alpha");
  tree_.File(L"b.txt", "beta");
  tree_.Folder(L"dir");

  NativeFileItem* a = Item(L"a.txt");
  EXPECT_FALSE(a->Rename(OwnedString::Adopt(NewUtf8("b.txt")))) << "onto an existing name";
  EXPECT_EQ(PathOf(a), tree_.PathUTF8(L"a.txt")) << "the item keeps its path";
  EXPECT_NE(a->lastError, 0);

  EXPECT_FALSE(a->CopyTo(Item(L"b.txt")));
  EXPECT_EQ(a->lastError, 80) << "file exists passes through unmapped";
  EXPECT_EQ(TempTree::Read(tree_.Path(L"b.txt")), "beta") << "the target is unchanged";
  // A missing destination is caught with the item's own code 100, whereas the 80 above came
  // straight from Windows.
  EXPECT_FALSE(a->CopyTo(nullptr));
  EXPECT_EQ(a->lastError, 100);

  // The call before left 100 in lastError, so the 0 checked below shows that a successful copy
  // clears it.
  EXPECT_TRUE(a->CopyTo(Item(L"dir"))) << "error " << a->lastError;
  EXPECT_EQ(TempTree::Read(tree_.Path(L"dir\\a.txt")), "alpha") << "into a folder under the leaf name";
  EXPECT_EQ(a->lastError, 0);

  NativeFileItem* b = Item(L"b.txt");
  tree_.Folder(L"dir2");
  EXPECT_TRUE(b->MoveTo(Item(L"dir2"))) << "error " << b->lastError;
  EXPECT_EQ(TempTree::Read(tree_.Path(L"dir2\\b.txt")), "beta");
  EXPECT_FALSE(TempTree::Exists(tree_.Path(L"b.txt")));
  EXPECT_EQ(PathOf(b), tree_.PathUTF8(L"b.txt")) << "the source keeps its old path";
  // Because b still names its old path, the second move looks for a file that is gone. That gives
  // the mapped code 101, the same as for deleting a missing file at the end of this test.
  EXPECT_FALSE(b->MoveTo(Item(L"dir2"))) << "nothing left to move";
  EXPECT_EQ(b->lastError, 101);

  NativeFileItem* folder = Item(L"made");
  EXPECT_TRUE(folder->CreateAsFolder());
  EXPECT_FALSE(folder->CreateAsFolder());
  EXPECT_EQ(folder->lastError, 183) << "already exists passes through";

  NativeFileItem* missing = Item(L"missing.txt");
  // Cleared first, so the 2 below can only come from OpenStream. The same missing-file condition
  // is 101 from Delete and MoveTo; callers have to expect both forms.
  missing->lastError = 0;
  EXPECT_EQ(missing->OpenStream(1), nullptr);
  EXPECT_EQ(missing->lastError, 2) << "stream openers leave the Windows code unmapped";

  // Unlike MoveTo, Rename makes the item follow the file. The first Delete therefore removes
  // c.txt, and the second finds nothing.
  EXPECT_TRUE(a->Rename(OwnedString::Adopt(NewUtf8("c.txt"))));
  EXPECT_EQ(PathOf(a), tree_.PathUTF8(L"c.txt"));
  EXPECT_TRUE(a->Delete());
  EXPECT_FALSE(a->Delete());
  EXPECT_EQ(a->lastError, 101);
}

TEST_F(NativeOperationsTest, LockedAndVisibleAttributesReportWhatHappened) {
  tree_.File(L"f.txt", "f");
  NativeFileItem* f = Item(L"f.txt");
  EXPECT_TRUE(f->Visible());
  EXPECT_FALSE(f->Locked());
  EXPECT_TRUE(f->IsReadable());
  EXPECT_TRUE(f->IsWriteable());

  ASSERT_TRUE(f->SetLocked(true));
  EXPECT_TRUE(f->Locked());
  EXPECT_FALSE(f->IsWriteable()) << "a read-only file is never writeable";
  // Mode 3 asks for write access, where mode 1 elsewhere opens for reading. A stream that does
  // open must be destroyed, or its handle would stay on the file.
  if (ByteStream* writable = f->OpenStream(3)) {
    // Wine keeps the attribute as the Unix write bit, which binds no root
    // user: only Windows refuses the open itself.
    ByteStreamDestroy(writable);
  } else {
    EXPECT_EQ(f->lastError, 5) << "a write open of a locked file is refused";
  }
  // This also leaves the tree without a read-only file, which DeleteFileW would refuse to remove.
  ASSERT_TRUE(f->SetLocked(false));
  EXPECT_FALSE(f->Locked());

  ASSERT_TRUE(f->SetVisible(false));
  EXPECT_FALSE(f->Visible());
  ASSERT_TRUE(f->SetVisible(true));
  EXPECT_TRUE(f->Visible());

  // With nothing on the disk the setters fail and create no file, while the getters fall back: not
  // locked, length 0, and writeable as far as the folder is.
  NativeFileItem* missing = Item(L"missing.txt");
  EXPECT_FALSE(missing->SetLocked(true)) << "nothing there to lock";
  EXPECT_FALSE(missing->SetVisible(false));
  EXPECT_FALSE(TempTree::Exists(tree_.Path(L"missing.txt")));
  EXPECT_FALSE(missing->Locked());
  EXPECT_TRUE(missing->IsWriteable()) << "checked on the folder that would hold it";
  EXPECT_EQ(missing->Length(), 0);

  NativeFileItem* root = static_cast<NativeFileItem*>(
      Keep(NativeFileItemNew(OwnedString::Adopt(NewUtf8(tree_.rootUTF8().substr(0, 3))), false, false, nullptr)));
  EXPECT_TRUE(root->Locked()) << "a drive root has no find data";
}

bool RunningUnderWine() {
  // ntdll.dll is loaded in every Windows process, so the module handle is there; only Wine's copy
  // exports this function.
  return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

double Now1904() {
  // The date is constructed in raw stack storage, so nothing runs its destructor unless it is
  // called by hand. It is made valid before its seconds are read, and those are on the same scale
  // as the item's dates.
  alignas(DateImpl) unsigned char storage[sizeof(DateImpl)];
  DateImpl* date = DateImplConstruct(storage);
  DateImplEnsureValid(date);
  const double now = DateImplTotalSeconds(date);
  date->~DateImpl();
  return now;
}

TEST_F(NativeOperationsTest, DatesRoundTripForFilesAndFolders) {
  tree_.File(L"d.txt", "d");
  tree_.Folder(L"dir");
  const double now = Now1904();
  for (const wchar_t* name : {L"d.txt", L"dir"}) {
    NativeFileItem* item = Item(name);
    EXPECT_LT(std::fabs(item->CreationDate() - now), 60.0) << "a new item was made just now";
    const double when = now - 86400.0 * 400;  // another season: another daylight-saving state
    ASSERT_TRUE(item->SetModificationDate(when));
    // The slack of two seconds allows for file systems that round the times they store; FAT, for
    // one, keeps write times in two-second steps.
    EXPECT_LT(std::fabs(item->ModificationDate() - when), 2.0);
    // An hour before the modification date, far outside the two-second slack, so a setter or
    // getter that mixed up the two dates would be caught.
    ASSERT_TRUE(item->SetCreationDate(when - 3600));
    // Wine's Unix file systems keep no creation time of their own to set.
    if (!RunningUnderWine()) {
      EXPECT_LT(std::fabs(item->CreationDate() - (when - 3600)), 2.0);
    }
  }
  NativeFileItem* missing = Item(L"missing");
  EXPECT_EQ(missing->ModificationDate(), 0.0);
  EXPECT_FALSE(missing->SetModificationDate(now)) << "a failure is never reported as success";
  // NaN stands for no moment and must be refused before it is turned into a file time, even though
  // the file exists.
  EXPECT_FALSE(Item(L"d.txt")->SetModificationDate(std::nan(""))) << "no time to set";
}

// The platform-hook table of a test: records what would be launched or
// recycled and answers as told.
struct Recorder {
  // The hooks are plain function pointers without an object behind them, so what they record and
  // answer has to be static.
  static inline std::u16string verb, file, parameters, from;
  static inline bool parametersNull = false;
  static inline int32_t show = 0, answer = 0, aborted = 0;
  static inline uint32_t operation = 0;
  static inline uint16_t flags = 0;
  // ShellExecute reports success by a value above 32, so 42 counts as a launch that worked.
  static inline intptr_t launchResult = 42;

  static intptr_t Launch(void*, const char16_t* v, const char16_t* f, const char16_t* p,
                         const char16_t*, int32_t s) {
    verb = v;
    file = f;
    // Noted separately because the string below turns a null into an empty text, which would hide
    // whether parameters were passed at all.
    parametersNull = p == nullptr;
    parameters = p ? p : u"";
    show = s;
    return launchResult;
  }
  static int32_t Operation(uint32_t op, const char16_t* f, const char16_t*, uint16_t fl,
                           int32_t* ab) {
    operation = op;
    // Names in the list are each closed by one zero and the list by a second. The loop stops where
    // two zeros meet, so "a", 0, "b", 0, 0 is recorded as a, 0, b: a second name would show in the
    // comparison. The caller's text must end in both zeros.
    from.clear();
    // The whole double-zero list.
    for (const char16_t* p = f; p[0] || p[1]; ++p) from.push_back(*p);
    // Marks the end of the list, and also makes the record non-empty on every call, so an empty
    // one means that the hook was not reached.
    from.push_back(u'|');
    flags = fl;
    *ab = aborted;
    return answer;
  }
};

class HookedOperationsTest : public NativeOperationsTest {
 protected:
  void SetUp() override {
    NativeOperationsTest::SetUp();
    PlatformHooks hooks;
    hooks.shellExecute = &Recorder::Launch;
    hooks.fileOperation = &Recorder::Operation;
    // PlatformHooksSet hands back the table it replaces. TearDown needs it to restore the hooks
    // before the base fixture is taken down.
    saved_ = PlatformHooksSet(hooks);
  }
  void TearDown() override {
    PlatformHooksSet(saved_);
    NativeOperationsTest::TearDown();
  }
  PlatformHooks saved_;
};

std::u16string U16Of(const std::string& utf8) {
  // wchar_t is 16 bits wide on Windows, so copying unit by unit keeps the text exact, surrogate
  // pairs included.
  const std::wstring wide = WideFromUTF8(utf8);
  return std::u16string(wide.begin(), wide.end());
}

TEST_F(HookedOperationsTest, LaunchPassesTheStoredPathAndMapsErrors) {
  tree_.File(L"doc.txt", "d");
  NativeFileItem* doc = Item(L"doc.txt");
  Recorder::launchResult = 42;
  EXPECT_TRUE(doc->Launch(OwnedString(), true));
  EXPECT_EQ(Recorder::verb, u"open");
  EXPECT_EQ(Recorder::file, U16Of(tree_.PathUTF8(L"doc.txt")));
  EXPECT_TRUE(Recorder::parametersNull) << "empty parameters pass none";
  EXPECT_EQ(Recorder::show, SW_SHOW);
  // The second argument decides whether the new window is activated: true gave SW_SHOW above,
  // false gives SW_SHOWNOACTIVATE.
  EXPECT_TRUE(doc->Launch(OwnedString::Adopt(NewUtf8("-x")), false));
  EXPECT_EQ(Recorder::parameters, u"-x");
  EXPECT_EQ(Recorder::show, SW_SHOWNOACTIVATE);

  struct {
    intptr_t result;
    int32_t error;
    const char* why;
  } const cases[] = {
      {2, 101, "file not found"},
      {5, 102, "access refused"},
      {31, 31, "no association passes through"},
      {0, 103, "out of memory is never 'no error'"},
  };
  // Results of 32 or less are failures. 2 and 5 become the item's own 101 and 102, and 31 stays as
  // it is. 0 has to be replaced, here by 103, because in lastError it would read as success.
  for (const auto& c : cases) {
    Recorder::launchResult = c.result;
    EXPECT_FALSE(doc->Launch(OwnedString(), true)) << c.why;
    EXPECT_EQ(doc->lastError, c.error) << c.why;
  }
  NativeFileItem nowhere;
  // Emptied because the launches above filled it; otherwise the last check could not show that the
  // hook was never called.
  Recorder::file.clear();
  EXPECT_FALSE(nowhere.Launch(OwnedString(), true));
  EXPECT_EQ(nowhere.lastError, 101);
  EXPECT_TRUE(Recorder::file.empty()) << "an item without a path launches nothing";
}

TEST_F(HookedOperationsTest, TrashAsksTheShellToRecycleAndNeverToDestroy) {
  tree_.File(L"old.txt", "o");
  NativeFileItem* old = Item(L"old.txt");
  // A value that no step here would produce. Recycling reports through its return value alone and,
  // unlike the other operations, must neither clear nor set lastError.
  old->lastError = 7;
  Recorder::answer = 0;
  Recorder::aborted = 0;
  EXPECT_TRUE(old->MoveToTrash());
  EXPECT_EQ(Recorder::operation, uint32_t(FO_DELETE));
  EXPECT_EQ(Recorder::from, U16Of(tree_.PathUTF8(L"old.txt")) + u"|");
  EXPECT_TRUE(Recorder::flags & FOF_ALLOWUNDO);
  EXPECT_TRUE(Recorder::flags & FOF_WANTNUKEWARNING) << "permanent deletion must be asked for";
  EXPECT_TRUE(Recorder::flags & FOF_NOERRORUI) << "no error box may block a run without a user";
  EXPECT_EQ(old->lastError, 7) << "the last error is left alone";
  EXPECT_TRUE(TempTree::Exists(tree_.Path(L"old.txt"))) << "only the hook was asked";

  // The shell can return 0 and still set the aborted flag, so success needs both a zero answer and
  // a clear flag. The two failures are tried one at a time to prove each check.
  Recorder::aborted = 1;
  EXPECT_FALSE(old->MoveToTrash()) << "a cancelled recycle is no success";
  Recorder::aborted = 0;
  Recorder::answer = 0x78;
  EXPECT_FALSE(old->MoveToTrash());

  // Moving onto the recycle bin item recycles.
  Recorder::answer = 0;
  // The direct calls above left their list here; only an empty record can prove that MoveTo
  // reached the recycle hook.
  Recorder::from.clear();
  FileSystemItem* trash = Keep(SpecialFolderItemGet(SpecialFolderCode::Trash));
  ASSERT_NE(trash, nullptr);
  EXPECT_TRUE(trash->IsTrash());
  EXPECT_TRUE(old->MoveTo(trash));
  EXPECT_FALSE(Recorder::from.empty());
}

TEST_F(NativeOperationsTest, DeletingTheCurrentDirectoryStepsOutOfItOnly) {
  tree_.Folder(L"cwd");
  tree_.Folder(L"cwd\\inner");
  tree_.Folder(L"other");
  const std::wstring before = [] {
    wchar_t buffer[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, buffer);
    return std::wstring(buffer);
  }();
  // The process now stands inside the folder that is to go, and Windows keeps a process's current
  // directory open, which blocks its removal until the process leaves.
  ASSERT_TRUE(SetCurrentDirectoryW(tree_.Path(L"cwd\\inner").c_str()));
  // Another folder never moves the current directory, whatever happens to it.
  EXPECT_TRUE(Item(L"other")->Delete());
  wchar_t now[MAX_PATH];
  GetCurrentDirectoryW(MAX_PATH, now);
  EXPECT_EQ(std::wstring(now), tree_.Path(L"cwd\\inner"));

  NativeFileItem* inner = Item(L"cwd\\inner");
  const bool deleted = inner->Delete();
  GetCurrentDirectoryW(MAX_PATH, now);
  // Windows refuses to remove the current directory and the item steps out
  // of it to its parent; Wine may remove it at once. Either way the folder
  // is gone and the process is no deeper than the folder's parent.
  EXPECT_TRUE(deleted) << "error " << inner->lastError;
  EXPECT_FALSE(TempTree::Exists(tree_.Path(L"cwd\\inner")));
  const std::wstring after(now);
  // The spelling with a closing separator is accepted as well, since a folder's native path ends
  // with one.
  EXPECT_TRUE(after == tree_.Path(L"cwd\\inner") || after == tree_.Path(L"cwd") ||
              after == tree_.Path(L"cwd") + L"\\")
      << "the current directory went to " << UTF8FromWide(after);
  // Leaves the tree, which Windows could not remove while the process stood in it, and gives later
  // tests the directory they expect.
  SetCurrentDirectoryW(before.c_str());
}

TEST_F(NativeOperationsTest, OptionFlagAndIntegerProperty) {
  tree_.File(L"f.txt", "f");
  NativeFileItem* f = Item(L"f.txt");
  HKEY key = nullptr;
  const wchar_t* path = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Advanced";
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr), ERROR_SUCCESS);
  DWORD old = 0, size = sizeof old;
  // Remembers whether the value existed at all, because a missing value and a stored 0 have to be
  // restored differently: the first is deleted again, the second written back.
  const bool had = RegQueryValueExW(key, L"HideFileExt", nullptr, nullptr, reinterpret_cast<BYTE*>(&old), &size) == ERROR_SUCCESS;
  // Both values are tried on the same item, so an answer remembered from the first round would
  // fail in the second: 1 must give false, then 0 true.
  for (DWORD value : {DWORD(1), DWORD(0)}) {
    RegSetValueExW(key, L"HideFileExt", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    EXPECT_EQ(f->OptionFlag(), value != 1) << "extensions are shown unless the setting is 1";
  }
  if (had)
    RegSetValueExW(key, L"HideFileExt", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&old), sizeof old);
  else
    RegDeleteValueW(key, L"HideFileExt");
  RegCloseKey(key);

  EXPECT_EQ(f->IntegerProperty(), 0);
  // A negative number shows that the property keeps its sign.
  EXPECT_TRUE(f->SetIntegerProperty(-7));
  EXPECT_EQ(f->IntegerProperty(), -7);
}
}  // namespace
