// Saving pictures: every format code lands in a file of its format (by its
// signature), the library's BMP writer when the encoders are unavailable,
// code 2 by content, extensions applied with the item following, and the
// refusals.
#include <gtest/gtest.h>

#include <windows.h>
#include <commdlg.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/exceptions/exception_classes.h"
#include "core/strings/utf8_wide.h"
#include "files/items/file_item_methods.h"
#include "files/items/file_item_object.h"
#include "graphics/objects/picture_object.h"
#include "graphics/saving/picture_save.h"
#include "graphics/surface/pixel_surface.h"
#include "shell/platform/platform_hooks.h"
#include "tests/support/harness.h"
#include "tests/support/picture_files.h"
#include "tests/support/sample_picture.h"
#include "tests/support/strings.h"

namespace {

// Saves small pictures through PictureSave and PictureSaveWithDialog, then reads the files back
// from disk and checks their leading bytes, their names and the path the item holds afterwards. A
// temporary folder is made for every test and emptied after it, so file names can repeat between
// tests. The encoder switch and the platform-hook table are process-wide state: TearDown turns the
// encoders back on, and the dialog test puts the hook table back itself. The dialog tests pass
// their answer, and get back what was asked for, through one global record.
class TempFolder {
 public:
  TempFolder() {
    wchar_t base[MAX_PATH];
    GetTempPathW(MAX_PATH, base);
    // The path ends in a backslash, so a file name is appended to it directly. The process id
    // keeps two runs at the same time apart; tests within one process share the name, which works
    // because the destructor removes the folder after each.
    path_ = std::wstring(base) + L"saves-" + std::to_wstring(GetCurrentProcessId()) + L"\\";
    CreateDirectoryW(path_.c_str(), nullptr);
  }
  // RemoveDirectoryW takes away an empty folder only, so the files go first. The search also
  // yields the entries "." and "..", on which DeleteFileW fails without effect.
  ~TempFolder() {
    WIN32_FIND_DATAW found;
    HANDLE h = FindFirstFileW((path_ + L"*").c_str(), &found);
    if (h != INVALID_HANDLE_VALUE) {
      do DeleteFileW((path_ + found.cFileName).c_str());
      while (FindNextFileW(h, &found));
      // An open search handle can keep the folder from being removed, so it is closed before that.
      FindClose(h);
    }
    RemoveDirectoryW(path_.c_str());
  }
  std::string Path(const std::wstring& name) const { return UTF8FromWide(path_ + name); }

