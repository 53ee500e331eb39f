// Times the multi-column list at the size a user reaches: appending 100,000
// rows of three cells (through the entry points compiled code calls, the
// scroll-bar flush included) against raw list inserts plus the same cell
// allocations; selecting all; a screenful of hit tests against the bare
// arithmetic; and 1,000 one-row and one-page scrolls against one
// invalidation of the window per scroll. Best of runs.
#include <windows.h>

#include <cstdio>

#include "bench/bench_support.h"
#include "controls/install/controls_install.h"
#include "controls/listbox/list_box.h"
#include "controls/pattern/control_names.h"
#include "core/containers/pointer_list.h"
#include "core/strings/string_core.h"
#include "library/library_install.h"
#include "shell/windows/user_window.h"
#include "tools/app_classes/app_classes.h"

namespace {

AppClasses g_classes;
constexpr int kRows = 100000;

StringRecord* Text(const char* s) {
  StringRecord* r = nullptr;
  StringFromCString(&r, s, Encoding::ASCII);
  return r;
}

struct RawCell {
  RawCell* next;
  StringRecord* text;
  char rest[64];
};

// Painting a screenful: every cell fresh, and a one-row scroll through
// the scroll image (which paints the one row that came in), against one
// copy of the rows area, the least a paint can cost.
void BenchPainting(MultiColumnListControl* peer) {
  ShortRect area;
  peer->ListRowsArea(&area);
  const int32_t w = area.right - area.left, h = area.bottom - area.top;
  if (!peer->PaintOffscreen()) return;
  const double fresh = BestSeconds(5, [&] {
    for (int i = 0; i < 100; ++i) {
      peer->ListCellsInvalidate(-1, -1);
      peer->PaintOffscreen();
    }
  }) / 100;
  const int32_t top = peer->topRow;
  const double scrolled = BestSeconds(5, [&] { peer->ListFirstVisibleRowSet(top); peer->PaintOffscreen(); }, [&] {
    for (int i = 1; i <= 100; ++i) {
      peer->ListFirstVisibleRowSet(top + i);
      peer->PaintOffscreen();
    }
  }) / 100;
  int32_t cookie = 0;
  HDC dc = peer->Offscreen()->PictureDcLock(&cookie);
  HDC copy = CreateCompatibleDC(dc);
  HBITMAP bitmap = CreateCompatibleBitmap(dc, w, h);
  HGDIOBJ old = SelectObject(copy, bitmap);
  const double blit = BestSeconds(5, [&] {
    for (int i = 0; i < 100; ++i) BitBlt(copy, 0, 0, w, h, dc, 0, 0, SRCCOPY);
  }) / 100;
  SelectObject(copy, old);
  DeleteObject(bitmap);
  DeleteDC(copy);
  peer->Offscreen()->PictureDcUnlock(cookie);
  std::printf("paint a screenful fresh: %.1f us, a one-row scroll through the image: %.1f us "
              "(one copy of the area %.1f us)\n",
              fresh * 1e6, scrolled * 1e6, blit * 1e6);
  BenchRecord("list paint screenful fresh / one copy of the area", fresh / blit);
  BenchRecord("list one-row scroll paint / fresh paint", scrolled / fresh, 0.5);
}

}  // namespace

