// Drag packages through OLE both ways: the data object of a package offers
// every kind of item in its standard format (private raw data never), and
// a window's drop target turns such a data object back into a package that
// the window's drag events read; refused drops are not dropped.
#include "shell/drag/drag_data.h"

#include <windows.h>
#include <ole2.h>
#include <shellapi.h>
#include <shlobj.h>

#include <cstring>
#include <string>

#include "core/strings/utf8_wide.h"
#include "files/items/file_item_methods.h"
#include "graphics/objects/picture_object.h"
#include "graphics/pictures/argb_picture.h"
#include "shell/drag/drag_package.h"
#include "shell/windows/user_window.h"
#include "tests/support/drag_class.h"
#include "tests/support/harness.h"
#include "tests/support/runtime_class_builder.h"
#include "tests/support/strings.h"
#include "tests/support/window_class.h"

namespace {

// Sends a filled drag package through OLE's interfaces and compares what comes out with what went
// in. One group of tests asks the package's data object for its formats and reads the memory
// blocks it hands over. The other plays OLE's part: it calls a window's drop target directly with
// that data object, and the window's handlers write what they see into the globals g_log and
// g_seen. SetUp clears these globals, and the tests clear them again between rounds so that each
// comparison covers one round.
std::string TempFolder() {
  wchar_t base[MAX_PATH];
  GetTempPathW(MAX_PATH, base);
  std::wstring path(base);
  // The system returns the temp path with a trailing backslash; without it "C:\\Temp\\" becomes
  // "C:\\Temp".
  if (!path.empty() && path.back() == L'\\') path.pop_back();
  return UTF8FromWide(path);
}

std::string WindowsFolder() {
  wchar_t base[MAX_PATH];
  GetWindowsDirectoryW(base, MAX_PATH);
  return UTF8FromWide(base);
}

std::string NativePathOf(RuntimeObject* item) { return Take(FileItemObjectNativePath(item)); }
// The native path of the item at `path`, as the files layer spells it.
std::string ItemPath(const std::string& path) {
  // The expected path goes through a file item just as the received one does, so a difference in
  // spelling between the two sources cannot fail the comparison.
  RuntimeObject* item = FileItemObjectFromCString(path.c_str());
  std::string out = NativePathOf(item);
  ObjectRelease(item);
  return out;
}

// Asks without having the data made. Comparing with S_OK matters because S_FALSE is also a success
// code.
bool Offers(IDataObject* data, CLIPFORMAT format) {
  FORMATETC f{format, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  return data->QueryGetData(&f) == S_OK;
}

// What the window's handlers saw of the package.
std::string g_seen;
// What OnOver returns to the drop target: 0 accepts the drag and 1 refuses it.
int32_t g_overResult = 0;

// Writes everything in a fixed order, so one string comparison covers the whole package. What the
// getters return belongs to this function and is released here.
void Describe(RuntimeObject* package) {
  g_seen.clear();
  g_seen += "text=" + Take(DragTextGet(package)) + ";";
  StringRecord* kind = NewAscii("application/x-test-kind");
  g_seen += "raw=" + Take(DragRawDataGet(package, kind)) + ";";
  StringRelease(kind);
  StringRecord* secret = NewAscii("application/x-test-secret");
  // Only availability is asked, so data that did not travel shows as 0.
  g_seen += "secret=" + std::to_string(DragRawDataAvailable(package, secret)) + ";";
  StringRelease(secret);
  RuntimeObject* picture = DragPictureGet(package);
  g_seen += "picture=" + (picture ? std::to_string(PictureWidth(picture)) + "x" +
                                        std::to_string(PictureHeight(picture))
                                  : std::string("none")) + ";";
  ObjectRelease(picture);
  // The loop reads the current item before it moves on, since the walk begins on an item and not
  // in front of it. It ends when there is no next item, which leaves the last one current.
  do {
    RuntimeObject* item = DragFolderItemGet(package);
    if (item) g_seen += "file=" + NativePathOf(item) + ";";
    ObjectRelease(item);
  } while (DragItemNext(package));
  g_seen += "action=" + std::to_string(DragPackageOf(package)->action);
}

std::string g_log;
int32_t OnEnter(RuntimeObject*, RuntimeObject*, int32_t) { g_log += "enter,"; return 0; }
int32_t OnExit(RuntimeObject*, RuntimeObject*, int32_t) { g_log += "exit,"; return 0; }
int32_t OnOver(RuntimeObject*, int32_t x, int32_t y, RuntimeObject*, int32_t) {
  g_log += "over(" + std::to_string(x) + "," + std::to_string(y) + "),";
  return g_overResult;
}
// The package is read during the call; no reference to it is kept for later.
int32_t OnDrop(RuntimeObject*, RuntimeObject* package, int32_t) {
  g_log += "drop,";
  Describe(package);
  return 0;
}

class DragDataTest : public LeakCheckedTest {
 protected:
  // The classes are set up before the base SetUp and the package is made after it. TearDown
  // releases the package before the base TearDown, so the package's whole life lies between the
  // two.
  void SetUp() override {
    AppDragClass();
    DragPackageClassRef();
    AppWindowClass();
    WindowClassRef();
    PictureClassRef();
    LeakCheckedTest::SetUp();
    g_log.clear();
    g_seen.clear();
    g_overResult = 0;
    package_ = NewObject(AppDragClass());
  }
  void TearDown() override {
    // Closes windows that a test left open, for instance after a failed assertion.
    NativeWindowsCloseAll();
    ObjectRelease(package_);
    LeakCheckedTest::TearDown();
  }
  // Text, raw and private raw data, a picture and a file in the first
  // item; a second file in a second item.
  void Fill() {
    StringRecord* text = NewUtf8("h\xC3\xA9llo");
    DragTextSet(package_, 0, text);
    // Each value is released as soon as it is set, so the package has to hold on to it by itself.
    StringRelease(text);
    StringRecord* kind = NewAscii("application/x-test-kind");
    StringRecord* value = NewAscii("bytes");
    DragRawDataSet(package_, kind, value);
    StringRecord* secret = NewAscii("application/x-test-secret");
    DragPrivateRawDataSet(package_, secret, value);
    StringRelease(secret);
    StringRelease(value);
    StringRelease(kind);
    RuntimeObject* picture = PictureNew(4, 3, 24);
    DragPictureSet(package_, 0, picture);
    ObjectRelease(picture);
    RuntimeObject* first = FileItemObjectFromCString(TempFolder().c_str());
    DragFolderItemSet(package_, 0, first);
    ObjectRelease(first);
    // Adding an item makes it the current one, so the folder set next lands in the second item and
    // the first keeps its own.
    DragItemAdd(package_, 0, 0, 1, 1);
    RuntimeObject* second = FileItemObjectFromCString(WindowsFolder().c_str());
    DragFolderItemSet(package_, 0, second);
    ObjectRelease(second);
  }
  RuntimeObject* package_ = nullptr;
};

TEST_F(DragDataTest, TheDataObjectOffersEveryKindInItsStandardFormat) {
  Fill();
  auto* data = static_cast<IDataObject*>(DragDataObjectCreate(package_));
  ASSERT_NE(data, nullptr);
  // Registering a name that is already known returns the same number, so this matches the format
  // the data object uses for the type.
  const CLIPFORMAT kind = CLIPFORMAT(RegisterClipboardFormatW(L"application/x-test-kind"));
  const CLIPFORMAT secret = CLIPFORMAT(RegisterClipboardFormatW(L"application/x-test-secret"));
  struct Row {
    CLIPFORMAT format;
    bool offered;
    const char* why;
  } rows[] = {
      {CF_UNICODETEXT, true, "text"},
      {CF_HDROP, true, "files"},
      {CF_DIB, true, "the picture"},
      {kind, true, "raw data under its registered type"},
      {secret, false, "private raw data stays in the application"},
      {CF_TEXT, false, "nothing else"},
  };
  // The clipboard derives CF_TEXT from Unicode text by itself, but a data object that is asked
  // directly answers only for what it offers.
  for (const Row& r : rows) EXPECT_EQ(Offers(data, r.format), r.offered) << r.why;

  FORMATETC f{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  STGMEDIUM medium{};
  ASSERT_EQ(data->GetData(&f, &medium), S_OK);
  auto drop = static_cast<HDROP>(medium.hGlobal);
  // The index 0xFFFFFFFF asks for the number of files instead of a path.
  ASSERT_EQ(DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0), 2u) << "the files of every item";
  wchar_t path[MAX_PATH];
  // Index 1 is the file of the second item, so the list follows the order of the items.
  DragQueryFileW(drop, 1, path, MAX_PATH);
  EXPECT_EQ(UTF8FromWide(path), WindowsFolder());
  ReleaseStgMedium(&medium);

  IEnumFORMATETC* formats = nullptr;
  ASSERT_EQ(data->EnumFormatEtc(DATADIR_GET, &formats), S_OK);
  // The array has room for more than the four expected formats, so an extra one would show in the
  // count. The four are text, files, picture and the one public raw type.
  FORMATETC got[8];
  ULONG count = 0;
  formats->Next(8, got, &count);
  EXPECT_EQ(count, 4u) << "the enumeration lists what is offered";
  formats->Release();
  data->Release();
}

TEST_F(DragDataTest, AnAlphaPictureTravelsAsA32BitDibWithItsAlpha) {
  // 2x2, each pixel its own colour and alpha (straight, 0xAARRGGBB).
  ArgbPicture* port = ArgbPictureNew(ShortRectPackFirst(0, 0), ShortRectPackFirst(2, 2));
  ASSERT_NE(port, nullptr);
  // The third pixel is blue with alpha 0: its colour has to survive although it is fully
  // transparent. The first and last are half and quarter opaque, so colours multiplied by their
  // alpha would show too.
  const uint32_t pixels[4] = {0x80FF0000u, 0xFF00FF00u, 0x000000FFu, 0x40123456u};
  // Copies both rows in one go, 16 bytes, which relies on rows of 8 bytes with no padding between
  // them.
  std::memcpy(port->Pixels(), pixels, sizeof pixels);
  RuntimeObject* picture = PictureObjectWrap(port);
  ASSERT_NE(picture, nullptr);
  DragPictureSet(package_, 0, picture);
  ObjectRelease(picture);
  auto* data = static_cast<IDataObject*>(DragDataObjectCreate(package_));
  ASSERT_NE(data, nullptr);
  FORMATETC f{CF_DIB, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  STGMEDIUM medium{};
  ASSERT_EQ(data->GetData(&f, &medium), S_OK) << "offered to other applications";
  const auto* header = static_cast<const BITMAPINFOHEADER*>(GlobalLock(medium.hGlobal));
  ASSERT_NE(header, nullptr);
  EXPECT_EQ(header->biBitCount, 32);
  EXPECT_EQ(header->biCompression, DWORD(BI_RGB));
  EXPECT_EQ(header->biWidth, 2);
  EXPECT_EQ(header->biHeight, 2) << "bottom-up";
  // A 32-bit BI_RGB bitmap has no colour table or masks here, so the pixels begin right behind the
  // header.
  const auto* bits = reinterpret_cast<const uint32_t*>(header + 1);
  // The DIB's first row is the picture's last.
  const uint32_t expected[4] = {pixels[2], pixels[3], pixels[0], pixels[1]};
  // A positive height means the lowest row comes first: bits[0] is pixels[2], the lower left
  // pixel, and bits[2] is pixels[0].
  for (int i = 0; i < 4; ++i) EXPECT_EQ(bits[i], expected[i]) << "pixel " << i;
  GlobalUnlock(medium.hGlobal);
  ReleaseStgMedium(&medium);
  data->Release();
}

TEST_F(DragDataTest, AWindowsDropTargetBuildsThePackageItsEventsRead) {
  Fill();
  RuntimeObject* window = NewTestWindow(true);
  SetWindowHandler(window, kWindowEventDragEnter, (void*)&OnEnter);
  SetWindowHandler(window, kWindowEventDragExit, (void*)&OnExit);
  SetWindowHandler(window, kWindowEventDragOver, (void*)&OnOver);
  SetWindowHandler(window, kWindowEventDropObject, (void*)&OnDrop);
  WindowCreateView(window);
  UserWindowView* view = WindowViewOf(window);
  ASSERT_NE(view, nullptr);
  // The pointer is borrowed from the view: nothing is released for it until the test takes its own
  // reference further down.
  auto* target = static_cast<IDropTarget*>(DropTargetOf(view));
  ASSERT_NE(target, nullptr) << "every view has its drop target";
  auto* data = static_cast<IDataObject*>(DragDataObjectCreate(package_));
  POINT origin{0, 0};
  // OLE passes screen positions. Adding 12 and 34 to the client area's origin lets the handlers
  // expect (12,34) wherever the window opens.
  ClientToScreen(view->Handle(), &origin);
  const POINTL at{origin.x + 12, origin.y + 34};

  struct Row {
    int32_t overResult;
    DWORD keys;
    DWORD effect;
    const char* log;
    const char* why;
  } rows[] = {
      {0, 0, DROPEFFECT_MOVE, "enter,over(12,34),over(12,34),drop,", "accepted: a move"},
      {0, MK_CONTROL, DROPEFFECT_COPY, "enter,over(12,34),over(12,34),drop,", "control: a copy"},
      {1, 0, DROPEFFECT_NONE, "enter,over(12,34),over(12,34),", "refused: no drop"},
  };
  for (const Row& r : rows) {
    g_log.clear();
    g_seen.clear();
    g_overResult = r.overResult;
    // The effect goes in as what the source allows and comes out as the target's answer, so it is
    // set again before each call.
    DWORD effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    // Entering alone logs both the enter and a first over; the second over in the expected log
    // comes from DragOver.
    ASSERT_EQ(target->DragEnter(data, r.keys, at, &effect), S_OK);
    effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    target->DragOver(r.keys, at, &effect);
    EXPECT_EQ(effect, r.overResult ? DWORD(DROPEFFECT_NONE) : r.effect) << r.why;
    effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    // Drop is called even after a refusal, which shows that the target itself holds the event back
    // and answers with no effect.
    target->Drop(data, r.keys, at, &effect);
    EXPECT_EQ(effect, r.effect) << r.why;
    EXPECT_EQ(g_log, r.log) << r.why;
  }
  g_overResult = 0;
  DWORD effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
  target->DragEnter(data, 0, at, &effect);
  g_seen.clear();
  effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
  target->Drop(data, 0, at, &effect);
  // secret=0 is expected because private data does not leave the data object, so the rebuilt
  // package cannot contain it.
  EXPECT_EQ(g_seen, "text=h\xC3\xA9llo;raw=bytes;secret=0;picture=4x3;file=" +
                        ItemPath(TempFolder()) + ";file=" + ItemPath(WindowsFolder()) +
                        ";action=" + std::to_string(DROPEFFECT_MOVE))
      << "every kind arrives; the files one item each";

  g_log.clear();
  // Leaving without a drop ends the round with the exit event, and no drop event follows.
  target->DragEnter(data, 0, at, &effect);
  target->DragLeave();
  EXPECT_EQ(g_log, "enter,over(12,34),exit,");

  // A closed window's target is cut off: OLE may still hold it.
  target->AddRef();
  WindowClose(window, 0);
  g_log.clear();
  // The effect starts as a copy, so the value found afterwards must have been written by the
  // target.
  effect = DROPEFFECT_COPY;
  EXPECT_EQ(target->DragEnter(data, 0, at, &effect), S_OK);
  EXPECT_EQ(effect, DWORD(DROPEFFECT_NONE));
  target->DragLeave();
  EXPECT_EQ(g_log, "");
  // Gives back the reference taken before the close, which kept the target alive for these calls.
  target->Release();
  data->Release();
  ObjectRelease(window);
}

// The window that DropAndClose closes. It is a borrowed pointer, set before the drop and null
// again before the window is released.
RuntimeObject* g_closing = nullptr;
int32_t DropAndClose(RuntimeObject*, RuntimeObject*, int32_t) {
  g_log += "drop,";
  WindowClose(g_closing, 0);
  return 0;
}

// Closes the window from inside the target's own Drop call, which must still return normally. No
// drag-over handler is set, and the drop is accepted all the same.
TEST_F(DragDataTest, ADropHandlerThatClosesItsWindowIsSafe) {
  RuntimeObject* window = NewTestWindow(true);
  SetWindowHandler(window, kWindowEventDropObject, (void*)&DropAndClose);
  WindowCreateView(window);
  UserWindowView* view = WindowViewOf(window);
  ASSERT_NE(view, nullptr);
  auto* target = static_cast<IDropTarget*>(DropTargetOf(view));
  ASSERT_NE(target, nullptr);
  auto* data = static_cast<IDataObject*>(DragDataObjectCreate(package_));
  g_closing = window;
  POINTL at{0, 0};
  DWORD effect = DROPEFFECT_COPY;
  target->DragEnter(data, 0, at, &effect);
  effect = DROPEFFECT_COPY;
  // The closing revokes the target and drops the view's reference while
  // the target still runs.
  EXPECT_EQ(target->Drop(data, 0, at, &effect), S_OK);
  // From here on neither view nor target is used, since closing the window may have destroyed
  // them.
  EXPECT_EQ(g_log, "drop,");
  EXPECT_EQ(WindowViewOf(window), nullptr);
  data->Release();
  g_closing = nullptr;
  ObjectRelease(window);
}

}  // namespace