 private:
  std::wstring path_;
};

ObjectPtr Item(const std::string& path) { return ObjectPtr(ItemObjectFromText(3, NewUtf8(path))); }
std::string ItemPath(RuntimeObject* item) { return Take(ItemObjectPath(item, 0)); }

class PictureSaveTest : public LeakCheckedTest {
 protected:
  static void SetUpTestSuite() {
    // One picture, one surface and one file item are made and released before the first test, so
    // that anything set up once per process on first use is not counted as a leak of that test.
    RuntimeObject* picture = PictureNew(1, 1, 32);
    ObjectRelease(PictureRGBSurface(picture));
    ObjectRelease(picture);
    ObjectRelease(ItemObjectFromText(3, NewUtf8("C:\\x")));
  }
  // A test that stops early at an ASSERT skips its remaining lines, so the encoder switch is put
  // back here and not in the test bodies.
  void TearDown() override {
    PictureSaveEncodersDisable(false);
    ActivePeerStateReset();
    LeakCheckedTest::TearDown();
  }
  // Destroyed after TearDown, when the test's own objects are already gone.
  TempFolder folder_;
};

// The length is compared first, so an empty or cut-off file gives false and memcmp does not read
// past its end.
bool StartsWith(const std::vector<uint8_t>& bytes, size_t at, const std::string& signature) {
  return bytes.size() >= at + signature.size() &&
         std::memcmp(bytes.data() + at, signature.data(), signature.size()) == 0;
}

TEST_F(PictureSaveTest, CodesGiveFilesOfTheirFormat) {
  ObjectPtr picture = SamplePicture();
  struct Case {
    // The value goes to PictureSave as its last argument; it is -1 in every row but the second
    // JPEG one, which asks for quality 30.
    int32_t code, value;
    const wchar_t* name;
    const wchar_t* savedAs;  // where the file lands (extension applied)
    // Offset of the signature in the file: 0 for most formats, 2 for the header size of a WMF, 40
    // for the mark inside an EMF header.
    size_t at;
    // Signatures holding a zero byte are built with an explicit length. From the bare literal
    // "II*\0" the string would end after three characters and the fourth byte would go unchecked.
    std::string signature;
    const char* why;
  } const cases[] = {
      {0, -1, L"a.bmp", L"a.bmp", 0, "BM", "BMP through the encoder"},
      {350, -1, L"b.bmp", L"b.bmp", 0, "BM", "BMP by its own code"},
      {150, -1, L"c.png", L"c.png", 0, "\x89PNG", "PNG"},
      {151, -1, L"d.jpg", L"d.jpg", 0, "\xFF\xD8", "JPEG at the default quality"},
      {151, 30, L"e.jpg", L"e.jpg", 0, "\xFF\xD8", "JPEG with a quality"},
      {402, -1, L"f.gif", L"f.gif", 0, "GIF8", "GIF"},
      {403, -1, L"g.tif", L"g.tif", 0, std::string("II*\0", 4), "TIFF"},
      {300, -1, L"h.pict", L"h.wmf", 2, std::string("\x09\x00", 2), "WMF: header of 9 words"},
      {301, -1, L"i", L"i.emf", 40, " EMF", "EMF, the extension added"},
      {1, -1, L"j.emf", L"j.emf", 40, " EMF", "code 1 is EMF"},
      {2, -1, L"k.bmp", L"k.bmp", 0, "BM", "code 2 on a raster picture: BMP"},
  };
  for (const Case& c : cases) {
    // Saving rewrites the path in the item, so each case starts with a new one. An item for h.pict
    // names h.wmf afterwards, and i becomes i.emf.
    ObjectPtr item = Item(folder_.Path(c.name));
    EXPECT_EQ(PictureSave(item.get(), picture.get(), c.code, c.value), 1) << c.why;
    const std::string saved = folder_.Path(c.savedAs);
    EXPECT_EQ(ItemPath(item.get()), saved) << c.why << ": the item follows the file";
    // Read from the expected path and not from the item, so an item that was renamed without its
    // file fails here.
    const std::vector<uint8_t> bytes = FileBytes(saved);
    EXPECT_TRUE(StartsWith(bytes, c.at, c.signature)) << c.why << " (" << bytes.size() << " bytes)";
  }
}

TEST_F(PictureSaveTest, BmpWriterWithoutEncoders) {
  // Stays off to the end of the test, so the PNG attempt at the bottom runs without encoders as
  // well.
  PictureSaveEncodersDisable(true);
  ObjectPtr picture = SamplePicture();
  PictureHorizontalResolutionSet(picture.get(), 72);
  PictureVerticalResolutionSet(picture.get(), 144);
  // The name asks for .png, but code 0 without encoders gives a BMP, so the extension has to be
  // replaced and not merely kept.
  ObjectPtr item = Item(folder_.Path(L"fallback.png"));
  ASSERT_EQ(PictureSave(item.get(), picture.get(), 0, -1), 1);
  const std::string saved = folder_.Path(L"fallback.bmp");
  EXPECT_EQ(ItemPath(item.get()), saved);
  const std::vector<uint8_t> b = FileBytes(saved);
  // 14 bytes of file header and 40 of info header make 54, then 3 by 2 pixels of 4 bytes add 24:
  // 78 in all. It is an ASSERT because the reads below index the bytes without a check of their
  // own.
  ASSERT_EQ(b.size(), 54u + 3 * 2 * 4);
  // Fields such as the file size at offset 2 are not aligned to 4 bytes, so the value is copied
  // out and not read through a cast pointer.
  auto u32 = [&](size_t at) {
    uint32_t v;
    std::memcpy(&v, &b[at], 4);
    return v;
  };
  EXPECT_TRUE(StartsWith(b, 0, "BM"));
  EXPECT_EQ(u32(2), b.size()) << "file size";
  EXPECT_EQ(u32(10), 54u) << "pixel offset: no palette at 32 bits";
  EXPECT_EQ(u32(14), 40u);
  // A negative height means that the first stored row is the top one, which is why the pixels
  // below can be compared in reading order.
  EXPECT_EQ(int32_t(u32(22)), -2) << "top-down rows";
  // The header holds pixels per metre: 72 / 0.0254 is 2834.6, cut to 2834 and not rounded up. For
  // 144 the quotient is 5669.3, which gives 5669.
  EXPECT_EQ(u32(38), 2834u) << "72 dpi";
  EXPECT_EQ(u32(42), 5669u) << "144 dpi";
  // Top row red, green, blue; bottom row black, white, grey. The top byte is FF in every pixel, so
  // red 0xFFFF0000 lies in the file as 00 00 FF FF.
  const uint32_t want[6] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF,
                            0xFF000000, 0xFFFFFFFF, 0xFF808080};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(u32(54 + 4 * size_t(i)), want[i]) << "pixel " << i;