int main() {
  LibraryInstall();
  g_classes.Register();
  RuntimeObject* window = NewObject(g_classes.window);
  RuntimeObject* list = NewObject(AppClasses::Control(kListBox));
  UserControlData* d = UserControlOf(list);
  StringFromCString(&d->name, "L", Encoding::ASCII);
  d->visible = d->enabled = 1;
  d->bounds = {10, 10, 410, 310};
  WindowControlInsert(window, list);
  WindowCreateView(window);
  auto* peer = static_cast<MultiColumnListControl*>(d->peer);
  if (!peer) return 1;
  ListBoxColumnCountSet(list, 0, 3);
  ListBoxSelectionModeSet(list, 0, 1);
  StringRecord* texts[3] = {Text("first cell"), Text("second"), Text("third")};

  const double append = BestSeconds(
      5, [&] { ListBoxRowsRemoveAll(list); MessageLoopProcessPending(); },
      [&] {
        for (int i = 0; i < kRows; ++i) {
          ListBoxRowAdd(list, texts[0]);
          ListBoxCellSet(list, i, 1, texts[1]);
          ListBoxCellSet(list, i, 2, texts[2]);
        }
        MessageLoopProcessPending();
      });
  PointerList raw{};
  const double rawAppend = BestSeconds(
      5,
      [&] {
        for (int32_t i = 0; i < raw.count; ++i) {
          auto* c = static_cast<RawCell*>(raw.items[i]);
          while (c) {
            RawCell* next = c->next;
            StringRelease(c->text);
            RtFree(c);
            c = next;
          }
        }
        PointerListFree(&raw);
        PointerListConstruct(&raw);
      },
      [&] {
        for (int i = 0; i < kRows; ++i) {
          RawCell* cells[3];
          for (int c = 0; c < 3; ++c) {
            cells[c] = static_cast<RawCell*>(RtCalloc(1, sizeof(RawCell)));
            StringRetainRecord(texts[c]);
            cells[c]->text = texts[c];
          }
          cells[0]->next = cells[1];
          cells[1]->next = cells[2];
          PointerListInsert(&raw, raw.count, cells[0]);
        }
      });
  for (int32_t i = 0; i < raw.count; ++i) {
    for (auto* c = static_cast<RawCell*>(raw.items[i]); c;) {
      RawCell* next = c->next;
      StringRelease(c->text);
      RtFree(c);
      c = next;
    }
  }
  PointerListFree(&raw);
  if (peer->RowCount() != kRows) return 2;

  // Select all after a scattered selection, against one invalidation.
  const double selectAll = BestSeconds(
      5,
      [&] {
        ListBoxListIndexSet(list, 0, -1);
        for (int r = 0; r < kRows; r += 7) ListBoxSelectedSet(list, r, 1);
      },
      [&] { ListBoxSelectAll(list); });
  const HWND handle = peer->Handle();
  const double invalidate = BestSeconds(5, [&] {
    for (int i = 0; i < 1000; ++i) InvalidateRect(handle, nullptr, FALSE);
  }) / 1000;
  ValidateRect(handle, nullptr);

  // A screenful of hit tests (every pixel row of the area), against the
  // division alone.
  ShortRect area;
  peer->ListRowsArea(&area);
  volatile int32_t sink = 0;
  const double hits = BestSeconds(5, [&] {
    for (int k = 0; k < 100; ++k)
      for (int32_t y = area.top; y < area.bottom; ++y) {
        int32_t row = -1;
        peer->ListHitTest(area.left + 5, y, &row, nullptr, nullptr);
        sink = sink + row;
      }
  });
  const int32_t h = peer->ListRowHeight();
  const double rawHits = BestSeconds(5, [&] {
    for (int k = 0; k < 100; ++k)
      for (int32_t y = area.top; y < area.bottom; ++y) sink = sink + peer->topRow + (y - area.top) / h;
  });

  const double rowScrolls = BestSeconds(5, [&] { ListBoxScrollPositionSet(list, 0, 0); }, [&] {
    for (int i = 1; i <= 1000; ++i) ListBoxScrollPositionSet(list, 0, i);
    MessageLoopProcessPending();
  });
  const int32_t page = peer->RowsPerPage();
  const double pageScrolls = BestSeconds(5, [&] { ListBoxScrollPositionSet(list, 0, 0); }, [&] {
    for (int i = 1; i <= 1000; ++i) ListBoxScrollPositionSet(list, 0, i * page);
    MessageLoopProcessPending();
  });

  std::printf("append %d rows of 3 cells: %.1f ms (raw inserts and cells %.1f ms)\n", kRows,
              append * 1e3, rawAppend * 1e3);
  std::printf("select all: %.1f us (one invalidation %.1f us)\n", selectAll * 1e6, invalidate * 1e6);
  std::printf("screenful of hit tests x100: %.1f us (arithmetic %.1f us)\n", hits * 1e6,
              rawHits * 1e6);
  std::printf("1000 one-row scrolls: %.1f ms, 1000 one-page scrolls: %.1f ms (1000 invalidations %.1f ms)\n",
              rowScrolls * 1e3, pageScrolls * 1e3, invalidate * 1e6);
  BenchRecord("list append 100k rows / raw inserts", append / rawAppend, 3);
  BenchRecord("list select all / one invalidation", selectAll / invalidate);
  BenchRecord("list hit tests / arithmetic", hits / rawHits);
  BenchRecord("list 1000 row scrolls / 1000 invalidations", rowScrolls / (invalidate * 1000));
  BenchRecord("list 1000 page scrolls / 1000 invalidations", pageScrolls / (invalidate * 1000));

  BenchPainting(peer);

  for (StringRecord* t : texts) StringRelease(t);
  WindowClose(window, 1);
  ObjectRelease(list);
  ObjectRelease(window);
  return 0;
}
