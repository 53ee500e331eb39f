// Times pictures as database values against the picture coding they rest
// on, as ratios (1 is no overhead), best of several runs, on a 512 x 512
// picture: a field's PNG bytes decoded through a memory block against
// decoding a ready block; the same read through a temporary file against
// the block route; and a field's pending edit stored in PNG against
// encoding the block alone.
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "bench/bench_support.h"
#include "core/strings/string_core.h"
#include "files/blocks/byte_block.h"
#include "graphics/objects/picture_blocks.h"
#include "graphics/objects/picture_object.h"
#include "graphics/surface/pixel_surface.h"
#include "library/library_install.h"
#include "databases/objects/database.h"
#include "databases/objects/db_pictures.h"

namespace {

ByteBlock* g_png = nullptr;

void CellValue(DbEngineHandle, int32_t, const void** data, uint8_t* type, int32_t* length) {
  *type = 14;
  *data = g_png->data;
  *length = g_png->size;
}

}  // namespace

int main() {
  LibraryInstall();
  RuntimeObject* picture = PictureNew(512, 512, 32);
  RuntimeObject* surface = PictureRGBSurface(picture);
  for (int y = 0; y < 512; ++y)
    for (int x = 0; x < 512; ++x) PixelSet(surface, x, y, uint32_t(x * 0x10203 + y * 0x30201) & 0xFFFFFF);
  ObjectRelease(surface);
  StringRecord* png = StringMake("image/png", 9, Encoding::ASCII);
  g_png = PictureToByteBlock(picture, &png, -1);
  if (!g_png) {
    std::printf("no PNG encoder\n");
    return 1;
  }

  DbEngineCursorTable table{};
  table.columnValue = &CellValue;
  table.next = [](DbEngineHandle) -> uint8_t { return 1; };  // one row, never left
  DbCursor* cursor = DbCursorWrap(1, &table);
  DbField* field = DbFieldNew(cursor, 0);
  constexpr int kRuns = 5, kCalls = 10;

  const double decodeAlone = BestSeconds(kRuns, [&] {
    for (int i = 0; i < kCalls; ++i) ObjectRelease(PictureFromByteBlock(g_png));
  });
  const double fieldBlock = BestSeconds(kRuns, [&] {
    for (int i = 0; i < kCalls; ++i) ObjectRelease(DbFieldPictureValue(field));
  });
  const double fieldFile = BestSeconds(kRuns, [&] {
    for (int i = 0; i < kCalls; ++i) ObjectRelease(DbFieldPictureValueViaFile(field));
  });
  const double encodeAlone = BestSeconds(kRuns, [&] {
    for (int i = 0; i < kCalls; ++i) ObjectRelease(&PictureToByteBlock(picture, &png, -1)->header);
  });
  DbCursorEdit(cursor);
  const double fieldStore = BestSeconds(kRuns, [&] {
    for (int i = 0; i < kCalls; ++i) DbFieldSetPictureAs(field, picture, &png, -1);
  });

  std::printf("PNG of %d bytes, %d calls per run\n", g_png->size, kCalls);
  std::printf("field read through a block / decoding the block alone: %.2f (%.1f / %.1f ms)\n",
              fieldBlock / decodeAlone, fieldBlock * 1e3 / kCalls, decodeAlone * 1e3 / kCalls);
  std::printf("field read through a temporary file / through a block: %.2f (%.1f ms)\n",
              fieldFile / fieldBlock, fieldFile * 1e3 / kCalls);
  std::printf("field stored in PNG / encoding the block alone: %.2f (%.1f / %.1f ms)\n",
              fieldStore / encodeAlone, fieldStore * 1e3 / kCalls, encodeAlone * 1e3 / kCalls);
  BenchRecord("picture field read through a block / decoding alone", fieldBlock / decodeAlone);
  BenchRecord("picture field read through a file / through a block", fieldFile / fieldBlock);
  BenchRecord("picture field stored as PNG / encoding alone", fieldStore / encodeAlone);

  ObjectRelease(&field->header);
  DbCursorClose(cursor);
  ObjectRelease(&cursor->header);
  ObjectRelease(&g_png->header);
  StringRelease(png);
  ObjectRelease(picture);
  return 0;
}
