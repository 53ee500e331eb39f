// Times the multi-column list at the size a user reaches: appending 100,000
// rows of three cells (through the entry points compiled code calls, the
// scroll-bar flush included) against raw list inserts plus the same cell
// allocations; selecting all; a screenful of hit tests against the bare
// arithmetic; and 1,000 one-row and one-page scrolls against one
// invalidation of the window per scroll; sorting 100,000 rows (flat, with
// the application's compare event, all selected, hierarchical) against
// sorting the row pointers directly; removing every row against destroying
// the records; collapsing a folder of 10,000 children against taking the
// block out. Best of runs.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <vector>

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

// ---- Sorting, removing and collapsing ---------------------------------------------------

// An application's compare event: both keys read through the entry point
// compiled code calls, then compared.
int32_t CompareByKey(RuntimeObject* list, int32_t a, int32_t b, int32_t column, int32_t* result) {
  StringRecord* ka = nullptr;
  StringRecord* kb = nullptr;
  ListBoxCellGet(&ka, list, a, column);
  ListBoxCellGet(&kb, list, b, column);
  *result = StringCompare(&ka, &kb);
  StringRelease(ka);
  StringRelease(kb);
  return 1;
}

// A list of its own (in a window of its own) whose compare event is set or
// not: the peer caches its handlers when it opens.
struct SortedList {
  RuntimeObject* window = nullptr;
  RuntimeObject* list = nullptr;
  MultiColumnListControl* peer = nullptr;

  explicit SortedList(bool compareEvent, bool hierarchical) {
    window = NewObject(g_classes.window);
    list = NewObject(AppClasses::Control(kListBox));
    UserControlData* d = UserControlOf(list);
    StringFromCString(&d->name, "S", Encoding::ASCII);
    d->visible = d->enabled = 1;
    d->bounds = {10, 10, 410, 310};
    ListBoxOf(list)->selectionMode = 1;
    ListBoxOf(list)->hierarchical = hierarchical ? 1 : 0;
    if (compareEvent) {
      const int32_t slot = ControlEventSlot(kListBox, kListEventRowCompare);
      list->eventSlots[slot - 1].handler = reinterpret_cast<void*>(&CompareByKey);
    }
    WindowControlInsert(window, list);
    WindowCreateView(window);
    peer = static_cast<MultiColumnListControl*>(d->peer);
    if (peer) ListBoxColumnCountSet(list, 0, 3);
  }
  ~SortedList() {
    WindowClose(window, 1);
    ObjectRelease(list);
    ObjectRelease(window);
  }
  // kRows rows: column 1 a scattered key, column 2 the row's first place
  // (zero-padded, so sorting by it puts the rows back). Hierarchical:
  // folders of 99 children each, every row keyed.
  void Fill(bool hierarchical) {
    ListBoxRowsRemoveAll(list);
    char text[16];
    uint32_t seed = 12345;
    for (int i = 0; i < kRows; ++i) {
      seed = seed * 1103515245u + 12345u;
      const bool folder = hierarchical && i % 100 == 0;
      StringRecord* name = Text("row");
      peer->ListRowInsertAt(-1, name, int16_t(hierarchical && !folder ? 1 : 0),
                            int16_t(folder ? 1 : -1));
      StringRelease(name);
      std::snprintf(text, sizeof text, "k%08u", unsigned(seed >> 4) % 100000000u);
      StringRecord* key = Text(text);
      ListBoxCellSet(list, i, 1, key);
      StringRelease(key);
      std::snprintf(text, sizeof text, "%06d", i);
      StringRecord* place = Text(text);
      ListBoxCellSet(list, i, 2, place);
      StringRelease(place);
    }
    MessageLoopProcessPending();
  }
  void Restore() {
    ListBoxColumnSortDirectionSet(list, 2, 1);
    ListBoxSortedColumnSet(list, 0, 2);
  }
  void SortByKey() {
    ListBoxColumnSortDirectionSet(list, 1, 1);
    ListBoxSortedColumnSet(list, 0, 1);
  }
};

