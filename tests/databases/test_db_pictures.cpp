// Pictures as database values against the scripted engine: which type codes
// decode, pictures round-tripped through pending edits and row builders
// with their pixels compared, bytes that are no picture reading as nil, and
// the temporary files of the file routes gone afterwards.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "files/blocks/byte_block.h"
#include "graphics/objects/picture_blocks.h"
#include "graphics/objects/picture_object.h"
#include "graphics/surface/pixel_surface.h"
#include "databases/objects/database.h"
#include "databases/objects/db_fields.h"
#include "databases/objects/db_pictures.h"
#include "tests/databases/fake_engine.h"
#include "tests/support/harness.h"
#include "tests/support/picture_files.h"
#include "tests/support/private_temp_folder.h"
#include "tests/support/strings.h"

namespace {

// The release is tied to scope, so an object is given back even when an ASSERT leaves the test
// early. unique_ptr skips its deleter for null, which lets a reader's nil result go into an
// ObjectPtr without a check.
struct ObjectReleaser {
  void operator()(RuntimeObject* o) const { ObjectRelease(o); }
};
using ObjectPtr = std::unique_ptr<RuntimeObject, ObjectReleaser>;

// 32 x 32 in four flat 16 x 16 quadrants, so that JPEG's colour blocks each
// fall inside one colour and the lossy route stays close to the source.
ObjectPtr SamplePicture() {
  ObjectPtr picture(PictureNew(32, 32, 32));
  ObjectPtr surface(PictureRGBSurface(picture.get()));
  const uint32_t colours[4] = {0xC02020, 0x20A040, 0x3050D0, 0xF0F0E0};
  // The row half counts double in the index: pixel (20, 5) takes 0 * 2 + 1 = colours[1], and (5,
  // 20) takes 1 * 2 + 0 = colours[2].
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) PixelSet(surface.get(), x, y, colours[(y / 16) * 2 + x / 16]);
  return picture;
}

// Copies the encoded bytes out and releases the block, so the result can be kept or compared with
// no object alive. A null block gives an empty string rather than a failure. The last argument,
// -1, leaves the quality at the encoder's default.
std::string Encoded(RuntimeObject* picture, const char* format) {
  Str name(NewAscii(format));
  ByteBlock* block = PictureToByteBlock(picture, name.h(), -1);
  std::string bytes = block ? std::string(reinterpret_cast<char*>(block->data), size_t(block->size)) : "";
  if (block) ObjectRelease(&block->header);
  return bytes;
}

// Wine's JPEG encoder at its default quality, on flat colour blocks.
constexpr int32_t kJpegTolerance = 12;

// What the scripted engine's column-value entry hands out next.
struct EngineCell {
  uint8_t type = 5;
  std::string bytes;
  StringRecord* string = nullptr;  // type 18
};
// The engine's entries are plain function pointers, so what they give and count sits in globals.
// These outlive a test, and SetUp has to reset them.
EngineCell g_cell;
int g_valueCalls = 0;
int g_releases = 0;

// Type 18 hands over the string record itself, the others a pointer into the cell's own bytes. The
// length is that of bytes in both cases, so a type 18 cell needs its bytes filled in as well.
void CellValue(DbEngineHandle, int32_t, const void** data, uint8_t* type, int32_t* length) {
  ++g_valueCalls;
  *type = g_cell.type;
  *data = g_cell.type == 18 ? static_cast<const void*>(g_cell.string) : g_cell.bytes.data();
  *length = int32_t(g_cell.bytes.size());
}

void CountRelease(DbEngineHandle) { ++g_releases; }

using FieldReader = RuntimeObject* (*)(DbField*);
struct Reader {
  FieldReader read;
  const char* name;
};
const Reader kReaders[] = {{&DbFieldPictureValue, "through a memory block"},
                           {&DbFieldPictureValueViaFile, "through a temporary file"}};