  // Formats only the encoders write fail without them, and say so.
  ObjectPtr png = Item(folder_.Path(L"none.png"));
  // No BMP is put in place of the PNG: an explicit code either gives its own format or returns 0.
  EXPECT_EQ(PictureSave(png.get(), picture.get(), 150, -1), 0);
}

TEST_F(PictureSaveTest, VectorPicturesAndRefusals) {
  ObjectPtr vector(PictureNew(40, 30, 0));
  ObjectPtr content(PictureNew(1, 1, 32));
  // The attached content is what makes code 2 choose EMF here, where the same code gave a BMP for
  // the raster sample. The item's v.bmp turns into v.emf accordingly.
  PictureVectorSet(vector.get(), content.get());
  ObjectPtr item = Item(folder_.Path(L"v.bmp"));
  EXPECT_EQ(PictureSave(item.get(), vector.get(), 2, -1), 1);
  const std::vector<uint8_t> emf = FileBytes(folder_.Path(L"v.emf"));
  EXPECT_TRUE(StartsWith(emf, 40, " EMF")) << "code 2 on vector content: EMF";

  struct Case {
    RuntimeObject* item;
    RuntimeObject* picture;
    int32_t code;
    const char* exception;
    const char* why;
  };
  ObjectPtr target = Item(folder_.Path(L"x.bmp"));
  ObjectPtr picture = SamplePicture();
  // Each row spoils one argument and leaves the others valid, so the exception can come from that
  // argument alone.
  const Case cases[] = {
      {target.get(), picture.get(), 7, "InvalidArgumentException", "an unknown code"},
      {nullptr, picture.get(), 0, "OperationFailedException", "no file item"},
      {target.get(), nullptr, 0, "NilObjectException", "no picture"},
  };
  for (const Case& c : cases) {
    // A new capture per case, so the last class name cannot be left over from the row before.
    RaiseCapture raises;
    EXPECT_EQ(PictureSave(c.item, c.picture, c.code, -1), 0) << c.why;
    EXPECT_EQ(raises.lastClassName(), c.exception) << c.why;
    if (c.code == 7) {
      // The message has to contain the refused code itself, here the digit 7.
      StringRecord* message = ExceptionMessage(raises.last());  // borrowed
      ASSERT_NE(message, nullptr);
      EXPECT_NE(BytesOf(message).find('7'), std::string::npos);
    }
  }
  // A folder that does not exist: the failure is reported, not hidden.
  PictureSaveEncodersDisable(true);
  // The subfolder is not created anywhere, so the file cannot be opened. Both a metafile code and
  // the BMP code must answer 0 for it.
  ObjectPtr nowhere = Item(folder_.Path(L"no-such-folder\\p.wmf"));
  EXPECT_EQ(PictureSave(nowhere.get(), picture.get(), 300, -1), 0);
  EXPECT_EQ(PictureSave(nowhere.get(), picture.get(), 350, -1), 0);
}