void SortFigures() {
  SortedList flat(false, false), handled(true, false), tree(false, true);
  if (!flat.peer || !handled.peer || !tree.peer) return;
  flat.Fill(false);
  handled.Fill(false);
  tree.Fill(true);

  // The row pointers sorted directly by the same key and comparison.
  std::vector<ListRow*> pointers;
  const double direct = BestSeconds(
      5,
      [&] {
        flat.Restore();
        pointers.assign(flat.peer->rows.Items(), flat.peer->rows.Items() + kRows);
      },
      [&] {
        std::stable_sort(pointers.begin(), pointers.end(), [](ListRow* a, ListRow* b) {
          StringRecord* ta = a->Cell(1)->text;
          StringRecord* tb = b->Cell(1)->text;
          return StringCompare(&ta, &tb) < 0;
        });
      });
  const double sortFlat = BestSeconds(5, [&] { flat.Restore(); }, [&] { flat.SortByKey(); });
  const double sortEvent =
      BestSeconds(3, [&] { handled.Restore(); }, [&] { handled.SortByKey(); });
  const double sortSelected = BestSeconds(
      5,
      [&] {
        flat.Restore();
        ListBoxSelectAll(flat.list);
      },
      [&] { flat.SortByKey(); });
  const double sortTree = BestSeconds(5, [&] { tree.Restore(); }, [&] { tree.SortByKey(); });
  // The figures count only when the sorts sorted (each level in order).
  for (SortedList* l : {&flat, &tree}) {
    ListRow** rows = l->peer->rows.Items();
    int32_t lastTop = -1, lastChild = -1;
    for (int32_t i = 0; i < kRows; ++i) {
      int32_t& last = rows[i]->depth == 0 ? lastTop : lastChild;
      if (rows[i]->depth == 0) lastChild = -1;
      if (last >= 0) {
        StringRecord* a = rows[last]->Cell(1)->text;
        StringRecord* b = rows[i]->Cell(1)->text;
        if (StringCompare(&a, &b) > 0) {
          std::printf("not sorted at row %d\n", int(i));
          return;
        }
      }
      last = i;
    }
  }
  ListBoxListIndexSet(flat.list, 0, -1);

  // Removing every row against destroying the same records directly.
  const double removeAll =
      BestSeconds(5, [&] { flat.Fill(false); }, [&] { ListBoxRowsRemoveAll(flat.list); });
  const double destroy = BestSeconds(
      5,
      [&] {
        flat.Fill(false);
        pointers.assign(flat.peer->rows.Items(), flat.peer->rows.Items() + kRows);
        int32_t n = 0;
        RtFree(flat.peer->rows.TakeAll(&n));  // the records are the bench's now
        flat.peer->rowCount = 0;
        flat.peer->runs.Clear();
      },
      [&] {
        for (size_t i = pointers.size(); i-- > 0;) delete pointers[i];
      });

  // A folder of 10,000 children in the middle of 100,000 rows, collapsed
  // in one step, against taking the same block out and destroying it.
  const int32_t folderAt = 45000, children = 10000;
  const auto fillFolder = [&] {
    ListBoxRowsRemoveAll(tree.list);
    StringRecord* name = Text("row");
    for (int i = 0; i < kRows; ++i) {
      const bool child = i > folderAt && i <= folderAt + children;
      tree.peer->ListRowInsertAt(-1, name, int16_t(child ? 1 : 0), int16_t(i == folderAt ? 1 : -1));
    }
    StringRelease(name);
    MessageLoopProcessPending();
  };
  const double collapse =
      BestSeconds(5, fillFolder, [&] { tree.peer->ListRowCollapse(folderAt); });
  std::vector<ListRow*> block(children);
  const double rawCollapse = BestSeconds(5, fillFolder, [&] {
    tree.peer->rows.TakeRange(folderAt + 1, children, block.data());
    for (int32_t i = children; i-- > 0;) delete block[i];
    tree.peer->rowCount = tree.peer->rows.Count();
  });

  std::printf("sort %d rows: %.1f ms flat, %.1f ms with the compare event, %.1f ms all selected, "
              "%.1f ms hierarchical (row pointers directly %.1f ms)\n",
              kRows, sortFlat * 1e3, sortEvent * 1e3, sortSelected * 1e3, sortTree * 1e3,
              direct * 1e3);
  std::printf("remove all %d rows: %.1f ms (destroying them directly %.1f ms)\n", kRows,
              removeAll * 1e3, destroy * 1e3);
  std::printf("collapse a folder of %d children: %.2f ms (the block taken out and destroyed "
              "%.2f ms)\n",
              children, collapse * 1e3, rawCollapse * 1e3);
  BenchRecord("list sort 100k rows / row pointers sorted directly", sortFlat / direct, 2);
  BenchRecord("list sort 100k rows, compare event / row pointers", sortEvent / direct);
  BenchRecord("list sort 100k rows, all selected / row pointers", sortSelected / direct);
  BenchRecord("list sort 100k hierarchical rows / row pointers", sortTree / direct);
  BenchRecord("list remove all 100k rows / destroying them", removeAll / destroy);
  BenchRecord("list collapse 10k children / block taken out", collapse / rawCollapse);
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
  SortFigures();

  for (StringRecord* t : texts) StringRelease(t);
  WindowClose(window, 1);
  ObjectRelease(list);
  ObjectRelease(window);
  return 0;
}