// The temporary folder moved to one of the test's own, so that what the
// file routes leave behind can be seen.
class DbPictures : public LeakCheckedTest {
 protected:
  // GDI+, the imaging component and the encoders keep what they make on
  // first use; that happens before any test counts.
  static void SetUpTestSuite() {
    ObjectPtr picture = SamplePicture();
    png_ = new std::string(Encoded(picture.get(), "image/png"));
    FakeEngine engine;
    engine.cursor.columnValue = &CellValue;
    DbCursor* cursor = DbCursorWrap(FakeEngine::kCursorBase, &engine.cursor);
    DbField* field = DbFieldNew(cursor, 1);
    g_cell = EngineCell{5, *png_, nullptr};
    for (const Reader& r : kReaders) ObjectRelease(r.read(field));
    // A picture set outside an edit is ignored, so without this call the plain save would not run
    // here.
    DbCursorEdit(cursor);
    DbFieldSetPicture(field, picture.get());
    ObjectRelease(&field->header);
    DbCursorClose(cursor);
    ObjectRelease(&cursor->header);
  }
  static void TearDownTestSuite() { delete png_; }

  void SetUp() override {
    // The folder is entered before the base set-up and left after the base teardown, so its own
    // work stays outside the span the base class watches.
    temp_.Enter(L"dbpictures-");
    LeakCheckedTest::SetUp();
    g_valueCalls = g_releases = 0;
    g_cell = EngineCell{};
    // The table is passed by address and a test may change an entry after the wrap, so engine has
    // to outlive the cursor.
    engine.cursor.columnValue = &CellValue;
    engine.cursor.releaseValue = &CountRelease;
    cursor = DbCursorWrap(FakeEngine::kCursorBase, &engine.cursor);
    ASSERT_NE(cursor, nullptr);
    field = DbFieldNew(cursor, 1);
    source = SamplePicture();
    want = PictureImage(source.get());
  }
  void TearDown() override {
    // Member destructors run only after TearDown, so the source is released by hand to be gone
    // before the base class finishes its teardown.
    source.reset();
    ObjectRelease(&field->header);
    // One test closes the cursor itself, so this can be a second close and has to be allowed.
    DbCursorClose(cursor);
    ObjectRelease(&cursor->header);
    LeakCheckedTest::TearDown();
    temp_.Leave();
  }
  std::vector<std::wstring> Left() const { return temp_.Left(); }
  // The largest channel difference from the source; -1 for no picture or
  // another size.
  int32_t Distance(RuntimeObject* picture) const {
    // A missing picture must not count as distance 0. As -1 also lies below any upper limit, the
    // lossy checks ask for at least 0 as well.
    if (!picture) return -1;
    return ImageDistance(PictureImage(picture), want);
  }

  static inline std::string* png_ = nullptr;
  FakeEngine engine;
  DbCursor* cursor = nullptr;
  DbField* field = nullptr;
  ObjectPtr source;
  PpmImage want;
  PrivateTempFolder temp_;
};

TEST_F(DbPictures, OnlyTheBytesTypesDecode) {
  Str asString(*png_, Encoding::Unknown);
  struct Row {
    uint8_t type;
    bool decodes;
    const char* why;
  } const rows[] = {
      {0, false, "null"},
      {1, false, "unsigned byte"},
      {3, false, "32-bit integer"},
      {4, false, "type 4 is a bytes type but not among the picture types"},
      {5, true, "text bytes"},
      {7, false, "double"},
      {8, false, "date words"},
      {11, false, "currency"},
      {12, false, "Boolean"},
      {13, false, "no conversion"},
      {14, true, "binary bytes"},
      {15, true, "bytes"},
      {16, true, "bytes"},
      {17, false, "no conversion"},
      {18, true, "a string record's bytes"},
      {19, false, "64-bit integer"},
      {200, false, "an unknown code"},
  };
  for (const Reader& reader : kReaders) {
    for (const Row& row : rows) {
      SCOPED_TRACE(std::string(reader.name) + ", type " + std::to_string(row.type) + ": " + row.why);
      // Each row carries the same good PNG in bytes and in the string record, so the type code
      // alone decides between a picture and nil.
      g_cell = EngineCell{row.type, *png_, asString.get()};
      // g_releases grows over the whole loop; the difference belongs to this one read. It has to
      // be 1 for refused types too, such as 0 or 200.
      const int releases = g_releases;
      RaiseCapture raised;
      ObjectPtr picture(reader.read(field));
      EXPECT_EQ(picture != nullptr, row.decodes);
      if (row.decodes) {
        EXPECT_EQ(Distance(picture.get()), 0) << "PNG is lossless";
      }
      EXPECT_EQ(raised.count(), 0u);
      EXPECT_EQ(g_releases - releases, 1) << "release follows every value";
      EXPECT_TRUE(Left().empty());
    }
  }
}