// The save dialog as the platform-hook table shows it: what the library
// asked for, and the path a person would have chosen (empty: cancelled).
struct SaveDialogSeen {
  // Starts at -1, so a hook that never ran differs from one called with 0.
  int32_t calls = 0, save = -1;
  std::wstring title, filter, suggested;
  // Set by the test before the call; the hook fills in the other fields.
  std::wstring answer;
};
// Global because the hook is a plain function pointer with no argument to carry the test's data.
SaveDialogSeen g_saveDialog;

// Plays the part of the system dialog: 1 with the path written into the caller's buffer means
// chosen, 0 means cancelled.
int32_t ReplacedFileDialog(void* record, int32_t save) {
  auto* open = static_cast<OPENFILENAMEW*>(record);
  SaveDialogSeen& d = g_saveDialog;
  ++d.calls;
  d.save = save;
  d.title = open->lpstrTitle ? open->lpstrTitle : L"";
  // The list "Bitmap (*.bmp)", "*.bmp" is flattened to "Bitmap (*.bmp)|*.bmp|" so that it compares
  // as one string.
  d.filter.clear();
  // Pairs of NUL-ended texts, the whole ended by a further NUL.
  for (const wchar_t* p = open->lpstrFilter; p && *p; p += std::wcslen(p) + 1)
    d.filter.append(p).push_back(L'|');
  // Taken before the answer is written, because both use the same buffer.
  d.suggested = open->lpstrFile ? open->lpstrFile : L"";
  // nMaxFile counts the ending NUL too, so an answer of exactly that many characters does not fit.
  // It is then treated like a cancelled dialog.
  if (d.answer.empty() || d.answer.size() >= open->nMaxFile) return 0;
  std::wcscpy(open->lpstrFile, d.answer.c_str());
  return 1;
}

TEST_F(PictureSaveTest, SaveDialogWritesWhereThePersonChose) {
  // Starting from the current table replaces the file dialog and leaves the other hooks as they
  // were.
  PlatformHooks hooks = PlatformHooksCurrent();
  hooks.fileDialog = &ReplacedFileDialog;
  // Setting a table returns the one it replaces; the last line of the test puts that back.
  const PlatformHooks saved = PlatformHooksSet(hooks);
  ObjectPtr picture = SamplePicture();
  const std::wstring folder = WideFromUTF8(folder_.Path(L""));
  struct Case {
    std::wstring answer;
    RtBool result;
    const char* why;
  } const cases[] = {
      {folder + L"chosen.bmp", 1, "a chosen path gets the picture"},
      {L"", 0, "cancelled: nothing is written"},
  };
  for (const Case& c : cases) {
    g_saveDialog = SaveDialogSeen{};
    g_saveDialog.answer = c.answer;
    EXPECT_EQ(PictureSaveWithDialog(picture.get()), c.result) << c.why;
    EXPECT_EQ(g_saveDialog.calls, 1) << c.why;
    EXPECT_EQ(g_saveDialog.save, 1) << c.why << ": the save form of the dialog";
    EXPECT_EQ(g_saveDialog.title, L"Save the Picture") << c.why;
    EXPECT_EQ(g_saveDialog.filter, L"Bitmap (*.bmp)|*.bmp|") << c.why;
    EXPECT_EQ(g_saveDialog.suggested, L"Untitled Picture.bmp") << c.why;
  }
  EXPECT_EQ(GetFileAttributesW((folder + L"Untitled Picture.bmp").c_str()), INVALID_FILE_ATTRIBUTES)
      << "the cancelled dialog wrote nothing, not even under the suggested name";

  const std::string chosen = folder_.Path(L"chosen.bmp");
  EXPECT_TRUE(StartsWith(FileBytes(chosen), 0, "BM"));
  ObjectPtr item = Item(chosen);
  ObjectPtr back(FileItemObjectOpenPicture(item.get()));
  ASSERT_NE(back, nullptr) << "the file reads back as a picture";
  EXPECT_EQ(PictureWidth(back.get()), 3);
  EXPECT_EQ(PictureHeight(back.get()), 2);
  // Index i runs in reading order over the 3 by 2 sample: i = 4 is column 1, row 1, the white
  // pixel. The mask drops the top byte, which is no part of the colour.
  ObjectPtr original(PictureRGBSurface(picture.get())), read(PictureRGBSurface(back.get()));
  for (int32_t i = 0; i < 6; ++i)
    EXPECT_EQ(PixelGet(read.get(), i % 3, i / 3) & 0xFFFFFF, PixelGet(original.get(), i % 3, i / 3) & 0xFFFFFF)
        << "pixel " << i;

  // No picture: refused before any dialog is shown.
  g_saveDialog = SaveDialogSeen{};
  {
    RaiseCapture raises;
    EXPECT_EQ(PictureSaveWithDialog(nullptr), 0);
    EXPECT_EQ(raises.lastClassName(), "NilObjectException");
  }
  // The count was reset just above, so 0 shows that the null check comes before the hook is
  // called.
  EXPECT_EQ(g_saveDialog.calls, 0);
  PlatformHooksSet(saved);
}