// Each condition is set, tried and undone before the next, so a nil result has a single cause. The
// cell holds a good PNG of a type that decodes, so a read that did reach the engine would show as
// a picture and in g_valueCalls.
TEST_F(DbPictures, NothingIsAskedOffTheRows) {
  g_cell = EngineCell{14, *png_, nullptr};
  for (const Reader& reader : kReaders) {
    SCOPED_TRACE(reader.name);
    cursor->atEnd = 1;
    EXPECT_EQ(reader.read(field), nullptr) << "at the end";
    cursor->atEnd = 0;
    cursor->atBeginning = 1;
    EXPECT_EQ(reader.read(field), nullptr) << "at the beginning";
    cursor->atBeginning = 0;
    engine.cursor.columnValue = nullptr;
    EXPECT_EQ(reader.read(field), nullptr) << "no column-value entry";
    engine.cursor.columnValue = &CellValue;
    RaiseCapture raised;
    EXPECT_EQ(reader.read(nullptr), nullptr);
    EXPECT_EQ(raised.lastClassName(), "NilObjectException");
  }
  EXPECT_EQ(g_valueCalls, 0);
  // The flags and the entry are back in place by now, so only the closing can stop this read.
  DbCursorClose(cursor);
  EXPECT_EQ(DbFieldPictureValue(field), nullptr) << "a closed cursor's handle is never used";
  EXPECT_EQ(g_valueCalls, 0);
}

TEST_F(DbPictures, BytesThatAreNoPictureReadAsNil) {
  // 2 + 12 bytes make the file header and 16 + 24 the info header of 40, the size its first byte
  // gives. No pixel data follows.
  std::string bmpHuge = "BM" + std::string(12, '\0');
  const char info[] = {40, 0, 0, 0, -1, -1, -1, 0x7F, -1, -1, -1, 0x7F, 1, 0, 32, 0};
  bmpHuge += std::string(info, sizeof info) + std::string(24, '\0');
  struct Row {
    std::string bytes;
    bool throughFile;  // false: the file route is not tried
    size_t checks;     // failed checks the block route reports
    const char* why;
  } const rows[] = {
      {"", true, 0, "no bytes"},
      {std::string(64, 'Z'), true, 0, "bytes of no format"},
      {png_->substr(0, 8), true, 0, "a PNG signature alone"},
      {png_->substr(0, png_->size() / 2), true, 0, "a PNG cut in half"},
      // The library's own BMP reader reports what it refuses as a failed
      // check; Wine's GDI+ keeps such a file open when it refuses it, so
      // that no one could delete it.
      {bmpHuge, false, 1, "a BMP header claiming 2^31-1 pixels a side"},
  };
  for (const Reader& reader : kReaders) {
    for (const Row& row : rows) {
      const bool blockRoute = reader.read == &DbFieldPictureValue;
      if (!blockRoute && !row.throughFile) continue;
      SCOPED_TRACE(std::string(reader.name) + ": " + row.why);
      g_cell = EngineCell{14, row.bytes, nullptr};
      RaiseCapture raised;
      // Checks counted before this row are subtracted: the first four rows must add none, the BMP
      // exactly one.
      const size_t checks = CheckCount();
      EXPECT_EQ(reader.read(field), nullptr);
      EXPECT_EQ(raised.count(), 0u);
      if (blockRoute) {
        EXPECT_EQ(CheckCount() - checks, row.checks);
        ExpectChecks(row.checks);
      }
      EXPECT_TRUE(Left().empty());
    }
  }
}

TEST_F(DbPictures, PendingEditsHoldTheEncodedFile) {
  // Bytes that are no picture: a reader that went to the engine instead of the edit would return
  // nil below and raise g_valueCalls.
  g_cell = EngineCell{5, "old", nullptr};
  Str png(NewAscii("image/png"));
  DbFieldSetPictureAs(field, source.get(), png.h(), -1);
  DbFieldSetPicture(field, source.get());
  EXPECT_EQ(DbCursorPendingFind(cursor, 1), nullptr) << "sets while not editing are ignored";

  DbCursorEdit(cursor);
  DbFieldSetPictureAs(field, source.get(), png.h(), -1);
  DbPendingEdit* edit = DbCursorPendingFind(cursor, 1);
  ASSERT_NE(edit, nullptr);
  // 255 is the unspecified type. Both readers decode the edit all the same, so a pending value
  // needs no engine type such as 5 or 14.
  EXPECT_EQ(edit->type, 255);
  EXPECT_EQ(BytesOf(edit->value), *png_) << "the bytes PictureToByteBlock gives";
  EXPECT_EQ(StringEncodingOf(&edit->value), Encoding::Unknown);
  for (const Reader& reader : kReaders) {
    ObjectPtr back(reader.read(field));
    EXPECT_EQ(Distance(back.get()), 0) << reader.name;
  }
  EXPECT_EQ(g_valueCalls, 0) << "a pending edit is read without asking the engine";

  DbFieldSetPicture(field, source.get());
  edit = DbCursorPendingFind(cursor, 1);
  const std::string jpeg = BytesOf(edit->value);
  EXPECT_EQ(jpeg.substr(0, 2), "\xFF\xD8") << "the plain save writes JPEG";
  EXPECT_EQ(jpeg, Encoded(source.get(), "image/jpeg")) << "at the encoder's default quality";
  EXPECT_TRUE(Left().empty()) << "the temporary file is deleted";
  for (const Reader& reader : kReaders) {
    ObjectPtr back(reader.read(field));
    const int32_t distance = Distance(back.get());
    EXPECT_GE(distance, 0) << reader.name;
    EXPECT_LE(distance, kJpegTolerance) << reader.name;
  }

  RaiseCapture raised;
  Str unknown(NewAscii("image/x-pict"));
  DbFieldSetPictureAs(field, source.get(), unknown.h(), -1);
  EXPECT_EQ(raised.lastClassName(), "InvalidArgumentException");
  EXPECT_EQ(BytesOf(DbCursorPendingFind(cursor, 1)->value), jpeg) << "a failed encoding stores nothing";

  // The entry remains with a null value and so hides the column: reads give nil and the engine is
  // still not asked. In a row builder a nil picture leaves the column as it was instead.
  DbFieldSetPicture(field, nullptr);
  EXPECT_EQ(DbCursorPendingFind(cursor, 1)->value, nullptr) << "a nil picture is the null value";
  EXPECT_EQ(DbFieldPictureValue(field), nullptr);
  EXPECT_EQ(DbFieldValueText(field), nullptr);
  EXPECT_EQ(g_valueCalls, 0);
  EXPECT_TRUE(Left().empty());
}

TEST_F(DbPictures, RowBuildersHoldTheEncodedFileAsText) {
  RuntimeObject* builder = DbRowBuilderNew();
  Str photo(NewAscii("Photo")), other(NewAscii("PHOTO")), missing(NewAscii("none"));
  Str png(NewAscii("image/png"));
  DbRowBuilderSetPictureAs(builder, photo.h(), source.get(), png.h(), -1);
  EXPECT_EQ(DbRowBuilderTypeAt(builder, 0), 5);
  ObjectPtr back(DbRowBuilderGetPicture(builder, other.h()));
  EXPECT_EQ(Distance(back.get()), 0) << "names ignore letter case";

  DbRowBuilderSetPicture(builder, photo.h(), source.get());
  EXPECT_EQ(DbRowBuilderCount(builder), 1);
  EXPECT_EQ(DbRowBuilderTypeAt(builder, 0), 5);
  Str stored(DbRowBuilderGet(builder, photo.h()));
  EXPECT_EQ(stored.bytes().substr(0, 2), "\xFF\xD8");
  ObjectPtr jpeg(DbRowBuilderGetPicture(builder, photo.h()));
  EXPECT_GE(Distance(jpeg.get()), 0);
  EXPECT_LE(Distance(jpeg.get()), kJpegTolerance);
  EXPECT_TRUE(Left().empty());

  DbRowBuilderSetPicture(builder, photo.h(), nullptr);
  DbRowBuilderSetPictureAs(builder, missing.h(), nullptr, png.h(), -1);
  EXPECT_EQ(DbRowBuilderCount(builder), 1) << "a nil picture sets nothing";
  Str kept(DbRowBuilderGet(builder, photo.h()));
  // The addresses are equal, so the old record was kept and not replaced by one of equal content.
  EXPECT_EQ(kept.get(), stored.get());
  EXPECT_EQ(DbRowBuilderGetPicture(builder, missing.h()), nullptr);

  Str junk(NewAscii("junk")), nothing;
  DbRowBuilderSet(builder, junk.h(), nothing.h(), 5);
  EXPECT_EQ(DbRowBuilderGetPicture(builder, junk.h()), nullptr) << "a null column";
  Str bytes(NewAscii("not a picture"));
  DbRowBuilderSet(builder, junk.h(), bytes.h(), 5);
  RaiseCapture raised;
  EXPECT_EQ(DbRowBuilderGetPicture(builder, junk.h()), nullptr);
  EXPECT_EQ(raised.count(), 0u);
  // The count was still 0 on the line before, so the class name can only come from this call.
  DbRowBuilderSetPicture(nullptr, photo.h(), source.get());
  EXPECT_EQ(raised.lastClassName(), "NilObjectException");
  ObjectRelease(builder);
}