TEST_F(PictureSaveTest, NativeBitmapOfAPicture) {
  ObjectPtr picture = SamplePicture();
  HBITMAP bitmap = PictureNativeBitmap(picture.get(), 0, 0);
  ASSERT_NE(bitmap, nullptr);
  BITMAP info{};
  GetObjectW(bitmap, sizeof(info), &info);
  EXPECT_EQ(info.bmWidth, 3);
  EXPECT_EQ(info.bmBitsPixel, 32);
  // The caller owns the returned bitmap handle and has to delete it.
  DeleteObject(bitmap);
  ExpectChecks(1);
  EXPECT_EQ(PictureNativeBitmap(nullptr, 0, 0), nullptr);
}

// Files for the ImageMagick check that runs after this program
// (tests/graphics/saving/check_saved.sh): each format and the BMP writer,
// with the sample's own pixels as a PPM reference, beside the program.
TEST_F(PictureSaveTest, FilesForTheImageMagickCheck) {
  wchar_t exe[MAX_PATH];
  const DWORD n = GetModuleFileNameW(nullptr, exe, MAX_PATH);
  std::wstring folder(exe, n);
  // Keeps the last separator: C:\t\run.exe gives C:\t\saved-pictures\. The folder is not deleted
  // afterwards, since its files are needed once the program has ended.
  folder = folder.substr(0, folder.find_last_of(L"\\/") + 1) + L"saved-pictures\\";
  // Fails when an earlier run left the folder behind, which does no harm: the result is ignored
  // and the files are written again.
  CreateDirectoryW(folder.c_str(), nullptr);
  const std::string base = UTF8FromWide(folder);
  ObjectPtr picture = SamplePicture();
  struct Case {
    int32_t code;
    const char* name;
    bool encoders;
  } const cases[] = {
      {350, "sample.bmp", true}, {150, "sample.png", true},  {402, "sample.gif", true},
      {403, "sample.tif", true}, {151, "sample.jpg", true}, {0, "writer.bmp", false},
  };
  for (const Case& c : cases) {
    // The flag is inverted, so the last row alone runs without encoders and makes code 0 go
    // through the library's own BMP writer.
    PictureSaveEncodersDisable(!c.encoders);
    ObjectPtr item = Item(base + c.name);
    EXPECT_EQ(PictureSave(item.get(), picture.get(), c.code, -1), 1) << c.name;
  }
  PictureSaveEncodersDisable(false);
  // A binary PPM is a text header with width, height and the highest value, then RGB bytes from
  // the top row down. Each row is 3 pixels of 3 bytes, and the explicit length 9 keeps the zero
  // bytes in.
  const std::string ppm = std::string("P6\n3 2\n255\n") +
                          std::string("\xFF\x00\x00\x00\xFF\x00\x00\x00\xFF", 9) +
                          std::string("\x00\x00\x00\xFF\xFF\xFF\x80\x80\x80", 9);
  HANDLE f = CreateFileW((folder + L"sample.ppm").c_str(), GENERIC_WRITE, 0, nullptr,
                         CREATE_ALWAYS, 0, nullptr);
  DWORD written = 0;
  WriteFile(f, ppm.data(), DWORD(ppm.size()), &written, nullptr);
  CloseHandle(f);
}

}  // namespace