// A stream of a given length whose reads give `chunk` bytes at a time, or
// fail once `failAfter` bytes were read.
class ScriptedStream final : public ByteStream {
 public:
  // length is what Length reports and does not limit Read, so a stream can claim 4 GiB without
  // holding any data.
  ScriptedStream(int64_t length, uint32_t chunk, int64_t failAfter)
      : length_(length), chunk_(chunk), failAfter_(failAfter) {}
  bool Read(void* buffer, uint32_t count, uint32_t* got) noexcept override {
    *got = 0;
    // Checked before a read and not within a chunk: with failAfter 14 and chunks of 7, the reads
    // at 0 and 7 succeed and the one at 14 fails.
    if (read_ >= failAfter_) return false;
    const uint32_t n = count < chunk_ ? count : chunk_;
    // Each letter follows from its position in the stream, starting over at byte 26, so a chunk
    // lost, repeated or put in the wrong place shows in the comparison.
    for (uint32_t i = 0; i < n; ++i) static_cast<uint8_t*>(buffer)[i] = uint8_t('a' + (read_ + i) % 26);
    read_ += n;
    *got = n;
    return true;
  }
  bool Write(const void*, uint32_t) noexcept override { return false; }
  bool Close() noexcept override { return true; }
  bool Seek(int64_t) noexcept override { return false; }
  int64_t Length() noexcept override { return length_; }
  bool SetLength(int64_t) noexcept override { return false; }
  int64_t Position() noexcept override { return read_; }
  bool Flush() noexcept override { return true; }
  int64_t read_ = 0;

 private:
  int64_t length_;
  uint32_t chunk_;
  int64_t failAfter_;
};

TEST_F(DbPictures, EncodedFilesAreReadWholeOrNotAtAll) {
  struct Row {
    int64_t length;
    uint32_t chunk;
    int64_t failAfter;
    EncodedFileRead result;
    const char* why;
  } const rows[] = {
      {30, 7, 1000, EncodedFileRead::kRead, "short reads are continued"},
      {0, 7, 1000, EncodedFileRead::kRead, "an empty file"},
      {30, 7, 14, EncodedFileRead::kFailed, "a read that fails part way"},
      {-1, 7, 1000, EncodedFileRead::kFailed, "no known length"},
      {int64_t(1) << 32, 7, 1000, EncodedFileRead::kTooLarge, "4 GiB"},
      {int64_t(1) << 33, 7, 1000, EncodedFileRead::kTooLarge, "8 GiB: never cut to its low bits"},
  };
  // 1 << 32 and 1 << 33 have only zeros in their low 32 bits; a length cut to those would pass for
  // the empty file and give kRead.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    ScriptedStream stream(row.length, row.chunk, row.failAfter);
    // Starts as a non-null value that must not be used, so a null afterwards proves that the
    // failing call wrote it.
    StringRecord* text = reinterpret_cast<StringRecord*>(1);
    EXPECT_EQ(DbEncodedFileText(&stream, &text), row.result);
    if (row.result != EncodedFileRead::kRead) {
      EXPECT_EQ(text, nullptr);
      continue;
    }
    // An empty file gives a record of length 0, not null.
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->length, uint32_t(row.length));
    EXPECT_EQ(BytesOf(text), std::string("abcdefghijklmnopqrstuvwxyzabcd").substr(0, size_t(row.length)));
    EXPECT_EQ(StringEncodingOf(&text), Encoding::Unknown);
    StringRelease(text);
  }
}

}  // namespace
